/*
 * Feeds dither tables, threshold matrices and origin tables to a fake host and checks the dither
 * sets made from them. A set is created from two ids: one for a table of matrix ids by level and
 * ink column, or directly for a single matrix, and one for the origins. The getters take a level
 * and an ink, and the ink is translated to a column before a matrix or origin is found. Matrices
 * come in two layouts, plain thresholds and tiles of ranked entries, and both are read through the
 * same getters. Resources are added before Create, and the last error is cleared wherever a code
 * is compared.
 */
#include "tone/engine/resources/dither_set.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/tone/engine/halftone/dither_fixture.h"
#include "tools/writers/halftone_res_builder.h"

namespace {

using engine_test::BlockCount;
using htres::Bytes;

// The fixture's inks: cyan in column 1, black in column 0.
constexpr int32_t kCyan = 0;
constexpr int32_t kBlack = 3;

// Thresholds step by 37 modulo 4081, so they stay within 0 to 4080 and do not repeat in matrices
// as small as these. Index 13 holds 481.
htres::PlainMatrix Plain(int32_t w, int32_t h, int32_t bits = 16) {
  htres::PlainMatrix m;
  m.width = w;
  m.height = h;
  m.bits = bits;
  for (int32_t i = 0; i < w * h; ++i) m.thresholds.push_back(static_cast<uint16_t>(i * 37 % 4081));
  return m;
}

// A tiled matrix of 4 x 4 tiles, `across` x `down` of them; tile t's
// position p holds threshold 100 t + (15 - p) x 5.
htres::TiledMatrix Tiled(int32_t across, int32_t down) {
  // Thresholds fall as the position rises, so position p has rank 15 - p and a mix-up of position
  // and rank is visible. The factor of 100 keeps the tiles apart: tile 2 covers 200 to 275.
  htres::TiledMatrix m;
  m.width = 4 * across;
  m.height = 4 * down;
  for (int32_t t = 0; t < across * down; ++t) {
    std::vector<uint16_t> by_position;
    for (int32_t p = 0; p < 16; ++p) by_position.push_back(static_cast<uint16_t>(100 * t + (15 - p) * 5));
    for (uint16_t e : htres::TileEntries(by_position)) m.tiles.push_back(e);
  }
  return m;
}

// One 4 x 2 tile of eight entries whose position 3 has the given rank.
Bytes EightEntryTile(int32_t rank) {
  // An entry keeps a threshold in its low 12 bits and a rank in its high 4. Entry k holds the k-th
  // smallest threshold together with the rank of position k.
  htres::TiledMatrix m;
  m.entries = 8;
  m.tile_width = m.width = 4;
  m.tile_height = m.height = 2;
  m.tiles = htres::TileEntries({0, 1, 2, 3, 4, 5, 6, 7});
  // Replaces the rank alone. Rank 7 is then held by two positions and the matrix is still
  // accepted, so ranks are checked for range and not for being distinct.
  m.tiles[3] = static_cast<uint16_t>((m.tiles[3] & 0xFFF) | rank << 12);
  return htres::TiledMatrixResource(m);
}

// Six bytes per column: numerator, denominator and offset for x, then the same for y. The
// numerators are 0 here, so column i has its origin at (i, 2i) whatever the matrix size.
std::vector<std::array<uint8_t, 6>> Origins(size_t n) {
  std::vector<std::array<uint8_t, 6>> r;
  for (size_t i = 0; i < n; ++i) r.push_back({0, 1, static_cast<uint8_t>(i), 0, 1, static_cast<uint8_t>(2 * i)});
  return r;
}

class DitherSetTest : public engine_test::DitherFixture {
 protected:
  // Resource 310 is the default origin table, one column for each of the four inks, so most tests
  // need to add just their matrices.
  void SetUp() override {
    DitherFixture::SetUp();
    host_.AddResource(310, htres::OriginTable(Origins(4)));
  }
  QCE_DITHER_SET* Create(int32_t dither_id, int32_t origin_id = 310) { return Set(dither_id, origin_id); }
};

TEST_F(DitherSetTest, AnIdWithoutATableNamesTheMatrixOfEveryInk) {
  host_.AddResource(320, htres::PlainMatrixResource(Plain(32, 16)));
  QCE_SetError(0);
  QCE_DITHER_SET* set = Create(320);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(QCE_GetLastError(nullptr), 0);  // the failed kind-5 parse leaves no error
  EXPECT_EQ(set->level_count, 1);
  for (int32_t ink = 0; ink < 4; ++ink) {
    EXPECT_EQ(DitherSet_GetWidth(set, 0, ink), 32);
    // All four inks share the matrix of level 0, which is why each compares equal to ink 0.
    EXPECT_EQ(DitherSet_IsSameMatrix(set, 0, 0, 0, ink), 1);
  }
  // An id without a table gives one level, and the ink set has inks 0 to 3, so level 1 and ink 4
  // are the first values out of range.
  EXPECT_EQ(DitherSet_GetWidth(set, 1, 0), -1);
  EXPECT_EQ(DitherSet_GetWidth(set, 0, 4), -1);
  EXPECT_EQ(DitherSet_GetTileCount(set, 0, 0), -1);  // plain
  // An error recorded before creation stays.
  QCE_SetError(1234);
  ASSERT_NE(Create(320), nullptr);
  // Creation has to put back the code it found. Clearing it to hide the failed table parse would
  // lose the 1234.
  EXPECT_EQ(QCE_GetLastError(nullptr), 1234);
}

TEST_F(DitherSetTest, TablesShareMatricesAndFreeThemOnce) {
  host_.AddResource(320, htres::PlainMatrixResource(Plain(8, 8)));
  host_.AddResource(321, htres::PlainMatrixResource(Plain(16, 8)));
  // Level 0: columns 0 and 2 use 320, 1 and 3 use 321; level 1: all 321.
  host_.AddResource(300, htres::DitherIds({{320, 321, 320, 321}, {321, 321, 321, 321}}));
  QCE_DITHER_SET* set = Create(300);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->level_count, 2);
  // The matrix array is indexed by column, while the getters below take an ink and look up its
  // column.
  EXPECT_EQ(set->matrix[0][0], set->matrix[0][2]);
  EXPECT_EQ(set->matrix[0][1], set->matrix[1][3]);
  EXPECT_NE(set->matrix[0][0], set->matrix[0][1]);
  EXPECT_EQ(DitherSet_GetWidth(set, 0, kBlack), 8);   // column 0
  EXPECT_EQ(DitherSet_GetWidth(set, 0, kCyan), 16);   // column 1
  // Cyan at level 0 is column 1 and black at level 1 is column 0; both cells name 321.
  EXPECT_EQ(DitherSet_IsSameMatrix(set, 0, kCyan, 1, kBlack), 1);
  EXPECT_EQ(DitherSet_IsSameMatrix(set, 0, kCyan, 0, kBlack), 0);
  // A level that does not exist answers 0, not -1, so the result can be used as a plain yes or no.
  EXPECT_EQ(DitherSet_IsSameMatrix(set, 0, kCyan, 2, kCyan), 0);
  // Set, origins and the two matrices; the sharing slots are freed once.
  const int32_t blocks = BlockCount(pool_);
  EXPECT_EQ(DitherSet_Destroy(set, pool_), 0);
  // Eight cells point to two matrices, so 1 set + 1 origin table + 2 matrices = 4 blocks.
  EXPECT_EQ(blocks - BlockCount(pool_), 4);
  EXPECT_EQ(DitherSet_Destroy(nullptr, pool_), 4801);
}

