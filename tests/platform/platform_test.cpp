/*
 * Checks the platform layer's wrappers on real objects: a loaded library, files in a temporary
 * directory, lockable memory blocks, a running thread and the local clock. Each test runs the
 * working path beside null, empty or missing input, which has to come back as an ordinary failure
 * value. Only the library and file tests use the directory fixture, and no test depends on
 * another.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/dynlib.h"
#include "platform/filesys.h"
#include "platform/globalmem.h"
#include "platform/localtime.h"
#include "platform/thread.h"
#include "tests/support/temp_dir.h"

class PlatformTest : public kolo_test::TempDirTest {};

TEST_F(PlatformTest, DynLibReportsTheLoaderText) {
  platform::DynLib lib;
  std::string error;
  EXPECT_FALSE(lib.Open(File("libnothing.so").c_str(), &error));
  EXPECT_NE(error.find("libnothing.so"), std::string::npos) << error;
  EXPECT_FALSE(lib.Open(nullptr, &error));
  // Both opens above failed, so no library is held and the lookup has to answer null.
  EXPECT_EQ(lib.Symbol("KOLO_GetErrDetails", &error), nullptr);

  ASSERT_TRUE(lib.Open(KOLOCORE_LIBRARY, &error)) << error;
  EXPECT_TRUE(lib.IsOpen());
  EXPECT_NE(lib.Symbol("KOLO_GetErrDetails", &error), nullptr);
  EXPECT_EQ(lib.Symbol("KOLO_NoSuchExport", &error), nullptr);
  EXPECT_NE(error.find("KOLO_NoSuchExport"), std::string::npos) << error;
  lib.Close();
  EXPECT_FALSE(lib.IsOpen());
}

TEST_F(PlatformTest, FileStatus) {
  kolo_test::WriteFile(File("seven"), "1234567");
  EXPECT_EQ(platform::GetPathKind(File("seven").c_str()), platform::PathKind::kFile);
  EXPECT_EQ(platform::GetPathKind(Dir().Path().c_str()), platform::PathKind::kDirectory);
  EXPECT_EQ(platform::GetPathKind(File("none").c_str()), platform::PathKind::kNone);
  EXPECT_EQ(platform::GetPathKind(""), platform::PathKind::kNone);
  EXPECT_EQ(platform::FileSize(File("seven").c_str()), 7);
  // -1 is the failure answer here, for a directory as for a null path.
  EXPECT_EQ(platform::FileSize(Dir().Path().c_str()), -1);
  EXPECT_EQ(platform::FileSize(nullptr), -1);
}

TEST(Platform, GlobalBlocksCountLocksAndFindTheirHandle) {
  platform::GlobalHandle block = platform::GlobalAllocBlock(100);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(platform::GlobalBlockSize(block), 100u);
  void* data = platform::GlobalLockBlock(block);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 16, 0u);
  std::memset(data, 0x5A, 100);
  // The second lock gives the same address and brings the count to two. An unlock answers whether
  // the block is still locked, so the false that releases the last lock is no error.
  EXPECT_EQ(platform::GlobalLockBlock(block), data);
  EXPECT_EQ(platform::GlobalHandleOf(data), block);
  EXPECT_TRUE(platform::GlobalUnlockBlock(block));   // one lock left
  EXPECT_FALSE(platform::GlobalUnlockBlock(block));  // now unlocked
  EXPECT_FALSE(platform::GlobalUnlockBlock(block));  // nothing to unlock
  EXPECT_EQ(platform::GlobalFreeBlock(block), nullptr);

  EXPECT_EQ(platform::GlobalLockBlock(nullptr), nullptr);
  EXPECT_EQ(platform::GlobalHandleOf(nullptr), nullptr);
  EXPECT_EQ(platform::GlobalBlockSize(nullptr), 0u);
  // Adding a header or rounding to this size would wrap round to a small number, so the request
  // has to be refused.
  EXPECT_EQ(platform::GlobalAllocBlock(SIZE_MAX), nullptr);
  // A block of zero bytes still has a handle of its own, which has to be freed.
  platform::GlobalHandle empty = platform::GlobalAllocBlock(0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(platform::GlobalFreeBlock(empty), nullptr);
}

TEST(Platform, ThreadsKeepTheirResult) {
  int value = 20;
  uint32_t id = 0;
  // The thread reads value through a pointer into this stack frame, so it has to be joined before
  // the test returns. It answers 20 + 1 = 21.
  platform::Thread* thread = platform::StartThread(
      [](void* argument) -> uint32_t { return static_cast<uint32_t>(*static_cast<int*>(argument) + 1); },
      &value, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_TRUE(platform::JoinThread(thread));
  EXPECT_TRUE(platform::JoinThread(thread));  // already ended
  EXPECT_EQ(platform::ThreadResult(thread), 21u);
  EXPECT_TRUE(platform::CloseThread(thread));
  EXPECT_EQ(platform::StartThread(nullptr, nullptr, &id), nullptr);
  EXPECT_FALSE(platform::JoinThread(nullptr));
  EXPECT_FALSE(platform::CloseThread(nullptr));
}

TEST(Platform, LocalTimeIsInRange) {
  platform::LocalTime now{};
  ASSERT_TRUE(platform::GetLocalTime(&now));
  // A year counted from 1900, as in struct tm, would be 124 for 2024 and fail here.
  EXPECT_GE(now.year, 2024);
  EXPECT_TRUE(now.month >= 1 && now.month <= 12);
  EXPECT_TRUE(now.hour >= 0 && now.hour <= 23);
  EXPECT_FALSE(platform::GetLocalTime(nullptr));
}
