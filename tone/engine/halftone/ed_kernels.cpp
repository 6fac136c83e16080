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
#include <cstdint>
#include <cstring>
#include <utility>

#include "tone/engine/halftone/ed_patterns.h"
#include "tone/engine/halftone/error_diffusion.h"
#include "tone/engine/halftone/matrix_walk.h"

namespace {

using matrix_walk::Walk;

// The per-pixel steps are forced inline: left to itself the compiler keeps
// the larger patterns out of line, and the window then lives in memory.
#define KOLO_ED_INLINE inline __attribute__((always_inline))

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

// The matrix test of a pixel counts the levels that exceed its threshold:
// k of them. The matrix prints from k = Class + 2 on (for 2 bits; never for
// 1 bit), one below that diffuses against table B, fewer against A. So the
// threshold a pixel's error is tested against is a function of k, with
// "always" for a printing matrix, and its code is the dot masked with a
// constant of k: k itself when the matrix prints, Class + 1 when it diffuses.
constexpr int32_t kMatrixPrints = -(1 << 30);  // below any g: the test always gives a dot

template <int Bits, int Class>
constexpr uint32_t CodeOf(int32_t k) {
  return Bits == 1 ? 1 : k >= Class + 2 ? static_cast<uint32_t>(k) : static_cast<uint32_t>(Class + 1);
}

// What a sample value gives, worked out once per call for each level table
// so that a pixel reads one record: F, the threshold by k, the levels the
// matrix tests, carrying the matrix offset so that they compare with the
// stored thresholds as they are (all 0 for sample 0, which skips the
// matrix), and the tone class by whether the pixel gets a dot.
struct alignas(32) SampleInfo {
  int32_t f;
  int32_t threshold[4];
  uint16_t levels[3];
  uint8_t tone[2];
};

struct SampleTables {
  SampleInfo info[2][256];
};

template <int Bits, int Class>
void FillSamples(SampleInfo* info, const int32_t* table, const int32_t* thresholds) {
  for (int32_t v = 0; v < 256; ++v) {
    const int32_t* l = table + (Bits == 1 ? v : 3 * v);
    const int32_t f = l[0] >= kLevelFloor ? 4 * std::min(l[0], kLevelMax) : 0;
    const int32_t tau = f < kHalfScale ? f : kEdFullScale - f;
    const int32_t tone = tau == 0 ? kEdToneNone
                         : tau > 576 ? kEdToneMid
                         : tau > 320 ? kEdToneMinority576
                         : tau > 128 ? kEdToneMinority320
                                     : kEdToneMinority128;
    // A pixel at tau 576 or below is a minority pixel when it got a dot below
    // half scale or none above it; the others take the majority row.
    const bool light = f < kHalfScale;
    const auto tone_of = [&](bool dot) { return tone <= kEdToneMid || dot == light ? tone : kEdToneMajority; };
    const int32_t index = (f + 32) >> 6;
    SampleInfo& s = info[v];
    s.f = f;
    for (int32_t k = 0; k < 4; ++k) {
      const int32_t matrix = Bits == 1 ? 2 : Class + 2;
      s.threshold[k] = k >= matrix ? kMatrixPrints : thresholds[(k == matrix - 1 ? kEdThresholdCount : 0) + index];
    }
    for (int32_t j = 0; j < 3; ++j) {
      const bool tested = j < Bits * 2 - 1 && (Bits == 1 || v != 0);
      s.levels[j] = static_cast<uint16_t>((tested ? std::max(0, std::min(l[j], kLevelMax)) : 0) + kDitherStateOffset);
    }
    s.tone[0] = static_cast<uint8_t>(tone_of(false));
    s.tone[1] = static_cast<uint8_t>(tone_of(true));
  }
}

// The sample records of the last call and what they were worked out from;
// it lies in a cache block at its first 32-byte boundary.
struct SampleCache {
  SampleTables samples;
  int32_t values[2][256 * 3];
  int32_t thresholds[2 * kEdThresholdCount];
  int32_t kind[2];  // 0: empty, else 16 x bits + class + 1 of the records
};

constexpr size_t kCacheAlign = alignof(SampleCache);

SampleCache* CacheIn(QCE_ED_SAMPLE_CACHE* block) {
  if (!block) return nullptr;
  const uintptr_t at = (reinterpret_cast<uintptr_t>(block) + kCacheAlign - 1) & ~uintptr_t{kCacheAlign - 1};
  return reinterpret_cast<SampleCache*>(at);
}

// The records of both tables (the second only with tags) in `local`, or
// those of the cache when it holds them for the same values.
template <int Bits, int Class>
const SampleTables* PrepareSamples(SampleCache* cache, const int32_t* const tables[2],
                                   const int32_t* thresholds, bool tagged, SampleTables* local) {
  constexpr size_t kValues = 256 * (Bits == 1 ? 1 : 3);
  constexpr int32_t kKind = 16 * Bits + Class + 1;
  constexpr size_t kThresholdBytes = sizeof(int32_t) * 2 * kEdThresholdCount;
  if (!cache) {
    FillSamples<Bits, Class>(local->info[0], tables[0], thresholds);
    if (tagged) FillSamples<Bits, Class>(local->info[1], tables[1], thresholds);
    return local;
  }
  if (std::memcmp(cache->thresholds, thresholds, kThresholdBytes) != 0) {
    std::memcpy(cache->thresholds, thresholds, kThresholdBytes);
    cache->kind[0] = cache->kind[1] = 0;
  }
  for (int32_t i = 0; i < (tagged ? 2 : 1); ++i) {
    if (cache->kind[i] == kKind && std::memcmp(cache->values[i], tables[i], kValues * sizeof(int32_t)) == 0)
      continue;
    FillSamples<Bits, Class>(cache->samples.info[i], tables[i], thresholds);
    std::memcpy(cache->values[i], tables[i], kValues * sizeof(int32_t));
    cache->kind[i] = kKind;
  }
  return &cache->samples;
}

// One kernel call's fixed inputs.
struct Inputs {
  const uint8_t* __restrict line;
  const uint8_t* __restrict tags;
  int32_t* __restrict row;
  const SampleTables* __restrict samples;
};

// Pixel x against stored threshold `stored`: its dot code, with its error
// spread and the window moved on to x + 1.
template <int Bits, int P, int Class, bool kTags>
KOLO_ED_INLINE uint32_t Pixel(const Inputs& in, int32_t x, int32_t stored, Window& w) {
  const SampleInfo& s = in.samples->info[kTags ? (in.tags[x] >> 6) & 1 : 0][in.line[x]];
  int32_t* at = in.row + x;
  w.c2 = at[2];
  const int32_t g = s.f + w.c0;
  // Decisions are masks, not branches: in mid tones they are as good as
  // random. below(t) is -1 when t < g, else 0.
  auto below = [g](int32_t t) { return Asr(t - g, 31); };
  // The threshold is picked before the error arrives, so only one compare
  // waits for it; the count is a sum of carries, not a chain of choices.
  const uint32_t t = static_cast<uint32_t>(stored);
  uint32_t k = t < s.levels[0];
  if constexpr (Bits == 2) k += (t < s.levels[1]) + (t < s.levels[2]);
  static constexpr uint8_t kCodes[4] = {CodeOf<Bits, Class>(0), CodeOf<Bits, Class>(1), CodeOf<Bits, Class>(2),
                                        CodeOf<Bits, Class>(3)};
  const int32_t dot = below(s.threshold[k]);
  const uint32_t code = static_cast<uint32_t>(dot) & kCodes[k];
  const int32_t err = g - (kEdFullScale & dot);
  // Most pixels are of the first two classes, whose row does not depend on
  // the dot: plain branches on the sample for them, which are cheaper than
  // the jump table a switch over all six becomes.
  if (s.tone[0] == kEdToneNone) {
    SpreadRow<P, kEdToneNone>(err, at, w);
  } else if (s.tone[0] == kEdToneMid) {
    SpreadRow<P, kEdToneMid>(err, at, w);
  } else switch (s.tone[dot & 1]) {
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
// side up to the next tile wrap); within a stretch the pixels follow one
// another, which keeps the window in registers, and each output byte is
// built in a register and stored once.
template <int Bits, int P, int Class, bool kTags>
void Diffuse(uint8_t* __restrict out, const Inputs& in, Walk& walk, int32_t start, int32_t end) {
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
    const uint16_t* const at = t - px;  // at[x]: pixel x's threshold
    int32_t x = static_cast<int32_t>(std::max<int64_t>(px, start));
    for (; x < stop && x % kPerByte != 0; ++x) {
      byte = byte << Bits | Pixel<Bits, P, Class, kTags>(in, x, at[x], w);
      if (x % kPerByte == kPerByte - 1) {
        out[x / kPerByte] = static_cast<uint8_t>(byte);
        byte = 0;
      }
    }
    // Whole bytes: no per-pixel test for the byte's end.
    for (; x + kPerByte <= stop; x += kPerByte) {
      uint32_t whole = 0;
#pragma GCC unroll 8
      for (int32_t i = 0; i < kPerByte; ++i) whole = whole << Bits | Pixel<Bits, P, Class, kTags>(in, x + i, at[x + i], w);
      out[x / kPerByte] = static_cast<uint8_t>(whole);
    }
    for (; x < stop; ++x) byte = byte << Bits | Pixel<Bits, P, Class, kTags>(in, x, at[x], w);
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
            int32_t count, int32_t y, QCE_ED_SAMPLE_CACHE* cache) {
  if (count <= 0) return;
  constexpr int32_t kPerByte = 8 / Bits;
  Walk walk(m, origin, static_cast<int64_t>(start) / kPerByte * kPerByte, y);
  // Tags that select equal tables change nothing: the run goes without them
  // and fills one record table instead of two.
  constexpr size_t kTableBytes = 256 * (Bits == 1 ? 1 : 3) * sizeof(int32_t);
  if (tags && (tables[0] == tables[1] || std::memcmp(tables[0], tables[1], kTableBytes) == 0)) tags = nullptr;
  SampleTables local;
  const Inputs in{line, tags, row, PrepareSamples<Bits, Class>(CacheIn(cache), tables, thresholds, tags != nullptr, &local)};
  if (tags)
    Diffuse<Bits, P, Class, true>(out, in, walk, start, start + count);
  else
    Diffuse<Bits, P, Class, false>(out, in, walk, start, start + count);
}

}  // namespace

#define KOLO_ED_KERNEL(name, bits, pattern, level_class)                                                    \
  void name(uint8_t* out, int32_t, const uint8_t* line, const uint8_t* tags, int32_t* error_row,            \
            const int32_t* const tables[2], const QCE_THRESHOLD_MATRIX* matrix, const QCE_ORIGIN_PAIR* origin, \
            const int32_t* thresholds, int32_t start, int32_t count, int32_t y, QCE_ED_SAMPLE_CACHE* cache) {  \
    Kernel<bits, pattern, level_class>(out, line, tags, error_row, tables, matrix, origin, thresholds, start,  \
                                       count, y, cache);                                                     \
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

int32_t ErrorDiffusion_SampleCacheSize() { return static_cast<int32_t>(sizeof(SampleCache) + kCacheAlign - 1); }