TEST_F(DitherSetTest, CreationFailures) {
  host_.AddResource(320, htres::PlainMatrixResource(Plain(8, 8)));
  host_.AddResource(330, htres::DitherIds({{320, 320, 320}}));           // three columns for four inks
  host_.AddResource(331, htres::DitherIds({{320, 320, 320, 399}}));      // a matrix the host lacks
  host_.AddResource(332, htres::DitherIds({{320, 320, 320, 320}}));
  Bytes broken_matrix = htres::PlainMatrixResource(Plain(8, 8));
  // The byte at offset 8 is part of the matrix's form, hence 4952 when table 334 reaches it.
  broken_matrix[8] = 4;
  host_.AddResource(333, broken_matrix);
  // The first column names a good matrix, so creation fails after one has already been parsed.
  host_.AddResource(334, htres::DitherIds({{320, 333, 320, 320}}));
  Bytes seven_levels = htres::DitherIds({{320}, {320}, {320}, {320}, {320}, {320}, {320}});
  host_.AddResource(335, seven_levels);
  Bytes thirteen_inks = htres::DitherIds({std::vector<uint16_t>(13, 320)});
  host_.AddResource(336, thirteen_inks);
  Bytes form3 = htres::DitherIds({{320, 320, 320, 320}});
  form3[8] = 3;
  host_.AddResource(337, form3);
  host_.AddResource(311, htres::OriginTable(Origins(2)));
  Bytes origins_form = htres::OriginTable(Origins(4));
  origins_form[8] = 2;
  host_.AddResource(312, origins_form);
  struct Case {
    const char* name;
    int32_t dither_id, origin_id;
    // Resources the host lacks leave 0, while those with bad contents leave a parser's code. The
    // three refused tables show 4951, the code for an unknown magic, because they were tried as a
    // matrix last.
    int32_t last_error;
  } cases[] = {
      {"no kind-5 resource", 399, 310, 0},
      {"a column the table lacks", 330, 310, 5153},
      {"a matrix the host lacks", 331, 310, 0},
      {"a broken matrix", 334, 310, 4952},
      // Tables that do not parse make their id the matrix id, which then
      // names no matrix.
      {"seven levels", 335, 310, 4951},
      {"thirteen inks", 336, 310, 4951},
      {"form 3", 337, 310, 4951},
      {"no origins", 332, 399, 0},
      {"origins of another form", 332, 312, 5052},
  };
  for (const Case& c : cases) {
    QCE_SetError(0);
    EXPECT_EQ(Create(c.dither_id, c.origin_id), nullptr) << c.name;
    EXPECT_EQ(QCE_GetLastError(nullptr), c.last_error) << c.name;
  }
  // Origins for two columns: the inks of columns 2 and 3 have none.
  QCE_SetError(0);
  // A short origin table does not stop creation, unlike a short dither table, which fails with
  // 5153. The missing column is reported when an origin is asked for.
  QCE_DITHER_SET* set = Create(332, 311);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(DitherSet_GetOriginX(set, 0, kCyan), 1);
  EXPECT_EQ(DitherSet_GetOriginX(set, 0, 1), -1);  // magenta: column 2
  EXPECT_EQ(QCE_GetLastError(nullptr), 5053);
}

