// Level tables reshaped for the gray and N-colour conversions: the
// monochrome set, the gray mapping, the 16-bit expansion and the doubling to
// 512 rows.
#include <gtest/gtest.h>

#include <vector>

#include "tests/tone/engine/pipeline/halftone_fixture.h"
#include "tone/engine/screens/calib_set.h"

namespace {

using engine_test::RowOf;

class CalibLevelsTest : public engine_test::HalftoneFixture {
 protected:
  // Three dot sizes of amounts a(j, r) for every ink.
  template <typename F>
  QCE_LEVEL_TABLE_SET* Table(F a) {
    return Levels(Uniform({40, 80, 160}, Amounts(3, 256, a)));
  }
};

TEST_F(CalibLevelsTest, MonochromeSetsHaveRoomForTheirRows) {
  QCE_LEVEL_TABLE_SET* source = Table([](int32_t j, int32_t r) { return j == 0 ? r : 0; });
  ASSERT_NE(source, nullptr);
  QCE_LEVEL_TABLE_SET* lut = LevelTables_CreateMono(source, 1, ink_set_, pool_);
  QCE_LEVEL_TABLE_SET* copy = LevelTables_CreateMono(source, 0, ink_set_, pool_);
  ASSERT_TRUE(lut && copy);
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(lut->tables[i].rows, 256);
    EXPECT_EQ(lut->capacity[i], 512 * 3);
    EXPECT_EQ(copy->tables[i].rows, 65535);
    EXPECT_EQ(copy->tables[i].columns, 3);
    EXPECT_EQ(copy->tables[i].header[2], 16);
  }
  EXPECT_EQ(lut->tables[4].values, nullptr);
}

TEST_F(CalibLevelsTest, GrayMappingInterpolatesTheRowsTheMapNames) {
  QCE_LEVEL_TABLE_SET* source = Table([](int32_t j, int32_t r) { return j == 0 ? 4 * (255 - r) : j == 1 ? 4 * r : 0; });
  QCE_LEVEL_TABLE_SET* target = LevelTables_CreateMono(source, 1, ink_set_, pool_);
  ASSERT_TRUE(source && target);
  // Two buffer positions per row; ink 1 reads position 1: row r from source
  // row r / 2 with fraction 128 when r is odd; the last rows name row 255.
  std::vector<int32_t> map(256 * 2, 0);
  for (int32_t r = 0; r < 256; ++r) map[2 * r + 1] = (r / 2) << 8 | (r % 2 ? 128 : 0);
  map[2 * 255 + 1] = 255 << 8;
  ASSERT_EQ(LevelTable_MapThroughGray(&source->tables[1], 1, map.data(), 1, 2, target), 0);
  const QCE_LEVEL_TABLE& t = target->tables[1];
  EXPECT_EQ(t.rows, 256);
  EXPECT_EQ(RowOf(t, 10), (std::vector<int32_t>{4 * 250, 20, 0}));
  // Halfway between rows 5 and 6: 1000 and 1020 differ by -4 and +4, each
  // rounded away from zero.
  EXPECT_EQ(RowOf(t, 11), (std::vector<int32_t>{4 * 250 - 2, 22, 0}));
  EXPECT_EQ(RowOf(t, 255), RowOf(source->tables[1], 255));
  EXPECT_EQ(LevelTable_MapThroughGray(&source->tables[1], 1, map.data(), 2, 2, target), 1);
  EXPECT_EQ(LevelTable_MapThroughGray(&source->tables[1], 1, nullptr, 1, 2, target), 1);
}

TEST_F(CalibLevelsTest, SixteenBitExpansionFillsEveryRowBetweenTwo) {
  QCE_LEVEL_TABLE_SET* source = Table([](int32_t j, int32_t r) { return j == 2 ? 16 * r : 0; });
  QCE_LEVEL_TABLE_SET* wide = LevelTables_CreateMono(source, 0, ink_set_, pool_);
  QCE_LEVEL_TABLE_SET* narrow = LevelTables_CreateMono(source, 1, ink_set_, pool_);
  ASSERT_TRUE(source && wide && narrow);
  ASSERT_EQ(LevelTable_ExpandTo16Bit(&source->tables[0], 0, wide), 0);
  const QCE_LEVEL_TABLE& t = wide->tables[0];
  EXPECT_EQ(t.rows, 65535);
  EXPECT_EQ(RowOf(t, 256 * 7 + 128), (std::vector<int32_t>{0, 0, 16 * 7 + 8}));
  EXPECT_EQ(RowOf(t, 65279), (std::vector<int32_t>{0, 0, 16 * 254 + (16 * 255 + 128) / 256}));
  EXPECT_EQ(RowOf(t, 65280), RowOf(t, 65279));
  EXPECT_EQ(RowOf(t, 65281), (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(RowOf(t, 65534), (std::vector<int32_t>{0, 0, 0}));
  // A target without room for 65535 rows is left alone.
  EXPECT_EQ(LevelTable_ExpandTo16Bit(&source->tables[0], 0, narrow), 1);
}

TEST_F(CalibLevelsTest, DoublingGivesEveryRowAMeanBelowIt) {
  QCE_LEVEL_TABLE_SET* a = Table([](int32_t j, int32_t r) { return j == 0 ? 2 * r : 0; });
  QCE_LEVEL_TABLE_SET* b =
      Table([](int32_t j, int32_t r) { return j == 0 ? (r == 4 ? 6 : 2 * r) : j == 1 && r == 3 ? 1 : 0; });
  ASSERT_TRUE(a && b);
  ASSERT_EQ(LevelTables_DoubleRows(a, b, ink_set_, pool_), 0);
  const QCE_LEVEL_TABLE& t = b->tables[0];
  EXPECT_EQ(t.rows, 512);
  EXPECT_EQ(RowOf(t, 0), (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(RowOf(t, 1), (std::vector<int32_t>{1, 0, 0}));
  EXPECT_EQ(RowOf(t, 6), (std::vector<int32_t>{6, 1, 0}));
  // The mean of {6, 1, 0} and {6, 0, 0} lost only the rounding of one
  // column: it keeps the row below.
  EXPECT_EQ(RowOf(t, 7), (std::vector<int32_t>{6, 1, 0}));
  EXPECT_EQ(RowOf(t, 9), (std::vector<int32_t>{8, 0, 0}));
  EXPECT_EQ(RowOf(t, 509), (std::vector<int32_t>{509, 0, 0}));
  EXPECT_EQ(RowOf(t, 510), (std::vector<int32_t>{510, 0, 0}));
  EXPECT_EQ(RowOf(t, 511), (std::vector<int32_t>{510, 0, 0}));

  // With 512 rows already, set a's rows are copied; other row counts fail.
  EXPECT_EQ(LevelTables_DoubleRows(a, b, ink_set_, pool_), 1);  // a has 256 rows
  ASSERT_EQ(LevelTables_DoubleRows(b, a, ink_set_, pool_), 0);
  ASSERT_EQ(LevelTables_DoubleRows(a, b, ink_set_, pool_), 0);
  EXPECT_EQ(RowOf(b->tables[0], 7), (std::vector<int32_t>{7, 0, 0}));
  b->tables[2].rows = 300;
  EXPECT_EQ(LevelTables_DoubleRows(a, b, ink_set_, pool_), 1);
}

}  // namespace
