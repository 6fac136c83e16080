// The black and primary handling of CMYK links on small tables built here:
// shapes that are refused, the destination's heaviest node, XYZ tables to
// Lab, method 1's total-ink limit, the pure-K column of methods 0 and 2,
// the boost of a pure primary, and the tetrahedron test of the inversion.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "tone/cmm/cmm_black.h"

namespace {

// A CMYK table of n nodes per axis with `outs` int32 entries, in a block of
// its own as the sampler makes it (the link's block is replaced).
struct Table {
  CMM_SAMPLED_CLUT t{};
  Table(int32_t in_space, int32_t out_space, int32_t n, int32_t outs,
        const std::function<void(const double in[4], int32_t* out)>& f) {
    const int64_t nodes = int64_t{n} * n * n * n;
    auto* block = static_cast<uint8_t*>(CmmAllocZeroed(16 + nodes * outs * 4, 1));
    auto* counts = reinterpret_cast<int32_t*>(block);
    auto* table = reinterpret_cast<int32_t*>(block + 16);
    for (int a = 0; a < 4; ++a) counts[a] = n;
    for (int64_t i = 0; i < nodes; ++i) {
      double in[4];
      int64_t rest = i;
      for (int a = 3; a >= 0; --a) {
        in[a] = static_cast<double>(rest % n) / (n - 1);
        rest /= n;
      }
      f(in, table + i * outs);
    }
    t.in_space = in_space;
    t.out_space = out_space;
    t.clut = {CMM_ELEMENT_I32, 4, counts, 16, outs, nullptr, table};
    t.table_block = block;
  }
  ~Table() { CmmFree(t.table_block); }
  int32_t* Node(int32_t c, int32_t m, int32_t y, int32_t k) {
    const int32_t n = t.clut.grid_points[0];
    return static_cast<int32_t*>(t.clut.table) + (((c * n + m) * n + y) * n + k) * t.clut.out_channels;
  }
};

int32_t Unit(double v) { return static_cast<int32_t>(std::lround(v * 65535)); }

// A destination printer's CMYK to Lab: lightness falls with the ink.
void PrinterLab(const double in[4], int32_t* out) {
  const double ink = (in[0] + in[1] + in[2]) / 3 * 0.6 + in[3] * 0.8;
  out[0] = Unit(1 - 0.9 * (ink > 1 ? 1 : ink));
  out[1] = Unit(0.5 + 0.2 * (in[1] - in[0]));
  out[2] = Unit(0.5 + 0.2 * (in[1] - in[2]));
}

void IdentityLink(const double in[4], int32_t* out) {
  for (int c = 0; c < 4; ++c) out[c] = Unit(in[c]);
}

}  // namespace

TEST(CmmBlack, ShapesTheHandlingCannotWorkOnAreRefused) {
  Table src(CMM_SPACE_CMYK, CMM_SPACE_LAB, 17, 3, PrinterLab);
  Table link9(CMM_SPACE_CMYK, CMM_SPACE_CMYK, 9, 4, IdentityLink);
  Table link5(CMM_SPACE_CMYK, CMM_SPACE_CMYK, 5, 4, IdentityLink);
  Table rgb(CMM_SPACE_RGB, CMM_SPACE_CMYK, 5, 4, IdentityLink);
  Table src9(CMM_SPACE_CMYK, CMM_SPACE_LAB, 9, 3, PrinterLab);
  const CMM_INK_LIMIT limit{65535, 65535, 65535, 65535, 4 * 65535};
  struct Case {
    const char* what;
    int32_t method;
    CMM_SAMPLED_CLUT *src, *link;
  };
  const Case refused[] = {
      {"method 3", 3, &src.t, &link9.t},
      {"an RGB link", 0, &src.t, &rgb.t},
      {"a CMYK source of CMYK", 0, &link9.t, &link9.t},
      // The subgrid of 9 nodes and the 17-node source of methods 0 and 2.
      {"a 5-node link, method 0", 0, &src.t, &link5.t},
      {"a 5-node link, method 2", 2, &src.t, &link5.t},
      {"a 9-node source, method 2", 2, &src9.t, &link9.t},
  };
  for (const Case& k : refused) {
    const std::vector<int32_t> before(static_cast<int32_t*>(k.link->clut.table),
                                      static_cast<int32_t*>(k.link->clut.table) + 5 * 5 * 5 * 5 * 4);
    EXPECT_EQ(CmmAdjustCmykLink(k.method, k.src, k.link, &limit, 4), CMM_ERR_1600) << k.what;
    EXPECT_TRUE(std::equal(before.begin(), before.end(), static_cast<int32_t*>(k.link->clut.table))) << k.what;
  }
  // Method 1 works on the link's own grid.
  EXPECT_EQ(CmmAdjustCmykLink(1, &src.t, &link5.t, &limit, 4), CMM_OK);
  EXPECT_EQ(CmmPreserveLinkPrimaries(0x10, &src.t, &rgb.t, 4), CMM_ERR_1600);
}

