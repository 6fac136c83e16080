// The stages the engine core calls but that are not built yet: the dot-size,
// ink and keyed-table parsers, the dither sets (but their share policy), and
// the converter and pipelines of job start. Until each is built here it
// refuses, so a job start fails cleanly (resources 20205, converter 20206)
// instead of running on nothing. Each goes when its real module joins
// kolo_engine.
#include "tone/engine/dither_set.h"
#include "tone/engine/dot_resources.h"
#include "tone/engine/engine_pool.h"
#include "tone/engine/job_pipeline.h"

QCE_SMB_RES* SmbRes_Parse(const uint8_t*, int32_t, QCE_STRNCMP_FUNC, QCE_POOL*) { return nullptr; }
int32_t SmbRes_Free(QCE_SMB_RES* record, QCE_POOL* pool) { return record ? Pool_Free(pool, record) : 4501; }
int32_t SmbRes_GetDg0(const QCE_SMB_RES*, int32_t) { return -1; }
int32_t SmbRes_GetDg255(const QCE_SMB_RES*, int32_t) { return -1; }
QCE_INK_RES* InkRes_Parse(const uint8_t*, int32_t, QCE_STRNCMP_FUNC, QCE_POOL*) { return nullptr; }
int32_t InkRes_Free(QCE_INK_RES* record, QCE_POOL* pool) { return record ? Pool_Free(pool, record) : 4601; }
QCE_KEYED_TABLE* Keyed_Parse(const uint8_t*, int32_t, QCE_STRNCMP_FUNC, QCE_POOL*) { return nullptr; }
int32_t Keyed_Free(QCE_KEYED_TABLE* table, QCE_POOL* pool) { return table ? Pool_Free(pool, table) : 4701; }

QCE_DITHER_SET* DitherSet_Create(int32_t, int32_t, const QCE_INK_SET*, QCE_STRNCMP_FUNC, QCE_PROVIDER*, QCE_POOL*) {
  return nullptr;
}
int32_t DitherSet_Destroy(QCE_DITHER_SET* set, QCE_POOL* pool) { return set ? Pool_Free(pool, set) : 4801; }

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
