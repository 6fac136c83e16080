#include "common/strings.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
bool Fits(const char* dst, int32_t size) { return dst && size > 0; }
}  // namespace

char* StrCopy(char* dst, int32_t size, const char* src) {
  if (!Fits(dst, size)) return dst;
  if (!src) {
    dst[0] = '\0';
    return dst;
  }
  size_t n = strnlen(src, static_cast<size_t>(size));
  if (n >= static_cast<size_t>(size)) {
    dst[0] = '\0';
    return dst;
  }
  std::memcpy(dst, src, n + 1);
  return dst;
}

char* StrCat(char* dst, int32_t size, const char* src) {
  if (!Fits(dst, size) || !src) return dst;
  size_t have = strnlen(dst, static_cast<size_t>(size));
  if (have >= static_cast<size_t>(size)) {
    dst[0] = '\0';
    return dst;
  }
  size_t add = strnlen(src, static_cast<size_t>(size) - have);
  if (have + add >= static_cast<size_t>(size)) {
    dst[0] = '\0';
    return dst;
  }
  std::memcpy(dst + have, src, add);
  dst[have + add] = '\0';
  return dst;
}

int32_t FormatV(char* dst, int32_t size, const char* format, va_list args) {
  if (!Fits(dst, size) || !format) return -1;
  int n = std::vsnprintf(dst, static_cast<size_t>(size), format, args);
  if (n < 0 || n >= size) {
    dst[0] = '\0';
    return -1;
  }
  return n;
}

int32_t Format(char* dst, int32_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int32_t n = FormatV(dst, size, format, args);
  va_end(args);
  return n;
}

int32_t StrLength(const char* text, int32_t* length, int32_t max) {
  if (length) *length = 0;
  if (!text || max <= 0) return -1;
  const void* nul = std::memchr(text, '\0', static_cast<size_t>(max));
  if (!nul) return -1;
  if (length) *length = static_cast<int32_t>(static_cast<const char*>(nul) - text);
  return 0;
}

int32_t StrCompare(const char* a, const char* b) {
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  int r = std::strcmp(a, b);
  return r == 0 ? 0 : (r < 0 ? -1 : 1);
}

int32_t StrToInt(const char* text) {
  if (!text) return 0;
  // The C library's decimal conversion, saturated instead of undefined when
  // the digits overflow.
  long long value = std::strtoll(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int32_t>(value);
}
