// Whole pages on one worker without the ring, through libkolocore.so with
// the real kolotone and koloweave on the generated sample printer: the
// stream decodes into the planes that spool type 3 hands the host; a white
// page and pages of one colour print what they should; every page has its
// page commands; and bad use answers its status code and error-log line,
// leaving an instance that goes on or can be deleted.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <array>
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/examples/page_e2e_fixture.h"
#include "tools/resgen/s4_engine_ids.h"

namespace kolo_page {
namespace {

TEST_F(PageTest, TheStreamDecodesIntoThePlanesOfSpoolTypeThree) {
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

TEST_F(PageTest, AWhitePageHasTheJobAndPageCommandsAndNoRaster) {
  Job white;
  white.flat = std::array<uint8_t, 3>{255, 255, 255};
  for (int32_t bits : {8, 16}) {
    white.bits = bits;
    // Reset and resolution (720 x 720), paper size (157 x 181), page length
    // (181), form feed, reset.
    const std::string expected(
        "\x1B@"
        "\x1B(D\x04\x00\xD0\x02\xD0\x02"
        "\x1B(P\x08\x00\x9D\x00\x00\x00\xB5\x00\x00\x00"
        "\x1B(L\x04\x00\xB5\x00\x00\x00"
        "\x0C"
        "\x1B@",
        36);
    const std::string stream = Stream(white);
    EXPECT_TRUE(stream == expected) << bits << " bits: " << stream.size() << " bytes";
  }
}

// The four ink values the colour table holds at a node of the RGB cube,
// computed as the generator computes the table.
std::array<uint8_t, 4> NodeInks(const std::array<uint8_t, 3>& rgb) {
  std::array<uint8_t, 4> cmyk{};
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE printer = cmsOpenProfileFromFile(resgen::kS4DefaultCmykProfile, "r");
  cmsHTRANSFORM t =
      srgb && printer ? cmsCreateTransform(srgb, TYPE_RGB_8, printer, TYPE_CMYK_8, INTENT_PERCEPTUAL, 0) : nullptr;
  EXPECT_TRUE(t) << resgen::kS4DefaultCmykProfile;
  if (t) {
    cmsDoTransform(t, rgb.data(), cmyk.data(), 1);
    cmsDeleteTransform(t);
  }
  if (printer) cmsCloseProfile(printer);
  if (srgb) cmsCloseProfile(srgb);
  return cmyk;
}

TEST_F(PageTest, APageOfOneColourHasDotsOnlyOfItsInks) {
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

TEST_F(PageTest, EveryPageHasItsPageCommands) {
  const std::vector<Planes> single = Decode(Stream(Job{}), 2);
  ASSERT_EQ(single.size(), 1u);
  for (bool repeat : {false, true}) {
    Job job;
    job.pages = 3;
    job.repeat = repeat;
    SCOPED_TRACE(repeat ? "repeat mode" : "pages");
    std::vector<std::string> commands;
    const std::vector<Planes> pages = Decode(Stream(job), 2, &commands);
    ASSERT_EQ(pages.size(), 3u);
    for (const Planes& page : pages) EXPECT_TRUE(page == single[0]);
    // Everything but the raster: the job start, the page set-up once, then
    // the page length and a form feed for each page, and the job end.
    std::vector<std::string> frame;
    for (const std::string& c : commands)
      if (c == "@" || c == "FF" || c.rfind("( ", 0) == 0) frame.push_back(c);
    EXPECT_EQ(frame, (std::vector<std::string>{"@", "( D 4", "( P 8", "( L 4", "FF", "( L 4", "FF", "( L 4", "FF",
                                                "@"}));
  }
}

// Bad use, with a log folder: the first error message of a call, as the
// instance reports it and as the error log holds it.
class BadUseTest : public PageTest {
 protected:
  void SetUp() override {
    host_.bits = 2;
    h_ = Create(Ini(0, -1, true), KOLO_SPOOL_PLAIN, &host_);
    ASSERT_NE(h_, nullptr);
  }
  void TearDown() override {
    if (h_) {
      EXPECT_EQ(KOLO_DeleteInstance(h_), kOk);
    }
  }

  // The lines the call wrote into the error log.
  std::vector<std::string> NewLines() {
    std::vector<std::string> lines = LogLines();
    lines.erase(lines.begin(), lines.begin() + static_cast<ptrdiff_t>(std::min(seen_, lines.size())));
    seen_ += lines.size();
    return lines;
  }

  Host host_;
  KOLOHANDLE h_ = nullptr;
  size_t seen_ = 0;
};

TEST_F(BadUseTest, CallsOutOfOrderAreRefusedAndLeaveNoTrace) {
  PageRecords records(8, SelectMode(h_, kS4PrintModePhoto));
  std::vector<uint8_t> pixels(static_cast<size_t>(3 * kWidth * kHeight), 255);
  uint8_t* planes[1] = {pixels.data()};
  const AREA_INFO area{RECT_INFO{0, 0, kWidth, kHeight}, RECT_INFO{-1, -1, -1, -1}};
  const BANDBMP_INFO bitmap{pixels.data(), 3 * kWidth, 0};
  const BANDBMP_INFO2 bitmap2{planes, 3 * kWidth, 0};
  int32_t mode = kS4PrintModePhoto;
  const std::map<std::string, std::function<KOLO_RESULT()>> calls = {
      {"StartJob", [&] { return KOLO_StartJob(h_); }},
      {"EndJob", [&] { return KOLO_EndJob(h_); }},
      {"StartPage", [&] { return KOLO_StartPage(h_, &records.base, 1, &records.image, 1, &records.conv); }},
      {"EndPage", [&] { return KOLO_EndPage(h_, 0); }},
      {"BandOut", [&] { return KOLO_BandOut(h_, 1, &area, 1, &bitmap); }},
      {"BandOut2", [&] { return KOLO_BandOut2(h_, 1, &area, 1, &bitmap2, 0); }},
      {"HtBandOutIA", [&] { return KOLO_HtBandOutIA(h_, 1, &area, 1, &bitmap2, 0); }},
      {"StartRepeatMode", [&] { return KOLO_StartRepeatMode(h_); }},
      {"DoRepeat", [&] { return KOLO_DoRepeat(h_); }},
      {"EndRepeatMode", [&] { return KOLO_EndRepeatMode(h_); }},
      {"SetValue", [&] { return KOLO_SetValue(h_, 102, &mode, 1); }},
      {"PrvSetValue", [&] { return KOLO_PrvSetValue(h_, 0x31B, &mode, 1); }},
  };
  // Three white pages, the last two in repeat mode, with refused calls in
  // every state.
  const struct {
    const char* state;
    std::vector<const char*> enter;
    std::vector<const char*> refused;
  } states[] = {
      {"ready",
       {},
       {"EndJob", "StartPage", "EndPage", "BandOut", "BandOut2", "HtBandOutIA", "StartRepeatMode", "DoRepeat",
        "EndRepeatMode"}},
      {"in a job",
       {"StartJob"},
       {"StartJob", "EndPage", "BandOut", "BandOut2", "HtBandOutIA", "DoRepeat", "EndRepeatMode"}},
      {"page open",
       {"StartPage"},
       {"StartJob", "EndJob", "StartPage", "SetValue", "PrvSetValue", "StartRepeatMode", "DoRepeat",
        "EndRepeatMode"}},
      {"page ended", {"BandOut", "EndPage"}, {"EndPage", "BandOut", "DoRepeat"}},
      {"repeat mode", {"StartRepeatMode"}, {"StartJob", "EndJob", "EndPage", "BandOut", "DoRepeat", "StartRepeatMode"}},
      {"repeat page open", {"StartPage"}, {"EndJob", "SetValue", "DoRepeat", "EndRepeatMode", "StartRepeatMode"}},
      {"repeat page ended", {"BandOut", "EndPage"}, {"EndPage", "EndJob", "StartPage", "BandOut"}},
      {"after repeat mode",
       {"DoRepeat", "StartPage", "BandOut", "EndPage", "EndRepeatMode"},
       {"DoRepeat", "EndRepeatMode"}},
  };
  for (const auto& s : states) {
    for (const char* call : s.enter) ASSERT_EQ(calls.at(call)(), kOk) << s.state << ": " << call << ", " << Why(h_);
    for (const char* call : s.refused) {
      EXPECT_EQ(calls.at(call)(), KOLO_ERR_SEQUENCE) << s.state << ": " << call;
      // A refusal writes no message.
      EXPECT_EQ(Why(h_), "category 0, detail 0: ") << s.state << ": " << call;
      EXPECT_EQ(NewLines(), std::vector<std::string>{}) << s.state << ": " << call;
    }
  }
  ASSERT_EQ(KOLO_EndJob(h_), kOk) << Why(h_);
  std::vector<std::string> commands;
  const std::vector<Planes> pages = Decode(host_.stream, 2, &commands);
  EXPECT_EQ(pages.size(), 3u);
  EXPECT_EQ(commands,
            (std::vector<std::string>{"@", "( D 4", "( P 8", "( L 4", "FF", "( L 4", "FF", "( L 4", "FF", "@"}));
}

TEST_F(BadUseTest, BandsOutsideThePageOrWiderThanTheImageAreRefusedAndLeaveNoTrace) {
  const struct {
    RECT_INFO band;
    int32_t short_by;  // bytes the line of the bitmap lacks
    const char* line;
  } cases[] = {
      {{0, kHeight - 10, kWidth, kHeight + 10}, 0, "p_area_info[0]: image_size_y(181) < band_rect.bottom(191)"},
      {{0, kHeight + 1, kWidth, kHeight + 9}, 0, "p_area_info[0]: image_size_y(181) < band_rect.top(182)"},
      {{-4, 0, kWidth - 4, 10}, 0, "p_area_info[0].band_rect.left(-4) < 0"},
      {{0, -2, kWidth, 10}, 0, "p_area_info[0].band_rect.top(-2) < 0"},
      {{0, 0, kWidth + 1, 10}, 0, "p_area_info[0]: image_size_x(157) < band_rect.right(158)"},
      {{3, 0, kWidth + 9, 10}, 0, "p_area_info[0]: image_size_x(157) < band_rect.right(166)"},
      // Lines of the bitmap shorter than the band's: the last would end
      // past the buffer.
      {{0, 0, kWidth, 10}, 2, "p_bandbmp_info[0].bytes_for_next_line(469) < band width x bytes_for_next_pixel(471)"},
  };
  PageRecords records(8, SelectMode(h_, kS4PrintModePhoto));
  ASSERT_EQ(KOLO_StartJob(h_), kOk);
  ASSERT_EQ(KOLO_StartPage(h_, &records.base, 1, &records.image, 1, &records.conv), kOk);
  std::vector<uint8_t> pixels(static_cast<size_t>(3 * (kWidth + 16) * (kHeight + 16)), 0);
  // Each bad band before a good band of 37 lines of one colour, the last
  // one cut at the page's end.
  std::vector<uint8_t> good(static_cast<size_t>(3 * kWidth * 37));
  for (size_t i = 0; i < good.size(); ++i) good[i] = static_cast<uint8_t>(i % 3 == 0 ? 40 : 200);
  int32_t top = 0;
  for (const auto& c : cases) {
    const AREA_INFO bad{c.band, RECT_INFO{-1, -1, -1, -1}};
    const BANDBMP_INFO bad_bitmap{pixels.data(), 3 * (c.band.right - c.band.left) - c.short_by, 0};
    EXPECT_EQ(KOLO_BandOut(h_, 1, &bad, 1, &bad_bitmap), KOLO_ERR_PARAM_OUTRANGE) << c.line;
    EXPECT_EQ(Why(h_), "category 0, detail 0: " + std::string(c.line) + "\n");
    EXPECT_EQ(NewLines(), std::vector<std::string>{c.line});
    if (top < kHeight) {
      const int32_t lines = std::min(37, kHeight - top);
      const AREA_INFO area{RECT_INFO{0, top, kWidth, top + lines}, RECT_INFO{-1, -1, -1, -1}};
      const BANDBMP_INFO bitmap{good.data(), 3 * kWidth, 0};
      ASSERT_EQ(KOLO_BandOut(h_, 1, &area, 1, &bitmap), kOk) << Why(h_);
      top += lines;
    }
  }
  ASSERT_EQ(top, kHeight);
  ASSERT_EQ(KOLO_EndPage(h_, 0), kOk);
  ASSERT_EQ(KOLO_EndJob(h_), kOk);
  Job same;
  same.bands = {37};
  same.flat = std::array<uint8_t, 3>{40, 200, 200};
  EXPECT_TRUE(host_.stream == Stream(same));
}

// Draft takes RGB of 8 bits only: a 16-bit page is refused at its start,
// and an 8-bit one goes on.
TEST_F(BadUseTest, APageThePrintModeDoesNotTakeIsRefused) {
  PageRecords wide(16, SelectMode(h_, kS4PrintModeDraft));
  ASSERT_EQ(KOLO_StartJob(h_), kOk);
  EXPECT_EQ(KOLO_StartPage(h_, &wide.base, 1, &wide.image, 1, &wide.conv), KOLO_ERR_PARAM_NOT_SUPPORT);
  EXPECT_EQ(NewLines(), std::vector<std::string>{"IMAGE_INFO[0] data_type (Not found support value)"});
  PageRecords narrow(8, wide.conv.color_reproduction);
  EXPECT_EQ(KOLO_StartPage(h_, &narrow.base, 1, &narrow.image, 1, &narrow.conv), kOk) << Why(h_);
  EXPECT_EQ(KOLO_EndPage(h_, 0), kOk);
  EXPECT_EQ(KOLO_EndJob(h_), kOk);
}

// A spool callback that fails, at each kind of output on the host's
// thread: the call in which the host refused the bytes answers with its
// status code and a line in the error log. A band's raster is written
// beside the next band and reaches the host during the next call, which
// answers for it.
TEST_F(BadUseTest, AFailingSpoolCallbackFailsTheCallThatWrote) {
  // The calls of a whole job: job start (2), page set-up and start (2), the
  // raster, the form feed, the job end.
  Job job;
  const int32_t total = Print(job)->calls;
  ASSERT_GT(total, 6);
  const struct {
    int32_t spool;
    int32_t fail_from_call;
    const char* call;
    KOLO_RESULT status;  // the main code
  } cases[] = {
      {KOLO_SPOOL_PLAIN, 1, "KOLO_StartJob", KOLO_ERR_OUTPUT},
      {KOLO_SPOOL_PLAIN, 4, "KOLO_StartPage", KOLO_ERR_OUTPUT},
      {KOLO_SPOOL_PLAIN, 5, "KOLO_BandOut", KOLO_ERR_OUTPUT},
      {KOLO_SPOOL_PLAIN, total - 1, "KOLO_EndPage", KOLO_ERR_OUTPUT},
      {KOLO_SPOOL_PLAIN, total, "KOLO_EndJob", KOLO_ERR_OUTPUT},
      {KOLO_SPOOL_HALFTONE, 1, "KOLO_BandOut", KOLO_ERR_OUTPUT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.call) + ", spool " + std::to_string(c.spool) + ", call " +
                 std::to_string(c.fail_from_call));
    ClearLog();
    seen_ = 0;
    Host host;
    host.bits = 2;
    host.fail_from_call = c.fail_from_call;
    KOLOHANDLE h = Create(Ini(0, -1, true), c.spool, &host);
    ASSERT_NE(h, nullptr);
    job.spool = c.spool;
    const Outcome outcome = RunJob(h, job, &host);
    EXPECT_EQ(outcome.call, c.call);
    EXPECT_EQ(outcome.status, c.status);
    const std::vector<std::string> lines = NewLines();
    ASSERT_FALSE(lines.empty());
    const std::string why = Why(h);
    EXPECT_EQ(why.substr(why.find(": ") + 2), lines[0] + "\n");
    EXPECT_EQ(KOLO_DeleteInstance(h), kOk);
  }
}

}  // namespace
}  // namespace kolo_page
