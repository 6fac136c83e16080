#include "tone/ctab/tag_data.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

void ReverseBytes(uint8_t* p, uint32_t size) { std::reverse(p, p + size); }

bool IsSwapped(uint32_t element_size) { return element_size == 2 || element_size == 4 || element_size == 8; }

}  // namespace

CTagData::~CTagData() = default;

CTagData& CTagData::operator=(const CTagData& other) {
  if (this != &other) {
    Clear();
    CopyFrom(other);
  }
  return *this;
}

void CTagData::Clear() {
  data_.reset();
  descriptors_.reset();
  capacity_ = 0;
  length_ = 0;
  descriptor_capacity_ = 0;
  field_count_ = 0;
}

int32_t CTagData::Compare(const CTagData& other) const {
  if (length_ != other.length_) return length_ < other.length_ ? -1 : 1;
  if (length_ == 0) return 0;
  const int r = std::memcmp(data_.get(), other.data_.get(), length_);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

bool CTagData::Resize(uint32_t n) {
  if (n > kMaxLength) return false;
  if (n > capacity_) {
    std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[n]());
    if (!grown) return false;
    if (length_ > 0) std::memcpy(grown.get(), data_.get(), length_);
    data_ = std::move(grown);
    capacity_ = n;
  }
  length_ = n;
  return true;
}

bool CTagData::ShrinkToFit() {
  if (length_ >= capacity_) return true;
  if (length_ == 0) {
    data_.reset();
    capacity_ = 0;
    return true;
  }
  std::unique_ptr<uint8_t[]> shrunk(new (std::nothrow) uint8_t[length_]);
  if (!shrunk) return false;
  std::memcpy(shrunk.get(), data_.get(), length_);
  data_ = std::move(shrunk);
  capacity_ = length_;
  return true;
}

void CTagData::ZeroFill() {
  if (data_) std::memset(data_.get(), 0, capacity_);
}

uint8_t* CTagData::ElementPointer(uint32_t stride, uint32_t index, uint32_t base) {
  const uint64_t position = static_cast<uint64_t>(stride) * index + base;
  if (!data_ || position > capacity_) return nullptr;
  return data_.get() + position;
}

uint8_t* CTagData::PointerAt(uint32_t position) {
  if (!data_ || position > capacity_) return nullptr;
  return data_.get() + position;
}

const uint8_t* CTagData::PointerAt(uint32_t position) const {
  if (!data_ || position > capacity_) return nullptr;
  return data_.get() + position;
}

bool CTagData::Parse(const uint8_t* source, uint32_t size, uint32_t available) {
  if (source == nullptr) return false;
  if (size > 0) {
    if (size > available || !Resize(size)) return false;
    std::memcpy(data_.get(), source, size);
    return Relayout(0) && Resize(size);
  }
  if (!ResetCounts(0)) return false;
  for (int32_t i = 0; i < field_count_; ++i) {
    FieldDescriptor& field = descriptors_[i];
    if (field.count_function != nullptr) {
      const uint64_t count = field.count_function(this, 0);
      // A count the remaining data cannot hold is refused before anything
      // is allocated for it.
      const uint64_t room = available > field.offset ? available - field.offset : 0;
      if (field.element_size != 0 && count > room / field.element_size) return false;
      if (!SetCount(i, count) || !UpdateOffsets(i)) return false;
    }
    const uint64_t end = FieldEnd(i);
    if (end > available || end > length_) return false;
    const uint32_t bytes = static_cast<uint32_t>(end) - field.offset;
    if (bytes > 0) std::memcpy(data_.get() + field.offset, source + field.offset, bytes);
    if (byte_order_flag_ != 0) SwapElements(data_.get(), i, length_);
    if (field.hook != nullptr) field.hook(this);
  }
  return true;
}

bool CTagData::Write(uint8_t* destination) const {
  if (destination == nullptr) return false;
  if (length_ > 0) std::memcpy(destination, data_.get(), length_);
  return SwapToFile(destination, 0);
}

