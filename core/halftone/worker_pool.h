// The halftone workers' threads: started when a band (or a page's instance
// set-up) first needs them and kept for the job, so a band costs no thread
// start. A batch of tasks runs on the calling thread and on as many pool
// threads as the batch allows; the call returns when every task is done.
// Batches of two callers may run at once (the host's thread halftoning a
// band, the output thread coding the band before): a pool thread takes
// tasks of the oldest batch that has some left. Which thread runs a task
// never shows in a result: each task owns what it writes.
//
// A band is short (about a millisecond on eight workers) and the next one
// follows soon, so the fork and join are kept cheap: tasks are taken by an
// atomic count, without the lock; a thread that runs out of work first
// spins for a little while before it sleeps, so that a batch posted in
// that time, or the end of the batch the caller waits for, is seen at once
// instead of after a wake-up.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/status.h"
#include "common/threads.h"
#include "platform/monitor.h"

class WorkerPool {
 public:
  // Threads beside the caller: with the caller, one per halftone slot.
  static constexpr int32_t kThreadMax = 15;

  // task(context, i) for one index of a batch.
  using Task = void (*)(void* context, int32_t index);

  WorkerPool();
  // Stops the threads.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Starts threads until the pool has `threads` (at most kThreadMax). The
  // first start failure is returned; the threads started stay. Reserve and
  // Stop are called by one thread (the host's); Run by any.
  KOLO_RESULT Reserve(int32_t threads);
  // Runs task(context, i) for every i in [0, count), at most `width` at a
  // time: on the caller's thread and on up to width - 1 pool threads, as
  // many as are free. Returns when all are done.
  void Run(int32_t count, int32_t width, Task task, void* context);
  // Ends and closes every thread, while no batch runs; the close status (0
  // when none ran).
  KOLO_RESULT Stop();

  int32_t ThreadCount() const { return thread_num_; }
  // Threads started over the pool's life: what a job's bands cost in
  // thread starts.
  int64_t ThreadsStarted() const { return started_; }

 private:
  // A batch lives on its caller's stack while it runs, linked in order.
  struct Batch {
    Task task;
    void* context;
    int32_t count;
    int32_t helper_limit;
    std::atomic<int32_t> next{0};  // the next index to take
    std::atomic<int32_t> done{0};  // tasks finished
    int32_t helpers = 0;           // pool threads inside it (monitor)
    bool caller_asleep = false;    // (monitor)
    Batch* later = nullptr;
  };
  static uint32_t ThreadMain(void* pool);
  void HelperLoop();
  // Takes and runs the batch's tasks until none is left.
  static void RunTasks(Batch* batch);
  // Inside the monitor: the oldest batch a helper may join, or null.
  Batch* Joinable() const;
  // Outside the monitor: spins until a batch is posted after `seen` (true)
  // or the spin's time is up (false).
  bool SpinForPost(uint64_t seen) const;

  THREAD_INFO threads_[kThreadMax];
  int32_t thread_num_ = 0;
  int64_t started_ = 0;

  platform::Monitor monitor_;
  platform::Monitor::Condition work_;  // a batch came, or the pool stops: the helpers wake
  platform::Monitor::Condition done_;  // a batch's helpers left: its caller wakes
  Batch* first_ = nullptr;             // the batches running, oldest first
  bool stop_ = false;
  int32_t asleep_ = 0;                 // helpers sleeping on work_
  std::atomic<uint64_t> posts_{0};     // batches posted and stops, for the spinning helpers
};
