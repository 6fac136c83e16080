// The block machinery: layouts, re-counting, reading within the data,
// byte order.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/ctab_builder.h"
#include "tone/ctab/tag_blocks.h"
#include "tone/ctab/tag_data.h"

namespace {

// A block of three fields: a 1-byte count n, n 2-byte values, 3 fixed bytes.
uint64_t FirstByte(const CTagData* b, int32_t) { return b ? b->Get(0, 0) : 0; }

// The smallest layout with a computed field in the middle: a change of n resizes field 1 and has
// to move field 2.
class Counted : public CTagData {
 public:
  Counted() {
    SetFieldCount(3);
    DeclareField(0, 1, 1, nullptr, nullptr);
    // The fixed count is 0 because FirstByte supplies it from field 0, which therefore has to come
    // earlier in the block.
    DeclareField(1, 2, 0, FirstByte, nullptr);
    DeclareField(2, 1, 3, nullptr, nullptr);
    // Offsets follow from the declared sizes and counts, so they are worked out once the three
    // fields are declared.
    UpdateOffsets(0);
  }
};

std::vector<uint8_t> Bytes(const CTagData& block) {
  std::vector<uint8_t> out(block.GetLength());
  if (!out.empty()) block.Write(out.data());
  return out;
}

}  // namespace

TEST(TagData, ComputedCountsStartAtZero) {
  std::unique_ptr<CTableTag> clut = CTableTag::New(kTagClut, 5100);
  ASSERT_TRUE(clut);
  EXPECT_EQ(clut->GetLength(), 7u);  // its code and three single bytes
  EXPECT_EQ(clut->GetCode(), kTagClut);

  CTagData empty;
  EXPECT_TRUE(empty.UpdateOffsets(0));
  EXPECT_EQ(empty.GetLength(), 0u);
}

TEST(TagData, ParsesAClutFieldByField) {
  // 3 inputs of 2, 3 and 4 points, 4 outputs: 7 + 3 + 4 + 9 + 96 bytes.
  kolo_test::LutRecipe lut;
  lut.grid = {2, 3, 4};
  lut.channels = {1, 2, 3, 4};
  // The levels of the axes stand one after another: two, then three, then four. GridLevel(2, 3) is
  // therefore the ninth.
  lut.levels = {0, 255, 0, 128, 255, 0, 85, 170, 255};
  for (int i = 0; i < 96; ++i) lut.values.push_back(static_cast<uint16_t>(i));
  std::vector<uint8_t> source = {'c', 'l', 'u', 't'};
  const std::vector<uint8_t> body = kolo_test::LutBody(lut);
  source.insert(source.end(), body.begin(), body.end());
  source.resize(source.size() + 9, 0xEE);  // more data than the tag

  std::unique_ptr<CTableTag> clut = CTableTag::New(kTagClut, 5100);
  // A size of 0 lets the fields determine the length, so the nine extra bytes are left out. The
  // last argument is the number of bytes that may be read.
  ASSERT_TRUE(clut->Parse(source.data(), 0, static_cast<uint32_t>(source.size())));
  EXPECT_EQ(clut->GetLength(), 119u);
  EXPECT_EQ(clut->FieldCount(7), 96u);
  EXPECT_EQ(clut->GridLevel(2, 3), 255u);
  EXPECT_EQ(Bytes(*clut), std::vector<uint8_t>(source.begin(), source.begin() + 119));

  // Every stop short of the tag's end is refused, never read past.
  for (uint32_t available : {0u, 4u, 7u, 10u, 22u, 118u}) {
    // The cuts fall at field borders and just before them: 7 ends ahead of the grid counts, 10
    // behind them, 22 is one byte short of the last level and 118 one short of the last value.
    std::vector<uint8_t> cut(source.begin(), source.begin() + available);
    std::unique_ptr<CTableTag> tag = CTableTag::New(kTagClut, 5100);
    EXPECT_FALSE(tag->Parse(cut.data(), 0, available)) << available;
  }
}

TEST(TagData, ComputedSizesAreCheckedInSixtyFourBits) {
  // D = 4 axes of 255 points and C = 255: 255^5 values, which wraps 32 bits.
  std::vector<uint8_t> source = {'c', 'l', 'u', 't', 4, 255, 0, 255, 255, 255, 255};
  source.resize(4096, 0);
  std::unique_ptr<CTableTag> clut = CTableTag::New(kTagClut, 5100);
  EXPECT_FALSE(clut->Parse(source.data(), 0, static_cast<uint32_t>(source.size())));
  // The same product through the setters is refused as well.
  std::unique_ptr<CTableTag> built = CTableTag::New(kTagClut, 5100);
  ASSERT_TRUE(built->SetInputCount(4));
  ASSERT_TRUE(built->SetOutputCount(255));
  // While axis 3 has no points the number of values is zero, so these three calls pass. The fourth
  // would raise it to 255^5, about 1.08 * 10^12.
  for (uint32_t a = 0; a < 3; ++a) ASSERT_TRUE(built->SetGridCount(a, 255));
  EXPECT_FALSE(built->SetGridCount(3, 255));
  EXPECT_LE(built->GetLength(), CTagData::kMaxLength);
}

