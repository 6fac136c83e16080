/*
 * Checks the colour adjustment from its integer arithmetic up to whole tables. The first tests
 * cover the logarithm and gamma helpers, the validation codes and the curves built from the
 * settings; the fixture tests then read a 3-D table from a generated resource, adjust it in place
 * and compare its bytes with a copy taken before. The duty factor is a separate step: it scales
 * ink values directly and uses 1024 as its unit. Expected numbers are exact integer results, so a
 * change in rounding or in the order of operations will show here.
 */
#include "tone/engine/colour/color_adj.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/tone/engine/colour/lut_fixture.h"
#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/qce_job.h"
#include "tone/engine/colour/lut_build.h"

namespace {

using engine_test::LutPool;

// A gamma of -1 asks for no gamma change; the other settings are neutral at 0.
QCE_COLOR_ADJ Adj(int32_t gamma = -1, int32_t brightness = 0, int32_t contrast = 0, int32_t saturation = 0,
                  int32_t r = 0, int32_t g = 0, int32_t b = 0) {
  return {gamma, brightness, contrast, saturation, r, g, b};
}

// Builds a record that carries one factor for the whole table: the marker fills the first 16
// bytes, which are entries 0 to 3, and the factor follows in entry 4.
std::vector<int32_t> DutyRecord(int32_t factor) {
  std::vector<int32_t> v(12, -1);
  std::memcpy(v.data(), kDutyFactorMarker, 16);
  v[4] = factor;
  return v;
}

TEST(ColorAdjTest, IntegerLogarithmAndGamma) {
  EXPECT_EQ(ColorAdj_Log(1), 0);
  // The result is the natural logarithm times 5000, rounded: ln 2 is 0.6931, which gives 3466. For
  // 255 the logarithms of its prime factors add up, 5493 + 8047 + 14166 = 27706.
  EXPECT_EQ(ColorAdj_Log(2), 3466);
  EXPECT_EQ(ColorAdj_Log(255), 27706);  // 3 x 5 x 17
  // 509 is the largest prime below the refused 512, so its value cannot be summed from smaller
  // factors.
  EXPECT_EQ(ColorAdj_Log(509), 31162);
  EXPECT_EQ(ColorAdj_Log(0), -1);
  EXPECT_EQ(ColorAdj_Log(512), -1);
  for (int32_t x = 0; x < 256; ++x) ASSERT_EQ(ColorAdj_Gamma(x, 100), x) << x;
  // Gamma is in hundredths and acts as the exponent: 255 * (128 / 255)^2 is 64.3, which gives 64.
  EXPECT_EQ(ColorAdj_Gamma(128, 200), 64);
  EXPECT_EQ(ColorAdj_Gamma(192, 200), 145);
  EXPECT_EQ(ColorAdj_Gamma(128, 50), 181);
  // The exact power is 221.3, so this value comes from the integer approximation; a floating-point
  // reference would not reproduce it.
  EXPECT_EQ(ColorAdj_Gamma(192, 50), 222);
  EXPECT_EQ(ColorAdj_Gamma(0, 50), 0);
  EXPECT_EQ(ColorAdj_Gamma(255, 200), 255);
}

// The settings run from -50 to 50 and gamma from 50 to 300 or -1. A monochrome job may still set
// gamma, brightness and contrast, but not saturation or colour balance.
TEST(ColorAdjTest, ValidationChecksRangesThenGammaThenMonochrome) {
  struct Case {
    QCE_COLOR_ADJ adj;
    int32_t monochrome;
    int32_t code;
  } cases[] = {
      {Adj(), 0, 0},
      {Adj(300, 50, -50, 50, -50, 50, -50), 0, 0},
      {Adj(-1, 51), 0, 9031},
      {Adj(-1, 0, -51), 0, 9031},
      {Adj(-1, 0, 0, 0, 0, 0, 51), 0, 9031},
      {Adj(49), 0, 9032},
      {Adj(301), 0, 9032},
      {Adj(20, 60), 0, 9031},  // the range test comes first
      {Adj(-1, 10, 10), 1, 0},
      {Adj(-1, 0, 0, 1), 1, 9033},
      {Adj(-1, 0, 0, 0, 0, 1), 1, 9033},
      {Adj(10, 0, 0, 1), 1, 9032},
  };
  for (const Case& c : cases) {
    // The stored error outlives a call, so it is cleared before each case; otherwise a valid case
    // could read the code of the one before it.
    QCE_SetError(0);
    EXPECT_EQ(ColorAdj_Validate(&c.adj, c.monochrome), c.code != 0 ? 1 : 0) << c.code;
    EXPECT_EQ(QCE_GetLastError(nullptr), c.code);
  }
  QCE_SetError(0);
}

// Expected entries from a model of the curve formulas in exact integers.
// Brightness -50 with contrast 50 is one of the setting pairs whose cubic
// terms pass 32 bits: entry 160 of its master curve is 0, where a 32-bit
// wrap would give 255.
TEST(ColorAdjTest, CurveTables) {
  // Input values at which the curves are sampled; each expected list has one entry per position
  // here. An empty channel list means that channel is not compared.
  const std::vector<int32_t> at = {0, 16, 64, 128, 160, 192, 224, 240, 250, 255};
  struct Case {
    QCE_COLOR_ADJ adj;
    std::vector<int32_t> master;
    std::vector<int32_t> red;
    std::vector<int32_t> green;
    std::vector<int32_t> blue;
  } cases[] = {
      {Adj(-1, -50, 50), {0, 0, 0, 0, 0, 105, 238, 254, 255, 255}, {0, 0, 0, 0, 3, 104, 237, 254, 254, 255}, {}, {}},
      {Adj(-1, 50, 50), {0, 2, 155, 255, 255, 255, 255, 255, 255, 255},
       {0, 1, 154, 254, 254, 254, 254, 254, 254, 255}, {}, {}},
      {Adj(-1, -50, 40), {0, 0, 0, 0, 36, 61, 232, 253, 255, 255}, {0, 0, 0, 0, 36, 59, 231, 253, 254, 255}, {}, {}},
      {Adj(150, 20, -10, 0, 5, -5, 0), {12, 30, 84, 156, 192, 227, 241, 242, 242, 242},
       {17, 22, 57, 123, 163, 206, 232, 240, 244, 247}, {7, 12, 47, 113, 153, 196, 222, 230, 234, 237},
       {12, 17, 52, 118, 158, 201, 227, 235, 239, 242}},
  };
  for (const Case& c : cases) {
    COLOR_ADJ_CURVES curves;
    ColorAdj_BuildCurves(&c.adj, 100, 1, &curves);
    for (size_t i = 0; i < at.size(); ++i) {
      const int32_t x = at[i];
      EXPECT_EQ(curves.master[x], c.master[i]) << "master " << x << " brightness " << c.adj.brightness;
      const std::vector<int32_t>* channels[3] = {&c.red, &c.green, &c.blue};
      for (int32_t a = 0; a < 3; ++a) {
        // In the last case blue has no balance, and red and green stay 5 above and 5 below it at
        // each sample: 123, 113 and 118 for input 128.
        if (!channels[a]->empty()) {
          EXPECT_EQ(curves.channel[a][x], (*channels[a])[i]) << "channel " << a << " at " << x;
        }
      }
    }
  }
}

TEST(ColorAdjTest, NeutralSettingsGiveStraightCurves) {
  // Two ways to be neutral: no gamma given, or a gamma equal to the 180 the table was made for.
  for (const QCE_COLOR_ADJ& adj : {Adj(), Adj(180)}) {
    COLOR_ADJ_CURVES curves;
    ColorAdj_BuildCurves(&adj, 180, 1, &curves);  // gamma equal to the table's: no change
    for (int32_t i = 0; i < 256; ++i) {
      ASSERT_EQ(curves.master[i], i);
      for (const auto& c : curves.channel) ASSERT_EQ(c[i], i);
    }
  }
  // The gray axis takes no colour balance.
  const QCE_COLOR_ADJ balanced = Adj(-1, 0, 0, 0, 20, 20, 20);
  COLOR_ADJ_CURVES curves;
  // The third argument switches the colour balance: with 0 input 100 stays 100, with 1 the red
  // balance of 20 makes it 120.
  ColorAdj_BuildCurves(&balanced, 100, 0, &curves);
  EXPECT_EQ(curves.channel[0][100], 100);
  ColorAdj_BuildCurves(&balanced, 100, 1, &curves);
  EXPECT_EQ(curves.channel[0][100], 120);
}

class ColorAdjTableTest : public ::testing::Test {
 protected:
  // A 3-D table of the 4-ink set read from a resource.
  CLUT_TABLE Read(const engine_test::ClutRecipe& recipe) {
    CLUT_TABLE t{};
    // A non-void function cannot use ASSERT, so a failed read is recorded here and the caller goes
    // on with whatever the table then holds.
    EXPECT_EQ(ClutTable_Read(&t, pool_.Parse(engine_test::ClutResource(recipe)), kReadAllInks, 0, pool_.Inks(1),
                             pool_.get()),
              0);
    return t;
  }
  std::vector<uint8_t> Bytes(const CLUT_TABLE& t) {
    // The size covers three grid axes, so this copy fits 3-D tables and no others.
    const size_t n = static_cast<size_t>(t.grid_count);
    return std::vector<uint8_t>(t.data, t.data + n * n * n * static_cast<size_t>(t.ink_count));
  }
  LutPool pool_;
};

TEST_F(ColorAdjTableTest, NeutralSettingsKeepTheTable) {
  engine_test::ClutRecipe recipe;
  recipe.value = [](int32_t r, int32_t g, int32_t b, int32_t k) { return static_cast<uint8_t>((r * 3 + g * 5 + b * (k + 1)) % 251); };
  // Even with a node list that repeats its first node.
  for (const std::vector<uint8_t>& nodes : {colorres::EvenNodes(5), std::vector<uint8_t>{0, 0, 100, 255}}) {
    recipe.nodes = nodes;
    CLUT_TABLE t = Read(recipe);
    // The adjustment overwrites the table's own bytes, so the comparison needs a copy made first.
    std::vector<uint8_t> before = Bytes(t);
    QCE_OPTION option;
    QCE_GetDefaultValue(&option);
    ASSERT_EQ(ColorAdj_AdjustRgbTable(&t, nullptr, &option, 0, pool_.get()), 0);
    // A second node of 0 marks the list with the repeated node. The last four bytes of the table
    // are the ink values at the highest grid point of all three axes.
    if (nodes[1] == 0) {
      // The white corner keeps its bytes; grid points at the repeated node
      // take those of the first segment of positive width.
      EXPECT_EQ(std::vector<uint8_t>(t.data + before.size() - 4, t.data + before.size()),
                std::vector<uint8_t>(before.end() - 4, before.end()));
    } else {
      EXPECT_EQ(Bytes(t), before);
    }
  }
}

TEST_F(ColorAdjTableTest, SaturationLeavesTheGrayAxis) {
  engine_test::ClutRecipe recipe;
  recipe.value = [](int32_t r, int32_t g, int32_t b, int32_t k) {
    return static_cast<uint8_t>(k == 0 ? r : k == 1 ? g : k == 2 ? b : (r + g + b) / 3);
  };
  CLUT_TABLE t = Read(recipe);
  std::vector<uint8_t> before = Bytes(t);
  QCE_OPTION option;
  QCE_GetDefaultValue(&option);
  option.color_adj.saturation = 50;
  ASSERT_EQ(ColorAdj_AdjustRgbTable(&t, nullptr, &option, 0, pool_.get()), 0);
  const int32_t n = t.grid_count;
  // Counts changed bytes; without it the gray-axis check would also pass if the adjustment did
  // nothing.
  int32_t changed = 0;
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j)
      for (int32_t k = 0; k < n; ++k) {
        // Red is the slowest axis and blue the fastest, with four ink bytes at each grid point.
        const size_t at = ((static_cast<size_t>(i) * n + j) * n + k) * 4;
        const bool gray = i == j && j == k;
        for (int32_t c = 0; c < 4; ++c) {
          if (gray) {
            EXPECT_EQ(t.data[at + c], before[at + c]) << i;
          }
          changed += t.data[at + c] != before[at + c];
        }
      }
  EXPECT_GT(changed, 0);
  // A point with red smallest moves green and blue away from it.
  const size_t point = ((0 * static_cast<size_t>(n) + 2) * n + 3) * 4;  // R 0, G 128, B 191
  EXPECT_EQ(t.data[point + 0], 0);
  EXPECT_GT(t.data[point + 1], before[point + 1]);
  EXPECT_GT(t.data[point + 2], before[point + 2]);
}

