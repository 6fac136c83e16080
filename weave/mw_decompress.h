// The compressed container of the weave resource (key 256) and its decoder:
// LZ77 over a 16 KB window with an adaptive canonical code of 392 symbols of
// at most 12 bits. Status codes 501-532.
//
// Container: bytes 0-3 carried over; byte 4 the compression mark (1); bytes
// 5-8 the content size S, most significant byte at 7, then 5, 8, 6; from
// byte 9 the coded stream, most significant bit first. The decompressed copy
// is the 9 header bytes with byte 4 set to 0, then S content bytes, which
// begin AB B0 A0.
//
// Symbols: 0-255 literal bytes, 256 end of data, 257 + 9q + r a match with
// distance class q (0 repeats the last distance, else 2^(q-1) plus q - 1
// extra bits) and length class r (0 repeats the last length value, else
// 2^(r-1) plus r - 1 extra bits), copying value + 2 bytes. The code starts
// from equal frequencies and is rebuilt whenever the symbol counter, which
// starts at 3000 and restarts at 392, reaches 4096.
#pragma once

#include <cstdint>

#include "weave/mw_services.h"

constexpr int32_t kMwDecompSymbols = 392;
constexpr int32_t kMwDecompEndSymbol = 256;
constexpr int32_t kMwDecompFirstMatch = 257;
constexpr int32_t kMwDecompCodeBits = 12;
constexpr int32_t kMwDecompWindow = 16384;
constexpr int32_t kMwDecompHeaderSize = 9;
constexpr int32_t kMwDecompCounterStart = 3000;
constexpr int32_t kMwDecompCounterLimit = 4096;
// The largest content size accepted: no weave resource comes near it, and a
// size read from a file must not set the decoder's work.
constexpr uint32_t kMwDecompContentMax = 16u << 20;
// Bytes read past the end of the coded stream (as 0) before decoding stops.
constexpr int32_t kMwDecompInputSlack = 4;

struct MW_DECOMP_NODE {
  int16_t first;   // below kMwDecompSymbols: a leaf (sorted position); else node + kMwDecompSymbols
  int16_t second;
  int16_t weight;
};

struct MW_DECOMP_STATE {
  int16_t lookup[1 << kMwDecompCodeBits];  // symbol of the next 12 bits
  int16_t code_length[kMwDecompSymbols];
  uint16_t frequency[kMwDecompSymbols];
  int16_t symbol_counter;
  uint8_t window[kMwDecompWindow];
  uint8_t* dest_end;
  uint8_t* write;
  int16_t sort_order[kMwDecompSymbols];
  MW_DECOMP_NODE nodes[kMwDecompSymbols - 1];
};

// The content size S of a container's header (at least 9 bytes).
uint32_t MwDecompContentSize(const uint8_t* header);

// Rebuilds the code from the frequencies, then sets every frequency to 1 and
// the symbol counter to 392. An encoder uses the same procedure.
void MwDecompBuildCode(MW_DECOMP_STATE* state, int32_t n);
// Stores the byte at the write position unless it has reached the end.
bool MwDecompPutByte(MW_DECOMP_STATE* state, uint8_t byte);
// Decodes S bytes from the coded stream into dest; *produced receives the
// count written. Bytes past the end of the stream read as 0; once more than
// kMwDecompInputSlack of them were read, decoding stops with 514.
int32_t MwDecompDecode(uint32_t S, const uint8_t* coded, int32_t coded_length, uint8_t* dest, int32_t* produced,
                       const MW_SERVICES* services);
