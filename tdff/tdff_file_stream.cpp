#include <cstdio>
#include <cstring>
#include <new>

#include "common/file.h"
#include "tdff/tdff_stream.h"

namespace {

// Reads and writes go to CFile in pieces that fit its 32-bit length.
constexpr uint32_t kChunk = 1u << 30;

// A mode that only reads an existing file: its length bounds every access.
bool IsReadOnlyMode(int32_t open_code) {
  const char* text = CFile::ModeText(open_code);
  return text && text[0] == 'r' && !std::strchr(text, '+');
}

}  // namespace

TdffFileStream::TdffFileStream() = default;

TdffFileStream::~TdffFileStream() { Close(); }

int TdffFileStream::Open(const char* path, int32_t open_code) {
  if (!path) return TDFF_ERR_PARAM;
  Close();
  try {
    path_ = path;
  } catch (...) {
    return TDFF_ERR_ALLOC_MEM;
  }
  file_.reset(new (std::nothrow) CFile());
  if (!file_) return TDFF_ERR_ALLOC_MEM;
  file_->Init(path_.c_str(), open_code);
  if (!file_->Open()) {
    file_.reset();
    return TDFF_ERR_FILE_OPEN;
  }
  bounded_ = IsReadOnlyMode(open_code);
  if (bounded_) {
    int64_t end = -1;
    if (file_->Seek(0, SEEK_END) == 0) end = file_->Tell();
    if (end < 0 || file_->Seek(0, SEEK_SET) != 0) {
      file_.reset();
      return TDFF_ERR_FILE_OPEN;
    }
    size_ = static_cast<uint64_t>(end);
  }
  return TDFF_OK;
}

void TdffFileStream::Close() {
  file_.reset();
  bounded_ = false;
  size_ = 0;
}

bool TdffFileStream::IsOpen() const { return file_ && file_->IsOpen(); }

// A read that delivers fewer bytes than asked (a truncated file) fails.
int TdffFileStream::Read(void* buffer, uint32_t length) {
  if (!IsOpen()) return TDFF_ERR_FILE_OPEN;
  if (length == 0) return TDFF_OK;
  if (!buffer) return TDFF_ERR_PARAM;
  auto* p = static_cast<uint8_t*>(buffer);
  while (length > 0) {
    uint32_t piece = length < kChunk ? length : kChunk;
    int32_t got = file_->Read(p, static_cast<int32_t>(piece));
    if (got != static_cast<int32_t>(piece)) return TDFF_ERR_FILE_READ;
    p += piece;
    length -= piece;
  }
  return TDFF_OK;
}

int TdffFileStream::Write(const void* data, uint32_t length) {
  if (!IsOpen()) return TDFF_ERR_FILE_OPEN;
  if (length == 0) return TDFF_OK;
  if (!data) return TDFF_ERR_PARAM;
  const auto* p = static_cast<const uint8_t*>(data);
  while (length > 0) {
    uint32_t piece = length < kChunk ? length : kChunk;
    int32_t put = file_->Write(p, static_cast<int32_t>(piece));
    if (put != static_cast<int32_t>(piece)) return TDFF_ERR_FILE_WRITE;
    p += piece;
    length -= piece;
  }
  return TDFF_OK;
}

int TdffFileStream::Seek(uint64_t offset) {
  if (!IsOpen()) return TDFF_ERR_FILE_OPEN;
  if (offset > static_cast<uint64_t>(INT64_MAX) || (bounded_ && offset > size_)) return TDFF_ERR_FILE;
  return file_->Seek(static_cast<int64_t>(offset), SEEK_SET) == 0 ? TDFF_OK : TDFF_ERR_FILE;
}

int TdffFileStream::Flush() {
  if (!IsOpen()) return TDFF_ERR_FILE_OPEN;
  return std::fflush(file_->Stream()) == 0 ? TDFF_OK : TDFF_ERR_FILE_WRITE;
}

int64_t TdffFileStream::Tell() const { return IsOpen() ? file_->Tell() : -1; }

int TdffFileStream::CheckReadable(uint64_t length) const {
  if (!IsOpen()) return TDFF_ERR_FILE_OPEN;
  if (!bounded_) return TDFF_OK;
  int64_t position = file_->Tell();
  if (position < 0) return TDFF_ERR_FILE_READ;
  uint64_t at = static_cast<uint64_t>(position);
  return (at <= size_ && length <= size_ - at) ? TDFF_OK : TDFF_ERR_FILE_READ;
}

TdffFileStream* CreateTdffFileStream(const char* path, int32_t open_code, uint16_t byte_order) {
  if (!path) return nullptr;
  auto* stream = new (std::nothrow) TdffFileStream();
  if (!stream) return nullptr;
  if (stream->Open(path, open_code) == TDFF_OK) stream->SetByteOrder(byte_order);
  return stream;
}
