// kolo-print on CUPS raster input, over the kolotone test double, the real
// koloweave and the generated s4 resources, with pages Ghostscript renders
// at build time (two pages of 80 x 60 pixels at 720 dpi in RGB, CMYK and
// gray at 8 and 16 bits): every page of a raster file prints as the same
// pixels do from a PPM or PAM file, standard input takes any format, and
// a raster kolo-print cannot take is refused in one line with a nonzero
// exit status.
#include <cups/raster.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/examples/kolo_print_runs.h"
#include "tests/support/print_stream_decoder.h"
#include "tests/support/temp_dir.h"

#if !defined(KOLO_TONE_DOUBLE) || !defined(KOLO_WEAVE_LIBRARY) || !defined(KOLO_S4_DIR) || \
    !defined(KOLO_PRINT) || !defined(KOLO_RASTER_DIR)
#error "the library, resource, program and raster paths come from the build"
#endif

namespace {

constexpr int32_t kWidth = 80;
constexpr int32_t kHeight = 60;
constexpr size_t kHeaderBytes = sizeof(cups_page_header2_t);

using kolo_print_test::RunResult;

std::string Raster(const std::string& name) { return std::string(KOLO_RASTER_DIR) + "/" + name + ".ras"; }

// A page of an uncompressed raster file (as Ghostscript writes them, in
// this machine's byte order), read field by field here rather than through
// the reader under test.
struct RasterPage {
  cups_page_header2_t header;
  std::string pixels;
};

std::vector<RasterPage> ReadRasterFile(const std::string& bytes) {
  EXPECT_EQ(bytes.substr(0, 4), "3SaR");
  std::vector<RasterPage> pages;
  for (size_t at = 4; at + kHeaderBytes <= bytes.size();) {
    RasterPage& page = pages.emplace_back();
    std::memcpy(&page.header, bytes.data() + at, kHeaderBytes);
    at += kHeaderBytes;
    const size_t size = static_cast<size_t>(page.header.cupsBytesPerLine) * page.header.cupsHeight;
    page.pixels = bytes.substr(at, size);
    at += size;
  }
  return pages;
}

// The same pixels as a PPM (RGB, gray as three equal samples) or a CMYK
// PAM file: samples big-endian at 16 bits.
std::string NetpbmOf(const RasterPage& page) {
  const cups_page_header2_t& h = page.header;
  const size_t bytes = h.cupsBitsPerColor / 8;
  const size_t in_channels = h.cupsColorSpace == CUPS_CSPACE_CMYK ? 4 : h.cupsColorSpace == CUPS_CSPACE_W ? 1 : 3;
  const std::string size = std::to_string(h.cupsWidth) + " " + std::to_string(h.cupsHeight);
  const std::string max = bytes == 2 ? "65535" : "255";
  std::string out = in_channels == 4 ? "P7\nWIDTH " + std::to_string(h.cupsWidth) + "\nHEIGHT " +
                                           std::to_string(h.cupsHeight) + "\nDEPTH 4\nMAXVAL " + max +
                                           "\nTUPLTYPE CMYK\nENDHDR\n"
                                     : "P6\n" + size + "\n" + max + "\n";
  for (size_t i = 0; i < page.pixels.size(); i += bytes * in_channels)
    for (size_t c = 0; c < (in_channels == 1 ? 3 : in_channels); ++c) {
      const char* sample = page.pixels.data() + i + (in_channels == 1 ? 0 : c * bytes);
      if (bytes == 2) {
        out += sample[1];
        out += sample[0];
      } else {
        out += sample[0];
      }
    }
  return out;
}

class CupsRasterRunTest : public kolo_print_test::KoloPrintTest {
 protected:
  void SetUp() override {
    kolo_print_test::S4Ini(KOLO_S4_DIR, KOLO_TONE_DOUBLE, KOLO_WEAVE_LIBRARY).Save(File("kolo.ini"));
  }

  // The planes of every page of a stream, by page and ink.
  std::vector<std::map<uint8_t, std::vector<uint8_t>>> Pages(const std::string& stream) {
    kolo_test::PrintStreamDecoder d({2, (kWidth * 2 + 7) / 8, kHeight, kolo_print_test::kRecordInputCodes,
                                     kolo_print_test::kRecordOutputCodes});
    d.Decode(std::vector<uint8_t>(stream.begin(), stream.end()));
    std::vector<std::map<uint8_t, std::vector<uint8_t>>> pages(d.PageCount());
    for (size_t p = 0; p < d.PageCount(); ++p)
      for (uint8_t ink : kolo_print_test::kRecordInputCodes) pages[p][ink] = d.Plane(p, ink);
    return pages;
  }

