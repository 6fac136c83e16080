// Whole runs of kolo-print over the kolotone test double, the real
// koloweave and the generated s4 resources: the printer stream that spool
// types 0 and 1 write decodes into the planes that spool type 3 writes as
// PGM files, which hold what the double makes of the chart's rows; the
// stream is the same for any band height, worker count and ring, and from
// a PPM file of the chart's pixels; failures are reported and end with a
// nonzero exit status.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "kolo-print/options.h"
#include "kolo-print/print_job.h"
#include "kolo-print/test_chart.h"
#include "platform/dynlib.h"
#include "tests/doubles/tone_double/tone_double.h"
#include "tests/examples/kolo_print_runs.h"
#include "tests/support/ini_writer.h"
#include "tests/support/print_stream_decoder.h"
#include "tests/support/temp_dir.h"

#if !defined(KOLO_TONE_DOUBLE) || !defined(KOLO_WEAVE_LIBRARY) || !defined(KOLO_S4_DIR) || !defined(KOLO_PRINT)
#error "the library, resource and program paths come from the build"
#endif

namespace {

namespace fs = std::filesystem;

constexpr int32_t kWidth = 61;
constexpr int32_t kHeight = 150;

using kolo_print_test::kInks;
// The double hands over its inks in the order of the ink set, 0 to 3, the
// halftone ink codes of the band record.
using kolo_print_test::kRecordInputCodes;
using kolo_print_test::kRecordOutputCodes;
using kolo_print_test::PlaneOfPgm;
using kolo_print_test::RunResult;
using kolo_print_test::WithoutPadding;

class KoloPrintRunTest : public kolo_print_test::KoloPrintTest {
 protected:
  void SetUp() override {
    kolo_print_test::S4Ini(KOLO_S4_DIR, KOLO_TONE_DOUBLE, KOLO_WEAVE_LIBRARY).Save(File("kolo.ini"));
  }

  // The planes a stream decodes into, by ink code, of page `page`.
  std::map<int32_t, std::vector<uint8_t>> Decode(const std::string& stream, int32_t bits, size_t pages = 1) {
    kolo_test::PrintStreamDecoder d({bits, (kWidth * bits + 7) / 8, kHeight, kRecordInputCodes, kRecordOutputCodes});
    d.Decode(std::vector<uint8_t>(stream.begin(), stream.end()));
    EXPECT_EQ(d.PageCount(), pages);
    std::map<int32_t, std::vector<uint8_t>> planes;
    for (size_t page = 0; page < d.PageCount(); ++page)
      for (int32_t i = 0; i < 4; ++i) {
        const std::vector<uint8_t> plane = d.Plane(page, static_cast<uint8_t>(i));
        if (page == 0)
          planes[kInks[i]] = plane;
        else
          EXPECT_TRUE(planes[kInks[i]] == plane) << "page " << page << " ink " << kInks[i];
      }
    return planes;
  }
};

TEST_F(KoloPrintRunTest, TheStreamDecodesIntoThePlanesOfSpoolTypeThree) {
  const struct {
    const char* mode;
    int32_t bits_per_pixel;
    const char* sample_bits;
  } cases[] = {{"photo", 2, "8"}, {"photo", 2, "16"}, {"draft", 1, "8"}};
  const std::string chart = std::to_string(kWidth) + "x" + std::to_string(kHeight);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + ", " + c.sample_bits + " bits");
    const std::vector<std::string> job = {"--mode", c.mode, "--bits", c.sample_bits, "--chart", chart};
    const std::string stream = Stream(job);
    std::vector<std::string> phased = job;
    phased.insert(phased.end(), {"--spool", "1"});
    EXPECT_TRUE(Stream(phased) == stream) << "spool type 1 writes the stream of type 0";

