// The error-diffusion kernels: one template over bits per pixel, weight
// pattern, level class and the presence of tags; the twenty named kernels
// are its instances.
//
// Error diffusion is a chain from pixel to pixel (a pixel's decision needs
// the error its left neighbour gave it), so the loop is scalar and kept
// short: the error of the columns next to the pixel lives in seven locals
// (the next line's x - 2 .. x + 1, the current line's x .. x + 2) and only
// the columns outside them touch the row; each tone class's pattern is
// expanded into straight-line code from the pattern table, and a weight of
// n/32 is the sum of the shifts of its binary digits.
#include <algorithm>
#include <utility>

#include "tone/engine/ed_patterns.h"
#include "tone/engine/error_diffusion.h"
#include "tone/engine/matrix_walk.h"

namespace {

using matrix_walk::Walk;

constexpr uint32_t kDecisionBit = 0x1000;
constexpr int32_t kLevelMax = 4080;
constexpr int32_t kLevelFloor = 8;  // levels below count as 0
constexpr int32_t kHalfScale = 8192;

// Arithmetic shift right: rounds toward minus infinity for negative errors
// too, whatever the compiler does with a signed >>.
constexpr int32_t Asr(int32_t v, int32_t s) { return v >= 0 ? v >> s : ~(~v >> s); }

template <int N>
inline int32_t Share(int32_t err) {
  static_assert(N >= 0 && N < 16, "weights have four binary digits");
  int32_t s = 0;
  if constexpr ((N & 8) != 0) s += Asr(err, 2);
  if constexpr ((N & 4) != 0) s += Asr(err, 3);
  if constexpr ((N & 2) != 0) s += Asr(err, 4);
  if constexpr ((N & 1) != 0) s += Asr(err, 5);
  return s;
}

// The error of the columns beside pixel x: N(x - 2) .. N(x + 1) for the next
// line, C(x) .. C(x + 2) for the current one.
struct Window {
  int32_t nm2, nm1, n0, n1;
  int32_t c0, c1, c2;
};

template <int P, int R, int D>
inline void NextShare(int32_t err, int32_t* at, Window& w) {
  constexpr int n = kEdPatterns[P].rows[R].next[D + kEdReach];
  if constexpr (D == 1) {
    w.n1 = Share<n>(err);  // the first share of a fresh column: assigned
  } else if constexpr (n != 0) {
    if constexpr (D == 0) w.n0 += Share<n>(err);
    else if constexpr (D == -1) w.nm1 += Share<n>(err);
    else if constexpr (D == -2) w.nm2 += Share<n>(err);
    else at[D] += Share<n>(err);
  }
}

template <int P, int R, int D>
inline void ThisShare(int32_t err, int32_t* at, Window& w) {
  constexpr int n = kEdPatterns[P].rows[R].cur[D - 1];
  if constexpr (n != 0) {
    if constexpr (D == 1) w.c1 += Share<n>(err);
    else if constexpr (D == 2) w.c2 += Share<n>(err);
    else at[D] += Share<n>(err);
  }
}

template <int P, int R, int... I, int... J>
inline void Spread(int32_t err, int32_t* at, Window& w, std::integer_sequence<int, I...>,
                   std::integer_sequence<int, J...>) {
  (NextShare<P, R, I - kEdReach>(err, at, w), ...);
  (ThisShare<P, R, J + 1>(err, at, w), ...);
}

template <int P, int R>
inline void SpreadRow(int32_t err, int32_t* at, Window& w) {
  Spread<P, R>(err, at, w, std::make_integer_sequence<int, kEdNextCount>{},
               std::make_integer_sequence<int, kEdThisCount>{});
}

inline uint32_t Exceeds(uint32_t stored, int32_t level) {
  return ((stored - static_cast<uint32_t>(level)) & kDecisionBit) >> 12;
}

// One kernel call's fixed inputs.
struct Inputs {
  const uint8_t* line;
  const uint8_t* tags;
  int32_t* row;
  const int32_t* tables[2];
  const int32_t* thresholds;  // A, then B at +256
};

// Pixel x against stored threshold `stored`: its dot code, with its error
// spread and the window moved on to x + 1.
template <int Bits, int P, int Class, bool kTags>
inline uint32_t Pixel(const Inputs& in, int32_t x, uint32_t stored, Window& w) {
  const uint32_t v = in.line[x];
  const int32_t* levels = in.tables[kTags ? (in.tags[x] >> 6) & 1 : 0] + (Bits == 1 ? v : 3 * v);
  const int32_t level = levels[0];
  const int32_t f = level >= kLevelFloor ? 4 * std::min(level, kLevelMax) : 0;
  int32_t* at = in.row + x;
  w.c2 = at[2];
  const int32_t g = f + w.c0;
  const int32_t index = (f + 32) >> 6;
  bool dot;
  uint32_t code;
  if constexpr (Bits == 1) {
    dot = in.thresholds[(Exceeds(stored, level) << 8) + index] < g;
    code = dot ? 1 : 0;
  } else {
    // k levels exceed the threshold; the matrix prints from `matrix` on, one
    // below it diffuses against table B, fewer against A. A sample of 0
    // skips the matrix.
    constexpr uint32_t matrix = Class + 2;
    const uint32_t k = v == 0 ? 0 : Exceeds(stored, levels[0]) + Exceeds(stored, levels[1]) + Exceeds(stored, levels[2]);
    const bool forced = k >= matrix;
    dot = forced || in.thresholds[(k == matrix - 1 ? kEdThresholdCount : 0) + index] < g;
    code = forced ? k : (dot ? Class + 1 : 0);
  }
  const int32_t err = dot ? g - kEdFullScale : g;
  const int32_t tau = f < kHalfScale ? f : kEdFullScale - f;
  if (tau == 0) {
    SpreadRow<P, kEdToneNone>(err, at, w);
  } else if (tau > 576) {
    SpreadRow<P, kEdToneMid>(err, at, w);
  } else if (dot != (f < kHalfScale)) {
    SpreadRow<P, kEdToneMajority>(err, at, w);
  } else if (tau > 320) {
    SpreadRow<P, kEdToneMinority576>(err, at, w);
  } else if (tau > 128) {
    SpreadRow<P, kEdToneMinority320>(err, at, w);
  } else {
    SpreadRow<P, kEdToneMinority128>(err, at, w);
  }
  at[-2] = w.nm2;
  w = {w.nm1, w.n0, w.n1, 0, w.c1, w.c2, 0};
  return code;
}

template <int Bits, int P, int Class, bool kTags>
void Diffuse(uint8_t* out, const Inputs& in, Walk& walk, int32_t start, int32_t end) {
  constexpr int32_t kPerByte = 8 / Bits;
  const int64_t first = static_cast<int64_t>(start) / kPerByte * kPerByte;
  Window w{0, 0, 0, 0, in.row[start], in.row[start + 1], 0};
  int64_t groups = (end - first + 3) / 4;
  int64_t px = first;
  uint32_t byte = 0;
  while (groups > 0) {
    const uint16_t* t = nullptr;
    int64_t run = walk.Run(groups, &t);
    groups -= run;
    for (; run > 0; --run, px += 4, t += 4) {
      uint32_t bits = 0;
      const int32_t x = static_cast<int32_t>(px);
      if (px >= start && px + 4 <= end) {
        for (int32_t j = 0; j < 4; ++j) bits = bits << Bits | Pixel<Bits, P, Class, kTags>(in, x + j, t[j], w);
      } else {
        for (int32_t j = 0; j < 4; ++j) {
          const bool inside = px + j >= start && px + j < end;
          bits = bits << Bits | (inside ? Pixel<Bits, P, Class, kTags>(in, x + j, t[j], w) : 0);
        }
      }
      // 2 bits: a group is a byte. 1 bit: two groups, the first the high half.
      if constexpr (Bits == 2) {
        out[px / 4] = static_cast<uint8_t>(bits);
      } else if ((px / 4) % 2 == 0) {
        byte = bits << 4;
        if (px + 4 >= end) out[px / 8] = static_cast<uint8_t>(byte);
      } else {
        out[px / 8] = static_cast<uint8_t>(byte | bits);
      }
    }
  }
  // The last two columns of the next line leave the window; N(end) is dropped.
  in.row[end - 2] = w.nm2;
  in.row[end - 1] = w.nm1;
}

template <int Bits, int P, int Class>
void Kernel(uint8_t* out, const uint8_t* line, const uint8_t* tags, int32_t* row, const int32_t* const tables[2],
            const QCE_THRESHOLD_MATRIX* m, const QCE_ORIGIN_PAIR* origin, const int32_t* thresholds, int32_t start,
            int32_t count, int32_t y) {
  if (count <= 0) return;
  constexpr int32_t kPerByte = 8 / Bits;
  Walk walk(m, origin, static_cast<int64_t>(start) / kPerByte * kPerByte, y);
  const Inputs in{line, tags, row, {tables[0], tables[1]}, thresholds};
  if (tags)
    Diffuse<Bits, P, Class, true>(out, in, walk, start, start + count);
  else
    Diffuse<Bits, P, Class, false>(out, in, walk, start, start + count);
}

}  // namespace

