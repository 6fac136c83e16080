/*
 * Wraps a C stream behind numeric open modes and sorts paths into files and directories. Init only
 * records path and mode, Open turns the mode into a stream through a table, and Read and Write
 * look the same table up again before touching the stream. Init must therefore come before Open,
 * and changing the mode afterwards changes which transfers are allowed.
 */
#include "common/file.h"

#include <cstdint>
#include <cstring>

#include "platform/filesys.h"

namespace {

struct ModeRow {
  const char* text;
  bool read;
  bool write;
};

// The index is the public mode number, so rows must keep their places; row 0 is a filler that Row
// never returns.
constexpr ModeRow kModes[16] = {
    {nullptr, false, false}, {"r", true, false},   {"w", false, true},  {"r+", true, true},
    {"w+", true, true},      {"a+", true, true},   {"rb", true, false}, {"wb", false, true},
    {"rb+", true, true},     {"wb+", true, true},  {"ab+", true, true}, {"rt", true, false},
    {"wt", false, true},     {"rt+", true, true},  {"wt+", true, true}, {"at+", true, true},
};

const ModeRow* Row(int32_t mode) { return (mode >= 1 && mode <= 15) ? &kModes[mode] : nullptr; }

// The C library reads "t" as text mode elsewhere; here text and binary are
// the same and glibc ignores neither letter, so map "t" away.
void NativeMode(const char* text, char out[4]) {
  int n = 0;
  // Three characters at most leave room for the terminator in out[4]; "rt+" becomes "r+".
  for (const char* p = text; *p && n < 3; ++p)
    if (*p != 't') out[n++] = *p;
  out[n] = '\0';
}

}  // namespace

void CFile::Init(const char* path, int32_t mode) {
  path_ = path;
  mode_ = mode;
}

int32_t CFile::Open() {
  if (!path_) return 0;
  // Closing first keeps a second Open from leaking the old stream, and means that a failure from
  // here on leaves the object closed.
  Close();
  const ModeRow* row = Row(mode_);
  if (!row) return 0;
  // The C library here opens a directory like a file (reads then fail and
  // its end lies at a huge offset); a directory is no file to open.
  if (platform::GetPathKind(path_) == platform::PathKind::kDirectory) return 0;
  char native[4];
  NativeMode(row->text, native);
  stream_ = std::fopen(path_, native);
  return stream_ ? 1 : 0;
}

void CFile::Close() {
  if (stream_) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
}

int32_t CFile::Read(void* buffer, int32_t length) {
  const ModeRow* row = Row(mode_);
  if (!buffer || !stream_ || !row || !row->read || length <= 0) return 0;
  // Items of size 1 make the result a byte count.
  return static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(length), stream_));
}

int32_t CFile::Write(const void* data, int32_t length) {
  const ModeRow* row = Row(mode_);
  if (!data || !stream_ || !row || !row->write || length <= 0) return 0;
  return static_cast<int32_t>(std::fwrite(data, 1, static_cast<size_t>(length), stream_));
}

int32_t CFile::PutString(const char* text) {
  if (!text || !stream_) return 0;
  size_t length = std::strlen(text);
  return static_cast<int32_t>(std::fwrite(text, 1, length, stream_));
}

int32_t CFile::Seek(int64_t offset, int32_t origin) {
  if (!stream_) return -1;
  return fseeko(stream_, static_cast<off_t>(offset), origin) == 0 ? 0 : -1;
}

int64_t CFile::Tell() {
  if (!stream_) return -1;
  return static_cast<int64_t>(ftello(stream_));
}

const char* CFile::ModeText(int32_t mode) {
  const ModeRow* row = Row(mode);
  return row ? row->text : nullptr;
}

int32_t GetFileSize(const char* path) {
  CFile file;
  file.Init(path, kFileModeReadBinary);
  if (!file.Open()) return 0;
  // The early returns rely on the destructor to close the stream.
  if (file.Seek(0, SEEK_END) != 0) return 0;
  int64_t size = file.Tell();
  if (size < 0) return 0;
  // 2147483647 bytes still fit; one byte more gives -1.
  if (size > INT32_MAX) return -1;
  return static_cast<int32_t>(size);
}

int32_t GetPathKind(const char* path) { return static_cast<int32_t>(platform::GetPathKind(path)); }
bool IsFile(const char* path) { return GetPathKind(path) == 1; }
bool IsDirectory(const char* path) { return GetPathKind(path) == 2; }
