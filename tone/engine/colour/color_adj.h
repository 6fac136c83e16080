// Colour adjustment: the user's gamma, brightness, contrast, saturation and
// colour balance applied to a 3-D colour table (and its gray axis) before it
// becomes a dense LUT, and the duty factor of the option's multi_duty array.
// Integer arithmetic throughout, with an integer power function over a table
// of logarithms, so adjusted tables are the same on every machine.
#pragma once

#include <cstdint>

#include "tone/engine/base/qce_engine.h"
#include "tone/kernels/kernel_types.h"

struct QCE_POOL;
struct CLUT_TABLE;
struct EGRY_TABLE;

// The integer logarithm L(n) = sum of round(5000 ln p) over the prime
// factors of n, for 1 <= n <= 511; -1 outside.
int32_t ColorAdj_Log(int32_t n);
// x (0..255) raised to the gamma g (hundredths) on the 0..255 scale.
int32_t ColorAdj_Gamma(int32_t x, int32_t g);

// 0 when valid, else 1 and last error 9031 (a setting outside -50..50),
// 9032 (gamma neither -1 nor 50..300) or 9033 (a monochrome table with
// saturation or colour balance).
int32_t ColorAdj_Validate(const QCE_COLOR_ADJ* adj, int32_t monochrome);

// The master curve and the red, green and blue curves of a setting, for a
// table of gamma table_gamma; `balance` 0 leaves the strengths out (the gray
// axis). The settings must be valid.
struct COLOR_ADJ_CURVES {
  int32_t master[256];
  int32_t channel[3][256];
};
void ColorAdj_BuildCurves(const QCE_COLOR_ADJ* adj, int32_t table_gamma, int32_t balance, COLOR_ADJ_CURVES* curves);

// Re-samples a 3-D table (and the egry table when given) through the
// option's adjustment; a 4-D table is left as it is. 0, or 1 for a null
// table or option, invalid settings or a pool failure (the clut stays
// adjusted when the egry step fails).
int32_t ColorAdj_AdjustRgbTable(CLUT_TABLE* clut, EGRY_TABLE* egry, const QCE_OPTION* option, int32_t monochrome,
                                QCE_POOL* pool);

// The duty factor of a multi_duty array: its factor for a valid duty-factor
// record, 1024 for any other array (or null), -1 for the marker with a
// factor outside 128..8192.
int32_t ColorAdj_DutyScale(const int32_t* duty);
// Applies the duty factor: a 3-D table's bytes and egry values are scaled
// at once, a 4-D table keeps the factor for its grid positions. 1 for a bad
// factor (the table's factor stays 1.0).
int32_t ColorAdj_ScaleValues(CLUT_TABLE* clut, EGRY_TABLE* egry, const int32_t* duty);
// Each byte becomes min(255, (scale b + 512) >> 10). 1 for a null buffer.
int32_t ColorAdj_ScaleBytes(uint8_t* bytes, int32_t length, int32_t scale);
// Scales a W-print ink table by the duty factor. 1 for null or a bad factor.
int32_t ColorAdj_ScaleWPrintTable(W_PRINT_INK_TABLE* table, const int32_t* duty);
