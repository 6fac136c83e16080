// The vector code of the chunk machinery (planner, column copies, ink cell
// writer), compiled once per instruction set and chosen at the first call
// for the machine; each function leaves what does not fill a vector to the
// scalar code.
#include "tone/kernels/rgb_block_plan.h"

#include <cstdlib>
#include <cstring>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "tone/kernels/rgb_block_plan.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace rgb_kernel {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR
// One lane: the scalar planner and writers serve.
void PlanBlocksVector(const BlockInputs& in, int count, bool tag_nodes, const int32_t* curve, PlanNoise& noise,
                      BlockPlan& plan) {
  PlanBlocksScalar(in, 0, count, tag_nodes, curve, noise, plan);
}
void WriteInkCellsVector(uint8_t* const* lines, int line_count, int inks, const uint32_t* lanes, int count, int cells) {
  WriteInkCellsScalar(lines, line_count, inks, lanes, 0, count, cells);
}
void DeinterleaveVector(const uint8_t* from, int count, uint8_t* const* to) { DeinterleaveScalar(from, 0, count, to); }
void RepeatVector(const uint8_t* from, int count, int times, uint8_t* to) { RepeatScalar(from, 0, count, times, to); }
#else
using DI = hn::ScalableTag<int32_t>;
using DU = hn::RebindToUnsigned<DI>;
using VI = hn::Vec<DI>;
using VU = hn::Vec<DU>;

// The noise step's multiplier backwards: 69069 x kNoiseInverse = 1 mod 2^32.
constexpr uint32_t InverseOf(uint32_t odd) {
  uint32_t inverse = odd;  // right in the lowest 3 bits; each step doubles them
  for (int i = 0; i < 5; ++i) inverse *= 2u - odd * inverse;
  return inverse;
}
constexpr uint32_t kNoiseInverse = InverseOf(69069u);
static_assert(kNoiseInverse * 69069u == 1u, "inverse of the noise multiplier");

// One channel of the left and the right pixels of a vector's blocks, from
// their input columns.
inline void LoadColumns(DI d, const uint8_t* columns, VI& left, VI& right) {
  const hn::Rebind<uint16_t, DI> d16;
  const hn::Repartition<uint8_t, decltype(d16)> d8;
  const VI pairs = hn::BitCast(d, hn::PromoteTo(hn::RebindToUnsigned<DI>(), hn::BitCast(d16, hn::LoadU(d8, columns))));
  left = hn::And(pairs, hn::Set(d, 0xFF));
  right = hn::ShiftRight<8>(pairs);
}

// Any lane where p and q lie more than limit apart.
inline VI Apart(VI p, VI q, VI limit) { return hn::VecFromMask(DI(), hn::Abs(hn::Sub(p, q)) > limit); }

inline VI NodeIndex(VI cr, VI cg, VI cb) {
  return hn::Or(hn::Or(hn::ShiftLeft<12>(hn::ShiftRight<8>(cr)), hn::ShiftLeft<6>(hn::ShiftRight<8>(cg))),
                hn::ShiftRight<8>(cb));
}

inline VI Key(VI r, VI g, VI b, VI cls) {
  return hn::Or(hn::Or(r, hn::ShiftLeft<8>(g)), hn::Or(hn::ShiftLeft<16>(b), hn::ShiftLeft<24>(cls)));
}

// The lanes whose flag bit is set, as a mask.
inline hn::Mask<DI> Has(VI flags, uint32_t bit) {
  const DI d;
  return hn::Ne(hn::And(flags, hn::Set(d, static_cast<int32_t>(bit))), hn::Zero(d));
}

