// The vector part of the gray kernels: interleaved 8-bit RGB or RGBx pixels
// to gray, compiled once per instruction set and chosen for the machine
// (none with the vector code switched off).
#pragma once

#include <cstdint>

namespace gray_vector {

// gray = (30 R + 59 G + 11 B) / 100 of pixels of 3 or 4 bytes (R first) into
// one byte each. Returns how many of the first `count` pixels it wrote (whole
// vectors, or none); the caller does the rest.
int32_t GrayInterleaved(const uint8_t* pixels, int32_t pixel_bytes, int32_t count, uint8_t* out);

}  // namespace gray_vector
