/*
 * Builds colour resources byte by byte with Builder, parses them and compares what the getters
 * return with the values written. The helpers at the top make one good chunk description per kind,
 * with entries that encode their own position so that a wrong index shows up as a wrong number.
 * Tests then use these descriptions unchanged or alter a copy. Parse copies the bytes into the
 * fixture before parsing, because the record goes on pointing into them. Refusals are checked
 * through the last-error code, which is global state and has to be cleared before a case that
 * compares it.
 */
#include "tone/engine/resources/color_res.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "tests/tone/engine/engine_host.h"
#include "tone/engine/base/engine_pool.h"
#include "tools/writers/color_res_builder.h"

namespace {

using colorres::Builder;
using colorres::Bytes;
using engine_test::EngineHost;

// Table of n nodes per axis whose entry is point x 3 + channel. With the defaults the largest is
// 26 x 3 + 1 = 79; with n = 5 the values wrap at 256, which does no harm where just the node count
// is read.
colorres::Clut Clut3(int32_t n = 3, int32_t channels = 2) {
  colorres::Clut c;
  c.dims = 3;
  for (int32_t i = 0; i < channels; ++i) c.codes.push_back(static_cast<uint8_t>(i + 1));
  c.nodes = colorres::EvenNodes(n);
  for (int32_t p = 0; p < n * n * n; ++p)
    for (int32_t ch = 0; ch < channels; ++ch) c.table.push_back(static_cast<uint8_t>(p * 3 + ch));
  return c;
}

// Two nodes on each of four axes give 2 x 2 x 2 x 2 = 16 points of four channels, with entries
// running from 0 to 15 x 4 + 3 = 63.
colorres::Clut Clut4() {
  colorres::Clut c;
  c.dims = 4;
  c.codes = {1, 2, 3, 0};
  c.nodes = {0, 255};
  for (int32_t p = 0; p < 16; ++p)
    for (int32_t ch = 0; ch < 4; ++ch) c.table.push_back(static_cast<uint8_t>(p * 4 + ch));
  return c;
}

// The 0xFF ends the channel list but still takes a slot in each row, so the nine values are three
// rows of three: two channels and a 0 under the end marker.
colorres::Egry Egry(int32_t gamma = 100) {
  colorres::Egry e;
  e.codes = {1, 2, 0xFF};
  e.nodes = {0, 128, 255};
  e.rows = {1, -2, 0, 3, -4, 0, 5, -6, 0};
  e.gamma = gamma;
  e.scale_index = 3;
  return e;
}

// Three channels and the end marker make rows of four slots, one row for each of the two nodes.
// Codes 4 and 5 are the two light inks that decide which tone sets are chosen.
colorres::Abwp Abwp() {
  colorres::Abwp a;
  a.codes = {0, 4, 5, 0xFF};
  a.nodes = {0, 255};
  a.rows = {10, 11, 12, 13, 20, 21, 22, 23};
  a.value = 7;
  a.scale_index = 2;
  return a;
}

// Types 1 to 5 carry their own number in every quad value, so type 4 has {4, 14, 24, 34} and an
// output shows which type and position it came from. The quad values of type 7 lie outside the
// range of -75 to 75, which shows that its entry is passed over before its values are checked.
colorres::Ctcn Ctcn() {
  colorres::Ctcn c;
  for (int32_t type = 1; type <= 5; ++type)
    c.entries.push_back({type, {int16_t(type), int16_t(10 + type), int16_t(20 + type), int16_t(30 + type)},
                         {int16_t(type), int16_t(2), 0, int16_t(4), int16_t(5), int16_t(6)}});
  c.entries.push_back({7, {100, 100, 100, 100}, {1, 1, 1, 1, 1, 1}});  // skipped
  return c;
}

class ColorResTest : public ::testing::Test {
 protected:
  // The error code outlives a test, so it is cleared here as well as in TearDown; tests such as
  // the gray balance one compare it without clearing it first.
  void SetUp() override {
    pool_ = Pool_Create(host_.Services().allocate, host_.Services().free);
    QCE_SetError(0);
  }
  // Releases the pool while the host that supplied its allocator and the kept bytes still exist,
  // as members are destroyed after TearDown. Tests that do not call ColorRes_Free leave their
  // records to this.
  void TearDown() override {
    QCE_SetError(0);
    Pool_Destroy(pool_);
  }
  // The record points into the bytes, so the fixture keeps them.
  QCE_COLOR_RES* Parse(const Bytes& bytes) {
    // Adding to a list does not move its earlier elements, so b and the bytes behind earlier
    // records stay valid when a test parses again.
    const Bytes& b = kept_.emplace_back(bytes);
    const QCE_SERVICES& s = host_.Services();
    return ColorRes_Parse(b.data(), static_cast<int32_t>(b.size()), s.compare_n_characters, s.text_to_integer,
                          s.compare_memory, pool_);
  }

