// The line buffer's layout and accessors, and the noise generator.
#include "tone/kernels/line_buf.h"

#include <gtest/gtest.h>

#include "tests/support/kernel_fixture.h"
#include "tone/kernels/noise.h"

namespace {

using kolo_test::LineBufFixture;

// A request that is already a multiple of eight still moves up to the next one: 8 gives 16 and 16
// gives 24. Zero answers 0, and so does INT32_MAX, whose next multiple, 2^31, does not fit in an
// int32_t.
TEST(LineBufTest, WidthIsTheMultipleOfEightAboveTheRequest) {
  EXPECT_EQ(LineBuf_Width(8), 16);
  EXPECT_EQ(LineBuf_Width(1), 8);
  EXPECT_EQ(LineBuf_Width(16), 24);
  EXPECT_EQ(LineBuf_Width(0), 0);
  EXPECT_EQ(LineBuf_Width(INT32_MAX), 0);
  // The tag lines count as one more ink: (3 + 1) inks x 16 padded cells x 2 lines x 2 bytes a cell
  // = 256.
  EXPECT_EQ(LineBuf_DataSize(3, 8, 2, 1), static_cast<size_t>((3 + 1) * 16 * 2 * 2));
}

TEST(LineBufTest, InitRefusesSettingsOutOfRange) {
  std::vector<uint8_t> data(4096);
  QCE_LINE_BUF buffer;
  struct Case {
    int32_t inks, width, cell, tag;
  };
  // Each case spoils one argument of the setting 4, 8, 1, 0, so a failure points at a single range
  // check.
  for (const Case& c : {Case{0, 8, 1, 0}, Case{13, 8, 1, 0}, Case{4, 0, 1, 0}, Case{4, 8, 3, 0}, Case{4, 8, 1, 2}}) {
    EXPECT_EQ(LineBuf_Init(&buffer, c.inks, c.width, c.cell, c.tag, nullptr, -1, data.data()), 1)
        << c.inks << " " << c.width << " " << c.cell << " " << c.tag;
    // The size function has to refuse what Init refuses, with 0 bytes where Init returns 1.
    EXPECT_EQ(LineBuf_DataSize(c.inks, c.width, c.cell, c.tag), 0u);
  }
  EXPECT_EQ(LineBuf_Init(&buffer, 4, 8, 1, 0, nullptr, -1, nullptr), 1);
  EXPECT_EQ(LineBuf_Init(nullptr, 4, 8, 1, 0, nullptr, -1, data.data()), 1);
}

TEST(LineBufTest, LinesLieInkByInkWithTheTagLinesAfterThem) {
  std::vector<uint8_t> data(LineBuf_DataSize(3, 10, 1, 1));
  const int32_t map[3] = {0, 5, 0};
  QCE_LINE_BUF buffer;
  ASSERT_EQ(LineBuf_Init(&buffer, 3, 10, 1, 1, map, 2, data.data()), 0);
  const int32_t w = 16;
  for (int k = 0; k < 3; ++k) {
    for (int l = 0; l < 2; ++l) EXPECT_EQ(LineBuf_GetLine8(&buffer, k, l), data.data() + (2 * k + l) * w);
  }
  EXPECT_EQ(LineBuf_GetTagLine(&buffer, 0), data.data() + 6 * w);
  EXPECT_EQ(LineBuf_GetTagLine(&buffer, 1), data.data() + 7 * w);
  EXPECT_EQ(LineBuf_GetLine8(&buffer, 3, 0), nullptr);
  EXPECT_EQ(LineBuf_GetLine8(&buffer, -1, 0), nullptr);
  EXPECT_EQ(LineBuf_GetLine8(&buffer, 0, 2), nullptr);
  EXPECT_EQ(LineBuf_GetTagLine(&buffer, 2), nullptr);
  EXPECT_EQ(LineBuf_GetChannelMap(&buffer, 1), 5);
  // Ink 3 lies past the map. Its 0 is also what inks 0 and 2 hold, so the answer cannot serve as a
  // range check.
  EXPECT_EQ(LineBuf_GetChannelMap(&buffer, 3), 0);
  EXPECT_EQ(LineBuf_GetWhiteClearInk(&buffer), 2);
  EXPECT_EQ(LineBuf_GetCellSize(&buffer), 1);
  // Starting from -1 proves that the zeros below were written by the call.
  int32_t start = -1, count = -1;
  ASSERT_EQ(LineBuf_GetRange(&buffer, &start, &count), 0);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(count, 0);
}

TEST(LineBufTest, SingleLineModeMakesLineOneLineZero) {
  LineBufFixture buffer(2, 8, true);
  ASSERT_EQ(LineBuf_SetSingleLine(buffer.get(), 1), 0);
  EXPECT_EQ(LineBuf_GetLine8(buffer.get(), 1, 1), LineBuf_GetLine8(buffer.get(), 1, 0));
  EXPECT_EQ(LineBuf_GetTagLine(buffer.get(), 1), LineBuf_GetTagLine(buffer.get(), 0));
  EXPECT_EQ(LineBuf_SetSingleLine(buffer.get(), 2), 1);
  // Leaving the mode brings back the second line's own address: the mode changes what the accessor
  // answers, not where the lines lie.
  ASSERT_EQ(LineBuf_SetSingleLine(buffer.get(), 0), 0);
  EXPECT_NE(LineBuf_GetLine8(buffer.get(), 1, 1), LineBuf_GetLine8(buffer.get(), 1, 0));
}

TEST(LineBufTest, RangeStaysWithinTheLine) {
  LineBufFixture buffer(1, 8, false);
  const int32_t w = 16;
  // SetRange takes a start and an end, while GetRange gives a start and a count. An empty range at
  // the very end of the padded line, (16, 16), is still accepted; an end of 17 is not.
  EXPECT_EQ(LineBuf_SetRange(buffer.get(), w, w), 0);
  EXPECT_EQ(LineBuf_SetRange(buffer.get(), 0, w + 1), 1);
  EXPECT_EQ(LineBuf_SetRange(buffer.get(), -1, 4), 1);
  EXPECT_EQ(LineBuf_SetRange(buffer.get(), 5, 4), 1);
  int32_t start = 0, count = 0;
  LineBuf_GetRange(buffer.get(), &start, &count);
  EXPECT_EQ(start, w);  // the refused calls kept (w, w)
  EXPECT_EQ(count, 0);
  EXPECT_EQ(LineBuf_SetRange(nullptr, 0, 0), 1);
  EXPECT_EQ(LineBuf_GetRange(buffer.get(), nullptr, &count), 1);
}

TEST(LineBufTest, CellSizeDecidesWhichLinesAreServed) {
  LineBufFixture wide(2, 8, false, 2);
  LineBufFixture narrow(2, 8, false, 1);
  // One-byte and two-byte cells have separate accessors, and the one that does not fit the cell
  // size answers null rather than a line of the wrong type.
  EXPECT_EQ(LineBuf_GetLine8(wide.get(), 0, 0), nullptr);
  EXPECT_NE(LineBuf_GetLine16(wide.get(), 1, 1), nullptr);
  EXPECT_EQ(LineBuf_GetLine16(narrow.get(), 0, 0), nullptr);
  EXPECT_EQ(LineBuf_GetCellSize(wide.get()), 2);
  EXPECT_EQ(LineBuf_GetTagLine(wide.get(), 0), nullptr);  // no tag lines
}

TEST(LineBufTest, EnabledFlagsHideLines) {
  LineBufFixture buffer(2, 8, false);
  const int32_t one_line[2] = {1, 0};
  ASSERT_EQ(LineBuf_SetEnabled(buffer.get(), one_line, 1), 0);
  EXPECT_NE(LineBuf_GetLine8(buffer.get(), 0, 0), nullptr);
  EXPECT_EQ(LineBuf_GetLine8(buffer.get(), 1, 0), nullptr);
  EXPECT_EQ(LineBuf_GetLine8(buffer.get(), 0, 1), nullptr);
  LineBuf_SetSingleLine(buffer.get(), 1);
  EXPECT_NE(LineBuf_GetLine8(buffer.get(), 0, 1), nullptr);  // line 1 is line 0 now
  EXPECT_EQ(LineBuf_SetEnabled(buffer.get(), one_line, 3), 1);
  EXPECT_EQ(LineBuf_SetEnabled(buffer.get(), nullptr, 1), 1);
}

TEST(LineBufTest, NullBufferAnswersDefaults) {
  EXPECT_EQ(LineBuf_GetLine8(nullptr, 0, 0), nullptr);
  EXPECT_EQ(LineBuf_GetTagLine(nullptr, 0), nullptr);
  // -1 cannot be mistaken for a real cell size, whereas the 0 of the channel map and the average
  // mode is also a valid value.
  EXPECT_EQ(LineBuf_GetCellSize(nullptr), -1);
  EXPECT_EQ(LineBuf_GetChannelMap(nullptr, 0), 0);
  EXPECT_EQ(LineBuf_GetWhiteClearInk(nullptr), 0);
  EXPECT_EQ(LineBuf_GetAverageMode(nullptr), 0);
  EXPECT_EQ(LineBuf_SetAverageMode(nullptr, 1), 1);
  LineBufFixture buffer(1, 8, false);
  EXPECT_EQ(LineBuf_SetAverageMode(buffer.get(), 2), 1);
  ASSERT_EQ(LineBuf_SetAverageMode(buffer.get(), 1), 0);
  EXPECT_EQ(LineBuf_GetAverageMode(buffer.get()), 1);
}

TEST(NoiseTest, SeedGivesTheFirstStepOfTheSeededState) {
  const struct {
    uint32_t a, first;
  } kSeeds[] = {{0, 0xE82F2E4Fu}, {1, 0xB89DC331u}, {100, 0x5A421568u}};
  for (const auto& seed : kSeeds) {
    QCE_NOISE noise;
    // Seeding already takes one step: it returns the newest word, which is also left in w[3].
    EXPECT_EQ(Noise_Seed(&noise, seed.a), seed.first) << seed.a;
    EXPECT_EQ(noise.w[3], seed.first);
  }
  QCE_NOISE noise;
  Noise_Seed(&noise, 0);
  // The step shifted the seeded words down by one.
  EXPECT_EQ(noise.w[0], 0xC02BB292u);
  EXPECT_EQ(noise.w[1], 0x18372D95u);
  EXPECT_EQ(noise.w[2], 0x3A439ADFu);
  EXPECT_EQ(Noise_Seed(nullptr, 1), 0u);
  EXPECT_EQ(Noise_Step(nullptr), 0u);
}

}  // namespace
