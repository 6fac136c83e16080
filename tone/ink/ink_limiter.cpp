/*
 * Init prepares per-ink curves and duty-weighted tables; Apply then only reads them. The weighted
 * tables decide whether a pixel exceeds the limit and by what ratio, while the reduction itself
 * runs on the unweighted curve densities. Until Init succeeds, Apply accepts no inks.
 */
#include "tone/ink/ink_limiter.h"

#include <new>

namespace {

constexpr int32_t kTableSize = 256;

}  // namespace

KOLO_RESULT CInkLimiter::Init(int32_t limit, const int32_t multi_duty[], const int32_t dg0[],
                              const int32_t dg255[], int32_t n) {
  if (multi_duty == nullptr || dg0 == nullptr || dg255 == nullptr || n < 1) return KOLO_ERR_PARAM;

  const size_t inks = static_cast<size_t>(n);
  std::unique_ptr<CInkCurve[]> curves(new (std::nothrow) CInkCurve[inks]);
  std::unique_ptr<uint32_t[]> tables(new (std::nothrow) uint32_t[inks * kTableSize]);
  if (!curves || !tables) return KOLO_ERR_MEMORY;

  for (size_t i = 0; i < inks; ++i) {
    KOLO_RESULT result = curves[i].Build(dg0[i], dg255[i], 4080);
    if (result != KOLO_OK) return result;
  }
  for (size_t j = 0; j < inks; ++j) {
    const uint32_t duty = static_cast<uint32_t>(multi_duty[j]);
    uint32_t* table = &tables[j * kTableSize];
    for (int32_t k = 0; k < kTableSize; ++k) {
      // Duty is in 1/1024 steps: 1024 keeps the density, 512 turns 4080 into 2040.
      table[k] = (static_cast<uint32_t>(curves[j].Forward(k)) * duty) >> 10;
    }
  }

  // Members change only after every curve is built, so a failed call keeps the previous setup.
  limit_ = limit;
  ink_num_ = n;
  curves_ = std::move(curves);
  tables_ = std::move(tables);
  return KOLO_OK;
}

KOLO_RESULT CInkLimiter::Apply(int32_t n, const void* /*channel_ids*/, const int32_t in[], int32_t out[],
                               int32_t* changed) const {
  if (in == nullptr || out == nullptr || n > ink_num_) return KOLO_ERR_PARAM;
  if (changed != nullptr) *changed = 0;

  if (limit_ < 0) {
    for (int32_t i = 0; i < n; ++i) out[i] = in[i];
    return KOLO_OK;
  }

  // 64-bit so that no stored limit can overflow the scale.
  const int64_t limit = static_cast<int64_t>(limit_) * 4080 / 100;
  uint32_t sum = 0;
  for (int32_t i = 0; i < n; ++i) sum += tables_[i * kTableSize + (in[i] & 255)];
  if (static_cast<int64_t>(sum) <= limit) {
    for (int32_t i = 0; i < n; ++i) out[i] = in[i];
    return KOLO_OK;
  }

  // The sum exceeds a limit of at least 0 here, so it cannot be zero. Limit 250 gives 10200; a sum
  // of 12240 gives ratio 8333, taking density 4080 to 3399.
  const uint64_t ratio = static_cast<uint64_t>(limit) * 10000 / sum;
  for (int32_t i = 0; i < n; ++i) {
    const CInkCurve& curve = curves_[i];
    const uint64_t density = static_cast<uint64_t>(static_cast<int64_t>(curve.Forward(in[i]))) * ratio / 10000;
    const int32_t index = density > CInkCurve::kInverseSize - 1 ? CInkCurve::kInverseSize - 1
                                                                 : static_cast<int32_t>(density);
    // The mask drops the density's high bits that InverseKeepHigh retains, leaving the ink value.
    out[i] = curve.InverseKeepHigh(index) & 255;
  }
  if (changed != nullptr) *changed = 1;
  return KOLO_OK;
}
