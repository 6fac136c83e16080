// What the files of the band work share: the spool type of the ink-amount
// planes and the checked arithmetic on sizes from kolotone and the host.
#pragma once

#include <cstdint>
#include <limits>

namespace band_work {

constexpr int32_t kSpoolInkAmount = 2;  // spool type of the ink-amount planes
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

inline bool FitsInt32(int64_t v) { return v >= std::numeric_limits<int32_t>::min() && v <= kInt32Max; }

inline int64_t CeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

// [offset, offset + length) lies inside a block of `size` bytes.
inline bool Inside(int64_t offset, int64_t length, int64_t size) {
  return offset >= 0 && length >= 0 && offset <= size && length <= size - offset;
}

}  // namespace band_work
