// The density curve of one ink: ink value (0 to 255) to density and back,
// from the ink's double-gamma pair. Used by the total-ink limiter and by the
// colour-table adjustment.
#pragma once

#include <cstdint>

#include "common/status.h"

class CInkCurve {
 public:
  static constexpr int32_t kForwardSize = 4080;
  static constexpr int32_t kInverseSize = 4081;
  static constexpr int32_t kSampleCount = 257;

  // Not valid, every table entry 0. Copying copies the whole curve.
  CInkCurve();

  // Fills both tables from the double-gamma pair (a, b), in percent; 100 and
  // 100 give a straight line. c = 255 puts densities on the scale 0-255, any
  // other c on 0-4080. Returns 0.
  KOLO_RESULT Build(int32_t a, int32_t b, int32_t c);
  void Reset() { valid_ = 0; }
  bool IsValid() const { return valid_ != 0; }

  int32_t Forward(int32_t v) const { return forward_[v & 255]; }
  int32_t ForwardLowByte(int32_t v) const { return forward_[v & 255] & 255; }
  int32_t InverseLowByte(int32_t v) const { return inverse_[v & 255] & 255; }
  // v's high bits with the low byte of the inverse entry for density v. A
  // density beyond the table reads its last entry.
  int32_t InverseKeepHigh(int32_t v) const {
    int32_t index = v < 0 ? 0 : (v >= kInverseSize ? kInverseSize - 1 : v);
    return (v & ~255) | (inverse_[index] & 255);
  }

 private:
  void SetModel(int32_t a, int32_t b);
  double ForwardModel(double x) const;
  int32_t InverseModel(double y) const;

  int32_t valid_;
  int32_t forward_[kForwardSize];  // entries 0-255 used
  int32_t inverse_[kInverseSize];  // entries 0 to 255 x scale used
  double a_;
  double b_;
  double samples_[kSampleCount];   // ink value for the densities 0 to 256
};
