#include <gtest/gtest.h>

#include <vector>

#include "tone/cmm/cmm_platform.h"
#include "tone/cmm/cmm_sampling.h"

namespace {

// Curve tables of `channels` channels, each the given entries.
struct Curves {
  std::vector<std::vector<int32_t>> tables;
  std::vector<int32_t*> pointers;
  std::vector<int32_t> counts;
  Curves(int channels, std::vector<int32_t> entries) : tables(channels, entries) {
    for (auto& t : tables) {
      pointers.push_back(t.data());
      counts.push_back(static_cast<int32_t>(t.size()));
    }
  }
  CMM_PIPELINE_STAGE Stage(int32_t space, int32_t index_scale = 1) {
    CMM_PIPELINE_STAGE s{};
    s.kind = CMM_STAGE_CURVES;
    s.in_space = s.out_space = space;
    s.pcs_version = 4;
    s.curves = {2, static_cast<int32_t>(tables.size()), counts.data(), 16, index_scale, pointers.data()};
    return s;
  }
};

// A sampled table freed with the test.
struct Sampled {
  CMM_SAMPLED_CLUT clut{};
  int32_t status = 0;
  ~Sampled() {
    if (clut.table_block) CmmFreeSampledClut(&clut);
  }
  int32_t At(int64_t i) const {
    switch (clut.clut.data_type) {
      case CMM_ELEMENT_U8: return static_cast<const uint8_t*>(clut.clut.table)[i];
      case CMM_ELEMENT_U16: return static_cast<const uint16_t*>(clut.clut.table)[i];
      default: return static_cast<const int32_t*>(clut.clut.table)[i];
    }
  }
};

void Sample(CMM_PIPELINE_STAGE* stages, int32_t count, int32_t nodes, int32_t data_type, int32_t bits,
            uint32_t options, Sampled* out) {
  std::vector<int32_t> grid(15, nodes);
  CMM_SAMPLING_SPEC sampling{CMM_GRID_UNIFORM, data_type, bits, grid.data(), {}};
  CMM_PIPELINE p{count, stages};
  out->status = CmmSamplePipeline(&sampling, &p, &options, &out->clut, 0);
}

const std::vector<int32_t> kIdentity = {0, 65535};

}  // namespace

TEST(CmmSampling, UniformGridEndsAtTwoTo28) {
  Curves gray(1, {0, 32768});  // two entries: half of the value, unclamped
  CMM_PIPELINE_STAGE s = gray.Stage(CMM_SPACE_GRAY);
  Sampled t;
  Sample(&s, 1, 17, CMM_ELEMENT_I32, 28, 0, &t);
  ASSERT_EQ(t.status, CMM_OK);
  EXPECT_EQ(t.clut.clut.in_channels, 1);
  EXPECT_EQ(t.clut.clut.grid_points[0], 17);
  // Half of 2^28, not half of full scale (0xFFFF << 12).
  EXPECT_EQ(t.At(16), CmmTrunc(268435456.0 / 65535 * 32768));
  EXPECT_EQ(t.At(1), CmmTrunc(268435456.0 / 16 / 65535 * 32768));
}

TEST(CmmSampling, ValueEncodingByEntryWidth) {
  std::vector<int32_t> grid = {2, 2, 2};
  std::vector<int32_t> table(24, -32768);
  CMM_PIPELINE_STAGE s{};
  s.kind = CMM_STAGE_CLUT;
  s.in_space = s.out_space = CMM_SPACE_RGB;
  s.clut = {CMM_ELEMENT_I32, 3, grid.data(), 16, 3, nullptr, table.data()};
  Sampled wide, narrow;
  Sample(&s, 1, 3, CMM_ELEMENT_I32, 16, CMM_EVAL_KEEP_NEGATIVE, &wide);
  Sample(&s, 1, 3, CMM_ELEMENT_U16, 16, CMM_EVAL_KEEP_NEGATIVE, &narrow);
  ASSERT_EQ(wide.status, CMM_OK);
  EXPECT_EQ(wide.At(13), -32768);  // 4-byte entries keep the sign
  EXPECT_EQ(narrow.At(13), 0);     // 2-byte entries do not
}

