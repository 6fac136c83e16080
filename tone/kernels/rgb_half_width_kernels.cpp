// The half-width shape: every 2 x 2 block of input pixels gives one cell in
// each of output lines 0 and 1. A uniform block is looked up once from its
// mean; any other block pixel by pixel, each row's two results reduced to one
// by their plain mean or by their mean in tone space.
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
  Dither dither(noise);
  if (start >= end) return;

  const Tables tables(luts);
  const uint32_t* forward[2] = {luts->lut[0]->forward_tone, luts->lut[1]->forward_tone};
  const uint32_t* inverse[2] = {luts->lut[0]->inverse_tone, luts->lut[1]->inverse_tone};
  // The limit step's key memory: the mean and class of the last uniform block.
  History<N> previous;
  for (int32_t x = start; x < end; ++x) {
    const uint32_t offset = dither.Offset((x & 1) != 0);
    const Pixel a = in.Read(0, 0);
    const Pixel b = in.Read(0, 1);
    const Pixel c = in.Read(1, 0);
    const Pixel d = in.Read(1, 1);
    in.Advance(2);

    if (UniformBlock(a, b, c, d)) {
      const uint32_t r23 = dither.Bits(23, 3);
      const int32_t mr = static_cast<int32_t>((a.r + b.r + c.r + d.r + r23) >> 2);
      const int32_t mg = static_cast<int32_t>((a.g + b.g + c.g + d.g + r23) >> 2);
      const int32_t mb = static_cast<int32_t>((a.b + b.b + c.b + d.b + r23) >> 2);
      const NodePair at = Coordinates(tables.curve, mr, mg, mb, offset >> 1);
      uint32_t lanes[Inks<N>::kLanes];
      AverageNodes<N>(at.First<N>(tables.nodes[a.cls]), at.Second<N>(tables.nodes[a.cls]), dither.Bits(22, 1), lanes);
      if constexpr (Option::kLimit) {
        limit.template Apply<N>(lanes, a.cls, previous.SameKey(mr, mg, mb, a.cls), tables, mr, mg, mb);
        previous.Keep(mr, mg, mb, a.cls);
      }
      for (int k = 0; k < N; ++k) {
        const uint8_t value = static_cast<uint8_t>(LaneInk(lanes, k));
        out.line[0].ink[k][x] = value;
        out.line[1].ink[k][x] = value;
      }
    } else {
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
      if constexpr (Option::kLimit) {
        limit.Release();
        previous.Forget();
      }
    }

    if (out.tags) {
      out.line[0].tag[x] = static_cast<uint8_t>(a.tag);
      out.line[1].tag[x] = static_cast<uint8_t>(c.tag);
    }
    dither.Step();
  }
}

KOLO_RGB_KERNEL_MEMBERS(RgbHalfWidthShape, RgbPlain)
KOLO_RGB_KERNEL_MEMBERS_4_TO_12(RgbHalfWidthShape, RgbLimit)
