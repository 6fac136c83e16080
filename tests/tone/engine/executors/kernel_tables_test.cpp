// The kernel tables, the pair lookup and the choice of a job's kernels.
#include "tone/engine/executors/kernel_tables.h"

#include <gtest/gtest.h>

#include <vector>

#include "tone/engine/executors/conversion_run.h"
#include "tone/kernels/cmyk_kernels.h"
#include "tone/kernels/rgb_kernels.h"

namespace {

std::vector<int32_t> InkCounts(const KERNEL_SET_ROW* table) {
  std::vector<int32_t> counts;
  for (; table->ink_count != -1; ++table) counts.push_back(table->ink_count);
  return counts;
}

TEST(KernelTablesTest, TablesHoldTheirInkCountsInOrder) {
  const std::vector<int32_t> rgb = {1, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const std::vector<int32_t> cmyk = {4, 5, 6, 7, 8, 9, 10, 11, 12};
  for (const KERNEL_SET_ROW* table : {RgbKernels, RgbLimitKernels, RgbWPrintKernels, RgbTagKernels, RgbLimitTagKernels}) {
    EXPECT_EQ(InkCounts(table), rgb);
  }
  for (const KERNEL_SET_ROW* table : {CmykKernels, CmykLimitKernels, CmykWhiteClearKernels, CmykWhiteClearLimitKernels,
                                      CmykTagKernels, CmykLimitTagKernels, CmykWhiteClearTagKernels,
                                      CmykWhiteClearLimitTagKernels}) {
    EXPECT_EQ(InkCounts(table), cmyk);
  }
  EXPECT_EQ(GetRgbGridNodes(), 64);
  EXPECT_EQ(GetCmykGridNodes(), 32);
}

TEST(KernelTablesTest, LookupPicksTheSlotsByFactor) {
  struct Case {
    const KERNEL_SET_ROW* table;
    int32_t inks, factor;
    ConvertKernel slot0, slot1;
  };
  const Case kCases[] = {
      {RgbKernels, 4, 1, RgbBlockKernel<4>, RgbBlockKernel<4>},
      {RgbKernels, 4, 2, RgbBlockKernel<4>, RgbRowKernel<4>},
      {RgbKernels, 12, 8, RgbBlockKernel<12>, RgbRowKernel<12>},
      {RgbKernels, 1, 0x20001, RgbHalfWidthKernel<1>, RgbHalfWidthKernel<1>},
      {RgbLimitKernels, 7, 4, RgbLimitBlockKernel<7>, RgbLimitRowKernel<7>},
      {RgbLimitKernels, 9, 0x20001, RgbLimitHalfWidthKernel<9>, RgbLimitHalfWidthKernel<9>},
      {RgbWPrintKernels, 5, 2, RgbWPrintBlockKernel<5>, RgbWPrintRowKernel<5>},
      {RgbTagKernels, 6, 2, RgbTagBlockKernel<6>, RgbTagBlockKernel<6>},
      {RgbLimitTagKernels, 8, 1, RgbLimitTagBlockKernel<8>, RgbLimitTagBlockKernel<8>},
      // Tables without half-width kernels answer the kernel that does nothing.
      {RgbTagKernels, 4, 0x20001, NullKernel, NullKernel},
      {RgbWPrintKernels, 4, 0x20001, NullKernel, NullKernel},
  };
  for (const Case& c : kCases) {
    KERNEL_PAIR pair;
    EXPECT_EQ(KernelTable_Lookup(c.table, c.inks, c.factor, &pair), 0) << c.inks << " " << c.factor;
    EXPECT_EQ(pair.slot[0], c.slot0) << c.inks << " " << c.factor;
    EXPECT_EQ(pair.slot[1], c.slot1) << c.inks << " " << c.factor;
  }
}

// Member N of a CMYK family at index N (4 to 12), and NullKernel throughout.
#define KOLO_CMYK_MEMBERS(F) \
  { nullptr, nullptr, nullptr, nullptr, F<4>, F<5>, F<6>, F<7>, F<8>, F<9>, F<10>, F<11>, F<12> }
#define KOLO_NULL_MEMBERS \
  { nullptr, nullptr, nullptr, nullptr, NullKernel, NullKernel, NullKernel, NullKernel, NullKernel, NullKernel, \
    NullKernel, NullKernel, NullKernel }

// Every CMYK table at every ink count and factor: the half-width factor
// takes slot fn3 twice, an odd one the block kernel twice, an even one the
// block and the row kernel; the tag tables hold the tag-block kernel in both
// of those slots and, like the white-clearing tables, NullKernel at half
// width.
TEST(KernelTablesTest, EveryCmykTableAndFactor) {
  struct Case {
    const char* name;
    const KERNEL_SET_ROW* table;
    ConvertKernel row[13], block[13], half[13];
  };
  const Case kCases[] = {
      {"CmykKernels", CmykKernels, KOLO_CMYK_MEMBERS(CmykRowKernel), KOLO_CMYK_MEMBERS(CmykBlockKernel),
       KOLO_CMYK_MEMBERS(CmykHalfWidthKernel)},
      {"CmykLimitKernels", CmykLimitKernels, KOLO_CMYK_MEMBERS(CmykLimitRowKernel),
       KOLO_CMYK_MEMBERS(CmykLimitBlockKernel), KOLO_CMYK_MEMBERS(CmykLimitHalfWidthKernel)},
      {"CmykWhiteClearKernels", CmykWhiteClearKernels, KOLO_CMYK_MEMBERS(CmykWhiteClearRowKernel),
       KOLO_CMYK_MEMBERS(CmykWhiteClearBlockKernel), KOLO_NULL_MEMBERS},
      {"CmykWhiteClearLimitKernels", CmykWhiteClearLimitKernels, KOLO_CMYK_MEMBERS(CmykWhiteClearLimitRowKernel),
       KOLO_CMYK_MEMBERS(CmykWhiteClearLimitBlockKernel), KOLO_NULL_MEMBERS},
      {"CmykTagKernels", CmykTagKernels, KOLO_CMYK_MEMBERS(CmykTagBlockKernel),
       KOLO_CMYK_MEMBERS(CmykTagBlockKernel), KOLO_NULL_MEMBERS},
      {"CmykLimitTagKernels", CmykLimitTagKernels, KOLO_CMYK_MEMBERS(CmykLimitTagBlockKernel),
       KOLO_CMYK_MEMBERS(CmykLimitTagBlockKernel), KOLO_NULL_MEMBERS},
      {"CmykWhiteClearTagKernels", CmykWhiteClearTagKernels, KOLO_CMYK_MEMBERS(CmykWhiteClearTagBlockKernel),
       KOLO_CMYK_MEMBERS(CmykWhiteClearTagBlockKernel), KOLO_NULL_MEMBERS},
      {"CmykWhiteClearLimitTagKernels", CmykWhiteClearLimitTagKernels,
       KOLO_CMYK_MEMBERS(CmykWhiteClearLimitTagBlockKernel), KOLO_CMYK_MEMBERS(CmykWhiteClearLimitTagBlockKernel),
       KOLO_NULL_MEMBERS},
  };
  for (const Case& c : kCases) {
    for (int32_t n = 4; n <= 12; ++n) {
      for (int32_t factor : {1, 2, 4, 8, 0x20001}) {
        KERNEL_PAIR pair;
        ASSERT_EQ(KernelTable_Lookup(c.table, n, factor, &pair), 0) << c.name << " " << n << " " << factor;
        const ConvertKernel slot0 = factor > 0x10000 ? c.half[n] : c.block[n];
        const ConvertKernel slot1 = factor > 0x10000 ? c.half[n] : factor & 1 ? c.block[n] : c.row[n];
        EXPECT_EQ(pair.slot[0], slot0) << c.name << " " << n << " " << factor;
        EXPECT_EQ(pair.slot[1], slot1) << c.name << " " << n << " " << factor;
      }
    }
  }
}

TEST(KernelTablesTest, LookupFailsWithoutKernels) {
  struct Case {
    const KERNEL_SET_ROW* table;
    int32_t inks;
  };
  // No row for 2, 3 or 13 inks; the limit tables' N = 1 row is empty; the
  // CMYK tables have no row for 1 to 3 inks.
  const Case kCases[] = {{RgbKernels, 2},      {RgbKernels, 3},          {RgbKernels, 13},
                         {RgbLimitKernels, 1}, {RgbLimitTagKernels, 1},  {CmykKernels, 1},
                         {CmykKernels, 2},     {CmykLimitKernels, 3},    {CmykWhiteClearKernels, 1},
                         {CmykTagKernels, 3},  {CmykWhiteClearLimitTagKernels, 13}};
  for (const Case& c : kCases) {
    KERNEL_PAIR pair{{RgbRowKernel<4>, RgbRowKernel<4>}};
    EXPECT_EQ(KernelTable_Lookup(c.table, c.inks, 2, &pair), 1) << c.inks;
    EXPECT_EQ(pair.slot[0], nullptr);
    EXPECT_EQ(pair.slot[1], nullptr);
  }
  EXPECT_EQ(KernelTable_Lookup(nullptr, 4, 2, nullptr), 1);
}

// The choice of a job's kernel pairs from its values.
class FillRecordTest : public ::testing::Test {
 protected:
  FillRecordTest() : levels_(kLevelValueCount, 0), w_print_{}, image_{3, 1, 3, 0, 640} {
    w_print_.output_mode = kWPrintOff;
    w_print_.white_index = -1;
    for (uint32_t& rate : w_print_.reduction_rate) rate = 0x1000;
    for (uint32_t& cap : w_print_.reduction_w_min) cap = 0x2000;
    values_ = {kLutTypeRgb, 4, -1, levels_.data(), 0, 3, &w_print_, &image_, 2};
  }
  int32_t Fill() { return LutConversion_FillRecord(&record_, &values_); }

  std::vector<int32_t> levels_;
  W_PRINT_PARAMS w_print_;
  QCE_IMAGE image_;
  LUT_CONVERSION_VALUES values_;
  CONVERSION_RECORD record_;
};

TEST_F(FillRecordTest, PlainJobTakesTheRgbAndTagTables) {
  ASSERT_EQ(Fill(), 0);
  EXPECT_EQ(record_.first.slot[0], RgbBlockKernel<4>);
  EXPECT_EQ(record_.first.slot[1], RgbRowKernel<4>);
  EXPECT_EQ(record_.tag.slot[0], RgbTagBlockKernel<4>);
  EXPECT_EQ(record_.w_print.slot[0], nullptr);
  EXPECT_EQ(record_.luts.lut[0], nullptr);
  EXPECT_EQ(record_.input_step, 3);
  EXPECT_EQ(record_.sample_type, 1);
  EXPECT_EQ(record_.tag_step, 0);
  EXPECT_EQ(record_.h_size_max, 640);
  EXPECT_EQ(record_.h_factor, 2);
  EXPECT_EQ(LutConversion_GetKind17Value(&record_), 3);
  EXPECT_EQ(LutConversion_GetInputStep(&record_), 3);
  EXPECT_EQ(RgbConversion_GetGridNodes(&record_), 64);
  EXPECT_EQ(CmykConversion_GetGridNodes(&record_), 32);
  EXPECT_EQ(RgbConversion_GetGridNodes(nullptr), 0);
  EXPECT_EQ(LutConversion_GetKind17Value(nullptr), 0);
  EXPECT_EQ(LutConversion_GetInputStep(nullptr), 0);
}

TEST_F(FillRecordTest, ALevelValueInOneTo255LimitsTheJob) {
  struct Case {
    int32_t index, value;
    bool limited;
  };
  for (const Case& c : {Case{0, 1, true}, Case{13, 255, true}, Case{23, 40, true}, Case{5, 256, false},
                        Case{5, -1, false}}) {
    std::fill(levels_.begin(), levels_.end(), 0);
    levels_[c.index] = c.value;
    values_.h_expansion = 1;
    ASSERT_EQ(Fill(), 0) << c.index;
    EXPECT_EQ(record_.first.slot[0], c.limited ? RgbLimitBlockKernel<4> : RgbBlockKernel<4>) << c.index;
    EXPECT_EQ(record_.tag.slot[1], c.limited ? RgbLimitTagBlockKernel<4> : RgbTagBlockKernel<4>) << c.index;
  }
  // Limited with one ink: the limit tables have no such row.
  levels_[0] = 10;
  values_.ink_count = 1;
  EXPECT_EQ(Fill(), 1);
}

TEST_F(FillRecordTest, WPrintTakesItsPairAndTheWhiteInk) {
  w_print_.output_mode = kWPrintColourOnly;
  w_print_.flags = kWPrintBrightnessScale;
  values_.ink_count = 6;
  values_.white_ink_index = 5;
  ASSERT_EQ(Fill(), 0);
  EXPECT_EQ(record_.first.slot[0], nullptr);
  EXPECT_EQ(record_.first.slot[1], nullptr);
  EXPECT_EQ(record_.w_print.slot[0], RgbWPrintBlockKernel<6>);
  EXPECT_EQ(record_.w_print.slot[1], RgbWPrintRowKernel<6>);
  EXPECT_EQ(record_.tag.slot[0], RgbTagBlockKernel<6>);
  EXPECT_EQ(record_.w_print_params.output_mode, kWPrintColourOnly);
  EXPECT_EQ(record_.w_print_params.flags, kWPrintBrightnessScale);
  EXPECT_EQ(record_.w_print_params.white_index, 5);
  EXPECT_EQ(record_.w_print_params.reduction_rate[5], 0u);
  EXPECT_EQ(record_.w_print_params.reduction_w_min[5], 0u);
  EXPECT_EQ(record_.w_print_params.reduction_rate[4], 0x1000u);

  values_.white_ink_index = -1;  // no ink of code 16
  EXPECT_EQ(Fill(), 1);
  // W-print with one ink and a limit: the limited tag table has no N = 1 row.
  values_.white_ink_index = 0;
  values_.ink_count = 1;
  EXPECT_EQ(Fill(), 0);
  levels_[12] = 3;
  EXPECT_EQ(Fill(), 1);
}

// A CMYK job's first and tag pairs by white clearing and limits, at the
// factor; W-print plays no part.
TEST_F(FillRecordTest, CmykJobTakesItsTablesByWhiteClearingAndLimits) {
  struct Case {
    int32_t white_clear;
    int32_t level;  // one of the 24 values
    int32_t factor;
    ConvertKernel first0, first1, tag0, tag1;
  };
  const Case kCases[] = {
      {0, 0, 2, CmykBlockKernel<5>, CmykRowKernel<5>, CmykTagBlockKernel<5>, CmykTagBlockKernel<5>},
      {0, 256, 1, CmykBlockKernel<5>, CmykBlockKernel<5>, CmykTagBlockKernel<5>, CmykTagBlockKernel<5>},
      {0, 7, 4, CmykLimitBlockKernel<5>, CmykLimitRowKernel<5>, CmykLimitTagBlockKernel<5>,
       CmykLimitTagBlockKernel<5>},
      {0, 255, 0x20001, CmykLimitHalfWidthKernel<5>, CmykLimitHalfWidthKernel<5>, NullKernel, NullKernel},
      {0, 0, 0x20001, CmykHalfWidthKernel<5>, CmykHalfWidthKernel<5>, NullKernel, NullKernel},
      {1, 0, 8, CmykWhiteClearBlockKernel<5>, CmykWhiteClearRowKernel<5>, CmykWhiteClearTagBlockKernel<5>,
       CmykWhiteClearTagBlockKernel<5>},
      {1, 1, 2, CmykWhiteClearLimitBlockKernel<5>, CmykWhiteClearLimitRowKernel<5>,
       CmykWhiteClearLimitTagBlockKernel<5>, CmykWhiteClearLimitTagBlockKernel<5>},
      {1, 1, 0x20001, NullKernel, NullKernel, NullKernel, NullKernel},
  };
  values_.lut_type = kLutTypeCmyk;
  values_.ink_count = 5;
  w_print_.output_mode = kWPrintColourOnly;
  for (const Case& c : kCases) {
    std::fill(levels_.begin(), levels_.end(), 0);
    levels_[17] = c.level;
    values_.white_clear = c.white_clear;
    values_.h_expansion = c.factor;
    ASSERT_EQ(Fill(), 0) << c.white_clear << " " << c.level << " " << c.factor;
    EXPECT_EQ(record_.first.slot[0], c.first0) << c.white_clear << " " << c.level << " " << c.factor;
    EXPECT_EQ(record_.first.slot[1], c.first1) << c.white_clear << " " << c.level << " " << c.factor;
    EXPECT_EQ(record_.tag.slot[0], c.tag0) << c.white_clear << " " << c.level << " " << c.factor;
    EXPECT_EQ(record_.tag.slot[1], c.tag1) << c.white_clear << " " << c.level << " " << c.factor;
    EXPECT_EQ(record_.w_print.slot[0], nullptr);
  }
}

TEST_F(FillRecordTest, RefusedCombinations) {
  values_.ink_count = 3;
  EXPECT_EQ(Fill(), 1);
  values_.ink_count = 0;
  EXPECT_EQ(Fill(), 1);
  values_.lut_type = kLutTypeCmyk;  // no CMYK kernels for 1 to 3 inks
  for (int32_t inks : {1, 2, 3}) {
    values_.ink_count = inks;
    EXPECT_EQ(Fill(), 1) << inks;
  }
  values_.ink_count = 4;
  values_.lut_type = 5;
  EXPECT_EQ(Fill(), 1);
  values_.lut_type = kLutTypeRgb;
  values_.image = nullptr;
  EXPECT_EQ(Fill(), 1);
  EXPECT_EQ(LutConversion_FillRecord(nullptr, &values_), 1);
}

}  // namespace
