// The CMYK kernel families, the tables they read (synthetic 32-node dense
// tables whose inks are affine in the node indices plus noise) and their
// reference model, over the harness of both input models.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/tone/kernels/cmyk_reference.h"
#include "tests/tone/kernels/kernel_harness.h"
#include "tone/kernels/kernel_types.h"

namespace cmyk_test {

using kernel_test::Output;
using kernel_test::Scene;

using Family = kernel_test::FamilyOf<cmyk_reference::Shape, cmyk_reference::Option>;
const std::vector<Family>& AllFamilies();
const Family& FamilyNamed(const std::string& name);

// A scene of four channels for the family: inks, factor, width pixels
// converted whole, one row for the families that read one.
Scene LineScene(const Family& family, int32_t inks, int32_t factor, int32_t width);

// The ink value the synthetic table holds for ink k at grid node
// (c, m, y, k4), before its noise and clamp.
int32_t AffineInk(int k, int c, int m, int y, int k4);

// The tables a call reads: two dense LUTs (or one named twice) and a tag
// node table.
struct Tables {
  // The dense tables are shared by all calls of a node width (their nodes
  // are costly to draw); seed picks the tag node table.
  Tables(int32_t inks, uint32_t seed, bool two_luts = true);
  // The node table of class 0 copied, so a test can change it.
  std::vector<uint32_t>& OwnNodes0();
  void SetLimits(int32_t class0_ink0, int32_t class0_ink2, int32_t class1_ink0, int32_t class1_ink2);

  int32_t inks;
  DENSE_LUT lut[2];
  std::vector<uint32_t> own_nodes0;
  LUT_PAIR pair;
  std::vector<uint32_t> tag_nodes;
};

Output RunMember(const Family& family, const Scene& scene, const Tables& tables);
Output RunReference(const Family& family, const Scene& scene, const Tables& tables);

}  // namespace cmyk_test
