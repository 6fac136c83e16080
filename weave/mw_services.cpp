#include "weave/mw_services.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/memory.h"
#include "weave/mw_resource_cache.h"

namespace {

constexpr uintptr_t kWordMask = sizeof(uint32_t) - 1;

uint32_t LoadWord(const uint8_t* p) {
  uint32_t w;
  std::memcpy(&w, p, sizeof(w));
  return w;
}

}  // namespace

void* MwSvcAlloc(int32_t size) { return MemAlloc(size); }

void* MwSvcRealloc(void* p, int32_t size) {
  return size > 0 ? std::realloc(p, static_cast<size_t>(size)) : nullptr;
}

int32_t MwSvcFree(void* p) { return MemFree(p); }

void* MwSvcMemCopy(void* dst, const void* src, int32_t n) {
  if (dst && src && n > 0) std::memcpy(dst, src, static_cast<size_t>(n));
  return dst;
}

void* MwSvcMemMove(void* dst, const void* src, int32_t n) {
  if (dst && src && n > 0) std::memmove(dst, src, static_cast<size_t>(n));
  return dst;
}

void MwSvcMemSet(void* p, int32_t fill, int32_t n) {
  if (p && n > 0) std::memset(p, fill & 0xFF, static_cast<size_t>(n));
}

// Bytes up to an aligned address, then aligned words, then bytes; a nonzero
// word is looked at byte by byte.
int32_t MwSvcCountLeadingZeroBytes(const void* data, int32_t n) {
  if (!data || n <= 0) return 0;
  const auto* p = static_cast<const uint8_t*>(data);
  int32_t i = 0;
  while (i < n && (reinterpret_cast<uintptr_t>(p + i) & kWordMask) != 0) {
    if (p[i] != 0) return i;
    ++i;
  }
  while (n - i >= 4 && LoadWord(p + i) == 0) i += 4;
  while (i < n && p[i] == 0) ++i;
  return i;
}

int32_t MwSvcCountTrailingZeroBytes(const void* data, int32_t n) {
  if (!data || n <= 0) return 0;
  const auto* p = static_cast<const uint8_t*>(data);
  int32_t end = n;  // p[end..n) is known to be zero
  while (end > 0 && (reinterpret_cast<uintptr_t>(p + end) & kWordMask) != 0) {
    if (p[end - 1] != 0) return n - end;
    --end;
  }
  while (end >= 4 && LoadWord(p + end - 4) == 0) end -= 4;
  while (end > 0 && p[end - 1] == 0) --end;
  return n - end;
}

int32_t MwSvcRasterOut(MW_RASTER_OUT* out, const uint8_t* bytes, int32_t length, int32_t /*flag*/) {
  if (!out || !out->rasterOut) return 0;
  return out->rasterOut(out->rasterOutParam, bytes, length);
}

void* MwSvcGetResource(void* cache, int32_t key, int32_t* size) {
  if (size) *size = 0;
  if (!cache) return nullptr;
  int32_t loaded = 0;
  void* data = static_cast<CMwResourceCache*>(cache)->Load(key, &loaded);
  if (size) *size = loaded;
  return data;
}

void MwSvcReleaseResource(void* cache, void* data) {
  if (cache) static_cast<CMwResourceCache*>(cache)->Release(data);
}

int32_t MwSvcDebugPrint(const char* format, ...) {
  char text[1025];
  va_list args;
  va_start(args, format);
  const int written = std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  if (written < 0 || written >= static_cast<int>(sizeof(text))) return -1;
  // stdout may carry the printer stream.
  return std::fprintf(stderr, "%s", text);
}

void MwFillServices(MW_SERVICES* services) {
  std::memset(services, 0, sizeof(*services));
  services->alloc = MwSvcAlloc;
  services->realloc = MwSvcRealloc;
  services->free = MwSvcFree;
  services->mem_copy = MwSvcMemCopy;
  services->mem_move = MwSvcMemMove;
  services->mem_set = MwSvcMemSet;
  services->count_leading_zero_bytes = MwSvcCountLeadingZeroBytes;
  services->count_trailing_zero_bytes = MwSvcCountTrailingZeroBytes;
  services->raster_out = MwSvcRasterOut;
  services->get_resource = MwSvcGetResource;
  services->release_resource = MwSvcReleaseResource;
  services->debug_print = MwSvcDebugPrint;
}

void MwRunTasks(const MW_SERVICES* services, int32_t count, MWIF_TASK_FUNC task, void* context) {
  if (services->run_tasks != nullptr && count > 1) {
    services->run_tasks(services->run_tasks_param, count, task, context);
    return;
  }
  for (int32_t i = 0; i < count; ++i) task(context, i);
}
