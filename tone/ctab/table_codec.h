// The compressor behind the packed form of colour tables and profiles: LZ77
// over a 16384-byte window with matches of 3 to 257 bytes, coded with one
// adaptive Huffman code over 392 symbols (256 literals, a reserved symbol,
// 135 match symbols) that encoder and decoder rebuild from symbol counts at
// the same moments, so no code table is stored.
//
// Stream: N (the unpacked length, 4 bytes little-endian), then the bit
// stream, most significant bit of each byte first, the last byte filled
// with zero bits. Symbol 257 + 9 d + g is a match of distance class d and
// length class g; class 0 repeats the previous match's value, class k >= 1
// means 2^(k-1) plus k - 1 raw bits that follow the code.
#pragma once

#include <cstdint>

// The codec's codes.
enum : int32_t {
  kCodecErrAlloc = 257,    // memory allocation failed
  kCodecErrLock = 258,     // the memory layer's lock step gave no pointer
  kCodecErrUnlock = 259,   // the memory layer's unlock step failed
  kCodecErrFree = 260,     // the free step failed, or a null context was freed
  kCodecErrDecode = -200,  // UnpackBytes: null argument or failed decoding
  kCodecErrNoTable = -300, // the LUT reorder found no valid colour table
};

// The most a packed block may unpack to; a larger length field is refused
// before anything is allocated for it.
constexpr uint32_t kMaxUnpackedLength = 256u << 20;

// Compresses length bytes into output and returns the number of bytes
// stored, at most capacity: bytes that do not fit are dropped, so a result
// equal to capacity means the stream may be incomplete. Null data or output
// returns length. Each call keeps its state to itself, so calls may run on
// several threads at once; raises std::bad_alloc when that state cannot be
// allocated. The same input always gives the same bytes.
uint32_t PackBytes(const uint8_t* data, uint32_t length, uint8_t* output, uint32_t capacity);

struct CDecoderContext;

// 0, kCodecErrAlloc (also for a null argument) or kCodecErrLock.
int32_t CreateDecoderContext(CDecoderContext** context);
// Frees the context and its decoded data: 0, kCodecErrUnlock or
// kCodecErrFree (also for a null context).
int32_t FreeDecoderContext(CDecoderContext* context);

// Decodes a stream of length bytes into output: the number of bytes
// written, or 0 when the stream holds the reserved symbol or needs more than
// capacity bytes. A stream of N = 0 returns length. Bits past the end read
// as zeros.
uint32_t DecodeStream(CDecoderContext* context, const uint8_t* stream, uint32_t length, uint8_t* output,
                      uint32_t capacity);

// Recognises a block of length bytes in the packed form and decodes it into
// the context's buffer. A block without the signature is not packed:
// *result is the block itself. 0 on success; kCodecErrDecode for a null
// argument, a length field past the block, a stream that fails to decode or
// an unpacked length beyond what the stream can hold; the reorder's and the
// memory layer's codes otherwise.
int32_t UnpackBytes(CDecoderContext* context, const uint8_t* block, uint32_t length, const uint8_t** result);
// Of the last UnpackBytes: whether the block was packed, and the length of
// the bytes *result points at.
bool LastBlockPacked(const CDecoderContext* context);
uint32_t LastBlockLength(const CDecoderContext* context);
