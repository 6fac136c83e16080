// The run-length code of raster data: a control byte n of 0 to 127
// announces n + 1 literal bytes, a control byte of 129 to 255 (read as -127
// to -1) one byte repeated 1 - n times (2 to 128).
//
// The minimum run m picks the coder: m > 0 is variant A with M = m, m < 0
// variant B with M = -m; only runs of at least M bytes are coded as runs.
// Variant A starts every literal stretch with M bytes (swallowing a shorter
// run that begins inside them), variant B with the short run it met. Both
// end a stretch at 127 bytes and carry the rest of the run that crossed that
// limit into the next stretch. A line of n bytes codes into at most 2n
// bytes: a run of M bytes costs 2, a stretch of L bytes L + 1.
#pragma once

#include <cstdint>

struct MW_SERVICES;

// The coder of a minimum run M (the code's variant fixed by the sign of m);
// null for m = 0 (no coding). dst holds room bytes, at least the code's
// length: the coder may use the bytes past the code as scratch (0: it
// writes the code's bytes only).
using RplCoder = int32_t (*)(const MW_SERVICES* services, const uint8_t* src, uint8_t* dst, int32_t n,
                             int32_t M, int32_t room);
RplCoder RplCoderFor(int32_t m);

// Codes n bytes into dst; the coded length. m = 0 codes nothing (-1).
int32_t RplRunLengthEncode(const MW_SERVICES* services, const uint8_t* src, uint8_t* dst, int32_t n, int32_t m);
// The exact length RplRunLengthEncode would produce; 2147483647 for m = 0.
int32_t RplRunLengthSizeOf(const uint8_t* src, int32_t n, int32_t m);
// n zero bytes coded as the coder would code them, written without reading
// a source; the length. WhiteSize gives the length alone. m must not be 0.
int32_t RplWhiteCode(uint8_t* dst, int32_t n, int32_t m);
int32_t RplWhiteSize(int32_t n, int32_t m);

// Bytes equal to p[0] at the start of p[0..n), at most 128; 0 for n = 0.
int32_t RplMeasureRun(const uint8_t* p, int32_t n);
