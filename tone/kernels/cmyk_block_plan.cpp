// The vector planner of the CMYK kernel shapes, compiled once per
// instruction set and chosen at the first call for the machine; it leaves
// what does not fill a vector to the scalar planner.
#include "tone/kernels/cmyk_block_plan.h"

#define HWY_TARGET_INCLUDE "tone/kernels/cmyk_block_plan.cpp"
#include "common/vector_targets.h"
#include "tone/kernels/plan_vectors-inl.h"

HWY_BEFORE_NAMESPACE();
namespace cmyk_kernel {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// Plans the blocks of whole vectors from block 0 on; returns how many.
#if HWY_TARGET == HWY_SCALAR
// One lane: the scalar planner serves.
int PlanBlocksVector(const BlockInputs<4>&, int, bool, const int32_t*, PlanNoise&, BlockPlan&) { return 0; }
#else
using namespace kernel_chunks::HWY_NAMESPACE;  // the planners' vector helpers

// Five bits of each coordinate, cyan outermost.
inline VI NodeIndex(const VI (&g)[4], VI offset) {
  const VI c = hn::ShiftRight<8>(hn::Add(g[0], offset)), m = hn::ShiftRight<8>(hn::Add(g[1], offset));
  const VI y = hn::ShiftRight<8>(hn::Add(g[2], offset)), k = hn::ShiftRight<8>(hn::Add(g[3], offset));
  return hn::Or(hn::Or(hn::ShiftLeft<15>(c), hn::ShiftLeft<10>(m)), hn::Or(hn::ShiftLeft<5>(y), k));
}

inline VI Key(const VI (&s)[4]) {
  return hn::Or(hn::Or(s[0], hn::ShiftLeft<8>(s[1])), hn::Or(hn::ShiftLeft<16>(s[2]), hn::ShiftLeft<24>(s[3])));
}

// The sample tests of two vectors of blocks at once, in 16-bit lanes (a
// sample pair p0 | p1 << 8 of a row is one lane): the uniform block test,
// the four pixels' sums per channel and p0's samples and class, each
// widened to 32-bit lanes per half.
class BlockSums {
 public:
  BlockSums(const BlockInputs<4>& in, int j, bool tag_nodes) {
    const D16 d16;
    const auto byte = hn::Set(d16, 0xFF);
    const auto limit = hn::Set(DS(), 25);
    auto apart = hn::Zero(DS());
    for (int ch = 0; ch < 4; ++ch) {
      const auto row0 = hn::LoadU(d16, reinterpret_cast<const uint16_t*>(in.sample[0][ch] + 2 * j));
      const auto row1 = hn::LoadU(d16, reinterpret_cast<const uint16_t*>(in.sample[1][ch] + 2 * j));
      const auto p0 = hn::BitCast(DS(), hn::And(row0, byte)), p1 = hn::BitCast(DS(), hn::ShiftRight<8>(row0));
      const auto p2 = hn::BitCast(DS(), hn::And(row1, byte)), p3 = hn::BitCast(DS(), hn::ShiftRight<8>(row1));
      apart = hn::Or(apart, hn::Or(ApartLanes16(p0, p3, limit),
                                   hn::Or(ApartLanes16(p1, p0, limit), ApartLanes16(p1, p2, limit))));
      Widen(hn::Add(hn::Add(p0, p1), hn::Add(p2, p3)), sum_[ch]);
      Widen(p0, first_[ch]);
    }
    const auto tags0 = hn::LoadU(d16, reinterpret_cast<const uint16_t*>(in.tag[0] + 2 * j));
    const auto tags1 = hn::LoadU(d16, reinterpret_cast<const uint16_t*>(in.tag[1] + 2 * j));
    // Class 1 is 01 in a tag's low bits; p0's class against the others'.
    const auto three = hn::Set(d16, 3), one = hn::Set(d16, 1);
    const auto c0 = hn::VecFromMask(d16, hn::Eq(hn::And(tags0, three), one));
    const auto c1 = hn::VecFromMask(d16, hn::Eq(hn::And(hn::ShiftRight<8>(tags0), three), one));
    const auto c2 = hn::VecFromMask(d16, hn::Eq(hn::And(tags1, three), one));
    const auto c3 = hn::VecFromMask(d16, hn::Eq(hn::And(hn::ShiftRight<8>(tags1), three), one));
    apart = hn::Or(apart, hn::BitCast(DS(), hn::Or(hn::Xor(c0, c1), hn::Or(hn::Xor(c0, c2), hn::Xor(c0, c3)))));
    if (tag_nodes) {
      const auto table = hn::And(hn::Or(tags0, tags1), hn::Set(d16, 0x0404));
      apart = hn::Or(apart, hn::BitCast(DS(), table));
    }
    const auto uniform = hn::IfThenElseZero(hn::Eq(apart, hn::Zero(DS())), hn::Set(DS(), kPlanUniform));
    Widen(uniform, uniform_);
    Widen(c0, class_);
  }

  VI Sum(int ch, int half) const { return sum_[ch][half]; }
  VI First(int ch, int half) const { return first_[ch][half]; }
  VI Uniform(int half) const { return uniform_[half]; }
  VI Class(int half) const { return class_[half]; }  // all bits set for class 1

 private:
  using D16 = hn::Repartition<uint16_t, DI>;
  using DS = hn::Repartition<int16_t, DI>;

