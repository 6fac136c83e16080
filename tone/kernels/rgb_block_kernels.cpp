// The block shape: two input rows into output lines 0 and 1, one block per
// output pair: 2 x 2 pixels with factor 1, else a vertical pair that serves
// factor / 2 output pairs. A uniform block is looked up once from its mean
// and fills its four cells; any other block is looked up pixel by pixel.
// Blocks are read and planned a chunk at a time, then converted in order.
//
// The row shape is the same over one input row and output line 0: each of
// its output pairs is a block of four equal pixels, which is always uniform,
// whose mean is the pixel and whose smoothing and limit key compare the
// pixel with the pair before.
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

// kRows input rows into as many output lines.
template <class Option, int N, int kRows>
void BlockShapeOf(const LUT_PAIR* luts, const void* table_arg, QCE_LINE_BUF* buffer, uint32_t noise, int32_t input_step,
                  int32_t sample_type, int32_t factor, const uint8_t*** input_rows, const uint8_t** tag_rows,
                  int32_t tag_step, int32_t x0, int32_t x1) {
  const OutputPair<N, kRows> out(buffer);
  LineBuf_SetRange(buffer, factor * x0, factor * x1);
  LimitOf<Option> limit(luts);
  const WPrintOf<Option, N> w_print(luts, static_cast<const W_PRINT_PARAMS*>(table_arg));
  const TAG_NODE_TABLE* tag_nodes = Option::kTagNodes ? static_cast<const TAG_NODE_TABLE*>(table_arg) : nullptr;

  InputRows<kRows, 3> in(input_rows, sample_type, input_step, tag_rows, tag_step, x0);
  if (x0 >= x1) return;

  const Tables tables(luts);
  History<N> history;
  BlockInputs<3> blocks;
  BlockPlan plan;
  bool writes = true;
  if constexpr (Option::kWPrint) writes = w_print.Writes();

  const int32_t end = factor * x1;
  const int32_t x = factor * x0;
  PlanNoise planned(noise, static_cast<uint32_t>(x >> 1) & 1);
  ChunkPlanner plan_chunk(plan, [&](int count) {
    PlanBlocks(blocks, count, Option::kTagNodes, tables.curve, planned, plan);
  });
  // Block j of the chunk, as planned: a uniform block's result into the
  // chunk's lanes; any other block is deferred past the chunk's writes.
  auto convert_uniform = [&](int count, ChunkResults<N>& results) {
    for (int j = 0; j < count; ++j) {
      const uint32_t flags = plan.flags[j + 1];
      if ((flags & kPlanUniform) == 0) {
        results.Defer(j);
        if constexpr (Option::kLimit) limit.Release();
        continue;
      }
      const PlannedLookup<N> at(plan, tables, j);
      uint32_t lanes[Inks<N>::kLanes];
      PairLookup<Option, N>(w_print, at.cls, at.first, at.second, at.mean[0], at.mean[1], at.mean[2], at.round22, lanes);
      history.Apply((flags & kPlanSmooth) != 0, lanes, at.round20);
      if constexpr (Option::kLimit) {
        limit.Apply(lanes, at.cls, (flags & kPlanSameA) != 0, [&](uint32_t offset, uint32_t* ink0, uint32_t* ink2) {
          ReLookup<N>(tables, at.cls, at.mean[0], at.mean[1], at.mean[2], offset, ink0, ink2);
        });
      }
      if constexpr (Option::kWPrint) {
        for (int l = 0; l < Inks<N>::kLanes; ++l) lanes[l] &= w_print.KeepLanes()[l];
      }
      results.Set(j, lanes);
    }
  };
  // A block that is not uniform, pixel by pixel, at output column x.
  auto convert_pixels = [&](int j, int32_t at_x) {
    const uint32_t offset = plan.offset[j + 1];
    Pixel px[4];  // a, b, c, d
    const uint32_t* node[4];
    for (int p = 0; p < 4; ++p) {
      px[p] = ReadPixel(blocks, p, j);
      node[p] = PixelNode<Option, N>(tables, tag_nodes, px[p], offset);
    }
    if constexpr (Option::kWPrint) {
      // Each pixel has its own class and brightness.
      uint32_t transformed[4][1][Inks<N>::kWords];
      if (w_print.Transforms()) {
        for (int p = 0; p < 4; ++p) {
          const uint32_t* const one[1] = {node[p]};
          w_print.Transform(one, px[p].cls, w_print.BrightnessOf(px[p].r, px[p].g, px[p].b), transformed[p]);
          node[p] = transformed[p][0];
        }
      }
      out.line[0].WritePair(at_x, node[0], node[1], w_print.KeepWords());
      if constexpr (kRows == 2) out.line[1].WritePair(at_x, node[2], node[3], w_print.KeepWords());
    } else {
      out.line[0].WritePair(at_x, node[0], node[1]);
      if constexpr (kRows == 2) out.line[1].WritePair(at_x, node[2], node[3]);
    }
  };
  RunBlockChunks(in, out, blocks, factor, x, end, writes, plan_chunk, convert_uniform, convert_pixels);
}

template <class Option, int N>
void RgbBlockShape(const LUT_PAIR* luts, const void* table_arg, QCE_LINE_BUF* buffer, uint32_t noise,
                   int32_t input_step, int32_t sample_type, int32_t factor, const uint8_t*** input_rows,
                   const uint8_t** tag_rows, int32_t tag_step, int32_t x0, int32_t x1) {
  BlockShapeOf<Option, N, 2>(luts, table_arg, buffer, noise, input_step, sample_type, factor, input_rows, tag_rows,
                             tag_step, x0, x1);
}

template <class Option, int N>
void RgbRowShape(const LUT_PAIR* luts, const void* table_arg, QCE_LINE_BUF* buffer, uint32_t noise, int32_t input_step,
                 int32_t sample_type, int32_t factor, const uint8_t*** input_rows, const uint8_t** tag_rows,
                 int32_t tag_step, int32_t x0, int32_t x1) {
  BlockShapeOf<Option, N, 1>(luts, table_arg, buffer, noise, input_step, sample_type, factor, input_rows, tag_rows,
                             tag_step, x0, x1);
}

KOLO_RGB_KERNEL_MEMBERS(RgbRowShape, RgbPlain)
KOLO_RGB_KERNEL_MEMBERS(RgbRowShape, RgbWPrint)
KOLO_KERNEL_MEMBERS_4_TO_12(RgbRowShape, RgbLimit)

KOLO_RGB_KERNEL_MEMBERS(RgbBlockShape, RgbPlain)
KOLO_RGB_KERNEL_MEMBERS(RgbBlockShape, RgbTagNodes)
KOLO_RGB_KERNEL_MEMBERS(RgbBlockShape, RgbWPrint)
KOLO_KERNEL_MEMBERS_4_TO_12(RgbBlockShape, RgbLimit)
KOLO_KERNEL_MEMBERS_4_TO_12(RgbBlockShape, RgbLimitTagNodes)
