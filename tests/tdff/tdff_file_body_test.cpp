/*
 * Queries one small document through TdffDocument in kTdffModeFile, where values are looked up in
 * the stored bytes by a path of tags ending in -1. Each test starts from the same image, held in
 * memory and also written to a temporary file. A query walks from the root directory, or from a
 * group handle found earlier, down to a value, a directory count or a list of raw entries. The
 * expected offsets follow from the order in which the fixture adds its entries, so changing that
 * order or a text length means working them out again.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "tests/tdff/tdff_test_util.h"
#include "tools/writers/tdff_builder.h"

namespace {

// Root: tag 1 twice (first 16-bit {1, 2}, then 32-bit), a group 0x10 with a
// text, a 16-bit value of 3 items and an empty group, and a leaf 0x20.
std::vector<uint8_t> Fixture() {
  // Each Group opens a nested directory that the matching End closes, so 0x13 lies inside 0x10,
  // while 0x20 and 2 are back at the root.
  TdffBuilder b;
  b.U16(1, {1, 2})
      .Group(0x10)
      .Text(0x11, "clear text")
      .U16(0x12, {4, 5, 6})
      .Group(0x13)
      .End()
      .End()
      .U32(0x20, {77})
      .U32(2, {99});
  std::vector<uint8_t> image = b.Image();
  // Give the last root entry (tag 2) the tag 1: a duplicate behind the first.
  uint32_t n = GetLe32(image, 28);
  // The header takes 28 bytes, the entry count 4 and each table row 16 with its tag first. With n
  // = 4 the last row's tag is at 28 + 4 + 48 = 80.
  PutLe32(image, 28 + 4 + 16 * (n - 1), 1);
  return image;
}

// GoogleTest makes a new fixture object for each test, so a test may rewrite or delete its file
// without disturbing the others.
class TdffFileBodyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    image_ = Fixture();
    path_ = dir_.File("fixture.tdf");
    WriteBytes(path_, image_);
  }
  TempDir dir_;
  std::vector<uint8_t> image_;
  std::string path_;
};

}  // namespace

TEST_F(TdffFileBodyTest, ValuesByPath) {
  // The same expectations run on the memory block and on the file, so both sources must return
  // identical results and error codes.
  for (bool from_file : {false, true}) {
    TdffDocument doc;
    ASSERT_EQ(from_file ? doc.OpenFile(path_.c_str(), kTdffModeFile)
                        : doc.OpenMemory(image_.data(), static_cast<uint32_t>(image_.size()), kTdffModeFile),
              TDFF_OK);
    std::vector<uint16_t> u16;
    int32_t type = 0;
    ASSERT_EQ(ReadAll(doc, {1}, &u16, &type), TDFF_OK);  // the first of the two
    // The type tells the two entries with tag 1 apart: the first is 16-bit, the second 32-bit.
    EXPECT_EQ(type, TDFF_TYPE_16BIT_A);
    EXPECT_EQ(u16, (std::vector<uint16_t>{1, 2}));
    ASSERT_EQ(ReadAll(doc, {0x10, 0x12}, &u16), TDFF_OK);
    EXPECT_EQ(u16, (std::vector<uint16_t>{4, 5, 6}));

    int32_t absent[] = {0x99, -1};
    type = 123;
    uint32_t count = 456;
    // A failed lookup leaves the output arguments alone; the odd starting values 123 and 456 would
    // show a stray write.
    EXPECT_EQ(doc.GetValue(absent, &type, &count, nullptr, 0), TDFF_ERR_NOTSUPPORT);
    EXPECT_EQ(type, 123);
    EXPECT_EQ(count, 456u);
    int32_t through_leaf[] = {0x20, 1, -1};
    // A path that goes on below a leaf is a wrong argument, while a tag that is not there is
    // reported as TDFF_ERR_NOTSUPPORT.
    EXPECT_EQ(doc.GetValue(through_leaf, &type, &count, nullptr, 0), TDFF_ERR_PARAM);
    int32_t nothing[] = {-1};
    EXPECT_EQ(doc.GetValue(nothing, &type, &count, nullptr, 0), TDFF_ERR_NOTSUPPORT);
    EXPECT_EQ(doc.GetValue(nullptr, &type, &count, nullptr, 0), TDFF_ERR_PARAM);

    // Too small a buffer copies nothing.
    int32_t three[] = {0x10, 0x12, -1};
    uint16_t two[2] = {0, 0};
    EXPECT_EQ(doc.GetValue(three, &type, &count, two, 2), TDFF_ERR_INSUFFICENT_BUFFER);
    EXPECT_EQ(two[0], 0);

    // An empty group read as a value gives its raw offset word.
    std::vector<uint8_t> raw;
    ASSERT_EQ(ReadAll(doc, {0x10, 0x13}, &raw, &type), TDFF_OK);
    EXPECT_EQ(type, TDFF_TYPE_GROUP);
    ASSERT_EQ(raw.size(), 4u);
    // The offset counts from the start of group 0x10's own directory: 4 for the count, 48 for
    // three rows, 11 for the text and 6 for the 16-bit items make 69.
    EXPECT_EQ(raw[0], 4 + 3 * 16 + 11 + 6);
  }
}

TEST_F(TdffFileBodyTest, EntryInfoCountAndHandles) {
  TdffDocument doc;
  ASSERT_EQ(doc.OpenMemory(image_.data(), static_cast<uint32_t>(image_.size()), kTdffModeFile), TDFF_OK);
  int32_t root[] = {-1};
  uint32_t n = 0;
  ASSERT_EQ(doc.GetEntryCount(root, &n), TDFF_OK);
  EXPECT_EQ(n, 4u);
  int32_t tag = 0, type = 0;
  uint32_t count = 0;
  // Index 3 is the second entry with tag 1, which a path cannot reach because the first match
  // wins. The type pointer may be null, but the tag pointer may not, as shown below.
  ASSERT_EQ(doc.GetEntryInfo(root, 3, &tag, nullptr, &count), TDFF_OK);
  EXPECT_EQ(tag, 1);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(doc.GetEntryInfo(root, 4, &tag, &type, &count), TDFF_ERR_NOTSUPPORT);
  EXPECT_EQ(doc.GetEntryInfo(root, -1, &tag, &type, &count), TDFF_ERR_NOTSUPPORT);
  EXPECT_EQ(doc.GetEntryInfo(root, 0, nullptr, &type, &count), TDFF_ERR_PARAM);
  int32_t missing[] = {0x55, -1};
  EXPECT_EQ(doc.GetEntryCount(missing, &n), TDFF_ERR_NOTSUPPORT);
  EXPECT_EQ(doc.GetEntryInfo(missing, 0, &tag, &type, &count), TDFF_ERR_NOTSUPPORT);
  int32_t leaf[] = {0x20, -1};
  EXPECT_EQ(doc.GetEntryInfo(leaf, 0, &tag, &type, &count), TDFF_ERR_PARAM);

  int32_t group[] = {0x10, -1};
  TdffGroupHandle handle = 0;
  ASSERT_EQ(doc.LocateGroup(group, &handle), TDFF_OK);
  // A handle is an offset in the whole image, here 96. The group comes right after the root table
  // because the root value before it, {1, 2}, fits inline; a third item would move it by 6 bytes.
  EXPECT_EQ(handle, 28u + 4 + 4 * 16);  // right after the root table
  EXPECT_EQ(doc.LocateGroup(leaf, &handle), TDFF_ERR_PARAM);
  EXPECT_EQ(doc.LocateGroup(root, &handle), TDFF_ERR_NOTSUPPORT);
  // Locates the group again so that the calls below do not depend on what the two failed calls
  // left in the handle.
  ASSERT_EQ(doc.LocateGroup(group, &handle), TDFF_OK);
  std::vector<uint16_t> u16;
  ASSERT_EQ(ReadAll(doc, {0x12}, &u16, nullptr, &handle), TDFF_OK);
  EXPECT_EQ(u16.size(), 3u);
  // With a handle, paths start at that group, so a path of just -1 means the group itself and
  // counts its three entries, not the root's four.
  ASSERT_EQ(doc.GetEntryCount(root, &n, &handle), TDFF_OK);
  EXPECT_EQ(n, 3u);
  TdffGroupHandle outside = image_.size() + 1;
  EXPECT_EQ(doc.GetEntryCount(root, &n, &outside), TDFF_ERR_UNKNOWN);
}

TEST_F(TdffFileBodyTest, GroupsAsRawEntries) {
  TdffDocument doc;
  ASSERT_EQ(doc.OpenFile(path_.c_str(), kTdffModeFile), TDFF_OK);
  int32_t group[] = {0x10, -1};
  // Starts with nine elements to show that a read replaces the list instead of adding to it.
  std::vector<TdffRawEntry> list(9);
  ASSERT_EQ(doc.ReadGroupEntries(group, 2, &list), TDFF_OK);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].GetTag(), 0x11);
  EXPECT_EQ(list[0].GetType(), TDFF_TYPE_TEXT);
  // Ten characters and the closing zero. The bytes come back as plain text, although texts are
  // masked in the image.
  EXPECT_EQ(list[0].GetByteSize(), 11u);
  EXPECT_STREQ(reinterpret_cast<const char*>(list[0].GetData()), "clear text");
  EXPECT_EQ(list[1].GetByteSize(), 6u);

  // The path must reach its -1 within the stated number of elements.
  int32_t two_tags[] = {0x10, 0x13, -1};
  EXPECT_EQ(doc.ReadGroupEntries(two_tags, 2, &list), TDFF_ERR_UNKNOWN);
  ASSERT_EQ(doc.ReadGroupEntries(two_tags, 3, &list), TDFF_OK);
  EXPECT_TRUE(list.empty());
  int32_t leaf[] = {0x20, -1};
  EXPECT_EQ(doc.ReadGroupEntries(leaf, 2, &list), TDFF_ERR_PARAM);
  int32_t missing[] = {0x77, -1};
  EXPECT_EQ(doc.ReadGroupEntries(missing, 2, &list), TDFF_ERR_NOTSUPPORT);
  EXPECT_EQ(doc.ReadGroupEntries(group, 2, nullptr), TDFF_ERR_PARAM);

  ASSERT_EQ(doc.ReadSubgroupEntries(1, &list), TDFF_OK);
  EXPECT_EQ(list.size(), 3u);
  // The index counts rows of the directory, leaves included, so 0 is the 16-bit value and 1 is
  // group 0x10. An index past the end gives TDFF_ERR_PARAM here, unlike GetEntryInfo.
  EXPECT_EQ(doc.ReadSubgroupEntries(0, &list), TDFF_ERR_PARAM);  // a leaf
  EXPECT_EQ(doc.ReadSubgroupEntries(4, &list), TDFF_ERR_PARAM);
  TdffGroupHandle handle = 0;
  ASSERT_EQ(doc.LocateGroup(group, &handle), TDFF_OK);
  // Inside group 0x10, row 2 is the empty group 0x13.
  ASSERT_EQ(doc.ReadSubgroupEntries(2, &list, &handle), TDFF_OK);
  EXPECT_TRUE(list.empty());
}

TEST_F(TdffFileBodyTest, EveryQueryReadsTheFileAgain) {
  TdffDocument a, b;
  ASSERT_EQ(a.OpenFile(path_.c_str(), kTdffModeFile), TDFF_OK);
  ASSERT_EQ(b.OpenFile(path_.c_str(), kTdffModeFile), TDFF_OK);
  std::vector<uint32_t> v;
  // The two documents take turns on one file, so neither may rely on a read position left by its
  // own last query.
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(ReadAll(a, {0x20}, &v), TDFF_OK);
    ASSERT_EQ(ReadAll(b, {0x20}, &v), TDFF_OK);
  }
  // A changed file is seen at once; a deleted one fails every query.
  std::vector<uint8_t> changed = image_;
  // Root row 2 is tag 0x20 and its value field is 12 bytes into the row: 28 + 4 + 32 + 12 = 76. A
  // single 32-bit item is stored inline, so this word is the value itself.
  size_t value_at = 28 + 4 + 2 * 16 + 12;
  PutLe32(changed, value_at, 78);
  WriteBytes(path_, changed);
  ASSERT_EQ(ReadAll(a, {0x20}, &v), TDFF_OK);
  EXPECT_EQ(v[0], 78u);
  std::remove(path_.c_str());
  // On POSIX systems a descriptor that was still open could go on reading a removed file, so this
  // failure shows that a query opens the file by its path.
  EXPECT_EQ(ReadAll(a, {0x20}, &v), TDFF_ERR_UNKNOWN);
  int32_t root[] = {-1};
  uint32_t n = 0;
  EXPECT_EQ(b.GetEntryCount(root, &n), TDFF_ERR_UNKNOWN);
}
