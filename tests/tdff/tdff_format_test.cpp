// The stored bytes of documents, checked against images written out by hand.
#include <gtest/gtest.h>

#include "tests/tdff/tdff_test_util.h"
#include "tools/writers/tdff_builder.h"

namespace {

// Must stay constexpr: 'a' ^ M is an int, and a braced list of uint8_t accepts an int only as a
// constant that fits. Each character is stored XORed with the mask, while the closing zero stays
// 0.
constexpr uint8_t M = kTdffTextMask;

// Root: a 32-bit inline value, an inline text, a 16-bit value in the data
// area and an empty group.
TdffBuilder SampleDocument() {
  // The four entries cover both ways of storing a value: the first two fit the four-byte value
  // field, and the other two are reached through an offset.
  TdffBuilder b;
  b.U32(0x10, {0x01020304}).Text(0x20, "ab").U16(0x30, {1, 2, 3}).Group(0x40).End();
  return b;
}

// Offsets in the rows count from the root directory at 28 (0x1C), not from the start of the file.
// The table takes 4 + 4 * 16 = 68 bytes, so the 16-bit data is at 68 and the empty group after its
// 6 bytes at 74. The file ends at 28 + 74 + 4 = 106.
std::vector<uint8_t> SampleLittleEndian() {
  std::vector<uint8_t> v = {'T', 'D', 'F', 'F', 0x00, 0x00, 0x00, 0x01, 0x1C, 0, 0, 0};
  v.resize(28, 0);
  std::vector<uint8_t> rest = {
      4, 0, 0, 0,                                                    // entry count
      0x10, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0, 4, 3, 2, 1,             // inline 32-bit
      0x20, 0, 0, 0, 51, 0, 0, 0, 3, 0, 0, 0, 'a' ^ M, 'b' ^ M, 0, 0,  // inline text
      0x30, 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0, 68, 0, 0, 0,            // 16-bit at 68
      0x40, 0, 0, 0, 71, 0, 0, 0, 4, 0, 0, 0, 74, 0, 0, 0,           // group at 74
      1, 0, 2, 0, 3, 0,                                              // data area
      0, 0, 0, 0};                                                   // empty directory
  v.insert(v.end(), rest.begin(), rest.end());
  return v;
}

// Has the same layout and offsets as the little-endian image. Only the numbers inside multi-byte
// items turn round: the version word 0x0100 becomes 1, 0, while the text bytes keep their order
// and stay at the front of the value field.
std::vector<uint8_t> SampleBigEndian() {
  std::vector<uint8_t> v = {'T', 'D', 'F', 'F', 0x11, 0x11, 0x01, 0x00, 0, 0, 0, 0x1C};
  v.resize(28, 0);
  std::vector<uint8_t> rest = {
      0, 0, 0, 4,
      0, 0, 0, 0x10, 0, 0, 0, 5, 0, 0, 0, 1, 1, 2, 3, 4,
      0, 0, 0, 0x20, 0, 0, 0, 51, 0, 0, 0, 3, 'a' ^ M, 'b' ^ M, 0, 0,
      0, 0, 0, 0x30, 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0, 68,
      0, 0, 0, 0x40, 0, 0, 0, 71, 0, 0, 0, 4, 0, 0, 0, 74,
      0, 1, 0, 2, 0, 3,
      0, 0, 0, 0};
  v.insert(v.end(), rest.begin(), rest.end());
  return v;
}

}  // namespace

TEST(TdffFormat, WriterProducesTheDocumentedBytes) {
  TempDir dir;
  struct Case {
    uint16_t order;
    std::vector<uint8_t> bytes;
  } cases[] = {{kTdffLittleEndian, SampleLittleEndian()}, {kTdffBigEndian, SampleBigEndian()}};
  for (const Case& c : cases) {
    // A new builder for each byte order keeps the cases independent; the image in memory and the
    // saved file must then agree byte for byte.
    TdffBuilder b = SampleDocument();
    EXPECT_EQ(b.Image(c.order), c.bytes) << c.order;
    std::string path = dir.File("sample.tdf");
    b.SaveFile(path, c.order);
    EXPECT_EQ(ReadBytes(path), c.bytes) << c.order;
  }
}

