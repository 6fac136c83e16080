#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tone/cmm/cmm_pipeline.h"

namespace {

constexpr int32_t kFull = 0xFFFF << 12;

// One stage run on its own, with its working record.
class OneStage {
 public:
  explicit OneStage(const CMM_PIPELINE_STAGE& stage) : stage_(stage), pipeline_{1, &stage_} {
    status_ = CmmPrepareStageWork(&pipeline_, &work_);
  }
  ~OneStage() { CmmFreeStageWork(&pipeline_, &work_); }
  int32_t status() const { return status_; }
  std::vector<int32_t> Run(std::vector<int32_t> in, uint32_t flags = 0) {
    for (size_t i = 0; i < in.size(); ++i) work_.inputs[i] = in[i];
    const CMM_RUN_OPTIONS options{flags, 1, 0, 0};
    CmmRunStages(&pipeline_, &work_, &options);
    return std::vector<int32_t>(work_.outputs, work_.outputs + 4);
  }

 private:
  CMM_PIPELINE_STAGE stage_;
  CMM_PIPELINE pipeline_;
  CMM_STAGE_WORK work_{};
  int32_t status_;
};

CMM_PIPELINE_STAGE ClutStage(int32_t in_space, int32_t out_space, std::vector<int32_t>& grid,
                             std::vector<int32_t>& table, int32_t outputs) {
  CMM_PIPELINE_STAGE s{};
  s.kind = CMM_STAGE_CLUT;
  s.in_space = in_space;
  s.out_space = out_space;
  s.pcs_version = 4;
  s.clut = {CMM_ELEMENT_I32, static_cast<int32_t>(grid.size()), grid.data(), 16, outputs, nullptr, table.data()};
  return s;
}

// A CLUT whose node values are the node's first input coordinate on the
// 16-bit scale, for every output.
std::vector<int32_t> RampTable(const std::vector<int32_t>& grid, int32_t outputs) {
  int64_t nodes = 1;
  for (int32_t g : grid) nodes *= g;
  std::vector<int32_t> t;
  for (int64_t i = 0; i < nodes; ++i) {
    int64_t rest = i;
    std::vector<int32_t> digit(grid.size());
    for (int j = static_cast<int>(grid.size()) - 1; j >= 0; --j) {
      digit[j] = static_cast<int32_t>(rest % grid[j]);
      rest /= grid[j];
    }
    for (int32_t o = 0; o < outputs; ++o) t.push_back(digit[o % grid.size()] * 65535 / (grid[o % grid.size()] - 1));
  }
  return t;
}

}  // namespace

