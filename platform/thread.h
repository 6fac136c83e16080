// Threads that run a C routine with one argument, waited for without
// time-out, and the sleep call.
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

}  // namespace platform
