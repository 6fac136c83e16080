#include "tone/ink/ink_curve.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Truncation toward zero that stays defined for every double: NaN gives 0,
// values beyond the 32-bit range saturate. Only degenerate double-gamma pairs
// (zero or negative denominators) ever reach those cases.
int32_t TruncToInt32(double v) {
  if (std::isnan(v)) return 0;
  if (v <= -2147483648.0) return INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(v);
}

}  // namespace

CInkCurve::CInkCurve() : valid_(0), a_(0.0), b_(0.0) {
  std::memset(forward_, 0, sizeof(forward_));
  std::memset(inverse_, 0, sizeof(inverse_));
  std::memset(samples_, 0, sizeof(samples_));
}

void CInkCurve::SetModel(int32_t a, int32_t b) {
  a_ = a;
  b_ = b;

  // The inverse is sampled on the integer form of the forward denominator.
  // 64-bit, so no double-gamma pair can overflow it.
  int64_t denominator[kSampleCount];
  const int64_t diff = static_cast<int64_t>(a) - b;
  for (int32_t k = 0; k < kSampleCount; ++k) {
    const int64_t run = 255 - k;
    denominator[k] = ((diff * run * run + 1) / 255 + 255 * static_cast<int64_t>(b)) / 100;
  }

  // Walk the forward curve upward and interpolate the ink value at each
  // integer density between the two ink values that bracket it.
  samples_[0] = 0.0;
  int32_t i = 0;
  double e = 0.0;
  double e_prev = 0.0;
  for (int32_t y = 1; y < kSampleCount; ++y) {
    while (y > e && i < 255) {
      e_prev = e;
      ++i;
      e = static_cast<double>(i * 255) / static_cast<double>(denominator[i]);
    }
    samples_[y] = i == 255 ? 255.0 : ((e - y) * (i - 1) + (y - e_prev) * i) / (e - e_prev);
  }
}

double CInkCurve::ForwardModel(double x) const {
  if (a_ == b_) return x;
  const double run = 255.0 - x;
  return 6502500.0 * x / (run * run * (a_ - b_) + 65025.0 * b_ + 1.0);
}

int32_t CInkCurve::InverseModel(double y) const {
  y = std::min(255.0, std::max(0.0, y));
  const double y4 = std::trunc(y * 10000.0) / 10000.0;
  const int32_t i0 = static_cast<int32_t>(y4);
  const int32_t i1 = static_cast<int32_t>(y4 + 1.0);
  return TruncToInt32((i1 - y4) * samples_[i0] + (y4 - i0) * samples_[i1] + 0.5);
}

KOLO_RESULT CInkCurve::Build(int32_t a, int32_t b, int32_t c) {
  const int32_t scale = c == 255 ? 1 : 16;
  std::memset(forward_, 0, sizeof(forward_));
  std::memset(inverse_, 0, sizeof(inverse_));
  SetModel(a, b);
  for (int32_t i = 0; i < 256; ++i) {
    forward_[i] = TruncToInt32(std::min(255.0 * scale, scale * ForwardModel(i) + 0.5));
  }
  for (int32_t j = 0; j <= 255 * scale; ++j) {
    inverse_[j] = std::min(255, InverseModel(static_cast<double>(j) / scale));
  }
  valid_ = 1;
  return KOLO_OK;
}
