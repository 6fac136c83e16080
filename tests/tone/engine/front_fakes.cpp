/*
 * Replaces the halftone front, the creation of the plane stages and the blob and device-block
 * builders at link time, so that engine code calling them runs against results chosen by a test.
 * Creating a front records its arguments in the single object behind Front(), and later calls
 * return the values set there. That object is shared by all fronts, so a test sets it before the
 * calls it steers.
 */
#include "tests/tone/engine/front_fakes.h"

#include <cstring>

#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/base/qce_job.h"
#include "tone/engine/pipeline/ht_front.h"
#include "tone/engine/pipeline/job_pipeline.h"
#include "tone/kernels/line_buf.h"

// Borrows the ink set, which must outlive the front.
struct HT_FRONT {
  const QCE_INK_SET* ink_set;
};

namespace engine_test {

FrontFakes& Front() {
  static FrontFakes fakes;
  return fakes;
}

}  // namespace engine_test

using engine_test::Front;

HT_FRONT* HtFront_Create(const QCE_HALFTONE*, const QCE_OPTION*, int32_t conversion_type, int32_t width,
                         int32_t cell_size, const QCE_INK_SET* ink_set, QCE_POOL* pool) {
  // Recorded before create_ok is read, so a test can inspect the arguments of a refused creation
  // too.
  Front().conversion_type = conversion_type;
  Front().width = width;
  Front().cell_size = cell_size;
  if (!Front().create_ok) return nullptr;
  auto* front = Pool_New<HT_FRONT>(pool);
  if (front) front->ink_set = ink_set;
  return front;
}
int32_t HtFront_PrepareErrorDiffusion(HT_FRONT* front, const QCE_HALFTONE*, int32_t, int32_t, const QCE_INK_SET*,
                                      QCE_LINE_BUF*, QCE_NOISE*, QCE_POOL*) {
  return front ? Front().prepare_result : 1;
}
int32_t HtFront_BindLevels(HT_FRONT* front, const QCE_PLANE_STAGES*, const QCE_INK_SET*, QCE_POOL*) {
  return front ? Front().bind_result : 1;
}
int32_t HtFront_StartPage(HT_FRONT* front, const HTIF_SWITCH_POS*, int32_t, QCE_POOL*) {
  return front ? Front().page_result : 1;
}
int32_t HtFront_Reset(HT_FRONT* front, QCE_NOISE*) { return front ? Front().reset_result : 1; }
int32_t HtFront_HalftoneBand(HT_FRONT* front, QCE_LINE_BUF* buffer, QCE_NOISE*, uint8_t** output_rows, int32_t*,
                             int32_t v_size, int32_t, const int32_t* gray_table) {
  if (!front || !buffer || !output_rows) return 1;
  Front().gray_table = gray_table;
  int32_t start = 0, count = 0;
  // Bytes outside start to start + count keep what the caller's rows held.
  LineBuf_GetRange(buffer, &start, &count);
  const int32_t inks = buffer->ink_count;
  for (int32_t r = 0; r < v_size; ++r)
    for (int32_t k = 0; k < inks; ++k) {
      const uint8_t* line = LineBuf_GetLine8(buffer, k, r);
      uint8_t* out = output_rows[r * inks + k];
      if (line && out) std::memcpy(out + start, line + start, static_cast<size_t>(count));
    }
  return Front().band_result;
}
int32_t HtFront_IsUniformMethod4(const HT_FRONT* front) { return front ? Front().uniform_method4 : 0; }
int32_t HtFront_FindInk(const HT_FRONT* front, int32_t ink_code) {
  return front ? InkSet_FindCode(front->ink_set, ink_code) : -1;
}
int32_t HtFront_GetPlaneCount(const HT_FRONT* front) { return front ? InkSet_GetCount(front->ink_set) : 0; }

QCE_PLANE_STAGES* PlaneStages_Create(QCE_JOB* job, QCE_RESOURCE_SET* resources, QCE_CONVERTER* converter) {
  auto* stages = Pool_New<QCE_PLANE_STAGES>(job->pool);
  // A nonzero result from the real LUT builder becomes a null pipeline.
  return stages && PlaneStages_BuildLuts(stages, job, resources, converter) == 0 ? stages : nullptr;
}
int32_t ExportBlob_Create(QCE_JOB*, QCE_RESOURCE_SET*, QCE_CONVERTER*) { return 1; }
int32_t DeviceBlock_Create(QCE_JOB*, QCE_RESOURCE_SET*) { return 1; }
