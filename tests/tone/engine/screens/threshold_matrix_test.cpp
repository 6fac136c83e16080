/*
 * Builds threshold matrices, screen cells, matrix sets and level pairs from small made-up
 * resources and compares the results with values worked out by hand. A test first registers a
 * matrix resource with the host, then opens a dither set on it, and hands that set with the shared
 * pool to the builder under test. The thresholds encode their own place in the matrix, so a wrong
 * row, column or tile shows up in the number itself. Refused input is expected to give a null
 * pointer, in places with a set error code.
 */
#include "tone/engine/screens/threshold_matrix.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/tone/engine/halftone/dither_fixture.h"
#include "tools/writers/halftone_res_builder.h"

namespace {

using engine_test::BlockCount;
using htres::Bytes;

// Threshold (x, y) = 10 y + x.
htres::PlainMatrix Plain(int32_t w, int32_t h, int32_t y_shift = 0) {
  htres::PlainMatrix m;
  m.width = w;
  m.height = h;
  m.shift = y_shift;
  // Row by row, as the reader expects index y * width + x. The widths used here stay below 10, so
  // no two thresholds are equal and 35 can come from row 3, column 5 alone.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) m.thresholds.push_back(static_cast<uint16_t>(10 * y + x));
  return m;
}

// Two 4 x 4 tiles side by side; tile t's position p holds 100 t + 16 - p.
htres::TiledMatrix TwoTiles() {
  htres::TiledMatrix m;
  m.width = 8;
  m.height = 4;
  for (int32_t t = 0; t < 2; ++t) {
    std::vector<uint16_t> by_position;
    // Descending values make rank and position run in opposite directions: tile 0 holds 16 down to
    // 1, tile 1 holds 116 down to 101. A builder that skipped the sorting would be caught.
    for (int32_t p = 0; p < 16; ++p) by_position.push_back(static_cast<uint16_t>(100 * t + 16 - p));
    for (uint16_t e : htres::TileEntries(by_position)) m.tiles.push_back(e);
  }
  return m;
}

// Ties each dither set to origin table 310, which SetUp registers before a test can open a set.
// The level pair test reads its expected origins from that table.
class ThresholdMatrixTest : public engine_test::DitherFixture {
 protected:
  void SetUp() override {
    DitherFixture::SetUp();
    host_.AddResource(310, htres::OriginTable({{0, 1, 1, 0, 1, 2}, {1, 2, 0, 0, 1, 0}, {0, 1, 0, 0, 1, 0},
                                               {0, 1, 0, 1, 4, 0}}));
  }
  QCE_DITHER_SET* Set(int32_t dither_id) { return DitherFixture::Set(dither_id, 310); }
  // Reuses id 320 on each call, so the resource has to be added before Set opens it; the new set
  // then reflects the matrix just passed in.
  QCE_DITHER_SET* PlainSet(const htres::PlainMatrix& m) {
    host_.AddResource(320, htres::PlainMatrixResource(m));
    return Set(320);
  }
};

// Steps by stride, not width, so x may run into the padding. It suits the row layout; row pairs
// interleave two rows and are indexed by hand in the tests.
uint16_t At(const QCE_THRESHOLD_MATRIX* m, int32_t x, int32_t y) { return m->thresholds[y * m->stride + x]; }

TEST_F(ThresholdMatrixTest, RowsRunOnIntoTheNextTile) {
  // 6 x 4 with y shift 1 and extra 4: stride 10; row 3's padding is the
  // start of row 0 (the tile to the right sits one row lower).
  QCE_DITHER_SET* set = PlainSet(Plain(6, 4, 1));
  ASSERT_NE(set, nullptr);
  QCE_THRESHOLD_MATRIX* m = ThresholdMatrix_Build(set, kMatrixRows, 8192, 4, 0, 0, pool_);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->stride, 10);
  EXPECT_EQ(m->y_shift, 1);
  EXPECT_EQ(At(m, 5, 3), 8192 + 35);
  for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(At(m, 6 + x, 3), 8192 + x) << x;
  // Padding of row 0 continues in row 1 because of the y shift: column 6 is column 0 of the next
  // tile, threshold 10.
  EXPECT_EQ(At(m, 6, 0), 8192 + 10);

