/*
 * Sets up the inputs for checking the CMYK kernels against a reference conversion. A test picks a
 * family of kernels, describes a line as a scene and builds a set of tables; the chosen kernel and
 * the reference are then run through the same driver on the same data, so their outputs can be
 * compared. The large node tables are built once per node width and shared by the table sets, so a
 * test that wants to change nodes must first take its own copy.
 */
#include "tests/tone/kernels/cmyk_kernel_harness.h"

#include <memory>
#include <stdexcept>

#include "tests/support/kernel_fixture.h"
#include "tone/kernels/cmyk_kernels.h"
#include "tone/kernels/kernel_services.h"

namespace cmyk_test {

using cmyk_reference::Option;
using cmyk_reference::Shape;
using kolo_test::NextRandom;

namespace {

// There are 32 steps on each of four axes, 1,048,576 nodes in all, so every axis index takes
// exactly five bits of the node number.
constexpr int kGrid = 32;
constexpr size_t kNodes = size_t{kGrid} * kGrid * kGrid * kGrid;

// Expands to the map entries for ink counts 4 to 12, each pointing to that instance of the
// template F. The caller supplies the outer braces.
#define KOLO_TEST_MEMBERS(F) \
  {4, F<4>}, {5, F<5>}, {6, F<6>}, {7, F<7>}, {8, F<8>}, {9, F<9>}, {10, F<10>}, {11, F<11>}, { 12, F<12> }

// The node words of one class for a node width W: every node's inks 0 ..
// 4W - 1 affine in its indices plus noise of -3..3, clamped to 0..255; one
// node more at the end, so the class-1 table can start a node in.
struct SharedNodes {
  // Both tables in lut point into this buffer, so it must not be resized once they are set.
  std::vector<uint32_t> words;
  DENSE_LUT lut[2];
};

// Builds the tables for a node width on first use and keeps them for the rest of the program, so
// the returned reference stays valid. Callers get it as const because the other table sets read
// the same nodes.
const SharedNodes& Shared(int32_t words_per_node) {
  static std::map<int32_t, std::unique_ptr<SharedNodes>> cache;
  std::unique_ptr<SharedNodes>& shared = cache[words_per_node];
  if (!shared) {
    shared = std::make_unique<SharedNodes>();
    const int32_t inks = 4 * words_per_node;
    shared->words.assign((kNodes + 1) * static_cast<size_t>(words_per_node), 0);
    // The seed depends only on the node width, so the noise is the same in every run.
    uint32_t state = 77 + static_cast<uint32_t>(words_per_node);
    uint32_t values[kConvertInkMax];
    // The end is inclusive to fill the spare node as well. Its number, 1048576, wraps to index 0
    // on all four axes, so it is a white node with noise of its own.
    for (size_t node = 0; node <= kNodes; ++node) {
      // The cyan index sits in the highest bits and black in the lowest: node 33825 = 32768 + 1024
      // + 32 + 1 has index 1 on every axis.
      const int c = static_cast<int>((node >> 15) & 31), m = static_cast<int>((node >> 10) & 31);
      const int y = static_cast<int>((node >> 5) & 31), k4 = static_cast<int>(node & 31);
      for (int k = 0; k < inks; ++k) {
        const int v = AffineInk(k, c, m, y, k4) + static_cast<int>(NextRandom(state) % 7) - 3;
        // Clamping is needed at both ends: near white AffineInk can return -2, and the noise can
        // take that to -5.
        values[k] = static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v);
      }
      PackNodeBytes(&shared->words[node * static_cast<size_t>(words_per_node)], values, inks);
    }
    for (int cls = 0; cls < 2; ++cls) {
      DENSE_LUT& lut = shared->lut[cls];
      lut = DENSE_LUT{};
      // Class 1 starts one node later, so its node n is node n + 1 of class 0. Reading the wrong
      // class therefore tends to show in the output, without a second large table.
      lut.nodes = shared->words.data() + cls * words_per_node;
      kolo_test::BuildCmykInputCurve(lut.input_curve);
      if (cls == 0) {
        kolo_test::BuildToneTables(100, 100, lut.forward_tone, lut.inverse_tone);
      } else {
        kolo_test::BuildToneTables(160, 70, lut.forward_tone, lut.inverse_tone);
      }
    }
  }
  return *shared;
}

}  // namespace

