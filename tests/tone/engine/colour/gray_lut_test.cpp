/*
 * Builds gray ink tables from synthetic colour resources and compares them with a separate
 * calculation in long double. The fixture turns a recipe into resource chunks, parses them into a
 * pool and creates the table, whose amounts the tests read row by row. `Model` first moves 256
 * read positions, then resamples the recipe's amounts at them, and applies the tint last. The tint
 * data comes from the parsed resource kept by the fixture, so it is fetched after the table is
 * created. Further tests cover the ink limit, the 16-bit ceiling, the choice of tint segment and
 * refused input.
 */
#include "tone/engine/colour/gray_lut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/tone/engine/colour/lut_fixture.h"
#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/resources/color_res.h"

namespace {

using engine_test::GrayChunks;
using engine_test::GrayRecipe;
using engine_test::LutPool;
using LD = long double;

// Rows are indexed as e * kInks + k throughout, so this must equal the ink count of set 1, the
// default of `Lut`.
constexpr int32_t kInks = 4;

// The values are tint x and y, gamma, brightness, contrast, shadows, highlights, maximum density
// and highlight point. Only the gamma is not 0, and 220 is expected to leave the table's amounts
// as they are.
QCE_ABWP_ADJ Plain() { return {0, 0, 220, 0, 0, 0, 0, 0, 0}; }

LD Clamp(LD x) { return std::min<LD>(1, std::max<LD>(0, x)); }

// The tone steps, tint and limit in long double, from the adjustment and the
// resource's table as written.
std::vector<int64_t> Model(const GrayRecipe& recipe, const QCE_ABWP_ADJ& a, const int32_t tone[3][6],
                           const int32_t shape[3][6]) {
  // c[j] is the place in the source table, from 0 to 1, that output row j reads. The tone steps
  // move these places and never touch an amount, so their order matters: each one works on what
  // the previous one left.
  LD c[256];
  for (int i = 0; i < 256; ++i) c[i] = i / 255.0L;
  // Stays false when no step ran, and the resampling is then skipped. Resampling at unmoved places
  // could still lose a unit, because i / 255 * 255 may land just below i and the results are
  // truncated.
  bool changed = false;
  auto each = [&](auto f) {
    for (LD& x : c) x = f(x);
    changed = true;
  };
  // The curves for the two signs add up to 2x, so they mirror each other about the unchanged line.
  // For example 1.9059 + 0.0941 = 2 in the lower piece, and the other coefficients cancel.
  if (const int b = a.mono_brightness) {
    each([b](LD x) {
      const LD p = b > 0 ? (x <= 0.502L ? x * (x * (0.3422L - 1.5101L * x) + 1.9059L)
                                        : x * (x * (1.3267L * x - 3.7487L) + 3.6008L) - 0.1787L)
                         : (x <= 0.502L ? x * (x * (1.5101L * x - 0.3422L) + 0.0941L)
                                        : x * (x * (3.7487L - 1.3267L * x) - 1.6008L) + 0.1787L);
      // The setting is a share of the way to the curve: 25 lands on the curve itself, 10 goes 0.4
      // of the way.
      return Clamp(x + (p - x) * std::abs(b) / 25.0L);
    });
  }
  if (const int k = a.mono_contrast) {
    each([k](LD x) {
      if (k > 0) {
        // The upper half is the lower half turned about the middle, s(x) = 1 - s(1 - x), which is
        // why it is written in e.
        const LD e = 1 - x;
        const LD s = x <= 0.5L ? x * (x * (2.9941L * x + 0.3343L) + 0.0833L)
                               : (-2.9941L * e - 0.3343L) * e * e + 0.0833L * x + 0.9167L;
        return Clamp(x + (s - x) * k / 25.0L);
      }
      // Lower contrast pulls towards a flat line that would give 0.251 at x = 0, so the two ends
      // are pinned to 0 and 1 to keep full black and full white in place.
      const LD d = x < 1e-6L ? 0 : x > 1 - 1e-6L ? 1 : 0.5L * x + 0.251L;
      LD y = x + (d - x) * k / -25.0L;
      const LD pi = 3.14159265358979323846264338L;
      // Within 0.2 of an end the flattened value is eased back to that end. The weight g * g is 1
      // at the end and 0 at the 0.2 mark, so the pieces join without a jump. At x = 0.1, g is 1/3
      // and y keeps 8/9 of its value.
      if (x > 1e-6L && x < 0.2L) {
        const LD g = 2 * std::asin(1 - 5 * x) / pi;
        y = y * (1 - g * g);
      } else if (x > 0.8L && x < 1 - 1e-6L) {
        const LD g = 2 * std::asin(5 * x - 4) / pi;
        y = g * g + y * (1 - g * g);
      }
      return Clamp(y);
    });
  }
  if (const int s = a.shadow_tonality) {
    const LD top = 60.0L / 255;
    // Counts the leading places below 60 / 255, which relies on c rising with the index. On
    // unmoved places n is 60, because place 60 equals the bound and is left out.
    int n = 0;
    while (n < 256 && c[n] < top) ++n;
    for (int i = 0; i < n; ++i) {
      const LD h = c[i] / top;
      const LD m = s > 0 ? h + (h * (h * (0.9631L * h - 1.8606L) + 1.8977L) - h) * s / 25.0L
                         : h + (h * (h * (1.8544L - 0.9551L * h) + 0.1006L) - h) * s / -25.0L;
      // The clamp is applied on the scaled 0 to 1 range, so a shadow place cannot leave the range
      // from 0 to 60 / 255.
      c[i] = Clamp(m) * top;
    }
    changed = true;
  }
  if (const int t = a.highlight_tonality) {
    const LD bottom = 192.0L / 255, span = 63.0L / 255;
    // The comparison is strict, so unmoved places start at 193. The search stops at 255 without
    // testing that place; m == 255 therefore means that nothing is changed and `changed` is not
    // set here.
    int m = 0;
    while (m < 255 && !(c[m] > bottom)) ++m;
    for (int i = m; m < 255 && i < 256; ++i) {
      const LD u = (c[i] - bottom) / span;
      const LD h = t > 0 ? (u <= 0.6349L ? u * (u * (0.9372L - 1.0175L * u) + 1.1909L)
                                         : u * (u * (4.3528L * u - 11.956L) + 11.02L) - 2.4163L)
                         : (u <= 0.6349L ? u * (u * (0.9806L * u - 0.8906L) + 0.8059L)
                                         : u * (u * (16.601L - 6.2314L * u) - 12.807L) + 3.4372L);
      c[i] = Clamp(u + (h - u) * std::abs(t) / 25.0L) * span + bottom;
    }
    changed = changed || m < 255;
  }
  // At -50 the curve applies in full: place 0 moves to 0.7232, about row 184, so the first row no
  // longer reads the heaviest amounts. Place 1 gives 1.0002, which the clamp brings back to 1.
  if (const int o = a.max_od; o < 0)
    each([o](LD x) { return Clamp(x + (x * (x * (0.3291L - 0.0824L * x) + 0.0303L) + 0.7232L - x) * o / -50.0L); });
  if (a.highlight_point == 1) each([](LD x) { return x * 0.9608L; });
  // Raises the place to the power of the ratio of the two gammas. With a table gamma of 220 and a
  // setting of 180, 0.5 becomes about 0.567. Places up to 1e-6 are passed through, so the
  // logarithm never sees 0.
  if (a.mono_gamma != recipe.gamma)
    each([&](LD x) { return x > 1e-6L ? std::min<LD>(1, std::exp(std::log(x) * a.mono_gamma / recipe.gamma)) : x; });

  const int n = kInks, last = recipe.entries - 1;
  std::vector<int64_t> v(static_cast<size_t>(recipe.entries) * n);
  for (int e = 0; e < recipe.entries; ++e)
    for (int k = 0; k < n; ++k) v[static_cast<size_t>(e) * n + k] = recipe.amount(e, k);
  if (changed) {
    // Rows are read from a copy because row j may need a row that the loop has already
    // overwritten.
    const std::vector<int64_t> from = v;
    for (int j = 0; j < recipe.entries; ++j) {
      const LD d = c[j] * 255;
      // The place is split into a row and a fraction on a 256-row scale, while the reads below are
      // capped at the table's own last row. In a 64-row table a place of 100.5 therefore takes row
      // 63 for both neighbours and holds its amount.
      const int e = static_cast<int>(d), e1 = std::min(e + 1, 255);
      for (int k = 0; k < n; ++k) {
        const int64_t v0 = from[static_cast<size_t>(std::min(e, last)) * n + k];
        const int64_t v1 = from[static_cast<size_t>(std::min(e1, last)) * n + k];
        v[static_cast<size_t>(j) * n + k] = e1 != e ? static_cast<int64_t>((d - e) * (v1 - v0) + v0) : v0;
      }
    }
  }
  // The tint multiplies amounts instead of moving places, so it has to follow the resampling.
  if (a.circle_x != 0 || a.circle_y != 0) {
    const LD x = a.circle_x, y = a.circle_y, s3 = std::sqrt(3.0L);
    // All three axis values are 0 at the centre. At (75, 0) they are about -65, 65 and 0.
    const LD f[3] = {std::abs(s3 * x + y - 150) / 2 - 75, std::abs(s3 * x - y + 150) / 2 - 75, std::abs(y + 75) - 75};
    LD factor[3];
    for (int ax = 0; ax < 3; ++ax) {
      std::vector<std::pair<int, int>> points;
      for (int i = 0; i < 6; ++i) points.push_back({tone[ax][i], shape[ax][i]});
      // The sort is stable so that values sharing a breakpoint keep their stored order, which
      // decides the value on each side of a jump.
      std::stable_sort(points.begin(), points.end(), [](auto p, auto q) { return p.first < q.first; });
      const LD fa = std::min<LD>(75, std::max<LD>(-75, f[ax]));
      // Takes the first segment that has a width and reaches fa. If none does, i stops at 4 and
      // the last segment is extended past its end.
      int i = 0;
      while (i < 4 && !(points[i + 1].first >= fa && points[i + 1].first > points[i].first)) ++i;
      const LD g = (fa - points[i].first) * (points[i + 1].second - points[i].second) /
                       (points[i + 1].first - points[i].first) +
                   points[i].second;
      // Tone form 1 reads the values as percent, so 30 gives a factor of 1.3; otherwise the values
      // count in thousandths.
      factor[ax] = 1 + g * (recipe.tone_form == 1 ? 0.01L : 0.001L);
    }
    // Only the first three inks are tinted; the fourth keeps its amount. The result is not capped
    // here, so a test can see where an amount passes 65535.
    for (int e = 0; e < recipe.entries; ++e)
      for (int k = 0; k < 3; ++k) v[static_cast<size_t>(e) * n + k] = static_cast<int64_t>(v[static_cast<size_t>(e) * n + k] * factor[k]);
  }
  return v;
}

// Each call of `Lut` replaces `res_`, so a test that reads tone sets from it gets those of the
// table it created last.
class GrayLutTest : public ::testing::Test {
 protected:
  // The LUT of a resource with the gray chunks of `recipe` (and a plain colour
  // table), for the four-ink set.
  QCE_GRAY_LUT* Lut(const GrayRecipe& recipe, const QCE_ABWP_ADJ& a, int32_t ink_set = 1) {
    res_ = pool_.Parse(engine_test::ClutResource(engine_test::ClutRecipe{}, GrayChunks(recipe)));
    if (!res_) return nullptr;
    return GrayLut_Create(res_, kGrayLutKind, &a, pool_.Inks(ink_set), pool_.get());
  }
  std::vector<int64_t> Table(const QCE_GRAY_LUT* lut) {
    return std::vector<int64_t>(lut->table, lut->table + static_cast<size_t>(kGrayLutRows) * lut->inks);
  }

