// The vector planner of the RGB kernel shapes, compiled once per
// instruction set and chosen at the first call for the machine; it leaves
// what does not fill a vector to the scalar planner.
#include "tone/kernels/rgb_block_plan.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "tone/kernels/rgb_block_plan.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"
#include "tone/kernels/plan_vectors-inl.h"

HWY_BEFORE_NAMESPACE();
namespace rgb_kernel {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR
// One lane: the scalar planner serves.
void PlanBlocksVector(const BlockInputs<3>& in, int count, bool tag_nodes, const int32_t* curve, PlanNoise& noise,
                      BlockPlan& plan) {
  PlanBlocksScalar(in, 0, count, tag_nodes, curve, noise, plan);
}
#else
using kernel_chunks::HWY_NAMESPACE::BlockLanes;
using kernel_chunks::HWY_NAMESPACE::DI;
using kernel_chunks::HWY_NAMESPACE::DU;
using kernel_chunks::HWY_NAMESPACE::Has;
using kernel_chunks::HWY_NAMESPACE::SeedVectors;
using kernel_chunks::HWY_NAMESPACE::VI;
using kernel_chunks::HWY_NAMESPACE::ApartLanes;

inline VI NodeIndex(VI cr, VI cg, VI cb) {
  return hn::Or(hn::Or(hn::ShiftLeft<12>(hn::ShiftRight<8>(cr)), hn::ShiftLeft<6>(hn::ShiftRight<8>(cg))),
                hn::ShiftRight<8>(cb));
}

inline VI Key(VI r, VI g, VI b, VI cls) {
  return hn::Or(hn::Or(r, hn::ShiftLeft<8>(g)), hn::Or(hn::ShiftLeft<16>(b), hn::ShiftLeft<24>(cls)));
}

void PlanBlocksVector(const BlockInputs<3>& in, int count, bool tag_nodes, const int32_t* curve, PlanNoise& noise,
                      BlockPlan& plan) {
  const DI d;
  const int lanes = static_cast<int>(hn::Lanes(d));
  const int whole = count / lanes * lanes;
  if (whole == 0 || lanes % 2 != 0) {
    PlanBlocksScalar(in, 0, count, tag_nodes, curve, noise, plan);
    return;
  }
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
    hn::StoreU(Key(block.px[0][0], block.px[0][1], block.px[0][2], a_class), d,
               reinterpret_cast<int32_t*>(plan.key_a + s));
    hn::StoreU(Key(mean[0], mean[1], mean[2], a_class), d, reinterpret_cast<int32_t*>(plan.key_mean + s));
    seeds.Step();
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
    apart = hn::Or(apart, ApartLanes(hn::And(key, byte), hn::And(key_before, byte), limit8));
    apart = hn::Or(apart, ApartLanes(hn::And(hn::ShiftRight<8>(key), byte), hn::And(hn::ShiftRight<8>(key_before), byte),
                                     limit8));
    apart = hn::Or(apart, ApartLanes(hn::And(hn::ShiftRight<16>(key), byte),
                                     hn::And(hn::ShiftRight<16>(key_before), byte), limit20));
    const VI smooth = hn::AndNot(apart, hn::Set(d, static_cast<int32_t>(kPlanSmooth)));
    const VI same_a = hn::IfThenElseZero(hn::Eq(mean, key_before), hn::Set(d, static_cast<int32_t>(kPlanSameA)));
    const VI same_mean = hn::IfThenElseZero(hn::Eq(mean, mean_before), hn::Set(d, static_cast<int32_t>(kPlanSameMean)));
    const VI looked_back = hn::And(uniform_before, hn::Or(smooth, hn::Or(same_a, same_mean)));
    hn::StoreU(hn::Or(flags, looked_back), d, reinterpret_cast<int32_t*>(plan.flags + s));
  }

  // The scalar planner goes on where the vectors stopped.
  seeds.Finish(noise);
  PlanBlocksScalar(in, whole, count, tag_nodes, curve, noise, plan);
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
  if (VectorCode()) {
    HWY_DYNAMIC_DISPATCH(PlanBlocksVector)(in, count, tag_nodes, curve, noise, plan);
  } else {
    PlanBlocksScalar(in, 0, count, tag_nodes, curve, noise, plan);
  }
}

}  // namespace rgb_kernel
#endif
