// Halftoned rows for the coder and band benchmarks: an A4 page at 720 dpi
// is 5953 pixels wide, 1489 bytes a row at 2 bits per pixel.
//   photo: a smooth image of highlights, mid-tones and shadows dithered
//          against white-noise thresholds, so dots rarely repeat a byte;
//   text:  white rows and rows of short black strokes, as a page of text.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace bench_rows {

constexpr int32_t kA4Pixels = 5953;
constexpr int32_t kA4Bytes2Bit = (kA4Pixels * 2 + 7) / 8;

inline uint32_t Next(uint32_t* seed) {
  *seed = *seed * 69069 + 62003;
  return *seed >> 8;
}

// `rows` rows of 2-bit pixels, `bytes` bytes each, row after row.
inline std::vector<uint8_t> Photo(int32_t rows, int32_t bytes, uint32_t seed = 1) {
  std::vector<uint8_t> out(static_cast<size_t>(rows) * bytes, 0);
  for (int32_t y = 0; y < rows; ++y) {
    for (int32_t x = 0; x < bytes * 4; ++x) {
      const double v = 0.5 + 0.45 * std::sin(x * 0.0021 + y * 0.013) * std::cos(x * 0.0007 - y * 0.004);
      const double t = (Next(&seed) & 0xFFFF) / 65536.0;
      const int32_t level = static_cast<int32_t>(v * 3 + t);  // 0 to 3
      out[static_cast<size_t>(y) * bytes + x / 4] |= static_cast<uint8_t>(level << (6 - 2 * (x % 4)));
    }
  }
  return out;
}

inline std::vector<uint8_t> Text(int32_t rows, int32_t bytes, uint32_t seed = 2) {
  std::vector<uint8_t> out(static_cast<size_t>(rows) * bytes, 0);
  for (int32_t y = 0; y < rows; ++y) {
    if (y % 40 >= 28) continue;  // the space between lines of text
    uint8_t* row = out.data() + static_cast<size_t>(y) * bytes;
    for (int32_t x = static_cast<int32_t>(Next(&seed) % 16); x < bytes - 4; x += 3 + Next(&seed) % 12) {
      const int32_t stroke = 1 + static_cast<int32_t>(Next(&seed) % 3);
      for (int32_t i = 0; i < stroke; ++i) row[x + i] = 0xFF;
    }
  }
  return out;
}

}  // namespace bench_rows
