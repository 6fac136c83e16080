/*
 * Chains host-allocated blocks in a singly linked list, each with its header directly ahead of the
 * area the caller uses. Freeing and size queries search the chain for the exact user pointer, so
 * their cost grows with the number of live blocks and an unknown pointer is never dereferenced.
 * Nothing here locks the chain, so calls on one pool must not overlap.
 */
#include "tone/engine/base/engine_pool.h"

#include <cstddef>

namespace {

constexpr int32_t kHeaderSize = static_cast<int32_t>(sizeof(QCE_POOL_BLOCK));

}  // namespace

QCE_POOL* Pool_Create(QCE_ALLOC_FUNC allocate, QCE_FREE_FUNC free) {
  if (!allocate || !free) return nullptr;
  // The record itself is not a block of the pool.
  auto* pool = static_cast<QCE_POOL*>(allocate(static_cast<int32_t>(sizeof(QCE_POOL)), 1));
  if (!pool) return nullptr;
  pool->first = nullptr;
  pool->allocate = allocate;
  pool->free = free;
  return pool;
}

int32_t Pool_Destroy(QCE_POOL* pool) {
  if (!pool) return kPoolErrNull;
  QCE_POOL_BLOCK* block = pool->first;
  while (block) {
    // The link lives inside the block, so it has to be read before the block is freed.
    QCE_POOL_BLOCK* next = block->next;
    pool->free(block);
    block = next;
  }
  QCE_FREE_FUNC free = pool->free;
  free(pool);
  return 0;
}

void* Pool_Alloc(QCE_POOL* pool, int32_t size) {
  // The upper limit keeps size + kHeaderSize from overflowing int32_t; size 0 is allowed and still
  // yields a distinct block.
  if (!pool || size < 0 || size > INT32_MAX - kHeaderSize) return nullptr;
  auto* block = static_cast<QCE_POOL_BLOCK*>(pool->allocate(size + kHeaderSize, 1));
  if (!block) return nullptr;
  block->next = nullptr;
  block->user = block + 1;
  block->size = size;
  block->spare = 0;
  QCE_POOL_BLOCK** link = &pool->first;
  while (*link) link = &(*link)->next;
  *link = block;
  return block->user;
}

int32_t Pool_Free(QCE_POOL* pool, void* user) {
  if (!pool) return kPoolErrNull;
  if (!user) return 0;
  for (QCE_POOL_BLOCK** link = &pool->first; *link; link = &(*link)->next) {
    QCE_POOL_BLOCK* block = *link;
    if (block->user == user) {
      *link = block->next;
      pool->free(block);
      return 0;
    }
  }
  return kPoolErrUnknown;
}

int32_t Pool_GetSize(const QCE_POOL* pool, const void* user) {
  if (!pool || !user) return 0;
  for (const QCE_POOL_BLOCK* block = pool->first; block; block = block->next)
    if (block->user == user) return block->size;
  return 0;
}

int32_t ReturnZero(void* /*any*/) { return 0; }
