#include "platform/lock.h"

#include <system_error>

namespace platform {

bool CriticalSection::Init() {
  if (live_) return true;
  new (storage_) std::mutex;
  live_ = true;
  return true;
}

void CriticalSection::Delete() {
  if (!live_) return;
  mutex()->~mutex();
  live_ = false;
}

bool CriticalSection::Enter() {
  if (!live_) return false;
  try {
    mutex()->lock();
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void CriticalSection::Leave() {
  if (live_) mutex()->unlock();
}

}  // namespace platform
