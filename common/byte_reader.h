// Checked reading of outside bytes: every parser of a file, resource or
// profile reads through this one cursor, so no size, count or offset from
// the bytes themselves can carry a read past their end.
//
// A ByteReader is a view of (data, size) with a position. Reads move the
// position; the At forms read at an offset from the start and leave it.
// A read, seek or skip that does not fit answers 0 (or null) and sets the
// reader's failure flag, which stays set: a parser may read a whole record
// and test ok() once. Bounds are computed in 64-bit arithmetic and never
// wrap.
#pragma once

#include <cstdint>
#include <cstring>

// Unchecked loads from an address whose bounds the caller has checked.
inline uint16_t LoadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t LoadLe32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline uint64_t LoadLe64(const uint8_t* p) { return uint64_t{LoadLe32(p)} | uint64_t{LoadLe32(p + 4)} << 32; }
inline uint16_t LoadBe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline uint32_t LoadBe32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}
inline uint64_t LoadBe64(const uint8_t* p) { return uint64_t{LoadBe32(p)} << 32 | LoadBe32(p + 4); }

class ByteReader {
 public:
  ByteReader() = default;
  // A null pointer gives an empty view whatever the size.
  ByteReader(const void* data, uint64_t size)
      : data_(static_cast<const uint8_t*>(data)), size_(data ? size : 0) {}

  const uint8_t* data() const { return data_; }
  uint64_t size() const { return size_; }
  uint64_t pos() const { return pos_; }
  uint64_t remaining() const { return size_ - pos_; }
  // The bytes from the position on (null for an empty view).
  const uint8_t* here() const { return data_ ? data_ + pos_ : nullptr; }

  // False once any read, seek or skip has not fitted.
  bool ok() const { return !failed_; }
  // Marks a parser's own refusal, so a caller testing ok() sees it.
  void Fail() const { failed_ = true; }

  // Whether n more bytes follow the position (false once failed).
  bool Has(uint64_t n) const { return !failed_ && n <= size_ - pos_; }
  // Whether [offset, offset + length) lies within the view.
  bool Fits(uint64_t offset, uint64_t length) const { return offset <= size_ && length <= size_ - offset; }

  // Moves to an offset from the start; the end itself is a valid position.
  bool Seek(uint64_t offset) {
    if (failed_ || offset > size_) return Refuse();
    pos_ = offset;
    return true;
  }
  bool Skip(uint64_t n) {
    if (!Has(n)) return Refuse();
    pos_ += n;
    return true;
  }
  // The next n bytes in place, then skipped; null when they do not follow.
  const uint8_t* Take(uint64_t n) {
    if (!Has(n)) {
      Refuse();
      return nullptr;
    }
    const uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
  }
  // Copies the next n bytes; false (out untouched) when they do not follow.
  bool Read(void* out, uint64_t n) {
    const uint8_t* p = Take(n);
    if (p && n) std::memcpy(out, p, n);
    return p != nullptr;
  }

  uint8_t U8() { return Next<1>(LoadU8); }
  int8_t S8() { return static_cast<int8_t>(U8()); }
  uint16_t Le16() { return Next<2>(LoadLe16); }
  uint32_t Le32() { return Next<4>(LoadLe32); }
  uint64_t Le64() { return Next<8>(LoadLe64); }
  uint16_t Be16() { return Next<2>(LoadBe16); }
  uint32_t Be32() { return Next<4>(LoadBe32); }
  uint64_t Be64() { return Next<8>(LoadBe64); }
  int16_t SLe16() { return static_cast<int16_t>(Le16()); }
  int32_t SLe32() { return static_cast<int32_t>(Le32()); }
  int16_t SBe16() { return static_cast<int16_t>(Be16()); }
  int32_t SBe32() { return static_cast<int32_t>(Be32()); }

  // The same reads at an offset from the start; the position stays.
  uint8_t U8At(uint64_t offset) const { return At<1>(offset, LoadU8); }
  uint16_t Le16At(uint64_t offset) const { return At<2>(offset, LoadLe16); }
  uint32_t Le32At(uint64_t offset) const { return At<4>(offset, LoadLe32); }
  uint64_t Le64At(uint64_t offset) const { return At<8>(offset, LoadLe64); }
  uint16_t Be16At(uint64_t offset) const { return At<2>(offset, LoadBe16); }
  uint32_t Be32At(uint64_t offset) const { return At<4>(offset, LoadBe32); }
  uint64_t Be64At(uint64_t offset) const { return At<8>(offset, LoadBe64); }
  int16_t SLe16At(uint64_t offset) const { return static_cast<int16_t>(Le16At(offset)); }
  int32_t SLe32At(uint64_t offset) const { return static_cast<int32_t>(Le32At(offset)); }
  // length bytes at offset in place; null (failed) when they do not fit.
  const uint8_t* PointerAt(uint64_t offset, uint64_t length) const {
    if (failed_ || !Fits(offset, length)) {
      Refuse();
      return nullptr;
    }
    return data_ + offset;
  }

  // A reader over [offset, offset + length) of this view, at its start; an
  // empty, failed reader (and this one failed) when the part does not fit.
  ByteReader Sub(uint64_t offset, uint64_t length) const {
    if (failed_ || !Fits(offset, length)) {
      Refuse();
      ByteReader none;
      none.failed_ = true;
      return none;
    }
    return ByteReader(data_ + offset, length);
  }

 private:
  static uint8_t LoadU8(const uint8_t* p) { return *p; }

  bool Refuse() const {
    failed_ = true;
    return false;
  }
  template <uint64_t N, typename T>
  T Next(T (*load)(const uint8_t*)) {
    if (!Has(N)) {
      Refuse();
      return 0;
    }
    const T v = load(data_ + pos_);
    pos_ += N;
    return v;
  }
  template <uint64_t N, typename T>
  T At(uint64_t offset, T (*load)(const uint8_t*)) const {
    if (failed_ || !Fits(offset, N)) {
      Refuse();
      return 0;
    }
    return load(data_ + offset);
  }

  const uint8_t* data_ = nullptr;
  uint64_t size_ = 0;
  uint64_t pos_ = 0;
  // Set by const reads too: a failed At read marks the view for ok().
  mutable bool failed_ = false;
};
