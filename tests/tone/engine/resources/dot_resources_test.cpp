/*
 * Checks three binary resource parsers by building small resources in memory with the htres
 * builders, parsing them and querying the results. The fixture owns the host services, the pool
 * the parsers allocate from and a copy of the bytes behind the parsed results. The damage tests
 * take a resource that is spoiled in one respect and expect a null result plus a particular last
 * error. That error is shared state which outlives a call, so it is set back to 0 ahead of a case
 * that checks it. The last test reads ink values out of a keyed block, with an ink set giving the
 * row order.
 */
#include "tone/engine/resources/dot_resources.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <string>
#include <vector>

#include "tests/tone/engine/engine_host.h"
#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/ink_set.h"
#include "tools/writers/halftone_res_builder.h"

namespace {

using engine_test::EngineHost;
using htres::Bytes;

class DotResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pool_ = Pool_Create(host_.Services().allocate, host_.Services().free);
    // The last error outlives a test, so both ends of the fixture clear it; otherwise a code left
    // by one test could satisfy or spoil a check in another.
    QCE_SetError(0);
  }
  void TearDown() override {
    QCE_SetError(0);
    // Several tests leave parsed results unfreed. The pool goes here, while host_, whose allocate
    // and free functions it was created with, still exists.
    Pool_Destroy(pool_);
  }
  // The records point into the bytes, so the fixture keeps them.
  const Bytes& Keep(const Bytes& b) { return kept_.emplace_back(b); }
  // Parses the kept copy, not the argument: callers pass temporaries that are gone once the
  // statement ends, while the result is queried later.
  QCE_SMB_RES* Smb(const Bytes& bytes) {
    const Bytes& b = Keep(bytes);
    return SmbRes_Parse(b.data(), static_cast<int32_t>(b.size()), compare_n(), pool_);
  }
  QCE_INK_RES* Ink(const Bytes& bytes) {
    const Bytes& b = Keep(bytes);
    return InkRes_Parse(b.data(), static_cast<int32_t>(b.size()), compare_n(), pool_);
  }
  QCE_KEYED_TABLE* Keyed(const Bytes& bytes) {
    const Bytes& b = Keep(bytes);
    return Keyed_Parse(b.data(), static_cast<int32_t>(b.size()), compare_n(), pool_);
  }
  QCE_STRNCMP_FUNC compare_n() const { return host_.Services().compare_n_characters; }

  EngineHost host_;
  QCE_POOL* pool_ = nullptr;
  // A list does not move its elements as it grows, so a reference from Keep stays valid when the
  // same test parses further resources.
  std::list<Bytes> kept_;
};

// Two inks: code 1 with three dot sizes (the first stored as -15), code 0
// with one; amounts dot x 1000 + row.
htres::Smb TwoInks() {
  htres::Smb smb;
  smb.rows = 4;
  // The amount names its own cell: dot index 2, row 3 gives 2003, so a lookup that swaps or
  // misplaces an index returns a visibly different number.
  auto amount = [](int32_t dot, int32_t row) { return dot * 1000 + row; };
  smb.inks.push_back(htres::SmbInkOf(1, {-15, 80, 160}, smb.rows, amount));
  smb.inks.push_back(htres::SmbInkOf(0, {160}, smb.rows, amount));
  // Index 1 in the vector is ink code 0. Its values differ from those of code 1, so a lookup by
  // position instead of by code shows up.
  smb.inks[1].dg0 = 90;
  smb.inks[1].dg255 = 110;
  smb.inks[1].full_scale = 4095;
  return smb;
}