TEST(CmmBlack, TheHeaviestNodeIsTheFirstOfTheLargestSum) {
  std::vector<int32_t> grid = {2, 2, 2};
  std::vector<int32_t> table(8 * 4, 0);
  CMM_PIPELINE_STAGE stage{};
  stage.kind = CMM_STAGE_CLUT;
  stage.clut = {CMM_ELEMENT_I32, 3, grid.data(), 16, 4, nullptr, table.data()};
  const CMM_PIPELINE pipeline{1, &stage};
  CMM_INK_LIMIT limit;
  ASSERT_EQ(CmmFindMaxInkNode(&pipeline, &limit), CMM_OK);
  EXPECT_EQ(limit.total, 0);
  // A later node of the same sum does not replace the first.
  const int32_t nodes[2][4] = {{100, 0, 0, 50}, {60, 60, 30, 0}};
  for (int n = 0; n < 2; ++n)
    for (int c = 0; c < 4; ++c) table[(n + 2) * 4 + c] = nodes[n][c];
  ASSERT_EQ(CmmFindMaxInkNode(&pipeline, &limit), CMM_OK);
  EXPECT_EQ(limit.c, 100);
  EXPECT_EQ(limit.k, 50);
  EXPECT_EQ(limit.total, 150);
  table[6 * 4 + 3] = 151;
  ASSERT_EQ(CmmFindMaxInkNode(&pipeline, &limit), CMM_OK);
  EXPECT_EQ(limit.c, 0);
  EXPECT_EQ(limit.total, 151);
  stage.kind = CMM_STAGE_MATRIX;
  EXPECT_EQ(CmmFindMaxInkNode(&pipeline, &limit), CMM_ERR_1600);
}

TEST(CmmBlack, XyzTablesBecomeLabOfTheirVersion) {
  Table xyz(CMM_SPACE_CMYK, CMM_SPACE_XYZ, 2, 3, [](const double in[4], int32_t* out) {
    // White at no ink, black at full K.
    const double y = 1 - in[3];
    out[0] = static_cast<int32_t>(0.9642 * 32767 * y);
    out[1] = static_cast<int32_t>(32767 * y);
    out[2] = static_cast<int32_t>(0.82491 * 32767 * y);
  });
  CmmXYZTableToLab(&xyz.t, 4);
  EXPECT_EQ(xyz.t.out_space, CMM_SPACE_LAB);
  const int32_t* white = xyz.Node(0, 0, 0, 0);
  EXPECT_NEAR(white[0], 65535, 40);
  EXPECT_NEAR(white[1], 0x7FFF, 3);
  EXPECT_NEAR(white[2], 0x7FFF, 3);
  const int32_t* black = xyz.Node(0, 0, 0, 1);
  EXPECT_EQ(black[0], 0);
  EXPECT_NEAR(black[1], 0x7FFF, 3);
  Table v2(CMM_SPACE_CMYK, CMM_SPACE_XYZ, 2, 3, [](const double*, int32_t* out) {
    out[0] = static_cast<int32_t>(0.9642 * 32767);
    out[1] = 32767;
    out[2] = static_cast<int32_t>(0.82491 * 32767);
  });
  CmmXYZTableToLab(&v2.t, 2);
  EXPECT_LE(v2.Node(0, 0, 0, 0)[0], 65280);
  EXPECT_NEAR(v2.Node(0, 0, 0, 0)[0], 65280, 40);
}

TEST(CmmBlack, LinearBlackScalesNodesBeyondTheLimitToIt) {
  // A heavy link: every node's ink sums to up to 4 x 65535.
  Table link(CMM_SPACE_CMYK, CMM_SPACE_CMYK, 5, 4, IdentityLink);
  const CMM_INK_LIMIT limit{65535, 65535, 65535, 0, 3 * 65535 / 2};
  ASSERT_EQ(CmmLinearizeLinkBlack(&link.t, &limit), CMM_OK);
  int32_t at_limit = 0;
  for (int32_t n = 0; n < 625; ++n) {
    const int32_t* v = static_cast<int32_t*>(link.t.clut.table) + 4 * n;
    const int64_t sum = int64_t{v[0]} + v[1] + v[2] + v[3];
    EXPECT_LE(sum, limit.total) << n;
    at_limit += sum >= limit.total - 4;
  }
  EXPECT_GT(at_limit, 100);  // the heavy nodes sit at the limit, up to truncation
}

