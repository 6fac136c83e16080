// The LUT adjuster: its settings, its passes and their order, with the
// settings set directly.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/ctab_builder.h"
#include "tests/tone/ctab/packed_lut.h"
#include "tone/ctab/byte_buffer.h"
#include "tone/ctab/color_table_file.h"
#include "tone/ctab/lut_adjuster.h"
#include "tone/ctab/packed_table.h"
#include "tone/ctab/profile_pass.h"
#include "tone/ink/ink_curve.h"
#include "tone/ink/ink_limiter.h"

namespace {

using Bytes = std::vector<uint8_t>;
using ctab_test::LutOf;

// C, M, Y, K and the total-ink channel 22, on 5 nodes per axis.
const std::vector<uint8_t> kTableChannels = {1, 2, 3, 0, 22};

// Takes an output position, not a channel code. Positions 0 to 2 are 255 minus the level of the
// same axis; position 3 is black from the first two axes alone and runs from 0 at level 255 to 510
// / 4 = 127 at level 0.
uint16_t Inks(const std::vector<int>& rgb, int channel) {
  if (channel == 4) return 77;  // recomputed by the total-ink pass
  if (channel == 3) return static_cast<uint16_t>((510 - rgb[0] - rgb[1]) / 4);
  return static_cast<uint16_t>(255 - rgb[channel]);
}

Bytes Table(const std::vector<uint8_t>& channels = kTableChannels, bool wide = false) {
  const kolo_test::LutRecipe lut = kolo_test::UniformLut(3, 5, channels, [&](auto& l, int c) {
    // A table of more than five channels repeats the pattern, so position 5 holds the same ink as
    // position 0.
    const uint16_t v = Inks(l, c % 5);
    // Times 257 spreads 8 bits over 16: 255 becomes 65535 and 0 stays 0.
    return static_cast<uint16_t>(wide ? v * 257 : v);
  }, wide);
  return kolo_test::CtabFileBuilder().Tag(wide ? "wlut" : "clut", kolo_test::LutBody(lut)).Tag("rstp", {1}).Image();
}

// The adjuster's settings: six channel codes (the table's and 200), their
// duty factors and double-gamma pairs, and the doubles of ids 8 and 9.
struct Settings {
  // Six entries against the table's five channels, because 200 is listed too. The lists below are
  // read by position in this one: the 512 in duty belongs to code 3, and the 80 and 120 pair to
  // code 2.
  std::vector<int32_t> codes = {1, 2, 3, 0, 22, 200};
  // 1024 stands for a factor of 1, so 512 halves the ink.
  std::vector<int32_t> duty = {1024, 1024, 512, 1024, 1024, 1024};
  std::vector<int32_t> dg0 = {100, 80, 100, 100, 100, 100};
  std::vector<int32_t> dg255 = {100, 120, 100, 100, 100, 100};
  std::vector<double> doubles = {4.0, 0, 0, 0, 0, 2.0};  // code 200 at 5; no 224, so the first
  int32_t factor = 50;
};

int32_t Len(const std::vector<int32_t>& v) { return static_cast<int32_t>(4 * v.size()); }
int32_t Len(const std::vector<double>& v) { return static_cast<int32_t>(8 * v.size()); }

// The table must be set before this runs, since a channel count is refused without one. The count
// goes ahead of the arrays, whose lengths are checked against it, and the codes go ahead of id 8,
// which is refused while 200 is not among them. A failed ASSERT leaves only this helper; the
// calling test goes on, marked as failed.
void Configure(CLutAdjuster& adjuster, const Settings& s, bool total_ink) {
  const int32_t n = static_cast<int32_t>(s.codes.size());
  const std::vector<int32_t> values(kTableChannels.size(), 1);
  ASSERT_EQ(adjuster.SetChannelTable(static_cast<int32_t>(kTableChannels.size()), values.data(), kTableChannels.data()),
            KOLO_OK);
  ASSERT_EQ(adjuster.SetValue(CLutAdjuster::kIdChannelCount, 4, &n), KOLO_OK);
  ASSERT_EQ(adjuster.SetValue(CLutAdjuster::kIdChannelCodes, Len(s.codes), s.codes.data()), KOLO_OK);
  ASSERT_EQ(adjuster.SetValue(CLutAdjuster::kIdMultiDuty, Len(s.duty), s.duty.data()), KOLO_OK);
  ASSERT_EQ(adjuster.SetValue(CLutAdjuster::kIdDg0, Len(s.dg0), s.dg0.data()), KOLO_OK);
  ASSERT_EQ(adjuster.SetValue(CLutAdjuster::kIdDg255, Len(s.dg255), s.dg255.data()), KOLO_OK);
  if (total_ink) {
    ASSERT_EQ(adjuster.SetValue(CLutAdjuster::kIdTotalInk, 4, &s.factor), KOLO_OK);
    // Both ids get the same doubles but use different entries: id 8 takes the 2.0 at the position
    // of code 200, id 9 the 4.0 at the front, which gives the ratio of 0.5 that the tests expect.
    ASSERT_EQ(adjuster.SetValue(CLutAdjuster::kIdValues200, Len(s.doubles), s.doubles.data()), KOLO_OK);
    ASSERT_EQ(adjuster.SetValue(CLutAdjuster::kIdValues224, Len(s.doubles), s.doubles.data()), KOLO_OK);
  }
}

// The size query and the copy, as the edit layer runs them.
KOLO_RESULT Adjust(CLutAdjuster& adjuster, Bytes* out) {
  int32_t size = 0;
  // The size query already runs the passes, so a pass that fails is reported here and nothing is
  // copied.
  const KOLO_RESULT passes = adjuster.GetResult(0, &size, nullptr);
  if (passes != KOLO_OK) return passes;
  out->assign(static_cast<size_t>(size), 0);
  return adjuster.GetResult(0, &size, out->data());
}

// The total-ink channel of one node, by the pass's own formula.
int32_t TotalInk(const Settings& s, const int32_t* node, double ratio) {
  // Only the four inks are added; the node's own total-ink value is not read.
  int32_t sum = 0;
  for (int i = 0; i < 4; ++i) {
    CInkCurve curve;
    curve.Build(s.dg0[i], s.dg255[i], 255);
    // The half added before the cast rounds to the nearest code: full yellow at duty 512 gives 255
    // x 0.5 + 0.5 = 128.
    const double c = curve.ForwardLowByte(node[i]) * (s.duty[i] / 1024.0) + 0.5;
    // Each ink is cut at 255 before it is added, so a duty above 1024 cannot make it count for
    // more than a full ink.
    sum += std::min(255, static_cast<int32_t>(c));
  }
  // The sum can reach 4 x 255 = 1020, for which factor 50 and a ratio of 0.5 give 510, hence the
  // second cut at 255.
  const double t = s.factor / 100.0 * 2.0 * sum * ratio + 0.5;
  return std::min(255, static_cast<int32_t>(t));  // straight curve of channel 22
}

CInkLimiter Limiter(int32_t limit) {
  CInkLimiter limiter;
  // One entry for each of the table's five channels. Positions 1 and 3 differ from the rest, so
  // factors applied to the wrong channel change the result.
  const std::vector<int32_t> duty = {1024, 900, 1024, 1100, 1024};
  const std::vector<int32_t> dg0 = {100, 90, 100, 110, 100};
  const std::vector<int32_t> dg255 = {100, 110, 100, 95, 100};
  EXPECT_EQ(limiter.Init(limit, duty.data(), dg0.data(), dg255.data(), 5), KOLO_OK);
  return limiter;
}

}  // namespace

