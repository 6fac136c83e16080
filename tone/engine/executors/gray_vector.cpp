/*
 * Turns interleaved pixels into gray a whole vector at a time. The body between the namespace
 * macros is built per instruction set; the part under HWY_ONCE exports it and checks the pixel
 * size before dispatching. The returned count tells the caller where its own loop must take over.
 */
#include "tone/engine/executors/gray_vector.h"

#define HWY_TARGET_INCLUDE "tone/engine/executors/gray_vector.cpp"
#include "common/vector_targets.h"

HWY_BEFORE_NAMESPACE();
namespace gray_vector {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR
int32_t GrayVector(const uint8_t*, int32_t, int32_t, uint8_t*) { return 0; }
#else
int32_t GrayVector(const uint8_t* pixels, int32_t pixel_bytes, int32_t count, uint8_t* out) {
  const hn::ScalableTag<uint16_t> d16;
  const hn::Rebind<uint8_t, decltype(d16)> d8;  // as many bytes as 16-bit lanes
  const hn::RebindToSigned<decltype(d16)> di16;  // grays fit, and signed lanes demote to bytes
  const int32_t lanes = static_cast<int32_t>(hn::Lanes(d16));
  // floor(s / 100) for s <= 25500 as the high half of s x 41944, shifted by 6.
  const auto w_r = hn::Set(d16, 30), w_g = hn::Set(d16, 59), w_b = hn::Set(d16, 11), reciprocal = hn::Set(d16, 41944);
  int32_t i = 0;
  // Only whole vectors run, so no load or store passes the count: with 8 lanes and 20 pixels, i
  // stops at 16 and 4 are left.
  for (; i + lanes <= count; i += lanes) {
    hn::Vec<decltype(d8)> r, g, b, x;
    if (pixel_bytes == 3)
      hn::LoadInterleaved3(d8, pixels + 3 * i, r, g, b);
    else
      hn::LoadInterleaved4(d8, pixels + 4 * i, r, g, b, x);
    const auto sum = hn::Add(hn::Add(hn::Mul(hn::PromoteTo(d16, r), w_r), hn::Mul(hn::PromoteTo(d16, g), w_g)),
                             hn::Mul(hn::PromoteTo(d16, b), w_b));
    // A sum of 100 has the high half 64, which shifts to 1; 99 has 63, which shifts to 0.
    const auto gray = hn::BitCast(di16, hn::ShiftRight<6>(hn::MulHigh(sum, reciprocal)));
    hn::StoreU(hn::DemoteTo(d8, gray), d8, out + i);
  }
  return i;
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace gray_vector
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace gray_vector {

HWY_EXPORT(GrayVector);

int32_t GrayInterleaved(const uint8_t* pixels, int32_t pixel_bytes, int32_t count, uint8_t* out) {
  // Any other size would take the four-byte load, so nothing is written for it.
  if (pixel_bytes != 3 && pixel_bytes != 4) return 0;
  return KOLO_VECTOR_PART(GrayVector, pixels, pixel_bytes, count, out);
}

}  // namespace gray_vector
#endif
