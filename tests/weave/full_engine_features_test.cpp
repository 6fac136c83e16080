// Page features of the full engine that the resource's logic flags switch
// on: the four-ink selection, per-entry horizontal offsets, column-map
// layers, the tail skip, an ink layout, feed correction, and the
// white-space skip's refusal of zero starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/weave/full_engine_fixture.h"
#include "tools/writers/even_weave.h"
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
    if (d.Plane(0, inks[i]) != page.planes[i]) {
      std::string lines;
      auto got = d.Plane(0, inks[i]);
      for (int32_t l = 0; l < page.lines; ++l)
        if (!std::equal(got.begin() + l * page.h_size, got.begin() + (l + 1) * page.h_size, page.planes[i].begin() + l * page.h_size)) lines += " " + std::to_string(l);
      return "ink " + std::to_string(i) + " differs" + lines;
    }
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

namespace {

// The sample's top phase ends on a fixed line (3): a re-plan shifts the
// method starts only, so a start shift of 4 or more puts the top phase's
// start past its end, which the pass count refuses. That is the weave's
// limit, not the planner's: such a weave cannot restart below its top.
TEST(FullEngineFeatures, TheSampleWeaveCannotRestartBelowItsTop) {
  Resource r = weave_writer::S4Weave();
  r.logic[0].slot_mask = 0x5;  // the jump's pattern in slot 2
  r.logic[0].pattern_ids = {{1, 1}};
  FullRig rig(r);
  ASSERT_EQ(rig.StartJob(10, 300, 4), 0);
  ASSERT_EQ(rig.StartPage(kInks), 0);
  MwLogicContext* logic = static_cast<MwWeaveEngine*>(rig.engine())->logic;
  int32_t position = -1;
  for (int32_t shift : {0, 3}) {
    EXPECT_EQ(MwLogicReplan(logic, 2, shift, &position), 0) << shift;
    EXPECT_EQ(position, shift);
  }
  for (int32_t shift : {4, 40}) EXPECT_EQ(MwLogicReplan(logic, 2, shift, &position), kLogicNegativeOffset) << shift;
}

// A weave that may restart anywhere: one pass per line at a pitch of one
// line, no top phase, so every line from the steady start on is printed
// once. With the white-space skip the head passes white lines without
// printing and jumps to the next ink.
Resource RestartableWeave() {
  Resource r = weave_writer::EvenWeave(weave_writer::WeaveShape{1, 1, {32}, {}, {2, 1, 0, 3}, {0, 0, 0, 0}});
  auto& methods = r.patterns[0].methods;
  methods.erase(methods.begin());  // the top phase
  for (auto& m : methods)
    if (m.start > 0) m.start = 0;
  weave_writer::LogicEntry& e = r.logic[0];
  e.logic_flags = {0x1};
  e.slot_range_first = 0;
  e.slot_range_last = 31;
  e.slot_mask = 0x5;  // the jump's pattern in slot 2
  e.pattern_ids = {{1, 1}};
  return r;
}

TEST(FullEngineFeatures, TheWhiteSpaceSkipJumpsToTheNextInk) {
  const std::vector<uint8_t> inks = {2, 1, 0, 3};
  struct Case {
    const char* name;
    int32_t white_from, white_to;  // lines made white
    int32_t gap_every, gap;
  } cases[] = {
      {"no white", 0, 0, 0, 0},
      {"white top", 0, 50, 0, 0},
      {"white top beyond the ring", 0, 300, 0, 0},
      {"gaps shorter than the head", 0, 0, 90, 20},
      {"gaps longer than the head", 0, 7, 120, 70},
      // The jump comes with the page's last line: its passes follow at
      // page end.
      {"a jump in the last round", 512, 540, 0, 0},
  };
  for (const Case& c : cases) {
    Page page = RandomPage(21, 4, 12, 600, 2, 0, c.gap_every, c.gap);
    for (auto& plane : page.planes)
      std::fill(plane.begin() + c.white_from * page.h_size, plane.begin() + c.white_to * page.h_size, 0);
    FullRig rig(RestartableWeave());
    ASSERT_EQ(rig.Print(page, inks), 0) << c.name;
    EXPECT_EQ(Compare(rig, page, inks), "") << c.name;
    kolo_test::PrintStreamDecoder d = rig.Decoder(page, inks);
    d.Decode(rig.recorder().stream);
    EXPECT_EQ(d.DotsSentTwice(), 0) << c.name;
    // The head goes straight to the first ink.
    if (c.white_from == 0 && c.white_to > 0) {
      const auto& commands = d.Commands();
      const auto move = std::find_if(commands.begin(), commands.end(), [](const std::string& s) { return s[0] == 'v'; });
      ASSERT_NE(move, commands.end()) << c.name;
      EXPECT_EQ(*move, "v " + std::to_string(c.white_to)) << c.name;
    }
    EXPECT_EQ(rig.server().Outstanding(), 0) << c.name;
  }
}

}  // namespace

