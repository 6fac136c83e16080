// The CMYK block shape: two input rows into output lines 0 and 1, one block
// per output pair: 2 x 2 pixels with factor 1, else a vertical pair that
// serves factor / 2 output pairs. A uniform block is looked up once from its
// means by the four-node mean, smoothed against the uniform block before,
// and fills its four cells; any other block is looked up pixel by pixel by
// the two-node lookup (or, with the tag option, a tag table pixel takes
// node K of the tag node table). Blocks are read and planned a chunk at a
// time, then converted in order.
//
// The row shape is the same over one input row and output line 0: each of
// its output pairs is a block of four equal pixels, which is always uniform,
// whose means are the pixel and whose smoothing, limit key and white test
// compare the pixel with the pair before.
//
// Per looked-up colour the steps run in one order: lookup, smoothing, the
// limit re-lookup of inks 0 and 2, white clearing, then the write.
#include "tone/kernels/cmyk_block_plan.h"
#include "tone/kernels/cmyk_kernel_core.h"

using namespace cmyk_kernel;

// kRows input rows into as many output lines.
template <class Option, int N, int kRows>
void CmykBlockShapeOf(const LUT_PAIR* luts, const void* table_arg, QCE_LINE_BUF* buffer, uint32_t noise,
                      int32_t input_step, int32_t sample_type, int32_t factor, const uint8_t*** input_rows,
                      const uint8_t** tag_rows, int32_t tag_step, int32_t x0, int32_t x1) {
  AssertCall(luts, sample_type, x0);
  assert(factor == 1 || factor == 2 || factor == 4 || factor == 8);
  const OutputPair<N, kRows> out(buffer);
  LineBuf_SetRange(buffer, factor * x0, factor * x1);
  // The white-clear ink and the limits are read once, before the pointers
  // move, also for an empty stretch.
  const WhiteClearOf<Option, N> white(LineBuf_GetWhiteClearInk(buffer));
  LimitOf<Option> limit(luts);
  const auto* tag_nodes = static_cast<const TAG_NODE_TABLE*>(table_arg);
  assert(!Option::kTagNodes || tag_nodes != nullptr);

  InputRows<kRows, 4> in(input_rows, sample_type, input_step, tag_rows, tag_step, x0);
  if (x0 >= x1) return;

  const Tables tables(luts);
  History<N> history;
  BlockInputs<4> blocks;
  BlockPlan plan;

  const int32_t x = factor * x0;
  PlanNoise planned(noise, static_cast<uint32_t>(x >> 1) & 1);
  ChunkPlanner plan_chunk(plan, [&](int count) {
    PlanBlocks(blocks, count, Option::kTagNodes, tables.curve, planned, plan);
  });
  // Block j of the chunk, as planned: a uniform block's result into the
  // chunk's lanes; any other block is deferred past the chunk's writes.
  auto convert_uniform = [&](int count, ChunkResults<N>& results) {
    // The smoothing memory and the limit hold stay in registers for the chunk.
    History<N> smoothing = history;
    LimitOf<Option> held = limit;
    for (int j = 0; j < count; ++j) {
      // The nodes lie anywhere in the table: those of a later block are
      // fetched ahead.
      PrefetchMean<N>(plan, tables, j + kPrefetchAhead < count ? j + kPrefetchAhead : count - 1);
      const uint32_t flags = plan.flags[j + 1];
      if ((flags & kPlanUniform) == 0) {
        results.Defer(j);
        if constexpr (Option::kLimit) held.Release();
        continue;
      }
      const PlannedMean<N> at(plan, tables, j);
      uint32_t lanes[Inks<N>::kLanes];
      FourNodeMean<N>(at.node, at.MeanRound(), lanes);
      smoothing.Apply((flags & kPlanSmooth) != 0, lanes, at.SmoothRound());
      if constexpr (Option::kLimit) {
        held.Apply(lanes, at.cls, (flags & kPlanSameA) != 0, [&](uint32_t offset, uint32_t* ink0, uint32_t* ink2) {
          ReLookup<N>(tables, at.cls, at.mean, offset, ink0, ink2);
        });
      }
      if constexpr (Option::kWhiteClear) white.Apply(at.MeansZero() && (blocks.tag[0][2 * j] & kWhiteExempt) == 0, lanes);
      results.Set(j, lanes);
    }
    history = smoothing;
    limit = held;
  };
  // A block that is not uniform, pixel by pixel, at output cell at_x: p0 and
  // p1 to cells at_x and at_x + 1 of line 0, p2 and p3 of line 1.
  auto convert_pixels = [&](int j, int32_t at_x) {
    const uint32_t offset = plan.offset[j + 1];
    const uint32_t round = (plan.seed[j + 1] >> 22) & 1;
    uint32_t lanes[4][Inks<N>::kLanes];
    for (int p = 0; p < 2 * kRows; ++p) {
      const Pixel px = ReadPixel(blocks, p, j);
      if (Option::kTagNodes && (px.tag & kTagTablePixel) != 0) {
        NodeLanes<N>(tag_nodes + static_cast<size_t>(px.s[3]) * Inks<N>::kWords, lanes[p]);
      } else {
        uint32_t g[4];
        Coordinates(tables.curve, px.s, offset >> 1, g);
        TwoNodeLookup<N>(tables.nodes[px.cls], g, round, lanes[p]);
      }
      if constexpr (Option::kWhiteClear) white.Apply(px.White(), lanes[p]);
    }
    for (int l = 0; l < kRows; ++l) {
      for (int k = 0; k < N; ++k) {
        StorePair(out.line[l].ink[k] + at_x, LaneInk(lanes[2 * l], k), LaneInk(lanes[2 * l + 1], k));
      }
    }
  };
  RunBlockChunks(in, out, blocks, factor, x, factor * x1, true, plan_chunk, convert_uniform, convert_pixels);
}

