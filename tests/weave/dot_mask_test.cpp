// The dot masks: the tables the full engine builds from the output rules
// at job start (rule words, pattern masks, default rotation lists, the
// refusals of rules that would index past the resource's lists), the
// choice of a nozzle line's masks, and the two kernels.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/weave/full_engine_fixture.h"
#include "tools/writers/even_weave.h"
#include "weave/mw_full_engine.h"
#include "weave/mw_status.h"

namespace {

using namespace mw_status;
using weave_writer::OutputRule;
using weave_writer::Resource;

MwWeaveEngine* Engine(weave_test::FullRig& rig) { return static_cast<MwWeaveEngine*>(rig.engine()); }

// Marks every list the head holds as present.
Resource Listed(Resource r) {
  // Sets the flag bits from what is filled in, so a case only has to fill a list. Bits are added
  // and never cleared, so this runs after the last change to the head.
  weave_writer::Head& h = r.head;
  const std::pair<bool, uint16_t> lists[] = {
      {!h.list_1.empty(), 0x1},     {!h.list_2.empty(), 0x2},    {!h.list_4.empty(), 0x4},
      {!h.bytes_8.empty(), 0x8},    {!h.bytes_10.empty(), 0x10}, {!h.bytes_20.empty(), 0x20},
      {!h.bytes_40.empty(), 0x40},  {!h.tables_100.empty(), 0x100}, {!h.tables_200.empty(), 0x200}};
  for (const auto& [present, bit] : lists)
    if (present) h.flags |= bit;
  return r;
}

Resource WithRule(const OutputRule& rule) {
  Resource r = weave_writer::S4Weave();
  r.logic[0].rules = {rule};
  return r;
}

// The count is given apart from the values, because a rule may state its steps without listing any
// values, as Rule(0x4, 2) does.
OutputRule Rule(uint16_t flags, int16_t count, std::vector<int16_t> values = {}) {
  OutputRule rule;
  rule.flags = flags;
  rule.count = count;
  rule.values = std::move(values);
  return rule;
}

std::vector<uint8_t> Items(const MwCounted<uint8_t>& list) { return {list.items, list.items + list.count}; }

TEST(DotMaskTables, RuleWordsOfTheSample) {
  weave_test::FullRig rig(weave_writer::S4Weave());
  ASSERT_EQ(rig.StartJob(10, 200, 4), 0);
  const MwMaskState& m = Engine(rig)->mask;
  ASSERT_EQ(m.rule_word_count, 1);
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(m.words_a[i], 0x55555555u);
    EXPECT_EQ(m.words_b[i], 0xAAAAAAAAu);
  }
  // The copy has 16 bits, so ~0x55 is 0xFFAA there; without the cast the comparison would be with
  // a negative int.
  EXPECT_EQ(*m.rule_word_copy, static_cast<uint16_t>(~0x55));
  // A shift of one 1-bit pixel with one phase turns the word over.
  Resource one = weave_writer::S4Weave();
  one.logic[0].bits_per_pixel = 1;
  one.logic[0].entry_word_8 = 1;
  weave_test::FullRig shifted(one);
  ASSERT_EQ(shifted.StartJob(10, 200, 4), 0);
  ASSERT_EQ(shifted.StartPage({1, 2, 3, 0}, 1), 0);
  // 01010101 moved by one bit is 10101010, 0xAA, so the two sides trade places. With 2-bit pixels
  // a shift of one pixel would move two bits and change nothing.
  EXPECT_EQ(Engine(shifted)->mask.words_a[0], 0xAAAAAAAAu);
  EXPECT_EQ(Engine(shifted)->mask.words_b[0], 0x55555555u);
  shifted.EndJob();
  rig.EndJob();
}

