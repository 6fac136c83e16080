// Every RGB kernel family against the reference model, and the behaviours
// that hold between families (a limit kernel without limits is its plain
// sibling, and so on), checked kernel against kernel.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

#include "tests/tone/kernels/rgb_kernel_harness.h"
#include "tone/kernels/kernel_services.h"
#include "tone/kernels/rgb_kernels.h"

namespace {

using rgb_test::AllFamilies;
using rgb_test::Family;
using rgb_test::Output;
using rgb_test::Scene;
using rgb_test::Tables;
using kernel_test::kClassTags;
using kernel_test::kNoTags;
using kernel_test::kTableTags;

const Family& FamilyNamed(const std::string& name) {
  for (const Family& family : AllFamilies()) {
    if (family.name == name) return family;
  }
  throw std::runtime_error("no family " + name);
}

bool ExpectMatchesReference(const Family& family, const Scene& scene, const Tables& tables, const std::string& what) {
  const Output kernel = rgb_test::RunMember(family, scene, tables);
  const Output reference = rgb_test::RunReference(family, scene, tables);
  EXPECT_TRUE(kernel == reference) << family.name << "<" << scene.inks << "> " << what << ": "
                                   << rgb_test::FirstDifference(kernel, reference, scene);
  return kernel == reference;
}

TEST(RgbKernelsTest, EveryFamilyMatchesTheReferenceOnRandomLines) {
  for (const Family& family : AllFamilies()) {
    for (const auto& [inks, kernel] : family.members) {
      for (int32_t factor : family.factors) {
        for (uint32_t trial = 0; trial < 8; ++trial) {
          const uint32_t seed = trial * 1000003u + static_cast<uint32_t>(inks * 31 + factor);
          Scene scene;
          scene.inks = inks;
          scene.factor = factor;
          scene.sample_type = (trial & 1) ? 2 : 1;
          scene.input_step = trial % 3 == 0 ? 1 : static_cast<int32_t>(trial % 3 + 2);
          scene.tags = trial % 4 != 3;
          scene.width = 41 + static_cast<int32_t>(trial) * 5;
          scene.x0 = static_cast<int32_t>(seed % 6);
          scene.x1 = scene.width - static_cast<int32_t>((seed / 6) % 4);
          if (factor > 0x10000) {
            scene.x0 &= ~1;
            scene.x1 &= ~1;
          }
          scene.single_row = !family.two_rows || trial % 4 == 2;
          scene.average_mode = static_cast<int32_t>((trial * 5 + static_cast<uint32_t>(inks)) & 1);
          scene.noise = seed * 2246822519u;
          rgb_test::FillRandom(scene, seed, family.option.tag_nodes ? kTableTags : kClassTags);
          Tables tables(inks, seed, trial % 5 != 4);
          kernel_test::RandomLimits(tables.lut, seed);
          tables.RandomWPrint(seed, static_cast<int32_t>(trial % 3), static_cast<int32_t>((trial / 2) % 4),
                              static_cast<int32_t>(seed % static_cast<uint32_t>(inks)));
          if (!ExpectMatchesReference(family, scene, tables, "trial " + std::to_string(trial) + " factor " +
                                                                  std::to_string(factor))) {
            return;
          }
        }
      }
    }
  }
}

using kernel_test::Layout;
constexpr Layout kLayouts[] = {{3, 1, false, true, 1}, {3, 1, true, true, 2}, {1, 1, false, true, 1},
                               {4, 1, false, false, 1}, {3, 2, false, true, 1}, {1, 2, true, true, 2}};

// A line of several chunks of blocks in one layout, against the reference.
bool ExpectLongLineMatches(const Family& family, int inks, int32_t factor, const Layout& layout, uint32_t seed) {
  Scene scene;
  scene.inks = inks;
  scene.factor = factor;
  kernel_test::ApplyLayout(layout, scene);
  scene.width = 300;
  scene.x0 = static_cast<int32_t>(seed % 5);
  scene.x1 = scene.width - static_cast<int32_t>(seed % 3);
  if (factor > 0x10000) {
    scene.x0 &= ~1;
    scene.x1 &= ~1;
  }
  scene.single_row = !family.two_rows;
  scene.average_mode = static_cast<int32_t>(seed & 1);
  scene.noise = seed * 2654435761u;
  rgb_test::FillRandom(scene, seed, family.option.tag_nodes ? kTableTags : kClassTags);
  Tables tables(inks, seed);
  kernel_test::RandomLimits(tables.lut, seed);
  tables.RandomWPrint(seed, static_cast<int32_t>(seed % 3), static_cast<int32_t>((seed / 3) % 4),
                      static_cast<int32_t>(seed % static_cast<uint32_t>(inks)));
  return ExpectMatchesReference(family, scene, tables,
                                "long line, step " + std::to_string(layout.input_step) + " sample type " +
                                    std::to_string(layout.sample_type) + " factor " + std::to_string(factor));
}

TEST(RgbKernelsTest, LongLinesMatchTheReferenceInEveryInputLayout) {
  for (const Family& family : AllFamilies()) {
    for (int inks : {1, 4, 8, 12}) {
      if (family.members.count(inks) == 0) continue;
      for (int32_t factor : family.factors) {
        for (size_t i = 0; i < std::size(kLayouts); ++i) {
          const uint32_t seed = static_cast<uint32_t>(inks * 1009 + factor * 31) + static_cast<uint32_t>(i);
          if (!ExpectLongLineMatches(family, inks, factor, kLayouts[i], seed)) return;
        }
      }
    }
  }
}

// The kernels split their work by instruction set (planners, column
// copies, cell writers); each one the machine has must give the reference's
// bytes for every family, factor and node width.
TEST(RgbKernelsTest, EveryInstructionSetMatchesTheReference) {
  const char* differing = kernel_test::FirstInstructionSetDiffering(
      AllFamilies(), std::size(kLayouts), [](const Family& family, int inks, int32_t factor, size_t layout) {
        const uint32_t seed = static_cast<uint32_t>(inks * 7 + factor * 3) + static_cast<uint32_t>(layout);
        return ExpectLongLineMatches(family, inks, factor, kLayouts[layout], seed);
      });
  EXPECT_TRUE(differing == nullptr) << differing;
}

// Ranges at the ends of the line and around nothing to do: empty, reversed,
// one pixel, odd lengths and odd starts, over flat extremes and random input.
TEST(RgbKernelsTest, RangeEndsMatchTheReference) {
  struct Range {
    int32_t x0, x1, width;
  };
  const Range kRanges[] = {{0, 0, 8}, {3, 3, 8}, {6, 2, 8}, {0, 1, 1}, {0, 8, 8}, {1, 8, 8}, {2, 10, 10}, {0, 7, 7}};
  for (const Family& family : AllFamilies()) {
    for (int inks : {1, 4, 8, 12}) {
      if (family.members.count(inks) == 0) continue;
      for (int32_t factor : family.factors) {
        for (const Range& range : kRanges) {
          for (int input = 0; input < 3; ++input) {
            Scene scene;
            scene.inks = inks;
            scene.factor = factor;
            scene.tags = true;
            scene.width = range.width;
            scene.x0 = range.x0;
            scene.x1 = range.x1;
            scene.single_row = !family.two_rows;
            if (input == 0) rgb_test::FillFlat(scene, {0, 0, 0}, 0x01);
            if (input == 1) rgb_test::FillFlat(scene, {255, 255, 255}, 0x00);
            if (input == 2) {
              rgb_test::FillRandom(scene, static_cast<uint32_t>(range.x0 * 17 + range.x1), kTableTags);
            }
            Tables tables(inks, 5);
            tables.SetLimits(255, 255, 255, 255);
            tables.RandomWPrint(9, kWPrintWhiteOnly, 3, 0);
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

TEST(RgbKernelsTest, EmptyAndReversedRangesWriteNothing) {
  for (const Family& family : AllFamilies()) {
    const int32_t factor = family.factors.front();
    Scene scene;
    scene.factor = factor;
    scene.width = 8;
    scene.tags = true;
    rgb_test::FillRandom(scene, 3, kClassTags);
    Tables tables(4, 3);
    // A reversed range is refused by the buffer: the range set before stays.
    scene.x0 = 6;
    scene.x1 = 2;
    Output reversed = rgb_test::Run(family.members.at(4), scene, tables, tables.TableArg(family.option), 1, 3);
    EXPECT_EQ(reversed.range_start, 1) << family.name;
    EXPECT_EQ(reversed.range_count, 2) << family.name;
    // x0 = x1 stores the empty range there.
    scene.x0 = scene.x1 = 4;
    Output empty = rgb_test::Run(family.members.at(4), scene, tables, tables.TableArg(family.option), 1, 3);
    const int32_t at = factor > 0x10000 ? 2 : 4 * factor;
    EXPECT_EQ(empty.range_start, at) << family.name;
    EXPECT_EQ(empty.range_count, 0) << family.name;
    for (const Output* out : {&reversed, &empty}) {
      const size_t ink_bytes = out->data.size();
      for (size_t i = 0; i < ink_bytes; ++i) ASSERT_EQ(out->data[i], 0xA5) << family.name << " cell " << i;
      // The row pointers still moved over x0 pixels (4 or 6 of step 1).
      EXPECT_NE(out->moved[0], 0) << family.name;
    }
  }
}

TEST(RgbKernelsTest, HalfWidthRangeIsHalfTheInputRange) {
  Scene scene;
  scene.factor = 0x20001;
  scene.width = 12;
  scene.x0 = 2;
  scene.x1 = 10;
  rgb_test::FillRandom(scene, 8, kNoTags);
  Tables tables(4, 8);
  const Output out = rgb_test::RunMember(FamilyNamed("RgbHalfWidthKernel"), scene, tables);
  EXPECT_EQ(out.range_start, 1);
  EXPECT_EQ(out.range_count, 4);
}

// 16-bit samples convert by their high byte: the low bytes change nothing.
TEST(RgbKernelsTest, SixteenBitSamplesUseTheHighByteOnly) {
  for (const Family& family : AllFamilies()) {
    Scene scene = rgb_test::LineScene(family, 5, family.factors.front(), 30);
    scene.sample_type = 2;
    scene.tags = true;
    rgb_test::FillRandom(scene, 21, kTableTags);
    Tables tables(5, 21);
    tables.SetLimits(-1, -1, 128, 128);
    tables.RandomWPrint(21, kWPrintWhiteAndColour, 3, 1);
    Scene eight_bit = scene;
    eight_bit.sample_type = 1;
    const Output sixteen = rgb_test::RunMember(family, scene, tables);
    for (uint8_t& low : scene.low) low = static_cast<uint8_t>(~low);
    const Output flipped = rgb_test::RunMember(family, scene, tables);
    Output eight = rgb_test::RunMember(family, eight_bit, tables);
    EXPECT_TRUE(sixteen == flipped) << family.name;
    EXPECT_EQ(sixteen.data, eight.data) << family.name;
  }
}

// Pairs of families that must write the same cells for the same call.
TEST(RgbKernelsTest, OptionsWithoutEffectGiveThePlainKernel) {
  struct Pair {
    const char* option;
    const char* plain;
    bool all_zero_tags;
  };
  const Pair kPairs[] = {
      {"RgbLimitRowKernel", "RgbRowKernel", false},
      {"RgbLimitBlockKernel", "RgbBlockKernel", false},
      {"RgbLimitHalfWidthKernel", "RgbHalfWidthKernel", false},
      {"RgbLimitTagBlockKernel", "RgbTagBlockKernel", false},
      {"RgbTagBlockKernel", "RgbBlockKernel", true},
      {"RgbWPrintRowKernel", "RgbRowKernel", false},
      {"RgbWPrintBlockKernel", "RgbBlockKernel", false},
  };
  for (const Pair& pair : kPairs) {
    const Family& option = FamilyNamed(pair.option);
    const Family& plain = FamilyNamed(pair.plain);
    for (int inks : {4, 7, 12}) {
      for (int32_t factor : option.factors) {
        Scene scene;
        scene.inks = inks;
        scene.factor = factor;
        scene.tags = true;
        scene.width = 33;
        scene.x1 = factor > 0x10000 ? 32 : 33;
        scene.single_row = !option.two_rows;
        scene.average_mode = 1;
        rgb_test::FillRandom(scene, static_cast<uint32_t>(inks + factor), pair.all_zero_tags ? kNoTags : kTableTags);
        Tables tables(inks, 77);
        tables.SetLimits(0, 0, 0, 0);
        // W-print without its computations, writing every ink.
        tables.RandomWPrint(4, kWPrintWhiteAndColour, 0, 2);
        EXPECT_TRUE(rgb_test::RunMember(option, scene, tables) == rgb_test::RunMember(plain, scene, tables))
            << pair.option << "<" << inks << "> factor " << factor;
      }
    }
  }
}

// Colour only without computations: the plain inks, the white ink's lines 0.
TEST(RgbKernelsTest, WPrintColourOnlyClearsTheWhiteInk) {
  for (const char* name : {"RgbWPrintRowKernel", "RgbWPrintBlockKernel"}) {
    const Family& family = FamilyNamed(name);
    const Family& plain = FamilyNamed(family.shape == rgb_reference::Shape::kRow ? "RgbRowKernel" : "RgbBlockKernel");
    Scene scene = rgb_test::LineScene(family, 6, 2, 20);
    rgb_test::FillRandom(scene, 40, kClassTags);
    Tables tables(6, 40);
    tables.RandomWPrint(40, kWPrintColourOnly, 0, 4);
    Output colour = rgb_test::RunMember(family, scene, tables);
    Output expected = rgb_test::RunMember(plain, scene, tables);
    const size_t line = colour.data.size() / (2 * 6 + 2);
    for (int l = 0; l < 2; ++l) {
      for (size_t x = 0; x < 40; ++x) expected.data[(2 * 4 + l) * line + x] = 0;
    }
    if (!family.two_rows) {
      for (size_t x = 0; x < line; ++x) expected.data[(2 * 4 + 1) * line + x] = 0xA5;
    }
    EXPECT_EQ(colour.data, expected.data) << name;
  }
}

// A pixel tagged 0x04 takes node B of the tag node table, whatever its red,
// green, class, position or neighbours.
TEST(RgbKernelsTest, TagTablePixelsTakeTheTableNodeOfTheirBlue) {
  for (const char* name : {"RgbTagBlockKernel", "RgbLimitTagBlockKernel"}) {
    const Family& family = FamilyNamed(name);
    for (int32_t factor : {1, 2, 8}) {
      Scene scene = rgb_test::LineScene(family, 5, factor, 24);
      scene.tags = true;
      rgb_test::FillRandom(scene, 12, kNoTags);
      for (int row = 0; row < 2; ++row) {
        for (size_t p = 0; p < scene.tag[row].size(); ++p) {
          scene.At(row, p, 2) = 77;
          scene.tag[row][p] = p % 2 ? 0x04 : 0x05;
        }
      }
      Tables tables(5, 12);
      tables.SetLimits(-1, -1, -1, -1);
      const Output out = rgb_test::RunMember(family, scene, tables);
      const uint32_t* node = tables.tag_nodes.data() + 77 * 2;
      const size_t line = out.data.size() / (2 * 5 + 2);
      for (int k = 0; k < 5; ++k) {
        const uint8_t expected = static_cast<uint8_t>((node[k / 4] >> NodeInkShift(k)) & 0xFF);
        for (int l = 0; l < 2; ++l) {
          for (int32_t x = 0; x < 24 * factor; ++x) {
            ASSERT_EQ(out.data[(2 * k + l) * line + x], expected) << name << " ink " << k << " cell " << x;
          }
        }
      }
    }
  }
}

// Paper white with the white computation: every node's white is the upper
// bound, through the class's inverse tone table; white only leaves the other
// inks 0.
TEST(RgbKernelsTest, WPrintPaperWhiteTakesTheUpperWhiteBound) {
  for (const char* name : {"RgbWPrintRowKernel", "RgbWPrintBlockKernel"}) {
    const Family& family = FamilyNamed(name);
    Scene scene = rgb_test::LineScene(family, 4, 2, 16);
    rgb_test::FillRandom(scene, 2, kNoTags);
    Tables tables(4, 2);
    std::fill(tables.OwnNodes0().begin(), tables.OwnNodes0().end(), 0u);
    tables.RandomWPrint(2, kWPrintWhiteOnly, kWPrintCalcWhite, 3);
    const W_PRINT_PARAMS& p = tables.w_print;
    const uint32_t white = Curve13_Interpolate(tables.lut[0].inverse_tone, (p.white_hi + 2048) >> 12);
    const Output out = rgb_test::RunMember(family, scene, tables);
    const size_t line = out.data.size() / (2 * 4 + 2);
    for (int k = 0; k < 4; ++k) {
      for (int32_t x = 0; x < 32; ++x) {
        ASSERT_EQ(out.data[(2 * k) * line + x], k == 3 ? white : 0u) << name << " ink " << k << " cell " << x;
      }
    }
  }
}

}  // namespace

namespace {

// A table whose ink 0 tells the red node of a node (2 x node + 2), so the
// re-looked-up ink 0 shows where each re-lookup landed.
TEST(RgbKernelsTest, LimitReLookupOffsetsHalveFrom96ToZeroInEveryCall) {
  Tables tables(4, 1);
  std::vector<uint32_t>& nodes = tables.OwnNodes0();
  for (size_t i = 0; i < nodes.size(); ++i) nodes[i] = static_cast<uint32_t>(2 * (i >> 12) + 2);
  tables.pair.lut[1] = &tables.lut[0];
  tables.SetLimits(-1, 0, -1, 0);
  // Pixel k (input value k) sits at node 10 with the fraction 256 - o_k, so
  // its re-lookup at the right offset o_k reaches node 11; the last two at
  // offset 0 stay on node 10.
  static const uint32_t kOffsets[] = {96, 48, 24, 12, 6, 3, 1, 0, 0};
  for (int k = 0; k < 9; ++k) tables.lut[0].input_curve[k] = (10 << 8) | (kOffsets[k] ? 256 - kOffsets[k] : 255);
  Scene scene;
  scene.factor = 2;
  scene.width = 9;
  scene.x1 = 9;
  scene.single_row = true;
  rgb_test::FillFlat(scene, {0, 0, 0}, 0);
  for (int k = 0; k < 9; ++k) {
    for (int ch = 0; ch < 3; ++ch) scene.At(0, k, ch) = static_cast<uint8_t>(k);
  }
  const Family& family = FamilyNamed("RgbLimitRowKernel");
  for (int call = 0; call < 2; ++call) {
    const Output out = rgb_test::RunMember(family, scene, tables);
    for (int k = 0; k < 9; ++k) {
      // Both nodes on 11 give 2 x 11 + 2; node 10 beside 11 one less.
      EXPECT_EQ(out.data[2 * k], k < 7 ? 24 : 23) << "call " << call << " pixel " << k;
    }
  }
}

// In tone-space averaging a mixed block's top cell takes the forward tables
// of both pixels' classes and the inverse table of a's class.
TEST(RgbKernelsTest, HalfWidthToneMeanTakesTheInverseTableOfTheFirstPixel) {
  Tables tables(4, 6);
  // Class 0's inverse table maps every tone to 0, class 1's to 255.
  for (int i = 0; i < 257; ++i) {
    tables.lut[0].inverse_tone[i] = 0;
    tables.lut[1].inverse_tone[i] = 8160;
  }
  Scene scene;
  scene.factor = 0x20001;
  scene.width = 2;
  scene.x1 = 2;
  scene.tags = true;
  scene.average_mode = 1;
  rgb_test::FillFlat(scene, {90, 90, 90}, 0x00);
  scene.tag[0][1] = 0x01;  // b of class 1, c and d of class 1
  scene.tag[1][0] = scene.tag[1][1] = 0x01;
  const Output out = rgb_test::RunMember(FamilyNamed("RgbHalfWidthKernel"), scene, tables);
  const size_t line = out.data.size() / (2 * 4 + 2);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(out.data[(2 * k) * line], 0) << "top of ink " << k << " from class 0's inverse table";
    EXPECT_EQ(out.data[(2 * k + 1) * line], 255) << "bottom of ink " << k << " from class 1's inverse table";
  }
}

}  // namespace
