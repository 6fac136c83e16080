// What the kernel shapes of both input models share, whatever the number of
// input channels (3 for RGB, 4 for CMYK): reading the input rows, the output
// lines, the packed node inks and their two-ink lanes, the smoothing memory,
// the limit hold, and the chunk machinery (a chunk's input columns copied by
// their layout, its results, the vector writer of its cells) with the chunk
// loops of the block and half-width shapes. Private to tone/kernels/.
//
// A lane holds two inks in 16-bit halves: lane j carries ink 2j in bits 0-7
// and ink 2j + 1 in bits 16-23. A packed node word masked with 0x00FF00FF is
// the lane of its inks 0 and 1, the word shifted right by 8 and masked the
// lane of its inks 2 and 3, so two inks are averaged in one operation.
//
// The vector code (kernel_chunks.cpp and the planners) is compiled for every
// instruction set Highway targets and chosen at the first call for the
// machine; the switch of common/vector_code.h (KOLO_NOSIMD) makes every step
// take the scalar code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tone/kernels/kernel_services.h"
#include "tone/kernels/kernel_types.h"
#include "tone/kernels/line_buf.h"

namespace kernel_chunks {

// Blocks per chunk.
constexpr int kPlanBlocks = 128;

// The tag bit of a pixel whose inks come from the tag node table.
constexpr uint32_t kTagTablePixel = 0x04;

template <int N>
struct Inks {
  static constexpr int kWords = NodeWordCount(N);  // node stride
  static constexpr int kLanes = (N + 1) / 2;
};

// Tag class: 1 when the tag's low two bits are 01.
inline int32_t TagClass(uint32_t tag) {
  return (tag & 3) == 1 ? 1 : 0;
}

inline uint32_t NodeInk(const uint32_t* node, int k) {
  return (node[k >> 2] >> NodeInkShift(k)) & 0xFF;
}

inline uint32_t NodeLane(const uint32_t* node, int j) {
  return (node[j >> 1] >> ((j & 1) * 8)) & kNodeLaneMask;
}

// Ink k of lanes.
inline uint32_t LaneInk(const uint32_t* lanes, int k) {
  return (lanes[k >> 1] >> ((k & 1) * 16)) & 0xFF;
}

// Cells x and x + 1 of a line get one value, or two values.
inline void StoreTwin(uint8_t* cell, uint32_t value) {
  const uint16_t both = static_cast<uint16_t>(value * 0x0101);
  std::memcpy(cell, &both, 2);
}
inline void StorePair(uint8_t* cell, uint32_t first, uint32_t second) {
  const uint16_t both = static_cast<uint16_t>(first | (second << 8));
  std::memcpy(cell, &both, 2);
}

// 1 when p and q lie more than limit apart; no branch, since the kernels
// test many pairs per pixel.
inline uint32_t Apart(int32_t p, int32_t q, int32_t limit) {
  return static_cast<uint32_t>(p - q + limit) > static_cast<uint32_t>(2 * limit) ? 1u : 0u;
}

// The rows a kernel reads: fixed plane and tag pointers and one running
// offset, handed back to the caller's pointer arrays at the end of the call.
template <int kRows, int kChannels>
class InputRows {
 public:
  // Starts skip pixels in.
  InputRows(const uint8_t*** rows, int32_t sample_type, int32_t input_step, const uint8_t** tag_rows,
            int32_t tag_step, int32_t skip)
      : rows_(rows),
        tag_rows_(tag_rows),
        step_(static_cast<ptrdiff_t>(input_step) * sample_type),
        tag_step_(tag_step) {
    for (int r = 0; r < kRows; ++r) {
      // A 16-bit sample is read by its high byte, so the pointer rests there.
      for (int ch = 0; ch < kChannels; ++ch) sample_[r][ch] = (*rows)[r * kChannels + ch] + (sample_type - 1);
      tag_[r] = tag_rows[r];
    }
    high_ = sample_type - 1;
    Advance(skip);
  }
  ~InputRows() {
    for (int r = 0; r < kRows; ++r) {
      for (int ch = 0; ch < kChannels; ++ch) (*rows_)[r * kChannels + ch] = sample_[r][ch] - high_ + at_;
      tag_rows_[r] = tag_[r] + tag_at_;
    }
  }
  InputRows(const InputRows&) = delete;
  InputRows& operator=(const InputRows&) = delete;

