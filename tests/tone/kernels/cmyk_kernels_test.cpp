// Every CMYK kernel family against the reference model, the reductions that
// hold between families (white clearing without a white-clear ink is its
// plain sibling, and so on), checked kernel against kernel, and the worked
// examples of the kernels' behaviour.
#include <gtest/gtest.h>

#include <initializer_list>
#include <iterator>

#include "tests/tone/kernels/cmyk_kernel_harness.h"
#include "tone/kernels/cmyk_block_plan.h"
#include "tone/kernels/cmyk_kernels.h"
#include "tone/kernels/kernel_services.h"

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
          kernel_test::RandomLimits(tables.lut, seed);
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
constexpr Layout kLayouts[] = {{4, 1, false, true, 1}, {4, 1, true, true, 2}, {1, 1, false, true, 1},
                               {5, 1, false, false, 1}, {4, 2, false, true, 1}, {1, 2, true, true, 2}};

// A line of several chunks of blocks in one layout, against the reference.
bool ExpectLongLineMatches(const Family& family, int inks, int32_t factor, const Layout& layout, uint32_t seed) {
  Scene scene = cmyk_test::LineScene(family, inks, factor, 300);
  kernel_test::ApplyLayout(layout, scene);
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
  kernel_test::RandomLimits(tables.lut, seed);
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

// The kernels split their work by instruction set (planners, column
// copies, cell writers); each one the machine has must give the reference's
// bytes for every family, factor and node width.
TEST(CmykKernelsTest, EveryInstructionSetMatchesTheReference) {
  const char* differing = kernel_test::FirstInstructionSetDiffering(
      AllFamilies(), std::size(kLayouts), [](const Family& family, int inks, int32_t factor, size_t layout) {
        const uint32_t seed = static_cast<uint32_t>(inks * 7 + factor * 3) + static_cast<uint32_t>(layout);
        return ExpectLongLineMatches(family, inks, factor, kLayouts[layout], seed);
      });
  EXPECT_TRUE(differing == nullptr) << differing;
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
          // The engine hands the half-width kernels even ranges only.
          if (factor > 0x10000 && ((range.x0 | range.x1) & 1) != 0) continue;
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
            kernel_test::RandomLimits(tables.lut, seed);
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

// ---- Worked examples ----------------------------------------------------------

// Four-ink tables whose inks tell where a four-node mean sampled: ink 0 is
// 8 + 4 x the magenta node, ink 2 the same of yellow, ink 3 of black, ink 1
// the cyan node's lowest bit; one table for both classes.
class ProbeTables : public Tables {
 public:
  ProbeTables() : Tables(4, 3, false) {
    std::vector<uint32_t>& nodes = OwnNodes0();
    for (size_t i = 0; i < nodes.size(); ++i) {
      const uint32_t c = (i >> 15) & 31, m = (i >> 10) & 31, y = (i >> 5) & 31, k = i & 31;
      const uint32_t inks[4] = {8 + 4 * m, c & 1, 8 + 4 * y, 8 + 4 * k};
      PackNodeBytes(&nodes[i], inks, 4);
    }
  }
  // Sample value v lies at node 10 with the fraction f.
  void Curve(int v, int fraction) { lut[0].input_curve[v] = (10 << 8) | fraction; }
  // Magenta sample m and yellow sample y that show an offset added to
  // their coordinates: the mean gives ink 0 = 49 and ink 2 = 48 exactly when
  // the offset is t (a dither quarter d / 4 or a re-lookup offset).
  void Probe(int m, int y, int t) {
    Curve(m, 64 - t);
    Curve(y, 63 - t);
  }
};

constexpr uint8_t kShowsOffset[2] = {49, 48};  // inks 0 and 2 of a probe at its offset

Scene ProbeScene(const Family& family, int32_t factor, int32_t width) {
  Scene scene = cmyk_test::LineScene(family, 4, factor, width);
  scene.tags = true;
  kernel_test::FillFlat(scene, {0, 0, 0, 0}, 0);
  return scene;
}

// Noise word 0: the first pairs take d = 0 and d = 0 ^ 0x80, both with
// rounding 0 (the second seed is 62003); the third pair's seed gives
// d = 0xFE and r = 2. A noise word with the top byte 0x12 starts at 0x12.
TEST(CmykKernelsTest, TheNoiseWordGivesTheDitherOffsetsAndRoundings) {
  const Family& family = FamilyNamed("CmykRowKernel");
  struct Case {
    uint32_t noise;
    int quarters[3];  // d >> 2 of the three pairs
    int round[3];     // whether r is at least 1
  } cases[] = {{0, {0, 0x80 >> 2, 0xFE >> 2}, {0, 0, 1}}, {0x12345678u, {0x12 >> 2, -1, -1}, {-1, -1, -1}}};
  for (const Case& c : cases) {
    ProbeTables tables;
    Scene scene = ProbeScene(family, 2, 3);
    scene.noise = c.noise;
    for (int i = 0; i < 3; ++i) {
      // Far apart, so no pair is smoothed; cyan at fraction 192 puts three
      // of its samples on the odd node, so ink 1 is 1 exactly when r >= 1.
      const int cyan = 10 + 40 * i, magenta = 20 + 40 * i, yellow = 30 + 40 * i;
      scene.At(0, static_cast<size_t>(i), 0) = static_cast<uint8_t>(cyan);
      scene.At(0, static_cast<size_t>(i), 1) = static_cast<uint8_t>(magenta);
      scene.At(0, static_cast<size_t>(i), 2) = static_cast<uint8_t>(yellow);
      tables.Curve(cyan, 192);
      if (c.quarters[i] >= 0) tables.Probe(magenta, yellow, c.quarters[i]);
    }
    const Output out = cmyk_test::RunMember(family, scene, tables);
    for (int i = 0; i < 3; ++i) {
      if (c.quarters[i] < 0) continue;
      EXPECT_EQ(kernel_test::Cell(out, scene, 0, 0, 2 * i), kShowsOffset[0]) << c.noise << " pair " << i;
      EXPECT_EQ(kernel_test::Cell(out, scene, 2, 0, 2 * i), kShowsOffset[1]) << c.noise << " pair " << i;
      if (c.round[i] >= 0) {
        EXPECT_EQ(kernel_test::Cell(out, scene, 1, 0, 2 * i), c.round[i]) << c.noise << " pair " << i;
      }
    }
  }
}

// A node word with the bytes 11 22 33 44 from the least significant up
// holds inks 0x11, 0x33, 0x22 and 0x44; a flat area takes them as they are.
TEST(CmykKernelsTest, NodeBytesUnpackInLaneOrder) {
  for (const char* name : {"CmykRowKernel", "CmykBlockKernel", "CmykHalfWidthKernel"}) {
    const Family& family = FamilyNamed(name);
    Tables tables(4, 1, false);
    std::vector<uint32_t>& nodes = tables.OwnNodes0();
    std::fill(nodes.begin(), nodes.end(), 0x44332211u);
    Scene scene = cmyk_test::LineScene(family, 4, family.factors.front(), 16);
    kernel_test::FillRandom(scene, 4, kNoTags);
    const Output out = cmyk_test::RunMember(family, scene, tables);
    const uint8_t kInks[4] = {0x11, 0x33, 0x22, 0x44};
    for (int k = 0; k < 4; ++k) {
      for (int32_t x = out.range_start; x < out.range_start + out.range_count; ++x) {
        ASSERT_EQ(kernel_test::Cell(out, scene, k, 0, x), kInks[k]) << name << " ink " << k << " cell " << x;
      }
    }
  }
}

// The re-lookups of a call use the offsets 16, 4, 1 and then 0; the next
// call starts again at 16.
TEST(CmykKernelsTest, ReLookupOffsetsFallFrom16ToZeroInEveryCall) {
  const Family& family = FamilyNamed("CmykLimitRowKernel");
  ProbeTables tables;
  tables.SetLimits(255, 255, 255, 255);
  Scene scene = ProbeScene(family, 2, 6);
  const int kOffsets[6] = {16, 4, 1, 0, 0, 0};
  for (int i = 0; i < 6; ++i) {
    const int magenta = 10 + 30 * i, yellow = 20 + 30 * i;
    scene.At(0, static_cast<size_t>(i), 1) = static_cast<uint8_t>(magenta);
    scene.At(0, static_cast<size_t>(i), 2) = static_cast<uint8_t>(yellow);
    tables.Probe(magenta, yellow, kOffsets[i]);
  }
  for (int call = 0; call < 2; ++call) {
    const Output out = cmyk_test::RunMember(family, scene, tables);
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(kernel_test::Cell(out, scene, 0, 0, 2 * i), kShowsOffset[0]) << "call " << call << " pixel " << i;
      EXPECT_EQ(kernel_test::Cell(out, scene, 2, 0, 2 * i), kShowsOffset[1]) << "call " << call << " pixel " << i;
    }
  }
}

// 2 x 2 blocks of cyan 100, 102, 100, 102: the means (cyan 101) never equal
// p0's cyan, so every block looks up again, at 16, 4, 1, 0. Magenta at
// fraction 48 reaches the next node only at offset 16, yellow at 60 at 16
// and 4.
TEST(CmykKernelsTest, BlockMeansAreComparedWithTheLastBlocksFirstPixel) {
  const Family& family = FamilyNamed("CmykLimitBlockKernel");
  ProbeTables tables;
  tables.SetLimits(255, 255, 255, 255);
  Scene scene = ProbeScene(family, 1, 10);
  for (int row = 0; row < 2; ++row) {
    for (size_t p = 0; p < scene.tag[row].size(); ++p) {
      scene.At(row, p, 0) = p % 2 == 0 ? 100 : 102;
      scene.At(row, p, 1) = 60;
      scene.At(row, p, 2) = 70;
    }
  }
  tables.Curve(60, 48);
  tables.Curve(70, 60);
  const Output out = cmyk_test::RunMember(family, scene, tables);
  const uint8_t kInk0[5] = {49, 48, 48, 48, 48}, kInk2[5] = {49, 49, 48, 48, 48};
  for (int b = 0; b < 5; ++b) {
    for (int cell = 0; cell < 4; ++cell) {
      EXPECT_EQ(kernel_test::Cell(out, scene, 0, cell / 2, 2 * b + cell % 2), kInk0[b]) << "block " << b;
      EXPECT_EQ(kernel_test::Cell(out, scene, 2, cell / 2, 2 * b + cell % 2), kInk2[b]) << "block " << b;
    }
  }
}

// White clearing after the re-lookup (row kernel, ink 0 cleared, limits
// 255): a run of paper white is written with ink 0 = 0 while its first pair
// looks up at 16 and the rest reuse; a paper-white pixel tagged 0x10 (or
// 0x04) takes the held ink 0 of that re-lookup; the next other pixel looks
// up at 4.
TEST(CmykKernelsTest, WhiteClearingComesAfterTheReLookup) {
  for (const uint8_t exempt : {uint8_t{0x10}, uint8_t{0x04}}) {
    const Family& family = FamilyNamed("CmykWhiteClearLimitRowKernel");
    ProbeTables tables;
    tables.SetLimits(255, 255, 255, 255);
    tables.Curve(0, 48);  // paper white: 49 from a re-lookup at 16, 48 at 4 or less
    Scene scene = ProbeScene(family, 2, 6);
    scene.white_clear_ink = 0;
    scene.tag[0][3] = exempt;
    scene.At(0, 4, 1) = 90;
    scene.At(0, 4, 2) = 100;
    tables.Probe(90, 100, 4);
    const Output out = cmyk_test::RunMember(family, scene, tables);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(kernel_test::Cell(out, scene, 0, 0, 2 * i), 0) << "white pixel " << i;
    EXPECT_EQ(kernel_test::Cell(out, scene, 0, 0, 6), 49) << "the held ink 0 of the first re-lookup";
    EXPECT_EQ(kernel_test::Cell(out, scene, 0, 0, 8), kShowsOffset[0]);
    EXPECT_EQ(kernel_test::Cell(out, scene, 2, 0, 8), kShowsOffset[1]);
  }
}

// The first mean-path block of a tagged call is paper white: with t0 = 0x10
// all four cells take ink 0 of the re-lookup at 16; with t0 = 0 they are 0,
// and the next block still looks up at 4.
TEST(CmykKernelsTest, OnlyTheFirstTagKeepsAUniformWhiteBlock) {
  const Family& family = FamilyNamed("CmykWhiteClearLimitTagBlockKernel");
  for (const uint8_t t0 : {uint8_t{0x10}, uint8_t{0x00}}) {
    ProbeTables tables;
    tables.SetLimits(255, 255, 255, 255);
    tables.Curve(0, 48);
    Scene scene = ProbeScene(family, 1, 4);
    scene.white_clear_ink = 0;
    scene.tag[0][0] = t0;
    for (int row = 0; row < 2; ++row) {
      for (size_t p = 2; p < 4; ++p) {
        scene.At(row, p, 1) = 90;
        scene.At(row, p, 2) = 100;
      }
    }
    tables.Probe(90, 100, 4);
    const Output out = cmyk_test::RunMember(family, scene, tables);
    for (int cell = 0; cell < 4; ++cell) {
      EXPECT_EQ(kernel_test::Cell(out, scene, 0, cell / 2, cell % 2), t0 ? 49 : 0) << int(t0) << " cell " << cell;
      EXPECT_EQ(kernel_test::Cell(out, scene, 0, cell / 2, 2 + cell % 2), kShowsOffset[0]) << int(t0);
      EXPECT_EQ(kernel_test::Cell(out, scene, 2, cell / 2, 2 + cell % 2), kShowsOffset[1]) << int(t0);
    }
  }
}

// Paper white by the high bytes of 16-bit samples (0x00FF counts as 0,
// 0x0100 does not) and by the rounding q of a block's means: a uniform block
// whose only ink is a cyan sample of 1 is white for q = 0 (noise 0) but not
// for q = 3 (noise 3 << 23).
TEST(CmykKernelsTest, PaperWhiteByTheSamplesTheKernelsConvert) {
  const Family& family = FamilyNamed("CmykWhiteClearBlockKernel");
  Tables tables(4, 9);
  std::vector<uint32_t>& nodes = tables.OwnNodes0();
  std::fill(nodes.begin(), nodes.end(), 0x80808080u);  // every ink 128
  struct Case {
    int32_t sample_type;
    uint8_t cyan, cyan_low;
    uint32_t noise;
    bool white;
  } cases[] = {{2, 0, 0xFF, 0, true}, {2, 1, 0x00, 0, false}, {1, 0, 0, 0, true}};
  for (const Case& c : cases) {
    Scene scene = cmyk_test::LineScene(family, 4, 1, 8);
    scene.sample_type = c.sample_type;
    scene.white_clear_ink = 3;
    scene.noise = c.noise;
    kernel_test::FillFlat(scene, {c.cyan, 0, 0, 0}, 0);
    for (size_t i = 0; i < scene.low.size(); i += 4) scene.low[i] = c.cyan_low;
    const Output out = cmyk_test::RunMember(family, scene, tables);
    for (int32_t x = 0; x < 8; ++x) {
      EXPECT_EQ(kernel_test::Cell(out, scene, 3, 0, x), c.white ? 0 : 128) << int(c.cyan) << " cell " << x;
    }
  }
  for (const uint32_t noise : {0u, 3u << 23}) {
    Scene scene = cmyk_test::LineScene(family, 4, 1, 2);
    scene.white_clear_ink = 3;
    scene.noise = noise;
    kernel_test::FillFlat(scene, {0, 0, 0, 0}, 0);
    scene.At(0, 1, 0) = 1;
    const Output out = cmyk_test::RunMember(family, scene, tables);
    for (int cell = 0; cell < 4; ++cell) {
      EXPECT_EQ(kernel_test::Cell(out, scene, 3, cell / 2, cell % 2), noise == 0 ? 0 : 128) << noise << " cell " << cell;
    }
  }
}

// White clearing changes only the white-clear ink, and only to 0: the first
// ink and the last behave alike. An index that is not one of the N inks is
// no white-clear ink: the output is the plain kernel's.
TEST(CmykKernelsTest, WhiteClearingTouchesOnlyItsInk) {
  const std::pair<const char*, const char*> kPairs[] = {
      {"CmykWhiteClearRowKernel", "CmykRowKernel"},
      {"CmykWhiteClearBlockKernel", "CmykBlockKernel"},
      {"CmykWhiteClearTagBlockKernel", "CmykTagBlockKernel"},
      {"CmykWhiteClearLimitBlockKernel", "CmykLimitBlockKernel"}};
  for (const auto& pair : kPairs) {
    const Family& white = FamilyNamed(pair.first);
    for (int32_t inks : {4, 9}) {
      for (int32_t ch : {0, inks - 1, inks, inks + 1, 63, -2}) {
        Scene scene = cmyk_test::LineScene(white, inks, white.factors.front(), 80);
        scene.tags = true;
        scene.white_clear_ink = ch;
        kernel_test::FillRandom(scene, static_cast<uint32_t>(inks + ch), kExemptTags);
        for (int row = 0; row < 2; ++row) {
          for (size_t p = 10; p < 14; ++p) {
            for (int c = 0; c < 4; ++c) scene.At(row, p, c) = 0;
            scene.tag[row][p] = 0;
          }
        }
        Tables tables(inks, 3);
        tables.SetLimits(200, 200, 200, 200);
        // No ink 0 anywhere, so a cleared cell shows.
        for (uint32_t& word : tables.OwnNodes0()) word |= 0x01010101u;
        tables.pair.lut[1] = &tables.lut[0];
        const Output got = cmyk_test::RunMember(white, scene, tables);
        const Output plain = cmyk_test::RunMember(FamilyNamed(pair.second), scene, tables);
        if (ch < 0 || ch >= inks) {
          EXPECT_TRUE(got == plain) << pair.first << "<" << inks << "> white ink " << ch << ": "
                                    << kernel_test::FirstDifference(got, plain, scene);
          continue;
        }
        int cleared = 0;
        for (size_t i = 0; i < got.data.size(); ++i) {
          if (got.data[i] == plain.data[i]) continue;
          ASSERT_EQ(i / kernel_test::LineBytes(scene) / 2, static_cast<size_t>(ch)) << pair.first << " byte " << i;
          ASSERT_EQ(got.data[i], 0) << pair.first << " byte " << i;
          ++cleared;
        }
        EXPECT_GT(cleared, 0) << pair.first << " " << inks << " " << ch;
      }
    }
  }
}

// A tag-table pixel (bit 0x04, with or without class bits) takes node K of
// the tag node table, whatever its other samples, the noise or the
// neighbours; 0x10 is not a table pixel, and in a vertical pair (factor 2)
// both cells of the pixel's row take the node.
TEST(CmykKernelsTest, TagTablePixelsTakeTheNodeOfTheirBlack) {
  for (const char* name : {"CmykTagBlockKernel", "CmykWhiteClearLimitTagBlockKernel"}) {
    const Family& family = FamilyNamed(name);
    for (int32_t factor : {1, 2}) {
      Scene scene = cmyk_test::LineScene(family, 5, factor, 24);
      scene.tags = true;
      scene.sample_type = 2;
      kernel_test::FillRandom(scene, 12, kNoTags);
      for (size_t p = 0; p < scene.tag[0].size(); ++p) {
        scene.At(0, p, 3) = 0x40;  // the high byte of the 16-bit black sample
        scene.tag[0][p] = p % 3 == 0 ? 0x04 : p % 3 == 1 ? 0x05 : 0x14;
        scene.tag[1][p] = 0x10;
      }
      Tables tables(5, 12);
      tables.SetLimits(-1, -1, -1, -1);
      const uint32_t* node = tables.tag_nodes.data() + 0x40 * 2;
      for (const uint32_t noise : {1u, 0xDEADBEEFu}) {
        scene.noise = noise;
        const Output out = cmyk_test::RunMember(family, scene, tables);
        for (int k = 0; k < 5; ++k) {
          const uint8_t expected = static_cast<uint8_t>((node[k / 4] >> NodeInkShift(k)) & 0xFF);
          for (int32_t x = 0; x < 24 * factor; ++x) {
            ASSERT_EQ(kernel_test::Cell(out, scene, k, 0, x), expected) << name << " ink " << k << " cell " << x;
          }
        }
      }
    }
  }
}

// Half width: the range is half the input's, a factor without a denominator
// does nothing at all; a block that is not uniform merges each row's pixels
// by the plain mean or, with linear tone tables, the tone-space mean.
TEST(CmykKernelsTest, HalfWidthRangesAndPairMeans) {
  const Family& family = FamilyNamed("CmykHalfWidthKernel");
  Tables tables(4, 2, false);
  struct Range {
    int32_t factor, x0, x1;
    int32_t start, count;
    long moved;
  } ranges[] = {{0x20001, 6, 6, 3, 0, 6}, {0x20001, 4, 12, 2, 4, 12}, {1, 4, 12, 7, 1, 0}, {2, 4, 12, 7, 1, 0}};
  for (const Range& r : ranges) {
    Scene scene = cmyk_test::LineScene(family, 4, r.factor, 12);
    scene.factor = r.factor;
    scene.tags = true;
    scene.x0 = r.x0;
    scene.x1 = r.x1;
    kernel_test::FillRandom(scene, 5, kNoTags);
    const Output out = kernel_test::Run(family.members.at(4), scene, &tables.pair, nullptr, 7, 8);
    EXPECT_EQ(out.range_start, r.start) << r.factor << " " << r.x0;
    EXPECT_EQ(out.range_count, r.count) << r.factor << " " << r.x0;
    for (size_t i = 0; i < out.moved.size(); ++i) EXPECT_EQ(out.moved[i], r.moved * (i < 8 ? 1 : 2)) << i;
  }
  // Pixels left of cyan 0, right of cyan 200: the two regions of the table
  // hold the inks of the left and of the right pixel.
  std::vector<uint32_t>& nodes = tables.OwnNodes0();
  const uint32_t left[4] = {10, 10, 0, 255}, right[4] = {13, 11, 1, 254};
  for (size_t i = 0; i < nodes.size(); ++i) PackNodeBytes(&nodes[i], ((i >> 15) & 31) < 12 ? left : right, 4);
  const uint8_t kPlain[4] = {11, 10, 0, 254}, kTone[4] = {12, 11, 1, 255};
  for (int32_t mode : {0, 1}) {
    Scene scene = cmyk_test::LineScene(family, 4, 0x20001, 2);
    scene.average_mode = mode;
    kernel_test::FillFlat(scene, {0, 0, 0, 0}, 0);
    scene.At(0, 1, 0) = scene.At(1, 1, 0) = 200;
    const Output out = cmyk_test::RunMember(family, scene, tables);
    for (int k = 0; k < 4; ++k) {
      for (int l = 0; l < 2; ++l) {
        EXPECT_EQ(kernel_test::Cell(out, scene, k, l, 0), (mode ? kTone : kPlain)[k]) << mode << " ink " << k;
      }
    }
  }
}

// 16-bit samples convert by their high byte: the low bytes change nothing,
// and the output is that of the 8-bit samples.
TEST(CmykKernelsTest, SixteenBitSamplesUseTheHighByteOnly) {
  for (const Family& family : AllFamilies()) {
    Scene scene = cmyk_test::LineScene(family, 6, family.factors.front(), 30);
    scene.sample_type = 2;
    scene.tags = true;
    scene.white_clear_ink = 2;
    kernel_test::FillRandom(scene, 21, kExemptTags);
    Tables tables(6, 21);
    tables.SetLimits(-1, -1, 128, 128);
    Scene eight_bit = scene;
    eight_bit.sample_type = 1;
    const Output sixteen = cmyk_test::RunMember(family, scene, tables);
    for (uint8_t& low : scene.low) low = static_cast<uint8_t>(~low);
    const Output flipped = cmyk_test::RunMember(family, scene, tables);
    const Output eight = cmyk_test::RunMember(family, eight_bit, tables);
    EXPECT_TRUE(sixteen == flipped) << family.name;
    EXPECT_EQ(sixteen.data, eight.data) << family.name;
  }
}

// ---- The planner's thresholds ------------------------------------------------

struct PlannedPixel {
  uint8_t c, m, y, k, tag;
};
struct PlannedBlock {
  PlannedPixel p[4];  // p0, p1 (row 0), p2, p3 (row 1)
};

PlannedBlock Flat(uint8_t c, uint8_t tag = 0) {
  const PlannedPixel p = {c, 60, 70, 80, tag};
  return {{p, p, p, p}};
}

// The flags of `block` planned after `before`, both repeated over a whole
// chunk (so the vector planner plans them where the machine has one).
uint32_t PlannedFlags(const PlannedBlock& before, const PlannedBlock& block, bool tag_nodes) {
  kernel_chunks::BlockInputs<4> in{};
  for (int j = 0; j < kernel_chunks::kPlanBlocks; ++j) {
    const PlannedBlock& b = j % 2 == 0 ? before : block;
    for (int q = 0; q < 4; ++q) {
      const int row = q >> 1, column = 2 * j + (q & 1);
      const uint8_t values[4] = {b.p[q].c, b.p[q].m, b.p[q].y, b.p[q].k};
      for (int ch = 0; ch < 4; ++ch) in.sample[row][ch][column] = values[ch];
      in.tag[row][column] = b.p[q].tag;
    }
  }
  Tables tables(4, 1);
  const kernel_chunks::Tables views(&tables.pair);
  kernel_chunks::PlanNoise noise(7, 0);
  cmyk_kernel::BlockPlan plan;
  cmyk_kernel::PlanBlocks(in, kernel_chunks::kPlanBlocks, tag_nodes, views.curve, noise, plan);
  const uint32_t flags = plan.flags[2];
  for (int j = 3; j < kernel_chunks::kPlanBlocks; j += 2) EXPECT_EQ(plan.flags[j + 1], flags) << "block " << j;
  return flags;
}

// Uniform within 25 (p0 against p3, p1 against p0 and p2; p0 and p2 are not
// compared) and of one tag class; smoothed against the uniform block before
// within 8 (cyan, magenta, black) or 20 (yellow) of p0 and of the same class;
// a class of 1 for tags whose low bits are 01; the tag option's table pixels
// (bit 0x04) never uniform.
TEST(CmykKernelsTest, PlannerThresholds) {
  using cmyk_kernel::kPlanClass;
  using cmyk_kernel::kPlanSmooth;
  using cmyk_kernel::kPlanUniform;
  auto with = [](PlannedBlock b, int q, int ch, uint8_t v) {
    uint8_t* values[4] = {&b.p[q].c, &b.p[q].m, &b.p[q].y, &b.p[q].k};
    *values[ch] = v;
    return b;
  };
  auto tagged = [](PlannedBlock b, std::initializer_list<uint8_t> tags) {
    int q = 0;
    for (uint8_t t : tags) b.p[q++].tag = t;
    return b;
  };
  PlannedBlock spread = Flat(0);
  spread.p[1].c = 25;
  spread.p[2].c = 50;
  struct Case {
    const char* name;
    PlannedBlock before, block;
    bool tag_nodes;
    uint32_t mask, flags;
  } cases[] = {
      {"0, 25, 50, 0 is uniform", Flat(200), spread, false, kPlanUniform, kPlanUniform},
      {"p1 at 26 is not", Flat(200), with(spread, 1, 0, 26), false, kPlanUniform, 0},
      {"p3 against p0 at 26", Flat(200), with(Flat(0), 3, 3, 106), false, kPlanUniform, 0},
      {"a class-1 tag 5 among tags 1", Flat(200), tagged(Flat(0), {1, 1, 5, 1}), false, kPlanUniform | kPlanClass,
       kPlanUniform | kPlanClass},
      {"a class-0 tag 3 among tags 1", Flat(200), tagged(Flat(0), {1, 3, 1, 1}), false, kPlanUniform, 0},
      {"tags 0x14, 0x10, 0, 2 are class 0", Flat(200), tagged(Flat(0), {0x14, 0x10, 0, 2}), false,
       kPlanUniform | kPlanClass, kPlanUniform},
      {"tag 0x0D is class 1", Flat(200), tagged(Flat(0), {0x0D, 0x0D, 0x0D, 0x0D}), false, kPlanClass, kPlanClass},
      {"a table pixel", Flat(200), tagged(Flat(0), {0, 0, 0, 0x14}), true, kPlanUniform, 0},
      {"0x10 is no table pixel", Flat(200), tagged(Flat(0), {0x10, 0, 0, 0}), true, kPlanUniform, kPlanUniform},
      {"cyan 8 apart smooths", Flat(100), Flat(108), false, kPlanSmooth, kPlanSmooth},
      {"cyan 9 apart does not", Flat(100), Flat(91), false, kPlanSmooth, 0},
      {"yellow 20 apart smooths", Flat(100), with(Flat(100), 0, 2, 50), false, kPlanSmooth, kPlanSmooth},
      {"yellow 21 apart does not", Flat(100), with(Flat(100), 0, 2, 91), false, kPlanSmooth, 0},
      {"black 9 apart does not", Flat(100), with(Flat(100), 0, 3, 89), false, kPlanSmooth, 0},
      // The block before has p0 at 100 but means of 112.
      {"p0 is compared, not the means", with(with(Flat(100), 1, 0, 125), 2, 0, 125), Flat(92), false, kPlanSmooth,
       kPlanSmooth},
      {"another class does not", tagged(Flat(100), {1, 1, 1, 1}), Flat(100), false, kPlanSmooth, 0},
      {"after a block that is not uniform", with(Flat(100), 3, 0, 200), Flat(100), false, kPlanSmooth, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlannedFlags(c.before, c.block, c.tag_nodes) & c.mask, c.flags) << c.name;
  }
}

}  // namespace
