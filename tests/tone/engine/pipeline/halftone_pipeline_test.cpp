// The halftone pipeline of job start (creation mode 1) through the engine's
// interface, over the real converter: on the sample printer's resources,
// RGB and CMYK pages, and on small ones for error diffusion (whose contexts
// are fakes).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/tone/engine/colour/lut_fixture.h"
#include "tests/tone/engine/engine_host.h"
#include "tests/tone/engine/halftone_fakes.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/base/qce_job.h"
#include "tone/engine/colour/conversion.h"
#include "tone/engine/colour/lut_build.h"
#include "tone/engine/halftone/ht_stages.h"
#include "tone/engine/pipeline/job_pipeline.h"
#include "tone/engine/pipeline/plane_stages.h"
#include "tone/kernels/cmyk_kernels.h"
#include "tone/kernels/kernel_types.h"
#include "tools/resgen/s4_engine_ids.h"
#include "tools/resgen/s4_engine_resources.h"
#include "tools/writers/halftone_res_builder.h"

namespace {

using engine_test::EngineHost;
using engine_test::HtFakes;

// A multiple of 16 keeps each half of a line on whole output bytes at 1 and at 2 bits, as the
// paper white test needs: 32 pixels are 4 or 8 bytes.
constexpr int32_t kWidth = 64;
constexpr int32_t kCmykInks = 4;  // the sample printer's CMYK ink set

// Tests change image_, halftone_ and option_ first and then call Create, which hands the current
// values to the engine. Settings made through QCE_SetValue go between Create and QCE_StartJob,
// since job start builds the stages the tests look at.
class HalftonePipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QCE_SetError(0);
    // The fakes' record outlives a test, so it is cleared here, or counts and switches of an
    // earlier test would show up in this one.
    HtFakes() = {};
    for (const auto& r : S4EngineResources()) host_.AddResource(r.first, r.second);
    image_ = {3, 1, 3, 0, kWidth};
    halftone_ = {1, resgen::kS4Media, resgen::kS4Intent, 0, resgen::kS4HalftoneType, 720, 720, 2, 0, 1, 1};
    QCE_GetDefaultValue(&option_);
  }
  void TearDown() override {
    // Jobs go here and not in a destructor: they were created on host_'s services, and host_ is
    // still alive during TearDown.
    for (QCE_HANDLE j : jobs_) QCE_DeleteInstance(j);
    QCE_SetError(0);
  }
  QCE_HANDLE Create() {
    QCE_HANDLE job = nullptr;
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns the
    // handle. A failed creation therefore still reaches the null check below, and only real
    // instances are kept for TearDown.
    EXPECT_EQ(QCE_CreateInstanceEx(&job, &image_, &halftone_, &option_, &host_.Services(), QCE_CREATE_MODE_HALFTONE),
              0);
    if (job) jobs_.push_back(job);
    return job;
  }
  // Reads job->stages without a null check, so it may only be called once QCE_StartJob has
  // succeeded.
  const CURVE_STAGE* FirstCurve(QCE_HANDLE job) { return PlaneStages_GetCurveStage(job->stages, 0, 0); }
  // CMYK pages through the sample printer's CMYK colour reproduction.
  void UseCmyk() {
    // Takes effect for jobs created afterwards and stays for the rest of the test; the pages then
    // carry four interleaved channels instead of three.
    image_ = {4, 1, 4, 0, kWidth};
    halftone_.intent_type = resgen::kS4CmykIntent;
  }
  static const CONVERSION_RECORD* Record(QCE_HANDLE job) {
    return Conversion_GetRecord(Converter_GetConversion(job->converter));
  }

  EngineHost host_;
  QCE_IMAGE image_{};
  QCE_HALFTONE halftone_{};
  QCE_OPTION option_{};
  std::vector<QCE_HANDLE> jobs_;
};

TEST_F(HalftonePipelineTest, TheSamplePrintersJobsHoldTheirStages) {
  for (int32_t bits : {1, 2}) {
    halftone_.bit_per_color = bits;
    QCE_HANDLE job = Create();
    ASSERT_EQ(QCE_StartJob(job), 0) << bits << " last error " << QCE_GetLastError(nullptr);
    const QCE_PLANE_STAGES* s = job->stages;
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->lut[0], nullptr);
    ASSERT_NE(FirstCurve(job), nullptr);
    // One column per dot size. Code 0 means no dot, so 2 bits leave three sizes and 1 bit leaves
    // one.
    EXPECT_EQ(FirstCurve(job)->levels->tables[0].columns, bits == 2 ? 3 : 1);
    EXPECT_EQ(s->second_curve[0], nullptr);
    EXPECT_EQ(s->first_curve[1], nullptr);  // one plane
    ASSERT_NE(s->dither[0], nullptr);
    EXPECT_EQ(s->dither[0]->level_count, 1);
    EXPECT_EQ(s->dither[0]->counter, 1);  // every ink dithers through the one matrix
    EXPECT_EQ(s->screen[0], nullptr);
    // Plane 0 has no second curve stage, so there is nothing its levels could differ from.
    EXPECT_EQ(PlaneStages_LevelsDiffer(s, 0), 0);
    EXPECT_EQ(QCE_StartPage(job, nullptr), 0);
  }
}

