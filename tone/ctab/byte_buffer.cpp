/*
 * Keeps a malloc block and its length in step, so the length is nonzero only while a block is
 * held; the old block goes before the new one is requested.
 */
#include "tone/ctab/byte_buffer.h"

#include <cstdlib>
#include <cstring>

bool CByteBuffer::Allocate(uint32_t length) {
  if (length == 0) return false;
  Free();
  data_ = static_cast<uint8_t*>(std::malloc(length));
  if (data_ == nullptr) return false;
  length_ = length;
  return true;
}

bool CByteBuffer::Assign(const uint8_t* data, uint32_t length) {
  if (data == nullptr || !Allocate(length)) return false;
  std::memcpy(data_, data, length);
  return true;
}

void CByteBuffer::Free() {
  std::free(data_);
  data_ = nullptr;
  length_ = 0;
}
