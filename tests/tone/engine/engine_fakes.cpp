// The core's fakes of the converter side of job start: the converter, the
// halftone pipeline, the export blob and device block, and the band steps.
#include "tests/tone/engine/engine_fakes.h"

#include "tone/engine/base/engine_pool.h"
#include "tone/engine/pipeline/job_pipeline.h"

namespace engine_test {

// The function-local static is built on first use and shared by the fakes below and the tests. Its
// fields are plain flags and integers without a lock, so calls that count here must not run on
// several threads at once.
FakeStages& Fakes() {
  static FakeStages fakes;
  return fakes;
}

}  // namespace engine_test

using engine_test::Fakes;

// The fake converter's conversion carries the LUT type the fakes are set to.
struct QCE_CONVERTER {
  QCE_CONVERSION conversion;
};

// The call is counted before the refusal check, so a refused creation shows in converters too. The
// record comes from the caller's pool, and a null from Pool_New is passed on just like a refusal.
QCE_CONVERTER* Converter_Create(const QCE_IMAGE*, const QCE_HALFTONE*, const QCE_OPTION*, QCE_JOB_PARAMS*,
                                const QCE_INK_SET*, QCE_POOL* pool) {
  ++Fakes().converters;
  if (!Fakes().converter_ok) return nullptr;
  auto* c = Pool_New<QCE_CONVERTER>(pool);
  if (c) c->conversion.type = Fakes().lut_type;
  return c;
}
QCE_CONVERSION* Converter_GetConversion(const QCE_CONVERTER* converter) {
  return converter ? const_cast<QCE_CONVERSION*>(&converter->conversion) : nullptr;
}
int32_t Conversion_GetLutType(const QCE_CONVERSION* conversion) { return conversion ? conversion->type : 0; }
// Every caller gets the same static record, and each successful call rewrites its user_table from
// the current setting. A later job start under another setting therefore changes what an earlier
// job reads.
QCE_PLANE_STAGES* PlaneStages_Create(QCE_JOB*, QCE_RESOURCE_SET*, QCE_CONVERTER*) {
  if (!Fakes().stages_ok) return nullptr;
  static QCE_PLANE_STAGES stages;
  static TAG_NODE_TABLE user_table[1];
  stages.user_table = Fakes().user_table ? user_table : nullptr;
  return &stages;
}
const TAG_NODE_TABLE* PlaneStages_GetUserTable(const QCE_PLANE_STAGES* stages) {
  return stages ? stages->user_table : nullptr;
}
int32_t ExportBlob_Create(QCE_JOB*, QCE_RESOURCE_SET*, QCE_CONVERTER*) { return Fakes().export_result; }
int32_t DeviceBlock_Create(QCE_JOB*, QCE_RESOURCE_SET*) { return Fakes().device_result; }
int32_t Converter_Attach(QCE_CONVERTER* converter, QCE_PLANE_STAGES*, const QCE_INK_SET*, QCE_POOL*) {
  ++Fakes().attaches;
  return converter ? Fakes().attach_result : 8221;
}
int32_t Converter_SetupErrorDiffusion(QCE_CONVERTER* converter, const QCE_IMAGE*, const QCE_HALFTONE*,
                                      const QCE_OPTION*, const QCE_INK_SET*, QCE_POOL*) {
  ++Fakes().error_diffusion_setups;
  return converter ? Fakes().error_diffusion_result : 8201;
}
int32_t Converter_StartPage(QCE_CONVERTER* converter, const HTIF_SWITCH_POS*, QCE_POOL*) {
  ++Fakes().pages;
  return converter ? Fakes().page_result : 8241;
}
// The band is counted first, then the converter and the ranges are checked before the configured
// result is given. An h_size of -1 yields 8252 even when halftone_result is 0.
int32_t Converter_Halftone(QCE_CONVERTER* converter, uint8_t**, int32_t*, uint8_t**, uint8_t**, int32_t h_size,
                           int32_t h_offset, int32_t, int32_t v_position) {
  ++Fakes().bands;
  if (!converter) return 8251;
  if (h_size < 0 || h_offset < 0 || v_position < 0) return 8252;
  return Fakes().halftone_result;
}
int32_t Converter_ConvertColor(QCE_CONVERTER* converter, uint8_t**, int32_t*, int32_t*, uint8_t**, uint8_t**,
                               int32_t, int32_t, int32_t, int32_t) {
  ++Fakes().bands;
  return converter ? Fakes().convert_result : 8261;
}
