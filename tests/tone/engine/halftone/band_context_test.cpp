// The halftone engine's line-position table, screen state and kernel
// context.
#include "tone/engine/halftone/band_context.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "common/htif_records.h"
#include "tests/tone/engine/pipeline/halftone_fixture.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/colour/conversion.h"
#include "tone/engine/halftone/ht_stages.h"
#include "tone/engine/resources/resource_set.h"
#include "tools/resgen/s4_engine_ids.h"

namespace {

using engine_test::RowOf;

// A switch-position record: the count, then the lines.
std::vector<int32_t> Switches(const std::vector<int32_t>& lines) {
  // Two lines, 100 and 200, become {2, 100, 200}, so the count always equals the lines that
  // follow. Records with a false count are written out by hand.
  std::vector<int32_t> r = {static_cast<int32_t>(lines.size())};
  r.insert(r.end(), lines.begin(), lines.end());
  return r;
}
// The result points into the vector's own storage, so the vector must outlive each use of the
// record and must not grow meanwhile.
const HTIF_SWITCH_POS* Record(const std::vector<int32_t>& r) {
  return reinterpret_cast<const HTIF_SWITCH_POS*>(r.data());
}

class BandContextTest : public engine_test::HalftoneFixture {
 protected:
  // A dither stage of `levels` levels, level l with a 4 x 4 matrix of
  // thresholds 100 l.
  DITHER_STAGE* Stage(int32_t levels) {
    std::vector<std::vector<uint16_t>> ids;
    for (int32_t l = 0; l < levels; ++l) {
      host_.AddResource(320 + l, htres::PlainMatrixResource({4, 4, std::vector<uint16_t>(16, uint16_t(100 * l))}));
      // All four dither columns of a level share one matrix id, so the thresholds reveal the level
      // whichever ink is asked for.
      ids.push_back(std::vector<uint16_t>(4, static_cast<uint16_t>(320 + l)));
    }
    host_.AddResource(300, htres::DitherIds(ids));
    host_.AddResource(310, htres::OriginTable(std::vector<std::array<uint8_t, 6>>(4, {0, 1, 0, 0, 1, 0})));
    resources_.plane_count = 1;
    // Set opens a new provider on each call. As providers cache by id, a later Stage that reuses
    // ids 300, 310 and 320 onwards does not get the earlier resources from a cache.
    resources_.planes[0].dither = Set(300, 310);
    return DitherStage_Create(&resources_, 0, &kEngineMatrixBuild, ink_set_, pool_);
  }

