/*
 * Gives each colour conversion of a page its layer value in two stages. Numbers come first: a pass
 * over pairs of groups picks out conversions that are printed again alone, then a pass over the
 * groups numbers the rest from the offset plus the group index. Each number is then optionally
 * mirrored, folded by the modulus, shifted and combined with the base. One running maximum links
 * the stages: it sets the mirror point and the offset handed to the next page.
 */
#include "core/halftone/halftone_layers.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// No real number can equal this: numbers are a 32-bit offset plus a group index, far above the
// 64-bit minimum.
constexpr int64_t kUnset = std::numeric_limits<int64_t>::min();

bool FitsInt32(int64_t value) {
  return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

// The group's conversion k, or -1 when it names no conversion of the page.
int32_t ConvOf(const OUTGROUP& group, int32_t k, int32_t conv_num) {
  if (group.p_use_conv_index == nullptr) return -1;
  const int32_t c = group.p_use_conv_index[k];
  return c >= 0 && c < conv_num ? c : -1;
}

int32_t ConvCount(const OUTGROUP& group) { return group.p_use_conv_index != nullptr ? group.use_conv_num : 0; }

// conv must be 0 or more, because ConvOf gives -1 for entries it rejects and a -1 here would match
// them.
bool Contains(const OUTGROUP& group, int32_t conv, int32_t conv_num) {
  for (int32_t k = 0; k < ConvCount(group); ++k)
    if (ConvOf(group, k, conv_num) == conv) return true;
  return false;
}

}  // namespace

KOLO_RESULT ComputeLayerValues(const OUTGROUP* groups, int32_t group_num, int32_t conv_num,
                               const HT_LAYER_SETTINGS& s, int32_t* values, int32_t* next_offset) {
  if (values == nullptr || next_offset == nullptr || conv_num < 0 || group_num < 0 ||
      (group_num > 0 && groups == nullptr))
    return KOLO_ERR_PARAM;
  if (s.layer_count < 1) return KOLO_ERR_PARAM_OUTRANGE;
  const bool reverse = s.layer_count > 1 && s.reverse != 0;
  const int64_t o = s.offset;

  std::vector<int64_t> number(static_cast<size_t>(conv_num), kUnset);
  std::vector<int64_t> pending(static_cast<size_t>(conv_num), kUnset);
  // One past the highest number given, counted from the offset.
  int64_t max = 0;

  // A group of one conversion taken from an earlier group of several prints
  // in its own pass: it is numbered after that later group.
  if (group_num >= 2) {
    for (int32_t i = 0; i + 1 < group_num; ++i) {
      const OUTGROUP& a = groups[i];
      for (int32_t j = i + 1; j < group_num; ++j) {
        const OUTGROUP& b = groups[j];
        if (ConvCount(a) <= 1 || ConvCount(b) != 1) continue;
        const int32_t conv = ConvOf(b, 0, conv_num);
        if (conv < 0 || !Contains(a, conv, conv_num)) continue;
        // Groups {0,1} and {0}: conversion 0 is numbered 1 here, which leaves number 0 of the
        // first group to conversion 1. For {0,1} and {1} this pass is not needed, as the group
        // pass already gives 0 and 1.
        if (conv != ConvOf(a, 0, conv_num) && ConvCount(a) <= 2) continue;
        if (number[conv] == kUnset) {
          number[conv] = o + j;
          max = std::max<int64_t>(max, j + 1);
        }
      }
    }
  }

  // Without groups the conversions share one layer, so the page uses up a single number.
  if (group_num == 0) {
    std::fill(number.begin(), number.end(), o);
    max += 1;
  } else {
    for (int32_t g = 0; g < group_num; ++g) {
      bool numbered = false;
      for (int32_t k = 0; k < ConvCount(groups[g]); ++k) {
        const int32_t conv = ConvOf(groups[g], k, conv_num);
        if (conv < 0) continue;
        if (!numbered && number[conv] == kUnset) {
          number[conv] = o + g;
          max = std::max<int64_t>(max, g + 1);
          numbered = true;
        } else {
          // Just one conversion per group takes the number directly. The others wait here, and a
          // later group may still number them or overwrite the waiting value.
          pending[conv] = o + g;
        }
      }
    }
    for (int32_t c = 0; c < conv_num; ++c) {
      // With offset 0 and groups {0,1,2} and {2}, conversion 2 already has 1 from the first pass,
      // conversion 0 has 0, and conversion 1 takes its pending 0 here.
      if (number[c] != kUnset || pending[c] == kUnset) continue;
      number[c] = pending[c];
      max = std::max<int64_t>(max, pending[c] - o + 1);
    }
  }

  for (int32_t c = 0; c < conv_num; ++c) {
    // These conversions skip the checks below, so a modulus of 0 or a bad shift is an error only
    // once a numbered conversion meets it.
    if (number[c] == kUnset || s.modulus == 1) {
      values[c] = s.base;
      continue;
    }
    // The modulus divides and the shift places the number: both must be
    // usable before they are applied.
    if (s.modulus == 0 || s.shift < 0 || s.shift > 31) return KOLO_ERR_PARAM_OUTRANGE;
    int64_t n = number[c];
    // Mirrors within the page's own range: with offset 4 and max 3, the numbers 4, 5, 6 become 6,
    // 5, 4.
    if (reverse) n = 2 * o + max - n - 1;
    if (!FitsInt32(n)) return KOLO_ERR_PARAM_OUTRANGE;
    const int64_t folded = n % s.modulus;  // signed remainder, as 32-bit division gives it
    // The shift is done unsigned because a remainder can be negative. Number 5 with modulus 4,
    // shift 8 and base 3 gives 1, then 256, then 259.
    const uint32_t placed = static_cast<uint32_t>(folded) << s.shift;
    values[c] = static_cast<int32_t>(placed | static_cast<uint32_t>(s.base));
  }
  // The next offset is written only on success, while values may already be partly filled when an
  // error is returned.
  if (!FitsInt32(o + max)) return KOLO_ERR_PARAM_OUTRANGE;
  *next_offset = static_cast<int32_t>(o + max);
  return KOLO_OK;
}
