// The chunk machinery of the RGB kernel shapes: a chunk's input columns
// copied by their layout; the plan of every block, made for the whole chunk
// so it vectorises (uniform block test, block mean, dither offset, node
// indices of the two-node lookup, and the decisions that look back one
// block: smoothing and a repeated limit key); and the writer of the chunk's
// uniform results. What stays per block and in order (the smoothing
// arithmetic, the limit hold, W-print transforms, blocks that are not
// uniform) is left to the shapes.
//
// The vector code is compiled for every instruction set Highway targets and
// chosen at the first call for the machine. The scalar planner below is the
// model the vector one follows and finishes each chunk's tail.
// KOLO_NOSIMD=1 in the environment (read once; a test switch) makes every
// step take the scalar code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tone/kernels/rgb_kernel_core.h"

namespace rgb_kernel {

// Blocks per chunk.
constexpr int kPlanBlocks = 64;

// The input columns of a chunk's blocks: block j is columns 2j (pixels a
// and c) and 2j + 1 (b and d) of rows 0 and 1; a vertical pair has one input
// column twice.
struct BlockInputs {
  uint8_t rgb[2][3][2 * kPlanBlocks];  // [row][r, g, b][column]
  uint8_t tag[2][2 * kPlanBlocks];     // [row][column]

  // Pixel a, b, c or d (0 to 3) of block j.
  Pixel Read(int pixel, int j) const {
    const int row = pixel >> 1;
    const int column = 2 * j + (pixel & 1);
    Pixel p;
    p.r = rgb[row][0][column];
    p.g = rgb[row][1][column];
    p.b = rgb[row][2][column];
    p.tag = tag[row][column];
    p.cls = TagClass(p.tag);
    return p;
  }
};

// Columns 0 .. count - 1 of 8-bit samples of three interleaved channels:
// position o of each pixel into to[o].
void DeinterleaveColumns(const uint8_t* from, int count, uint8_t* const* to);
// to[q x times + i] = from[q] for q < count, i < times (1, 2, 4 or 8).
void RepeatColumns(const uint8_t* from, int count, int times, uint8_t* to);

// How a call's rows lie in memory, seen once per call: the copy of a run of
// input columns into a chunk depends on it.
template <int kRows>
class ColumnReader {
 public:
  explicit ColumnReader(const InputRows<kRows>& rows) : planar_(rows.Step() == 1) {
    for (int r = 0; r < kRows; ++r) {
      // The planes may be separate blocks, so they are compared as addresses.
      uintptr_t at[3];
      for (int ch = 0; ch < 3; ++ch) at[ch] = reinterpret_cast<uintptr_t>(rows.Here(r, ch));
      const uintptr_t lowest = at[0] < at[1] ? (at[0] < at[2] ? at[0] : at[2]) : (at[1] < at[2] ? at[1] : at[2]);
      interleaved_[r] = rows.Step() == 3;
      bool seen[3] = {false, false, false};
      for (int ch = 0; ch < 3 && interleaved_[r]; ++ch) {
        const uintptr_t position = at[ch] - lowest;
        if (position > 2 || seen[position]) {
          interleaved_[r] = false;
        } else {
          seen[position] = true;
          channel_at_[r][position] = ch;
        }
      }
    }
  }

  // Input columns 0 .. count - 1 from the input position into columns
  // first .. first + count - 1 of rows 0 .. kRows - 1 of the chunk.
  void Read(const InputRows<kRows>& rows, BlockInputs& to, int first, int count) const {
    const ptrdiff_t step = rows.Step();
    const ptrdiff_t tag_step = rows.TagStep();
    for (int r = 0; r < kRows; ++r) {
      if (interleaved_[r]) {
        uint8_t* planes[3];
        for (int o = 0; o < 3; ++o) planes[o] = to.rgb[r][channel_at_[r][o]] + first;
        DeinterleaveColumns(rows.Here(r, channel_at_[r][0]), count, planes);
      } else {
        for (int ch = 0; ch < 3; ++ch) {
          const uint8_t* from = rows.Here(r, ch);
          uint8_t* column = to.rgb[r][ch] + first;
          if (planar_) {
            std::memcpy(column, from, static_cast<size_t>(count));
          } else {
            for (int q = 0; q < count; ++q) column[q] = from[q * step];
          }
        }
      }
      const uint8_t* from = rows.TagsHere(r);
      uint8_t* column = to.tag[r] + first;
      if (tag_step == 1) {
        std::memcpy(column, from, static_cast<size_t>(count));
      } else if (tag_step == 0) {
        std::memset(column, *from, static_cast<size_t>(count));
      } else {
        for (int q = 0; q < count; ++q) column[q] = from[q * tag_step];
      }
    }
  }

