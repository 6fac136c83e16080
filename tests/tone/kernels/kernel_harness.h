// Runs a conversion kernel of either input model, or a reference model, on
// one generated line pair into a fresh line buffer, and keeps everything the
// call changed: the input scenes, their random and flat fillings, the call
// and its output.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/vector_code.h"
#include "hwy/targets.h"
#include "tone/kernels/kernel_types.h"

namespace kernel_test {

using KernelCall = std::function<void(const LUT_PAIR*, const void*, QCE_LINE_BUF*, uint32_t, int32_t, int32_t,
                                      int32_t, const uint8_t***, const uint8_t**, int32_t, int32_t, int32_t)>;

// The input of one call: two rows of samples (8 or 16 bits) of `channels`
// channels with an input step, optional tag rows, and the call's range.
struct Scene {
  int32_t channels = 3;
  int32_t inks = 4;
  int32_t factor = 1;
  int32_t sample_type = 1;
  int32_t input_step = 1;
  bool tags = false;
  int32_t tag_step = 2;          // bytes between the tags of neighbouring pixels
  bool reversed_planes = false;  // interleaved samples in the reverse channel order
  bool single_row = false;       // one input row handed as both rows
  int32_t width = 40;            // input pixels per row (the widest line)
  int32_t x0 = 0;
  int32_t x1 = 40;
  int32_t average_mode = 0;
  int32_t white_clear_ink = -1;  // the line buffer's
  uint32_t noise = 0x9E3779B9u;
  // Per row, pixel p's channel ch at p x channels + ch, 8-bit (the high bytes
  // of 16-bit samples); per row the tags; the low bytes of 16-bit samples.
  std::vector<uint8_t> samples[2];
  std::vector<uint8_t> tag[2];
  std::vector<uint8_t> low;

  uint8_t& At(int row, size_t pixel, int ch) { return samples[row][pixel * static_cast<size_t>(channels) + ch]; }
};

// One kernel family: its members by ink count and the reference it must
// match (a shape and an option of the model's reference).
template <class ShapeT, class OptionT>
struct FamilyOf {
  std::string name;
  ShapeT shape;
  OptionT option;
  std::map<int, ConvertKernel> members;
  std::vector<int32_t> factors;  // the factors it runs with
  bool two_rows;                 // reads both input rows
};

// The input layouts the kernels read in different ways: planar,
// interleaved in either channel order, a wider step, 16-bit samples; tags
// packed, spaced or absent.
struct Layout {
  int32_t input_step;
  int32_t sample_type;
  bool reversed_planes;
  bool tags;
  int32_t tag_step;
};
void ApplyLayout(const Layout& layout, Scene& scene);

// The ink counts every instruction set runs each family with: one ink where
// the family has a member for it, one node word, a word and a part, two
// whole words, three words.
constexpr int kInstructionSetInks[] = {1, 4, 5, 8, 12};

// Runs check(family, inks, factor, layout) for every family, each of its
// factors, each of kInstructionSetInks it has a member for and each of
// `layouts` input layouts, on every instruction set Highway built code for
// that the machine has (with the vector code switched off, once on the
// scalar code). check returns false on a difference, which ends the run;
// the name of the instruction set it was found on is returned, or nullptr.
template <class Family, class Check>
const char* FirstInstructionSetDiffering(const std::vector<Family>& families, size_t layouts, Check&& check) {
  const std::vector<int64_t> targets =
      VectorCodeEnabled() ? hwy::SupportedAndGeneratedTargets() : std::vector<int64_t>{0};
  for (int64_t target : targets) {
    hwy::SetSupportedTargetsForTest(target);
    bool same = true;
    for (const Family& family : families) {
      for (int32_t factor : family.factors) {
        for (int inks : kInstructionSetInks) {
          if (family.members.count(inks) == 0) continue;
          for (size_t layout = 0; same && layout < layouts; ++layout) same = check(family, inks, factor, layout);
        }
      }
    }
    hwy::SetSupportedTargetsForTest(0);
    if (!same) return target == 0 ? "scalar code" : hwy::TargetName(target);
  }
  return nullptr;
}

// The limits of inks 0 and 2 of both classes' tables; the other entries
// carry values no kernel may read.
void SetLimits(DENSE_LUT (&lut)[2], int32_t class0_ink0, int32_t class0_ink2, int32_t class1_ink0,
               int32_t class1_ink2);
// Limits from the interesting values: 0 (never), small, 255 and -1 (every
// nonzero value).
void RandomLimits(DENSE_LUT (&lut)[2], uint32_t seed);

// Tag mixes of FillRandom.
enum TagMix {
  kNoTags = 0,       // every tag 0
  kClassTags = 1,    // classes 0 and 1
  kTableTags = 2,    // also table pixels (bit 0x04)
  kExemptTags = 3,   // also bit 0x10, which keeps paper white uncleared
};

// Random rows of width pixels: runs of equal pixels, small steps around the
// smoothing and uniform-block thresholds, jumps, range ends and pixels of
// all 0; the second row mostly close to the first.
void FillRandom(Scene& scene, uint32_t seed, TagMix tags);
// Every pixel of both rows the same values, with tag t.
void FillFlat(Scene& scene, const std::vector<int>& values, uint8_t t);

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
// The cells per line of the scene's line buffer and the bytes per line.
int32_t SceneCells(const Scene& scene);
size_t LineBytes(const Scene& scene);
// One call of kernel on the scene into a buffer filled with 0xA5 whose range
// is preset.
Output Run(const KernelCall& kernel, const Scene& scene, const LUT_PAIR* luts, const void* table_arg,
           int32_t preset_start = 0, int32_t preset_end = 0);
// Cell x of line l of ink k (k = inks: the tag line) in an output.
uint8_t Cell(const Output& out, const Scene& scene, int k, int l, int32_t x);

// Where two outputs first differ, for failure messages.
std::string FirstDifference(const Output& a, const Output& b, const Scene& scene);

}  // namespace kernel_test
