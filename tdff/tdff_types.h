// The fixed vocabulary of TDFF files: type codes, element sizes, byte-order
// marks, the text mask, tag paths and group handles.
#pragma once

#include <cstdint>

// Type codes of directory entries. The members of each pair (A/B) behave
// alike; which one a value carries is the producer's choice.
inline constexpr int32_t TDFF_TYPE_8BIT_A = 1;
inline constexpr int32_t TDFF_TYPE_8BIT_B = 2;
inline constexpr int32_t TDFF_TYPE_16BIT_A = 3;
inline constexpr int32_t TDFF_TYPE_16BIT_B = 4;
inline constexpr int32_t TDFF_TYPE_32BIT_A = 5;
inline constexpr int32_t TDFF_TYPE_32BIT_B = 6;
inline constexpr int32_t TDFF_TYPE_64BIT_A = 25;
inline constexpr int32_t TDFF_TYPE_64BIT_B = 26;
inline constexpr int32_t TDFF_TYPE_TEXT = 51;
inline constexpr int32_t TDFF_TYPE_RECORD = 61;
inline constexpr int32_t TDFF_TYPE_GROUP = 71;
inline constexpr int32_t TDFF_TYPE_UNDEFINED = 99;

// Byte-order values: 0x1111 marks big-endian data, every other value
// little-endian. New files are written with whatever value the caller gives.
inline constexpr uint16_t kTdffBigEndian = 0x1111;
inline constexpr uint16_t kTdffLittleEndian = 0x0000;

// Every stored text byte but the last (the NUL) is XORed with this mask, by
// every reader and writer alike, so stored texts do not show in clear.
inline constexpr uint8_t kTdffTextMask = 0xA5;

// Layout constants of the container.
inline constexpr uint32_t kTdffHeaderSize = 28;
inline constexpr uint32_t kTdffEntrySize = 16;
inline constexpr uint32_t kTdffCountSize = 4;
inline constexpr uint32_t kTdffRecordItems = 6;

// The fewest bytes an entry table of n entries occupies after its count
// word: the writer stores only the bytes of a short inline value, so a table
// at the very end of a file may lack up to 3 bytes of its last value word.
constexpr uint64_t TdffMinTableBytes(uint32_t n) {
  return n == 0 ? 0 : static_cast<uint64_t>(n) * kTdffEntrySize - 3;
}

// Deepest nesting of groups that is read or written; deeper files (and loops
// of directories) are refused as broken.
inline constexpr int32_t kTdffMaxDepth = 64;

// A tag path: int32 tags ended by -1. An entry path names the groups to go
// through and then the entry; a group path may be just {-1}, the start group.
inline constexpr int32_t kTdffPathEnd = -1;

// An opaque position of a group from TdffDocument::LocateGroup: the absolute
// offset of its directory (file-backed) or the address of its tree (tree).
using TdffGroupHandle = uintptr_t;

namespace tdff_detail {
struct ElementSizes {
  uint32_t size[100];
};
constexpr ElementSizes MakeElementSizes() {
  ElementSizes t{};
  t.size[TDFF_TYPE_8BIT_A] = 1;
  t.size[TDFF_TYPE_8BIT_B] = 1;
  t.size[TDFF_TYPE_16BIT_A] = 2;
  t.size[TDFF_TYPE_16BIT_B] = 2;
  t.size[TDFF_TYPE_32BIT_A] = 4;
  t.size[TDFF_TYPE_32BIT_B] = 4;
  t.size[TDFF_TYPE_64BIT_A] = 8;
  t.size[TDFF_TYPE_64BIT_B] = 8;
  t.size[TDFF_TYPE_TEXT] = 1;
  t.size[TDFF_TYPE_RECORD] = 12;
  t.size[TDFF_TYPE_GROUP] = 1;
  t.size[TDFF_TYPE_UNDEFINED] = 1;
  return t;
}
}  // namespace tdff_detail

// Bytes per element of every type code 0..99; 0 marks a code without a class.
inline constexpr tdff_detail::ElementSizes TdffElementSizeTable = tdff_detail::MakeElementSizes();

// Element size of a type code; 0 for unrecognised codes (also outside 0..99).
constexpr uint32_t TdffElementSize(int32_t type) {
  return (type >= 0 && type < 100) ? TdffElementSizeTable.size[type] : 0;
}
