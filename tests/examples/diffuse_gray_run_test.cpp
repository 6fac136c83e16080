// Whole pages on the real libraries and the generated sample printer in the
// two halftone roads beside ordered dither: the print mode diffuse (error
// diffusion) and the gray colour reproduction (RGB printed through the gray
// table). The printer stream decodes into the planes of spool type 3; error
// diffusion restarts at every worker's share, so its stream is fixed for a
// worker count, run to run and with or without the spool ring; the gray
// table's amounts come out of spool type 2 (and its ink dump) as they
// stand and set the ink each gray lays; gray cannot be diffused, and says
// so at job start.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "kolo/kolocore.h"
#include "tests/examples/kolo_print_runs.h"
#include "tests/support/ini_writer.h"
#include "tests/support/page_records.h"
#include "tests/support/print_stream_decoder.h"
#include "tests/support/temp_dir.h"
#include "tools/resgen/s4_engine_ids.h"

#if !defined(KOLO_S4_DIR) || !defined(KOLO_TONE_LIBRARY) || !defined(KOLO_WEAVE_LIBRARY)
#error "the resource and library paths come from the build"
#endif

namespace {

using kolo_print_test::kInks;  // cyan, magenta, yellow, black: buffer positions 0 to 3
using kolo_print_test::kRecordInputCodes;
using kolo_print_test::kRecordOutputCodes;
using kolo_print_test::PlaneOfPgm;
using kolo_print_test::RunResult;
using kolo_print_test::WithoutPadding;
using Planes = std::map<int32_t, std::vector<uint8_t>>;

constexpr KOLO_RESULT kOk = 0;

// The engine's ink codes of those inks, which kolotone hands over with the
// halftoned planes.
constexpr uint8_t kEngineCodes[] = {1, 2, 3, 0};

// The gray table of the generated printer, by luminance and buffer position.
const std::vector<std::array<uint16_t, 4>>& Amounts() {
  static const auto amounts = resgen::S4GrayAmounts(resgen::kS4DefaultCmykProfile);
  return amounts;
}

class DiffuseGrayRunTest : public kolo_print_test::KoloPrintTest {
 protected:
  void SetUp() override {
    kolo_print_test::S4Ini(KOLO_S4_DIR, KOLO_TONE_LIBRARY, KOLO_WEAVE_LIBRARY).Save(File("kolo.ini"));
  }

  // The planes of one page as a stream decodes them, by ink code.
  static Planes Decode(const std::string& stream, int32_t width, int32_t height, int32_t bits) {
    kolo_test::PrintStreamDecoder d({bits, (width * bits + 7) / 8, height, kRecordInputCodes, kRecordOutputCodes});
    d.Decode(std::vector<uint8_t>(stream.begin(), stream.end()));
    EXPECT_EQ(d.PageCount(), 1u);
    Planes planes;
    for (int32_t i = 0; i < 4; ++i) planes[kInks[i]] = WithoutPadding(d.Plane(0, kEngineCodes[i]), width, bits);
    return planes;
  }

  // The planes of spool type 3 for the same job, by ink code.
  Planes SpoolThree(std::vector<std::string> args, int32_t width, int32_t height, int32_t bits) {
    const std::string folder = File("planes" + std::to_string(++runs_));
    args.insert(args.end(), {"--spool", "3", "-o", folder});
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    Planes planes;
    for (int32_t ink : kInks)
      planes[ink] = PlaneOfPgm(folder + "/page1_ink" + std::to_string(ink) + ".pgm", width, bits, height);
    return planes;
  }

