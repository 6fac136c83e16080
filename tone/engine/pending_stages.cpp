// The stages the engine core calls but that are not built yet: the converter
// and pipelines of job start. Until each is built here it
// refuses, so a job start fails cleanly (resources 20205, converter 20206)
// instead of running on nothing. Each goes when its real module joins
// kolo_engine.
#include "tone/engine/engine_pool.h"
#include "tone/engine/job_pipeline.h"

QCE_CONVERTER* Converter_Create(const QCE_IMAGE*, const QCE_HALFTONE*, const QCE_OPTION*, QCE_JOB_PARAMS*,
                                const QCE_INK_SET*, QCE_POOL*) {
  return nullptr;
}
QCE_CONVERSION* Converter_GetConversion(const QCE_CONVERTER*) { return nullptr; }
int32_t Conversion_GetLutType(const QCE_CONVERSION*) { return 0; }
QCE_PLANE_STAGES* PlaneStages_Create(QCE_JOB*, QCE_RESOURCE_SET*, QCE_CONVERTER*) { return nullptr; }
const void* PlaneStages_GetUserTable(const QCE_PLANE_STAGES*) { return nullptr; }
int32_t ExportBlob_Create(QCE_JOB*, QCE_RESOURCE_SET*, QCE_CONVERTER*) { return 1; }
int32_t DeviceBlock_Create(QCE_JOB*, QCE_RESOURCE_SET*) { return 1; }
int32_t Converter_Attach(QCE_CONVERTER*, QCE_PLANE_STAGES*, const QCE_INK_SET*, QCE_POOL*) { return 8221; }
int32_t Converter_SetupErrorDiffusion(QCE_CONVERTER*, const QCE_IMAGE*, const QCE_HALFTONE*, const QCE_OPTION*,
                                      const QCE_INK_SET*, QCE_POOL*) {
  return 8201;
}
int32_t Converter_StartPage(QCE_CONVERTER*, const HTIF_SWITCH_POS*, QCE_POOL*) { return 8241; }
int32_t Converter_Halftone(QCE_CONVERTER*, uint8_t**, int32_t*, uint8_t**, uint8_t**, int32_t, int32_t, int32_t,
                           int32_t) {
  return 8251;
}
int32_t Converter_ConvertColor(QCE_CONVERTER*, uint8_t**, int32_t*, int32_t*, uint8_t**, uint8_t**, int32_t,
                               int32_t, int32_t, int32_t) {
  return 8261;
}