TEST_F(DitherSetTest, OriginsScaleWithTheMatrix) {
  host_.AddResource(320, htres::PlainMatrixResource(Plain(32, 16)));
  // An origin is numerator x size / denominator + offset, with the width for x and the height for
  // y.
  host_.AddResource(313, htres::OriginTable({{1, 2, 3, 0, 1, 0}, {0, 0, 0, 0, 1, 0}, {3, 4, 0, 1, 2, 5}}));
  QCE_DITHER_SET* set = Create(320, 313);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(DitherSet_GetOriginX(set, 0, kBlack), 19);  // 1 x 32 / 2 + 3
  EXPECT_EQ(DitherSet_GetOriginY(set, 0, kBlack), 0);
  // 3 x 32 / 4 + 0 = 24, and for y below 1 x 16 / 2 + 5 = 13.
  EXPECT_EQ(DitherSet_GetOriginX(set, 0, 1), 24);       // magenta, column 2
  EXPECT_EQ(DitherSet_GetOriginY(set, 0, 1), 13);
  QCE_SetError(0);
  // The division is done when the origin is read, so creation accepts the zero denominator. The y
  // of the same column has denominator 1 and still answers.
  EXPECT_EQ(DitherSet_GetOriginX(set, 0, kCyan), -1);   // column 1: zero denominator
  EXPECT_EQ(QCE_GetLastError(nullptr), 5054);
  EXPECT_EQ(DitherSet_GetOriginY(set, 0, kCyan), 0);
  EXPECT_EQ(DitherSet_GetOriginX(nullptr, 0, 0), -1);
}

