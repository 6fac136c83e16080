// Per-target vector helpers of the block planners: the input columns of a
// vector's blocks and their seeds and dither offsets. Included by each
// planner once per instruction set (inside its foreach_target pass).
#if defined(KOLO_PLAN_VECTORS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef KOLO_PLAN_VECTORS_INL_H_
#undef KOLO_PLAN_VECTORS_INL_H_
#else
#define KOLO_PLAN_VECTORS_INL_H_
#endif

#include "hwy/highway.h"
#include "tone/kernels/kernel_chunks.h"

HWY_BEFORE_NAMESPACE();
namespace kernel_chunks {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR
using DI = hn::ScalableTag<int32_t>;
using DU = hn::RebindToUnsigned<DI>;
using VI = hn::Vec<DI>;
using VU = hn::Vec<DU>;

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
inline VI ApartLanes(VI p, VI q, VI limit) { return hn::VecFromMask(DI(), hn::Abs(hn::Sub(p, q)) > limit); }

// The lanes whose flag bit is set, as a mask.
inline hn::Mask<DI> Has(VI flags, uint32_t bit) {
  const DI d;
  return hn::Ne(hn::And(flags, hn::Set(d, static_cast<int32_t>(bit))), hn::Zero(d));
}

// p0 .. p3 of a vector's blocks: every channel, the tags and their classes
// (all bits set for class 1).
template <int kChannels>
struct BlockLanes {
  VI px[4][kChannels];
  VI tag[4];
  VI cls[4];

  BlockLanes(const BlockInputs<kChannels>& in, int j) {
    const DI d;
    for (int r = 0; r < 2; ++r) {
      for (int ch = 0; ch < kChannels; ++ch) {
        LoadColumns(d, in.sample[r][ch] + 2 * j, px[2 * r][ch], px[2 * r + 1][ch]);
      }
      LoadColumns(d, in.tag[r] + 2 * j, tag[2 * r], tag[2 * r + 1]);
    }
    for (int p = 0; p < 4; ++p) cls[p] = hn::VecFromMask(d, hn::Eq(hn::And(tag[p], hn::Set(d, 3)), hn::Set(d, 1)));
  }

  // `bit` where the block is uniform, else 0: each channel of p0 against p3
  // and of p1 against p0 and p2 within 25, one class, and with tag_nodes no
  // tag table pixel.
  VI Uniform(bool tag_nodes, uint32_t bit) const {
    const DI d;
    const VI limit = hn::Set(d, 25);
    VI apart = hn::Or(hn::Or(hn::Xor(cls[0], cls[1]), hn::Xor(cls[0], cls[2])), hn::Xor(cls[0], cls[3]));
    for (int ch = 0; ch < kChannels; ++ch) {
      apart = hn::Or(apart, hn::Or(ApartLanes(px[0][ch], px[3][ch], limit),
                                   hn::Or(ApartLanes(px[1][ch], px[0][ch], limit), ApartLanes(px[1][ch], px[2][ch], limit))));
    }
    if (tag_nodes) {
      const VI tags = hn::Or(hn::Or(tag[0], tag[1]), hn::Or(tag[2], tag[3]));
      apart = hn::Or(apart, hn::VecFromMask(d, hn::Ne(hn::And(tags, hn::Set(d, static_cast<int32_t>(kTagTablePixel))),
                                                     hn::Zero(d))));
    }
    return hn::IfThenElseZero(hn::Eq(apart, hn::Zero(d)), hn::Set(d, static_cast<int32_t>(bit)));
  }

