#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tone/ink/ink_curve.h"

namespace {

// The curve is ~35 KB; keep it off the test's stack.
std::unique_ptr<CInkCurve> Built(int32_t a, int32_t b, int32_t c) {
  auto curve = std::make_unique<CInkCurve>();
  EXPECT_EQ(curve->Build(a, b, c), KOLO_OK);
  return curve;
}

struct Entry {
  int32_t index;
  int32_t value;
};

}  // namespace

TEST(InkCurve, StartsInvalidAndEmpty) {
  auto curve = std::make_unique<CInkCurve>();
  EXPECT_FALSE(curve->IsValid());
  for (int32_t v : {0, 1, 128, 255}) {
    EXPECT_EQ(curve->Forward(v), 0);
    EXPECT_EQ(curve->InverseLowByte(v), 0);
  }
  EXPECT_EQ(curve->InverseKeepHigh(4080), 3840);
}

TEST(InkCurve, StraightLineOnTheFineScale) {
  auto curve = Built(100, 100, 4080);
  EXPECT_TRUE(curve->IsValid());
  for (int32_t i = 0; i < 256; ++i) EXPECT_EQ(curve->Forward(i), 16 * i) << i;
  for (int32_t k = 0; k < 256; ++k) EXPECT_EQ(curve->InverseKeepHigh(16 * k) & 255, k) << k;
  EXPECT_EQ(curve->InverseKeepHigh(1) & 255, 0);
  EXPECT_EQ(curve->InverseKeepHigh(4080) & 255, 255);
  EXPECT_EQ(curve->InverseKeepHigh(4080), 4095);  // high bits of the density are kept
}

TEST(InkCurve, StraightLineOnTheByteScale) {
  auto curve = Built(100, 100, 255);
  for (int32_t v = 0; v < 256; ++v) {
    EXPECT_EQ(curve->Forward(v), v);
    EXPECT_EQ(curve->ForwardLowByte(v), v);
    EXPECT_EQ(curve->InverseLowByte(v), v);
  }
  // Indexes wrap to the table's 256 entries.
  for (int32_t v : {256, 300, 511, -1}) {
    EXPECT_EQ(curve->Forward(v), v & 255) << v;
    EXPECT_EQ(curve->ForwardLowByte(v), v & 255) << v;
    EXPECT_EQ(curve->InverseLowByte(v), v & 255) << v;
  }
}

TEST(InkCurve, DoubleGammaTables) {
  struct Case {
    int32_t a, b, c;
    std::vector<Entry> forward;
    std::vector<Entry> inverse;  // read through InverseKeepHigh
  } cases[] = {
      // f(255) = 212.5 on the 0-255 model, so 3400 on the fine scale.
      {80, 120, 4080,
       {{0, 0}, {1, 20}, {16, 302}, {64, 1050}, {128, 1860}, {192, 2613}, {254, 3387}, {255, 3400}},
       {{0, 0}, {1, 0}, {100, 5}, {1000, 60}, {2000, 139}, {3000, 224}, {3399, 255}, {4080, 255}}},
      // Forward entries stop at the top of the scale.
      {120, 80, 255,
       {{0, 0}, {1, 1}, {64, 62}, {128, 142}, {192, 233}, {255, 255}},
       {{0, 0}, {1, 1}, {64, 65}, {128, 117}, {192, 163}, {255, 207}}},
      // Equal gammas give a straight forward line; the inverse still follows
      // the integer denominators (255 x b / 100).
      {50, 50, 4080,
       {{0, 0}, {100, 1600}, {255, 4080}},
       {{0, 0}, {800, 25}, {1600, 50}, {2040, 64}, {4080, 127}}},
  };
  for (const Case& c : cases) {
    auto curve = Built(c.a, c.b, c.c);
    for (const Entry& e : c.forward) {
      EXPECT_EQ(curve->Forward(e.index), e.value) << c.a << "/" << c.b << " forward " << e.index;
    }
    for (const Entry& e : c.inverse) {
      EXPECT_EQ(curve->InverseKeepHigh(e.index) & 255, e.value) << c.a << "/" << c.b << " inverse " << e.index;
    }
  }
}

TEST(InkCurve, InverseKeepHighStaysInsideTheTable) {
  auto curve = Built(100, 100, 4080);
  EXPECT_EQ(curve->InverseKeepHigh(5000), (5000 & ~255) | 255);
  EXPECT_EQ(curve->InverseKeepHigh(0x7FFFFFFF), 0x7FFFFFFF);
  EXPECT_EQ(curve->InverseKeepHigh(-5), -256);  // reads entry 0
}

TEST(InkCurve, RebuildOnTheByteScaleLeavesNoFineEntries) {
  auto curve = Built(100, 100, 4080);
  EXPECT_EQ(curve->Build(100, 100, 255), KOLO_OK);
  EXPECT_EQ(curve->InverseKeepHigh(4080), 3840);
  EXPECT_EQ(curve->InverseKeepHigh(255) & 255, 255);
}

TEST(InkCurve, DegeneratePairsStayDefined) {
  // Zero and negative gammas give zero or negative denominators; building
  // must still produce bounded, repeatable tables.
  const int32_t pairs[][2] = {{0, 0}, {0, 100}, {100, 0}, {-100, 50}, {50, -300}, {2000000000, -2000000000}};
  for (const auto& p : pairs) {
    for (int32_t c : {255, 4080}) {
      auto first = Built(p[0], p[1], c);
      auto second = Built(p[0], p[1], c);
      const int32_t top = c == 255 ? 255 : 4080;
      for (int32_t i = 0; i < 256; ++i) {
        EXPECT_LE(first->Forward(i), top);
        EXPECT_EQ(first->Forward(i), second->Forward(i));
      }
      for (int32_t j = 0; j <= top; ++j) {
        EXPECT_EQ(first->InverseKeepHigh(j), second->InverseKeepHigh(j)) << p[0] << "/" << p[1] << " " << j;
      }
    }
  }
}
