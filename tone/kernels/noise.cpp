/*
 * Seeding spreads one number over four words by wrapping 32-bit products, then steps once.
 */
#include "tone/kernels/noise.h"

uint32_t Noise_Seed(QCE_NOISE* noise, uint32_t a) {
  if (noise == nullptr) return 0;
  const uint32_t q3 = a / 3;
  const uint32_t q9 = a / 9;
  noise->w[0] = (q9 + q3 + 1) * 0xEC20BAB2u;
  noise->w[1] = (q3 + a + 1) * 0xC02BB292u;
  noise->w[2] = (q3 + a + 1) * 0x18372D95u;
  noise->w[3] = (a + 1) * 0x3A439ADFu;
  return Noise_Step(noise);
}

uint32_t Noise_Step(QCE_NOISE* noise) {
  if (noise == nullptr) return 0;
  uint32_t* w = noise->w;
  // Computed before the shift overwrites w[0]; four zero words would yield only zeros.
  const uint32_t next = ((w[2] ^ w[0]) << 1) | ((w[3] >> 31) ^ (w[1] >> 31));
  w[0] = w[1];
  w[1] = w[2];
  w[2] = w[3];
  w[3] = next;
  return next;
}
