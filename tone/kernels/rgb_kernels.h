// The RGB conversion kernels: RGB planes into N ink lines (N = 1 or 4 to 12)
// through a dense table of 64 nodes per axis, with a dithered two-node
// lookup, smoothing between neighbouring pixels and line-seeded noise.
//
// Three kernel shapes (row, block, half-width), each one template over the
// option and the ink count; a family is a shape with an option, and its
// member for N inks is e.g. RgbLimitBlockKernel<N>. The colour engine
// reaches them only through its kernel tables.
#pragma once

#include <cstdint>

#include "tone/kernels/kernel_types.h"

// Options of the kernel shapes.
struct RgbPlain;          // the plain conversion
struct RgbTagNodes;       // tag bit 0x04 takes the pixel's inks from the tag node table
struct RgbWPrint;         // the white ink recomputed from the other inks
struct RgbLimit;          // inks 0 and 2 re-looked up below their limits
struct RgbLimitTagNodes;  // both of the above

// One input row into output line 0, factors 2, 4 and 8.
template <class Option, int N>
void RgbRowShape(const LUT_PAIR* luts, const void* table_arg, QCE_LINE_BUF* buffer, uint32_t noise,
                 int32_t input_step, int32_t sample_type, int32_t factor, const uint8_t*** input_rows,
                 const uint8_t** tag_rows, int32_t tag_step, int32_t x0, int32_t x1);
// Two input rows into lines 0 and 1 in 2 x 2 blocks (factor 1) or vertical
// pairs (factors 2, 4 and 8).
template <class Option, int N>
void RgbBlockShape(const LUT_PAIR* luts, const void* table_arg, QCE_LINE_BUF* buffer, uint32_t noise,
                   int32_t input_step, int32_t sample_type, int32_t factor, const uint8_t*** input_rows,
                   const uint8_t** tag_rows, int32_t tag_step, int32_t x0, int32_t x1);
// Two input rows into lines 0 and 1 at half width: one cell per 2 x 2 block.
template <class Option, int N>
void RgbHalfWidthShape(const LUT_PAIR* luts, const void* table_arg, QCE_LINE_BUF* buffer, uint32_t noise,
                       int32_t input_step, int32_t sample_type, int32_t factor, const uint8_t*** input_rows,
                       const uint8_t** tag_rows, int32_t tag_step, int32_t x0, int32_t x1);

// The families. Every family has members N = 1 and 4 to 12, the limit
// families N = 4 to 12.
template <int N> constexpr ConvertKernel RgbRowKernel = &RgbRowShape<RgbPlain, N>;
template <int N> constexpr ConvertKernel RgbBlockKernel = &RgbBlockShape<RgbPlain, N>;
template <int N> constexpr ConvertKernel RgbHalfWidthKernel = &RgbHalfWidthShape<RgbPlain, N>;
template <int N> constexpr ConvertKernel RgbTagBlockKernel = &RgbBlockShape<RgbTagNodes, N>;
template <int N> constexpr ConvertKernel RgbWPrintRowKernel = &RgbRowShape<RgbWPrint, N>;
template <int N> constexpr ConvertKernel RgbWPrintBlockKernel = &RgbBlockShape<RgbWPrint, N>;
template <int N> constexpr ConvertKernel RgbLimitRowKernel = &RgbRowShape<RgbLimit, N>;
template <int N> constexpr ConvertKernel RgbLimitBlockKernel = &RgbBlockShape<RgbLimit, N>;
template <int N> constexpr ConvertKernel RgbLimitHalfWidthKernel = &RgbHalfWidthShape<RgbLimit, N>;
template <int N> constexpr ConvertKernel RgbLimitTagBlockKernel = &RgbBlockShape<RgbLimitTagNodes, N>;

// Nodes per axis of the RGB conversion table.
constexpr int32_t kRgbGridNodes = 64;