template <class Option, int N>
void CmykBlockShape(const LUT_PAIR* luts, const void* table_arg, QCE_LINE_BUF* buffer, uint32_t noise,
                    int32_t input_step, int32_t sample_type, int32_t factor, const uint8_t*** input_rows,
                    const uint8_t** tag_rows, int32_t tag_step, int32_t x0, int32_t x1) {
  CmykBlockShapeOf<Option, N, 2>(luts, table_arg, buffer, noise, input_step, sample_type, factor, input_rows,
                                 tag_rows, tag_step, x0, x1);
}

template <class Option, int N>
void CmykRowShape(const LUT_PAIR* luts, const void* table_arg, QCE_LINE_BUF* buffer, uint32_t noise,
                  int32_t input_step, int32_t sample_type, int32_t factor, const uint8_t*** input_rows,
                  const uint8_t** tag_rows, int32_t tag_step, int32_t x0, int32_t x1) {
  CmykBlockShapeOf<Option, N, 1>(luts, table_arg, buffer, noise, input_step, sample_type, factor, input_rows,
                                 tag_rows, tag_step, x0, x1);
}

// Every option has the block shape; the row shape only the options without
// tags, whose tables name the tag-block kernel in both slots.
KOLO_KERNEL_MEMBERS_4_TO_12(CmykBlockShape, CmykPlain)
KOLO_KERNEL_MEMBERS_4_TO_12(CmykBlockShape, CmykTag)
KOLO_KERNEL_MEMBERS_4_TO_12(CmykBlockShape, CmykWhiteClear)
KOLO_KERNEL_MEMBERS_4_TO_12(CmykBlockShape, CmykWhiteClearTag)
KOLO_KERNEL_MEMBERS_4_TO_12(CmykBlockShape, CmykLimit)
KOLO_KERNEL_MEMBERS_4_TO_12(CmykBlockShape, CmykLimitTag)
KOLO_KERNEL_MEMBERS_4_TO_12(CmykBlockShape, CmykWhiteClearLimit)
KOLO_KERNEL_MEMBERS_4_TO_12(CmykBlockShape, CmykWhiteClearLimitTag)

KOLO_KERNEL_MEMBERS_4_TO_12(CmykRowShape, CmykPlain)
KOLO_KERNEL_MEMBERS_4_TO_12(CmykRowShape, CmykWhiteClear)
KOLO_KERNEL_MEMBERS_4_TO_12(CmykRowShape, CmykLimit)
KOLO_KERNEL_MEMBERS_4_TO_12(CmykRowShape, CmykWhiteClearLimit)