TEST(CmmSampling, IndexModeStoresHowFarEachNodeMoves) {
  Curves unchanged(3, kIdentity);
  CMM_PIPELINE_STAGE s = unchanged.Stage(CMM_SPACE_LAB);
  Sampled same;
  Sample(&s, 1, 9, CMM_ELEMENT_I32, 28, CMM_SAMPLE_INDEX, &same);
  ASSERT_EQ(same.status, CMM_OK);
  EXPECT_EQ(same.clut.out_space, CMM_SPACE_GRAY);
  EXPECT_EQ(same.clut.clut.out_channels, 1);
  // Unchanged nodes are 0 apart; only the last node of an axis, at 2^28,
  // is one above what a stored value can hold.
  for (int64_t i = 0; i < 9 * 9 * 9; ++i) {
    const bool top = i % 9 == 8 || (i / 9) % 9 == 8 || i / 81 == 8;
    ASSERT_EQ(same.At(i), top ? 1 : 0) << i;
  }

  // Everything to black: distances beyond a byte saturate at 255.
  Curves black(3, {0, 0});
  CMM_PIPELINE_STAGE b = black.Stage(CMM_SPACE_LAB);
  Sampled far;
  Sample(&b, 1, 3, CMM_ELEMENT_U8, 8, CMM_SAMPLE_INDEX, &far);
  ASSERT_EQ(far.status, CMM_OK);
  EXPECT_EQ(far.At(0), 0);
  EXPECT_EQ(far.At(1), 128);        // (0, 0, 2^27) at 8 bits
  EXPECT_EQ(far.At(26), 255);       // sqrt(3) x 256 stored as 255
}

TEST(CmmSampling, CmykCornerData) {
  Curves cmyk(4, kIdentity);
  CMM_PIPELINE_STAGE s = cmyk.Stage(CMM_SPACE_CMYK);
  Sampled t;
  Sample(&s, 1, 3, CMM_ELEMENT_I32, 16, CMM_SAMPLE_CMYK_CORNERS, &t);
  ASSERT_EQ(t.status, CMM_OK);
  const int32_t* corner = t.clut.cmyk_corner_data + ((4 + 2 + 1) * 17 + 16) * 4;
  EXPECT_EQ(corner[0], 4096);   // 1/16 of full scale at 16 bits
  EXPECT_EQ(corner[3], 65535);  // K = 2^28, saturated
  const int32_t* k8 = t.clut.cmyk_corner_data + (0 * 17 + 8) * 4;
  EXPECT_EQ(k8[0], 0);
  EXPECT_EQ(k8[3], 32768);
}

TEST(CmmSampling, RefusesBadRequests) {
  Curves c(3, kIdentity);
  CMM_PIPELINE_STAGE s = c.Stage(CMM_SPACE_RGB);
  CMM_PIPELINE p{1, &s};
  std::vector<int32_t> grid(3, 5);
  uint32_t options = 0;
  CMM_SAMPLED_CLUT out{};
  CMM_SAMPLING_SPEC kind{2, CMM_ELEMENT_U16, 16, grid.data(), {}};
  CMM_SAMPLING_SPEC type{CMM_GRID_UNIFORM, 3, 16, grid.data(), {}};
  CMM_SAMPLING_SPEC fine{CMM_GRID_UNIFORM, CMM_ELEMENT_U16, 16, grid.data(), {}};
  EXPECT_EQ(CmmSamplePipeline(&kind, &p, &options, &out, 0), CMM_ERR_1600);
  EXPECT_EQ(CmmSamplePipeline(&type, &p, &options, &out, 0), CMM_ERR_1600);
  EXPECT_EQ(CmmSamplePipeline(nullptr, &p, &options, &out, 0), CMM_ERR_1600);
  EXPECT_EQ(CmmSamplePipeline(&fine, &p, nullptr, &out, 0), CMM_ERR_1600);
  EXPECT_EQ(CmmSamplePipeline(&fine, &p, &options, &out, 3), CMM_ERR_1600);  // no such stage
  std::vector<int32_t> huge(3, 100000);
  CMM_SAMPLING_SPEC big{CMM_GRID_UNIFORM, CMM_ELEMENT_I32, 16, huge.data(), {}};
  EXPECT_EQ(CmmSamplePipeline(&big, &p, &options, &out, 0), CMM_ERR_SAMPLING_MEMORY);
  EXPECT_EQ(CmmFreeSampledClut(&out), CMM_ERR_1600);
  EXPECT_EQ(CmmFreeSampledClut(nullptr), CMM_ERR_1600);
}

