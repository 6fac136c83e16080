// The curve stage of a plane: the level tables of one dot-size resource, the
// calibration curves made from them and, for intent type 7, the monochrome
// set the gray and N-colour conversions write their levels into.
#include <cstddef>

#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/halftone/ht_stages.h"
#include "tone/engine/resources/resource_set.h"

namespace {

constexpr int32_t kErrStage = 6601;
// CurveStage_Free returns this code without passing it to QCE_SetError, whereas 6601 is both
// stored in *error and set there.
constexpr int32_t kErrFreeNull = 6611;
constexpr int32_t kMonoIntent = 7;
constexpr int32_t kDutyMax = 4096;

// The ink a level row lays: each dot size's amount by its value. Amounts
// alone stop growing once every pixel has a dot, which would map the
// levels of multi-size dots above that point onto it.
int64_t RowTotal(const QCE_LEVEL_TABLE& t, int32_t r) {
  // Each product is formed in 64 bits, so a large amount times a large dot value cannot overflow.
  // A row with amounts 10, 0, 5 under header values 1, 2, 3 totals 10 + 0 + 15 = 25. The row index
  // is not tested here, so callers must keep r below t.rows.
  int64_t sum = 0;
  for (int32_t j = 0; j < t.columns; ++j) sum += int64_t{t.values[static_cast<size_t>(r) * t.columns + j]} * t.header[j];
  return sum;
}

}  // namespace

// A null result has two meanings that only *error tells apart: 0 when the plane has no dot
// resource for this stage, 6601 when building it failed. A stage that is returned holds level
// tables and calibration curves, and a monochrome set as well when the intent type is 7.
CURVE_STAGE* CurveStage_Create(const QCE_RESOURCE_SET* resources, int32_t plane, int32_t which, int32_t level_rows,
                               int32_t reduction_mode, const QCE_HALFTONE* halftone, const uint8_t* calib_table,
                               const uint8_t* printer_id, const QCE_SERVICES* services, const QCE_INK_SET* ink_set,
                               QCE_POOL* pool, int32_t* error) {
  int32_t ignored = 0;
  // Pointing at a local lets every later write to *error go without a null test.
  if (!error) error = &ignored;
  *error = 0;
  const QCE_SMB_RES* dot = ResSet_GetDotRes(resources, plane, which);
  if (!dot) return nullptr;  // the plane has no such stage
  CURVE_STAGE* stage = Pool_New<CURVE_STAGE>(pool);
  // A row count of -1, a null halftone or null services skips the whole build and ends in the 6601
  // path.
  if (stage && level_rows != -1 && halftone && services) {
    stage->levels = LevelTables_Create(dot, level_rows, ink_set, pool);
    // The monochrome set is derived from the level tables, so they must exist first.
    if (stage->levels && halftone->intent_type == kMonoIntent)
      stage->mono = LevelTables_CreateMono(stage->levels, reduction_mode, ink_set, pool);
    // For intent type 7 a missing monochrome set also blocks the curves. The calib pointer then
    // stays null, and that one test below covers a failure of any of the three parts.
    if (stage->levels && (stage->mono || halftone->intent_type != kMonoIntent))
      stage->calib = CalibSet_Create(stage->levels, calib_table, printer_id, ResSet_GetKeyedTable(resources, plane),
                                     ResSet_GetMicroText(resources, plane), ResSet_GetInkSetText(resources, plane),
                                     halftone->output_type, halftone->bit_per_color, services->compare_n_characters,
                                     ResSet_GetInkRes(resources, plane), ink_set, pool);
    if (stage->calib) return stage;
  }
  *error = kErrStage;
  QCE_SetError(kErrStage);
  return nullptr;
}

// Every part is released even after one fails, and the first non-zero code is the one returned: 0,
// 5 and 7 from the level tables, curves and monochrome set give 5. The stage goes last because its
// members are read until then.
int32_t CurveStage_Free(CURVE_STAGE* stage, QCE_POOL* pool) {
  if (!stage) return kErrFreeNull;
  int32_t result = LevelTables_Free(stage->levels, pool);
  const int32_t calib = CalibSet_Free(stage->calib, pool);
  if (result == 0) result = calib;
  if (stage->mono) {
    const int32_t mono = LevelTables_Free(stage->mono, pool);
    if (result == 0) result = mono;
  }
  const int32_t self = Pool_Free(pool, stage);
  return result != 0 ? result : self;
}

// The duty values are not range-checked here; MultiDuty_IsInvalid holds that test.
int32_t CurveStage_ApplyDuty(CURVE_STAGE* stage, const int32_t duty[kQceInkMax]) {
  return stage && duty ? CalibSet_ApplyDuty(stage->calib, duty) : 1;
}

int32_t CurveStage_Evaluate(CURVE_STAGE* stage, const int32_t* values, int32_t ink_code) {
  return stage && values ? CalibSet_Update(stage->calib, values, ink_code) : 1;
}

int32_t CurveStage_GetCurve(const CURVE_STAGE* stage, int32_t out[256], int32_t ink_code) {
  return stage ? CalibSet_GetCurve(out, stage->calib, ink_code) : 1;
}

