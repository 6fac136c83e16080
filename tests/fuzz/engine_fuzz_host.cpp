/*
 * Supplies the engine with its memory and text services from the C library, through one shared
 * table that the fuzz targets pass to pools and parsers.
 */
#include "tests/fuzz/engine_fuzz_host.h"

#include <cstdlib>
#include <cstring>

#include "common/strings.h"

namespace {

// Negative counts fail and zeros become one, so a request for nothing still asks calloc for a real
// block, which arrives zeroed.
void* Allocate(int32_t count, int32_t size) {
  if (count < 0 || size < 0) return nullptr;
  return std::calloc(count ? static_cast<size_t>(count) : 1, size ? static_cast<size_t>(size) : 1);
}
void Free(void* p) { std::free(p); }
void* Copy(void* d, const void* s, int32_t n) { return std::memcpy(d, s, static_cast<size_t>(n)); }
void* Fill(void* b, int32_t v, int32_t n) { return std::memset(b, v, static_cast<size_t>(n)); }
int32_t CompareMemory(const void* a, const void* b, int32_t n) { return std::memcmp(a, b, static_cast<size_t>(n)); }
char* CopyText(char* d, const char* s) { return std::strcpy(d, s); }
int32_t CompareTexts(const char* a, const char* b) { return std::strcmp(a, b); }
int32_t CompareN(const char* a, const char* b, int32_t n) { return std::strncmp(a, b, static_cast<size_t>(n)); }
int32_t Length(const char* t) { return static_cast<int32_t>(std::strlen(t)); }

}  // namespace

const QCE_SERVICES& FuzzServices() {
  // The entries are matched by position, so their order must follow the fields of QCE_SERVICES.
  // Three slots stay null.
  static const QCE_SERVICES services = {Allocate, Free,         nullptr,      nullptr,  nullptr,
                                        Copy,     Fill,         CompareMemory, CopyText, CompareTexts,
                                        CompareN, Length,       StrToInt};
  return services;
}
