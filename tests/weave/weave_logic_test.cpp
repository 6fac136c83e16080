// The pass logic: blocks and their joints, the page's inks and offsets,
// planning of small patterns and the nozzle states of their passes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/weave/weave_logic_fixture.h"
#include "tools/writers/even_weave.h"
#include "weave/mw_logic.h"
#include "weave/mw_status.h"

namespace {

using namespace mw_status;
using weave_writer::Method;
using weave_writer::Resource;

const std::vector<uint8_t> kS4Rows = {2, 1, 0, 3};

// One steady method of four steps of 15 lines over nozzles 0-60 (pitch 1),
// with cycle A of one element.
Resource SteadyOnly() {
  Resource r = weave_writer::S4Weave();
  weave_writer::Pattern& p = r.patterns[0];
  Method m;
  m.code = 1;
  m.start = 0;
  m.end = 0;
  m.feed = {15, 15, 15, 15};
  m.ranges.assign(4, {0, 60});
  m.mask = {1};
  m.mask2 = {1};
  p.methods = {m};
  p.nozzle_pitch = 1;
  p.a = {{60}, {0}, {0}, {0}};
  r.head.block_nozzles = {60};
  return r;
}

TEST(PassLogic, BlocksAndTheirJoints) {
  Resource two = weave_writer::S4Weave();
  two.head.block_nozzles = {180, 180};
  two.head.block_overlap = {8};
  two.logic[0].further_block_codes = kS4Rows;
  two.logic[0].block_bytes = {1, 1};
  weave_test::LogicRig rig(two);
  ASSERT_EQ(rig.status(), 0);
  const MwNozzleMap& map = rig.logic()->map;
  ASSERT_NE(map.block_start, nullptr);
  EXPECT_EQ(map.block_start[0], 0);
  EXPECT_EQ(map.block_start[1], 172);
  EXPECT_EQ(map.overlap_ranges[0].first, 172);
  EXPECT_EQ(map.overlap_ranges[0].end, 180);
  ASSERT_NE(map.overlap_buffers[0], nullptr);
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(map.overlap_buffers[0][i], 0);

  weave_test::LogicRig one(weave_writer::S4Weave());
  ASSERT_EQ(one.status(), 0);
  EXPECT_EQ(one.logic()->map.block_start, nullptr);
  EXPECT_EQ(one.logic()->map.overlap_buffers, nullptr);
  ASSERT_EQ(one.StartPage(1000, kS4Rows), 0);
  ASSERT_EQ(MwLogicFirstPass(one.logic()), 0);
  MwBlockWindow* w = nullptr;
  MwLogicGetBlockWindow(one.logic(), 0, 0, &w);
  EXPECT_EQ(w->prev_overlap_buffer, nullptr);
  EXPECT_EQ(w->next_overlap_buffer, nullptr);
  EXPECT_EQ(w->prev_overlap_end - w->prev_overlap_first, 0);
  EXPECT_EQ(w->next_overlap_end - w->next_overlap_first, 0);
  EXPECT_EQ(w->block_nozzle_count, 32);
}

// Group 1's steady method spans every nozzle; only those of the joint have
// a place in its rule buffer.
TEST(PassLogic, OverlapRulesStayInsideTheJoint) {
  Resource r = weave_writer::EvenWeave({2, 4, {20, 20}, {8}, kS4Rows, {0, 0, 0, 0}});
  for (Method& m : r.patterns[0].methods) {
    if (m.code != 36) continue;
    m.ranges.assign(4, {0, 32});
    m.rule_index.assign(4, 7);
  }
  weave_test::LogicRig rig(r);
  ASSERT_EQ(rig.StartPage(1000, kS4Rows), 0);
  MwLogicContext* l = rig.logic();
  l->pass_index = l->plan.phase_length[0] + 1;  // a steady pass
  ASSERT_EQ(MwLogicFirstPass(l), 0);
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(l->map.overlap_buffers[0][i], 7) << i;
  MwBlockWindow* w = nullptr;
  MwLogicGetBlockWindow(l, 1, 0, &w);
  EXPECT_EQ(w->prev_overlap_first, -12);  // the record's range, from block 1's start
  EXPECT_EQ(w->prev_overlap_buffer, l->map.overlap_buffers[0]);
}

TEST(PassLogic, TheInksOfAPage) {
  Resource r = weave_writer::S4Weave();
  r.logic[0].row_ink_codes = {1, 2, 3, 4, 5};
  r.logic[0].row_offset = {0, -8, -8, 1, -3};
  r.head.row_weight = {10, 5, 10, 10, 10};
  weave_test::LogicRig rig(r);
  ASSERT_EQ(rig.status(), 0);
  MwLogicContext* l = rig.logic();
  int32_t offset = 0;
  EXPECT_EQ(MwLogicSetInks(l, 1000, 2, std::vector<uint8_t>{1, 9}.data(), nullptr, &offset), kLogicUnknownInk);
  const std::vector<uint8_t> inks = {1, 2, 3, 4, 5};
  ASSERT_EQ(MwLogicSetInks(l, 1000, 5, inks.data(), nullptr, &offset), 0);
  // Offsets are -row_offset, counted from the largest (8).
  EXPECT_EQ(std::vector<int16_t>(l->ink_offset, l->ink_offset + 5), (std::vector<int16_t>{-8, 0, 0, -9, -5}));
  EXPECT_EQ(l->max_offset_ink, 1);
  EXPECT_EQ(l->min_offset_ink, 3);
  EXPECT_EQ(l->top_input_ink, 1);
  EXPECT_EQ(l->bottom_input_ink, 3);
  // Dense ranks of the offsets above -1; the others rank 0.
  EXPECT_EQ(std::vector<int16_t>(l->ink_rank, l->ink_rank + 5), (std::vector<int16_t>{0, 0, 0, 1, 0}));
  EXPECT_EQ(MwLogicBandHeight(l), 4 * 31 + 8 - (-1) + 1);

  // Row correction: with equal weights nothing moves; a row of half the
  // weight moves by ((10 - 5) * 100 * 10 / 10) * 720 / 25400 + 5, tenths.
  Resource corrected = r;
  corrected.logic[0].logic_flags = {0x1000};
  corrected.head.row_weight = {10, 10, 10, 10, 10};
  weave_test::LogicRig same(corrected, -100);
  ASSERT_EQ(MwLogicSetInks(same.logic(), 1000, 5, inks.data(), nullptr, &offset), 0);
  EXPECT_EQ(std::vector<int16_t>(same.logic()->ink_offset, same.logic()->ink_offset + 5),
            (std::vector<int16_t>{-8, 0, 0, -9, -5}));
  corrected.head.row_weight = {10, 5, 10, 10, 10};
  weave_test::LogicRig tilted(corrected, 100);
  ASSERT_EQ(MwLogicSetInks(tilted.logic(), 1000, 5, inks.data(), nullptr, &offset), 0);
  EXPECT_EQ(std::vector<int16_t>(tilted.logic()->ink_offset, tilted.logic()->ink_offset + 5),
            (std::vector<int16_t>{-9, 0, -1, -10, -6}));
}

TEST(PassLogic, AnInkTheLayoutDoesNotName) {
  Resource r = weave_writer::S4Weave();
  weave_writer::LogicEntry& e = r.logic[0];
  e.logic_flags = {0x40};
  e.layout_codes = {2, 1};
  e.layout_inks = {20, 21};
  e.layout_offsets = {0, 3};
  weave_test::LogicRig rig(r);
  ASSERT_EQ(rig.status(), 0);
  int32_t offset = 0;
  EXPECT_EQ(MwLogicSetInks(rig.logic(), 1000, 2, std::vector<uint8_t>{21, 22}.data(), nullptr, &offset),
            kLogicUnknownInk);
  ASSERT_EQ(MwLogicSetInks(rig.logic(), 1000, 2, std::vector<uint8_t>{21, 20}.data(), nullptr, &offset), 0);
  EXPECT_EQ(rig.logic()->input_ink_shift[0], 3);
  EXPECT_EQ(rig.logic()->input_ink_index[1], 1);
  uint8_t codes[4] = {};
  EXPECT_EQ(MwLogicGetInkCodes(rig.logic(), codes, 4), 2);
  EXPECT_EQ(codes[1], 21);
}

TEST(PassPlanning, SmallPatterns) {
  weave_test::LogicRig steady(SteadyOnly());
  ASSERT_EQ(steady.StartPage(1000, kS4Rows), 0);
  const MwPassPlan& plan = steady.logic()->plan;
  // From line 0 to the page's last line, method_end 0.
  EXPECT_EQ(plan.methods[0].method_end, 999);
  EXPECT_EQ(std::vector<int32_t>(plan.phase_length, plan.phase_length + 6),
            (std::vector<int32_t>{0, 0, 67, 0, 0, 0}));
  for (int32_t pass = 0; pass < 3; ++pass) {
    steady.logic()->pass_index = pass;
    ASSERT_EQ(MwLogicFirstPass(steady.logic()), 0);
    EXPECT_EQ(steady.logic()->map.position, 15 * pass);
    for (int32_t n = 0; n < 60; ++n) ASSERT_EQ(steady.logic()->map.nozzle_state[n], kMwNozzleFull);
  }

  Resource empty_cycle = SteadyOnly();
  empty_cycle.patterns[0].a = {};
  weave_test::LogicRig no_cycle(empty_cycle);
  EXPECT_EQ(no_cycle.StartPage(1000, kS4Rows), kLogicEmptyCycle);
  empty_cycle.patterns[0].a = {{0}, {0}, {0}, {0}};
  weave_test::LogicRig zero_cycle(empty_cycle);
  EXPECT_EQ(zero_cycle.StartPage(1000, kS4Rows), kLogicEmptyCycle);

  Resource backwards = SteadyOnly();
  backwards.patterns[0].methods[0].start = 50;
  backwards.patterns[0].methods[0].end = 40;
  weave_test::LogicRig before(backwards);
  EXPECT_EQ(before.StartPage(1000, kS4Rows), kLogicNegativeOffset);

  // Of two steady methods the later one leads.
  Resource twice = SteadyOnly();
  twice.patterns[0].methods.push_back(twice.patterns[0].methods[0]);
  twice.patterns[0].methods[1].feed = {30, 30, 30, 30};
  weave_test::LogicRig later(twice);
  ASSERT_EQ(later.StartPage(1000, kS4Rows), 0);
  EXPECT_EQ(later.logic()->plan.steady, &later.logic()->plan.methods[1]);
  EXPECT_EQ(later.logic()->plan.phase_length[2], 34);
}

TEST(NozzleAssignment, TheLaterMethodWins) {
  Resource r = SteadyOnly();
  Method ramp = r.patterns[0].methods[0];
  ramp.code = 4;
  ramp.ranges.assign(4, {10, 20});
  r.patterns[0].methods.push_back(ramp);
  weave_test::LogicRig rig(r);
  ASSERT_EQ(rig.StartPage(1000, kS4Rows), 0);
  ASSERT_EQ(MwLogicFirstPass(rig.logic()), 0);
  const MwNozzleMap& map = rig.logic()->map;
  EXPECT_EQ(map.nozzle_state[9], kMwNozzleFull);
  EXPECT_EQ(map.nozzle_state[10], kMwNozzleRampOut);
  EXPECT_EQ(map.nozzle_step[12], 2);
  EXPECT_EQ(map.nozzle_state[19], kMwNozzleRampOut);
  EXPECT_EQ(map.nozzle_state[20], kMwNozzleFull);
  EXPECT_EQ(map.block_pass_count[0], 10);
}

TEST(NozzleAssignment, PassesBeyondThePlanAndEmptySlots) {
  weave_test::LogicRig rig(weave_writer::S4Weave());
  int32_t position = -1;
  ASSERT_EQ(rig.StartPage(1000, kS4Rows, &position), 0);
  EXPECT_EQ(position, 0);
  MwLogicContext* l = rig.logic();
  int32_t total = 0;
  for (int32_t n : l->plan.phase_length) total += n;
  l->pass_index = total - 1;
  int32_t end = 0;
  ASSERT_EQ(MwLogicNextPass(l, &position, &end), 0);
  EXPECT_EQ(end, 1);
  const MwNozzleMap before = l->map;
  ASSERT_EQ(MwLogicNextPass(l, &position, &end), 0);
  EXPECT_EQ(end, 1);
  EXPECT_EQ(l->map.position, before.position);
  EXPECT_EQ(MwLogicFirstPass(l), kLogicMapFirstPass);

  MwLogicReleasePlan(l);
  EXPECT_EQ(MwLogicStartPage(l, 1, &position), kLogicEmptySlot);
  EXPECT_EQ(MwLogicReplan(l, 2, 0, &position), kLogicEmptySlot);
}

// Passes outside the steady phase fold onto steady passes; one whose real
// position is off the folded pass's nozzle grid has no map.
TEST(NozzleAssignment, TheCyclicFold) {
  Resource r = weave_writer::S4Weave();
  r.patterns[0].flags |= 0x100;
  weave_test::LogicRig rig(r);
  ASSERT_EQ(rig.StartPage(1000, kS4Rows), 0);
  MwLogicContext* l = rig.logic();
  // The end phase: the steady passes still needed after line 998.
  EXPECT_EQ(l->plan.phase_length[5], 1);
  // Top pass 0 (line 0) folds onto steady pass -8 (line 4 - 128): 31
  // nozzles on.
  ASSERT_EQ(MwLogicFirstPass(l), 0);
  EXPECT_EQ(l->map.position, 0);
  EXPECT_EQ(l->map.nozzle_shift, -31);
  // Top pass 2 (line 1) folds onto steady pass -6 (line 4 - 128 + 34).
  l->pass_index = 2;
  EXPECT_EQ(MwLogicFirstPass(l), kLogicMapFirstPass);
}

// A group without a block (one block, a steady method of group 2) sets a
// record of its own and no block's.
TEST(NozzleAssignment, AGroupWithoutABlock) {
  Resource r = weave_writer::S4Weave();
  r.patterns[0].methods.push_back(r.patterns[0].methods[1]);
  r.patterns[0].methods.back().code = 41;
  r.patterns[0].methods.back().mask = {7};
  weave_test::LogicRig rig(r);
  ASSERT_EQ(rig.StartPage(1000, kS4Rows), 0);
  MwLogicContext* l = rig.logic();
  l->pass_index = l->plan.phase_length[0];
  ASSERT_EQ(MwLogicFirstPass(l), 0);
  EXPECT_EQ(l->map.block_masks[0].mask, 1);
  EXPECT_EQ(l->map.block_masks[1].mask, 7);
}

// An end phase of more passes than any walk visits gets no tables.
TEST(PassPlanning, AnEndPhaseTooLongToPlan) {
  Resource r = weave_writer::S4Weave();
  for (Method& m : r.patterns[0].methods) {
    if (m.code == 1) m.end = -100001;
    if (m.code != 2) continue;
    m.start = -100000;
    m.feed = {1};
    m.ranges = {{0, 32}};
    m.mask = {1};
    m.rule_index = {0};
  }
  weave_test::LogicRig rig(r);
  EXPECT_EQ(rig.StartPage(400000, kS4Rows), kLogicNoPlanList);
}

TEST(PassLogic, TheSampleWeavesPageEnd) {
  weave_test::LogicRig rig(weave_writer::S4Weave());
  ASSERT_EQ(rig.StartPage(1000, kS4Rows), 0);
  MwLogicContext* l = rig.logic();
  // The end phase begins on the steady grid within the last cycle: 4 +
  // 64 * 15 + 17 + 17.
  const int32_t* ph = l->plan.phase_length;
  EXPECT_EQ(ph[0], 8);
  EXPECT_EQ(l->plan.phase_start[4], 998);
  int32_t present = 0, at = 0;
  ASSERT_EQ(MwLogicBottomStart(l, &at, &present), 0);
  EXPECT_EQ(present, 1);
  int32_t first = 0, remaining = 0;
  ASSERT_EQ(MwLogicPageEnd(l, &first, &remaining), 0);
  EXPECT_EQ(l->end_position, 1000 - 32768);  // no trailing length, no slot-3 pattern
  EXPECT_EQ(MwLogicLastLine(l) <= 999, true);
  MwFeedTable* table = nullptr;
  ASSERT_EQ(MwLogicGetFeedTable(l, &table), 0);
  ASSERT_EQ(table->segment_count, 3);
  EXPECT_EQ(table->segments[0].kind, 1);
  EXPECT_EQ(table->segments[1].kind, 3);
  EXPECT_EQ(table->segments[1].feeds[0], 17);
  EXPECT_EQ(table->segments[1].feeds[3], 13);
  EXPECT_EQ(table->segments[2].kind, 6);
  EXPECT_EQ(table->marker, 6);
  EXPECT_EQ(table->marker_feed, 17);
}

}  // namespace
