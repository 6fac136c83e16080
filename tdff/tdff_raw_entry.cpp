#include <cstring>
#include <new>

#include "tdff/tdff_entry.h"

TdffRawEntry::TdffRawEntry(const TdffRawEntry& other)
    : tag_(other.tag_), type_(other.type_), count_(other.count_), byte_size_(other.byte_size_) {
  if (other.data_) {
    data_.reset(new uint8_t[byte_size_]);
    std::memcpy(data_.get(), other.data_.get(), byte_size_);
  }
}

TdffRawEntry& TdffRawEntry::operator=(const TdffRawEntry& other) {
  if (this != &other) {
    TdffRawEntry copy(other);
    *this = std::move(copy);
  }
  return *this;
}

TdffRawEntry::~TdffRawEntry() = default;

int TdffRawEntry::Init(int32_t tag, int32_t type, uint32_t count) {
  uint64_t size = static_cast<uint64_t>(TdffElementSize(type)) * count;
  if (size > UINT32_MAX) return TDFF_ERR_ALLOC_MEM;
  std::unique_ptr<uint8_t[]> block;
  if (size > 0) {
    block.reset(new (std::nothrow) uint8_t[size]);
    if (!block) return TDFF_ERR_ALLOC_MEM;
  }
  data_ = std::move(block);
  tag_ = tag;
  type_ = type;
  count_ = count;
  byte_size_ = static_cast<uint32_t>(size);
  return TDFF_OK;
}

int TdffRawEntry::CopyData(void* destination, uint32_t count) const {
  if (count == 0) return TDFF_OK;
  if (!destination || count < count_) return TDFF_ERR_INSUFFICENT_BUFFER;
  if (byte_size_ > 0) std::memcpy(destination, data_.get(), byte_size_);
  return TDFF_OK;
}