TEST_F(ColorAdjTableTest, DutyFactor) {
  // Twelve plain entries without the marker, so they are not taken as one common factor and the
  // scale stays at 1024.
  const std::vector<int32_t> per_ink(12, 1024);
  struct Case {
    std::vector<int32_t> duty;
    int32_t scale;
  } cases[] = {{per_ink, 1024}, {DutyRecord(512), 512}, {DutyRecord(2048), 2048},
               {DutyRecord(100), -1}, {DutyRecord(9000), -1}, {{}, 1024}};
  // A null pointer also means unit scale, while a marked factor outside the accepted range gives
  // -1.
  for (const Case& c : cases) EXPECT_EQ(ColorAdj_DutyScale(c.duty.empty() ? nullptr : c.duty.data()), c.scale);

  engine_test::ClutRecipe recipe;
  recipe.value = [](int32_t, int32_t, int32_t, int32_t k) { return static_cast<uint8_t>(k == 0 ? 200 : 101); };
  CLUT_TABLE t = Read(recipe);
  EGRY_TABLE egry{};
  std::vector<int32_t> egry_values = {10, 20, 200, 255};
  egry.data = egry_values.data();
  egry.point_count = 1;
  egry.ink_count = 4;
  const std::vector<int32_t> doubled = DutyRecord(2048);
  ASSERT_EQ(ColorAdj_ScaleValues(&t, &egry, doubled.data()), 0);
  EXPECT_EQ(t.data[0], 255);  // capped
  // 2048 is twice the unit of 1024, so 101 becomes 202, while 200 would become 400 and stops at
  // 255.
  EXPECT_EQ(t.data[1], 202);
  EXPECT_EQ(egry_values, (std::vector<int32_t>{20, 40, 255, 255}));
  EXPECT_EQ(t.duty_scale, 1024);  // a 3-D table takes the factor in its bytes

  const std::vector<int32_t> bad = DutyRecord(100);
  EXPECT_EQ(ColorAdj_ScaleValues(&t, nullptr, bad.data()), 1);
  // Changing the dimension alone is enough here, because a 4-D table's bytes are left as they are
  // and just its duty_scale is set.
  t.dimension = 4;
  const std::vector<int32_t> half = DutyRecord(512);
  ASSERT_EQ(ColorAdj_ScaleValues(&t, nullptr, half.data()), 0);
  EXPECT_EQ(t.duty_scale, 512);  // a 4-D table keeps it for its grid positions
  EXPECT_EQ(t.data[0], 255);

  uint8_t bytes[] = {0, 1, 3, 255};
  ASSERT_EQ(ColorAdj_ScaleBytes(bytes, 4, 512), 0);
  // 512 is one half, and halves round up: 1 gives 0.5 and becomes 1, 3 gives 1.5 and becomes 2,
  // 255 gives 127.5 and becomes 128.
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{0, 1, 2, 128}));  // rounded
  EXPECT_EQ(ColorAdj_ScaleBytes(nullptr, 4, 512), 1);
  // The table points at the same four bytes, already halved above.
  W_PRINT_INK_TABLE table = {4, bytes};
  EXPECT_EQ(ColorAdj_ScaleWPrintTable(&table, bad.data()), 1);
  EXPECT_EQ(ColorAdj_ScaleWPrintTable(&table, per_ink.data()), 0);
  // Neither the refused factor nor the unit factor has altered the bytes.
  EXPECT_EQ(bytes[3], 128);
  EXPECT_EQ(ColorAdj_ScaleWPrintTable(nullptr, per_ink.data()), 1);
}

}  // namespace