TEST(LutAdjuster, MapsCtabStatuses) {
  // Several statuses share one answer, so the mapping cannot be turned back. 0x20007 and -1 get
  // the same answer as 0x7FFFFFFF.
  const std::pair<int32_t, KOLO_RESULT> cases[] = {
      {0, KOLO_OK},           {0x7FFFFFFF, 0x7F000000u}, {0x10001, 0x09000000u}, {0x20001, 0x02000000u},
      {0x20002, 0x0C000000u}, {0x20003, 0x02000000u},    {0x20004, 0x0C000000u}, {0x20005, 0x04000000u},
      {0x20006, 0x0C000000u}, {0x30001, 0x0A000000u},    {0x20007, 0x7F000000u}, {-1, 0x7F000000u}};
  for (const auto& [ctab, kolo] : cases) EXPECT_EQ(CLutAdjuster::MapStatus(ctab), kolo) << std::hex << ctab;
}

TEST(LutAdjuster, SettingRules) {
  CLutAdjuster adjuster;
  const int32_t four = 4;
  EXPECT_EQ(adjuster.SetValue(CLutAdjuster::kIdChannelCount, 4, &four), KOLO_ERR_PARAM);  // no table yet
  const Bytes table = Table();
  ASSERT_EQ(adjuster.SetTable(table.data(), static_cast<int32_t>(table.size())), KOLO_OK);

  const std::vector<int32_t> ints(4, 1024);
  const std::vector<int32_t> longer(5, 1024);
  const std::vector<double> doubles(4, 1.0);
  const int32_t over = 21;
  const int32_t twenty = 20;
  // Differs from the first table only in its last channel code, 9 instead of 22, which is enough
  // for it to be refused as a replacement.
  const Bytes other = Table({1, 2, 3, 0, 9});
  // The cases share one adjuster and run from top to bottom, so each depends on the settings
  // before it: the count of 20 gives way to 4, after which arrays must be 16 bytes of integers or
  // 32 of doubles. For id 8 a wrong length is reported ahead of the missing code 200, while id 9
  // is accepted without a code 224 in the list.
  struct Case {
    const char* what;
    int32_t id;
    int32_t length;
    const void* data;
    KOLO_RESULT expected;
  } cases[] = {
      {"an array before the count", CLutAdjuster::kIdMultiDuty, 16, ints.data(), KOLO_ERR_BUFFER},
      {"21 channels", CLutAdjuster::kIdChannelCount, 4, &over, KOLO_ERR_BUFFER},
      {"a count of 2 bytes", CLutAdjuster::kIdChannelCount, 2, &four, KOLO_ERR_BUFFER},
      {"20 channels", CLutAdjuster::kIdChannelCount, 4, &twenty, KOLO_OK},
      {"4 channels", CLutAdjuster::kIdChannelCount, 4, &four, KOLO_OK},
      {"duty", CLutAdjuster::kIdMultiDuty, 16, ints.data(), KOLO_OK},
      {"duty one too long", CLutAdjuster::kIdMultiDuty, 20, longer.data(), KOLO_ERR_BUFFER},
      {"codes one too long", CLutAdjuster::kIdChannelCodes, 20, longer.data(), KOLO_ERR_BUFFER},
      {"codes without data", CLutAdjuster::kIdChannelCodes, 16, nullptr, KOLO_ERR_BUFFER},
      {"codes without 200", CLutAdjuster::kIdChannelCodes, 16, ints.data(), KOLO_OK},
      {"id 8 without code 200", CLutAdjuster::kIdValues200, 32, doubles.data(), KOLO_ERR_PARAM},
      {"id 8 of 8 bytes", CLutAdjuster::kIdValues200, 8, doubles.data(), KOLO_ERR_BUFFER},
      {"id 9 of 24 bytes", CLutAdjuster::kIdValues224, 24, doubles.data(), KOLO_ERR_BUFFER},
      {"id 9", CLutAdjuster::kIdValues224, 32, doubles.data(), KOLO_OK},
      {"id 1 of 8 bytes", CLutAdjuster::kIdTotalInk, 8, ints.data(), KOLO_ERR_BUFFER},
      {"id 1", CLutAdjuster::kIdTotalInk, 4, ints.data(), KOLO_OK},
      {"a null table", CLutAdjuster::kIdTable, 10, nullptr, KOLO_ERR_PARAM_NOT_SUPPORT},
      {"a table of other channels", CLutAdjuster::kIdTable, static_cast<int32_t>(other.size()), other.data(),
       KOLO_ERR_RESOURCE},
      {"a null profile", CLutAdjuster::kIdProfile, 10, nullptr, KOLO_OK},
      {"id 11", 11, 4, &four, KOLO_ERR_PARAM},
  };
  for (const Case& c : cases) EXPECT_EQ(adjuster.SetValue(c.id, c.length, c.data), c.expected) << c.what;
}

