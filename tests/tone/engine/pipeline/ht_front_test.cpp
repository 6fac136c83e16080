/*
 * Checks which halftone records a front is built for and what a built front reports about its
 * engine. The first test walks a table of records and compares both the made-or-refused result and
 * the recorded error code. The second queries one ordered-dither front, then repeats calls on a
 * null front. Both get their fronts from the fixture's Front, which draws on the shared pool_.
 */
#include "tone/engine/pipeline/ht_front.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/tone/engine/halftone/dither_fixture.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/colour/conversion.h"

namespace {

class HtFrontTest : public engine_test::DitherFixture {
 protected:
  // Both records start zeroed, so a field not set here reaches HtFront_Create as 0, and the option
  // record is zero throughout.
  HT_FRONT* Front(int32_t ht_type, int32_t bit_per_color, int32_t conversion_type, const QCE_INK_SET* inks) {
    QCE_HALFTONE h{};
    h.output_type = 1;
    h.ht_type = ht_type;
    h.bit_per_color = bit_per_color;
    h.h_resolution = h.v_resolution = 720;
    QCE_OPTION option{};
    return HtFront_Create(&h, &option, conversion_type, 100, 1, inks, pool_);
  }
};

TEST_F(HtFrontTest, TheFrontAcceptsTheHalftoneRecordsItsEngineHalftones) {
  QCE_INK_SET* extended = InkSet_Create(11, 0x22, 0, pool_);
  ASSERT_NE(extended, nullptr);
  const struct Case {
    std::string what;
    int32_t ht_type, bits, conversion;
    const QCE_INK_SET* inks;
    bool made;
    // Expected last error. Halftone type 4 is refused with 0, so a null front does not imply a
    // recorded code.
    int32_t code;
  } cases[] = {
      {"ordered dither", 3, 2, kConvRgb, ink_set_, true, 0},
      {"error diffusion", 6, 2, kConvRgb, ink_set_, true, 0},
      {"extended levels, RGB", 3, 0x22, kConvRgb, extended, true, 0},
      {"extended levels, gray", 3, 0x22, kConvGray, extended, false, 8401},
      {"extended levels, N-colour copy", 3, 0x22, kConvNColorIntent7, extended, false, 8401},
      {"extended levels, error diffusion", 5, 0x22, kConvRgb, extended, false, 8402},
      {"halftone type 4", 4, 2, kConvRgb, ink_set_, false, 0},
  };
  for (const Case& c : cases) {
    // Clears the previous row's code; the 8402 of the error diffusion row could otherwise still
    // stand at halftone type 4, which expects 0.
    QCE_SetError(0);
    EXPECT_EQ(Front(c.ht_type, c.bits, c.conversion, c.inks) != nullptr, c.made) << c.what;
    EXPECT_EQ(QCE_GetLastError(nullptr), c.code) << c.what;
  }
}

TEST_F(HtFrontTest, TheFrontAnswersForItsEngine) {
  const HT_FRONT* f = Front(3, 2, kConvRgb, ink_set_);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(HtFront_GetLevelRows(f), 256);
  EXPECT_EQ(HtFront_IsInDriver(f), 1);
  EXPECT_EQ(HtFront_GetDitherState(f), 8192);
  EXPECT_EQ(HtFront_GetPairMode(f), 2);
  EXPECT_EQ(HtFront_GetMode(f), 1);
  EXPECT_EQ(HtFront_GetStageKinds(f), 4);
  EXPECT_EQ(HtFront_GetExtra(f), nullptr);
  EXPECT_EQ(HtFront_IsUniformMethod4(f), 0);
  EXPECT_EQ(HtFront_FindInk(f, 0), 3);
  EXPECT_EQ(HtFront_GetPlaneCount(f), 4);

  // No front: the neutral answers, and every call fails.
  EXPECT_EQ(HtFront_GetLevelRows(nullptr), 0);
  EXPECT_EQ(HtFront_IsInDriver(nullptr), 0);
  EXPECT_EQ(HtFront_GetDitherState(nullptr), 0);
  EXPECT_EQ(HtFront_GetPairMode(nullptr), 0);
  EXPECT_EQ(HtFront_GetMode(nullptr), 0);
  EXPECT_EQ(HtFront_FindInk(nullptr, 0), -1);
  EXPECT_EQ(HtFront_GetPlaneCount(nullptr), 0);
  // From here on the results are statuses, with 1 for failure. Most other pointers are null too,
  // so the calls must return before reading through them.
  EXPECT_EQ(HtFront_Reset(nullptr, nullptr), 1);
  EXPECT_EQ(HtFront_BindLevels(nullptr, nullptr, ink_set_, pool_), 1);
  EXPECT_EQ(HtFront_StartPage(nullptr, nullptr, 0, pool_), 1);
  EXPECT_EQ(HtFront_HalftoneBand(nullptr, nullptr, nullptr, nullptr, nullptr, 1, 0, nullptr), 1);
}

}  // namespace
