// A lock with a condition to wait for: a thread that finds what it waits
// for missing sleeps under the lock until another thread changes it and
// wakes the sleepers.
#pragma once

#include <condition_variable>
#include <mutex>

namespace platform {

class Monitor {
 public:
  Monitor() = default;
  Monitor(const Monitor&) = delete;
  Monitor& operator=(const Monitor&) = delete;

  void Enter() { mutex_.lock(); }
  void Leave() { mutex_.unlock(); }
  // Inside only: leaves, sleeps until woken (or spuriously), enters again.
  // Callers test their condition again after it returns.
  void Wait();
  // Wakes every thread sleeping in Wait.
  void WakeAll() { condition_.notify_all(); }

 private:
  std::mutex mutex_;
  std::condition_variable condition_;
};

// Inside the monitor for the holder's scope.
class MonitorGuard {
 public:
  explicit MonitorGuard(Monitor* monitor) : monitor_(monitor) { monitor_->Enter(); }
  ~MonitorGuard() { monitor_->Leave(); }
  MonitorGuard(const MonitorGuard&) = delete;
  MonitorGuard& operator=(const MonitorGuard&) = delete;

 private:
  Monitor* monitor_;
};

}  // namespace platform
