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
  int32_t start = 0, end = 0;
  if (!HalfWidthCells(factor, x0, x1, &start, &end)) return;
  LineBuf_SetRange(buffer, start, end);
  LimitOf<Option> limit(luts);

  InputRows<2, 3> in(input_rows, sample_type, input_step, tag_rows, tag_step, x0);
  if (start >= end) return;

  const Tables tables(luts);
  const uint32_t* forward[2] = {luts->lut[0]->forward_tone, luts->lut[1]->forward_tone};
  const uint32_t* inverse[2] = {luts->lut[0]->inverse_tone, luts->lut[1]->inverse_tone};
  BlockInputs<3> blocks;
  BlockPlan plan;

  PlanNoise planned(noise, static_cast<uint32_t>(start) & 1);
  ChunkPlanner plan_chunk(plan, [&](int count) {
    PlanBlocks(blocks, count, false, tables.curve, planned, plan);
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
      AverageNodes<N>(at.first, at.second, at.round22, lanes);
      if constexpr (Option::kLimit) {
        limit.Apply(lanes, at.cls, (flags & kPlanSameMean) != 0, [&](uint32_t offset, uint32_t* ink0, uint32_t* ink2) {
          ReLookup<N>(tables, at.cls, at.mean[0], at.mean[1], at.mean[2], offset, ink0, ink2);
        });
      }
      results.Set(j, lanes);
    }
  };
  // A block that is not uniform, pixel by pixel, at output cell x.
  auto convert_pixels = [&](int j, int32_t x) {
    const uint32_t offset = plan.offset[j + 1];
    const Pixel a = ReadPixel(blocks, 0, j), b = ReadPixel(blocks, 1, j), c = ReadPixel(blocks, 2, j),
                d = ReadPixel(blocks, 3, j);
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
  RunHalfWidthChunks(in, out, blocks, start, end, plan_chunk, convert_uniform, convert_pixels);
}

KOLO_RGB_KERNEL_MEMBERS(RgbHalfWidthShape, RgbPlain)
KOLO_KERNEL_MEMBERS_4_TO_12(RgbHalfWidthShape, RgbLimit)
