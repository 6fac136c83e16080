/*
 * Chooses names for a run's log files and appends text, numbers and raw bytes to them.
 * SetLogFolder checks the folder, picks an unused serial for the file prefix and reads the level
 * from marker files; Open builds the error log path on that prefix, and SetImageFolder reuses the
 * serial, so it belongs after them. The Append methods open and close a file per call, whereas the
 * value writers take a CFile already opened, for instance by OpenTraceFile.
 */
#include "common/logger.h"

#include <cstring>
#include <new>

#include "common/file.h"
#include "common/strings.h"
#include "platform/localtime.h"

// These assertions are checked at compile time, so nothing has to call the function; moving a
// field without its constant stops the build.
void CLoggerLayout::Check() {
  static_assert(offsetof(CLogger, log_folder_) == kLogFolder, "log folder");
  static_assert(offsetof(CLogger, file_prefix_) == kFilePrefix, "file prefix");
  static_assert(offsetof(CLogger, image_prefix_) == kImagePrefix, "image prefix");
  static_assert(offsetof(CLogger, error_log_path_) == kErrorLogPath, "error log path");
  static_assert(offsetof(CLogger, last_error_) == kLastError, "last error");
  static_assert(offsetof(CLogger, level_mask_) == kLevelMask, "level mask");
  static_assert(offsetof(CLogger, serial_) == kSerial, "serial");
}

namespace {

constexpr char kSeparator = '/';
constexpr int32_t kMaxSerial = 99999;
constexpr int32_t kHighestMarker = 16;
constexpr int32_t kLowestMarker = 2;
constexpr int32_t kOpenRounds = 10;
constexpr uint32_t kRetryMs = 100;

// Month, day and hour of one reading of the clock.
void Stamp(int32_t* month, int32_t* day, int32_t* hour) {
  platform::LocalTime now;
  platform::GetLocalTime(&now);
  *month = now.month;
  *day = now.day;
  *hour = now.hour;
}

// Removes one trailing separator unless the folder is the root itself.
void TrimTrailingSeparator(char* folder) {
  size_t n = strnlen(folder, CLogger::kPathLength);
  // Without a terminator strnlen returns kPathLength and the text is left alone. The caller's own
  // buffer is changed: "/log/" becomes "/log", while "/" stays.
  if (n > 1 && n < static_cast<size_t>(CLogger::kPathLength) && folder[n - 1] == kSeparator)
    folder[n - 1] = '\0';
}

}  // namespace

// Zeroing leaves empty paths and a zero mask, so WriteError does nothing until Open succeeds. This
// works only while the members are plain data.
CLogger::CLogger() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

int32_t CLogger::Open(char* folder) {
  if (!SetLogFolder(folder)) return 0;
  StrCopy(log_folder_, kPathLength, folder);
  Format(error_log_path_, kPathLength, "%sErrStrInfo.log", file_prefix_);
  return 1;
}

int32_t CLogger::SetLogFolder(char* folder) {
  // Cleared before any check, so a failed call leaves the mask at 0; prefix and serial keep their
  // earlier values.
  level_mask_ = 0;
  if (!folder) return 0;
  TrimTrailingSeparator(folder);
  if (!IsDirectory(folder)) return 0;

  int32_t month, day, hour;
  Stamp(&month, &day, &hour);

  char prefix[kPathLength];
  char probe[kPathLength];
  int32_t serial = 0;
  // A serial is free when its API.log does not exist. On 7 March at 14h in /log the first probe is
  // /log/KOLO_0307_14h_1_API.log; if that exists, n = 2 is tried.
  for (int32_t n = 1; n < kMaxSerial; ++n) {
    if (Format(prefix, kPathLength, "%s%cKOLO_%02d%02d_%02dh_%d_", folder, kSeparator, month, day,
               hour, n) < 0)
      return 0;
    if (Format(probe, kPathLength, "%sAPI.log", prefix) < 0) return 0;
    if (!IsFile(probe)) {
      serial = n;
      break;
    }
  }
  if (serial == 0) return 0;
  StrCopy(file_prefix_, kPathLength, prefix);
  serial_ = serial;

  int32_t level = 1;
  // The highest-numbered marker file wins: with files named 4 and 9 the level is 9, which sets
  // bits 8 and 1 in the mask. Without one it stays 1.
  for (int32_t m = kHighestMarker; m >= kLowestMarker; --m) {
    if (Format(probe, kPathLength, "%s%c%d", folder, kSeparator, m) >= 0 && IsFile(probe)) {
      level = m;
      break;
    }
  }
  level_mask_ |= level;
  return level_mask_ != 0 ? 1 : 0;
}

int32_t CLogger::SetImageFolder(char* folder) {
  if (!folder) return 0;
  TrimTrailingSeparator(folder);
  if (!IsDirectory(folder)) return 0;
  int32_t month, day, hour;
  Stamp(&month, &day, &hour);
  // The second separator in the format is deliberate: the file system reads
  // the doubled separator as one. A prefix that does not fit is refused, so
  // no dump lands beside the folder under a cut name.
  if (Format(image_prefix_, kPathLength, "%s%c/KOLO_%02d%02d_%02dh_%d_", folder, kSeparator, month,
             day, hour, serial_) < 0)
    return 0;
  return 1;
}

