// The checked byte reader: byte order of every width, bounds that never wrap,
// and a failure that sticks.
#include "common/byte_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

// The first eight bytes count upward, so a swapped byte order shows in the value. The last two
// have their top bit set for the signed reads. There are ten bytes in all, which makes offset 10
// the end and 11 the first bad offset.
const uint8_t kBytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x80, 0xFF};

TEST(ByteReaderTest, ReadsEveryWidthInBothOrders) {
  ByteReader r(kBytes, sizeof(kBytes));
  EXPECT_EQ(r.Le16At(0), 0x0201u);
  EXPECT_EQ(r.Be16At(0), 0x0102u);
  EXPECT_EQ(r.Le32At(0), 0x04030201u);
  EXPECT_EQ(r.Be32At(0), 0x01020304u);
  EXPECT_EQ(r.Le64At(0), 0x0807060504030201u);
  EXPECT_EQ(r.Be64At(0), 0x0102030405060708u);
  EXPECT_EQ(r.U8At(9), 0xFFu);
  // Bytes 80 FF in little-endian order are 0xFF80, which is -128 as a 16-bit value.
  EXPECT_EQ(r.SLe16At(8), static_cast<int16_t>(0xFF80));
  EXPECT_EQ(r.SLe32At(6), static_cast<int32_t>(0xFF800807));
  // Reads with an explicit offset leave the position alone, so the sequential reads below still
  // start at byte 0.
  EXPECT_EQ(r.pos(), 0u);

  EXPECT_EQ(r.U8(), 0x01u);
  EXPECT_EQ(r.Be16(), 0x0203u);
  EXPECT_EQ(r.Le32(), 0x07060504u);
  EXPECT_EQ(r.U8(), 0x08u);
  EXPECT_EQ(r.SLe16(), static_cast<int16_t>(0xFF80));
  // The widths 1 + 2 + 4 + 1 + 2 consume exactly the ten bytes, and reaching the end is no
  // failure.
  EXPECT_EQ(r.remaining(), 0u);
  EXPECT_TRUE(r.ok());

  ByteReader s(kBytes + 8, 2);
  EXPECT_EQ(s.SBe16(), static_cast<int16_t>(0x80FF));
  ByteReader b(kBytes + 8, 1);
  EXPECT_EQ(b.S8(), -128);
}

TEST(ByteReaderTest, ShortReadsAnswerZeroAndTheFailureSticks) {
  ByteReader r(kBytes, 3);
  EXPECT_EQ(r.Le32(), 0u);
  EXPECT_FALSE(r.ok());
  // Four bytes were wanted and three exist; a refused read consumes none of them.
  EXPECT_EQ(r.pos(), 0u);
  // Even a read that would fit now answers 0: a parser tests ok() once.
  EXPECT_EQ(r.U8(), 0u);
  EXPECT_FALSE(r.Has(0));
  EXPECT_EQ(r.Take(1), nullptr);

  ByteReader at(kBytes, 3);
  EXPECT_EQ(at.Le16At(2), 0u);
  EXPECT_FALSE(at.ok());
  EXPECT_EQ(at.U8At(0), 0u);
}

TEST(ByteReaderTest, BoundsNeverWrap) {
  ByteReader r(kBytes, sizeof(kBytes));
  const uint64_t huge = std::numeric_limits<uint64_t>::max();
  // The sum of offset and length may overflow: huge - 5 plus 10 wraps to 4, and 1 plus huge wraps
  // to 0, so a plain sum check would accept both.
  struct Case {
    uint64_t offset, length;
    bool fits;
  } cases[] = {
      {0, 10, true},          {10, 0, true},       {9, 1, true},        {9, 2, false},
      {11, 0, false},         {1, huge, false},    {huge, 1, false},    {huge, huge, false},
      {huge - 5, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << "+" << c.length);
    EXPECT_EQ(r.Fits(c.offset, c.length), c.fits);
    // PointerAt marks its reader as failed, so each row needs a fresh one. Fits only asks, which
    // is why r is still ok after the loop.
    ByteReader probe(kBytes, sizeof(kBytes));
    EXPECT_EQ(probe.PointerAt(c.offset, c.length) != nullptr, c.fits);
    EXPECT_EQ(probe.ok(), c.fits);
  }
  EXPECT_TRUE(r.ok());
}

TEST(ByteReaderTest, SeekSkipTakeAndParts) {
  ByteReader r(kBytes, sizeof(kBytes));
  EXPECT_TRUE(r.Seek(10));  // the end is a position
  EXPECT_TRUE(r.Has(0));
  EXPECT_FALSE(r.Has(1));
  EXPECT_TRUE(r.Seek(4));
  const uint8_t* p = r.Take(2);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 0x05);
  // Take moved the position from 4 to 6, so this skip lands exactly on the end and the one-byte
  // read below must fail without touching out.
  EXPECT_TRUE(r.Skip(4));
  uint8_t out[2] = {9, 9};
  EXPECT_FALSE(r.Read(out, 1));
  EXPECT_EQ(out[0], 9);
  EXPECT_FALSE(r.ok());

  ByteReader whole(kBytes, sizeof(kBytes));
  ByteReader part = whole.Sub(2, 4);
  EXPECT_TRUE(part.ok());
  EXPECT_EQ(part.size(), 4u);
  EXPECT_EQ(part.Be32(), 0x03040506u);
  EXPECT_FALSE(part.Has(1));
  // 8 + 3 passes the end at 10, and the failure marks both the returned part and the reader it was
  // cut from.
  ByteReader none = whole.Sub(8, 3);
  EXPECT_FALSE(none.ok());
  EXPECT_EQ(none.size(), 0u);
  EXPECT_FALSE(whole.ok());

  ByteReader seek_past(kBytes, sizeof(kBytes));
  EXPECT_FALSE(seek_past.Seek(11));
  EXPECT_FALSE(seek_past.ok());

  ByteReader refused(kBytes, sizeof(kBytes));
  refused.Fail();
  EXPECT_FALSE(refused.ok());
}

TEST(ByteReaderTest, NullDataIsAnEmptyView) {
  // The stated length of 100 is dropped with the null pointer. The view starts out ok and fails
  // only at the first real read.
  ByteReader r(nullptr, 100);
  EXPECT_EQ(r.size(), 0u);
  EXPECT_EQ(r.here(), nullptr);
  EXPECT_TRUE(r.Has(0));
  EXPECT_EQ(r.U8(), 0u);
  EXPECT_FALSE(r.ok());
}

}  // namespace