TEST(TdffFormat, UnwrittenBytesKeepTheCallersBuffer) {
  TdffBuilder b = SampleDocument();
  std::vector<uint8_t> buffer(200, 0xEE);
  uint32_t required = 0;
  // A byte order argument of 0 gives the little-endian form, as the comparison with that sample
  // below confirms.
  ASSERT_EQ(b.Document().SaveMemory(buffer.data(), 200, &required, 0), TDFF_OK);
  EXPECT_EQ(required, 106u);
  for (size_t i = 12; i < 28; ++i) EXPECT_EQ(buffer[i], 0xEE) << i;  // reserved header bytes
  // The text is in row 1 and its value field covers bytes 60 to 63; three are written and byte 63
  // is left. Anyone comparing saved images must therefore clear the buffer first, or leftovers
  // will differ.
  EXPECT_EQ(buffer[28 + 4 + 16 + 15], 0xEE);                        // after the 3-byte text
  EXPECT_EQ(buffer[106], 0xEE);
  std::vector<uint8_t> want = SampleLittleEndian();
  // Takes the hand-written image and puts the filler back in the 17 bytes that the writer skips:
  // 16 in the header and one after the text.
  for (size_t i = 12; i < 28; ++i) want[i] = 0xEE;
  want[63] = 0xEE;
  want.resize(200, 0xEE);
  EXPECT_EQ(buffer, want);
}

TEST(TdffFormat, ReadersDecodeTheDocumentedBytes) {
  TempDir dir;
  // Runs eight combinations: two byte orders, two open modes and two sources. Callers should see
  // the same values in each, so nothing below depends on the loop variables.
  for (const auto& bytes : {SampleLittleEndian(), SampleBigEndian()}) {
    std::string path = dir.File("in.tdf");
    WriteBytes(path, bytes);
    for (int32_t mode : {kTdffModeFile, kTdffModeTree}) {
      for (bool from_file : {false, true}) {
        TdffDocument doc;
        int rc = from_file ? doc.OpenFile(path.c_str(), mode)
                           : doc.OpenMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), mode);
        ASSERT_EQ(rc, TDFF_OK);
        EXPECT_EQ(doc.VersionMajor(), 1);
        EXPECT_EQ(doc.VersionMinor(), 0);
        std::vector<uint32_t> u32;
        ASSERT_EQ(ReadAll(doc, {0x10}, &u32), TDFF_OK);
        EXPECT_EQ(u32[0], 0x01020304u);
        std::vector<char> text;
        ASSERT_EQ(ReadAll(doc, {0x20}, &text), TDFF_OK);
        // Comparing as a C string relies on the stored count of 3, which includes the closing
        // zero.
        EXPECT_STREQ(text.data(), "ab");
        std::vector<uint16_t> u16;
        int32_t type = 0;
        ASSERT_EQ(ReadAll(doc, {0x30}, &u16, &type), TDFF_OK);
        EXPECT_EQ(type, TDFF_TYPE_16BIT_A);
        EXPECT_EQ(u16, (std::vector<uint16_t>{1, 2, 3}));
        // Starts at 99 so that the expected 0 can only come from the call.
        uint32_t count = 99;
        int32_t group[] = {0x40, -1};
        ASSERT_EQ(doc.GetEntryCount(group, &count), TDFF_OK);
        EXPECT_EQ(count, 0u);
      }
    }
  }
}

TEST(TdffFormat, EmptyDocumentIsHeaderAndOneWord) {
  TdffBuilder b;
  std::vector<uint8_t> image = b.Image();
  // 28 header bytes and the root directory's entry count, which is 0.
  ASSERT_EQ(image.size(), 32u);
  EXPECT_EQ(GetLe32(image, 28), 0u);
  for (int32_t mode : {kTdffModeFile, kTdffModeTree}) {
    TdffDocument doc;
    ASSERT_EQ(doc.OpenMemory(image.data(), 32, mode), TDFF_OK);
    int32_t root[] = {-1};
    uint32_t count = 7;
    ASSERT_EQ(doc.GetEntryCount(root, &count), TDFF_OK);
    EXPECT_EQ(count, 0u);
  }
}

