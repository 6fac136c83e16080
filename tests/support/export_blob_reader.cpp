/*
 * Splits an export blob into records that own copies of their bodies, which Find then selects by
 * tag and U8, U16 and U32 read as numbers.
 */
#include "tests/support/export_blob_reader.h"

namespace blob {

// Each missing byte counts as 0, so U32 on the three bytes 01 02 03 gives 0x030201.
uint32_t U8(const std::vector<uint8_t>& b, size_t at) { return at < b.size() ? b[at] : 0; }
uint32_t U16(const std::vector<uint8_t>& b, size_t at) { return U8(b, at) | U8(b, at + 1) << 8; }
uint32_t U32(const std::vector<uint8_t>& b, size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

bool ReadRecords(const uint8_t* data, size_t size, std::vector<Record>* out, std::string* error) {
  out->clear();
  const std::vector<uint8_t> all(data, data + size);
  size_t at = 0;
  while (at + 8 <= size) {
    const uint32_t tag = U32(all, at);
    const uint32_t length = U32(all, at + 4);
    if (tag == 0 && length == 0) {
      if (at + 8 != size) {
        *error = "bytes after the closing record";
        return false;
      }
      return true;
    }
    if (length % 4 != 0) {
      *error = "record " + std::to_string(out->size()) + ": length " + std::to_string(length) + " not a multiple of 4";
      return false;
    }
    // Compared with what is left, since the loop condition keeps that subtraction from wrapping.
    // On failure the records read so far stay in *out.
    if (length > size - at - 8) {
      *error = "record " + std::to_string(out->size()) + " runs past the end";
      return false;
    }
    out->push_back({tag, std::vector<uint8_t>(all.begin() + static_cast<std::ptrdiff_t>(at + 8),
                                              all.begin() + static_cast<std::ptrdiff_t>(at + 8 + length))});
    at += 8 + length;
  }
  *error = "no closing record";
  return false;
}

// The pointer leads into the vector and lasts only while that is unchanged.
const Record* Find(const std::vector<Record>& records, uint32_t tag) {
  for (const Record& r : records)
    if (r.tag == tag) return &r;
  return nullptr;
}

}  // namespace blob