  LutPool pool_;
  QCE_COLOR_RES* res_ = nullptr;
};

// The recipe has 100 rows and the built table has kGrayLutRows, so every row from 100 on must
// repeat row 99.
TEST_F(GrayLutTest, PlainSettingsKeepTheTableAndFillIt) {
  GrayRecipe recipe;
  recipe.entries = 100;
  QCE_GRAY_LUT* lut = Lut(recipe, Plain());
  ASSERT_NE(lut, nullptr);
  EXPECT_EQ(lut->entries, 100);
  EXPECT_EQ(lut->inks, kInks);
  for (int32_t e = 0; e < kGrayLutRows; ++e)
    for (int32_t k = 0; k < kInks; ++k)
      ASSERT_EQ(lut->table[e * kInks + k], recipe.amount(std::min(e, 99), k)) << e << " " << k;
  EXPECT_EQ(GrayLut_Free(lut, pool_.get()), 0);
  EXPECT_EQ(GrayLut_Free(nullptr, pool_.get()), 7401);
}

// Each step alone and some together, against the long-double model; the
// double arithmetic may land one off where a product truncates.
TEST_F(GrayLutTest, ToneStepsFollowTheModel) {
  struct Case {
    const char* name;
    QCE_ABWP_ADJ a;
  };
  const Case cases[] = {
      {"brighter", {0, 0, 220, 25, 0, 0, 0, 0, 0}},       {"darker", {0, 0, 220, -25, 0, 0, 0, 0, 0}},
      {"more contrast", {0, 0, 220, 0, 20, 0, 0, 0, 0}},  {"less contrast", {0, 0, 220, 0, -25, 0, 0, 0, 0}},
      {"open shadows", {0, 0, 220, 0, 0, 25, 0, 0, 0}},   {"deep shadows", {0, 0, 220, 0, 0, -25, 0, 0, 0}},
      {"light highlights", {0, 0, 220, 0, 0, 0, 25, 0, 0}}, {"dark highlights", {0, 0, 220, 0, 0, 0, -20, 0, 0}},
      {"lower density", {0, 0, 220, 0, 0, 0, 0, -50, 0}}, {"highlight point", {0, 0, 220, 0, 0, 0, 0, 0, 1}},
      {"gamma", {0, 0, 180, 0, 0, 0, 0, 0, 0}},           {"all", {0, 0, 260, 10, -10, 5, -5, -20, 1}},
      {"tint (75, 0)", {75, 0, 220, 0, 0, 0, 0, 0, 0}},   {"tint (-30, 40) and contrast", {-30, 40, 220, 0, 15, 0, 0, 0, 0}},
  };
  // The 64-entry pass exercises the reads that are capped at the last source row.
  for (int32_t entries : {256, 64}) {
    GrayRecipe recipe;
    recipe.entries = entries;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << entries << " entries");
      QCE_GRAY_LUT* lut = Lut(recipe, c.a);
      ASSERT_NE(lut, nullptr);
      int32_t tone[3][6], shape[3][6];
      ASSERT_EQ(ColorRes_GetToneSets(res_, tone, shape), 0);
      // The model returns only the recipe's own rows, so with 64 entries the filled rows after
      // them are not compared.
      const std::vector<int64_t> model = Model(recipe, c.a, tone, shape);
      for (size_t i = 0; i < model.size(); ++i) ASSERT_NEAR(lut->table[i], model[i], 1) << "value " << i;
    }
  }
  // Brightness 25 lifts 0.502 to P(0.502), about 0.852: entry 128 reads the
  // table near 217.
  GrayRecipe recipe;
  QCE_GRAY_LUT* lut = Lut(recipe, {0, 0, 220, 25, 0, 0, 0, 0, 0});
  ASSERT_NE(lut, nullptr);
  EXPECT_NEAR(lut->table[128 * kInks + 0], recipe.amount(217, 0), 102);
}

