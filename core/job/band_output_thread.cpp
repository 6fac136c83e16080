/*
 * Runs one posted call at a time on a second thread and hands its status back through fields
 * guarded by one monitor. posted_ stays true from Post until the call has returned, and Wait and
 * Stop both sleep on it. Start must have succeeded before Post, because nothing else clears
 * posted_ and Wait would not return.
 */
#include "core/job/band_output_thread.h"

BandOutputThread::~BandOutputThread() { Stop(); }

KOLO_RESULT BandOutputThread::Start() {
  if (running_) return KOLO_OK;
  {
    platform::MonitorGuard guard(&monitor_);
    stop_ = false;
    posted_ = false;
  }
  thread_ = THREAD_INFO{};
  thread_.start_routine = &BandOutputThread::ThreadMain;
  thread_.argument = this;
  const KOLO_RESULT r = StartThread(&thread_);
  if (r != KOLO_OK) return r;
  running_ = true;
  ++started_;
  return KOLO_OK;
}

void BandOutputThread::Post(Work work, void* context) {
  platform::MonitorGuard guard(&monitor_);
  work_ = work;
  context_ = context;
  result_ = KOLO_OK;
  posted_ = true;
  monitor_.WakeAll();
}

KOLO_RESULT BandOutputThread::Wait() {
  platform::MonitorGuard guard(&monitor_);
  while (posted_) monitor_.Wait();
  return result_;
}

KOLO_RESULT BandOutputThread::Stop() {
  if (!running_) return KOLO_OK;
  {
    platform::MonitorGuard guard(&monitor_);
    while (posted_) monitor_.Wait();
    stop_ = true;
    monitor_.WakeAll();
  }
  KOLO_RESULT r = WaitThreads(&thread_, 1);
  const KOLO_RESULT closed = CloseThreadHandles(&thread_, 1);
  if (r == KOLO_OK) r = closed;
  running_ = false;
  return r;
}

uint32_t BandOutputThread::ThreadMain(void* self) {
  static_cast<BandOutputThread*>(self)->Loop();
  return 0;
}

void BandOutputThread::Loop() {
  platform::MonitorGuard guard(&monitor_);
  for (;;) {
    while (!posted_ && !stop_) monitor_.Wait();
    if (posted_) {
      const Work work = work_;
      void* const context = context_;
      // Left while the work runs, so that Wait and Stop can enter and sleep. The function and its
      // context were copied before.
      monitor_.Leave();
      const KOLO_RESULT r = work(context);
      monitor_.Enter();
      result_ = r;
      posted_ = false;
      monitor_.WakeAll();
      continue;
    }
    return;  // stop asked, nothing posted
  }
}
