// The halftone pipeline of creation mode 1: per plane the kernel LUT, the
// curve stages of its two dot-size resources with the job's duty values,
// the dither stage the engine screens with and, where the front screens by
// multi-level maps, the screen stage; then the LUT limit words of the plane
// levels the host set.
#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/base/parse_fail.h"
#include "tone/engine/base/qce_job.h"
#include "tone/engine/colour/conversion.h"
#include "tone/engine/colour/lut_build.h"
#include "tone/engine/halftone/ht_stages.h"
#include "tone/engine/pipeline/converter.h"
#include "tone/engine/pipeline/ht_front.h"
#include "tone/engine/pipeline/job_pipeline.h"
#include "tone/engine/resources/resource_set.h"

namespace {

constexpr int32_t kErrNotDutyRecord = 6151;
constexpr int32_t kErrDutyFactor = 6152;
constexpr int32_t kDutyPerInk = 1;
constexpr int32_t kDutyFactorForm = 2;

// Per-ink duty when both calibration slots hold per-ink values; otherwise
// the option's duty-factor record goes to the LUT builder and must be valid.
bool DutyMode(const QCE_JOB* job, int32_t* mode) {
  const bool per_ink = MultiDuty_IsInvalid(job->params.calib[0], job->ink_set) == 0 &&
                       MultiDuty_IsInvalid(job->params.calib[1], job->ink_set) == 0;
  *mode = per_ink ? kDutyPerInk : kDutyFactorForm;
  if (per_ink) return true;
  const int32_t check = DutyFactor_Check(job->option.multi_duty);
  return check == 0 ? true : ParseFail(check == 2 ? kErrDutyFactor : kErrNotDutyRecord);
}

// The curve stages of one kind (which) for both planes; plane 0's first is
// required, a failed one ends the pipeline.
bool BuildCurveStages(QCE_PLANE_STAGES* stages, QCE_JOB* job, const QCE_RESOURCE_SET* resources,
                      const QCE_CONVERTER* converter, int32_t planes, int32_t which, int32_t duty_mode) {
  CURVE_STAGE** slots = which == 0 ? stages->first_curve : stages->second_curve;
  for (int32_t p = 0; p < planes; ++p) {
    int32_t error = 0;
    slots[p] = CurveStage_Create(resources, p, which, HtFront_GetLevelRows(converter->front),
                                 Conversion_HasLut(converter->conversion), &job->halftone, job->option.calib_table,
                                 job->option.printer_id, &job->services, job->ink_set, job->pool, &error);
    if (error != 0) return false;
    if (slots[p] && duty_mode == kDutyPerInk && CurveStage_ApplyDuty(slots[p], job->params.calib[p]) != 0)
      return false;
  }
  return which != 0 || slots[0];
}

bool BuildDitherStages(QCE_PLANE_STAGES* stages, const QCE_JOB* job, const QCE_RESOURCE_SET* resources,
                       const HT_FRONT* front, int32_t planes) {
  const QCE_MATRIX_BUILD build = {HtFront_IsInDriver(front),   HtFront_GetDitherState(front),
                                  HtFront_GetPairMode(front),  HtFront_GetStageKinds(front),
                                  HtFront_IsInDriver(front),   HtFront_GetMode(front)};
  for (int32_t p = 0; p < planes; ++p)
    stages->dither[p] = DitherStage_Create(resources, p, &build, job->ink_set, job->pool);
  const DITHER_STAGE* first = stages->dither[0];
  if (!first) return false;
  for (int32_t level = 0; level < first->level_count && level < kDitherLevelMax; ++level)
    if (!first->matrices[level] || !first->pairs[level]) return false;
  return true;
}

bool BuildScreenStages(QCE_PLANE_STAGES* stages, const QCE_JOB* job, const HT_FRONT* front, int32_t planes) {
  for (int32_t p = 0; p < planes; ++p)
    stages->screen[p] =
        ScreenStage_Create(stages->lut[p], stages->first_curve[p], stages->dither[p], HtFront_IsInDriver(front),
                           HtFront_GetExtra(front) ? 1 : 0, HtFront_IsInDriver(front), job->ink_set, job->pool);
  if (!stages->screen[0]) return false;
  for (int32_t level = 0; level < GetObjectType(stages->dither[0]); ++level)
    if (!ScreenStage_GetSet(stages->screen[0], level)) return false;
  return true;
}

// The LUT limit words: each plane code's level value (kind 256 for plane 0,
// 257 for plane 1) as the row of its calibrated level table that lays the
// same dots. A limit word belongs to an ink: the second plane of an ink
// (code + 256) shares its buffer position and leaves the word to the first.
bool SetLevelValues(QCE_PLANE_STAGES* stages, const QCE_JOB* job, int32_t planes) {
  const QCE_INK_SET* inks = job->ink_set;
  for (int32_t p = 0; p < planes; ++p) {
    if (!stages->lut[p]) continue;
    for (int32_t i = 0; i < InkSet_GetPlaneCount(inks) && i < kQceInkMax; ++i) {
      const int32_t code = InkSet_GetPlaneCode(inks, i);
      const int32_t ink = InkSet_FindCode(inks, code);
      const int32_t position = InkSet_FindBufferCode(inks, code);
      if (ink < 0 || position < 0) return false;
      if (InkSet_IsSecondPlane(inks, code) == 1) continue;
      const int32_t level = CurveStage_FindCalibratedLevel(stages->first_curve[p], job->params.plane_level[p][i],
                                                           ink, code, inks, job->pool);
      Lut_SetLevelValue(stages->lut[p], level, position);
    }
  }
  return true;
}

}  // namespace

QCE_PLANE_STAGES* PlaneStages_Create(QCE_JOB* job, QCE_RESOURCE_SET* resources, QCE_CONVERTER* converter) {
  if (!job || !resources || !converter) return nullptr;
  int32_t duty_mode = 0;
  if (!DutyMode(job, &duty_mode)) return nullptr;
  const int32_t planes = ResSet_GetPlaneCount(resources);
  if (planes < 1 || planes > 2) return nullptr;
  auto* stages = Pool_New<QCE_PLANE_STAGES>(job->pool);
  if (!stages || PlaneStages_BuildLuts(stages, job, resources, converter) != 0) return nullptr;
  if (!BuildCurveStages(stages, job, resources, converter, planes, 0, duty_mode) ||
      !BuildCurveStages(stages, job, resources, converter, planes, 1, duty_mode))
    return nullptr;
  const HT_FRONT* front = converter->front;
  if (HtFront_IsInDriver(front) == 1 && !BuildDitherStages(stages, job, resources, front, planes)) return nullptr;
  if (HtFront_IsUniformMethod4(front) == 1 && !BuildScreenStages(stages, job, front, planes)) return nullptr;
  const int32_t lut_type = Conversion_GetLutType(converter->conversion);
  if ((lut_type == kLutTypeRgb || lut_type == kLutTypeCmyk) && !SetLevelValues(stages, job, planes)) return nullptr;
  return stages;
}

int32_t PlaneStages_LevelsDiffer(const QCE_PLANE_STAGES* stages, int32_t plane) {
  const CURVE_STAGE* second = PlaneStages_GetCurveStage(stages, plane, 1);
  if (!stages || plane < 0 || plane > 1) return 1;
  return second ? CurveStage_SameLevels(PlaneStages_GetCurveStage(stages, plane, 0), second) : 0;
}