TEST(CmmPipeline, ClutInputsAtFullScaleLandOnTheLastNode) {
  struct Case {
    int32_t in_space;
    std::vector<int32_t> grid;
  };
  // RGB goes tetrahedral, Lab and CMYK multilinear, CMYK to Lab the fixed
  // four-input kernel; grids with different counts per input included.
  const Case cases[] = {
      {CMM_SPACE_RGB, {5, 5, 5}}, {CMM_SPACE_LAB, {3, 4, 5}}, {CMM_SPACE_CMYK, {3, 3, 3, 3}}, {CMM_SPACE_CMYK, {2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> grid = c.grid;
    std::vector<int32_t> table = RampTable(grid, 3);
    OneStage stage(ClutStage(c.in_space, CMM_SPACE_LAB, grid, table, 3));
    ASSERT_EQ(stage.status(), CMM_OK);
    // The fixed four-input kernel of CMYK tables reads 16-bit inputs, so
    // full scale lies 1/65536 short of the last node there.
    const int32_t slack = c.in_space == CMM_SPACE_CMYK ? 4096 * 8 : 4096;
    const std::vector<int32_t> top(grid.size(), kFull);
    std::vector<int32_t> out = stage.Run(top);
    for (int o = 0; o < 3; ++o) EXPECT_NEAR(out[o], kFull, slack) << c.in_space << " output " << o;
    std::vector<int32_t> half(grid.size(), kFull / 2);
    half[0] = kFull / 4;
    out = stage.Run(half);
    EXPECT_NEAR(out[0], kFull / 4, 4 * slack) << c.in_space;  // linear data stays linear
    EXPECT_NEAR(out[1], kFull / 2, 4 * slack) << c.in_space;
    std::vector<int32_t> negative(grid.size(), -12345);  // below the axis: its first node
    out = stage.Run(negative);
    EXPECT_EQ(out[0], 0);
  }
}

TEST(CmmPipeline, TetrahedralTiesTakeTheFirstTetrahedron) {
  // Corner values that tell the tetrahedra apart: only corner 3 (inputs 0
  // and 1 up) is bright.
  std::vector<int32_t> grid = {2, 2, 2};
  std::vector<int32_t> table(8, 0);
  table[6] = 65535;  // node (1, 1, 0): input 0 slowest, so index 4 + 2
  OneStage stage(ClutStage(CMM_SPACE_RGB, CMM_SPACE_RGB, grid, table, 1));
  const int32_t v = kFull / 2;
  std::vector<int32_t> out = stage.Run({v, v, v});  // x = y = z: corners 0, 1, 3, 7
  EXPECT_NEAR(out[0], 0, 4096);  // weight y - z = 0 on corner 3
  out = stage.Run({v, v, v / 2});
  EXPECT_NEAR(out[0], kFull / 4, 4096 * 2);
}

TEST(CmmPipeline, CurveStages) {
  std::vector<int32_t> two = {12345, 65535};
  std::vector<int32_t> ramp(256);
  for (int i = 0; i < 256; ++i) ramp[i] = i * 257;
  int32_t* tables[2] = {two.data(), ramp.data()};
  int32_t counts[2] = {2, 256};
  CMM_PIPELINE_STAGE s{};
  s.kind = CMM_STAGE_CURVES;
  s.in_space = CMM_SPACE_2CLR;
  s.out_space = CMM_SPACE_2CLR;
  s.pcs_version = 4;
  s.curves = {2, 2, counts, 16, 1, tables};
  OneStage stage(s);
  std::vector<int32_t> out = stage.Run({kFull / 2, kFull / 2});
  EXPECT_NEAR(out[0], kFull / 2, 4096);  // two entries: entry 0 plays no part
  EXPECT_NEAR(out[1], kFull / 2, 4096);
  // A negative input mirrors; in index mode it gives the positive value.
  out = stage.Run({-kFull / 2, -kFull / 4});
  EXPECT_NEAR(out[0], -kFull / 2, 4096);
  EXPECT_LT(out[1], 0);
  out = stage.Run({-kFull / 2, 0}, CMM_EVAL_INDEX);
  EXPECT_NEAR(out[0], kFull / 2, 4096);
}

TEST(CmmPipeline, LabVersionStepsAndMatrices) {
  // A Lab stage of version 4 feeding one of version 2 scales by 256/257.
  CMM_PIPELINE_STAGE stages[2]{};
  for (int i = 0; i < 2; ++i) {
    stages[i].kind = CMM_STAGE_WHITE_SCALE;
    stages[i].in_space = stages[i].out_space = CMM_SPACE_LAB;
    for (auto& f : stages[i].scale.factors) f = {65536, 65536};
  }
  stages[0].pcs_version = 4;
  stages[1].pcs_version = 2;
  CMM_PIPELINE p{2, stages};
  CMM_STAGE_WORK work[2]{};
  ASSERT_EQ(CmmPrepareStageWork(&p, work), CMM_OK);
  const CMM_RUN_OPTIONS options{0, 1, 0, 0};
  work[0].inputs[0] = 257 << 12;
  CmmRunStages(&p, work, &options);
  EXPECT_EQ(work[1].outputs[0], 256 << 12);
  stages[0].pcs_version = 2;
  stages[1].pcs_version = 4;
  work[0].inputs[0] = 256 << 12;
  CmmRunStages(&p, work, &options);
  EXPECT_EQ(work[1].outputs[0], 257 << 12);
  CmmFreeStageWork(&p, work);

  // A singular matrix inverts to the inverse of the D50 diagonal.
  CMM_RATIONAL zero[9];
  for (auto& r : zero) r = {0, 1};
  CMM_RATIONAL inv[9];
  ASSERT_EQ(CmmInvertMatrix(zero, inv), CMM_OK);
  EXPECT_EQ(inv[0].num, CmmTrunc(65536 / 0.9642));
  EXPECT_EQ(inv[4].num, 65536);
  EXPECT_EQ(inv[8].num, CmmTrunc(65536 / 0.82491));
  EXPECT_EQ(inv[1].num, 0);
  CMM_RATIONAL no_den[9];
  for (auto& r : no_den) r = {1, 0};
  EXPECT_EQ(CmmInvertMatrix(no_den, inv), CMM_ERR_UNSUPPORTED);
  EXPECT_EQ(CmmBalanceRgbToXYZ(no_den), CMM_ERR_UNSUPPORTED);

  // Balancing makes the rows of an RGB-to-XYZ matrix sum to D50.
  CMM_RATIONAL m[9] = {{4361, 10000}, {3851, 10000}, {1431, 10000}, {2225, 10000}, {7169, 10000},
                       {606, 10000},  {139, 10000},  {971, 10000},  {7100, 10000}};
  ASSERT_EQ(CmmBalanceRgbToXYZ(m), CMM_OK);
  double sum = (static_cast<double>(m[6].num) + m[7].num + m[8].num) / m[6].den;
  EXPECT_NEAR(sum, 0.82491, 1e-6);
}

TEST(CmmPipeline, MatrixStageScalesBetweenXyzAndDevice) {
  CMM_RATIONAL cells[9] = {{1, 1}, {0, 1}, {0, 1}, {0, 1}, {1, 1}, {0, 1}, {0, 1}, {0, 1}, {1, 1}};
  CMM_RATIONAL* rows[3] = {cells, cells + 3, cells + 6};
  CMM_PIPELINE_STAGE s{};
  s.kind = CMM_STAGE_MATRIX;
  s.in_space = CMM_SPACE_XYZ;
  s.out_space = CMM_SPACE_XYZ;
  s.pcs_version = 4;
  CMM_RATIONAL offsets[3] = {{1, 2}, {0, 1}, {0, 1}};
  s.matrix = {3, 3, rows, offsets, 0};
  OneStage xyz(s);
  std::vector<int32_t> out = xyz.Run({1000, 2000, 3000});
  EXPECT_EQ(out[1], 2000);
  EXPECT_EQ(out[0], 1000 + (1 << 27));  // the offset on the 28-bit scale
}

TEST(CmmPipeline, ParametricCurvesStayDefined) {
  CMM_PARAMETRIC_CURVE curves[3] = {};
  curves[0].type = 0;
  curves[0].g = 2.0;
  curves[1] = {3, 2.4, 1, 0, 0, 0.5, 0, 0, 0, 1};  // inverse with c = 0 below its edge
  curves[2] = {2, 1.0, 0, 0, 0, 0, 0, 0, 0, 0};    // a = 0: the edge -b/a is not a number
  CMM_PIPELINE_STAGE s{};
  s.kind = CMM_STAGE_PARAMETRIC;
  s.in_space = s.out_space = CMM_SPACE_RGB;
  s.parametric = {3, curves};
  OneStage stage(s);
  std::vector<int32_t> out = stage.Run({(1 << 28) / 2, (1 << 27) / 8, (1 << 28) / 2});
  EXPECT_NEAR(out[0], ((1 << 28) - 1) / 4, 2);
  EXPECT_GE(out[1], 0);
  EXPECT_LE(out[1], (1 << 28) - 1);
  EXPECT_GE(out[2], 0);
}

TEST(CmmPipeline, StagesTheModuleCannotCarryAreRefused) {
  std::vector<int32_t> grid = {1, 2, 2};  // an axis without a cell
  std::vector<int32_t> table(16, 0);
  CMM_PIPELINE_STAGE clut = ClutStage(CMM_SPACE_RGB, CMM_SPACE_RGB, grid, table, 3);
  CMM_PIPELINE p{1, &clut};
  CMM_STAGE_WORK work{};
  EXPECT_EQ(CmmPrepareStageWork(&p, &work), CMM_ERR_1600);
  EXPECT_EQ(work.inputs, nullptr);  // nothing kept
  CMM_PIPELINE_STAGE curves{};
  curves.kind = CMM_STAGE_CURVES;
  curves.curves.channels = 40;
  CMM_PIPELINE q{1, &curves};
  EXPECT_EQ(CmmPrepareStageWork(&q, &work), CMM_ERR_1600);
  EXPECT_EQ(CmmFreeStageWork(&q, nullptr), CMM_OK);
}