TEST(DotMaskTables, DefaultRotationLists) {
  OutputRule rule = Rule(0x4 | 0x8000, 3);
  Resource r = WithRule(rule);
  // The cast is needed because 0x9ABCDEF0 does not fit int32_t and a braced list refuses
  // narrowing. The two words make one 64-bit pattern for the 0x4 rule.
  r.head.list_2 = {0x12345678, static_cast<int32_t>(0x9ABCDEF0)};
  r.logic[0].rules.push_back(Rule(0x8, 2));
  r.head.list_4 = {1, 2};
  r.logic[0].output_order_count = 2;
  r.logic[0].output_order = {0, 1};
  for (weave_writer::Method& m : r.patterns[0].methods)
    for (size_t i = 0; i < m.rule_index.size(); ++i) m.rule_index[i] = static_cast<int16_t>(i % 2);
  weave_test::FullRig rig(Listed(r));
  ASSERT_EQ(rig.StartJob(10, 200, 4), 0);
  const MwHeadTable* h = Engine(rig)->head;
  const std::vector<uint8_t> b8 = Items(h->head_bytes_8), b10 = Items(h->head_bytes_10), b40 = Items(h->head_bytes_40);
  // 63 entries that include each of 1 to 63, as the loop below checks, leave no room for a repeat
  // or for 0, a rotation that changes nothing.
  ASSERT_EQ(b8.size(), 63u);
  EXPECT_EQ(std::vector<uint8_t>(b8.begin(), b8.begin() + 10), (std::vector<uint8_t>{58, 57, 44, 3, 46, 29, 7, 34, 1, 20}));
  ASSERT_EQ(b10.size(), 31u);
  // Entry for entry these ten are the ones above modulo 32: 58 gives 26, 44 gives 12, 34 gives 2.
  // The ten of head_bytes_40 keep the same order with a 0 put in after the 29.
  EXPECT_EQ(std::vector<uint8_t>(b10.begin(), b10.begin() + 10), (std::vector<uint8_t>{26, 25, 12, 3, 14, 29, 7, 2, 1, 20}));
  ASSERT_EQ(b40.size(), 32u);
  EXPECT_EQ(std::vector<uint8_t>(b40.begin(), b40.begin() + 10), (std::vector<uint8_t>{26, 25, 12, 3, 14, 29, 0, 7, 2, 1}));
  for (const auto& [list, m, zero] : {std::tuple{b8, 64, false}, {b10, 32, false}, {b40, 32, true}}) {
    std::vector<bool> seen(m, false);
    for (uint8_t v : list) seen.at(v) = true;
    for (int32_t v = zero ? 0 : 1; v < m; ++v) EXPECT_TRUE(seen[v]) << v << " of " << m;
  }
  // The 0x4 rule's masks: three rows of 64 bytes, B the complement of A.
  const MwMaskEntry& E = Engine(rig)->mask.entries[0];
  EXPECT_EQ(E.rows, 3);
  EXPECT_EQ(E.period, 64);
  for (int32_t i = 0; i < 3 * 64; ++i) EXPECT_EQ(E.mask_b[i], static_cast<uint8_t>(~E.mask_a[i]));
  rig.EndJob();
}

TEST(DotMaskTables, ARotationSequenceThatReturnsAtOnceHasItsListsLengthInRows) {
  Resource r = WithRule(Rule(0x4, 5));
  r.head.list_2 = {1, 0};
  r.head.bytes_8 = {32, 32};  // sum 64: back at the start after both
  weave_test::FullRig rig(Listed(r));
  ASSERT_EQ(rig.StartJob(10, 200, 4), 0);
  // The rule asks for 5 steps, but the rotations 32 and 32 are a full turn of 64 bits and end
  // where they began, so more than 2 rows would only repeat.
  EXPECT_EQ(Engine(rig)->mask.entries[0].rows, 2);
  // Slot 0 of row 0 holds the pattern after one rotation by 32 bits.
  const uint8_t* row = Engine(rig)->mask.entries[0].mask_a;
  // The pattern's words 1 and 0 are the bytes 0 0 0 1 0 0 0 0, high byte first; turned by 32 bits,
  // the 1 moves from byte 3 to byte 7.
  EXPECT_EQ(std::vector<uint8_t>(row, row + 8), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 1}));
  rig.EndJob();
}

