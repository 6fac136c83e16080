// Small numeric services of the colour engine that the conversion kernels and
// the LUT builder share. Inline, since the kernels call them per pixel.
#pragma once

#include <cstdint>

#include "tone/kernels/kernel_types.h"

// Highest amount a 257-entry inverse tone table can interpolate at.
constexpr uint32_t kToneAmountMax = 0xFFFF;

// Maps an 8.8 amount through a 257-entry 13-bit table (non-decreasing,
// entries at most 8160) to an 8-bit ink value, interpolating between entries
// amount >> 8 and the next one. Amounts above 0xFFFF (a forward tone table of
// a light double-gamma pair passes a full ink) are taken as 0xFFFF, so the
// table is never read past its end.
inline uint32_t Curve13_Interpolate(const uint32_t* table, uint32_t amount) {
  if (amount > kToneAmountMax) amount = kToneAmountMax;
  const uint32_t i = amount >> 8;
  const uint32_t f = amount & 0xFF;
  return ((((table[i + 1] - table[i]) * f) >> 8) + table[i] + 16) >> 5;
}

// The mean of two ink values taken in tone space: values {p, q} through the
// forward tables {F1, F2}, averaged, and back through the inverse table. -1
// when any pointer is null.
inline int32_t CurveLookupPairMean(const uint8_t* values, const uint32_t* const* forward, const uint32_t* inverse) {
  if (values == nullptr || forward == nullptr || forward[0] == nullptr || forward[1] == nullptr || inverse == nullptr) {
    return -1;
  }
  const uint32_t mean = ((forward[0][values[0]] + forward[1][values[1]]) * 128 + 64) >> 8;
  return static_cast<int32_t>(Curve13_Interpolate(inverse, mean));
}

// Words of one packed node of n inks.
constexpr int32_t NodeWordCount(int32_t n) {
  return (n + 3) / 4;
}

// Packs n ink values (each 0..255, not masked) into NodeWordCount(n) words in
// the packed node order; returns the word count.
inline int32_t PackNodeBytes(uint32_t* words, const uint32_t* values, int32_t n) {
  const int32_t count = NodeWordCount(n);
  for (int32_t w = 0; w < count; ++w) words[w] = 0;
  for (int32_t k = 0; k < n; ++k) words[k / 4] |= values[k] << NodeInkShift(k);
  return count;
}