TEST(CmmBlack, PreservedBlackKeepsTheKOnlyColumnPure) {
  Table src(CMM_SPACE_CMYK, CMM_SPACE_LAB, 17, 3, PrinterLab);
  // A link that lets black wander: K-only input gains some of each ink.
  Table link(CMM_SPACE_CMYK, CMM_SPACE_CMYK, 9, 4, [](const double in[4], int32_t* out) {
    const double gray = 0.3 * in[3];
    for (int c = 0; c < 3; ++c) out[c] = Unit(in[c] + gray > 1 ? 1 : in[c] + gray);
    out[3] = Unit(0.7 * in[3]);
  });
  const CMM_INK_LIMIT limit{65535, 65535, 65535, 65535, 4 * 65535};
  ASSERT_EQ(CmmAdjustCmykLink(0, &src.t, &link.t, &limit, 4), CMM_OK);
  ASSERT_EQ(link.t.clut.grid_points[0], 17);
  int32_t previous = -1;
  for (int32_t k = 0; k < 17; ++k) {
    const int32_t* v = link.Node(0, 0, 0, k);
    EXPECT_EQ(v[0], 0) << k;
    EXPECT_EQ(v[1], 0) << k;
    EXPECT_EQ(v[2], 0) << k;
    EXPECT_GE(v[3], previous) << k;
    previous = v[3];
  }
  EXPECT_GT(previous, 65535 / 2);
  for (int32_t k = 0; k <= 16; ++k) {
    const int32_t* point = &link.t.cmyk_corner_data[k * 4];
    EXPECT_EQ(point[0] | point[1] | point[2], 0) << k;
  }
}

TEST(CmmBlack, PureKStaysWhereTheSourceAlreadyPrintsIt) {
  // The source's pure-K lightness falls monotonically and the link already
  // outputs pure K on its K-only column: those K values stay.
  Table src(CMM_SPACE_CMYK, CMM_SPACE_LAB, 17, 3, PrinterLab);
  Table link(CMM_SPACE_CMYK, CMM_SPACE_CMYK, 9, 4, IdentityLink);
  const CMM_INK_LIMIT limit{65535, 65535, 65535, 65535, 4 * 65535};
  ASSERT_EQ(CmmAdjustCmykLink(2, &src.t, &link.t, &limit, 4), CMM_OK);
  for (int32_t k = 0; k < 17; ++k) EXPECT_NEAR(link.Node(0, 0, 0, k)[3], k * 4096, 300) << k;
}

TEST(CmmBlack, PurePrimariesAreBoostedToFullInk) {
  struct Case {
    double full;
    double boost;
  };
  for (const Case& k : {Case{0.95, 1 / 0.95}, Case{0.8, 1.1}, Case{1.0, 1.0}}) {
    // Cyan alone reaches `full` at its top and gains some magenta.
    Table link(CMM_SPACE_CMYK, CMM_SPACE_CMYK, 5, 4, [&](const double in[4], int32_t* out) {
      out[0] = Unit(in[0] * k.full);
      out[1] = Unit(0.1 * in[0] + in[1]);
      out[2] = Unit(in[2]);
      out[3] = Unit(in[3]);
    });
    CmmPreservePrimary(0, &link.t);
    for (int32_t j = 0; j < 5; ++j) {
      const int32_t* v = link.Node(j, 0, 0, 0);
      const double expected = j == 0 ? 0 : std::min(1.0, k.boost * (j / 4.0 * k.full));
      EXPECT_NEAR(v[0], 65535 * expected, 2) << k.full << ", node " << j;
      EXPECT_EQ(v[1], 0);
      EXPECT_EQ(v[2], 0);
      EXPECT_EQ(v[3], 0);
    }
  }
}

TEST(CmmBlack, TetrahedraHoldTheirInsideOnly) {
  const int32_t tet[4][3] = {{0, 0, 0}, {60000, 0, 0}, {0, 60000, 0}, {0, 0, 60000}};
  double w[4];
  const int32_t inside[3] = {10000, 20000, 15000};
  ASSERT_TRUE(CmmTetraContains(tet, inside, w));
  EXPECT_NEAR(w[1] * 60000, 10000, 50);
  EXPECT_NEAR(w[2] * 60000, 20000, 50);
  EXPECT_NEAR(w[3] * 60000, 15000, 50);
  EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], 1.0, 1e-9);
  const int32_t outside[3] = {40000, 40000, 40000};
  EXPECT_FALSE(CmmTetraContains(tet, outside, w));
  const int32_t flat[4][3] = {{0, 0, 0}, {0, 0, 0}, {0, 60000, 0}, {0, 0, 60000}};
  EXPECT_FALSE(CmmTetraContains(flat, inside, w));
}
