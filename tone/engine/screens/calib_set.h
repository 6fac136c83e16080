// Calibration curves: per ink, curves that relate input levels to ink
// volume, made from the ink's dot-size level table and optionally corrected
// by a calibration record or by per-head gains chosen through the printer
// id. The halftone engine runs every plane's level table through them; the
// job start applies the per-ink duty values. Also the reshaping of level
// tables for the gray and N-colour conversions (monochrome set, gray
// mapping, 16-bit expansion, 512-row doubling).
#pragma once

#include <cstdint>

#include "tone/engine/base/qce_engine.h"
#include "tone/engine/screens/level_tables.h"

struct QCE_POOL;
struct QCE_INK_SET;
struct QCE_INK_RES;
struct QCE_KEYED_TABLE;

// Selector values: the curve a selector names.
constexpr int32_t kCalibCurve1 = 2;
constexpr int32_t kCalibCurve2 = 3;
// A duty value that keeps a curve.
constexpr int32_t kDutyUnchanged = 1024;

struct QCE_CALIB_SET {
  uint32_t* curves[kQceInkMax][3];  // per ink: nominal volume, curve 1, curve 2; N entries each
  int32_t selector_a[kQceInkMax];   // the curve calibration uses
  int32_t selector_b[kQceInkMax];   // the curve the next update writes
  int32_t flags;                    // monotony check of the nominal curves, 0 when valid
  int32_t rows;                     // N, a power of two
  const QCE_LEVEL_TABLE_SET* level_tables;
  const QCE_INK_SET* ink_set;
};

// Fractional bits of a position into a curve of `rows` entries (a power of
// two up to 65536), so that position 65535 is always the far end: 8 for 256
// rows, 7 for 512. -1 for any other count.
int32_t Curve_FractionBits(int32_t rows);
// The curve at a 16-bit fixed-point position, interpolated between entries;
// past the last entry extrapolated along the slope of the curve's end.
// Negative positions give 0.
uint32_t Curve_Interpolate(const uint32_t* curve, int32_t rows, int64_t position);
// The position where a non-decreasing curve reaches the value, searched from
// the hint entry; 0 at or below the first entry, extrapolated above the last
// (the last entry's position where the end is flat).
int64_t Curve_Invert(uint32_t value, int32_t rows, const uint32_t* curve, int32_t hint);

// The calibration record of the job options, checked: the record and its
// channel count, or {null, 0} with the cause in the last-error word.
struct QCE_CALIB_RECORD {
  const uint8_t* data;
  int32_t channels;
};
QCE_CALIB_RECORD CalibRecord_Check(const uint8_t* record);

// The set of a level-table set's inks: nominal curves (the volume of each
// level, checked non-decreasing and below 0x400000: 6852) and curve 1, from
// the calibration record when given, else from the printer id's per-head
// gains when a calibration entry of the keyed table (keys output_type and
// bit_per_color, names micro_text and ink_set_text) matches, else equal to
// the nominal curve. Null on failure.
QCE_CALIB_SET* CalibSet_Create(const QCE_LEVEL_TABLE_SET* level_tables, const uint8_t* calib_record,
                               const uint8_t* printer_id, const QCE_KEYED_TABLE* keyed, const char* micro_text,
                               const char* ink_set_text, int32_t output_type, int32_t bit_per_color,
                               QCE_STRNCMP_FUNC compare_n, const QCE_INK_RES* ink_res, const QCE_INK_SET* ink_set,
                               QCE_POOL* pool);
// 0, 6801 for null, or the first pool error.
int32_t CalibSet_Free(QCE_CALIB_SET* set, QCE_POOL* pool);
// Per ink the curve of selector B becomes the curve of selector A scaled by
// the ink's duty (1024 keeps it); then A takes B's value. 0 or 1.
int32_t CalibSet_ApplyDuty(QCE_CALIB_SET* set, const int32_t duty[kQceInkMax]);
// Every ink's selectors back to A = curve 1, B = curve 2. 0 or 1.
int32_t CalibSet_Reset(QCE_CALIB_SET* set);
// The update step of one ink: with A = curve 1 and B = curve 2, curve 2
// becomes curve 1 scaled by the ink's entry of the twelve values (as a duty,
// by ink index) and A takes B's value. 1 when the ink or its curves are
// missing or the selectors are not those.
int32_t CalibSet_Update(QCE_CALIB_SET* set, const int32_t* values, int32_t ink_code);
// The ink's level rows rebuilt from its own level table so that each level
// lays the volume its selected curve asks for. 0 or 1.
int32_t CalibSet_ApplyToLevels(int32_t* destination, const QCE_CALIB_SET* set, int32_t ink_code);
// The ink's selected curve as 256 positions on the nominal curve. 0 or 1.
int32_t CalibSet_GetCurve(int32_t out[256], const QCE_CALIB_SET* set, int32_t ink_code);

// Level tables of the same columns and header as the source, with room for
// 512 rows (mode 1, rows as the source) or 65535 rows (mode 0); the values
// are filled by the two operations below. Null on failure.
QCE_LEVEL_TABLE_SET* LevelTables_CreateMono(const QCE_LEVEL_TABLE_SET* source, int32_t mode,
                                            const QCE_INK_SET* ink_set, QCE_POOL* pool);
// The ink's record of the target set receives the source rows mapped through
// the gray map: output row r interpolates the source rows that entry
// r x buffer_count + buffer_position names (byte 1 the row, byte 0 the
// fraction). 0 or 1.
int32_t LevelTable_MapThroughGray(const QCE_LEVEL_TABLE* source, int32_t ink, const int32_t* gray_map,
                                  int32_t buffer_position, int32_t buffer_count, QCE_LEVEL_TABLE_SET* target);
// The ink's record of the target set receives 65535 rows: 256 interpolated
// rows between each pair of source rows, then zeros. 0 or 1.
int32_t LevelTable_ExpandTo16Bit(const QCE_LEVEL_TABLE* source, int32_t ink, QCE_LEVEL_TABLE_SET* target);
// Every ink of set b gets 512 rows: copied from set a when b already has 512,
// doubled from its own 256 rows (the odd rows the means of their
// neighbours) otherwise. 0 or 1.
int32_t LevelTables_DoubleRows(const QCE_LEVEL_TABLE_SET* a, QCE_LEVEL_TABLE_SET* b, const QCE_INK_SET* ink_set,
                               QCE_POOL* pool);
