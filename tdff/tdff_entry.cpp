#include "tdff/tdff_entry.h"

#include <cstring>
#include <new>

#include "common/strings.h"
#include "tdff/tdff_guard.h"
#include "tdff/tdff_stream.h"

namespace {

// Texts set without a count are measured up to their NUL within this bound.
constexpr int32_t kTextSearchLimit = 2147483646;

}  // namespace

TdffEntry::TdffEntry(int32_t tag, int32_t type)
    : tag_(tag), type_(type), element_size_(TdffElementSize(type)) {
  storage_.pointer = nullptr;
}

TdffEntry::~TdffEntry() { FreeValue(); }

uint32_t TdffEntry::GetCount() { return count_; }

int TdffEntry::FreeValue() {
  if (!IsGroup() && IsHeap()) delete[] static_cast<uint8_t*>(storage_.pointer);
  storage_.pointer = nullptr;
  return TDFF_OK;
}

int TdffEntry::GetChild(void** out) {
  if (!out) return TDFF_ERR_PARAM;
  *out = (IsGroup() || IsHeap()) ? storage_.pointer : static_cast<void*>(storage_.bytes);
  return TDFF_OK;
}

int TdffEntry::AdoptData(void* pointer) {
  if (!pointer) return TDFF_ERR_PARAM;
  if (!IsGroup()) {
    if (!IsHeap()) return TDFF_ERR_NOTSUPPORT;
    delete[] static_cast<uint8_t*>(storage_.pointer);
  }
  storage_.pointer = pointer;
  return TDFF_OK;
}

int TdffEntry::GetSizeAndCount(uint32_t* element_size, uint32_t* count) {
  if (!element_size || !count) return TDFF_ERR_PARAM;
  if (IsGroup()) return TDFF_ERR_NOTSUPPORT;
  *element_size = element_size_;
  *count = count_;
  return TDFF_OK;
}

const uint8_t* TdffEntry::ValueBytes() const {
  return IsHeap() ? static_cast<const uint8_t*>(storage_.pointer) : storage_.bytes;
}

int TdffEntry::StoreElements(const void* data, uint32_t count) {
  uint64_t bytes = static_cast<uint64_t>(count) * element_size_;
  if (bytes > UINT32_MAX) return TDFF_ERR_ALLOC_MEM;
  if (bytes > 4) {
    auto* block = new (std::nothrow) uint8_t[bytes];
    if (!block) return TDFF_ERR_ALLOC_MEM;
    std::memcpy(block, data, bytes);
    FreeValue();
    storage_.pointer = block;
  } else {
    FreeValue();
    std::memset(storage_.bytes, 0, sizeof storage_.bytes);
    if (bytes > 0) std::memcpy(storage_.bytes, data, bytes);
  }
  count_ = count;
  return TDFF_OK;
}

int TdffEntry::CopyBytesOut(void* buffer, uint32_t buffer_count) const {
  if (!buffer) {
    if (buffer_count != 0) return TDFF_ERR_PARAM;
    return count_ == 0 ? TDFF_OK : TDFF_ERR_INSUFFICENT_BUFFER;
  }
  if (buffer_count < count_) return TDFF_ERR_INSUFFICENT_BUFFER;
  if (count_ > 0) std::memcpy(buffer, ValueBytes(), count_);
  return TDFF_OK;
}

int TdffEntry::CopyItemsOut(void* buffer, uint32_t buffer_count) const {
  if (!buffer) return buffer_count == 0 ? TDFF_OK : TDFF_ERR_PARAM;
  if (buffer_count < count_) return TDFF_ERR_INSUFFICENT_BUFFER;
  uint64_t bytes = static_cast<uint64_t>(count_) * element_size_;
  if (bytes > 0) std::memcpy(buffer, ValueBytes(), bytes);
  return TDFF_OK;
}

int TdffByteEntry::GetData(void* buffer, uint32_t buffer_count) {
  return CopyBytesOut(buffer, buffer_count);
}

int TdffByteEntry::SetData(const void* data, uint32_t count) {
  if (!data) {
    if (count > 0) return TDFF_ERR_PARAM;
    FreeValue();
    count_ = 0;
    return TDFF_OK;
  }
  return StoreElements(data, count);
}