TEST(LutAdjuster, ResultKinds) {
  CLutAdjuster adjuster;
  int32_t size = 0;
  EXPECT_EQ(adjuster.GetResult(0, &size, nullptr), KOLO_ERR_PARAM);
  const Bytes table = Table();
  ASSERT_EQ(adjuster.SetTable(table.data(), static_cast<int32_t>(table.size())), KOLO_OK);
  // There are two ways to refuse: these five numbers are answered as unsupported, those of the
  // next line as a bad parameter.
  for (int32_t kind : {1, 3, 6, 8, 9}) EXPECT_EQ(adjuster.GetResult(kind, &size, nullptr), KOLO_ERR_PARAM_NOT_SUPPORT);
  for (int32_t kind : {-1, 7, 10}) EXPECT_EQ(adjuster.GetResult(kind, &size, nullptr), KOLO_ERR_PARAM);

  // Nothing to do: size 0, and the copy gives the table as set.
  size = -1;
  // Starting from -1 shows that the query writes the 0 itself.
  ASSERT_EQ(adjuster.GetResult(0, &size, nullptr), KOLO_OK);
  EXPECT_EQ(size, 0);
  Bytes copy(table.size());
  size = static_cast<int32_t>(copy.size());
  ASSERT_EQ(adjuster.GetResult(0, &size, copy.data()), KOLO_OK);
  EXPECT_EQ(copy, table);
  size = 5;
  // On the copy call size is the room in the buffer, and 5 bytes do not hold the table.
  EXPECT_EQ(adjuster.GetResult(0, &size, copy.data()), KOLO_ERR_BUFFER);
  EXPECT_EQ(adjuster.Release(), KOLO_OK);
  EXPECT_EQ(adjuster.GetResult(0, &size, nullptr), KOLO_ERR_PARAM);
}