// What a rule asks that the resource cannot give is refused at job start.
TEST(DotMaskTables, RefusedRules) {
  // The cases with status 0 are close neighbours of refused ones and mark the limit from the
  // allowed side.
  struct Case {
    const char* name;
    std::function<void(Resource&)> change;
    int32_t status;
  };
  auto matrix200 = [](Resource& r, int16_t columns) {
    r.head.tables_200 = {{2, columns, std::vector<uint8_t>(2 * columns, 0x5A)}};
  };
  const std::vector<Case> cases = {
      {"rule word with two values", [](Resource& r) { r.logic[0].rules = {Rule(0x10, 2, {0x55, 0x33})}; },
       kCoreRuleWordCount},
      {"output order past the rules", [](Resource& r) { r.logic[0].output_order = {3}; }, kCoreBadMaskRule},
      {"0x200 with 3 steps over 4 columns",
       [&](Resource& r) {
         // Each step needs one column for side A and one for side B, so 3 steps need 6 columns and
         // this matrix has 4. The 2 steps of the next case need exactly 4.
         OutputRule rule = Rule(0x200, 3);
         rule.ext3 = {8, 0};
         r.logic[0].rules = {rule};
         matrix200(r, 4);
       },
       kCoreBadMaskRule},
      {"0x200 with 2 steps over 4 columns",
       [&](Resource& r) {
         OutputRule rule = Rule(0x200, 2);
         rule.ext3 = {8, 0};
         r.logic[0].rules = {rule};
         matrix200(r, 4);
       },
       0},
      {"0x200 matrix missing",
       [&](Resource& r) {
         OutputRule rule = Rule(0x200, 2);
         // The second value picks the matrix: this asks for matrix 1 and only matrix 0 is there.
         rule.ext3 = {8, 1};
         r.logic[0].rules = {rule};
         matrix200(r, 4);
       },
       kCoreBadMaskRule},
      {"0x200 period 0",
       [&](Resource& r) {
         OutputRule rule = Rule(0x200, 2);
         rule.ext3 = {0, 0};
         r.logic[0].rules = {rule};
         matrix200(r, 4);
       },
       kCoreBadMaskRule},
      {"0x1 pattern past head_list_1",
       [](Resource& r) {
         // A pattern takes two words, so the four of list_1 hold patterns 0 and 1, and 2 is one
         // too far.
         r.logic[0].rules = {Rule(0x1, 2, {0, 2})};
         r.head.list_1 = {1, 2, 3, 4};
         r.head.bytes_20 = {0};
       },
       kCoreBadMaskRule},
      {"0x1 patterns inside head_list_1",
       [](Resource& r) {
         r.logic[0].rules = {Rule(0x1, 2, {0, 1})};
         r.head.list_1 = {1, 2, 3, 4};
         r.head.bytes_20 = {0, 3};
       },
       0},
      {"0x1 without head_bytes_20",
       [](Resource& r) {
         r.logic[0].rules = {Rule(0x1, 1, {0})};
         r.head.list_1 = {1, 2};
       },
       kCoreBadMaskRule},
      {"0x1 spread below the list",
       [](Resource& r) {
         OutputRule rule = Rule(0x1 | 0x4000, 2);
         rule.ext6 = {0, 5, 9};  // spread values 7 and 9: patterns 6 and 8 of 6
         r.logic[0].rules = {rule};
         // Twelve words make six patterns, 0 to 5. The spread values count from 1, so 7 asks for
         // pattern 6, already past the end.
         r.head.list_1 = std::vector<int32_t>(12, 7);
         r.head.bytes_20 = {0};
       },
       kCoreBadMaskRule},
      {"0x40 spread without its range",
       [](Resource& r) {
         // 0x240 is 0x200 and 0x40 in one rule. Both kinds of matrix are supplied below, so a
         // missing matrix is not what gets it refused.
         OutputRule rule = Rule(0x240, 1);
         rule.ext4 = {8, 0};
         rule.ext3 = {8, 0};
         r.logic[0].rules = {rule};
         r.head.tables_100 = {{4, 2, std::vector<uint8_t>(8, 9)}};
         r.head.tables_200 = {{2, 4, std::vector<uint8_t>(8, 9)}};
       },
       kCoreBadMaskRule},
      {"0x4 without head_list_2", [](Resource& r) { r.logic[0].rules = {Rule(0x4, 2)}; }, kCoreBadMaskRule},
      {"0x8 with half a pattern",
       [](Resource& r) {
         r.logic[0].rules = {Rule(0x8, 2)};
         r.head.list_4 = {1};
       },
       kCoreBadMaskRule},
      {"0x40 matrix missing",
       [](Resource& r) {
         OutputRule rule = Rule(0x40, 1, {100});
         rule.ext4 = {8, 0x0001};
         r.logic[0].rules = {rule};
         r.head.tables_100 = {{4, 2, std::vector<uint8_t>(8, 9)}};
       },
       kCoreBadMaskRule},
      {"0x40 spread over its matrix",
       [](Resource& r) {
         OutputRule rule = Rule(0x4040, 3);
         rule.ext4 = {8, 0x0100};
         rule.ext6 = {0, 1, 200};
         r.logic[0].rules = {rule};
         r.head.tables_100 = {{4, 2, std::vector<uint8_t>(8, 9)}};
       },
       0},
      {"0x40 period 0",
       [](Resource& r) {
         OutputRule rule = Rule(0x40, 1, {100});
         rule.ext4 = {0, 0};
         r.logic[0].rules = {rule};
         r.head.tables_100 = {{4, 2, std::vector<uint8_t>(8, 9)}};
       },
       kCoreBadMaskRule},
  };
  for (const Case& c : cases) {
    // Each case changes a fresh sample, and Listed runs after the change so that the flags match
    // the case's lists.
    Resource r = weave_writer::S4Weave();
    c.change(r);
    weave_test::FullRig rig(Listed(r));
    EXPECT_EQ(rig.StartJob(10, 200, 4), c.status) << c.name;
    // A rule that builds also prints.
    if (c.status == 0) {
      // Drawing makes the engine use the tables it built, so a rule that was accepted with a bad
      // index could show up here.
      EXPECT_EQ(rig.StartPage({1, 2, 3, 0}), 0) << c.name;
      EXPECT_EQ(rig.Draw(weave_test::RandomPage(5, 4, 10, 200, 2)), 0) << c.name;
      EXPECT_EQ(MW_EndPage(rig.engine()), 0) << c.name;
    }
    rig.EndJob();
    // Checked for refused starts too: whatever was taken before the refusal has to be given back.
    EXPECT_EQ(rig.server().Outstanding(), 0) << c.name;
  }
}

