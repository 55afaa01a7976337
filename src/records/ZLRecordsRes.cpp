#include "records/ZLRecordsRes.h"

void InitRecordsResources()
{
    Q_INIT_RESOURCE(kv_records);
}
