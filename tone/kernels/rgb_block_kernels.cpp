// The block shape: two input rows into output lines 0 and 1, one block per
// output pair: 2 x 2 pixels with factor 1, else a vertical pair that serves
// factor / 2 output pairs. A uniform block is looked up once from its mean
// and fills its four cells; any other block is looked up pixel by pixel.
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
  Dither dither(noise);
  if (x0 >= x1) return;

  const Tables tables(luts);
  History<N> history;
  // One block at output column x, read at the current input position: two
  // columns wide, or a vertical pair (b is a, d is c).
  auto convert = [&](auto vertical_pair, int32_t x) {
    constexpr bool kVertical = decltype(vertical_pair)::value;
    const uint32_t offset = dither.Offset((x & 2) != 0);
    const Pixel a = in.Read(0, 0);
    const Pixel c = in.Read(1, 0);
    const Pixel b = kVertical ? a : in.Read(0, 1);
    const Pixel d = kVertical ? c : in.Read(1, 1);
    bool uniform = UniformBlock(a, b, c, d);
    if constexpr (Option::kTagNodes) uniform = uniform && !HasTablePixel(a, b, c, d);

    if (uniform) {
      const uint32_t r23 = dither.Bits(23, 3);
      const int32_t mr = static_cast<int32_t>((a.r + b.r + c.r + d.r + r23) >> 2);
      const int32_t mg = static_cast<int32_t>((a.g + b.g + c.g + d.g + r23) >> 2);
      const int32_t mb = static_cast<int32_t>((a.b + b.b + c.b + d.b + r23) >> 2);
      const bool smooth = history.Smooths(a.r, a.g, a.b, a.cls);
      uint32_t lanes[Inks<N>::kLanes];
      PairLookup<Option, N>(tables, w_print, a.cls, Coordinates(tables.curve, mr, mg, mb, offset >> 1), mr, mg, mb,
                            dither.Bits(22, 1), lanes);
      history.Apply(smooth, lanes, dither.Bits(20, 1));
      if constexpr (Option::kLimit) {
        limit.template Apply<N>(lanes, a.cls, history.SameKey(mr, mg, mb, a.cls), tables, mr, mg, mb);
      }
      history.Keep(a.r, a.g, a.b, a.cls);
      if constexpr (Option::kWPrint) {
        if (w_print.Writes()) {
          out.line[0].WriteTwin(x, lanes, w_print.KeepLanes());
          out.line[1].WriteTwin(x, lanes, w_print.KeepLanes());
        }
      } else {
        out.line[0].WriteTwin(x, lanes);
        out.line[1].WriteTwin(x, lanes);
      }
    } else {
      const uint32_t* na = PixelNode<Option, N>(tables, tag_nodes, a, offset);
      const uint32_t* nc = PixelNode<Option, N>(tables, tag_nodes, c, offset);
      const uint32_t* nb = kVertical ? na : PixelNode<Option, N>(tables, tag_nodes, b, offset);
      const uint32_t* nd = kVertical ? nc : PixelNode<Option, N>(tables, tag_nodes, d, offset);
      if constexpr (Option::kWPrint) {
        uint32_t wa[Inks<N>::kWords], wb[Inks<N>::kWords], wc[Inks<N>::kWords], wd[Inks<N>::kWords];
        if (w_print.Transforms()) {
          w_print.Transform(na, a.cls, a.r, a.g, a.b, wa);
          w_print.Transform(nc, c.cls, c.r, c.g, c.b, wc);
          if (!kVertical) {
            w_print.Transform(nb, b.cls, b.r, b.g, b.b, wb);
            w_print.Transform(nd, d.cls, d.r, d.g, d.b, wd);
          }
          na = wa;
          nc = wc;
          nb = kVertical ? wa : wb;
          nd = kVertical ? wc : wd;
        }
        if (w_print.Writes()) {
          out.line[0].WritePair(x, na, nb, w_print.KeepWords());
          out.line[1].WritePair(x, nc, nd, w_print.KeepWords());
        }
      } else {
        out.line[0].WritePair(x, na, nb);
        out.line[1].WritePair(x, nc, nd);
      }
      history.Forget();
      if constexpr (Option::kLimit) limit.Release();
    }

    if (out.tags) {
      StorePair(out.line[0].tag + x, a.tag, b.tag);
      StorePair(out.line[1].tag + x, c.tag, d.tag);
    }
    dither.Step();
  };

  const int32_t end = factor * x1;
  int32_t x = factor * x0;
  if (factor == 1) {
    // Two input columns per block; an odd range ends with a vertical pair,
    // which also fills the cell after the range.
    for (; x + 1 < end; x += 2) {
      convert(std::false_type{}, x);
      in.Advance(2);
    }
    if (x < end) {
      convert(std::true_type{}, x);
      in.Advance(2);
    }
  } else {
    // One input column serves factor / 2 blocks.
    for (int32_t countdown = factor; x < end; x += 2) {
      convert(std::true_type{}, x);
      countdown -= 2;
      if (countdown <= 0) {
        in.Advance(1);
        countdown += factor;
      }
    }
  }
}

KOLO_RGB_KERNEL_MEMBERS(RgbBlockShape, RgbPlain)
KOLO_RGB_KERNEL_MEMBERS(RgbBlockShape, RgbTagNodes)
KOLO_RGB_KERNEL_MEMBERS(RgbBlockShape, RgbWPrint)
KOLO_RGB_KERNEL_MEMBERS_4_TO_12(RgbBlockShape, RgbLimit)
KOLO_RGB_KERNEL_MEMBERS_4_TO_12(RgbBlockShape, RgbLimitTagNodes)