    std::vector<std::string> planes_job = job;
    planes_job.insert(planes_job.end(), {"--spool", "3", "-o", File("planes")});
    const RunResult r = Run(planes_job);
    ASSERT_EQ(r.status, 0) << r.err;
    const int32_t width_bytes = (kWidth * c.bits_per_pixel + 7) / 8;
    const auto decoded = Decode(stream, c.bits_per_pixel);
    for (int32_t ink : kInks) {
      const std::vector<uint8_t> plane =
          PlaneOfPgm(File("planes/page1_ink" + std::to_string(ink) + ".pgm"), kWidth, c.bits_per_pixel, kHeight);
      EXPECT_TRUE(WithoutPadding(decoded.at(ink), kWidth, c.bits_per_pixel) == plane) << "ink " << ink;
    }
    if (std::string(c.sample_bits) != "8") continue;
    // What the double makes of each chart row, so every row reached the
    // core where it belongs. The double gathers the image's channels plane
    // by plane: red, green, blue, and a fourth (the RGB group's tag plane)
    // that the band does not carry, so white.
    kolo_print::TestChart source(kWidth, kHeight, 8);
    std::vector<uint8_t> rgb(kWidth * 3), line(kWidth * 4, 255);
    std::string error;
    for (int32_t y = 0; y < kHeight; ++y) {
      ASSERT_TRUE(source.ReadRows(1, rgb.data(), rgb.size(), &error));
      for (int32_t x = 0; x < kWidth; ++x)
        for (int32_t ch = 0; ch < 3; ++ch) line[ch * kWidth + x] = rgb[x * 3 + ch];
      for (int32_t i = 0; i < 4; ++i)
        for (int32_t b = 0; b < width_bytes; ++b)
          ASSERT_EQ(decoded.at(kInks[i])[static_cast<size_t>(y) * width_bytes + b],
                    ToneDoubleByte(y, i, 0, line.data(), 4, kWidth, 1, c.bits_per_pixel, b))
              << "row " << y << " ink " << kInks[i] << " byte " << b;
    }
  }
}

TEST_F(KoloPrintRunTest, TheStreamIsTheSameForAnyBandHeightWorkersAndRing) {
  const std::vector<std::string> chart = {"--chart", std::to_string(kWidth) + "x" + std::to_string(kHeight)};
  const std::string stream = Stream(chart);
  Decode(stream, 2);
  const std::vector<std::vector<std::string>> variants = {
      {"--band", "1"},     {"--band", "7"},       {"--band", "150"},
      {"--band", "1000"},  {"--threads", "4"},    {"--threads", "16", "--band", "37"},
      {"--ring", "0"},     {"--ring", "1"},       {"--threads", "3", "--ring", "2"}};
  for (const auto& v : variants) {
    std::vector<std::string> args = chart;
    args.insert(args.end(), v.begin(), v.end());
    std::string name;
    for (const std::string& a : v) name += a + " ";
    EXPECT_TRUE(Stream(args) == stream) << name;
  }
}

