// The halftone controller's band work over the kolotone double: the merged
// raster is the same for every worker count and any cut of the page into
// bands, line shares follow the steps, a held line is finished by its slot,
// conversions of one group are combined, and failures are reported.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/doubles/tone_double/tone_rig.h"

namespace {

using tone_rig::BandRect;
using tone_rig::Config;
using tone_rig::PageOutput;
using tone_rig::Rig;

PageOutput RunPage(const Config& config, const std::vector<int32_t>& bands) {
  Rig rig(config);
  EXPECT_EQ(rig.Error(), "");
  PageOutput out;
  EXPECT_EQ(rig.RunPage(bands, &out), KOLO_OK);
  return out;
}

int32_t Rows(const std::vector<int32_t>& bands) {
  int32_t n = 0;
  for (int32_t b : bands) n += b;
  return n;
}

struct PageCase {
  const char* name;
  Config config;
  std::vector<int32_t> bands;  // image rows per band
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class SameForEveryWorkerCount : public ::testing::TestWithParam<PageCase> {};

// The reference is one worker; every other count must give the same rows in
// the same bands, and one worker must give what the double makes of the
// image.
TEST_P(SameForEveryWorkerCount, MergedRasterAndBands) {
  const PageCase& c = GetParam();
  Config one = c.config;
  one.threads = 1;
  const PageOutput reference = RunPage(one, c.bands);
  const int32_t expansion = c.config.spool_type == 2 ? 1 : 720 / c.config.image_res;
  const int32_t rows = Rows(c.bands) * expansion;
  ASSERT_EQ(reference.duplicates, 0);
  ASSERT_EQ(static_cast<int32_t>(reference.rows.size()), rows);
  if (!c.config.wide) {
    Rig rig(one);
    for (const auto& [row, bytes] : reference.rows) ASSERT_EQ(bytes, rig.ExpectedRow(row)) << "row " << row;
  }
  for (int32_t threads : {2, 3, 8, 16}) {
    Config many = c.config;
    many.threads = threads;
    const PageOutput out = RunPage(many, c.bands);
    EXPECT_EQ(out.duplicates, 0) << threads;
    EXPECT_EQ(out.bands, reference.bands) << threads << " workers";
    EXPECT_TRUE(out.rows == reference.rows) << threads << " workers";
  }
}

Config Make(int32_t res, int32_t bits, int32_t spool = 0, bool wide = false, bool two = false, int32_t width = 41,
            bool two_groups = false) {
  Config c;
  c.two_groups = two_groups;
  c.image_res = res;
  c.bits = bits;
  c.spool_type = spool;
  c.wide = wide;
  c.two_convs = two;
  c.width = width;
  return c;
}

INSTANTIATE_TEST_SUITE_P(
    Pages, SameForEveryWorkerCount,
    ::testing::Values(
        PageCase{"EvenBands", Make(720, 1), {64, 64, 32}},
        // Odd bands leave a line held back; the slot that holds it moves.
        PageCase{"OddBands", Make(720, 2), {33, 35, 17, 51, 1}},
        // Bands below 16 lines run on one slot between long ones: that slot
        // must be the one holding the line.
        PageCase{"ShortBandsBetweenLongOnes", Make(720, 1), {35, 3, 7, 40, 5, 1, 9, 33, 2}},
        PageCase{"OnlyShortBands", Make(720, 1), {7, 5, 9, 3, 1, 15}},
        // Image rows expanded twice: no line is ever held.
        PageCase{"VerticalExpansion", Make(360, 1, 0, false, false, 23), {9, 17, 30, 5}},
        PageCase{"SixteenBitInput", Make(720, 2, 0, true), {33, 20, 7, 41}},
        PageCase{"TwoConversionsOneGroup", Make(720, 1, 0, false, true), {29, 6, 37}},
        // Groups of three inks and of one, from conversions of those sizes.
        PageCase{"TwoGroupsOfDifferentInkCounts", Make(720, 2, 0, false, false, 41, true), {33, 6, 40, 1}},
        PageCase{"InkAmountPlanes", Make(720, 1, 2), {33, 7, 40}},
        PageCase{"ManyWorkersFewRows", Make(720, 1, 0, false, false, 9), {17, 19, 18}}),
    [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

// Shares of a band of 100 lines over 4 workers at 2 lines per step are 26,
// 26, 26 and the rest; a first slot holding one line gets one line less.
TEST(BandShares, FollowStepsAndHeldLine) {
  Config config;
  config.threads = 4;
  Rig rig(config);
  ASSERT_EQ(rig.Error(), "");
  PageOutput out;
  ASSERT_EQ(rig.Band(0, 100, &out), KOLO_OK);
  std::vector<int32_t> heights;
  for (int32_t slot = 0; slot < 4; ++slot) heights.push_back(rig.Work().WorkRecord(0, slot).height);
  EXPECT_EQ(heights, (std::vector<int32_t>{26, 26, 26, 22}));

  rig.NewPage();
  ASSERT_EQ(rig.Band(0, 35, &out), KOLO_OK);  // shares 10, 10, 10, 5: slot 3 holds row 34
  ASSERT_EQ(rig.Band(35, 100, &out), KOLO_OK);
  EXPECT_EQ(rig.Work().FirstSlot(), 3);
  EXPECT_EQ(rig.Work().HeldLines(), 1);
  heights.clear();
  for (int32_t t = 0; t < 4; ++t) heights.push_back(rig.Work().WorkRecord(0, (3 + t) % 4).height);
  EXPECT_EQ(heights, (std::vector<int32_t>{25, 26, 26, 23}));
  EXPECT_EQ(rig.Work().WorkRecord(0, 0).yOffset, 35 + 25);
}

// A band whose every line comes from a slot other than slot 0 is reported,
// and the held line of the page's last band comes out at page end in its
// own place.
TEST(BandOutput, ReportedWhateverSlotProducedIt) {
  Config config;
  config.threads = 4;
  Rig rig(config);
  ASSERT_EQ(rig.Error(), "");
  PageOutput out;
  ASSERT_EQ(rig.Band(0, 35, &out), KOLO_OK);
  ASSERT_EQ(out.bands, (std::vector<BandRect>{{0, 34}}));
  ASSERT_EQ(rig.Band(35, 2, &out), KOLO_OK);  // one slot: slot 3, which holds row 34
  ASSERT_EQ(out.bands.size(), 2u);
  EXPECT_EQ(out.bands[1], (BandRect{34, 2}));
  EXPECT_EQ(out.rows.at(34), rig.ExpectedRow(34));
  ASSERT_EQ(rig.Flush(&out), KOLO_OK);  // row 36
  ASSERT_EQ(out.bands.size(), 3u);
  EXPECT_EQ(out.bands[2], (BandRect{36, 1}));
  EXPECT_EQ(out.rows.at(36), rig.ExpectedRow(36));
}

// Two slots holding lines at page end (one held by a feed of its own here)
// each write from their own line base: neither overwrites the other.
TEST(BandOutput, PageEndFlushOfTwoHoldingSlots) {
  Config config;
  config.threads = 4;
  Rig rig(config);
  ASSERT_EQ(rig.Error(), "");
  PageOutput out;
  ASSERT_EQ(rig.Band(0, 35, &out), KOLO_OK);  // slot 3 holds row 34
  std::vector<uint8_t> row(3 * 41);
  for (int32_t x = 0; x < 41; ++x)
    for (int32_t c = 0; c < 3; ++c) row[static_cast<size_t>(3 * x + c)] = Rig::Sample(90, x, c);
  HTIF_DO_PARAM p = {};
  for (int32_t c = 0; c < 3; ++c) p.inputData[c] = row.data() + c;
  p.inputChNum = 3;
  p.bpl = 3 * 41;
  p.width = p.h_data_size = 41;
  p.height = 1;
  p.yOffset = 90;
  p.yExpand = 1;
  p.clipRect = RECT_INFO{0, 90, 41, 91};
  std::vector<uint8_t> scratch(4096);
  HTIF_DO_OUTPUT o = {};
  o.outputData = scratch.data();
  ASSERT_EQ(rig.Functions().DoHalftone(rig.Instance(0, 1), &p, &o), KOLO_OK);
  ASSERT_EQ(o.outputLineNum, 0);  // row 90 held by slot 1

  ASSERT_EQ(rig.Flush(&out), KOLO_OK);
  ASSERT_EQ(out.bands.size(), 2u);
  EXPECT_EQ(out.bands[1], (BandRect{34, 2}));
  // In slot order: slot 1's line first, then slot 3's.
  EXPECT_EQ(out.rows.at(34), rig.ExpectedRow(90));
  EXPECT_EQ(out.rows.at(35), rig.ExpectedRow(34));
}

TEST(BandOutput, SizeQueryThenFill) {
  Rig rig(Config{});
  ASSERT_EQ(rig.Error(), "");
  BAND_OUTPUT_COUNTS counts = {0, 0, 0};
  EXPECT_EQ(rig.Work().GetOutput(&counts, nullptr, nullptr, nullptr), KOLO_OK);  // nothing pending
  EXPECT_EQ(counts.rects, 0);
  PageOutput out;
  ASSERT_EQ(rig.Band(0, 1, &out), KOLO_OK);  // the single row is held back
  EXPECT_TRUE(out.bands.empty());
  EXPECT_EQ(rig.Work().GetOutput(nullptr, nullptr, nullptr, nullptr), KOLO_ERR_PARAM);
}

// Two conversions of one group: the group raster is the OR of both, and an
// ink outside the group's map stays 0.
TEST(BandMerge, ConversionsOfOneGroupCombine) {
  Config config;
  config.two_convs = true;
  Rig rig(config);
  ASSERT_EQ(rig.Error(), "");
  PageOutput out;
  ASSERT_EQ(rig.RunPage({20}, &out), KOLO_OK);
  const int32_t bytes = rig.InkLineBytes();
  for (const auto& [row, data] : out.rows) {
    ASSERT_EQ(data, rig.ExpectedRow(row));
    for (int32_t b = 2 * bytes; b < 4 * bytes; ++b) ASSERT_EQ(data[static_cast<size_t>(b)], 0) << row;
  }
}

// The rows an area's clip hands out must lie in that area's band bitmap:
// a clip reaching below or above it is refused before any row is read.
TEST(BandSplit, ClipRowsOutsideTheAreasBandAreRefused) {
  const int32_t w = 41;
  const int32_t rows = 20;
  std::vector<uint8_t> band(static_cast<size_t>(rows) * 3 * w, 0x55);
  uint8_t* planes[KOLO_INK_NUM_MAX] = {band.data(), band.data() + 1, band.data() + 2};
  IMAGE_INFO image = {};
  image.data_ch_num = 3;
  const RECT_INFO rect = {0, 0, w, rows};
  const struct Case {
    const char* what;
    RECT_INFO clip;  // of area 1, which the conversion's bitmap belongs to
    KOLO_RESULT status;
  } cases[] = {
      {"inside the band", {0, 2, w, 18}, KOLO_OK},
      {"the whole band", rect, KOLO_OK},
      {"below the band", {0, 0, w, rows + 20}, KOLO_ERR_PARAM_OUTRANGE},
      {"far below the band", {0, 5000, w, 5010}, KOLO_ERR_PARAM_OUTRANGE},
      {"above the band", {0, -4, w, 10}, KOLO_ERR_PARAM_OUTRANGE},
  };
  for (const Case& c : cases) {
    Rig rig(Config{});
    ASSERT_EQ(rig.Error(), "");
    const BAND_AREA areas[2] = {{rect, rect}, {rect, c.clip}};
    BANDBMP_INFO2 bitmap = {planes, 3 * w, 1};
    KOLO_RESULT r = rig.Work().SubmitBand(areas, 2, &bitmap, 1, &image, 1, 1);
    if (r == KOLO_OK) r = rig.Work().RunThreads();
    EXPECT_EQ(r, c.status) << c.what;
  }
}

// A 16-bit band refused after its samples were rounded, then sent again,
// gives the rows of a run in which it was never refused.
TEST(BandSplit, ARefusedBandLeavesTheRoundingAsItWas) {
  const Config config = Make(720, 2, 0, true);
  const PageOutput reference = RunPage(config, {20, 13, 20});
  Rig rig(config);
  ASSERT_EQ(rig.Error(), "");
  PageOutput out;
  ASSERT_EQ(rig.Band(0, 20, &out), KOLO_OK);
  ASSERT_EQ(rig.Band(20, 13, &out, 1), KOLO_ERR_PARAM_OUTRANGE);
  ASSERT_EQ(rig.Band(20, 13, &out), KOLO_OK);
  ASSERT_EQ(rig.Band(33, 20, &out), KOLO_OK);
  ASSERT_EQ(rig.Flush(&out), KOLO_OK);
  EXPECT_TRUE(out.rows == reference.rows);
}

// Input already halftoned goes through the band copier: the rows of a page
// halftoned before, sent as bitmaps that start at an odd column and clipped
// to odd columns, come out as they were within the clip, for any worker
// count.
TEST(BandSplit, HalftonedInputComesOutAsItWentIn) {
  const std::vector<int32_t> bands = {33, 6, 40};
  for (int32_t bits : {1, 2}) {
    const PageOutput halftoned = RunPage(Make(720, bits), bands);
    Config config = Make(720, bits);
    config.halftoned = &halftoned.rows;
    config.band_left = 3;
    config.clip_left = 5;
    config.clip_right = 37;
    Rig rig(config);
    const int32_t line = rig.InkLineBytes();
    for (int32_t threads : {1, 3}) {
      config.threads = threads;
      const PageOutput out = RunPage(config, bands);
      ASSERT_EQ(out.rows.size(), halftoned.rows.size()) << bits;
      for (const auto& [row, bytes] : halftoned.rows) {
        std::vector<uint8_t> expected(bytes.size(), 0);
        for (size_t c = 0; c < bytes.size() / static_cast<size_t>(line); ++c)
          for (int32_t x = config.clip_left; x < config.clip_right; ++x) {
            const size_t at = c * static_cast<size_t>(line) + static_cast<size_t>(x * bits / 8);
            const uint8_t mask = static_cast<uint8_t>(((1 << bits) - 1) << (8 - bits - x * bits % 8));
            expected[at] = static_cast<uint8_t>(expected[at] | (bytes[at] & mask));
          }
        ASSERT_EQ(out.rows.at(row), expected) << bits << " bits, " << threads << " workers, row " << row;
      }
      // Nothing is held back: the bands come out as they went in.
      EXPECT_EQ(out.bands, (std::vector<BandRect>{{0, 33}, {33, 6}, {39, 40}}));
    }
  }
}

// The workers are threads of the page's pool, started at the first band
// on several slots and kept: a band starts no thread.
TEST(BandWorkers, ThreadsAreStartedOnceNotPerBand) {
  Config config;
  config.threads = 8;
  Rig rig(config);
  ASSERT_EQ(rig.Error(), "");
  PageOutput out;
  ASSERT_EQ(rig.Band(0, 9, &out), KOLO_OK);  // a short band: the caller's thread alone
  EXPECT_EQ(rig.Pool().ThreadsStarted(), 0);
  std::vector<int32_t> bands(30, 33);
  ASSERT_EQ(rig.RunPage(bands, &out), KOLO_OK);
  rig.NewPage();
  ASSERT_EQ(rig.RunPage(bands, &out), KOLO_OK);
  EXPECT_EQ(rig.Pool().ThreadsStarted(), 7);
  EXPECT_EQ(rig.Pool().ThreadCount(), 7);
}

// A raster handed out stays as it was while the next band is halftoned
// (into the other buffer), for as long as it is out; with two out, a band
// has no buffer and is refused before it touches the instances.
TEST(BandOutput, AHandedOutRasterStaysWhileTheNextBandIsHalftoned) {
  for (int32_t threads : {1, 4}) {
    SCOPED_TRACE(threads);
    Config config;
    config.threads = threads;
    config.bits = 2;
    const PageOutput reference = RunPage(config, {40, 40, 40});
    Rig rig(config);
    ASSERT_EQ(rig.Error(), "");
    rig.HoldOutputs(true);
    PageOutput first;
    PageOutput second;
    PageOutput rest;
    ASSERT_EQ(rig.Band(0, 40, &first), KOLO_OK);
    ASSERT_EQ(rig.Band(40, 40, &second), KOLO_OK);
    EXPECT_TRUE(rig.Reread(0).rows == first.rows);
    EXPECT_EQ(rig.Band(80, 40, &rest), KOLO_ERR_INTERNAL);
    rig.ReturnHeld();
    ASSERT_EQ(rig.Band(80, 40, &rest), KOLO_OK);
    EXPECT_TRUE(rig.Reread(0).rows == second.rows);
    rig.ReturnHeld();
    rig.ReturnHeld();
    ASSERT_EQ(rig.Flush(&rest), KOLO_OK);
    rest.rows.insert(first.rows.begin(), first.rows.end());
    rest.rows.insert(second.rows.begin(), second.rows.end());
    EXPECT_TRUE(rest.rows == reference.rows);
  }
}

TEST(BandWorkers, NoWorkerCountFailsLongBandsOnly) {
  Config config;
  config.threads = 0;
  Rig rig(config);
  ASSERT_EQ(rig.Error(), "");
  PageOutput out;
  EXPECT_EQ(rig.Band(0, 16, &out), KOLO_ERR_PARAM);
  EXPECT_EQ(rig.Band(0, 15, &out), KOLO_OK);
}

// The first failing slot in share order is reported with the halftone
// category, on one thread and on several.
TEST(BandWorkers, FailureOfOneWorker) {
  for (int32_t threads : {1, 4}) {
    Config config;
    config.threads = threads;
    Rig rig(config);
    ASSERT_EQ(rig.Error(), "");
    rig.FailAtRow(40, 0x7F100123);
    PageOutput out;
    EXPECT_EQ(rig.Band(0, 64, &out), 0x7F100123u) << threads;
    rig.FailAtRow(-1, 0);
  }
}

}  // namespace
