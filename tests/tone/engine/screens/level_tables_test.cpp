/*
 * Builds level tables from dot-size resources and checks their contents, how inconsistent
 * resources are refused, and how finished tables are copied, compared, summed and reduced. A table
 * holds one row per level and one column per dot size, stored row after row, with the dot values
 * in its header. Creation signals refusal with null and usually a last error, while the other
 * calls return 0 for success or equality. The running-sum and reduction checks use small local
 * arrays, because those calls rewrite the values in place.
 */
#include "tone/engine/screens/level_tables.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/tone/engine/pipeline/halftone_fixture.h"
#include "tone/engine/base/ink_set.h"
#include "tools/resgen/s4_engine_ids.h"

namespace {

using engine_test::RowOf;

class LevelTablesTest : public engine_test::HalftoneFixture {};

TEST_F(LevelTablesTest, TheSamplePrintersDotSizesBecomeOneTablePerInk) {
  QCE_LEVEL_TABLE_SET* set = LevelTables_Create(Smb(resgen::S4DotResource(2)), 256, ink_set_, pool_);
  ASSERT_NE(set, nullptr);
  for (int32_t i = 0; i < 4; ++i) {
    const QCE_LEVEL_TABLE& t = set->tables[i];
    EXPECT_EQ(t.rows, 256);
    EXPECT_EQ(t.columns, 3);
    EXPECT_EQ(std::vector<int32_t>(t.header, t.header + 6), (std::vector<int32_t>{4, 8, 16, 0, 0, 0}));
    EXPECT_EQ(RowOf(t, 0), (std::vector<int32_t>{0, 0, 0}));
    // Amount times dot value gives 256 per level: 4032 * 4 = 63 * 256 here, and 4080 * 16 = 255 *
    // 256 in the last row.
    EXPECT_EQ(RowOf(t, 63), (std::vector<int32_t>{4032, 0, 0}));
    EXPECT_EQ(RowOf(t, 255), (std::vector<int32_t>{0, 0, 4080}));
  }
  EXPECT_EQ(set->tables[4].columns, 0);  // beyond the ink count
  EXPECT_EQ(set->tables[4].values, nullptr);
  EXPECT_EQ(LevelTables_Free(set, pool_), 0);
  EXPECT_EQ(LevelTables_Free(nullptr, pool_), 6701);
}

TEST_F(LevelTablesTest, BrokenDotSizesAreRefused) {
  // Three equal columns sum to at most 3 * 255 = 765, well under the full scale of 4080. The
  // coverage case below raises one amount of row 200, giving 3900 + 200 + 200 = 4300.
  const auto ramp = [](int32_t, int32_t r) { return r; };
  const struct Case {
    std::string what;
    std::function<void(htres::Smb&)> edit;
    int32_t rows;
    int32_t code;  // last error, 0: refused without one
  } cases[] = {
      {"an ink missing from the resource", [](htres::Smb& s) { s.inks.pop_back(); }, 0, 6751},
      {"rows other than required", [](htres::Smb&) {}, 512, 6752},
      {"full scale not 4080", [](htres::Smb& s) { s.inks[2].full_scale = 4000; }, 0, 6753},
      {"two dot sizes for 2-bit inks",
       [&](htres::Smb& s) {
         // The value and the amounts of the dot size go together, so the ink stays consistent and
         // only its number of sizes is wrong.
         s.inks[1].stored_values.pop_back();
         s.inks[1].table.pop_back();
       },
       0, 6754},
      {"dot values that fall", [](htres::Smb& s) { s.inks[0].stored_values = {80, 40, 160}; }, 0, 6755},
      {"amounts for a dot size of value 0", [](htres::Smb& s) { s.inks[3].stored_values = {0, 80, 160}; }, 0, 6756},
      {"a row laying more than full coverage", [](htres::Smb& s) { s.inks[0].table[0][200] = 3900; }, 0, 0},
      {"another double-gamma pair", [](htres::Smb& s) { s.inks[2].dg255 = 90; }, 0, 6758},
  };
  for (const Case& c : cases) {
    // Cleared for each case, since the coverage case expects 0 and would otherwise see the 6756 of
    // the case before it.
    QCE_SetError(0);
    htres::Smb smb = Uniform({40, 80, 160}, Amounts(3, 256, ramp));
    // The unedited resource must build first, so that the refusal below can only come from the
    // edit or the required row count.
    ASSERT_NE(Levels(smb), nullptr) << c.what;
    c.edit(smb);
    EXPECT_EQ(Levels(smb, c.rows), nullptr) << c.what;
    EXPECT_EQ(QCE_GetLastError(nullptr), c.code) << c.what;
  }
}

TEST_F(LevelTablesTest, CopiesAndComparisons) {
  QCE_LEVEL_TABLE_SET* a = Levels(Uniform({40, 80, 160}, Amounts(3, 256, [](int32_t j, int32_t r) { return r + j; })));
  QCE_LEVEL_TABLE_SET* b = Levels(Uniform({40, 80, 160}, Amounts(3, 256, [](int32_t, int32_t) { return 1; })));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(LevelTables_Equal(a, b), 0);  // values are not compared
  // This 17 stays in b for the rest of the test: the header query must return it and the last
  // value copy must fail on it.
  b->tables[1].header[2] = 17;
  EXPECT_EQ(LevelTables_Equal(a, b), 1);
  EXPECT_EQ(LevelTables_Equal(a, nullptr), 1);

  QCE_LEVEL_TABLE copy{};
  ASSERT_EQ(LevelTables_CopyRow(a, &copy, 2, pool_), 0);
  // The copy has its own values, so overwriting them further down leaves a unchanged.
  EXPECT_NE(copy.values, a->tables[2].values);
  EXPECT_EQ(RowOf(copy, 7), (std::vector<int32_t>{7, 8, 9}));
  EXPECT_EQ(LevelTables_CopyRow(a, &copy, 12, pool_), 1);

  QCE_LEVEL_TABLE header{};
  ASSERT_EQ(LevelTables_GetRowHeader(b, &header, 1), 0);
  EXPECT_EQ(header.columns, 3);
  EXPECT_EQ(header.header[2], 17);
  EXPECT_EQ(header.values, nullptr);

  QCE_LEVEL_TABLE records[2] = {a->tables[0], a->tables[1]};
  EXPECT_EQ(LevelTable_Compare(records, 0, 1), 0);
  EXPECT_EQ(LevelTable_CopyValues(&b->tables[0], &copy), 0);  // same shape as ink 2 of a
  EXPECT_EQ(RowOf(copy, 7), (std::vector<int32_t>{1, 1, 1}));
  records[1] = copy;
  // Unlike the set comparison, this one looks at values: the headers agree, but the rows now hold
  // ones.
  EXPECT_EQ(LevelTable_Compare(records, 0, 1), 1);
  EXPECT_EQ(LevelTable_CopyValues(&b->tables[1], &copy), 1);  // header differs: nothing copied
}

TEST_F(LevelTablesTest, RunningSumsAndReductionToThreeColumns) {
  int32_t v[] = {10, 20, 30};
  QCE_LEVEL_TABLE t = {1, 3, {}, v};
  ASSERT_EQ(LevelTable_Accumulate(&t), 0);
  // Each column becomes the sum of itself and those to its right: 10 + 20 + 30, 20 + 30, 30.
  EXPECT_EQ(RowOf(t, 0), (std::vector<int32_t>{60, 50, 30}));
  int32_t one[] = {5, 6};
  QCE_LEVEL_TABLE single = {2, 1, {}, one};
  ASSERT_EQ(LevelTable_Accumulate(&single), 0);
  EXPECT_EQ(RowOf(single, 1), std::vector<int32_t>{6});
  EXPECT_EQ(LevelTable_Accumulate(nullptr), 1);

  // With six columns, mode 0 keeps the last three amounts under the first three header values, and
  // mode 1 does the reverse. With five, the absent sixth column reads as 0.
  const struct Case {
    int32_t columns;
    int32_t mode;
    int32_t result;
    std::vector<int32_t> row0, row1;  // the rows afterwards
    std::vector<int32_t> header;
  } cases[] = {
      {6, 0, 0, {4, 5, 6}, {14, 15, 16}, {1, 2, 3, 0, 0, 0}},
      {6, 1, 0, {1, 2, 3}, {11, 12, 13}, {4, 5, 6, 0, 0, 0}},
      {5, 0, 0, {4, 5, 0}, {14, 15, 0}, {1, 2, 3, 0, 0, 0}},
      {3, 0, 0, {1, 2, 3}, {11, 12, 13}, {1, 2, 3, 0, 0, 0}},
      {6, 2, 1, {}, {}, {}},
  };
  for (const Case& c : cases) {
    // Rows {1..columns} and {11..10 + columns}; headers 1..columns.
    std::vector<int32_t> values;
    for (int32_t r = 0; r < 2; ++r)
      for (int32_t j = 1; j <= c.columns; ++j) values.push_back(10 * r + j);
    QCE_LEVEL_TABLE r = {2, c.columns, {}, values.data()};
    for (int32_t j = 0; j < c.columns; ++j) r.header[j] = j + 1;
    ASSERT_EQ(LevelTable_ReduceToThree(&r, c.mode), c.result) << c.columns << " " << c.mode;
    if (c.result != 0) continue;
    EXPECT_EQ(r.columns, 3);
    EXPECT_EQ(RowOf(r, 0), c.row0) << c.columns << " " << c.mode;
    EXPECT_EQ(RowOf(r, 1), c.row1) << c.columns << " " << c.mode;
    EXPECT_EQ(std::vector<int32_t>(r.header, r.header + 6), c.header);
    // Rows are packed to the new width, so two rows fill values 0 to 5 and the rest of the old
    // array must be cleared.
    for (size_t i = 6; c.columns > 3 && i < values.size(); ++i) EXPECT_EQ(values[i], 0) << "value " << i;
  }
  int32_t seven[7] = {};
  QCE_LEVEL_TABLE wide = {1, 7, {}, seven};
  EXPECT_EQ(LevelTable_ReduceToThree(&wide, 0), 1);
}

}  // namespace
