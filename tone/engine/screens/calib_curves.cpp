// Curves addressed by 16-bit fixed-point positions: interpolation, inversion
// and the extrapolation past the last entry along the slope of the curve's
// end.
#include <cstdint>

#include "tone/engine/screens/calib_set.h"

namespace {

constexpr int64_t kUint32Max = UINT32_MAX;

// Eight times the slope per entry at the end of a non-decreasing curve,
// measured from the last entry that differs from its predecessor. Entries
// before the first count as the first, so a short curve is never read
// before its start; a decreasing end gives 0.
int64_t EndSlope(const uint32_t* curve, int32_t rows) {
  int32_t a = rows - 1;
  while (a > 0 && curve[a] == curve[a - 1]) --a;
  auto before = [&](int32_t k) { return int64_t{curve[a - k >= 0 ? a - k : 0]}; };
  const int64_t c = (39 * int64_t{curve[a]} - 6 * before(4) - 32 * before(2) - before(8)) / 12;
  return c > 0 ? c : 0;
}

uint32_t Clamp32(int64_t v) { return v < 0 ? 0 : v > kUint32Max ? UINT32_MAX : static_cast<uint32_t>(v); }

}  // namespace

int32_t Curve_FractionBits(int32_t rows) {
  if (rows < 2 || rows > 65536 || (rows & (rows - 1)) != 0) return -1;
  int32_t log2 = 0;
  while ((1 << log2) < rows) ++log2;
  return 16 - log2;
}

uint32_t Curve_Interpolate(const uint32_t* curve, int32_t rows, int64_t position) {
  const int32_t s = Curve_FractionBits(rows);
  if (!curve || s < 0 || position < 0) return 0;
  const int64_t e = position >> s;
  const int64_t f = position & ((int64_t{1} << s) - 1);
  const int64_t half = s > 0 ? int64_t{1} << (s - 1) : 0;
  if (e < rows - 1) {
    const int64_t diff = int64_t{curve[e + 1]} - curve[e];
    return Clamp32(curve[e] + ((half + diff * f) >> s));
  }
  const int64_t c = EndSlope(curve, rows);
  return Clamp32(curve[rows - 1] + ((f * c) >> (s + 3)) + (((e - rows + 1) * c) >> 3));
}

int64_t Curve_Invert(uint32_t value, int32_t rows, const uint32_t* curve, int32_t hint) {
  const int32_t s = Curve_FractionBits(rows);
  if (!curve || s < 0 || value <= curve[0]) return 0;
  const int64_t last = rows - 1;
  if (value > curve[last]) {
    // A flat end never reaches the value: the far end is as close as it gets.
    const int64_t c = EndSlope(curve, rows);
    if (c == 0) return last << s;
    const int64_t d = (int64_t{value} - curve[last]) << 3;
    return (((d % c) << s) / c) + ((d / c + last) << s);
  }
  int32_t k = hint < 0 ? 0 : hint > last ? static_cast<int32_t>(last) : hint;
  if (curve[k] >= value) {
    while (curve[k - 1] >= value) --k;  // stops above entry 0, which lies below the value
  } else {
    while (curve[k] < value) ++k;  // stops at the last entry at the latest
  }
  const int64_t step = int64_t{curve[k]} - curve[k - 1];
  return (int64_t{k} << s) - ((int64_t{curve[k]} - value) << s) / step;
}
