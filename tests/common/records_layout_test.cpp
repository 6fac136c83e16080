#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "common/htif_records.h"
#include "common/mwif_records.h"
#include "kolo/kolo_records.h"
#include "kolo_records_layout.h"

// Built from kolo_records_c.c as C99 and as C11.
extern "C" int KoloRecordsLayoutC99(size_t* out, int capacity);
extern "C" int KoloRecordsLayoutC11(size_t* out, int capacity);

// The interface headers carry their layouts as static_asserts; including them
// here compiles those. What is left to check is that a C host sees the public
// records exactly as the libraries do.
TEST(PublicRecords, CAndCppAgreeOnTheLayout) {
  const std::vector<size_t> cpp = {KOLO_RECORDS_LAYOUT_LIST};
  for (auto layout : {KoloRecordsLayoutC99, KoloRecordsLayoutC11}) {
    std::vector<size_t> c(cpp.size() + 8);
    ASSERT_EQ(layout(c.data(), static_cast<int>(c.size())), static_cast<int>(cpp.size()));
    c.resize(cpp.size());
    EXPECT_EQ(c, cpp);
  }
}
