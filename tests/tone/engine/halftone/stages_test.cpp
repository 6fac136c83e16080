// The curve, dither and screen stages the halftone pipeline builds per plane.
#include "tone/engine/halftone/ht_stages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tone/engine/halftone_fakes.h"
#include "tests/tone/engine/pipeline/halftone_fixture.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/resources/resource_set.h"
#include "tools/resgen/s4_engine_ids.h"

namespace {

using engine_test::HtFakes;

// Builds stages for plane 0 from the records below. A test fills in the plane's resources first
// and then calls Curve or Dither, which read them at that moment.
class StagesTest : public engine_test::HalftoneFixture {
 protected:
  void SetUp() override {
    HalftoneFixture::SetUp();
    // The fakes' state is one static object, so counts and switches from an earlier test would
    // otherwise carry over.
    HtFakes() = {};
    resources_.plane_count = 1;
    halftone_.output_type = 1;
    halftone_.bit_per_color = 2;
  }
  // Uses the fixture's ink set unless another is given. A null result has two meanings, told apart
  // by the error: 0 for an absent resource, a code for a failure.
  CURVE_STAGE* Curve(int32_t which, int32_t rows, int32_t* error, const QCE_INK_SET* inks = nullptr) {
    return CurveStage_Create(&resources_, 0, which, rows, 1, &halftone_, nullptr, nullptr, &host_.Services(),
                             inks ? inks : ink_set_, pool_, error);
  }
  // Each call builds a new stage, so two stages from different dither sets can exist side by side.
  DITHER_STAGE* Dither() { return DitherStage_Create(&resources_, 0, &kEngineMatrixBuild, ink_set_, pool_); }

