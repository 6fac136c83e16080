// The band copier of halftoned input against a pixel-by-pixel reference: any
// source and destination bit offset, both depths, the clip clamped to the
// source row, the output row and the band's rows.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/halftone/bit_packed_band_copier.h"

namespace {

int32_t Pixel(const uint8_t* row, int64_t x, int32_t bits) {
  const int64_t bit = x * bits;
  return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
}

void SetPixel(uint8_t* row, int64_t x, int32_t bits, int32_t value) {
  const int64_t bit = x * bits;
  const int32_t shift = static_cast<int32_t>(8 - bits - bit % 8);
  const uint8_t mask = static_cast<uint8_t>(((1 << bits) - 1) << shift);
  row[bit / 8] = static_cast<uint8_t>((row[bit / 8] & ~mask) | ((value << shift) & mask));
}

std::vector<uint8_t> Noise(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  for (uint8_t& b : v) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<uint8_t>(seed >> 16);
  }
  return v;
}

TEST(BitPackedBandCopier, SpansMatchThePixelsAtEveryOffset) {
  for (int32_t bits : {1, 2}) {
    BitPackedBandCopier copier;
    copier.Setup(bits);
    for (int32_t src_x = 0; src_x < 9; ++src_x)
      for (int32_t dst_x = 0; dst_x < 9; ++dst_x)
        for (int32_t pixels = 0; pixels < 21; ++pixels) {
          // The source holds exactly the span's bytes, so a read past them
          // shows under the address sanitizer.
          const size_t source_bytes = static_cast<size_t>((src_x + pixels) * bits + 7) / 8;
          std::vector<uint8_t> src = Noise(source_bytes, static_cast<uint32_t>(src_x * 97 + pixels));
          std::vector<uint8_t> dst = Noise(8, 7);
          std::vector<uint8_t> expected = dst;
          for (int32_t p = 0; p < pixels; ++p) SetPixel(expected.data(), dst_x + p, bits, Pixel(src.data(), src_x + p, bits));
          copier.CopySpan(src.data(), src_x, dst.data(), dst_x, pixels);
          ASSERT_EQ(dst, expected) << bits << " bits, from " << src_x << " to " << dst_x << ", " << pixels;
        }
  }
}

// A share of an image of two inks at 2 bits, the band at column 3, over an
// output row of 41 pixels (11 bytes) and 4 rows of room.
TEST(BitPackedBandCopier, ShareIsClampedToRowsAndColumns) {
  const int32_t codes[] = {201, 200};
  const IMAGE_INFO image{720, 720, 41, 100, KOLO_HALFTONE_DIRECT, 2, const_cast<int32_t*>(codes), -2};
  const int32_t conv_codes[] = {200, 202, 201};
  const CONV_INFO conv{0, 3, const_cast<int32_t*>(conv_codes), 0, 0, nullptr};
  // Source rows of 8 bytes hold 32 pixels (columns 3 to 34), of 12 bytes
  // 48 (columns 3 to 50).
  const struct Case {
    const char* name;
    int32_t bpl;
    RECT_INFO clip;
    int32_t height, band_rows, max_lines;
    int32_t left, right, rows;  // what is copied
  } cases[] = {
      {"inside", 8, {5, 10, 30, 12}, 2, 6, 4, 5, 30, 2},
      {"left of the band", 8, {0, 10, 20, 12}, 2, 6, 4, 3, 20, 2},
      {"past the source row", 8, {4, 10, 41, 12}, 2, 6, 4, 4, 35, 2},
      {"past the output row", 12, {4, 10, 60, 12}, 2, 6, 4, 4, 41, 2},
      {"more rows than the band", 8, {5, 10, 9, 20}, 10, 3, 4, 5, 9, 3},
      {"more rows than the room", 8, {5, 10, 9, 20}, 10, 9, 4, 5, 9, 4},
  };
  BitPackedBandCopier copier;
  copier.Setup(2);
  for (const Case& c : cases) {
    const int32_t bpl = c.bpl;
    std::vector<uint8_t> plane0 = Noise(static_cast<size_t>(bpl) * 9, 1);
    std::vector<uint8_t> plane1 = Noise(static_cast<size_t>(bpl) * 9, 2);
    HTIF_DO_PARAM share = {};
    share.inputData[0] = plane0.data();
    share.inputData[1] = plane1.data();
    share.inputChNum = 2;
    share.bpl = bpl;
    share.xOffset = 3;
    share.yOffset = c.clip.top;
    share.height = c.height;
    share.clipRect = c.clip;
    const int32_t line = 11;
    const int32_t buffer_height = 4;
    std::vector<uint8_t> buffer(static_cast<size_t>(3 * line * buffer_height), 0);
    HTIF_DO_OUTPUT out = {};
    out.outputData = buffer.data();
    out.bufferHeight = buffer_height;
    ASSERT_EQ(copier.CopyShare(share, image, conv, c.band_rows, line, c.max_lines, &out), KOLO_OK) << c.name;
    EXPECT_EQ(out.outputLineNum, c.rows) << c.name;
    EXPECT_EQ(out.vPos, c.clip.top) << c.name;
    EXPECT_EQ(out.inkNum, 3) << c.name;
    EXPECT_EQ(out.inkOffset, line * buffer_height) << c.name;
    EXPECT_EQ(out.outputLineSize, 3 * line) << c.name;
    EXPECT_EQ(out.inkCode[2], 201) << c.name;
    std::vector<uint8_t> expected(buffer.size(), 0);
    // Ink 200 is image channel 1, ink 201 channel 0, ink 202 none.
    const uint8_t* sources[3] = {plane1.data(), nullptr, plane0.data()};
    for (int32_t k = 0; k < 3; ++k)
      for (int32_t j = 0; sources[k] && j < c.rows; ++j)
        for (int32_t x = c.left; x < c.right; ++x)
          SetPixel(expected.data() + (k * buffer_height + j) * line, x, 2,
                   Pixel(sources[k] + j * bpl, x - 3, 2));
    EXPECT_EQ(buffer, expected) << c.name;
  }
  HTIF_DO_OUTPUT out = {};
  std::vector<uint8_t> buffer(64);
  out.outputData = buffer.data();
  BitPackedBandCopier unset;
  EXPECT_EQ(unset.CopyShare(HTIF_DO_PARAM{}, image, conv, 1, 8, 1, &out), KOLO_ERR_INTERNAL);
}

}  // namespace
