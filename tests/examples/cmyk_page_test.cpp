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
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kolo-print/print_job.h"
#include "kolo-print/test_chart.h"
#include "kolo/kolocore.h"
#include "tests/support/ini_writer.h"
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
// The public ink codes of cyan, magenta, yellow and black, and the
// halftone ink codes kolotone gives them (the ink set's codes), which the
// band record of s4.mwr maps to the printer's colour codes.
constexpr int32_t kInks[4] = {200, 201, 202, 203};
constexpr uint8_t kHalftoneCodes[4] = {1, 2, 3, 0};
const std::vector<uint8_t> kRecordInputCodes = {1, 2, 3, 0};
const std::vector<uint8_t> kRecordOutputCodes = {2, 1, 0, 3};

using Planes = std::map<int32_t, std::vector<uint8_t>>;  // by public ink code

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadAll(std::FILE* f) {
  std::string text;
  std::rewind(f);
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), f)) > 0;) text.append(buffer, n);
  std::fclose(f);
  return text;
}

int32_t WidthBytes(int32_t bits) { return (kWidth * bits + 7) / 8; }

// A plane as a PGM file of the run holds it, packed back into rows of dots.
std::vector<uint8_t> PlaneOfPgm(const std::string& path, int32_t bits) {
  std::istringstream in(kolo_test::ReadFile(path));
  std::string magic;
  int32_t width = 0, height = 0, max_value = 0;
  in >> magic >> width >> height >> max_value;
  in.get();
  EXPECT_EQ(magic, "P5") << path;
  EXPECT_EQ(width, kWidth) << path;
  EXPECT_EQ(height, kHeight) << path;
  EXPECT_EQ(max_value, (1 << bits) - 1) << path;
  const int32_t width_bytes = WidthBytes(bits);
  std::vector<uint8_t> plane(static_cast<size_t>(width_bytes) * kHeight, 0);
  const int32_t per_byte = 8 / bits;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      plane[static_cast<size_t>(y) * width_bytes + x / per_byte] |=
          static_cast<uint8_t>((max_value - in.get()) << (8 - bits * (x % per_byte + 1)));
  EXPECT_TRUE(in.good()) << path;
  return plane;
}

// The bits past the last pixel of each row cleared: the stream carries
// what the halftoning left there, a PGM file has no room for them.
std::vector<uint8_t> WithoutPadding(std::vector<uint8_t> plane, int32_t bits) {
  const int32_t width_bytes = WidthBytes(bits);
  const uint8_t mask = static_cast<uint8_t>(0xFF00 >> (kWidth * bits - (width_bytes - 1) * 8));
  for (size_t end = static_cast<size_t>(width_bytes); end <= plane.size(); end += width_bytes) plane[end - 1] &= mask;
  return plane;
}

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

class CmykPageTest : public kolo_test::TempDirTest {
 protected:
  void SetUp() override {
    fs::create_directories(File("log"));
    const std::string s4 = KOLO_S4_DIR;
    kolo_test::IniWriter()
        .Key("PM", s4 + "/s4.pmi")
        .Key("HR", s4 + "/s4.jar")
        .Key("MR", s4 + "/s4.mwr")
        .Key("CR", s4 + "/s4.comres")
        .Key("HT", KOLO_TONE_LIBRARY)
        .Key("MW", KOLO_WEAVE_LIBRARY)
        .Key("OR", File("log"))
        .Save(File("kolo.ini"));
  }

  Result Run(const std::vector<std::string>& args) {
    const std::string ini = File("kolo.ini");
    std::vector<const char*> argv = {"kolo-print", "--ini", ini.c_str(), "--cmyk"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    Result r;
    r.status = kolo_print::KoloPrintMain(static_cast<int>(argv.size()), argv.data(), out, err);
    r.out = ReadAll(out);
    r.err = ReadAll(err);
    return r;
  }

  // The printer stream of a run of spool type 0.
  std::string Stream(std::vector<std::string> args) {
    args.insert(args.end(), {"-o", File("page.prn")});
    const Result r = Run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return kolo_test::ReadFile(File("page.prn"));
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
    const Result r = Run(planes_job);
    ASSERT_EQ(r.status, 0) << r.err;
    const Planes decoded = Decode(stream, c.bits_per_pixel);
    for (int32_t ink : kInks) {
      const std::vector<uint8_t>& plane = decoded.at(ink);
      EXPECT_TRUE(HasDots(plane)) << "the chart lays every ink, " << ink;
      EXPECT_TRUE(WithoutPadding(plane, c.bits_per_pixel) ==
                  PlaneOfPgm(File("planes/page1_ink" + std::to_string(ink) + ".pgm"), c.bits_per_pixel))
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
  int32_t cmyk = KOLO_CH_CMYK;
  IMAGE_INFO image{};
  image.image_res_x = image.image_res_y = 720;
  image.image_size_x = kWidth;
  image.image_size_y = kHeight;
  image.data_type = KOLO_DATA_TYPE_CMYK;
  image.data_ch_num = 1;
  image.p_data_ch_code = &cmyk;
  image.bytes_for_next_pixel = 4;
  int32_t all_inks = KOLO_CH_SRC_ALL_INKS;
  CONV_INFO conv{};
  conv.out_ink_num = 1;
  conv.p_out_ink_code = &all_inks;
  conv.color_reproduction = 0;
  BASE_INFO base{};
  base.paper_size_x = kWidth;
  base.paper_size_y = kHeight;
  // The engine's job starts with the first page, where it learns the input.
  EXPECT_EQ(KOLO_StartJob(handle), 0);
  EXPECT_EQ(KOLO_StartPage(handle, &base, 1, &image, 1, &conv), static_cast<KOLO_RESULT>(0x7F000000));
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
