// The block planner of the CMYK kernel shapes: the plan of every block of a
// chunk, made for the whole chunk so it vectorises (uniform block test,
// block means, dither offset, the node indices of the four-node mean, and
// the decisions that look back one block: smoothing and a repeated limit
// key). What stays per block and in order (the smoothing arithmetic, the
// limit hold, white clearing, blocks that are not uniform) is left to the
// shapes.
//
// The vector planner is compiled for every instruction set Highway targets
// and chosen at the first call for the machine. The scalar planner below is
// the model the vector one follows and finishes each chunk's tail.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tone/kernels/cmyk_kernel_core.h"
#include "tone/kernels/kernel_chunks.h"

namespace cmyk_kernel {

// The plan of a chunk: with the keys, the seed of each block and the nodes
// of its four-node mean.
struct BlockPlan : PlanKeys {
  uint32_t seed[kPlanBlocks + 1];     // the running seed at the block: its rounding bits
  uint32_t node[4][kPlanBlocks + 1];  // node indices of the four-node mean
};

// Uniform block test: for each channel p0 against p3, p1 against p0 and p2,
// within 25, and one tag class; with tag_nodes no tag table pixel.
inline bool UniformBlock(const Pixel (&p)[4], bool tag_nodes) {
  uint32_t apart = static_cast<uint32_t>((p[0].cls ^ p[1].cls) | (p[0].cls ^ p[2].cls) | (p[0].cls ^ p[3].cls));
  for (int ch = 0; ch < 4; ++ch) {
    const int32_t a = static_cast<int32_t>(p[0].s[ch]), b = static_cast<int32_t>(p[1].s[ch]);
    apart |= Apart(a, static_cast<int32_t>(p[3].s[ch]), 25) | Apart(b, a, 25) |
             Apart(b, static_cast<int32_t>(p[2].s[ch]), 25);
  }
  if (tag_nodes) apart |= ((p[0].tag | p[1].tag | p[2].tag | p[3].tag) & kTagTablePixel) != 0 ? 1u : 0u;
  return apart == 0;
}

// Plans blocks begin .. count - 1 one by one.
inline void PlanBlocksScalar(const BlockInputs<4>& in, int begin, int count, bool tag_nodes, const int32_t* curve,
                             PlanNoise& noise, BlockPlan& plan) {
  for (int j = begin; j < count; ++j) {
    const int s = j + 1;
    Pixel p[4];
    for (int q = 0; q < 4; ++q) p[q] = ReadPixel(in, q, j);
    const uint32_t seed = noise.seed;
    const uint32_t offset = noise.NextOffset();
    const uint32_t q23 = (seed >> 23) & 3;
    uint32_t mean[4];
    for (int ch = 0; ch < 4; ++ch) mean[ch] = (p[0].s[ch] + p[1].s[ch] + p[2].s[ch] + p[3].s[ch] + q23) >> 2;
    uint32_t g[4];
    Coordinates(curve, mean, offset >> 2, g);
    for (uint32_t o = 0; o < 4; ++o) {
      plan.node[o][s] = NodeIndex(g[0] + o * kMeanStep, g[1] + o * kMeanStep, g[2] + o * kMeanStep, g[3] + o * kMeanStep);
    }
    plan.seed[s] = seed;
    plan.offset[s] = offset;
    plan.key_a[s] = PackKey(p[0].s);
    plan.key_mean[s] = PackKey(mean);
    plan.flags[s] = (UniformBlock(p, tag_nodes) ? kPlanUniform : 0) | (p[0].cls != 0 ? kPlanClass : 0);
    plan.flags[s] |= LookBackFlags<4>(plan, s);
  }
}

// Plans blocks 0 .. count - 1 (count <= kPlanBlocks) with the planner of the
// machine. tag_nodes: a block with a tag table pixel is not uniform.
void PlanBlocks(const BlockInputs<4>& in, int count, bool tag_nodes, const int32_t* curve, PlanNoise& noise,
                BlockPlan& plan);

// Fetches the first and the last node of the four-node mean of block j
// into the cache.
constexpr int kPrefetchAhead = 8;
template <int N>
inline void PrefetchMean(const BlockPlan& plan, const Tables& tables, int j) {
  const int s = j + 1;
  const uint32_t* nodes = tables.nodes[(plan.flags[s] & kPlanClass) != 0 ? 1 : 0];
  __builtin_prefetch(nodes + static_cast<size_t>(plan.node[0][s]) * Inks<N>::kWords);
  __builtin_prefetch(nodes + static_cast<size_t>(plan.node[3][s]) * Inks<N>::kWords);
}

// What the plan says of uniform block j.
template <int N>
struct PlannedMean {
  const uint32_t* node[4];  // in the table of the block's class
  int32_t cls;
  uint32_t mean[4];
  uint32_t seed;

  PlannedMean(const BlockPlan& plan, const Tables& tables, int j) {
    const int s = j + 1;
    cls = (plan.flags[s] & kPlanClass) != 0 ? 1 : 0;
    for (int o = 0; o < 4; ++o) node[o] = tables.nodes[cls] + static_cast<size_t>(plan.node[o][s]) * Inks<N>::kWords;
    for (int ch = 0; ch < 4; ++ch) mean[ch] = KeyChannel(plan.key_mean[s], ch);
    seed = plan.seed[s];
  }
  // The rounding of the four-node mean and of the smoothing.
  uint32_t MeanRound() const { return (seed >> 21) & 3; }
  uint32_t SmoothRound() const { return (seed >> 20) & 1; }
  // The means are all 0: paper white, but for the tag.
  bool MeansZero() const { return (mean[0] | mean[1] | mean[2] | mean[3]) == 0; }
};

}  // namespace cmyk_kernel