// The limit L = inkd / 255 x full scale brings the largest ink sum down to
// about L; an ink that is 0 in the largest entry keeps every entry's amount.
TEST_F(GrayLutTest, TheInkLimitHoldsTheLargestSum) {
  GrayRecipe recipe;
  recipe.inkd = 255;  // one full ink: 65280
  QCE_GRAY_LUT* lut = Lut(recipe, Plain());
  ASSERT_NE(lut, nullptr);
  int64_t largest = 0;
  for (int32_t e = 0; e < 256; ++e) {
    int64_t sum = 0;
    for (int32_t k = 0; k < kInks; ++k) sum += lut->table[e * kInks + k];
    largest = std::max(largest, sum);
    ASSERT_LE(lut->table[e * kInks + 3], recipe.amount(e, 3));  // black is not a reducible ink
  }
  EXPECT_LE(largest, 65280);
  // The lower bound catches a reduction that goes too far: the largest sum has to lie within 64
  // units of the limit.
  EXPECT_GT(largest, 65280 - 64);
  // Cyan 0 in the darkest entry: its factor stays 1.
  GrayRecipe no_cyan;
  no_cyan.inkd = 255;
  // Row 0 adds up to 3 x 25500 = 76500, the largest sum and above 65280, so the limit does act
  // while cyan is 0 there.
  no_cyan.amount = [](int32_t e, int32_t k) {
    return static_cast<uint16_t>(k == 0 ? (e == 0 ? 0 : 10) : (255 - e) * 100);
  };
  lut = Lut(no_cyan, Plain());
  ASSERT_NE(lut, nullptr);
  for (int32_t e = 1; e < 256; ++e) ASSERT_EQ(lut->table[e * kInks + 0], 10) << e;
}