void CLogger::ClearLastError() { std::memset(last_error_, 0, sizeof(last_error_)); }

void CLogger::WriteError(const char* text, KOLO_LOCK* lock) {
  if (error_log_path_[0] == '\0' || !text || text[0] == '\0') return;
  // If the lock cannot be taken the error is still written, and LeaveLock is skipped.
  const bool entered = EnterLock(lock) != 0;
  // Only the first error is kept until ClearLastError; that copy may be cut short, while the file
  // gets the full text.
  if (last_error_[0] == '\0') {
    size_t n = strnlen(text, kTextLength - 1);
    std::memcpy(last_error_, text, n);
    last_error_[n] = '\0';
  }
  CFile file;
  file.Init(error_log_path_, kFileModeAppendText);
  if (file.Open()) {
    file.PutString(text);
    file.Close();
  }
  if (entered) LeaveLock(lock);
}

void CLogger::WriteIndented(const char* text, CFile* file, int32_t tabs) {
  if (!text || !text[0] || !file || !file->IsOpen()) return;
  for (int32_t i = 0; i < tabs; ++i) file->PutString("\t");
  file->PutString(text);
}

void CLogger::AppendLine(const char* path, const char* text, int32_t tabs) {
  if (!path || !path[0]) return;
  CFile file;
  file.Init(path, kFileModeAppendText);
  // The file is opened before text is checked, so an empty text can still create it; the
  // destructor closes it.
  if (file.Open()) WriteIndented(text, &file, tabs);
}

void CLogger::AppendNewLine(const char* path) {
  if (!path || !path[0]) return;
  CFile file;
  file.Init(path, kFileModeAppendText);
  if (file.Open()) file.PutString("\n");
}

void CLogger::WriteNewLine(CFile* file) {
  if (file) file->PutString("\n");
}

void CLogger::AppendBytes(const char* path, const void* data, int32_t length) {
  if (!path || !path[0] || !data || length <= 0) return;
  CFile file;
  file.Init(path, kFileModeAppendBinary);
  if (file.Open()) file.Write(data, length);
}

// The caller owns the returned object and must delete it. The outer loop repeats only when
// allocation fails; once a CFile exists, ten opens 100 ms apart are tried, so a hopeless path
// blocks for about a second.
CFile* CLogger::OpenTraceFile(const char* path) {
  int32_t length = 0;
  if (!path || StrLength(path, &length, kPathLength) != 0 || length == 0) return nullptr;
  for (int32_t round = 0; round < kOpenRounds; ++round) {
    CFile* file = new (std::nothrow) CFile;
    if (!file) {
      SleepMs(kRetryMs);
      continue;
    }
    file->Init(path, kFileModeAppendText);
    for (int32_t attempt = 0; attempt < kOpenRounds; ++attempt) {
      if (file->Open()) return file;
      SleepMs(kRetryMs);
    }
    delete file;
    return nullptr;
  }
  return nullptr;
}

namespace {
void WriteIntValues(const int32_t* values, int32_t count, CFile* file, bool hex) {
  if (!file) return;
  if (!values) {
    file->PutString("NULL");
    return;
  }
  char item[64];
  for (int32_t i = 0; i < count; ++i) {
    // The cast makes negative values print as 32-bit patterns: -1 gives ffffffff.
    int32_t n = hex ? Format(item, sizeof(item), "%x ", static_cast<unsigned>(values[i]))
                    : Format(item, sizeof(item), "%i ", values[i]);
    if (n >= 0) file->PutString(item);
  }
}
}  // namespace

void CLogger::WriteInts(const int32_t* values, int32_t count, CFile* file) {
  WriteIntValues(values, count, file, false);
}

void CLogger::WriteHexInts(const int32_t* values, int32_t count, CFile* file) {
  WriteIntValues(values, count, file, true);
}

void CLogger::WriteHexBytes(const uint8_t* bytes, int32_t length, CFile* file) {
  if (!file) return;
  if (!bytes) {
    file->PutString("NULL");
    return;
  }
  char item[64];
  // For length 40, 32 bytes are printed, then the note with 40 in brackets; a negative length
  // prints nothing.
  int32_t shown = length < 32 ? length : 32;
  for (int32_t i = 0; i < shown; ++i) {
    if (Format(item, sizeof(item), "%02x ", bytes[i]) >= 0) file->PutString(item);
  }
  if (length > 32 && Format(item, sizeof(item), "... more data exist* [%d]", length) >= 0)
    file->PutString(item);
}

KOLO_RESULT GetDateParts(int32_t* year, int32_t* month, int32_t* day) {
  if (!year || !month || !day) return KOLO_ERR_PARAM_NOT_SUPPORT;
  platform::LocalTime now;
  platform::GetLocalTime(&now);
  *year = now.year;
  *month = now.month;
  *day = now.day;
  return KOLO_OK;
}

// One clock reading keeps the three parts consistent, but a separate GetDateParts call may fall on
// the other side of midnight.
KOLO_RESULT GetTimeParts(int32_t* hour, int32_t* minute, int32_t* second) {
  if (!hour || !minute || !second) return KOLO_ERR_PARAM_NOT_SUPPORT;
  platform::LocalTime now;
  platform::GetLocalTime(&now);
  *hour = now.hour;
  *minute = now.minute;
  *second = now.second;
  return KOLO_OK;
}
