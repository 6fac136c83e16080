// What the engine calls but later modules build: the export blob, the device
// block, the multi-level maps of the screen stages and error diffusion.
// Until each is built it refuses, so a job start that needs it fails
// cleanly (error-diffusion halftone types at 20211) instead of running on
// nothing. Each goes when its real module joins the engine.
#include "tone/engine/channel_screens.h"
#include "tone/engine/error_diffusion.h"
#include "tone/engine/job_pipeline.h"

int32_t ExportBlob_Create(QCE_JOB*, QCE_RESOURCE_SET*, QCE_CONVERTER*) { return 1; }
int32_t DeviceBlock_Create(QCE_JOB*, QCE_RESOURCE_SET*) { return 1; }

QCE_CHANNEL_SCREENS* ChannelScreens_Create(const QCE_LUT*, const CURVE_STAGE*, const DITHER_STAGE*, int32_t, int32_t,
                                           int32_t, int32_t, int32_t*, const QCE_INK_SET*, QCE_POOL*) {
  return nullptr;
}

QCE_ED_CONTEXT* ErrorDiffusion_CreateContext(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                             const QCE_LEVEL_TABLE* const[4], QCE_LINE_BUF*, QCE_NOISE*, QCE_POOL*) {
  return nullptr;
}
void ErrorDiffusion_ResetRows(QCE_ED_CONTEXT*, QCE_NOISE*, int32_t) {}
int32_t ErrorDiffusion_SetEntries(QCE_ED_CONTEXT*, int32_t) { return 1; }
int32_t* ErrorDiffusion_GetRow(QCE_ED_CONTEXT*, QCE_NOISE*, int32_t, int32_t) { return nullptr; }
int32_t ErrorDiffusion_SetLastLine(QCE_ED_CONTEXT*, int32_t) { return 1; }
int32_t ErrorDiffusion_Run(const QCE_ED_CONTEXT*, uint8_t*, int32_t, const uint8_t*, const uint8_t*, int32_t*, int32_t,
                           int32_t, const QCE_THRESHOLD_MATRIX*, const QCE_ORIGIN_PAIR*, const QCE_LEVEL_TABLE* const[2],
                           int32_t) {
  return 1;
}
