// The stages the engine calls but that are not built yet: the halftone
// pipeline and front, the export blob and the device block. Until each is
// built it refuses, so a job start fails cleanly (converter 20206) instead of
// running on nothing. Each goes when its real module joins the engine.
#include "tone/engine/engine_pool.h"
#include "tone/engine/ht_front.h"
#include "tone/engine/job_pipeline.h"

QCE_PLANE_STAGES* PlaneStages_Create(QCE_JOB*, QCE_RESOURCE_SET*, QCE_CONVERTER*) { return nullptr; }
int32_t ExportBlob_Create(QCE_JOB*, QCE_RESOURCE_SET*, QCE_CONVERTER*) { return 1; }
int32_t DeviceBlock_Create(QCE_JOB*, QCE_RESOURCE_SET*) { return 1; }

HT_FRONT* HtFront_Create(const QCE_HALFTONE*, const QCE_OPTION*, int32_t, int32_t, int32_t, const QCE_INK_SET*,
                         QCE_POOL*) {
  return nullptr;
}
int32_t HtFront_PrepareErrorDiffusion(HT_FRONT*, const QCE_HALFTONE*, int32_t, int32_t, const QCE_INK_SET*,
                                      QCE_LINE_BUF*, QCE_NOISE*, QCE_POOL*) {
  return 1;
}
int32_t HtFront_BindLevels(HT_FRONT*, const QCE_PLANE_STAGES*, const QCE_INK_SET*, QCE_POOL*) { return 1; }
int32_t HtFront_StartPage(HT_FRONT*, const HTIF_SWITCH_POS*, int32_t, QCE_POOL*) { return 1; }
int32_t HtFront_Reset(HT_FRONT*, QCE_NOISE*) { return 1; }
int32_t HtFront_HalftoneBand(HT_FRONT*, QCE_LINE_BUF*, QCE_NOISE*, uint8_t**, int32_t*, int32_t, int32_t,
                             const int32_t*) {
  return 1;
}
int32_t HtFront_IsUniformMethod4(const HT_FRONT*) { return 0; }
int32_t HtFront_FindInk(const HT_FRONT*, int32_t) { return -1; }
int32_t HtFront_GetPlaneCount(const HT_FRONT*) { return 0; }
