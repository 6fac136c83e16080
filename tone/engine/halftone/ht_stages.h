// The per-plane stage objects the job-start pipelines build from the
// halftone resources and the halftone engine and table export read: the
// curve stage (level tables and calibration curves), the dither stage
// (threshold matrices and origins per dither level) and the screen stage
// (multi-level maps). Each function checks its arguments and forwards to
// the level-table, calibration or matrix modules.
#pragma once

#include <cstdint>

#include "tone/engine/resources/dither_set.h"
#include "tone/engine/screens/calib_set.h"
#include "tone/engine/screens/channel_screens.h"
#include "tone/engine/screens/level_tables.h"
#include "tone/engine/screens/threshold_matrix.h"

struct QCE_POOL;
struct QCE_INK_SET;
struct QCE_LUT;
struct QCE_RESOURCE_SET;

struct CURVE_STAGE {
  QCE_LEVEL_TABLE_SET* levels;
  QCE_CALIB_SET* calib;
  QCE_LEVEL_TABLE_SET* mono;  // intent type 7: the monochrome set derived from levels; else null
};

// Per dither level a matrix set and an origin-pair set; null at and beyond
// the level count.
struct DITHER_STAGE {
  int32_t level_count;  // the dither set's levels, at most six
  int32_t counter;      // matrix records built over all levels
  QCE_MATRIX_SET* matrices[kDitherLevelMax];
  QCE_LEVEL_PAIRS* pairs[kDitherLevelMax];
};

struct SCREEN_STAGE {
  int32_t level_count;  // always 1
  int32_t count;        // distinct maps ChannelScreens_Create built
  QCE_CHANNEL_SCREENS* sets[kDitherLevelMax];  // only the first is filled
};

// Word 0 and word 1 of an engine object whose first two fields are 32-bit
// (the stages, dither sets); -1 for null.
int32_t GetObjectType(const void* object);
int32_t GetObjectWord1(const void* object);

// ---- Curve stage -----------------------------------------------------------

// The curve stage of a plane's first (which 0) or second (1) dot-size
// resource. A plane without that resource has no stage: null with *error 0.
// Any other failure: null with *error 6601.
CURVE_STAGE* CurveStage_Create(const QCE_RESOURCE_SET* resources, int32_t plane, int32_t which, int32_t level_rows,
                               int32_t reduction_mode, const QCE_HALFTONE* halftone, const uint8_t* calib_table,
                               const uint8_t* printer_id, const QCE_SERVICES* services, const QCE_INK_SET* ink_set,
                               QCE_POOL* pool, int32_t* error);
// 0, 6611 for null, or the first nonzero result of the parts.
int32_t CurveStage_Free(CURVE_STAGE* stage, QCE_POOL* pool);
// Results below: 0 or 1 (1 for null arguments) unless said otherwise.
int32_t CurveStage_ApplyDuty(CURVE_STAGE* stage, const int32_t duty[kQceInkMax]);
int32_t CurveStage_Evaluate(CURVE_STAGE* stage, const int32_t* values, int32_t ink_code);
int32_t CurveStage_GetCurve(const CURVE_STAGE* stage, int32_t out[256], int32_t ink_code);
int32_t CurveStage_ApplyCalibration(const CURVE_STAGE* stage, int32_t* values, int32_t ink_code);
int32_t CurveStage_Reset(CURVE_STAGE* stage);
// 0 when both stages' level tables have the same shapes.
int32_t CurveStage_SameLevels(const CURVE_STAGE* a, const CURVE_STAGE* b);
QCE_LEVEL_TABLE_SET* CurveStage_GetLevelTables(const CURVE_STAGE* stage);
// The record mapped through the gray map into the stage's monochrome set.
int32_t CurveStage_MapLevels(CURVE_STAGE* stage, const QCE_LEVEL_TABLE* record, const int32_t* gray_map,
                             const QCE_INK_SET* ink_set, int32_t ink, int32_t buffer_count,
                             int32_t buffer_position);
