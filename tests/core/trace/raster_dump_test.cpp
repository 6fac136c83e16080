// Raster dumps: the index file of a page, its data files with their line
// layout, the zero rows of a page close, the ink lines of the workers in any
// order, and the cases that write nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/trace/raster_dump.h"
#include "tests/support/temp_dir.h"

namespace {

using kolo_test::Exists;
using kolo_test::ListDir;
using kolo_test::ReadFile;

const int32_t kInks[4] = {200, 201, 202, 203};

class RasterDumpTest : public kolo_test::TempDirTest {
 protected:
  std::string Prefix() const { return Dir().Path() + "/KOLO_0101_00h_1_"; }
};

TEST_F(RasterDumpTest, HalftonePageIndexAndZeroRows) {
  RasterDumpWriter dump;
  dump.Enable(1);
  ASSERT_EQ(dump.OpenHalftonePage(Prefix().c_str(), "HT[0]", 720, 720, 1001, 3, 4, kInks, 1, 2), KOLO_OK);
  const std::string base = Prefix() + "HT[0]1001x3_2bit_4c";
  const std::string data = base + "_0h_1p.dat";
  EXPECT_EQ(ReadFile(base + ".ini"),
            "[Information_Page_1]\n\n"
            "data_type=0\nh_resolution=720\nv_resolution=720\nh_size=1001\nv_size=3\nhead_num=1\n"
            "bit_p_pixel=2\nbyte_p_next_color=251\nbyte_p_next_line=1004\nbyte_width_p_color=251\n"
            "ink_num=4\nink_code[0]=200\nink_code[1]=201\nink_code[2]=202\nink_code[3]=203\n\n\n"
            "head0_page1_filename=" + data + "\n\n\n");
  EXPECT_EQ(ReadFile(data), "");
  ASSERT_EQ(dump.ClosePage(), KOLO_OK);
  // Lines of 4 x 251 bytes.
  EXPECT_EQ(ReadFile(data), std::string(3 * 4 * 251, '\0'));

  // The index shows the last page only; the data file names count pages.
  ASSERT_EQ(dump.OpenHalftonePage(Prefix().c_str(), "HT[0]", 720, 720, 1001, 3, 4, kInks, 1, 2), KOLO_OK);
  const std::string index = ReadFile(base + ".ini");
  EXPECT_EQ(index.rfind("[Information_Page_2]\n\n", 0), 0u);
  EXPECT_EQ(index.find("Page_1"), std::string::npos);
  EXPECT_NE(index.find("head0_page2_filename=" + base + "_0h_2p.dat\n"), std::string::npos);
  EXPECT_TRUE(Exists(data));
}

// Workers hand in their shares in any order; every share stays, and the
// lines of each are the conversion's inks one after the other.
TEST_F(RasterDumpTest, InkLinesLandAtTheirLinesInAnyOrder) {
  RasterDumpWriter dump;
  dump.Enable(1);
  ASSERT_EQ(dump.OpenInkPage(Prefix().c_str(), "INK[1]", 360, 360, 3, 6, 2, kInks, 1, 8), KOLO_OK);
  const std::string base = Prefix() + "INK[1]3x6_8bit_2c";
  EXPECT_NE(ReadFile(base + ".ini").find("conv1_page1_filename=" + base + "_1_1p.dat\n"), std::string::npos);
  // Two inks of two lines each; rows of 4 bytes of which the dump keeps 3.
  const uint8_t later[] = {1, 2, 3, 9, 4, 5, 6, 9, 7, 8, 9, 9, 10, 11, 12, 9};
  const uint8_t earlier[] = {21, 22, 23, 9, 31, 32, 33, 9};
  ASSERT_EQ(dump.WriteInkLines(later, 3, 4, 2, 2, 8), KOLO_OK);
  ASSERT_EQ(dump.WriteInkLines(earlier, 0, 4, 1, 2, 4), KOLO_OK);
  ASSERT_EQ(dump.WriteInkLines(later, 7, 4, 1, 2, 8), KOLO_OK);  // past the page
  ASSERT_EQ(dump.ClosePage(), KOLO_OK);
  const std::string z(6, '\0');
  EXPECT_EQ(ReadFile(base + "_1_1p.dat"), std::string("\x15\x16\x17\x1F\x20\x21", 6) + z + z +
                                              std::string("\x01\x02\x03\x07\x08\x09", 6) +
                                              std::string("\x04\x05\x06\x0A\x0B\x0C", 6) + z);
}

// 16-bit ink amounts (the gray table's) keep both bytes of every pixel:
// rows of twice the width, and the index and file names say 16 bits.
TEST_F(RasterDumpTest, SixteenBitInkLinesKeepBothBytesOfEveryPixel) {
  RasterDumpWriter dump;
  dump.Enable(1);
  ASSERT_EQ(dump.OpenInkPage(Prefix().c_str(), "INK[0]", 720, 720, 3, 2, 2, kInks, 0, 16), KOLO_OK);
  const std::string base = Prefix() + "INK[0]3x2_16bit_2c";
  const std::string index = ReadFile(base + ".ini");
  EXPECT_NE(index.find("bit_p_pixel=16\nbyte_p_next_color=6\nbyte_p_next_line=12\nbyte_width_p_color=6\n"),
            std::string::npos)
      << index;
  EXPECT_NE(index.find("conv0_page1_filename=" + base + "_0_1p.dat\n"), std::string::npos) << index;
  // One line of two inks, rows of 8 bytes: three pixels and two spare bytes.
  const uint8_t line[] = {0x01, 0xA0, 0x02, 0xB0, 0xFF, 0xFF, 9, 9, 0x03, 0xC0, 0x04, 0xD0, 0x05, 0xE0, 9, 9};
  ASSERT_EQ(dump.WriteInkLines(line, 1, 8, 1, 2, 8), KOLO_OK);
  ASSERT_EQ(dump.ClosePage(), KOLO_OK);
  EXPECT_EQ(ReadFile(base + "_0_1p.dat"),
            std::string(12, '\0') + std::string("\x01\xA0\x02\xB0\xFF\xFF\x03\xC0\x04\xD0\x05\xE0", 12));
  // Ink amounts come in 8 or 16 bits.
  for (int32_t bits : {0, 1, 2, 12, 32})
    EXPECT_EQ(dump.OpenInkPage(Prefix().c_str(), "INK[0]", 720, 720, 3, 2, 2, kInks, 0, bits), KOLO_ERR_PARAM)
        << bits;
}

TEST_F(RasterDumpTest, NothingWithoutDumpsOrFolderOrRoomForTheName) {
  struct Case {
    const char* name;
    int32_t enabled;
    std::string prefix;
  } cases[] = {
      {"not enabled", 0, Prefix()},
      {"no image-dump folder", 1, ""},
      {"name longer than a path", 1, Dir().Path() + "/" + std::string(250, 'p')},
  };
  for (const Case& c : cases) {
    RasterDumpWriter dump;
    dump.Enable(c.enabled);
    EXPECT_EQ(dump.OpenHalftonePage(c.prefix.c_str(), "HT[0]", 720, 720, 10, 2, 4, kInks, 1, 1), KOLO_OK)
        << c.name;
    const uint8_t line[40] = {};
    EXPECT_EQ(dump.WriteInkLines(line, 0, 10, 1, 4, 10), KOLO_OK) << c.name;
    EXPECT_EQ(dump.ClosePage(), KOLO_OK) << c.name;
    EXPECT_TRUE(ListDir(Dir().Path()).empty()) << c.name;
  }
  RasterDumpWriter dump;
  dump.Enable(1);
  EXPECT_EQ(dump.OpenHalftonePage(Prefix().c_str(), "HT[0]", 720, 720, 10, 2, 4, nullptr, 1, 1), KOLO_ERR_PARAM);
  // A folder that is gone fails the page.
  const std::string gone = Dir().Path() + "/gone/KOLO_";
  EXPECT_EQ(dump.OpenHalftonePage(gone.c_str(), "HT[0]", 720, 720, 10, 2, 4, kInks, 1, 1), KOLO_ERR_OUTPUT);
}

}  // namespace
