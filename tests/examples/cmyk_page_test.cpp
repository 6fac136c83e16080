// CMYK pages end to end: kolo-print over the real kolotone and koloweave
// with the generated s4 resources. The printer stream of a CMYK page (the
// chart or a PAM file, 8 or 16 bits, photo and draft) decodes into the
// planes spool type 3 hands over, for one worker as for eight; paper white
// lays no dot, a flat primary only the inks its colour table node holds;
// and CMYK input through the RGB colour reproduction fails at job start.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kolo-print/test_chart.h"
#include "kolo/kolocore.h"
#include "tests/examples/kolo_print_runs.h"
#include "tests/support/ini_writer.h"
#include "tests/support/page_records.h"
#include "tests/support/print_stream_decoder.h"
#include "tests/support/temp_dir.h"
#include "tools/resgen/s4_engine_ids.h"

#if !defined(KOLO_TONE_LIBRARY) || !defined(KOLO_WEAVE_LIBRARY) || !defined(KOLO_S4_DIR)
#error "the library and resource paths come from the build"
#endif

namespace {

namespace fs = std::filesystem;

constexpr int32_t kWidth = 61;
constexpr int32_t kHeight = 150;
// The halftone ink codes kolotone gives the four inks (the ink set's
// codes), which the band record of s4.mwr maps to the printer's colour
// codes.
constexpr uint8_t kHalftoneCodes[4] = {1, 2, 3, 0};

using Planes = std::map<int32_t, std::vector<uint8_t>>;  // by public ink code
using kolo_print_test::kInks;
using kolo_print_test::kRecordInputCodes;
using kolo_print_test::kRecordOutputCodes;
using kolo_print_test::PlaneOfPgm;
using kolo_print_test::RunResult;
using kolo_print_test::WithoutPadding;

int32_t WidthBytes(int32_t bits) { return (kWidth * bits + 7) / 8; }

bool HasDots(const std::vector<uint8_t>& plane) {
  for (uint8_t b : plane)
    if (b != 0) return true;
  return false;
}

// What the sample printer's CMYK colour table holds at a corner of its
// grid: the CMYK profile to Lab and back into itself, as the generator
// makes every node.
std::array<uint8_t, 4> ClutCorner(const std::array<uint8_t, 4>& cmyk) {
  std::array<uint8_t, 4> inks{};
  cmsHPROFILE profile = cmsOpenProfileFromFile(resgen::kS4DefaultCmykProfile, "r");
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  cmsHTRANSFORM to_lab = cmsCreateTransform(profile, TYPE_CMYK_8, lab, TYPE_Lab_DBL, INTENT_PERCEPTUAL, 0);
  cmsHTRANSFORM from_lab = cmsCreateTransform(lab, TYPE_Lab_DBL, profile, TYPE_CMYK_8, INTENT_PERCEPTUAL, 0);
  if (to_lab && from_lab) {
    cmsCIELab colour;
    cmsDoTransform(to_lab, cmyk.data(), &colour, 1);
    cmsDoTransform(from_lab, &colour, inks.data(), 1);
  } else {
    ADD_FAILURE() << "no transforms through " << resgen::kS4DefaultCmykProfile;
  }
  if (to_lab) cmsDeleteTransform(to_lab);
  if (from_lab) cmsDeleteTransform(from_lab);
  cmsCloseProfile(lab);
  cmsCloseProfile(profile);
  return inks;
}

int32_t TakeStream(void* user_data, const unsigned char* data, int32_t size) {
  static_cast<std::string*>(user_data)->append(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
  return size;
}

class CmykPageTest : public kolo_print_test::KoloPrintTest {
 protected:
  void SetUp() override {
    fs::create_directories(File("log"));
    kolo_print_test::S4Ini(KOLO_S4_DIR, KOLO_TONE_LIBRARY, KOLO_WEAVE_LIBRARY)
        .Key("OR", File("log"))
        .Save(File("kolo.ini"));
  }

  // Every run of these tests takes CMYK input.
  RunResult Run(std::vector<std::string> args) override {
    args.insert(args.begin(), "--cmyk");
    return KoloPrintTest::Run(args);
  }

  // The planes of a one-page stream by public ink code; `blocks` and
  // `commands`, when given, receive the raster blocks and the commands read.
  static Planes Decode(const std::string& stream, int32_t bits, int32_t* blocks = nullptr,
                       std::vector<std::string>* commands = nullptr) {
    kolo_test::PrintStreamDecoder d({bits, WidthBytes(bits), kHeight, kRecordInputCodes, kRecordOutputCodes});
    d.Decode(std::vector<uint8_t>(stream.begin(), stream.end()));
    EXPECT_EQ(d.PageCount(), 1u);
    Planes planes;
    for (int32_t i = 0; i < 4; ++i) planes[kInks[i]] = d.Plane(0, kHalftoneCodes[i]);
    if (blocks != nullptr) *blocks = d.Blocks();
    if (commands != nullptr) *commands = d.Commands();
    return planes;
  }

  // A CMYK PAM file of kHeight rows of kWidth pixels; `sample` gives the
  // 16-bit sample of a pixel's channel (its high byte at 8 bits).
  std::string WritePam(const std::string& name, int32_t bits,
                       const std::function<uint16_t(int32_t x, int32_t y, int32_t c)>& sample) {
    std::string bytes = "P7\nWIDTH " + std::to_string(kWidth) + "\nHEIGHT " + std::to_string(kHeight) +
                        "\nDEPTH 4\nMAXVAL " + (bits == 16 ? "65535" : "255") + "\nTUPLTYPE CMYK\nENDHDR\n";
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x)
        for (int32_t c = 0; c < 4; ++c) {
          const uint16_t v = sample(x, y, c);
          if (bits == 16) bytes += static_cast<char>(v >> 8);
          bytes += static_cast<char>(bits == 16 ? v & 0xFF : v >> 8);
        }
    kolo_test::WriteFile(File(name), bytes);
    return File(name);
  }
};

TEST_F(CmykPageTest, PagesDecodeIntoTheSpoolThreePlanesForOneWorkerAndForEight) {
  const struct {
    const char* mode;
    int32_t bits_per_pixel;
    int32_t sample_bits;
  } cases[] = {{"photo", 2, 8}, {"photo", 2, 16}, {"draft", 1, 8}, {"draft", 1, 16}};
  const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
  for (const auto& c : cases) {
    const std::string bits = std::to_string(c.sample_bits);
    SCOPED_TRACE(std::string(c.mode) + ", " + bits + " bits");
    const std::vector<std::string> job = {"--mode", c.mode, "--bits", bits, "--chart", size};
    std::vector<std::string> one = job, eight = job;
    one.insert(one.end(), {"--threads", "1"});
    eight.insert(eight.end(), {"--threads", "8", "--band", "37"});
    const std::string stream = Stream(one);
    EXPECT_TRUE(Stream(eight) == stream) << "eight workers and bands of 37 lines print the same";

    std::vector<std::string> planes_job = one;
    planes_job.insert(planes_job.end(), {"--spool", "3", "-o", File("planes")});
    const RunResult r = Run(planes_job);
    ASSERT_EQ(r.status, 0) << r.err;
    const Planes decoded = Decode(stream, c.bits_per_pixel);
    for (int32_t ink : kInks) {
      const std::vector<uint8_t>& plane = decoded.at(ink);
      EXPECT_TRUE(HasDots(plane)) << "the chart lays every ink, " << ink;
      EXPECT_TRUE(WithoutPadding(plane, kWidth, c.bits_per_pixel) ==
                  PlaneOfPgm(File("planes/page1_ink" + std::to_string(ink) + ".pgm"), kWidth, c.bits_per_pixel,
                             kHeight))
          << "ink " << ink;
    }
    fs::remove_all(File("planes"));

    // The chart's pixels as a PAM file print the same.
    kolo_print::TestChart chart(kWidth, kHeight, c.sample_bits, true);
    const size_t row_bytes = static_cast<size_t>(chart.RowBytes());
    std::vector<uint8_t> pixels(row_bytes * kHeight);
    std::string error;
    ASSERT_TRUE(chart.ReadRows(kHeight, pixels.data(), row_bytes, &error)) << error;
    const std::string pam = WritePam("chart.pam", c.sample_bits, [&](int32_t x, int32_t y, int32_t ch) {
      const size_t at = static_cast<size_t>(y) * kWidth * 4 + static_cast<size_t>(x) * 4 + ch;
      if (c.sample_bits == 8) return static_cast<uint16_t>(pixels[at] << 8);
      uint16_t v = 0;
      std::memcpy(&v, pixels.data() + 2 * at, 2);
      return v;
    });
    EXPECT_TRUE(Stream({"--mode", c.mode, "--in", pam, "--band", "16"}) == stream);
  }
}

TEST_F(CmykPageTest, PaperWhiteGivesNoRasterBlock) {
  for (const char* mode : {"photo", "draft"}) {
    for (int32_t bits : {8, 16}) {
      SCOPED_TRACE(std::string(mode) + ", " + std::to_string(bits) + " bits");
      const std::string pam = WritePam("white.pam", bits, [](int32_t, int32_t, int32_t) { return uint16_t{0}; });
      int32_t blocks = -1;
      std::vector<std::string> commands;
      Decode(Stream({"--mode", mode, "--in", pam}), std::string(mode) == "photo" ? 2 : 1, &blocks, &commands);
      EXPECT_EQ(blocks, 0);
      // The page is still there: it ends with its form feed.
      EXPECT_EQ(std::count(commands.begin(), commands.end(), "FF"), 1);
    }
  }
}

TEST_F(CmykPageTest, AFlatPrimaryGivesOnlyTheInksOfItsTableNode) {
  for (int32_t primary = 0; primary < 4; ++primary) {
    std::array<uint8_t, 4> colour{};
    colour[static_cast<size_t>(primary)] = 255;
    const std::array<uint8_t, 4> node = ClutCorner(colour);
    for (const char* mode : {"photo", "draft"}) {
      SCOPED_TRACE(std::string(mode) + ", primary " + std::to_string(primary));
      const std::string pam =
          WritePam("flat.pam", 8, [&](int32_t, int32_t, int32_t c) { return uint16_t(colour[c] << 8); });
      const Planes planes = Decode(Stream({"--mode", mode, "--in", pam}), std::string(mode) == "photo" ? 2 : 1);
      for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(HasDots(planes.at(kInks[i])), node[static_cast<size_t>(i)] != 0)
            << "ink " << kInks[i] << ", node value " << int{node[static_cast<size_t>(i)]};
    }
  }
}

// The RGB reproduction's rows lead to a 3-D colour table, which cannot
// convert CMYK: the engine refuses the job at its start with its last error
// 6366, and the error log says so.
TEST_F(CmykPageTest, CmykInputThroughTheRgbReproductionFailsAtJobStart) {
  std::string stream;
  KOLOHANDLE handle = nullptr;
  ASSERT_EQ(KOLO_CreateInstance2(&handle, File("kolo.ini").c_str(), 0, reinterpret_cast<KOLO_SPOOL_PROC>(&TakeStream),
                                 &stream),
            0);
  kolo_test::PageRecords page(kWidth, kHeight, KOLO_DATA_TYPE_CMYK, KOLO_CH_CMYK, 4, 0);
  // The engine's job starts with the first page, where it learns the input.
  EXPECT_EQ(KOLO_StartJob(handle), 0);
  EXPECT_EQ(KOLO_StartPage(handle, &page.base, 1, &page.image, 1, &page.conv), static_cast<KOLO_RESULT>(0x7F000000));
  int32_t category = 0, detail = 0;
  const char* message = nullptr;
  ASSERT_EQ(KOLO_GetErrDetails(handle, &category, &detail, &message), 0);
  EXPECT_EQ(category, 0x00100000);
  EXPECT_EQ(detail, 20207);
  const std::string line = "HT: Halftone Module StartJob Error(20207:6366)";
  EXPECT_EQ(message != nullptr ? std::string(message) : "", line + "\n");
  std::string logged;
  for (const std::string& name : kolo_test::ListDir(File("log")))
    if (name.find("ErrStrInfo.log") != std::string::npos) logged += kolo_test::ReadFile(File("log/" + name));
  EXPECT_NE(logged.find(line), std::string::npos) << logged;
  EXPECT_EQ(KOLO_DeleteInstance(handle), 0);
}

}  // namespace
