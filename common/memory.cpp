#include "common/memory.h"

#include <cstdlib>
#include <cstring>
#include <new>

void* NewNoThrow(int32_t size) {
  if (size < 0) return nullptr;
  return ::operator new(static_cast<size_t>(size), std::nothrow);
}

void* MemAlloc(int32_t size) { return size > 0 ? std::malloc(static_cast<size_t>(size)) : nullptr; }

int32_t MemFree(void* p) {
  if (!p) return 0;
  std::free(p);
  return 1;
}

void* MemCopy(void* dst, const void* src, int32_t length) {
  if (!dst || !src || length <= 0) return nullptr;
  std::memmove(dst, src, static_cast<size_t>(length));
  return dst;
}

void* MemOr(void* dst, const void* src, int32_t length) {
  if (!dst || !src || length <= 0) return dst;
  auto* d = static_cast<uint8_t*>(dst);
  const auto* s = static_cast<const uint8_t*>(src);
  for (int32_t i = 0; i < length; ++i) d[i] |= s[i];
  return d + length;
}

int32_t MemCompare(const void* a, const void* b, int32_t length) {
  if (length <= 0) return 0;
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  int r = std::memcmp(a, b, static_cast<size_t>(length));
  return r == 0 ? 0 : (r < 0 ? -1 : 1);
}

void* MemZero(void* p, int32_t length) {
  if (!p || length <= 0) return nullptr;
  std::memset(p, 0, static_cast<size_t>(length));
  return p;
}

void MemFill(void* p, uint8_t value, int32_t length) {
  if (!p || length <= 0) return;
  std::memset(p, value, static_cast<size_t>(length));
}
