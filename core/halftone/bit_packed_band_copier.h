// The band copier of input that is already halftoned (image data type 8):
// its rows hold 1 or 2 bits a pixel, pixel 0 in the high bits of byte 0,
// and go into a conversion's output rows unchanged, the way kolotone gathers
// its input rows: pixel x of the page lands at pixel x of the output row,
// only the clip's columns are copied, clamped to the source row and to the
// output row, and only the rows the band holds.
#pragma once

#include <cstdint>

#include "common/htif_records.h"
#include "common/status.h"

class BitPackedBandCopier {
 public:
  // Bits per pixel, 1 or 2; any other value makes CopyShare fail.
  void Setup(int32_t bits) { bits_ = bits == 1 || bits == 2 ? bits : 0; }
  int32_t Bits() const { return bits_; }

  // Pixels [src_x, src_x + pixels) of `src` into [dst_x, dst_x + pixels) of
  // `dst`; the other pixels of `dst` keep their bits. Only the source bytes
  // the span covers are read.
  void CopySpan(const uint8_t* src, int64_t src_x, uint8_t* dst, int64_t dst_x, int64_t pixels) const;

  // One worker's share of one conversion in one step: for each ink of the
  // conversion that is a channel of the image, the share's rows (at most
  // `band_rows`, the rows the bitmap holds from the share's first, and
  // `max_lines`, the room of the output) into ink block k of `out`, rows of
  // `line_bytes`. `out` reports the rows, the share's first row as vPos and
  // the conversion's inks. 0x7F000000 without a valid bits setting.
  KOLO_RESULT CopyShare(const HTIF_DO_PARAM& share, const IMAGE_INFO& image, const CONV_INFO& conv,
                        int32_t band_rows, int32_t line_bytes, int32_t max_lines, HTIF_DO_OUTPUT* out) const;

 private:
  int32_t bits_ = 0;
};
