// What the colour-matching module needs from its surroundings: memory blocks,
// byte copies, a few mathematical functions, the streams profiles are read
// from, and interpolation kernels on regular grids. Nothing here knows about
// ICC profiles.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "tone/cmm/cmm_records.h"

// ---- Memory -------------------------------------------------------------

// count x size bytes (not zero-filled) behind a header that remembers the
// block; null for a negative or overflowing size or when memory runs out.
// The area is aligned for any type.
void* CmmAlloc(int64_t count, int64_t size);
// count x size zeroed bytes from CmmAlloc.
void* CmmAllocZeroed(int64_t count, int64_t size);
// Frees a CmmAlloc area; null does nothing.
void CmmFree(void* pointer);

// A plain locked block of count x size bytes, no header; null for a size of
// 0, a negative or overflowing size, or when memory runs out.
void* CmmAllocBlock(int64_t count, int64_t size);
int32_t CmmFreeBlock(void* pointer);  // 0
inline void* ReturnArgument(void* value) { return value; }
inline void* CmmLockBlock(void* pointer) { return ReturnArgument(pointer); }
int32_t CmmUnlockBlock(void* pointer);  // 0: blocks stay locked while they live

void* CmmCopy(void* destination, const void* source, int64_t n);
void* CmmFill(void* buffer, int value, int64_t n);
void* CmmZero(void* buffer, int64_t n);

// ---- Mathematics --------------------------------------------------------

inline double CmmPow(double a, double b) { return std::pow(a, b); }
inline double CmmSqrt(double x) { return std::sqrt(x); }
inline double CmmFloor(double x) { return std::floor(x); }
inline int32_t CmmAbs(int32_t x) { return x > 0 ? x : -x; }
inline double CmmFabs(double x) { return 0 < x ? x : -x; }
inline double CmmMax(double a, double b) { return b < a ? a : b; }
inline double CmmMin(double a, double b) { return b <= a ? b : a; }

// A double brought into an int32 without undefined behaviour: truncated
// toward zero, NaN as 0, out-of-range values saturated.
int32_t CmmTrunc(double v);
// The same for a 64-bit integer.
int32_t CmmSaturate(int64_t v);

// ---- Streams ------------------------------------------------------------

enum : int32_t { CMM_SEEK_START = 0, CMM_SEEK_END = 1, CMM_SEEK_CURRENT = 2 };

struct CMM_STREAM {
  void* impl;  // the open file, or the memory-stream record
  int32_t (*close)(CMM_STREAM* stream);
  int64_t (*read)(CMM_STREAM* stream, void* buffer, int64_t n);
  int64_t (*write)(CMM_STREAM* stream, const void* data, int64_t n);
  int32_t (*seek)(CMM_STREAM* stream, int64_t offset, int32_t origin);
  // The stream's length in bytes, or -1 when it cannot be told; what the
  // profile reader checks counts and offsets against.
  int64_t (*length)(CMM_STREAM* stream);
};

struct CMM_MEMORY_STREAM {
  const uint8_t* data;
  int64_t size;
  int64_t position;
  int32_t readable;
  int32_t writable;
};

// Kind 1 opens the file ("rb+" with both flags, "rb" readable only, "wb"
// writable only); kinds 0 and 2 stream over the source's memory, which must
// outlive the stream. Null for anything else or when it cannot be had.
CMM_STREAM* CmmStreamOpen(const CMM_PROFILE_SOURCE* source, int32_t readable, int32_t writable);
int32_t CmmStreamClose(CMM_STREAM* stream);

// ---- Interpolation on regular grids -------------------------------------

enum : int32_t { CMM_ELEMENT_U8 = 0, CMM_ELEMENT_U16 = 1, CMM_ELEMENT_I32 = 2 };

struct CMM_INTERP_GRID {
  int32_t element_type;  // CMM_ELEMENT_*
  int32_t points;        // grid points per input axis, the same on every axis
  int32_t bits;          // an entry's full scale is 2^bits - 1
  const void* table;     // points^inputs nodes, last input fastest
};

struct CMM_INTERP_CELLS {
  CMM_INTERP_GRID grid;
  int32_t corner[16];  // offset of corner k from a cell's base node; bit j = upper along input j
  int32_t stride[4];   // in table entries
};

struct CMM_INTERP_CURVE {
  int32_t points;
  const int32_t* table;
};

// Interpolation kinds: inputs and outputs.
enum : int32_t {
  CMM_INTERP_3_TO_3 = 0,
  CMM_INTERP_4_TO_4 = 1,
  CMM_INTERP_4_TO_3 = 2,
  CMM_INTERP_3_TO_4 = 3,
};

// Inputs in 0..1 (values outside are taken to the nearest end), outputs on
// the 0..1 scale of the entries, not clamped. Writes nothing for an unknown
// kind or element type, or a grid of fewer than 2 points.
void CmmInterpolate(int32_t kind, const CMM_INTERP_GRID* grid, const double* inputs, double* outputs);
// Fills the strides and corner offsets of the kind.
void CmmInterpSetup(int32_t kind, const CMM_INTERP_GRID* grid, CMM_INTERP_CELLS* out);
// Four 16.16 inputs (65536 = the upper end) over int32 entries.
void CmmInterp4To3Fixed(const CMM_INTERP_CELLS* cells, const int32_t inputs[4], int32_t outputs[3]);
void CmmInterp4To4Fixed(const CMM_INTERP_CELLS* cells, const int32_t inputs[4], int32_t outputs[4]);
// count 1.15 inputs (32768 = the upper end) through the curve.
void CmmInterpCurveFixed(const CMM_INTERP_CURVE* curve, int32_t count, const int32_t* inputs,
                         int32_t* outputs);
