// 16-bit band input brought to 8 bits with random rounding.
//
// kolotone takes 8-bit samples only. For an image of 16-bit samples each band
// is copied into an 8-bit pixel-interleaved buffer: sample v becomes
// (v - (v >> 8) + n) >> 8 with noise n from one generator per image, seeded
// at every page start and stepped once per pixel of the image in page order
// (pixels outside the band included). A page therefore gives the same bytes
// however it is cut into bands, as long as the bands come in page order; the
// number of halftone workers plays no part.
#pragma once

#include <cstdint>
#include <vector>

#include "common/status.h"
#include "core/halftone/band_submission.h"
#include "kolo/kolo_records.h"

class CInputRounding {
 public:
  static constexpr int32_t kImageMax = 200;
  static constexpr uint32_t kSeed = 111;
  static constexpr uint32_t kMultiplier = 48828125;
  static constexpr uint32_t kIncrement = 1;

  CInputRounding();

  // Page start: the 16-bit images (data types -1 to -4) of the page and their
  // pixel steps; every generator restarts at kSeed.
  void StartPage(int32_t image_num, const IMAGE_INFO* images);
  bool Is16Bit(int32_t image) const { return image >= 0 && image < kImageMax && images_[image].is16; }

  // Converts the bitmaps of the 16-bit images (bitmap j belongs to image j)
  // in place: each plane pointer of such a bitmap is redirected into the
  // image's 8-bit buffer (null planes stay null) and its bytes_for_next_line
  // becomes the buffer's line length. `images` gives the channel count and
  // the width in pixels; the band rectangle is that of the bitmap's area.
  // The generators move on only at CommitBand: a band refused after its
  // conversion leaves them where they were.
  KOLO_RESULT ConvertBand(const BAND_AREA* areas, int32_t area_num, BANDBMP_INFO2* bitmaps,
                          int32_t bitmap_num, const IMAGE_INFO* images, int32_t image_num);
  // The band last converted was accepted.
  void CommitBand();

  // The generator after `count` steps from `state`, in O(log count).
  static uint32_t Advance(uint32_t state, uint64_t count);

 private:
  struct Image {
    bool is16 = false;
    int32_t step16 = 0;       // bytes from one 16-bit pixel to the next
    uint32_t state = kSeed;
    int32_t lines_done = 0;   // lines of the page the generator has passed
    // After the band last converted, until it is committed.
    uint32_t next_state = kSeed;
    int32_t next_lines_done = 0;
    std::vector<uint8_t> buffer;
  };

  KOLO_RESULT ConvertBitmap(Image& image, const RECT_INFO& band, BANDBMP_INFO2& bitmap,
                            int32_t channels, int32_t width);

  Image images_[kImageMax];
};
