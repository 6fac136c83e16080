// Inputs of the error-diffusion tests: threshold matrices laid out as the
// halftone engine lays out its kernels' matrices, level tables, and the
// twenty kernels with what selects each.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tone/engine/halftone/ed_patterns.h"
#include "tone/engine/halftone/error_diffusion.h"
#include "tone/engine/screens/threshold_matrix.h"

namespace ed_test {

// A w x h matrix (w a multiple of 4) with shifts: stored thresholds carry
// the offset 8192, and each row is padded with four entries of the tile to
// its right.
struct Matrix {
  int32_t w, h, x_shift, y_shift;
  std::vector<int32_t> t;  // logical thresholds, row by row
  std::vector<uint16_t> stored;
  QCE_THRESHOLD_MATRIX record{};

  Matrix(int32_t width, int32_t height, int32_t xs, int32_t ys, const std::function<int32_t(int32_t, int32_t)>& value)
      : w(width), h(height), x_shift(xs), y_shift(ys), t(static_cast<size_t>(width) * height) {
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) t[static_cast<size_t>(y) * w + x] = value(x, y);
    const int32_t stride = w + 4;
    stored.resize(static_cast<size_t>(h) * stride);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < stride; ++x)
        stored[static_cast<size_t>(y) * stride + x] = static_cast<uint16_t>(
            kDitherStateOffset + (x < w ? At(x, y) : At(x - w, (y + y_shift) % h)));
    record = {w, h, x_shift, y_shift, stored.data(), stride};
  }
  int32_t At(int32_t x, int32_t y) const { return t[static_cast<size_t>(y) * w + x]; }
};

// The 8 x 8 dispersed-dot order scaled to levels 32 .. 4064.
inline int32_t Dispersed(int32_t x, int32_t y) {
  int32_t v = 0;
  for (int32_t bit = 2; bit >= 0; --bit) {
    const int32_t a = (x >> bit) & 1, b = (y >> bit) & 1;
    v = v << 2 | ((a ^ b) << 1 | b);
  }
  return v * 64 + 32;
}

// A level table of 256 rows and 1 or 3 columns.
struct Table {
  std::vector<int32_t> values;
  QCE_LEVEL_TABLE record{};
  Table(int32_t columns, const std::function<int32_t(int32_t row, int32_t column)>& value)
      : values(static_cast<size_t>(256) * columns) {
    for (int32_t r = 0; r < 256; ++r)
      for (int32_t c = 0; c < columns; ++c) values[static_cast<size_t>(r) * columns + c] = value(r, c);
    record.rows = 256;
    record.columns = columns;
    record.values = values.data();
  }
};

// Running sums of a plane whose smallest used dot size is `level_class`:
// the total, then the medium and large, then the large amount.
inline std::function<int32_t(int32_t, int32_t)> Sums(int32_t level_class, const std::function<int32_t(int32_t)>& total) {
  return [level_class, total](int32_t v, int32_t column) {
    const int32_t l = total(v);
    return column <= level_class ? l : l * (3 - column) / (3 - level_class);
  };
}

struct KernelCase {
  const char* name;
  ErrorDiffusionKernel kernel;
  int32_t bits;
  int32_t pattern;
  int32_t level_class;
  int32_t ratio_key;
  int32_t ht_type;
};

inline const std::vector<KernelCase>& Kernels() {
  static const std::vector<KernelCase> cases = {
      {"1BitR1", EdKernel1BitR1, 1, kEdPatternA, 0, 1, 5},
      {"1BitR1Ht6", EdKernel1BitR1Ht6, 1, kEdPatternB, 0, 1, 6},
      {"1BitR2", EdKernel1BitR2, 1, kEdPatternC, 0, 2, 5},
      {"1BitR3", EdKernel1BitR3, 1, kEdPatternD, 0, 3, 6},
      {"1BitR4", EdKernel1BitR4, 1, kEdPatternE, 0, 4, 5},
      {"2BitR1C0", EdKernel2BitR1C0, 2, kEdPatternA, 0, 1, 5},
      {"2BitR1C1", EdKernel2BitR1C1, 2, kEdPatternA, 1, 1, 5},
      {"2BitR1C2", EdKernel2BitR1C2, 2, kEdPatternA, 2, 1, 5},
      {"2BitR1C0Ht6", EdKernel2BitR1C0Ht6, 2, kEdPatternB, 0, 1, 6},
      {"2BitR1C1Ht6", EdKernel2BitR1C1Ht6, 2, kEdPatternB, 1, 1, 6},
      {"2BitR1C2Ht6", EdKernel2BitR1C2Ht6, 2, kEdPatternB, 2, 1, 6},
      {"2BitR2C0", EdKernel2BitR2C0, 2, kEdPatternC, 0, 2, 5},
      {"2BitR2C1", EdKernel2BitR2C1, 2, kEdPatternC, 1, 2, 6},
      {"2BitR2C2", EdKernel2BitR2C2, 2, kEdPatternC, 2, 2, 5},
      {"2BitR3C0", EdKernel2BitR3C0, 2, kEdPatternD, 0, 3, 6},
      {"2BitR3C1", EdKernel2BitR3C1, 2, kEdPatternD, 1, 3, 5},
      {"2BitR3C2", EdKernel2BitR3C2, 2, kEdPatternD, 2, 3, 6},
      {"2BitR4C0", EdKernel2BitR4C0, 2, kEdPatternE, 0, 4, 5},
      {"2BitR4C1", EdKernel2BitR4C1, 2, kEdPatternE, 1, 4, 6},
      {"2BitR4C2", EdKernel2BitR4C2, 2, kEdPatternE, 2, 4, 5},
  };
  return cases;
}

}  // namespace ed_test
