// Layer values of the colour conversions: numbering by output group, the
// reverse flag, the modulus and shift, the running offset, and the settings
// that cannot be applied.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/halftone/halftone_layers.h"

namespace {

using Groups = std::vector<std::vector<int32_t>>;

// What one ComputeLayerValues call left behind: its status, one layer value per conversion, and
// the offset a following call would start from.
struct Result {
  KOLO_RESULT status;
  std::vector<int32_t> values;
  int32_t next_offset;
};

// Builds one OUTGROUP record per group and runs ComputeLayerValues on them. With no groups the
// group count passed is 0.
Result Compute(const Groups& groups, int32_t conv_num, const HT_LAYER_SETTINGS& settings) {
  // The records take non-const pointers into these index lists, so the lists are copied here and
  // must neither be resized nor go out of scope before the call returns.
  std::vector<std::vector<int32_t>> indexes = groups;
  std::vector<OUTGROUP> records(groups.size());
  for (size_t g = 0; g < groups.size(); ++g) {
    records[g].use_conv_num = static_cast<int32_t>(indexes[g].size());
    records[g].p_use_conv_index = indexes[g].data();
  }
  // No case expects -99, so an entry or offset that the call leaves unwritten shows up as a
  // mismatch.
  Result r{0, std::vector<int32_t>(static_cast<size_t>(conv_num), -99), -99};
  r.status = ComputeLayerValues(records.data(), static_cast<int32_t>(records.size()), conv_num, settings,
                                r.values.data(), &r.next_offset);
  return r;
}

// Base 3, modulus 8, shift 4: a number n shows as (n << 4) | 3 while n < 8.
constexpr int32_t V(int32_t n) { return (n << 4) | 3; }

TEST(HalftoneLayers, ConversionsAreNumberedByTheirGroups) {
  // In order: base, modulus, shift, starting offset, number of layers, reverse flag.
  const HT_LAYER_SETTINGS plain = {3, 8, 4, 0, 2, 0};
  const HT_LAYER_SETTINGS reversed = {3, 8, 4, 0, 2, 1};
  // Numbering starts at 5, so two groups get the numbers 5 and 6, which show as 83 and 99.
  const HT_LAYER_SETTINGS continued = {3, 8, 4, 5, 2, 0};
  const HT_LAYER_SETTINGS one_layer_reversed = {3, 8, 4, 0, 1, 1};
  const struct Case {
    const char* what;
    Groups groups;
    int32_t conv_num;
    HT_LAYER_SETTINGS settings;
    std::vector<int32_t> values;
    // In these cases it is the starting offset plus the number of groups, counting at least one.
    // It is not folded by the modulus: three groups under modulus 2 fold the third number to 0,
    // yet the next offset is 3.
    int32_t next_offset;
  } cases[] = {
      {"no groups: every conversion gets the offset", {}, 3, plain, {V(0), V(0), V(0)}, 1},
      {"one group", {{0, 1}}, 2, plain, {V(0), V(0)}, 1},
      {"two groups of one", {{0}, {1}}, 2, plain, {V(0), V(1)}, 2},
      {"reverse swaps two groups", {{0}, {1}}, 2, reversed, {V(1), V(0)}, 2},
      {"reverse needs more than one layer", {{0}, {1}}, 2, one_layer_reversed, {V(0), V(1)}, 2},
      {"the offset carries on", {{0}, {1}}, 2, continued, {V(5), V(6)}, 7},
      {"a later group's single conversion, first of an earlier group", {{0, 1}, {0}}, 2, plain,
       {V(1), V(0)}, 2},
      {"a later group's single conversion inside a group of three", {{0, 1, 2}, {2}}, 3, plain,
       {V(0), V(0), V(1)}, 2},
      {"not the first of a group of two: numbered in its own group", {{0, 1}, {1}}, 2, plain, {V(0), V(1)}, 2},
      {"a conversion in no group keeps the base", {{0}, {1}}, 3, plain, {V(0), V(1), 3}, 2},
      {"numbers fold by the modulus", {{0}, {1}, {2}}, 3, {3, 2, 4, 0, 3, 0}, {V(0), V(1), V(0)}, 3},
      {"modulus 1: every conversion gets the base", {{0}, {1}}, 2, {3, 1, 4, 0, 2, 0}, {3, 3}, 2},
      {"modulus 1 with an unusable shift", {{0}, {1}}, 2, {3, 1, 40, 0, 2, 0}, {3, 3}, 2},
  };
  for (const Case& c : cases) {
    const Result r = Compute(c.groups, c.conv_num, c.settings);
    EXPECT_EQ(r.status, KOLO_OK) << c.what;
    EXPECT_EQ(r.values, c.values) << c.what;
    EXPECT_EQ(r.next_offset, c.next_offset) << c.what;
  }
}

// Settings that would divide by zero, shift out of range or overflow are
// refused instead of applied.
TEST(HalftoneLayers, UnusableSettingsAreRefused) {
  const struct Case {
    const char* what;
    // Each row changes one field of the usable {3, 8, 4, 0, 2, 0}. In the last row the second
    // group's number would be 0x7FFFFFFF + 1, which int32_t cannot hold.
    HT_LAYER_SETTINGS settings;
  } cases[] = {
      {"modulus 0", {3, 0, 4, 0, 2, 0}},
      {"negative shift", {3, 8, -1, 0, 2, 0}},
      {"shift of 32", {3, 8, 32, 0, 2, 0}},
      {"no layer", {3, 8, 4, 0, 0, 0}},
      {"numbers beyond 32 bits", {3, 8, 4, 0x7FFFFFFF, 2, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(Compute({{0}, {1}}, 2, c.settings).status, KOLO_ERR_PARAM_OUTRANGE) << c.what;

  // The widest usable shift and a negative remainder stay defined.
  const Result wide = Compute({{0}, {1}}, 2, {0, 2, 31, 0, 2, 0});
  ASSERT_EQ(wide.status, KOLO_OK);
  // The numbers are 0 and 1. Shifting 1 by 31 sets just the sign bit, so the second value is the
  // lowest int32_t.
  EXPECT_EQ(wide.values, (std::vector<int32_t>{0, static_cast<int32_t>(0x80000000u)}));
  const Result negative = Compute({{0}, {1}}, 2, {0, 4, 1, -3, 2, 0});
  ASSERT_EQ(negative.status, KOLO_OK);
  EXPECT_EQ(negative.values, (std::vector<int32_t>{-6, -4}));  // -3 % 4 = -3 and -2 % 4 = -2, shifted by 1
  // The starting offset -3 plus two groups.
  EXPECT_EQ(negative.next_offset, -1);
}

}  // namespace
