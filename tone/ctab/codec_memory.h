// The table codec's memory, in the four steps its callers expect: allocate,
// lock (a usable pointer from a handle), unlock and free. Blocks never move,
// so locking hands the block back and unlocking does nothing; the steps stay
// so the codec's codes for a failing step keep their meaning.
#pragma once

#include <cstddef>
#include <cstdint>

// Null when memory runs out.
void* CodecAllocate(size_t size, bool zeroed);
// The block's data; null for a null handle.
void* CodecLock(void* handle);
// 0 on success.
int32_t CodecUnlock(void* handle);
// 0 on success (null included).
int32_t CodecFree(void* handle);

// Allocates and locks a block: 0 with *handle and *data set, or the codec's
// code of the step that failed (kCodecErrAlloc, kCodecErrLock).
int32_t CodecTake(size_t size, bool zeroed, void** handle, void** data);
// Unlocks and frees a block: 0, kCodecErrUnlock or kCodecErrFree.
int32_t CodecRelease(void* handle);
