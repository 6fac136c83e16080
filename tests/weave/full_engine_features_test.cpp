// Page features of the full engine that the resource's logic flags switch
// on: the four-ink selection, per-entry horizontal offsets, column-map
// layers, the tail skip, an ink layout, feed correction, and the
// white-space skip's refusal of zero starts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/weave/full_engine_fixture.h"
#include "tools/resgen/even_weave.h"
#include "weave/mw_full_engine.h"
#include "weave/mw_status.h"

namespace {

using namespace mw_status;
using weave_test::FullRig;
using weave_test::Page;
using weave_test::RandomPage;
using weave_writer::Resource;

const std::vector<uint8_t>& kInks = weave_test::kS4Inks;

Resource WithFlags(int16_t flags) {
  Resource r = weave_writer::S4Weave();
  r.logic[0].logic_flags = {flags};
  return r;
}

std::string Compare(FullRig& rig, const Page& page, const std::vector<uint8_t>& inks) {
  kolo_test::PrintStreamDecoder d = rig.Decoder(page, inks);
  try {
    d.Decode(rig.recorder().stream);
  } catch (const std::exception& e) {
    return e.what();
  }
  for (size_t i = 0; i < inks.size(); ++i)
    if (d.Plane(0, inks[i]) != page.planes[i]) return "ink " + std::to_string(i) + " differs";
  return "";
}

TEST(FullEngineFeatures, FourInkSelectionOrdersTheHeadsCodes) {
  Resource r = WithFlags(0x800);
  r.logic[0].flags_800 = {10, 11, 20, 21, 30, 31, 40, 41};
  FullRig rig(r);
  ASSERT_EQ(rig.StartJob(10, 300, 4), 0);
  // Output codes 0, 2, 3, 1: the head's slots 2, 0, 3 and 1.
  ASSERT_EQ(rig.StartPage({3, 1, 0, 2}), 0);
  const MwHeadTable* h = static_cast<MwWeaveEngine*>(rig.engine())->head;
  EXPECT_EQ(std::vector<uint8_t>(h->block_ink_codes, h->block_ink_codes + 4), (std::vector<uint8_t>{0, 2, 3, 1}));
  EXPECT_EQ(std::vector<uint8_t>(h->flags_800_bytes, h->flags_800_bytes + 8),
            (std::vector<uint8_t>{30, 31, 10, 11, 40, 41, 20, 21}));
  const MwWeaveEngine* e = static_cast<MwWeaveEngine*>(rig.engine());
  EXPECT_EQ(e->ink_mask, 0xFu);
  EXPECT_EQ(e->four_inks->zero_ink, 0);
  // Without block headers the passes go by and send nothing.
  const size_t setup = rig.recorder().stream.size();
  ASSERT_EQ(rig.Draw(RandomPage(1, 4, 10, 300, 2)), 0);
  ASSERT_EQ(MW_EndPage(rig.engine()), 0);
  EXPECT_GT(e->passes_done, 0);
  EXPECT_EQ(rig.recorder().stream.size(), setup);
  rig.EndJob();

  FullRig three(r);
  ASSERT_EQ(three.StartJob(10, 300, 3), 0);
  EXPECT_EQ(three.StartPage({1, 2, 3}), kCoreFourInks);
}

TEST(FullEngineFeatures, HorizontalOffsetEntries) {
  Resource r = WithFlags(0x2000);
  r.logic[0].table_2000_first = 1;
  r.logic[0].table_2000_values = {3, 5};
  // Entry 0 places the phases as without the table; entry 1 100 pixels on.
  r.logic[0].table_2000_phase_values = {0, 1, 100, 101};
  const Page page = RandomPage(2, 4, 10, 300, 2);
  FullRig rig(r);
  ASSERT_EQ(rig.Print(page, kInks), 0);
  kolo_test::PrintStreamDecoder d = rig.Decoder(page, kInks);
  EXPECT_ANY_THROW(d.Decode(rig.recorder().stream));  // entry 1 prints past the page's width
  int32_t near = 0, far = 0;
  for (const std::string& c : d.Commands()) {
    if (c.rfind("$ ", 0) != 0) continue;
    (std::stoi(c.substr(2)) >= 100 ? far : near)++;
  }
  EXPECT_GT(near, 0);
  EXPECT_GT(far, 0);

  r.logic[0].table_2000_phase_values = {0, 1, 0, 1};
  FullRig same(r);
  ASSERT_EQ(same.Print(page, kInks), 0);
  EXPECT_EQ(Compare(same, page, kInks), "");
}

// With the column map every block prints in layers, each every k-th nozzle
// under a code of its own (the resource counts k columns of nozzles per
// block: 64 here).
TEST(FullEngineFeatures, ColumnMapLayers) {
  for (int32_t first : {0, 2}) {
    Resource r = WithFlags(0x200);
    weave_writer::LogicEntry& e = r.logic[0];
    e.column_map_first = static_cast<uint8_t>(first);
    e.column_map_k = 2;
    e.column_map_bytes.clear();
    for (uint8_t code : e.row_ink_codes)
      for (uint8_t layer = 0; layer < 2; ++layer) e.column_map_bytes.push_back(static_cast<uint8_t>(code + 0x10 * layer));
    const Page page = RandomPage(9, 4, 12, 300, 2);
    FullRig rig(r);
    ASSERT_EQ(rig.Print(page, kInks), 0);
    EXPECT_EQ(Compare(rig, page, kInks), "");
    kolo_test::PrintStreamDecoder d = rig.Decoder(page, kInks);
    d.Decode(rig.recorder().stream);
    for (int32_t lines : d.BlockLines()) EXPECT_EQ(lines, 32);
    EXPECT_GT(d.Blocks(), 0);
    EXPECT_EQ(d.DotsSentTwice(), 0);
  }
}

// The tail skip: with instruction 0x2 the ring is the pass logic's band;
// a page whose last lines are white ends on the bottom pattern of slot 3.
TEST(FullEngineFeatures, TheTailSkip) {
  Resource r = WithFlags(0x2);
  r.logic[0].slot_mask = 0x9;
  r.logic[0].pattern_ids = {{1, 1}};
  for (int32_t white_tail : {0, 120}) {
    FullRig rig(r);
    ASSERT_EQ(rig.StartJob(10, 400, 4, 0x2), 0);
    const MwWeaveEngine* e = static_cast<MwWeaveEngine*>(rig.engine());
    EXPECT_EQ(e->head->band_height, 4 * 31 + 1);
    ASSERT_NE(e->tail_skip, nullptr);
    Page page = RandomPage(10, 4, 10, 400, 2, 0, 400, white_tail);
    ASSERT_EQ(rig.StartPage(kInks), 0);
    ASSERT_EQ(rig.Draw(page), 0);
    ASSERT_EQ(MW_EndPage(rig.engine()), 0);
    EXPECT_EQ(e->tail_skip->active, 0) << white_tail;  // its step ran
    EXPECT_EQ(Compare(rig, page, kInks), "") << white_tail;
  }
}

// An ink layout of one ink per row at no offset prints as the rows do
// without one; two planes of a row leave the second plane's column empty.
TEST(FullEngineFeatures, AnInkLayoutOfOneInkPerRow) {
  Resource r = WithFlags(0x40);
  weave_writer::LogicEntry& e = r.logic[0];
  e.layout_first = 2;
  e.layout_codes = e.row_ink_codes;
  e.layout_inks = e.row_ink_codes;
  e.layout_offsets = {0, 0, 0, 0};
  const Page page = RandomPage(12, 4, 10, 300, 2);
  FullRig rig(r);
  ASSERT_EQ(rig.StartJob(10, 300, 4), 0);
  ASSERT_EQ(rig.StartPage(kInks), 0);
  const MwWeaveEngine* engine = static_cast<MwWeaveEngine*>(rig.engine());
  EXPECT_EQ(engine->planes, 2);
  EXPECT_EQ(engine->inks, 4);
  for (int32_t c = 0; c < 4; ++c) {
    EXPECT_EQ(engine->plane_table[c], c);
    EXPECT_EQ(engine->plane_table[4 + c], -1);
  }
  ASSERT_EQ(rig.Draw(page), 0);
  ASSERT_EQ(MW_EndPage(rig.engine()), 0);
  EXPECT_EQ(Compare(rig, page, kInks), "");
  rig.EndJob();
  // An ink the layout does not name.
  r.logic[0].layout_inks[3] = 9;
  FullRig missing(r);
  ASSERT_EQ(missing.StartJob(10, 300, 4), 0);
  EXPECT_EQ(missing.StartPage(kInks), kCoreLayoutInk);
}

// Feed correction sends the feeds in its own unit: in raster lines and
// with no corrections the stream is the plain one.
TEST(FullEngineFeatures, FeedCorrectionInTheStream) {
  const Page page = RandomPage(13, 4, 10, 300, 2);
  FullRig plain(weave_writer::S4Weave());
  ASSERT_EQ(plain.Print(page, kInks), 0);
  Resource r = WithFlags(0x100);
  r.logic[0].table_100_first = 720;
  r.logic[0].table_100_values = {0};
  FullRig same(r);
  ASSERT_EQ(same.Print(page, kInks), 0);
  EXPECT_EQ(same.recorder().stream, plain.recorder().stream);
  EXPECT_EQ(Compare(same, page, kInks), "");
  // In a unit of half a raster line every feed is twice as long.
  r.logic[0].table_100_first = 1440;
  FullRig doubled(r);
  ASSERT_EQ(doubled.Print(page, kInks), 0);
  Page tall = page;  // twice the feed prints below the page
  tall.lines = 3 * page.lines;
  auto moves = [&](FullRig& rig) {
    kolo_test::PrintStreamDecoder d = rig.Decoder(tall, kInks);
    d.Decode(rig.recorder().stream);
    std::vector<int32_t> v;
    for (const std::string& c : d.Commands())
      if (c.rfind("v ", 0) == 0) v.push_back(std::stoi(c.substr(2)));
    return v;
  };
  const std::vector<int32_t> plain_moves = moves(plain), doubled_moves = moves(doubled);
  ASSERT_FALSE(plain_moves.empty());
  ASSERT_EQ(doubled_moves.size(), plain_moves.size());
  for (size_t i = 0; i < plain_moves.size(); ++i) EXPECT_EQ(doubled_moves[i], 2 * plain_moves[i]) << "move " << i;
}

// With the white-space skip on, no zero start is offered.
TEST(FullEngineFeatures, TheWhiteSpaceSkipRefusesZeroStarts) {
  Resource r = WithFlags(0x1);
  FullRig rig(r);
  ASSERT_EQ(rig.StartJob(10, 900, 4), 0);
  MW_ZERO_START z = {};
  EXPECT_EQ(MW_GetValue(rig.engine(), MW_VALUE_ZERO_STARTJOB, &z), kCoreWhiteSkipOn);
  EXPECT_NE(static_cast<MwWeaveEngine*>(rig.engine())->white_skip, nullptr);
}

}  // namespace