  // Stride (w + extra) rounded down to even: 5 + 4 gives 8, three padding
  // entries; extra below 2 gives the width.
  set = PlainSet(Plain(5, 2));
  // For width 5: 5 + 4 = 9 becomes 8, 5 + 3 = 8 stays, 5 + 2 = 7 becomes 6. With extra 1 or 0
  // nothing is rounded, so the stride may be odd.
  struct {
    int32_t extra, stride;
  } strides[] = {{4, 8}, {3, 8}, {2, 6}, {1, 5}, {0, 5}};
  for (const auto& s : strides) {
    m = ThresholdMatrix_Build(set, kMatrixRows, 0, s.extra, 0, 0, pool_);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->stride, s.stride) << s.extra;
  }
  m = ThresholdMatrix_Build(set, kMatrixRows, 0, 4, 0, 0, pool_);
  // No y shift here, so column 7 wraps to column 2 of the same row: 10 + 2.
  EXPECT_EQ(At(m, 7, 1), 12);

  // A matrix narrower than the padding runs on over several tiles.
  set = PlainSet(Plain(1, 3, 1));
  m = ThresholdMatrix_Build(set, kMatrixRows, 0, 4, 0, 0, pool_);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->stride, 4);
  // Each further column is a new tile one row lower: rows 2, 0, 1, 2 of a matrix three rows high.
  const uint16_t row2[] = {20, 0, 10, 20};
  for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(At(m, x, 2), row2[x]) << x;
}

TEST_F(ThresholdMatrixTest, RowPairsAndOddSizes) {
  QCE_DITHER_SET* set = PlainSet(Plain(4, 4));
  QCE_THRESHOLD_MATRIX* m = ThresholdMatrix_Build(set, kMatrixRowPairs, 0, 0, 0, 0, pool_);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->stride, 4);
  // Pair 1, column 2: rows 2 and 3 in the low and high half of one word.
  EXPECT_EQ(m->thresholds[2 * (1 * 4 + 2)], 22);
  EXPECT_EQ(m->thresholds[2 * (1 * 4 + 2) + 1], 32);

  for (const auto& size : {std::pair<int32_t, int32_t>{3, 4}, {4, 3}}) {
    // Clears the code left by the previous pass; otherwise the second 6951 could be a leftover of
    // the first.
    QCE_SetError(0);
    set = PlainSet(Plain(size.first, size.second));
    EXPECT_EQ(ThresholdMatrix_Build(set, kMatrixRowPairs, 0, 0, 0, 0, pool_), nullptr);
    EXPECT_EQ(QCE_GetLastError(nullptr), 6951);
  }
  EXPECT_EQ(ThresholdMatrix_Build(set, 3, 0, 0, 0, 0, pool_), nullptr);    // no such layout
  EXPECT_EQ(ThresholdMatrix_Build(set, kMatrixRows, 0, 4, 1, 0, pool_), nullptr);  // no level 1
  EXPECT_EQ(ThresholdMatrix_Build(nullptr, kMatrixRows, 0, 4, 0, 0, pool_), nullptr);
}

// Two 4 x 4 tiles become two cells, whose arrays follow each other with 16 entries per cell, so
// cell 1 starts at index 16. Position 0 of tile 1 holds 116, the largest, and ranks 15.
TEST_F(ThresholdMatrixTest, ScreenCellsOfATiledMatrix) {
  htres::TiledMatrix tiled = TwoTiles();
  tiled.x_shift = 4;
  host_.AddResource(330, htres::TiledMatrixResource(tiled));
  QCE_DITHER_SET* set = Set(330);
  ASSERT_NE(set, nullptr);
  QCE_SCREEN_CELLS* s = ScreenCells_Build(set, 0, 0, pool_);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->cell_width, 4);
  EXPECT_EQ(s->cell_height, 4);
  EXPECT_EQ(s->cells_per_row, 2);
  EXPECT_EQ(s->cells_per_column, 1);
  EXPECT_EQ(s->x_shift, 4);
  // Cell 1: sorted thresholds 101..116; position p ranks 15 - p.
  for (int32_t p = 0; p < 16; ++p) {
    EXPECT_EQ(s->sorted[16 + p], 101 + p) << p;
    EXPECT_EQ(s->ranks[16 + p], 15 - p) << p;
  }
  // The tiled matrix also lays out as rows, tile by tile.
  QCE_THRESHOLD_MATRIX* m = ThresholdMatrix_Build(set, kMatrixRows, 0, 4, 0, 0, pool_);
  ASSERT_NE(m, nullptr);
  // Column 5 is column 1 of tile 1, position 1: 100 + 16 - 1.
  EXPECT_EQ(At(m, 5, 0), 115);
  EXPECT_EQ(At(m, 8, 1), 12);  // padding: tile 0's row 1

  // A plain matrix has no tiles to turn into cells, so the build is refused.
  EXPECT_EQ(ScreenCells_Build(PlainSet(Plain(4, 4)), 0, 0, pool_), nullptr);
}

