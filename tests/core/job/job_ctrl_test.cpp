// The job controller over test doubles of its halftone controller, output
// stage and dump writers, on pages the s4 print mode accepts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/job/job_ctrl.h"
#include "core/params/param_ids.h"
#include "core/trace/api_trace_log.h"
#include "tests/core/job_ctrl_doubles.h"
#include "tests/core/s4_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr CApiTraceLog::BandForm kPlanar = CApiTraceLog::BandForm::kPlanar;

using kolo_test::PartsScript;
using kolo_test::S4Params;
using kolo_test::TestPage;
using Calls = std::vector<std::string>;

// A clip of four -1 stands for "no clip": the controller then prints the whole band. The two-image
// test below shows that a left of -1 in area 0 is enough for that.
constexpr RECT_INFO kUnset{-1, -1, -1, -1};

// One band of one image: its area and a bitmap whose planes lie in `pixels`.
struct Band {
  // The bitmaps hold raw pointers into `planes`, and the planes hold raw pointers into `pixels`,
  // so these members belong together and can't be copied one by one.
  std::vector<AREA_INFO> areas;
  std::vector<BANDBMP_INFO2> bitmaps;
  std::vector<std::vector<uint8_t*>> planes;
  std::vector<uint8_t> pixels = std::vector<uint8_t>(4096);

  // Lays the three planes out as interleaved pixels: plane c starts at byte c, a pixel takes 3
  // bytes and a line of 100 pixels takes 300. Image i gets area index i, and images of one band
  // share the same bytes.
  Band(RECT_INFO band, RECT_INFO clip = kUnset, int32_t images = 1) {
    for (int32_t i = 0; i < images; ++i) {
      areas.push_back(AREA_INFO{band, clip});
      planes.emplace_back(KOLO_INK_NUM_MAX, nullptr);
      for (int32_t c = 0; c < 3; ++c) planes.back()[c] = pixels.data() + c;
      // The pointer stays valid when a later emplace_back makes `planes` grow, because the inner
      // vectors are moved and keep their heap buffers.
      bitmaps.push_back(BANDBMP_INFO2{planes.back().data(), 300, i});
    }
  }
  // A copy points into its own planes and pixels.
  Band(const Band& o) : areas(o.areas), bitmaps(o.bitmaps), planes(o.planes), pixels(o.pixels) {
    // The copied plane pointers still point into the source's bytes. Those inside that buffer keep
    // their offset in the new one; null planes fall outside the range and stay null.
    const uint8_t* base = o.pixels.data();
    for (auto& block : planes)
      for (uint8_t*& p : block)
        if (p >= base && p < base + o.pixels.size()) p = pixels.data() + (p - base);
    // A record is matched to its plane table by address, so one set to null or to an outside array
    // keeps that value.
    for (BANDBMP_INFO2& b : bitmaps)
      for (size_t k = 0; k < planes.size(); ++k)
        if (b.pp_bits == o.planes[k].data()) b.pp_bits = planes[k].data();
  }
  // Plain member assignment would leave pointers into the other band's buffers. The copy
  // constructor does the rebasing, and the case table below needs it because an initializer list
  // is copied into the vector.
  Band& operator=(const Band&) = delete;
};

class JobCtrlTest : public kolo_test::TempDirTest {
 protected:
  // SetTraceFolder answers 1 on success, so the result is compared with 1 and not with KOLO_OK.
  void SetUp() override {
    auto folder = Dir().PathBuffer();
    ASSERT_EQ(log_.SetTraceFolder(folder.data()), 1);
  }

  // The doubles take the script that `script_` holds at this moment. A test that replaces
  // `script_` must call this again, or the controller goes on using the old one.
  void Build() {
    job_ = std::make_unique<JOBCtrl>(kolo_test::FakeDependencies(script_));
    job_->SetParamTable(&s4_.table, &s4_.store);
    job_->SetLogger(&log_);
    job_->SetJobInfo(&page_);
    s4_.Wire(&page_);
  }
  // Built, initialised and with a page of `records` open.
  void OpenPage() {
    // Parameters and image records must be changed before this function is called if the page is
    // to open with them.
    Build();
    ASSERT_EQ(job_->Initialize(0, nullptr, nullptr), KOLO_OK);
    ASSERT_EQ(records_.SetInto(page_), KOLO_OK) << page_.Message();
    ASSERT_EQ(job_->StartJob(), KOLO_OK);
    ASSERT_EQ(job_->StartPage(&page_), KOLO_OK);
    // Drops the calls made while opening, so a test sees its own calls from the first entry on.
    // Other histories, such as page_setup_flags and dump_pages, keep what the opening recorded.
    script_->calls.clear();
  }
  // A negative bitmap_num means the band's own count; another value lets a test pass a count that
  // disagrees. The last error is cleared first, so Error() afterwards tells of this call alone.
  KOLO_RESULT Send(const Band& band, int32_t bitmap_num = -1) {
    log_.ClearLastError();
    return job_->BandOut(static_cast<int32_t>(band.areas.size()), band.areas.data(),
                         bitmap_num < 0 ? static_cast<int32_t>(band.bitmaps.size()) : bitmap_num,
                         band.bitmaps.data(), page_.ImageCount(), page_.Images(),
                         page_.ConvCount(), kPlanar);
  }
  std::string Error() const { return log_.GetLastErrorText(); }

