// Whole jobs through the exports of an instance of s4 over the halftoning
// kolotone double: the raster packets of spool type 6 hold the planes that
// spool type 3 hands the host for the same page, and tracing and dumps
// leave the printer stream of spool types 6 and 7 as it is.
//
// Creation tries the default debug folders first, so these tests hold the
// resource lock kolo_default_dirs and skip when the folders exist.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/file.h"
#include "core/pmi/pmi_layout.h"
#include "kolo/kolocore.h"
#include "tests/core/s4_fixture.h"
#include "tests/support/ini_writer.h"
#include "tests/support/temp_dir.h"
#include "tools/writers/tdff_builder.h"

#if !defined(KOLO_TONE_DOUBLE) || !defined(KOLO_MWIF_DOUBLE) || !defined(KOLO_S4_DIR)
#error "the library and resource paths come from the build"
#endif

namespace {

namespace fs = std::filesystem;
using kolo_test::IniWriter;
using kolo_test::TestPage;

constexpr int32_t kWidth = 41;
constexpr int32_t kHeight = 48;

// What the host receives: the printer stream, or the rows of the halftoned
// planes by line and ink code.
struct Host {
  std::string stream;
  std::map<std::pair<int32_t, int32_t>, std::string> rows;
};

int32_t TakeBytes(void* user, const unsigned char* data, int32_t size) {
  static_cast<Host*>(user)->stream.append(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
  return 1;
}

int32_t TakePlanes(void* user, unsigned char** planes, int32_t ink_num, const int32_t* codes, const RECT_INFO* rect,
                   int32_t, int32_t bytes_for_next_line, int32_t) {
  Host* host = static_cast<Host*>(user);
  for (int32_t i = 0; i < ink_num; ++i)
    for (int32_t y = rect->top; y < rect->bottom; ++y)
      host->rows[{y, codes[i]}] = std::string(
          reinterpret_cast<const char*>(planes[i] + static_cast<ptrdiff_t>(y - rect->top) * bytes_for_next_line),
          static_cast<size_t>(bytes_for_next_line));
  return 1;
}

uint32_t Word(const std::string& s, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}

// The rows of the raster packets of one page at 2 bits a pixel: every
// packet from the first header on, by line and ink code (packet ids 1 to 4
// are inks 200 to 203), each row of `row_bytes` bytes.
std::map<std::pair<int32_t, int32_t>, std::string> Unpack(const std::string& stream, size_t row_bytes,
                                                          int32_t* lines) {
  std::map<std::pair<int32_t, int32_t>, std::string> rows;
  size_t at = stream.find(std::string("\x01\x01\0\0\x04\0\0\0", 8));
  int32_t packet = 0;
  for (; at != std::string::npos && at + 12 <= stream.size() && Word(stream, at) == 257; ++packet) {
    const int32_t id = static_cast<int32_t>(Word(stream, at + 8));
    at += 12;
    std::vector<uint32_t> high, low;
    while (at + 8 <= stream.size() && (Word(stream, at) == 1025 || Word(stream, at) == 1026)) {
      std::vector<uint32_t>& words = Word(stream, at) == 1025 ? high : low;
      const uint32_t count = Word(stream, at + 4);
      for (uint32_t k = 0; k < count; ++k) words.push_back(Word(stream, at + 8 + 4 * k));
      at += 8 + 4 * count;
    }
    std::string row(row_bytes, '\0');
    for (size_t j = 0; j < row_bytes; ++j)
      for (int32_t p = 0; p < 4; ++p) {
        const size_t bit = (j % 8) * 4 + static_cast<size_t>(p);
        const uint32_t h = j / 8 < high.size() ? (high[j / 8] >> bit) & 1 : 0;
        const uint32_t l = j / 8 < low.size() ? (low[j / 8] >> bit) & 1 : 0;
        row[j] = static_cast<char>(row[j] | ((h << 1 | l) << (6 - 2 * p)));
      }
    rows[{packet / 4, 199 + id}] = row;
  }
  *lines = packet / 4;
  return rows;
}

class PageJobTest : public kolo_test::TempDirTest {
 protected:
  void SetUp() override {
    if (IsDirectory("/tmp/kololog") || IsDirectory("/tmp/koloimg")) GTEST_SKIP() << "the default debug folders exist";
    TdffBuilder jar;
    jar.Text(pmi_tag::kKindText, "JAR");
    jar.SaveFile(File("halftone.tdf"));
  }

  // One page of kWidth x kHeight RGB pixels in bands of `bands` lines,
  // through an instance of the spool type; with `debug`, a log folder
  // asking for the trace and the dumps and an image-dump folder.
  Host RunJob(int32_t spool_type, const std::vector<int32_t>& bands, bool debug) {
    IniWriter ini;
    ini.Key("PM", kolo_test::S4PmiPath())
        .Key("HT", KOLO_TONE_DOUBLE)
        .Key("HR", File("halftone.tdf"))
        .Key("MW", KOLO_MWIF_DOUBLE)
        .Key("CR", std::string(KOLO_S4_DIR) + "/s4.comres")
        .Key("CD", std::string(KOLO_S4_DIR) + "/s4_packet.comres")
        .Key("CU", std::string(KOLO_S4_DIR) + "/s4_aligned.comres");
    if (debug) {
      fs::create_directories(File("log"));
      fs::create_directories(File("img"));
      kolo_test::WriteFile(File("log/3"), "");
      ini.Key("OR", File("log")).Key("IB", File("img"));
    }
    Host host;
    KOLOHANDLE h = nullptr;
    const auto function = spool_type == KOLO_SPOOL_HALFTONE ? reinterpret_cast<KOLO_SPOOL_PROC>(&TakePlanes)
                                                            : reinterpret_cast<KOLO_SPOOL_PROC>(&TakeBytes);
    EXPECT_EQ(KOLO_CreateInstance2(&h, ini.Save(File("kolo.ini")).c_str(), spool_type, function, &host), KOLO_OK);
    if (!h) return host;
    EXPECT_EQ(KOLO_StartJob(h), KOLO_OK);
    TestPage page = TestPage::Rgb(kWidth, kHeight);
    EXPECT_EQ(KOLO_StartPage(h, &page.base, 1, page.images.data(), 1, page.convs.data()), KOLO_OK);
    int32_t top = 0;
    for (int32_t lines : bands) {
      std::vector<uint8_t> pixels(static_cast<size_t>(3 * kWidth * lines));
      for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>((i * 7 + top * 13) % 251);
      const AREA_INFO area{RECT_INFO{0, top, kWidth, top + lines}, RECT_INFO{-1, -1, -1, -1}};
      const BANDBMP_INFO bitmap{pixels.data(), 3 * kWidth, 0};
      EXPECT_EQ(KOLO_BandOut(h, 1, &area, 1, &bitmap), KOLO_OK) << top;
      top += lines;
    }
    EXPECT_EQ(KOLO_EndPage(h, 0), KOLO_OK);
    EXPECT_EQ(KOLO_EndJob(h), KOLO_OK);
    EXPECT_EQ(KOLO_DeleteInstance(h), KOLO_OK);
    return host;
  }
};

TEST_F(PageJobTest, RasterPacketsHoldThePlanesOfSpoolTypeThree) {
  const std::vector<int32_t> bands = {17, 16, 15};
  const Host planes = RunJob(KOLO_SPOOL_HALFTONE, bands, false);
  ASSERT_EQ(planes.rows.size(), static_cast<size_t>(4 * kHeight));
  const size_t row_bytes = planes.rows.begin()->second.size();
  const Host packets = RunJob(KOLO_SPOOL_RASTER_PACKET, bands, false);
  int32_t lines = 0;
  const auto unpacked = Unpack(packets.stream, row_bytes, &lines);
  EXPECT_EQ(lines, kHeight);
  for (const auto& [key, row] : planes.rows)
    ASSERT_EQ(unpacked.at(key), row) << "line " << key.first << ", ink " << key.second;
}

TEST_F(PageJobTest, TracesAndDumpsLeaveThePrinterStreamAlone) {
  for (int32_t spool_type : {KOLO_SPOOL_RASTER_PACKET, KOLO_SPOOL_ALIGNED_RASTER}) {
    fs::remove_all(File("log"));
    fs::remove_all(File("img"));
    const Host plain = RunJob(spool_type, {20, 28}, false);
    const Host debug = RunJob(spool_type, {20, 28}, true);
    EXPECT_GT(plain.stream.size(), static_cast<size_t>(4 * kHeight)) << spool_type;
    EXPECT_TRUE(debug.stream == plain.stream) << spool_type;
    // The trace, the band dump and the halftone dump of the page (zero rows)
    // were written.
    bool trace = false, band = false, halftone = false;
    for (const std::string& name : kolo_test::ListDir(File("log"))) {
      trace = trace || name.find("API.log") != std::string::npos;
      band = band || name.find("IMG_p1_i0.dat") != std::string::npos;
    }
    for (const std::string& name : kolo_test::ListDir(File("img")))
      if (name.find("HT[0]41x48_2bit_4c_0h_1p.dat") != std::string::npos)
        halftone = kolo_test::ReadFile(File("img/" + name)) == std::string(kHeight * 4 * 11, '\0');
    EXPECT_TRUE(trace && band && halftone) << spool_type;
  }
}

}  // namespace
