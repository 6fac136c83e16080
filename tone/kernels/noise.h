// The engine's noise generator: a four-word shift generator re-seeded from
// the raster line before every use, so a line's dither depends only on its
// position, never on the thread or band that converts it.
#pragma once

#include <cstdint>

struct QCE_NOISE {
  uint32_t w[4];
};

struct QCE_POOL;

// A zeroed generator from the job's pool; null without memory.
QCE_NOISE* Noise_Create(QCE_POOL* pool);
// Seeds the four words from a and returns the first Noise_Step; 0 for null.
uint32_t Noise_Seed(QCE_NOISE* noise, uint32_t a);
// Advances the generator and returns the new last word; 0 for null.
uint32_t Noise_Step(QCE_NOISE* noise);