  int32_t runs_ = 0;
};

int64_t Dots(const std::vector<uint8_t>& plane) {
  int64_t n = 0;
  for (uint8_t b : plane) n += b != 0;
  return n;
}

TEST_F(DiffuseGrayRunTest, DiffusePagesDecodeIntoTheirPlanesAndRepeatPerWorkerCount) {
  constexpr int32_t kWidth = 61, kHeight = 150;
  const std::vector<std::string> chart = {"--chart", std::to_string(kWidth) + "x" + std::to_string(kHeight)};
  std::vector<std::string> photo = chart;
  photo.insert(photo.end(), {"--mode", "photo"});
  const Planes dithered = Decode(Stream(photo), kWidth, kHeight, 2);
  for (const char* threads : {"1", "8"}) {
    SCOPED_TRACE(std::string(threads) + " workers");
    std::vector<std::string> job = chart;
    job.insert(job.end(), {"--mode", "diffuse", "--threads", threads});
    const std::string stream = Stream(job);
    const Planes planes = Decode(stream, kWidth, kHeight, 2);
    EXPECT_TRUE(SpoolThree(job, kWidth, kHeight, 2) == planes);
    for (int32_t ink : kInks) EXPECT_GT(Dots(planes.at(ink)), 0) << ink;
    // Diffused, not dithered.
    EXPECT_FALSE(planes == dithered);
    EXPECT_TRUE(Stream(job) == stream) << "run to run";
    std::vector<std::string> ring = job;
    ring.insert(ring.end(), {"--ring", "1"});
    EXPECT_TRUE(Stream(ring) == stream) << "through the spool ring";
  }
}

// A page of gray stripes: every ink lays, per stripe, what the gray table
// gives the stripe's luminance (an ink amount v / 65280 of a large dot on
// every pixel, the dot sizes weighted 4, 8 and 16 in photo, dots counted in
// draft), and the stream decodes into the planes of spool type 3.
TEST_F(DiffuseGrayRunTest, GrayPagesLayTheGrayTablesInks) {
  constexpr int32_t kStripe = 64, kHeight = 128;
  const uint8_t levels[] = {0, 40, 80, 120, 160, 200, 230, 255};
  constexpr int32_t kWidth = kStripe * 8;
  std::string ppm = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) ppm.append(3, static_cast<char>(levels[x / kStripe]));
  kolo_test::WriteFile(File("stripes.ppm"), ppm);

  const struct {
    const char* mode;
    int32_t bits;
  } modes[] = {{"photo", 2}, {"draft", 1}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.mode);
    const std::vector<std::string> job = {"--gray", "--mode", m.mode, "--in", File("stripes.ppm")};
    const Planes planes = Decode(Stream(job), kWidth, kHeight, m.bits);
    EXPECT_TRUE(SpoolThree(job, kWidth, kHeight, m.bits) == planes);
    const int32_t weight[4] = {0, 4, 8, 16};
    const int32_t width_bytes = (kWidth * m.bits + 7) / 8;
    for (int32_t i = 0; i < 4; ++i)
      for (int32_t s = 0; s < 8; ++s) {
        int64_t laid = 0;
        for (int32_t y = 0; y < kHeight; ++y)
          for (int32_t x = s * kStripe; x < (s + 1) * kStripe; ++x) {
            const uint8_t byte = planes.at(kInks[i])[static_cast<size_t>(y) * width_bytes + x * m.bits / 8];
            const int32_t code = byte >> (8 - m.bits * (x % (8 / m.bits) + 1)) & ((1 << m.bits) - 1);
            laid += m.bits == 2 ? weight[code] : 16 * code;
          }
        const double coverage = static_cast<double>(laid) / (16.0 * kStripe * kHeight);
        EXPECT_NEAR(coverage, Amounts()[levels[s]][i] / 65280.0, 0.01)
            << "ink " << kInks[i] << ", gray " << int{levels[s]};
      }
  }
}

// Spool type 2 hands over the gray table's amounts themselves: 16 bits a
// pixel, little-endian, per ink at the image's resolution.
struct InkAmounts {
  int32_t bits = 0;
  int32_t calls = 0;
  std::map<int32_t, std::vector<uint8_t>> lines;  // by ink code, the rows one after another
  int32_t width = 0;
};

int32_t TakeInkAmounts(void* user_data, unsigned char** planes, int32_t ink_num, const int32_t* ink_codes,
                       const RECT_INFO* rect, int32_t bits, int32_t bytes_for_next_line, int32_t) {
  auto* sink = static_cast<InkAmounts*>(user_data);
  ++sink->calls;
  sink->bits = bits;
  sink->width = rect->right - rect->left;
  const int32_t bytes = sink->width * bits / 8;
  if (bytes > bytes_for_next_line) return 0;
  for (int32_t i = 0; i < ink_num; ++i)
    for (int32_t line = 0; line < rect->bottom - rect->top; ++line) {
      const unsigned char* row = planes[i] + static_cast<ptrdiff_t>(line) * bytes_for_next_line;
      sink->lines[ink_codes[i]].insert(sink->lines[ink_codes[i]].end(), row, row + bytes);
    }
  return 1;
}

