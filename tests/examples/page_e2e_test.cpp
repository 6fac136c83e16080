// Whole pages through libkolocore.so with the real kolotone and koloweave on
// the generated sample printer s4, created from its own kolo.ini (with the
// worker count, the ring and the log folder added the way kolo-print adds
// them): the printer stream decodes into the planes that spool type 3 hands
// the host; it is the same for any worker count, ring, band cut and run; a
// white page and pages of one colour print what they should; every page
// has its page commands; and bad use answers its status code and its
// error-log line, leaving an instance that can be deleted.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kolo-print/host_ini.h"
#include "kolo-print/test_chart.h"
#include "kolo/kolocore.h"
#include "tests/support/ini_writer.h"
#include "tests/support/print_stream_decoder.h"
#include "tests/support/temp_dir.h"
#include "tools/resgen/s4_engine_ids.h"
#include "tools/resgen/s4_print_modes.h"

#if !defined(KOLO_S4_INI)
#error "the path of the sample printer's INI file comes from the build"
#endif

namespace {

namespace fs = std::filesystem;

// Not a multiple of 8 pixels wide (the last byte of a row is partial), an
// odd number of lines high (the last line pair is half), more than one
// weave band of 128 lines.
constexpr int32_t kWidth = 157;
constexpr int32_t kHeight = 181;

// The band record of s4.mwr: the halftone ink codes of cyan, magenta,
// yellow and black, and the nozzle rows that print them.
const std::vector<uint8_t> kHalftoneCodes = {1, 2, 3, 0};
const std::vector<uint8_t> kRowCodes = {2, 1, 0, 3};
// The host sees the inks in the same order, as ink codes 200 to 203.
constexpr int32_t kHostInkBase = 200;

constexpr KOLO_RESULT kOk = 0;

// Public parameter ids.
constexpr int32_t kIdPrintMode = 102;
constexpr int32_t kIdColorReproductions = 622;

int32_t BitsOfMode(int32_t mode) { return mode == kS4PrintModePhoto ? 2 : 1; }
int32_t RowBytes(int32_t bits) { return (kWidth * bits + 7) / 8; }

// What the instance tells of its last call.
std::string Why(KOLOHANDLE h) {
  int32_t category = 0, detail = 0;
  const char* message = nullptr;
  if (KOLO_GetErrDetails(h, &category, &detail, &message) != 0) return "(no details)";
  return "category " + std::to_string(category) + ", detail " + std::to_string(detail) + ": " +
         (message ? message : "");
}

using Plane = std::vector<uint8_t>;       // kHeight rows of RowBytes(bits)
using Planes = std::map<int32_t, Plane>;  // by halftone ink code

// What the host receives. The callbacks may run on the ring's thread; the
// test reads the results after KOLO_EndJob has stopped it.
struct Host {
  int32_t bits = 2;
  std::string stream;
  std::vector<Planes> pages;  // spool type 3, one entry a page
  std::atomic<int32_t> calls{0};
  // The callback fails from this call on (counted from 1); 0 never.
  int32_t fail_from_call = 0;

