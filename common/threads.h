// Thread and lock primitives of the job controller, the spool thread and the
// logger, over the platform layer.
#pragma once

#include <cstdint>

#include "common/status.h"
#include "platform/lock.h"
#include "platform/thread.h"

using KOLO_LOCK = platform::CriticalSection;
using ThreadStartRoutine = platform::ThreadRoutine;

constexpr int32_t kMaxWaitThreads = 16;

struct THREAD_INFO {
  platform::Thread* handle;
  ThreadStartRoutine start_routine;
  void* argument;
  uint32_t reserved;
  uint32_t thread_id;
};

KOLO_RESULT StartThread(THREAD_INFO* info);
KOLO_RESULT WaitThreads(THREAD_INFO* infos, int32_t count);
KOLO_RESULT CloseThreadHandles(THREAD_INFO* infos, int32_t count);

int32_t InitLock(KOLO_LOCK* lock);  // 1 on success
void DeleteLock(KOLO_LOCK* lock);
int32_t EnterLock(KOLO_LOCK* lock);  // a null lock does nothing
void LeaveLock(KOLO_LOCK* lock);
void SleepMs(uint32_t milliseconds);