  void Advance(ptrdiff_t pixels) {
    at_ += pixels * step_;
    tag_at_ += pixels * tag_step_;
  }
  // Channel ch and the tags of row r at the current position, and the bytes
  // between neighbouring pixels of each.
  const uint8_t* Here(int r, int ch) const { return sample_[r][ch] + at_; }
  const uint8_t* TagsHere(int r) const { return tag_[r] + tag_at_; }
  ptrdiff_t Step() const { return step_; }
  ptrdiff_t TagStep() const { return tag_step_; }

 private:
  const uint8_t*** rows_;
  const uint8_t** tag_rows_;
  const uint8_t* sample_[kRows][kChannels];
  const uint8_t* tag_[kRows];
  ptrdiff_t step_;
  ptrdiff_t tag_step_;
  ptrdiff_t at_ = 0;
  ptrdiff_t tag_at_ = 0;
  int32_t high_;
};

// The ink lines of one output line and, when the buffer has tag lines, its
// tag line.
template <int N>
struct OutputLine {
  uint8_t* ink[N];
  uint8_t* tag;

  void Fetch(QCE_LINE_BUF* buffer, int32_t line) {
    for (int k = 0; k < N; ++k) ink[k] = LineBuf_GetLine8(buffer, k, line);
    tag = LineBuf_GetTagLine(buffer, line);
  }
  // Cells x and x + 1 from two nodes' inks.
  void WritePair(int32_t x, const uint32_t* first, const uint32_t* second) const {
    for (int k = 0; k < N; ++k) StorePair(ink[k] + x, NodeInk(first, k), NodeInk(second, k));
  }
  // The same, masked by keep (node words).
  void WritePair(int32_t x, const uint32_t* first, const uint32_t* second, const uint32_t* keep) const {
    for (int k = 0; k < N; ++k) {
      StorePair(ink[k] + x, NodeInk(first, k) & NodeInk(keep, k), NodeInk(second, k) & NodeInk(keep, k));
    }
  }
};

// Output lines 0 .. kLines - 1 (one or two); tags are written only when all
// their tag lines exist.
template <int N, int kLines = 2>
struct OutputPair {
  OutputLine<N> line[kLines];
  bool tags = true;

  explicit OutputPair(QCE_LINE_BUF* buffer) {
    for (int l = 0; l < kLines; ++l) {
      line[l].Fetch(buffer, l);
      tags = tags && line[l].tag != nullptr;
    }
  }
  // The ink lines from cell x on: line l's ink k at l x N + k.
  void InkLinesFrom(int32_t x, uint8_t** lines) const {
    for (int l = 0; l < kLines; ++l) {
      for (int k = 0; k < N; ++k) lines[l * N + k] = line[l].ink[k] + x;
    }
  }
};

// The tables of one call: the class-0 input curve, a node table per class.
struct Tables {
  const int32_t* curve;
  const uint32_t* nodes[2];

  explicit Tables(const LUT_PAIR* luts)
      : curve(luts->lut[0]->input_curve), nodes{luts->lut[0]->nodes, luts->lut[1]->nodes} {}
};

// The pixel smoothing memory: the result of the last output pair. Whether a
// pair is smoothed is decided by the block planner.
template <int N>
struct History {
  uint32_t result[Inks<N>::kLanes] = {};

  // Smooths the lanes when decided, then keeps them as the previous result.
  void Apply(bool smooth, uint32_t* lanes, uint32_t round) {
    const uint32_t rounding = round * 0x10001u;
    const uint32_t keep = smooth ? 0u : ~0u;
    for (int j = 0; j < Inks<N>::kLanes; ++j) {
      const uint32_t smoothed = ((lanes[j] + result[j] + rounding) >> 1) & kNodeLaneMask;
      lanes[j] = (lanes[j] & keep) | (smoothed & ~keep);
      result[j] = lanes[j];
    }
  }
};

// The limit step: inks 0 and 2 of a result that lie in 1 .. their class's
// limit are replaced by those of an undithered re-lookup at an offset that
// starts at kStartOffset and shrinks by kShift bits before every re-lookup
// of the call; the replacement is held while key and class repeat.
template <int32_t kStartOffset, int kShift>
class LimitStep {
 public:
  explicit LimitStep(const LUT_PAIR* luts) {
    for (int c = 0; c < 2; ++c) {
      limit_[c][0] = static_cast<uint32_t>(luts->lut[c]->limit[0]);
      limit_[c][1] = static_cast<uint32_t>(luts->lut[c]->limit[2]);
    }
  }

