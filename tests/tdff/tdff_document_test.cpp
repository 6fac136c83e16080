/*
 * Pins down how TdffDocument behaves in its two modes: a tree, which can be searched and saved,
 * and a file-backed reader, which fetches entries on request. Images come from TdffBuilder, are
 * opened from memory or from a temporary file, and are then read, saved or compared. Many tests
 * repeat the same steps in both modes, since the modes agree on the values but not on the
 * operations they offer, nor on some error codes.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/tdff_fixtures.h"
#include "tests/tdff/tdff_test_util.h"
#include "tools/writers/tdff_builder.h"

using kolo_test::RichTdffDocument;

// Before any open the calls below answer TDFF_ERR_NOTSUPPORT, whatever the path or buffer, so a
// caller can tell an unopened document from a missing entry.
TEST(TdffDocument, FreshDocumentHasNothingToOffer) {
  TdffDocument doc;
  int32_t path[] = {1, -1};
  int32_t type = 0, tag = 0;
  uint32_t count = 0, required = 0;
  TdffGroupHandle handle = 0;
  std::vector<TdffRawEntry> list;
  TdffEntry* entry = nullptr;
  uint8_t buf[64];
  EXPECT_EQ(doc.GetValue(path, &type, &count, nullptr, 0), TDFF_ERR_NOTSUPPORT);
  EXPECT_EQ(doc.GetEntryInfo(path, 0, &tag, &type, &count), TDFF_ERR_NOTSUPPORT);
  EXPECT_EQ(doc.GetEntryCount(path, &count), TDFF_ERR_NOTSUPPORT);
  EXPECT_EQ(doc.LocateGroup(path, &handle), TDFF_ERR_NOTSUPPORT);
  EXPECT_EQ(doc.ReadGroupEntries(path, 2, &list), TDFF_ERR_NOTSUPPORT);
  EXPECT_EQ(doc.ReadSubgroupEntries(0, &list), TDFF_ERR_NOTSUPPORT);
  EXPECT_EQ(doc.FindEntry(path, &entry), TDFF_ERR_NOTSUPPORT);
  EXPECT_EQ(doc.SetValue(path, 5, 0, nullptr), TDFF_ERR_NOTSUPPORT);
  EXPECT_EQ(doc.SaveMemory(buf, sizeof buf, &required, 0), TDFF_ERR_NOTSUPPORT);
  TempDir dir;
  EXPECT_EQ(doc.SaveFile(dir.File("x").c_str(), 0), TDFF_ERR_NOTSUPPORT);
  EXPECT_FALSE(doc.IsValidMagic());
}

TEST(TdffDocument, OpenFailures) {
  TempDir dir;
  std::string not_tdff = dir.File("text.tdf");
  // A complete 32-byte empty document, a 28-byte header and a zero entry count, apart from the
  // fourth letter. Only the magic can make the open fail.
  WriteBytes(not_tdff, {'T', 'D', 'F', 'X', 0, 0, 0, 1, 28, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  for (int32_t mode : {kTdffModeFile, kTdffModeTree}) {
    TdffDocument doc;
    EXPECT_EQ(doc.OpenFile(not_tdff.c_str(), mode), TDFF_ERR_FILE_READ) << mode;
    EXPECT_EQ(doc.OpenFile(dir.File("missing.tdf").c_str(), mode), TDFF_ERR_FILE_OPEN) << mode;
    EXPECT_EQ(doc.OpenMemory(nullptr, 32, mode), TDFF_ERR_ALLOC_MEM) << mode;
  }
  TdffDocument doc;
  // A null path is where the modes differ: the file-backed open answers with the allocation code,
  // the tree open as for a file that cannot be opened. The size of 0 below differs in the same
  // way, so callers must not rely on one code for both modes.
  EXPECT_EQ(doc.OpenFile(nullptr, kTdffModeFile), TDFF_ERR_ALLOC_MEM);
  EXPECT_EQ(doc.OpenFile(nullptr, kTdffModeTree), TDFF_ERR_FILE_OPEN);
  uint8_t byte = 0;
  EXPECT_EQ(doc.OpenMemory(&byte, 0, kTdffModeFile), TDFF_ERR_ALLOC_MEM);
  EXPECT_EQ(doc.OpenMemory(&byte, 0, kTdffModeTree), TDFF_ERR_MEMORY_ACCESS);

  // A root offset beyond the end cannot be reached.
  std::vector<uint8_t> image = TdffBuilder().Image();
  // The empty image is 32 bytes long, so 33 is the first offset that lies past its end.
  PutLe32(image, 8, 33);
  std::string far_root = dir.File("far.tdf");
  WriteBytes(far_root, image);
  for (int32_t mode : {kTdffModeFile, kTdffModeTree}) {
    EXPECT_EQ(doc.OpenMemory(image.data(), 32, mode), TDFF_ERR_UNKNOWN) << mode;
    EXPECT_EQ(doc.OpenFile(far_root.c_str(), mode), TDFF_ERR_UNKNOWN) << mode;
  }
}

TEST(TdffDocument, SaveMemoryFollowsTheSizeQueryProtocol) {
  TdffBuilder b;
  uint32_t required = 0;
  // A null buffer of size 0 is the size query: it fails with the insufficient-buffer code but
  // fills in the size, here 28 + 4 = 32. A buffer one byte short gives the same code. The pointer
  // for the size is required even when the buffer is large enough.
  EXPECT_EQ(b.Document().SaveMemory(nullptr, 0, &required, 0), TDFF_ERR_INSUFFICENT_BUFFER);
  EXPECT_EQ(required, 32u);
  std::vector<uint8_t> buf(32);
  EXPECT_EQ(b.Document().SaveMemory(buf.data(), 31, &required, 0), TDFF_ERR_INSUFFICENT_BUFFER);
  EXPECT_EQ(b.Document().SaveMemory(buf.data(), 32, &required, 0), TDFF_OK);
  EXPECT_EQ(b.Document().SaveMemory(buf.data(), 32, nullptr, 0), TDFF_ERR_PARAM);
  EXPECT_EQ(b.Document().SaveFile(nullptr, 0), TDFF_ERR_PARAM);

  // File-backed documents cannot be saved.
  TdffDocument doc;
  // buf holds the empty document saved above, so it can be opened as an image.
  ASSERT_EQ(doc.OpenMemory(buf.data(), 32, kTdffModeFile), TDFF_OK);
  EXPECT_EQ(doc.SaveMemory(nullptr, 0, &required, 0), TDFF_ERR_NOTSUPPORT);
}

TEST(TdffDocument, ReopenedBigEndianSavesLittleEndian) {
  TdffBuilder b;
  // The two bytes of 0x0102 differ, so a value left unswapped would show up in the comparison at
  // the end.
  b.U16(7, {0x0102});
  std::vector<uint8_t> be = b.Image(kTdffBigEndian);
  TdffDocument doc;
  ASSERT_EQ(doc.OpenMemory(be.data(), static_cast<uint32_t>(be.size()), kTdffModeTree), TDFF_OK);
  EXPECT_EQ(doc.ByteOrder(), kTdffBigEndian);
  std::vector<uint8_t> le(be.size());
  uint32_t required = 0;
  // Order 0 asks for the default, which is little-endian and not the order the document was opened
  // in.
  ASSERT_EQ(doc.SaveMemory(le.data(), static_cast<uint32_t>(le.size()), &required, 0), TDFF_OK);
  EXPECT_EQ(le[4], 0);
  EXPECT_EQ(le[5], 0);
  EXPECT_EQ(le[6], 0);  // minor first
  EXPECT_EQ(le[7], 1);
  EXPECT_EQ(le, b.Image(kTdffLittleEndian));
}

TEST(TdffDocument, ModesOfferTheirOwnOperations) {
  std::vector<uint8_t> image = RichTdffDocument().Image();
  int32_t group[] = {0x40000007, -1};
  std::vector<TdffRawEntry> list;
  TdffEntry* entry = nullptr;

  TdffDocument tree;
  ASSERT_EQ(tree.OpenMemory(image.data(), static_cast<uint32_t>(image.size()), kTdffModeTree), TDFF_OK);
  EXPECT_EQ(tree.ReadGroupEntries(group, 2, &list), TDFF_ERR_NOTSUPPORT);
  EXPECT_EQ(tree.ReadSubgroupEntries(0, &list), TDFF_ERR_NOTSUPPORT);
  // Groups can be looked up like values; the path names the group and ends in -1.
  EXPECT_EQ(tree.FindEntry(group, &entry), TDFF_OK);
  EXPECT_TRUE(entry->IsGroup());

  TdffDocument file;
  ASSERT_EQ(file.OpenMemory(image.data(), static_cast<uint32_t>(image.size()), kTdffModeFile), TDFF_OK);
  EXPECT_EQ(file.FindEntry(group, &entry), TDFF_ERR_NOTSUPPORT);
  uint32_t v = 1;
  EXPECT_EQ(file.SetValue(group, 5, 1, &v), TDFF_ERR_NOTSUPPORT);
  EXPECT_EQ(file.ReadGroupEntries(group, 2, &list), TDFF_OK);
  // Counts only direct children: the two nested groups and the values 0x103 and 0x104. What lies
  // inside 0x40001001 is not included.
  EXPECT_EQ(list.size(), 4u);

  // The image was copied: the caller may drop it.
  image.assign(image.size(), 0);
  std::vector<uint32_t> out;
  EXPECT_EQ(ReadAll(file, {1}, &out), TDFF_OK);
  EXPECT_EQ(ReadAll(tree, {1}, &out), TDFF_OK);
  file.Close();
  EXPECT_EQ(ReadAll(file, {1}, &out), TDFF_ERR_NOTSUPPORT);
  // Close drops the content but leaves the mode as it was, so Mode cannot be used to tell whether
  // a document is open.
  EXPECT_EQ(file.Mode(), kTdffModeFile);
}

TEST(TdffDocument, EmptyValueAnswersAtTheFirstCall) {
  TdffBuilder b;
  b.U32(9, {});
  std::vector<uint8_t> image = b.Image();
  for (int32_t mode : {kTdffModeFile, kTdffModeTree}) {
    TdffDocument doc;
    ASSERT_EQ(doc.OpenMemory(image.data(), static_cast<uint32_t>(image.size()), mode), TDFF_OK);
    int32_t path[] = {9, -1};
    int32_t type = 0;
    // 77 shows that the call really writes the count. With nothing to copy, the size query itself
    // is the complete answer and returns TDFF_OK, so a caller that waits for the
    // insufficient-buffer code would miss empty values.
    uint32_t count = 77;
    EXPECT_EQ(doc.GetValue(path, &type, &count, nullptr, 0), TDFF_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(type, TDFF_TYPE_32BIT_A);
  }
}

// Load, save and load again give the same tree, whichever byte order the
// save used, over memory images and files.
TEST(TdffDocument, LoadSaveLoadKeepsTheTree) {
  TempDir dir;
  const std::vector<uint8_t> original = RichTdffDocument().Image();
  for (uint16_t first : {kTdffLittleEndian, kTdffBigEndian}) {
    for (uint16_t second : {kTdffLittleEndian, kTdffBigEndian}) {
      TdffDocument a;
      // The source is built in the first order and saved in the second, so all four combinations
      // are run, two of them with a change of order.
      std::vector<uint8_t> source = first == kTdffBigEndian ? RichTdffDocument().Image(kTdffBigEndian) : original;
      std::string src_path = dir.File("a.tdf");
      WriteBytes(src_path, source);
      ASSERT_EQ(a.OpenFile(src_path.c_str(), kTdffModeTree), TDFF_OK);
      std::string path = dir.File("b.tdf");
      ASSERT_EQ(a.SaveFile(path.c_str(), second), TDFF_OK);
      TdffDocument b;
      ASSERT_EQ(b.OpenFile(path.c_str(), kTdffModeTree), TDFF_OK);
      uint32_t required = 0;
      // The code is not checked, because a size query reports an insufficient buffer even when it
      // works; only required is used.
      b.SaveMemory(nullptr, 0, &required, 0);
      std::vector<uint8_t> again(required);
      // Saved as little-endian in each round, because original is little-endian and the comparison
      // is byte for byte.
      ASSERT_EQ(b.SaveMemory(again.data(), required, &required, kTdffLittleEndian), TDFF_OK);
      EXPECT_EQ(again, original) << first << " " << second;

      // The file-backed reader agrees with the tree on every value.
      TdffDocument c;
      ASSERT_EQ(c.OpenFile(path.c_str(), kTdffModeFile), TDFF_OK);
      std::vector<uint8_t> from_tree, from_file;
      // Lists the nine values of the document, the empty text at 4 among them. Groups hold no
      // value of their own and are left out.
      for (auto p : {std::initializer_list<int32_t>{1}, {2}, {3}, {4}, {0x40000007, 0x40001001, 0x100},
                     {0x40000007, 0x40001001, 0x101}, {0x40000007, 0x40001001, 0x102},
                     {0x40000007, 0x103}, {0x40000007, 0x104}}) {
        int32_t t1 = 0, t2 = 0;
        ASSERT_EQ(ReadAll(b, p, &from_tree, &t1), TDFF_OK);
        ASSERT_EQ(ReadAll(c, p, &from_file, &t2), TDFF_OK);
        EXPECT_EQ(from_tree, from_file);
        EXPECT_EQ(t1, t2);
      }
    }
  }
}

// The writer's own files always load, also when they end in a short inline
// value and so are 1 to 3 bytes shorter than 28 + the stored size.
TEST(TdffDocument, ShortTailFilesLoad) {
  TempDir dir;
  for (int bytes = 1; bytes <= 3; ++bytes) {
    TdffBuilder b;
    // Up to 4 bytes fit in the entry itself, so this value sits in the last word of the file.
    b.Group(1).Bytes(2, std::vector<uint8_t>(bytes, 0x33)).End();
    for (uint16_t order : {kTdffLittleEndian, kTdffBigEndian}) {
      std::string path = dir.File("short.tdf");
      b.SaveFile(path, order);
      std::vector<uint8_t> image = ReadBytes(path);
      uint32_t stored = 0;
      b.Document().SaveMemory(nullptr, 0, &stored, order);
      // SaveMemory counts the whole 4-byte word, the file only the bytes in use. With one byte the
      // file is 3 bytes shorter than stored, with three bytes 1 shorter.
      ASSERT_EQ(image.size(), stored - 4 + bytes) << bytes;
      for (int32_t mode : {kTdffModeFile, kTdffModeTree}) {
        for (bool from_file : {false, true}) {
          TdffDocument doc;
          int rc = from_file ? doc.OpenFile(path.c_str(), mode)
                             : doc.OpenMemory(image.data(), static_cast<uint32_t>(image.size()), mode);
          ASSERT_EQ(rc, TDFF_OK);
          std::vector<uint8_t> v;
          ASSERT_EQ(ReadAll(doc, {1, 2}, &v), TDFF_OK);
          EXPECT_EQ(v, std::vector<uint8_t>(bytes, 0x33));
          if (mode == kTdffModeFile) {
            std::vector<TdffRawEntry> list;
            int32_t group[] = {1, -1};
            ASSERT_EQ(doc.ReadGroupEntries(group, 2, &list), TDFF_OK);
            ASSERT_EQ(list.size(), 1u);
            // The entry reports the bytes in use, not the 4-byte word they are kept in.
            EXPECT_EQ(list[0].GetByteSize(), static_cast<uint32_t>(bytes));
            uint32_t n = 0;
            EXPECT_EQ(doc.GetEntryCount(group, &n), TDFF_OK);
          }
        }
      }
    }
  }
}

TEST(TdffDocument, SaveFileReportsAFileThatCannotTakeTheBytes) {
  // /dev/full can be opened but refuses the written bytes as if the disk were full, so the error
  // appears only after the open. The exact code is left open here, whereas the missing folder
  // below fails at the open and has a fixed one.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TdffBuilder b;
  b.Text(1, "x");
  EXPECT_NE(b.Document().SaveFile("/dev/full", 0), TDFF_OK);
  TempDir dir;
  EXPECT_EQ(b.Document().SaveFile(dir.File("no/such/dir.tdf").c_str(), 0), TDFF_ERR_FILE_OPEN);
}

// The refusal must come before the file is created; otherwise an empty file would be left behind,
// or an existing one cut to nothing.
TEST(TdffDocument, ClosedTreeDocumentIsNotSaved) {
  TdffBuilder b;
  b.Document().Close();
  TempDir dir;
  std::string path = dir.File("closed.tdf");
  EXPECT_EQ(b.Document().SaveFile(path.c_str(), 0), TDFF_ERR_NOTSUPPORT);
  EXPECT_FALSE(std::filesystem::exists(path));
}
