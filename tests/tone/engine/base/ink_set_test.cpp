/*
 * Checks the lists an ink set is built from: ink codes with their levels, and separate lists for
 * buffer, output and planes that can differ in length and order. A set is created in the fixture's
 * pool from an id, a bits value that selects its levels and an output code, then read back through
 * index getters and code finders. The source word and the run-time tables are set without a set or
 * pool argument, so teardown clears the source to keep one test from changing the tables of the
 * next.
 */
#include "tone/engine/base/ink_set.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/tone/engine/engine_host.h"
#include "tone/engine/base/engine_pool.h"

namespace {

using engine_test::EngineHost;

class InkSetTest : public ::testing::Test {
 protected:
  void SetUp() override { pool_ = Pool_Create(host_.Services().allocate, host_.Services().free); }
  void TearDown() override {
    InkSet_ClearSource();
    Pool_Destroy(pool_);
  }

  // The count and the getter must belong to the same list, since one bounds the index passed to
  // the other.
  std::vector<int32_t> Codes(const QCE_INK_SET* s, int32_t (*count)(const QCE_INK_SET*),
                             int32_t (*get)(const QCE_INK_SET*, int32_t)) {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < count(s); ++i) v.push_back(get(s, i));
    return v;
  }
  std::vector<int32_t> Levels(const QCE_INK_SET* s) {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < InkSet_GetCount(s); ++i) v.push_back(InkSet_GetLevels(s, i));
    return v;
  }
  std::vector<int32_t> Order(const QCE_INK_SET* s) {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < InkSet_GetCount(s); ++i) v.push_back(InkSet_GetOrder(s, i));
    return v;
  }

  EngineHost host_;
  QCE_POOL* pool_ = nullptr;
};

using V = std::vector<int32_t>;

TEST_F(InkSetTest, FourInkSetReportsInkZeroUnderItsOutputCode) {
  const QCE_INK_SET* s = InkSet_Create(1, 2, 12, pool_);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Codes(s, InkSet_GetCount, InkSet_GetCode), (V{1, 2, 3, 0}));
  // Two bits give a top level of 3; the one-bit sets below give 1.
  EXPECT_EQ(Levels(s), (V{3, 3, 3, 3}));
  EXPECT_EQ(Order(s), (V{1, 2, 3, 0}));
  EXPECT_EQ(Codes(s, InkSet_GetBufferCount, InkSet_GetBufferCode), (V{1, 2, 3, 0}));
  EXPECT_EQ(Codes(s, InkSet_GetOutputCount, InkSet_GetOutputCode), (V{1, 2, 3, 12}));
  EXPECT_EQ(Codes(s, InkSet_GetPlaneCount, InkSet_GetPlaneCode), (V{1, 2, 3, 0}));
  EXPECT_EQ(InkSet_GetOrder(s, 4), -1);
  // Past the end the level is 0, where code and order answer -1. A null set answers -1 for the
  // level as well.
  EXPECT_EQ(InkSet_GetLevels(s, 4), 0);
  EXPECT_EQ(InkSet_GetCode(s, 4), -1);
  EXPECT_EQ(InkSet_FindOrder(s, 0), 3);
  EXPECT_EQ(InkSet_FindCode(s, 0x101), 0);  // by the low 8 bits
  EXPECT_EQ(InkSet_FindCode(s, 7), -1);
}

TEST_F(InkSetTest, SecondPlaneSetHasMorePlanesThanInks) {
  const QCE_INK_SET* s = InkSet_Create(11, 0x22, 9, pool_);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(InkSet_GetCount(s), 4);
  EXPECT_EQ(Levels(s), (V{5, 5, 3, 3}));
  // The 9 passed to InkSet_Create stands where the ink list has code 0.
  EXPECT_EQ(Codes(s, InkSet_GetOutputCount, InkSet_GetOutputCode), (V{1, 2, 3, 9, 4, 5}));
  // 257 is 0x101 and 258 is 0x102: the low 8 bits name ink 1 or 2, and the bit above them marks
  // that ink's second plane.
  EXPECT_EQ(Codes(s, InkSet_GetPlaneCount, InkSet_GetPlaneCode), (V{1, 2, 3, 0, 257, 258}));
  EXPECT_EQ(InkSet_IsSecondPlane(s, 257), 1);
  EXPECT_EQ(InkSet_IsSecondPlane(s, 1), 0);
  EXPECT_EQ(InkSet_IsSecondPlane(s, 259), -1);
  // Plane 4 has code 257, whose low 8 bits are 1, so it maps back to the ink with code 1.
  EXPECT_EQ(InkSet_GetPlaneInk(s, 4), InkSet_FindCode(s, 1));
  EXPECT_EQ(InkSet_GetPlaneInk(s, 6), -1);
  EXPECT_EQ(InkSet_FindPlaneCode(s, 258), 5);
  EXPECT_EQ(InkSet_FindPlaneCode(s, 2 | 0x200), -1);  // exact codes only
}

