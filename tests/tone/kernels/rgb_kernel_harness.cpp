/*
 * Pairs the RGB kernel templates with their reference model, so that a test can run both on one
 * scene and compare the outputs. A test picks a family, sets up and fills a scene, builds the
 * tables for the same ink count, and then calls RunMember and RunReference. Both go through the
 * same Run with the same table argument, so a difference comes from the conversion itself. The
 * dense tables are cached for each ink count and class and shared between Tables objects, so node
 * changes belong in the private copy from OwnNodes0.
 */
#include "tests/tone/kernels/rgb_kernel_harness.h"

#include "tone/kernels/kernel_services.h"
#include "tone/kernels/line_buf.h"
#include "tone/kernels/rgb_kernels.h"

namespace rgb_test {

using kolo_test::NextRandom;
using rgb_reference::Option;
using rgb_reference::Shape;

namespace {

// The members N = 4 to 12 of a family, and N = 1 where it has one.
#define KOLO_TEST_MEMBERS_4_TO_12(F) \
  {4, F<4>}, {5, F<5>}, {6, F<6>}, {7, F<7>}, {8, F<8>}, {9, F<9>}, {10, F<10>}, {11, F<11>}, { 12, F<12> }
// There are no members for 2 and 3 inks, and the limit families below have none for 1 either, so
// look an ink count up before using it.
#define KOLO_TEST_MEMBERS(F) {1, F<1>}, KOLO_TEST_MEMBERS_4_TO_12(F)

}  // namespace

// An entry gives the name, shape, options, members by ink count, factors and whether the family
// reads two rows. The list is built once and lives to the end of the program, so references to its
// families stay valid.
const std::vector<Family>& AllFamilies() {
  // Options are filled by position: tag node table, W-print, limit. Reordering the fields would
  // make the reference model a different kernel without a compile error.
  const Option plain{};
  const Option tag{true, false, false};
  const Option w_print{false, true, false};
  const Option limit{false, false, true};
  const Option limit_tag{true, false, true};
  static const std::vector<Family> families = {
      {"RgbRowKernel", Shape::kRow, plain, {KOLO_TEST_MEMBERS(RgbRowKernel)}, {2, 4, 8}, false},
      {"RgbBlockKernel", Shape::kBlock, plain, {KOLO_TEST_MEMBERS(RgbBlockKernel)}, {1, 2, 4, 8}, true},
      {"RgbHalfWidthKernel", Shape::kHalfWidth, plain, {KOLO_TEST_MEMBERS(RgbHalfWidthKernel)}, {0x20001}, true},
      {"RgbTagBlockKernel", Shape::kBlock, tag, {KOLO_TEST_MEMBERS(RgbTagBlockKernel)}, {1, 2, 4, 8}, true},
      {"RgbWPrintRowKernel", Shape::kRow, w_print, {KOLO_TEST_MEMBERS(RgbWPrintRowKernel)}, {2, 4, 8}, false},
      {"RgbWPrintBlockKernel", Shape::kBlock, w_print, {KOLO_TEST_MEMBERS(RgbWPrintBlockKernel)}, {1, 2, 4, 8}, true},
      {"RgbLimitRowKernel", Shape::kRow, limit, {KOLO_TEST_MEMBERS_4_TO_12(RgbLimitRowKernel)}, {2, 4, 8}, false},
      {"RgbLimitBlockKernel", Shape::kBlock, limit, {KOLO_TEST_MEMBERS_4_TO_12(RgbLimitBlockKernel)}, {1, 2, 4, 8},
       true},
      {"RgbLimitHalfWidthKernel", Shape::kHalfWidth, limit, {KOLO_TEST_MEMBERS_4_TO_12(RgbLimitHalfWidthKernel)},
       {0x20001}, true},
      {"RgbLimitTagBlockKernel", Shape::kBlock, limit_tag, {KOLO_TEST_MEMBERS_4_TO_12(RgbLimitTagBlockKernel)},
       {1, 2, 4, 8}, true},
  };
  return families;
}

// The samples are not filled here. Fill them after the last change to the layout, and change x1
// together with width.
Scene LineScene(const Family& family, int32_t inks, int32_t factor, int32_t width) {
  Scene scene;
  scene.inks = inks;
  scene.factor = factor;
  scene.width = width;
  scene.x1 = width;
  scene.single_row = !family.two_rows;
  scene.channels = 3;
  return scene;
}

namespace {

// Class 0 straight tone, class 1 a double-gamma pair.
const kolo_test::DenseLutFixture& SharedLut(int32_t inks, int cls) {
  static std::map<std::pair<int32_t, int>, std::unique_ptr<kolo_test::DenseLutFixture>> luts;
  // This has to be a reference: the first lookup inserts an empty pointer, and the assignment
  // below must land in the map for the next call to find it.
  auto& lut = luts[{inks, cls}];
  if (!lut) {
    lut = cls == 0 ? std::make_unique<kolo_test::DenseLutFixture>(inks, 1000 + inks, 100, 100)
                   : std::make_unique<kolo_test::DenseLutFixture>(inks, 2000 + inks, 160, 70);
  }
  return *lut;
}

}  // namespace

Tables::Tables(int32_t ink_count, uint32_t seed, bool two_luts) : inks(ink_count), pair{}, w_print{} {
  // Copies the table structure but not its nodes, which stay with the cached fixture.
  lut[0] = *SharedLut(inks, 0).get();
  lut[1] = *SharedLut(inks, 1).get();
  // The pair points into this very object, so a copied Tables would still name the tables of its
  // source. With one LUT, class 1 pixels read lut[0] too.
  pair.lut[0] = &lut[0];
  pair.lut[1] = two_luts ? &lut[1] : &lut[0];
  uint32_t state = seed * 7 + 3;
  // 256 nodes of one word per four inks, rounded up: 5 inks take 2 words, so node 77 starts at
  // word 154.
  tag_nodes.resize(static_cast<size_t>(256) * ((inks + 3) / 4));
  for (uint32_t& word : tag_nodes) word = NextRandom(state);
  pair.tag_nodes = tag_nodes.data();
  // Both scales need their full size before RandomWPrint, which writes them by index and keeps
  // their addresses.
  color_scale.resize(256);
  white_scale.resize(256);
  RandomWPrint(seed, kWPrintWhiteAndColour, 0, 0);
}

void Tables::RandomWPrint(uint32_t seed, int32_t mode, int32_t flags, int32_t white) {
  uint32_t state = seed * 11 + 5;
  W_PRINT_PARAMS& p = w_print;
  p.output_mode = mode;
  p.flags = flags;
  p.white_index = white;
  for (int k = 0; k < kConvertInkMax; ++k) {
    // The white ink takes no draw, so another white index also changes the values drawn after it.
    p.reduction_rate[k] = k == white ? 0 : NextRandom(state) % 0x8001;
    p.reduction_w_min[k] = k == white ? 0 : (NextRandom(state) % 0xFF001) << 8;
  }
  const uint32_t a = NextRandom(state) % 0xFF001, b = NextRandom(state) % 0xFF001;
  // Ordering the two draws keeps w_min at or below w_max, and the capped products below keep that
  // order.
  p.w_max = (a > b ? a : b) << 8;
  p.w_min = (a > b ? b : a) << 8;
  p.rate = NextRandom(state) % 17;
  const uint64_t hi = static_cast<uint64_t>(p.w_max) * p.rate, lo = static_cast<uint64_t>(p.w_min) * p.rate;
  // The cap bites often: w_max 0x1000000 at rate 16 gives 0x10000000 and is cut to 0xFF00000,
  // which is tone 0xFF00 after a shift by 12.
  p.white_hi = static_cast<uint32_t>(hi < 0xFF00000 ? hi : 0xFF00000);
  p.white_lo = static_cast<uint32_t>(lo < 0xFF00000 ? lo : 0xFF00000);
  for (int ch = 0; ch < 3; ++ch) p.range_color[ch] = static_cast<int32_t>(NextRandom(state) % 256);
  p.range_max = p.range_color[0];
  for (int ch = 1; ch < 3; ++ch) p.range_max = p.range_color[ch] > p.range_max ? p.range_color[ch] : p.range_max;
  for (int i = 0; i < 256; ++i) {
    color_scale[i] = static_cast<int32_t>(NextRandom(state) % 4097);
    white_scale[i] = static_cast<int32_t>(NextRandom(state) % 4097);
  }
  p.color_scale = color_scale.data();
  p.white_scale = white_scale.data();
}

void Tables::SetLimits(int32_t class0_ink0, int32_t class0_ink2, int32_t class1_ink0, int32_t class1_ink2) {
  // Unqualified, the name would find this member again. With one LUT the class 1 limits go to
  // lut[1], which the pair does not read.
  kernel_test::SetLimits(lut, class0_ink0, class0_ink2, class1_ink0, class1_ink2);
}

std::vector<uint32_t>& Tables::OwnNodes0() {
  if (own_nodes0.empty()) {
    const size_t words = static_cast<size_t>(64 * 64 * 64) * static_cast<size_t>(NodeWordCount(inks));
    // Copy before repointing, since the source is the current node pointer. Later calls return the
    // same copy with its edits; resizing it would leave lut[0].nodes dangling.
    own_nodes0.assign(lut[0].nodes, lut[0].nodes + words);
    lut[0].nodes = own_nodes0.data();
  }
  return own_nodes0;
}

const void* Tables::TableArg(const Option& option) const {
  // The kernels take one untyped table argument, so the family's option decides what it points to;
  // no family sets both options.
  if (option.w_print) return &w_print;
  if (option.tag_nodes) return tag_nodes.data();
  return nullptr;
}

Output Run(const KernelCall& kernel, const Scene& scene, const Tables& tables, const void* table_arg,
           int32_t preset_start, int32_t preset_end) {
  // The preset range is in the buffer before the call, so a refused range shows up as the preset:
  // 1 and 3 read back as start 1, count 2.
  return kernel_test::Run(kernel, scene, &tables.pair, table_arg, preset_start, preset_end);
}

Output RunMember(const Family& family, const Scene& scene, const Tables& tables) {
  // at() throws for an ink count the family has no member for.
  return Run(family.members.at(scene.inks), scene, tables, tables.TableArg(family.option));
}

Output RunReference(const Family& family, const Scene& scene, const Tables& tables) {
  // A kernel has its shape, option and ink count fixed by its template; the lambda supplies them
  // to the reference, giving it the same signature.
  const auto reference = [&family, &scene](const LUT_PAIR* luts, const void* table_arg, QCE_LINE_BUF* buffer,
                                          uint32_t noise, int32_t step, int32_t sample_type, int32_t factor,
                                          const uint8_t*** rows, const uint8_t** tag_rows, int32_t tag_step,
                                          int32_t x0, int32_t x1) {
    rgb_reference::Convert(family.shape, family.option, scene.inks, luts, table_arg, buffer, noise, step,
                           sample_type, factor, rows, tag_rows, tag_step, x0, x1);
  };
  return Run(reference, scene, tables, tables.TableArg(family.option));
}

}  // namespace rgb_test