  // count input columns, each times times, into the chunk from column first
  // on, the input position moved past them; staging holds them in between.
  // With one input row, the chunk's row 1 is a copy of row 0.
  void ReadRepeated(InputRows<kRows>& rows, BlockInputs& staging, BlockInputs& to, int first, int count,
                    int times) const {
    if (times == 1) {
      Read(rows, to, first, count);
    } else {
      Read(rows, staging, 0, count);
      for (int r = 0; r < kRows; ++r) {
        for (int ch = 0; ch < 3; ++ch) RepeatColumns(staging.rgb[r][ch], count, times, to.rgb[r][ch] + first);
        RepeatColumns(staging.tag[r], count, times, to.tag[r] + first);
      }
    }
    rows.Advance(count);
    if constexpr (kRows == 1) {
      const size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(times);
      for (int ch = 0; ch < 3; ++ch) std::memcpy(to.rgb[1][ch] + first, to.rgb[0][ch] + first, bytes);
      std::memcpy(to.tag[1] + first, to.tag[0] + first, bytes);
    }
  }

 private:
  bool planar_;  // one byte between neighbouring samples
  // 8-bit interleaved samples of three channels: at position o of a pixel,
  // channel channel_at_[r][o].
  bool interleaved_[kRows];
  int channel_at_[kRows][3];
};

// Plan flags of a block.
constexpr uint32_t kPlanUniform = 1;    // looked up as a whole
constexpr uint32_t kPlanClass = 2;      // a's tag class is 1
constexpr uint32_t kPlanRound22 = 4;    // rounding bit of the two-node mean
constexpr uint32_t kPlanRound20 = 8;    // rounding bit of the smoothing
constexpr uint32_t kPlanSmooth = 16;    // smoothed against the block before
constexpr uint32_t kPlanSameA = 32;     // mean and class equal the last uniform block's a
constexpr uint32_t kPlanSameMean = 64;  // mean and class equal the last uniform block's

// A block's colour and class in one word: r | g << 8 | b << 16 | class << 24.
inline uint32_t PackKey(uint32_t r, uint32_t g, uint32_t b, uint32_t cls) {
  return r | (g << 8) | (b << 16) | (cls << 24);
}
inline int32_t KeyChannel(uint32_t key, int ch) { return static_cast<int32_t>((key >> (8 * ch)) & 0xFF); }

// The plan of a chunk. Slot 0 holds the block before the chunk (the last one
// of the chunk before, or no uniform block at the start of a call), block j
// slot j + 1.
struct BlockPlan {
  uint32_t flags[kPlanBlocks + 1];
  uint32_t offset[kPlanBlocks + 1];  // dither offset, 0..254
  uint32_t first[kPlanBlocks + 1];   // node indices of the two-node lookup
  uint32_t second[kPlanBlocks + 1];
  uint32_t key_a[kPlanBlocks + 1];     // PackKey of pixel a
  uint32_t key_mean[kPlanBlocks + 1];  // PackKey of the block mean, a's class

  BlockPlan() { flags[0] = key_a[0] = key_mean[0] = 0; }
  // The last of n blocks becomes the block before the next chunk.
  void CarryLast(int n) {
    flags[0] = flags[n];
    key_a[0] = key_a[n];
    key_mean[0] = key_mean[n];
  }
};

// The noise between chunks: the seed of the next block, the seed the kept
// dither byte came from, and whether the next block is the second of a pair
// of steps (its offset the complement of the kept byte).
struct PlanNoise {
  uint32_t seed;
  uint32_t kept_seed;
  uint32_t second;