uint32_t CTagData::FieldElementSize(int32_t i) const {
  return i >= 0 && i < field_count_ ? descriptors_[i].element_size : 0;
}

uint32_t CTagData::FieldCount(int32_t i) const { return i >= 0 && i < field_count_ ? descriptors_[i].count : 0; }

uint32_t CTagData::FieldOffset(int32_t i) const { return i >= 0 && i < field_count_ ? descriptors_[i].offset : 0; }

uint64_t CTagData::FieldEnd(int32_t i) const {
  if (i < 0) i += field_count_;
  if (i < 0 || i >= field_count_) return 0;
  const FieldDescriptor& field = descriptors_[i];
  return field.offset + static_cast<uint64_t>(field.count) * field.element_size;
}

bool CTagData::Relayout(int32_t first) {
  for (int32_t j = std::max(first, 0); j < field_count_; ++j) {
    FieldDescriptor& field = descriptors_[j];
    if (field.count_function != nullptr) {
      if (!SetCount(j, field.count_function(this, j)) || !UpdateOffsets(j)) return false;
    }
    if (byte_order_flag_ != 0) SwapElements(data_.get(), j, capacity_);
    if (field.hook != nullptr) field.hook(this);
  }
  return true;
}

bool CTagData::DeclareField(int32_t i, uint32_t element_size, uint32_t count, CountFunction count_function,
                            FieldHook hook) {
  if (!descriptors_ || i < 0 || i >= field_count_) return false;
  FieldDescriptor& field = descriptors_[i];
  field.element_size = element_size;
  field.count = count;
  field.count_function = count_function;
  field.hook = hook;
  return true;
}

bool CTagData::UpdateFieldCount(int32_t i, int32_t argument) {
  if (i < 0 || i >= field_count_) return false;
  FieldDescriptor& field = descriptors_[i];
  if (field.count_function == nullptr) return true;
  const uint64_t old_end = FieldEnd(i);
  const uint32_t old_count = field.count;
  if (!SetCount(i, field.count_function(this, argument))) return false;
  const uint64_t new_end = FieldEnd(i);
  if (new_end == old_end) return true;
  if (!UpdateOffsets(i)) {
    // The old layout fits the buffer it already had.
    field.count = old_count;
    UpdateOffsets(i);
    return false;
  }
  const uint64_t tail = capacity_ - std::max(old_end, new_end);
  if (tail > 0) std::memmove(data_.get() + new_end, data_.get() + old_end, static_cast<size_t>(tail));
  // Added elements start as zeros, so a layout built up step by step never
  // depends on stale bytes.
  if (new_end > old_end) std::memset(data_.get() + old_end, 0, static_cast<size_t>(new_end - old_end));
  return true;
}

bool CTagData::SetFieldCount(int32_t n) {
  if (n < 0) return false;
  if (n > descriptor_capacity_) {
    std::unique_ptr<FieldDescriptor[]> grown(new (std::nothrow) FieldDescriptor[n]());
    if (!grown) {
      field_count_ = 0;
      descriptor_capacity_ = 0;
      descriptors_.reset();
      return false;
    }
    for (int32_t i = 0; i < field_count_; ++i) grown[i] = descriptors_[i];
    descriptors_ = std::move(grown);
    descriptor_capacity_ = n;
  }
  field_count_ = n;
  return true;
}

bool CTagData::UpdateOffsets(int32_t first) {
  if (field_count_ <= 0) return true;
  first = std::max(first, 0);
  // The whole layout is checked before any descriptor changes.
  uint64_t end = first == 0 ? 0 : FieldEnd(first - 1);
  for (int32_t j = first; j < field_count_; ++j) {
    end += static_cast<uint64_t>(descriptors_[j].count) * descriptors_[j].element_size;
    if (end > kMaxLength) return false;
  }
  uint32_t offset = first == 0 ? 0 : static_cast<uint32_t>(FieldEnd(first - 1));
  for (int32_t j = first; j < field_count_; ++j) {
    descriptors_[j].offset = offset;
    offset += descriptors_[j].count * descriptors_[j].element_size;
  }
  return Resize(static_cast<uint32_t>(end));
}

