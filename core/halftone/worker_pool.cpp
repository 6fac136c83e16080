#include "core/halftone/worker_pool.h"

#include <algorithm>
#include <chrono>

#include "platform/thread.h"

namespace {

// How long a thread out of work spins before it sleeps: longer than the
// gap between two bands' batches on the host's thread and than a band's
// slowest share usually outlasts the others, short beside a band.
constexpr std::chrono::microseconds kHelperSpin{200};
constexpr std::chrono::microseconds kCallerSpin{1000};

template <typename Ready>
bool SpinUntil(std::chrono::microseconds limit, Ready ready) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (ready()) return true;
      platform::CpuRelax();
    }
    if (std::chrono::steady_clock::now() >= end) return ready();
  }
}

}  // namespace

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
    posts_.fetch_add(1, std::memory_order_release);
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
  Batch batch;
  batch.task = task;
  batch.context = context;
  batch.count = count;
  {
    platform::MonitorGuard guard(&monitor_);
    batch.helper_limit = std::clamp(std::min(width, count) - 1, 0, thread_num_);
    Batch** end = &first_;
    while (*end != nullptr) end = &(*end)->later;
    *end = &batch;
    if (batch.helper_limit > 0) {
      posts_.fetch_add(1, std::memory_order_release);
      // As many sleepers as may take part; the spinning helpers see the
      // post by themselves.
      for (int32_t i = std::min(batch.helper_limit, asleep_); i > 0; --i) work_.WakeOne();
    }
  }
  RunTasks(&batch);
  // The helpers' last tasks: a short spin, for they usually end about now.
  SpinUntil(kCallerSpin, [&] { return batch.done.load(std::memory_order_acquire) == count; });
  platform::MonitorGuard guard(&monitor_);
  while (batch.done.load(std::memory_order_acquire) < count || batch.helpers > 0) {
    batch.caller_asleep = true;
    monitor_.Wait(done_);
  }
  for (Batch** at = &first_; *at != nullptr; at = &(*at)->later)
    if (*at == &batch) {
      *at = batch.later;
      break;
    }
}

void WorkerPool::RunTasks(Batch* batch) {
  for (;;) {
    const int32_t index = batch->next.fetch_add(1, std::memory_order_relaxed);
    if (index >= batch->count) return;
    batch->task(batch->context, index);
    // Release: what the task wrote is seen by whoever sees it done.
    batch->done.fetch_add(1, std::memory_order_release);
  }
}

WorkerPool::Batch* WorkerPool::Joinable() const {
  Batch* batch = first_;
  while (batch != nullptr && (batch->next.load(std::memory_order_relaxed) >= batch->count ||
                              batch->helpers >= batch->helper_limit))
    batch = batch->later;
  return batch;
}

bool WorkerPool::SpinForPost(uint64_t seen) const {
  return SpinUntil(kHelperSpin, [&] { return posts_.load(std::memory_order_acquire) != seen; });
}

uint32_t WorkerPool::ThreadMain(void* pool) {
  static_cast<WorkerPool*>(pool)->HelperLoop();
  return 0;
}

void WorkerPool::HelperLoop() {
  monitor_.Enter();
  for (;;) {
    if (Batch* batch = Joinable()) {
      ++batch->helpers;
      monitor_.Leave();
      RunTasks(batch);
      monitor_.Enter();
      // Its caller leaves only once no helper is inside.
      if (--batch->helpers == 0 && batch->caller_asleep) done_.WakeAll();
      continue;
    }
    if (stop_) break;
    const uint64_t seen = posts_.load(std::memory_order_acquire);
    monitor_.Leave();
    const bool posted = SpinForPost(seen);
    monitor_.Enter();
    if (posted) continue;
    ++asleep_;
    while (posts_.load(std::memory_order_acquire) == seen) monitor_.Wait(work_);
    --asleep_;
  }
  monitor_.Leave();
}
