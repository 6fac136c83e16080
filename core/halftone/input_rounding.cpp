/*
 * Turns 16-bit samples into 8-bit ones with noise that depends only on a pixel's place in the
 * page. StartPage seeds a generator per image, ConvertBand converts from the committed state into
 * the image's buffer and keeps the resulting state aside, and CommitBand adopts it. A band
 * converted again without a commit therefore gets the same noise.
 */
#include "core/halftone/input_rounding.h"

#include <algorithm>
#include <cstring>
#include <new>

CInputRounding::CInputRounding() = default;

void CInputRounding::StartPage(int32_t image_num, const IMAGE_INFO* images) {
  // Entries beyond the page's images are reset too, so nothing of an earlier page stays marked as
  // 16-bit.
  for (int32_t i = 0; i < kImageMax; ++i) {
    Image& im = images_[i];
    const bool given = images && i < image_num;
    const int32_t type = given ? images[i].data_type : 0;
    im.is16 = type >= KOLO_DATA_TYPE_MONO16 && type <= KOLO_DATA_TYPE_RGB16;
    im.step16 = im.is16 ? images[i].bytes_for_next_pixel : 0;
    im.state = im.next_state = kSeed;
    im.lines_done = im.next_lines_done = 0;
  }
}

void CInputRounding::CommitBand() {
  for (Image& im : images_) {
    im.state = im.next_state;
    im.lines_done = im.next_lines_done;
  }
}

uint32_t CInputRounding::Advance(uint32_t state, uint64_t count) {
  // The step is the affine map x -> a x + c (mod 2^32); squaring it doubles
  // the number of steps it stands for.
  uint32_t a = kMultiplier;
  uint32_t c = kIncrement;
  while (count != 0) {
    if (count & 1) state = a * state + c;
    // c is updated before a because it needs the old multiplier: a(ax + c) + c = a²x + (ac + c). A
    // count of 5 applies the one-step map and the four-step map.
    c = a * c + c;
    a = a * a;
    count >>= 1;
  }
  return state;
}

KOLO_RESULT CInputRounding::ConvertBand(const BAND_AREA* areas, int32_t area_num,
                                        BANDBMP_INFO2* bitmaps, int32_t bitmap_num,
                                        const IMAGE_INFO* images, int32_t image_num) {
  if (!areas || !bitmaps || !images) return KOLO_ERR_PARAM;
  // Images that are not converted in this band keep their state when CommitBand copies the next
  // values.
  for (Image& im : images_) {
    im.next_state = im.state;
    im.next_lines_done = im.lines_done;
  }
  const int32_t n = std::min({bitmap_num, image_num, kImageMax});
  for (int32_t i = 0; i < n; ++i) {
    if (!images_[i].is16) continue;
    BANDBMP_INFO2& bitmap = bitmaps[i];
    if (bitmap.area_info_index < 0 || bitmap.area_info_index >= area_num || !bitmap.pp_bits)
      return KOLO_ERR_PARAM;
    const int32_t channels = std::min(images[i].data_ch_num, KOLO_INK_NUM_MAX);
    KOLO_RESULT r = ConvertBitmap(images_[i], areas[bitmap.area_info_index].band, bitmap, channels,
                                  images[i].image_size_x);
    if (r != KOLO_OK) return r;
  }
  return KOLO_OK;
}

KOLO_RESULT CInputRounding::ConvertBitmap(Image& image, const RECT_INFO& band,
                                          BANDBMP_INFO2& bitmap, int32_t channels, int32_t width) {
  // Only the part of the band inside the image carries samples.
  const int32_t left = std::min(std::max(band.left, 0), std::max(width, 0));
  // A band wholly outside the image gives right equal to left, so the pixel loop does not run. A
  // band from -8 to 100 over a width of 90 converts columns 0 to 89.
  const int32_t right = std::max(std::min(band.right, width), left);
  const int32_t top = band.top;
  const int32_t bottom = band.bottom;
  const int64_t band_width = static_cast<int64_t>(band.right) - band.left;
  const int64_t lines = static_cast<int64_t>(bottom) - top;
  if (channels < 1 || band_width <= 0 || lines <= 0 || width <= 0) return KOLO_ERR_PARAM;
  const int64_t line_bytes = band_width * channels;
  if (line_bytes > INT32_MAX) return KOLO_ERR_PARAM;
  const uint64_t size = static_cast<uint64_t>(line_bytes) * static_cast<uint64_t>(lines);
  try {
    // The buffer only grows, and later bands reuse it.
    if (image.buffer.size() < size) image.buffer.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return KOLO_ERR_MEMORY;
  }
  uint8_t* out = image.buffer.data();
  // Columns outside the image and channels with a null plane stay 0.
  std::memset(out, 0, static_cast<size_t>(size));

  uint32_t r = image.state;
  // Steps over lines that no band delivered: with 100 lines done, a top of 120 and a width of
  // 1000, that is 20000 steps.
  if (image.lines_done < top)
    r = Advance(r, static_cast<uint64_t>(top - image.lines_done) * static_cast<uint64_t>(width));
  const int64_t in_line = bitmap.bytes_for_next_line;
  const int64_t step = image.step16;
  for (int64_t y = 0; y < lines; ++y) {
    // The steps before, inside and after the band add up to the image width, so each row starts at
    // the same state whatever the band's left and right edges are.
    if (left > 0) r = Advance(r, static_cast<uint64_t>(left));
    uint8_t* row = out + y * line_bytes + static_cast<int64_t>(left - band.left) * channels;
    for (int32_t x = left; x < right; ++x) {
      // The top 8 bits, 0 to 255, are shared by the channels of the pixel.
      const uint32_t noise = r >> 24;
      const int64_t at = y * in_line + (x - band.left) * step;
      for (int32_t c = 0; c < channels; ++c) {
        const uint8_t* plane = bitmap.pp_bits[c];
        if (!plane) continue;
        const uint32_t v = static_cast<uint32_t>(plane[at]) | static_cast<uint32_t>(plane[at + 1]) << 8;
        // Sample 65535 becomes 65280, and even with noise 255 the result is 255, so the byte
        // cannot overflow. Sample 32768 becomes 32640, giving 127 for noise below 128 and 128
        // otherwise.
        row[c] = static_cast<uint8_t>((v - (v >> 8) + noise) >> 8);
      }
      row += channels;
      r = kMultiplier * r + kIncrement;
    }
    if (right < width) r = Advance(r, static_cast<uint64_t>(width - right));
  }
  image.next_state = r;
  image.next_lines_done = std::max(image.lines_done, bottom);

  // Plane c starts at byte c of the interleaved buffer. The pointers hold until the image's next
  // conversion rewrites the buffer.
  for (int32_t c = 0; c < channels; ++c)
    if (bitmap.pp_bits[c]) bitmap.pp_bits[c] = out + c;
  bitmap.bytes_for_next_line = static_cast<int32_t>(line_bytes);
  return KOLO_OK;
}