TEST(TdffFormat, WhereEachValueIsStored) {
  // Root entry 0 has its value field at 28 + 4 + 12 = 44; its data, when it
  // has some, starts right after the one-entry table, at offset 20.
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*build)(TdffBuilder&);
    uint32_t count;
    std::vector<uint8_t> value_field;  // the 4 bytes at 44 (little-endian file)
    std::vector<uint8_t> data;         // bytes at 48.. when the value is in the data area
  } cases[] = {
      {"empty text", [](TdffBuilder& b) { b.Text(1, ""); }, 1, {0, 0, 0, 0}, {}},
      {"text of 3", [](TdffBuilder& b) { b.Text(1, "ab"); }, 3, {'a' ^ M, 'b' ^ M, 0, 0}, {}},
      {"text of 5", [](TdffBuilder& b) { b.Text(1, "abcd"); }, 5, {20, 0, 0, 0},
       {'a' ^ M, 'b' ^ M, 'c' ^ M, 'd' ^ M, 0}},
      {"two 16-bit", [](TdffBuilder& b) { b.U16(1, {0x102, 0x304}); }, 2, {2, 1, 4, 3}, {}},
      {"three 16-bit", [](TdffBuilder& b) { b.U16(1, {1, 2, 3}); }, 3, {20, 0, 0, 0},
       {1, 0, 2, 0, 3, 0}},
      {"one 64-bit", [](TdffBuilder& b) { b.U64(1, {0x0807060504030201ull}); }, 1, {20, 0, 0, 0},
       {1, 2, 3, 4, 5, 6, 7, 8}},
      {"one record", [](TdffBuilder& b) { b.Record(1, {1, 2, 3, 4, 5, 6}); }, 1, {20, 0, 0, 0},
       {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0}},
      {"empty group", [](TdffBuilder& b) { b.Group(1).End(); }, 4, {20, 0, 0, 0}, {0, 0, 0, 0}},
      {"empty bytes", [](TdffBuilder& b) { b.Bytes(1, {}); }, 0, {0, 0, 0, 0}, {}},
  };
  // An offset of 20 is the 4-byte count plus one 16-byte row, counted from the directory at 28, so
  // the data lands at 28 + 20 = 48. Texts of 3 and 5 bytes and 16-bit values of two and three
  // items fall on either side of the four-byte limit. A 64-bit item, a record and a group go to
  // the data area even when there is just one.
  for (const auto& c : cases) {
    TdffBuilder b;
    c.build(b);
    std::vector<uint8_t> image = b.Image();
    // An empty byte value writes nothing into its value field, so the image may end right at 44.
    ASSERT_GE(image.size(), 44u) << c.name;
    EXPECT_EQ(GetLe32(image, 40), c.count) << c.name;
    // The upper bound is clipped because an inline value at the end can stop short of 48: the text
    // "ab" ends at 47. Without the clip the iterator would run past the vector.
    std::vector<uint8_t> field(image.begin() + 44, image.begin() + std::min<size_t>(48, image.size()));
    field.resize(4, 0);  // a short inline value at the very end is not padded
    EXPECT_EQ(field, c.value_field) << c.name;
    std::vector<uint8_t> data(image.begin() + std::min<size_t>(48, image.size()), image.end());
    EXPECT_EQ(data, c.data) << c.name;
  }
}

TEST(TdffFormat, NestedGroupsAreOffsetHopsFromEachDirectory) {
  TdffBuilder b;
  b.Group(1).Group(2).Group(3).U32(4, {0xCAFE}).End().End().End();
  std::vector<uint8_t> image = b.Image();
  // Each directory holds one group entry whose child follows its table.
  size_t dir = 28;
  for (int level = 0; level < 3; ++level) {
    EXPECT_EQ(GetLe32(image, dir), 1u);
    // The directories start at 28, 48 and 68, yet each stores the same 20, since an offset counts
    // from the directory that holds it. Absolute offsets would read 48, 68 and 88.
    EXPECT_EQ(GetLe32(image, dir + 4 + 12), 20u);
    dir += 20;
  }
  // After the loop dir is 88, the innermost directory, whose row holds the 32-bit value inline.
  EXPECT_EQ(GetLe32(image, dir + 4), 4u);
  EXPECT_EQ(GetLe32(image, dir + 4 + 12), 0xCAFEu);
  for (int32_t mode : {kTdffModeFile, kTdffModeTree}) {
    TdffDocument doc;
    ASSERT_EQ(doc.OpenMemory(image.data(), static_cast<uint32_t>(image.size()), mode), TDFF_OK);
    std::vector<uint32_t> v;
    ASSERT_EQ(ReadAll(doc, {1, 2, 3, 4}, &v), TDFF_OK);
    EXPECT_EQ(v[0], 0xCAFEu);
  }
}

TEST(TdffFormat, BigEndianWordsAndMarks) {
  TdffBuilder b;
  b.U32(5, {0x01020304});
  // One builder gives three images in this test, so making an image must not change the document.
  std::vector<uint8_t> be = b.Image(kTdffBigEndian);
  EXPECT_EQ(std::vector<uint8_t>(be.begin() + 44, be.begin() + 48), (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(be[4], 0x11);
  EXPECT_EQ(be[5], 0x11);
  std::vector<uint8_t> le = b.Image(kTdffLittleEndian);
  EXPECT_EQ(std::vector<uint8_t>(le.begin() + 44, le.begin() + 48), (std::vector<uint8_t>{4, 3, 2, 1}));
  // Any mark other than 0x1111 reads as little-endian and is written back
  // low byte first.
  std::vector<uint8_t> odd = b.Image(0x1234);
  EXPECT_EQ(odd[4], 0x34);
  EXPECT_EQ(odd[5], 0x12);
  // Starts at byte 8, past the signature, the mark at 4 and 5 and the version at 6 and 7; from the
  // root offset on, the two images must match.
  EXPECT_EQ(std::vector<uint8_t>(odd.begin() + 8, odd.end()), std::vector<uint8_t>(le.begin() + 8, le.end()));
}
