#include <gtest/gtest.h>

#include "core/params/param_ids.h"

namespace {

TEST(LegacyParamIds, ExamplesAndExceptions) {
  struct Case {
    int32_t internal_id;
    int32_t public_id;
  } cases[] = {
      {0x100, 100}, {0x103, 103}, {0x30E, 314}, {0x31C, 322}, {0x622, 622}, {0x615, 621},
      {0x80A, 810}, {0x30F, -1},  {0x104, -1},  {0x0FF, -1},  {0x900, -1},  {0x80B, -1},
      {-1, -1},     {0x7FFFFFFF, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LookupLegacyPublicId(c.internal_id), c.public_id) << std::hex << c.internal_id;
}

TEST(LegacyParamIds, EveryRowIsFoundAndFollowsTheNumberingRule) {
  for (int32_t i = 0; i < kLegacyParamIdCount; ++i) {
    const LEGACY_PARAM_ID& row = LEGACY_PARAM_ID_TABLE[i];
    if (i > 0) {
      EXPECT_LT(LEGACY_PARAM_ID_TABLE[i - 1].internal_id, row.internal_id);
    }
    EXPECT_EQ(LookupLegacyPublicId(row.internal_id), row.public_id);
    // The id after a row is found only when the next row holds it.
    bool next_listed = i + 1 < kLegacyParamIdCount &&
                       LEGACY_PARAM_ID_TABLE[i + 1].internal_id == row.internal_id + 1;
    EXPECT_EQ(LookupLegacyPublicId(row.internal_id + 1) != -1, next_listed);
    int32_t rule = ParamGroupOf(row.internal_id) * 100 + ParamIndexOf(row.internal_id);
    if (row.internal_id != 0x31C && row.internal_id != 0x622) {
      EXPECT_EQ(row.public_id, rule);
    }
  }
}

TEST(LegacyParamIds, DeclaredPublicIdsWinOverTheTable) {
  EXPECT_EQ(ResolvePublicId(kPublicIdFromLegacyTable, 0x100), 100);
  EXPECT_EQ(ResolvePublicId(kPublicIdFromLegacyTable, 0x30F), kNoPublicId);
  EXPECT_EQ(ResolvePublicId(5000, 0x100), 5000);
  EXPECT_EQ(ResolvePublicId(-1, 0x100), -1);
}

TEST(ParamIdRanges, ReservedGroups) {
  int32_t total = 0;
  for (int32_t i = 0; i < kParamIdRangeCount; ++i) {
    const PARAM_ID_RANGE& r = PARAM_ID_RANGE_TABLE[i];
    EXPECT_EQ(ParamGroupOf(r.first), i + 1);
    EXPECT_EQ(ParamGroupOf(r.last), i + 1);
    EXPECT_EQ(ParamIndexOf(r.first), 0);
    total += r.last - r.first + 1;
  }
  EXPECT_EQ(total, 54 + 19 + 57 + 41 + 23 + 97 + 25 + 11 + 45);
  EXPECT_EQ(PARAM_ID_RANGE_TABLE[8].last + 1, 0x92D);
  EXPECT_LT(PARAM_ID_RANGE_TABLE[8].last, kParamIdLimit);
}

}  // namespace