  QCE_RESOURCE_SET resources_{};
};

TEST_F(BandContextTest, TheDefaultTableGivesEveryLineOneFullEntryOfItself) {
  QCE_LINE_POSITIONS t;
  LinePositions_SetDefault(&t);
  // Go by the values here, not the name: 0 is the default table, 1 a table with records, and -1 a
  // null table or a negative last line.
  EXPECT_EQ(LinePositions_IsDefault(&t), 0);
  // The default table has no last line, so even the largest int32_t maps to itself.
  for (int32_t line : {0, 1, 777, 2147483647}) {
    EXPECT_EQ(LinePositions_GetEntryCount(&t, line, 3), 1) << line;
    EXPECT_EQ(LinePositions_GetSourceLine(&t, line, 3, 0), line) << line;
    EXPECT_EQ(LinePositions_GetDensity(&t, line, 3, 0), 255) << line;
    // Entry 1 lies past the single entry and reads as source line -1 with density 0.
    EXPECT_EQ(LinePositions_GetSourceLine(&t, line, 3, 1), -1) << line;
    EXPECT_EQ(LinePositions_GetDensity(&t, line, 3, 1), 0) << line;
  }
  QCE_SetError(0);
  EXPECT_EQ(LinePositions_GetEntryCount(&t, -1, 0), -1);
  EXPECT_EQ(QCE_GetLastError(nullptr), 10105);
  EXPECT_EQ(LinePositions_IsDefault(nullptr), -1);

  // Records of their own: two lines of two records, ink 1 in record 1.
  const uint8_t records[] = {
      0, 0, 0xFF, 0xFF, 255, 0,  5, 0, 6, 0, 100, 50,   // line 0
      0xFF, 0xFF, 0, 0, 0, 0,    9, 0, 0xFF, 0xFF, 70, 0,  // line 1
  };
  t.records = records;
  t.record_size = kLineRecordBytes;
  t.records_per_line = 2;
  t.record_index[1] = 1;
  t.last_line = 1;
  EXPECT_EQ(LinePositions_IsDefault(&t), 1);
  EXPECT_EQ(LinePositions_GetEntryCount(&t, 0, 1), 2);
  EXPECT_EQ(LinePositions_GetSourceLine(&t, 0, 1, 1), 6);
  EXPECT_EQ(LinePositions_GetDensity(&t, 0, 1, 0), 100);
  EXPECT_EQ(LinePositions_GetEntryCount(&t, 1, 0), 0);
  EXPECT_EQ(LinePositions_GetEntryCount(&t, 1, 1), 1);
  EXPECT_EQ(LinePositions_GetSourceLine(&t, 1, 1, 0), 9);
  // Once records are installed, a line past last_line is refused, unlike in the default table.
  EXPECT_EQ(LinePositions_GetEntryCount(&t, 2, 1), -1);
  t.last_line = -1;
  EXPECT_EQ(LinePositions_IsDefault(&t), -1);
}

TEST_F(BandContextTest, SwitchPositionsChooseTheDitherLevelOfALine) {
  QCE_SCREEN_STATE state{Stage(3), nullptr};
  ASSERT_NE(state.dither, nullptr);
  EXPECT_EQ(ScreenState_Region(&state, 5000), 0);  // none installed
  EXPECT_EQ(ScreenState_SetSwitchPositions(&state, nullptr, pool_), 1);
  const std::vector<int32_t> switches = Switches({100, 200});
  ASSERT_EQ(ScreenState_SetSwitchPositions(&state, Record(switches), pool_), 1);
  const struct {
    int32_t line;
    int32_t level;
  } lines[] = {{0, 0}, {99, 0}, {100, 1}, {199, 1}, {200, 2}, {100000, 2}};
  // The level is the number of switch lines at or before the line: 99 passes none, 100 passes one
  // and 200 passes both. The first threshold, 100 times the level above the offset, shows that the
  // matrix comes from that same level.
  for (const auto& l : lines) {
    EXPECT_EQ(ScreenState_Region(&state, l.line), l.level) << l.line;
    const QCE_THRESHOLD_MATRIX* m = ScreenState_GetMatrix(&state, l.line, 2);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->thresholds[0], kDitherStateOffset + 100 * l.level) << l.line;
    EXPECT_NE(ScreenState_GetOrigin(&state, l.line, 2), nullptr);
  }
  // A page without positions keeps the last ones.
  ASSERT_EQ(ScreenState_SetSwitchPositions(&state, nullptr, pool_), 1);
  EXPECT_EQ(ScreenState_Region(&state, 150), 1);

  // Code 8301 rejects the count and 8302 the lines themselves. Equal neighbours pass, since only a
  // falling line breaks the order, and a single level accepts even seven positions.
  const struct Case {
    std::string what;
    int32_t levels;
    std::vector<int32_t> record;
    int32_t result;
    int32_t code;
  } cases[] = {
      {"falling", 3, Switches({100, 50}), 0, 8302},
      {"negative", 3, Switches({-1}), 0, 8302},
      {"three on two levels", 2, Switches({1, 2, 3}), 0, 8301},
      {"a negative count", 3, {-1}, 0, 8301},
      {"any count on one level", 1, Switches({1, 2, 3, 4, 5, 6, 7}), 1, 0},
      {"equal lines", 3, Switches({7, 7}), 1, 0},
  };
  for (const Case& c : cases) {
    // The accepted cases expect code 0, so the code left by the case before must be cleared first.
    QCE_SetError(0);
    QCE_SCREEN_STATE s{Stage(c.levels), nullptr};
    EXPECT_EQ(ScreenState_SetSwitchPositions(&s, Record(c.record), pool_), c.result) << c.what;
    EXPECT_EQ(QCE_GetLastError(nullptr), c.code) << c.what;
  }
}