TEST(CmmSampling, NeutralAxisBalance) {
  // A 2-node RGB table whose red corner is short of red.
  std::vector<uint8_t> table = {0,   0,   0,   0,   0,   255, 0,   255, 0,   0,   255, 255,
                                200, 0,   0,   255, 0,   255, 255, 255, 0,   255, 255, 255};
  std::vector<int32_t> grid = {2, 2, 2};
  CMM_SAMPLED_CLUT clut{};
  clut.in_space = clut.out_space = CMM_SPACE_RGB;
  clut.clut = {CMM_ELEMENT_U8, 3, grid.data(), 8, 3, nullptr, table.data()};
  CmmBalanceNeutralAxis(&clut);
  // Corners 1, 2 and 4 (one step up from black): every channel sums alike.
  auto corner = [&](int k, int c) {
    const int at = ((k & 1) * 4 + ((k >> 1) & 1) * 2 + ((k >> 2) & 1)) * 3;
    return static_cast<int>(table[at + c]);
  };
  int sums[3];
  for (int c = 0; c < 3; ++c) sums[c] = corner(1, c) + corner(2, c) + corner(4, c);
  EXPECT_EQ(sums[0], sums[1]);
  EXPECT_EQ(sums[1], sums[2]);
  EXPECT_EQ(corner(0, 0), 0);  // the diagonal stays
  EXPECT_EQ(corner(7, 2), 255);

  // One diagonal node off neutral: nothing changes.
  std::vector<uint8_t> skewed = table;
  skewed[21] = 250;  // node (1, 1, 1), red
  std::vector<uint8_t> before = skewed;
  clut.clut.table = skewed.data();
  CmmBalanceNeutralAxis(&clut);
  EXPECT_EQ(skewed, before);
}

TEST(CmmNodes, EvenNodesAndCurvePositions) {
  std::vector<int32_t> nodes(17);
  CmmEvenNodes(17, nodes.data());
  for (int j = 0; j < 16; ++j) EXPECT_EQ(nodes[j], 16 * j);
  EXPECT_EQ(nodes[16], 255);
  std::vector<int32_t> ramp(256);
  for (int i = 0; i < 256; ++i) ramp[i] = i * 256;
  EXPECT_EQ(CmmCurvePosition(ramp.data(), 100 * 256), 101 * 256);  // one step above its entry
  EXPECT_EQ(CmmCurvePosition(ramp.data(), 100 * 256 + 128), 101 * 256 + 128);
  EXPECT_EQ(CmmCurvePosition(ramp.data(), 1 << 30), 0);  // beyond every entry
  const int32_t curve[3] = {0, 1000, 3000};
  EXPECT_EQ(CmmResampleCurve(3, curve, 5, 2, 0), 1000);
  EXPECT_EQ(CmmResampleCurve(3, curve, 5, 3, 0), 2000);
  EXPECT_EQ(CmmResampleCurve(3, curve, 5, 4, 0), 3000);
  EXPECT_EQ(CmmResampleCurve(3, nullptr, 5, 4, 0), 0);
  EXPECT_EQ(CmmResampleCurve(3, curve, 1, 0, 0), 0);
}

