// The half-width shape: every 2 x 2 block of input pixels gives one cell in
// each of output lines 0 and 1. A uniform block is looked up once from its
// mean; any other block pixel by pixel, each row's two results reduced to one
// by their plain mean or by their mean in tone space. Blocks are read and
// planned a chunk at a time, then converted in order.
#include "tone/kernels/rgb_block_plan.h"
#include "tone/kernels/rgb_kernel_core.h"

using namespace rgb_kernel;

template <class Option, int N>
void RgbHalfWidthShape(const LUT_PAIR* luts, const void*, QCE_LINE_BUF* buffer, uint32_t noise, int32_t input_step,
                       int32_t sample_type, int32_t factor, const uint8_t*** input_rows, const uint8_t** tag_rows,
                       int32_t tag_step, int32_t x0, int32_t x1) {
  const bool tone_mean = LineBuf_GetAverageMode(buffer) == 1;
  const OutputPair<N> out(buffer);
  // The factor is the fraction low / high: output cells per input pixels.
  const int32_t high = factor >> 16;
  const int32_t low = factor & 0xFFFF;
  if (high == 0) return;
  const int32_t start = static_cast<int32_t>(static_cast<int64_t>(low) * x0 / high);
  const int32_t end = static_cast<int32_t>(static_cast<int64_t>(low) * x1 / high);
  LineBuf_SetRange(buffer, start, end);
  LimitOf<Option> limit(luts);

  InputRows<2> in(input_rows, sample_type, input_step, tag_rows, tag_step, x0);
  if (start >= end) return;

  const Tables tables(luts);
  const uint32_t* forward[2] = {luts->lut[0]->forward_tone, luts->lut[1]->forward_tone};
  const uint32_t* inverse[2] = {luts->lut[0]->inverse_tone, luts->lut[1]->inverse_tone};
  const ColumnReader columns(in);
  BlockInputs blocks;
  BlockPlan plan;
  ChunkResults<N> results;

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
    AverageNodes<N>(at.first, at.second, at.round22, lanes);
    if constexpr (Option::kLimit) {
      limit.template Apply<N>(lanes, at.cls, (flags & kPlanSameMean) != 0, tables, at.mean[0], at.mean[1], at.mean[2]);
    }
    results.Set(j, lanes);
  };
  // A block that is not uniform, pixel by pixel, at output cell x.
  auto convert_pixels = [&](int j, int32_t x) {
    const uint32_t offset = plan.offset[j + 1];
    const Pixel a = blocks.Read(0, j), b = blocks.Read(1, j), c = blocks.Read(2, j), d = blocks.Read(3, j);
    const uint32_t* na = SingleNode<N>(tables, a, offset);
    const uint32_t* nb = SingleNode<N>(tables, b, offset);
    const uint32_t* nc = SingleNode<N>(tables, c, offset);
    const uint32_t* nd = SingleNode<N>(tables, d, offset);
    if (tone_mean) {
      const uint32_t* top_forward[2] = {forward[a.cls], forward[b.cls]};
      const uint32_t* bottom_forward[2] = {forward[c.cls], forward[d.cls]};
      for (int k = 0; k < N; ++k) {
        const uint8_t top[2] = {static_cast<uint8_t>(NodeInk(na, k)), static_cast<uint8_t>(NodeInk(nb, k))};
        const uint8_t bottom[2] = {static_cast<uint8_t>(NodeInk(nc, k)), static_cast<uint8_t>(NodeInk(nd, k))};
        out.line[0].ink[k][x] = static_cast<uint8_t>(CurveLookupPairMean(top, top_forward, inverse[a.cls]));
        out.line[1].ink[k][x] = static_cast<uint8_t>(CurveLookupPairMean(bottom, bottom_forward, inverse[c.cls]));
      }
    } else {
      for (int k = 0; k < N; ++k) {
        out.line[0].ink[k][x] = static_cast<uint8_t>((NodeInk(na, k) + NodeInk(nb, k)) >> 1);
        out.line[1].ink[k][x] = static_cast<uint8_t>((NodeInk(nc, k) + NodeInk(nd, k)) >> 1);
      }
    }
  };

  // One cell per block, each block two input columns.
  PlanNoise planned(noise, static_cast<uint32_t>(start) & 1);
  for (int32_t x = start; x < end;) {
    const int count = end - x < kPlanBlocks ? end - x : kPlanBlocks;
    columns.Read(in, blocks, 0, 2 * count);
    in.Advance(2 * count);
    PlanBlocks(blocks, count, false, tables.curve, planned, plan);

    results.deferred_count = 0;
    for (int j = 0; j < count; ++j) convert_uniform(j);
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
    plan.CarryLast(count);
    x += count;
  }
}

KOLO_RGB_KERNEL_MEMBERS(RgbHalfWidthShape, RgbPlain)
KOLO_RGB_KERNEL_MEMBERS_4_TO_12(RgbHalfWidthShape, RgbLimit)