  S4Params s4_;
  CPRTInfoSet page_;
  TestPage records_ = TestPage::Rgb(100, 50);
  std::shared_ptr<PartsScript> script_ = std::make_shared<PartsScript>();
  CApiTraceLog log_;
  // Declared last and therefore destroyed first: the controller was given raw pointers to the
  // tables, the page and the log above, and they must outlive it.
  std::unique_ptr<JOBCtrl> job_;
};

// SetLogger reports an error before Initialize, yet the stage created later has the logger. The
// kept values are handed over during Initialize, and after that the same setter succeeds.
TEST_F(JobCtrlTest, InitializeLoadsKolotoneThenSetsUpTheStage) {
  Build();
  // Without a stage the setters keep their value and say so.
  EXPECT_EQ(job_->SetLogger(&log_), KOLO_ERR_INTERNAL);
  EXPECT_EQ(job_->Initialize(3, nullptr, nullptr), KOLO_OK);
  EXPECT_EQ(script_->calls, (Calls{"halftone.LoadModule", "stage.Initialize"}));
  EXPECT_EQ(script_->spool_type, 3);
  EXPECT_TRUE(script_->stage_has_table && script_->stage_has_logger && script_->stage_has_job_info);
  EXPECT_EQ(job_->SetLogger(&log_), KOLO_OK);
}

TEST_F(JobCtrlTest, InitializeStopsAtTheFirstFailure) {
  // The module's code comes back unchanged, and the call list ends there: no stage exists, which
  // is why StartJob then answers KOLO_ERR_INTERNAL.
  script_->results["halftone.LoadModule"] = 0x07100000;
  Build();
  EXPECT_EQ(job_->Initialize(0, nullptr, nullptr), 0x07100000u);
  EXPECT_EQ(script_->calls, (Calls{"halftone.LoadModule"}));
  EXPECT_EQ(job_->StartJob(), KOLO_ERR_INTERNAL);

  auto other = std::make_shared<PartsScript>();
  other->make_stage = false;  // spool type 5 has none
  script_ = other;
  Build();
  // A factory that returns null is reported as KOLO_ERR_MEMORY. Later calls that need the stage
  // answer KOLO_ERR_INTERNAL instead of using a null pointer.
  EXPECT_EQ(job_->Initialize(5, nullptr, nullptr), KOLO_ERR_MEMORY);
  EXPECT_EQ(job_->HtBandOut(0, nullptr, 0, nullptr, 0, nullptr, 0, 0), KOLO_ERR_INTERNAL);
  EXPECT_EQ(job_->EndJob(), KOLO_ERR_INTERNAL);
}

TEST_F(JobCtrlTest, StartJobStartsTheStageAndSwitchesTheDumps) {
  Build();
  ASSERT_EQ(job_->Initialize(0, nullptr, nullptr), KOLO_OK);
  ASSERT_EQ(job_->StartJob(), KOLO_OK);
  EXPECT_EQ(script_->Calls("halftone.StartJob").size(), 1u);
  // A started job raises the page set-up flag; the page test below shows a successful StartPage
  // setting it back to 0.
  EXPECT_EQ(script_->page_setup_flags, (std::vector<int32_t>{1}));
  // One entry for each of the three dump writers the controller makes. The history is appended to,
  // so a second StartJob brings it to six entries.
  EXPECT_EQ(script_->dump_enabled, (std::vector<int32_t>{0, 0, 0}));
  // With an image-dump folder the dumps are on.
  const char folder[] = "/tmp/dumps";
  // The length passed includes the terminating zero: 10 characters and 1 make 11.
  ASSERT_EQ(s4_.table.SetValue(param_id::kIniPathIB, folder, sizeof(folder), 0), KOLO_OK);
  ASSERT_EQ(job_->StartJob(), KOLO_OK);
  EXPECT_EQ(script_->dump_enabled, (std::vector<int32_t>{0, 0, 0, 1, 1, 1}));
  // A stage that fails keeps the page set-up flag as it was.
  script_->results["stage.StartJob"] = KOLO_ERR_OUTPUT;
  EXPECT_EQ(job_->StartJob(), KOLO_ERR_OUTPUT);
  // Two successful starts left two entries, and the failed third one added none.
  EXPECT_EQ(script_->page_setup_flags.size(), 2u);
}

TEST_F(JobCtrlTest, StartPageSetsUpTheInstancesThenTheStageThenTheDumps) {
  OpenPage();
  // The codes and their order are what GetInkOrder returned from the script, so this shows that
  // the controller passes them on to the stage.
  EXPECT_EQ(script_->stage_page_inks, (std::vector<int32_t>{200, 201, 202, 203}));
  EXPECT_EQ(script_->stage_page_order, (std::vector<uint8_t>{3, 2, 1, 0}));
  EXPECT_EQ(script_->stage_banner, 0);
  EXPECT_EQ(script_->page_setup_flags, (std::vector<int32_t>{1, 0}));
  // One of the three writers opens a page here. The text has no "(no prefix)" at its end, so the
  // controller also passed a prefix.
  EXPECT_EQ(script_->dump_pages, (std::vector<std::string>{"HT[0] 720x720 100x50 4 inks 1 head 2 bits"}));

  script_->calls.clear();
  ASSERT_EQ(job_->StartPage(&page_), KOLO_OK);
  // The order matters: the ink order can be asked for once the instances are set up, and the stage
  // needs it to start its page.
  EXPECT_EQ(script_->calls, (Calls{"halftone.SetupPage", "halftone.GetInkOrder", "stage.StartPage",
                                   "dump0.Open"}));
}