TEST_F(DotResourcesTest, SmbQueriesByInkCode) {
  QCE_SMB_RES* r = Smb(htres::SmbResource(TwoInks()));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->ink_count, 2);
  EXPECT_EQ(SmbRes_GetRowCount(r, 1), 4);
  EXPECT_EQ(SmbRes_GetDotCount(r, 1), 3);
  EXPECT_EQ(SmbRes_GetDotCount(r, 0), 1);
  EXPECT_EQ(SmbRes_GetMaxValue(r, 0), 4095);
  EXPECT_EQ(SmbRes_GetDotValue(r, 1, 0), -1);  // -15 / 10, truncated
  // Stored dot sizes are divided by 10, so 160 reads as 16.
  EXPECT_EQ(SmbRes_GetDotValue(r, 1, 2), 16);
  // A dot index past the last size gives 0, not -1, which is the real size of dot 0 here.
  EXPECT_EQ(SmbRes_GetDotValue(r, 1, 3), 0);
  EXPECT_EQ(SmbRes_GetTableValue(r, 1, 2, 3), 2003);
  // Code 0 has a single dot size, so dot 0, row 1 holds 0 x 1000 + 1.
  EXPECT_EQ(SmbRes_GetTableValue(r, 0, 0, 1), 1);
  // Three dot sizes make 0..2 the valid dot indexes and four rows make 0..3 the valid rows; an
  // index outside its range gives -1, a negative one included.
  EXPECT_EQ(SmbRes_GetTableValue(r, 1, 0, 4), -1);  // row R
  EXPECT_EQ(SmbRes_GetTableValue(r, 1, 3, 0), -1);
  EXPECT_EQ(SmbRes_GetTableValue(r, 1, 0, -1), -1);
  EXPECT_EQ(SmbRes_GetDg0(r, 1), 100);
  EXPECT_EQ(SmbRes_GetDg0(r, 0), 90);
  EXPECT_EQ(SmbRes_GetDg255(r, 0), 110);
  // An absent code.
  EXPECT_EQ(SmbRes_GetRowCount(r, 5), 0);
  // For a code that no ink has, counts are 0 while Dg0 and table values are -1. A null resource
  // gives the same -1 for Dg0.
  EXPECT_EQ(SmbRes_GetDotCount(r, 5), 0);
  EXPECT_EQ(SmbRes_GetDg0(r, 5), -1);
  EXPECT_EQ(SmbRes_GetTableValue(r, 5, 0, 0), -1);
  EXPECT_EQ(SmbRes_GetDg0(nullptr, 1), -1);
  EXPECT_EQ(SmbRes_Free(r, pool_), 0);
  EXPECT_EQ(SmbRes_Free(nullptr, pool_), 4501);

  // Wider entries keep the value in their first two bytes.
  htres::Smb wide = TwoInks();
  // Code 1 alone gets three-byte entries. Both lookups below reach entries beyond the first, so
  // they need a step between entries that follows entry_size and not a fixed two bytes.
  wide.inks[0].entry_size = 3;
  r = Smb(htres::SmbResource(wide));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(SmbRes_GetTableValue(r, 1, 1, 2), 1002);
  EXPECT_EQ(SmbRes_GetTableValue(r, 1, 2, 3), 2003);
}

// Codes 0 to 12 make thirteen inks, and parsing fails. Dropping the last leaves 0 to 11, and code
// 11 must then be found, so the twelfth ink is stored and not just tolerated.
TEST_F(DotResourcesTest, SmbTakesAtMostTwelveInks) {
  htres::Smb smb;
  smb.rows = 2;
  for (int32_t code = 0; code < 13; ++code)
    smb.inks.push_back(htres::SmbInkOf(code, {160}, smb.rows, [](int32_t, int32_t) { return 0; }));
  EXPECT_EQ(Smb(htres::SmbResource(smb)), nullptr);
  smb.inks.pop_back();
  QCE_SMB_RES* r = Smb(htres::SmbResource(smb));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(SmbRes_GetDotCount(r, 11), 1);
}