// An odd period of 2-bit columns writes its rows' bytes and no more.
TEST(DotMaskTables, ColumnCopyRowsOfAnOddPeriod) {
  for (int16_t bits : {1, 2}) {
    OutputRule rule = Rule(0x200, 2);
    rule.ext3 = {5, 0};
    Resource r = WithRule(rule);
    r.logic[0].bits_per_pixel = bits;
    // Columns 0 and 1 (A of steps 0, 1), 2 and 3 (their B): one byte each.
    r.head.tables_200 = {{1, 4, {0x80, 0x01, 0xF0, 0x0F}}};
    weave_test::FullRig rig(Listed(r));
    ASSERT_EQ(rig.StartJob(10, 200, 4), 0);
    const MwMaskEntry& E = Engine(rig)->mask.entries[0];
    ASSERT_EQ(E.period, 5);
    const std::vector<uint8_t> a(E.mask_a, E.mask_a + 10), b(E.mask_b, E.mask_b + 10);
    if (bits == 1) {
      EXPECT_EQ(a, (std::vector<uint8_t>{0x80, 0x80, 0x80, 0x80, 0x80, 1, 1, 1, 1, 1}));
      EXPECT_EQ(b, (std::vector<uint8_t>{0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F}));
    } else {
      // At 2 bits per pixel each bit of the column is doubled: 0x80 becomes C0 00 and 0x01 becomes
      // 00 03. A row of five bytes holds two and a half such pairs, so row 0 ends on C0 and row 1
      // starts afresh with 00.
      EXPECT_EQ(a, (std::vector<uint8_t>{0xC0, 0, 0xC0, 0, 0xC0, 0, 0x03, 0, 0x03, 0}));
      EXPECT_EQ(b, (std::vector<uint8_t>{0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0}));
    }
    rig.EndJob();
  }
}

// ---------------------------------------------------------------------------
// The kernels