TEST_F(JobCtrlTest, StartPageRefusals) {
  OpenPage();
  // A record set that nothing was put into has no base information, and the page is refused before
  // that is read.
  CPRTInfoSet empty;
  EXPECT_EQ(job_->StartPage(&empty), KOLO_ERR_PARAM_NOT_SUPPORT);
  EXPECT_EQ(Error(), "BaseInfo = KR_NULL\n");

  log_.ClearLastError();
  // A horizontal resolution of 0 is refused by the check named in the message. The value is put
  // back to 720 afterwards, since the cases below must get past this check.
  s4_.Poke(0x61E, 0);
  EXPECT_EQ(job_->StartPage(&page_), KOLO_ERR_PARAM);
  EXPECT_EQ(Error(), "ht_prt_resolution_x [0 >= 0]\n");
  s4_.Poke(0x61E, 720);

  script_->calls.clear();
  script_->results["halftone.SetupPage"] = 0x0A100000;
  EXPECT_EQ(job_->StartPage(&page_), 0x0A100000u);
  // The failing set-up ends the call before the ink order is asked for or the stage is reached.
  EXPECT_EQ(script_->calls, (Calls{"halftone.SetupPage"}));
  script_->results.clear();

  script_->results["stage.StartPage"] = KOLO_ERR_PARAM_OUTRANGE;
  // The count is taken before the call because opening the page already left entries. An unchanged
  // count means a page the stage refused did not lower the set-up flag.
  const size_t flags = script_->page_setup_flags.size();
  EXPECT_EQ(job_->StartPage(&page_), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_EQ(script_->page_setup_flags.size(), flags);
  script_->results.clear();

  log_.ClearLastError();
  // A dump file that can't be opened fails the page too, although the stage has already started
  // it.
  script_->results["dump0.Open"] = KOLO_ERR_OUTPUT;
  EXPECT_EQ(job_->StartPage(&page_), KOLO_ERR_OUTPUT);
  EXPECT_EQ(Error(), "Fail [Debug] file open()\n");
}

TEST_F(JobCtrlTest, ABandReachesTheWorkersAndItsRasterTheStage) {
  OpenPage();
  // Asks the halftone double for one raster of 2 rectangles, 1 head and 1 ink. Handing it out
  // resets the counts, so a test that wants another raster sets them again.
  script_->pending = BAND_OUTPUT_COUNTS{2, 1, 1};
  Band band(RECT_INFO{0, 0, 100, 10});
  ASSERT_EQ(Send(band), KOLO_OK) << Error();
  // The double logs GetOutput when it hands out a raster. Calls that find no output or too small a
  // buffer leave no entry, so the list doesn't depend on how often the controller asks.
  EXPECT_EQ(script_->calls, (Calls{"halftone.SubmitBand", "halftone.RunThreads",
                                   "halftone.GetOutput", "stage.WriteBand"}));
  ASSERT_EQ(script_->areas.size(), 1u);
  // An unset clip prints the whole band.
  EXPECT_EQ(script_->areas[0].clip.bottom, 10);
  EXPECT_EQ(script_->areas[0].clip.right, 100);
  ASSERT_EQ(script_->planes.size(), 1u);
  EXPECT_EQ(script_->planes[0][0], band.pixels.data());
  EXPECT_EQ(script_->planes[0][2], band.pixels.data() + 2);
  EXPECT_EQ(script_->planes[0][3], nullptr);
  EXPECT_EQ(script_->submitted_images, 1);
  EXPECT_EQ(script_->submitted_convs, 1);
  EXPECT_EQ(script_->written_rects, 2);
  EXPECT_EQ(script_->written_heads, 1);
  // The stage receives the very plane address the halftone double gave out, with no copy in
  // between.
  EXPECT_EQ(script_->written_plane, script_->raster);
  EXPECT_EQ(job_->NextLine(), 10);
  // The host's records are not changed.
  EXPECT_EQ(band.bitmaps[0].pp_bits, band.planes[0].data());
}

// Only as many plane pointers are read from the host as the band's image
// has channels, whatever its array holds beyond them; the rest are null.
TEST_F(JobCtrlTest, OnlyTheImagesPlanesAreTakenFromTheHost) {
  OpenPage();
  const auto channels = static_cast<size_t>(page_.Images()[0].data_ch_num);
  ASSERT_LT(channels, size_t{KOLO_INK_NUM_MAX});
  Band band(RECT_INFO{0, 0, 100, 10});
  // Fills the entries past the image's channels with a non-null address, so that reading them
  // would show in the planes that reach the halftone controller.
  for (size_t c = channels; c < band.planes[0].size(); ++c) band.planes[0][c] = band.pixels.data() + 100;
  ASSERT_EQ(Send(band), KOLO_OK) << Error();
  ASSERT_EQ(script_->planes.size(), 1u);
  EXPECT_EQ(script_->planes[0][2], band.pixels.data() + 2);
  for (size_t c = channels; c < KOLO_INK_NUM_MAX; ++c) EXPECT_EQ(script_->planes[0][c], nullptr) << c;

  // An array of exactly that many pointers is enough.
  script_->planes.clear();
  Band next(RECT_INFO{0, 10, 100, 20});
  // The array ends right after the last channel, so reading one more pointer would run past its
  // end.
  const std::unique_ptr<uint8_t*[]> exact(new uint8_t*[channels]);
  for (size_t c = 0; c < channels; ++c) exact[c] = next.pixels.data() + c;
  next.bitmaps[0].pp_bits = exact.get();
  ASSERT_EQ(Send(next), KOLO_OK) << Error();
  ASSERT_EQ(script_->planes.size(), 1u);
  EXPECT_EQ(script_->planes[0][1], next.pixels.data() + 1);
  EXPECT_EQ(script_->planes[0][channels], nullptr);
}

TEST_F(JobCtrlTest, ClipRectanglesGoToPageCoordinates) {
  OpenPage();
  Band band(RECT_INFO{10, 20, 90, 30}, RECT_INFO{5, 2, 60, 8});
  ASSERT_EQ(Send(band), KOLO_OK) << Error();
  // Clips come in relative to their band and are moved by its left and top: 10 + 5 = 15, 20 + 2 =
  // 22, 10 + 60 = 70 and 20 + 8 = 28.
  const RECT_INFO& clip = job_->AreaTable()[0].clip;
  EXPECT_EQ(clip.left, 15);
  EXPECT_EQ(clip.top, 22);
  EXPECT_EQ(clip.right, 70);
  EXPECT_EQ(clip.bottom, 28);
  // The next line follows the clip's bottom, 28, and not the band's, 30.
  EXPECT_EQ(job_->NextLine(), 28);
}

// Skip 1: band (1, 1, 3, 3) becomes (1, 1, 2, 2).
TEST_F(JobCtrlTest, InkAmountThinningKeepsEveryOtherPixelAndLine) {
  // Both values are set before the page opens.
  s4_.Set(KRIDS32_J_INKAMOUNT_CALC_MODE, {2});
  s4_.Set(KRIDS32_J_INKAMOUNT_SKIP_PIXEL, {1});
  OpenPage();
  Band band(RECT_INFO{1, 1, 3, 3}, RECT_INFO{0, 0, 2, 2});
  ASSERT_EQ(Send(band), KOLO_OK) << Error();
  ASSERT_EQ(script_->areas.size(), 1u);
  // Of page columns 1 and 2 the even one is kept, and it becomes column 1 of the thinned page. The
  // bounds are thus halved and rounded up: 1 gives 1 and 3 gives 2. Lines work the same way.
  const BAND_AREA& a = script_->areas[0];
  EXPECT_EQ(a.band.left, 1);
  EXPECT_EQ(a.band.top, 1);
  EXPECT_EQ(a.band.right, 2);
  EXPECT_EQ(a.band.bottom, 2);
  EXPECT_EQ(a.clip.left, 1);
  EXPECT_EQ(a.clip.top, 1);
  EXPECT_EQ(a.clip.right, 2);
  EXPECT_EQ(a.clip.bottom, 2);
  // One line (300 bytes) and one pixel (3 bytes) of the band as passed.
  EXPECT_EQ(script_->planes[0][0], band.pixels.data() + 303);
  EXPECT_EQ(script_->planes[0][1], band.pixels.data() + 304);
  // A plane that is null must stay null. Adding the 303 bytes to it as well would turn it into a
  // pointer that looks usable.
  EXPECT_EQ(script_->planes[0][3], nullptr);
  // Skipping one line doubles the step: 2 * 300 = 600.
  EXPECT_EQ(script_->bitmaps[0].bytes_for_next_line, 600);

  // A band that thins to nothing is done at once.
  script_->calls.clear();
  // Column 1 is the only one in this band and it is dropped: left 1 gives 1 and right 2 gives 1,
  // an empty width. The call still succeeds, with neither a flush nor a submission.
  Band thin(RECT_INFO{1, 1, 2, 3});
  EXPECT_EQ(Send(thin), KOLO_OK);
  EXPECT_TRUE(script_->calls.empty());
}

// One refused band: the status BandOut must return and the exact error text it must leave. A
// bitmap_num of -1 passes the band's own count.
struct BandCase {
  const char* name;
  Band band;
  KOLO_RESULT status;
  const char* message;
  int32_t bitmap_num = -1;
};

TEST_F(JobCtrlTest, BandChecksRefuseBadRecords) {
  OpenPage();
  std::vector<BandCase> cases = {
      {"two bitmaps for one image", Band(RECT_INFO{0, 0, 100, 10}), KOLO_ERR_PARAM_OUTRANGE,
       "image_info_num(1) != bandbmp_info_num(2)\n", 2},
      {"area index past the areas", Band(RECT_INFO{0, 0, 100, 10}), KOLO_ERR_PARAM_OUTRANGE,
       "p_bandbmp_info[0].area_info_index(1) >= area_info_num(1)\n"},
      {"no planes", Band(RECT_INFO{0, 0, 100, 10}), KOLO_ERR_PARAM_NOT_SUPPORT,
       "BandBmpInfo[0].p_bits = KR_NULL\n"},
      {"more areas than images", Band(RECT_INFO{0, 0, 100, 10}), KOLO_ERR_PARAM_OUTRANGE,
       "image_info_num(1) <  area_info_num(2)\n"},
      {"band left", Band(RECT_INFO{-1, 0, 100, 10}), KOLO_ERR_PARAM_OUTRANGE,
       "p_area_info[0].band_rect.left(-1) < 0\n"},
      {"band right past the image", Band(RECT_INFO{0, 0, 101, 10}), KOLO_ERR_PARAM_OUTRANGE,
       "p_area_info[0]: image_size_x(100) < band_rect.right(101)\n"},
      {"band bottom past the image", Band(RECT_INFO{0, 45, 100, 51}), KOLO_ERR_PARAM_OUTRANGE,
       "p_area_info[0]: image_size_y(50) < band_rect.bottom(51)\n"},
      {"empty band", Band(RECT_INFO{5, 0, 5, 10}), KOLO_ERR_PARAM_OUTRANGE,
       "p_area_info[0]: band_rect.right(5) > band_rect.left(5)\n"},
      {"clip past the band", Band(RECT_INFO{0, 0, 100, 10}, RECT_INFO{0, 0, 101, 10}),
       KOLO_ERR_PARAM_OUTRANGE, "p_area_info[0]: band_width(100) < clip_rect.right(101)\n"},
      {"clip turned round", Band(RECT_INFO{0, 0, 100, 10}, RECT_INFO{5, 0, 4, 10}),
       KOLO_ERR_PARAM_OUTRANGE, "p_area_info[0].clip_rect.left(5) > clip_rect.right(4)\n"},
      {"clip below the band", Band(RECT_INFO{0, 0, 100, 10}, RECT_INFO{0, 2, 100, 11}),
       KOLO_ERR_PARAM_OUTRANGE, "p_area_info[0]: band_height(10) < clip_rect.bottom(11)\n"},
      {"no line step", Band(RECT_INFO{0, 0, 100, 10}), KOLO_ERR_PARAM_OUTRANGE,
       "p_bandbmp_info[0].bytes_for_next_line(0) <= 0\n"},
  };
  // These faults can't be given through the constructor, so they are patched in by position.
  // Adding or moving a row in the table above shifts the indices used here.
  cases[1].band.bitmaps[0].area_info_index = 1;
  cases[2].band.bitmaps[0].pp_bits = nullptr;
  cases[3].band.areas.push_back(cases[3].band.areas[0]);
  cases[11].band.bitmaps[0].bytes_for_next_line = 0;
  for (BandCase& c : cases) {
    script_->calls.clear();
    // Two bitmap records behind one count of two.
    if (c.bitmap_num == 2) c.band.bitmaps.push_back(c.band.bitmaps[0]);
    EXPECT_EQ(Send(c.band, c.bitmap_num), c.status) << c.name;
    EXPECT_EQ(Error(), c.message) << c.name;
    // A refused band must cause no work at all: no flush of held lines and no submission, and the
    // next line below stays at 0.
    EXPECT_TRUE(script_->calls.empty()) << c.name;
    EXPECT_EQ(job_->NextLine(), 0) << c.name;
  }
  // Arrays that are missing are refused before anything reads them.
  Band band(RECT_INFO{0, 0, 100, 10});
  EXPECT_EQ(job_->BandOut(1, band.areas.data(), 1, band.bitmaps.data(), 1, nullptr, 1, kPlanar),
            KOLO_ERR_PARAM);
  EXPECT_EQ(job_->BandOut(1, band.areas.data(), 1, band.bitmaps.data(), 0, page_.Images(), 1, kPlanar),
            KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_EQ(job_->BandOut(1, nullptr, 1, band.bitmaps.data(), 1, page_.Images(), 1, kPlanar),
            KOLO_ERR_PARAM);
  EXPECT_EQ(job_->BandOut(201, band.areas.data(), 1, band.bitmaps.data(), 1, page_.Images(), 1, kPlanar),
            KOLO_ERR_PARAM_OUTRANGE);
}

TEST_F(JobCtrlTest, AreasOfTwoImagesAgreeOnHeightsUnlessArea0LeavesTheClipUnset) {
  // The second image and this value must be in place before OpenPage hands the records to the
  // controller.
  s4_.Poke(0x116, 2);
  records_.AddImage(records_.images[0], records_.channel_codes[0]);
  OpenPage();
  Band band(RECT_INFO{0, 0, 100, 10}, RECT_INFO{0, 0, 100, 10}, 2);
  // The bands now have heights of 10 and 5, while each area taken alone would still lie within its
  // image.
  band.areas[1].band_rect.bottom = 5;
  EXPECT_EQ(Send(band), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_EQ(Error(), "p_area_info[0].band_height(10) != p_area_info[1].band_height(5)\n");

  Band clips(RECT_INFO{0, 0, 100, 10}, RECT_INFO{0, 0, 100, 10}, 2);
  clips.areas[1].clip_rect.bottom = 4;
  EXPECT_EQ(Send(clips), KOLO_ERR_PARAM_OUTRANGE);
  EXPECT_EQ(Error(), "p_area_info[0].clip_height(10) != p_area_info[1].clip_height(4)\n");
  // Area 0 without a clip: no clip is checked, every clip is its band.
  clips.areas[0].clip_rect = RECT_INFO{-1, 0, 100, 10};
  // A right of 500 in a band 100 wide would be refused by the clip check. It is accepted here, and
  // the area keeps it: 0 + 500 = 500.
  clips.areas[1].clip_rect = RECT_INFO{0, 0, 500, 4};
  EXPECT_EQ(Send(clips), KOLO_OK) << Error();
  EXPECT_EQ(job_->AreaTable()[0].clip.bottom, 10);
  EXPECT_EQ(job_->AreaTable()[1].clip.right, 500);
  // Such an unchecked clip stays within the page coordinates' range.
  clips.areas[1].band_rect.left = 10;
  // Moving this clip by the band's left of 10 would give 10 + INT32_MAX, which overflows a 32-bit
  // integer. The result stops at INT32_MAX, while the left becomes 0 + 10 = 10.
  clips.areas[1].clip_rect = RECT_INFO{0, 0, INT32_MAX, 4};
  EXPECT_EQ(Send(clips), KOLO_OK) << Error();
  EXPECT_EQ(job_->AreaTable()[1].clip.left, 10);
  EXPECT_EQ(job_->AreaTable()[1].clip.right, INT32_MAX);
}

TEST_F(JobCtrlTest, ABandThatDoesNotContinueThePreviousFlushesFirst) {
  OpenPage();
  ASSERT_EQ(Send(Band(RECT_INFO{0, 0, 100, 10})), KOLO_OK);
  // Continuing at line 10: no flush.
  script_->calls.clear();
  ASSERT_EQ(Send(Band(RECT_INFO{0, 10, 100, 20})), KOLO_OK);
  EXPECT_TRUE(script_->Calls("halftone.Remaind").empty());
  // A gap: the held lines are finished before the new band.
  script_->calls.clear();
  // The flush takes this one raster, so the entries for GetOutput and WriteBand come before
  // SubmitBand. The new band itself then yields no output.
  script_->pending = BAND_OUTPUT_COUNTS{2, 1, 1};
  ASSERT_EQ(Send(Band(RECT_INFO{0, 30, 100, 40})), KOLO_OK);
  ASSERT_GE(script_->calls.size(), 3u);
  EXPECT_EQ(script_->calls[0], "halftone.Remaind");
  EXPECT_EQ(script_->calls[1], "halftone.GetOutput");
  EXPECT_EQ(script_->calls[2], "stage.WriteBand");
  EXPECT_EQ(script_->calls[3], "halftone.SubmitBand");
  EXPECT_EQ(job_->NextLine(), 40);
  // Nothing held: nothing to flush.
  script_->calls.clear();
  script_->has_first_instance = false;
  ASSERT_EQ(Send(Band(RECT_INFO{0, 0, 100, 10})), KOLO_OK);
  EXPECT_TRUE(script_->Calls("halftone.Remaind").empty());
}

// The expected codes tell the components apart: KOLO_ERR_INTERNAL becomes 0x7F100000 from the
// halftone side here and 0x7F200000 from the stage in the tests further down. A failure of
// SubmitBand comes back unchanged.
TEST_F(JobCtrlTest, BandFailuresCarryTheFailingComponentsCategory) {
  OpenPage();
  script_->results["halftone.RunThreads"] = KOLO_ERR_PARAM;
  EXPECT_EQ(Send(Band(RECT_INFO{0, 0, 100, 10})), 0x0A100000u);
  script_->results.clear();
  script_->results["halftone.SubmitBand"] = KOLO_ERR_MEMORY;
  EXPECT_EQ(Send(Band(RECT_INFO{0, 0, 100, 10})), KOLO_ERR_MEMORY);
  script_->results.clear();
  script_->results["stage.WriteBand"] = KOLO_ERR_OUTPUT;
  // Without a raster to hand on, the controller would not reach WriteBand and the scripted failure
  // would have no effect.
  script_->pending = BAND_OUTPUT_COUNTS{2, 1, 1};
  EXPECT_EQ(Send(Band(RECT_INFO{0, 0, 100, 10})), 0x0D200000u);
  script_->results.clear();
  script_->results["halftone.GetOutput"] = KOLO_ERR_INTERNAL;
  // Needed again because the raster before was used up. With no output pending the double returns
  // KOLO_OK and ignores the result scripted for GetOutput.
  script_->pending = BAND_OUTPUT_COUNTS{2, 1, 1};
  EXPECT_EQ(Send(Band(RECT_INFO{0, 0, 100, 10})), 0x7F100000u);
  // A failing band leaves the next line as it was.
  EXPECT_EQ(job_->NextLine(), 0);
}

TEST_F(JobCtrlTest, EndPageFlushesAndReportsTheStageHalftoneAndDumpStatus) {
  OpenPage();
  // The flush runs even though no band was sent. It yields no raster here, so no WriteBand appears
  // among the calls.
  EXPECT_EQ(job_->EndPage(0), KOLO_OK);
  EXPECT_EQ(script_->calls,
            (Calls{"halftone.Remaind", "stage.EndPage", "halftone.EndPage", "dump0.Close"}));

  // A failing stage (bytes the host did not take) fails the page once the
  // halftone instances and the dumps ended it.
  script_->calls.clear();
  script_->results["stage.EndPage"] = KOLO_ERR_OUTPUT;
  EXPECT_EQ(job_->EndPage(0), 0x0D200000u);
  EXPECT_EQ(script_->calls,
            (Calls{"halftone.Remaind", "stage.EndPage", "halftone.EndPage", "dump0.Close"}));
  script_->results.clear();
  script_->results["halftone.EndPage"] = KOLO_ERR_PARAM;
  EXPECT_EQ(job_->EndPage(0), 0x0A100000u);
  script_->results.clear();

  log_.ClearLastError();
  script_->results["dump0.Close"] = KOLO_ERR_OUTPUT;
  EXPECT_EQ(job_->EndPage(0), KOLO_ERR_OUTPUT);
  EXPECT_EQ(Error(), "Fail [Debug] file terminate()\n");
  script_->results.clear();

  script_->calls.clear();
  // Unlike the failures above, a failing flush ends the call at once: neither the stage, the
  // instances nor the dump are ended.
  script_->results["halftone.Remaind"] = KOLO_ERR_PARAM;
  EXPECT_EQ(job_->EndPage(0), 0x0A100000u);
  EXPECT_EQ(script_->calls, (Calls{"halftone.Remaind"}));
}

TEST_F(JobCtrlTest, EndJobRepeatModeAndDelete) {
  OpenPage();
  script_->calls.clear();
  script_->results["stage.EndJob"] = KOLO_ERR_OUTPUT;
  EXPECT_EQ(job_->EndJob(), 0x0D200000u);
  // The instances are terminated although the stage failed to end its job, and the stage's error
  // is still the answer.
  EXPECT_EQ(script_->Calls("halftone.TerminateInstances").size(), 1u);
  script_->results.clear();
  script_->results["halftone.TerminateInstances"] = KOLO_ERR_PARAM;
  EXPECT_EQ(job_->EndJob(), 0x0A100000u);
  script_->results.clear();

  script_->calls.clear();
  EXPECT_EQ(job_->StartRepeatMode(), KOLO_OK);
  EXPECT_EQ(job_->DoRepeat(), KOLO_OK);
  EXPECT_EQ(job_->EndRepeatMode(), KOLO_OK);
  // The halftone side goes first when the mode starts and when it ends; the repeat itself concerns
  // the stage alone.
  EXPECT_EQ(script_->calls, (Calls{"halftone.StartRepeatMode", "stage.StartRepeatMode",
                                   "stage.DoRepeat", "halftone.EndRepeatMode",
                                   "stage.EndRepeatMode"}));
  script_->calls.clear();
  script_->results["halftone.StartRepeatMode"] = KOLO_ERR_PARAM_OUTRANGE;
  EXPECT_EQ(job_->StartRepeatMode(), KOLO_ERR_PARAM_OUTRANGE);
  // The stage doesn't enter repeat mode when the halftone side refuses it.
  EXPECT_EQ(script_->calls, (Calls{"halftone.StartRepeatMode"}));
  script_->results.clear();

  job_->SetReinitFlag(1);
  EXPECT_EQ(script_->page_setup_flags.back(), 1);

  // A stage that cannot terminate stops the deletion there.
  script_->calls.clear();
  script_->results["stage.Terminate"] = KOLO_ERR_OUTPUT;
  EXPECT_EQ(job_->Delete(), KOLO_ERR_OUTPUT);
  EXPECT_EQ(script_->calls, (Calls{"stage.Terminate"}));
  // This call needs a stage, so KOLO_OK shows that the failed Delete kept it and can be called
  // again. After the second Delete the same call answers KOLO_ERR_INTERNAL.
  EXPECT_EQ(job_->HtBandOut(0, nullptr, 0, nullptr, 0, nullptr, 0, 0), KOLO_OK);
  script_->results.clear();
  script_->calls.clear();
  EXPECT_EQ(job_->Delete(), KOLO_OK);
  EXPECT_EQ(script_->calls, (Calls{"stage.Terminate", "halftone.Teardown"}));
  EXPECT_EQ(job_->HtBandOut(0, nullptr, 0, nullptr, 0, nullptr, 0, 0), KOLO_ERR_INTERNAL);
}

// A band whose lines the instances all hold back still continues the page.
TEST_F(JobCtrlTest, ABandWithoutOutputStillMovesTheNextLine) {
  OpenPage();
  // No output is pending in the script, which plays instances that keep this one line for later.
  ASSERT_EQ(Send(Band(RECT_INFO{0, 0, 100, 1})), KOLO_OK);
  EXPECT_TRUE(script_->Calls("stage.WriteBand").empty());
  EXPECT_EQ(job_->NextLine(), 1);
  script_->calls.clear();
  ASSERT_EQ(Send(Band(RECT_INFO{0, 1, 100, 10})), KOLO_OK);
  EXPECT_TRUE(script_->Calls("halftone.Remaind").empty());
}

}  // namespace

// Bands written beside the next: band k goes to the stage on the output
// thread during the next band call, the page's last one at page end, all in
// order, and every raster goes back to the halftone controller.
class BesideTest : public JobCtrlTest {
 protected:
  void SetUp() override {
    JobCtrlTest::SetUp();
    // Both switches are set before the page opens. With always_output, a raster comes out for each
    // band and each flush, numbered from 0 in the top of its first rectangle.
    script_->beside = true;
    script_->always_output = true;
    OpenPage();
  }
  // Five lines a band, so tops that go up by 5 continue the page without a flush.
  Band At(int32_t top) { return Band(RECT_INFO{0, top, 100, top + 5}); }
};

TEST_F(BesideTest, ABandLeavesOnTheOutputThreadDuringTheNextCallAndTheLastAtPageEnd) {
  ASSERT_EQ(Send(At(0)), KOLO_OK) << Error();
  EXPECT_TRUE(script_->Calls("stage.WriteBand").empty());
  ASSERT_EQ(Send(At(5)), KOLO_OK) << Error();
  // The numbers are those of the rasters, not page lines: the second call wrote raster 0, and its
  // own raster 1 is still waiting.
  EXPECT_EQ(script_->written_tops, (std::vector<int32_t>{0}));
  ASSERT_EQ(script_->write_threads.size(), 1u);
  EXPECT_NE(script_->write_threads[0], std::this_thread::get_id());
  // What the band wrote was held and reached the host during this call.
  EXPECT_EQ(script_->Calls("stage.DeliverHeld").size(), 1u);
  EXPECT_EQ(script_->Calls("stage.Hold").size(), 1u);
  EXPECT_EQ(script_->Calls("stage.Release").size(), 1u);

  // A band that does not continue: the page flush's raster leaves between
  // the band before it and the band itself.
  ASSERT_EQ(Send(At(20)), KOLO_OK) << Error();
  ASSERT_EQ(job_->EndPage(0), KOLO_OK) << Error();
  EXPECT_EQ(script_->written_tops, (std::vector<int32_t>{0, 1, 2, 3, 4}));
  const std::vector<std::string> stage = script_->Calls("stage.");
  const auto page_end = std::find(stage.begin(), stage.end(), "stage.EndPage");
  ASSERT_NE(page_end, stage.end());
  // The last rasters must reach the stage before its page ends, so no write may follow
  // stage.EndPage.
  EXPECT_EQ(std::count(page_end, stage.end(), "stage.WriteBand"), 0);
  EXPECT_EQ(script_->returned, script_->outputs);

  // One output thread for the job, ended with it.
  EXPECT_TRUE(job_->OutputThread().Running());
  ASSERT_EQ(job_->EndJob(), KOLO_OK);
  EXPECT_FALSE(job_->OutputThread().Running());
  EXPECT_EQ(job_->OutputThread().ThreadsStarted(), 1);
}

// A failure in writing band k, or in handing its bytes to the host, is the
// answer of the call that wrote it, the next one; the bands after it still
// leave, and nothing leaves twice.
TEST_F(BesideTest, AFailureOfABandWrittenBesideIsTheNextCallsAnswer) {
  const struct {
    const char* call;
    KOLO_RESULT result;
    KOLO_RESULT answer;
  } cases[] = {
      {"stage.WriteBand", KOLO_ERR_INTERNAL, 0x7F200000u},
      {"stage.DeliverHeld", KOLO_ERR_OUTPUT, 0x0D200000u},
  };
  int32_t top = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    ASSERT_EQ(Send(At(top)), KOLO_OK);
    // Set after the first band is sent, because that call may itself write a band left over from
    // the round before.
    script_->results[c.call] = c.result;
    EXPECT_EQ(Send(At(top + 5)), c.answer);
    script_->results.clear();
    // The band of that call was taken and goes out with the next.
    EXPECT_EQ(job_->NextLine(), top + 10);
    EXPECT_EQ(Send(At(top + 10)), KOLO_OK);
    top += 15;
  }
  // The page's last band fails at page end, after the page has ended.
  script_->results["stage.WriteBand"] = KOLO_ERR_INTERNAL;
  EXPECT_EQ(job_->EndPage(0), 0x7F200000u);
  EXPECT_EQ(script_->Calls("stage.EndPage").size(), 1u);
  script_->results.clear();
  // The double notes a raster's number before it returns the scripted result, so failed writes
  // count too. The list 0, 1, 2 and so on shows that no raster was lost, repeated or moved out of
  // order.
  std::vector<int32_t> all(static_cast<size_t>(script_->outputs));
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int32_t>(i);
  EXPECT_EQ(script_->written_tops, all);
  EXPECT_EQ(job_->EndJob(), KOLO_OK);
}
