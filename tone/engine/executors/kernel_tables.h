// The thirteen kernel tables the colour engine chooses its conversion
// kernels from, and the lookup of a kernel pair in one of them.
#pragma once

#include <cstdint>

#include "tone/kernels/kernel_types.h"

// A kernel that does nothing: the half-width slot of the tables that have no
// half-width kernels.
void NullKernel(const LUT_PAIR* luts, const void* table_arg, QCE_LINE_BUF* buffer, uint32_t noise,
                int32_t input_step, int32_t sample_type, int32_t factor, const uint8_t*** input_rows,
                const uint8_t** tag_rows, int32_t tag_step, int32_t x0, int32_t x1);

// RGB input: rows N = 1 and 4 to 12; the limit tables' N = 1 row is empty.
extern const KERNEL_SET_ROW RgbKernels[];
extern const KERNEL_SET_ROW RgbLimitKernels[];
extern const KERNEL_SET_ROW RgbWPrintKernels[];
extern const KERNEL_SET_ROW RgbTagKernels[];
extern const KERNEL_SET_ROW RgbLimitTagKernels[];
// CMYK input: rows N = 4 to 12; the tag tables hold the tag-block kernel in
// the row and block slots, and only CmykKernels and CmykLimitKernels have
// half-width kernels (the others NullKernel).
extern const KERNEL_SET_ROW CmykKernels[];
extern const KERNEL_SET_ROW CmykLimitKernels[];
extern const KERNEL_SET_ROW CmykWhiteClearKernels[];
extern const KERNEL_SET_ROW CmykWhiteClearLimitKernels[];
extern const KERNEL_SET_ROW CmykTagKernels[];
extern const KERNEL_SET_ROW CmykLimitTagKernels[];
extern const KERNEL_SET_ROW CmykWhiteClearTagKernels[];
extern const KERNEL_SET_ROW CmykWhiteClearLimitTagKernels[];

// The pair for N inks at the horizontal factor: a fraction (above 0x10000)
// takes the half-width kernel in both slots, an odd factor the block kernel
// in both, an even one the block kernel in slot 0 and the row kernel in slot
// 1. 0, or 1 when no row has N or a chosen slot is empty (the pair then stays
// cleared or partly filled).
int32_t KernelTable_Lookup(const KERNEL_SET_ROW* table, int32_t ink_count, int32_t factor, KERNEL_PAIR* pair);

// Nodes per axis of the dense table of an RGB and of a CMYK conversion.
int32_t GetRgbGridNodes();
int32_t GetCmykGridNodes();