class KernelContextTest : public BandContextTest {
 protected:
  void SetUp() override {
    // The base must run first, because it creates the pool and ink set used below.
    BandContextTest::SetUp();
    resources_.plane_count = 1;
    resources_.planes[0].dot = Smb(resgen::S4DotResource(2));
    halftone_.output_type = 1;
    halftone_.bit_per_color = 2;
    int32_t error = 0;
    stage_ = CurveStage_Create(&resources_, 0, 0, 256, 1, &halftone_, nullptr, nullptr, &host_.Services(), ink_set_,
                               pool_, &error);
    context_ = KernelContext_Create(pool_);
    ASSERT_TRUE(stage_ && context_);
    // Both pipeline planes are bound to the same stage, so a test can build for either one.
    for (int32_t k = 0; k < 2; ++k)
      for (int32_t which = 0; which < 2; ++which)
        ASSERT_EQ(KernelContext_BindStage(context_, stage_, k, which, kConvRgb, ink_set_, pool_), 0);
  }
  const QCE_LEVEL_TABLE* Build(int32_t code, int32_t k, int32_t density) {
    return LevelObject_Build(context_, code, k, 0, density, kConvRgb, nullptr, ink_set_);
  }

  QCE_HALFTONE halftone_{};
  CURVE_STAGE* stage_ = nullptr;
  QCE_KERNEL_CONTEXT* context_ = nullptr;
};

TEST_F(KernelContextTest, LevelTablesAreSummedScaledAndBuiltOnlyWhenTheirInputsChange) {
  const QCE_LEVEL_TABLE* t = Build(2, 0, 255);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t, &context_->slots[0][1]);
  EXPECT_EQ(t->columns, 3);
  // Sums run from the right: 0, then 2320 + 0, then 1760 + 2320 = 4080.
  EXPECT_EQ(RowOf(*t, 100), (std::vector<int32_t>{4080, 2320, 0}));  // running sums of {1760, 2320, 0}
  EXPECT_EQ(RowOf(*t, 255), (std::vector<int32_t>{4080, 4080, 4080}));
  const uint32_t builds = context_->builds;

  // The next band reads the same table without building it again.
  context_->slots[0][1].values[0] = 77;
  EXPECT_EQ(Build(2, 0, 255), t);
  // The planted 77 survives only if the call left the table alone; a rebuild would write row 0
  // afresh.
  EXPECT_EQ(context_->slots[0][1].values[0], 77);
  EXPECT_EQ(context_->builds, builds);

  // Another density builds it again, every level scaled.
  t = Build(2, 0, 128);
  EXPECT_EQ(context_->builds, builds + 1);
  EXPECT_EQ(RowOf(*t, 0), (std::vector<int32_t>{0, 0, 0}));
  // 4080 is 16 * 255, so density 128 gives exactly 16 * 128 = 2048.
  EXPECT_EQ(RowOf(*t, 255), (std::vector<int32_t>{4080 * 128 / 255, 4080 * 128 / 255, 4080 * 128 / 255}));
  // Pipeline plane 1 has slots of its own.
  EXPECT_EQ(Build(2, 1, 255), &context_->slots[1][1]);
  EXPECT_EQ(Build(7, 0, 255), nullptr);  // not a plane code of the set
}

TEST_F(KernelContextTest, CalibrationReachesTheKernelsTables) {
  // Every ink's selected curve at half the volume of its level.
  for (int32_t ink = 0; ink < 4; ++ink)
    for (int32_t i = 0; i < 256; ++i) stage_->calib->curves[ink][1][i] = 128 * i;
  // The curves are changed before the first Build, which is when the table takes them in. Level
  // 200 gives 128 * 200 = 25600, the same as 256 * 100.
  const QCE_LEVEL_TABLE* t = Build(1, 0, 255);
  ASSERT_NE(t, nullptr);
  // Plain level 100 lays 25600; level 200 now lays what it did.
  const QCE_LEVEL_TABLE& plain = stage_->levels->tables[0];
  std::vector<int32_t> expected = RowOf(plain, 100);
  // The plain table holds separate amounts, so they are summed here from the right. Column 1 must
  // come first, or column 0 would miss the third amount.
  expected[1] += expected[2];
  expected[0] += expected[1];
  EXPECT_EQ(RowOf(*t, 200), expected);
}

}  // namespace
