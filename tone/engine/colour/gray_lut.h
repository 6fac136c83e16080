// The gray LUT (LUT type 17) of monochrome printing: per luminance level
// the amount of every gray ink, read from the colour resource's "abwp"
// table and adapted at job start to the job's monochrome settings through
// a 256-entry tone curve (double precision), a colour-circle tint and the
// table's total-ink limit.
//
// Which parsed value of the colour resource feeds each scalar of the table:
// its kind is the "abwp" form; its gamma the "abwp" positive value (offset
// 9); the ink limit's factors A and B are the "inkd" value of code 20 and
// the "abwp" full-scale value, so L = A / 255 x B, in the table's amount
// scale, with A counted in 255ths of a full ink; the tint scale kind is the
// "ctcn" form, the format word its values per quad, and the tint lists its
// tone sets (breakpoints) and shape sets (values).
#pragma once

#include <cstdint>

#include "tone/engine/base/qce_engine.h"

struct QCE_POOL;
struct QCE_COLOR_RES;
struct QCE_INK_SET;

constexpr int32_t kGrayLutRows = 256;
constexpr int32_t kGrayLutKind = 1;
// Amounts are 16 bits; the LUT holds each within 0..65535.
constexpr int32_t kGrayLutMaxAmount = 0xFFFF;

// The LUT object. The table always holds 256 rows (entry-major, `inks`
// values each): the rows from the entry count on repeat the last entry, so
// a reader indexing it by luminance never leaves it.
struct QCE_GRAY_LUT {
  int32_t* table;
  int32_t entries;  // 1..256
  int32_t inks;
};

// Buffer-order positions of the gray ink codes 1 to 5 (-1 absent).
constexpr int32_t kAbwpCodes = 5;

// The working table while the LUT is built.
struct ABWP_TABLE {
  int32_t* data;  // 256 x ink_count values, entry-major; entries rows used
  int32_t entries;
  int32_t nodes[kGrayLutRows];  // -1 beyond the entry count
  int32_t ink_count;
  int32_t kind;
  int32_t gamma;
  int32_t limit_a;
  int32_t limit_b;
  int32_t tint_scale_kind;  // 1: hundredths, 2: thousandths
  int32_t format;           // 4
  int32_t code_index[kAbwpCodes];  // [code - 1]
  int32_t tint_breakpoints[3][6];
  int32_t tint_values[3][6];
};

// 1 read, 0 refused (no error code): the ink set's buffer inks must be the
// table's, code for code; codes 4 and 5 come together or not at all; kind 1;
// 1 to 256 entries with their node positions; every scalar present (a
// positive gamma, an "inkd" value, a full scale); format 4; the tone sets.
int32_t AbwpTable_Read(ABWP_TABLE* table, const QCE_COLOR_RES* resource, const QCE_INK_SET* ink_set,
                       QCE_POOL* pool);
// 0 when the adjustment is valid, else 1.
int32_t AbwpAdj_Check(const QCE_ABWP_ADJ* adjustment);
// Brightness, contrast, shadow and highlight tonality, maximum density,
// highlight point and gamma on the tone curve, the table re-sampled through
// it when any of them changed it, then the tint and the total-ink limit. 0,
// or 1 for an invalid adjustment, no memory, or a tint or limit step that
// cannot run (inks of codes 1, 2 and 3 are needed).
int32_t ToneCurve_ApplyAdjustments(ABWP_TABLE* table, const QCE_ABWP_ADJ* adjustment, QCE_POOL* pool);

// The LUT of a colour resource for an ink set; kind must match the table's.
// Amounts that the adjustments took past 16 bits are clamped to 65535.
// Null on any failure.
QCE_GRAY_LUT* GrayLut_Create(const QCE_COLOR_RES* resource, int32_t kind, const QCE_ABWP_ADJ* adjustment,
                             const QCE_INK_SET* ink_set, QCE_POOL* pool);
// 0, 7401 for null, or the pool's result.
int32_t GrayLut_Free(QCE_GRAY_LUT* lut, QCE_POOL* pool);