void PlanBlocksVector(const BlockInputs& in, int count, bool tag_nodes, const int32_t* curve, PlanNoise& noise,
                      BlockPlan& plan) {
  const DI d;
  const DU du;
  const int lanes = static_cast<int>(hn::Lanes(d));
  const int whole = count / lanes * lanes;
  if (whole == 0 || lanes % 2 != 0) {
    PlanBlocksScalar(in, 0, count, tag_nodes, curve, noise, plan);
    return;
  }

  // The seeds of a vector's blocks and of the blocks before them, both
  // stepped a whole vector at a time. The block before the first is found by
  // stepping back, but the first vector's first block takes the kept seed.
  HWY_ALIGN uint32_t seeds[hn::MaxLanes(du)];
  HWY_ALIGN int32_t second[hn::MaxLanes(d)];
  uint32_t multiplier = 1, increment = 0, seed = noise.seed;
  for (int i = 0; i < lanes; ++i) {
    seeds[i] = seed;
    second[i] = static_cast<int32_t>((noise.second + static_cast<uint32_t>(i)) & 1);
    seed = seed * 69069u + 62003u;
    multiplier *= 69069u;
    increment = increment * 69069u + 62003u;
  }
  const VU step_mul = hn::Set(du, multiplier);
  const VU step_add = hn::Set(du, increment);
  VU seed_now = hn::Load(du, seeds);
  VU seed_before = hn::Mul(hn::Sub(seed_now, hn::Set(du, 62003u)), hn::Set(du, kNoiseInverse));
  const auto is_second = hn::Ne(hn::Load(d, second), hn::Zero(d));
  const VI first_kept = hn::Set(d, static_cast<int32_t>((noise.kept_seed >> 24) & 0xFE));

  const VI one = hn::Set(d, 1), three = hn::Set(d, 3);
  const VI limit25 = hn::Set(d, 25);
  const VI dither_mask = hn::Set(d, 0xFE), complement = hn::Set(d, 0x80), half_node = hn::Set(d, 128);
  const VI table_bit = hn::Set(d, static_cast<int32_t>(kTagTablePixel));

  // The flags without the look-back decisions; slot 0 the block before.
  HWY_ALIGN int32_t own_flags[kPlanBlocks + hn::MaxLanes(d)];
  own_flags[0] = static_cast<int32_t>(plan.flags[0]);
  for (int j = 0; j < whole; j += lanes) {
    VI px[4][3], tag[4], cls[4];
    for (int r = 0; r < 2; ++r) {
      for (int ch = 0; ch < 3; ++ch) LoadColumns(d, in.rgb[r][ch] + 2 * j, px[2 * r][ch], px[2 * r + 1][ch]);
      LoadColumns(d, in.tag[r] + 2 * j, tag[2 * r], tag[2 * r + 1]);
    }
    for (int p = 0; p < 4; ++p) cls[p] = hn::VecFromMask(d, hn::Eq(hn::And(tag[p], three), one));
    // The uniform block test: a against d, b against a and c.
    VI apart = hn::Or(hn::Or(hn::Xor(cls[0], cls[1]), hn::Xor(cls[0], cls[2])), hn::Xor(cls[0], cls[3]));
    for (int ch = 0; ch < 3; ++ch) {
      apart = hn::Or(apart, hn::Or(Apart(px[0][ch], px[3][ch], limit25),
                                   hn::Or(Apart(px[1][ch], px[0][ch], limit25), Apart(px[1][ch], px[2][ch], limit25))));
    }
    if (tag_nodes) {
      const VI tags = hn::Or(hn::Or(tag[0], tag[1]), hn::Or(tag[2], tag[3]));
      apart = hn::Or(apart, hn::VecFromMask(d, hn::Ne(hn::And(tags, table_bit), hn::Zero(d))));
    }
    const VI uniform = hn::IfThenElseZero(hn::Eq(apart, hn::Zero(d)), hn::Set(d, static_cast<int32_t>(kPlanUniform)));

    const VI seed_bits = hn::BitCast(d, seed_now);
    VI kept = hn::And(hn::BitCast(d, hn::ShiftRight<24>(seed_before)), dither_mask);
    if (j == 0) kept = hn::IfThenElse(hn::FirstN(d, 1), first_kept, kept);
    const VI own = hn::And(hn::BitCast(d, hn::ShiftRight<24>(seed_now)), dither_mask);
    const VI offset = hn::IfThenElse(is_second, hn::Xor(kept, complement), own);
    const VI r23 = hn::And(hn::BitCast(d, hn::ShiftRight<23>(seed_now)), three);
    const VI h = hn::ShiftRight<1>(offset);

    VI mean[3], at[3];
    for (int ch = 0; ch < 3; ++ch) {
      const VI sum = hn::Add(hn::Add(px[0][ch], px[1][ch]), hn::Add(hn::Add(px[2][ch], px[3][ch]), r23));
      mean[ch] = hn::ShiftRight<2>(sum);
      at[ch] = hn::Add(hn::GatherIndex(d, curve, mean[ch]), h);
    }
    const VI a_class = hn::And(cls[0], one);
    const VI flags =
        hn::Or(hn::Or(uniform, hn::ShiftLeft<1>(a_class)),
               hn::Or(hn::And(hn::ShiftRight<20>(seed_bits), hn::Set(d, static_cast<int32_t>(kPlanRound22))),
                      hn::And(hn::ShiftRight<17>(seed_bits), hn::Set(d, static_cast<int32_t>(kPlanRound20)))));

    const int s = j + 1;
    hn::StoreU(flags, d, own_flags + s);
    hn::StoreU(offset, d, reinterpret_cast<int32_t*>(plan.offset + s));
    hn::StoreU(NodeIndex(at[0], at[1], at[2]), d, reinterpret_cast<int32_t*>(plan.first + s));
    hn::StoreU(NodeIndex(hn::Add(at[0], half_node), hn::Add(at[1], half_node), hn::Add(at[2], half_node)), d,
               reinterpret_cast<int32_t*>(plan.second + s));
    hn::StoreU(Key(px[0][0], px[0][1], px[0][2], a_class), d, reinterpret_cast<int32_t*>(plan.key_a + s));
    hn::StoreU(Key(mean[0], mean[1], mean[2], a_class), d, reinterpret_cast<int32_t*>(plan.key_mean + s));

    seed_now = hn::Add(hn::Mul(seed_now, step_mul), step_add);
    seed_before = hn::Add(hn::Mul(seed_before, step_mul), step_add);
  }

  // The decisions that look back one block, now that every block before is
  // planned; the flags so far are read from their own copy, since reading
  // back a vector just stored costs more than the copy.
  const VI byte = hn::Set(d, 0xFF);
  const VI limit8 = hn::Set(d, 8), limit20 = hn::Set(d, 20);
  for (int j = 0; j < whole; j += lanes) {
    const int s = j + 1;
    const VI flags = hn::LoadU(d, own_flags + s);
    const VI uniform_before = hn::VecFromMask(d, Has(hn::LoadU(d, own_flags + s - 1), kPlanUniform));
    const VI key = hn::LoadU(d, reinterpret_cast<const int32_t*>(plan.key_a + s));
    const VI key_before = hn::LoadU(d, reinterpret_cast<const int32_t*>(plan.key_a + s - 1));
    const VI mean = hn::LoadU(d, reinterpret_cast<const int32_t*>(plan.key_mean + s));
    const VI mean_before = hn::LoadU(d, reinterpret_cast<const int32_t*>(plan.key_mean + s - 1));
    VI apart = hn::VecFromMask(d, hn::Ne(hn::ShiftRight<24>(key), hn::ShiftRight<24>(key_before)));
    apart = hn::Or(apart, Apart(hn::And(key, byte), hn::And(key_before, byte), limit8));
    apart = hn::Or(apart,
                   Apart(hn::And(hn::ShiftRight<8>(key), byte), hn::And(hn::ShiftRight<8>(key_before), byte), limit8));
    apart = hn::Or(
        apart, Apart(hn::And(hn::ShiftRight<16>(key), byte), hn::And(hn::ShiftRight<16>(key_before), byte), limit20));
    const VI smooth = hn::AndNot(apart, hn::Set(d, static_cast<int32_t>(kPlanSmooth)));
    const VI same_a = hn::IfThenElseZero(hn::Eq(mean, key_before), hn::Set(d, static_cast<int32_t>(kPlanSameA)));
    const VI same_mean = hn::IfThenElseZero(hn::Eq(mean, mean_before), hn::Set(d, static_cast<int32_t>(kPlanSameMean)));
    const VI looked_back = hn::And(uniform_before, hn::Or(smooth, hn::Or(same_a, same_mean)));
    hn::StoreU(hn::Or(flags, looked_back), d, reinterpret_cast<int32_t*>(plan.flags + s));
  }

  // The scalar planner goes on where the vectors stopped.
  noise.seed = hn::GetLane(seed_now);
  noise.kept_seed = hn::GetLane(seed_before);
  PlanBlocksScalar(in, whole, count, tag_nodes, curve, noise, plan);
}