TEST_F(HalftonePipelineTest, PerInkDutyReachesTheCurveStagesAndAFactorTheLut) {
  // Per-ink values in both calibration slots: cyan's curve at half.
  std::vector<int32_t> duty(kQceInkMax, 1024);
  // 1024 is the neutral duty and 512 half of it. Ink 1 stays at 1024 and serves as the control
  // below.
  duty[0] = 512;
  QCE_HANDLE per_ink = Create();
  ASSERT_EQ(QCE_SetValue(per_ink, QCE_CALIB_MDF, duty.data()), 0);
  ASSERT_EQ(QCE_StartJob(per_ink), 0);
  const QCE_CALIB_SET* c = FirstCurve(per_ink)->calib;
  // Slot 0 is the yardstick for slot 1. The sum halves with rounding up: a curve end of 255 gives
  // (510 + 2) >> 2 = 128, one of 4080 gives 2040.
  EXPECT_EQ(c->curves[0][1][255], (2 * c->curves[0][0][255] + 2) >> 2);
  EXPECT_EQ(c->curves[1][1][255], c->curves[1][0][255]);

  // A duty-factor record: the curves stay, the factor goes to the LUT.
  std::memcpy(option_.multi_duty, kDutyFactorMarker, 16);
  // The marker's 16 bytes take entries 0 to 3, so the factor stands in entry 4. The entries after
  // it are set to -1; per-ink duties would use them all.
  option_.multi_duty[4] = 512;
  for (int32_t i = 5; i < kQceInkMax; ++i) option_.multi_duty[i] = -1;
  QCE_HANDLE factor = Create();
  ASSERT_EQ(QCE_StartJob(factor), 0);
  c = FirstCurve(factor)->calib;
  // The same 512 that halved the curve as a per-ink value must leave it untouched as a factor.
  EXPECT_EQ(c->curves[0][1][255], c->curves[0][0][255]);

  const struct Case {
    std::string what;
    int32_t at;
    int32_t value;
    int32_t code;
  } cases[] = {
      {"a factor out of range", 4, 100, 6152},
      {"neither per-ink values nor a record", 0, 5000, 6151},
  };
  for (const Case& k : cases) {
    // Defaults are restored for each case, so the marker of the first does not turn the second
    // into a record as well.
    QCE_GetDefaultValue(&option_);
    // The expected code also picks the input: 6152 needs a well-formed record with a bad factor,
    // 6151 a plain array whose first entry, 5000, is refused.
    if (k.code == 6152) {
      std::memcpy(option_.multi_duty, kDutyFactorMarker, 16);
      for (int32_t i = 5; i < kQceInkMax; ++i) option_.multi_duty[i] = -1;
    }
    option_.multi_duty[k.at] = k.value;
    QCE_SetError(0);
    // Both cases fail job start with the same result; only the last error tells them apart, which
    // is why it is cleared before each start.
    EXPECT_EQ(QCE_StartJob(Create()), 20207) << k.what;
    EXPECT_EQ(QCE_GetLastError(nullptr), k.code) << k.what;
  }
}

TEST_F(HalftonePipelineTest, PlaneLevelsBecomeTheLutsLimitWords) {
  for (bool cmyk : {false, true}) {
    if (cmyk) UseCmyk();
    QCE_HANDLE job = Create();
    // The entries not listed are zero by aggregate initialisation, hence the limits of 0 expected
    // for the third and fourth ink.
    const int32_t levels[kQceInkMax] = {255, 128};  // cyan and magenta
    ASSERT_EQ(QCE_SetValue(job, QCE_PLANE_LEVEL, levels), 0);
    ASSERT_EQ(QCE_StartJob(job), 0) << cmyk;
    const DENSE_LUT* lut = cmyk ? PlaneStages_GetCmykLut(job->stages, 0) : PlaneStages_GetRgbLut(job->stages, 0);
    ASSERT_NE(lut, nullptr) << cmyk;
    // Straight calibration: each level is its own row, by buffer position.
    EXPECT_EQ(lut->limit[0], 255) << cmyk;
    EXPECT_EQ(lut->limit[1], 128) << cmyk;
    EXPECT_EQ(lut->limit[2], 0) << cmyk;
    EXPECT_EQ(lut->limit[3], 0) << cmyk;
    if (cmyk) {
      // Plane levels switch the first kernel to the limiting one; without them the same
      // reproduction starts on CmykBlockKernel, as a later test checks.
      EXPECT_EQ(Record(job)->first.slot[0], CmykLimitBlockKernel<kCmykInks>);
    }
  }
}