TEST_F(DiffuseGrayRunTest, SpoolTypeTwoGivesTheGrayTablesSixteenBitAmounts) {
  constexpr int32_t kWidth = 256, kHeight = 6;
  std::vector<uint8_t> rgb;
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) rgb.insert(rgb.end(), 3, static_cast<uint8_t>(y % 2 ? 255 - x : x));

  // With an image-dump folder the ink dump of the conversion keeps the
  // same amounts.
  kolo_test::IniWriter()
      .Line(kolo_test::ReadFile(File("kolo.ini")))
      .Key("IB", File("dumps"))
      .Save(File("kolo.ini"));
  std::filesystem::create_directories(File("dumps"));
  InkAmounts sink;
  KOLOHANDLE h = nullptr;
  ASSERT_EQ(KOLO_CreateInstance2(&h, File("kolo.ini").c_str(), KOLO_SPOOL_INKAMOUNT,
                                 reinterpret_cast<KOLO_SPOOL_PROC>(&TakeInkAmounts), &sink),
            kOk);
  kolo_test::PageRecords page(kWidth, kHeight, KOLO_DATA_TYPE_RGB, KOLO_CH_RGB, 3, resgen::kS4GrayIntent);
  const AREA_INFO area{RECT_INFO{0, 0, kWidth, kHeight}, RECT_INFO{-1, -1, -1, -1}};
  const BANDBMP_INFO bitmap{rgb.data(), 3 * kWidth, 0};
  EXPECT_EQ(KOLO_StartJob(h), kOk);
  EXPECT_EQ(KOLO_StartPage(h, &page.base, 1, &page.image, 1, &page.conv), kOk);
  EXPECT_EQ(KOLO_BandOut(h, 1, &area, 1, &bitmap), kOk);
  EXPECT_EQ(KOLO_EndPage(h, 0), kOk);
  EXPECT_EQ(KOLO_EndJob(h), kOk);
  EXPECT_EQ(KOLO_DeleteInstance(h), kOk);

  ASSERT_GT(sink.calls, 0);
  EXPECT_EQ(sink.bits, 16);
  EXPECT_EQ(sink.width, kWidth);
  for (int32_t i = 0; i < 4; ++i) {
    const std::vector<uint8_t>& lines = sink.lines[kInks[i]];
    ASSERT_EQ(lines.size(), static_cast<size_t>(2 * kWidth * kHeight)) << kInks[i];
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) {
        const size_t at = 2 * (static_cast<size_t>(y) * kWidth + x);
        const int32_t gray = y % 2 ? 255 - x : x;
        ASSERT_EQ(lines[at] | lines[at + 1] << 8, Amounts()[gray][i]) << "ink " << kInks[i] << " x " << x << " y " << y;
      }
  }
  // The dump: lines of the four inks' rows in buffer order, 16 bits a pixel.
  const std::string name = "INK[0]" + std::to_string(kWidth) + "x" + std::to_string(kHeight) + "_16bit_4c";
  std::string data, index;
  for (const std::string& file : kolo_test::ListDir(File("dumps"))) {
    if (file.find(name + "_0_1p.dat") != std::string::npos) data = kolo_test::ReadFile(File("dumps/" + file));
    if (file.find(name + ".ini") != std::string::npos) index = kolo_test::ReadFile(File("dumps/" + file));
  }
  EXPECT_NE(index.find("bit_p_pixel=16\n"), std::string::npos) << index;
  ASSERT_EQ(data.size(), static_cast<size_t>(4 * 2 * kWidth * kHeight));
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t i = 0; i < 4; ++i)
      for (int32_t x = 0; x < kWidth; ++x) {
        const size_t at = 2 * ((static_cast<size_t>(y) * 4 + i) * kWidth + x);
        const int32_t gray = y % 2 ? 255 - x : x;
        ASSERT_EQ(static_cast<uint8_t>(data[at]) | static_cast<uint8_t>(data[at + 1]) << 8, Amounts()[gray][i])
            << "dump: ink " << kInks[i] << " x " << x << " y " << y;
      }
}

// Error diffusion has no kernel for the gray conversion: its set-up makes
// no context, and the engine's job start fails (20211) when the first page
// sets kolotone up.
TEST_F(DiffuseGrayRunTest, GrayInDiffuseFailsAtJobStart) {
  kolo_test::IniWriter()
      .Line(kolo_test::ReadFile(File("kolo.ini")))
      .Key("OR", File("log"))
      .Save(File("kolo.ini"));
  std::filesystem::create_directories(File("log"));
  const RunResult r = Run({"--mode", "diffuse", "--gray", "--chart", "32x8", "-o", File("page.prn")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("kolo-print: KOLO_StartPage failed with status 0x7F000000 (KOLO_ERR_INTERNAL), category 0x00100000, "
                       "detail 20211\n"
                       "kolo-print: error log: HT: Halftone Module StartJob Error(20211:0)\n"),
            std::string::npos)
      << r.err;
  // Photo takes the same gray job.
  EXPECT_EQ(Run({"--mode", "photo", "--gray", "--chart", "32x8", "-o", File("page.prn")}).status, 0);
}

}  // namespace
