/*
 * Checks the raw memory helpers: which calls do nothing, what each one returns, and how bytes are
 * compared.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "common/memory.h"

TEST(Memory, NothingHappensForNullPointersOrNonPositiveLengths) {
  char dst[4] = {'a', 'b', 'c', 'd'};
  const char src[4] = {'w', 'x', 'y', 'z'};
  EXPECT_EQ(MemCopy(dst, src, 0), nullptr);
  EXPECT_EQ(MemCopy(dst, src, -1), nullptr);
  EXPECT_EQ(MemCopy(nullptr, src, 4), nullptr);
  EXPECT_EQ(MemCopy(dst, nullptr, 4), nullptr);
  EXPECT_EQ(MemZero(dst, 0), nullptr);
  EXPECT_EQ(MemZero(nullptr, 4), nullptr);
  MemFill(dst, 0x55, 0);
  MemFill(dst, 0x55, -3);
  MemFill(nullptr, 0x55, 4);
  // None of the calls above may have changed a byte. MemOr is the exception in its return value
  // only: it answers the target pointer where the others answer null.
  EXPECT_EQ(std::memcmp(dst, "abcd", 4), 0);
  EXPECT_EQ(MemOr(dst, src, 0), dst);
  EXPECT_EQ(MemOr(dst, nullptr, 4), dst);
  EXPECT_EQ(MemOr(nullptr, src, 4), nullptr);
  EXPECT_EQ(MemAlloc(0), nullptr);
  EXPECT_EQ(MemAlloc(-8), nullptr);
  EXPECT_EQ(MemFree(nullptr), 0);
  EXPECT_EQ(NewNoThrow(-1), nullptr);
}

TEST(Memory, CopyZeroFillAndOr) {
  uint8_t dst[4] = {0x01, 0x02, 0x04, 0x08};
  const uint8_t src[4] = {0x10, 0x20, 0x40, 0x80};
  // The result points just past the last merged byte, so merges can be chained. With a count of 3,
  // 0x01 | 0x10 gives 0x11 and the fourth byte stays 0x08.
  EXPECT_EQ(MemOr(dst, src, 3), dst + 3);
  EXPECT_EQ(dst[0], 0x11);
  EXPECT_EQ(dst[2], 0x44);
  EXPECT_EQ(dst[3], 0x08);
  EXPECT_EQ(MemCopy(dst, src, 4), dst);
  EXPECT_EQ(std::memcmp(dst, src, 4), 0);
  MemFill(dst, 0xAB, 2);
  EXPECT_EQ(dst[1], 0xAB);
  EXPECT_EQ(dst[2], 0x40);
  EXPECT_EQ(MemZero(dst, 4), dst);
  EXPECT_EQ(dst[3], 0);
  void* block = MemAlloc(16);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(MemFree(block), 1);
}

TEST(Memory, CompareIsUnsignedAndSigned) {
  const uint8_t a[3] = {1, 0x80, 3};
  const uint8_t b[3] = {1, 0x7F, 3};
  EXPECT_EQ(MemCompare(a, b, 0), 0);
  EXPECT_EQ(MemCompare(a, b, 1), 0);
  // The second bytes decide: 0x80 is 128 and beats 127, while as signed bytes it would be -128 and
  // lose.
  EXPECT_EQ(MemCompare(a, b, 3), 1);
  EXPECT_EQ(MemCompare(b, a, 3), -1);
}