  PlanNoise(uint32_t noise, uint32_t second_first) : seed(noise), kept_seed(noise), second(second_first) {}
};

// The smoothing test of a against the a of the block before.
inline bool KeysSmooth(uint32_t key, uint32_t before) {
  const uint32_t apart =
      Apart(KeyChannel(key, 0), KeyChannel(before, 0), 8) | Apart(KeyChannel(key, 1), KeyChannel(before, 1), 8) |
      Apart(KeyChannel(key, 2), KeyChannel(before, 2), 20) | static_cast<uint32_t>((key >> 24) != (before >> 24));
  return apart == 0;
}

// The flags that look back at the block before slot s.
inline uint32_t LookBackFlags(const BlockPlan& plan, int s) {
  if ((plan.flags[s - 1] & kPlanUniform) == 0) return 0;
  return (KeysSmooth(plan.key_a[s], plan.key_a[s - 1]) ? kPlanSmooth : 0) |
         (plan.key_mean[s] == plan.key_a[s - 1] ? kPlanSameA : 0) |
         (plan.key_mean[s] == plan.key_mean[s - 1] ? kPlanSameMean : 0);
}

// Plans blocks begin .. count - 1 one by one. tag_nodes: a block with a tag
// table pixel is not uniform.
inline void PlanBlocksScalar(const BlockInputs& in, int begin, int count, bool tag_nodes, const int32_t* curve,
                             PlanNoise& noise, BlockPlan& plan) {
  for (int j = begin; j < count; ++j) {
    const int s = j + 1;
    const Pixel a = in.Read(0, j), b = in.Read(1, j), c = in.Read(2, j), d = in.Read(3, j);
    const uint32_t seed = noise.seed;
    if (noise.second == 0) noise.kept_seed = seed;
    const uint32_t kept = (noise.kept_seed >> 24) & 0xFE;
    const uint32_t offset = noise.second != 0 ? kept ^ 0x80 : kept;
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
                    (((seed >> 22) & 1) != 0 ? kPlanRound22 : 0) | (((seed >> 20) & 1) != 0 ? kPlanRound20 : 0) |
                    LookBackFlags(plan, s);
    noise.seed = seed * 69069u + 62003u;
    noise.second ^= 1;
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
    for (int ch = 0; ch < 3; ++ch) mean[ch] = KeyChannel(plan.key_mean[s], ch);
    round22 = (flags & kPlanRound22) != 0 ? 1 : 0;
    round20 = (flags & kPlanRound20) != 0 ? 1 : 0;
  }
};

// The results of a chunk: the lanes of each uniform block (lane l of block j
// at [l][j], two inks in 16-bit halves) and the blocks left to convert pixel
// by pixel once the lanes are written.
template <int N>
struct ChunkResults {
  uint32_t lanes[Inks<N>::kLanes][kPlanBlocks];
  int deferred[kPlanBlocks];
  int deferred_count = 0;

  void Set(int j, const uint32_t* values) {
    for (int l = 0; l < Inks<N>::kLanes; ++l) lanes[l][j] = values[l];
  }
  // Block j is converted later; its lanes are written over then.
  void Defer(int j) {
    for (int l = 0; l < Inks<N>::kLanes; ++l) lanes[l][j] = 0;
    deferred[deferred_count++] = j;
  }
};

// Plans blocks 0 .. count - 1 (count <= kPlanBlocks) with the planner of the
// machine.
void PlanBlocks(const BlockInputs& in, int count, bool tag_nodes, const int32_t* curve, PlanNoise& noise,
                BlockPlan& plan);

}  // namespace rgb_kernel

namespace rgb_kernel {

// Ink k of block j's lanes (lanes[k / 2][j]) into the cells of block j in
// each of the lines[k + inks x l]: cells (1 or 2) cells from cells x j on,
// for blocks j < count.
void WriteInkCells(uint8_t* const* lines, int line_count, int inks, const uint32_t* lanes, int count, int cells);

// The same from block begin on, one block at a time.
inline void WriteInkCellsScalar(uint8_t* const* lines, int line_count, int inks, const uint32_t* lanes, int begin,
                                int count, int cells) {
  for (int k = 0; k < inks; ++k) {
    const uint32_t* lane = lanes + static_cast<size_t>(k >> 1) * kPlanBlocks;
    for (int j = begin; j < count; ++j) {
      const uint32_t value = (lane[j] >> ((k & 1) * 16)) & 0xFF;
      for (int l = 0; l < line_count; ++l) {
        uint8_t* cell = lines[l * inks + k] + cells * j;
        if (cells == 2) {
          StoreTwin(cell, value);
        } else {
          *cell = static_cast<uint8_t>(value);
        }
      }
    }
  }
}

// The same, one column at a time, from column first on.
inline void DeinterleaveScalar(const uint8_t* from, int first, int count, uint8_t* const* to) {
  for (int q = first; q < count; ++q) {
    for (int o = 0; o < 3; ++o) to[o][q] = from[3 * q + o];
  }
}
inline void RepeatScalar(const uint8_t* from, int first, int count, int times, uint8_t* to) {
  for (int q = first; q < count; ++q) {
    for (int i = 0; i < times; ++i) to[q * times + i] = from[q];
  }
}

}  // namespace rgb_kernel
