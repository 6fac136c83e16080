/*
 * Checks how CLogger picks a folder, builds its file names, sets its level and writes error and
 * trace text. Most tests open a logger on a temporary folder through OpenedLogger and compare the
 * names it chose with ones built by Prefix from the local time. Opening only chooses names, so
 * tests that need a file to exist create it themselves. Error text goes both to a file and to a
 * last-error buffer in the logger, while the trace writers are static and work on a file or path
 * passed to them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/file.h"
#include "common/logger.h"
#include "common/strings.h"
#include "platform/localtime.h"
#include "tests/support/temp_dir.h"

using kolo_test::Exists;
using kolo_test::ListDir;
using kolo_test::ReadFile;
using kolo_test::WriteFile;

namespace {

// A mutable copy of a folder text, as the logger trims it in place.
struct FolderText {
  // Copying at most size - 1 characters into a zeroed buffer guarantees a terminator, even when
  // the text is cut.
  explicit FolderText(const std::string& text) {
    std::memset(buffer, 0, sizeof(buffer));
    std::strncpy(buffer, text.c_str(), sizeof(buffer) - 1);
  }
  char buffer[CLogger::kPathLength];
};

// Builds the expected name start: folder "/tmp/a" on 5 March at 9 o'clock with serial 1 gives
// "/tmp/a/KOLO_0305_09h_1_". Image prefixes are compared with "//" as the separator.
std::string Prefix(const std::string& folder, const platform::LocalTime& t, int serial,
                   const char* separator = "/") {
  char text[512];
  std::snprintf(text, sizeof(text), "%s%sKOLO_%02d%02d_%02dh_%d_", folder.c_str(), separator,
                t.month, t.day, t.hour, serial);
  return text;
}

// Opens a logger on folder; the clock is read around it so a change of the
// hour in between cannot fail the comparison of names.
struct OpenedLogger {
  // The logger and the folder text are members with initialisers, so both exist before this body
  // runs.
  OpenedLogger(const std::string& folder) : text(folder) {
    platform::GetLocalTime(&before);
    accepted = logger->Open(text.buffer);
    platform::GetLocalTime(&after);
  }
  // Either clock reading may match. If Open runs as 9 o'clock turns to 10, the name may carry 09h
  // or 10h.
  bool PrefixIs(const std::string& folder, int serial) const {
    const std::string actual = logger->FilePrefix();
    return actual == Prefix(folder, before, serial) || actual == Prefix(folder, after, serial);
  }
  FolderText text;
  std::unique_ptr<CLogger> logger = std::make_unique<CLogger>();
  platform::LocalTime before{}, after{};
  int32_t accepted = 0;
};

}  // namespace

TEST(LoggerLayout, IsFixedForTheOtherLibraries) {
  EXPECT_EQ(sizeof(CLogger), 3620u);
  CLogger logger;
  EXPECT_EQ(logger.LevelMask(), 0);
  EXPECT_EQ(logger.SerialNumber(), 0);
  EXPECT_STREQ(logger.ErrorLogPath(), "");
  const auto* bytes = reinterpret_cast<const unsigned char*>(&logger);
  // A fresh logger is zero in every byte, padding included. Adding a virtual function would break
  // this, since its table pointer is not zero, and so would a member with a nonzero default.
  EXPECT_TRUE(std::all_of(bytes, bytes + sizeof(logger), [](unsigned char b) { return b == 0; }));
}

class LoggerTest : public kolo_test::TempDirTest {};

TEST_F(LoggerTest, WithoutAFolderNothingIsWritten) {
  CLogger logger;
  EXPECT_EQ(logger.Open(nullptr), 0);
  FolderText missing(File("missing"));
  EXPECT_EQ(logger.Open(missing.buffer), 0);
  EXPECT_EQ(logger.LevelMask(), 0);
  // With no folder accepted, the message is dropped entirely: it creates no file and is not kept
  // as the last error either.
  logger.WriteError("lost\n", nullptr);
  EXPECT_STREQ(logger.LastErrorText(), "");
  EXPECT_TRUE(ListDir(Dir().Path()).empty());
}

TEST_F(LoggerTest, NamesFilesAfterFolderDateHourAndSerial) {
  OpenedLogger opened(Dir().Path() + "/");
  ASSERT_EQ(opened.accepted, 1);
  EXPECT_STREQ(opened.text.buffer, Dir().Path().c_str());  // trailing '/' removed in place
  EXPECT_STREQ(opened.logger->LogFolder(), Dir().Path().c_str());
  EXPECT_TRUE(opened.PrefixIs(Dir().Path(), 1)) << opened.logger->FilePrefix();
  EXPECT_EQ(std::string(opened.logger->ErrorLogPath()),
            std::string(opened.logger->FilePrefix()) + "ErrStrInfo.log");
  EXPECT_EQ(opened.logger->SerialNumber(), 1);
  EXPECT_EQ(opened.logger->LevelMask(), 1);
  // Choosing names creates no file.
  EXPECT_TRUE(ListDir(Dir().Path()).empty());
}

TEST_F(LoggerTest, TakesTheFirstSerialWhoseCallTraceDoesNotExist) {
  OpenedLogger first(Dir().Path());
  ASSERT_EQ(first.accepted, 1);
  // Only an existing API.log takes a serial. Open does not create one, so the test does it to push
  // the next logger on to 2.
  WriteFile(std::string(first.logger->FilePrefix()) + "API.log", "");
  OpenedLogger second(Dir().Path());
  ASSERT_EQ(second.accepted, 1);
  EXPECT_EQ(second.logger->SerialNumber(), 2);
  EXPECT_TRUE(second.PrefixIs(Dir().Path(), 2)) << second.logger->FilePrefix();
  // Another file of serial 2 does not take the number.
  WriteFile(std::string(second.logger->FilePrefix()) + "ErrStrInfo.log", "");
  OpenedLogger third(Dir().Path());
  EXPECT_EQ(third.logger->SerialNumber(), 2);
}

TEST_F(LoggerTest, MarkerFilesSetTheStartingLevel) {
  // The number in a marker's file name becomes the mask itself, and the highest one wins: "2" and
  // "7" give 7, not a combination of their own. "17" is out of range and ignored, and without a
  // usable marker the mask is 1.
  struct Case {
    std::vector<std::string> files;
    std::vector<std::string> folders;
    int32_t mask;
  } cases[] = {
      {{}, {}, 1},
      {{"2", "7"}, {}, 7},
      {{"3"}, {}, 3},
      {{"16", "4"}, {}, 16},
      {{"1", "17"}, {}, 1},
      {{}, {"5"}, 1},  // a folder is no marker
  };
  for (const Case& c : cases) {
    // Each row gets its own folder, so the markers of one row cannot raise the level of the next.
    kolo_test::TempDir dir;
    for (const std::string& f : c.files) WriteFile(dir.File(f), "");
    for (const std::string& f : c.folders) std::filesystem::create_directory(dir.File(f));
    OpenedLogger opened(dir.Path());
    EXPECT_EQ(opened.accepted, 1);
    EXPECT_EQ(opened.logger->LevelMask(), c.mask) << c.files.size();
    // Adding a level sets its bit and keeps the others: mask 1 becomes 5 and mask 16 becomes 20.
    // IsLevel answers 1 for a set bit, not the bit's value, and bit 8 must not appear as a side
    // effect.
    opened.logger->AddLevel(4);
    EXPECT_EQ(opened.logger->IsLevel(4), 1);
    EXPECT_EQ(opened.logger->IsLevel(8) != 0, (c.mask & 8) != 0);
  }
}

TEST_F(LoggerTest, RootFolderKeepsItsSeparator) {
  // Trimming the trailing '/' here would leave an empty text, which no longer names the root.
  FolderText root("/");
  CLogger logger;
  logger.SetLogFolder(root.buffer);
  EXPECT_STREQ(root.buffer, "/");
  FolderText image("/");
  EXPECT_EQ(logger.SetImageFolder(image.buffer), 1);
  EXPECT_STREQ(image.buffer, "/");
}

TEST_F(LoggerTest, ImagePrefixCarriesTheLogSerial) {
  const std::string images = File("img");
  std::filesystem::create_directory(images);
  platform::LocalTime before{}, after{};
  {
    // This logger was never opened, so its serial is still 0 and the image prefix carries that 0.
    // The folder text ends in '/' here and does not further down, yet both give two separators, so
    // the pair does not come from the caller's text.
    CLogger logger;
    FolderText text(images + "/");
    platform::GetLocalTime(&before);
    EXPECT_EQ(logger.SetImageFolder(text.buffer), 1);
    platform::GetLocalTime(&after);
    const std::string actual = logger.ImagePrefix();
    EXPECT_TRUE(actual == Prefix(images, before, 0, "//") || actual == Prefix(images, after, 0, "//"))
        << actual;
  }
  OpenedLogger opened(Dir().Path());
  WriteFile(std::string(opened.logger->FilePrefix()) + "API.log", "");
  // The API.log written above moves this logger to serial 2. The image folder holds no such file,
  // so the 2 in the image prefix can only come from the log serial.
  OpenedLogger second(Dir().Path());
  FolderText text(images);
  platform::GetLocalTime(&before);
  EXPECT_EQ(second.logger->SetImageFolder(text.buffer), 1);
  platform::GetLocalTime(&after);
  const std::string actual = second.logger->ImagePrefix();
  EXPECT_TRUE(actual == Prefix(images, before, 2, "//") || actual == Prefix(images, after, 2, "//"))
      << actual;

  CLogger logger;
  EXPECT_EQ(logger.SetImageFolder(nullptr), 0);
  FolderText missing(File("missing"));
  EXPECT_EQ(logger.SetImageFolder(missing.buffer), 0);
}

TEST_F(LoggerTest, ErrorLogKeepsEveryMessageAndTheFirstAsLastError) {
  OpenedLogger opened(Dir().Path());
  CLogger& logger = *opened.logger;
  logger.WriteError("first failure\n", nullptr);
  logger.WriteError("second failure\n", nullptr);
  // Empty and null messages add nothing to the file and do not replace the last error.
  logger.WriteError("", nullptr);
  logger.WriteError(nullptr, nullptr);
  EXPECT_STREQ(logger.LastErrorText(), "first failure\n");
  EXPECT_EQ(ReadFile(logger.ErrorLogPath()), "first failure\nsecond failure\n");
  // The last error keeps the first message until it is cleared, so the long text below is recorded
  // only because of this call. The file is not affected.
  logger.ClearLastError();
  EXPECT_STREQ(logger.LastErrorText(), "");
  const std::string long_text(3000, 'x');
  logger.WriteError(long_text.c_str(), nullptr);
  // The last-error text is cut to 2047 characters, but the file receives all 3000. The 29 in the
  // size check is the two earlier messages, 14 + 15 characters with their line ends.
  EXPECT_EQ(std::string(logger.LastErrorText()), long_text.substr(0, 2047));
  EXPECT_EQ(ReadFile(logger.ErrorLogPath()).size(), 29u + 3000u);
}

// Halftone workers share one logger and pass one lock: every line arrives
// whole and the last error text is one whole message.
TEST_F(LoggerTest, ErrorLogWritesUnderALockStayWhole) {
  OpenedLogger opened(Dir().Path());
  CLogger& logger = *opened.logger;
  KOLO_LOCK lock;
  ASSERT_EQ(InitLock(&lock), 1);
  constexpr int kThreads = 8;
  constexpr int kMessages = 100;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The worker number is captured by value because the loop variable changes while threads run.
    // The logger and lock can be captured by reference because every thread is joined before they
    // go away.
    threads.emplace_back([&logger, &lock, t] {
      for (int m = 0; m < kMessages; ++m) {
        char text[128];
        Format(text, sizeof(text), "HT: worker %d failed step %d of the band\n", t, m);
        logger.WriteError(text, &lock);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // The lock may go only after the joins, when no worker can still be inside WriteError.
  DeleteLock(&lock);

  std::istringstream lines(ReadFile(logger.ErrorLogPath()));
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    int t = -1, m = -1;
    // A result of 2 means both numbers were parsed. A torn or mixed line would fail here or change
    // the count of 800 lines expected below.
    EXPECT_EQ(std::sscanf(line.c_str(), "HT: worker %d failed step %d of the band", &t, &m), 2)
        << line;
    ++count;
  }
  EXPECT_EQ(count, kThreads * kMessages);
  int t = -1, m = -1;
  // Whichever worker came first supplied this text, so only its form can be checked, not its
  // numbers.
  EXPECT_EQ(std::sscanf(logger.LastErrorText(), "HT: worker %d failed step %d of the band\n", &t, &m), 2);
}

TEST_F(LoggerTest, TraceWritersFormatValues) {
  const std::string path = File("trace.log");
  // The caller owns the returned object and has to close and delete it, as done below before the
  // contents are compared.
  CFile* file = CLogger::OpenTraceFile(path.c_str());
  ASSERT_NE(file, nullptr);
  const int32_t ints[3] = {1, -2, 255};
  CLogger::WriteIndented("head\n", file, 2);
  CLogger::WriteInts(ints, 3, file);
  CLogger::WriteNewLine(file);
  CLogger::WriteHexInts(ints, 3, file);
  CLogger::WriteNewLine(file);
  // A null array writes the word NULL once, whatever the count. Neither call adds a separator, so
  // the two together read "NULLNULL".
  CLogger::WriteInts(nullptr, 3, file);
  CLogger::WriteHexBytes(nullptr, 3, file);
  CLogger::WriteNewLine(file);
  // One byte more than the 32 that are printed: 32 bytes come out whole, while 33 give the first
  // 32 and then a note with the full count in brackets.
  uint8_t bytes[33];
  for (int i = 0; i < 33; ++i) bytes[i] = static_cast<uint8_t>(i);
  CLogger::WriteHexBytes(bytes, 32, file);
  CLogger::WriteNewLine(file);
  CLogger::WriteHexBytes(bytes, 33, file);
  CLogger::WriteIndented("", file, 3);  // nothing, not even tabs
  file->Close();
  delete file;

  std::string row;
  for (int i = 0; i < 32; ++i) {
    char item[8];
    std::snprintf(item, sizeof(item), "%02x ", i);
    row += item;
  }
  EXPECT_EQ(ReadFile(path), "\t\thead\n1 -2 255 \n1 fffffffe ff \nNULLNULL\n" + row + "\n" + row +
                                "... more data exist* [33]");

  // The append calls take a path instead of an open file, and the last argument here is the number
  // of tabs. An empty or null path is ignored.
  CLogger::AppendLine(path.c_str(), "tail\n", 1);
  CLogger::AppendNewLine(path.c_str());
  CLogger::AppendLine("", "x", 0);
  CLogger::AppendNewLine(nullptr);
  EXPECT_EQ(ReadFile(path).substr(ReadFile(path).size() - 7), "\ttail\n\n");
  const std::string dump = File("dump.dat");
  // The length is passed explicitly, so the leading zero byte is written instead of ending the
  // data. The second call adds to the file rather than replacing it.
  CLogger::AppendBytes(dump.c_str(), "\0\1\2", 3);
  CLogger::AppendBytes(dump.c_str(), "\3", 1);
  EXPECT_EQ(ReadFile(dump), std::string("\0\1\2\3", 4));
}

TEST_F(LoggerTest, TraceFileNeedsAPathOfAtMost259Characters) {
  EXPECT_EQ(CLogger::OpenTraceFile(nullptr), nullptr);
  EXPECT_EQ(CLogger::OpenTraceFile(""), nullptr);
  // The whole buffer is filled with no terminator, so the length check has to stop at the limit
  // and refuse the path.
  char unterminated[CLogger::kPathLength];
  std::memset(unterminated, 'a', sizeof(unterminated));
  EXPECT_EQ(CLogger::OpenTraceFile(unterminated), nullptr);
}

TEST(LoggerClock, DateAndTimeParts) {
  // The time parts start at -1 because 0 is a valid hour and minute; the date parts can start at
  // 0, which is no valid month or day.
  int32_t year = 0, month = 0, day = 0, hour = -1, minute = -1, second = -1;
  EXPECT_EQ(GetDateParts(&year, &month, &day), KOLO_OK);
  EXPECT_GE(year, 2024);
  EXPECT_TRUE(month >= 1 && month <= 12);
  EXPECT_TRUE(day >= 1 && day <= 31);
  EXPECT_EQ(GetTimeParts(&hour, &minute, &second), KOLO_OK);
  EXPECT_TRUE(hour >= 0 && hour <= 23);
  EXPECT_TRUE(minute >= 0 && minute <= 59);
  // One null output is enough for the whole call to be refused.
  EXPECT_EQ(GetDateParts(nullptr, &month, &day), KOLO_ERR_PARAM_NOT_SUPPORT);
  EXPECT_EQ(GetTimeParts(&hour, &minute, nullptr), KOLO_ERR_PARAM_NOT_SUPPORT);
}

// A folder whose prefix would not fit 259 characters is refused rather than
// leaving dumps under a cut name.
TEST_F(LoggerTest, ImageFolderWhosePrefixDoesNotFitIsRefused) {
  // The path grows in pieces of at most 40 characters, which keeps each folder name short enough
  // to create, until it is 245 or 246 long. That still fits the folder buffer, but
  // "//KOLO_mmdd_hhh_0_" adds 18 more characters: 245 + 18 = 263, over the limit of 259.
  std::string deep = Dir().Path();
  while (deep.size() < 245) deep += "/" + std::string(std::min<size_t>(40, 245 - deep.size()), 'd');
  std::filesystem::create_directories(deep);
  CLogger logger;
  FolderText text(deep);
  EXPECT_EQ(logger.SetImageFolder(text.buffer), 0);
  EXPECT_STREQ(logger.ImagePrefix(), "");
}
