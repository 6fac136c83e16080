// What the reference models of both input models share, written from the
// kernels' formulas: node inks, tag classes, the running seed and its dither
// offsets, the output lines and the half-width pair mean.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "tone/kernels/kernel_types.h"
#include "tone/kernels/line_buf.h"

namespace kernel_reference {

inline int InkOf(const uint32_t* node, int k) {
  static const int kShift[4] = {0, 16, 8, 24};
  return static_cast<int>((node[k / 4] >> kShift[k % 4]) & 0xFF);
}

inline int ClassOf(int tag) {
  return (tag & 3) == 1 ? 1 : 0;
}

// Within the uniform block test's 25.
inline bool Near(int p, int q) {
  return std::abs(p - q) <= 25;
}

// The running seed of a call and its dither offsets.
class Dither {
 public:
  explicit Dither(uint32_t noise) : seed_(noise), kept_((noise >> 24) & 0xFE) {}

  // The offset at output column x: the seed's top byte (even) where bit
  // `bit` of x is clear, which it keeps; else the kept one complemented.
  uint32_t Offset(int x, int bit) {
    if ((x & bit) == 0) {
      kept_ = (seed_ >> 24) & 0xFE;
      return kept_;
    }
    return kept_ ^ 0x80;
  }
  void Step() { seed_ = seed_ * 69069u + 62003u; }
  uint32_t Bits(int shift, uint32_t mask) const { return (seed_ >> shift) & mask; }

 private:
  uint32_t seed_;
  uint32_t kept_;
};

// Lines 0 and 1 of every ink and both tag lines.
inline void FetchTwoLines(QCE_LINE_BUF* buffer, int n, uint8_t* lines[2][12], uint8_t** tag0, uint8_t** tag1) {
  for (int k = 0; k < n; ++k) {
    lines[0][k] = LineBuf_GetLine8(buffer, k, 0);
    lines[1][k] = LineBuf_GetLine8(buffer, k, 1);
  }
  *tag0 = LineBuf_GetTagLine(buffer, 0);
  *tag1 = LineBuf_GetTagLine(buffer, 1);
}

// The half-width mean of ink values a and b of pixels of the classes ca and
// cb: plain, or in tone space through both classes' forward tables and the
// inverse table of ca's, the amount held at 0xFFFF (a light tone table passes
// a full ink).
inline int PairMean(const LUT_PAIR* luts, bool tone, int a, int b, int ca, int cb) {
  if (!tone) return (a + b) >> 1;
  const uint32_t* f1 = luts->lut[ca]->forward_tone;
  const uint32_t* f2 = luts->lut[cb]->forward_tone;
  const uint32_t* inv = luts->lut[ca]->inverse_tone;
  uint32_t t = (f1[a] + f2[b]) >> 1;
  if (t > 0xFFFF) t = 0xFFFF;
  const uint32_t i = t >> 8, f = t & 0xFF;
  return static_cast<int>(((((inv[i + 1] - inv[i]) * f) >> 8) + inv[i] + 16) >> 5);
}

}  // namespace kernel_reference
