// The output thread: writes one halftoned band out (weave, commands, the
// writer) while the host's thread halftones the next. The host's thread
// posts one piece of work at a time and waits for it before it posts the
// next or uses the output stage itself, so bands leave in order and the
// stage is never used by two threads at once. Started at the first band
// written beside the next, ended with the job.
#pragma once

#include <cstdint>

#include "common/status.h"
#include "common/threads.h"
#include "platform/monitor.h"

class BandOutputThread {
 public:
  using Work = KOLO_RESULT (*)(void* context);

  BandOutputThread() = default;
  ~BandOutputThread();
  BandOutputThread(const BandOutputThread&) = delete;
  BandOutputThread& operator=(const BandOutputThread&) = delete;

  // Starts the thread unless it runs; the start status.
  KOLO_RESULT Start();
  // Hands the running thread work(context); nothing else may be posted.
  void Post(Work work, void* context);
  // Waits until the posted work is done; its result (0 when none).
  KOLO_RESULT Wait();
  // Ends the thread (after its work); the close status.
  KOLO_RESULT Stop();

  bool Running() const { return running_; }
  int64_t ThreadsStarted() const { return started_; }

 private:
  static uint32_t ThreadMain(void* self);
  void Loop();

  THREAD_INFO thread_ = {};
  bool running_ = false;
  int64_t started_ = 0;

  platform::Monitor monitor_;
  Work work_ = nullptr;
  void* context_ = nullptr;
  bool posted_ = false;  // work waits or runs
  KOLO_RESULT result_ = KOLO_OK;
  bool stop_ = false;
};