  // lanes: the result of class cls; same_key: its key and class equal the
  // previous ones; relookup(offset, &ink0, &ink2) looks up again.
  template <class ReLookup>
  void Apply(uint32_t* lanes, int32_t cls, bool same_key, ReLookup&& relookup) {
    const uint32_t v0 = lanes[0] & 0xFF;
    const uint32_t v2 = lanes[1] & 0xFF;
    const bool f0 = v0 != 0 && v0 <= limit_[cls][0];
    const bool f2 = v2 != 0 && v2 <= limit_[cls][1];
    if (!f0 && !f2) {
      hold_ = false;
      return;
    }
    if (!hold_ || !same_key) {
      offset_ >>= kShift;
      relookup(static_cast<uint32_t>(offset_), &held0_, &held2_);
      hold_ = true;
    }
    if (f0) lanes[0] = (lanes[0] & 0x00FF0000) | held0_;
    if (f2) lanes[1] = (lanes[1] & 0x00FF0000) | held2_;
  }
  // After a block that was not looked up as a whole.
  void Release() { hold_ = false; }

 private:
  uint32_t limit_[2][2];  // [class][ink 0, ink 2]
  int32_t offset_ = kStartOffset;
  bool hold_ = false;
  uint32_t held0_ = 0;
  uint32_t held2_ = 0;
};

// Stands in for a step an option does not have.
struct NoStep {
  template <class... Args>
  explicit NoStep(Args&&...) {}
};

// ---- Chunks ----------------------------------------------------------------

// Copies bytes of a chunk's columns; a whole chunk's at a size known here,
// which compiles to a few vector moves.
inline void CopyColumns(uint8_t* to, const uint8_t* from, int bytes) {
  if (bytes == 2 * kPlanBlocks) {
    std::memcpy(to, from, 2 * kPlanBlocks);
  } else {
    std::memcpy(to, from, static_cast<size_t>(bytes));
  }
}

// The input columns of a chunk's blocks: block j is columns 2j (pixels p0
// and p2) and 2j + 1 (p1 and p3) of rows 0 and 1; a vertical pair has one
// input column twice.
template <int kChannels>
struct BlockInputs {
  uint8_t sample[2][kChannels][2 * kPlanBlocks];  // [row][channel][column]
  uint8_t tag[2][2 * kPlanBlocks];                // [row][column]

