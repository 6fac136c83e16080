// The packed form of colour tables and profiles: an 8-byte signature, the
// length P of what follows (4 bytes, little-endian) and P bytes of the table
// codec's stream. A colour table's LUT is made planar (all values of the
// first channel, then the second, ...) before compression, which compresses
// better; the signature's last byte records it (BA) and unpacking restores
// the interleaved order. Data without a signature passes through unpacking
// unchanged, so every consumer takes both forms. The colour engine reads
// this form with a decoder of its own: it is fixed.
#pragma once

#include <cstdint>

#include "tone/ctab/byte_buffer.h"

constexpr uint8_t kPackedTableSignature[8] = {0x7A, 0xCF, 0x86, 0x5C, 0x7D, 0x90, 0x3C, 0xB9};
constexpr uint8_t kPackedTableSignatureReordered[8] = {0x7A, 0xCF, 0x86, 0x5C, 0x7D, 0x90, 0x3C, 0xBA};

enum : int32_t {
  kPackErrMemory = 0x10001,
  kPackErrArgument = 0x20000,
  kPackErrFileOpen = 0x4000B,   // the output file does not open
  kPackErrFileWrite = 0x4000D,  // writing it fails
  kPackErrUnexpected = 0x7FFFFFFE,
  kUnpackErrDecode = 0x80003,
};

// The LUT reorder's refusals, which PackTable returns as they are.
enum : int32_t {
  kReorderErrMagic = 1,     // no "KR"
  kReorderErrMark = 3,      // byte 15 not of its layout
  kReorderErrVersion = 4,   // tagged layout, byte 16 not "5"
  kReorderErrNoClut = 5,    // no "clut" entry (a 16-bit table has none)
  kReorderErrLayout = 10,   // the LUT's place or size does not fit the data
  kReorderErrMemory = -2,
};

// Packs length bytes into out: 0, or kPackErrArgument for null data or 8
// bytes or less, kPackErrMemory, a reorder refusal, kPackErrUnexpected.
// Data that already starts with a signature, and data that does not
// compress, come back unchanged. On an error out is left as it was.
int32_t PackTable(const uint8_t* data, uint32_t length, CByteBuffer& out);
// PackTable that also writes its result to the file at path (null: none),
// opened for binary output and replaced: kPackErrFileOpen or
// kPackErrFileWrite, with out left as it was, when that fails.
int32_t PackTableToFile(const uint8_t* data, uint32_t length, CByteBuffer& out, const char* path);

// Unpacks length bytes into out (emptied first): 0, kPackErrArgument for
// null or empty data, kUnpackErrDecode for a block that does not decode,
// kPackErrMemory, or the decoder context's code when it cannot be freed.
int32_t UnpackTable(const uint8_t* data, uint32_t length, CByteBuffer& out);

// Rewrites a colour table's LUT, in place, from interleaved to planar order;
// 0 or a reorder refusal. Nothing outside the LUT changes.
int32_t ReorderLutToPlanar(uint8_t* table, uint32_t length);
// The inverse: 0, kCodecErrNoTable for anything that is not a table it can
// reorder (null or empty data too), or a memory-layer code of the codec.
int32_t ReorderLutToInterleaved(uint8_t* table, uint32_t length);