  bool Fails() { return fail_from_call > 0 && ++calls >= fail_from_call; }
};

int32_t TakeBytes(void* user, const unsigned char* data, int32_t size) {
  Host* host = static_cast<Host*>(user);
  if (host->Fails()) return 0;
  host->stream.append(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
  return 1;
}

int32_t TakePlanes(void* user, unsigned char** planes, int32_t ink_num, const int32_t* codes, const RECT_INFO* rect,
                   int32_t bits, int32_t bytes_for_next_line, int32_t) {
  Host* host = static_cast<Host*>(user);
  if (host->Fails()) return 0;
  EXPECT_EQ(bits, host->bits);
  EXPECT_EQ(rect->left, 0);
  EXPECT_EQ(rect->right, kWidth);
  EXPECT_GE(bytes_for_next_line, RowBytes(bits));
  if (host->pages.empty()) host->pages.emplace_back();
  Planes& page = host->pages.back();
  for (int32_t i = 0; i < ink_num; ++i) {
    const int32_t ink = codes[i] - kHostInkBase;
    EXPECT_TRUE(ink >= 0 && ink < 4) << codes[i];
    if (ink < 0 || ink >= 4) continue;
    Plane& plane = page[kHalftoneCodes[static_cast<size_t>(ink)]];
    plane.resize(static_cast<size_t>(RowBytes(bits)) * kHeight);
    for (int32_t y = rect->top; y < rect->bottom; ++y) {
      EXPECT_TRUE(y >= 0 && y < kHeight) << y;
      if (y < 0 || y >= kHeight) continue;
      std::memcpy(plane.data() + static_cast<size_t>(y) * RowBytes(bits),
                  planes[i] + static_cast<ptrdiff_t>(y - rect->top) * bytes_for_next_line,
                  static_cast<size_t>(RowBytes(bits)));
    }
  }
  return 1;
}

// The page's pixels: the test chart of kolo-print, or one colour.
struct Picture {
  int32_t bits = 8;
  std::optional<std::array<uint8_t, 3>> flat;  // an 8-bit colour, scaled to 16 bits by 257

  std::unique_ptr<kolo_print::TestChart> chart;

  int32_t RowBytes() const { return kWidth * 3 * bits / 8; }
  void Rewind() {
    std::string error;
    if (!flat) {
      chart = std::make_unique<kolo_print::TestChart>(kWidth, kHeight, bits);
      ASSERT_TRUE(chart->Rewind(&error)) << error;
    }
  }
  void Rows(int32_t lines, uint8_t* out) {
    if (!flat) {
      std::string error;
      ASSERT_TRUE(chart->ReadRows(lines, out, static_cast<size_t>(RowBytes()), &error)) << error;
      return;
    }
    for (int32_t p = 0; p < lines * kWidth; ++p)
      for (int32_t ch = 0; ch < 3; ++ch) {
        const uint8_t v = (*flat)[ch];
        if (bits == 8) {
          out[p * 3 + ch] = v;
        } else {
          const uint16_t wide = static_cast<uint16_t>(v * 257);
          std::memcpy(out + (p * 3 + ch) * 2, &wide, 2);
        }
      }
  }
};

// One job: its instance settings, print mode, pages and the band cut.
struct Job {
  int32_t mode = kS4PrintModePhoto;
  int32_t bits = 8;
  int32_t spool = KOLO_SPOOL_PLAIN;
  int32_t threads = 0;  // HT_ThreadNum, 0: no key (one worker)
  int32_t ring_mb = -1;  // MW_SpoolBufferSize, -1: no key
  // Lines of the bands the host sends, taken in turn until the page ends;
  // the last band is cut at the page's end.
  std::vector<int32_t> bands = {128};
  int32_t pages = 1;
  bool repeat = false;  // the pages after the first through KOLO_DoRepeat
  std::optional<std::array<uint8_t, 3>> flat;
};

std::string Describe(const Job& job) {
  std::string bands;
  for (int32_t b : job.bands) bands += (bands.empty() ? "" : ",") + std::to_string(b);
  return "mode " + std::to_string(job.mode) + ", " + std::to_string(job.bits) + " bits, spool " +
         std::to_string(job.spool) + ", " + std::to_string(job.threads) + " workers, ring " +
         std::to_string(job.ring_mb) + ", bands " + bands;
}

// The page records of kolo-print: one RGB image of the page's size and one
// conversion of it to every ink.
struct PageRecords {
  int32_t rgb = KOLO_CH_RGB;
  int32_t all_inks = KOLO_CH_SRC_ALL_INKS;
  BASE_INFO base{};
  IMAGE_INFO image{};
  CONV_INFO conv{};

  PageRecords(int32_t bits, int32_t color_reproduction) {
    image.image_res_x = 720;
    image.image_res_y = 720;
    image.image_size_x = kWidth;
    image.image_size_y = kHeight;
    image.data_type = bits == 16 ? KOLO_DATA_TYPE_RGB16 : KOLO_DATA_TYPE_RGB;
    image.data_ch_num = 1;
    image.p_data_ch_code = &rgb;
    image.bytes_for_next_pixel = 3 * bits / 8;
    base.paper_size_x = kWidth;
    base.paper_size_y = kHeight;
    conv.image_index = 0;
    conv.out_ink_num = 1;
    conv.p_out_ink_code = &all_inks;
    conv.color_reproduction = color_reproduction;
  }
  PageRecords(const PageRecords&) = delete;
  PageRecords& operator=(const PageRecords&) = delete;
};

class PageE2eTest : public kolo_test::TempDirTest {
 protected:
  // The sample INI file, with the keys of a job and, when asked for, the
  // log folder "log" beside it.
  std::string Ini(int32_t threads, int32_t ring_mb, bool log) {
    std::string error;
    const std::string ini = File("kolo.ini");
    EXPECT_TRUE(kolo_print::WriteHostIni(KOLO_S4_INI, ini, threads, ring_mb, &error)) << error;
    if (log) {
      fs::create_directories(File("log"));
      kolo_test::IniWriter().Line(kolo_test::ReadFile(ini)).Key("OR", File("log")).Save(ini);
    }
    return ini;
  }

  KOLOHANDLE Create(const std::string& ini, int32_t spool, Host* host) {
    KOLOHANDLE h = nullptr;
    const auto function = spool == KOLO_SPOOL_HALFTONE ? reinterpret_cast<KOLO_SPOOL_PROC>(&TakePlanes)
                                                       : reinterpret_cast<KOLO_SPOOL_PROC>(&TakeBytes);
    EXPECT_EQ(KOLO_CreateInstance2(&h, ini.c_str(), spool, function, host), kOk);
    return h;
  }

  // Selects the print mode and reads its first colour reproduction.
  static int32_t SelectMode(KOLOHANDLE h, int32_t mode) {
    EXPECT_EQ(KOLO_SetValue(h, kIdPrintMode, &mode, 1), kOk);
    int32_t reproductions[8] = {};
    int32_t count = 8;
    EXPECT_EQ(KOLO_GetPmInfoValue(h, mode, kIdColorReproductions, reproductions, &count), kOk);
    EXPECT_GE(count, 1);
    return reproductions[0];
  }

  // One page in the job's bands.
  static void SendPage(KOLOHANDLE h, const Job& job, PageRecords& records, Picture& picture) {
    ASSERT_EQ(KOLO_StartPage(h, &records.base, 1, &records.image, 1, &records.conv), kOk) << Why(h);
    picture.Rewind();
    std::vector<uint8_t> pixels;
    size_t next = 0;
    for (int32_t top = 0; top < kHeight;) {
      const int32_t lines = std::min(job.bands[next++ % job.bands.size()], kHeight - top);
      pixels.resize(static_cast<size_t>(picture.RowBytes()) * lines);
      picture.Rows(lines, pixels.data());
      const AREA_INFO area{RECT_INFO{0, top, kWidth, top + lines}, RECT_INFO{-1, -1, -1, -1}};
      const BANDBMP_INFO bitmap{pixels.data(), picture.RowBytes(), 0};
      ASSERT_EQ(KOLO_BandOut(h, 1, &area, 1, &bitmap), kOk) << "band at line " << top << ", " << Why(h);
      top += lines;
    }
    ASSERT_EQ(KOLO_EndPage(h, 0), kOk) << Why(h);
  }

  // A whole job from creation to deletion.
  std::unique_ptr<Host> Print(const Job& job) {
    SCOPED_TRACE(Describe(job));
    auto host = std::make_unique<Host>();
    host->bits = BitsOfMode(job.mode);
    KOLOHANDLE h = Create(Ini(job.threads, job.ring_mb, false), job.spool, host.get());
    if (!h) return host;
    PageRecords records(job.bits, SelectMode(h, job.mode));
    Picture picture{job.bits, job.flat, nullptr};
    EXPECT_EQ(KOLO_StartJob(h), kOk);
    if (job.repeat) {
      EXPECT_EQ(KOLO_StartRepeatMode(h), kOk);
    }
    for (int32_t page = 0; page < job.pages && !HasFatalFailure(); ++page) {
      if (job.repeat && page > 0) {
        EXPECT_EQ(KOLO_DoRepeat(h), kOk);
      }
      if (job.spool == KOLO_SPOOL_HALFTONE) host->pages.emplace_back();
      SendPage(h, job, records, picture);
    }
    if (job.repeat) {
      EXPECT_EQ(KOLO_EndRepeatMode(h), kOk);
    }
    EXPECT_EQ(KOLO_EndJob(h), kOk);
    EXPECT_EQ(KOLO_DeleteInstance(h), kOk);
    return host;
  }

  std::string Stream(const Job& job) { return Print(job)->stream; }

  // The planes a stream decodes into, page by page, every ink present.
  static std::vector<Planes> Decode(const std::string& stream, int32_t bits,
                                    std::vector<std::string>* commands = nullptr, int32_t* blocks = nullptr) {
    kolo_test::PrintStreamDecoder d({bits, RowBytes(bits), kHeight, kHalftoneCodes, kRowCodes});
    std::vector<Planes> pages;
    try {
      d.Decode(std::vector<uint8_t>(stream.begin(), stream.end()));
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
      return pages;
    }
    for (size_t p = 0; p < d.PageCount(); ++p) {
      pages.emplace_back();
      for (uint8_t code : kHalftoneCodes) pages.back()[code] = d.Plane(p, code);
    }
    if (commands) *commands = d.Commands();
    if (blocks) *blocks = d.Blocks();
    return pages;
  }
};

int64_t Dots(const Plane& plane) {
  int64_t n = 0;
  for (uint8_t b : plane) n += __builtin_popcount(b);
  return n;
}

TEST_F(PageE2eTest, TheStreamDecodesIntoThePlanesOfSpoolTypeThree) {
  // Draft takes RGB of 8 bits only.
  const struct {
    int32_t mode;
    int32_t bits;
  } cases[] = {{kS4PrintModePhoto, 8}, {kS4PrintModePhoto, 16}, {kS4PrintModeDraft, 8}};
  for (const auto& c : cases) {
      Job job;
      job.mode = c.mode;
      job.bits = c.bits;
      job.bands = {37};
      SCOPED_TRACE(Describe(job));
      const std::vector<Planes> decoded = Decode(Stream(job), BitsOfMode(c.mode));
      job.spool = KOLO_SPOOL_HALFTONE;
      const std::unique_ptr<Host> planes = Print(job);
      ASSERT_EQ(decoded.size(), 1u);
      ASSERT_EQ(planes->pages.size(), 1u);
      ASSERT_EQ(planes->pages[0].size(), 4u);
      for (uint8_t code : kHalftoneCodes) {
        const Plane& expected = planes->pages[0].at(code);
        EXPECT_GT(Dots(expected), 0) << "ink " << int{code};
        EXPECT_TRUE(decoded[0].at(code) == expected) << "ink " << int{code};
      }
    }
}

TEST_F(PageE2eTest, TheStreamIsTheSameForAnyWorkersRingBandCutAndRun) {
  // Bands of 35 lines over several workers leave a line held on a slot
  // other than the first; the short bands after them run on one slot alone.
  const std::vector<int32_t> held_line = {35, 3, 7, 40, 5, 1, 9, 33, 2};
  const std::vector<int32_t> whole_page = {kHeight + 50};
  struct Variant {
    std::vector<int32_t> bands;
    int32_t workers;
    int32_t ring_mb;  // -1 no key, 0 no ring
  };
  const std::vector<Variant> photo_variants = {
      {{1}, 2, -1},       {{1}, 16, 1},          {{37}, 1, -1},       {{37}, 2, -1},      {{37}, 8, -1},
      {{37}, 16, -1},     {{37}, 1, 0},          {{128}, 2, 1},       {{128}, 8, -1},     {whole_page, 1, 1},
      {whole_page, 16, -1}, {held_line, 2, -1}, {held_line, 8, 1},   {held_line, 16, -1}};
  const std::vector<Variant> other_variants = {{held_line, 16, -1}, {{37}, 8, 1}};
  const struct {
    int32_t mode;
    int32_t bits;
    const std::vector<Variant>& variants;
  } pages[] = {{kS4PrintModePhoto, 8, photo_variants},
               {kS4PrintModePhoto, 16, other_variants},
               {kS4PrintModeDraft, 8, other_variants}};
  for (const auto& page : pages) {
    Job reference;
    reference.mode = page.mode;
    reference.bits = page.bits;
    const std::string stream = Stream(reference);
    SCOPED_TRACE(Describe(reference));
    ASSERT_EQ(Decode(stream, BitsOfMode(page.mode)).size(), 1u);
    EXPECT_TRUE(Stream(reference) == stream) << "run to run";
    for (const Variant& v : page.variants) {
      Job job = reference;
      job.bands = v.bands;
      job.threads = v.workers;
      job.ring_mb = v.ring_mb;
      EXPECT_TRUE(Stream(job) == stream) << Describe(job);
    }
  }
}

TEST_F(PageE2eTest, AWhitePageHasTheJobAndPageCommandsAndNoRaster) {
  Job white;
  white.flat = std::array<uint8_t, 3>{255, 255, 255};
  for (int32_t bits : {8, 16}) {
    white.bits = bits;
    const std::string stream = Stream(white);
    // Reset and resolution (720 x 720), paper size (157 x 181), page length
    // (181), form feed, reset.
    const std::string expected(
        "\x1B@" "\x1B(D\x04\x00\xD0\x02\xD0\x02" "\x1B(P\x08\x00\x9D\x00\x00\x00\xB5\x00\x00\x00"
        "\x1B(L\x04\x00\xB5\x00\x00\x00" "\x0C" "\x1B@",
        36);
    EXPECT_TRUE(stream == expected) << bits << " bits: " << stream.size() << " bytes";
  }
}

// The four ink values the colour table holds at a node of the RGB cube, as
// the generator computes them.
std::array<uint8_t, 4> NodeInks(const std::array<uint8_t, 3>& rgb) {
  std::array<uint8_t, 4> cmyk{};
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE printer = cmsOpenProfileFromFile(resgen::kS4DefaultCmykProfile, "r");
  EXPECT_TRUE(srgb && printer);
  cmsHTRANSFORM t =
      srgb && printer ? cmsCreateTransform(srgb, TYPE_RGB_8, printer, TYPE_CMYK_8, INTENT_PERCEPTUAL, 0) : nullptr;
  EXPECT_TRUE(t);
  if (t) cmsDoTransform(t, rgb.data(), cmyk.data(), 1);
  if (t) cmsDeleteTransform(t);
  if (printer) cmsCloseProfile(printer);
  if (srgb) cmsCloseProfile(srgb);
  return cmyk;
}

TEST_F(PageE2eTest, APageOfOneColourHasDotsOnlyOfItsInks) {
  const std::array<uint8_t, 3> colours[] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255}, {0, 255, 255},
                                            {255, 0, 255}, {255, 255, 0}, {0, 0, 0}};
  for (const auto& colour : colours) {
    const std::array<uint8_t, 4> inks = NodeInks(colour);
    for (int32_t bits : {8, 16}) {
      Job job;
      job.bits = bits;
      job.flat = colour;
      SCOPED_TRACE("colour " + std::to_string(colour[0]) + "," + std::to_string(colour[1]) + "," +
                   std::to_string(colour[2]) + ", " + std::to_string(bits) + " bits");
      const std::vector<Planes> pages = Decode(Stream(job), 2);
      ASSERT_EQ(pages.size(), 1u);
      for (size_t i = 0; i < 4; ++i) {
        const int64_t dots = Dots(pages[0].at(kHalftoneCodes[i]));
        // A node value of a few steps may give no dot on so small a page.
        if (inks[i] == 0) {
          EXPECT_EQ(dots, 0) << "ink " << i;
        } else if (inks[i] >= 8) {
          EXPECT_GT(dots, 0) << "ink " << i << " at " << int{inks[i]};
        }
      }
    }
  }
}

TEST_F(PageE2eTest, EveryPageHasItsPageCommands) {
  Job one;
  std::vector<std::string> commands;
  const std::vector<Planes> single = Decode(Stream(one), 2);
  ASSERT_EQ(single.size(), 1u);
  for (bool repeat : {false, true}) {
    Job job;
    job.pages = 3;
    job.repeat = repeat;
    SCOPED_TRACE(repeat ? "repeat mode" : "pages");
    const std::vector<Planes> pages = Decode(Stream(job), 2, &commands);
    ASSERT_EQ(pages.size(), 3u);
    for (const Planes& page : pages) EXPECT_TRUE(page == single[0]);
    // Everything but the raster: the job start, the page set-up once, then
    // page length and form feed for each page, and the job end.
    std::vector<std::string> frame;
    for (const std::string& c : commands)
      if (c == "@" || c == "FF" || c.rfind("( ", 0) == 0) frame.push_back(c);
    EXPECT_EQ(frame, (std::vector<std::string>{"@", "( D 4", "( P 8", "( L 4", "FF", "( L 4", "FF", "( L 4", "FF",
                                                "@"}));
  }
}

}  // namespace
