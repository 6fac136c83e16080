// The row shape: one input row into output line 0, factor / 2 output pairs
// per input pixel, each pair looked up with its own dither offset and
// smoothed against the pair before it.
#include "tone/kernels/rgb_kernel_core.h"

using namespace rgb_kernel;

// Makes one pass from left to right, with the dither generator and the pixel history carried
// across the whole span. Each output pair is looked up, smoothed against the history, limited
// where the option asks for it, stored, and then the dither steps on. The order matters: the
// smoothing and limit tests compare the pixel with the one kept before it, so Keep must come after
// both.
template <class Option, int N>
void RgbRowShape(const LUT_PAIR* luts, const void* table_arg, QCE_LINE_BUF* buffer, uint32_t noise,
                 int32_t input_step, int32_t sample_type, int32_t factor, const uint8_t*** input_rows,
                 const uint8_t** tag_rows, int32_t tag_step, int32_t x0, int32_t x1) {
  OutputLine<N> out;
  out.Fetch(buffer, 0);
  // Comes before the empty-span return, so the line's range is set even when there is no pixel to
  // convert.
  LineBuf_SetRange(buffer, factor * x0, factor * x1);
  LimitOf<Option> limit(luts);
  const WPrintOf<Option, N> w_print(luts, static_cast<const W_PRINT_PARAMS*>(table_arg));

  InputRows<1> in(input_rows, sample_type, input_step, tag_rows, tag_step, x0);
  Dither dither(noise);
  if (x0 >= x1) return;

  const Tables tables(luts);
  History<N> history;
  for (int32_t p = x0; p < x1; ++p) {
    const Pixel px = in.Read(0, 0);
    in.Advance(1);
    for (int32_t i = 0; i < factor; i += 2) {
      // With factor 4, pixel 3 fills the pairs at 12 and 14; bit 1 of x differs between them and
      // so selects the dither offset.
      const int32_t x = factor * p + i;
      const uint32_t offset = dither.Offset((x & 2) != 0);
      const bool smooth = history.Smooths(px.r, px.g, px.b, px.cls);
      uint32_t lanes[Inks<N>::kLanes];
      const NodePair at = Coordinates(tables.curve, px.r, px.g, px.b, offset >> 1);
      PairLookup<Option, N>(w_print, px.cls, at.First<N>(tables.nodes[px.cls]), at.Second<N>(tables.nodes[px.cls]),
                            px.r, px.g, px.b, dither.Bits(22, 1), lanes);
      history.Apply(smooth, lanes, dither.Bits(20, 1));
      if constexpr (Option::kLimit) {
        limit.template Apply<N>(lanes, px.cls, history.SameKey(px.r, px.g, px.b, px.cls), tables, px.r, px.g,
                                px.b);
      }
      history.Keep(px.r, px.g, px.b, px.cls);
      if constexpr (Option::kWPrint) {
        if (w_print.Writes()) out.WriteTwin(x, lanes, w_print.KeepLanes());
      } else {
        out.WriteTwin(x, lanes);
      }
      if (out.tag != nullptr) StoreTwin(out.tag + x, px.tag);
      dither.Step();
    }
  }
}

KOLO_RGB_KERNEL_MEMBERS(RgbRowShape, RgbPlain)
KOLO_RGB_KERNEL_MEMBERS(RgbRowShape, RgbWPrint)
KOLO_RGB_KERNEL_MEMBERS_4_TO_12(RgbRowShape, RgbLimit)