TEST(LutAdjuster, TotalInkPass) {
  const Bytes table = Table();
  const std::vector<int32_t> before = LutOf(table);
  Settings s;
  CLutAdjuster adjuster;
  ASSERT_EQ(adjuster.SetTable(table.data(), static_cast<int32_t>(table.size())), KOLO_OK);
  Configure(adjuster, s, true);
  // A refused array keeps the one set before.
  const std::vector<int32_t> longer(7, 1);
  // Seven integers are 28 bytes against the 24 of six channels. Had they replaced the duties, the
  // totals below would no longer match.
  EXPECT_EQ(adjuster.SetValue(CLutAdjuster::kIdMultiDuty, Len(longer), longer.data()), KOLO_ERR_BUFFER);
  Bytes result;
  ASSERT_EQ(Adjust(adjuster, &result), KOLO_OK);
  // The eighth byte of the signature is 0xBA when the LUT was reordered and 0xB9 when the data was
  // packed as it is.
  EXPECT_EQ(result[7], 0xBA);  // packed
  const std::vector<int32_t> after = LutOf(result);
  ASSERT_EQ(after.size(), before.size());
  for (size_t node = 0; node < before.size() / 5; ++node) {
    const int32_t* b = &before[node * 5];
    for (int c = 0; c < 4; ++c) EXPECT_EQ(after[node * 5 + c], b[c]);
    EXPECT_EQ(after[node * 5 + 4], TotalInk(s, b, 2.0 / 4.0)) << node;
  }
  // Full yellow alone (node r = g = 255, b = 0) at duty 512 counts 128, so
  // the channel holds 50 % x 2 x 128 x 2 / 4.
  EXPECT_EQ(before[120 * 5 + 2], 255);
  EXPECT_EQ(after[120 * 5 + 4], 64);
  EXPECT_EQ(after[124 * 5 + 4], 0);  // white paper
}

