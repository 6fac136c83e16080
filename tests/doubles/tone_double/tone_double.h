// A stand-in for kolotone that halftones without a colour engine, built only
// for tests. It exports the 18 HTIF_ names and keeps the calling contract of
// the real library: two lines per step, a lone line held back until its
// partner arrives (or HTIF_Remaind), rows above the clip skipped when
// nothing is held, a held line flushed alone when the next clip starts three
// or more rows below it, bufferHeight 0 taken as 2, a band with bpl 0
// producing nothing, and HTIF_DoConvertColor answering without waiting for
// a pair.
//
// Each output byte is a fixed function of the output row, the ink, the
// conversion and the input samples it covers (ToneDoubleByte), so a row
// comes out the same whichever instance or thread produces it.
#pragma once

#include <cstdint>

#include "kolo/kolo_export.h"
#include "kolo/kolo_result.h"

// Fails the step that would output page row `row` with `code` (row -1: no
// failure). Set before the calls; read by every instance.
KOLO_EXPORT void ToneDouble_FailAtRow(int32_t row, KOLO_RESULT code);

// Output byte `index` of ink `ink` of output row `row`. `line` holds the
// gathered input line: channel c's sample of image pixel x at
// line[c * width + x] (fill value outside the clip). Output pixels are
// `h_expansion` per image pixel, `bits` (1, 2 or 8) per output pixel.
inline uint8_t ToneDoubleByte(int32_t row, int32_t ink, int32_t conv, const uint8_t* line, int32_t channels,
                              int32_t width, int32_t h_expansion, int32_t bits, int32_t index) {
  const int32_t per_byte = 8 / bits;
  const int64_t pixels = static_cast<int64_t>(width) * h_expansion;
  uint32_t acc = static_cast<uint32_t>(row) * 131u + static_cast<uint32_t>(ink) * 17u +
                 static_cast<uint32_t>(conv) * 7u + static_cast<uint32_t>(index);
  for (int32_t k = 0; k < per_byte; ++k) {
    const int64_t p = static_cast<int64_t>(index) * per_byte + k;
    if (p >= pixels) break;
    const int64_t x = p / h_expansion;
    for (int32_t c = 0; c < channels; ++c) acc = acc * 31u + line[c * static_cast<int64_t>(width) + x];
  }
  return static_cast<uint8_t>(acc ^ (acc >> 8) ^ (acc >> 16));
}