// The writers work on 16-byte vectors on every target, so byte shuffles
// stay within one vector.
using D8 = hn::Full128<uint8_t>;
using D32 = hn::Full128<uint32_t>;

// The byte shuffles of the ink cell writer for one or two cells per block:
// byte 0 (even ink) or byte 2 (odd ink) of word w of vector v goes to cells
// cells x (4v + w) onwards.
struct CellPicks {
  alignas(16) uint8_t bytes[2][4][16];  // [odd ink][vector][cell]
};
constexpr CellPicks MakeCellPicks(int cells) {
  CellPicks picks{};
  for (int odd = 0; odd < 2; ++odd) {
    for (int v = 0; v < 4; ++v) {
      for (int i = 0; i < 16; ++i) {
        const int word = i / cells - 4 * v;
        picks.bytes[odd][v][i] = static_cast<uint8_t>(word >= 0 && word < 4 ? 4 * word + 2 * odd : 128);
      }
    }
  }
  return picks;
}
constexpr CellPicks kPicks[2] = {MakeCellPicks(1), MakeCellPicks(2)};

template <int kCells>
void WriteInkCellsOf(uint8_t* const* lines, int line_count, int inks, const uint32_t* lanes, int count) {
  const D8 d8;
  const D32 d32;
  // Sixteen cells come from four lane words (twin cells) or sixteen.
  constexpr int kVectors = 4 / kCells;
  constexpr int kBlocks = 16 / kCells;
  const int whole = count / kBlocks * kBlocks;
  for (int k = 0; k < inks; ++k) {
    const uint32_t* lane = lanes + static_cast<size_t>(k >> 1) * kPlanBlocks;
    const uint8_t(*pick)[16] = kPicks[kCells - 1].bytes[k & 1];
    for (int j = 0; j < whole; j += kBlocks) {
      auto out = hn::Zero(d8);
      for (int v = 0; v < kVectors; ++v) {
        const auto words = hn::BitCast(d8, hn::LoadU(d32, lane + j + 4 * v));
        out = hn::Or(out, hn::TableLookupBytesOr0(words, hn::Load(d8, pick[v])));
      }
      for (int l = 0; l < line_count; ++l) hn::StoreU(out, d8, lines[l * inks + k] + kCells * j);
    }
  }
  WriteInkCellsScalar(lines, line_count, inks, lanes, whole, count, kCells);
}

