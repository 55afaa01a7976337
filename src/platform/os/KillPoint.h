#pragma once
// Crash tests end the program at chosen points of its long operations, as a
// power cut or a killed process would. A test executable arms the points with
// armKillPoints(); the environment variable KV_KILLPOINT then names the point
// ("restore.copy") and optionally which pass through it ("restore.copy:3").
// The program itself never arms them: there every point does nothing, whatever
// the environment says.

namespace os {

void killPoint(const char *name);
// Reads KV_KILLPOINT and arms the point it names, for this process only.
void armKillPoints();

}  // namespace os