TEST_F(ThresholdMatrixTest, LoadSharesRecordsAcrossInksAndLevels) {
  host_.AddResource(320, htres::PlainMatrixResource(Plain(8, 8)));
  host_.AddResource(321, htres::PlainMatrixResource(Plain(4, 4)));
  // Columns 1, 2, 3, 0 are cyan, magenta, yellow, black.
  host_.AddResource(300, htres::DitherIds({{320, 320, 321, 320}, {321, 321, 321, 320}}));
  QCE_DITHER_SET* set = Set(300);
  ASSERT_NE(set, nullptr);
  QCE_MATRIX_SET* levels[kDitherLevelMax] = {};
  // Carried through both loads: it grows when a new record is built and stays put when one is
  // reused.
  int32_t counter = 0;
  levels[0] = DitherMatrices_Load(set, levels, 0, &kEngineMatrixBuild, &counter, ink_set_, pool_);
  ASSERT_NE(levels[0], nullptr);
  EXPECT_EQ(counter, 2);
  EXPECT_EQ(ScreenSet_GetEntry(levels[0], 0), ScreenSet_GetEntry(levels[0], 3));  // cyan and black: 320
  EXPECT_EQ(ScreenSet_GetEntry(levels[0], 1)->width, 4);                          // magenta: 321
  EXPECT_EQ(ScreenSet_GetEntry(levels[0], 2), ScreenSet_GetEntry(levels[0], 3));  // yellow: 320
  EXPECT_EQ(ScreenSet_GetEntry(levels[0], 4), nullptr);
  EXPECT_EQ(ScreenSet_GetEntry(levels[0], 12), nullptr);
  EXPECT_EQ(ScreenSet_GetSecond(levels[0], 0), nullptr);  // matrices only
  // Passing the array with level 0 filled in lets this load find the records it can share.
  levels[1] = DitherMatrices_Load(set, levels, 1, &kEngineMatrixBuild, &counter, ink_set_, pool_);
  ASSERT_NE(levels[1], nullptr);
  EXPECT_EQ(counter, 2);  // every record of level 1 is one of level 0's
  EXPECT_EQ(ScreenSet_GetEntry(levels[1], 0), ScreenSet_GetEntry(levels[0], 1));  // 321
  EXPECT_EQ(ScreenSet_GetEntry(levels[1], 3), ScreenSet_GetEntry(levels[0], 1));
  EXPECT_EQ(ScreenSet_GetEntry(levels[1], 2), ScreenSet_GetEntry(levels[0], 0));  // 320
  // The id table has two levels, so level 3 does not exist.
  EXPECT_EQ(DitherMatrices_Load(set, levels, 3, &kEngineMatrixBuild, &counter, ink_set_, pool_), nullptr);

  // Eight ink entries point at two records. The difference of six blocks shows that a shared
  // record is released once, however many entries refer to it.
  const int32_t blocks = BlockCount(pool_);
  EXPECT_EQ(DitherMatrices_Free(levels, pool_), 0);
  EXPECT_EQ(blocks - BlockCount(pool_), 2 * 2 + 2);  // two records with their arrays, two sets
  EXPECT_EQ(levels[0], nullptr);
  EXPECT_EQ(DitherMatrices_Free(nullptr, pool_), 6901);
}