TEST_F(DitherSetTest, PlainThresholds) {
  htres::PlainMatrix m16 = Plain(5, 3);
  // Index 7 is row 1, column 2 in a matrix five wide.
  m16.thresholds[7] = 5000;  // (2, 1), above full scale: reads as 4080
  m16.shift = 2;
  m16.axis = 1;
  host_.AddResource(320, htres::PlainMatrixResource(m16));
  QCE_DITHER_SET* set = Create(320);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(DitherSet_GetThreshold(set, 0, 0, 2, 1), 4080);
  // 2 x 5 + 3 = 13, and 13 x 37 = 481 needs no wrapping.
  EXPECT_EQ(DitherSet_GetThreshold(set, 0, 0, 3, 2), (13 * 37) % 4081);
  // Coordinates outside a plain matrix are refused on both axes; in a tiled one x wraps.
  EXPECT_EQ(DitherSet_GetThreshold(set, 0, 0, 5, 0), -1);
  EXPECT_EQ(DitherSet_GetThreshold(set, 0, 0, 0, 3), -1);
  EXPECT_EQ(DitherSet_GetThreshold(set, 0, 0, -1, 0), -1);
  // Axis 1 makes the single stored shift an x shift, so y answers 0.
  EXPECT_EQ(DitherSet_GetXShift(set, 0, 0), 2);
  EXPECT_EQ(DitherSet_GetYShift(set, 0, 0), 0);

  // 12-bit thresholds of a 3-wide matrix: value 1 is the high 12 bits of
  // bytes 1-2, value 2 the low 12 bits of bytes 3-4.
  htres::PlainMatrix m12;
  m12.width = 3;
  m12.height = 1;
  m12.bits = 12;
  m12.thresholds = {0xABC, 0x123, 0xFFF};
  Bytes b = htres::PlainMatrixResource(m12);
  const size_t d = htres::kPlainHeader;
  // Three values of 12 bits take 36 bits, rounded up to 5 bytes.
  EXPECT_EQ(b.size(), d + 5);
  // Values 0 and 1 share a byte: 0xABC and 0x123 are stored as 0xBC 0x3A 0x12, and 0x123A >> 4 is
  // 0x123.
  EXPECT_EQ(((b[d + 1] | b[d + 2] << 8) >> 4), 0x123);
  host_.AddResource(321, b);
  set = Create(321);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(DitherSet_GetThreshold(set, 0, 0, 0, 0), 0xABC);
  EXPECT_EQ(DitherSet_GetThreshold(set, 0, 0, 1, 0), 0x123);
  EXPECT_EQ(DitherSet_GetThreshold(set, 0, 0, 2, 0), 0xFFF);  // 12 bits decide alike up to 4095
}

TEST_F(DitherSetTest, RankedThresholdsOfPlainCells) {
  htres::PlainMatrix m;
  m.width = 4;
  m.height = 2;
  m.thresholds = {40, 10, 7, 7, 30, 20, 1, 2};  // cells of 2 x 2: {40, 10, 30, 20} and {7, 7, 1, 2}
  host_.AddResource(320, htres::PlainMatrixResource(m));
  QCE_DITHER_SET* set = Create(320);
  ASSERT_NE(set, nullptr);
  // Starts at a value no rank can have, so a call that leaves it unwritten is noticed.
  int32_t rank = -9;
  // The arguments after the ink are cell, position k and cell size. The result is the cell's k-th
  // smallest threshold, and rank receives the place of position k in that order. Sorted, the first
  // cell is {10, 20, 30, 40}.
  EXPECT_EQ(DitherSet_GetRankedThreshold(set, 0, 0, 0, 0, 2, 2, &rank), 10);
  EXPECT_EQ(rank, 3);  // the cell's first value, 40, sorts last
  EXPECT_EQ(DitherSet_GetRankedThreshold(set, 0, 0, 1, 0, 2, 2, &rank), 1);
  EXPECT_EQ(rank, 2);  // the cell's first value, 7: equal values rank at the first of them
  // Sorted, the second cell is {1, 2, 7, 7}, so k = 2 gives 7.
  EXPECT_EQ(DitherSet_GetRankedThreshold(set, 0, 0, 1, 2, 2, 2, &rank), 7);
  EXPECT_EQ(rank, 0);  // the cell's third value, 1
  EXPECT_EQ(DitherSet_GetRankedThreshold(set, 0, 0, 2, 0, 2, 2, &rank), -1);  // no third cell
  // A 2 x 2 cell has positions 0 to 3.
  EXPECT_EQ(DitherSet_GetRankedThreshold(set, 0, 0, 0, 4, 2, 2, &rank), -1);
  EXPECT_EQ(DitherSet_GetRankedThreshold(set, 0, 0, 0, 0, 5, 2, &rank), -1);  // wider than the matrix
  // A zero cell width must be refused before the matrix width is divided by it.
  EXPECT_EQ(DitherSet_GetRankedThreshold(set, 0, 0, 0, 0, 0, 2, &rank), -1);
}

