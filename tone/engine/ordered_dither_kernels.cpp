// The ordered-dither kernels: one template over bits per pixel, sample type
// and the zero shortcut, compiled once per instruction set that Highway
// targets and chosen at run time. Eight pixels (two groups of four) go
// through the vector path at a time: the level tables are gathered, each
// threshold test is bit 12 of (stored threshold - level), and the lane
// masks become the packed output bits; a trailing group goes the scalar way.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "tone/engine/ordered_dither_kernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cstring>
#include <type_traits>

#include "tone/engine/ordered_dither.h"

#ifndef KOLO_ORDERED_DITHER_SHARED
#define KOLO_ORDERED_DITHER_SHARED

namespace kolo_dither {

constexpr uint32_t kDecisionBit = 0x1000;
constexpr uint32_t kTagBit = 0x40;
constexpr uint16_t kLastRow16 = 65534;

// Bit i of a lane mask is pixel i; output bytes carry pixel 0 highest.
struct BitTables {
  uint8_t reverse[256];   // 1 bit per pixel: lane bits 0..7 to output bits 7..0
  uint16_t spread[256];   // 2 bits per pixel: lane bit i to the high bit of pixel i's pair
  constexpr BitTables() : reverse(), spread() {
    for (int m = 0; m < 256; ++m) {
      int r = 0;
      int s = 0;
      for (int i = 0; i < 8; ++i) {
        if (m & (1 << i)) {
          r |= 1 << (7 - i);
          s |= 1 << ((i / 4) * 8 + 7 - 2 * (i % 4));
        }
      }
      reverse[m] = static_cast<uint8_t>(r);
      spread[m] = static_cast<uint16_t>(s);
    }
  }
};
constexpr BitTables kBits;

inline int64_t Mod(int64_t a, int64_t m) {
  const int64_t r = a % m;
  return r < 0 ? r + m : r;
}

// The matrix walk: four thresholds per group from the current row offset,
// then on by four; past the width the row moves down by the y shift.
struct Walk {
  const uint16_t* thresholds;
  int64_t row;
  int64_t step;
  int64_t wrap;
  int32_t x;
  int32_t width;

  Walk(const QCE_THRESHOLD_MATRIX* m, const QCE_ORIGIN_PAIR* o, int64_t start, int32_t y) {
    const int64_t w = m->width;
    const int64_t h = m->height;
    const int64_t ox = o->x + start;
    const int64_t oy = static_cast<int64_t>(o->y) + y;
    thresholds = m->thresholds;
    width = m->width;
    x = static_cast<int32_t>(Mod(ox + static_cast<int64_t>(m->x_shift) * (oy / h), w));
    row = Mod(oy + static_cast<int64_t>(m->y_shift) * (ox / w), h) * m->stride;
    step = Mod(m->y_shift, h) * m->stride;
    wrap = h * m->stride;
  }

