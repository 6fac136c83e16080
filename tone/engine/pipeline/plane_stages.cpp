/*
 * Fills the LUT members of the per-plane pipeline record and hands its tables out again. The build
 * step follows the converter: a conversion with a LUT gets one from each plane's colour resource
 * plus an optional user table, and one without gets tone-only LUTs when the front screens
 * uniformly by method 4. The results are then read as one bundle for the conversion or table by
 * table through the accessors, so the build has to come first.
 */
#include "tone/engine/pipeline/plane_stages.h"

#include "tone/engine/base/qce_job.h"
#include "tone/engine/colour/conversion.h"
#include "tone/engine/colour/lut_build.h"
#include "tone/engine/pipeline/converter.h"
#include "tone/engine/pipeline/ht_front.h"
#include "tone/engine/resources/resource_set.h"

namespace {

bool PlaneValid(const QCE_PLANE_STAGES* stages, int32_t plane) { return stages && plane >= 0 && plane <= 1; }

}  // namespace

int32_t PlaneStages_BuildLuts(QCE_PLANE_STAGES* stages, QCE_JOB* job, const QCE_RESOURCE_SET* resources,
                              const QCE_CONVERTER* converter) {
  if (!stages || !job || !resources || !converter) return 1;
  const QCE_CONVERSION* conversion = converter->conversion;
  const int32_t planes = ResSet_GetPlaneCount(resources);
  if (Conversion_HasLut(conversion)) {
    // Plane 0 builds with the ordinary clear flag and plane 1 with the interchange one. The user
    // table further down takes plane 0's flag.
    const int32_t clear_flags[2] = {job->option.clear_flag, job->option.intchg_clear_flag};
    for (int32_t p = 0; p < planes && p < 2; ++p) {
      const QCE_COLOR_RES* color = ResSet_GetColorRes(resources, p);
      if (!color) continue;
      stages->lut[p] =
          Lut_CreateShared(color, Conversion_GetLutType(conversion), Conversion_GetGridSize(conversion),
                           &job->halftone, &job->option, clear_flags[p], job->ink_set, &job->services,
                           &job->table_holds, job->pool);
    }
    // A missing resource leaves its slot untouched, so the record must arrive with null members
    // for this test to catch it. A null LUT for plane 1 is not a failure.
    if (!stages->lut[0]) return 1;
    if (job->option.user_spec_color) {
      stages->user_table =
          UserColorTable_Create(job->option.user_spec_color, job->option.clear_flag, job->ink_set, job->pool);
      if (!stages->user_table) return 1;
    }
    return 0;
  }
  // Without uniform method 4 there is nothing to build, so the step succeeds and leaves the
  // members as they were.
  if (HtFront_IsUniformMethod4(converter->front) != 1) return 0;
  for (int32_t p = 0; p < planes && p < 2; ++p)
    stages->lut[p] = Lut_CreateFromDoubleGamma(ResSet_GetColorRes(resources, p), Conversion_GetType(conversion),
                                               &job->halftone, job->pool);
  return stages->lut[0] ? 0 : 1;
}

CONVERSION_LUTS PlaneStages_GetConversionLuts(const QCE_PLANE_STAGES* stages) {
  if (!stages) return CONVERSION_LUTS{};
  return CONVERSION_LUTS{{stages->lut[0], stages->lut[1]}, stages->user_table};
}

DENSE_LUT* PlaneStages_GetRgbLut(const QCE_PLANE_STAGES* stages, int32_t plane) {
  return PlaneValid(stages, plane) ? Lut_GetRgb(stages->lut[plane]) : nullptr;
}

DENSE_LUT* PlaneStages_GetCmykLut(const QCE_PLANE_STAGES* stages, int32_t plane) {
  return PlaneValid(stages, plane) ? Lut_GetCmyk(stages->lut[plane]) : nullptr;
}

QCE_GRAY_LUT* PlaneStages_GetGrayLut(const QCE_PLANE_STAGES* stages, int32_t plane) {
  return PlaneValid(stages, plane) ? Lut_GetGray(stages->lut[plane]) : nullptr;
}

CURVE_STAGE* PlaneStages_GetCurveStage(const QCE_PLANE_STAGES* stages, int32_t plane, int32_t which) {
  if (!PlaneValid(stages, plane) || (which != 0 && which != 1)) return nullptr;
  return which == 0 ? stages->first_curve[plane] : stages->second_curve[plane];
}

DITHER_STAGE* PlaneStages_GetValue(const QCE_PLANE_STAGES* stages, int32_t plane) {
  return PlaneValid(stages, plane) ? stages->dither[plane] : nullptr;
}

const TAG_NODE_TABLE* PlaneStages_GetUserTable(const QCE_PLANE_STAGES* stages) {
  return stages ? stages->user_table : nullptr;
}