// Ink set 11 halftones cyan and magenta into two planes each (plane codes
// 257 and 258 after 1, 2, 3, 0): their second planes share the inks' limit
// words and must not overwrite them. The sample printer's photo row and dot
// sizes made for the set: five levels for cyan and magenta, three for the
// others, each level its own row.
TEST_F(HalftonePipelineTest, SecondPlanesKeepTheirInksLimitWords) {
  halftone_.output_type = 11;
  // 0x22 is 34 in decimal, the number written into the index row below. The two must agree for the
  // row to be found.
  halftone_.bit_per_color = 0x22;
  std::string index = resgen::S4IndexText();
  const std::string photo_row = "standard\t0\t2\t";
  const size_t at = index.find(photo_row);
  // Without this stop a changed index text would make replace throw on npos.
  ASSERT_NE(at, std::string::npos);
  index.replace(at, photo_row.size(), "standard\t0\t34\t");
  std::vector<uint8_t> text(index.begin(), index.end());
  // The string's iterators leave out its terminator, so the zero byte is added by hand.
  text.push_back(0);
  host_.AddResource(resgen::kS4IndexId, text);
  htres::Smb smb;
  smb.rows = 256;
  for (int32_t code : {1, 2, 3, 0}) {
    const bool two_planes = code == 1 || code == 2;
    // Only the first dot size gets an amount, 16 * v: row 255 holds 4080 and row 128 holds 2048,
    // so each row is distinct and rising.
    smb.inks.push_back(htres::SmbInkOf(code, two_planes ? std::vector<int32_t>{20, 40, 80, 120, 160}
                                                        : std::vector<int32_t>{40, 80, 160},
                                       smb.rows, [](int32_t dot, int32_t v) { return dot == 0 ? 16 * v : 0; }));
  }
  host_.AddResource(resgen::kS4DotPhotoId, htres::SmbResource(smb));

  QCE_HANDLE job = Create();
  // Entries 4 and 5 are zero, so a second plane that wrote its own level over its ink's would turn
  // 255 or 128 into 0.
  const int32_t levels[kQceInkMax] = {255, 128};  // cyan and magenta
  ASSERT_EQ(QCE_SetValue(job, QCE_PLANE_LEVEL, levels), 0);
  ASSERT_EQ(QCE_StartJob(job), 0) << "last error " << QCE_GetLastError(nullptr);
  // Four inks plus the second planes of cyan and magenta. Were the count 4, the limits below would
  // pass without testing anything.
  ASSERT_EQ(InkSet_GetPlaneCount(job->ink_set), 6);
  const DENSE_LUT* lut = PlaneStages_GetRgbLut(job->stages, 0);
  ASSERT_NE(lut, nullptr);
  EXPECT_EQ(lut->limit[0], 255);
  EXPECT_EQ(lut->limit[1], 128);
  EXPECT_EQ(lut->limit[2], 0);
  EXPECT_EQ(lut->limit[3], 0);
}

TEST_F(HalftonePipelineTest, TheCmykReproductionStartsOnTheFourDimensionalTable) {
  UseCmyk();
  for (int32_t bits : {1, 2}) {
    halftone_.bit_per_color = bits;
    QCE_HANDLE job = Create();
    ASSERT_EQ(QCE_StartJob(job), 0) << bits << " last error " << QCE_GetLastError(nullptr);
    const QCE_CONVERSION* conversion = Converter_GetConversion(job->converter);
    EXPECT_EQ(Conversion_GetType(conversion), kConvCmyk);
    EXPECT_EQ(Conversion_GetGridSize(conversion), kCmykGridNodes);
    const DENSE_LUT* lut = PlaneStages_GetCmykLut(job->stages, 0);
    ASSERT_NE(lut, nullptr);
    // The conversion works on the very table the stages hold, not on a copy, so the pointers are
    // compared.
    EXPECT_EQ(Record(job)->luts.lut[0], lut);
    EXPECT_EQ(Record(job)->first.slot[0], CmykBlockKernel<kCmykInks>);
    // The input curve gives a grid position with 8 fraction bits, and the top input must land
    // exactly on the last node: a grid of 17 nodes would give 16 << 8 = 4096.
    EXPECT_EQ(lut->input_curve[255], (kCmykGridNodes - 1) << 8);
  }
}

