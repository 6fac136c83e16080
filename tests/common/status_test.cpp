/*
 * Checks how TDFF codes are folded into KOLO_RESULT values and how KoloGuard turns exceptions into
 * status codes.
 */
#include <gtest/gtest.h>

#include "common/exception.h"
#include "common/status.h"

TEST(StatusFolding, TdffCodesFoldByHighByte) {
  // The low 16 bits keep the original code and the top byte names the group: 0x1203 becomes
  // 0x07601203. Unknown codes such as 0x4000 get 0x7F.
  struct Case {
    uint32_t tdff;
    KOLO_RESULT folded;
  } cases[] = {
      {0, 0},
      {0x1001, 0x05601001},
      {0x1100, 0x06601100},
      {0x1203, 0x07601203},
      {0x1300, 0x08601300},
      {0x2000, 0x09602000},
      {0x2001, 0x09602001},
      {0x3000, 0x0A603000},
      {0x3100, 0x02603100},
      {0x3200, 0x03603200},
      {0xFFFF, 0x7F60FFFF},
      {0x4000, 0x7F604000},
  };
  for (const Case& c : cases) EXPECT_EQ(FoldTdffCode(c.tdff), c.folded) << std::hex << c.tdff;
}

TEST(StatusGuard, ExceptionsBecomeStatusCodes) {
  // The return type is spelled out because a body that only throws would be deduced as void.
  EXPECT_EQ(KoloGuard([]() -> KOLO_RESULT { ThrowKolo(KOLO_ERR_MEMORY); }), KOLO_ERR_MEMORY);
  EXPECT_EQ(KoloGuard([]() -> KOLO_RESULT { throw std::runtime_error("x"); }), KOLO_ERR_INTERNAL);
  // The guard does not fold the TDFF code; it reports the general internal error.
  EXPECT_EQ(KoloGuard([]() -> KOLO_RESULT { throw TdffException(0x3000, "TDFF_ERR_PARAM"); }),
            KOLO_ERR_INTERNAL);
  EXPECT_EQ(KoloGuard([]() -> KOLO_RESULT { return 0x06500000; }), 0x06500000u);
  try {
    ThrowKolo(0x03000000);
  } catch (const KoloException& e) {
    EXPECT_STREQ(e.what(), "KOLO_ERR_PARAM_OUTRANGE");
  }
}
