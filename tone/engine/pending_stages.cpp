// What the engine calls but a later module builds: the device block. Until
// it is built it refuses, so a job start that needs it fails cleanly
// instead of running on nothing.
#include "tone/engine/job_pipeline.h"

int32_t DeviceBlock_Create(QCE_JOB*, QCE_RESOURCE_SET*) { return 1; }