TEST(DotMaskKernels, EveryPeriodAndPhaseGivesTheFormulasBytes) {
  std::vector<uint8_t> first(64), second(64), src(70);
  for (size_t i = 0; i < 64; ++i) {
    // Odd multipliers make the 64 bytes of each mask all different, so a kernel that starts at a
    // wrong offset is likely to show.
    first[i] = static_cast<uint8_t>(i * 37 + 11);
    second[i] = static_cast<uint8_t>(i * 91 + 5);
  }
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(0xFF - i);
  for (int32_t period : {1, 2, 3, 4, 5, 7, 8, 12, 13, 64}) {
    for (int32_t phase = 0; phase < period; ++phase) {
      // 70 is longer than the longest period, so each period wraps at least once, and a length of
      // 0 must write nothing.
      for (int32_t n : {0, 1, 3, 6, 9, 70}) {
        for (int32_t second_period : {4, 6, 64}) {
          const int32_t second_phase = (phase * 3 + 1) % second_period;
          MwMaskSettings m = {first.data(), second.data(), period, second_period, static_cast<int16_t>(phase),
                              static_cast<int16_t>(second_phase)};
          // The one byte past n holds 0xEE and must survive, which catches a kernel that writes in
          // wider steps than the length allows.
          std::vector<uint8_t> single(n + 1, 0xEE), twice(n + 1, 0xEE);
          MwMaskKernelSingle(src.data(), n, &m, single.data());
          MwMaskKernelDouble(src.data(), n, &m, twice.data());
          for (int32_t i = 0; i < n; ++i) {
            const uint8_t a = first[(phase + i) % period], b = second[(second_phase + i) % second_period];
            ASSERT_EQ(single[i], src[i] & a) << period << "/" << phase << " byte " << i;
            ASSERT_EQ(twice[i], src[i] & a & b) << period << "/" << phase << " and " << second_period << " byte " << i;
          }
          EXPECT_EQ(single[n], 0xEE);
          EXPECT_EQ(twice[n], 0xEE);
        }
      }
    }
  }
  // Phase 62 of a 64-byte row: bytes 62, 63, 0, 1, 2, 3.
  std::vector<uint8_t> row(64);
  for (int32_t i = 0; i < 64; ++i) row[i] = static_cast<uint8_t>(i);
  const std::vector<uint8_t> ones(6, 0xFF);
  MwMaskSettings m = {row.data(), nullptr, 64, 0, 62, 0};
  std::vector<uint8_t> out(6);
  MwMaskKernelSingle(ones.data(), 6, &m, out.data());
  EXPECT_EQ(out, (std::vector<uint8_t>{62, 63, 0, 1, 2, 3}));
}

// ---------------------------------------------------------------------------
// The choice of a nozzle line's masks

class MaskChoice : public ::testing::Test {
 protected:
  // Builds the head, the index and the entries by hand, so the choice is tested without a job.
  // Rule 0 is a rule word, rule 1 a pattern and rule 2 a column copy; table_ maps each rule to the
  // entry of the same number.
  void SetUp() override {
    head_.entry_word_8 = 2;
    head_.output_rule_count = 3;
    rules_[0].rule_flags = 0x10;  // rule word
    rules_[1].rule_flags = 0x4;   // pattern
    rules_[2].rule_flags = 0x200;
    head_.output_rules = rules_;
    e_.head = &head_;
    e_.G = 1;
    e_.mask.rule_word_count = 1;
    e_.mask.words_a = words_a_;
    e_.mask.words_b = words_b_;
    index_ = MwMaskIndex{3, 1, 0, table_};
    e_.mask.index = &index_;
    e_.mask.entry_count = 3;
    e_.mask.entries = entries_;
    for (int32_t i = 0; i < 64 * 8; ++i) {
      pattern_a_[i] = static_cast<uint8_t>(i);
      pattern_b_[i] = static_cast<uint8_t>(~i);
    }
    // A rule word has no pattern, so its entry has null pointers and no period. In the other two
    // the last number is period times rows: 64 * 4 = 256 and 8 * 8 = 64.
    entries_[0] = MwMaskEntry{0, 0, -1, 0, nullptr, nullptr};
    entries_[1] = MwMaskEntry{1, 64, 4, 256, pattern_a_, pattern_b_};
    entries_[2] = MwMaskEntry{2, 8, 8, 64, pattern_a_, pattern_b_};
    w_.mask = 2;
    w_.mask2 = 2;
    w_.nozzle_state = state_;
    w_.nozzle_rule = rule_;
    w_.nozzle_step = step_;
  }
  // Puts one nozzle's state, rule and step in slot 0 and clears the kernel settings, so that a
  // pointer left by an earlier choice cannot pass for the new one. The result is the type: 0 no
  // mask, 1 the rule word, 2 a pattern.
  int32_t Choose(uint8_t state, int16_t rule, int32_t step = 0) {
    state_[0] = state;
    rule_[0] = rule;
    step_[0] = step;
    e_.kernel_settings = MwMaskSettings{};
    return MwMaskChoose(&w_, &e_, 0, 0, 0);
  }
  // The tests compare addresses, not contents: both words hold the same value, and the second one
  // is expected.
  const uint8_t* WordA() const { return reinterpret_cast<const uint8_t*>(&words_a_[1]); }
  const uint8_t* WordB() const { return reinterpret_cast<const uint8_t*>(&words_b_[1]); }