// The values are changed in place; CurveStage_FindCalibratedLevel relies on this by calibrating
// one of two copies of the same table.
int32_t CurveStage_ApplyCalibration(const CURVE_STAGE* stage, int32_t* values, int32_t ink_code) {
  return stage ? CalibSet_ApplyToLevels(values, stage->calib, ink_code) : 1;
}

int32_t CurveStage_Reset(CURVE_STAGE* stage) { return stage ? CalibSet_Reset(stage->calib) : 1; }

int32_t CurveStage_SameLevels(const CURVE_STAGE* a, const CURVE_STAGE* b) {
  return a && b ? LevelTables_Equal(a->levels, b->levels) : 1;
}

// The set still belongs to the stage and is released by CurveStage_Free, so it must not be used
// after that.
QCE_LEVEL_TABLE_SET* CurveStage_GetLevelTables(const CURVE_STAGE* stage) { return stage ? stage->levels : nullptr; }

int32_t CurveStage_MapLevels(CURVE_STAGE* stage, const QCE_LEVEL_TABLE* record, const int32_t* gray_map,
                             const QCE_INK_SET* ink_set, int32_t ink, int32_t buffer_count,
                             int32_t buffer_position) {
  if (!stage || !record || !ink_set) return 1;
  // The position goes before the count in this call, the reverse of this function's own parameter
  // order. The result lands in the monochrome set, not in the record.
  return LevelTable_MapThroughGray(record, ink, gray_map, buffer_position, buffer_count, stage->mono);
}

int32_t CurveStage_AdjustLevels(CURVE_STAGE* stage, const QCE_LEVEL_TABLE* record, int32_t ink) {
  return stage ? LevelTable_ExpandTo16Bit(record, ink, stage->mono) : 1;
}

int32_t CurveStage_MergeLevels(CURVE_STAGE* stage, const QCE_INK_SET* ink_set, QCE_POOL* pool) {
  // Both table sets are required, so this succeeds only on a stage that was built for intent type
  // 7.
  if (!stage || !ink_set || !pool || !stage->levels || !stage->mono) return 1;
  return LevelTables_DoubleRows(stage->levels, stage->mono, ink_set, pool);
}

int32_t CurveStage_CopyLevelRow(const CURVE_STAGE* stage, QCE_LEVEL_TABLE* out, int32_t ink, QCE_POOL* pool) {
  return stage ? LevelTables_CopyRow(stage->levels, out, ink, pool) : 1;
}

int32_t CurveStage_CopyMonoLevelRow(const CURVE_STAGE* stage, QCE_LEVEL_TABLE* out, int32_t ink, QCE_POOL* pool) {
  return stage ? LevelTables_CopyRow(stage->mono, out, ink, pool) : 1;
}

int32_t CurveStage_GetLevelHeader(const CURVE_STAGE* stage, QCE_LEVEL_TABLE* out, int32_t ink) {
  return stage ? LevelTables_GetRowHeader(stage->levels, out, ink) : 1;
}

// Finds the calibrated level that lays about as much ink as the given level does uncalibrated. It
// takes two copies of the ink's table, calibrates one, and compares row totals; -1 reports a
// failed copy, a failed calibration or a level outside the table.
int32_t CurveStage_FindCalibratedLevel(const CURVE_STAGE* stage, int32_t level, int32_t ink, int32_t ink_code,
                                       const QCE_INK_SET* ink_set, QCE_POOL* pool) {
  QCE_LEVEL_TABLE plain{};
  QCE_LEVEL_TABLE calibrated{};
  if (!stage || !ink_set || CurveStage_CopyLevelRow(stage, &plain, ink, pool) != 0 ||
      CurveStage_CopyLevelRow(stage, &calibrated, ink, pool) != 0 ||
      CurveStage_ApplyCalibration(stage, calibrated.values, ink_code) != 0)
    return -1;
  // The row count is known only once the copy is made, so the level is tested here, before
  // RowTotal indexes with it.
  if (level < 0 || level >= plain.rows) return -1;
  const int64_t sum = RowTotal(plain, level);
  int64_t previous = 0;
  // The search stops at the first row that reaches the sum, so it counts on calibrated totals that
  // do not fall as the level rises. Among equal totals the lowest level wins.
  for (int32_t i = 0; i < calibrated.rows; ++i) {
    const int64_t total = RowTotal(calibrated, i);
    if (total == sum) return i;
    // The nearer neighbour is taken and a tie goes to the upper row. For a sum of 100 and a total
    // of 105, a previous total of 98 gives i - 1, while 95 gives i.
    if (total > sum) return sum - previous < total - sum ? i - 1 : i;
    previous = total;
  }
  // Every calibrated row lies below the sum, so the last one is the closest.
  return calibrated.rows - 1;
}

int32_t MultiDuty_IsInvalid(const int32_t values[kQceInkMax], const QCE_INK_SET* ink_set) {
  // No duty list at all counts as valid.
  if (!values) return 0;
  const int32_t inks = InkSet_GetCount(ink_set);
  // This also keeps the loop below inside the array of kQceInkMax values.
  if (inks < 1 || inks > kQceInkMax) return 1;
  // Both ends are allowed: 0 and 4096 pass, -1 and 4097 do not.
  for (int32_t i = 0; i < inks; ++i)
    if (values[i] < 0 || values[i] > kDutyMax) return 1;
  return 0;
}