  std::list<Bytes> kept_;

  EngineHost host_;
  QCE_POOL* pool_ = nullptr;
};

TEST_F(ColorResTest, EveryChunkIsRead) {
  const Bytes b = Builder()
                      .Add(colorres::ClutChunk(Clut3()))
                      .Add(colorres::MlutChunk(1, {0, 255}, {9, 250}))
                      .Add(colorres::EgryChunk(Egry()))
                      .Add(colorres::PairChunk("cdbg", 120, 90))
                      .Add(colorres::PairChunk("mdbg", 110, 80))
                      .Add(colorres::GamaChunk(100))
                      .Add(colorres::RawChunk("encd", {}))
                      .Add(colorres::InkdChunk({3, 20}, {5, 333}))
                      .Add(colorres::AbwpChunk(Abwp()))
                      .Add(colorres::CtcnChunk(Ctcn()))
                      .Build();
  QCE_COLOR_RES* r = Parse(b);
  ASSERT_NE(r, nullptr);
  // Nodes per axis of the lookup table; a table built with five nodes answers 5.
  EXPECT_EQ(ColorRes_GetWord3(r), 3);
  EXPECT_EQ(ColorRes_GetChannelCount(r), 2);
  EXPECT_EQ(ColorRes_GetChannelCode(r, 1), 2);
  // The list has two channels, so index 2 is the first one past its end.
  EXPECT_EQ(ColorRes_GetChannelCode(r, 2), -1);
  EXPECT_EQ(ColorRes_GetNode(r, 1), 128);
  EXPECT_EQ(ColorRes_GetNode(r, 3), -1);
  uint8_t e[2];
  ASSERT_EQ(ColorRes_GetEntry3(r, 1, 2, 0, kEntryAll, 0, e), 0);
  // The first index varies slowest: node (1, 2, 0) is point 15, whose two entries are 45 and 46.
  const int32_t point = (1 * 3 + 2) * 3 + 0;
  EXPECT_EQ(e[0], point * 3);
  EXPECT_EQ(e[1], point * 3 + 1);
  // The selector's argument is a channel index, not a code. The codes are 1 and 2, yet 0 picks out
  // the first channel, which is set to 0 here and is the one kept by kEntryOnly below.
  ASSERT_EQ(ColorRes_GetEntry3(r, 1, 2, 0, kEntryAllBut, 0, e), 0);
  EXPECT_EQ(e[0], 0);
  EXPECT_EQ(e[1], point * 3 + 1);
  ASSERT_EQ(ColorRes_GetEntry3(r, 1, 2, 0, kEntryOnly, 0, e), 0);
  EXPECT_EQ(e[0], point * 3);
  EXPECT_EQ(e[1], 0);
  // The nodes are 0 to 2 on each axis, so 3 must be refused before it is turned into an offset.
  EXPECT_EQ(ColorRes_GetEntry3(r, 3, 0, 0, kEntryAll, 0, e), -1);
  EXPECT_EQ(ColorRes_GetEntry4(r, 0, 0, 0, 0, kEntryAll, 0, e), -1);  // a 3-D table

  EXPECT_EQ(ColorRes_GetMonoNodeCount(r), 2);
  EXPECT_EQ(ColorRes_HasMonoChannels(r), 1);
  EXPECT_EQ(ColorRes_CheckMonoChannel(r, 0), 0);
  EXPECT_EQ(ColorRes_CheckMonoChannel(r, 1), -1);
  uint8_t m;
  // Node 1 of the monochrome table, the second of {9, 250}.
  ASSERT_EQ(ColorRes_GetMonoEntry(r, 1, &m), 0);
  EXPECT_EQ(m, 250);

  EXPECT_EQ(ColorRes_GetGrayGamma(r), 100);
  // Scale index 3 stands for 65280 in this chunk, while index 2 in "abwp" gives 255.
  EXPECT_EQ(ColorRes_GetGrayFullScale(r), 65280);
  EXPECT_EQ(ColorRes_GetGrayChannelCount(r), 2);  // the 0xFF ends the list
  EXPECT_EQ(ColorRes_GetGraySlots(r), 3);
  EXPECT_EQ(ColorRes_GetGrayNode(r, 2), 255);
  // Sized by the three slots of a row, not by the two channels, since the end marker has a slot
  // too.
  int32_t g[3];
  ASSERT_EQ(ColorRes_GetGrayRow(r, 1, kEntryAll, 0, g), 0);
  EXPECT_EQ(g[0], 3);
  EXPECT_EQ(g[1], -4);
  // Row 2 is {5, -6, 0}; keeping channel 1 alone turns the 5 into 0.
  ASSERT_EQ(ColorRes_GetGrayRow(r, 2, kEntryOnly, 1, g), 0);
  EXPECT_EQ(g[0], 0);
  EXPECT_EQ(g[1], -6);

  // The colour pair comes from "cdbg" and the monochrome pair from "mdbg", so the four different
  // numbers would expose a mix-up.
  EXPECT_EQ(ColorRes_GetDg0(r), 120);
  EXPECT_EQ(ColorRes_GetDg255(r), 90);
  EXPECT_EQ(ColorRes_GetMonoDg0(r), 110);
  EXPECT_EQ(ColorRes_GetMonoDg255(r), 80);
  EXPECT_EQ(ColorRes_GetGamma(r), 100);

  // The value written beside code 20, the second of the two codes.
  EXPECT_EQ(ColorRes_GetInkdValue(r), 333);
  EXPECT_EQ(ColorRes_GetAbwpForm(r), 1);
  EXPECT_EQ(ColorRes_GetAbwpRowCount(r), 2);
  EXPECT_EQ(ColorRes_GetAbwpValue(r), 7);
  EXPECT_EQ(ColorRes_GetAbwpFullScale(r), 255);
  EXPECT_EQ(ColorRes_GetAbwpChannelCount(r), 3);
  int32_t row[4];
  ASSERT_EQ(ColorRes_GetAbwpRow(r, 1, row), 0);
  EXPECT_EQ(row[0], 20);
  EXPECT_EQ(row[3], 23);
  // Two nodes mean rows 0 and 1, so row 2 is refused.
  EXPECT_EQ(ColorRes_GetAbwpRow(r, 2, row), -1);

  // Two light inks (codes 4 and 5): outputs from types 4, 5 and 3.
  int32_t tone[3][6], shape[3][6];
  ASSERT_EQ(ColorRes_GetToneSets(r, tone, shape), 0);
  // The quad {4, 14, 24, 34} comes out in the order third, first, fourth, second, followed by the
  // ends of the allowed range, -75 and 75.
  EXPECT_EQ(std::vector<int32_t>(tone[0], tone[0] + 6), (std::vector<int32_t>{24, 4, 34, 14, -75, 75}));
  EXPECT_EQ(std::vector<int32_t>(tone[2], tone[2] + 6), (std::vector<int32_t>{23, 3, 33, 13, -75, 75}));
  // Type 5's sextet is {5, 2, 0, 4, 5, 6}: its third, sixth, fourth and second values land in
  // places 1 to 4 of the output.
  EXPECT_EQ(std::vector<int32_t>(shape[1], shape[1] + 6), (std::vector<int32_t>{5, 0, 6, 4, 2, 5}));
  EXPECT_EQ(ColorRes_GetToneValuesPerQuad(r), 4);
  EXPECT_EQ(ColorRes_Free(r, pool_), 0);
  EXPECT_EQ(ColorRes_Free(nullptr, pool_), 4401);
}

// A directory without entries is still a good resource, so parsing succeeds and the getters answer
// -1, as one does for a null record.
TEST_F(ColorResTest, NoChunksMeansEveryTableAbsent) {
  QCE_COLOR_RES* r = Parse(Builder().Build());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(ColorRes_GetWord3(r), -1);
  EXPECT_EQ(ColorRes_GetChannelCount(r), -1);
  EXPECT_EQ(ColorRes_GetMonoNodeCount(r), -1);
  EXPECT_EQ(ColorRes_GetGrayNodeCount(r), -1);
  EXPECT_EQ(ColorRes_GetDg0(r), -1);
  EXPECT_EQ(ColorRes_GetMonoDg255(r), -1);
  EXPECT_EQ(ColorRes_GetGamma(r), -1);
  EXPECT_EQ(ColorRes_GetInkdValue(r), -1);
  EXPECT_EQ(ColorRes_GetAbwpFullScale(r), -1);
  uint8_t e[4];
  EXPECT_EQ(ColorRes_GetEntry3(r, 0, 0, 0, kEntryAll, 0, e), -1);
  EXPECT_EQ(ColorRes_GetDg0(nullptr), -1);
}

TEST_F(ColorResTest, DirectoryChoosesChunks) {
  // The later of two entries wins.
  QCE_COLOR_RES* r = Parse(Builder().Add(colorres::ClutChunk(Clut3(3))).Add(colorres::ClutChunk(Clut3(5))).Build());
  ASSERT_NE(r, nullptr);
  // Both tables parse, with 3 and 5 nodes, so the 5 can only come from the second entry.
  EXPECT_EQ(ColorRes_GetWord3(r), 5);
  // An entry tagged "clut" whose chunk begins with "mlut" is not a lookup table.
  r = Parse(Builder().AddAs("clut", colorres::MlutChunk(1, {0, 255}, {1, 2})).Build());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(ColorRes_GetWord3(r), -1);
  // The chunk is not taken up as a monochrome table either: the directory's tag and the chunk's
  // own tag must agree.
  EXPECT_EQ(ColorRes_GetMonoNodeCount(r), -1);
  // Unknown tags and offsets past the end are skipped.
  r = Parse(Builder().Add(colorres::RawChunk("zzzz", {1})).Entry("gama", 100000).Build());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(ColorRes_GetGamma(r), -1);
}

TEST_F(ColorResTest, FourDimensionalTable) {
  QCE_COLOR_RES* r = Parse(Builder().Add(colorres::ClutChunk(Clut4())).Build());
  ASSERT_NE(r, nullptr);
  uint8_t e[4];
  ASSERT_EQ(ColorRes_GetEntry4(r, 1, 0, 1, 1, kEntryAll, 0, e), 0);
  // Indices (1, 0, 1, 1) read as binary 1011, point 11, so channel 3 holds 47.
  EXPECT_EQ(e[3], 11 * 4 + 3);
  // A getter answers just for tables of its own dimension, the reverse of the 3-D check in the
  // first test.
  EXPECT_EQ(ColorRes_GetEntry3(r, 0, 0, 0, kEntryAll, 0, e), -1);
}

// A node list must start at 0, end at 255 and not fall on the way. A repeated 128 passes, 128
// followed by 64 fails, and a lone 0 fails because it does not reach 255.
TEST_F(ColorResTest, NodeListsAndVersions) {
  struct Case {
    std::vector<uint8_t> nodes;
    bool valid;
  } cases[] = {{{0, 128, 128, 255}, true}, {{0, 128, 64, 255}, false}, {{0, 128, 254}, false},
               {{1, 128, 255}, false},     {{0}, false},                {{0, 255}, true}};
  for (const Case& c : cases) {
    QCE_SetError(0);
    // The outputs are as many zeros as there are nodes, so the node list is the one thing that
    // differs between cases.
    QCE_COLOR_RES* r = Parse(Builder().Add(colorres::MlutChunk(1, c.nodes, Bytes(c.nodes.size()))).Build());
    EXPECT_EQ(r != nullptr, c.valid);
    EXPECT_EQ(QCE_GetLastError(nullptr), c.valid ? 0 : 4458);
  }
  EXPECT_NE(Parse(Builder().Version("5100").Build()), nullptr);
  EXPECT_EQ(Parse(Builder().Version("5101").Build()), nullptr);
  // The loop's last case was valid and left 0, so this code comes from the version.
  EXPECT_EQ(QCE_GetLastError(nullptr), 4452);
}

// The gamma in "egry" is compared with "gama" where both are present: 22 with 22 passes, 22 alone
// passes, 22 with 18 is refused.
TEST_F(ColorResTest, GrayBalanceGammaMustAgreeWithGama) {
  EXPECT_NE(Parse(Builder().Add(colorres::EgryChunk(Egry(22))).Add(colorres::GamaChunk(22)).Build()), nullptr);
  EXPECT_NE(Parse(Builder().Add(colorres::EgryChunk(Egry(22))).Build()), nullptr);
  EXPECT_EQ(Parse(Builder().Add(colorres::EgryChunk(Egry(22))).Add(colorres::GamaChunk(18)).Build()), nullptr);
  EXPECT_EQ(QCE_GetLastError(nullptr), 4453);
}

// Codes 1 and 2 take the place of the light inks 4 and 5, so the first two sets come from types 1
// and 2.
TEST_F(ColorResTest, ToneSetsWithoutLightInks) {
  colorres::Abwp a = Abwp();
  a.codes = {0, 1, 2};
  QCE_COLOR_RES* r = Parse(Builder().Add(colorres::AbwpChunk(a)).Add(colorres::CtcnChunk(Ctcn())).Build());
  ASSERT_NE(r, nullptr);
  int32_t tone[3][6], shape[3][6];
  ASSERT_EQ(ColorRes_GetToneSets(r, tone, shape), 0);
  EXPECT_EQ(tone[0][0], 21);  // type 1's value 3
  EXPECT_EQ(tone[1][0], 22);  // type 2's
  a.codes = {0, 4, 1};        // one light ink: no tone sets
  r = Parse(Builder().Add(colorres::AbwpChunk(a)).Build());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(ColorRes_GetToneSets(r, tone, shape), -1);
  EXPECT_EQ(ColorRes_GetInkdValue(r), -1);  // no "inkd"
}

TEST_F(ColorResTest, BrokenResources) {
  Bytes no_magic = Builder().Magic("KX").Build();
  Bytes short_directory = Builder().Add(colorres::GamaChunk(1)).Build();
  // Cuts the data inside the directory, leaving the entry it announces incomplete.
  short_directory.resize(28);
  // An entry holds at least a four-byte tag, and 0x20000000 x 4 = 0x80000000 no longer fits a
  // signed 32-bit size, so the check must not rely on a plain int32_t product.
  Bytes huge_count = Builder().Count(0x20000000).Build();
  colorres::Clut dims5 = Clut3();
  dims5.dims = 5;
  colorres::Clut counts = Clut3();
  // The axes must have equal node counts, and in the next case equal node lists.
  counts.counts = {3, 3, 4};
  colorres::Clut lists = Clut3();
  lists.lists = {{0, 128, 255}, {0, 128, 255}, {0, 100, 255}};
  colorres::Clut bad_nodes = Clut3();
  bad_nodes.nodes = {0, 200, 100};
  colorres::Clut short_table = Clut3();
  // 27 points of two channels need 54 bytes; this leaves 53.
  short_table.table.pop_back();
  colorres::Egry scale = Egry();
  scale.scale_index = 4;
  colorres::Egry egry_nodes = Egry();
  egry_nodes.nodes = {0, 128, 254};
  colorres::Egry short_rows = Egry();
  short_rows.rows.pop_back();
  colorres::Abwp form2 = Abwp();
  form2.form = 2;
  colorres::Abwp wide = Abwp();
  // Thirteen codes exceed what the chunk may list.
  wide.codes.assign(13, 1);
  colorres::Abwp zero_value = Abwp();
  zero_value.value = 0;
  colorres::Abwp zero_rows = Abwp();
  zero_rows.rows_written = 0;
  colorres::Abwp negative_rows = Abwp();
  negative_rows.rows_written = -5;
  colorres::Abwp scale4 = Abwp();
  scale4.scale_index = 4;
  colorres::Abwp short_abwp = Abwp();
  short_abwp.rows.pop_back();
  // Types 6 and 30 make the whole chunk fail, whereas the type 7 entry already in Ctcn() is passed
  // over.
  colorres::Ctcn type6 = Ctcn();
  type6.entries.push_back({6, {0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}});
  colorres::Ctcn type30 = Ctcn();
  type30.entries.push_back({30, {0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}});
  colorres::Ctcn range = Ctcn();
  range.range_first = 70;
  colorres::Ctcn outside = Ctcn();
  // One above the upper limit of 75.
  outside.entries[0].quad[1] = 76;
  colorres::Ctcn sextet = Ctcn();
  // The third sextet value is 0 in every good entry.
  sextet.entries[2].sextet[2] = 1;
  colorres::Ctcn per_quad = Ctcn();
  per_quad.values_per_quad = 3;
  // "inkd" and "ctcn" are read when "abwp" is there, so their faults show up only beside a good
  // one.
  auto abwp_with = [](const Bytes& extra) {
    return Builder().Add(colorres::AbwpChunk(Abwp())).Add(extra).Build();
  };
  Bytes truncated_ctcn = colorres::CtcnChunk(Ctcn());
  truncated_ctcn.resize(truncated_ctcn.size() - 1);

  struct Case {
    const char* name;
    Bytes data;
    // Many refusals, such as those for missing bytes, record no code and expect 0. A code need not
    // be unique either: 4459 stands for the "egry" scale and the "abwp" form.
    int32_t last_error;
  } cases[] = {
      {"magic", no_magic, 4451},
      {"directory past the end", short_directory, 0},
      {"chunk count past the end", huge_count, 0},
      {"clut dimensions", Builder().Add(colorres::ClutChunk(dims5)).Build(), 4454},
      {"clut node counts", Builder().Add(colorres::ClutChunk(counts)).Build(), 4455},
      {"clut node lists", Builder().Add(colorres::ClutChunk(lists)).Build(), 4456},
      {"clut nodes", Builder().Add(colorres::ClutChunk(bad_nodes)).Build(), 4457},
      {"clut table cut", Builder().Add(colorres::ClutChunk(short_table)).Build(), 0},
      {"egry scale", Builder().Add(colorres::EgryChunk(scale)).Build(), 4459},
      {"egry nodes", Builder().Add(colorres::EgryChunk(egry_nodes)).Build(), 4460},
      {"egry rows cut", Builder().Add(colorres::EgryChunk(short_rows)).Build(), 0},
      {"cdbg cut", Builder().Add(colorres::RawChunk("cdbg", {1, 0, 2})).Build(), 0},
      {"gama cut", Builder().Add(colorres::RawChunk("gama", {1})).Build(), 0},
      {"abwp form", Builder().Add(colorres::AbwpChunk(form2)).Build(), 4459},
      {"abwp 13 channels", Builder().Add(colorres::AbwpChunk(wide)).Build(), 0},
      {"abwp value 0", Builder().Add(colorres::AbwpChunk(zero_value)).Build(), 0},
      {"abwp no rows", Builder().Add(colorres::AbwpChunk(zero_rows)).Build(), 0},
      {"abwp negative rows", Builder().Add(colorres::AbwpChunk(negative_rows)).Build(), 0},
      {"abwp scale", Builder().Add(colorres::AbwpChunk(scale4)).Build(), 0},
      {"abwp rows cut", Builder().Add(colorres::AbwpChunk(short_abwp)).Build(), 0},
      {"inkd without code 20", abwp_with(colorres::InkdChunk({1, 2}, {1, 2})), 0},
      {"inkd count 0", abwp_with(colorres::InkdChunk({}, {})), 0},
      {"ctcn type 6", abwp_with(colorres::CtcnChunk(type6)), 0},
      {"ctcn type 30", abwp_with(colorres::CtcnChunk(type30)), 0},
      {"ctcn ranges", abwp_with(colorres::CtcnChunk(range)), 0},
      {"ctcn quad outside its range", abwp_with(colorres::CtcnChunk(outside)), 0},
      {"ctcn sextet of form 1", abwp_with(colorres::CtcnChunk(sextet)), 0},
      {"ctcn values per quad", abwp_with(colorres::CtcnChunk(per_quad)), 0},
      {"ctcn cut", abwp_with(truncated_ctcn), 0},
  };
  for (const Case& c : cases) {
    QCE_SetError(0);
    EXPECT_EQ(Parse(c.data), nullptr) << c.name;
    EXPECT_EQ(QCE_GetLastError(nullptr), c.last_error) << c.name;
  }
  // Without "abwp" the chunks of the monochrome conversion are not read.
  EXPECT_NE(Parse(Builder().Add(colorres::CtcnChunk(type6)).Add(colorres::InkdChunk({}, {})).Build()), nullptr);
  // Every cut of a good resource either parses or is refused, never read past.
  const Bytes good = Builder().Add(colorres::ClutChunk(Clut3())).Add(colorres::EgryChunk(Egry())).Build();
  // Both outcomes are allowed, so the results are ignored. Length 0 is included, where the size is
  // 0 and the data pointer may be null.
  for (size_t n = 0; n < good.size(); ++n) {
    Bytes cut(good.begin(), good.begin() + static_cast<long>(n));
    Parse(cut);
  }
}

}  // namespace
