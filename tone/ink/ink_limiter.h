// Total-ink limit of one pixel: when the summed density of a pixel's inks
// exceeds the limit, every ink's density is scaled down by one common ratio
// and turned back into an ink value.
#pragma once

#include <cstdint>
#include <memory>

#include "common/status.h"
#include "tone/ink/ink_curve.h"

class CInkLimiter {
 public:
  // No limit, no inks.
  CInkLimiter() = default;

  // Builds one density curve (0-4080 scale) and one duty-scaled density table
  // per ink. limit is in percent of one full ink; below 0 means no limit.
  // 0x0A000000 for a null array or n below 1, 0x09000000 when the tables
  // cannot be allocated; the limiter is then unchanged.
  KOLO_RESULT Init(int32_t limit, const int32_t multi_duty[], const int32_t dg0[], const int32_t dg255[],
                   int32_t n);

  // Limits one pixel of n inks from in into out; changed (may be null) tells
  // whether any value moved. channel_ids is not read. n may be below the ink
  // count of Init, never above it (0x0A000000, like a null in or out; changed
  // and out are then untouched). Input values index the tables by their low
  // byte.
  KOLO_RESULT Apply(int32_t n, const void* channel_ids, const int32_t in[], int32_t out[],
                    int32_t* changed) const;

  int32_t GetLimit() const { return limit_; }
  int32_t InkNum() const { return ink_num_; }

 private:
  int32_t limit_ = -1;
  int32_t ink_num_ = 0;
  std::unique_ptr<CInkCurve[]> curves_;
  std::unique_ptr<uint32_t[]> tables_;  // 256 entries per ink
};
