// The engine's memory pool. Every engine object of a job is a block of the
// job's pool; the blocks come from the host's allocate-zeroed service and go
// back through its free service. Destroying the pool frees every block still
// in it, so engine code frees single objects only where it replaces them.
#pragma once

#include <cstdint>

#include "tone/engine/base/qce_engine.h"

// Header ahead of every user area: the chain link, the user pointer, the
// requested size and a spare word. Aligned so that user areas keep the
// allocator's 16-byte alignment.
struct alignas(16) QCE_POOL_BLOCK {
  QCE_POOL_BLOCK* next;
  void* user;
  int32_t size;
  int32_t spare;
};

// The pool record: the chain in allocation order (newest last) and the two
// services it allocates and frees through.
struct QCE_POOL {
  QCE_POOL_BLOCK* first;
  QCE_ALLOC_FUNC allocate;
  QCE_FREE_FUNC free;
};

constexpr int32_t kPoolErrNull = 3101;     // null pool
constexpr int32_t kPoolErrUnknown = 3102;  // no block of the pool has that pointer

// Null when either service is null or the record cannot be allocated.
QCE_POOL* Pool_Create(QCE_ALLOC_FUNC allocate, QCE_FREE_FUNC free);
// Frees every block and then the record: 0, or 3101 for null.
int32_t Pool_Destroy(QCE_POOL* pool);
// A new zeroed block of size bytes at the end of the chain; null for a null
// pool, a negative or too large size, or when the host has no memory.
void* Pool_Alloc(QCE_POOL* pool, int32_t size);
// Typed form for engine records.
template <typename T>
T* Pool_New(QCE_POOL* pool) {
  return static_cast<T*>(Pool_Alloc(pool, static_cast<int32_t>(sizeof(T))));
}
// 0 after freeing the block (0 and nothing for a null pointer), 3101 for a
// null pool, 3102 for a pointer the pool does not hold.
int32_t Pool_Free(QCE_POOL* pool, void* user);
// The requested size of the block; 0 for null arguments or an unknown pointer.
int32_t Pool_GetSize(const QCE_POOL* pool, const void* user);

// A one-pointer callback that does nothing and answers 0.
int32_t ReturnZero(void* any);