  // Channel ch and the tag of pixel p (0 to 3) of block j.
  uint32_t Sample(int p, int ch, int j) const { return sample[p >> 1][ch][2 * j + (p & 1)]; }
  uint32_t Tag(int p, int j) const { return tag[p >> 1][2 * j + (p & 1)]; }
};

// Columns 0 .. count - 1 of 8-bit samples of `channels` (3 or 4) interleaved
// channels: position o of each pixel into to[o].
void DeinterleaveColumns(const uint8_t* from, int count, int channels, uint8_t* const* to);
// to[q x times + i] = from[q] for q < count, i < times (1, 2, 4 or 8).
void RepeatColumns(const uint8_t* from, int count, int times, uint8_t* to);

// How a call's rows lie in memory, seen once per call: the copy of a run of
// input columns into a chunk depends on it.
template <int kRows, int kChannels>
class ColumnReader {
 public:
  explicit ColumnReader(const InputRows<kRows, kChannels>& rows) : planar_(rows.Step() == 1) {
    for (int r = 0; r < kRows; ++r) {
      // The planes may be separate blocks, so they are compared as addresses.
      uintptr_t at[kChannels];
      uintptr_t lowest = UINTPTR_MAX;
      for (int ch = 0; ch < kChannels; ++ch) {
        at[ch] = reinterpret_cast<uintptr_t>(rows.Here(r, ch));
        lowest = at[ch] < lowest ? at[ch] : lowest;
      }
      interleaved_[r] = rows.Step() == kChannels;
      bool seen[kChannels] = {};
      for (int ch = 0; ch < kChannels && interleaved_[r]; ++ch) {
        const uintptr_t position = at[ch] - lowest;
        if (position >= kChannels || seen[position]) {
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
  void Read(const InputRows<kRows, kChannels>& rows, BlockInputs<kChannels>& to, int first, int count) const {
    const ptrdiff_t step = rows.Step();
    const ptrdiff_t tag_step = rows.TagStep();
    for (int r = 0; r < kRows; ++r) {
      if (interleaved_[r]) {
        uint8_t* planes[kChannels];
        for (int o = 0; o < kChannels; ++o) planes[o] = to.sample[r][channel_at_[r][o]] + first;
        DeinterleaveColumns(rows.Here(r, channel_at_[r][0]), count, kChannels, planes);
      } else {
        for (int ch = 0; ch < kChannels; ++ch) {
          const uint8_t* from = rows.Here(r, ch);
          uint8_t* column = to.sample[r][ch] + first;
          if (planar_) {
            CopyColumns(column, from, count);
          } else {
            for (int q = 0; q < count; ++q) column[q] = from[q * step];
          }
        }
      }
      const uint8_t* from = rows.TagsHere(r);
      uint8_t* column = to.tag[r] + first;
      if (tag_step == 1) {
        CopyColumns(column, from, count);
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
  void ReadRepeated(InputRows<kRows, kChannels>& rows, BlockInputs<kChannels>& staging, BlockInputs<kChannels>& to,
                    int first, int count, int times) const {
    if (times == 1) {
      Read(rows, to, first, count);
    } else {
      Read(rows, staging, 0, count);
      for (int r = 0; r < kRows; ++r) {
        for (int ch = 0; ch < kChannels; ++ch) {
          RepeatColumns(staging.sample[r][ch], count, times, to.sample[r][ch] + first);
        }
        RepeatColumns(staging.tag[r], count, times, to.tag[r] + first);
      }
    }
    rows.Advance(count);
    if constexpr (kRows == 1) {
      const size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(times);
      for (int ch = 0; ch < kChannels; ++ch) std::memcpy(to.sample[1][ch] + first, to.sample[0][ch] + first, bytes);
      std::memcpy(to.tag[1] + first, to.tag[0] + first, bytes);
    }
  }

 private:
  bool planar_;  // one byte between neighbouring samples
  // 8-bit interleaved samples of the channels: at position o of a pixel,
  // channel channel_at_[r][o].
  bool interleaved_[kRows];
  int channel_at_[kRows][kChannels];
};

// The noise between chunks: the seed of the next block, the seed the kept
// dither byte came from, and whether the next block is the second of a pair
// of steps (its offset the complement of the kept byte).
struct PlanNoise {
  uint32_t seed;
  uint32_t kept_seed;
  uint32_t second;

  PlanNoise(uint32_t noise, uint32_t second_first) : seed(noise), kept_seed(noise), second(second_first) {}

  // The dither offset of the next block (0..254, even), then a step.
  uint32_t NextOffset() {
    if (second == 0) kept_seed = seed;
    const uint32_t kept = (kept_seed >> 24) & 0xFE;
    const uint32_t offset = second != 0 ? kept ^ 0x80 : kept;
    seed = seed * 69069u + 62003u;
    second ^= 1;
    return offset;
  }
};

// The noise step's multiplier backwards: 69069 x kNoiseInverse = 1 mod 2^32,
// so the planners can find the seed before a vector's first block.
constexpr uint32_t InverseOf(uint32_t odd) {
  uint32_t inverse = odd;  // right in the lowest 3 bits; each step doubles them
  for (int i = 0; i < 5; ++i) inverse *= 2u - odd * inverse;
  return inverse;
}
constexpr uint32_t kNoiseInverse = InverseOf(69069u);
static_assert(kNoiseInverse * 69069u == 1u, "inverse of the noise multiplier");

// What the plan of a chunk holds for every block in both input models, and
// carries into the next chunk: slot 0 holds the block before the chunk (the
// last one of the chunk before, or no uniform block at the start of a
// call), block j slot j + 1. Each model's plan adds its own lookups.
struct PlanKeys {
  uint32_t flags[kPlanBlocks + 1];
  uint32_t offset[kPlanBlocks + 1];    // dither offset, 0..254
  uint32_t key_a[kPlanBlocks + 1];     // the samples of p0, a byte each
  uint32_t key_mean[kPlanBlocks + 1];  // the block means, likewise

  PlanKeys() { flags[0] = key_a[0] = key_mean[0] = 0; }
  // The last of n blocks becomes the block before the next chunk.
  void CarryLast(int n) {
    flags[0] = flags[n];
    key_a[0] = key_a[n];
    key_mean[0] = key_mean[n];
  }
};

// The plan flags of a block in both input models; a model's own flags take
// the bits from kPlanModelFlags up.
constexpr uint32_t kPlanUniform = 1;    // looked up as a whole
constexpr uint32_t kPlanClass = 2;      // p0's tag class is 1
constexpr uint32_t kPlanSmooth = 4;     // smoothed against the block before
constexpr uint32_t kPlanSameA = 8;      // means and class equal the last uniform block's p0
constexpr uint32_t kPlanSameMean = 16;  // means and class equal the last uniform block's means
constexpr uint32_t kPlanModelFlags = 32;

// Channel ch of a key.
inline uint32_t KeyChannel(uint32_t key, int ch) { return (key >> (8 * ch)) & 0xFF; }

// How far each channel of p0 may lie from the p0 of the block before to be
// smoothed against it: 20 for the third (blue or yellow), 8 for the others.
constexpr int32_t kSmoothLimits[4] = {8, 8, 20, 8};

// The flags of slot s that look back at the block before, for kChannels
// input channels: only a uniform block of the same class counts.
template <int kChannels>
inline uint32_t LookBackFlags(const PlanKeys& plan, int s) {
  const uint32_t before = plan.flags[s - 1];
  if ((before & kPlanUniform) == 0 || ((before ^ plan.flags[s]) & kPlanClass) != 0) return 0;
  uint32_t apart = 0;
  for (int ch = 0; ch < kChannels; ++ch) {
    apart |= Apart(static_cast<int32_t>(KeyChannel(plan.key_a[s], ch)),
                   static_cast<int32_t>(KeyChannel(plan.key_a[s - 1], ch)), kSmoothLimits[ch]);
  }
  return (apart == 0 ? kPlanSmooth : 0) | (plan.key_mean[s] == plan.key_a[s - 1] ? kPlanSameA : 0) |
         (plan.key_mean[s] == plan.key_mean[s - 1] ? kPlanSameMean : 0);
}

// Plans a call's chunks one after the other through plan_blocks(count); the
// last block of each chunk becomes the block before the next.
template <class Plan, class PlanBlocks>
class ChunkPlanner {
 public:
  ChunkPlanner(Plan& plan, PlanBlocks plan_blocks) : plan_(plan), plan_blocks_(plan_blocks) {}
  void operator()(int count) {
    if (planned_ > 0) plan_.CarryLast(planned_);
    plan_blocks_(count);
    planned_ = count;
  }

 private:
  Plan& plan_;
  PlanBlocks plan_blocks_;
  int planned_ = 0;
};

// The output cells start .. end - 1 of input pixels x0 .. x1 - 1 at the
// half-width factor low / high (low in bits 0-15, high in bits 16-31);
// false when the factor has no denominator.
inline bool HalfWidthCells(int32_t factor, int32_t x0, int32_t x1, int32_t* start, int32_t* end) {
  const int32_t high = factor >> 16;
  const int32_t low = factor & 0xFFFF;
  if (high == 0) return false;
  *start = static_cast<int32_t>(static_cast<int64_t>(low) * x0 / high);
  *end = static_cast<int32_t>(static_cast<int64_t>(low) * x1 / high);
  return true;
}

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
inline void DeinterleaveScalar(const uint8_t* from, int first, int count, int channels, uint8_t* const* to) {
  for (int q = first; q < count; ++q) {
    for (int o = 0; o < channels; ++o) to[o][q] = from[channels * q + o];
  }
}
inline void RepeatScalar(const uint8_t* from, int first, int count, int times, uint8_t* to) {
  for (int q = first; q < count; ++q) {
    for (int i = 0; i < times; ++i) to[q * times + i] = from[q];
  }
}

// The chunk loop of the block shape, over output cells x .. end - 1 in pairs
// (blocks): reads a chunk's input columns (two per block with factor 1, an
// odd range ending with a vertical pair that also fills the cell after the
// range; else one column for factor / 2 blocks), plans the chunk, converts
// its blocks in order, writes their cells unless writes is false, and the
// tags.
//   plan(count)           plans blocks 0 .. count - 1 of `blocks`
//   convert(count, results)  blocks 0 .. count - 1 in order, as planned: each
//                         set into results or deferred
//   convert_pixels(j, x)  a deferred block at output cell x, after the
//                         chunk's cells are written
template <int N, int kRows, int kChannels, class Plan, class Convert, class ConvertPixels>
void RunBlockChunks(InputRows<kRows, kChannels>& in, const OutputPair<N, kRows>& out, BlockInputs<kChannels>& blocks,
                    int32_t factor, int32_t x, int32_t end, bool writes, Plan&& plan, Convert&& convert,
                    ConvertPixels&& convert_pixels) {
  const ColumnReader<kRows, kChannels> columns(in);
  BlockInputs<kChannels> staging;
  ChunkResults<N> results;
  while (x < end) {
    const int count = (end - x + 1) / 2 < kPlanBlocks ? (end - x + 1) / 2 : kPlanBlocks;
    if (factor == 1) {
      const int pairs = (end - x) / 2 < count ? (end - x) / 2 : count;
      columns.ReadRepeated(in, staging, blocks, 0, 2 * pairs, 1);
      if (pairs < count) {
        columns.ReadRepeated(in, staging, blocks, 2 * pairs, 1, 2);
        in.Advance(1);
      }
    } else {
      // A chunk ends at the end of a column.
      columns.ReadRepeated(in, staging, blocks, 0, 2 * count / factor, factor);
    }
    plan(count);

    results.deferred_count = 0;
    convert(count, results);
    if (writes) {
      uint8_t* lines[2 * N];
      out.InkLinesFrom(x, lines);
      WriteInkCells(lines, kRows, N, &results.lanes[0][0], count, 2);
      for (int i = 0; i < results.deferred_count; ++i) convert_pixels(results.deferred[i], x + 2 * results.deferred[i]);
    }
    if (out.tags) {
      for (int l = 0; l < kRows; ++l) CopyColumns(out.line[l].tag + x, blocks.tag[l], 2 * count);
    }
    x += 2 * count;
  }
}

// The chunk loop of the half-width shape, over output cells x .. end - 1,
// one per block of two input columns; the tags of each block's p0 and p2
// go to the tag lines. plan, convert and convert_pixels as above.
template <int N, int kChannels, class Plan, class Convert, class ConvertPixels>
void RunHalfWidthChunks(InputRows<2, kChannels>& in, const OutputPair<N, 2>& out, BlockInputs<kChannels>& blocks,
                        int32_t x, int32_t end, Plan&& plan, Convert&& convert, ConvertPixels&& convert_pixels) {
  const ColumnReader<2, kChannels> columns(in);
  ChunkResults<N> results;
  while (x < end) {
    const int count = end - x < kPlanBlocks ? end - x : kPlanBlocks;
    columns.Read(in, blocks, 0, 2 * count);
    in.Advance(2 * count);
    plan(count);

    results.deferred_count = 0;
    convert(count, results);
    uint8_t* lines[2 * N];
    out.InkLinesFrom(x, lines);
    WriteInkCells(lines, 2, N, &results.lanes[0][0], count, 1);
    for (int i = 0; i < results.deferred_count; ++i) convert_pixels(results.deferred[i], x + results.deferred[i]);
    if (out.tags) {
      for (int j = 0; j < count; ++j) {
        out.line[0].tag[x + j] = blocks.tag[0][2 * j];
        out.line[1].tag[x + j] = blocks.tag[1][2 * j];
      }
    }
    x += count;
  }
}

}  // namespace kernel_chunks

// Explicit instantiations of a kernel shape with an option: one member, and
// the members N = 4 to 12.
#define KOLO_KERNEL_MEMBER(Shape, Option, N)                                                                    \
  template void Shape<Option, N>(const LUT_PAIR*, const void*, QCE_LINE_BUF*, uint32_t, int32_t, int32_t, int32_t, \
                                 const uint8_t***, const uint8_t**, int32_t, int32_t, int32_t);
#define KOLO_KERNEL_MEMBERS_4_TO_12(Shape, Option) \
  KOLO_KERNEL_MEMBER(Shape, Option, 4)             \
  KOLO_KERNEL_MEMBER(Shape, Option, 5)             \
  KOLO_KERNEL_MEMBER(Shape, Option, 6)             \
  KOLO_KERNEL_MEMBER(Shape, Option, 7)             \
  KOLO_KERNEL_MEMBER(Shape, Option, 8)             \
  KOLO_KERNEL_MEMBER(Shape, Option, 9)             \
  KOLO_KERNEL_MEMBER(Shape, Option, 10)            \
  KOLO_KERNEL_MEMBER(Shape, Option, 11)            \
  KOLO_KERNEL_MEMBER(Shape, Option, 12)
