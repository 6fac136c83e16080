// The ordered-dither kernels: one template over bits per pixel, sample type,
// the zero shortcut and the presence of tags.
//
// The kernels are bound by one table read per pixel. Vector gathers are
// slower than plain loads for that on common x86-64 parts, so the loops read
// the tables with plain loads and keep the arithmetic narrow instead: a
// threshold test is bit 12 of (stored threshold - level), and for 2-bit dots
// of 8-bit lines the three levels of a sample are packed into one 64-bit
// word per call, so one subtraction tests all three. The matrix walk is
// taken a run at a time: between two tile wraps the thresholds lie side by
// side, so a run's inner loop reads them straight.
#include <cstring>
#include <type_traits>

#include "tone/engine/halftone/matrix_walk.h"
#include "tone/engine/halftone/ordered_dither.h"

namespace {

using matrix_walk::Walk;

constexpr uint32_t kDecisionBit = 0x1000;
constexpr uint32_t kTagBit = 0x40;
constexpr uint32_t kLastRow16 = 65534;

// Packed levels: a sample's three levels in the 16-bit lanes of one word.
// Levels lie in 0..4080 and stored thresholds in 8192..12287, so (threshold
// in every lane - packed levels) never borrows across lanes, and each lane's
// bit 12 is the test of that level.
constexpr uint64_t kLanes = 1 | uint64_t{1} << 16 | uint64_t{1} << 32;
constexpr uint64_t kLaneBits = kLanes << 12;

template <typename Sample>
inline bool ZeroGroup(const Sample* s) {
  // One 32-bit (8-bit samples) or 64-bit (16-bit samples) read per group.
  using Word = typename std::conditional<sizeof(Sample) == 1, uint32_t, uint64_t>::type;
  Word w;
  std::memcpy(&w, s, sizeof w);
  return w == 0;
}

template <typename Sample>
inline uint32_t Row(Sample v) {
  return sizeof(Sample) == 1 ? v : (v > kLastRow16 ? kLastRow16 : v);
}

// The decision bit, in place (Test) or as 0/1 (Exceeds).
inline uint32_t Test(uint32_t threshold, int32_t level) {
  return (threshold - static_cast<uint32_t>(level)) & kDecisionBit;
}
inline uint32_t Exceeds(uint32_t threshold, int32_t level) { return Test(threshold, level) >> 12; }

inline uint64_t Pack(const int32_t* l) {
  return static_cast<uint64_t>(l[0] & 0xFFFF) | static_cast<uint64_t>(l[1] & 0xFFFF) << 16 |
         static_cast<uint64_t>(l[2] & 0xFFFF) << 32;
}

// The per-call tables of one kernel: the callers' arrays, and for 2-bit dots
// of 8-bit lines the packed form of both.
template <int Bits, typename Sample>
struct Tables {
  static constexpr bool kPacked = Bits == 2 && sizeof(Sample) == 1;
  const int32_t* plain[2];
  uint64_t packed[kPacked ? 2 : 1][kPacked ? 256 : 1];
  uint64_t lanes = kLanes;

  Tables(const int32_t* const t[2], bool tagged) : plain{t[0], t[1]} {
    if (!kPacked) return;
    for (int32_t i = 0; i < (tagged ? 2 : 1); ++i)
      for (int32_t v = 0; v < 256; ++v) packed[i][v] = Pack(t[i] + 3 * v);
    // Kept opaque: one multiplication spreads a threshold over the lanes
    // (and sums their bits) where the compiler would chain shifts and adds.
    __asm__("" : "+r"(lanes));
  }

  // The dot of one pixel: 0/1, or 0..3 levels exceeded.
  inline uint32_t Dot(uint32_t threshold, uint32_t v, int32_t which) const {
    if (Bits == 1) return Exceeds(threshold, plain[which][v]);
    const int32_t* l = plain[which] + 3 * v;
    return (Test(threshold, l[0]) + Test(threshold, l[1]) + Test(threshold, l[2])) >> 12;
  }