TEST_F(DitherSetTest, TiledThresholdsAndGeometry) {
  htres::TiledMatrix m = Tiled(2, 2);
  // A tiled matrix shifts by whole tiles: 4 is one tile width, while 2 is refused with 4989
  // further down.
  m.x_shift = 4;
  host_.AddResource(320, htres::TiledMatrixResource(m));
  QCE_DITHER_SET* set = Create(320);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(DitherSet_GetTileCount(set, 0, 0), 4);
  EXPECT_EQ(DitherSet_GetTilesPerRow(set, 0, 0), 2);
  EXPECT_EQ(DitherSet_GetTilesPerColumn(set, 0, 0), 2);
  EXPECT_EQ(DitherSet_GetTileWidth(set, 0, 0), 4);
  EXPECT_EQ(DitherSet_GetTileHeight(set, 0, 0), 4);
  EXPECT_EQ(DitherSet_GetXShift(set, 0, 0), 4);
  // Tile 3 (right, lower), position (1, 2) = 9.
  EXPECT_EQ(DitherSet_GetThreshold(set, 0, 0, 5, 6), 300 + 6 * 5);
  // Column 9 falls in tile column 2, which wraps to 0, at position 1. Without the wrap it would
  // read tile 2 and give 270.
  EXPECT_EQ(DitherSet_GetThreshold(set, 0, 0, 9, 0), (15 - 1) * 5);  // x wraps round the tile row
  EXPECT_EQ(DitherSet_GetThreshold(set, 0, 0, 0, 8), -1);            // past the last tile
  int32_t rank = -1;
  // Entry k of a tile: its k-th smallest threshold and the rank of position k.
  EXPECT_EQ(DitherSet_GetRankedThreshold(set, 0, 0, 2, 0, 4, 4, &rank), 200);
  // Position 0 holds the tile's largest threshold, 275, so it ranks last although entry 0 returns
  // the smallest, 200.
  EXPECT_EQ(rank, 15);
  EXPECT_EQ(DitherSet_GetRankedThreshold(set, 0, 0, 2, 15, 4, 4, &rank), 275);
  EXPECT_EQ(rank, 0);
  EXPECT_EQ(DitherSet_GetRankedThreshold(set, 0, 0, 4, 0, 4, 4, &rank), -1);
  // Ranks are stored per tile, so the cell size is fixed, unlike for plain matrices, which are
  // sorted by any cell that fits.
  EXPECT_EQ(DitherSet_GetRankedThreshold(set, 0, 0, 0, 0, 2, 4, &rank), -1);  // not the tile size
}

