// The test chart: the same pixels for any band height and at either depth,
// and the ramps and the photo field where the chart puts them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kolo-print/test_chart.h"

namespace {

using kolo_print::TestChart;

// The whole chart read in bands of `band` rows.
std::vector<uint8_t> Read(TestChart& chart, int32_t band) {
  const size_t stride = static_cast<size_t>(chart.RowBytes());
  std::vector<uint8_t> all(stride * static_cast<size_t>(chart.Height()));
  std::string error;
  EXPECT_TRUE(chart.Rewind(&error));
  for (int32_t top = 0; top < chart.Height(); top += band) {
    const int32_t lines = std::min(band, chart.Height() - top);
    EXPECT_TRUE(chart.ReadRows(lines, all.data() + stride * static_cast<size_t>(top), stride, &error)) << error;
  }
  return all;
}

// 16-bit sample i of a chart read whole.
uint16_t Sample16(const std::vector<uint8_t>& all, size_t i) {
  uint16_t v = 0;
  std::memcpy(&v, all.data() + 2 * i, 2);
  return v;
}

TEST(TestChartTest, IsTheSameForAnyBandHeightAndDepth) {
  for (bool cmyk : {false, true}) {
    TestChart chart8(97, 61, 8, cmyk);
    TestChart chart16(97, 61, 16, cmyk);
    ASSERT_EQ(chart8.Channels(), cmyk ? 4 : 3);
    const std::vector<uint8_t> whole = Read(chart8, 61);
    ASSERT_EQ(whole.size(), 97u * 61 * chart8.Channels());
    for (int32_t band : {1, 2, 7, 60, 128}) EXPECT_TRUE(Read(chart8, band) == whole) << band << " " << cmyk;
    const std::vector<uint8_t> wide = Read(chart16, 13);
    ASSERT_EQ(wide.size(), 2 * whole.size());
    for (size_t i = 0; i < whole.size(); ++i) ASSERT_EQ(Sample16(wide, i) >> 8, whole[i]) << i << " " << cmyk;
    // Reading past the last row is refused.
    std::string error;
    uint8_t row[97 * 4];
    EXPECT_FALSE(chart8.ReadRows(1, row, sizeof(row), &error));
  }
}

TEST(TestChartTest, RampsRunFromWhiteToFullColourAboveAPhotoField) {
  constexpr int32_t kWidth = 50, kHeight = 140;  // 10 rows a strip
  TestChart chart(kWidth, kHeight, 16);
  const std::vector<uint8_t> all = Read(chart, 128);
  auto pixel = [&](int32_t x, int32_t y, int c) {
    return Sample16(all, (static_cast<size_t>(y) * kWidth + x) * 3 + c);
  };
  // Cyan, magenta, yellow, red, green, blue, gray: the channels each ramp
  // ends without.
  const bool ends_without[TestChart::kStrips][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1},
                                                    {1, 0, 1}, {1, 1, 0}, {1, 1, 1}};
  for (int32_t strip = 0; strip < TestChart::kStrips; ++strip) {
    const int32_t y = strip * 10 + 5;
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(pixel(0, y, c), 65535) << strip;
      EXPECT_EQ(pixel(kWidth - 1, y, c), ends_without[strip][c] ? 0 : 65535) << strip << " " << c;
      EXPECT_GE(pixel(kWidth / 3, y, c), pixel(2 * kWidth / 3, y, c)) << strip << " " << c;
    }
  }
  // The photo field changes smoothly: neighbours differ by little, the
  // field as a whole by much.
  uint16_t low = 65535, high = 0;
  for (int32_t y = kHeight / 2; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x)
      for (int c = 0; c < 3; ++c) {
        low = std::min(low, pixel(x, y, c));
        high = std::max(high, pixel(x, y, c));
        if (x > 0) {
          EXPECT_LT(std::abs(pixel(x, y, c) - pixel(x - 1, y, c)), 8000) << x << " " << y;
        }
        if (y > kHeight / 2) {
          EXPECT_LT(std::abs(pixel(x, y, c) - pixel(x, y - 1, c)), 8000) << x << " " << y;
        }
      }
  EXPECT_GT(high - low, 40000);
}

TEST(TestChartTest, CmykRampsLayTheirInksAboveTheRgbPhotoFieldInInks) {
  constexpr int32_t kWidth = 50, kHeight = 140;
  TestChart chart(kWidth, kHeight, 16, true);
  TestChart rgb_chart(kWidth, kHeight, 16);
  const std::vector<uint8_t> all = Read(chart, 128);
  const std::vector<uint8_t> rgb = Read(rgb_chart, 128);
  auto pixel = [&](int32_t x, int32_t y, int c) {
    return Sample16(all, (static_cast<size_t>(y) * kWidth + x) * 4 + c);
  };
  // Cyan, magenta, yellow, red, green, blue, and gray by black alone: the
  // inks each ramp ends with.
  const bool ends_with[TestChart::kStrips][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 1, 1, 0},
                                                 {1, 0, 1, 0}, {1, 1, 0, 0}, {0, 0, 0, 1}};
  for (int32_t strip = 0; strip < TestChart::kStrips; ++strip) {
    const int32_t y = strip * 10 + 5;
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(pixel(0, y, c), 0) << strip;
      EXPECT_EQ(pixel(kWidth - 1, y, c), ends_with[strip][c] ? 65535 : 0) << strip << " " << c;
      EXPECT_LE(pixel(kWidth / 3, y, c), pixel(2 * kWidth / 3, y, c)) << strip << " " << c;
    }
  }
  // The photo field: each colour ink takes what the RGB field's channel
  // leaves, less half the gray that all three share, which black lays.
  int32_t black = 0;
  for (int32_t y = kHeight / 2; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      const size_t at = static_cast<size_t>(y) * kWidth + x;
      uint32_t ink[3], gray = 65535;
      for (int c = 0; c < 3; ++c) {
        ink[c] = 65535u - Sample16(rgb, at * 3 + c);
        gray = std::min(gray, ink[c]);
      }
      ASSERT_EQ(pixel(x, y, 3), gray / 2) << x << " " << y;
      for (int c = 0; c < 3; ++c) ASSERT_EQ(pixel(x, y, c), ink[c] - gray / 2) << x << " " << y << " " << c;
      black += pixel(x, y, 3) > 0;
    }
  EXPECT_GT(black, kWidth * kHeight / 4);
}

}  // namespace
