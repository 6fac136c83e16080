// The CMYK conversion kernels: CMYK planes into N ink lines (N = 4 to 12)
// through a four-dimensional dense table of 32 nodes per axis, with dithered
// four-node means, smoothing between neighbouring pixels and line-seeded
// noise; optionally with the tag node table (tag bit 0x04), paper-white
// clearing of one ink, and the re-lookup of inks 0 and 2 below their limits.
//
// Three kernel shapes (row, block, half-width), each one template over the
// option and the ink count; a family is a shape with an option, and its
// member for N inks is e.g. CmykWhiteClearBlockKernel<N>. The colour engine
// reaches them only through its kernel tables.
#pragma once

#include <cstdint>

#include "tone/kernels/kernel_types.h"

// The options of the CMYK shapes, all at compile time: the tag node table,
// white clearing and the limit re-lookup.
template <bool kTag, bool kWhite, bool kLimited>
struct CmykOption {
  static constexpr bool kTagNodes = kTag;
  static constexpr bool kWhiteClear = kWhite;
  static constexpr bool kLimit = kLimited;
};
using CmykPlain = CmykOption<false, false, false>;
using CmykTag = CmykOption<true, false, false>;
using CmykWhiteClear = CmykOption<false, true, false>;
using CmykWhiteClearTag = CmykOption<true, true, false>;
using CmykLimit = CmykOption<false, false, true>;
using CmykLimitTag = CmykOption<true, false, true>;
using CmykWhiteClearLimit = CmykOption<false, true, true>;
using CmykWhiteClearLimitTag = CmykOption<true, true, true>;

// One input row into output line 0, factors 2, 4 and 8.
template <class Option, int N>
void CmykRowShape(const LUT_PAIR* luts, const void* table_arg, QCE_LINE_BUF* buffer, uint32_t noise,
                  int32_t input_step, int32_t sample_type, int32_t factor, const uint8_t*** input_rows,
                  const uint8_t** tag_rows, int32_t tag_step, int32_t x0, int32_t x1);
// Two input rows into lines 0 and 1 in 2 x 2 blocks (factor 1) or vertical
// pairs (factors 2, 4 and 8).
template <class Option, int N>
void CmykBlockShape(const LUT_PAIR* luts, const void* table_arg, QCE_LINE_BUF* buffer, uint32_t noise,
                    int32_t input_step, int32_t sample_type, int32_t factor, const uint8_t*** input_rows,
                    const uint8_t** tag_rows, int32_t tag_step, int32_t x0, int32_t x1);
// Two input rows into lines 0 and 1 at half width: one cell per 2 x 2 block.
// Only the options without tags and white clearing have it.
template <class Option, int N>
void CmykHalfWidthShape(const LUT_PAIR* luts, const void* table_arg, QCE_LINE_BUF* buffer, uint32_t noise,
                        int32_t input_step, int32_t sample_type, int32_t factor, const uint8_t*** input_rows,
                        const uint8_t** tag_rows, int32_t tag_step, int32_t x0, int32_t x1);

// The fourteen families, each with the members N = 4 to 12.
template <int N> constexpr ConvertKernel CmykRowKernel = &CmykRowShape<CmykPlain, N>;
template <int N> constexpr ConvertKernel CmykBlockKernel = &CmykBlockShape<CmykPlain, N>;
template <int N> constexpr ConvertKernel CmykHalfWidthKernel = &CmykHalfWidthShape<CmykPlain, N>;
template <int N> constexpr ConvertKernel CmykTagBlockKernel = &CmykBlockShape<CmykTag, N>;
template <int N> constexpr ConvertKernel CmykWhiteClearRowKernel = &CmykRowShape<CmykWhiteClear, N>;
template <int N> constexpr ConvertKernel CmykWhiteClearBlockKernel = &CmykBlockShape<CmykWhiteClear, N>;
template <int N> constexpr ConvertKernel CmykWhiteClearTagBlockKernel = &CmykBlockShape<CmykWhiteClearTag, N>;
template <int N> constexpr ConvertKernel CmykLimitRowKernel = &CmykRowShape<CmykLimit, N>;
template <int N> constexpr ConvertKernel CmykLimitBlockKernel = &CmykBlockShape<CmykLimit, N>;
template <int N> constexpr ConvertKernel CmykLimitHalfWidthKernel = &CmykHalfWidthShape<CmykLimit, N>;
template <int N> constexpr ConvertKernel CmykLimitTagBlockKernel = &CmykBlockShape<CmykLimitTag, N>;
template <int N> constexpr ConvertKernel CmykWhiteClearLimitRowKernel = &CmykRowShape<CmykWhiteClearLimit, N>;
template <int N> constexpr ConvertKernel CmykWhiteClearLimitBlockKernel = &CmykBlockShape<CmykWhiteClearLimit, N>;
template <int N>
constexpr ConvertKernel CmykWhiteClearLimitTagBlockKernel = &CmykBlockShape<CmykWhiteClearLimitTag, N>;

// Nodes per axis of the CMYK conversion table: five bits of each channel
// make the node index.
constexpr int32_t kCmykGridNodes = 32;