// A tint that lifts an amount past 16 bits leaves it at 65535 rather than
// wrapped to a light value; the other inks keep the model's amounts (within
// the model's one of extended precision).
TEST_F(GrayLutTest, AmountsAboveSixteenBitsAreClamped) {
  GrayRecipe recipe;
  recipe.amount = [](int32_t e, int32_t k) { return static_cast<uint16_t>(k == 0 ? 64000 : (255 - e) * 100); };
  // 64000 x 1.056 is about 67584, which would wrap to 2048 in 16 bits.
  const QCE_ABWP_ADJ rim = {75, 0, 220, 0, 0, 0, 0, 0, 0};  // cyan grows by about 5.6 %
  QCE_GRAY_LUT* lut = Lut(recipe, rim);
  ASSERT_NE(lut, nullptr);
  int32_t tone[3][6], shape[3][6];
  ASSERT_EQ(ColorRes_GetToneSets(res_, tone, shape), 0);
  const std::vector<int64_t> model = Model(recipe, rim, tone, shape);
  // Makes sure that the case really passes 16 bits; otherwise the clamped branch below would never
  // be taken.
  ASSERT_GT(model[0], 65535);
  for (int32_t e = 0; e < kGrayLutRows; ++e)
    for (int32_t k = 0; k < kInks; ++k) {
      const int64_t m = model[static_cast<size_t>(e) * kInks + k];
      if (m > 65535)
        ASSERT_EQ(lut->table[e * kInks + k], 65535) << e << " " << k;
      else
        ASSERT_NEAR(lut->table[e * kInks + k], m, 1) << e << " " << k;
    }
}

