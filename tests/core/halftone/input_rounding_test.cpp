// 16-bit band input to 8 bits: the generator runs over the page in page
// order, so any cut into bands gives the bytes of the whole page.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/halftone/input_rounding.h"

namespace {

constexpr int32_t kWidth = 37;
constexpr int32_t kHeight = 23;
constexpr int32_t kChannels = 4;  // R, G, B and an absent tag plane
constexpr int32_t kStep = 6;      // 3 samples of 16 bits a pixel
// 37 * 6 = 222 bytes. Rows follow each other without padding, and the offsets in Reference and
// ConvertInto rely on that.
constexpr int32_t kLine = kWidth * kStep;

// A 16-bit RGB page, samples little-endian.
std::vector<uint8_t> Page16() {
  std::vector<uint8_t> page(static_cast<size_t>(kLine) * kHeight);
  uint32_t x = 12345;
  for (uint8_t& b : page) {
    x = x * 1103515245u + 12345u;
    // Bits 16 to 23 are taken because the low bits of such a generator repeat after very few
    // steps.
    b = static_cast<uint8_t>(x >> 16);
  }
  return page;
}

// The whole page converted pixel by pixel, straight from the generator's
// definition: one step per pixel in page order, from 111.
std::vector<uint8_t> Reference(const std::vector<uint8_t>& page) {
  // Channel 3 is never written below, so the expected tag byte is 0 in every pixel.
  std::vector<uint8_t> out(static_cast<size_t>(kWidth) * kHeight * kChannels, 0);
  uint32_t r = 111;
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      // The noise is the top byte of the state, 0 to 255, and all three samples of a pixel share
      // it. The first pixel gets 111 >> 24 = 0.
      const uint32_t n = r >> 24;
      for (int32_t c = 0; c < 3; ++c) {
        const uint8_t* s = &page[static_cast<size_t>(y * kLine + x * kStep + 2 * c)];
        const uint32_t v = s[0] | (s[1] << 8);
        // Subtracting v >> 8 leaves room for the noise: 0xFFFF gives 65280 + n, which is 255 for
        // every n, and 0 gives n >> 8 = 0. In between the noise decides: 0x80FF gives 32895 + n,
        // so 128 up to n = 128 and 129 from there on.
        out[static_cast<size_t>((y * kWidth + x) * kChannels + c)] =
            static_cast<uint8_t>((v - (v >> 8) + n) >> 8);
      }
      // One step per pixel, not per sample; the unsigned product wraps modulo 2^32.
      r = r * 48828125u + 1u;
    }
  }
  return out;
}

IMAGE_INFO Image16() {
  IMAGE_INFO image{};
  image.image_res_x = 720;
  image.image_res_y = 720;
  image.image_size_x = kWidth;
  image.image_size_y = kHeight;
  image.data_type = KOLO_DATA_TYPE_RGB16;
  image.data_ch_num = kChannels;
  // This is the spacing of the 16-bit source pixels. The converted rows are spaced by data_ch_num
  // instead, 4 bytes a pixel.
  image.bytes_for_next_pixel = kStep;
  return image;
}

// Converts the band [left, right) x [top, bottom) of the page and copies its
// 8-bit rows into `out` (laid out as the reference).
void ConvertInto(CInputRounding& rounding, const std::vector<uint8_t>& page, int32_t left,
                 int32_t top, int32_t right, int32_t bottom, std::vector<uint8_t>* out) {
  const IMAGE_INFO image = Image16();
  BAND_AREA area{RECT_INFO{left, top, right, bottom}, RECT_INFO{left, top, right, bottom}};
  uint8_t* planes[KOLO_INK_NUM_MAX] = {};
  // The bitmap starts at the band's top left pixel, not the page's: left 5 and top 5 give 5 * 222
  // + 5 * 6 = 1140. The cast only meets the plane type; the tests convert one page repeatedly, so
  // its samples must stay unchanged.
  uint8_t* origin = const_cast<uint8_t*>(page.data()) + top * kLine + left * kStep;
  for (int32_t c = 0; c < 3; ++c) planes[c] = origin + 2 * c;
  BANDBMP_INFO2 bitmap{planes, kLine, 0};
  // On success the call redirects `planes` and the line size in `bitmap` to the 8-bit rows. A
  // failed ASSERT here leaves only this helper, and the calling test goes on.
  ASSERT_EQ(rounding.ConvertBand(&area, 1, &bitmap, 1, &image, 1), KOLO_OK);
  // The rows are read after the commit, so the converted bytes have to outlive it.
  rounding.CommitBand();
  const int32_t width = right - left;
  // The rows are packed to the band's width: 25 columns give 100 bytes, whatever the source line
  // size was.
  ASSERT_EQ(bitmap.bytes_for_next_line, width * kChannels);
  ASSERT_EQ(planes[3], nullptr);
  for (int32_t c = 1; c < 3; ++c) ASSERT_EQ(planes[c], planes[0] + c);
  for (int32_t y = 0; y < bottom - top; ++y)
    std::memcpy(&(*out)[static_cast<size_t>(((top + y) * kWidth + left) * kChannels)],
                planes[0] + y * bitmap.bytes_for_next_line, static_cast<size_t>(width * kChannels));
}