void WriteInkCellsVector(uint8_t* const* lines, int line_count, int inks, const uint32_t* lanes, int count, int cells) {
  if (cells == 2) {
    WriteInkCellsOf<2>(lines, line_count, inks, lanes, count);
  } else {
    WriteInkCellsOf<1>(lines, line_count, inks, lanes, count);
  }
}

// Columns of 8-bit samples of three interleaved channels: position o of each
// pixel into to[o].
void DeinterleaveVector(const uint8_t* from, int count, uint8_t* const* to) {
  const D8 d8;
  const int lanes = static_cast<int>(hn::Lanes(d8));
  int q = 0;
  for (; q + lanes <= count; q += lanes) {
    hn::Vec<D8> v0, v1, v2;
    hn::LoadInterleaved3(d8, from + 3 * q, v0, v1, v2);
    hn::StoreU(v0, d8, to[0] + q);
    hn::StoreU(v1, d8, to[1] + q);
    hn::StoreU(v2, d8, to[2] + q);
  }
  DeinterleaveScalar(from, q, count, to);
}

// Sixteen columns, each kTimes times, from to on.
template <int kTimes>
inline void StoreRepeated(hn::Vec<D8> columns, uint8_t* to) {
  const D8 d8;
  if constexpr (kTimes == 1) {
    hn::StoreU(columns, d8, to);
  } else {
    StoreRepeated<kTimes / 2>(hn::InterleaveLower(d8, columns, columns), to);
    StoreRepeated<kTimes / 2>(hn::InterleaveUpper(d8, columns, columns), to + 8 * kTimes);
  }
}