TEST_F(ThresholdMatrixTest, TheConfigurationsInUse) {
  host_.AddResource(330, htres::TiledMatrixResource(TwoTiles()));
  QCE_DITHER_SET* tiled = Set(330);
  QCE_DITHER_SET* plain = PlainSet(Plain(8, 4));
  ASSERT_NE(tiled, nullptr);
  ASSERT_NE(plain, nullptr);
  // Stays empty, so no load in this test finds a record of an earlier level to share.
  QCE_MATRIX_SET* none[kDitherLevelMax] = {};
  int32_t counter = 0;

  QCE_MATRIX_SET* engine = DitherMatrices_Load(plain, none, 0, &kEngineMatrixBuild, &counter, ink_set_, pool_);
  ASSERT_NE(engine, nullptr);
  const QCE_THRESHOLD_MATRIX* m = ScreenSet_GetEntry(engine, 0);
  // Width 8 plus 4 columns of padding; the thresholds also carry the state offset, unlike those of
  // the device and export builds below.
  EXPECT_EQ(m->stride, 12);
  EXPECT_EQ(At(m, 1, 2), kDitherStateOffset + 21);

  QCE_MATRIX_SET* device = DitherMatrices_Load(tiled, none, 0, &kDeviceMatrixBuild, &counter, ink_set_, pool_);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(ScreenSet_GetEntry(device, 0)->stride, 8);
  EXPECT_EQ(At(ScreenSet_GetEntry(device, 0), 0, 0), 16);
  EXPECT_NE(ScreenSet_GetSecond(device, 0), nullptr);
  // Both asked of a plain matrix: the screen cannot be made, the matrix can.
  device = DitherMatrices_Load(plain, none, 0, &kDeviceMatrixBuild, &counter, ink_set_, pool_);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(ScreenSet_GetSecond(device, 0), nullptr);
  // With the matrix no longer asked for, the refused screen leaves nothing to return and the whole
  // load fails.
  QCE_MATRIX_BUILD screens_only = kDeviceMatrixBuild;
  screens_only.what = kBuildScreens;
  EXPECT_EQ(DitherMatrices_Load(plain, none, 0, &screens_only, &counter, ink_set_, pool_), nullptr);
  QCE_MATRIX_SET* gray = DitherMatrices_Load(tiled, none, 0, &kDeviceGrayMatrixBuild, &counter, ink_set_, pool_);
  ASSERT_NE(gray, nullptr);
  EXPECT_EQ(ScreenSet_GetSecond(gray, 0), nullptr);

  QCE_MATRIX_SET* exported = DitherMatrices_Load(plain, none, 0, &kExportMatrixBuild, &counter, ink_set_, pool_);
  ASSERT_NE(exported, nullptr);
  m = ScreenSet_GetEntry(exported, 0);
  EXPECT_EQ(m->stride, 8);
  // Row pairs: column 3 of pair 0 holds row 0's threshold 3, then row 1's 13.
  EXPECT_EQ(m->thresholds[2 * 3], 3);
  EXPECT_EQ(m->thresholds[2 * 3 + 1], 13);
  QCE_MATRIX_BUILD nothing = kEngineMatrixBuild;
  nothing.what = 0;
  EXPECT_EQ(DitherMatrices_Load(plain, none, 0, &nothing, &counter, ink_set_, pool_), nullptr);
}

TEST_F(ThresholdMatrixTest, LevelPairs) {
  QCE_DITHER_SET* set = PlainSet(Plain(8, 4));
  ASSERT_NE(set, nullptr);
  QCE_LEVEL_PAIRS* pairs = DitherSet_GetLevelPairs(set, 0, ink_set_, pool_);
  ASSERT_NE(pairs, nullptr);
  // Cyan: column 1 {1, 2, 0, 0, 1, 0}; black: column 0 {0, 1, 1, 0, 1, 2}.
  EXPECT_EQ(LevelPairs_Get(pairs, 0)->x, 4);
  EXPECT_EQ(LevelPairs_Get(pairs, 3)->x, 1);
  EXPECT_EQ(LevelPairs_Get(pairs, 3)->y, 2);
  EXPECT_EQ(LevelPairs_Get(pairs, 2)->y, 1);  // yellow: column 3 {0, 1, 0, 1, 4, 0}
  EXPECT_EQ(LevelPairs_Get(pairs, 4)->x, 0);  // beyond the ink count
  EXPECT_EQ(LevelPairs_Get(pairs, 11)->y, 0);
  // Twelve pairs: an index of 12 is outside them.
  EXPECT_EQ(LevelPairs_Get(pairs, 12), nullptr);
  EXPECT_EQ(LevelPairs_Get(pairs, -1), nullptr);
  EXPECT_EQ(DitherSet_GetLevelPairs(set, 2, ink_set_, pool_), nullptr);
  EXPECT_EQ(LevelPairs_Free(pairs, pool_), 0);
  EXPECT_EQ(LevelPairs_Free(nullptr, pool_), 7001);

  // An origin the table cannot give fails the pairs.
  host_.AddResource(310, htres::OriginTable({{0, 1, 0, 0, 1, 0}}));
  set = PlainSet(Plain(8, 4));
  EXPECT_EQ(DitherSet_GetLevelPairs(set, 0, ink_set_, pool_), nullptr);
}

}  // namespace
