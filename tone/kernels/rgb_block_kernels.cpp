// The block shape: two input rows into output lines 0 and 1, one block per
// output pair: 2 x 2 pixels with factor 1, else a vertical pair that serves
// factor / 2 output pairs. A uniform block is looked up once from its mean
// and fills its four cells; any other block is looked up pixel by pixel.
// Blocks are read and planned a chunk at a time, then converted in order.
#include <cstring>

#include "tone/kernels/rgb_block_plan.h"
#include "tone/kernels/rgb_kernel_core.h"

using namespace rgb_kernel;

namespace {

// The node of one pixel of a block that is not looked up as a whole.
template <class Option, int N>
inline const uint32_t* PixelNode(const Tables& tables, const TAG_NODE_TABLE* tag_nodes, const Pixel& p,
                                 uint32_t offset) {
  if constexpr (Option::kTagNodes) {
    if (p.tag & kTagTablePixel) return tag_nodes + static_cast<size_t>(p.b) * Inks<N>::kWords;
  }
  return SingleNode<N>(tables, p, offset);
}

}  // namespace

template <class Option, int N>
void RgbBlockShape(const LUT_PAIR* luts, const void* table_arg, QCE_LINE_BUF* buffer, uint32_t noise,
                   int32_t input_step, int32_t sample_type, int32_t factor, const uint8_t*** input_rows,
                   const uint8_t** tag_rows, int32_t tag_step, int32_t x0, int32_t x1) {
  const OutputPair<N> out(buffer);
  LineBuf_SetRange(buffer, factor * x0, factor * x1);
  LimitOf<Option> limit(luts);
  const WPrintOf<Option, N> w_print(luts, static_cast<const W_PRINT_PARAMS*>(table_arg));
  const TAG_NODE_TABLE* tag_nodes = Option::kTagNodes ? static_cast<const TAG_NODE_TABLE*>(table_arg) : nullptr;

  InputRows<2> in(input_rows, sample_type, input_step, tag_rows, tag_step, x0);
  if (x0 >= x1) return;

  const Tables tables(luts);
  History<N> history;
  const ColumnReader columns(in);
  BlockInputs blocks;
  BlockPlan plan;
  ChunkResults<N> results;
  bool writes = true;
  if constexpr (Option::kWPrint) writes = w_print.Writes();

  // Block j of the chunk, as planned: a uniform block's result into the
  // chunk's lanes; any other block is deferred past the chunk's writes.
  auto convert_uniform = [&](int j) {
    const uint32_t flags = plan.flags[j + 1];
    if ((flags & kPlanUniform) == 0) {
      results.Defer(j);
      if constexpr (Option::kLimit) limit.Release();
      return;
    }
    const PlannedLookup<N> at(plan, tables, j);
    uint32_t lanes[Inks<N>::kLanes];
    PairLookup<Option, N>(w_print, at.cls, at.first, at.second, at.mean[0], at.mean[1], at.mean[2], at.round22,
                          lanes);
    history.Apply((flags & kPlanSmooth) != 0, lanes, at.round20);
    if constexpr (Option::kLimit) {
      limit.template Apply<N>(lanes, at.cls, (flags & kPlanSameA) != 0, tables, at.mean[0], at.mean[1], at.mean[2]);
    }
    if constexpr (Option::kWPrint) {
      for (int l = 0; l < Inks<N>::kLanes; ++l) lanes[l] &= w_print.KeepLanes()[l];
    }
    results.Set(j, lanes);
  };
  // A block that is not uniform, pixel by pixel, at output column x.
  auto convert_pixels = [&](int j, int32_t x) {
    const uint32_t offset = plan.offset[j + 1];
    const Pixel a = blocks.Read(0, j), b = blocks.Read(1, j), c = blocks.Read(2, j), d = blocks.Read(3, j);
    const uint32_t* na = PixelNode<Option, N>(tables, tag_nodes, a, offset);
    const uint32_t* nb = PixelNode<Option, N>(tables, tag_nodes, b, offset);
    const uint32_t* nc = PixelNode<Option, N>(tables, tag_nodes, c, offset);
    const uint32_t* nd = PixelNode<Option, N>(tables, tag_nodes, d, offset);
    if constexpr (Option::kWPrint) {
      uint32_t wa[Inks<N>::kWords], wb[Inks<N>::kWords], wc[Inks<N>::kWords], wd[Inks<N>::kWords];
      if (w_print.Transforms()) {
        w_print.Transform(na, a.cls, a.r, a.g, a.b, wa);
        w_print.Transform(nb, b.cls, b.r, b.g, b.b, wb);
        w_print.Transform(nc, c.cls, c.r, c.g, c.b, wc);
        w_print.Transform(nd, d.cls, d.r, d.g, d.b, wd);
        na = wa;
        nb = wb;
        nc = wc;
        nd = wd;
      }
      out.line[0].WritePair(x, na, nb, w_print.KeepWords());
      out.line[1].WritePair(x, nc, nd, w_print.KeepWords());
    } else {
      out.line[0].WritePair(x, na, nb);
      out.line[1].WritePair(x, nc, nd);
    }
  };

  const int32_t end = factor * x1;
  int32_t x = factor * x0;
  PlanNoise planned(noise, static_cast<uint32_t>(x >> 1) & 1);
  int32_t countdown = factor;
  while (x < end) {
    const int count = (end - x + 1) / 2 < kPlanBlocks ? (end - x + 1) / 2 : kPlanBlocks;
    if (factor == 1) {
      // Two input columns per block; an odd range ends with a vertical pair,
      // which also fills the cell after the range.
      const int pairs = (end - x) / 2 < count ? (end - x) / 2 : count;
      columns.Read(in, blocks, 0, 2 * pairs);
      in.Advance(2 * pairs);
      if (pairs < count) {
        ReadBlock<true>(in, blocks, pairs);
        in.Advance(2);
      }
    } else {
      // One input column serves factor / 2 blocks.
      for (int j = 0; j < count; ++j) {
        ReadBlock<true>(in, blocks, j);
        countdown -= 2;
        if (countdown <= 0) {
          in.Advance(1);
          countdown += factor;
        }
      }
    }
    PlanBlocks(blocks, count, Option::kTagNodes, tables.curve, planned, plan);

    results.deferred_count = 0;
    for (int j = 0; j < count; ++j) convert_uniform(j);
    if (writes) {
      uint8_t* lines[2 * N];
      out.InkLinesFrom(x, lines);
      WriteInkCells(lines, 2, N, &results.lanes[0][0], count, 2);
      for (int i = 0; i < results.deferred_count; ++i) convert_pixels(results.deferred[i], x + 2 * results.deferred[i]);
    }
    if (out.tags) {
      std::memcpy(out.line[0].tag + x, blocks.tag[0], static_cast<size_t>(2 * count));
      std::memcpy(out.line[1].tag + x, blocks.tag[1], static_cast<size_t>(2 * count));
    }
    plan.CarryLast(count);
    x += 2 * count;
  }
}

KOLO_RGB_KERNEL_MEMBERS(RgbBlockShape, RgbPlain)
KOLO_RGB_KERNEL_MEMBERS(RgbBlockShape, RgbTagNodes)
KOLO_RGB_KERNEL_MEMBERS(RgbBlockShape, RgbWPrint)
KOLO_RGB_KERNEL_MEMBERS_4_TO_12(RgbBlockShape, RgbLimit)
KOLO_RGB_KERNEL_MEMBERS_4_TO_12(RgbBlockShape, RgbLimitTagNodes)
