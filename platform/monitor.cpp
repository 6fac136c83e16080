#include "platform/monitor.h"

namespace platform {

void Monitor::Wait(Condition& condition) {
  // The caller holds the mutex: the lock object only borrows it.
  std::unique_lock<std::mutex> lock(mutex_, std::adopt_lock);
  condition.condition_.wait(lock);
  lock.release();
}

}  // namespace platform