bool CTagData::ResetCounts(int32_t first) {
  for (int32_t j = std::max(first, 0); j < field_count_; ++j) {
    if (descriptors_[j].count_function != nullptr) descriptors_[j].count = 0;
  }
  return UpdateOffsets(0);
}

bool CTagData::SwapToFile(uint8_t* destination, int32_t first) const {
  if (destination == nullptr) return false;
  if (byte_order_flag_ != 0) {
    for (int32_t j = std::max(first, 0); j < field_count_; ++j) SwapElements(destination, j, length_);
  }
  return true;
}

bool CTagData::CopyFrom(const CTagData& other) {
  if (this == &other) return true;
  const bool copied = [&] {
    if (other.capacity_ > 0) {
      if (!Resize(other.capacity_)) return false;
      std::memcpy(data_.get(), other.data_.get(), other.capacity_);
    }
    length_ = other.length_;
    if (!SetFieldCount(other.descriptor_capacity_)) return false;
    for (int32_t i = 0; i < other.descriptor_capacity_; ++i) descriptors_[i] = other.descriptors_[i];
    field_count_ = other.field_count_;
    byte_order_flag_ = other.byte_order_flag_;
    return true;
  }();
  if (!copied) Clear();
  return copied;
}

uint32_t CTagData::Get(int32_t i, uint32_t index) const {
  if (i < 0 || i >= field_count_) return 0;
  const FieldDescriptor& field = descriptors_[i];
  if (index >= field.count || field.element_size == 0 || field.element_size > 4) return 0;
  const uint64_t at = field.offset + static_cast<uint64_t>(index) * field.element_size;
  if (at + field.element_size > length_) return 0;
  uint32_t value = 0;
  for (uint32_t b = 0; b < field.element_size; ++b) value |= static_cast<uint32_t>(data_[at + b]) << (8 * b);
  return value;
}

bool CTagData::Set(int32_t i, uint32_t index, uint32_t value) {
  if (i < 0 || i >= field_count_) return false;
  const FieldDescriptor& field = descriptors_[i];
  if (index >= field.count || field.element_size == 0 || field.element_size > 4) return false;
  if (field.element_size < 4 && (value >> (8 * field.element_size)) != 0) return false;
  const uint64_t at = field.offset + static_cast<uint64_t>(index) * field.element_size;
  if (at + field.element_size > length_) return false;
  for (uint32_t b = 0; b < field.element_size; ++b) data_[at + b] = static_cast<uint8_t>(value >> (8 * b));
  return true;
}

uint8_t* CTagData::FieldData(int32_t i) {
  return const_cast<uint8_t*>(static_cast<const CTagData*>(this)->FieldData(i));
}

const uint8_t* CTagData::FieldData(int32_t i) const {
  if (i < 0 || i >= field_count_ || !data_ || FieldEnd(i) > length_) return nullptr;
  return data_.get() + descriptors_[i].offset;
}

bool CTagData::SetCount(int32_t i, uint64_t count) {
  if (count > UINT32_MAX) return false;
  descriptors_[i].count = static_cast<uint32_t>(count);
  return true;
}

void CTagData::SwapElements(uint8_t* base, int32_t i, uint32_t limit) const {
  const FieldDescriptor& field = descriptors_[i];
  if (base == nullptr || !IsSwapped(field.element_size)) return;
  for (uint32_t k = 0; k < field.count; ++k) {
    const uint64_t at = field.offset + static_cast<uint64_t>(k) * field.element_size;
    if (at + field.element_size > limit) return;
    ReverseBytes(base + at, field.element_size);
  }
}
