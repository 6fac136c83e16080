// Tetrahedral interpolation on grids of uneven levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tone/ctab/tetra_interpolator.h"

namespace {

// Two channels on a 3 x 2 x 3 grid with uneven levels; values per node.
struct Grid3 {
  uint32_t counts[3] = {3, 2, 3};
  std::vector<double> levels[3] = {{0, 100, 255}, {0, 255}, {0, 30, 255}};
  std::vector<double> values;

  Grid3() {
    for (uint32_t i = 0; i < 3; ++i)
      for (uint32_t j = 0; j < 2; ++j)
        for (uint32_t k = 0; k < 3; ++k) {
          values.push_back(i * 40.0 + j * 7.0 + k * k * 11.0);
          values.push_back(255.0 - i * k * 20.0);
        }
  }
  double Node(uint32_t i, uint32_t j, uint32_t k, uint32_t c) const { return values[((i * 2 + j) * 3 + k) * 2 + c]; }
  bool SetUp(CTetraInterpolator3D& t) const {
    const double* l[3] = {levels[0].data(), levels[1].data(), levels[2].data()};
    return t.Setup(2, counts, l, values.data(), GridValueOrder::kPerNode);
  }
};

// Ordinary tetrahedral interpolation with the main-diagonal split, on a unit
// cube with corner values f(bits).
template <typename F>
double Reference(double x, double y, double z, F f) {
  // Sort the fractions: the path from 000 to 111 adds one axis at a time.
  int order[3] = {0, 1, 2};
  const double fr[3] = {x, y, z};
  std::sort(order, order + 3, [&](int a, int b) { return fr[a] > fr[b]; });
  int bits = 0;
  double result = (1 - fr[order[0]]) * f(0);
  for (int s = 0; s < 3; ++s) {
    bits |= 4 >> order[s];
    const double next = s < 2 ? fr[order[s + 1]] : 0.0;
    result += (fr[order[s]] - next) * f(bits);
  }
  return result;
}

}  // namespace

TEST(TetraInterpolator3D, ReproducesNodes) {
  Grid3 g;
  CTetraInterpolator3D t;
  ASSERT_TRUE(g.SetUp(t));
  for (uint32_t i = 0; i < 3; ++i)
    for (uint32_t j = 0; j < 2; ++j)
      for (uint32_t k = 0; k < 3; ++k) {
        const double p[3] = {g.levels[0][i], g.levels[1][j], g.levels[2][k]};
        double out[2];
        t.Evaluate(p, out);
        EXPECT_NEAR(out[0], g.Node(i, j, k, 0), 1e-9) << i << j << k;
        EXPECT_NEAR(out[1], g.Node(i, j, k, 1), 1e-9) << i << j << k;
      }
}

TEST(TetraInterpolator3D, MatchesMainDiagonalTetrahedraOnAUniformGrid) {
  const uint32_t counts[3] = {2, 2, 2};
  const std::vector<double> unit = {0, 1};
  const double* levels[3] = {unit.data(), unit.data(), unit.data()};
  const double corner[8] = {3, 10, -4, 8, 20, 1, 7, 30};  // by bits: axis 0 = 4, axis 1 = 2, axis 2 = 1
  CTetraInterpolator3D t;
  ASSERT_TRUE(t.Setup(1, counts, levels, corner, GridValueOrder::kPerChannel));
  const double points[][3] = {{0.2, 0.5, 0.9}, {0.9, 0.1, 0.4}, {0.5, 0.5, 0.5}, {0.3, 0.8, 0.1}, {0.7, 0.2, 0.6},
                              {0.05, 0.95, 0.5}};
  for (const auto& p : points) {
    double out = 0;
    t.Evaluate(p, &out);
    EXPECT_NEAR(out, Reference(p[0], p[1], p[2], [&](int bits) { return corner[bits]; }), 1e-9);
  }
  // On the face shared by T0 and T1 (axis 0 ahead, axes 1 and 2 equal) both
  // give the same value; T0 takes it.
  const double face[3] = {0.8, 0.3, 0.3};
  double out = 0;
  t.Evaluate(face, &out);
  EXPECT_NEAR(out, Reference(0.8, 0.3, 0.3, [&](int bits) { return corner[bits]; }), 1e-9);
}

TEST(TetraInterpolator3D, PointsOutsideTheGrid) {
  Grid3 g;
  CTetraInterpolator3D t;
  ASSERT_TRUE(g.SetUp(t));
  double out[2];
  // Below the first level: in no tetrahedron, so 0.
  const double below[3] = {-1, 100, 100};
  t.Evaluate(below, out);
  EXPECT_EQ(out[0], 0.0);
  EXPECT_EQ(out[1], 0.0);
  // Above the last level: evaluated at the last level, in the last cell.
  struct Case {
    double p[3];
    double at[3];
  } cases[] = {{{300, 100, 100}, {255, 100, 100}}, {{50, 400, 20}, {50, 255, 20}}, {{999, 999, 999}, {255, 255, 255}}};
  for (const Case& c : cases) {
    double expected[2];
    t.Evaluate(c.at, expected);
    t.Evaluate(c.p, out);
    EXPECT_NEAR(out[0], expected[0], 1e-9);
    EXPECT_NEAR(out[1], expected[1], 1e-9);
    EXPECT_NE(out[0], 0.0);
  }
}