// The layout tells the edits where the builder placed sections, descriptors and tables; the header
// fields at 8 and 12 are addressed directly.
TEST_F(DotResourcesTest, BrokenSmbResources) {
  using Edit = std::function<void(Bytes&, const htres::SmbLayout&)>;
  // The large offsets test the bounds arithmetic as well as the bounds. In 32 bits 0xFFFFFFF0 + 16
  // wraps to 0, and 0x7FFFFFFF is the largest int32_t, so a plain sum compared with the size could
  // pass.
  struct Case {
    const char* name;
    Edit edit;
    // 0 means that the parser returns null without recording an error. Six bytes fail the magic
    // check with 4551, while twelve get past it and end in the incomplete header with 0.
    int32_t last_error;
  } cases[] = {
      {"magic", [](Bytes& b, const htres::SmbLayout&) { b[5] = 0; }, 4551},
      {"shorter than the magic", [](Bytes& b, const htres::SmbLayout&) { b.resize(6); }, 4551},
      {"shorter than the header", [](Bytes& b, const htres::SmbLayout&) { b.resize(12); }, 0},
      {"version", [](Bytes& b, const htres::SmbLayout&) { htres::Put32(b, 8, 4); }, 4552},
      {"section list past the end", [](Bytes& b, const htres::SmbLayout&) { htres::Put32(b, 12, 0xFFFFFFF0); }, 0},
      {"section type 6", [](Bytes& b, const htres::SmbLayout& l) { b[l.sections + 1] = 6; }, 0},
      {"section rows past the end",
       [](Bytes& b, const htres::SmbLayout& l) { htres::Put16(b, l.sections + 2, 0xFFFF); }, 0},
      {"no inks", [](Bytes& b, const htres::SmbLayout& l) { htres::Put16(b, l.sections + 2, 0); }, 0},
      {"ink descriptor offset 0", [](Bytes& b, const htres::SmbLayout& l) { htres::Put32(b, l.section_rows[0] + 1, 0); },
       0},
      {"ink descriptor past the end",
       [](Bytes& b, const htres::SmbLayout& l) { htres::Put32(b, l.section_rows[0] + 1, 0x7FFFFFFF); }, 4553},
      {"ink descriptor byte 1", [](Bytes& b, const htres::SmbLayout& l) { b[l.descriptor[1] + 1] = 0; }, 4553},
      {"section-3 row missing", [](Bytes& b, const htres::SmbLayout& l) { b[l.descriptor[0]] = 9; }, 4555},
      {"table header past the end",
       [](Bytes& b, const htres::SmbLayout& l) { htres::Put32(b, l.section_rows[3], 0x7FFFFFFF); }, 4555},
      {"table cut short", [](Bytes& b, const htres::SmbLayout&) { b.pop_back(); }, 4555},
      {"section-1 row missing", [](Bytes& b, const htres::SmbLayout& l) { b[l.table_header[0] + 2] = 9; }, 4556},
      {"entry size 1", [](Bytes& b, const htres::SmbLayout& l) { b[l.dot_sizes[0]] = 1; }, 4556},
      {"entry size 0", [](Bytes& b, const htres::SmbLayout& l) { b[l.dot_sizes[0]] = 0; }, 4556},
      {"dot counts differ", [](Bytes& b, const htres::SmbLayout& l) { b[l.table_header[0] + 3] = 2; }, 4554},
      {"seven dot sizes",
       [](Bytes& b, const htres::SmbLayout& l) { b[l.table_header[0] + 3] = b[l.dot_sizes[0] + 3] = 7; }, 4554},
      {"section-2 row missing", [](Bytes& b, const htres::SmbLayout& l) { b[l.table_header[1] + 4] = 9; }, 4557},
      {"double gamma past the end",
       [](Bytes& b, const htres::SmbLayout& l) { htres::Put32(b, l.section_rows[2] + 4, 0x7FFFFFFF); }, 4557},
  };
  // The dot count is stated twice, in the table header and with the dot sizes. Setting one to 2
  // against 3 makes them differ; setting both to 7 makes them agree, so 4554 then comes from the
  // number itself.
  for (const Case& c : cases) {
    QCE_SetError(0);
    htres::SmbLayout layout;
    // Building anew for each case keeps one edit from reaching the next, and the same call fills
    // the layout, so its offsets fit these bytes.
    Bytes b = htres::SmbResource(TwoInks(), &layout);
    c.edit(b, layout);
    EXPECT_EQ(Smb(b), nullptr) << c.name;
    EXPECT_EQ(QCE_GetLastError(nullptr), c.last_error) << c.name;
  }
  EXPECT_EQ(SmbRes_Parse(nullptr, 10, compare_n(), pool_), nullptr);
}