TEST_F(KoloPrintRunTest, PrintsPpmFilesLikeTheChartAndSeveralPages) {
  for (int32_t bits : {8, 16}) {
    SCOPED_TRACE(std::to_string(bits) + " bits");
    // The chart's pixels as a PPM file: big-endian samples at 16 bits.
    kolo_print::TestChart chart(kWidth, kHeight, bits);
    std::vector<uint8_t> pixels(static_cast<size_t>(chart.RowBytes()) * kHeight);
    std::string error;
    ASSERT_TRUE(chart.ReadRows(kHeight, pixels.data(), static_cast<size_t>(chart.RowBytes()), &error));
    if (bits == 16)
      for (size_t i = 0; i < pixels.size(); i += 2) std::swap(pixels[i], pixels[i + 1]);
    const std::string header = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n" +
                               (bits == 16 ? "65535" : "255") + "\n";
    kolo_test::WriteFile(File("page.ppm"), header + std::string(pixels.begin(), pixels.end()));

    const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
    const std::string from_chart = Stream({"--chart", size, "--bits", std::to_string(bits)});
    EXPECT_TRUE(Stream({"--in", File("page.ppm"), "--band", "9"}) == from_chart);
    const RunResult r = Run({"--in", File("page.ppm"), "--pages", "3", "-o", File("pages.prn")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string stream = kolo_test::ReadFile(File("pages.prn"));
    EXPECT_TRUE(Decode(stream, 2, 3) == Decode(from_chart, 2));
    // The summary line counts the pages, the bytes handed over, and the
    // pixels per second of the time spent in the core.
    const std::regex summary(
        "kolo-print: 3 pages, ([0-9]+) bytes, ([0-9]+\\.[0-9]{3}) seconds, "
        "([0-9]+\\.[0-9]{2}) megapixels per second\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(r.out, m, summary)) << r.out;
    EXPECT_EQ(m[1].str(), std::to_string(stream.size()));
    EXPECT_TRUE(r.err.empty()) << r.err;
  }
}

// The status in words, and the line of the error log: from a log folder
// the INI file names, or one --log names.
TEST_F(KoloPrintRunTest, ReportsFailuresWithTheErrorLogLine) {
  const std::string sample_ini = kolo_test::ReadFile(File("kolo.ini"));
  // The double fails the step that outputs row 40, in the second band.
  platform::DynLib tone;
  std::string why;
  ASSERT_TRUE(tone.Open(KOLO_TONE_DOUBLE, &why)) << why;
  auto fail_at_row = reinterpret_cast<void (*)(int32_t, KOLO_RESULT)>(tone.Symbol("ToneDouble_FailAtRow", &why));
  ASSERT_NE(fail_at_row, nullptr) << why;
  for (const bool by_option : {false, true}) {
    SCOPED_TRACE(by_option ? "--log" : "key OR");
    const std::string log = File(by_option ? "log-option" : "log-key");
    std::vector<std::string> args = {"--chart", "20x60", "--band", "32", "-o", File("page.prn")};
    if (by_option) {
      args.insert(args.end(), {"--log", log});
    } else {
      fs::create_directories(log);
      kolo_test::IniWriter().Line(sample_ini).Key("OR", log).Save(File("kolo.ini"));
    }
    fail_at_row(40, 0x7F100123);
    const RunResult r = Run(args);
    fail_at_row(-1, 0);
    kolo_test::WriteFile(File("kolo.ini"), sample_ini);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_NE(r.err.find("kolo-print: KOLO_BandOut failed with status 0x7F000000 (KOLO_ERR_INTERNAL), "
                         "category 0x00100000, detail 291\n"
                         "kolo-print: error log: "),
              std::string::npos)
        << r.err;
    bool error_log = false;
    for (const std::string& name : kolo_test::ListDir(log))
      if (name.find("ErrStrInfo.log") != std::string::npos) {
        error_log = true;
        const std::string first = kolo_test::ReadFile(log + "/" + name);
        EXPECT_NE(r.err.find("error log: " + first.substr(0, first.find('\n')) + "\n"), std::string::npos) << r.err;
      }
    EXPECT_TRUE(error_log);
  }
  // Without a log folder the line says how to get one.
  fail_at_row(40, 0x7F100123);
  const RunResult r = Run({"--chart", "20x60", "--band", "32", "-o", File("page.prn")});
  fail_at_row(-1, 0);
  EXPECT_NE(r.err.find("kolo-print: error log: (no line: the INI file names no log folder; --log DIR names one)\n"),
            std::string::npos)
      << r.err;
}

// With --threads, --ring or --log kolo-print writes an INI file of its own:
// into a private folder in $TMPDIR, gone when the job ends however it ends,
// never beside the output.
TEST_F(KoloPrintRunTest, TheHostIniLivesInAPrivateFolderForTheJobOnly) {
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old != nullptr ? old : "";
  fs::create_directories(File("tmp"));
  setenv("TMPDIR", File("tmp").c_str(), 1);
  const RunResult ok = Run({"--chart", "20x60", "--threads", "3", "--ring", "2", "-o", File("page.prn")});
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_TRUE(fs::is_empty(File("tmp")));
  const RunResult failed = Run({"--chart", "20x60", "--threads", "3", "--mode", "poster", "-o", File("page.prn")});
  EXPECT_EQ(failed.status, 1);
  EXPECT_TRUE(fs::is_empty(File("tmp")));
  if (old != nullptr)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
  EXPECT_FALSE(fs::exists(File("page.prn.ini")));
}

// The generated calibration data and its media profile belong together; a
// profile they were not made for prints without them, with a warning.
TEST_F(KoloPrintRunTest, SetsTheCalibrationDataAndItsMediaProfile) {
  const std::string s4 = KOLO_S4_DIR;
  RunResult r = Run({"--mode", "photo-edit", "--chart", "8x8", "--calib", s4 + "/s4_calib.kecc", "--media",
                  s4 + "/s4_media.icc", "-o", File("x.prn")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::string other = kolo_test::ReadFile(s4 + "/s4_media.icc");
  other[26] = static_cast<char>(other[26] + 1);  // another creation month
  {
    std::ofstream out(File("other.icc"), std::ios::binary);
    out << other;
  }
  r = Run({"--mode", "photo-edit", "--chart", "8x8", "--calib", s4 + "/s4_calib.kecc", "--media", File("other.icc"),
           "-o", File("x.prn")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("kolo-print: the calibration data was not made for this media profile\n"), std::string::npos)
      << r.err;
}

TEST_F(KoloPrintRunTest, ReportsWhatItCannotDo) {
  const struct {
    std::vector<std::string> args;
    int status;
    std::string error;
  } cases[] = {
      {{"--chart", "8x8", "--mode", "poster", "-o", File("x.prn")},
       1,
       "unknown print mode 'poster' (known: photo, draft, diffuse, photo-edit)"},
      {{"--chart", "8x8", "--mode", "photo-edit", "--calib", File("none.kecc"), "--media", File("none.icc"), "-o",
        File("x.prn")},
       1,
       "cannot read " + File("none.kecc")},
      // The media profile in place of the calibration data is refused.
      {{"--chart", "8x8", "--mode", "photo-edit", "--calib", std::string(KOLO_S4_DIR) + "/s4_media.icc", "--media",
        std::string(KOLO_S4_DIR) + "/s4_media.icc", "-o", File("x.prn")},
       1,
       "KOLO_SetValue (calibration data) failed with status 0x03000000 (KOLO_ERR_PARAM_OUTRANGE), category "
       "0x00000000, detail 0"},
      // A device in place of a file is not read without end.
      {{"--chart", "8x8", "--mode", "photo-edit", "--calib", "/dev/zero", "--media", "/dev/zero", "-o",
        File("x.prn")},
       1,
       "/dev/zero is larger than 64 MiB: not a file of that kind"},
      // Refused before anything is made.
      {{"--chart", "2147483647x1", "-o", File("x.prn")},
       1,
       "a chart 2147483647 pixels wide has rows of 6442450941 bytes; the core takes rows of at most 2147483647"},
      {{"--chart", "8x8", "-o", File("no/folder/x.prn")}, 1, "cannot write " + File("no/folder/x.prn")},
      {{"--in", File("none.ppm"), "-o", File("x.prn")}, 1, "cannot open " + File("none.ppm")},
      {{"--chart", "8x8", "--spool", "4", "-o", File("x.prn")}, 2, "bad value for --spool: '4'"},
  };
  for (const auto& c : cases) {
    const RunResult r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << c.error;
    EXPECT_NE(r.err.find("kolo-print: " + c.error + "\n"), std::string::npos) << r.err;
  }
  // Creation fails without an instance to ask for details: kolo-print
  // says what the INI file is.
  kolo_test::WriteFile(File("empty.ini"), "");
  kolo_test::WriteFile(File("noise.ini"), std::string("\x7f\x01\xfe\x80\x00\x13 =\xff\n\x02", 11));
  const struct {
    std::string ini;
    std::string status;
    std::string problem;
  } creation[] = {
      {"/no/such.ini", "0x06000000 (KOLO_ERR_FILE_OPEN)", "the INI file /no/such.ini does not exist"},
      {Dir().Path(), "0x06000000 (KOLO_ERR_FILE_OPEN)", "the INI file " + Dir().Path() + " is not a file"},
      {File("empty.ini"), "0x06000000 (KOLO_ERR_FILE_OPEN)", "the core refused the INI file " + File("empty.ini")},
      {File("noise.ini"), "0x06000000 (KOLO_ERR_FILE_OPEN)", "the core refused the INI file " + File("noise.ini")},
  };
  for (const auto& c : creation)
    for (const bool host_ini : {false, true}) {
      std::vector<std::string> args = {"--ini", c.ini, "--chart", "8x8", "-o", File("x.prn")};
      if (host_ini) args.insert(args.end(), {"--threads", "2"});
      const RunResult r = kolo_print_test::RunKoloPrint(args);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err.rfind("kolo-print: ", 0), 0u) << r.err;
      // Writing an INI file of its own, kolo-print finds what it cannot read
      // before the core is asked.
      if (!host_ini) {
        EXPECT_NE(r.err.find("KOLO_CreateInstance2 failed with status " + c.status), std::string::npos) << r.err;
      }
      EXPECT_NE(r.err.find(c.problem + "\n"), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    }
}

// The program itself: exit status 0 after a page, nonzero for a bad line.
TEST_F(KoloPrintRunTest, TheProgramExitsWithItsStatus) {
  const std::string program = std::string(KOLO_PRINT) + " --ini " + File("kolo.ini");
  EXPECT_EQ(std::system((program + " --chart 30x20 -o " + File("p.prn") + " > " + File("out.txt")).c_str()), 0);
  EXPECT_EQ(kolo_test::ReadFile(File("out.txt")).rfind("kolo-print: 1 page, ", 0), 0u);
  EXPECT_NE(std::system((program + " --chart 30x20 2> " + File("err.txt")).c_str()), 0);
  EXPECT_EQ(kolo_test::ReadFile(File("err.txt")), std::string("kolo-print: -o is required\n") + kolo_print::kUsage);
}

}  // namespace
