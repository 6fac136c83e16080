// Little-endian reads from any address, the bounds test every resource
// parser makes before it reads a field, and a parser's refusal.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tone/engine/base/qce_engine.h"

inline uint32_t ReadLe16(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8; }
inline uint32_t ReadLe32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline int32_t ReadSigned16(const uint8_t* p) { return static_cast<int16_t>(ReadLe16(p)); }

// True when [offset, offset + length) lies within size bytes; never wraps.
inline bool Fits(size_t size, size_t offset, size_t length) { return offset <= size && length <= size - offset; }

// A parser's refusal: records the code of the field (0: none) and answers false.
inline bool ParseFail(int32_t code) {
  if (code) QCE_SetError(code);
  return false;
}
