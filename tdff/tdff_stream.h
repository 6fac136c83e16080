// Positioned byte streams over a file or a caller's memory block, with the
// typed reads and writes that apply a document's byte order, split 64-bit
// items into words, move records and mask texts. Every byte of a TDFF
// document passes through one of these.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tdff/tdff_errors.h"
#include "tdff/tdff_types.h"

class CFile;

class TdffStream {
 public:
  virtual ~TdffStream();
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // Raw transfers move exactly `length` bytes or fail; they return 0 or a
  // TDFF code and never move part of a request silently.
  virtual int Read(void* buffer, uint32_t length) = 0;
  virtual int Write(const void* data, uint32_t length) = 0;
  virtual int Seek(uint64_t offset) = 0;  // from the start
  virtual int64_t Tell() const = 0;       // -1 when not open
  // 0 when `length` more bytes can be read from the current position; else
  // the code a read past the end gives. Readers ask this before they size a
  // block or a list after a count taken from the data.
  virtual int CheckReadable(uint64_t length) const = 0;
  // Bytes in the source: the memory block, or the length of a file opened
  // for reading; UINT64_MAX for a file opened for writing.
  virtual uint64_t Size() const = 0;

  void SetByteOrder(uint16_t value) { byte_order_ = value; }
  uint16_t ByteOrder() const { return byte_order_; }
  bool IsBigEndian() const { return byte_order_ == kTdffBigEndian; }

  // Typed transfers; counts are in items. A missing buffer is TDFF_ERR_PARAM.
  int ReadBytes(void* buffer, uint32_t length);
  int WriteBytes(const void* data, uint32_t length);
  int ReadU16(void* buffer, uint32_t count);
  int WriteU16(const void* data, uint32_t count);
  int ReadU32(void* buffer, uint32_t count);
  int WriteU32(const void* data, uint32_t count);
  int Read64(void* buffer, uint32_t count);   // each item as two 32-bit words
  int Write64(const void* data, uint32_t count);
  int ReadRecord(void* buffer, uint32_t count);  // count must be 1: six 16-bit items
  int WriteRecord(const void* data, uint32_t count);
  int ReadText(void* buffer, uint32_t count);  // unmasks all bytes but the last
  int WriteText(const void* data, uint32_t count);  // masks; the last byte is written 0
  // The words of a directory entry: one 32-bit word for each pointer given,
  // in the order tag, type, count, value (a missing pointer skips nothing).
  int ReadEntryHead(int32_t* tag, int32_t* type, uint32_t* count, uint32_t* value);
  // Tag, type and count, then the value word when it is given.
  int WriteEntryHead(int32_t tag, int32_t type, uint32_t count, const uint32_t* value);
  // A whole value of a type code, `count` elements; count 0 moves nothing.
  int ReadValue(void* buffer, int32_t type, uint32_t count);
  int WriteValue(const void* data, int32_t type, uint32_t count);

  // One 32-bit word through the byte order (the common case of ReadU32).
  int ReadWord(uint32_t* value) { return ReadU32(value, 1); }
  int WriteWord(uint32_t value) { return WriteU32(&value, 1); }

 protected:
  TdffStream() = default;

 private:
  // Values are kept in host (little-endian) order; only big-endian data is
  // reordered on its way through.
  uint16_t byte_order_ = 0;
};

// A stream over a file, through CFile. A stream opened for reading only
// knows the file's length and refuses reads and seeks beyond it.
class TdffFileStream : public TdffStream {
 public:
  TdffFileStream();
  ~TdffFileStream() override;
  int Open(const char* path, int32_t open_code);
  void Close() override;
  bool IsOpen() const override;
  int Read(void* buffer, uint32_t length) override;
  int Write(const void* data, uint32_t length) override;
  int Seek(uint64_t offset) override;
  int64_t Tell() const override;
  int CheckReadable(uint64_t length) const override;
  uint64_t Size() const override { return bounded_ ? size_ : UINT64_MAX; }
  // Hands buffered bytes to the file; a failure there is a failed write.
  int Flush();

 private:
  std::unique_ptr<CFile> file_;
  std::string path_;      // CFile keeps a pointer to it
  bool bounded_ = false;  // opened for reading only: size_ is the file's length
  uint64_t size_ = 0;
};

// A stream over a caller's memory block (not owned). Every access must lie
// within the block; the open code is kept for the record only.
class TdffMemoryStream : public TdffStream {
 public:
  TdffMemoryStream() = default;
  ~TdffMemoryStream() override;
  int Attach(void* block, uint32_t size);
  void Close() override;
  bool IsOpen() const override { return block_ != nullptr; }
  int Read(void* buffer, uint32_t length) override;
  int Write(const void* data, uint32_t length) override;
  int Seek(uint64_t offset) override;
  int64_t Tell() const override { return position_; }
  int CheckReadable(uint64_t length) const override;
  uint64_t Size() const override { return size_; }
  void SetOpenCode(uint8_t code) { open_code_ = code; }
  uint8_t OpenCode() const { return open_code_; }

 private:
  uint8_t open_code_ = 0;
  uint8_t* block_ = nullptr;
  uint32_t size_ = 0;
  uint32_t position_ = 0;
};

// New streams the caller deletes; null only without a path/block or memory.
// A file that cannot be opened still gives a stream (not open, byte order 0)
// whose first transfer answers TDFF_ERR_FILE_OPEN.
TdffFileStream* CreateTdffFileStream(const char* path, int32_t open_code, uint16_t byte_order);
// A memory stream of size 0 is returned unattached: every access fails.
// Streams for reading are made over const images; they are never written.
TdffMemoryStream* CreateTdffMemoryStream(void* block, uint32_t size, uint8_t open_code,
                                         uint16_t byte_order);
