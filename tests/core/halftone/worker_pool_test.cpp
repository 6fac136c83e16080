// The band workers' threads: every task of a batch runs once, at most as
// many at a time as the batch allows, on the caller's thread and the pool's;
// two callers' batches run at once; the threads stay from batch to batch
// until the pool stops.
#include "core/halftone/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

struct Batch {
  explicit Batch(int32_t count) : runs(static_cast<size_t>(count)) {}
  std::vector<std::atomic<int32_t>> runs;
  std::atomic<int32_t> running{0};
  std::atomic<int32_t> most{0};
  std::mutex lock;
  std::set<std::thread::id> threads;

  static void Task(void* context, int32_t index) {
    Batch* b = static_cast<Batch*>(context);
    const int32_t now = ++b->running;
    for (int32_t seen = b->most.load(); now > seen && !b->most.compare_exchange_weak(seen, now);) {
    }
    ++b->runs[static_cast<size_t>(index)];
    {
      std::lock_guard<std::mutex> guard(b->lock);
      b->threads.insert(std::this_thread::get_id());
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    --b->running;
  }
};

TEST(WorkerPool, EveryTaskRunsOnceAndAtMostTheBatchWidthAtATime) {
  WorkerPool pool;
  ASSERT_EQ(pool.Reserve(5), KOLO_OK);
  EXPECT_EQ(pool.ThreadCount(), 5);
  for (int32_t width : {1, 2, 6, 16}) {
    Batch batch(40);
    pool.Run(40, width, &Batch::Task, &batch);
    for (size_t i = 0; i < batch.runs.size(); ++i) ASSERT_EQ(batch.runs[i].load(), 1) << width << ": " << i;
    EXPECT_LE(batch.most.load(), width);
    EXPECT_LE(static_cast<int32_t>(batch.threads.size()), width);
    // The caller takes tasks of its own batch; with width 1 all of them.
    EXPECT_EQ(batch.threads.count(std::this_thread::get_id()), 1u) << width;
  }
  Batch none(0);
  pool.Run(0, 4, &Batch::Task, &none);
}

TEST(WorkerPool, ThreadsStayFromBatchToBatchUntilStopped) {
  WorkerPool pool;
  EXPECT_EQ(pool.Stop(), KOLO_OK);  // nothing to stop
  ASSERT_EQ(pool.Reserve(3), KOLO_OK);
  for (int32_t n = 0; n < 50; ++n) {
    Batch batch(4);
    ASSERT_EQ(pool.Reserve(3), KOLO_OK);
    pool.Run(4, 4, &Batch::Task, &batch);
  }
  EXPECT_EQ(pool.ThreadsStarted(), 3);
  EXPECT_EQ(pool.Stop(), KOLO_OK);
  EXPECT_EQ(pool.ThreadCount(), 0);
  // More than the pool holds is cut to its size.
  ASSERT_EQ(pool.Reserve(WorkerPool::kThreadMax + 4), KOLO_OK);
  EXPECT_EQ(pool.ThreadCount(), WorkerPool::kThreadMax);
  EXPECT_EQ(pool.ThreadsStarted(), 3 + WorkerPool::kThreadMax);
  Batch batch(64);
  pool.Run(64, 16, &Batch::Task, &batch);
  for (const auto& runs : batch.runs) ASSERT_EQ(runs.load(), 1);
}

// The host's thread and the output thread each run a batch at the same
// time: both finish with every task run once, and the pool's threads serve
// either.
TEST(WorkerPool, TwoCallersRunTheirBatchesAtOnce) {
  WorkerPool pool;
  ASSERT_EQ(pool.Reserve(4), KOLO_OK);
  for (int32_t round = 0; round < 20; ++round) {
    Batch first(12);
    Batch second(5);
    std::thread other([&] { pool.Run(5, 5, &Batch::Task, &second); });
    pool.Run(12, 8, &Batch::Task, &first);
    other.join();
    for (const auto& runs : first.runs) ASSERT_EQ(runs.load(), 1);
    for (const auto& runs : second.runs) ASSERT_EQ(runs.load(), 1);
    EXPECT_LE(second.most.load(), 5);
  }
  EXPECT_EQ(pool.ThreadsStarted(), 4);
}

// Batches of tasks too short to sleep in, back to back or after pauses
// longer than the threads spin before they sleep: the helpers taking the
// next batch while spinning and those woken from sleep alike run each task
// once and see what the caller wrote before the batch, and the caller sees
// what they wrote; the pool stops while its threads still spin.
TEST(WorkerPool, ShortBatchesRunWhetherTheThreadsSpinOrSleep) {
  struct Cells {
    int32_t input[16];
    int32_t output[16];
    static void Task(void* context, int32_t index) {
      Cells* c = static_cast<Cells*>(context);
      c->output[index] = c->input[index] + 1;
    }
  };
  WorkerPool pool;
  ASSERT_EQ(pool.Reserve(7), KOLO_OK);
  for (int32_t round = 0; round < 300; ++round) {
    Cells cells;
    for (int32_t i = 0; i < 16; ++i) cells.input[i] = round * 16 + i;
    const int32_t count = 1 + round % 16;
    pool.Run(count, 8, &Cells::Task, &cells);
    for (int32_t i = 0; i < count; ++i) ASSERT_EQ(cells.output[i], round * 16 + i + 1) << round;
    if (round % 50 == 49) std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  EXPECT_EQ(pool.Stop(), KOLO_OK);
  EXPECT_EQ(pool.ThreadsStarted(), 7);
}

}  // namespace
