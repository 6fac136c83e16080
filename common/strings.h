// Bounded 8-bit string helpers.
#pragma once

#include <cstdarg>
#include <cstdint>

// Bounded copy and append; the result is always NUL-terminated when size > 0
// (a text that does not fit leaves dst empty, as the checked forms do).
char* StrCopy(char* dst, int32_t size, const char* src);
char* StrCat(char* dst, int32_t size, const char* src);
// Formatted print into dst; the count written, or -1 (dst empty) when the
// text does not fit.
int32_t Format(char* dst, int32_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int32_t FormatV(char* dst, int32_t size, const char* format, va_list args);
// 0 and the length when a NUL lies within max bytes; else -1 and length 0.
int32_t StrLength(const char* text, int32_t* length, int32_t max);
int32_t StrCompare(const char* a, const char* b);  // 0, -1 or 1, bytes unsigned
int32_t StrToInt(const char* text);                 // decimal, stops at the first non-digit

// Message buffers of the system hold 2048 characters, paths 260.
constexpr int32_t kMessageSize = 2048;
constexpr int32_t kPathSize = 260;
