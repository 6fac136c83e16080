// The even weaves cover every line of a page as often as they promise:
// worked out from where each printing nozzle of each pass lands, not from
// the planner's own phase counts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/weave/weave_logic_fixture.h"
#include "tools/writers/even_weave.h"
#include "weave/mw_status.h"

namespace {

using weave_writer::WeaveShape;

struct Variant {
  const char* name;
  WeaveShape shape;
};

const std::vector<Variant>& Variants() {
  static const std::vector<Variant> v = {
      {"sample", WeaveShape{}},
      {"one pass per line", {1, 4, {32}, {}, {2, 1, 0, 3}, {0, 0, 0, 0}}},
      {"four passes per line", {4, 4, {32}, {}, {2, 1, 0, 3}, {0, 0, 0, 0}}},
      {"two blocks overlapping by 8", {2, 4, {20, 20}, {8}, {2, 1, 0, 3}, {0, 0, 0, 0}}},
      {"staggered ink rows", {2, 4, {32}, {}, {2, 1, 0, 3}, {0, 8, 16, 24}}},
      {"four passes, two blocks, staggered rows", {4, 4, {20, 20}, {8}, {2, 1, 0, 3}, {0, 3, 10, 17}}},
  };
  return v;
}

TEST(WeaveCoverage, EveryLineItsPassCountTimes) {
  for (const Variant& v : Variants()) {
    const weave_writer::Resource r = weave_writer::EvenWeave(v.shape);
    const int32_t minimum = r.logic[0].source_value_3[0];
    // From the weave's shortest page to three head spans, and A4.
    for (int32_t length : {minimum, minimum + 1, minimum + 17, 200, 249, 250, 251, 300, 374, 375, 376, 8419}) {
      weave_test::LogicRig rig(r);
      ASSERT_EQ(rig.status(), 0) << v.name;
      ASSERT_EQ(rig.StartPage(length, v.shape.row_codes), 0) << v.name << ", " << length << " lines";
      const weave_test::PageCoverage c =
          weave_test::CoverPage(rig.logic(), length, static_cast<int32_t>(v.shape.row_codes.size()));
      EXPECT_EQ(c.Check(v.shape.passes_per_line), "") << v.name << ", " << length << " lines";
    }
  }
}

// Below the weave's minimum there is no steady phase to place.
TEST(WeaveCoverage, TooShortAPageIsRefused) {
  weave_test::LogicRig rig(weave_writer::S4Weave());
  for (int32_t length : {1, 4, 21}) EXPECT_EQ(rig.StartPage(length, {2, 1, 0, 3}), mw_status::kLogicNegativeOffset);
  MwLogicReleasePlan(rig.logic());
  ASSERT_EQ(rig.StartPage(133, {2, 1, 0, 3}), 0);
}

}  // namespace
