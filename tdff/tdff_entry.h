// Entries: the in-memory form of one directory entry (tag, type code, count,
// value), one class per type code, and TdffRawEntry, the plain copy in which
// whole groups are handed out of the library.
//
// Storage rule: a value of more than 4 bytes lives in a heap block owned by
// the entry, a smaller one in the entry itself; a group owns its child tree.
// Values are held in host order and texts in clear; byte order and text
// masking exist only in the stored form.
#pragma once

#include <cstdint>
#include <memory>

#include "tdff/tdff_errors.h"
#include "tdff/tdff_tree_body.h"
#include "tdff/tdff_types.h"

class TdffEntry {
 public:
  virtual ~TdffEntry();
  TdffEntry(const TdffEntry&) = delete;
  TdffEntry& operator=(const TdffEntry&) = delete;

  // The element count; for a group the stored size of its child directory,
  // computed afresh.
  virtual uint32_t GetCount();
  // Copies the whole value out; `buffer_count` is in elements of the type
  // (bytes for the byte family and for groups). Never copies part of it.
  virtual int GetData(void* buffer, uint32_t buffer_count) = 0;
  // Replaces the value; on failure the old value stays.
  virtual int SetData(const void* data, uint32_t count) = 0;

  int32_t GetTag() const { return tag_; }
  int32_t GetType() const { return type_; }
  uint32_t ElementSize() const { return element_size_; }
  bool IsGroup() const { return type_ == TDFF_TYPE_GROUP; }
  bool IsHeapFor(uint32_t count) const {
    return static_cast<uint64_t>(count) * element_size_ > 4;
  }
  bool IsHeap() const { return IsHeapFor(count_); }
  // Frees a heap block and clears the stored pointer. 0.
  int FreeValue();
  // The child tree (group), the heap block, or the address of an inline value.
  int GetChild(void** out);
  // Takes charge of a block from `new uint8_t[]` (a heap leaf) or of the
  // child tree (a group).
  int AdoptData(void* pointer);
  int GetSizeAndCount(uint32_t* element_size, uint32_t* count);

 protected:
  TdffEntry(int32_t tag, int32_t type);
  // The value's bytes, inline or on the heap.
  const uint8_t* ValueBytes() const;
  // Stores `count` elements from `data` under the storage rule.
  int StoreElements(const void* data, uint32_t count);
  // Copies the value out under the byte family's or the item family's rules.
  int CopyBytesOut(void* buffer, uint32_t buffer_count) const;
  int CopyItemsOut(void* buffer, uint32_t buffer_count) const;

  int32_t tag_;
  int32_t type_;
  uint32_t count_ = 0;
  union {
    uint8_t bytes[4];
    void* pointer;
  } storage_;
  uint32_t element_size_;
};

// Codes 1 and 2: raw bytes.
class TdffByteEntry : public TdffEntry {
 public:
  explicit TdffByteEntry(int32_t tag) : TdffByteEntry(tag, TDFF_TYPE_8BIT_A) {}
  int GetData(void* buffer, uint32_t buffer_count) override;
  int SetData(const void* data, uint32_t count) override;

 protected:
  TdffByteEntry(int32_t tag, int32_t type) : TdffEntry(tag, type) {}
};

class TdffByteBEntry : public TdffByteEntry {
 public:
  explicit TdffByteBEntry(int32_t tag) : TdffByteEntry(tag, TDFF_TYPE_8BIT_B) {}

 protected:
  TdffByteBEntry(int32_t tag, int32_t type) : TdffByteEntry(tag, type) {}
};

// Code 51: a NUL-terminated text. Set with count 0, its count is the text's
// length up to the NUL plus 1.
class TdffTextEntry : public TdffByteBEntry {
 public:
  explicit TdffTextEntry(int32_t tag) : TdffByteBEntry(tag, TDFF_TYPE_TEXT) {}
  int SetData(const void* data, uint32_t count) override;
};

// Code 99: bytes of no stated type.
class TdffUndefinedEntry : public TdffByteEntry {
 public:
  explicit TdffUndefinedEntry(int32_t tag) : TdffByteEntry(tag, TDFF_TYPE_UNDEFINED) {}
};

// The numeric families: items of 2, 4, 8 or 12 bytes in host order.
class TdffItemEntry : public TdffEntry {
 public:
  int GetData(void* buffer, uint32_t buffer_count) override;
  int SetData(const void* data, uint32_t count) override;

