// What the engine calls but later modules build: the export blob, the device
// block and the multi-level maps of the screen stages. Until each is built it
// refuses, so a job start that needs it fails cleanly instead of running on
// nothing. Each goes when its real module joins the engine.
#include "tone/engine/channel_screens.h"
#include "tone/engine/job_pipeline.h"

int32_t ExportBlob_Create(QCE_JOB*, QCE_RESOURCE_SET*, QCE_CONVERTER*) { return 1; }
int32_t DeviceBlock_Create(QCE_JOB*, QCE_RESOURCE_SET*) { return 1; }

QCE_CHANNEL_SCREENS* ChannelScreens_Create(const QCE_LUT*, const CURVE_STAGE*, const DITHER_STAGE*, int32_t, int32_t,
                                           int32_t, int32_t, int32_t*, const QCE_INK_SET*, QCE_POOL*) {
  return nullptr;
}
