// What the two table-export pipelines share: the duty check, the curve and
// dither stages, and giving the stages back.
#include "tone/engine/export/export_pipeline.h"

#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/qce_job.h"
#include "tone/engine/colour/lut_build.h"
#include "tone/engine/halftone/ht_stages.h"

// Settles which form a job's duty calibration takes, fills an EXPORT_STAGES with curve and dither
// stages, and gives stages back to the pool. The mode ExportStages_DutyMode returns is the
// duty_mode that ExportStages_BuildCurves acts on. Both builders loop over stages->planes, which
// must be set beforehand and be at most 2. A failed build leaves earlier stages in their slots for
// ExportStages_Free, which looks at both planes whatever the count, so unused slots must be null.
int32_t ExportStages_DutyMode(const QCE_JOB* job, int32_t not_record, int32_t bad_factor) {
  // Both slots have to pass, even for a single plane; otherwise the duty-factor record decides.
  if (MultiDuty_IsInvalid(job->params.calib[0], job->ink_set) == 0 &&
      MultiDuty_IsInvalid(job->params.calib[1], job->ink_set) == 0)
    return 1;
  const int32_t check = DutyFactor_Check(job->option.multi_duty);
  if (check == 0) return 2;
  QCE_SetError(check == 2 ? bad_factor : not_record);
  return 0;
}

bool ExportStages_BuildCurves(EXPORT_STAGES* stages, QCE_JOB* job, const QCE_RESOURCE_SET* resources,
                              int32_t level_rows, int32_t has_lut, const uint8_t* printer_id, int32_t duty_mode) {
  for (int32_t which = 0; which < 2; ++which) {
    CURVE_STAGE** slots = which == 0 ? stages->first_curve : stages->second_curve;
    for (int32_t p = 0; p < stages->planes; ++p) {
      int32_t error = 0;
      slots[p] = CurveStage_Create(resources, p, which, level_rows, has_lut, &job->halftone, job->option.calib_table,
                                   printer_id, &job->services, job->ink_set, job->pool, &error);
      if (error != 0) return false;
      // A null stage without an error is skipped here. The calibration goes by plane, so both
      // curves of a plane get the same duty.
      if (slots[p] && duty_mode == 1 && CurveStage_ApplyDuty(slots[p], job->params.calib[p]) != 0) return false;
    }
  }
  return stages->first_curve[0] != nullptr;
}

bool ExportStages_BuildDither(EXPORT_STAGES* stages, const QCE_JOB* job, const QCE_RESOURCE_SET* resources,
                              const QCE_MATRIX_BUILD& build) {
  for (int32_t p = 0; p < stages->planes; ++p)
    stages->dither[p] = DitherStage_Create(resources, p, &build, job->ink_set, job->pool);
  return stages->dither[0] != nullptr;
}

void ExportStages_Free(EXPORT_STAGES* stages, QCE_POOL* pool) {
  // The stages' blocks all belong to the job's pool, which frees whatever a
  // failed free leaves behind when the job is deleted.
  for (int32_t p = 0; p < 2; ++p) {
    if (stages->lut[p]) Lut_Free(stages->lut[p], pool);
    if (stages->first_curve[p]) CurveStage_Free(stages->first_curve[p], pool);
    if (stages->second_curve[p]) CurveStage_Free(stages->second_curve[p], pool);
    if (stages->dither[p]) DitherStage_Free(stages->dither[p], pool);
    // Cleared so that a repeated call does not free these stages twice.
    stages->lut[p] = nullptr;
    stages->first_curve[p] = stages->second_curve[p] = nullptr;
    stages->dither[p] = nullptr;
  }
}