template <int kTimes>
void RepeatOf(const uint8_t* from, int count, uint8_t* to) {
  const D8 d8;
  int q = 0;
  for (; q + 16 <= count; q += 16) StoreRepeated<kTimes>(hn::LoadU(d8, from + q), to + q * kTimes);
  RepeatScalar(from, q, count, kTimes, to);
}

void RepeatVector(const uint8_t* from, int count, int times, uint8_t* to) {
  switch (times) {
    case 2:
      RepeatOf<2>(from, count, to);
      break;
    case 4:
      RepeatOf<4>(from, count, to);
      break;
    case 8:
      RepeatOf<8>(from, count, to);
      break;
    default:
      RepeatScalar(from, 0, count, times, to);
  }
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace rgb_kernel
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace rgb_kernel {

HWY_EXPORT(PlanBlocksVector);
HWY_EXPORT(WriteInkCellsVector);
HWY_EXPORT(DeinterleaveVector);
HWY_EXPORT(RepeatVector);

namespace {

// False when KOLO_NOSIMD is set to anything but 0.
bool VectorCode() {
  static const bool use = [] {
    const char* off = std::getenv("KOLO_NOSIMD");
    return off == nullptr || *off == '\0' || std::strcmp(off, "0") == 0;
  }();
  return use;
}

}  // namespace

void PlanBlocks(const BlockInputs& in, int count, bool tag_nodes, const int32_t* curve, PlanNoise& noise,
                BlockPlan& plan) {
  if (VectorCode()) {
    HWY_DYNAMIC_DISPATCH(PlanBlocksVector)(in, count, tag_nodes, curve, noise, plan);
  } else {
    PlanBlocksScalar(in, 0, count, tag_nodes, curve, noise, plan);
  }
}

void WriteInkCells(uint8_t* const* lines, int line_count, int inks, const uint32_t* lanes, int count, int cells) {
  if (VectorCode()) {
    HWY_DYNAMIC_DISPATCH(WriteInkCellsVector)(lines, line_count, inks, lanes, count, cells);
  } else {
    WriteInkCellsScalar(lines, line_count, inks, lanes, 0, count, cells);
  }
}

void DeinterleaveColumns(const uint8_t* from, int count, uint8_t* const* to) {
  if (VectorCode()) {
    HWY_DYNAMIC_DISPATCH(DeinterleaveVector)(from, count, to);
  } else {
    DeinterleaveScalar(from, 0, count, to);
  }
}

void RepeatColumns(const uint8_t* from, int count, int times, uint8_t* to) {
  if (VectorCode()) {
    HWY_DYNAMIC_DISPATCH(RepeatVector)(from, count, times, to);
  } else {
    RepeatScalar(from, 0, count, times, to);
  }
}

}  // namespace rgb_kernel
#endif
