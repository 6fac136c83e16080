// An owned byte block {data, 32-bit length}: how the colour-table object, the
// packer and the unpacker hand bytes to each other.
#pragma once

#include <cstdint>

class CByteBuffer {
 public:
  CByteBuffer() = default;
  ~CByteBuffer() { Free(); }
  CByteBuffer(const CByteBuffer&) = delete;
  CByteBuffer& operator=(const CByteBuffer&) = delete;

  // A new block of length bytes in place of the old one. Length 0 is refused
  // and leaves the buffer alone; when memory runs out the buffer is empty.
  bool Allocate(uint32_t length);
  // Allocate followed by a copy of length bytes from data.
  bool Assign(const uint8_t* data, uint32_t length);
  void Free();

  uint8_t* Data() { return data_; }
  const uint8_t* Data() const { return data_; }
  uint32_t Length() const { return length_; }
  bool Empty() const { return length_ == 0; }

 private:
  uint8_t* data_ = nullptr;
  uint32_t length_ = 0;
};
