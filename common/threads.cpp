#include "common/threads.h"

KOLO_RESULT StartThread(THREAD_INFO* info) {
  if (!info || !info->start_routine) return KOLO_ERR_PARAM;
  info->handle = platform::StartThread(info->start_routine, info->argument, &info->thread_id);
  if (!info->handle) {
    info->thread_id = 0;
    return KOLO_ERR_INTERNAL;
  }
  return KOLO_OK;
}

KOLO_RESULT WaitThreads(THREAD_INFO* infos, int32_t count) {
  if (!infos || count < 1 || count > kMaxWaitThreads) return KOLO_ERR_PARAM;
  KOLO_RESULT status = KOLO_OK;
  for (int32_t i = 0; i < count; ++i)
    if (!platform::JoinThread(infos[i].handle)) status = KOLO_ERR_INTERNAL;
  return status;
}

KOLO_RESULT CloseThreadHandles(THREAD_INFO* infos, int32_t count) {
  if (!infos || count < 1 || count > kMaxWaitThreads) return KOLO_ERR_PARAM;
  for (int32_t i = 0; i < count; ++i) {
    if (!platform::CloseThread(infos[i].handle)) return KOLO_ERR_INTERNAL;
    infos[i].handle = nullptr;
  }
  return KOLO_OK;
}

int32_t InitLock(KOLO_LOCK* lock) { return (lock && lock->Init()) ? 1 : 0; }
void DeleteLock(KOLO_LOCK* lock) {
  if (lock) lock->Delete();
}
int32_t EnterLock(KOLO_LOCK* lock) {
  if (!lock) return 1;
  return lock->Enter() ? 1 : 0;
}
void LeaveLock(KOLO_LOCK* lock) {
  if (lock) lock->Leave();
}
void SleepMs(uint32_t milliseconds) { platform::SleepMs(milliseconds); }
