// The CMYK PAM reader: 8- and 16-bit files row by row in the core's form,
// the header's fields in any order, and every broken header, truncated
// pixels and sizes beyond what a row may hold refused with the reason.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "kolo-print/pam_reader.h"
#include "tests/support/temp_dir.h"

namespace {

using kolo_print::PamReader;
using kolo_test::TempDirTest;

// Each test puts an image of its own bytes into the temporary folder and opens it through
// PamReader, so header, pixels and file length are all under the test's control.
class PamReaderTest : public TempDirTest {
 protected:
  // The file name is the same on every call, so a test has one image at a time and the loops below
  // need each write to replace the last. The path is returned so that the call can stand inside
  // Open's arguments.
  std::string Write(const std::string& bytes) {
    const std::string path = File("image.pam");
    kolo_test::WriteFile(path, bytes);
    return path;
  }
};

TEST_F(PamReaderTest, ReadsEightBitCmykRowsBandByBand) {
  // 2 x 3 pixels; the fields in another order, with a comment, an empty
  // line and blanks around a value.
  std::string pixels;
  // 3 rows of 2 pixels of 4 samples make 24 bytes. The values 0 to 230 all differ, so a sample
  // from the wrong row or column shows.
  for (int i = 0; i < 24; ++i) pixels += static_cast<char>(i * 10);
  PamReader r;
  std::string error;
  ASSERT_TRUE(r.Open(Write("P7\nTUPLTYPE CMYK\n# made by hand\nHEIGHT 3\n\nDEPTH 4\n  WIDTH\t2 \nMAXVAL 255\n"
                           "ENDHDR\n" +
                           pixels),
                     &error))
      << error;
  EXPECT_EQ(r.Width(), 2);
  EXPECT_EQ(r.Height(), 3);
  EXPECT_EQ(r.Bits(), 8);
  EXPECT_EQ(r.Channels(), 4);
  EXPECT_EQ(r.RowBytes(), 8);
  // The row distance is 10 bytes for rows of 8. The filler 0xEE is 238, no multiple of 10, so it
  // can't be taken for a pixel.
  std::vector<uint8_t> out(3 * 10, 0xEE);
  ASSERT_TRUE(r.ReadRows(2, out.data(), 10, &error)) << error;
  // The second read goes on at the third row, which belongs 2 x 10 bytes into the buffer.
  ASSERT_TRUE(r.ReadRows(1, out.data() + 20, 10, &error)) << error;
  // Byte 3 of row 1 must be (8 + 3) * 10 = 110, while bytes 8 and 9 of every row must still hold
  // the filler.
  for (int y = 0; y < 3; ++y)
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(out[y * 10 + i], i < 8 ? (y * 8 + i) * 10 : 0xEE) << y << " " << i;
  // All three rows have been taken, so one more is refused; Rewind must make the reader usable
  // again after that failure.
  EXPECT_FALSE(r.ReadRows(1, out.data(), 10, &error));
  ASSERT_TRUE(r.Rewind(&error));
  ASSERT_TRUE(r.ReadRows(1, out.data(), 10, &error));
  EXPECT_EQ(out[7], 70);
}

TEST_F(PamReaderTest, ReadsSixteenBitSamplesInHostOrderAndScalesOtherMaximumValues) {
  // The pixel strings carry their length because they contain zero bytes, at which a plain literal
  // would end. Samples of two bytes have the high byte first in the file.
  const struct {
    const char* max_value;
    std::string pixel;
    int bits;
    // Samples are scaled to the full range of 8 or 16 bits and rounded: 512 of 1023 gives 32799.5,
    // so 32800, and 5 of 15 gives 85. A sample above the maximum value, such as 16 of 15, gives
    // full scale.
    uint16_t expected[4];
  } cases[] = {
      {"65535", std::string("\x12\x34\xAB\xCD\x00\xFF\xFF\x00", 8), 16, {0x1234, 0xABCD, 0x00FF, 0xFF00}},
      {"1023", std::string("\x00\x00\x03\xFF\x02\x00\xFF\xFF", 8), 16, {0, 65535, 32800, 65535}},
      {"15", std::string("\x00\x0F\x05\x10", 4), 8, {0, 255, 85, 255}},
  };
  for (const auto& c : cases) {
    PamReader r;
    std::string error;
    ASSERT_TRUE(r.Open(Write(std::string("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL ") + c.max_value +
                             "\nTUPLTYPE CMYK\nENDHDR\n" + c.pixel),
                       &error))
        << error;
    ASSERT_EQ(r.Bits(), c.bits);
    // Eight bytes hold the one pixel at either depth, 4 x 1 or 4 x 2.
    uint8_t out[8] = {};
    ASSERT_TRUE(r.ReadRows(1, out, 8, &error)) << error;
    for (int i = 0; i < 4; ++i) {
      uint16_t v = out[i];
      // A 16-bit sample is two bytes in the host's order, copied out because the byte buffer need
      // not be aligned for uint16_t.
      if (c.bits == 16) std::memcpy(&v, out + 2 * i, 2);
      EXPECT_EQ(v, c.expected[i]) << c.max_value << " sample " << i;
    }
  }
}

// The header of a 2 x 2 image of 8-bit samples, each change replacing the
// field of its key by its line (dropping it when the line is empty) or
// adding the line before ENDHDR.
std::string Header(const std::vector<std::pair<std::string, std::string>>& changes = {}) {
  std::vector<std::string> lines = {"WIDTH 2", "HEIGHT 2", "DEPTH 4", "MAXVAL 255", "TUPLTYPE CMYK"};
  // Kept apart from the fields so that it stays last, whatever lines are added.
  std::string end = "ENDHDR";
  for (const auto& [key, line] : changes) {
    if (key == "ENDHDR") {
      end = line;
      continue;
    }
    bool found = false;
    for (std::string& l : lines)
      if (l.rfind(key + " ", 0) == 0) {
        l = line;
        found = true;
      }
    // Keys such as "#" and "COLOURS" match no field and so add a line. A field is given twice by a
    // replacement that holds a line break itself.
    if (!found) lines.push_back(line);
  }
  std::string h = "P7\n";
  for (const std::string& l : lines)
    if (!l.empty()) h += l + "\n";
  return h + end + "\n";
}

TEST_F(PamReaderTest, RefusesBrokenFiles) {
  // Exactly the 2 x 2 x 4 bytes the unchanged header asks for, so a case with a broken header
  // isn't refused for its pixels.
  const std::string pixels(16, '\x40');
  // Both widths of the "too wide" cases come to 2147483648 bytes a row, one beyond a signed 32-bit
  // number: 536870912 x 4 and 268435456 x 4 x 2.
  const struct {
    std::string bytes;
    const char* error;
  } cases[] = {
      {"", "is not a PAM (P7) file"},
      {"P6\n2 2\n255\n" + pixels, "is not a PAM (P7) file"},
      {"P7 WIDTH 2\n", "is not a PAM (P7) file"},
      {"P7\nWIDTH 2\nHEIGHT 2\n", "broken PAM header: no ENDHDR line"},
      {Header({{"#", "#" + std::string(300, 'x')}}) + pixels, "broken PAM header: a line longer than 256 bytes"},
      {Header({{"WIDTH", ""}}) + pixels, "broken PAM header: no WIDTH"},
      {Header({{"HEIGHT", ""}}) + pixels, "broken PAM header: no HEIGHT"},
      {Header({{"DEPTH", ""}}) + pixels, "broken PAM header: no DEPTH"},
      {Header({{"MAXVAL", ""}}) + pixels, "broken PAM header: no MAXVAL"},
      {Header({{"TUPLTYPE", ""}}) + pixels, "broken PAM header: no TUPLTYPE"},
      {Header({{"WIDTH", "WIDTH 2\nWIDTH 2"}}) + pixels, "broken PAM header: WIDTH given twice"},
      {Header({{"TUPLTYPE", "TUPLTYPE CMYK\nTUPLTYPE CMYK"}}) + pixels, "broken PAM header: TUPLTYPE given twice"},
      {Header({{"TUPLTYPE", "TUPLTYPE"}}) + pixels, "broken PAM header: TUPLTYPE without a value"},
      {Header({{"COLOURS", "COLOURS 4"}}) + pixels, "broken PAM header: unknown field COLOURS"},
      {Header({{"ENDHDR", "ENDHDR x"}}) + pixels, "broken PAM header: ENDHDR takes no value"},
      {Header({{"WIDTH", "WIDTH 0"}}) + pixels, "broken PAM header: WIDTH '0' is not a number from 1 to 2147483647"},
      {Header({{"WIDTH", "WIDTH -2"}}) + pixels, "broken PAM header: WIDTH '-2' is not a number"},
      {Header({{"WIDTH", "WIDTH +2"}}) + pixels, "broken PAM header: WIDTH '+2' is not a number"},
      {Header({{"WIDTH", "WIDTH 2x"}}) + pixels, "broken PAM header: WIDTH '2x' is not a number"},
      {Header({{"WIDTH", "WIDTH"}}) + pixels, "broken PAM header: WIDTH '' is not a number"},
      {Header({{"HEIGHT", "HEIGHT 2147483648"}}) + pixels, "broken PAM header: HEIGHT '2147483648' is not a number"},
      {Header({{"DEPTH", "DEPTH 99999999999"}}) + pixels, "broken PAM header: DEPTH '99999999999' is not a number"},
      {Header({{"MAXVAL", "MAXVAL 0"}}) + pixels, "broken PAM header: MAXVAL '0' is not a number from 1 to 65535"},
      {Header({{"MAXVAL", "MAXVAL 65536"}}) + pixels, "broken PAM header: MAXVAL '65536' is not a number"},
      {Header({{"DEPTH", "DEPTH 3"}}) + pixels, "TUPLTYPE CMYK of DEPTH 3: kolo-print reads CMYK PAM files"},
      {Header({{"TUPLTYPE", "TUPLTYPE RGB_ALPHA"}}) + pixels, "TUPLTYPE RGB_ALPHA of DEPTH 4: kolo-print reads"},
      {Header({{"TUPLTYPE", "TUPLTYPE cmyk"}}) + pixels, "TUPLTYPE cmyk of DEPTH 4: kolo-print reads"},
      // Rows the core cannot take.
      {Header({{"WIDTH", "WIDTH 536870912"}}), "are too wide"},
      {Header({{"WIDTH", "WIDTH 268435456"}, {"MAXVAL", "MAXVAL 65535"}}), "are too wide"},
      // Pixels missing, even where width times height is beyond 32 bits.
      {Header() + pixels.substr(1), "is truncated: 15 bytes of pixels, 16 needed"},
      {Header({{"MAXVAL", "MAXVAL 65535"}}) + pixels, "is truncated: 16 bytes of pixels, 32 needed"},
      {Header({{"WIDTH", "WIDTH 100000"}, {"HEIGHT", "HEIGHT 100000"}}),
       "is truncated: 0 bytes of pixels, 40000000000 needed"},
  };
  for (const auto& c : cases) {
    PamReader r;
    std::string error;
    EXPECT_FALSE(r.Open(Write(c.bytes), &error)) << c.bytes.substr(0, 120);
    // The expected text need only occur in the message, so several cases give just its beginning.
    EXPECT_NE(error.find(c.error), std::string::npos) << "for " << c.bytes.substr(0, 120) << " got: " << error;
  }
  PamReader missing;
  std::string error;
  EXPECT_FALSE(missing.Open(File("none.pam"), &error));
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

}  // namespace
