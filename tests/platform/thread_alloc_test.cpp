// Thread start when memory runs out. This binary replaces the global
// allocation functions so that a chosen allocation fails.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "common/threads.h"
#include "platform/thread.h"

namespace {
// 0: every allocation succeeds; n > 0: the n-th allocation from now fails.
std::atomic<int> g_allocations_until_failure{0};
}  // namespace

// The replacements allocate with malloc, so free is their matching release.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  if (g_allocations_until_failure.load() > 0 && --g_allocations_until_failure == 0)
    throw std::bad_alloc();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

uint32_t Return7(void*) { return 7; }

// Starts a thread with the nth allocation from now failing.
platform::Thread* StartFailingAt(int nth) {
  uint32_t id = 0;
  g_allocations_until_failure = nth;
  platform::Thread* thread = nullptr;
  try {
    thread = platform::StartThread(Return7, nullptr, &id);
  } catch (...) {
    g_allocations_until_failure = 0;
    throw;
  }
  g_allocations_until_failure = 0;
  return thread;
}

}  // namespace

// Neither the thread record (1st allocation) nor the runtime's thread state
// (2nd) may raise out of the start call: it answers no thread.
TEST(ThreadAllocation, AStartWithoutMemoryGivesNoThread) {
  for (int nth : {1, 2}) {
    platform::Thread* thread = reinterpret_cast<platform::Thread*>(1);
    EXPECT_NO_THROW(thread = StartFailingAt(nth)) << nth;
    EXPECT_EQ(thread, nullptr) << nth;
  }
  platform::Thread* thread = StartFailingAt(0);
  ASSERT_NE(thread, nullptr);
  EXPECT_TRUE(platform::JoinThread(thread));
  EXPECT_EQ(platform::ThreadResult(thread), 7u);
  EXPECT_TRUE(platform::CloseThread(thread));

  THREAD_INFO info = {};
  info.start_routine = Return7;
  g_allocations_until_failure = 2;
  KOLO_RESULT status = KOLO_OK;
  EXPECT_NO_THROW(status = StartThread(&info));
  g_allocations_until_failure = 0;
  EXPECT_EQ(status, KOLO_ERR_INTERNAL);
  EXPECT_EQ(info.handle, nullptr);
}