  // Runs the program itself through the shell, for standard input.
  RunResult Shell(const std::string& command) {
    RunResult r;
    r.status = std::system((command + " > " + File("out.txt") + " 2> " + File("err.txt")).c_str());
    r.out = kolo_test::ReadFile(File("out.txt"));
    r.err = kolo_test::ReadFile(File("err.txt"));
    return r;
  }
};

TEST_F(CupsRasterRunTest, EveryPagePrintsAsItsPixelsDoFromAFile) {
  const struct {
    const char* name;
    const char* option;  // the colour reproduction the pages take
  } cases[] = {{"rgb8", nullptr},   {"rgb16", nullptr}, {"cmyk8", "--cmyk"},
               {"cmyk16", "--cmyk"}, {"w8", "--gray"},   {"w16", "--gray"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> job = {"--band", "16"};
    if (c.option != nullptr) job.push_back(c.option);
    std::vector<std::string> raster_job = job;
    raster_job.insert(raster_job.end(), {"--in", Raster(c.name)});
    const std::string stream = Stream(raster_job);
    const auto printed = Pages(stream);
    const std::vector<RasterPage> pages = ReadRasterFile(kolo_test::ReadFile(Raster(c.name)));
    ASSERT_EQ(pages.size(), 2u);
    ASSERT_EQ(printed.size(), 2u);
    for (size_t p = 0; p < pages.size(); ++p) {
      ASSERT_EQ(pages[p].header.cupsWidth, static_cast<unsigned>(kWidth));
      ASSERT_EQ(pages[p].header.cupsHeight, static_cast<unsigned>(kHeight));
      kolo_test::WriteFile(File("page.pnm"), NetpbmOf(pages[p]));
      std::vector<std::string> file_job = job;
      file_job.insert(file_job.end(), {"--in", File("page.pnm")});
      const auto alone = Pages(Stream(file_job));
      ASSERT_EQ(alone.size(), 1u);
      EXPECT_TRUE(alone[0] == printed[p]) << "page " << p + 1;
    }
    EXPECT_FALSE(printed[0] == printed[1]) << "the two pages differ";
  }
}

// "-" reads standard input, from a pipe or a file, and any format there.
TEST_F(CupsRasterRunTest, StandardInputTakesAnyFormat) {
  const std::vector<RasterPage> pages = ReadRasterFile(kolo_test::ReadFile(Raster("rgb8")));
  ASSERT_FALSE(pages.empty());
  kolo_test::WriteFile(File("page.ppm"), NetpbmOf(pages[0]));
  const std::string program = std::string(KOLO_PRINT) + " --ini " + File("kolo.ini") + " --in - --band 7 ";
  for (const std::string& input : {Raster("rgb8"), File("page.ppm")}) {
    SCOPED_TRACE(input);
    const std::string from_file = Stream({"--in", input});
    for (const std::string& command : {"cat " + input + " | " + program + "-o " + File("piped.prn"),
                                       program + "-o " + File("piped.prn") + " < " + input}) {
      const RunResult r = Shell(command);
      EXPECT_EQ(r.status, 0) << command << ": " << r.err;
      EXPECT_TRUE(kolo_test::ReadFile(File("piped.prn")) == from_file) << command;
    }
  }
  // A pipe is read once.
  const RunResult r = Shell("cat " + File("page.ppm") + " | " + program + "--pages 2 -o " + File("piped.prn"));
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("--pages needs a file: standard input is read once"), std::string::npos) << r.err;
}

TEST_F(CupsRasterRunTest, RefusesWhatItCannotTakeInOneLine) {
  const std::string rgb = kolo_test::ReadFile(Raster("rgb8"));
  const std::string cmyk = kolo_test::ReadFile(Raster("cmyk8"));
  const size_t page_bytes = kHeaderBytes + kWidth * 3 * kHeight;
  // A header whose width times its 24 bits a pixel wraps in 32 bits to
  // the row size it states: 536870913 x 24 = 3 x 2^32 + 24 bits.
  std::string wrapped = rgb;
  cups_page_header2_t h;
  std::memcpy(&h, wrapped.data() + 4, kHeaderBytes);
  h.cupsWidth = 536870913u;
  h.cupsBytesPerLine = 3;
  std::memcpy(&wrapped[4], &h, kHeaderBytes);
  const struct {
    std::string name;
    std::string bytes;  // empty: the file `name` as it is
    std::vector<std::string> options;
    std::string error;
  } cases[] = {
      {"cut.ras", rgb.substr(0, 4 + kHeaderBytes + 1000), {}, "cut.ras: page 1 is cut short at row 4"},
      {"cut-header.ras", rgb.substr(0, 4 + page_bytes + 100), {}, "the header of page 2 is broken or cut short"},
      {"noise.ras", rgb.substr(0, 4 + page_bytes) + std::string(kHeaderBytes, '\xff'), {},
       "the header of page 2 is broken or cut short"},
      {"wrapped.ras", wrapped, {}, "page 1 has sizes that do not agree: 536870913 x 60 pixels of 24 bits in rows of 3 bytes"},
      {"sync.ras", rgb.substr(0, 4), {}, "sync.ras holds no page"},
      {"ras.ras", "RaSx" + rgb.substr(4), {}, "ras.ras: not a CUPS raster stream"},
      {"mixed.ras", rgb.substr(0, 4 + page_bytes) + cmyk.substr(4 + kHeaderBytes + kWidth * 4 * kHeight),
       {},
       "page 2 of " + File("mixed.ras") + " is CMYK: print it with --cmyk"},
      {Raster("k8"), "", {}, "page 1 has colour space 3; kolo-print reads RGB (1), CMYK (6) and W (0)"},
      {Raster("rgb8_banded"), "", {}, "page 1 has colour order 1; kolo-print reads chunky pixels (order 0)"},
      {Raster("rgb8_360dpi"), "", {}, "is at 360x360 dpi; the print mode prints at 720x720 dpi"},
      {Raster("w8"), "", {}, "page 1 of " + Raster("w8") + " is gray (W): print it with --gray"},
      {Raster("cmyk8"), "", {}, "is CMYK: print it with --cmyk"},
      {Raster("rgb8"), "", {"--cmyk"}, "page 1 of " + Raster("rgb8") + " is RGB, not the CMYK --cmyk prints"},
      {Raster("rgb8"), "", {"--pages", "2"}, "is CUPS raster, which brings its own pages"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = c.name;
    if (!c.bytes.empty()) {
      path = File(c.name);
      kolo_test::WriteFile(path, c.bytes);
    }
    std::vector<std::string> args = {"--in", path, "-o", File("x.prn")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("kolo-print: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
  }
}

}  // namespace
