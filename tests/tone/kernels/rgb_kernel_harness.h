// Runs an RGB kernel, or the reference model, on one generated line pair
// into a fresh line buffer, and keeps everything the call changed.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/kernel_fixture.h"
#include "tests/tone/kernels/rgb_reference.h"
#include "tone/engine/kernel_types.h"

namespace rgb_test {

using KernelCall = std::function<void(const LUT_PAIR*, const void*, QCE_LINE_BUF*, uint32_t, int32_t, int32_t,
                                      int32_t, const uint8_t***, const uint8_t**, int32_t, int32_t, int32_t)>;

// One family: its members by ink count and the reference it must match.
struct Family {
  std::string name;
  rgb_reference::Shape shape;
  rgb_reference::Option option;
  std::map<int, ConvertKernel> members;
  std::vector<int32_t> factors;  // the factors it runs with
  bool two_rows;                 // reads both input rows
};
const std::vector<Family>& AllFamilies();

// The input of one call: two rows of RGB samples (8 or 16 bits) with an
// input step, optional tag rows, and the call's range.
struct Scene {
  int32_t inks = 4;
  int32_t factor = 1;
  int32_t sample_type = 1;
  int32_t input_step = 1;
  bool tags = false;
  int32_t tag_step = 2;          // bytes between the tags of neighbouring pixels
  bool reversed_planes = false;  // interleaved samples in B, G, R order
  bool single_row = false;  // one input row handed as both rows
  int32_t width = 40;       // input pixels per row (the widest line)
  int32_t x0 = 0;
  int32_t x1 = 40;
  int32_t average_mode = 0;
  uint32_t noise = 0x9E3779B9u;
  // Per row and pixel, the 8-bit values and tags; the low bytes of 16-bit
  // samples.
  std::vector<uint8_t> rgb[2];
  std::vector<uint8_t> tag[2];
  std::vector<uint8_t> low;
};

// A scene for the family: inks, factor, width pixels converted whole, one
// row for the families that read one.
Scene LineScene(const Family& family, int32_t inks, int32_t factor, int32_t width);

// Random rows of width pixels: runs of equal pixels, small steps around the
// smoothing and uniform-block thresholds, jumps and range ends; the second
// row mostly close to the first. tag_mix picks the tag bytes: 0 none, 1
// classes 0 and 1, 2 also table pixels (bit 0x04).
void FillRandom(Scene& scene, uint32_t seed, int tag_mix);
// Every pixel of both rows (r, g, b) with tag t.
void FillFlat(Scene& scene, int r, int g, int b, uint8_t t);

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

// What one call left: the whole buffer, its range, how far each row and tag
// pointer moved.
struct Output {
  std::vector<uint8_t> data;
  int32_t range_start = 0;
  int32_t range_count = 0;
  std::vector<long> moved;
  bool operator==(const Output& other) const {
    return data == other.data && range_start == other.range_start && range_count == other.range_count &&
           moved == other.moved;
  }
};
Output Run(const KernelCall& kernel, const Scene& scene, const Tables& tables, const void* table_arg,
           int32_t preset_start = 0, int32_t preset_end = 0);

// The family's member and its reference on one scene.
Output RunMember(const Family& family, const Scene& scene, const Tables& tables);
Output RunReference(const Family& family, const Scene& scene, const Tables& tables);

// Where two outputs first differ, for failure messages.
std::string FirstDifference(const Output& a, const Output& b, const Scene& scene);

}  // namespace rgb_test