TEST_F(GrayLutTest, TintSegments) {
  // A tint axis whose breakpoints coincide skips the empty segments; all six
  // at one place leave no segment and the step fails.
  ABWP_TABLE t{};
  // Every amount is 1000, so a result can be read directly as the factor in thousandths.
  std::vector<int32_t> data(256 * kInks, 1000);
  t.data = data.data();
  t.entries = 256;
  t.ink_count = kInks;
  t.kind = 1;
  t.gamma = 220;
  t.limit_a = 4 * 255;
  t.limit_b = 65280;
  t.tint_scale_kind = 1;
  t.format = 4;
  const int32_t codes[kAbwpCodes] = {0, 1, 2, -1, -1};
  std::copy(codes, codes + kAbwpCodes, t.code_index);
  // The second -30 makes an empty segment, where the value jumps from 10 to 50.
  const int32_t ramp[6] = {-75, -30, -30, 0, 30, 75};
  const int32_t values[6] = {0, 10, 50, 20, 30, 40};
  for (int32_t a = 0; a < 3; ++a) {
    std::copy(ramp, ramp + 6, t.tint_breakpoints[a]);
    std::copy(values, values + 6, t.tint_values[a]);
  }
  QCE_ABWP_ADJ adj = Plain();
  adj.circle_y = -75;  // f2 = |-75 + 75| - 75 = -75: the third axis's first value, 0
  ASSERT_EQ(ToneCurve_ApplyAdjustments(&t, &adj, pool_.get()), 0);
  EXPECT_EQ(data[2], 1000);
  // f0 = f1 = |-75 - 150| / 2 - 75 = 37.5: between 30 and 75, value 31.67,
  // so cyan and magenta grow by 31 %.
  EXPECT_EQ(data[0], 1316);
  EXPECT_EQ(data[1], 1316);
  // Breakpoints that end below f: the last segment carries on, from 20 at
  // 0 to 40 at 30, to 45 at 37.5.
  const int32_t short_ramp[6] = {-75, -50, -40, -20, 0, 30};
  const int32_t short_values[6] = {0, 0, 0, 0, 20, 40};
  for (int32_t a = 0; a < 2; ++a) {
    std::copy(short_ramp, short_ramp + 6, t.tint_breakpoints[a]);
    std::copy(short_values, short_values + 6, t.tint_values[a]);
  }
  // The adjustment works in place, so the amounts must be reset before the second run or the
  // factors would multiply.
  std::fill(data.begin(), data.end(), 1000);
  ASSERT_EQ(ToneCurve_ApplyAdjustments(&t, &adj, pool_.get()), 0);
  EXPECT_EQ(data[0], 1450);
  for (int32_t a = 0; a < 3; ++a)
    for (int32_t i = 0; i < 6; ++i) t.tint_breakpoints[a][i] = 10;
  EXPECT_EQ(ToneCurve_ApplyAdjustments(&t, &adj, pool_.get()), 1);
}