  // Zeroed, so a plane has no dot or dither resource until a test sets one.
  QCE_RESOURCE_SET resources_{};
  QCE_HALFTONE halftone_{};
};

TEST_F(StagesTest, ACurveStageHoldsTheLevelsAndCurvesOfItsDotSizes) {
  resources_.planes[0].dot = Smb(resgen::S4DotResource(2));
  // Starts at -1 so that the 0 checked below must have been written by the creation.
  int32_t error = -1;
  CURVE_STAGE* stage = Curve(0, 256, &error);
  ASSERT_NE(stage, nullptr);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(CurveStage_GetLevelTables(stage)->tables[3].rows, 256);
  // The calibration points at the stage's own level tables, not at a copy, so both see the same
  // levels.
  EXPECT_EQ(stage->calib->level_tables, stage->levels);
  EXPECT_EQ(stage->mono, nullptr);
  EXPECT_EQ(CurveStage_MergeLevels(stage, ink_set_, pool_), 1);  // no monochrome set
  QCE_LEVEL_TABLE header{};
  ASSERT_EQ(CurveStage_GetLevelHeader(stage, &header, 0), 0);
  EXPECT_EQ(header.header[1], 8);
  // 0 is the answer for equal levels, as with a comparison function.
  EXPECT_EQ(CurveStage_SameLevels(stage, stage), 0);

  // A plane without a second dot-size resource has no second stage.
  EXPECT_EQ(Curve(1, 256, &error), nullptr);
  EXPECT_EQ(error, 0);
  // No level rows, or rows the resource does not have: a failed stage.
  for (int32_t rows : {-1, 512}) {
    // Cleared in each round, so a code left by the previous failure cannot pass for this one's.
    QCE_SetError(0);
    EXPECT_EQ(Curve(0, rows, &error), nullptr) << rows;
    EXPECT_EQ(error, 6601) << rows;
  }

  // Intent 7: the monochrome set, which merges to 512 rows.
  halftone_.intent_type = 7;
  CURVE_STAGE* mono = Curve(0, 256, &error);
  ASSERT_NE(mono, nullptr);
  ASSERT_NE(mono->mono, nullptr);
  // Room for 512 rows of three columns is there before the merge fills the table.
  EXPECT_EQ(mono->mono->capacity[0], 512 * 3);
  ASSERT_EQ(CurveStage_MergeLevels(mono, ink_set_, pool_), 0);
  EXPECT_EQ(mono->mono->tables[0].rows, 512);
  QCE_LEVEL_TABLE row{};
  ASSERT_EQ(CurveStage_CopyMonoLevelRow(mono, &row, 0, pool_), 0);
  EXPECT_EQ(row.rows, 512);

  EXPECT_EQ(CurveStage_Free(mono, pool_), 0);
  EXPECT_EQ(CurveStage_Free(nullptr, pool_), 6611);
}

// Plain amounts and calibrated curve are both straight lines, so the expected rows can be worked
// out by hand.
TEST_F(StagesTest, ACalibratedLevelIsTheRowThatLaysTheNearestTotal) {
  QCE_INK_SET* one_bit = InkSet_Create(1, 1, 0, pool_);
  resources_.planes[0].dot = Smb(Uniform({10}, Amounts(1, 256, [](int32_t, int32_t r) { return 8 * r; })));
  int32_t error = 0;
  CURVE_STAGE* stage = Curve(0, 256, &error, one_bit);
  ASSERT_NE(stage, nullptr);
  // Calibrated, level i lays what plain level 2i + 2 lays: row totals 16,
  // 32, 48 and so on, against 8a for plain level a.
  for (int32_t i = 0; i < 256; ++i) stage->calib->curves[0][1][i] = 16 * i + 16;
  const struct Case {
    int32_t level;
    // -1 means that no row is near enough.
    int32_t row;
  } cases[] = {
      {0, -1},    // 0 lies below half of row 0's 16
      {2, 0},     // 16 exactly
      {3, 1},     // 24, halfway between 16 and 32: the upper row
      {5, 2},     // 40, halfway again
      {255, 127}, // 2040: the first row that lays it
  };
  for (const Case& c : cases)
    EXPECT_EQ(CurveStage_FindCalibratedLevel(stage, c.level, 0, 1, one_bit, pool_), c.row) << c.level;
  // A level past the 256 rows and a null stage give the same -1 as a level without a row.
  EXPECT_EQ(CurveStage_FindCalibratedLevel(stage, 256, 0, 1, one_bit, pool_), -1);
  EXPECT_EQ(CurveStage_FindCalibratedLevel(nullptr, 3, 0, 1, one_bit, pool_), -1);
}

// Goes through a stage with no level, one level and two levels; the number of levels decides how
// an index past the end is answered.
TEST_F(StagesTest, DitherStagesAnswerByLevelAndInk) {
  for (auto& r : htres::SmallHalftoneSet({1, 2, 3, 0}, 3, 200, 300, 320, 310)) host_.AddResource(r.first, r.second);
  // A second matrix, so that the two levels of set 301 refer to different ones and their records
  // can be told apart.
  host_.AddResource(321, htres::PlainMatrixResource({8, 4, std::vector<uint16_t>(32, 100)}));
  host_.AddResource(301, htres::DitherIds({{320, 320, 320, 320}, {321, 321, 321, 321}}));

  // No dither set: an empty stage.
  DITHER_STAGE* empty = Dither();
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(GetObjectType(empty), 0);
  EXPECT_EQ(SmbStage_GetDotTable(empty, 0, 0), nullptr);

  // One level answers from level 0 for any level; its four inks share one
  // matrix record.
  resources_.planes[0].dither = Set(300, 310);
  DITHER_STAGE* one = Dither();
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(GetObjectType(one), 1);
  EXPECT_EQ(GetObjectWord1(one), 1);
  const QCE_THRESHOLD_MATRIX* m = SmbStage_GetDotTable(one, 0, 2);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(SmbStage_GetDotTable(one, 4, 3), m);
  // A negative level is refused even though levels above 0 fall back to level 0.
  EXPECT_EQ(SmbStage_GetDotTable(one, -1, 3), nullptr);
  EXPECT_EQ(SmbStage_GetDotTable(one, 0, 13), nullptr);
  EXPECT_EQ(SmbStage_GetScreen(one, 0, 2), nullptr);  // matrices only
  for (int32_t ink = 0; ink < 4; ++ink) {
    const QCE_ORIGIN_PAIR* o = SmbStage_GetLevelPair(one, 3, ink);
    ASSERT_NE(o, nullptr);
    // Asked for level 3, the stage must give the origin the dither set holds for level 0.
    EXPECT_EQ(o->x, DitherSet_GetOriginX(resources_.planes[0].dither, 0, ink)) << ink;
  }
  // Room for the worst case, a distinct matrix for each ink of each level.
  const QCE_THRESHOLD_MATRIX* list[kDitherLevelMax * kQceInkMax] = {};
  // The four inks share one record, which is listed once.
  EXPECT_EQ(DitherStage_CollectMatrices(one, list), 1);
  // Level 5 falls back to level 0, whose matrix is at index 0.
  EXPECT_EQ(DitherStage_FindMatrix(one, list, 1, 5, 1), 0);
  const QCE_THRESHOLD_MATRIX* other[1] = {nullptr};
  EXPECT_EQ(DitherStage_FindMatrix(one, other, 1, 0, 1), -1);  // not listed: index 1, past the counter
  EXPECT_EQ(DitherStage_CollectMatrices(nullptr, list), -1);

  // Two levels: each level its own record, levels past the count answer
  // nothing.
  resources_.planes[0].dither = Set(301, 310);
  DITHER_STAGE* two = Dither();
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(GetObjectType(two), 2);
  EXPECT_EQ(GetObjectWord1(two), 2);
  EXPECT_NE(SmbStage_GetDotTable(two, 1, 0), SmbStage_GetDotTable(two, 0, 0));
  EXPECT_EQ(SmbStage_GetDotTable(two, 2, 0), nullptr);
  EXPECT_EQ(DitherStage_GetMatrixSet(two, 2), nullptr);
  EXPECT_NE(DitherStage_GetLevelPairs(two, 1), nullptr);
  // Two levels with one shared record each make two entries, in level order, so level 1 is found
  // at index 1.
  ASSERT_EQ(DitherStage_CollectMatrices(two, list), 2);
  EXPECT_EQ(DitherStage_FindMatrix(two, list, 2, 1, 3), 1);
  EXPECT_EQ(DitherStage_FindMatrix(two, list, 2, 2, 3), -1);

  EXPECT_EQ(DitherStage_Free(two, pool_), 0);
  EXPECT_EQ(DitherStage_Free(nullptr, pool_), 7311);
  EXPECT_EQ(GetObjectType(nullptr), -1);
  EXPECT_EQ(GetObjectWord1(nullptr), -1);
}

TEST_F(StagesTest, AScreenStageNeedsADitherStageOfOneLevel) {
  for (auto& r : htres::SmallHalftoneSet({1, 2, 3, 0}, 3, 200, 300, 320, 310)) host_.AddResource(r.first, r.second);
  host_.AddResource(301, htres::DitherIds({{320, 320, 320, 320}, {320, 320, 320, 320}}));
  // The first stage must be built before the plane's set is replaced, since both come from the
  // same slot.
  resources_.planes[0].dither = Set(300, 310);
  DITHER_STAGE* one = Dither();
  resources_.planes[0].dither = Set(301, 310);
  DITHER_STAGE* two = Dither();

  SCREEN_STAGE* screen = ScreenStage_Create(nullptr, nullptr, one, 1, 0, 1, ink_set_, pool_);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(GetObjectType(screen), 1);
  EXPECT_EQ(GetObjectWord1(screen), 3);  // the count the maps report
  EXPECT_NE(ScreenStage_GetSet(screen, 0), nullptr);
  // With one level, any level from 0 up gives the same set.
  EXPECT_EQ(ScreenStage_GetSet(screen, 5), ScreenStage_GetSet(screen, 0));
  EXPECT_EQ(ScreenStage_GetSet(screen, -1), nullptr);

  // The cast gives both list entries one pointer type. A stage of two levels and a missing stage
  // fail with the same code.
  for (const DITHER_STAGE* stage : {two, static_cast<DITHER_STAGE*>(nullptr)}) {
    QCE_SetError(0);
    EXPECT_EQ(ScreenStage_Create(nullptr, nullptr, stage, 1, 0, 1, ink_set_, pool_), nullptr);
    EXPECT_EQ(QCE_GetLastError(nullptr), 7551);
  }
  HtFakes().screens_ok = false;
  EXPECT_EQ(ScreenStage_Create(nullptr, nullptr, one, 1, 0, 1, ink_set_, pool_), nullptr);
  // The first creation and the one just refused by the fake. The two unsuitable dither stages were
  // turned down before any screens were asked for.
  EXPECT_EQ(HtFakes().screens_calls, 2);
}

// The cases fix the accepted range as 0 to 4096, both ends included, for as many values as the set
// has inks.
TEST_F(StagesTest, PerInkDutyValues) {
  const struct Case {
    std::vector<int32_t> values;
    int32_t invalid;
  } cases[] = {
      {{1024, 1024, 1024, 1024}, 0},
      {{0, 4096, 512, 1024}, 0},
      {{1024, 4097, 1024, 1024}, 1},
      {{1024, 1024, 1024, -1}, 1},
      {{1024, 1024, 1024, 1024, -7}, 0},  // past the ink count: not read
  };
  for (const Case& c : cases) {
    // Zero is a valid duty, so the unfilled tail cannot make a case invalid.
    int32_t values[kQceInkMax] = {};
    for (size_t i = 0; i < c.values.size(); ++i) values[i] = c.values[i];
    EXPECT_EQ(MultiDuty_IsInvalid(values, ink_set_), c.invalid) << ::testing::PrintToString(c.values);
  }
  // No values at all counts as valid, but values without an ink set do not.
  EXPECT_EQ(MultiDuty_IsInvalid(nullptr, ink_set_), 0);
  const int32_t any[kQceInkMax] = {};
  EXPECT_EQ(MultiDuty_IsInvalid(any, nullptr), 1);
}

}  // namespace