TEST_F(DitherSetTest, BrokenMatrices) {
  using Edit = std::function<void(Bytes&)>;
  // Each row patches a fresh copy of a good matrix, plain or tiled, so one edit cannot affect the
  // next. Edits that change a tiled matrix's size also rewrite the tile count at offset 28: width
  // 6 gives 6 x 8 / 16 = 3. Otherwise the count check, 4987, could answer in place of the size
  // check.
  struct Case {
    const char* name;
    bool tiled;
    Edit edit;
    int32_t last_error;
  } cases[] = {
      {"neither magic", false, [](Bytes& b) { b[6] = 0; }, 4951},
      {"plain: byte 9", false, [](Bytes& b) { b[9] = 2; }, 4952},
      {"plain: width 0", false, [](Bytes& b) { htres::Put16(b, 12, 0); }, 4954},
      {"plain: height 0", false, [](Bytes& b) { htres::Put16(b, 14, 0); }, 4954},
      {"plain: full scale", false, [](Bytes& b) { htres::Put32(b, 16, 4095); }, 4953},
      {"plain: 8-bit thresholds", false, [](Bytes& b) { b[22] = 1; b[23] = 0; }, 4956},
      {"plain: shift axis 2", false, [](Bytes& b) { b[26] = 2; }, 4955},
      {"plain: byte 27", false, [](Bytes& b) { b[27] = 1; }, 4957},
      {"plain: thresholds past the end", false, [](Bytes& b) { b.pop_back(); }, 0},
      {"plain: data offset past the end", false, [](Bytes& b) { htres::Put16(b, 10, 0xFFFF); }, 0},
      {"tiled: form", true, [](Bytes& b) { htres::Put32(b, 8, 1); }, 4952},
      {"tiled: data offset", true, [](Bytes& b) { htres::Put32(b, 12, 76); }, 4980},
      {"tiled: entries 12", true, [](Bytes& b) { htres::Put32(b, 16, 12); }, 4984},
      {"tiled: 16 entries in 4 x 2", true, [](Bytes& b) { htres::Put32(b, 24, 2); }, 4983},
      {"tiled: tile width 5", true, [](Bytes& b) { htres::Put32(b, 20, 5); }, 4983},
      {"tiled: tile count", true, [](Bytes& b) { htres::Put32(b, 28, 3); }, 4987},
      {"tiled: width 0", true, [](Bytes& b) { htres::Put32(b, 32, 0); htres::Put32(b, 28, 0); }, 4982},
      {"tiled: width 6", true, [](Bytes& b) { htres::Put32(b, 32, 6); htres::Put32(b, 28, 3); }, 4985},
      {"tiled: height 6", true, [](Bytes& b) { htres::Put32(b, 36, 6); htres::Put32(b, 28, 3); }, 4986},
      {"tiled: full scale", true, [](Bytes& b) { htres::Put32(b, 40, 255); }, 4981},
      {"tiled: x shift 2", true, [](Bytes& b) { htres::Put32(b, 52, 2); }, 4989},
      {"tiled: y shift 2", true, [](Bytes& b) { htres::Put32(b, 56, 2); }, 4990},
      {"tiled: both shifts", true, [](Bytes& b) { htres::Put32(b, 52, 4); htres::Put32(b, 56, 4); }, 4988},
      {"tiled: word 60", true, [](Bytes& b) { htres::Put32(b, 60, 1); }, 4991},
      {"tiled: tiles past the end", true, [](Bytes& b) { b.pop_back(); }, 0},
      // A rank at or above the entries per tile would read outside the tile.
      {"tiled: rank 8 of 8 entries", true, [](Bytes& b) { b = EightEntryTile(8); }, 0},
  };
  for (const Case& c : cases) {
    Bytes b = c.tiled ? htres::TiledMatrixResource(Tiled(2, 2)) : htres::PlainMatrixResource(Plain(4, 4));
    c.edit(b);
    // Id 320 is added again for each row, and Create has to see the newest bytes.
    host_.AddResource(320, b);
    QCE_SetError(0);
    EXPECT_EQ(Create(320), nullptr) << c.name;
    EXPECT_EQ(QCE_GetLastError(nullptr), c.last_error) << c.name;
  }
  // The highest rank an eight-entry tile can hold, to show that the refusal of 8 above is the
  // exact limit.
  host_.AddResource(320, EightEntryTile(7));
  EXPECT_NE(Create(320), nullptr);
}

}  // namespace
