// The numeric services the kernels and the LUT builder share.
#include "tone/kernels/kernel_services.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/kernel_fixture.h"

namespace {

std::vector<uint32_t> StraightInverse() {
  std::vector<uint32_t> table(257);
  for (uint32_t k = 0; k < 256; ++k) table[k] = 32 * k;
  table[256] = table[255];
  return table;
}

TEST(KernelServicesTest, Curve13InterpolatesAndRoundsToEightBits) {
  const std::vector<uint32_t> table = StraightInverse();
  EXPECT_EQ(Curve13_Interpolate(table.data(), 0), 0u);
  EXPECT_EQ(Curve13_Interpolate(table.data(), 0x8080), 129u);  // (16 + 4096 + 16) >> 5
  EXPECT_EQ(Curve13_Interpolate(table.data(), 0xFF00), 255u);
}

// A light double-gamma pair (g255 below 100) has forward amounts past 0xFFFF;
// they are taken as 0xFFFF instead of reading past the 257 entries.
TEST(KernelServicesTest, AmountsPastTheTableEndAreCapped) {
  std::vector<uint32_t> forward(256), inverse(257);
  kolo_test::BuildToneTables(100, 60, forward.data(), inverse.data());
  ASSERT_GT(forward[255], 0xFFFFu);
  const uint32_t top = Curve13_Interpolate(inverse.data(), 0xFFFF);
  EXPECT_EQ(Curve13_Interpolate(inverse.data(), forward[255]), top);
  EXPECT_EQ(Curve13_Interpolate(inverse.data(), 0xFFFFFFFFu), top);
  const uint8_t full[2] = {255, 255};
  const uint32_t* pair[2] = {forward.data(), forward.data()};
  EXPECT_EQ(CurveLookupPairMean(full, pair, inverse.data()), static_cast<int32_t>(top));
}

TEST(KernelServicesTest, PairMeanAveragesInToneSpace) {
  std::vector<uint32_t> forward(256), inverse(257);
  kolo_test::BuildToneTables(100, 100, forward.data(), inverse.data());
  const uint32_t* pair[2] = {forward.data(), forward.data()};
  const uint8_t values[2] = {10, 31};
  // Straight tables: the mean of 10 and 31 in tone space is 20.5, rounded.
  EXPECT_EQ(CurveLookupPairMean(values, pair, inverse.data()), 21);
  const uint32_t* missing[2] = {forward.data(), nullptr};
  EXPECT_EQ(CurveLookupPairMean(values, missing, inverse.data()), -1);
  EXPECT_EQ(CurveLookupPairMean(nullptr, pair, inverse.data()), -1);
  EXPECT_EQ(CurveLookupPairMean(values, nullptr, inverse.data()), -1);
  EXPECT_EQ(CurveLookupPairMean(values, pair, nullptr), -1);
}

TEST(KernelServicesTest, PackNodeBytesFollowsThePackedNodeOrder) {
  EXPECT_EQ(NodeWordCount(1), 1);
  EXPECT_EQ(NodeWordCount(4), 1);
  EXPECT_EQ(NodeWordCount(5), 2);
  for (int n = 9; n <= 12; ++n) EXPECT_EQ(NodeWordCount(n), 3);
  uint32_t words[3] = {~0u, ~0u, ~0u};
  const uint32_t five[5] = {1, 2, 3, 4, 5};
  EXPECT_EQ(PackNodeBytes(words, five, 5), 2);
  EXPECT_EQ(words[0], 0x04020301u);  // inks 0, 2, 1, 3 in byte order
  EXPECT_EQ(words[1], 5u);           // ink 4 in bits 0-7, the rest cleared
  EXPECT_EQ(words[2], ~0u);
}

}  // namespace