  MwHeadTable head_ = {};
  MwOutputRule rules_[3] = {};
  MwWeaveEngine e_ = {};
  uint32_t words_a_[2] = {0x55555555, 0x55555555};
  uint32_t words_b_[2] = {0xAAAAAAAA, 0xAAAAAAAA};
  int16_t table_[3] = {0, 1, 2};
  MwMaskIndex index_ = {};
  MwMaskEntry entries_[3] = {};
  uint8_t pattern_a_[64 * 8] = {};
  uint8_t pattern_b_[64 * 8] = {};
  MwBlockWindow w_ = {};
  uint8_t state_[1] = {};
  int16_t rule_[1] = {};
  int32_t step_[1] = {};
};

TEST_F(MaskChoice, ByStateAndRule) {
  struct Case {
    const char* name;
    uint8_t state;
    int16_t rule;
    int16_t parity, mask2;
    int32_t type;
    int32_t side;  // 0 A, 1 B
  };
  const std::vector<Case> cases = {
      {"full nozzle, masked rule", 1, 1, 0, 2, 0, 0},
      {"ramp in, rule word", 2, 0, 0, 2, 1, 0},
      {"ramp in, rule word, odd parity", 2, 0, 1, 2, 1, 1},
      {"ramp out, pattern", 3, 1, 0, 2, 2, 1},
      {"shared, masks agree", 5, 1, 0, 2, 1, 0},
      {"shared, masks differ", 5, 1, 0, 1, 1, 1},
      {"handed, pattern", 6, 1, 0, 2, 2, 0},
      {"handed, column copy takes the rule word", 7, 2, 0, 2, 1, 1},
      {"ramp in without a rule", 2, -1, 0, 2, 0, 0},
      {"a rule past the index table", 2, 3, 0, 2, 0, 0},
      {"state 4", 4, 1, 0, 2, 0, 0},
  };
  // With parity 0 a ramp in takes side A and a ramp out side B, and parity 1 turns the ramp in to
  // B. A shared nozzle takes A when mask2 equals the window's mask of 2, and B when it differs.
  for (const Case& c : cases) {
    w_.parity = c.parity;
    w_.mask2 = c.mask2;
    EXPECT_EQ(Choose(c.state, c.rule), c.type) << c.name;
    if (c.type == 1) {
      EXPECT_EQ(e_.kernel_settings.first, c.side ? WordB() : WordA()) << c.name;
    } else if (c.type == 2) {
      EXPECT_EQ(e_.kernel_settings.first, c.side ? pattern_b_ : pattern_a_) << c.name;
    }
  }
  // Without rule words a shared nozzle has nothing to point at.
  e_.mask.rule_word_count = 0;
  EXPECT_EQ(Choose(5, 0), 0);
}

TEST_F(MaskChoice, PatternRowsAndPhases) {
  // Row 5 of 4 is row 1.
  ASSERT_EQ(Choose(6, 1, 5), 2);
  EXPECT_EQ(e_.kernel_settings.first, pattern_a_ + 64);
  EXPECT_EQ(e_.kernel_settings.first_period, 64);
  // A ramp-out column copy of 8 rows with 6 passes in the block: 2 rows on.
  w_.block_pass_count = 6;
  ASSERT_EQ(Choose(3, 2, 7), 2);
  EXPECT_EQ(e_.kernel_settings.first, pattern_b_ + ((7 + 2) % 8) * 8);
  // The data's first byte sets the phase.
  ASSERT_EQ(MwMaskChoose(&w_, &e_, 13, 0, 0), 2);
  // 13 mod 8 is 5. MwMaskChoose is called directly because Choose passes 0 as the first byte; the
  // state, rule and step of the call before still stand.
  EXPECT_EQ(e_.kernel_settings.first_phase, 13 % 8);
}