TEST(TagData, ExplicitSizeKeepsTheLength) {
  const std::vector<uint8_t> source = {2, 0x11, 0x22, 0x33, 0x44, 7, 8, 9, 0xAA, 0xBB};
  Counted block;
  ASSERT_TRUE(block.Parse(source.data(), 10, 10));
  // The fields need 1 + 4 + 3 = 8 bytes. The explicit size of 10 wins, and the last two bytes stay
  // in the block behind them.
  EXPECT_EQ(block.GetLength(), 10u);
  EXPECT_EQ(block.FieldCount(1), 2u);
  EXPECT_EQ(Bytes(block), source);
  EXPECT_FALSE(block.Parse(source.data(), 11, 10));
}

TEST(TagData, UpdateFieldCountMovesTheFieldsBehind) {
  const std::vector<uint8_t> source = {1, 0x11, 0x22, 7, 8, 9};
  Counted block;
  ASSERT_TRUE(block.Parse(source.data(), 0, 6));
  EXPECT_EQ(block.GetLength(), 6u);

  // Set changes just the count byte. Until UpdateFieldCount runs, the fields behind still sit
  // where the old count put them.
  ASSERT_TRUE(block.Set(0, 0, 3));
  ASSERT_TRUE(block.UpdateFieldCount(1, 0));
  EXPECT_EQ(block.GetLength(), 10u);
  EXPECT_EQ(block.FieldOffset(2), 7u);
  // Field 2 moves from 3 to 1 + 3 * 2 = 7 with its bytes intact, and the two added elements are
  // zero. Shrinking again drops those elements and moves it back.
  EXPECT_EQ(Bytes(block), (std::vector<uint8_t>{3, 0x11, 0x22, 0, 0, 0, 0, 7, 8, 9}));

  ASSERT_TRUE(block.Set(0, 0, 1));
  ASSERT_TRUE(block.UpdateFieldCount(1, 0));
  EXPECT_EQ(Bytes(block), (std::vector<uint8_t>{1, 0x11, 0x22, 7, 8, 9}));
}

TEST(TagData, CompareByLengthThenBytes) {
  const std::vector<uint8_t> a = {1, 2, 0, 7, 8, 9};
  const std::vector<uint8_t> b = {1, 2, 0, 7, 8, 10};
  const std::vector<uint8_t> longer = {2, 2, 0, 1, 1, 7, 8, 9};
  Counted x, y, z, w;
  ASSERT_TRUE(x.Parse(a.data(), 0, 6) && y.Parse(b.data(), 0, 6) && z.Parse(longer.data(), 0, 8));
  ASSERT_TRUE(w.Parse(a.data(), 0, 6));
  EXPECT_EQ(x.Compare(w), 0);
  EXPECT_EQ(x.Compare(y), -1);
  EXPECT_EQ(y.Compare(x), 1);
  EXPECT_EQ(x.Compare(z), -1);

  CTagData copy;
  // Assignment brings the layout along with the bytes: copy had no fields before, yet it answers
  // field counts afterwards.
  copy = z;
  EXPECT_EQ(copy.Compare(z), 0);
  EXPECT_EQ(copy.FieldCount(1), 2u);
}

TEST(TagData, ByteOrderFlagSwapsOnlyTheCopy) {
  const std::vector<uint8_t> source = {1, 0x11, 0x22, 7, 8, 9};
  Counted block;
  // The flag has to be set before Parse, because the swap happens while reading.
  block.SetByteOrderFlag(1);
  ASSERT_TRUE(block.Parse(source.data(), 0, 6));
  // Held in host order: the 2-byte element was reversed on reading.
  EXPECT_EQ(block.Get(1, 0), 0x1122u);
  std::vector<uint8_t> written = Bytes(block);
  EXPECT_EQ(written, source);
  // Write swaps in the output buffer, so the block still gives the same value afterwards.
  EXPECT_EQ(block.Get(1, 0), 0x1122u);
}

TEST(TagData, ResizeKeepsBytesWithinTheCapacity) {
  CTagData block;
  ASSERT_TRUE(block.Resize(8));
  std::memset(block.PointerAt(0), 0x5A, 8);
  ASSERT_TRUE(block.Resize(2));
  ASSERT_TRUE(block.Resize(8));
  // Resize(2) kept the storage, so growing back finds the old byte.
  EXPECT_EQ(block.PointerAt(7)[0], 0x5A);
  // One past the last byte is a valid position to ask for but not to read.
  EXPECT_NE(block.PointerAt(8), nullptr);  // the end itself
  EXPECT_EQ(block.PointerAt(9), nullptr);
  ASSERT_TRUE(block.Resize(3));
  ASSERT_TRUE(block.ShrinkToFit());
  // After the shrink the capacity is 3 as well, so the old storage can no longer be reached.
  EXPECT_EQ(block.PointerAt(4), nullptr);
  EXPECT_FALSE(block.Resize(CTagData::kMaxLength + 1u));
  EXPECT_EQ(block.GetLength(), 3u);
}
