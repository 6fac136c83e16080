#include "platform/monitor.h"

namespace platform {

void Monitor::Wait() {
  // The caller holds the mutex: the lock object only borrows it.
  std::unique_lock<std::mutex> lock(mutex_, std::adopt_lock);
  condition_.wait(lock);
  lock.release();
}

}  // namespace platform