TEST_F(DotResourcesTest, InkSegmentsAndInterpolation) {
  // Rows pair a code with its segments, column by column, written x0, y0, x1, y1; the all-zero
  // segment stands for none. Code 1 occurs twice, and a lookup stops at its first row.
  const Bytes b = htres::InkResource(
      {{1, {{0, 0, 255, 255}, {0, 0, 0, 0}}}, {2, {{255, 0, 0, 255}, {-255, 32767, 255, 32767}}}, {1, {{1, 1, 2, 2}}}},
      2, -7);
  QCE_INK_RES* r = Ink(b);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->kept, -7);
  EXPECT_EQ(r->rows, 3);
  EXPECT_EQ(r->columns, 2);
  QCE_INK_SEGMENT s;
  ASSERT_EQ(InkRes_GetSegment(r, &s, 2, 0), 0);
  // The end points stay as stored: x0 is 255 although x1 is 0, so code that uses a segment must
  // cope with either direction.
  EXPECT_EQ(s.x0, 255);
  EXPECT_EQ(s.y1, 255);
  EXPECT_EQ(InkRes_GetSegment(r, &s, 1, 1), 1);  // the first row of code 1 names none there
  EXPECT_EQ(InkRes_GetSegment(r, &s, 3, 0), 1);

  // The result is y x 256 plus 0x8000: at x 128 the first row of code 1 gives y 128, so 32768 +
  // 32768 = 65536. The later row covers just x 1 to 2.
  EXPECT_EQ(InkRes_Interpolate(r, 1, 0, 128), 128 * 256 + 0x8000);
  EXPECT_EQ(InkRes_Interpolate(r, 2, 0, 0), 255 * 256 + 0x8000);  // falling segment
  // (510 x 32767) << 8 needs more than 32 bits on the way.
  EXPECT_EQ(InkRes_Interpolate(r, 2, 1, 0), 32767 * 256 + 0x8000);
  // An x outside the segment, here 256 against 0..255, gives -1 and leaves the last error alone. A
  // column that does not exist also gives -1 but records 4654, so the two can be told apart.
  EXPECT_EQ(InkRes_Interpolate(r, 1, 0, 256), -1);
  EXPECT_EQ(QCE_GetLastError(nullptr), 0);
  EXPECT_EQ(InkRes_Interpolate(r, 1, 2, 0), -1);
  EXPECT_EQ(QCE_GetLastError(nullptr), 4654);

  // Clears the 4654 from above. The next segment has x0 and x1 both 5, so its slope would need a
  // division by zero; even x 5, which lies on it, gives -1 with 4655.
  QCE_SetError(0);
  r = Ink(htres::InkResource({{4, {{5, 0, 5, 9}}}}, 1));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(InkRes_Interpolate(r, 4, 0, 5), -1);
  EXPECT_EQ(QCE_GetLastError(nullptr), 4655);
  EXPECT_EQ(InkRes_Free(r, pool_), 0);
  EXPECT_EQ(InkRes_Free(nullptr, pool_), 4601);
}

// These edits use fixed byte offsets that fit the resource built below, with one row and one
// column; a change to the builder's layout can move the targets.
TEST_F(DotResourcesTest, BrokenInkResources) {
  struct Case {
    const char* name;
    std::function<void(Bytes&)> edit;
    int32_t last_error;
  } cases[] = {
      {"magic", [](Bytes& b) { b[7] = 0; }, 4651},
      {"shorter than the magic", [](Bytes& b) { b.resize(7); }, 4651},
      {"shorter than the header", [](Bytes& b) { b.resize(20); }, 0},
      {"version", [](Bytes& b) { htres::Put16(b, 8, 2); }, 4652},
      {"type", [](Bytes& b) { b[20] = 2; }, 4653},
      {"rows past the end", [](Bytes& b) { b[18] = 9; }, 0},
      {"segment past the end", [](Bytes& b) { htres::Put16(b, 34, 0x7FF0); }, 0},
      {"segment before the start", [](Bytes& b) { htres::Put16(b, 34, 0xFFF0); }, 0},
  };
  // The two segment offsets test both ends: read as a signed 16-bit number 0xFFF0 is -16, so the
  // check needs a lower bound as well as an upper one.
  for (const Case& c : cases) {
    QCE_SetError(0);
    Bytes b = htres::InkResource({{1, {{0, 0, 255, 255}}}}, 1);
    c.edit(b);
    EXPECT_EQ(Ink(b), nullptr) << c.name;
    EXPECT_EQ(QCE_GetLastError(nullptr), c.last_error) << c.name;
  }
}

