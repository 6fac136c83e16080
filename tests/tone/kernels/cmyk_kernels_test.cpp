// Every CMYK kernel family against the reference model, the reductions that
// hold between families (white clearing without a white-clear ink is its
// plain sibling, and so on), checked kernel against kernel, and the worked
// examples of the kernels' behaviour.
#include <gtest/gtest.h>

#include <iterator>

#include "hwy/targets.h"
#include "tests/tone/kernels/cmyk_kernel_harness.h"
#include "tone/engine/kernel_services.h"
#include "tone/kernels/cmyk_kernels.h"

namespace {

using cmyk_test::AllFamilies;
using cmyk_test::Family;
using cmyk_test::FamilyNamed;
using cmyk_test::Tables;
using kernel_test::kClassTags;
using kernel_test::kExemptTags;
using kernel_test::kNoTags;
using kernel_test::Output;
using kernel_test::Scene;

// Random limits from the interesting values: 0 (never), small, 255 and -1
// (every nonzero value).
void RandomLimits(Tables& tables, uint32_t seed) {
  static const int32_t kLimits[] = {0, 40, 128, 255, -1, 200};
  tables.SetLimits(kLimits[seed % 6], kLimits[(seed / 6) % 6], kLimits[(seed / 36) % 6], kLimits[(seed / 7) % 6]);
}

// -1 or one of the inks.
int32_t RandomWhiteInk(uint32_t seed, int32_t inks) {
  const int32_t pick = static_cast<int32_t>(seed % static_cast<uint32_t>(inks + 1));
  return pick == inks ? -1 : pick;
}

bool ExpectMatchesReference(const Family& family, const Scene& scene, const Tables& tables, const std::string& what) {
  const Output kernel = cmyk_test::RunMember(family, scene, tables);
  const Output reference = cmyk_test::RunReference(family, scene, tables);
  EXPECT_TRUE(kernel == reference) << family.name << "<" << scene.inks << "> " << what << ": "
                                   << kernel_test::FirstDifference(kernel, reference, scene);
  return kernel == reference;
}

TEST(CmykKernelsTest, EveryFamilyMatchesTheReferenceOnRandomLines) {
  for (const Family& family : AllFamilies()) {
    for (const auto& [inks, kernel] : family.members) {
      for (int32_t factor : family.factors) {
        for (uint32_t trial = 0; trial < 6; ++trial) {
          const uint32_t seed = trial * 1000003u + static_cast<uint32_t>(inks * 31 + factor);
          Scene scene = cmyk_test::LineScene(family, inks, factor, 41 + static_cast<int32_t>(trial) * 5);
          scene.sample_type = (trial & 1) ? 2 : 1;
          scene.input_step = trial % 3 == 0 ? 1 : static_cast<int32_t>(trial % 3 + 3);
          scene.tags = trial % 4 != 3;
          scene.x0 = static_cast<int32_t>(seed % 6);
          scene.x1 = scene.width - static_cast<int32_t>((seed / 6) % 4);
          if (factor > 0x10000) {
            scene.x0 &= ~1;
            scene.x1 &= ~1;
          }
          scene.single_row = !family.two_rows || trial % 4 == 2;
          scene.average_mode = static_cast<int32_t>((trial * 5 + static_cast<uint32_t>(inks)) & 1);
          scene.white_clear_ink = RandomWhiteInk(seed, inks);
          scene.noise = seed * 2246822519u;
          kernel_test::FillRandom(scene, seed, kExemptTags);
          Tables tables(inks, seed, trial % 5 != 4);
          RandomLimits(tables, seed);
          if (!ExpectMatchesReference(family, scene, tables, "trial " + std::to_string(trial) + " factor " +
                                                                  std::to_string(factor))) {
            return;
          }
        }
      }
    }
  }
}

// The input layouts the kernels read in different ways: planar, interleaved
// in either channel order, a wider step, 16-bit samples; tags packed, spaced
// or absent.
struct Layout {
  int32_t input_step;
  int32_t sample_type;
  bool reversed_planes;
  bool tags;
  int32_t tag_step;
};
constexpr Layout kLayouts[] = {{4, 1, false, true, 1}, {4, 1, true, true, 2}, {1, 1, false, true, 1},
                               {5, 1, false, false, 1}, {4, 2, false, true, 1}, {1, 2, true, true, 2}};

// A line of several chunks of blocks in one layout, against the reference.
bool ExpectLongLineMatches(const Family& family, int inks, int32_t factor, const Layout& layout, uint32_t seed) {
  Scene scene = cmyk_test::LineScene(family, inks, factor, 300);
  scene.input_step = layout.input_step;
  scene.sample_type = layout.sample_type;
  scene.reversed_planes = layout.reversed_planes;
  scene.tags = layout.tags;
  scene.tag_step = layout.tag_step;
  scene.x0 = static_cast<int32_t>(seed % 5);
  scene.x1 = scene.width - static_cast<int32_t>(seed % 3);
  if (factor > 0x10000) {
    scene.x0 &= ~1;
    scene.x1 &= ~1;
  }
  scene.average_mode = static_cast<int32_t>(seed & 1);
  scene.white_clear_ink = RandomWhiteInk(seed, inks);
  scene.noise = seed * 2654435761u;
  kernel_test::FillRandom(scene, seed, kExemptTags);
  Tables tables(inks, seed);
  RandomLimits(tables, seed);
  return ExpectMatchesReference(family, scene, tables,
                                "long line, step " + std::to_string(layout.input_step) + " sample type " +
                                    std::to_string(layout.sample_type) + " factor " + std::to_string(factor));
}

TEST(CmykKernelsTest, LongLinesMatchTheReferenceInEveryInputLayout) {
  for (const Family& family : AllFamilies()) {
    for (int inks : {4, 7, 12}) {
      for (int32_t factor : family.factors) {
        for (size_t i = 0; i < std::size(kLayouts); ++i) {
          const uint32_t seed = static_cast<uint32_t>(inks * 1009 + factor * 31) + static_cast<uint32_t>(i);
          if (!ExpectLongLineMatches(family, inks, factor, kLayouts[i], seed)) return;
        }
      }
    }
  }
}

// The planner and the column copies split their work by instruction set;
// each one the machine has must give the reference's bytes.
TEST(CmykKernelsTest, EveryInstructionSetMatchesTheReference) {
  for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    for (const Family& family : AllFamilies()) {
      for (int inks : {4, 8}) {
        for (size_t i = 0; i < std::size(kLayouts); ++i) {
          const uint32_t seed = static_cast<uint32_t>(inks * 7 + static_cast<int>(i));
          EXPECT_TRUE(ExpectLongLineMatches(family, inks, family.factors.front(), kLayouts[i], seed))
              << hwy::TargetName(target);
        }
      }
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

// Ranges at the ends of the line and around nothing to do: empty, reversed,
// one pixel, odd lengths and odd starts, over flat extremes and random input.
TEST(CmykKernelsTest, RangeEndsMatchTheReference) {
  struct Range {
    int32_t x0, x1, width;
  };
  const Range kRanges[] = {{0, 0, 8}, {3, 3, 8}, {6, 2, 8}, {0, 1, 1}, {0, 8, 8}, {1, 8, 8}, {2, 10, 10}, {0, 7, 7}};
  for (const Family& family : AllFamilies()) {
    for (int inks : {4, 5, 12}) {
      for (int32_t factor : family.factors) {
        for (const Range& range : kRanges) {
          for (int input = 0; input < 3; ++input) {
            Scene scene = cmyk_test::LineScene(family, inks, factor, range.width);
            scene.tags = true;
            scene.x0 = range.x0;
            scene.x1 = range.x1;
            scene.white_clear_ink = inks - 1;
            if (input == 0) kernel_test::FillFlat(scene, {0, 0, 0, 0}, 0x01);
            if (input == 1) kernel_test::FillFlat(scene, {255, 255, 255, 255}, 0x00);
            if (input == 2) kernel_test::FillRandom(scene, static_cast<uint32_t>(range.x0 * 17 + range.x1), kExemptTags);
            Tables tables(inks, 5);
            tables.SetLimits(255, 255, 255, 255);
            if (!ExpectMatchesReference(family, scene, tables,
                                        "range " + std::to_string(range.x0) + ".." + std::to_string(range.x1))) {
              return;
            }
          }
        }
      }
    }
  }
}

// Pairs of families that must write the same cells, tags and pointer moves
// for the same call: a white-clearing kernel without a white-clear ink, a
// limit kernel with all limits 0, a tag kernel without a tag table pixel.
TEST(CmykKernelsTest, OptionsWithoutEffectGiveTheirSibling) {
  enum Without { kWhiteInk = 1, kLimits = 2, kTablePixels = 4 };
  struct Pair {
    const char* option;
    const char* sibling;
    int without;
  };
  const Pair kPairs[] = {
      {"CmykWhiteClearRowKernel", "CmykRowKernel", kWhiteInk},
      {"CmykWhiteClearBlockKernel", "CmykBlockKernel", kWhiteInk},
      {"CmykWhiteClearTagBlockKernel", "CmykTagBlockKernel", kWhiteInk},
      {"CmykWhiteClearLimitRowKernel", "CmykLimitRowKernel", kWhiteInk},
      {"CmykWhiteClearLimitBlockKernel", "CmykLimitBlockKernel", kWhiteInk},
      {"CmykLimitRowKernel", "CmykRowKernel", kLimits},
      {"CmykLimitBlockKernel", "CmykBlockKernel", kLimits},
      {"CmykLimitHalfWidthKernel", "CmykHalfWidthKernel", kLimits},
      {"CmykLimitTagBlockKernel", "CmykTagBlockKernel", kLimits},
      {"CmykWhiteClearLimitRowKernel", "CmykWhiteClearRowKernel", kLimits},
      {"CmykWhiteClearLimitBlockKernel", "CmykWhiteClearBlockKernel", kLimits},
      {"CmykTagBlockKernel", "CmykBlockKernel", kTablePixels},
      {"CmykWhiteClearTagBlockKernel", "CmykWhiteClearBlockKernel", kTablePixels},
      {"CmykLimitTagBlockKernel", "CmykLimitBlockKernel", kTablePixels},
      {"CmykWhiteClearLimitTagBlockKernel", "CmykWhiteClearLimitBlockKernel", kTablePixels},
      // The white-clearing limit tag-block kernel without one or both of its
      // added steps.
      {"CmykWhiteClearLimitTagBlockKernel", "CmykLimitTagBlockKernel", kWhiteInk},
      {"CmykWhiteClearLimitTagBlockKernel", "CmykWhiteClearTagBlockKernel", kLimits},
      {"CmykWhiteClearLimitTagBlockKernel", "CmykTagBlockKernel", kWhiteInk | kLimits},
  };
  for (const Pair& pair : kPairs) {
    const Family& option = FamilyNamed(pair.option);
    const Family& sibling = FamilyNamed(pair.sibling);
    for (int inks : {4, 7, 12}) {
      for (int32_t factor : option.factors) {
        for (uint32_t trial = 0; trial < 3; ++trial) {
          const uint32_t seed = static_cast<uint32_t>(inks * 13 + factor) + trial * 101;
          Scene scene = cmyk_test::LineScene(option, inks, factor, 65);
          scene.tags = true;
          scene.sample_type = trial == 1 ? 2 : 1;
          scene.x1 = factor > 0x10000 ? 64 : 65;
          scene.average_mode = static_cast<int32_t>(trial & 1);
          scene.white_clear_ink = (pair.without & kWhiteInk) ? -1 : static_cast<int32_t>(seed % inks);
          kernel_test::FillRandom(scene, seed, (pair.without & kTablePixels) ? kClassTags : kExemptTags);
          Tables tables(inks, seed);
          if (pair.without & kLimits) {
            tables.SetLimits(0, 0, 0, 0);
          } else {
            RandomLimits(tables, seed);
          }
          const Output got = cmyk_test::RunMember(option, scene, tables);
          const Output expected = cmyk_test::RunMember(sibling, scene, tables);
          EXPECT_TRUE(got == expected) << pair.option << " as " << pair.sibling << "<" << inks << "> factor "
                                       << factor << ": " << kernel_test::FirstDifference(got, expected, scene);
        }
      }
    }
  }
}

}  // namespace