// The record expanded to 16-bit rows into the stage's monochrome set.
int32_t CurveStage_AdjustLevels(CURVE_STAGE* stage, const QCE_LEVEL_TABLE* record, int32_t ink);
// The monochrome set doubled to 512 rows (from the level tables where it has
// them already).
int32_t CurveStage_MergeLevels(CURVE_STAGE* stage, const QCE_INK_SET* ink_set, QCE_POOL* pool);
int32_t CurveStage_CopyLevelRow(const CURVE_STAGE* stage, QCE_LEVEL_TABLE* out, int32_t ink, QCE_POOL* pool);
int32_t CurveStage_CopyMonoLevelRow(const CURVE_STAGE* stage, QCE_LEVEL_TABLE* out, int32_t ink, QCE_POOL* pool);
int32_t CurveStage_GetLevelHeader(const CURVE_STAGE* stage, QCE_LEVEL_TABLE* out, int32_t ink);
// The row of the ink's calibrated level table that lays the ink (amounts by
// dot value) nearest to what row `level` of the plain table lays (ties to
// the upper row; -1 below half of row 0's ink). -1 also on failure.
int32_t CurveStage_FindCalibratedLevel(const CURVE_STAGE* stage, int32_t level, int32_t ink, int32_t ink_code,
                                       const QCE_INK_SET* ink_set, QCE_POOL* pool);
// 1 when the ink count is not 1..12 or one of the first ink-count values
// lies outside 0..4096; 0 otherwise and for null.
int32_t MultiDuty_IsInvalid(const int32_t values[kQceInkMax], const QCE_INK_SET* ink_set);

// ---- Dither stage ----------------------------------------------------------

// The matrices and origins of every dither level of the plane's dither set,
// built as `build` asks; a plane without a dither set gives an empty stage.
// Null only without memory.
DITHER_STAGE* DitherStage_Create(const QCE_RESOURCE_SET* resources, int32_t plane, const QCE_MATRIX_BUILD* build,
                                 const QCE_INK_SET* ink_set, QCE_POOL* pool);
// 0, 7311 for null, or the first nonzero result of the parts.
int32_t DitherStage_Free(DITHER_STAGE* stage, QCE_POOL* pool);
// Per level and ink (0..12). A stage of one level answers from level 0 for
// any level; otherwise the level must lie below the level count. Null for a
// null stage, a negative level or an ink above 12.
QCE_THRESHOLD_MATRIX* SmbStage_GetDotTable(const DITHER_STAGE* stage, int32_t level, int32_t ink);
QCE_SCREEN_CELLS* SmbStage_GetScreen(const DITHER_STAGE* stage, int32_t level, int32_t ink);
const QCE_ORIGIN_PAIR* SmbStage_GetLevelPair(const DITHER_STAGE* stage, int32_t level, int32_t ink);
QCE_MATRIX_SET* DitherStage_GetMatrixSet(const DITHER_STAGE* stage, int32_t level);
QCE_LEVEL_PAIRS* DitherStage_GetLevelPairs(const DITHER_STAGE* stage, int32_t level);
// Appends every distinct matrix record of every level (inks 0..11 in order)
// to out, which holds at least kDitherLevelMax x kQceInkMax entries; the
// number collected, -1 for a null stage.
int32_t DitherStage_CollectMatrices(const DITHER_STAGE* stage, const QCE_THRESHOLD_MATRIX** out);
// The index in list of the ink's matrix record at that level when it lies
// below the stage's counter, else -1.
int32_t DitherStage_FindMatrix(const DITHER_STAGE* stage, const QCE_THRESHOLD_MATRIX* const* list,
                               int32_t list_count, int32_t level, int32_t ink);

// ---- Screen stage ----------------------------------------------------------

// The multi-level maps of a dither stage of exactly one level (7551
// otherwise). Null on failure.
SCREEN_STAGE* ScreenStage_Create(const QCE_LUT* lut, const CURVE_STAGE* curve_stage,
                                 const DITHER_STAGE* dither_stage, int32_t entries_kind, int32_t calibrate,
                                 int32_t mode, const QCE_INK_SET* ink_set, QCE_POOL* pool);
// The maps of level 0 for any level of 0 or more; null otherwise.
QCE_CHANNEL_SCREENS* ScreenStage_GetSet(const SCREEN_STAGE* stage, int32_t level);