TEST(InputRounding, AdvanceEqualsSingleSteps) {
  for (uint64_t n : {0ull, 1ull, 2ull, 3ull, 1000ull, 65537ull}) {
    uint32_t r = 111;
    for (uint64_t i = 0; i < n; ++i) r = r * 48828125u + 1u;
    // Zero steps must return the state unchanged, here 111.
    EXPECT_EQ(CInputRounding::Advance(111, n), r) << n;
  }
}

TEST(InputRounding, AnyCutIntoBandsGivesTheBytesOfTheWholePage) {
  const std::vector<uint8_t> page = Page16();
  const std::vector<uint8_t> expected = Reference(page);
  // Each list holds row boundaries: {0, 1, 2, 3, 10, 23} makes bands of 1, 1, 1, 7 and 13 rows.
  const std::vector<std::vector<int32_t>> cuts = {
      {0, kHeight}, {0, 1, 2, 3, 10, kHeight}, {0, 7, 8, 16, kHeight}};
  const IMAGE_INFO image = Image16();
  CInputRounding rounding;
  for (const auto& cut : cuts) {
    // One object serves all the cuts, so each must begin as a new page to get its noise from 111
    // again.
    rounding.StartPage(1, &image);
    std::vector<uint8_t> out(expected.size(), 0);
    for (size_t k = 0; k + 1 < cut.size(); ++k)
      ConvertInto(rounding, page, 0, cut[k], kWidth, cut[k + 1], &out);
    EXPECT_EQ(out, expected) << "bands " << cut.size() - 1;
  }
}

// Noise belongs to the page position, not to the order of arrival. The first converted pixel (5,5)
// needs the state after 5 * 37 + 5 = 190 steps, and between two band rows the generator must pass
// the 12 pixels that lie outside the band.
TEST(InputRounding, NarrowBandsAndSkippedLinesKeepThePagesNoise) {
  const std::vector<uint8_t> page = Page16();
  const std::vector<uint8_t> expected = Reference(page);
  const IMAGE_INFO image = Image16();
  CInputRounding rounding;
  rounding.StartPage(1, &image);
  std::vector<uint8_t> out(expected.size(), 0);
  // Lines 0 to 4 never come; the rest comes in bands narrower than the page.
  ConvertInto(rounding, page, 5, 5, 30, 9, &out);
  ConvertInto(rounding, page, 5, 9, 30, kHeight, &out);
  for (int32_t y = 5; y < kHeight; ++y)
    for (int32_t x = 5; x < 30; ++x)
      for (int32_t c = 0; c < kChannels; ++c) {
        // Only the converted region is compared, since the rest of `out` still holds its initial
        // zeros.
        const size_t at = static_cast<size_t>((y * kWidth + x) * kChannels + c);
        ASSERT_EQ(out[at], expected[at]) << x << "," << y << " channel " << c;
      }
}

TEST(InputRounding, EveryPageStartsTheGeneratorAgain) {
  const std::vector<uint8_t> page = Page16();
  const IMAGE_INFO image = Image16();
  CInputRounding rounding;
  std::vector<uint8_t> first(Reference(page).size(), 0);
  std::vector<uint8_t> second(first.size(), 0);
  rounding.StartPage(1, &image);
  ConvertInto(rounding, page, 0, 0, kWidth, kHeight, &first);
  rounding.StartPage(1, &image);
  ConvertInto(rounding, page, 0, 0, kWidth, kHeight, &second);
  EXPECT_EQ(first, second);
  // Two equal pages could still both be wrong; this ties them to the generator's defined start.
  EXPECT_EQ(first, Reference(page));
}

TEST(InputRounding, OnlySixteenBitImagesAreConverted) {
  IMAGE_INFO images[2] = {Image16(), Image16()};
  images[1].data_type = KOLO_DATA_TYPE_RGB;
  images[1].bytes_for_next_pixel = 3;
  CInputRounding rounding;
  rounding.StartPage(2, images);
  EXPECT_TRUE(rounding.Is16Bit(0));
  EXPECT_FALSE(rounding.Is16Bit(1));
  // Full scale stays full scale, zero stays zero, whatever the noise.
  uint8_t samples[kStep * 2] = {0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0};
  uint8_t eight[3] = {1, 2, 3};
  uint8_t* planes16[KOLO_INK_NUM_MAX] = {samples, samples + 2, samples + 4};
  uint8_t* planes8[KOLO_INK_NUM_MAX] = {eight, eight + 1, eight + 2};
  BANDBMP_INFO2 bitmaps[2] = {{planes16, kStep * 2, 0}, {planes8, 3, 0}};
  BAND_AREA area{RECT_INFO{0, 0, 2, 1}, RECT_INFO{0, 0, 2, 1}};
  ASSERT_EQ(rounding.ConvertBand(&area, 1, bitmaps, 2, images, 2), KOLO_OK);
  EXPECT_EQ(planes16[0][0], 255);
  EXPECT_EQ(planes16[1][0], 0);
  EXPECT_EQ(planes16[2][0], 255);
  // The second pixel's first sample, which was 0. It lies kChannels bytes on, because converted
  // pixels are 4 bytes apart even though the source supplies three samples.
  EXPECT_EQ(planes16[0][kChannels], 0);
  // The 8-bit image in the same call keeps its own plane pointer and line size.
  EXPECT_EQ(planes8[0], eight);
  EXPECT_EQ(bitmaps[1].bytes_for_next_line, 3);
}

}  // namespace
