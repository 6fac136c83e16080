// A plain per-pixel model of the RGB kernels, written ink by ink from their
// formulas, against which the lane-arithmetic kernels are compared. It has
// the kernels' signature plus the shape, the option and the ink count.
#pragma once

#include <cstdint>

#include "tone/kernels/kernel_types.h"

namespace rgb_reference {

enum class Shape { kRow, kBlock, kHalfWidth };

struct Option {
  bool tag_nodes = false;
  bool w_print = false;
  bool limit = false;
};

void Convert(Shape shape, Option option, int n, const LUT_PAIR* luts, const void* table_arg, QCE_LINE_BUF* buffer,
             uint32_t noise, int32_t input_step, int32_t sample_type, int32_t factor, const uint8_t*** input_rows,
             const uint8_t** tag_rows, int32_t tag_step, int32_t x0, int32_t x1);

}  // namespace rgb_reference