TEST(LutAdjuster, AZeroDivisorCountsAsFive) {
  const Bytes table = Table();
  Settings s;
  s.doubles[0] = 0.0;
  CLutAdjuster adjuster;
  ASSERT_EQ(adjuster.SetTable(table.data(), static_cast<int32_t>(table.size())), KOLO_OK);
  Configure(adjuster, s, true);
  Bytes result;
  ASSERT_EQ(Adjust(adjuster, &result), KOLO_OK);
  const std::vector<int32_t> before = LutOf(table);
  const std::vector<int32_t> after = LutOf(result);
  for (size_t node = 0; node < before.size() / 5; ++node) {
    // The value for code 200 is still 2.0, so the ratio falls from 0.5 to 0.4 and full yellow
    // gives 128 x 0.4 = 51.
    EXPECT_EQ(after[node * 5 + 4], TotalInk(s, &before[node * 5], 2.0 / 5.0)) << node;
  }
}

TEST(LutAdjuster, InkLimitPassKeepsTheTotalInkChannel) {
  const Bytes table = Table();
  const std::vector<int32_t> before = LutOf(table);
  const CInkLimiter limiter = Limiter(180);
  CLutAdjuster adjuster;
  ASSERT_EQ(adjuster.SetTable(table.data(), static_cast<int32_t>(table.size())), KOLO_OK);
  Configure(adjuster, Settings(), false);
  ASSERT_EQ(adjuster.SetValue(CLutAdjuster::kIdInkLimiter, 4, &limiter), KOLO_OK);
  Bytes result;
  ASSERT_EQ(Adjust(adjuster, &result), KOLO_OK);
  const std::vector<int32_t> after = LutOf(result);
  int32_t changed_nodes = 0;
  for (size_t node = 0; node < before.size() / 5; ++node) {
    int32_t limited[5];
    int32_t changed = 0;
    // The limiter run on its own gives the expected inks. It works on all five channels, but its
    // result for the fifth is not used, as the pass must leave that channel as it was.
    ASSERT_EQ(limiter.Apply(5, nullptr, &before[node * 5], limited, &changed), KOLO_OK);
    changed_nodes += changed;
    for (int c = 0; c < 4; ++c) EXPECT_EQ(after[node * 5 + c], limited[c]) << node;
    EXPECT_EQ(after[node * 5 + 4], 77) << node;
  }
  // Without this the test would also pass with a limit that never takes effect.
  EXPECT_GT(changed_nodes, 10);
}

TEST(LutAdjuster, PassesRunInOrderOnEachOthersResult) {
  const Bytes table = Table();
  const CInkLimiter limiter = Limiter(150);
  Settings s;
  CLutAdjuster adjuster;
  ASSERT_EQ(adjuster.SetTable(table.data(), static_cast<int32_t>(table.size())), KOLO_OK);
  Configure(adjuster, s, true);
  // Set last but run first: the order of the passes does not follow the order of the settings.
  ASSERT_EQ(adjuster.SetValue(CLutAdjuster::kIdInkLimiter, 4, &limiter), KOLO_OK);
  Bytes result;
  ASSERT_EQ(Adjust(adjuster, &result), KOLO_OK);
  const std::vector<int32_t> before = LutOf(table);
  const std::vector<int32_t> after = LutOf(result);
  for (size_t node = 0; node < before.size() / 5; ++node) {
    int32_t limited[5];
    limiter.Apply(5, nullptr, &before[node * 5], limited, nullptr);
    limited[4] = before[node * 5 + 4];
    for (int c = 0; c < 4; ++c) EXPECT_EQ(after[node * 5 + c], limited[c]);
    // The total comes from the limited inks, so a total-ink pass that ran first, on the table's
    // own inks, would show up here.
    EXPECT_EQ(after[node * 5 + 4], TotalInk(s, limited, 0.5)) << node;
  }
}

