// The stage pipelines of the two table-export creation modes (the export
// blob, mode 2, and the device block, mode 4): per plane the LUT object, the
// curve stages of both dot-size resources, the dither stage and, for the
// device block, the screen stage. Built from the job's resources much as the
// halftone pipeline of mode 1, kept only until the tables are written.
#pragma once

#include <cstdint>

#include "tone/engine/screens/threshold_matrix.h"

struct QCE_JOB;
struct QCE_LUT;
struct QCE_RESOURCE_SET;
struct CURVE_STAGE;
struct DITHER_STAGE;
struct SCREEN_STAGE;

struct EXPORT_STAGES {
  int32_t planes;
  int32_t lut_type;
  int32_t grid_size;
  QCE_LUT* lut[2];
  CURVE_STAGE* first_curve[2];
  CURVE_STAGE* second_curve[2];
  DITHER_STAGE* dither[2];
  SCREEN_STAGE* screen[2];
};

// The calibration slots' form: 1 per-ink values in both, 2 the duty-factor
// record of the option (which must be valid: not_record or bad_factor as
// last error otherwise). 0 on failure.
int32_t ExportStages_DutyMode(const QCE_JOB* job, int32_t not_record, int32_t bad_factor);
// Both curve stages of every plane (plane 0's first required), with the
// calibration table and, when given, the printer id; the per-ink duty of
// duty mode 1. False when a stage fails.
bool ExportStages_BuildCurves(EXPORT_STAGES* stages, QCE_JOB* job, const QCE_RESOURCE_SET* resources,
                              int32_t level_rows, int32_t has_lut, const uint8_t* printer_id, int32_t duty_mode);
// The dither stage of every plane as `build` asks; plane 0's must exist.
bool ExportStages_BuildDither(EXPORT_STAGES* stages, const QCE_JOB* job, const QCE_RESOURCE_SET* resources,
                              const QCE_MATRIX_BUILD& build);
// Gives every stage back to the pool.
void ExportStages_Free(EXPORT_STAGES* stages, QCE_POOL* pool);
