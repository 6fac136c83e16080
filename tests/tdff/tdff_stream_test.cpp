/*
 * Checks the layer that moves raw bytes and typed items between a caller's buffer and a memory
 * block or file. The memory stream serves for the bounds and for the codec, that is byte order,
 * text masking and the type and count checks, and the file stream for opening, seeking and errors
 * from the system. A transfer either moves everything that was asked for and advances the
 * position, or fails. The two kinds of stream report the same trouble with different codes, so
 * tests name the exact one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "tdff/tdff_stream.h"
#include "tests/tdff/tdff_test_util.h"

TEST(TdffMemoryStream, AccessStaysWithinTheBlock) {
  std::vector<uint8_t> block(28, 0);
  TdffMemoryStream s;
  ASSERT_EQ(s.Attach(block.data(), 28), TDFF_OK);
  // The end position itself is a valid place to stand, although nothing can be read there.
  EXPECT_EQ(s.Seek(28), TDFF_OK);
  EXPECT_EQ(s.Seek(29), TDFF_ERR_MEMORY_ACCESS);
  EXPECT_EQ(s.Seek(UINT64_MAX), TDFF_ERR_MEMORY_ACCESS);
  ASSERT_EQ(s.Seek(26), TDFF_OK);
  uint8_t buf[4];
  EXPECT_EQ(s.Read(buf, 4), TDFF_ERR_MEMORY_ACCESS);
  // 26 + 4 is 30, past the 28 bytes, so the read is refused as a whole and the position does not
  // move; the two bytes that remain can still be read afterwards.
  EXPECT_EQ(s.Tell(), 26);
  EXPECT_EQ(s.Write(buf, 3), TDFF_ERR_MEMORY_ACCESS);
  EXPECT_EQ(s.Read(buf, 2), TDFF_OK);
  EXPECT_EQ(s.Tell(), 28);
  // A length that would wrap position + length is refused.
  ASSERT_EQ(s.Seek(1), TDFF_OK);
  // In 32 bits 1 + 0xFFFFFFFF is 0 and would seem to lie within the block.
  EXPECT_EQ(s.Read(buf, UINT32_MAX), TDFF_ERR_MEMORY_ACCESS);

  // A size of 0 still gives an object, but one that is not open, whereas a null block gives no
  // object. Callers have to check both.
  std::unique_ptr<TdffMemoryStream> empty(CreateTdffMemoryStream(block.data(), 0, 6, 0));
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->IsOpen());
  EXPECT_EQ(empty->Read(buf, 1), TDFF_ERR_MEMORY_ACCESS);
  EXPECT_EQ(CreateTdffMemoryStream(nullptr, 4, 6, 0), nullptr);
}

TEST(TdffStreamCodec, ItemsFollowTheByteOrder) {
  uint8_t bytes[] = {0x01, 0x02, 0x00, 0x00, 0x01, 0x2C};
  struct Case {
    uint16_t order;
    uint16_t u16;
    uint32_t u32_at2;
  } cases[] = {{kTdffBigEndian, 258, 300}, {kTdffLittleEndian, 513, 0x2C010000}, {0x2222, 513, 0x2C010000}};
  // Bytes 01 02 are 1 * 256 + 2 = 258 in big-endian order and 2 * 256 + 1 = 513 in little-endian.
  // The mark 0x2222 is neither constant and decodes as little-endian.
  for (const Case& c : cases) {
    TdffMemoryStream s;
    s.Attach(bytes, sizeof bytes);
    s.SetByteOrder(c.order);
    uint16_t v16 = 0;
    uint32_t v32 = 0;
    ASSERT_EQ(s.ReadU16(&v16, 1), TDFF_OK);
    ASSERT_EQ(s.ReadU32(&v32, 1), TDFF_OK);
    EXPECT_EQ(v16, c.u16) << c.order;
    EXPECT_EQ(v32, c.u32_at2) << c.order;
  }

  for (uint16_t order : {kTdffBigEndian, kTdffLittleEndian}) {
    uint8_t out[16] = {};
    TdffMemoryStream s;
    s.Attach(out, sizeof out);
    s.SetByteOrder(order);
    uint16_t v16 = 0x1234;
    uint32_t v32 = 0x01020304;
    uint64_t v64 = 0x1122334455667788ull;
    ASSERT_EQ(s.WriteU16(&v16, 1), TDFF_OK);
    ASSERT_EQ(s.WriteU32(&v32, 1), TDFF_OK);
    ASSERT_EQ(s.Write64(&v64, 1), TDFF_OK);
    // Keeps the 2 + 4 + 8 bytes written out of 16. They are compared before the round trip, as a
    // word order swapped in both writer and reader would still return the right value.
    std::vector<uint8_t> got(out, out + 14);
    std::vector<uint8_t> want = order == kTdffBigEndian
        // 64-bit: low word first in memory order, each word big-endian.
        ? std::vector<uint8_t>{0x12, 0x34, 1, 2, 3, 4, 0x55, 0x66, 0x77, 0x88, 0x11, 0x22, 0x33, 0x44}
        : std::vector<uint8_t>{0x34, 0x12, 4, 3, 2, 1, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11};
    EXPECT_EQ(got, want) << order;
    s.Seek(0);
    uint16_t r16 = 0;
    uint32_t r32 = 0;
    uint64_t r64 = 0;
    ASSERT_EQ(s.ReadU16(&r16, 1), TDFF_OK);
    ASSERT_EQ(s.ReadU32(&r32, 1), TDFF_OK);
    ASSERT_EQ(s.Read64(&r64, 1), TDFF_OK);
    EXPECT_EQ(r16, v16);
    EXPECT_EQ(r32, v32);
    EXPECT_EQ(r64, v64);
  }
}

TEST(TdffStreamCodec, TextsAreMaskedAndEndInZero) {
  // Fills both buffers with non-zero bytes, so a closing zero found later must have been written
  // by the stream.
  uint8_t out[3] = {0xEE, 0xEE, 0xEE};
  TdffMemoryStream s;
  s.Attach(out, 3);
  ASSERT_EQ(s.WriteText("ab", 3), TDFF_OK);
  EXPECT_EQ(out[0], 'a' ^ kTdffTextMask);
  EXPECT_EQ(out[1], 'b' ^ kTdffTextMask);
  EXPECT_EQ(out[2], 0x00);
  s.Seek(0);
  char back[3] = {1, 1, 1};
  ASSERT_EQ(s.ReadText(back, 3), TDFF_OK);
  EXPECT_STREQ(back, "ab");

  // The last byte is written as 0 even when the caller's text has none.
  s.Seek(0);
  ASSERT_EQ(s.WriteText("xyz", 3), TDFF_OK);
  // A count that leaves out the terminator costs the last character: "xyz" with 3 is stored as
  // "xy" and a zero.
  EXPECT_EQ(out[2], 0x00);
}

TEST(TdffStreamCodec, ValueTransfersCheckTypeAndCount) {
  uint8_t out[32] = {};
  TdffMemoryStream s;
  s.Attach(out, sizeof out);
  uint16_t records[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // The array really holds two records, so it is the count that is refused: records move one per
  // call, and the position stays at 0.
  EXPECT_EQ(s.WriteValue(records, TDFF_TYPE_RECORD, 2), TDFF_ERR_PARAM);
  EXPECT_EQ(s.Tell(), 0);
  EXPECT_EQ(s.WriteValue(records, TDFF_TYPE_RECORD, 1), TDFF_OK);
  EXPECT_EQ(s.Tell(), 12);
  s.Seek(0);
  uint16_t back[6] = {};
  EXPECT_EQ(s.ReadValue(back, TDFF_TYPE_RECORD, 1), TDFF_OK);
  EXPECT_EQ(std::memcmp(back, records, 12), 0);

  uint8_t buf[4];
  EXPECT_EQ(s.ReadValue(buf, 7, 1), TDFF_ERR_PARAM);
  // With no items to move, neither the unknown type nor a null buffer matters.
  EXPECT_EQ(s.ReadValue(buf, 7, 0), TDFF_OK);
  EXPECT_EQ(s.ReadValue(nullptr, TDFF_TYPE_8BIT_A, 1), TDFF_ERR_PARAM);
  EXPECT_EQ(s.ReadValue(nullptr, TDFF_TYPE_8BIT_A, 0), TDFF_OK);
  // Item counts whose byte length cannot be one transfer are refused.
  EXPECT_EQ(s.ReadValue(buf, TDFF_TYPE_32BIT_A, 0x40000001), TDFF_ERR_PARAM);
}

// Each non-null pointer takes the next 32-bit word, so three pointers move the position by 12. A
// null in front shifts the rest, and type then receives 7, the tag; only trailing pointers can be
// left out without changing what the others mean.
TEST(TdffStreamCodec, EntryHeadReadsTheGivenWordsInOrder) {
  uint32_t words[4] = {7, 5, 1, 99};
  TdffMemoryStream s;
  s.Attach(words, sizeof words);
  int32_t tag = 0, type = 0;
  uint32_t count = 0;
  ASSERT_EQ(s.ReadEntryHead(&tag, &type, &count, nullptr), TDFF_OK);
  EXPECT_EQ(tag, 7);
  EXPECT_EQ(type, 5);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(s.Tell(), 12);
  s.Seek(0);
  ASSERT_EQ(s.ReadEntryHead(nullptr, &type, nullptr, nullptr), TDFF_OK);
  EXPECT_EQ(type, 7);  // a missing pointer skips nothing
}

TEST(TdffFileStream, TransfersMoveEverythingOrFail) {
  TempDir dir;
  std::unique_ptr<TdffFileStream> missing(CreateTdffFileStream(dir.File("none").c_str(), 6, 0x1111));
  // A file that cannot be opened still gives an object, so callers must test IsOpen and not just
  // the pointer. The byte order passed in is not taken over either.
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->IsOpen());
  EXPECT_EQ(missing->ByteOrder(), 0);
  uint8_t buf[8];
  EXPECT_EQ(missing->Read(buf, 1), TDFF_ERR_FILE_OPEN);
  EXPECT_EQ(missing->Seek(0), TDFF_ERR_FILE_OPEN);
  EXPECT_EQ(missing->Tell(), -1);

  std::string path = dir.File("five");
  WriteBytes(path, {1, 2, 3, 4, 5});
  std::unique_ptr<TdffFileStream> s(CreateTdffFileStream(path.c_str(), 6, 0x1111));
  ASSERT_TRUE(s && s->IsOpen());
  EXPECT_EQ(s->ByteOrder(), 0x1111);
  EXPECT_EQ(s->Size(), 5u);
  ASSERT_EQ(s->Seek(2), TDFF_OK);
  // From position 2, three bytes end exactly at the size of 5 and a fourth would pass it. The
  // check moves nothing, so the read below starts at the same place.
  EXPECT_EQ(s->CheckReadable(3), TDFF_OK);
  EXPECT_EQ(s->CheckReadable(4), TDFF_ERR_FILE_READ);
  // A read that would come back short near the end is a failure.
  EXPECT_EQ(s->Read(buf, 4), TDFF_ERR_FILE_READ);
  EXPECT_EQ(s->Seek(5), TDFF_OK);
  EXPECT_EQ(s->Seek(6), TDFF_ERR_FILE);
  EXPECT_EQ(s->Write(buf, 1), TDFF_ERR_FILE_WRITE);  // opened for reading only

  std::unique_ptr<TdffFileStream> w(CreateTdffFileStream(dir.File("w").c_str(), 7, 0));
  ASSERT_TRUE(w && w->IsOpen());
  // The file is new and empty, so a seek limited to its size, as for readers, would fail here.
  EXPECT_EQ(w->Seek(100), TDFF_OK);  // writers may place data past the current end
  EXPECT_EQ(w->Read(buf, 1), TDFF_ERR_FILE_READ);
}

TEST(TdffFileStream, AWriteThatDoesNotReachTheFileFails) {
  // /dev/full is a Linux device that opens normally and fails writes with "no space left"; systems
  // without it skip the test.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::unique_ptr<TdffFileStream> s(CreateTdffFileStream("/dev/full", 7, 0));
  ASSERT_TRUE(s && s->IsOpen());
  std::vector<uint8_t> big(1 << 16, 0x5A);
  EXPECT_EQ(s->Write(big.data(), static_cast<uint32_t>(big.size())), TDFF_ERR_FILE_WRITE);
  // Bytes that only fail when the buffer goes out fail at the flush.
  std::unique_ptr<TdffFileStream> t(CreateTdffFileStream("/dev/full", 7, 0));
  ASSERT_EQ(t->Write(big.data(), 10), TDFF_OK);
  // A successful Write may only mean that the bytes are buffered, so a caller must also check
  // Flush before treating the data as saved.
  EXPECT_EQ(t->Flush(), TDFF_ERR_FILE_WRITE);
}
