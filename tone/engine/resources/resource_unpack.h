// Packed resources. A fetched block that begins with the packed signature is
// an LZ77 stream (16 KB window) whose literals, matches and end code share
// one adaptive canonical Huffman code of 392 symbols, at most 12 bits long.
// A second signature marks a colour resource whose table was stored channel
// by channel; after unpacking its grid is put back into point order.
#pragma once

#include <cstddef>
#include <cstdint>

struct QCE_POOL;

constexpr int32_t kPackSymbols = 392;     // 256 literals, the end code, 15 x 9 matches
constexpr int32_t kPackEndCode = 256;
constexpr int32_t kPackCodeBits = 12;
constexpr int32_t kPackWindow = 16384;
constexpr int32_t kPackHeaderSize = 16;   // signature, L, U
// Largest unpacked size accepted; far above any colour table (32^4 nodes of
// 12 inks are 12 MiB).
constexpr size_t kPackMaxUnpacked = size_t{64} << 20;
extern const uint8_t kPackSignature[8];   // the plain form; byte 7 is 0xBA for the transposed form
constexpr uint8_t kPackTransposedByte7 = 0xBA;

constexpr int32_t kUnpackErrRefused = -200;  // null argument or a failed decode
constexpr int32_t kUnpackErrNoTable = -300;  // transposed block without a locatable colour table
constexpr int32_t kUnpackErrNoMemory = 3201;
constexpr int32_t kUnpackErrNull = 3202;

struct QCE_DECODER_NODE {
  int32_t child[2];  // a sorted-list position, or kPackSymbols + internal node number
  int32_t weight;
};

struct QCE_DECODER_WORK {
  int32_t prefix[1 << kPackCodeBits];  // symbol of every 12-bit prefix
  int32_t length[kPackSymbols];        // code length of each symbol
  int32_t freq[kPackSymbols];
  int32_t counter;
  uint8_t window[kPackWindow];
  uint8_t* out_end;
  uint8_t* out_pos;
  int32_t order[kPackSymbols];         // symbols by falling frequency
  QCE_DECODER_NODE nodes[kPackSymbols - 1];
};

// *out = a zeroed work area: 0, 3202 null argument, 3201 no memory.
int32_t Decoder_CreateWork(QCE_DECODER_WORK** out, QCE_POOL* pool);
int32_t Decoder_FreeWork(QCE_DECODER_WORK* work, QCE_POOL* pool);

// Whether the bytes are in a packed form (the signature of either form).
bool Resource_IsPacked(const uint8_t* data, int32_t size);
// Result 0 and *out, *out_size the usable block: the data itself when it is
// not packed, else a new pool block of the unpacked bytes (24 zero bytes
// beyond them). -200, -300, 3201 otherwise; a failure leaves its pool blocks.
int32_t Resource_Unpack(QCE_DECODER_WORK* work, const uint8_t* data, int32_t size, const uint8_t** out,
                        int32_t* out_size, QCE_POOL* pool);
// Decodes a stream (its first field the count) into destination: the bytes
// written (capacity on success), 0 on failure, stream_length for a count of 0.
// Bytes past stream_length read as 0; nothing beyond capacity is written.
size_t Resource_Decompress(const uint8_t* stream, size_t stream_length, uint8_t* destination, size_t capacity,
                           QCE_DECODER_WORK* work);
// Rebuilds the code from the frequencies, then resets them.
void Decoder_BuildCode(QCE_DECODER_WORK* work, int32_t symbols);
// 1 after appending, 0 at the output end (nothing written).
int32_t Decoder_PutByte(QCE_DECODER_WORK* work, uint8_t byte);
// Re-interleaves a channel-by-channel colour table in place: 0, -300 when
// its table cannot be located or does not fit, or a pool result.
int32_t Clut_Untranspose(uint8_t* data, int32_t length, QCE_POOL* pool);
// Where the grid data of a colour resource lies (shared with the packer):
// 0 with the offset, channel count and grid size in bytes, else -300.
int32_t Clut_LocateGrid(const uint8_t* data, size_t length, size_t* offset, size_t* channels, size_t* size);