TEST_F(InkSetTest, BufferOrderMayDifferFromInkOrderOrBeShorter) {
  const QCE_INK_SET* six = InkSet_Create(3, 1, 0, pool_);
  ASSERT_NE(six, nullptr);
  EXPECT_EQ(Codes(six, InkSet_GetBufferCount, InkSet_GetBufferCode), (V{1, 4, 2, 5, 3, 0}));
  EXPECT_EQ(Order(six), (V{1, 2, 3, 0, 4, 5}));
  EXPECT_EQ(Levels(six), (V{1, 1, 1, 1, 1, 1}));
  // Finders return a position: code 5 sits at index 3 of the buffer list 1, 4, 2, 5, 3, 0.
  EXPECT_EQ(InkSet_FindBufferCode(six, 5), 3);

  const QCE_INK_SET* s25 = InkSet_Create(25, 2, 0, pool_);
  ASSERT_NE(s25, nullptr);
  EXPECT_EQ(InkSet_GetCount(s25), 7);
  EXPECT_EQ(InkSet_GetBufferCount(s25), 5);
  // A code left out of the shorter buffer list is answered with -1, so callers must test the
  // position before they index with it.
  EXPECT_EQ(InkSet_FindBufferCode(s25, 4), -1);

  const QCE_INK_SET* mono = InkSet_Create(0, 1, 7, pool_);
  ASSERT_NE(mono, nullptr);
  EXPECT_EQ(Codes(mono, InkSet_GetCount, InkSet_GetCode), (V{0}));
  EXPECT_EQ(Codes(mono, InkSet_GetOutputCount, InkSet_GetOutputCode), (V{7}));
  EXPECT_EQ(Order(mono), (V{0}));

  const QCE_INK_SET* three = InkSet_Create(2, 1, 0, pool_);
  EXPECT_EQ(Order(three), (V{0, 1, 2}));
}

TEST_F(InkSetTest, RefusedSets) {
  // Sets 11 and 1 are both created in the tests above with each other's bits value, so here it is
  // the combination that is refused and not the id.
  struct Case {
    int32_t id;
    int32_t bits;
  } cases[] = {
      {11, 2},     // an output list needs the extended level form
      {1, 0x22},   // no level row for the extended form
      {21, 2}, {22, 2}, {23, 2}, {32, 2}, {54, 2}, {-1, 2},  // no such sets
  };
  for (const Case& c : cases) EXPECT_EQ(InkSet_Create(c.id, c.bits, 0, pool_), nullptr) << c.id;
  EXPECT_EQ(InkSet_Create(1, 2, 0, nullptr), nullptr);
  // A refused set gives its block back.
  EXPECT_EQ(pool_->first, nullptr);
}

TEST_F(InkSetTest, NullSetAnswersMinusOneAndZeroCounts) {
  EXPECT_EQ(InkSet_GetCount(nullptr), 0);
  EXPECT_EQ(InkSet_GetBufferCount(nullptr), 0);
  EXPECT_EQ(InkSet_GetOutputCount(nullptr), 0);
  EXPECT_EQ(InkSet_GetPlaneCount(nullptr), 0);
  EXPECT_EQ(InkSet_GetCode(nullptr, 0), -1);
  EXPECT_EQ(InkSet_GetLevels(nullptr, 0), -1);
  EXPECT_EQ(InkSet_FindCode(nullptr, 0), -1);
  EXPECT_EQ(InkSet_IsSecondPlane(nullptr, 257), -1);
  EXPECT_EQ(InkSet_GetPlaneInk(nullptr, 0), -1);
}

TEST_F(InkSetTest, SourceWordSelectsTheTables) {
  // Static storage keeps these tables valid after the test body returns, until teardown clears the
  // source.
  static const QCE_INK_ROW row = {2, {7, 8}};
  static const QCE_INK_KEYED_ROW keyed[] = {{60, &row}};
  static const QCE_INK_TABLES runtime = {{1, keyed}, {1, keyed}, {0, nullptr}, {0, nullptr}, 0, nullptr};
  InkSet_SetRuntimeTables(&runtime);
  InkSet_SetSource(9);
  const QCE_INK_SET* s = InkSet_Create(60, 1, 0, pool_);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Codes(s, InkSet_GetCount, InkSet_GetCode), (V{7, 8}));
  EXPECT_EQ(InkSet_Create(1, 2, 0, pool_), nullptr);  // not in the run-time tables
  // 9 and 31 both select the run-time tables, where set 60 is found.
  InkSet_SetSource(31);
  EXPECT_NE(InkSet_Create(60, 1, 0, pool_), nullptr);
  // Under source word 5 the built-in set 1 is refused too; clearing the source brings it back and
  // makes 60 unknown again.
  InkSet_SetSource(5);
  EXPECT_EQ(InkSet_Create(1, 2, 0, pool_), nullptr);
  InkSet_ClearSource();
  EXPECT_NE(InkSet_Create(1, 2, 0, pool_), nullptr);
  EXPECT_EQ(InkSet_Create(60, 1, 0, pool_), nullptr);
}

}  // namespace
