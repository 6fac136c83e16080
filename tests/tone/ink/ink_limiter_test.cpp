/*
 * Checks how a pixel's ink values are cut back when their total density exceeds a limit. Init
 * builds one curve per ink from a duty and two gamma values; Apply sums the densities and, above
 * the limit, scales them by one common ratio and turns them back into ink values. Curves and limit
 * stay in the limiter between calls, so Init must come before Apply, and the tests also cover what
 * a refused or repeated Init does to that state.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tone/ink/ink_limiter.h"

namespace {

// One entry per ink in each list. The three must be equally long, since InitOrFail takes the ink
// count from duty alone.
struct Inks {
  std::vector<int32_t> duty, dg0, dg255;
};

// With duty 1024 and equal gammas the density is simply 16 times the ink value, so 255 gives 4080
// and the expected results can be worked out by hand.
Inks Straight(int32_t n) {
  return {std::vector<int32_t>(n, 1024), std::vector<int32_t>(n, 100), std::vector<int32_t>(n, 100)};
}

// Three inks with different curves and duties.
Inks Mixed() { return {{1024, 900, 1200}, {80, 100, 120}, {120, 100, 80}}; }

// Returns void because ASSERT_EQ needs that; a failure leaves only this helper, not the calling
// test.
void InitOrFail(CInkLimiter& limiter, int32_t limit, const Inks& inks) {
  ASSERT_EQ(limiter.Init(limit, inks.duty.data(), inks.dg0.data(), inks.dg255.data(),
                         static_cast<int32_t>(inks.duty.size())),
            KOLO_OK);
}

}  // namespace

// The limit of -1 is the same value that stands for no limit in the cases below.
TEST(InkLimiter, ConstructedWithoutLimitOrInks) {
  CInkLimiter limiter;
  EXPECT_EQ(limiter.GetLimit(), -1);
  EXPECT_EQ(limiter.InkNum(), 0);
}

// The limit is a percentage of one full ink: 200 gives 200 x 4080 / 100 = 8160. In the low-byte
// case 456, 767 and -156 are read as 200, 255 and 100, hence the same result as for those values.
// Four times 256 reads as zero ink, stays under the limit and is copied as 256.
TEST(InkLimiter, LimitsPixels) {
  struct Case {
    int32_t limit;
    bool mixed;
    std::vector<int32_t> in;
    std::vector<int32_t> out;
    int32_t changed;
  } cases[] = {
      // L = 8160, S = 16320, r = 5000: every density 4080 becomes 2040.
      {200, false, {255, 255, 255, 255}, {128, 128, 128, 128}, 1},
      // A sum equal to the limit passes unchanged.
      {200, false, {255, 255, 0, 0}, {255, 255, 0, 0}, 0},
      // One step above it: S = 8176, r = 9980.
      {200, false, {255, 255, 1, 0}, {254, 254, 1, 0}, 1},
      {0, false, {0, 0, 0, 0}, {0, 0, 0, 0}, 0},
      {0, false, {0, 0, 0, 1}, {0, 0, 0, 0}, 1},
      // The sum uses the duty-scaled tables, the scaling the plain curves:
      // L = 6120, S = 8272, r = 7398.
      {150, true, {200, 255, 100}, {140, 189, 77}, 1},
      {150, true, {60, 40, 20}, {60, 40, 20}, 0},
      // No limit: a plain copy, values untouched.
      {-1, false, {255, 300, -7, 1000}, {255, 300, -7, 1000}, 0},
      // Values are looked up by their low byte; unlimited pixels keep them.
      {150, true, {456, 767, -156}, {140, 189, 77}, 1},
      {200, false, {256, 256, 256, 256}, {256, 256, 256, 256}, 0},
  };
  for (const Case& c : cases) {
    CInkLimiter limiter;
    InitOrFail(limiter, c.limit, c.mixed ? Mixed() : Straight(4));
    EXPECT_EQ(limiter.GetLimit(), c.limit);
    const int32_t n = static_cast<int32_t>(c.in.size());
    // No case expects -99, so an output that was not written shows up; the -1 below does the same
    // for the flag.
    std::vector<int32_t> out(n, -99);
    int32_t changed = -1;
    ASSERT_EQ(limiter.Apply(n, nullptr, c.in.data(), out.data(), &changed), KOLO_OK);
    EXPECT_EQ(out, c.out) << "limit " << c.limit << " first in " << c.in[0];
    EXPECT_EQ(changed, c.changed) << "limit " << c.limit << " first in " << c.in[0];
    // The change flag is optional.
    ASSERT_EQ(limiter.Apply(n, nullptr, c.in.data(), out.data(), nullptr), KOLO_OK);
    EXPECT_EQ(out, c.out);
  }
}

TEST(InkLimiter, FewerInksThanBuiltUseTheFirstCurves) {
  CInkLimiter limiter;
  // The limit is 4080 and two full inks add up to 8160, so each is halved to 2040 and comes back
  // as 128. The six unused inks add nothing to the sum.
  InitOrFail(limiter, 100, Straight(8));
  const int32_t in[2] = {255, 255};
  int32_t out[2] = {};
  int32_t changed = 0;
  ASSERT_EQ(limiter.Apply(2, nullptr, in, out, &changed), KOLO_OK);
  EXPECT_EQ(out[0], 128);
  EXPECT_EQ(out[1], 128);
  EXPECT_EQ(changed, 1);
}

TEST(InkLimiter, RefusesBadApplyArguments) {
  CInkLimiter limiter;
  InitOrFail(limiter, 200, Straight(4));
  const int32_t in[5] = {255, 255, 255, 255, 255};
  // The 7s and the 5 are marks: a refused call must leave both the outputs and the flag untouched.
  int32_t out[5] = {7, 7, 7, 7, 7};
  int32_t changed = 5;
  EXPECT_EQ(limiter.Apply(4, nullptr, nullptr, out, &changed), KOLO_ERR_PARAM);
  EXPECT_EQ(limiter.Apply(4, nullptr, in, nullptr, &changed), KOLO_ERR_PARAM);
  // More inks than the limiter has curves for.
  EXPECT_EQ(limiter.Apply(5, nullptr, in, out, &changed), KOLO_ERR_PARAM);
  EXPECT_EQ(changed, 5);
  for (int32_t v : out) EXPECT_EQ(v, 7);

  CInkLimiter empty;
  EXPECT_EQ(empty.Apply(1, nullptr, in, out, &changed), KOLO_ERR_PARAM);
  // Zero inks is a valid request even without curves, and it does set the flag.
  EXPECT_EQ(empty.Apply(0, nullptr, in, out, &changed), KOLO_OK);
  EXPECT_EQ(changed, 0);
}

TEST(InkLimiter, RefusesBadInitArgumentsAndKeepsItsState) {
  CInkLimiter limiter;
  InitOrFail(limiter, 200, Straight(4));
  const Inks inks = Straight(4);
  struct Case {
    const int32_t* duty;
    const int32_t* dg0;
    const int32_t* dg255;
    int32_t n;
  } cases[] = {
      {nullptr, inks.dg0.data(), inks.dg255.data(), 4},
      {inks.duty.data(), nullptr, inks.dg255.data(), 4},
      {inks.duty.data(), inks.dg0.data(), nullptr, 4},
      {inks.duty.data(), inks.dg0.data(), inks.dg255.data(), 0},
      {inks.duty.data(), inks.dg0.data(), inks.dg255.data(), -3},
  };
  // Tries a different limit, 50, so that a refused Init which stored it anyway would show in
  // GetLimit.
  for (const Case& c : cases) EXPECT_EQ(limiter.Init(50, c.duty, c.dg0, c.dg255, c.n), KOLO_ERR_PARAM);
  EXPECT_EQ(limiter.GetLimit(), 200);
  EXPECT_EQ(limiter.InkNum(), 4);

  const int32_t in[4] = {255, 255, 255, 255};
  int32_t out[4] = {};
  ASSERT_EQ(limiter.Apply(4, nullptr, in, out, nullptr), KOLO_OK);
  // Shows that the curves survived too: limit 200 halves four full inks to 128, while 50 would
  // bring them down to about 32.
  EXPECT_EQ(out[0], 128);
}

TEST(InkLimiter, InitAgainReplacesCurvesAndLimit) {
  CInkLimiter limiter;
  // With these two inks kept, the four-ink Apply below would be refused; with the limit of 400
  // kept, four full inks would pass unchanged at 255.
  InitOrFail(limiter, 400, Straight(2));
  InitOrFail(limiter, 200, Straight(4));
  EXPECT_EQ(limiter.InkNum(), 4);
  const int32_t in[4] = {255, 255, 255, 255};
  int32_t out[4] = {};
  ASSERT_EQ(limiter.Apply(4, nullptr, in, out, nullptr), KOLO_OK);
  EXPECT_EQ(out[3], 128);
}

TEST(InkLimiter, LargeLimitsDoNotOverflow) {
  CInkLimiter limiter;
  // Multiplying this limit by 4080 goes far beyond 32 bits; a wrapped result could turn into a
  // small or negative limit and cut the pixel.
  InitOrFail(limiter, 0x7FFFFFFF, Straight(4));
  const int32_t in[4] = {255, 255, 255, 255};
  int32_t out[4] = {};
  int32_t changed = -1;
  ASSERT_EQ(limiter.Apply(4, nullptr, in, out, &changed), KOLO_OK);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(out[0], 255);
}
