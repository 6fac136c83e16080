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

// The per-pixel steps are forced inline: left to itself the compiler keeps
// the larger patterns out of line, and the window then lives in memory.
#define KOLO_ED_INLINE inline __attribute__((always_inline))

constexpr uint32_t kDecisionBit = 0x1000;
constexpr int32_t kLevelMax = 4080;  // levels are clamped to the scale, so no index leaves the tables
constexpr int32_t kLevelFloor = 8;  // levels below count as 0
constexpr int32_t kHalfScale = 8192;

// Arithmetic shift right: rounds toward minus infinity for negative errors
// too, whatever the compiler does with a signed >>.
constexpr int32_t Asr(int32_t v, int32_t s) { return v >= 0 ? v >> s : ~(~v >> s); }

template <int N>
KOLO_ED_INLINE int32_t Share(int32_t err) {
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
KOLO_ED_INLINE void NextShare(int32_t err, int32_t* at, Window& w) {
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
KOLO_ED_INLINE void ThisShare(int32_t err, int32_t* at, Window& w) {
  constexpr int n = kEdPatterns[P].rows[R].cur[D - 1];
  if constexpr (n != 0) {
    if constexpr (D == 1) w.c1 += Share<n>(err);
    else if constexpr (D == 2) w.c2 += Share<n>(err);
    else at[D] += Share<n>(err);
  }
}

template <int P, int R, int... I, int... J>
KOLO_ED_INLINE void Spread(int32_t err, int32_t* at, Window& w, std::integer_sequence<int, I...>,
                   std::integer_sequence<int, J...>) {
  (NextShare<P, R, I - kEdReach>(err, at, w), ...);
  (ThisShare<P, R, J + 1>(err, at, w), ...);
}

template <int P, int R>
KOLO_ED_INLINE void SpreadRow(int32_t err, int32_t* at, Window& w) {
  Spread<P, R>(err, at, w, std::make_integer_sequence<int, kEdNextCount>{},
               std::make_integer_sequence<int, kEdThisCount>{});
}

// A sample's three running sums in the 16-bit lanes of one word. With every
// level in 0..4080 and stored thresholds in 8192..12287, (the threshold in
// every lane - the packed levels) never borrows across lanes, and bit 12 of
// each lane is set exactly when its level exceeds the threshold.
constexpr uint64_t kLanes = 1 | uint64_t{1} << 16 | uint64_t{1} << 32;
constexpr uint64_t kLaneBits = kLanes << 12;

// What a sample value gives, worked out once per call for each level table:
// F, its threshold index, the tone class when it does not depend on the
// dot (else the minority class and whether F is below half scale), and the
// packed levels the matrix tests (all 0 for sample 0, which skips the
// matrix).
struct SampleInfo {
  int32_t f;
  int32_t index;
  int32_t tone;
  int32_t light;
  uint64_t levels;
};

struct SampleTables {
  SampleInfo info[2][256];
};

template <int Bits>
void FillSamples(SampleInfo* info, const int32_t* table) {
  for (int32_t v = 0; v < 256; ++v) {
    const int32_t* l = table + (Bits == 1 ? v : 3 * v);
    const int32_t f = l[0] >= kLevelFloor ? 4 * std::min(l[0], kLevelMax) : 0;
    const int32_t tau = f < kHalfScale ? f : kEdFullScale - f;
    const int32_t tone = tau == 0 ? kEdToneNone
                         : tau > 576 ? kEdToneMid
                         : tau > 320 ? kEdToneMinority576
                         : tau > 128 ? kEdToneMinority320
                                     : kEdToneMinority128;
    uint64_t levels = 0;
    for (int32_t j = 0; j < Bits * 2 - 1 && (Bits == 1 || v != 0); ++j)
      levels |= static_cast<uint64_t>(std::max(0, std::min(l[j], kLevelMax))) << (16 * j);
    info[v] = {f, (f + 32) >> 6, tone, f < kHalfScale ? 1 : 0, levels};
  }
}

// One kernel call's fixed inputs.
struct Inputs {
  const uint8_t* line;
  const uint8_t* tags;
  int32_t* row;
  const SampleTables* samples;
  const int32_t* thresholds;  // A, then B at +256
  uint64_t lanes;             // kLanes, kept opaque
};

// Pixel x against stored threshold `stored`: its dot code, with its error
// spread and the window moved on to x + 1.
template <int Bits, int P, int Class, bool kTags>
KOLO_ED_INLINE uint32_t Pixel(const Inputs& in, int32_t x, uint32_t stored, Window& w) {
  const SampleInfo& s = in.samples->info[kTags ? (in.tags[x] >> 6) & 1 : 0][in.line[x]];
  int32_t* at = in.row + x;
  w.c2 = at[2];
  const int32_t g = s.f + w.c0;
  // Decisions are masks, not branches: in mid tones they are as good as
  // random. below(t) is -1 when t < g, else 0.
  auto below = [g](int32_t t) { return Asr(t - g, 31); };
  int32_t dot;
  uint32_t code;
  if constexpr (Bits == 1) {
    const uint32_t test = (stored - static_cast<uint32_t>(s.levels)) & kDecisionBit;
    dot = below(in.thresholds[(test >> 4) + s.index]);
    code = static_cast<uint32_t>(dot) & 1;
  } else {
    // k levels exceed the threshold; the matrix prints from `matrix` on, one
    // below it diffuses against table B, fewer against A. One multiplication
    // spreads the threshold over the lanes, another adds up their tests.
    constexpr uint32_t matrix = Class + 2;
    const uint64_t tests = (stored * in.lanes - s.levels) & kLaneBits;
    const uint32_t k = static_cast<uint32_t>(((tests >> 12) * in.lanes) >> 32) & 3;
    const int32_t forced = -static_cast<int32_t>(k >= matrix);
    const int32_t diffused = below(in.thresholds[(k == matrix - 1 ? kEdThresholdCount : 0) + s.index]);
    dot = forced | diffused;
    code = (k & static_cast<uint32_t>(forced)) | ((Class + 1) & static_cast<uint32_t>(diffused & ~forced));
  }
  const int32_t err = g - (kEdFullScale & dot);
  // A pixel at tau 576 or below is a minority pixel when it got a dot below
  // half scale or none above it; the others take the majority row.
  const int32_t tone = s.tone <= kEdToneMid || (dot != 0) == (s.light != 0) ? s.tone : kEdToneMajority;
  switch (tone) {
    case kEdToneNone: SpreadRow<P, kEdToneNone>(err, at, w); break;
    case kEdToneMid: SpreadRow<P, kEdToneMid>(err, at, w); break;
    case kEdToneMajority: SpreadRow<P, kEdToneMajority>(err, at, w); break;
    case kEdToneMinority576: SpreadRow<P, kEdToneMinority576>(err, at, w); break;
    case kEdToneMinority320: SpreadRow<P, kEdToneMinority320>(err, at, w); break;
    default: SpreadRow<P, kEdToneMinority128>(err, at, w); break;
  }
  at[-2] = w.nm2;
  w = {w.nm1, w.n0, w.n1, 0, w.c1, w.c2, 0};
  return code;
}

// The walk hands out the thresholds a stretch at a time (they lie side by
// side up to the next tile wrap); within a stretch the loop is one pixel at
// a time, which keeps the window in registers.
template <int Bits, int P, int Class, bool kTags>
void Diffuse(uint8_t* out, const Inputs& in, Walk& walk, int32_t start, int32_t end) {
  constexpr int32_t kPerByte = 8 / Bits;
  int64_t px = static_cast<int64_t>(start) / kPerByte * kPerByte;  // the pixel of the stretch's first threshold
  Window w{0, 0, 0, 0, in.row[start], in.row[start + 1], 0};
  int64_t groups = (end - px + 3) / 4;
  uint32_t byte = 0;
  while (groups > 0) {
    const uint16_t* t = nullptr;
    const int64_t run = walk.Run(groups, &t);
    groups -= run;
    const int32_t stop = static_cast<int32_t>(std::min<int64_t>(px + 4 * run, end));
    for (int32_t x = static_cast<int32_t>(std::max<int64_t>(px, start)); x < stop; ++x) {
      byte = byte << Bits | Pixel<Bits, P, Class, kTags>(in, x, t[x - px], w);
      if (x % kPerByte == kPerByte - 1) {
        out[x / kPerByte] = static_cast<uint8_t>(byte);
        byte = 0;
      }
    }
    px += 4 * run;
  }
  // Pixels before the start are leading zeros of the first byte; those past
  // the end are shifted in as zeros.
  if (const int32_t tail = end % kPerByte) out[end / kPerByte] = static_cast<uint8_t>(byte << (Bits * (kPerByte - tail)));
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
  SampleTables samples;
  FillSamples<Bits>(samples.info[0], tables[0]);
  if (tags) FillSamples<Bits>(samples.info[1], tables[1]);
  uint64_t lanes = kLanes;
  // Opaque, or the compiler chains shifts and adds for each multiplication.
  __asm__("" : "+r"(lanes));
  const Inputs in{line, tags, row, &samples, thresholds, lanes};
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
#undef KOLO_ED_INLINE