#define KOLO_ED_KERNEL(name, bits, pattern, level_class)                                                    \
  void name(uint8_t* out, int32_t, const uint8_t* line, const uint8_t* tags, int32_t* error_row,            \
            const int32_t* const tables[2], const QCE_THRESHOLD_MATRIX* matrix, const QCE_ORIGIN_PAIR* origin, \
            const int32_t* thresholds, int32_t start, int32_t count, int32_t y) {                             \
    Kernel<bits, pattern, level_class>(out, line, tags, error_row, tables, matrix, origin, thresholds, start,  \
                                       count, y);                                                            \
  }
KOLO_ED_KERNEL(EdKernel1BitR1, 1, kEdPatternA, 0)
KOLO_ED_KERNEL(EdKernel1BitR1Ht6, 1, kEdPatternB, 0)
KOLO_ED_KERNEL(EdKernel1BitR2, 1, kEdPatternC, 0)
KOLO_ED_KERNEL(EdKernel1BitR3, 1, kEdPatternD, 0)
KOLO_ED_KERNEL(EdKernel1BitR4, 1, kEdPatternE, 0)
KOLO_ED_KERNEL(EdKernel2BitR1C0, 2, kEdPatternA, 0)
KOLO_ED_KERNEL(EdKernel2BitR1C1, 2, kEdPatternA, 1)
KOLO_ED_KERNEL(EdKernel2BitR1C2, 2, kEdPatternA, 2)
KOLO_ED_KERNEL(EdKernel2BitR1C0Ht6, 2, kEdPatternB, 0)
KOLO_ED_KERNEL(EdKernel2BitR1C1Ht6, 2, kEdPatternB, 1)
KOLO_ED_KERNEL(EdKernel2BitR1C2Ht6, 2, kEdPatternB, 2)
KOLO_ED_KERNEL(EdKernel2BitR2C0, 2, kEdPatternC, 0)
KOLO_ED_KERNEL(EdKernel2BitR2C1, 2, kEdPatternC, 1)
KOLO_ED_KERNEL(EdKernel2BitR2C2, 2, kEdPatternC, 2)
KOLO_ED_KERNEL(EdKernel2BitR3C0, 2, kEdPatternD, 0)
KOLO_ED_KERNEL(EdKernel2BitR3C1, 2, kEdPatternD, 1)
KOLO_ED_KERNEL(EdKernel2BitR3C2, 2, kEdPatternD, 2)
KOLO_ED_KERNEL(EdKernel2BitR4C0, 2, kEdPatternE, 0)
KOLO_ED_KERNEL(EdKernel2BitR4C1, 2, kEdPatternE, 1)
KOLO_ED_KERNEL(EdKernel2BitR4C2, 2, kEdPatternE, 2)
#undef KOLO_ED_KERNEL
