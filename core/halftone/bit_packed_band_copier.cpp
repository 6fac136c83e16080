/*
 * Copies rows of 1- or 2-bit pixels between positions that need not start on the same bit.
 * CopyShare narrows a share to the columns and rows that source, clip and output have in common,
 * finds the image channel for each ink and hands every row to CopySpan, which does the shifting
 * and masking. Neither keeps state between calls except the bit depth, so Setup must come first
 * and several workers can share one copier.
 */
#include "core/halftone/bit_packed_band_copier.h"

#include <algorithm>
#include <cstring>

namespace {

// Bits a..b (0 = the most significant) of a byte.
uint8_t Mask(int32_t a, int32_t b) { return static_cast<uint8_t>((0xFF >> a) & (0xFF << (7 - b))); }

// Rounds down, unlike plain division: -3 gives -1, not 0. CopySpan needs this when a destination
// byte begins before the source row does.
int64_t FloorDiv8(int64_t v) { return v >= 0 ? v / 8 : -((-v + 7) / 8); }

}  // namespace

void BitPackedBandCopier::CopySpan(const uint8_t* src, int64_t src_x, uint8_t* dst, int64_t dst_x,
                                   int64_t pixels) const {
  const int64_t n = pixels * bits_;
  if (n <= 0) return;
  const int64_t s = src_x * bits_;
  const int64_t d = dst_x * bits_;
  const int64_t d0 = d / 8;
  const int64_t d1 = (d + n - 1) / 8;
  const int32_t lead = static_cast<int32_t>(d % 8);
  const int32_t trail = static_cast<int32_t>((d + n - 1) % 8);
  // The masks keep neighbouring pixels in the partly covered end bytes. Ten 1-bit pixels to column
  // 3 cover bits 3 to 12: byte 0 under 0x1F and byte 1 under 0xF8.
  const uint8_t first_mask = d0 == d1 ? Mask(lead, trail) : Mask(lead, 7);
  const uint8_t last_mask = Mask(0, trail);

  if (s % 8 == d % 8) {
    // Both start at the same bit of a byte: the bytes between the partial
    // ones are copied whole.
    const uint8_t* from = src + s / 8;
    dst[d0] = static_cast<uint8_t>((dst[d0] & ~first_mask) | (from[0] & first_mask));
    if (d1 > d0) {
      if (d1 - d0 > 1) std::memcpy(dst + d0 + 1, from + 1, static_cast<size_t>(d1 - d0 - 1));
      dst[d1] = static_cast<uint8_t>((dst[d1] & ~last_mask) | (from[d1 - d0] & last_mask));
    }
    return;
  }
  // Every destination byte from two source bytes; the source bytes outside
  // the span count as 0 and are never read.
  const int64_t first = s / 8;
  const int64_t last = (s + n - 1) / 8;
  auto byte = [&](int64_t k) -> uint32_t { return k >= first && k <= last ? src[k] : 0u; };
  auto gather = [&](int64_t i, bool guarded) -> uint8_t {
    // The source bit that belongs at bit 0 of destination byte i. For s = 1, d = 3 and i = 0 it is
    // -2, so k is -1 and the shift 6; the guarded read supplies 0 for byte -1.
    const int64_t p = s + i * 8 - d;
    const int64_t k = FloorDiv8(p);
    const int32_t shift = static_cast<int32_t>(p - k * 8);
    const uint32_t window = guarded ? (byte(k) << 8) | byte(k + 1)
                                    : (static_cast<uint32_t>(src[k]) << 8) | src[k + 1];
    return static_cast<uint8_t>((window << shift) >> 8);
  };
  dst[d0] = static_cast<uint8_t>((dst[d0] & ~first_mask) | (gather(d0, true) & first_mask));
  if (d1 == d0) return;
  // Inner bytes lie wholly within the span and the shift is never 0 on this path, so both source
  // bytes hold span bits and need no guard.
  for (int64_t i = d0 + 1; i < d1; ++i) dst[i] = gather(i, false);
  dst[d1] = static_cast<uint8_t>((dst[d1] & ~last_mask) | (gather(d1, true) & last_mask));
}

KOLO_RESULT BitPackedBandCopier::CopyShare(const HTIF_DO_PARAM& share, const IMAGE_INFO& image,
                                           const CONV_INFO& conv, int32_t band_rows, int32_t line_bytes,
                                           int32_t max_lines, HTIF_DO_OUTPUT* out) const {
  if (bits_ == 0 || !out || !out->outputData || line_bytes < 0) return KOLO_ERR_INTERNAL;
  const int32_t buffer_height = out->bufferHeight > 0 ? out->bufferHeight : 2;
  const int32_t inks = std::clamp(conv.out_ink_num, 0, static_cast<int32_t>(KOLO_INK_NUM_MAX));
  const int32_t rows = std::max(0, std::min({share.height, band_rows, max_lines}));
  // Page columns: within the output row and the page, and within the
  // source row, which begins at the band's left column.
  const int64_t x0 = share.xOffset;
  const int64_t width = std::min<int64_t>(std::max(image.image_size_x, 0), int64_t{line_bytes} * 8 / bits_);
  const int64_t source_pixels = share.bpl > 0 ? int64_t{share.bpl} * 8 / bits_ : 0;
  const int64_t left = std::max<int64_t>(std::clamp<int64_t>(share.clipRect.left, 0, width), x0);
  // At 1 bit, a 100-byte output line and a 700-pixel page give width 700. A clip of 50 to 900
  // becomes 50 to 700, and a 50-byte source row starting at column 60 narrows it to 60 to 460.
  const int64_t right = std::min<int64_t>(std::clamp<int64_t>(share.clipRect.right, left, width), x0 + source_pixels);
  const int64_t ink_offset = int64_t{line_bytes} * buffer_height;
  const int32_t channels = std::clamp(image.data_ch_num, 0, static_cast<int32_t>(KOLO_INK_NUM_MAX));

  for (int32_t k = 0; k < inks && right > left; ++k) {
    const int32_t code = conv.p_out_ink_code ? conv.p_out_ink_code[k] : -1;
    int32_t q = 0;
    while (q < channels && (!image.p_data_ch_code || image.p_data_ch_code[q] != code)) ++q;
    // An ink without a matching channel or input plane is skipped, and its block keeps what the
    // buffer held.
    if (q == channels || !share.inputData[q]) continue;
    for (int32_t j = 0; j < rows; ++j)
      CopySpan(share.inputData[q] + int64_t{j} * share.bpl, left - x0,
               out->outputData + k * ink_offset + int64_t{j} * line_bytes, left, right - left);
  }
  // Rows are reported even when no column was copied, so the caller's line count still advances
  // over blank rows.
  out->outputLineNum = rows;
  out->outputHeadNum = 1;
  out->vPos = share.yOffset;
  out->inkNum = inks;
  std::memset(out->inkCode, 0, sizeof(out->inkCode));
  if (conv.p_out_ink_code) std::memcpy(out->inkCode, conv.p_out_ink_code, sizeof(int32_t) * static_cast<size_t>(inks));
  out->outputLineSize = static_cast<int32_t>(std::min<int64_t>(int64_t{line_bytes} * inks, INT32_MAX));
  out->inkOffset = static_cast<int32_t>(std::min<int64_t>(ink_offset, INT32_MAX));
  return KOLO_OK;
}