TEST(LutAdjuster, ProfilePassAlone) {
  const Bytes table = Table();
  const Bytes profile(200, 0x44);
  CLutAdjuster adjuster;
  ASSERT_EQ(adjuster.SetTable(table.data(), static_cast<int32_t>(table.size())), KOLO_OK);
  ASSERT_EQ(adjuster.SetValue(CLutAdjuster::kIdProfile, static_cast<int32_t>(profile.size()), profile.data()), KOLO_OK);
  int32_t size = -1;
  // The stand-in of the colour-matching module refuses the row.
  EXPECT_EQ(adjuster.GetResult(0, &size, nullptr), KOLO_ERR_RESOURCE);
  EXPECT_EQ(size, 0);

  // The failure above is not kept: once a runner is bound, the same adjuster runs the pass again
  // and succeeds.
  BindProfileRowRunner([](const ProfileRowJob& job) {
    std::memcpy(job.destination, job.source, job.row_bytes);
    return int32_t{0};
  });
  Bytes result;
  // EXPECT rather than ASSERT, so that the reset below runs even when this fails. The runner is
  // shared by the whole program and would otherwise stay bound for later tests.
  EXPECT_EQ(Adjust(adjuster, &result), KOLO_OK);
  BindProfileRowRunner(nullptr);
  EXPECT_EQ(LutOf(result), LutOf(table));
}

TEST(LutAdjuster, ChannelPassesRefuseTablesTheyCannotRead) {
  const CInkLimiter limiter = Limiter(150);
  struct Case {
    const char* what;
    Bytes table;
    bool limit;
    KOLO_RESULT expected;
  } cases[] = {
      {"ink limit, 16-bit", Table(kTableChannels, true), true, KOLO_ERR_RESOURCE},
      {"total ink, 16-bit", Table(kTableChannels, true), false, KOLO_ERR_RESOURCE},
      {"ink limit, 13 channels", Table({1, 2, 3, 0, 22, 5, 6, 7, 8, 9, 10, 11, 12}), true, KOLO_ERR_BUFFER},
  };
  for (const Case& c : cases) {
    CLutAdjuster adjuster;
    ASSERT_EQ(adjuster.SetTable(c.table.data(), static_cast<int32_t>(c.table.size())), KOLO_OK) << c.what;
    // Exactly one of the two passes is set, so the status can come from no other.
    Configure(adjuster, Settings(), !c.limit);
    if (c.limit) {
      ASSERT_EQ(adjuster.SetValue(CLutAdjuster::kIdInkLimiter, 4, &limiter), KOLO_OK);
    }
    int32_t size = -1;
    EXPECT_EQ(adjuster.GetResult(0, &size, nullptr), c.expected) << c.what;
    EXPECT_EQ(size, 0) << c.what;
    // Not released: destruction frees the table object.
  }
}

TEST(LutAdjuster, TotalInkNeedsEveryTableChannelListed) {
  const Bytes table = Table();
  Settings s;
  s.codes = {1, 2, 3, 9, 22, 200};  // no code 0 for black
  CLutAdjuster adjuster;
  ASSERT_EQ(adjuster.SetTable(table.data(), static_cast<int32_t>(table.size())), KOLO_OK);
  Configure(adjuster, s, true);
  int32_t size = -1;
  // A parameter error, unlike the resource error for a LUT the pass cannot read: the table is
  // good, but its code 0 has no entry in the settings to take a duty and curve from.
  EXPECT_EQ(adjuster.GetResult(0, &size, nullptr), KOLO_ERR_PARAM);  // the failing callback pass
  EXPECT_EQ(size, 0);
}