// A band half paper white, half full cyan: paper white lays no dot; cyan
// lays cyan dots and no black, which its table entry does not hold.
TEST_F(HalftonePipelineTest, CmykPaperWhiteLaysNoDotAndCyanNoBlack) {
  UseCmyk();
  for (int32_t bits : {1, 2}) {
    halftone_.bit_per_color = bits;
    QCE_HANDLE job = Create();
    ASSERT_EQ(QCE_StartJob(job), 0);
    ASSERT_EQ(QCE_StartPage(job, nullptr), 0);
    uint8_t order[kQceInkMax] = {};
    ASSERT_EQ(QCE_GetOutputColorOrder(job, order), kCmykInks);
    // Two interleaved lines, all zero, which is paper white in CMYK; the loop then sets the first
    // channel, cyan, in the right half of both.
    std::vector<uint8_t> cmyk(static_cast<size_t>(2) * kWidth * 4, 0);
    for (int32_t r = 0; r < 2; ++r)
      for (int32_t x = kWidth / 2; x < kWidth; ++x) cmyk[(static_cast<size_t>(r) * kWidth + x) * 4] = 255;
    std::vector<uint8_t*> planes;
    for (int32_t r = 0; r < 2; ++r)
      for (int32_t ch = 0; ch < 4; ++ch) planes.push_back(&cmyk[static_cast<size_t>(r) * kWidth * 4 + ch]);
    // Room for two entries of every band line and plane.
    std::vector<std::vector<uint8_t>> rows(2 * 2 * kCmykInks, std::vector<uint8_t>(kWidth, 0));
    std::vector<uint8_t*> out;
    for (auto& row : rows) out.push_back(row.data());
    ASSERT_EQ(QCE_Halftone(job, out.data(), nullptr, planes.data(), nullptr, kWidth, 0, 2, 0), 0)
        << QCE_GetLastError(nullptr);
    const int32_t half = kWidth / 2 * bits / 8;  // bytes of the white half
    int32_t cyan_dots = 0;
    for (int32_t li = 0; li < 2; ++li)
      for (int32_t p = 0; p < kCmykInks; ++p) {
        const std::vector<uint8_t>& row = rows[static_cast<size_t>(li * kCmykInks + p)];
        for (int32_t b = 0; b < half; ++b) ASSERT_EQ(row[b], 0) << bits << " plane " << p << " byte " << b;
        for (int32_t b = half; b < 2 * half; ++b) {
          if (order[p] == 0) {
            ASSERT_EQ(row[b], 0) << bits << " black, byte " << b;
          }
          // Counts bytes that hold a dot, not the dots. The cyan halves of both lines have 2 *
          // half bytes, so the check below asks for dots in more than half of them.
          if (order[p] == 1) cyan_dots += row[b] != 0;
        }
      }
    EXPECT_GT(cyan_dots, half) << bits;
  }
}

TEST_F(HalftonePipelineTest, ErrorDiffusionIsSetUpAtJobStart) {
  // A host of its own, so that the small resource set does not mix with the sample printer's
  // resources in host_.
  EngineHost host;
  engine_test::ClutRecipe recipe;
  host.AddResource(0, engine_test::IndexText());
  host.AddResource(100, engine_test::ClutResource(recipe));
  for (auto& r : htres::SmallHalftoneSet({1, 2, 3, 0}, 3, 200, 300, 320, 310)) host.AddResource(r.first, r.second);
  const struct Case {
    int32_t ht_type;
    bool contexts;
    int32_t result;
  } cases[] = {{5, true, 0}, {5, false, 20211}, {1, true, 20206}};
  for (const Case& c : cases) {
    HtFakes() = {};
    HtFakes().diffusion_ok = c.contexts;
    QCE_HALFTONE h = {1, 0, 0, 0, c.ht_type, 720, 720, 2, 0, 1, 1};
    QCE_HANDLE job = nullptr;
    ASSERT_EQ(QCE_CreateInstanceEx(&job, &image_, &h, &option_, &host.Services(), QCE_CREATE_MODE_HALFTONE), 0);
    EXPECT_EQ(QCE_StartJob(job), c.result) << c.ht_type << " " << c.contexts;
    if (c.result == 0) {
      EXPECT_EQ(HtFakes().diffusion_codes.size(), 4u);
      EXPECT_EQ(QCE_StartPage(job, nullptr), 0);
      // The count covers job start and page start together: one reset for each of the four
      // contexts.
      EXPECT_EQ(HtFakes().resets, 4);
    }
    // Deleted here and not through jobs_, because this job uses the local host, which is gone by
    // the time TearDown runs.
    QCE_DeleteInstance(job);
  }
}

}  // namespace
