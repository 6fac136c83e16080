// The debug-output anchor: per-run file names, the level mask, the error log
// "ErrStrInfo.log" and the last error text. The other two libraries use the
// object of kolocore through this very layout, so it is fixed at 3620 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/threads.h"

class CFile;

class CLogger {
 public:
  static constexpr int32_t kPathLength = 260;
  static constexpr int32_t kTextLength = 2048;

  CLogger();

  // SetLogFolder, then the log folder and error-log path are taken. 1/0.
  int32_t Open(char* folder);
  // Chooses the file-name prefix and the level from the marker files; 1 when
  // the level mask ends up nonzero. A trailing '/' is removed in place.
  int32_t SetLogFolder(char* folder);
  int32_t SetImageFolder(char* folder);
  void AddLevel(int32_t bits) { level_mask_ |= bits; }
  int32_t IsLevel(int32_t bits) const { return (level_mask_ & bits) != 0 ? 1 : 0; }
  void ClearLastError();
  // Appends one message to the error log and keeps the first message of the
  // current call as the last-error text; both under lock when one is given.
  void WriteError(const char* text, KOLO_LOCK* lock);

  static void WriteIndented(const char* text, CFile* file, int32_t tabs);
  static void AppendLine(const char* path, const char* text, int32_t tabs);
  static void AppendNewLine(const char* path);
  static void WriteNewLine(CFile* file);
  static void AppendBytes(const char* path, const void* data, int32_t length);
  // An open file (mode "at+") the caller closes and deletes, or null.
  static CFile* OpenTraceFile(const char* path);
  static void WriteInts(const int32_t* values, int32_t count, CFile* file);
  static void WriteHexInts(const int32_t* values, int32_t count, CFile* file);
  static void WriteHexBytes(const uint8_t* bytes, int32_t length, CFile* file);

  const char* LogFolder() const { return log_folder_; }
  const char* FilePrefix() const { return file_prefix_; }
  const char* ImagePrefix() const { return image_prefix_; }
  const char* ErrorLogPath() const { return error_log_path_; }
  const char* LastErrorText() const { return last_error_; }
  int32_t LevelMask() const { return level_mask_; }
  int32_t SerialNumber() const { return serial_; }

 private:
  char log_folder_[kPathLength];
  char file_prefix_[kPathLength];
  char image_prefix_[kPathLength];
  char error_log_path_[kPathLength];
  char last_error_[kTextLength];
  [[maybe_unused]] int32_t reserved0_;
  int32_t level_mask_;
  [[maybe_unused]] char reserved1_[2 * kPathLength];
  int32_t serial_;

  friend struct CLoggerLayout;
};

// Offsets the other libraries rely on.
struct CLoggerLayout {
  static constexpr size_t kLogFolder = 0;
  static constexpr size_t kFilePrefix = 260;
  static constexpr size_t kImagePrefix = 520;
  static constexpr size_t kErrorLogPath = 780;
  static constexpr size_t kLastError = 1040;
  static constexpr size_t kLevelMask = 3092;
  static constexpr size_t kSerial = 3616;
  static void Check();
};

static_assert(sizeof(CLogger) == 3620, "the logger is used across libraries by its layout");

// Local date and time of the current moment; 0x04000000 for a null pointer.
KOLO_RESULT GetDateParts(int32_t* year, int32_t* month, int32_t* day);
KOLO_RESULT GetTimeParts(int32_t* hour, int32_t* minute, int32_t* second);
