// Ordered dither: one ink line of one plane into one row of 1-bit or 2-bit
// dots, each pixel's level (from a level table) against a threshold of a
// tiled matrix laid out with the engine's dither-state offset. The dither
// context fixes a job's kernel once.
#pragma once

#include <cstdint>

#include "tone/engine/screens/level_tables.h"
#include "tone/engine/screens/threshold_matrix.h"

struct QCE_POOL;

// Arguments alike for all kernels: output row, bit offset (0), ink line, tag
// line or null (bit 6 of a tag selects tables[1]), the level-table value
// arrays (normal, tagged), matrix, origin, start pixel, pixel count, raster
// line. Whole bytes from the start pixel's to the last pixel's are written;
// the bits of pixels before the start keep their value and those after the
// last are cleared. The ink line and tags are read for every pixel of those
// bytes. Levels lie in 0..4080 (others give wrong dots, never a read out of
// bounds). 16-bit samples index tables of at least 65535 rows (65535 reads
// as 65534).
typedef void DitherKernel8Fn(uint8_t* out, int32_t bit_offset, const uint8_t* line, const uint8_t* tags,
                             const int32_t* const tables[2], const QCE_THRESHOLD_MATRIX* matrix,
                             const QCE_ORIGIN_PAIR* origin, int32_t start, int32_t count, int32_t y);
typedef void DitherKernel16Fn(uint8_t* out, int32_t bit_offset, const uint16_t* line, const uint8_t* tags,
                              const int32_t* const tables[2], const QCE_THRESHOLD_MATRIX* matrix,
                              const QCE_ORIGIN_PAIR* origin, int32_t start, int32_t count, int32_t y);
typedef DitherKernel8Fn* DitherKernel8;
typedef DitherKernel16Fn* DitherKernel16;

// A group of four samples that are all 0 gives no dots without a look-up,
// but in the kernels of conversion types 4 and 6.
DitherKernel8Fn DitherKernel1Bit;
DitherKernel8Fn DitherKernel2Bit;
DitherKernel8Fn DitherKernel1BitType46;
DitherKernel8Fn DitherKernel2BitType46;
DitherKernel16Fn DitherKernel1Bit16;
DitherKernel16Fn DitherKernel2Bit16;

struct QCE_DITHER_CONTEXT {
  int32_t conversion_type;
  int32_t cell_size;      // 1: 8-bit ink lines, 2: 16-bit
  DitherKernel8 kernel8;  // only the one of the cell size is kept
  DitherKernel16 kernel16;
  int32_t bits;           // bits per pixel of the kernel, 1 or 2
};

// Null for an unknown bit_per_color (1, 2 and 0x22 are known) or a cell
// size other than 1 or 2.
QCE_DITHER_CONTEXT* DitherContext_Create(int32_t conversion_type, int32_t cell_size, int32_t bit_per_color,
                                         QCE_POOL* pool);
// Run the context's kernel: 1 for a missing context, matrix, origin or level
// table, or ones the kernel cannot read (a table with too few rows or other
// columns than its bits, a matrix without its padding); 0 without doing
// anything for a missing output row or ink line or no pixels.
int32_t DitherContext_Run8(const QCE_DITHER_CONTEXT* context, uint8_t* out, int32_t bit_offset, const uint8_t* line,
                           const uint8_t* tags, int32_t start, int32_t count, const QCE_THRESHOLD_MATRIX* matrix,
                           const QCE_ORIGIN_PAIR* origin, const QCE_LEVEL_TABLE* const tables[2], int32_t y);
int32_t DitherContext_Run16(const QCE_DITHER_CONTEXT* context, uint8_t* out, int32_t bit_offset,
                            const uint16_t* line, const uint8_t* tags, int32_t start, int32_t count,
                            const QCE_THRESHOLD_MATRIX* matrix, const QCE_ORIGIN_PAIR* origin,
                            const QCE_LEVEL_TABLE* const tables[2], int32_t y);
// The engine's dither state: the matrix offset when the context exists, else 0.
int32_t DitherContext_GetState(const QCE_DITHER_CONTEXT* context);
int32_t DitherContext_GetConversionType(const QCE_DITHER_CONTEXT* context);  // -1 for null
