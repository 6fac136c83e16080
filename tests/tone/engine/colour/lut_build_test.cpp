/*
 * Checks the dense colour tables and the parts they are built from: tone tables, grid positions,
 * input curves and coordinate maps. Synthetic resources are parsed into a pool, built into
 * 64-per-axis RGB or 32-per-axis CMYK tables, and read back ink by ink from the packed words. The
 * expected inks come from linear recipes, from worked numbers or, for the four-axis node, from a
 * separate model. Failures are told apart by the last error code, which outlives a call and so is
 * reset before it is read. The later tests cover user colours, the W print ink table and the
 * object that wraps the tables.
 */
#include "tone/engine/colour/lut_build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/kernel_fixture.h"
#include "tests/tone/engine/colour/lut_fixture.h"
#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/base/qce_job.h"
#include "tone/engine/resources/color_res.h"
#include "tone/kernels/kernel_services.h"
#include "tools/resgen/s4_engine_ids.h"

namespace {

using colorres::Bytes;
using engine_test::ClutResource;
using engine_test::ClutRecipe;
using engine_test::LutPool;

// Ink k of a dense node.
uint32_t NodeInk(const DENSE_LUT* lut, int32_t inks, int32_t i, int32_t j, int32_t k, int32_t ink) {
  // The third axis runs fastest, so node (1, 0, 0) is number 4096. Each node takes
  // NodeWordCount(inks) whole words with four inks in each; ink 6 of a seven-ink node is in its
  // second word.
  const size_t node = (static_cast<size_t>(i) * 64 + j) * 64 + k;
  const uint32_t word = lut->nodes[node * NodeWordCount(inks) + ink / 4];
  // The shift must come from `NodeInkShift`, since the bytes are not in ink order: inks 0, 1, 2
  // and 3 sit at bits 0, 16, 8 and 24.
  return (word >> NodeInkShift(ink)) & 0xFF;
}

// Ink k of a 4-D dense node.
uint32_t NodeInk4(const DENSE_LUT* lut, int32_t inks, int32_t i, int32_t j, int32_t k, int32_t l, int32_t ink) {
  // Here the fourth axis runs fastest: (0, 0, 0, 1) is node 1 and (1, 0, 0, 0) is node 32768.
  const size_t node = ((static_cast<size_t>(i) * 32 + j) * 32 + k) * 32 + l;
  const uint32_t word = lut->nodes[node * NodeWordCount(inks) + ink / 4];
  return (word >> NodeInkShift(ink)) & 0xFF;
}

// The buffer has room for the largest grid, 256 nodes, and is then cut to the nodes asked for. A
// failure is reported with EXPECT because ASSERT cannot be used in a function that returns a
// value.
std::vector<int32_t> Grid(int32_t nodes, int32_t dimension) {
  std::vector<int32_t> out(256, -1);
  EXPECT_EQ(DenseLut_GetGridNodes(out.data(), nodes, dimension), 0);
  out.resize(static_cast<size_t>(nodes));
  return out;
}

// Shows the units of the tables. Amounts count 256 to an ink step and inverse entries 32, so 255
// is 65280 in one and 8160 in the other. An input of 1000 is 31.25 steps, which gives 31.25 x 256
// = 8000.
TEST(ToneTableTest, StraightPairIsTheIdentity) {
  uint32_t forward[256], inverse[257];
  ASSERT_EQ(ToneTable_Forward(forward, 100, 100), 0);
  ASSERT_EQ(ToneTable_Inverse(inverse, 100, 100), 0);
  for (uint32_t i = 0; i < 256; ++i) {
    ASSERT_EQ(forward[i], 256 * i);
    ASSERT_EQ(inverse[i], 32 * i);
  }
  EXPECT_EQ(inverse[256], 8160u);
  EXPECT_EQ(DoubleGamma_Value(100, 100, 1000), 8000u);
}

// Entry k of the inverse table has to be the smallest input whose tone amount reaches 256 * k. The
// test checks that the entry reaches the target and that the input one below it does not.
TEST(ToneTableTest, CurvedPairsInvertEachOther) {
  struct Pair {
    int32_t g0, g255;
  } pairs[] = {{150, 80}, {120, 100}, {100, 50}, {80, 80}, {300, 120}};
  for (const Pair& p : pairs) {
    uint32_t forward[256], inverse[257];
    ASSERT_EQ(ToneTable_Forward(forward, p.g0, p.g255), 0);
    ASSERT_EQ(ToneTable_Inverse(inverse, p.g0, p.g255), 0);
    // A pair may end below 256 * 255 at the top of the scale. Targets beyond that amount cannot be
    // reached, so they are capped at it.
    const uint32_t top = DoubleGamma_Value(p.g0, p.g255, kToneScaleTop);
    for (uint32_t k = 0; k < 256; ++k) {
      const uint32_t target = 256 * k < top ? 256 * k : top;
      ASSERT_GE(DoubleGamma_Value(p.g0, p.g255, inverse[k]), target) << p.g0 << " " << p.g255 << " " << k;
      // An entry of 0 has no smaller input, and subtracting 1 would wrap the unsigned value.
      if (inverse[k] > 0) {
        ASSERT_LT(DoubleGamma_Value(p.g0, p.g255, inverse[k] - 1), target);
      }
      if (k > 0) {
        ASSERT_GE(inverse[k], inverse[k - 1]);
      }
    }
    // Entry 256 repeats entry 255, so interpolating between entries i and i + 1 stays inside the
    // table when i is 255.
    EXPECT_EQ(inverse[256], inverse[255]);
  }
  // A light pair passes a full ink beyond 0xFFFF: the lookup holds at the
  // top of the inverse table.
  uint32_t forward[256], inverse[257];
  ToneTable_Forward(forward, 100, 50);
  ToneTable_Inverse(inverse, 100, 50);
  EXPECT_GT(forward[255], kToneAmountMax);
  // Adding 16 before the shift by 5 rounds from 32nds of a step to the nearest whole ink value.
  EXPECT_EQ(Curve13_Interpolate(inverse, forward[255]), (inverse[255] + 16) >> 5);
}

TEST(ToneTableTest, PairsWithoutAValueAt255AreRefused) {
  uint32_t forward[256], inverse[257];
  // Zero and negative values at 255 are refused by both builders, while `DoubleGamma_Value` itself
  // answers 0 for such a pair.
  for (int32_t g255 : {0, -1, -20}) {
    EXPECT_EQ(ToneTable_Forward(forward, 100, g255), 1) << g255;
    EXPECT_EQ(ToneTable_Inverse(inverse, 100, g255), 1) << g255;
  }
  EXPECT_EQ(ToneTable_Forward(nullptr, 100, 100), 1);
  EXPECT_EQ(ToneTable_Inverse(nullptr, 100, 100), 1);
  EXPECT_EQ(DoubleGamma_Value(100, 0, 8160), 0u);
}

// Checks chosen positions of each grid, and that every list starts at 0 and rises strictly. The
// steps are uneven: the 64-node list goes from 0 to 5, but from 251 to 255 over its last two
// nodes.
TEST(DenseGridTest, PositionLists) {
  struct Case {
    int32_t nodes, dimension;
    std::vector<std::pair<int32_t, int32_t>> samples;  // (index, position)
  } cases[] = {
      {64, 3, {{1, 5}, {5, 24}, {31, 134}, {55, 234}, {61, 251}, {63, 255}}},
      {32, 3, {{1, 8}, {26, 233}, {27, 239}, {30, 252}, {31, 255}}},
      {32, 4, {{1, 4}, {3, 15}, {16, 121}, {30, 245}, {31, 255}}},
      {256, 1, {{0, 0}, {200, 200}, {255, 255}}},
  };
  for (const Case& c : cases) {
    const std::vector<int32_t> grid = Grid(c.nodes, c.dimension);
    EXPECT_EQ(grid.front(), 0);
    for (size_t i = 1; i < grid.size(); ++i) EXPECT_GT(grid[i], grid[i - 1]);
    for (const auto& s : c.samples) EXPECT_EQ(grid[static_cast<size_t>(s.first)], s.second) << c.nodes;
  }
  int32_t out[256];
  // A grid size is only valid together with its dimension: 64 nodes are accepted for three axes
  // but not for four. Both functions have to refuse the same pairs.
  for (auto pair : {std::pair<int32_t, int32_t>{16, 3}, {64, 4}, {32, 2}, {256, 3}}) {
    EXPECT_EQ(DenseLut_GetGridNodes(out, pair.first, pair.second), 1);
    EXPECT_EQ(DenseLut_BuildInputCurve(out, pair.first, pair.second), 1);
  }
}

TEST(DenseGridTest, InputCurves) {
  int32_t curve[256], expected[256];
  ASSERT_EQ(DenseLut_BuildInputCurve(curve, 64, 3), 0);
  // The expected curve comes from a separate builder in the kernel tests, so the table builder and
  // that builder have to agree on every value.
  kolo_test::BuildRgbInputCurve(expected);
  EXPECT_EQ(std::vector<int32_t>(curve, curve + 256), std::vector<int32_t>(expected, expected + 256));
  EXPECT_EQ(curve[1], 52);  // counted back from node 1 at 5: -204.8 truncates to -204
  for (auto pair : {std::pair<int32_t, int32_t>{32, 3}, {32, 4}, {64, 3}}) {
    ASSERT_EQ(DenseLut_BuildInputCurve(curve, pair.first, pair.second), 0);
    const std::vector<int32_t> grid = Grid(pair.first, pair.second);
    // A value that lies on a grid position maps to the node number times 256, with no fraction
    // left over.
    for (size_t i = 0; i < grid.size(); ++i) EXPECT_EQ(curve[grid[i]], static_cast<int32_t>(i) << 8);
    for (int32_t v = 1; v < 256; ++v) EXPECT_GT(curve[v], curve[v - 1]);
  }
}

// The CMYK curve counts back from the next node and truncates toward zero.
TEST(DenseGridTest, CmykInputCurveExamples) {
  int32_t curve[256];
  ASSERT_EQ(DenseLut_BuildInputCurve(curve, 32, 4), 0);
  // Between nodes 30 and 31, at 245 and 255, value 254 is one tenth of a cell before node 31. That
  // is 25.6 of 256, cut to 25, and 7936 - 25 gives 7911.
  const std::pair<int32_t, int32_t> kExamples[] = {{0, 0}, {1, 64}, {2, 128}, {4, 256}, {5, 308}, {254, 7911}, {255, 7936}};
  for (const auto& e : kExamples) EXPECT_EQ(curve[e.first], e.second) << e.first;
}

// A map entry holds the node number times 128 plus a 7-bit fraction of the way to the next node.
TEST(DenseGridTest, CoordinateMaps) {
  int32_t map[256];
  const int32_t two[] = {0, 255};
  ASSERT_EQ(DenseLut_BuildCoordinateMap(map, 2, two), 0);
  // With only two nodes the whole range is a single cell, and adding 127 before dividing by 255
  // rounds to the nearest fraction.
  for (int32_t v = 0; v < 255; ++v) ASSERT_EQ(map[v], (v * 128 + 127) / 255) << v;
  EXPECT_EQ(map[255], 128);
  // A repeated first node holds no position: value 0 lies on node 1.
  const int32_t repeated[] = {0, 0, 128, 255};
  ASSERT_EQ(DenseLut_BuildCoordinateMap(map, 4, repeated), 0);
  EXPECT_EQ(map[0], 128);
  // Value 64 is halfway between node 1 at 0 and node 2 at 128, hence 128 for the node plus 64 for
  // the half.
  EXPECT_EQ(map[64], 128 + 64);
  EXPECT_EQ(map[128], 256);
  EXPECT_EQ(map[255], 384);
  EXPECT_EQ(DenseLut_BuildCoordinateMap(map, 1, two), 1);
  // The array holds two nodes, so a count of 33 has to be refused before any node is read.
  EXPECT_EQ(DenseLut_BuildCoordinateMap(map, 33, two), 1);
  EXPECT_EQ(DenseLut_BuildCoordinateMap(nullptr, 2, two), 1);
}

// Tests change `option_` before calling `Create`, which hands it to the builder by pointer
// together with the duty record inside it. A change lasts until the test undoes it, because each
// test has its own fixture but its calls share one option.
class DenseLutTest : public ::testing::Test {
 protected:
  // Clears the last error so that a code read in a test can only come from that test.
  void SetUp() override {
    QCE_SetError(0);
    QCE_GetDefaultValue(&option_);
  }
  void TearDown() override { QCE_SetError(0); }
  DENSE_LUT* Create(const Bytes& resource, int32_t ink_set = 1, int32_t clear_flag = 0, int32_t output_type = 1,
                    int32_t intent_type = 0, int32_t dimension = 3) {
    // The grid size follows the dimension: 32 nodes per axis for four axes and 64 otherwise. The
    // resource is parsed again on every call, so tables made from the same bytes do not share a
    // parsed resource.
    return DenseLut_Create(pool_.Parse(resource), dimension, dimension == 4 ? 32 : 64, output_type, intent_type,
                           &option_, option_.multi_duty, clear_flag, pool_.Inks(ink_set), pool_.get());
  }
  LutPool pool_;
  QCE_OPTION option_;
};

// With the straight tone pair a table linear in the grid positions comes
// back at every dense node within the rounding of the 7-bit fractions.
TEST_F(DenseLutTest, StraightToneReproducesALinearTable) {
  ClutRecipe recipe;
  // Ink 3 falls while the first axis rises, so mixing up the inks or the direction of an axis
  // shows in the result.
  recipe.value = [](int32_t r, int32_t g, int32_t b, int32_t k) {
    return static_cast<uint8_t>(k == 0 ? r : k == 1 ? g : k == 2 ? b : 255 - r);
  };
  const DENSE_LUT* lut = Create(ClutResource(recipe));
  ASSERT_NE(lut, nullptr);
  const std::vector<int32_t> pos = Grid(64, 3);
  // Steps of 3 still reach the last node, 63, so the upper edge of the first axis is covered as
  // well.
  for (int32_t i = 0; i < 64; i += 3)
    for (int32_t j = 0; j < 64; j += 5)
      for (int32_t k = 0; k < 64; ++k) {
        const int32_t want[4] = {pos[i], pos[j], pos[k], 255 - pos[i]};
        for (int32_t c = 0; c < 4; ++c)
          ASSERT_LE(std::abs(static_cast<int32_t>(NodeInk(lut, 4, i, j, k, c)) - want[c]), 1)
              << i << " " << j << " " << k << " ink " << c;
      }
  EXPECT_EQ(lut->gray_axis_nodes, nullptr);
  EXPECT_EQ(lut->input_curve[255], 63 << 8);
  EXPECT_EQ(lut->coordinate_map[64], 128);  // node 1 of the five at 64
  EXPECT_EQ(lut->forward_tone[255], 255u * 256);
  // The packed table: each grid point's bytes, padded to whole words.
  EXPECT_EQ(lut->packed_clut[4 * (5 * 5 * 5 - 1) + 0], 255);
  EXPECT_EQ(lut->packed_clut[4 * (5 * 5 * 5 - 1) + 3], 0);
  // Grid point 1 is one step along the third axis, whose position there is 64; ink 2 follows that
  // axis.
  EXPECT_EQ(lut->packed_clut[4 * 1 + 2], 64);
  EXPECT_EQ(DenseLut_Free(const_cast<DENSE_LUT*>(lut), pool_.get()), 0);
  EXPECT_EQ(DenseLut_Free(nullptr, pool_.get()), 6301);
}

// The ink set of id 7 has the white-clear ink (code 10) at buffer position 6.
TEST_F(DenseLutTest, ClearFlagsAndTheWhiteCorner) {
  ClutRecipe recipe;
  recipe.codes = {1, 8, 2, 9, 3, 0, 10};
  recipe.value = [](int32_t, int32_t, int32_t, int32_t) { return uint8_t{200}; };
  const Bytes resource = ClutResource(recipe);
  // As the cases show, flags 1 and 2 clear the white-clear ink everywhere, 3 clears it only at the
  // white corner, 4 clears all the other inks, and 5 clears the others everywhere and the
  // white-clear ink at the corner. 0 and 9 clear nothing.
  struct Case {
    int32_t clear_flag;
    uint32_t white, other;        // everywhere but the white corner
    uint32_t corner_white;
  } cases[] = {{0, 200, 200, 200}, {3, 200, 200, 0}, {1, 0, 200, 0}, {2, 0, 200, 0},
               {4, 200, 0, 200},   {5, 200, 0, 0},   {9, 200, 200, 200}};
  for (const Case& c : cases) {
    const DENSE_LUT* lut = Create(resource, 7, c.clear_flag);
    ASSERT_NE(lut, nullptr) << c.clear_flag;
    EXPECT_EQ(NodeInk(lut, 7, 0, 0, 0, 6), c.white) << c.clear_flag;
    // This is the node right next to the white corner; it shows that flags 3 and 5 touch no more
    // than the corner itself.
    EXPECT_EQ(NodeInk(lut, 7, 63, 63, 62, 6), c.white) << c.clear_flag;
    EXPECT_EQ(NodeInk(lut, 7, 63, 63, 63, 6), c.corner_white) << c.clear_flag;
    EXPECT_EQ(NodeInk(lut, 7, 63, 63, 63, 5), c.other) << c.clear_flag;
    EXPECT_EQ(NodeInk(lut, 7, 10, 20, 30, 0), c.other) << c.clear_flag;
  }
  // A set without the white-clear ink reads every ink whatever the flag.
  recipe.codes = {1, 2, 3, 0};
  for (int32_t clear_flag : {1, 4, 5}) {
    const DENSE_LUT* lut = Create(ClutResource(recipe), 1, clear_flag);
    ASSERT_NE(lut, nullptr) << clear_flag;
    EXPECT_EQ(NodeInk(lut, 4, 63, 63, 63, 3), 200u) << clear_flag;
  }
}

// Holds one row per node and one value per code in each row, so the default three nodes and four
// codes need twelve values. A caller that changes the codes has to change the rows with them.
colorres::Egry Egry(std::vector<int16_t> rows, std::vector<uint8_t> nodes = {0, 128, 255}) {
  colorres::Egry e;
  e.codes = {1, 2, 3, 0};
  e.nodes = std::move(nodes);
  e.rows = std::move(rows);
  e.scale_index = 2;  // full scale 255
  return e;
}

TEST_F(DenseLutTest, GrayAxisComesFromTheEgryTable) {
  ClutRecipe recipe;
  recipe.value = [](int32_t, int32_t, int32_t, int32_t) { return uint8_t{100}; };
  const Bytes resource = ClutResource(recipe, {colorres::EgryChunk(Egry({10, 20, 30, 40, 50, 60, 70, 80,
                                                                       250, 240, 230, 220}))});
  const DENSE_LUT* lut = Create(resource);
  ASSERT_NE(lut, nullptr);
  ASSERT_NE(lut->gray_axis_nodes, nullptr);
  const std::vector<int32_t> pos = Grid(64, 3);
  for (int32_t q = 0; q < 64; ++q) {
    for (int32_t c = 0; c < 4; ++c) {
      // Straight tone: linear between the points at 0, 128 and 255.
      const int32_t lo = pos[q] <= 128 ? 10 * (c + 1) : 50 + 10 * c;
      const int32_t hi = pos[q] <= 128 ? 50 + 10 * c : 250 - 10 * c;
      const double t = pos[q] <= 128 ? pos[q] / 128.0 : (pos[q] - 128) / 127.0;
      const double want = lo + (hi - lo) * t;
      EXPECT_NEAR(NodeInk(lut, 4, q, q, q, c), want, 1.0) << q << " ink " << c;
      // The separate gray axis holds one value per ink for each of the 64 nodes and must agree
      // with the diagonal of the dense table.
      EXPECT_EQ(lut->gray_axis_nodes[q * 4 + c], NodeInk(lut, 4, q, q, q, c));
    }
  }
  EXPECT_EQ(NodeInk(lut, 4, 0, 0, 0, 0), 10u);
  EXPECT_EQ(NodeInk(lut, 4, 63, 63, 63, 3), 220u);
  EXPECT_EQ(NodeInk(lut, 4, 63, 63, 62, 3), 100u);  // off the diagonal: the colour table

  // Colour balance or intent 4 leave the gray axis out.
  option_.color_adj.r_strength = 5;
  const DENSE_LUT* balanced = Create(resource);
  ASSERT_NE(balanced, nullptr);
  EXPECT_EQ(balanced->gray_axis_nodes, nullptr);
  option_.color_adj.r_strength = 0;
  const DENSE_LUT* intent4 = Create(resource, 1, 0, 1, 4);
  ASSERT_NE(intent4, nullptr);
  // With the gray axis left out, the first diagonal node shows the colour table's 100 instead of
  // the gray table's 10.
  EXPECT_EQ(NodeInk(intent4, 4, 0, 0, 0, 0), 100u);
}

// A light pair (g255 below 100) drives the tone sums past 0xFFFF; the gray
// axis still reads only within its tables.
TEST_F(DenseLutTest, LightToneStaysWithinTheTables) {
  // The pair 100 and 50 makes the forward table exceed kToneAmountMax at ink 255, so sums have to
  // be held before they index the inverse table.
  ClutRecipe recipe;
  recipe.dg0 = 100;
  recipe.dg255 = 50;
  recipe.value = [](int32_t r, int32_t, int32_t, int32_t) { return static_cast<uint8_t>(r); };
  const DENSE_LUT* lut =
      Create(ClutResource(recipe, {colorres::EgryChunk(Egry({0, 0, 0, 0, 200, 200, 200, 200, 255, 255, 255, 255}))}));
  ASSERT_NE(lut, nullptr);
  // Under this pair the full amount is reached well below ink 255, so the
  // amounts beyond it hold at the top of the inverse table.
  const uint32_t full = Curve13_Interpolate(lut->inverse_tone, kToneAmountMax);
  EXPECT_LT(full, 255u);
  EXPECT_EQ(NodeInk(lut, 4, 63, 0, 0, 0), full);
  // The gray axis is interpolated here between the points at 128 and 255, and the amount is
  // already past the maximum, so it too ends at `full`.
  EXPECT_EQ(NodeInk(lut, 4, 62, 62, 62, 0), full);
  EXPECT_EQ(NodeInk(lut, 4, 63, 63, 63, 0), 255u);  // the egry point's own value
}

TEST_F(DenseLutTest, RepeatedFirstNode) {
  ClutRecipe recipe;
  // The first two nodes share position 0, so that cell has no width and cannot be divided by.
  // Value 0 is placed on node 1, and both nodes hold the same inks.
  recipe.nodes = {0, 0, 128, 255};
  recipe.value = [](int32_t r, int32_t g, int32_t b, int32_t k) { return static_cast<uint8_t>((r + g + b) / 3 + k); };
  const DENSE_LUT* lut = Create(ClutResource(recipe));
  ASSERT_NE(lut, nullptr);
  EXPECT_EQ(NodeInk(lut, 4, 0, 0, 0, 2), 2u);
  // Only ink 0 is read here: for the other inks 255 + k passes 255 and wraps when it is stored in
  // a byte.
  EXPECT_EQ(NodeInk(lut, 4, 63, 63, 63, 0), 255u);
}

TEST_F(DenseLutTest, Monochrome) {
  ClutRecipe recipe;
  recipe.codes = {0};
  const Bytes resource = ClutResource(recipe, {colorres::MlutChunk(1, {0, 128, 255}, {0, 100, 255})});
  // Output type 0 selects the monochrome table, and ink set 0 supplies its single ink.
  const DENSE_LUT* lut = Create(resource, 0, 0, 0);
  ASSERT_NE(lut, nullptr);
  EXPECT_EQ(NodeInk(lut, 1, 0, 0, 0, 0), 0u);
  EXPECT_EQ(NodeInk(lut, 1, 63, 63, 63, 0), 255u);
  EXPECT_NEAR(NodeInk(lut, 1, 30, 30, 30, 0), 100 + 155 * 2 / 128.0, 1.0);  // position 130
  // The monochrome table defines one ink of code 0.
  EXPECT_EQ(Create(resource, 1, 0, 0), nullptr);
  EXPECT_EQ(QCE_GetLastError(nullptr), 6356);
}

// Every case breaks one property of a recipe that otherwise builds, and expects both a null table
// and the code of that check.
TEST_F(DenseLutTest, Refusals) {
  ClutRecipe plain;
  ClutRecipe three_inks = plain;
  three_inks.codes = {1, 2, 3};
  ClutRecipe swapped = plain;
  swapped.codes = {2, 1, 3, 0};
  ClutRecipe low_gamma = plain;
  low_gamma.gamma = 40;
  auto pair = [](int32_t dg0, int32_t dg255) {
    ClutRecipe s;
    s.dg0 = dg0;
    s.dg255 = dg255;
    return ClutResource(s);
  };
  // Built from a bare table without a gamma. The 32 bytes are 2 x 2 x 2 grid points of four inks.
  // This case fails with no error code of its own, so 0 is expected.
  colorres::Clut no_gamma;
  no_gamma.codes = {1, 2, 3, 0};
  no_gamma.nodes = {0, 255};
  no_gamma.table = Bytes(32, 0);
  colorres::Egry short_egry = Egry({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  // The codes and the rows are cut together: three nodes of three inks need nine values, so the
  // chunk is consistent in itself and only its ink count differs from the set.
  short_egry.codes = {1, 2, 3};
  short_egry.rows = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  colorres::Egry swapped_egry = Egry({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  swapped_egry.codes = {1, 3, 2, 0};
  colorres::Egry kind2 = Egry({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  kind2.byte4 = 2;
  colorres::Egry scale4080 = Egry({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  scale4080.scale_index = 0;
  // 300 and, below, -1 lie just outside what an ink can hold at full scale 255; both get the same
  // code as a wrong full scale.
  colorres::Egry too_large = Egry({1, 2, 3, 4, 5, 300, 7, 8, 9, 10, 11, 12});
  colorres::Egry negative = Egry({1, 2, 3, 4, 5, -1, 7, 8, 9, 10, 11, 12});
  struct Case {
    const char* name;
    Bytes resource;
    int32_t dimension;
    int32_t code;
  } cases[] = {
      {"three inks", ClutResource(three_inks), 3, 6351},
      {"ink order", ClutResource(swapped), 3, 6352},
      {"gamma", ClutResource(low_gamma), 3, 6355},
      {"no gamma", colorres::Builder().Add(colorres::ClutChunk(no_gamma)).Build(), 3, 0},
      {"dimension", ClutResource(plain), 4, 6366},
      {"no value at 0", pair(-1, 100), 3, 6367},
      {"no value at 255", pair(100, -1), 3, 6368},
      {"zero at 255", pair(100, 0), 3, 6368},
      {"negative at 255", pair(100, -5), 3, 6368},
      {"egry ink count", ClutResource(plain, {colorres::EgryChunk(short_egry)}), 3, 6360},
      {"egry ink order", ClutResource(plain, {colorres::EgryChunk(swapped_egry)}), 3, 6361},
      {"egry kind", ClutResource(plain, {colorres::EgryChunk(kind2)}), 3, 6362},
      {"egry full scale", ClutResource(plain, {colorres::EgryChunk(scale4080)}), 3, 6364},
      {"egry value above 255", ClutResource(plain, {colorres::EgryChunk(too_large)}), 3, 6364},
      {"egry value below 0", ClutResource(plain, {colorres::EgryChunk(negative)}), 3, 6364},
  };
  for (const Case& c : cases) {
    // The code persists between calls. Without the reset, the case that expects 0 would see the
    // code of the case before it.
    QCE_SetError(0);
    EXPECT_EQ(Create(c.resource, 1, 0, 1, 0, c.dimension), nullptr) << c.name;
    EXPECT_EQ(QCE_GetLastError(nullptr), c.code) << c.name;
  }
  // A straight pair of any value builds.
  EXPECT_NE(Create(pair(80, 80)), nullptr);
  // A duty-factor record with a factor out of range fails the build.
  std::memcpy(option_.multi_duty, kDutyFactorMarker, 16);
  // The marker fills the first four integers, so the factors start at index 4. They count in
  // 1024ths, which makes 100 a factor of about 0.1; the remaining slots hold -1.
  option_.multi_duty[4] = 100;
  for (int32_t i = 5; i < 12; ++i) option_.multi_duty[i] = -1;
  EXPECT_EQ(Create(ClutResource(plain)), nullptr);
}

// The sample printer's table (sRGB through a CMYK printer profile): paper
// white takes no ink, black takes the most black ink of the table.
TEST_F(DenseLutTest, SamplePrinterTable) {
  const DENSE_LUT* lut = Create(resgen::S4ColorResource(resgen::kS4DefaultCmykProfile));
  ASSERT_NE(lut, nullptr);
  // Paper white may carry a trace of up to 2, since the values come through profile conversion and
  // interpolation.
  for (int32_t c = 0; c < 4; ++c) EXPECT_LE(NodeInk(lut, 4, 63, 63, 63, c), 2u) << c;
  uint32_t most_black = 0;
  // Samples the gray diagonal in steps of 7, which takes in both ends, and keeps the strongest
  // black found there.
  for (int32_t i = 0; i < 64; i += 7) most_black = std::max(most_black, NodeInk(lut, 4, i, i, i, 3));
  EXPECT_EQ(NodeInk(lut, 4, 0, 0, 0, 3), most_black);
  // Keeps the comparison above from passing on a table that has no black at all.
  EXPECT_GT(most_black, 128u);
}

// With the straight tone pair a 4-D table linear in the grid positions
// comes back at every dense node within the rounding of the fractions.
TEST_F(DenseLutTest, StraightToneReproducesALinearFourDimensionalTable) {
  ClutRecipe recipe;
  recipe.dims = 4;
  // Inks 0 to 2 follow their own axis and ink 3 falls along the fourth, so each ink depends on
  // exactly one axis.
  recipe.value4 = [](int32_t c, int32_t m, int32_t y, int32_t k4, int32_t ink) {
    const int32_t v[4] = {c, m, y, 255 - k4};
    return static_cast<uint8_t>(v[ink]);
  };
  const DENSE_LUT* lut = Create(ClutResource(recipe), 1, 0, 1, 0, 4);
  ASSERT_NE(lut, nullptr);
  const std::vector<int32_t> pos = Grid(32, 4);
  for (int32_t i = 0; i < 32; i += 3)
    for (int32_t j = 0; j < 32; j += 5)
      for (int32_t k = 0; k < 32; k += 2)
        for (int32_t l = 0; l < 32; ++l) {
          const int32_t want[4] = {pos[i], pos[j], pos[k], 255 - pos[l]};
          for (int32_t c = 0; c < 4; ++c)
            ASSERT_LE(std::abs(static_cast<int32_t>(NodeInk4(lut, 4, i, j, k, l, c)) - want[c]), 1)
                << i << " " << j << " " << k << " " << l << " ink " << c;
        }
  // With 32 nodes the last node is 31, so the curve ends at 31 x 256 = 7936.
  EXPECT_EQ(lut->input_curve[255], 31 << 8);
  EXPECT_EQ(lut->input_curve[5], 308);
  EXPECT_EQ(NodeInk4(lut, 4, 31, 31, 31, 31, 0), 255u);
  EXPECT_EQ(NodeInk4(lut, 4, 31, 31, 31, 31, 3), 0u);
  EXPECT_EQ(lut->gray_axis_nodes, nullptr);

  // A gray-axis chunk is accepted, but a 4-D table has no gray axis to
  // fill: the table is the same and the gray axis stays absent.
  const DENSE_LUT* with_egry =
      Create(ClutResource(recipe, {colorres::EgryChunk(Egry({10, 20, 30, 40, 50, 60, 70, 80, 250, 240, 230, 220}))}),
             1, 0, 1, 0, 4);
  ASSERT_NE(with_egry, nullptr);
  EXPECT_EQ(with_egry->gray_axis_nodes, nullptr);
  // Compares one ink along the diagonal, where a gray axis would have replaced values if it had
  // been applied.
  for (int32_t q = 0; q < 32; q += 7)
    EXPECT_EQ(NodeInk4(with_egry, 4, q, q, q, q, 1), NodeInk4(lut, 4, q, q, q, q, 1)) << q;
}

// Paper white of CMYK input is the first node: clear flag 3 clears the
// white-clear ink (code 10, buffer position 6 of set 7) there and only there.
TEST_F(DenseLutTest, FourDimensionalWhitePointIsTheFirstNode) {
  ClutRecipe recipe;
  recipe.dims = 4;
  // Three nodes per axis are enough, as every grid point holds the same 200 and only the clearing
  // can change a node.
  recipe.nodes = colorres::EvenNodes(3);
  recipe.codes = {1, 8, 2, 9, 3, 0, 10};
  recipe.value4 = [](int32_t, int32_t, int32_t, int32_t, int32_t) { return uint8_t{200}; };
  for (int32_t clear_flag : {0, 3}) {
    const DENSE_LUT* lut = Create(ClutResource(recipe), 7, clear_flag, 1, 0, 4);
    ASSERT_NE(lut, nullptr) << clear_flag;
    EXPECT_EQ(NodeInk4(lut, 7, 0, 0, 0, 0, 6), clear_flag == 3 ? 0u : 200u) << clear_flag;
    EXPECT_EQ(NodeInk4(lut, 7, 0, 0, 0, 0, 5), 200u) << clear_flag;
    // One step along the fourth axis from paper white, the ink must be back at 200.
    EXPECT_EQ(NodeInk4(lut, 7, 0, 0, 0, 1, 6), 200u) << clear_flag;
    // The last node is white for RGB input but not for CMYK input, so clear flag 3 must leave it
    // alone here.
    EXPECT_EQ(NodeInk4(lut, 7, 31, 31, 31, 31, 6), 200u) << clear_flag;
  }
}

// The sample printer's CMYK table (the CMYK profile to itself through Lab):
// paper white takes no ink, full cyan mostly cyan.
TEST_F(DenseLutTest, SamplePrinterCmykTable) {
  const DENSE_LUT* lut = Create(resgen::S4CmykColorResource(resgen::kS4DefaultCmykProfile), 1, 0, 1, 0, 4);
  ASSERT_NE(lut, nullptr);
  for (int32_t c = 0; c < 4; ++c) EXPECT_LE(NodeInk4(lut, 4, 0, 0, 0, 0, c), 2u) << c;
  // Node (31, 0, 0, 0) is full cyan input with the other three axes at zero.
  EXPECT_GT(NodeInk4(lut, 4, 31, 0, 0, 0, 0), 200u);
  EXPECT_LT(NodeInk4(lut, 4, 31, 0, 0, 0, 1), 30u);
}

TEST_F(DenseLutTest, ToneOnly) {
  ClutRecipe recipe;
  recipe.dg0 = 150;
  recipe.dg255 = 80;
  // The two pairs differ so that the result shows which one was read: "cdbg" for output type 1 and
  // "mdbg" for type 0.
  const Bytes resource = colorres::Builder()
                             .Add(colorres::PairChunk("cdbg", 150, 80))
                             .Add(colorres::PairChunk("mdbg", 100, 100))
                             .Build();
  uint32_t forward[256];
  ToneTable_Forward(forward, 150, 80);
  QCE_COLOR_RES* res = pool_.Parse(resource);
  const DENSE_LUT* colour = DenseLut_CreateToneOnly(res, 1, pool_.get());
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(colour->forward_tone[100], forward[100]);
  EXPECT_EQ(colour->nodes, nullptr);
  const DENSE_LUT* mono = DenseLut_CreateToneOnly(res, 0, pool_.get());
  ASSERT_NE(mono, nullptr);
  // The monochrome pair is straight, so entry 100 is 100 x 256 = 25600.
  EXPECT_EQ(mono->forward_tone[100], 25600u);
  QCE_SetError(0);
  // A resource without a tone pair fails with the same code as a pair that has no value at 0.
  EXPECT_EQ(DenseLut_CreateToneOnly(pool_.Parse(colorres::Builder().Build()), 1, pool_.get()), nullptr);
  EXPECT_EQ(QCE_GetLastError(nullptr), 6367);
}

// A blob of the 7-ink set (white ink code 10 at buffer position 6).
Bytes UserBlob(int32_t inks, int32_t entries) {
  // The header is the ink count, a zero byte and the entry count with its low byte first. Then
  // follow the entries, one byte per ink, where ink k of entry e is e + k cut to eight bits.
  Bytes b = {static_cast<uint8_t>(inks), 0, static_cast<uint8_t>(entries & 0xFF),
             static_cast<uint8_t>((entries >> 8) & 0xFF)};
  for (int32_t e = 0; e < entries; ++e)
    for (int32_t k = 0; k < inks; ++k) b.push_back(static_cast<uint8_t>(e + k));
  return b;
}

TEST(UserColorTest, BlobView) {
  USER_COLOR_VIEW view;
  const Bytes blob = UserBlob(3, 2);
  ASSERT_EQ(UserColorBlob_Open(&view, blob.data()), 0);
  int32_t entry[12];
  // The return value is the number of inks written, so 0 stands for an entry outside the blob, as
  // the two calls below show.
  EXPECT_EQ(UserColorBlob_GetEntry(&view, 1, entry), 3);
  EXPECT_EQ(std::vector<int32_t>(entry, entry + 3), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(UserColorBlob_GetEntry(&view, 2, entry), 0);
  EXPECT_EQ(UserColorBlob_GetEntry(&view, -1, entry), 0);
  // Ink counts of 0 and 13 are refused without an error code, entry counts of 0 and above 256 with
  // 5451. The last blob claims 65535 entries but ends after its header, so it has to be refused
  // from the header alone.
  struct Case {
    Bytes blob;
    int32_t code;
  } empty[] = {{UserBlob(0, 2), 0}, {UserBlob(13, 1), 0}, {UserBlob(3, 0), 5451}, {UserBlob(1, 257), 5451},
               {{3, 0, 0xFF, 0xFF}, 5451}};
  for (const Case& c : empty) {
    QCE_SetError(0);
    EXPECT_EQ(UserColorBlob_Open(&view, c.blob.data()), 1);
    // A refused blob leaves a view with no inks.
    EXPECT_EQ(view.ink_count, 0);
    EXPECT_EQ(QCE_GetLastError(nullptr), c.code);
  }
  QCE_SetError(0);
}

TEST(UserColorTest, TableAndClearFlags) {
  LutPool pool;
  const Bytes blob = UserBlob(7, 3);
  // Entry 2 holds 2 to 8, so ink 0 is 2 and the white ink is 8. There is no white corner here:
  // flag 3 clears nothing, and flag 5 clears the other inks but leaves the white one.
  struct Case {
    int32_t clear_flag;
    uint32_t ink0, white;  // of entry 2
  } cases[] = {{0, 2, 8}, {2, 2, 0}, {4, 0, 8}, {5, 0, 8}, {3, 2, 8}};
  for (const Case& c : cases) {
    const TAG_NODE_TABLE* table = UserColorTable_Create(blob.data(), c.clear_flag, pool.Inks(7), pool.get());
    ASSERT_NE(table, nullptr);
    const uint32_t* node = table + 2 * NodeWordCount(7);
    EXPECT_EQ(node[0] & 0xFF, c.ink0) << c.clear_flag;
    EXPECT_EQ((node[1] >> NodeInkShift(6)) & 0xFF, c.white) << c.clear_flag;
    // The table has room for 256 entries, and the nodes after those in the blob must be zero up to
    // the last.
    EXPECT_EQ(table[3 * NodeWordCount(7)], 0u);  // beyond the entries
    EXPECT_EQ(table[255 * NodeWordCount(7) + 1], 0u);
  }
  // Without a white ink the flags change nothing.
  const Bytes four = UserBlob(4, 1);
  const TAG_NODE_TABLE* table = UserColorTable_Create(four.data(), 4, pool.Inks(1), pool.get());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table[0], 0x03010200u);  // inks 0, 1, 2, 3 at bits 0, 16, 8, 24
  QCE_SetError(0);
  // Four inks in the blob do not fit the seven-ink set, and that mismatch has its own code.
  EXPECT_EQ(UserColorTable_Create(four.data(), 0, pool.Inks(7), pool.get()), nullptr);
  EXPECT_EQ(QCE_GetLastError(nullptr), 6551);
  EXPECT_EQ(UserColorTable_Create(nullptr, 0, pool.Inks(7), pool.get()), nullptr);
  QCE_SetError(0);
}

TEST(WPrintInkTableTest, LengthByInkCountAndDuty) {
  LutPool pool;
  struct Case {
    int32_t ink_set;
    // Nodes are padded to whole words from four inks up, so seven inks take 8 bytes, while a
    // single ink takes 1.
    int32_t node_bytes;
  } cases[] = {{0, 1}, {1, 4}, {7, 8}, {35, 8}};
  for (const Case& c : cases) {
    Bytes bytes(static_cast<size_t>(64 * c.node_bytes), 200);
    W_PRINT_INK_TABLE source = {static_cast<int32_t>(bytes.size()), bytes.data()};
    QCE_INK_SET* inks = pool.Inks(c.ink_set);
    const W_PRINT_INK_TABLE* copy = WPrintInkTable_Create(&source, 64, nullptr, inks, pool.get());
    ASSERT_NE(copy, nullptr) << c.ink_set;
    // The table keeps its own copy of the bytes, so the source may be changed or released
    // afterwards.
    EXPECT_NE(copy->bytes, bytes.data());
    EXPECT_EQ(copy->length, source.length);
    QCE_SetError(0);
    // One byte too few is already refused; the length has to match the node count exactly for the
    // ink set.
    source.length -= 1;
    EXPECT_EQ(WPrintInkTable_Create(&source, 64, nullptr, inks, pool.get()), nullptr);
    EXPECT_EQ(QCE_GetLastError(nullptr), 20403);
  }
  Bytes bytes(64 * 4, 200);
  W_PRINT_INK_TABLE source = {64 * 4, bytes.data()};
  std::vector<int32_t> duty(12, -1);
  std::memcpy(duty.data(), kDutyFactorMarker, 16);
  // 512 of 1024 is a factor of one half: 200 becomes 100 in the copy, and the source bytes stay at
  // 200.
  duty[4] = 512;
  const W_PRINT_INK_TABLE* half = WPrintInkTable_Create(&source, 64, duty.data(), pool.Inks(1), pool.get());
  ASSERT_NE(half, nullptr);
  EXPECT_EQ(half->bytes[10], 100);
  EXPECT_EQ(bytes[10], 200);
  // 50 of 1024 is below the range a duty factor may have, so no table is made.
  duty[4] = 50;
  EXPECT_EQ(WPrintInkTable_Create(&source, 64, duty.data(), pool.Inks(1), pool.get()), nullptr);
  QCE_SetError(0);
}

TEST(LutObjectTest, TypesGettersAndFree) {
  LutPool pool;
  QCE_OPTION option;
  QCE_GetDefaultValue(&option);
  QCE_HALFTONE halftone = {1, 0, 0, 0, 3, 720, 720, 2, 0, 1, 1};
  QCE_COLOR_RES* res = pool.Parse(ClutResource(ClutRecipe{}));
  QCE_LUT* lut = Lut_Create(res, kLutTypeRgb, 64, &halftone, &option, 0, pool.Inks(1), pool.get());
  ASSERT_NE(lut, nullptr);
  EXPECT_EQ(lut->type, kLutTypeRgb);
  // An RGB object answers only the RGB getter; the getters for the other types give null instead
  // of a table of the wrong kind.
  DENSE_LUT* dense = Lut_GetRgb(lut);
  ASSERT_NE(dense, nullptr);
  EXPECT_EQ(Lut_GetCmyk(lut), nullptr);
  EXPECT_EQ(Lut_GetGray(lut), nullptr);
  // The curve getters return pointers into the dense table, not copies, so they are only valid
  // while the object lives.
  EXPECT_EQ(Lut_GetDgCurve(lut), dense->forward_tone);
  EXPECT_EQ(Lut_GetDgInverse(lut), dense->inverse_tone);
  EXPECT_EQ(Lut_GetCurve3(lut), dense->coordinate_map);
  // This function returns 1 when the value was stored and 0 when it was refused, unlike the
  // builders, which return 0 for success. Slots 0 to 11 exist.
  EXPECT_EQ(Lut_SetLevelValue(lut, 90, 11), 1);
  EXPECT_EQ(dense->limit[11], 90);
  EXPECT_EQ(Lut_SetLevelValue(lut, 90, 12), 0);
  EXPECT_EQ(Lut_SetLevelValue(lut, 90, -1), 0);
  EXPECT_EQ(Lut_SetLevelValue(nullptr, 90, 0), 0);

  QCE_DEVICE_TABLE_BLOCK device = {64 * 4, nullptr};
  Bytes bytes(64 * 4, 7);
  device.data = bytes.data();
  EXPECT_EQ(Lut_SetDeviceTable(lut, &device, 64, &option, pool.Inks(1), pool.get()), 0);
  ASSERT_NE(dense->w_print_ink_table, nullptr);
  EXPECT_EQ(dense->w_print_ink_table->bytes[5], 7);
  // The block no longer has the 64 x 4 bytes that four inks need, so the call reports failure with
  // 1.
  device.length = 10;
  EXPECT_EQ(Lut_SetDeviceTable(lut, &device, 64, &option, pool.Inks(1), pool.get()), 1);

  // The gray LUT is not built yet, nor any other type.
  EXPECT_EQ(Lut_Create(res, kLutTypeGray, 256, &halftone, &option, 0, pool.Inks(1), pool.get()), nullptr);
  EXPECT_EQ(Lut_Create(res, 5, 64, &halftone, &option, 0, pool.Inks(1), pool.get()), nullptr);

  // Tone-only objects for conversion types 1, 2 and 5.
  for (int32_t type : {1, 2, 5}) {
    // Whatever the conversion type, the result is an RGB object that has tone tables and no nodes.
    QCE_LUT* tone = Lut_CreateFromDoubleGamma(res, type, &halftone, pool.get());
    ASSERT_NE(tone, nullptr) << type;
    EXPECT_EQ(tone->type, kLutTypeRgb);
    EXPECT_EQ(Lut_GetRgb(tone)->nodes, nullptr);
  }
  for (int32_t type : {4, 6, 0}) EXPECT_EQ(Lut_CreateFromDoubleGamma(res, type, &halftone, pool.get()), nullptr);

  // A hand-made object with an unknown type shows that freeing reports it with another code than a
  // null pointer.
  auto* unknown = Pool_New<QCE_LUT>(pool.get());
  unknown->type = 9;
  EXPECT_EQ(Lut_Free(unknown, pool.get()), 6202);
  EXPECT_EQ(Lut_Free(nullptr, pool.get()), 6201);
  EXPECT_EQ(Lut_Free(lut, pool.get()), 0);
}

// ---- The 4-D node against a plain model ------------------------------------

// The 4-D node, ink by ink: positions clamped at 255 with their squared
// excess summed, the tetrahedron of the first three axes at the two nodes of
// the fourth, the fourth axis linear, and the square-root lift of the inks
// that take it.
std::vector<uint32_t> ModelNode4D(const CLUT_TABLE& t, const int32_t position[4], const uint32_t* forward,
                                  const uint32_t* inverse, const int32_t* map) {
  const int32_t n = t.grid_count, inks = t.ink_count;
  int32_t node[4], frac[4];
  uint64_t excess = 0;
  for (int a = 0; a < 4; ++a) {
    int32_t p = position[a];
    if (p > 255) {
      // Sums the squares of what lies beyond 255 on any axis; the position itself goes on as 255.
      // A position of 382 adds 127 x 127.
      excess += static_cast<uint64_t>(p - 255) * static_cast<uint64_t>(p - 255);
      p = 255;
    }
    node[a] = map[p] >> 7;
    frac[a] = map[p] & 127;
    // A value on the last node would need a neighbour beyond the grid. It is described as the end
    // of the cell before it instead, node n - 2 with the full fraction 128.
    if (node[a] == n - 1) {
      node[a] = n - 2;
      frac[a] = 128;
    }
  }
  int order[3] = {0, 1, 2};
  // The order of the fractions picks the tetrahedron. Axes with equal fractions may come in either
  // order, because the corner between them gets weight 0.
  std::stable_sort(order, order + 3, [&](int a, int b) { return frac[a] > frac[b]; });
  // The weights are never negative and add up to 128. Fractions of 100, 40 and 10 give 28, 60, 30
  // and 10.
  const uint64_t w[4] = {static_cast<uint64_t>(128 - frac[order[0]]),
                         static_cast<uint64_t>(frac[order[0]] - frac[order[1]]),
                         static_cast<uint64_t>(frac[order[1]] - frac[order[2]]), static_cast<uint64_t>(frac[order[2]])};
  int32_t at[4][3];
  // The corners form a path from the cell's lowest node to its highest, moving one axis per step,
  // the largest fraction first.
  for (int v = 0; v < 4; ++v) {
    for (int a = 0; a < 3; ++a) at[v][a] = node[a];
    for (int step = 0; step < v; ++step) ++at[v][order[step]];
  }
  // Looks up the grid point's ink and turns it into a tone amount, so the blending is done on
  // amounts and not on ink values.
  auto tone = [&](const int32_t* idx, int32_t k4, int32_t c) {
    return uint64_t{forward[t.data[(((static_cast<size_t>(idx[0]) * n + idx[1]) * n + idx[2]) * n + k4) * inks + c]]};
  };
  uint64_t root = 0;
  if (excess > 0) {
    root = excess;
    // Integer square root by Newton's method: it starts at the number itself and falls until it
    // stops getting smaller, which leaves the root rounded down. For 10 it runs 10, 5, 3. The
    // check above keeps it from dividing by 0.
    for (uint64_t next = (root + excess / root) / 2; next < root; next = (root + excess / root) / 2) root = next;
  }
  std::vector<uint32_t> out(static_cast<size_t>(inks));
  for (int32_t c = 0; c < inks; ++c) {
    uint64_t t0 = 0, t1 = 0;
    for (int v = 0; v < 4; ++v) {
      t0 += w[v] * tone(at[v], node[3], c);
      t1 += w[v] * tone(at[v], node[3] + 1, c);
    }
    // Two sets of weights that each add up to 128 were multiplied in, so the shift by 14 takes out
    // 7 bits for each.
    uint64_t x = (t0 * static_cast<uint64_t>(128 - frac[3]) + t1 * static_cast<uint64_t>(frac[3])) >> 14;
    // Holding the amount at 0xFFFF keeps i at 255 or below, so inverse[i + 1] is at most the extra
    // entry 256.
    if (x > 0xFFFF) x = 0xFFFF;
    const uint32_t i = static_cast<uint32_t>(x >> 8), f = static_cast<uint32_t>(x & 0xFF);
    // The unsigned difference relies on the inverse table never falling. The result is rounded
    // from 32nds to a whole ink value.
    uint32_t value = ((((inverse[i + 1] - inverse[i]) * f) >> 8) + inverse[i] + 16) >> 5;
    // The lift applies to all inks of a four-ink set, but only to positions 0, 2, 4 and 5 of other
    // sets. With a root of 127, a value of 100 becomes 100 x 382 / 255 = 149; results stop at 255.
    if (excess > 0 && (inks == 4 || c == 0 || c == 2 || c == 4 || c == 5)) {
      value = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{value} * (root + 255) / 255, 255));
    }
    out[static_cast<size_t>(c)] = value;
  }
  return out;
}

// A synthetic 4-D table for an ink set on 9 irregular nodes per axis.
Bytes SyntheticCmykTable(const QCE_INK_SET* inks) {
  ClutRecipe recipe;
  recipe.dims = 4;
  recipe.nodes = {0, 20, 60, 100, 128, 160, 200, 240, 255};
  recipe.codes.clear();
  // Takes the codes from the ink set in buffer order, so the table agrees with the set it is read
  // for.
  for (int32_t s = 0; s < InkSet_GetBufferCount(inks); ++s) recipe.codes.push_back(static_cast<uint8_t>(InkSet_GetBufferCode(inks, s)));
  // The sum wraps at 256, so neighbouring grid points can jump between light and dark, and a wrong
  // corner or weight changes the result clearly.
  recipe.value4 = [](int32_t c, int32_t m, int32_t y, int32_t k4, int32_t ink) {
    return static_cast<uint8_t>((c * (ink + 1) + m * (7 - ink) + y * 3 + k4 * (ink % 3 + 1) + 37 * ink) % 256);
  };
  return ClutResource(recipe);
}

// The generated sample printer table (4 inks) and synthetic ones of 5 and 6
// inks, at positions scaled by duty factors up to 8: every ink against the
// model, and no write past the table's inks.
TEST_F(DenseLutTest, InterpolateNode4DMatchesTheModel) {
  struct Case {
    const char* name;
    Bytes resource;
    int32_t ink_set;
  };
  // Sets 24 and 3: five and six inks.
  const Case kCases[] = {{"sample printer", resgen::S4CmykColorResource(resgen::kS4DefaultCmykProfile), 1},
                         {"5 inks", SyntheticCmykTable(pool_.Inks(24)), 24},
                         {"6 inks", SyntheticCmykTable(pool_.Inks(3)), 3}};
  for (const Case& c : kCases) {
    QCE_INK_SET* inks = pool_.Inks(c.ink_set);
    CLUT_TABLE table{};
    ASSERT_EQ(ClutTable_Read(&table, pool_.Parse(c.resource), kReadAllInks, 0, inks, pool_.get()), 0) << c.name;
    ASSERT_EQ(table.dimension, 4);
    int32_t map[256];
    ASSERT_EQ(DenseLut_BuildCoordinateMap(map, table.grid_count, table.nodes), 0);
    for (auto pair : {std::pair<int32_t, int32_t>{100, 100}, {150, 80}}) {
      uint32_t forward[256], inverse[257];
      ToneTable_Forward(forward, pair.first, pair.second);
      ToneTable_Inverse(inverse, pair.first, pair.second);
      // The seed is fixed and carries on through all scales, so every run tests the same
      // positions.
      uint32_t state = 5;
      for (int32_t scale : {1024, 1100, 1536, 2048, 8192}) {
        for (int trial = 0; trial < 300; ++trial) {
          int32_t position[4];
          for (int32_t& p : position) {
            const int32_t base = static_cast<int32_t>(kolo_test::NextRandom(state) % 256);
            // Every seventh trial puts all axes on 255, the last node. The others are scaled in
            // 1024ths with rounding, so 8192 takes a base of 255 to 2040.
            p = trial % 7 == 0 ? 255 : (scale * base + 512) >> 10;
          }
          uint32_t values[kConvertInkMax];
          // 0xDEAD is larger than any ink value, so a slot that still holds it was not written.
          std::fill(values, values + kConvertInkMax, 0xDEADu);
          ASSERT_EQ(DenseLut_InterpolateNode4D(&table, position, forward, inverse, map, values), 0);
          const std::vector<uint32_t> want = ModelNode4D(table, position, forward, inverse, map);
          for (int32_t k = 0; k < table.ink_count; ++k) {
            ASSERT_EQ(values[k], want[static_cast<size_t>(k)])
                << c.name << " scale " << scale << " ink " << k << " at " << position[0] << " " << position[1]
                << " " << position[2] << " " << position[3];
          }
          for (int32_t k = table.ink_count; k < kConvertInkMax; ++k) ASSERT_EQ(values[k], 0xDEADu) << c.name;
        }
      }
    }
  }
  // The grid count is valid, so the dimension of 3 is what makes the node function refuse this
  // table.
  CLUT_TABLE three{};
  three.dimension = 3;
  three.grid_count = 2;
  const int32_t position[4] = {0, 0, 0, 0};
  uint32_t tables[257] = {};
  int32_t map[256] = {};
  uint32_t values[kConvertInkMax];
  EXPECT_EQ(DenseLut_InterpolateNode4D(&three, position, tables, tables, map, values), 1);
  EXPECT_EQ(DenseLut_InterpolateNode4D(nullptr, position, tables, tables, map, values), 1);
}

// A duty factor above 1.0 moves the grid positions of a 4-D table beyond
// 255: the built nodes are the 4-D node at the scaled positions.
TEST_F(DenseLutTest, DutyFactorScalesTheFourDimensionalPositions) {
  std::memcpy(option_.multi_duty, kDutyFactorMarker, 16);
  // 1536 of 1024 is a factor of 1.5.
  option_.multi_duty[4] = 1536;
  for (int32_t i = 5; i < 12; ++i) option_.multi_duty[i] = -1;
  const Bytes resource = SyntheticCmykTable(pool_.Inks(24));
  const DENSE_LUT* lut = Create(resource, 24, 0, 1, 0, 4);
  ASSERT_NE(lut, nullptr);
  CLUT_TABLE table{};
  ASSERT_EQ(ClutTable_Read(&table, pool_.Parse(resource), kReadAllInks, 0, pool_.Inks(24), pool_.get()), 0);
  const std::vector<int32_t> pos = Grid(32, 4);
  for (int32_t i = 0; i < 32; i += 3)
    for (int32_t l = 0; l < 32; l += 2) {
      // The four indices differ in how they run, so each loop step visits another mix of axis
      // positions without walking the whole grid.
      const int32_t at[4] = {i, (i * 7) % 32, 31 - l, l};
      int32_t scaled[4];
      // The same rounding as for a factor in 1024ths: position 255 becomes 383, which is 128
      // beyond the range.
      for (int a = 0; a < 4; ++a) scaled[a] = (1536 * pos[static_cast<size_t>(at[a])] + 512) >> 10;
      uint32_t values[kConvertInkMax];
      // Uses the built table's own tone tables and coordinate map, so the positions are the only
      // thing worked out separately here.
      ASSERT_EQ(DenseLut_InterpolateNode4D(&table, scaled, lut->forward_tone, lut->inverse_tone, lut->coordinate_map,
                                           values),
                0);
      for (int32_t k = 0; k < 5; ++k)
        ASSERT_EQ(NodeInk4(lut, 5, at[0], at[1], at[2], at[3], k), values[k]) << i << " " << l << " ink " << k;
    }
}

}  // namespace