  static hn::Vec<DS> ApartLanes16(hn::Vec<DS> p, hn::Vec<DS> q, hn::Vec<DS> limit) {
    return hn::VecFromMask(DS(), hn::Abs(hn::Sub(p, q)) > limit);
  }
  template <class V>
  static void Widen(V v, VI (&out)[2]) {
    const DS ds;
    const auto w = hn::BitCast(ds, v);
    out[0] = hn::PromoteTo(DI(), hn::LowerHalf(w));
    out[1] = hn::PromoteTo(DI(), hn::UpperHalf(hn::Half<DS>(), w));
  }

  VI sum_[4][2], first_[4][2], uniform_[2], class_[2];
};

int PlanBlocksVector(const BlockInputs<4>& in, int count, bool tag_nodes, const int32_t* curve, PlanNoise& noise,
                     BlockPlan& plan) {
  const DI d;
  const int lanes = static_cast<int>(hn::Lanes(d));
  const int whole = count / lanes * lanes;
  if (whole == 0 || lanes % 2 != 0) return 0;
  SeedVectors seeds(noise);
  const VI one = hn::Set(d, 1), three = hn::Set(d, 3);

  // The flags without the look-back decisions; slot 0 the block before.
  HWY_ALIGN int32_t own_flags[kPlanBlocks + hn::MaxLanes(d)];
  own_flags[0] = static_cast<int32_t>(plan.flags[0]);
  // Blocks go two vectors at a time: the sample tests in 16-bit lanes, the
  // rest in 32-bit lanes per vector.
  const int pairs = whole / (2 * lanes) * (2 * lanes);
  for (int j = 0; j < pairs; j += 2 * lanes) {
    const BlockSums block(in, j, tag_nodes);
    for (int half = 0; half < 2; ++half) {
      const int s = j + half * lanes + 1;
      const VI seed_bits = seeds.Seeds();
      const VI offset = seeds.Offsets(j + half == 0);
      const VI q = hn::And(hn::ShiftRight<23>(seed_bits), three);
      VI mean[4], p0[4];
      for (int ch = 0; ch < 4; ++ch) {
        mean[ch] = hn::ShiftRight<2>(hn::Add(block.Sum(ch, half), q));
        p0[ch] = block.First(ch, half);
      }
      const VI flags = hn::Or(block.Uniform(half), hn::ShiftLeft<1>(hn::And(block.Class(half), one)));
      hn::StoreU(flags, d, own_flags + s);
      hn::StoreU(seed_bits, d, reinterpret_cast<int32_t*>(plan.seed + s));
      hn::StoreU(offset, d, reinterpret_cast<int32_t*>(plan.offset + s));
      hn::StoreU(Key(p0), d, reinterpret_cast<int32_t*>(plan.key_a + s));
      hn::StoreU(Key(mean), d, reinterpret_cast<int32_t*>(plan.key_mean + s));
      seeds.Step();
    }
  }
  for (int j = pairs; j < whole; j += lanes) {
    const BlockLanes<4> block(in, j);
    const VI seed_bits = seeds.Seeds();
    const VI offset = seeds.Offsets(j == 0);
    VI mean[4];
    block.Means(hn::And(hn::ShiftRight<23>(seed_bits), three), mean);

    const int s = j + 1;
    const VI flags = hn::Or(block.Uniform(tag_nodes, kPlanUniform), hn::ShiftLeft<1>(hn::And(block.cls[0], one)));
    hn::StoreU(flags, d, own_flags + s);
    hn::StoreU(seed_bits, d, reinterpret_cast<int32_t*>(plan.seed + s));
    hn::StoreU(offset, d, reinterpret_cast<int32_t*>(plan.offset + s));
    const VI p0[4] = {block.px[0][0], block.px[0][1], block.px[0][2], block.px[0][3]};
    hn::StoreU(Key(p0), d, reinterpret_cast<int32_t*>(plan.key_a + s));
    hn::StoreU(Key(mean), d, reinterpret_cast<int32_t*>(plan.key_mean + s));
    seeds.Step();
  }

  // With the look-back decisions, the node indices of the means: their curve
  // lookups overlap the look-back work.
  LookBackPass<4>(plan, own_flags, whole, [&](int s, VI mean) HWY_ATTR {
    const VI quarter = hn::ShiftRight<2>(LoadWords(plan.offset + s));
    VI g[4];
    for (int ch = 0; ch < 4; ++ch) g[ch] = hn::Add(hn::GatherIndex(d, curve, KeyChannel(mean, ch)), quarter);
    for (int o = 0; o < 4; ++o) {
      hn::StoreU(NodeIndex(g, hn::Set(d, static_cast<int32_t>(o * kMeanStep))), d,
                 reinterpret_cast<int32_t*>(plan.node[o] + s));
    }
  });
  seeds.Finish(noise);
  return whole;
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace cmyk_kernel
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace cmyk_kernel {

HWY_EXPORT(PlanBlocksVector);

void PlanBlocks(const BlockInputs<4>& in, int count, bool tag_nodes, const int32_t* curve, PlanNoise& noise,
                BlockPlan& plan) {
  const int done = KOLO_VECTOR_PART(PlanBlocksVector, in, count, tag_nodes, curve, noise, plan);
  PlanBlocksScalar(in, done, count, tag_nodes, curve, noise, plan);
}

}  // namespace cmyk_kernel
#endif
