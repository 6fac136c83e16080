#include "core/halftone/worker_pool.h"

#include <algorithm>

WorkerPool::WorkerPool() {
  for (THREAD_INFO& info : threads_) info = THREAD_INFO{};
}

WorkerPool::~WorkerPool() { Stop(); }

KOLO_RESULT WorkerPool::Reserve(int32_t threads) {
  threads = std::min(threads, kThreadMax);
  while (thread_num_ < threads) {
    THREAD_INFO& info = threads_[thread_num_];
    info = THREAD_INFO{};
    info.start_routine = &WorkerPool::ThreadMain;
    info.argument = this;
    const KOLO_RESULT r = StartThread(&info);
    if (r != KOLO_OK) return r;
    platform::MonitorGuard guard(&monitor_);
    ++thread_num_;
    ++started_;
  }
  return KOLO_OK;
}

KOLO_RESULT WorkerPool::Stop() {
  if (thread_num_ == 0) return KOLO_OK;
  {
    platform::MonitorGuard guard(&monitor_);
    stop_ = true;
    work_.WakeAll();
  }
  KOLO_RESULT r = WaitThreads(threads_, thread_num_);
  const KOLO_RESULT closed = CloseThreadHandles(threads_, thread_num_);
  if (r == KOLO_OK) r = closed;
  platform::MonitorGuard guard(&monitor_);
  thread_num_ = 0;
  stop_ = false;
  return r;
}

void WorkerPool::Run(int32_t count, int32_t width, Task task, void* context) {
  if (count < 1 || task == nullptr) return;
  platform::MonitorGuard guard(&monitor_);
  Batch batch{task, context, count, 0, 0, 0, std::clamp(std::min(width, count) - 1, 0, thread_num_), nullptr};
  Batch** end = &first_;
  while (*end != nullptr) end = &(*end)->later;
  *end = &batch;
  // As many helpers as may take part; the others sleep on.
  for (int32_t i = 0; i < batch.helper_limit; ++i) work_.WakeOne();
  RunTasks(&batch);
  while (batch.done < batch.count || batch.helpers > 0) monitor_.Wait(done_);
  for (Batch** at = &first_; *at != nullptr; at = &(*at)->later)
    if (*at == &batch) {
      *at = batch.later;
      break;
    }
}

void WorkerPool::RunTasks(Batch* batch) {
  // Indices are taken under the monitor, one at a time.
  while (batch->next < batch->count) {
    const int32_t index = batch->next++;
    monitor_.Leave();
    batch->task(batch->context, index);
    monitor_.Enter();
    if (++batch->done == batch->count) done_.WakeAll();
  }
}

uint32_t WorkerPool::ThreadMain(void* pool) {
  static_cast<WorkerPool*>(pool)->HelperLoop();
  return 0;
}

void WorkerPool::HelperLoop() {
  platform::MonitorGuard guard(&monitor_);
  for (;;) {
    Batch* batch = first_;
    while (batch != nullptr && (batch->next >= batch->count || batch->helpers >= batch->helper_limit))
      batch = batch->later;
    if (batch != nullptr) {
      ++batch->helpers;
      RunTasks(batch);
      // Its caller leaves only once no helper is inside.
      if (--batch->helpers == 0) done_.WakeAll();
      continue;
    }
    if (stop_) return;
    monitor_.Wait(work_);
  }
}