// Resources and settings the LUT refuses.
TEST_F(GrayLutTest, Refusals) {
  struct Case {
    const char* name;
    void (*change)(GrayRecipe&, QCE_ABWP_ADJ&, int32_t& ink_set);
  };
  // Each case departs from settings that build, as the end of the test confirms. The circle case
  // has each coordinate below 75, but 60 and 60 lie about 84.9 from the centre.
  const Case cases[] = {
      {"codes in another order", [](GrayRecipe& s, QCE_ABWP_ADJ&, int32_t&) { s.codes = {2, 1, 3, 0}; }},
      {"fewer codes than inks", [](GrayRecipe& s, QCE_ABWP_ADJ&, int32_t&) { s.codes = {1, 2, 3}; }},
      {"more than 256 entries", [](GrayRecipe& s, QCE_ABWP_ADJ&, int32_t&) { s.entries = 300; }},
      {"an inkd of 0", [](GrayRecipe& s, QCE_ABWP_ADJ&, int32_t&) { s.inkd = 0; }},
      {"tint form 3", [](GrayRecipe& s, QCE_ABWP_ADJ& a, int32_t&) {
         // The circle is moved as well, since the tint form only matters once a tint is applied.
         s.tone_form = 3;
         a.circle_x = 20;
       }},
      {"a negative tint factor", [](GrayRecipe& s, QCE_ABWP_ADJ& a, int32_t&) {
         for (auto& t : s.tones)
           for (int16_t& v : t.sextet) v = v == 0 ? 0 : -500;
         a.circle_y = 75;
       }},
      {"circle outside its disc", [](GrayRecipe&, QCE_ABWP_ADJ& a, int32_t&) { a.circle_x = a.circle_y = 60; }},
      {"brightness 26", [](GrayRecipe&, QCE_ABWP_ADJ& a, int32_t&) { a.mono_brightness = 26; }},
      {"max density above 0", [](GrayRecipe&, QCE_ABWP_ADJ& a, int32_t&) { a.max_od = 1; }},
      {"highlight point 2", [](GrayRecipe&, QCE_ABWP_ADJ& a, int32_t&) { a.highlight_point = 2; }},
      {"no yellow in the ink set", [](GrayRecipe& s, QCE_ABWP_ADJ&, int32_t& id) {
         // The codes are changed together with the ink set so that the two still agree and only
         // the missing yellow is left to refuse.
         s.codes = {0};
         id = 0;
       }},
  };
  for (const Case& c : cases) {
    GrayRecipe recipe;
    QCE_ABWP_ADJ a = Plain();
    int32_t ink_set = 1;
    c.change(recipe, a, ink_set);
    EXPECT_EQ(Lut(recipe, a, ink_set), nullptr) << c.name;
  }
  // A resource without "ctcn", or without "inkd".
  for (int32_t drop : {0, 2}) {
    std::vector<colorres::Bytes> chunks = GrayChunks(GrayRecipe{});
    // Erases by position, so it depends on the order in which `GrayChunks` returns the chunks.
    chunks.erase(chunks.begin() + drop);
    QCE_COLOR_RES* r = pool_.Parse(engine_test::ClutResource(engine_test::ClutRecipe{}, chunks));
    // The shortened resource still parses; the refusal has to come from creating the table.
    ASSERT_NE(r, nullptr) << drop;
    const QCE_ABWP_ADJ a = Plain();
    EXPECT_EQ(GrayLut_Create(r, kGrayLutKind, &a, pool_.Inks(1), pool_.get()), nullptr) << drop;
  }
  const QCE_ABWP_ADJ a = Plain();
  // Besides proving that the defaults build, this leaves a good resource in `res_`, so the next
  // call can fail only on its kind.
  ASSERT_NE(Lut(GrayRecipe{}, a), nullptr);
  EXPECT_EQ(GrayLut_Create(res_, 2, &a, pool_.Inks(1), pool_.get()), nullptr);  // another kind
  EXPECT_EQ(GrayLut_Create(nullptr, kGrayLutKind, &a, pool_.Inks(1), pool_.get()), nullptr);
}

}  // namespace