 protected:
  TdffItemEntry(int32_t tag, int32_t type) : TdffEntry(tag, type) {}
};

class TdffShortEntry : public TdffItemEntry {
 public:
  explicit TdffShortEntry(int32_t tag) : TdffItemEntry(tag, TDFF_TYPE_16BIT_A) {}

 protected:
  TdffShortEntry(int32_t tag, int32_t type) : TdffItemEntry(tag, type) {}
};
class TdffShortBEntry : public TdffShortEntry {
 public:
  explicit TdffShortBEntry(int32_t tag) : TdffShortEntry(tag, TDFF_TYPE_16BIT_B) {}
};

class TdffLongEntry : public TdffItemEntry {
 public:
  explicit TdffLongEntry(int32_t tag) : TdffItemEntry(tag, TDFF_TYPE_32BIT_A) {}

 protected:
  TdffLongEntry(int32_t tag, int32_t type) : TdffItemEntry(tag, type) {}
};
class TdffLongBEntry : public TdffLongEntry {
 public:
  explicit TdffLongBEntry(int32_t tag) : TdffLongEntry(tag, TDFF_TYPE_32BIT_B) {}
};

// Codes 25 and 26: 8-byte items, moved as pairs of 32-bit words.
class TdffQuadEntry : public TdffItemEntry {
 public:
  explicit TdffQuadEntry(int32_t tag) : TdffItemEntry(tag, TDFF_TYPE_64BIT_A) {}

 protected:
  TdffQuadEntry(int32_t tag, int32_t type) : TdffItemEntry(tag, type) {}
};
class TdffQuadBEntry : public TdffQuadEntry {
 public:
  explicit TdffQuadBEntry(int32_t tag) : TdffQuadEntry(tag, TDFF_TYPE_64BIT_B) {}
};

// Code 61: records of six 16-bit items (a stored value holds at most one).
class TdffRecordEntry : public TdffItemEntry {
 public:
  explicit TdffRecordEntry(int32_t tag) : TdffItemEntry(tag, TDFF_TYPE_RECORD) {}
};

// Code 71: a nested directory. Its value, read or set, is the child tree in
// serialised form: a little-endian directory starting at the first byte.
class TdffGroupEntry : public TdffEntry {
 public:
  explicit TdffGroupEntry(int32_t tag);
  ~TdffGroupEntry() override;
  uint32_t GetCount() override;
  int GetData(void* buffer, uint32_t buffer_count) override;
  // Loads the bytes into the existing child: tags present get their values
  // replaced, new tags are appended.
  int SetData(const void* data, uint32_t count) override;
  TdffTreeBody* Child() { return &child_; }
  const TdffTreeBody* Child() const { return &child_; }

 private:
  TdffTreeBody child_;
};

// A new entry of the class for the type code; null for a code without a
// class or when memory is short. The caller owns it.
TdffEntry* CreateTdffEntry(int32_t tag, int32_t type);

// A plain copy of one entry: tag, type, count and the value's bytes (host
// order, texts in clear). Copying duplicates the bytes.
class TdffRawEntry {
 public:
  TdffRawEntry() = default;
  TdffRawEntry(const TdffRawEntry& other);
  TdffRawEntry& operator=(const TdffRawEntry& other);
  TdffRawEntry(TdffRawEntry&&) noexcept = default;
  TdffRawEntry& operator=(TdffRawEntry&&) noexcept = default;
  virtual ~TdffRawEntry();

  // Sets the fields and a block of element size x count bytes (none when 0).
  // On failure (TDFF_ERR_ALLOC_MEM) the entry is unchanged.
  int Init(int32_t tag, int32_t type, uint32_t count);
  // Copies the whole value; `count` is in elements and must cover the entry.
  int CopyData(void* destination, uint32_t count) const;

  int32_t GetTag() const { return tag_; }
  int32_t GetType() const { return type_; }
  uint32_t GetCount() const { return count_; }
  uint32_t GetByteSize() const { return byte_size_; }
  uint8_t* GetData() { return data_.get(); }
  const uint8_t* GetData() const { return data_.get(); }

 private:
  int32_t tag_ = 0;
  int32_t type_ = TDFF_TYPE_UNDEFINED;
  uint32_t count_ = 0;
  uint32_t byte_size_ = 0;
  std::unique_ptr<uint8_t[]> data_;
};