TEST(CmmNodes, NodesFollowTheCurveAndNeverCrowd) {
  // Steep in the middle: nodes gather there, but stay strictly increasing,
  // keep their count, and are spread out where they would crowd.
  std::vector<int32_t> curve(256);
  for (int i = 0; i < 256; ++i) curve[i] = i < 96 ? i * 20 : i < 160 ? 1920 + (i - 96) * 900 : 59520 + (i - 160) * 60;
  for (int32_t n : {3, 9, 17, 33, 65}) {
    std::vector<int32_t> nodes(n);
    CmmNodesFromCurve(n, curve.data(), nodes.data());
    EXPECT_EQ(nodes.front(), 0) << n;
    EXPECT_EQ(nodes.back(), 255) << n;
    for (int j = 1; j < n; ++j) ASSERT_GT(nodes[j], nodes[j - 1]) << n << " at " << j;
    const int32_t d = 256 / (n - 1) / 4;
    for (int j = 1; j + 1 < n; ++j)
      EXPECT_FALSE(nodes[j] - nodes[j - 1] < d && nodes[j + 1] - nodes[j] < d) << n << " at " << j;
  }
}

TEST(CmmNodes, PlacementOnRgbPipelines) {
  std::vector<int32_t> identity(256);
  for (int i = 0; i < 256; ++i) identity[i] = i * 257;
  Curves rgb(3, identity);
  CMM_PIPELINE_STAGE s = rgb.Stage(CMM_SPACE_RGB);
  CMM_PIPELINE p{1, &s};
  const int32_t counts[3] = {17, 17, 17};
  CMM_PLACEMENT_REQUEST request{1, 16, 1, counts};
  CMM_NODE_SET set{};
  ASSERT_EQ(CmmPlaceGridNodes(&request, &p, &set), CMM_OK);
  const auto* nodes = static_cast<const uint16_t*>(set.nodes[2]);
  EXPECT_EQ(nodes[0], 0);
  // Two-byte values are the 8-bit positions times 257, where an 8-bit row
  // meets them, and end at 0xFFFF.
  EXPECT_EQ(nodes[16], 0xFFFF);
  // Positions lie a ramp step above the value they invert, which moves the
  // lower half of the nodes one step above their even places.
  for (int j = 1; j < 16; ++j) EXPECT_EQ(nodes[j], (16 * j + (16 * j <= 128 ? 1 : 0)) * 257) << j;
  EXPECT_EQ(set.format, 2);
  EXPECT_EQ(CmmFreeNodeSet(&set), CMM_OK);
  EXPECT_EQ(CmmFreeNodeSet(&set), CMM_ERR_1600);

  // A falling channel: even nodes on every axis.
  Curves falling(3, {65535, 40000, 0});
  CMM_PIPELINE_STAGE f = falling.Stage(CMM_SPACE_RGB);
  CMM_PIPELINE q{1, &f};
  ASSERT_EQ(CmmPlaceGridNodes(&request, &q, &set), CMM_OK);
  EXPECT_EQ(static_cast<const uint16_t*>(set.nodes[0])[1], 16 * 257);
  CmmFreeNodeSet(&set);

  // The finest grids place 65 nodes per axis, and the sampler takes them.
  const int32_t fine[3] = {65, 65, 65};
  CMM_PLACEMENT_REQUEST wide{2, 16, 1, fine};
  ASSERT_EQ(CmmPlaceGridNodes(&wide, &p, &set), CMM_OK);
  CMM_SAMPLING_SPEC sampling{CMM_GRID_NODE_SET, CMM_ELEMENT_I32, 16, nullptr, set};
  uint32_t options = 0;
  CMM_SAMPLED_CLUT out{};
  ASSERT_EQ(CmmSamplePipeline(&sampling, &p, &options, &out, 0), CMM_OK);
  EXPECT_EQ(out.clut.grid_points[0], 65);
  const auto* table = static_cast<const int32_t*>(out.clut.table);
  EXPECT_EQ(table[(65 * 65 * 65 - 1) * 3], 65535);
  CmmFreeSampledClut(&out);
  CmmFreeNodeSet(&set);

  CMM_PLACEMENT_REQUEST bad{1, 16, 2, counts};
  EXPECT_EQ(CmmPlaceGridNodes(&bad, &p, &set), CMM_ERR_1600);
  bad = {3, 16, 1, counts};
  EXPECT_EQ(CmmPlaceGridNodes(&bad, &p, &set), CMM_ERR_1600);
}