int TdffTextEntry::SetData(const void* data, uint32_t count) {
  if (!data) return count == 0 ? TDFF_OK : TDFF_ERR_PARAM;
  if (count == 0) {
    int32_t length = 0;
    StrLength(static_cast<const char*>(data), &length, kTextSearchLimit);
    count = static_cast<uint32_t>(length) + 1;
  }
  return StoreElements(data, count);
}

int TdffItemEntry::GetData(void* buffer, uint32_t buffer_count) {
  return CopyItemsOut(buffer, buffer_count);
}

int TdffItemEntry::SetData(const void* data, uint32_t count) {
  if (!data) return count == 0 ? TDFF_OK : TDFF_ERR_PARAM;
  return StoreElements(data, count);
}

TdffGroupEntry::TdffGroupEntry(int32_t tag) : TdffEntry(tag, TDFF_TYPE_GROUP) {
  AdoptData(&child_);
  count_ = 4;
}

// The child is a member: clearing the pointer first keeps the base from
// treating it as a block.
TdffGroupEntry::~TdffGroupEntry() { storage_.pointer = nullptr; }

uint32_t TdffGroupEntry::GetCount() {
  uint32_t size = 0;
  count_ = child_.GetStoredSize(&size) == TDFF_OK ? size : 4;
  return count_;
}

int TdffGroupEntry::GetData(void* buffer, uint32_t buffer_count) {
  if (!buffer) return TDFF_ERR_PARAM;
  uint32_t size = 0;
  int rc = child_.GetStoredSize(&size);
  if (rc != TDFF_OK) return rc;
  if (buffer_count < size) return TDFF_ERR_INSUFFICENT_BUFFER;
  TdffMemoryStream stream;
  if (stream.Attach(buffer, buffer_count) != TDFF_OK) return TDFF_ERR_ALLOC_MEM;
  stream.SetByteOrder(kTdffLittleEndian);
  return child_.Save(&stream);
}

int TdffGroupEntry::SetData(const void* data, uint32_t count) {
  if (!data) return TDFF_ERR_PARAM;
  // A read-only stream: the loader never writes through it.
  TdffMemoryStream stream;
  stream.Attach(const_cast<void*>(data), count);
  stream.SetByteOrder(kTdffLittleEndian);
  return child_.Load(&stream);
}

TdffEntry* CreateTdffEntry(int32_t tag, int32_t type) {
  TdffEntry* entry = nullptr;
  switch (type) {
    case TDFF_TYPE_8BIT_A: entry = new (std::nothrow) TdffByteEntry(tag); break;
    case TDFF_TYPE_8BIT_B: entry = new (std::nothrow) TdffByteBEntry(tag); break;
    case TDFF_TYPE_16BIT_A: entry = new (std::nothrow) TdffShortEntry(tag); break;
    case TDFF_TYPE_16BIT_B: entry = new (std::nothrow) TdffShortBEntry(tag); break;
    case TDFF_TYPE_32BIT_A: entry = new (std::nothrow) TdffLongEntry(tag); break;
    case TDFF_TYPE_32BIT_B: entry = new (std::nothrow) TdffLongBEntry(tag); break;
    case TDFF_TYPE_64BIT_A: entry = new (std::nothrow) TdffQuadEntry(tag); break;
    case TDFF_TYPE_64BIT_B: entry = new (std::nothrow) TdffQuadBEntry(tag); break;
    case TDFF_TYPE_TEXT: entry = new (std::nothrow) TdffTextEntry(tag); break;
    case TDFF_TYPE_RECORD: entry = new (std::nothrow) TdffRecordEntry(tag); break;
    case TDFF_TYPE_UNDEFINED: entry = new (std::nothrow) TdffUndefinedEntry(tag); break;
    case TDFF_TYPE_GROUP: {
      entry = new (std::nothrow) TdffGroupEntry(tag);
      void* child = nullptr;
      if (entry && (entry->GetChild(&child) != TDFF_OK || !child)) {
        delete entry;
        entry = nullptr;
      }
      break;
    }
    default: break;
  }
  return entry;
}
