// A lock with conditions to wait for: a thread that finds what it waits for
// missing sleeps under the lock until another thread changes it and wakes
// the sleepers of that condition.
#pragma once

#include <condition_variable>
#include <mutex>

namespace platform {

class Monitor {
 public:
  // One thing threads wait for under the monitor; threads waiting for
  // another condition of the monitor sleep on.
  class Condition {
   public:
    void WakeAll() { condition_.notify_all(); }
    void WakeOne() { condition_.notify_one(); }

   private:
    friend class Monitor;
    std::condition_variable condition_;
  };

  Monitor() = default;
  Monitor(const Monitor&) = delete;
  Monitor& operator=(const Monitor&) = delete;

  void Enter() { mutex_.lock(); }
  void Leave() { mutex_.unlock(); }
  // Inside only: leaves, sleeps until the condition is woken (or
  // spuriously), enters again. Callers test what they wait for again after
  // it returns.
  void Wait(Condition& condition);
  // The monitor's own condition, for a monitor that needs one.
  void Wait() { Wait(condition_); }
  void WakeAll() { condition_.WakeAll(); }

 private:
  std::mutex mutex_;
  Condition condition_;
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
