// A file object with numeric open modes, and file-system tests.
#pragma once

#include <cstdint>
#include <cstdio>

// Open modes by number; 0 and codes above 15 open nothing.
enum : int32_t {
  kFileModeRead = 1,          // "r"
  kFileModeReadBinary = 6,    // "rb"
  kFileModeWriteBinary = 7,   // "wb"
  kFileModeUpdateBinary = 8,  // "rb+"
  kFileModeAppendBinary = 10, // "ab+"
  kFileModeAppendText = 15,   // "at+"
};

class CFile {
 public:
  CFile() = default;
  ~CFile() { Close(); }
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // Keeps the path (owned by the caller, who keeps it alive) and the mode.
  void Init(const char* path, int32_t mode);
  // 1 when the stream is open afterwards; 0 for a null path or unknown mode.
  int32_t Open();
  void Close();
  bool IsOpen() const { return stream_ != nullptr; }
  // Count of bytes moved as the C library reports it; 0 when the pointer is
  // null, no stream is open, or the mode does not allow it.
  int32_t Read(void* buffer, int32_t length);
  int32_t Write(const void* data, int32_t length);
  int32_t PutString(const char* text);
  int32_t Seek(int64_t offset, int32_t origin);  // 0, or -1
  int64_t Tell();                                // -1 when no stream is open
  FILE* Stream() { return stream_; }

  static const char* ModeText(int32_t mode);  // null for an unknown code

 private:
  FILE* stream_ = nullptr;
  int32_t mode_ = 0;
  const char* path_ = nullptr;
};

// Size of a file in bytes (opened "rb", positioned at its end); 0 when it
// cannot be opened, -1 for a file of 2 GiB or more, which is not supported.
int32_t GetFileSize(const char* path);
// 2 for a directory, 1 for a regular file, 0 otherwise.
int32_t GetPathKind(const char* path);
bool IsFile(const char* path);
bool IsDirectory(const char* path);