  // A pixel's three tests in place, at bits 12, 28 and 44 (packed tables).
  inline uint64_t Tests(uint32_t threshold, uint32_t v, int32_t which) const {
    return (threshold * lanes - packed[which][v]) & kLaneBits;
  }
};

// One group: 4 bits (1 bit per pixel) or 8 bits (2 bits per pixel), pixel 0
// highest.
template <int Bits, typename Sample, bool kZero, bool kTags>
inline uint32_t Group(const Tables<Bits, Sample>& tables, const Sample* s, const uint8_t* tags, const uint16_t* t) {
  if (kZero && ZeroGroup(s)) return 0;
  auto which = [tags](int j) { return kTags && (tags[j] & kTagBit) ? 1 : 0; };
  if constexpr (Tables<Bits, Sample>::kPacked) {
    // The four pixels' tests side by side, two bits apart; one
    // multiplication then adds each pixel's three lanes into its 2-bit code,
    // and bits 44-51 hold the output byte.
    const uint64_t tests = tables.Tests(t[0], s[0], which(0)) << 6 | tables.Tests(t[1], s[1], which(1)) << 4 |
                           tables.Tests(t[2], s[2], which(2)) << 2 | tables.Tests(t[3], s[3], which(3));
    return static_cast<uint32_t>((tests * tables.lanes) >> 44) & 0xFF;
  }
  uint32_t dots[4];
  for (int j = 0; j < 4; ++j) dots[j] = tables.Dot(t[j], Row(s[j]), which(j));
  // Combined as a tree, not a chain of shifts.
  return (dots[0] << (3 * Bits) | dots[1] << (2 * Bits)) | (dots[2] << Bits | dots[3]);
}

// Keeps the bits of pixels before the start from the old first byte and
// clears those from the end on in the last byte.
inline void MergeEdges(uint8_t* out, int32_t bits, int32_t start, int32_t end, int32_t first, int32_t last,
                       uint8_t old_first) {
  const int32_t per_byte = 8 / bits;
  if (const int32_t lead = start % per_byte) {
    const uint8_t keep = static_cast<uint8_t>(0xFF << (8 - lead * bits));
    out[first] = static_cast<uint8_t>((old_first & keep) | (out[first] & ~keep));
  }
  if (const int32_t tail = end % per_byte) out[last] &= static_cast<uint8_t>(0xFF << (8 - tail * bits));
}

template <int Bits, typename Sample, bool kZero, bool kTags>
void Walked(uint8_t* out, const Sample* line, const uint8_t* tags, const Tables<Bits, Sample>& tables, Walk& walk,
            int64_t first_pixel, int64_t groups) {
  uint8_t* o = out;
  const Sample* s = line + first_pixel;
  const uint8_t* g = kTags ? tags + first_pixel : nullptr;
  uint32_t pending = 0;  // 1 bit: the first half of a byte
  bool half = false;
  while (groups > 0) {
    const uint16_t* t = nullptr;
    const int64_t run = walk.Run(groups, &t);
    groups -= run;
    for (int64_t k = 0; k < run; ++k, s += 4, t += 4) {
      const uint32_t bits = Group<Bits, Sample, kZero, kTags>(tables, s, g, t);
      if (kTags) g += 4;
      if (Bits == 2) {
        *o++ = static_cast<uint8_t>(bits);
      } else if (half) {
        *o++ = static_cast<uint8_t>(pending << 4 | bits);
        half = false;
      } else {
        pending = bits;
        half = true;
      }
    }
  }
}

template <int Bits, typename Sample, bool kZero>
void Kernel(uint8_t* out, const Sample* line, const uint8_t* tags, const int32_t* const tables[2],
            const QCE_THRESHOLD_MATRIX* m, const QCE_ORIGIN_PAIR* origin, int32_t start, int32_t count, int32_t y) {
  if (count <= 0) return;
  constexpr int32_t kPerByte = 8 / Bits;
  const int32_t end = start + count;
  const int32_t first = start / kPerByte;
  const int32_t last = (end - 1) / kPerByte;
  const uint8_t old_first = out[first];
  const int64_t first_pixel = static_cast<int64_t>(first) * kPerByte;
  const int64_t groups = (static_cast<int64_t>(last) + 1 - first) * kPerByte / 4;
  Walk walk(m, origin, first_pixel, y);
  const Tables<Bits, Sample> t(tables, tags != nullptr);
  if (tags) {
    Walked<Bits, Sample, kZero, true>(out + first, line, tags, t, walk, first_pixel, groups);
  } else {
    Walked<Bits, Sample, kZero, false>(out + first, line, tags, t, walk, first_pixel, groups);
  }
  MergeEdges(out, Bits, start, end, first, last, old_first);
}

}  // namespace

#define KOLO_DITHER_KERNEL(name, bits, sample, zero)                                                            \
  void name(uint8_t* out, int32_t, const sample* line, const uint8_t* tags, const int32_t* const tables[2],     \
            const QCE_THRESHOLD_MATRIX* matrix, const QCE_ORIGIN_PAIR* origin, int32_t start, int32_t count,    \
            int32_t y) {                                                                                          \
    Kernel<bits, sample, zero>(out, line, tags, tables, matrix, origin, start, count, y);                        \
  }
KOLO_DITHER_KERNEL(DitherKernel1Bit, 1, uint8_t, true)
KOLO_DITHER_KERNEL(DitherKernel2Bit, 2, uint8_t, true)
KOLO_DITHER_KERNEL(DitherKernel1BitType46, 1, uint8_t, false)
KOLO_DITHER_KERNEL(DitherKernel2BitType46, 2, uint8_t, false)
KOLO_DITHER_KERNEL(DitherKernel1Bit16, 1, uint16_t, true)
KOLO_DITHER_KERNEL(DitherKernel2Bit16, 2, uint16_t, true)
#undef KOLO_DITHER_KERNEL
