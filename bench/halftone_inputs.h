// The inputs of the halftone kernel benchmarks: one A4 line at 720 dpi of a
// photo-like tone (no all-zero groups), the sample printer's blue-noise
// matrix in the engine's layout and the level tables of its dot sizes.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "tone/engine/screens/threshold_matrix.h"
#include "tools/resgen/s4_engine_ids.h"

namespace halftone_inputs {

constexpr int32_t kLine = 5952;  // 8.27 inches at 720 dpi
constexpr int32_t kSide = resgen::kS4MatrixSide;
constexpr int32_t kExtra = 4;

// The engine's layout: thresholds plus the dither-state offset, each row
// running on into the next tile.
struct Matrix {
  std::vector<uint16_t> thresholds;
  QCE_THRESHOLD_MATRIX record{};
  Matrix() {
    const std::vector<uint16_t>& t = resgen::S4BlueNoiseThresholds();
    const int32_t stride = kSide + kExtra;
    thresholds.resize(static_cast<size_t>(kSide) * stride);
    for (int32_t y = 0; y < kSide; ++y)
      for (int32_t x = 0; x < stride; ++x)
        thresholds[static_cast<size_t>(y) * stride + x] =
            static_cast<uint16_t>(t[static_cast<size_t>(y) * kSide + x % kSide] + kDitherStateOffset);
    record = {kSide, kSide, 0, 0, thresholds.data(), stride};
  }
};

// Running sums of the photo mix (small, medium, large), or the draft ramp.
inline std::vector<int32_t> Levels(int32_t bits, int32_t rows) {
  std::vector<int32_t> v;
  for (int32_t r = 0; r < rows; ++r) {
    const int32_t i = r * 255 / (rows - 1);
    if (bits == 1) {
      v.push_back(16 * i);
      continue;
    }
    const int32_t large = i > 127 ? 32 * i - 4080 : 0;
    const int32_t medium = i > 127 ? 4080 - large : i > 63 ? 64 * i - 4080 : 0;
    const int32_t small = i > 127 ? 0 : i > 63 ? 4080 - medium : 64 * i;
    v.push_back(small + medium + large);
    v.push_back(medium + large);
    v.push_back(large);
  }
  return v;
}

template <typename Sample>
std::vector<Sample> Tone(Sample scale) {
  std::vector<Sample> line(kLine);
  for (int32_t x = 0; x < kLine; ++x)
    line[x] = static_cast<Sample>((140 + 110 * std::sin(x / 300.0) + (x * 7) % 5) * scale);
  return line;
}

}  // namespace halftone_inputs
