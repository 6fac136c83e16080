// Threads that run a C routine with one argument, waited for without
// time-out, the sleep call and the busy-wait hint.
#pragma once

#include <cstdint>

namespace platform {

using ThreadRoutine = uint32_t (*)(void* argument);

class Thread;

// Starts routine(argument) at once. Returns null when the thread cannot be
// created; otherwise *id receives a 32-bit number unique within the process.
Thread* StartThread(ThreadRoutine routine, void* argument, uint32_t* id);
// Blocks until the thread has ended; false when it cannot be waited for.
bool JoinThread(Thread* thread);
// Releases the thread object, waiting for the thread first when it still
// runs. False for a null thread.
bool CloseThread(Thread* thread);
// The routine's result after JoinThread.
uint32_t ThreadResult(const Thread* thread);

void SleepMs(uint32_t milliseconds);

// A hint inside a busy-wait loop that the thread only waits: lets a sibling
// hardware thread run and saves power while it spins.
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  __asm__ __volatile__("yield");
#endif
}

}  // namespace platform
