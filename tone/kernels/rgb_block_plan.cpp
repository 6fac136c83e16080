// The vector planner of the RGB kernel shapes, compiled once per
// instruction set and chosen at the first call for the machine; it leaves
// what does not fill a vector to the scalar planner.
#include "tone/kernels/rgb_block_plan.h"

#define HWY_TARGET_INCLUDE "tone/kernels/rgb_block_plan.cpp"
#include "common/vector_targets.h"
#include "tone/kernels/plan_vectors-inl.h"

HWY_BEFORE_NAMESPACE();
namespace rgb_kernel {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// Plans the blocks of whole vectors from block 0 on; returns how many.
#if HWY_TARGET == HWY_SCALAR
// One lane: the scalar planner serves.
int PlanBlocksVector(const BlockInputs<3>&, int, bool, const int32_t*, PlanNoise&, BlockPlan&) { return 0; }
#else
using namespace kernel_chunks::HWY_NAMESPACE;  // the planners' vector helpers

inline VI NodeIndex(VI cr, VI cg, VI cb) {
  return hn::Or(hn::Or(hn::ShiftLeft<12>(hn::ShiftRight<8>(cr)), hn::ShiftLeft<6>(hn::ShiftRight<8>(cg))),
                hn::ShiftRight<8>(cb));
}

inline VI Key(VI r, VI g, VI b, VI cls) {
  return hn::Or(hn::Or(r, hn::ShiftLeft<8>(g)), hn::Or(hn::ShiftLeft<16>(b), hn::ShiftLeft<24>(cls)));
}

int PlanBlocksVector(const BlockInputs<3>& in, int count, bool tag_nodes, const int32_t* curve, PlanNoise& noise,
                     BlockPlan& plan) {
  const DI d;
  const int lanes = static_cast<int>(hn::Lanes(d));
  const int whole = count / lanes * lanes;
  if (whole == 0 || lanes % 2 != 0) return 0;
  SeedVectors seeds(noise);
  const VI one = hn::Set(d, 1), three = hn::Set(d, 3);
  const VI half_node = hn::Set(d, 128);

  // The flags without the look-back decisions; slot 0 the block before.
  HWY_ALIGN int32_t own_flags[kPlanBlocks + hn::MaxLanes(d)];
  own_flags[0] = static_cast<int32_t>(plan.flags[0]);
  for (int j = 0; j < whole; j += lanes) {
    const BlockLanes<3> block(in, j);
    const VI uniform = block.Uniform(tag_nodes, kPlanUniform);
    const VI seed_bits = seeds.Seeds();
    const VI offset = seeds.Offsets(j == 0);
    const VI h = hn::ShiftRight<1>(offset);

    VI mean[3], at[3];
    block.Means(hn::And(hn::ShiftRight<23>(seed_bits), three), mean);
    for (int ch = 0; ch < 3; ++ch) at[ch] = hn::Add(hn::GatherIndex(d, curve, mean[ch]), h);
    const VI a_class = hn::And(block.cls[0], one);
    // Seed bits 22 and 20 move to the rounding flags, bits 5 and 6.
    static_assert(kPlanRound22 == 1u << 5 && kPlanRound20 == 1u << 6, "the shifts below");
    const VI flags =
        hn::Or(hn::Or(uniform, hn::ShiftLeft<1>(a_class)),
               hn::Or(hn::And(hn::ShiftRight<17>(seed_bits), hn::Set(d, static_cast<int32_t>(kPlanRound22))),
                      hn::And(hn::ShiftRight<14>(seed_bits), hn::Set(d, static_cast<int32_t>(kPlanRound20)))));

    const int s = j + 1;
    hn::StoreU(flags, d, own_flags + s);
    hn::StoreU(offset, d, reinterpret_cast<int32_t*>(plan.offset + s));
    hn::StoreU(NodeIndex(at[0], at[1], at[2]), d, reinterpret_cast<int32_t*>(plan.first + s));
    hn::StoreU(NodeIndex(hn::Add(at[0], half_node), hn::Add(at[1], half_node), hn::Add(at[2], half_node)), d,
               reinterpret_cast<int32_t*>(plan.second + s));
    hn::StoreU(Key(block.px[0][0], block.px[0][1], block.px[0][2], a_class), d,
               reinterpret_cast<int32_t*>(plan.key_a + s));
    hn::StoreU(Key(mean[0], mean[1], mean[2], a_class), d, reinterpret_cast<int32_t*>(plan.key_mean + s));
    seeds.Step();
  }

  LookBackPass<3>(plan, own_flags, whole, [](int, VI) HWY_ATTR {});
  seeds.Finish(noise);
  return whole;
}

#endif

}  // namespace HWY_NAMESPACE
}  // namespace rgb_kernel
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace rgb_kernel {

HWY_EXPORT(PlanBlocksVector);

void PlanBlocks(const BlockInputs<3>& in, int count, bool tag_nodes, const int32_t* curve, PlanNoise& noise,
                BlockPlan& plan) {
  const int done = KOLO_VECTOR_PART(PlanBlocksVector, in, count, tag_nodes, curve, noise, plan);
  PlanBlocksScalar(in, done, count, tag_nodes, curve, noise, plan);
}

}  // namespace rgb_kernel
#endif