// Gives the weighted mean of the four axis indices, scaled from 0..31 to 0..255. The weight table
// has twelve rows, so k must be 0 to 11.
int32_t AffineInk(int k, int c, int m, int y, int k4) {
  // Each ink leans on its own mix of the axes, from paper white (0) to full.
  static const int kWeights[12][4] = {{8, 1, 0, 2}, {1, 8, 1, 2}, {0, 1, 8, 2}, {2, 2, 2, 8},
                                      {5, 2, 0, 1}, {0, 5, 2, 1}, {3, 0, 4, 3}, {2, 3, 0, 5},
                                      {4, 4, 0, 0}, {0, 4, 4, 0}, {1, 1, 1, 1}, {6, 0, 0, 6}};
  const int* w = kWeights[k];
  // Ink 0 has weights adding up to 11: cyan 31 alone gives 8 x 31 x 255 / 341 = 185, and all axes
  // at 31 give 255. Taking off k % 3 sets neighbouring inks apart but can make the result
  // negative, so the caller has to clamp.
  return (w[0] * c + w[1] * m + w[2] * y + w[3] * k4) * 255 / (31 * (w[0] + w[1] + w[2] + w[3])) - (k % 3);
}

// The list is built on the first call and never changes, so references to its entries stay valid.
// Half-width kernels appear only plain and with the limit, and tag kernels only in block shape.
const std::vector<Family>& AllFamilies() {
  const Option plain{};
  const Option tag{true, false, false};
  const Option white{false, true, false};
  const Option white_tag{true, true, false};
  const Option limit{false, false, true};
  const Option limit_tag{true, false, true};
  const Option white_limit{false, true, true};
  const Option white_limit_tag{true, true, true};
  const std::vector<int32_t> even = {2, 4, 8};
  const std::vector<int32_t> block = {1, 2, 4, 8};
  const std::vector<int32_t> half = {0x20001};
  static const std::vector<Family> families = {
      {"CmykRowKernel", Shape::kRow, plain, {KOLO_TEST_MEMBERS(CmykRowKernel)}, even, false},
      {"CmykBlockKernel", Shape::kBlock, plain, {KOLO_TEST_MEMBERS(CmykBlockKernel)}, block, true},
      {"CmykHalfWidthKernel", Shape::kHalfWidth, plain, {KOLO_TEST_MEMBERS(CmykHalfWidthKernel)}, half, true},
      {"CmykTagBlockKernel", Shape::kBlock, tag, {KOLO_TEST_MEMBERS(CmykTagBlockKernel)}, block, true},
      {"CmykWhiteClearRowKernel", Shape::kRow, white, {KOLO_TEST_MEMBERS(CmykWhiteClearRowKernel)}, even, false},
      {"CmykWhiteClearBlockKernel", Shape::kBlock, white, {KOLO_TEST_MEMBERS(CmykWhiteClearBlockKernel)}, block,
       true},
      {"CmykWhiteClearTagBlockKernel", Shape::kBlock, white_tag,
       {KOLO_TEST_MEMBERS(CmykWhiteClearTagBlockKernel)}, block, true},
      {"CmykLimitRowKernel", Shape::kRow, limit, {KOLO_TEST_MEMBERS(CmykLimitRowKernel)}, even, false},
      {"CmykLimitBlockKernel", Shape::kBlock, limit, {KOLO_TEST_MEMBERS(CmykLimitBlockKernel)}, block, true},
      {"CmykLimitHalfWidthKernel", Shape::kHalfWidth, limit, {KOLO_TEST_MEMBERS(CmykLimitHalfWidthKernel)}, half,
       true},
      {"CmykLimitTagBlockKernel", Shape::kBlock, limit_tag, {KOLO_TEST_MEMBERS(CmykLimitTagBlockKernel)}, block,
       true},
      {"CmykWhiteClearLimitRowKernel", Shape::kRow, white_limit, {KOLO_TEST_MEMBERS(CmykWhiteClearLimitRowKernel)},
       even, false},
      {"CmykWhiteClearLimitBlockKernel", Shape::kBlock, white_limit,
       {KOLO_TEST_MEMBERS(CmykWhiteClearLimitBlockKernel)}, block, true},
      {"CmykWhiteClearLimitTagBlockKernel", Shape::kBlock, white_limit_tag,
       {KOLO_TEST_MEMBERS(CmykWhiteClearLimitTagBlockKernel)}, block, true},
  };
  return families;
}