  const uint16_t* Next() {
    const uint16_t* p = thresholds + row + x;
    for (x += 4; x >= width; x -= width) {
      row += step;
      if (row >= wrap) row -= wrap;
    }
    return p;
  }
};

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

inline uint32_t Exceeds(uint32_t threshold, int32_t level) {
  return ((threshold - static_cast<uint32_t>(level)) & kDecisionBit) >> 12;
}

// One group the scalar way: 4 bits (1 bit per pixel) or 8 bits (2 bits per
// pixel), pixel 0 highest.
template <int Bits, typename Sample, bool kZero>
inline uint32_t ScalarGroup(const Sample* s, const uint8_t* tags, const int32_t* const tables[2],
                            const uint16_t* t) {
  if (kZero && ZeroGroup(s)) return 0;
  uint32_t out = 0;
  for (int j = 0; j < 4; ++j) {
    const int32_t* table = tables[tags && (tags[j] & kTagBit) ? 1 : 0];
    const uint32_t v = Row(s[j]);
    if (Bits == 1) {
      out = out << 1 | Exceeds(t[j], table[v]);
    } else {
      const int32_t* l = table + 3 * v;
      out = out << 2 | (Exceeds(t[j], l[0]) + Exceeds(t[j], l[1]) + Exceeds(t[j], l[2]));
    }
  }
  return out;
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

}  // namespace kolo_dither

#endif  // KOLO_ORDERED_DITHER_SHARED

HWY_BEFORE_NAMESPACE();
namespace kolo_dither {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR

// Lane masks of up to eight pixels: for each of the Bits == 1 ? 1 : 3 level
// columns, bit i set when pixel i's level exceeds its threshold.
template <int Bits, typename Sample, class D>
HWY_INLINE void LaneMasks(D d, const Sample* s, const uint8_t* tags, const int32_t* const tables[2],
                          hn::Vec<D> thresholds, uint32_t masks[3], int shift) {
  const hn::RebindToSigned<D> di;
  const hn::Rebind<Sample, D> ds;
  auto v = hn::PromoteTo(d, hn::LoadU(ds, s));
  if (sizeof(Sample) == 2) v = hn::Min(v, hn::Set(d, kLastRow16));
  auto index = hn::BitCast(di, v);
  if (Bits == 2) index = hn::Add(hn::ShiftLeft<1>(index), index);
  hn::Mask<D> tagged = hn::FirstN(d, 0);
  if (tags) {
    const hn::Rebind<uint8_t, D> d8;
    tagged = hn::TestBit(hn::PromoteTo(d, hn::LoadU(d8, tags)), hn::Set(d, kTagBit));
  }
  const auto bit = hn::Set(d, kDecisionBit);
  for (int c = 0; c < (Bits == 1 ? 1 : 3); ++c) {
    auto level = hn::BitCast(d, hn::GatherIndex(di, tables[0] + c, index));
    if (tags) level = hn::IfThenElse(tagged, hn::BitCast(d, hn::GatherIndex(di, tables[1] + c, index)), level);
    uint8_t bits[8] = {};
    hn::StoreMaskBits(d, hn::TestBit(hn::Sub(thresholds, level), bit), bits);
    masks[c] |= static_cast<uint32_t>(bits[0]) << shift;
  }
}

// Eight pixels whose groups start at thresholds g0 and g1: the masks of all
// eight, with a zero group's bits cleared when the shortcut applies.
template <int Bits, typename Sample, bool kZero>
HWY_INLINE bool EightPixels(const Sample* s, const uint8_t* tags, const int32_t* const tables[2],
                            const uint16_t* g0, const uint16_t* g1, uint32_t masks[3]) {
  uint32_t keep = 0xFF;
  if (kZero) {
    keep = (ZeroGroup(s) ? 0 : 0x0F) | (ZeroGroup(s + 4) ? 0 : 0xF0);
    if (keep == 0) return false;
  }
  masks[0] = masks[1] = masks[2] = 0;
  const hn::CappedTag<uint32_t, 8> d;
  if constexpr (hn::MaxLanes(d) >= 8) {
    const hn::Rebind<uint16_t, decltype(d)> d16;
    const hn::Half<decltype(d16)> d16h;
    const auto t = hn::PromoteTo(d, hn::Combine(d16, hn::LoadU(d16h, g1), hn::LoadU(d16h, g0)));
    LaneMasks<Bits>(d, s, tags, tables, t, masks, 0);
  } else {
    const hn::CappedTag<uint32_t, 4> d4;
    const hn::Rebind<uint16_t, decltype(d4)> d16;
    LaneMasks<Bits>(d4, s, tags, tables, hn::PromoteTo(d4, hn::LoadU(d16, g0)), masks, 0);
    LaneMasks<Bits>(d4, s + 4, tags ? tags + 4 : nullptr, tables, hn::PromoteTo(d4, hn::LoadU(d16, g1)), masks, 4);
  }
  for (int c = 0; c < 3; ++c) masks[c] &= keep;
  return true;
}

#endif  // HWY_TARGET != HWY_SCALAR

template <int Bits, typename Sample, bool kZero>
void Kernel(uint8_t* out, const Sample* line, const uint8_t* tags, const int32_t* const tables[2],
            const QCE_THRESHOLD_MATRIX* m, const QCE_ORIGIN_PAIR* origin, int32_t start, int32_t count, int32_t y) {
  if (count <= 0) return;
  constexpr int32_t kPerByte = 8 / Bits;
  const int32_t end = start + count;
  const int32_t first = start / kPerByte;
  const int32_t last = (end - 1) / kPerByte;
  const uint8_t old_first = out[first];
  Walk walk(m, origin, static_cast<int64_t>(first) * kPerByte, y);
  auto tags_at = [tags](int64_t p) { return tags ? tags + p : nullptr; };

  int32_t byte = first;
  for (; byte + (Bits == 1 ? 0 : 1) <= last; byte += Bits) {
    const int64_t p = static_cast<int64_t>(byte) * kPerByte;
    const uint16_t* g0 = walk.Next();
    const uint16_t* g1 = walk.Next();
#if HWY_TARGET == HWY_SCALAR
    const uint32_t a = ScalarGroup<Bits, Sample, kZero>(line + p, tags_at(p), tables, g0);
    const uint32_t b = ScalarGroup<Bits, Sample, kZero>(line + p + 4, tags_at(p + 4), tables, g1);
    if (Bits == 1) {
      out[byte] = static_cast<uint8_t>(a << 4 | b);
    } else {
      out[byte] = static_cast<uint8_t>(a);
      out[byte + 1] = static_cast<uint8_t>(b);
    }
#else
    uint32_t masks[3];
    if (!EightPixels<Bits, Sample, kZero>(line + p, tags_at(p), tables, g0, g1, masks)) {
      out[byte] = 0;
      if (Bits == 2) out[byte + 1] = 0;
      continue;
    }
    if (Bits == 1) {
      out[byte] = kBits.reverse[masks[0]];
    } else {
      // The 2-bit code counts the columns exceeded: its high bit is the
      // majority of the three masks, its low bit their parity.
      const uint32_t high = (masks[0] & masks[1]) | (masks[0] & masks[2]) | (masks[1] & masks[2]);
      const uint32_t low = masks[0] ^ masks[1] ^ masks[2];
      const uint32_t pairs = kBits.spread[high] | kBits.spread[low] >> 1;
      out[byte] = static_cast<uint8_t>(pairs);
      out[byte + 1] = static_cast<uint8_t>(pairs >> 8);
    }
#endif
  }
  if (byte <= last) {  // one group of four 2-bit pixels left
    const int64_t p = static_cast<int64_t>(byte) * kPerByte;
    out[byte] = static_cast<uint8_t>(ScalarGroup<Bits, Sample, kZero>(line + p, tags_at(p), tables, walk.Next()));
  }
  MergeEdges(out, Bits, start, end, first, last, old_first);
}

#define KOLO_DITHER_KERNEL(name, bits, sample, zero)                                                            \
  void name(uint8_t* out, const sample* line, const uint8_t* tags, const int32_t* const tables[2],              \
            const QCE_THRESHOLD_MATRIX* m, const QCE_ORIGIN_PAIR* origin, int32_t start, int32_t count,        \
            int32_t y) {                                                                                         \
    Kernel<bits, sample, zero>(out, line, tags, tables, m, origin, start, count, y);                             \
  }
KOLO_DITHER_KERNEL(Dither1Bit, 1, uint8_t, true)
KOLO_DITHER_KERNEL(Dither2Bit, 2, uint8_t, true)
KOLO_DITHER_KERNEL(Dither1BitType46, 1, uint8_t, false)
KOLO_DITHER_KERNEL(Dither2BitType46, 2, uint8_t, false)
KOLO_DITHER_KERNEL(Dither1Bit16, 1, uint16_t, true)
KOLO_DITHER_KERNEL(Dither2Bit16, 2, uint16_t, true)
#undef KOLO_DITHER_KERNEL

}  // namespace HWY_NAMESPACE
}  // namespace kolo_dither
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kolo_dither {
HWY_EXPORT(Dither1Bit);
HWY_EXPORT(Dither2Bit);
HWY_EXPORT(Dither1BitType46);
HWY_EXPORT(Dither2BitType46);
HWY_EXPORT(Dither1Bit16);
HWY_EXPORT(Dither2Bit16);
}  // namespace kolo_dither

#define KOLO_DITHER_ENTRY(name, impl, sample)                                                                   \
  void name(uint8_t* out, int32_t, const sample* line, const uint8_t* tags, const int32_t* const tables[2],     \
            const QCE_THRESHOLD_MATRIX* matrix, const QCE_ORIGIN_PAIR* origin, int32_t start, int32_t count,    \
            int32_t y) {                                                                                          \
    HWY_DYNAMIC_DISPATCH(kolo_dither::impl)(out, line, tags, tables, matrix, origin, start, count, y);            \
  }
KOLO_DITHER_ENTRY(DitherKernel1Bit, Dither1Bit, uint8_t)
KOLO_DITHER_ENTRY(DitherKernel2Bit, Dither2Bit, uint8_t)
KOLO_DITHER_ENTRY(DitherKernel1BitType46, Dither1BitType46, uint8_t)
KOLO_DITHER_ENTRY(DitherKernel2BitType46, Dither2BitType46, uint8_t)
KOLO_DITHER_ENTRY(DitherKernel1Bit16, Dither1Bit16, uint16_t)
KOLO_DITHER_ENTRY(DitherKernel2Bit16, Dither2Bit16, uint16_t)
#undef KOLO_DITHER_ENTRY
#endif  // HWY_ONCE
