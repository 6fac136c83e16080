// Movable global memory blocks: allocate, lock, unlock, free and find a block
// from a pointer into it. Blocks never move here; the lock count is kept so
// the calls behave as a caller of such blocks expects.
#pragma once

#include <cstddef>

namespace platform {

using GlobalHandle = void*;

// A block of size bytes (not zero-filled), or null.
GlobalHandle GlobalAllocBlock(size_t size);
// The block's data, counting one more lock; null for a null handle.
void* GlobalLockBlock(GlobalHandle handle);
// Counts one lock less; true while the block stays locked.
bool GlobalUnlockBlock(GlobalHandle handle);
// Frees the block; returns null on success, the handle itself on failure.
GlobalHandle GlobalFreeBlock(GlobalHandle handle);
// The handle of the block whose data starts at pointer, or null.
GlobalHandle GlobalHandleOf(const void* pointer);
// Size the block was allocated with; 0 for a null handle.
size_t GlobalBlockSize(GlobalHandle handle);

}  // namespace platform
