/*
 * Runs the thread and lock wrappers with real workers. A THREAD_INFO is filled with a routine and
 * its argument, started, waited for and then closed, in that order. Results are read only after
 * WaitThreads returns, when the workers have finished.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "common/threads.h"

namespace {

// Atomic because all workers raise it at once; the per-worker counters need no such care, as each
// has a single writer.
std::atomic<int> g_runs{0};

uint32_t CountRun(void* argument) {
  ++g_runs;
  auto* counter = static_cast<int*>(argument);
  *counter += 1;
  return 0;
}

// The total is a plain integer, so the lock beside it is all that keeps concurrent additions from
// being lost.
struct Shared {
  KOLO_LOCK lock;
  int64_t total = 0;
};

uint32_t AddUnderLock(void* argument) {
  auto* shared = static_cast<Shared*>(argument);
  for (int i = 0; i < 10000; ++i) {
    EnterLock(&shared->lock);
    ++shared->total;
    LeaveLock(&shared->lock);
  }
  return 0;
}

}  // namespace

TEST(Threads, StartWaitAndCloseEveryWorker) {
  THREAD_INFO infos[kMaxWaitThreads] = {};
  int counters[kMaxWaitThreads] = {};
  // The count is global and would carry over if the test were repeated in one process.
  g_runs = 0;
  for (int i = 0; i < kMaxWaitThreads; ++i) {
    infos[i].start_routine = CountRun;
    infos[i].argument = &counters[i];
    ASSERT_EQ(StartThread(&infos[i]), KOLO_OK);
    EXPECT_NE(infos[i].handle, nullptr);
  }
  EXPECT_EQ(WaitThreads(infos, kMaxWaitThreads), KOLO_OK);
  EXPECT_EQ(g_runs.load(), kMaxWaitThreads);
  for (int i = 0; i < kMaxWaitThreads; ++i) EXPECT_EQ(counters[i], 1);
  for (int i = 1; i < kMaxWaitThreads; ++i) EXPECT_NE(infos[i].thread_id, infos[0].thread_id);
  EXPECT_EQ(CloseThreadHandles(infos, kMaxWaitThreads), KOLO_OK);
  // Closing also clears each handle, so a record no longer refers to a closed thread.
  for (const THREAD_INFO& info : infos) EXPECT_EQ(info.handle, nullptr);
}

TEST(Threads, BadArgumentsAreRefusedWithoutWaiting) {
  // The array really has 17 elements, so the refusals below concern the count and not the memory
  // behind it.
  THREAD_INFO infos[17] = {};
  EXPECT_EQ(StartThread(nullptr), KOLO_ERR_PARAM);
  EXPECT_EQ(StartThread(&infos[0]), KOLO_ERR_PARAM);  // no start routine
  EXPECT_EQ(WaitThreads(infos, 17), KOLO_ERR_PARAM);
  EXPECT_EQ(WaitThreads(infos, 0), KOLO_ERR_PARAM);
  EXPECT_EQ(WaitThreads(nullptr, 1), KOLO_ERR_PARAM);
  EXPECT_EQ(CloseThreadHandles(infos, 17), KOLO_ERR_PARAM);
  EXPECT_EQ(CloseThreadHandles(nullptr, 1), KOLO_ERR_PARAM);
  // A record without a thread cannot be waited for or closed.
  EXPECT_EQ(WaitThreads(infos, 1), KOLO_ERR_INTERNAL);
  EXPECT_EQ(CloseThreadHandles(infos, 1), KOLO_ERR_INTERNAL);
}

TEST(Threads, LockSerialisesWorkers) {
  Shared shared;
  ASSERT_EQ(InitLock(&shared.lock), 1);
  THREAD_INFO infos[4] = {};
  for (THREAD_INFO& info : infos) {
    info.start_routine = AddUnderLock;
    info.argument = &shared;
    ASSERT_EQ(StartThread(&info), KOLO_OK);
  }
  EXPECT_EQ(WaitThreads(infos, 4), KOLO_OK);
  EXPECT_EQ(CloseThreadHandles(infos, 4), KOLO_OK);
  // Four workers add 10000 each; a smaller total would mean two of them overlapped.
  EXPECT_EQ(shared.total, 40000);
  // Deleted only after the wait above, when no worker can still hold the lock.
  DeleteLock(&shared.lock);
  // A null lock does nothing.
  EXPECT_EQ(EnterLock(nullptr), 1);
  LeaveLock(nullptr);
  // Entering a null lock reports success, but initialising one reports failure.
  EXPECT_EQ(InitLock(nullptr), 0);
}