TEST_F(DotResourcesTest, KeyedFindMatchesNamePrefixesAndWildcards) {
  const std::vector<htres::KeyedName> a = {htres::Name("ab", 1), htres::Name("abc", 2)};
  const std::vector<htres::KeyedName> b = {htres::Name("x", 7)};
  // An entry is two keys, value A, value B and a block whose third byte identifies it. The entry
  // for "abc" (value 2) stands before the one for "ab" (value 1), so the 11 expected below shows
  // that the order of names decides, not that of entries.
  const std::vector<htres::KeyedEntry> entries = {
      {1, 2, 2, 7, {1, 1, 22}},
      {1, 2, 1, 7, {1, 1, 11}},
      {1, 3, 255, 7, {1, 1, 33}},
      {1, 4, 1, 255, {1, 1, 44}},
  };
  QCE_KEYED_TABLE* t = Keyed(htres::KeyedTable(3, a, b, entries));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(Keyed_GetForm(t), 2);
  // Gives the identifying byte of the block found, or -1 if there is none or it is too short to
  // hold that byte.
  auto find = [&](int32_t k1, int32_t k2, const char* na, const char* nb) {
    int32_t size = 0;
    const uint8_t* block = Keyed_Find(t, k1, k2, na, nb, compare_n(), &size);
    return block && size >= 3 ? block[2] : -1;
  };
  // "abcd" begins with both names: the first in the list, "ab", decides.
  EXPECT_EQ(find(1, 2, "abcd", "x"), 11);
  // The listed name must begin the given one, not the reverse: "a" is shorter than "ab" and
  // matches nothing.
  EXPECT_EQ(find(1, 2, "a", "x"), -1);
  EXPECT_EQ(find(1, 3, "zzz", "x"), 33);  // value A 255: any name, also one not in the list
  // Value B of this entry is 7, which belongs to "x", so "y" fails. The next entry has 255 there,
  // and even a null name passes.
  EXPECT_EQ(find(1, 3, "ab", "y"), -1);
  EXPECT_EQ(find(1, 4, "ab", nullptr), 44);
  EXPECT_EQ(find(2, 2, "ab", "x"), -1);
  EXPECT_EQ(Keyed_Find(nullptr, 1, 2, "ab", "x", compare_n(), nullptr), nullptr);
  EXPECT_EQ(Keyed_GetForm(Keyed(htres::KeyedTable(2, a, b, entries))), 1);
  EXPECT_EQ(Keyed_GetForm(nullptr), -1);
  EXPECT_EQ(Keyed_Free(t, pool_), 0);
  EXPECT_EQ(Keyed_Free(nullptr, pool_), 4701);
}

TEST_F(DotResourcesTest, BrokenKeyedTables) {
  using Edit = std::function<void(Bytes&, const htres::KeyedLayout&)>;
  // A repeated name is refused whether its values differ, as in list A, or agree, as in list B.
  // The repeated entry has the same keys and the same values.
  struct Case {
    const char* name;
    std::vector<htres::KeyedName> a, b;
    std::vector<htres::KeyedEntry> entries;
    Edit edit;
    int32_t last_error;
  } cases[] = {
      {"magic", {}, {}, {}, [](Bytes& b, const htres::KeyedLayout&) { b[2] = '>'; }, 4751},
      {"version", {}, {}, {}, [](Bytes& b, const htres::KeyedLayout&) { htres::Put16(b, 8, 4); }, 4752},
      {"shorter than the header", {}, {}, {}, [](Bytes& b, const htres::KeyedLayout&) { b.resize(20); }, 0},
      {"list A twice", {htres::Name("ab", 1), htres::Name("ab", 2)}, {}, {}, nullptr, 4753},
      {"list B twice", {}, {htres::Name("q", 1), htres::Name("q", 1)}, {}, nullptr, 4754},
      {"entry twice", {}, {}, {{1, 2, 3, 4, {0, 1}}, {1, 2, 3, 4, {0, 1}}}, nullptr, 4755},
      {"list past the end", {}, {}, {}, [](Bytes& b, const htres::KeyedLayout&) { htres::Put32(b, 20, 9999); }, 0},
      {"name past the end", {htres::Name("ab", 1)}, {}, {},
       [](Bytes& b, const htres::KeyedLayout& l) { b[l.names_a + 1] = 200; }, 0},
      {"entries past the end", {}, {}, {}, [](Bytes& b, const htres::KeyedLayout& l) { b[l.entries] = 9; }, 0},
      {"block past the end", {}, {}, {{1, 2, 3, 4, {0, 1}}},
       [](Bytes& b, const htres::KeyedLayout& l) { htres::Put32(b, l.entries + 5, 0xFFFF); }, 0},
  };
  for (const Case& c : cases) {
    QCE_SetError(0);
    htres::KeyedLayout layout;
    Bytes b = htres::KeyedTable(2, c.a, c.b, c.entries, &layout);
    // The duplicate cases are broken by their lists alone and carry no edit; calling an empty
    // std::function would throw.
    if (c.edit) c.edit(b, layout);
    EXPECT_EQ(Keyed(b), nullptr) << c.name;
    EXPECT_EQ(QCE_GetLastError(nullptr), c.last_error) << c.name;
  }
  // Names that only share a beginning are different names.
  EXPECT_NE(Keyed(htres::KeyedTable(2, {htres::Name("ab", 1), htres::Name("abc", 2)}, {}, {})), nullptr);
}