TEST_F(MaskChoice, OverlapsAddTheJointsMask) {
  // Rules by place in the joint: 1 is the pattern, 0 the rule word. The ranges below put prev at
  // nozzles 0 to 3 and next at 10 to 13, so nozzle 11 reads next[1].
  int16_t prev[4] = {1, 1, 1, 1};
  int16_t next[4] = {0, 0, 0, 0};
  // Block 1 of 3, between joints of 4 nozzles.
  int16_t overlaps[2] = {4, 4};
  MwLogicTable table = {};
  table.block_count = 3;
  table.block_overlap = overlaps;
  int16_t* buffers[2] = {prev, next};
  MwLogicContext logic = {};
  logic.logic = &table;
  logic.map.overlap_buffers = buffers;
  e_.logic = &logic;
  w_.block = 1;
  w_.prev_overlap_first = 0;
  w_.prev_overlap_end = 4;
  w_.prev_overlap_buffer = prev;
  w_.next_overlap_first = 10;
  w_.next_overlap_end = 14;
  w_.next_overlap_buffer = next;
  // A pattern line in the earlier joint, whose rule is a pattern: both.
  ASSERT_EQ(Choose(6, 1), 2);
  // The 2 passed in is the type that Choose has just returned, and the joint's mask is added to
  // it: a pattern on a pattern gives 5 and needs the double kernel. Nozzle 2 takes row 2, which
  // starts at byte 2 * 64 = 128.
  EXPECT_EQ(MwMaskChooseOverlap(2, &w_, &e_, 0, 2, 0), 5);
  EXPECT_EQ(e_.mask_kernel, &MwMaskKernelDouble);
  EXPECT_EQ(e_.kernel_settings.second, pattern_a_ + 2 * 64);
  // An unmasked line in the later joint takes the rule word's side B.
  ASSERT_EQ(Choose(1, 1), 0);
  EXPECT_EQ(MwMaskChooseOverlap(11, &w_, &e_, 0, 0, 0), 1);
  EXPECT_EQ(e_.mask_kernel, &MwMaskKernelSingle);
  EXPECT_EQ(e_.kernel_settings.first, WordB());
  // A rule word line there: two rule words.
  EXPECT_EQ(MwMaskChooseOverlap(11, &w_, &e_, 0, 1, 0), 3);
  // A joint rule past the index table changes nothing.
  next[1] = 9;
  EXPECT_EQ(MwMaskChooseOverlap(11, &w_, &e_, 0, 2, 0), 2);
  // Nor does a nozzle the range puts past the joint's buffer.
  overlaps[1] = 2;
  // Nozzle 13 is the fourth of the joint, index 3, and the joint now counts 2, so the type stays
  // 0. Nozzle 10, index 0, is still masked.
  EXPECT_EQ(MwMaskChooseOverlap(13, &w_, &e_, 0, 0, 0), 0);
  EXPECT_EQ(MwMaskChooseOverlap(10, &w_, &e_, 0, 0, 0), 1);
}

TEST(MaskGroups, TheInkRankPicksTheGroup) {
  MwHeadTable head = {};
  uint8_t groups[4] = {0, 8, 16, 24};
  MwMaskState mask = {};
  MwLogicContext logic = {};
  logic.ink_rank[0] = 5;
  logic.ink_rank[1] = 1;
  logic.input_ink_index[1] = 1;
  head.head_bytes_20 = {4, groups};
  MwMaskSelectGroup(&head, &mask, &logic, 0, 0);
  // Rank 5 is past the four groups, so the last one, 3, is taken.
  EXPECT_EQ(mask.group, 3);
  MwMaskSelectGroup(&head, &mask, &logic, 1, 1);
  EXPECT_EQ(mask.group, 2);
  head.head_bytes_20 = {1, groups};
  mask.group = 0;
  MwMaskSelectGroup(&head, &mask, &logic, 0, 0);
  EXPECT_EQ(mask.group, 0);
}

}  // namespace