namespace {

// Instruction 0x2 sizes the ring by the pass logic's band, also when the
// resource's ring is too short for one pass (64 lines for a span of 125);
// without it the passes would go out before their lines arrive.
TEST(FullEngineFeatures, InstructionTwoGrowsAShortRing) {
  Resource r = WithFlags(0x2);
  r.logic[0].slot_mask = 0x9;
  r.logic[0].pattern_ids = {{1, 1}};
  r.commands[0].band_height = {64};
  const Page page = RandomPage(22, 4, 10, 400, 2);
  FullRig rig(r);
  ASSERT_EQ(rig.StartJob(10, 400, 4, 0x2), 0);
  const MwWeaveEngine* e = static_cast<MwWeaveEngine*>(rig.engine());
  EXPECT_EQ(e->head->band_height, 4 * 31 + 1);
  ASSERT_EQ(rig.StartPage(kInks), 0);
  ASSERT_EQ(rig.Draw(page), 0);
  ASSERT_EQ(MW_EndPage(rig.engine()), 0);
  EXPECT_EQ(Compare(rig, page, kInks), "");
  rig.EndJob();
  EXPECT_EQ(rig.server().Outstanding(), 0);

  FullRig short_ring(r);
  ASSERT_EQ(short_ring.Print(page, kInks), 0);
  EXPECT_NE(Compare(short_ring, page, kInks), "");
}

}  // namespace

namespace {

// An ink of an ink layout at a nozzle offset s prints on its row's nozzles
// from s on, s x pitch lines below the row's other inks, with the weave's
// nozzle map shifted along: on a weave of 16 nozzles over a head of 32 an
// ink at offset 16 comes back exactly wherever the head reaches it, which
// on this weave is not above 16 x pitch lines. One ink alone at its
// offset, and all four.
TEST(FullEngineFeatures, AnInkLayoutWithNozzleOffsets) {
  for (const std::vector<int16_t>& offsets : {std::vector<int16_t>{0, 16, 0, 0}, std::vector<int16_t>{16, 16, 16, 16}}) {
    Resource r = weave_writer::EvenWeave(weave_writer::WeaveShape{2, 4, {16}, {}, {2, 1, 0, 3}, {0, 0, 0, 0}});
    r.strings_a = {1, 2, 3, 0};
    r.strings_b = {2, 1, 0, 3};
    r.head.block_nozzles = {32};
    weave_writer::LogicEntry& e = r.logic[0];
    e.logic_flags = {0x40};
    e.layout_first = 1;
    e.layout_codes = e.row_ink_codes;
    e.layout_inks = e.row_ink_codes;
    e.layout_offsets = offsets;
    const Page page = RandomPage(12, 4, 10, 300, 2);
    Page reachable = page;
    std::vector<int32_t> top(kInks.size());  // lines above the ink's reach
    for (size_t i = 0; i < kInks.size(); ++i) {
      // Page ink i prints on the row of code strings_b[i].
      const size_t row = std::find(e.row_ink_codes.begin(), e.row_ink_codes.end(), r.strings_b[i]) - e.row_ink_codes.begin();
      top[i] = 4 * offsets[row];
      std::fill(reachable.planes[i].begin(), reachable.planes[i].begin() + top[i] * page.h_size, 0);
    }
    FullRig rig(r);
    ASSERT_EQ(rig.Print(reachable, kInks), 0);
    EXPECT_EQ(Compare(rig, reachable, kInks), "") << offsets[1];
    kolo_test::PrintStreamDecoder d = rig.Decoder(reachable, kInks);
    d.Decode(rig.recorder().stream);
    EXPECT_EQ(d.DotsSentTwice(), 0);
    for (int32_t lines : d.BlockLines()) EXPECT_EQ(lines, 32);

    // The whole page: an ink at an offset misses exactly its top lines.
    FullRig whole(r);
    ASSERT_EQ(whole.Print(page, kInks), 0);
    kolo_test::PrintStreamDecoder w = whole.Decoder(page, kInks);
    w.Decode(whole.recorder().stream);
    for (size_t i = 0; i < kInks.size(); ++i) {
      const std::vector<uint8_t> plane = w.Plane(0, kInks[i]);
      const auto split = static_cast<std::ptrdiff_t>(top[i] * page.h_size);
      EXPECT_TRUE(std::equal(plane.begin() + split, plane.end(), page.planes[i].begin() + split)) << i;
      EXPECT_TRUE(std::all_of(plane.begin(), plane.begin() + split, [](uint8_t b) { return b == 0; })) << i;
    }
  }
}

}  // namespace

