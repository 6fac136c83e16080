// The CMYK half-width shape: every 2 x 2 block of input pixels gives one cell
// in each of output lines 0 and 1. A uniform block is looked up once from
// its means by the four-node mean, never smoothed; any other block pixel by
// pixel by the two-node lookup, each row's two results reduced to one by
// their plain mean or by their mean in tone space. Blocks are read and
// planned a chunk at a time, then converted in order.
#include "tone/kernels/cmyk_block_plan.h"
#include "tone/kernels/cmyk_kernel_core.h"

using namespace cmyk_kernel;

template <class Option, int N>
void CmykHalfWidthShape(const LUT_PAIR* luts, const void*, QCE_LINE_BUF* buffer, uint32_t noise, int32_t input_step,
                        int32_t sample_type, int32_t factor, const uint8_t*** input_rows, const uint8_t** tag_rows,
                        int32_t tag_step, int32_t x0, int32_t x1) {
  static_assert(!Option::kTagNodes && !Option::kWhiteClear, "no half-width kernel with tags or white clearing");
  AssertCall(luts, sample_type, x0);
  const bool tone_mean = LineBuf_GetAverageMode(buffer) != 0;
  const OutputPair<N> out(buffer);
  int32_t start = 0, end = 0;
  if (!HalfWidthCells(factor, x0, x1, &start, &end)) return;
  assert(factor == 0x20001 && (x0 & 1) == 0 && (x1 & 1) == 0);
  LineBuf_SetRange(buffer, start, end);
  LimitOf<Option> limit(luts);

  InputRows<2, 4> in(input_rows, sample_type, input_step, tag_rows, tag_step, x0);
  if (start >= end) return;

  const Tables tables(luts);
  const uint32_t* forward[2] = {luts->lut[0]->forward_tone, luts->lut[1]->forward_tone};
  const uint32_t* inverse[2] = {luts->lut[0]->inverse_tone, luts->lut[1]->inverse_tone};
  BlockInputs<4> blocks;
  BlockPlan plan;

  PlanNoise planned(noise, static_cast<uint32_t>(start) & 1);
  ChunkPlanner plan_chunk(plan, [&](int count) {
    PlanBlocks(blocks, count, false, tables.curve, planned, plan);
  });
  // Block j of the chunk, as planned: a uniform block's result into the
  // chunk's lanes; any other block is deferred past the chunk's writes. The
  // limit hold compares the means with the uniform block before.
  auto convert_uniform = [&](int count, ChunkResults<N>& results) {
    // The limit hold stays in registers for the chunk.
    LimitOf<Option> held = limit;
    for (int j = 0; j < count; ++j) {
      const uint32_t flags = plan.flags[j + 1];
      if ((flags & kPlanUniform) == 0) {
        results.Defer(j);
        if constexpr (Option::kLimit) held.Release();
        continue;
      }
      const PlannedMean<N> at(plan, tables, j);
      uint32_t lanes[Inks<N>::kLanes];
      FourNodeMean<N>(at.node, at.MeanRound(), lanes);
      if constexpr (Option::kLimit) {
        held.Apply(lanes, at.cls, (flags & kPlanSameMean) != 0, [&](uint32_t offset, uint32_t* ink0, uint32_t* ink2) {
          ReLookup<N>(tables, at.cls, at.mean, offset, ink0, ink2);
        });
      }
      results.Set(j, lanes);
    }
    limit = held;
  };
  // A block that is not uniform, pixel by pixel, at output cell x: each
  // row's pair of pixels merged ink by ink.
  auto convert_pixels = [&](int j, int32_t x) {
    const uint32_t offset = plan.offset[j + 1];
    const uint32_t round = (plan.seed[j + 1] >> 22) & 1;
    Pixel px[4];
    uint32_t lanes[4][Inks<N>::kLanes];
    for (int p = 0; p < 4; ++p) {
      px[p] = ReadPixel(blocks, p, j);
      uint32_t g[4];
      Coordinates(tables.curve, px[p].s, offset >> 1, g);
      TwoNodeLookup<N>(tables.nodes[px[p].cls], g, round, lanes[p]);
    }
    for (int l = 0; l < 2; ++l) {
      const Pixel& left = px[2 * l];
      const Pixel& right = px[2 * l + 1];
      const uint32_t* pair_forward[2] = {forward[left.cls], forward[right.cls]};
      for (int k = 0; k < N; ++k) {
        const uint32_t a = LaneInk(lanes[2 * l], k), b = LaneInk(lanes[2 * l + 1], k);
        if (tone_mean) {
          const uint8_t values[2] = {static_cast<uint8_t>(a), static_cast<uint8_t>(b)};
          out.line[l].ink[k][x] = static_cast<uint8_t>(CurveLookupPairMean(values, pair_forward, inverse[left.cls]));
        } else {
          out.line[l].ink[k][x] = static_cast<uint8_t>((a + b) >> 1);
        }
      }
    }
  };
  RunHalfWidthChunks(in, out, blocks, start, end, plan_chunk, convert_uniform, convert_pixels);
}

KOLO_KERNEL_MEMBERS_4_TO_12(CmykHalfWidthShape, CmykPlain)
KOLO_KERNEL_MEMBERS_4_TO_12(CmykHalfWidthShape, CmykLimit)