TEST(TetraInterpolator3D, RefusesAxesOfOneLevel) {
  const uint32_t counts[3] = {2, 1, 2};
  const std::vector<double> two = {0, 255};
  const double* levels[3] = {two.data(), two.data(), two.data()};
  const std::vector<double> values(4, 1.0);
  CTetraInterpolator3D t;
  EXPECT_FALSE(t.Setup(1, counts, levels, values.data(), GridValueOrder::kPerNode));
  CTetraInterpolator4D t4;
  const uint32_t counts4[4] = {2, 2, 2, 1};
  const double* levels4[4] = {two.data(), two.data(), two.data(), two.data()};
  EXPECT_FALSE(t4.Setup(1, counts4, levels4, values.data(), GridValueOrder::kPerNode));
}

TEST(TetraInterpolator4D, InterpolatesBetweenSlices) {
  // 2 x 2 x 2 x 3 nodes, fourth-axis levels 0, 100, 255; one channel whose
  // value is linear on each axis: a + 2b + 3c + slice[l].
  const uint32_t counts[4] = {2, 2, 2, 3};
  const std::vector<double> two = {0, 255};
  const std::vector<double> fourth = {0, 100, 255};
  const double* levels[4] = {two.data(), two.data(), two.data(), fourth.data()};
  const double slice[3] = {0, 50, 300};
  std::vector<double> values;
  for (int a = 0; a < 2; ++a)
    for (int b = 0; b < 2; ++b)
      for (int c = 0; c < 2; ++c)
        for (int l = 0; l < 3; ++l) values.push_back(a * 255.0 + 2 * b * 255.0 + 3 * c * 255.0 + slice[l]);
  CTetraInterpolator4D t;
  ASSERT_TRUE(t.Setup(1, counts, levels, values.data(), GridValueOrder::kPerNode));
  auto at = [&](double a, double b, double c, double d) {
    const double p[4] = {a, b, c, d};
    double out = 0;
    t.Evaluate(p, &out);
    return out;
  };
  const double base = 10 + 2 * 20.0 + 3 * 30.0;
  EXPECT_NEAR(at(10, 20, 30, 0), base, 1e-9);
  EXPECT_NEAR(at(10, 20, 30, 100), base + 50, 1e-9);  // exactly a level: that slice
  EXPECT_NEAR(at(10, 20, 30, 50), base + 25, 1e-9);
  EXPECT_NEAR(at(10, 20, 30, 177.5), base + 175, 1e-9);
  // Above the last level: extrapolated from slices 0 and 1.
  EXPECT_NEAR(at(10, 20, 30, 300), base + 150, 1e-9);
}

// Trilinear slices reproduce what is linear on each axis on its own, a
// product of coordinates too, which the tetrahedra only approximate; on the
// nodes both modes agree. Uneven levels on every axis.
TEST(TetraInterpolator4D, TrilinearSlicesReproduceMultilinearValues) {
  const uint32_t counts[4] = {3, 2, 3, 2};
  const std::vector<double> l0 = {0, 100, 255}, l1 = {0, 255}, l2 = {0, 30, 255}, l3 = {0, 255};
  const double* levels[4] = {l0.data(), l1.data(), l2.data(), l3.data()};
  auto f = [](double a, double b, double c, double d) { return a * b / 255.0 + 2 * c + d; };
  std::vector<double> values;
  for (double a : l0)
    for (double b : l1)
      for (double c : l2)
        for (double d : l3) values.push_back(f(a, b, c, d));
  CTetraInterpolator4D trilinear, tetrahedral;
  ASSERT_TRUE(trilinear.Setup(1, counts, levels, values.data(), GridValueOrder::kPerNode,
                              SliceInterpolation::kTrilinear));
  ASSERT_TRUE(tetrahedral.Setup(1, counts, levels, values.data(), GridValueOrder::kPerNode));
  auto at = [](CTetraInterpolator4D& t, double a, double b, double c, double d) {
    const double p[4] = {a, b, c, d};
    double out = 0;
    t.Evaluate(p, &out);
    return out;
  };
  const double points[][4] = {{50, 128, 15, 60}, {180, 40, 200, 255}, {150, 200, 30, 10}, {10, 250, 100, 128}};
  for (const auto& p : points) {
    EXPECT_NEAR(at(trilinear, p[0], p[1], p[2], p[3]), f(p[0], p[1], p[2], p[3]), 1e-9) << p[0] << " " << p[1];
    EXPECT_GT(std::fabs(at(tetrahedral, p[0], p[1], p[2], p[3]) - f(p[0], p[1], p[2], p[3])), 1e-3);
  }
  EXPECT_NEAR(at(trilinear, 100, 255, 30, 0), at(tetrahedral, 100, 255, 30, 0), 1e-9);
  EXPECT_NEAR(at(trilinear, 100, 255, 30, 0), f(100, 255, 30, 0), 1e-9);
  // Beyond the last level of a first-three axis: taken at that level.
  EXPECT_NEAR(at(trilinear, 300, 128, 15, 60), f(255, 128, 15, 60), 1e-9);
}