TEST_F(DotResourcesTest, KeyedInkValuesFollowTheProcessingOrder) {
  // Ink set 1, 2 bits: three levels per ink in the order black, cyan,
  // magenta, yellow, so cyan (code 1) owns rows 3..5.
  QCE_INK_SET* inks = InkSet_Create(1, 2, 0, pool_);
  ASSERT_NE(inks, nullptr);
  std::vector<std::vector<int32_t>> rows;
  // 0xFF marks an unused value in one-byte rows. The others run from 0 to 111, so none of them is
  // taken for the mark.
  for (int32_t r = 0; r < 12; ++r) rows.push_back({r * 10, 0xFF, r * 10 + 1});
  const Bytes bytes = htres::KeyedBlock(3, 1, rows);
  QCE_KEYED_VALUES v;
  // The row is the ink's first row plus the level: 3 + 2 = 5, which holds 50, 0xFF and 51.
  Keyed_GetInkValues(&v, bytes.data(), static_cast<int32_t>(bytes.size()), 1, 2, 1, inks);
  ASSERT_EQ(v.count, 2);  // 0xFF is skipped
  EXPECT_EQ(v.values[0], 50);
  EXPECT_EQ(v.values[1], 51);
  // Black owns the first rows, so level 0 is row 0 with the values 0 and 1; a 0 counts as a value.
  Keyed_GetInkValues(&v, bytes.data(), static_cast<int32_t>(bytes.size()), 0, 0, 1, inks);
  EXPECT_EQ(v.count, 2);
  EXPECT_EQ(v.values[0], 0);

  std::vector<std::vector<int32_t>> wide;
  // In two-byte values the unused mark is 0xFFFF. It stands first here, so the value after it must
  // move up to index 0: row 9 + 1 = 10 gives 1010.
  for (int32_t r = 0; r < 12; ++r) wide.push_back({0xFFFF, 1000 + r});
  const Bytes two = htres::KeyedBlock(2, 2, wide);
  Keyed_GetInkValues(&v, two.data(), static_cast<int32_t>(two.size()), 3, 1, 2, inks);  // yellow: rows 9..11
  ASSERT_EQ(v.count, 1);
  EXPECT_EQ(v.values[0], 1010);

  // Level 3 of cyan would be row 6, magenta's first, so without a limit another ink's values would
  // come back. Level 2 of yellow is row 11, the last of twelve, so losing one row or one byte is
  // enough to make it unreadable.
  struct Case {
    const char* name;
    Bytes block;
    int32_t code, level, size;
    int32_t last_error;
  } empty[] = {
      {"level past the ink's", bytes, 1, 3, 1, 0},
      {"code not in the ink set", bytes, 9, 0, 1, 0},
      {"value size 3", bytes, 1, 0, 3, 0},
      {"five values", htres::KeyedBlock(5, 1, rows), 1, 0, 1, 4756},
      {"too few rows", htres::KeyedBlock(3, 1, {rows.begin(), rows.begin() + 11}), 3, 2, 1, 4757},
      {"rows cut short", Bytes(bytes.begin(), bytes.end() - 1), 3, 2, 1, 4757},
  };
  for (const Case& c : empty) {
    QCE_SetError(0);
    // On the first pass v still holds one value from the call above, so a count of 0 shows that a
    // call without a result clears it.
    Keyed_GetInkValues(&v, c.block.data(), static_cast<int32_t>(c.block.size()), c.code, c.level, c.size, inks);
    EXPECT_EQ(v.count, 0) << c.name;
    EXPECT_EQ(QCE_GetLastError(nullptr), c.last_error) << c.name;
  }
  Keyed_GetInkValues(&v, nullptr, 0, 1, 0, 1, inks);
  EXPECT_EQ(v.count, 0);
}

}  // namespace
