// The halftone workers' threads: started when a band (or a page's instance
// set-up) first needs them and kept for the job, so a band costs no thread
// start. A batch of tasks runs on the calling thread and on as many pool
// threads as the batch allows; the call returns when every task is done.
// Batches of two callers may run at once (the host's thread halftoning a
// band, the output thread coding the band before): a pool thread takes
// tasks of the oldest batch that has some left. Which thread runs a task
// never shows in a result: each task owns what it writes.
#pragma once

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
    int32_t next;          // the next index to take
    int32_t done;
    int32_t helpers;       // pool threads taking its tasks now
    int32_t helper_limit;
    Batch* later;
  };
  static uint32_t ThreadMain(void* pool);
  void HelperLoop();
  // Inside the monitor: takes and runs the batch's tasks until none is left.
  void RunTasks(Batch* batch);

  THREAD_INFO threads_[kThreadMax];
  int32_t thread_num_ = 0;
  int64_t started_ = 0;

  platform::Monitor monitor_;
  platform::Monitor::Condition work_;  // a batch came, or the pool stops: the helpers wake
  platform::Monitor::Condition done_;  // a batch's tasks are done: its caller wakes
  Batch* first_ = nullptr;  // the batches running, oldest first
  bool stop_ = false;
};