namespace {

// The values of the ESC ( K commands in a stream.
std::vector<uint8_t> ModeCommands(const std::vector<uint8_t>& stream) {
  const uint8_t k[6] = {0x1B, 0x28, 0x4B, 0x02, 0x00, 0x00};
  std::vector<uint8_t> values;
  for (auto at = stream.begin(); (at = std::search(at, stream.end(), k, k + 6)) != stream.end(); at += 6)
    if (at + 6 != stream.end()) values.push_back(*(at + 6));
  return values;
}

// The mode switch on a weave that may restart anywhere: where the colour
// inks leave a run of at least the run length (64 lines), the head goes
// over to slot 1 for black alone (ESC ( K 1) at the run's first line, and
// back to slot 0 (ESC ( K 2) before the colour comes again, passing the
// lines between in steps of the slot range. Each page comes back exactly,
// also when the switch period is longer than the pass cycle.
TEST(FullEngineFeatures, TheModeSwitchPrintsABlackRunInItsOwnMode) {
  const std::vector<uint8_t> inks = {2, 1, 0, 3};  // black last, row code 3
  Resource r = RestartableWeave();
  weave_writer::LogicEntry& e = r.logic[0];
  e.logic_flags = {0x400};
  e.slot_mask = 0x3;
  e.pattern_ids = {{1, 1}};
  e.table_400_values = {0, 64, 0};  // lead, end (run length 64), gap
  e.table_400_bytes = {3};
  struct Case {
    const char* name;
    int16_t period;                // the switch period, in passes
    int32_t gap;                   // lines the rows sit higher in ESC ( K 1 mode
    int32_t black_from, black_to;  // lines without colour
    std::vector<int32_t> modes;    // record B's modes, in the order met
    std::vector<uint8_t> commands;
  } cases[] = {
      {"colour throughout", 1, 0, 0, 0, {1}, {}},
      {"a black run shorter than the run length", 1, 0, 200, 250, {1}, {}},
      {"a black run", 1, 0, 200, 400, {1, 2, 3, 4, 1}, {1, 2}},
      {"black to the page end", 1, 0, 200, 600, {1, 2, 3}, {1}},
      // The switch to slot 1 waits for a pass count that is a multiple of
      // the period; the run's first lines must still be in the ring then.
      // On the way back the search and the switch come in one line's
      // round, so mode 4 is never seen between lines.
      {"a black run, period 2", 2, 0, 200, 400, {1, 2, 3, 1}, {1, 2}},
      {"black to the page end, period 2", 2, 0, 200, 600, {1, 2, 3}, {1}},
      {"a black run, period 3", 3, 0, 200, 400, {1, 2, 3, 1}, {1, 2}},
      // The gap lowers the trigger so that the lines the shifted rows
      // print are still in the ring when the switch comes.
      {"a black run, gap 4", 1, 4, 200, 400, {1, 2, 3, 4, 1}, {1, 2}},
      {"a black run, gap 24", 1, 24, 200, 400, {1, 2, 3, 4, 1}, {1, 2}},
      {"black to the page end, gap 8", 1, 8, 200, 600, {1, 2, 3}, {1}},
      {"a black run, period 2, gap 8", 2, 8, 200, 400, {1, 2, 3, 1}, {1, 2}},
      // The way back feeds the steady feed less the gap: here nothing.
      {"a black run, gap of the steady feed", 1, 32, 200, 400, {1, 2, 3, 4, 1}, {1, 2}},
  };
  for (const Case& c : cases) {
    r.logic[0].table_400_period = c.period;
    r.logic[0].table_400_values[2] = c.gap;
    Page page = RandomPage(31, 4, 12, 600, 2, 0);
    for (size_t i = 0; i < 3; ++i)
      std::fill(page.planes[i].begin() + c.black_from * page.h_size, page.planes[i].begin() + c.black_to * page.h_size, 0);
    FullRig rig(r);
    ASSERT_EQ(rig.StartJob(page.h_size, page.lines, 4), 0) << c.name;
    ASSERT_EQ(rig.StartPage(inks), 0) << c.name;
    const MwWeaveEngine* engine = static_cast<MwWeaveEngine*>(rig.engine());
    std::vector<int32_t> modes;
    for (int32_t l = 0; l < page.lines; ++l) {
      if (modes.empty() || modes.back() != engine->mode_switch->mode) modes.push_back(engine->mode_switch->mode);
      Page upto = page;
      upto.lines = l + 1;
      ASSERT_EQ(rig.Draw(upto, 1, l), 0) << c.name;
    }
    ASSERT_EQ(MW_EndPage(rig.engine()), 0) << c.name;
    if (modes.back() != engine->mode_switch->mode) modes.push_back(engine->mode_switch->mode);
    EXPECT_EQ(modes, c.modes) << c.name;
    EXPECT_EQ(ModeCommands(rig.recorder().stream), c.commands) << c.name;
    EXPECT_EQ(Compare(rig, page, inks), "") << c.name;
    kolo_test::PrintStreamDecoder d = rig.Decoder(page, inks);
    d.Decode(rig.recorder().stream);
    EXPECT_EQ(d.DotsSentTwice(), 0) << c.name;
    rig.EndJob();
    EXPECT_EQ(rig.server().Outstanding(), 0) << c.name;
  }
  // A gap beyond the steady feed (32 lines) would have the way back feed
  // the paper backwards: the page is refused.
  r.logic[0].table_400_values[2] = 33;
  FullRig rig(r);
  ASSERT_EQ(rig.StartJob(12, 600, 4), 0);
  EXPECT_EQ(rig.StartPage(inks), kCoreReplanBackwards);
  rig.EndJob();
  EXPECT_EQ(rig.server().Outstanding(), 0);
}

}  // namespace
