// The PPM reader: 8- and 16-bit files row by row in the core's form,
// broken headers, truncated pixels and sizes beyond what a row may hold.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kolo-print/ppm_reader.h"
#include "tests/support/temp_dir.h"

namespace {

using kolo_print::PpmReader;
using kolo_test::TempDirTest;

class PpmReaderTest : public TempDirTest {
 protected:
  std::string Write(const std::string& bytes) {
    const std::string path = File("image.ppm");
    kolo_test::WriteFile(path, bytes);
    return path;
  }
};

TEST_F(PpmReaderTest, ReadsEightBitRowsBandByBand) {
  // 2 x 3 pixels, a comment in the header.
  std::string pixels;
  for (int i = 0; i < 18; ++i) pixels += static_cast<char>(i * 10);
  PpmReader r;
  std::string error;
  ASSERT_TRUE(r.Open(Write("P6\n# made by hand\n2 3\n255\n" + pixels), &error)) << error;
  EXPECT_EQ(r.Width(), 2);
  EXPECT_EQ(r.Height(), 3);
  EXPECT_EQ(r.Bits(), 8);
  EXPECT_EQ(r.RowBytes(), 6);
  // Rows land `stride` bytes apart; the second read goes on where the
  // first stopped, and a rewind starts over.
  std::vector<uint8_t> out(3 * 8, 0xEE);
  ASSERT_TRUE(r.ReadRows(2, out.data(), 8, &error)) << error;
  ASSERT_TRUE(r.ReadRows(1, out.data() + 16, 8, &error)) << error;
  for (int y = 0; y < 3; ++y)
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(out[y * 8 + i], i < 6 ? (y * 6 + i) * 10 : 0xEE) << y << " " << i;
  EXPECT_FALSE(r.ReadRows(1, out.data(), 8, &error));
  ASSERT_TRUE(r.Rewind(&error));
  ASSERT_TRUE(r.ReadRows(1, out.data(), 8, &error));
  EXPECT_EQ(out[5], 50);
}

TEST_F(PpmReaderTest, ReadsSixteenBitSamplesInHostOrder) {
  // One pixel: big-endian 0x1234, 0xABCD, 0x00FF.
  PpmReader r;
  std::string error;
  ASSERT_TRUE(r.Open(Write(std::string("P6 1 1 65535\n\x12\x34\xAB\xCD\x00\xFF", 19)), &error)) << error;
  EXPECT_EQ(r.Bits(), 16);
  EXPECT_EQ(r.RowBytes(), 6);
  uint16_t samples[3] = {};
  ASSERT_TRUE(r.ReadRows(1, reinterpret_cast<uint8_t*>(samples), 6, &error)) << error;
  EXPECT_EQ(samples[0], 0x1234);
  EXPECT_EQ(samples[1], 0xABCD);
  EXPECT_EQ(samples[2], 0x00FF);
}

TEST_F(PpmReaderTest, ScalesOtherMaximumValuesToFullRange) {
  const struct {
    const char* max_value;
    std::string pixel;
    int bits;
    uint16_t expected[3];
  } cases[] = {
      {"15", std::string("\x00\x0F\x05", 3), 8, {0, 255, 85}},
      // A sample above the maximum value counts as the maximum.
      {"15", std::string("\x10\xFF\x07", 3), 8, {255, 255, 119}},
      {"1023", std::string("\x00\x00\x03\xFF\x02\x00", 6), 16, {0, 65535, 32800}},
  };
  for (const auto& c : cases) {
    PpmReader r;
    std::string error;
    ASSERT_TRUE(r.Open(Write(std::string("P6\n1 1\n") + c.max_value + "\n" + c.pixel), &error)) << error;
    ASSERT_EQ(r.Bits(), c.bits);
    uint8_t out[6] = {};
    ASSERT_TRUE(r.ReadRows(1, out, 6, &error)) << error;
    for (int i = 0; i < 3; ++i) {
      uint16_t v = out[i];
      if (c.bits == 16) std::memcpy(&v, out + 2 * i, 2);
      EXPECT_EQ(v, c.expected[i]) << c.max_value << " sample " << i;
    }
  }
}

TEST_F(PpmReaderTest, RefusesBrokenFiles) {
  const struct {
    std::string bytes;
    const char* error;
  } cases[] = {
      {"", "is not a binary PPM"},
      {"P5\n1 1\n255\n\x01", "is not a binary PPM"},
      {"P3\n1 1\n255\n1 2 3\n", "is not a binary PPM"},
      {"P61 1\n255\n123", "broken PPM header"},
      {"P6\n1\n255\n123", "broken PPM header"},
      {"P6\n0 1\n255\n", "broken PPM header"},
      {"P6\n1 0\n255\n", "broken PPM header"},
      {"P6\n1 1\n0\n", "broken PPM header"},
      {"P6\n1 1\n65536\n123456", "broken PPM header"},
      {"P6\n-1 1\n255\n123", "broken PPM header"},
      {"P6\n1 1 255", "broken PPM header"},
      {"P6\n1 1\n255x123", "broken PPM header"},
      // Sizes that do not fit 32 bits, or rows the core cannot take.
      {"P6\n2147483648 1\n255\n", "broken PPM header"},
      {"P6\n99999999999999999999 1\n255\n", "broken PPM header"},
      {"P6\n715827883 1\n255\n", "are too wide"},
      {"P6\n357913942 1\n65535\n", "are too wide"},
      // Pixels missing, even where width times height is beyond 32 bits.
      {"P6\n2 2\n255\n12345678901", "is truncated: 11 bytes of pixels, 12 needed"},
      {"P6\n1 1\n65535\n12345", "is truncated"},
      {"P6\n100000 100000\n255\n123", "is truncated: 3 bytes of pixels, 30000000000 needed"},
  };
  for (const auto& c : cases) {
    PpmReader r;
    std::string error;
    EXPECT_FALSE(r.Open(Write(c.bytes), &error)) << c.bytes;
    EXPECT_NE(error.find(c.error), std::string::npos) << "for " << c.bytes << " got: " << error;
  }
  PpmReader missing;
  std::string error;
  EXPECT_FALSE(missing.Open(File("none.ppm"), &error));
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

}  // namespace
