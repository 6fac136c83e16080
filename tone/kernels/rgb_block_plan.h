// The block planner of the RGB kernel shapes: the plan of every block of a
// chunk, made for the whole chunk so it vectorises (uniform block test,
// block mean, dither offset, node indices of the two-node lookup, and the
// decisions that look back one block: smoothing and a repeated limit key).
// What stays per block and in order (the smoothing arithmetic, the limit
// hold, W-print transforms, blocks that are not uniform) is left to the
// shapes.
//
// The vector planner is compiled for every instruction set Highway targets
// and chosen at the first call for the machine. The scalar planner below is
// the model the vector one follows and finishes each chunk's tail.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tone/kernels/kernel_chunks.h"
#include "tone/kernels/rgb_kernel_core.h"

namespace rgb_kernel {

// Plan flags of an RGB block, beside those of kernel_chunks.h (p0 is a).
constexpr uint32_t kPlanRound22 = kPlanModelFlags;      // rounding bit of the two-node mean
constexpr uint32_t kPlanRound20 = kPlanModelFlags * 2;  // rounding bit of the smoothing

// A block's colour and class in one word: r | g << 8 | b << 16 | class << 24.
inline uint32_t PackKey(uint32_t r, uint32_t g, uint32_t b, uint32_t cls) {
  return r | (g << 8) | (b << 16) | (cls << 24);
}

// The plan of a chunk: with the keys, the nodes of each block's two-node
// lookup.
struct BlockPlan : PlanKeys {
  uint32_t first[kPlanBlocks + 1];  // node indices of the two-node lookup
  uint32_t second[kPlanBlocks + 1];
};

// Plans blocks begin .. count - 1 one by one. tag_nodes: a block with a tag
// table pixel is not uniform.
inline void PlanBlocksScalar(const BlockInputs<3>& in, int begin, int count, bool tag_nodes, const int32_t* curve,
                             PlanNoise& noise, BlockPlan& plan) {
  for (int j = begin; j < count; ++j) {
    const int s = j + 1;
    const Pixel a = ReadPixel(in, 0, j), b = ReadPixel(in, 1, j), c = ReadPixel(in, 2, j), d = ReadPixel(in, 3, j);
    const uint32_t seed = noise.seed;
    const uint32_t offset = noise.NextOffset();
    const bool uniform = UniformBlock(a, b, c, d) && !(tag_nodes && HasTablePixel(a, b, c, d));
    const uint32_t r23 = (seed >> 23) & 3;
    const uint32_t mr = (static_cast<uint32_t>(a.r + b.r + c.r + d.r) + r23) >> 2;
    const uint32_t mg = (static_cast<uint32_t>(a.g + b.g + c.g + d.g) + r23) >> 2;
    const uint32_t mb = (static_cast<uint32_t>(a.b + b.b + c.b + d.b) + r23) >> 2;
    const NodePair at =
        Coordinates(curve, static_cast<int32_t>(mr), static_cast<int32_t>(mg), static_cast<int32_t>(mb), offset >> 1);
    const uint32_t cls = static_cast<uint32_t>(a.cls);
    plan.offset[s] = offset;
    plan.first[s] = NodeIndex(at.cr, at.cg, at.cb);
    plan.second[s] = NodeIndex(at.cr + 128, at.cg + 128, at.cb + 128);
    plan.key_a[s] = PackKey(static_cast<uint32_t>(a.r), static_cast<uint32_t>(a.g), static_cast<uint32_t>(a.b), cls);
    plan.key_mean[s] = PackKey(mr, mg, mb, cls);
    plan.flags[s] = (uniform ? kPlanUniform : 0) | (cls != 0 ? kPlanClass : 0) |
                    (((seed >> 22) & 1) != 0 ? kPlanRound22 : 0) | (((seed >> 20) & 1) != 0 ? kPlanRound20 : 0);
    plan.flags[s] |= LookBackFlags<3>(plan, s);
  }
}

// What the plan says of block j for its two-node lookup.
template <int N>
struct PlannedLookup {
  const uint32_t* first;  // the nodes, in the table of the block's class
  const uint32_t* second;
  int32_t cls;
  int32_t mean[3];  // r, g, b
  uint32_t round22, round20;

  PlannedLookup(const BlockPlan& plan, const Tables& tables, int j) {
    const int s = j + 1;
    const uint32_t flags = plan.flags[s];
    cls = (flags & kPlanClass) != 0 ? 1 : 0;
    first = tables.nodes[cls] + static_cast<size_t>(plan.first[s]) * Inks<N>::kWords;
    second = tables.nodes[cls] + static_cast<size_t>(plan.second[s]) * Inks<N>::kWords;
    for (int ch = 0; ch < 3; ++ch) mean[ch] = static_cast<int32_t>(KeyChannel(plan.key_mean[s], ch));
    round22 = (flags & kPlanRound22) != 0 ? 1 : 0;
    round20 = (flags & kPlanRound20) != 0 ? 1 : 0;
  }
};

// Plans blocks 0 .. count - 1 (count <= kPlanBlocks) with the planner of the
// machine.
void PlanBlocks(const BlockInputs<3>& in, int count, bool tag_nodes, const int32_t* curve, PlanNoise& noise,
                BlockPlan& plan);

}  // namespace rgb_kernel
