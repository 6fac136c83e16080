// The block every part of a colour-table file is held in: a byte buffer with
// a declared list of contiguous fields. A field is a run of equal-sized
// elements whose count is fixed or computed from earlier fields of the same
// block (a LUT's size from its axis and channel counts), so a block learns
// its own length as it reads itself.
//
// The operations return 1 (true) or 0 (false) and never raise. Counts are
// computed in 64 bits and a block never grows beyond kMaxLength, so sizes
// read from a file cannot wrap.
#pragma once

#include <cstdint>
#include <memory>

class CTagData;

// The count of a computed field, from earlier fields of the block; the
// argument is not used by the system's layouts.
using CountFunction = uint64_t (*)(const CTagData* block, int32_t argument);
// Called after a field has been read or laid out.
using FieldHook = void (*)(CTagData* block);

struct FieldDescriptor {
  uint32_t offset;
  uint32_t element_size;
  uint32_t count;
  CountFunction count_function;  // set: the count is the function's alone
  FieldHook hook;
};

class CTagData {
 public:
  static constexpr uint32_t kMaxLength = 0x7FFFFFFF;

  CTagData() = default;
  virtual ~CTagData();
  CTagData(const CTagData&) = delete;
  // Clear, then CopyFrom.
  CTagData& operator=(const CTagData& other);

  // Frees data and descriptors; the byte-order flag stays.
  void Clear();
  // The shorter block is less; at equal length the first differing byte
  // (unsigned) decides.
  int32_t Compare(const CTagData& other) const;
  uint32_t GetLength() const { return length_; }
  // Sets the length, growing the buffer (zero-filled) when needed; bytes
  // within the capacity keep what they held.
  bool Resize(uint32_t n);
  bool ShrinkToFit();
  void ZeroFill();
  // data + stride x index + base, null without a buffer or beyond the
  // capacity (the end itself is allowed).
  uint8_t* ElementPointer(uint32_t stride, uint32_t index, uint32_t base);
  uint8_t* PointerAt(uint32_t position);
  const uint8_t* PointerAt(uint32_t position) const;

  // Reads the block from source without reading past source + available.
  // size above 0 takes exactly size bytes whatever the layout says; size 0
  // reads field by field, each computed count from the fields before it.
  bool Parse(const uint8_t* source, uint32_t size, uint32_t available);
  // Copies the block's length bytes to destination (byte-reversed where the
  // flag asks for it; the block itself is unchanged).
  bool Write(uint8_t* destination) const;

  int32_t NumFields() const { return field_count_; }
  // 0 for an index not below the field count.
  uint32_t FieldElementSize(int32_t i) const;
  uint32_t FieldCount(int32_t i) const;
  uint32_t FieldOffset(int32_t i) const;
  // offset + count x size; a negative i counts from the end (-1: the last
  // field, so FieldEnd(-1) is the layout's total). 0 out of range.
  uint64_t FieldEnd(int32_t i) const;

  bool Relayout(int32_t first);
  // Sets descriptor i (below the field count) but not its offset.
  bool DeclareField(int32_t i, uint32_t element_size, uint32_t count, CountFunction count_function,
                    FieldHook hook);
  // Recomputes computed field i and moves the fields behind it intact.
  bool UpdateFieldCount(int32_t i, int32_t argument);
  bool SetFieldCount(int32_t n);
  bool UpdateOffsets(int32_t first);
  bool ResetCounts(int32_t first);
  bool SwapToFile(uint8_t* destination, int32_t first) const;
  bool CopyFrom(const CTagData& other);

  int32_t ByteOrderFlag() const { return byte_order_flag_; }
  void SetByteOrderFlag(int32_t flag) { byte_order_flag_ = flag; }

  // Checked access for the typed accessors: element index of field i, only
  // when the whole element lies within the block's length. Get gives 0 for
  // a missing element; Set fails for one and for a value the element cannot
  // hold.
  uint32_t Get(int32_t i, uint32_t index) const;
  bool Set(int32_t i, uint32_t index, uint32_t value);
  // The first byte of field i when all of it lies within the length (a field
  // of no elements included), else null.
  uint8_t* FieldData(int32_t i);
  const uint8_t* FieldData(int32_t i) const;

 private:
  bool SetCount(int32_t i, uint64_t count);
  void SwapElements(uint8_t* base, int32_t i, uint32_t limit) const;

  uint32_t capacity_ = 0;
  uint32_t length_ = 0;
  std::unique_ptr<uint8_t[]> data_;
  int32_t descriptor_capacity_ = 0;
  int32_t field_count_ = 0;
  std::unique_ptr<FieldDescriptor[]> descriptors_;
  int32_t byte_order_flag_ = 0;
};