// Needs the exact name. An unknown one throws, so a misspelt family can't pass as a test that
// checked nothing.
const Family& FamilyNamed(const std::string& name) {
  for (const Family& family : AllFamilies()) {
    if (family.name == name) return family;
  }
  throw std::runtime_error("no family " + name);
}

Scene LineScene(const Family& family, int32_t inks, int32_t factor, int32_t width) {
  Scene scene;
  scene.channels = 4;
  scene.inks = inks;
  scene.factor = factor;
  scene.width = width;
  // Ends the converted range at the full width; a test that wants part of a line changes the range
  // afterwards.
  scene.x1 = width;
  scene.single_row = !family.two_rows;
  return scene;
}

// Copies the two shared tables, but their node pointers still lead to the shared words. pair
// points into this object's own lut array.
Tables::Tables(int32_t ink_count, uint32_t seed, bool two_luts) : inks(ink_count), pair{} {
  const SharedNodes& shared = Shared(NodeWordCount(inks));
  lut[0] = shared.lut[0];
  lut[1] = shared.lut[1];
  pair.lut[0] = &lut[0];
  // Without a second table both classes use the first, so the class of a pixel then makes no
  // difference.
  pair.lut[1] = two_luts ? &lut[1] : &lut[0];
  uint32_t state = seed * 7 + 3;
  // Holds 256 nodes of random words, repeatable for a given seed.
  tag_nodes.resize(static_cast<size_t>(256) * NodeWordCount(inks));
  for (uint32_t& word : tag_nodes) word = NextRandom(state);
  pair.tag_nodes = tag_nodes.data();
}

// Copies the class-0 nodes on the first call and points lut[0] at the copy; later calls return the
// same copy with its edits. The caller may change words but must not resize the vector, as lut[0]
// keeps its address. With a single table, class 1 sees the edits too.
std::vector<uint32_t>& Tables::OwnNodes0() {
  if (own_nodes0.empty()) {
    own_nodes0.assign(lut[0].nodes, lut[0].nodes + kNodes * static_cast<size_t>(NodeWordCount(inks)));
    lut[0].nodes = own_nodes0.data();
  }
  return own_nodes0;
}

void Tables::SetLimits(int32_t class0_ink0, int32_t class0_ink2, int32_t class1_ink0, int32_t class1_ink2) {
  kernel_test::SetLimits(lut, class0_ink0, class0_ink2, class1_ink0, class1_ink2);
}

Output RunMember(const Family& family, const Scene& scene, const Tables& tables) {
  // The lookup throws for an ink count outside 4 to 12.
  return kernel_test::Run(family.members.at(scene.inks), scene, &tables.pair, tables.tag_nodes.data());
}

Output RunReference(const Family& family, const Scene& scene, const Tables& tables) {
  // Takes the same parameters as a kernel, so one driver can run both. It adds the shape, options
  // and ink count, which each kernel has fixed by its own instance.
  const auto reference = [&family, &scene](const LUT_PAIR* luts, const void* table_arg, QCE_LINE_BUF* buffer,
                                          uint32_t noise, int32_t step, int32_t sample_type, int32_t factor,
                                          const uint8_t*** rows, const uint8_t** tag_rows, int32_t tag_step,
                                          int32_t x0, int32_t x1) {
    cmyk_reference::Convert(family.shape, family.option, scene.inks, luts, table_arg, buffer, noise, step,
                            sample_type, factor, rows, tag_rows, tag_step, x0, x1);
  };
  return kernel_test::Run(reference, scene, &tables.pair, tables.tag_nodes.data());
}

}  // namespace cmyk_test
