// The per-pixel core of the CMYK kernel shapes: pixels of four channels, the
// node index of the 32-node grid, the four-node mean, the two-node lookup,
// the limit re-lookup and white clearing. Private to tone/kernels/.
//
// A grid coordinate is a curve value (node << 8 | fraction) plus a dither
// or re-lookup offset; a lookup at coordinate g also reads the nodes at
// g + 64, + 128 and + 192 (four-node mean) or at g + 128 (two-node lookup)
// on every axis at once, and never leaves node 31, since the curve ends at
// 31 << 8 and the offsets stay below 64.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "tone/kernels/cmyk_kernels.h"
#include "tone/kernels/kernel_chunks.h"

namespace cmyk_kernel {

using namespace kernel_chunks;

// Tag bits that keep a paper-white colour from clearing.
constexpr uint32_t kWhiteExempt = 0x14;
// The node offsets of the four-node mean along all four axes.
constexpr uint32_t kMeanStep = 64;

// Five bits per axis, cyan outermost.
inline uint32_t NodeIndex(uint32_t c, uint32_t m, uint32_t y, uint32_t k) {
  return ((c >> 8) << 15) | ((m >> 8) << 10) | ((y >> 8) << 5) | (k >> 8);
}

// C, M, Y and K in one word, from the low byte up.
inline uint32_t PackKey(const uint32_t s[4]) {
  return s[0] | (s[1] << 8) | (s[2] << 16) | (s[3] << 24);
}

struct Pixel {
  uint32_t s[4];  // C, M, Y, K
  uint32_t tag;
  int32_t cls;

  bool White() const { return (s[0] | s[1] | s[2] | s[3]) == 0 && (tag & kWhiteExempt) == 0; }
};

// Pixel p (0 to 3) of block j of a chunk.
inline Pixel ReadPixel(const BlockInputs<4>& in, int p, int j) {
  Pixel px;
  for (int ch = 0; ch < 4; ++ch) px.s[ch] = in.Sample(p, ch, j);
  px.tag = in.Tag(p, j);
  px.cls = TagClass(px.tag);
  return px;
}

// The nodes at coordinates g plus `offset` on every axis.
template <int N>
inline const uint32_t* NodeAt(const uint32_t* nodes, const uint32_t g[4], uint32_t offset) {
  const uint32_t index = NodeIndex(g[0] + offset, g[1] + offset, g[2] + offset, g[3] + offset);
  return nodes + static_cast<size_t>(index) * Inks<N>::kWords;
}

// Per lane: the four nodes summed with round, divided by four.
template <int N>
inline void FourNodeMean(const uint32_t* const node[4], uint32_t round, uint32_t* lanes) {
  const uint32_t rounding = round * 0x10001u;
  for (int w = 0; w < Inks<N>::kWords; ++w) {
    // The lane of the even bytes, and that of the odd bytes from the whole
    // words' sum less the even bytes.
    const uint32_t a = node[0][w], b = node[1][w], c = node[2][w], d = node[3][w];
    const uint32_t even = (a & kNodeLaneMask) + (b & kNodeLaneMask) + (c & kNodeLaneMask) + (d & kNodeLaneMask);
    const uint64_t whole = uint64_t{a} + b + c + d;
    lanes[2 * w] = ((even + rounding) >> 2) & kNodeLaneMask;
    if (2 * w + 1 < Inks<N>::kLanes) {
      const uint32_t odd = static_cast<uint32_t>((whole - even) >> 8);
      lanes[2 * w + 1] = ((odd + rounding) >> 2) & kNodeLaneMask;
    }
  }
}

// The coordinates of samples s: curve values plus offset.
inline void Coordinates(const int32_t* curve, const uint32_t s[4], uint32_t offset, uint32_t g[4]) {
  for (int ch = 0; ch < 4; ++ch) g[ch] = static_cast<uint32_t>(curve[s[ch]]) + offset;
}

// The per-pixel lookup of a block that is not looked up as a whole: the
// nodes at g and half a node further, averaged with the rounding bit.
template <int N>
inline void TwoNodeLookup(const uint32_t* nodes, const uint32_t g[4], uint32_t round, uint32_t* lanes) {
  const uint32_t* first = NodeAt<N>(nodes, g, 0);
  const uint32_t* second = NodeAt<N>(nodes, g, 2 * kMeanStep);
  const uint32_t rounding = round * 0x10001u;
  for (int v = 0; v < Inks<N>::kLanes; ++v) {
    lanes[v] = ((NodeLane(first, v) + NodeLane(second, v) + rounding) >> 1) & kNodeLaneMask;
  }
}

// The node's inks as lanes.
template <int N>
inline void NodeLanes(const uint32_t* node, uint32_t* lanes) {
  for (int v = 0; v < Inks<N>::kLanes; ++v) lanes[v] = NodeLane(node, v);
}

// The CMYK limit step: the offset falls from 64 by two bits before every
// re-lookup, so the re-lookups of a call use 16, 4, 1 and then 0.
using CmykLimitStep = LimitStep<64, 2>;

// The re-lookup of means s in class cls: the undithered four-node mean at the
// curve points plus the offset; its inks 0 and 2.
template <int N>
inline void ReLookup(const Tables& tables, int32_t cls, const uint32_t s[4], uint32_t offset, uint32_t* ink0,
                     uint32_t* ink2) {
  uint32_t g[4];
  Coordinates(tables.curve, s, offset, g);
  uint32_t word0[2] = {0, 0};  // lanes of inks 0, 1 and of inks 2, 3
  for (uint32_t o = 0; o < 4; ++o) {
    const uint32_t word = NodeAt<N>(tables.nodes[cls], g, o * kMeanStep)[0];
    word0[0] += word & kNodeLaneMask;
    word0[1] += (word >> 8) & kNodeLaneMask;
  }
  *ink0 = (word0[0] >> 2) & 0xFF;
  *ink2 = (word0[1] >> 2) & 0xFF;
}

// White clearing of one call: ink ch of a paper-white colour becomes 0.
template <int N>
class WhiteClear {
 public:
  // ch: the line buffer's white-clear ink; -1, or any index that is not one
  // of the N inks, clears nothing.
  explicit WhiteClear(int32_t ch)
      : on_(ch >= 0 && ch < N), lane_(on_ ? ch >> 1 : 0), keep_(~(0xFFu << ((ch & 1) * 16))) {}
  // Clears ink ch of lanes when the colour under test is white.
  void Apply(bool white, uint32_t* lanes) const {
    if (on_ && white) lanes[lane_] &= keep_;
  }

 private:
  bool on_;
  int lane_;
  uint32_t keep_;
};

template <class Option>
using LimitOf = std::conditional_t<Option::kLimit, CmykLimitStep, NoStep>;
template <class Option, int N>
using WhiteClearOf = std::conditional_t<Option::kWhiteClear, WhiteClear<N>, NoStep>;

// What the callers guarantee, checked in debug builds: a valid LUT pair whose
// input curve stays within the grid, a start of 0 or more, a sample type
// of 1 or 2.
inline void AssertCall(const LUT_PAIR* luts, int32_t sample_type, int32_t x0) {
  assert(luts != nullptr && luts->lut[0] != nullptr && luts->lut[1] != nullptr);
  assert(luts->lut[0]->input_curve[255] <= ((kCmykGridNodes - 1) << 8));
  assert(sample_type == 1 || sample_type == 2);
  assert(x0 >= 0);
  (void)luts;
  (void)sample_type;
  (void)x0;
}

}  // namespace cmyk_kernel