  // The block means of every channel with the rounding q.
  void Means(VI q, VI (&mean)[kChannels]) const {
    for (int ch = 0; ch < kChannels; ++ch) {
      mean[ch] = hn::ShiftRight<2>(hn::Add(hn::Add(px[0][ch], px[1][ch]), hn::Add(hn::Add(px[2][ch], px[3][ch]), q)));
    }
  }
};

// Channel ch of keys.
inline VI KeyChannel(VI key, int ch) { return hn::And(hn::ShiftRightSame(key, 8 * ch), hn::Set(DI(), 0xFF)); }

inline VI LoadWords(const uint32_t* words) { return hn::LoadU(DI(), reinterpret_cast<const int32_t*>(words)); }

// The planners' second pass over the whole vectors of a chunk (whole
// blocks), now that every block before is planned: the decisions that look
// back one block, as LookBackFlags makes them, into plan.flags, and before
// them also(s, means) for the vector at slot s on and its block means. The
// flags so far are read from own_flags, the planner's copy, since reading
// back a vector just stored costs more than the copy.
template <int kChannels, class Also>
void LookBackPass(PlanKeys& plan, const int32_t* own_flags, int whole, Also&& also) {
  const DI d;
  const int lanes = static_cast<int>(hn::Lanes(d));
  VI limits[kChannels];
  for (int ch = 0; ch < kChannels; ++ch) limits[ch] = hn::Set(d, kSmoothLimits[ch]);
  const VI class_bit = hn::Set(d, static_cast<int32_t>(kPlanClass));
  const VI smooth_bit = hn::Set(d, static_cast<int32_t>(kPlanSmooth));
  const VI same_a_bit = hn::Set(d, static_cast<int32_t>(kPlanSameA));
  const VI same_mean_bit = hn::Set(d, static_cast<int32_t>(kPlanSameMean));
  for (int j = 0; j < whole; j += lanes) {
    const int s = j + 1;
    const VI flags = hn::LoadU(d, own_flags + s);
    const VI flags_before = hn::LoadU(d, own_flags + s - 1);
    const VI key = LoadWords(plan.key_a + s), key_before = LoadWords(plan.key_a + s - 1);
    const VI mean = LoadWords(plan.key_mean + s), mean_before = LoadWords(plan.key_mean + s - 1);
    also(s, mean);
    // Only a uniform block of the same class before counts.
    const auto counts = hn::And(Has(flags_before, kPlanUniform),
                                hn::Eq(hn::And(hn::Xor(flags, flags_before), class_bit), hn::Zero(d)));
    VI apart = hn::Zero(d);
    for (int ch = 0; ch < kChannels; ++ch) {
      apart = hn::Or(apart, ApartLanes(KeyChannel(key, ch), KeyChannel(key_before, ch), limits[ch]));
    }
    const VI smooth = hn::AndNot(apart, smooth_bit);
    const VI same_a = hn::IfThenElseZero(hn::Eq(mean, key_before), same_a_bit);
    const VI same_mean = hn::IfThenElseZero(hn::Eq(mean, mean_before), same_mean_bit);
    const VI looked_back = hn::IfThenElseZero(counts, hn::Or(smooth, hn::Or(same_a, same_mean)));
    hn::StoreU(hn::Or(flags, looked_back), d, reinterpret_cast<int32_t*>(plan.flags + s));
  }
}

// The seeds of a vector's blocks and of the blocks before them, stepped a
// whole vector at a time; the block before the first is found by stepping
// back, but the first vector's first block takes the kept seed. Needs an
// even lane count, so every vector starts on the same half of a pair.
class SeedVectors {
 public:
  explicit SeedVectors(const PlanNoise& noise) {
    const DI d;
    const DU du;
    const int lanes = static_cast<int>(hn::Lanes(d));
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
    step_mul_ = hn::Set(du, multiplier);
    step_add_ = hn::Set(du, increment);
    now_ = hn::Load(du, seeds);
    before_ = hn::Mul(hn::Sub(now_, hn::Set(du, 62003u)), hn::Set(du, kNoiseInverse));
    is_second_ = hn::Ne(hn::Load(d, second), hn::Zero(d));
    first_kept_ = hn::Set(d, static_cast<int32_t>((noise.kept_seed >> 24) & 0xFE));
  }

  // The seeds of the vector's blocks.
  VI Seeds() const { return hn::BitCast(DI(), now_); }
  // Their dither offsets (0..254): the second block of a pair takes the
  // kept byte of the first, complemented.
  VI Offsets(bool first_vector) const {
    const DI d;
    const VI dither_mask = hn::Set(d, 0xFE);
    VI kept = hn::And(hn::BitCast(d, hn::ShiftRight<24>(before_)), dither_mask);
    if (first_vector) kept = hn::IfThenElse(hn::FirstN(d, 1), first_kept_, kept);
    const VI own = hn::And(hn::BitCast(d, hn::ShiftRight<24>(now_)), dither_mask);
    return hn::IfThenElse(is_second_, hn::Xor(kept, hn::Set(d, 0x80)), own);
  }
  // On to the next vector.
  void Step() {
    now_ = hn::Add(hn::Mul(now_, step_mul_), step_add_);
    before_ = hn::Add(hn::Mul(before_, step_mul_), step_add_);
  }
  // The noise after the last vector stepped past, for the scalar tail.
  void Finish(PlanNoise& noise) const {
    noise.seed = hn::GetLane(now_);
    noise.kept_seed = hn::GetLane(before_);
  }

 private:
  VU step_mul_, step_add_, now_, before_;
  hn::Mask<DI> is_second_;
  VI first_kept_;
};
#endif

}  // namespace HWY_NAMESPACE
}  // namespace kernel_chunks
HWY_AFTER_NAMESPACE();

#endif  // KOLO_PLAN_VECTORS_INL_H_
