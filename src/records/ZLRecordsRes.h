#pragma once
// The built-in data of the pupil windows (sample subject list, group list) as
// Qt resources; the program library is static, so they are registered on use.
void InitRecordsResources();
