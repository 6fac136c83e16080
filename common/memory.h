// Memory helpers that tolerate null pointers and non-positive lengths.
#pragma once

#include <cstdint>

// Allocation that yields null instead of raising when memory is short.
void* NewNoThrow(int32_t size);
void* MemAlloc(int32_t size);                      // null unless size > 0
int32_t MemFree(void* p);                          // 1, or 0 for null
void* MemCopy(void* dst, const void* src, int32_t length);  // dst, or null when nothing copied
void* MemOr(void* dst, const void* src, int32_t length);    // position after the last byte changed
int32_t MemCompare(const void* a, const void* b, int32_t length);  // 0, -1 or 1
void* MemZero(void* p, int32_t length);            // p, or null when nothing done
void MemFill(void* p, uint8_t value, int32_t length);
