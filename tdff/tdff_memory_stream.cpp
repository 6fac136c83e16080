#include <cstring>
#include <new>

#include "tdff/tdff_stream.h"

TdffMemoryStream::~TdffMemoryStream() = default;

int TdffMemoryStream::Attach(void* block, uint32_t size) {
  Close();
  if (!block || size == 0) return TDFF_ERR_PARAM;
  block_ = static_cast<uint8_t*>(block);
  size_ = size;
  return TDFF_OK;
}

void TdffMemoryStream::Close() {
  block_ = nullptr;
  size_ = 0;
  position_ = 0;
}

// Bounds are compared as `length > size - position` so that no sum can wrap.
int TdffMemoryStream::Read(void* buffer, uint32_t length) {
  if (length > size_ - position_) return TDFF_ERR_MEMORY_ACCESS;
  if (length == 0) return TDFF_OK;
  if (!buffer) return TDFF_ERR_PARAM;
  std::memcpy(buffer, block_ + position_, length);
  position_ += length;
  return TDFF_OK;
}

int TdffMemoryStream::Write(const void* data, uint32_t length) {
  if (length > size_ - position_) return TDFF_ERR_MEMORY_ACCESS;
  if (length == 0) return TDFF_OK;
  if (!data) return TDFF_ERR_PARAM;
  std::memcpy(block_ + position_, data, length);
  position_ += length;
  return TDFF_OK;
}

int TdffMemoryStream::Seek(uint64_t offset) {
  if (offset > size_) return TDFF_ERR_MEMORY_ACCESS;
  position_ = static_cast<uint32_t>(offset);
  return TDFF_OK;
}

int TdffMemoryStream::CheckReadable(uint64_t length) const {
  return length <= static_cast<uint64_t>(size_ - position_) ? TDFF_OK : TDFF_ERR_MEMORY_ACCESS;
}

TdffMemoryStream* CreateTdffMemoryStream(void* block, uint32_t size, uint8_t open_code,
                                         uint16_t byte_order) {
  if (!block) return nullptr;
  auto* stream = new (std::nothrow) TdffMemoryStream();
  if (!stream) return nullptr;
  if (stream->Attach(block, size) == TDFF_OK) stream->SetByteOrder(byte_order);
  stream->SetOpenCode(open_code);
  return stream;
}
