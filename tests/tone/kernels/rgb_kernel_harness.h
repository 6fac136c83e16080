// The RGB kernel families, the tables they read and their reference model,
// over the harness of both input models.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/kernel_fixture.h"
#include "tests/tone/kernels/kernel_harness.h"
#include "tests/tone/kernels/rgb_reference.h"
#include "tone/kernels/kernel_types.h"

namespace rgb_test {

using kernel_test::FillFlat;
using kernel_test::FillRandom;
using kernel_test::FirstDifference;
using kernel_test::KernelCall;
using kernel_test::Output;
using kernel_test::Scene;

using Family = kernel_test::FamilyOf<rgb_reference::Shape, rgb_reference::Option>;
const std::vector<Family>& AllFamilies();

// A scene for the family: inks, factor, width pixels converted whole, one
// row for the families that read one.
Scene LineScene(const Family& family, int32_t inks, int32_t factor, int32_t width);

// The tables a call reads: two dense LUTs (or one named twice), a tag node
// table and a W-print block.
struct Tables {
  // The dense tables are shared by all calls of an ink count (their nodes
  // are costly to draw); seed picks the rest.
  Tables(int32_t inks, uint32_t seed, bool two_luts = true);
  // Node table of class 0, copied so a test can change it.
  std::vector<uint32_t>& OwnNodes0();
  int32_t inks;
  DENSE_LUT lut[2];
  std::vector<uint32_t> own_nodes0;
  LUT_PAIR pair;
  std::vector<uint32_t> tag_nodes;
  std::vector<int32_t> color_scale, white_scale;
  W_PRINT_PARAMS w_print;
  // Random W-print settings of a mode, flags and white ink.
  void RandomWPrint(uint32_t seed, int32_t mode, int32_t flags, int32_t white);
  void SetLimits(int32_t class0_ink0, int32_t class0_ink2, int32_t class1_ink0, int32_t class1_ink2);
  const void* TableArg(const rgb_reference::Option& option) const;
};

// One call on the tables' LUT pair.
Output Run(const KernelCall& kernel, const Scene& scene, const Tables& tables, const void* table_arg,
           int32_t preset_start = 0, int32_t preset_end = 0);

// The family's member and its reference on one scene.
Output RunMember(const Family& family, const Scene& scene, const Tables& tables);
Output RunReference(const Family& family, const Scene& scene, const Tables& tables);

}  // namespace rgb_test
