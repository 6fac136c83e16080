// The layer value of each colour conversion (cmm_subtype_proper of its
// kolotone instance): conversions that print in separate passes of the same
// page get distinct layer numbers, folded by a modulus and placed above the
// base value by a shift.
#pragma once

#include <cstdint>

#include "common/status.h"
#include "kolo/kolo_records.h"

struct HT_LAYER_SETTINGS {
  int32_t base;         // internal 1560
  int32_t modulus;      // internal 1571
  int32_t shift;        // internal 1583
  int32_t offset;       // internal 1584: numbers already used by earlier pages
  int32_t layer_count;  // internal 791: one-pass layer count
  int32_t reverse;      // internal 1044: numbers counted from the other end
};

// Fills values[0 .. conv_num - 1] and *next_offset (the offset the next page
// continues from). `groups` holds group_num output groups; conversion
// indexes outside 0 .. conv_num - 1 are ignored. 0x03000000 when the layer
// count is below 1, or when a numbered conversion meets a modulus of 0, a
// shift outside 0 .. 31 or numbers beyond 32 bits.
KOLO_RESULT ComputeLayerValues(const OUTGROUP* groups, int32_t group_num, int32_t conv_num,
                               const HT_LAYER_SETTINGS& settings, int32_t* values,
                               int32_t* next_offset);
