/*
 * Checks a block pool built on a host's allocate and free callbacks: zeroed, aligned blocks, a
 * chain in allocation order, freeing by known pointer, and refusal of bad sizes or failed host
 * calls. The fixture counts the host's live blocks before it creates the pool and compares again
 * after destroying it, so a leak shows up in the teardown of the test that caused it. A test that
 * destroys the pool itself must set pool_ to null, or teardown would destroy it twice.
 */
#include "tone/engine/base/engine_pool.h"

#include <gtest/gtest.h>

#include "tests/tone/engine/engine_host.h"

namespace {

using engine_test::EngineHost;

class PoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    before_ = EngineHost::LiveBlocks();
    pool_ = Pool_Create(host_.Services().allocate, host_.Services().free);
    ASSERT_NE(pool_, nullptr);
  }
  void TearDown() override {
    // The simulated allocation failure is static state of the host class, so it is switched off
    // here even when an ASSERT ended the test early.
    EngineHost::FailAllocationsAfter(-1);
    if (pool_) {
      EXPECT_EQ(Pool_Destroy(pool_), 0);
    }
    EXPECT_EQ(EngineHost::LiveBlocks(), before_);
  }

  EngineHost host_;
  QCE_POOL* pool_ = nullptr;
  int64_t before_ = 0;
};

TEST_F(PoolTest, BlocksAreZeroedChainedInOrderAndSized) {
  auto* a = static_cast<uint8_t*>(Pool_Alloc(pool_, 40));
  auto* b = static_cast<uint8_t*>(Pool_Alloc(pool_, 0));
  auto* c = static_cast<uint8_t*>(Pool_Alloc(pool_, 7));
  ASSERT_TRUE(a && b && c);
  EXPECT_TRUE(a != b && b != c && a != c);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(a[i], 0);
  EXPECT_EQ(Pool_GetSize(pool_, a), 40);
  // A zero-byte block is still a real block with its own address, and it adds to the live count
  // below.
  EXPECT_EQ(Pool_GetSize(pool_, b), 0);
  EXPECT_EQ(Pool_GetSize(pool_, c), 7);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
  // Allocation order, newest last.
  ASSERT_NE(pool_->first, nullptr);
  EXPECT_EQ(pool_->first->user, a);
  EXPECT_EQ(pool_->first->next->user, b);
  EXPECT_EQ(pool_->first->next->next->user, c);
  EXPECT_EQ(pool_->first->next->next->next, nullptr);
  EXPECT_EQ(EngineHost::LiveBlocks(), before_ + 4);  // the record and three blocks
}

TEST_F(PoolTest, FreeUnlinksOnceAndRefusesStrangers) {
  void* a = Pool_Alloc(pool_, 8);
  void* b = Pool_Alloc(pool_, 8);
  void* c = Pool_Alloc(pool_, 8);
  int stranger = 0;
  EXPECT_EQ(Pool_Free(pool_, nullptr), 0);
  EXPECT_EQ(Pool_Free(pool_, b), 0);   // middle
  EXPECT_EQ(Pool_Free(pool_, b), kPoolErrUnknown);
  EXPECT_EQ(Pool_Free(pool_, &stranger), kPoolErrUnknown);
  // Size 0 is also the answer for a pointer the pool does not hold, so it cannot be told apart
  // from a zero-byte block.
  EXPECT_EQ(Pool_GetSize(pool_, b), 0);
  EXPECT_EQ(Pool_Free(pool_, a), 0);   // head
  EXPECT_EQ(pool_->first->user, c);
  EXPECT_EQ(Pool_Free(pool_, c), 0);   // last
  EXPECT_EQ(pool_->first, nullptr);
  EXPECT_EQ(Pool_Free(nullptr, a), kPoolErrNull);
  EXPECT_EQ(Pool_GetSize(nullptr, a), 0);
}

TEST_F(PoolTest, DestroyFreesEveryBlockAndTheRecord) {
  for (int i = 0; i < 10; ++i) ASSERT_NE(Pool_Alloc(pool_, i * 3), nullptr);
  EXPECT_EQ(Pool_Destroy(pool_), 0);
  pool_ = nullptr;
  EXPECT_EQ(EngineHost::LiveBlocks(), before_);
  EXPECT_EQ(Pool_Destroy(nullptr), kPoolErrNull);
}

TEST_F(PoolTest, RefusedSizesAndHostFailuresGiveNull) {
  EXPECT_EQ(Pool_Alloc(pool_, -1), nullptr);
  EXPECT_EQ(Pool_Alloc(pool_, INT32_MAX), nullptr);
  EXPECT_EQ(Pool_Alloc(nullptr, 4), nullptr);
  // With 0 the very next host allocation fails; -1 turns that off again.
  EngineHost::FailAllocationsAfter(0);
  EXPECT_EQ(Pool_Alloc(pool_, 4), nullptr);
  EXPECT_EQ(pool_->first, nullptr);
  EXPECT_EQ(Pool_Create(host_.Services().allocate, host_.Services().free), nullptr);
  EngineHost::FailAllocationsAfter(-1);
  EXPECT_EQ(Pool_Create(nullptr, host_.Services().free), nullptr);
  EXPECT_EQ(Pool_Create(host_.Services().allocate, nullptr), nullptr);
}

TEST(ReturnZero, AnswersZeroForAnyPointer) {
  int x = 0;
  EXPECT_EQ(ReturnZero(nullptr), 0);
  EXPECT_EQ(ReturnZero(&x), 0);
}

}  // namespace
