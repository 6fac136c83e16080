/*
 * Runs CFile and the path helpers against real files in a temporary folder. A test names a path
 * and a mode number with Init, then calls Open, works on the file and calls Close. Contents are
 * compared through ReadFile only after Close, so buffered output has reached the file by then. The
 * last test checks the size limit with sparse files.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/file.h"
#include "tests/support/temp_dir.h"

using kolo_test::ReadFile;
using kolo_test::WriteFile;

class FileTest : public kolo_test::TempDirTest {};

TEST_F(FileTest, ModesDecideWhatReadAndWriteAllow) {
  const std::string path = File("data.bin");
  WriteFile(path, "abc");
  CFile file;
  file.Init(path.c_str(), 6);  // "rb"
  ASSERT_EQ(file.Open(), 1);
  // A write in a read-only mode reports 0 bytes, and the comparison after Close shows that the
  // file kept its text.
  EXPECT_EQ(file.Write("x", 1), 0);
  // Only three bytes are read, so the zeroed fourth one ends the string for the comparison below.
  char buffer[4] = {};
  EXPECT_EQ(file.Read(buffer, 3), 3);
  EXPECT_STREQ(buffer, "abc");
  file.Close();
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(ReadFile(path), "abc");

  // The same object is used again after Close. This mode truncates, so nothing of "abc" remains.
  file.Init(path.c_str(), 9);  // "wb+"
  ASSERT_EQ(file.Open(), 1);
  EXPECT_EQ(file.Write("xyz!", 4), 4);
  EXPECT_EQ(file.Tell(), 4);
  // C requires a repositioning call between writing and reading on an update stream; it also
  // brings the read back to the first byte.
  EXPECT_EQ(file.Seek(0, SEEK_SET), 0);
  EXPECT_EQ(file.Read(buffer, 2), 2);
  file.Close();
  EXPECT_EQ(ReadFile(path), "xyz!");

  file.Init(path.c_str(), 7);  // "wb": may not read
  ASSERT_EQ(file.Open(), 1);
  EXPECT_EQ(file.Read(buffer, 1), 0);
  EXPECT_EQ(file.PutString("text"), 4);
  file.Close();
  EXPECT_EQ(ReadFile(path), "text");

  // "text" from the step before must survive, so this block depends on the one above it.
  file.Init(path.c_str(), 15);  // "at+" appends
  ASSERT_EQ(file.Open(), 1);
  EXPECT_EQ(file.PutString("+more"), 5);
  file.Close();
  EXPECT_EQ(ReadFile(path), "text+more");
}

TEST_F(FileTest, UnknownModesAndMissingThingsOpenNothing) {
  const std::string path = File("data.bin");
  WriteFile(path, "abc");
  CFile file;
  // 15 still has a mode text, as checked below, so 16 is the first number past it.
  for (int32_t mode : {0, 16, -1}) {
    file.Init(path.c_str(), mode);
    EXPECT_EQ(file.Open(), 0) << mode;
  }
  EXPECT_EQ(CFile::ModeText(0), nullptr);
  EXPECT_STREQ(CFile::ModeText(15), "at+");
  file.Init(nullptr, 6);
  EXPECT_EQ(file.Open(), 0);
  // A temporary string would be destroyed at the end of the Init statement and leave Open with a
  // dangling pointer.
  const std::string missing = File("missing");  // the file object keeps the pointer
  file.Init(missing.c_str(), 1);
  EXPECT_EQ(file.Open(), 0);
  // Without an open file, the position calls answer -1 and the transfer calls answer 0.
  EXPECT_EQ(file.Seek(0, SEEK_SET), -1);
  EXPECT_EQ(file.Tell(), -1);
  EXPECT_EQ(file.PutString("x"), 0);
  char byte;
  EXPECT_EQ(file.Read(&byte, 1), 0);
}

// The C library would open a folder for reading and report a huge size.
TEST_F(FileTest, AFolderIsNoFile) {
  CFile file;
  file.Init(Dir().Path().c_str(), 6);
  EXPECT_EQ(file.Open(), 0);
  EXPECT_EQ(GetFileSize(Dir().Path().c_str()), 0);
}

TEST_F(FileTest, PathKindsAndSizes) {
  const std::string path = File("five");
  WriteFile(path, "12345");
  EXPECT_EQ(GetPathKind(path.c_str()), 1);
  EXPECT_EQ(GetPathKind(Dir().Path().c_str()), 2);
  EXPECT_EQ(GetPathKind(File("missing").c_str()), 0);
  EXPECT_EQ(GetPathKind(nullptr), 0);
  // The device exists but is neither a regular file nor a folder, so it gets the same kind as a
  // missing path.
  EXPECT_EQ(GetPathKind("/dev/null"), 0);
  EXPECT_TRUE(IsFile(path.c_str()));
  EXPECT_FALSE(IsFile(Dir().Path().c_str()));
  EXPECT_TRUE(IsDirectory(Dir().Path().c_str()));
  EXPECT_EQ(GetFileSize(path.c_str()), 5);
  WriteFile(path, "");
  // An empty file, a missing file and a null path all report 0; the size alone cannot tell them
  // apart.
  EXPECT_EQ(GetFileSize(path.c_str()), 0);
  EXPECT_EQ(GetFileSize(File("missing").c_str()), 0);
  EXPECT_EQ(GetFileSize(nullptr), 0);
}

// Sizes that do not fit 31 bits fail instead of wrapping into a small or
// negative count. The files are sparse: no data blocks are written.
TEST_F(FileTest, FilesOfTwoGibibytesOrMoreFail) {
  struct Case {
    int64_t size;
    int32_t expected;
  } cases[] = {
      {INT64_C(0x7FFFFFFF), INT32_MAX},
      {INT64_C(0x80000000), -1},
      {INT64_C(0x100000005), -1},  // would wrap to 5
  };
  for (const Case& c : cases) {
    const std::string path = File("sparse.bin");
    CFile file;
    file.Init(path.c_str(), 7);
    ASSERT_EQ(file.Open(), 1);
    // Seeking to size - 1 and writing one byte, the terminator of the empty literal, gives the
    // exact length. For 0x80000000 the byte lands at offset 0x7FFFFFFF.
    ASSERT_EQ(file.Seek(c.size - 1, SEEK_SET), 0);
    ASSERT_EQ(file.Write("", 1), 1);
    file.Close();
    EXPECT_EQ(GetFileSize(path.c_str()), c.expected) << c.size;
    std::remove(path.c_str());
  }
}
