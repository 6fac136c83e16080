#include "platform/thread.h"

#include <atomic>
#include <chrono>
#include <new>
#include <system_error>
#include <thread>

namespace platform {

class Thread {
 public:
  std::thread worker;
  uint32_t result = 0;
};

namespace {
std::atomic<uint32_t> g_next_thread_id{1};
}

Thread* StartThread(ThreadRoutine routine, void* argument, uint32_t* id) {
  if (!routine) return nullptr;
  Thread* thread = new (std::nothrow) Thread;
  if (!thread) return nullptr;
  try {
    thread->worker = std::thread([thread, routine, argument] { thread->result = routine(argument); });
  } catch (...) {
    // The system refuses the thread, or the runtime's thread state cannot
    // be allocated: either way there is no thread.
    delete thread;
    return nullptr;
  }
  if (id) *id = g_next_thread_id.fetch_add(1);
  return thread;
}

bool JoinThread(Thread* thread) {
  if (!thread) return false;
  if (!thread->worker.joinable()) return true;
  try {
    thread->worker.join();
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

bool CloseThread(Thread* thread) {
  if (!thread) return false;
  bool joined = JoinThread(thread);
  delete thread;
  return joined;
}

uint32_t ThreadResult(const Thread* thread) { return thread ? thread->result : 0; }

void SleepMs(uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace platform
