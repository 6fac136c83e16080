/*
 * Supplies the platform layer of the colour code: memory blocks, clamped number conversions, byte
 * streams over files or memory, and interpolation in colour tables and curves. Both kinds of
 * allocation end in one locked global block, but only one of them puts a header before the
 * caller's area, so each has its own matching free function. A stream is a record of function
 * pointers filled in when it is opened, and closing it through that record also frees it. Grid
 * interpolation first derives strides and corner offsets from the grid, then blends the corners of
 * the cell that holds the input; the fixed-point versions expect that preparation to be done
 * already.
 */
#include "tone/cmm/cmm_platform.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/globalmem.h"

namespace {

// Sits in front of a CmmAlloc area and remembers the whole block's start;
// sized so the area behind it is aligned for any type.
struct alignas(alignof(std::max_align_t)) AllocHeader {
  void* block;
};

// Computes count * size + extra without overflowing: the limit is divided by size before anything
// is multiplied. A zero size skips the division and yields extra alone.
bool BlockBytes(int64_t count, int64_t size, int64_t extra, size_t* out) {
  if (count < 0 || size < 0) return false;
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  if (size != 0 && count > (kMax - extra) / size) return false;
  *out = static_cast<size_t>(count * size + extra);
  return true;
}

void* LockedBlock(size_t bytes) {
  platform::GlobalHandle handle = platform::GlobalAllocBlock(bytes);
  if (!handle) return nullptr;
  return ReturnArgument(platform::GlobalLockBlock(handle));
}

// Blocks are handed out locked and stay locked until they are freed.
void ReleaseBlock(void* start) {
  platform::GlobalHandle handle = platform::GlobalHandleOf(start);
  platform::GlobalUnlockBlock(handle);
  platform::GlobalFreeBlock(handle);
}

}  // namespace

// Returns the area just behind a header that records the block's start. Because the header is
// always included, a zero count still gives a non-null pointer, which must be released with
// CmmFree.
void* CmmAlloc(int64_t count, int64_t size) {
  size_t bytes = 0;
  if (!BlockBytes(count, size, sizeof(AllocHeader), &bytes)) return nullptr;
  void* start = LockedBlock(bytes);
  if (!start) return nullptr;
  auto* header = static_cast<AllocHeader*>(start);
  header->block = start;
  return header + 1;
}

void* CmmAllocZeroed(int64_t count, int64_t size) {
  void* area = CmmAlloc(count, size);
  // The product cannot overflow here, since a non-null area means CmmAlloc has already checked it.
  if (area) std::memset(area, 0, static_cast<size_t>(count * size));
  return area;
}

// Steps back one header to find the block, so it accepts only null or pointers from CmmAlloc and
// CmmAllocZeroed. A CmmAllocBlock pointer has no header in front of it and belongs to
// CmmFreeBlock.
void CmmFree(void* pointer) {
  if (!pointer) return;
  ReleaseBlock((static_cast<AllocHeader*>(pointer) - 1)->block);
}

// Hands out the block's start itself, without a header. Unlike CmmAlloc, it returns null for a
// request of zero bytes.
void* CmmAllocBlock(int64_t count, int64_t size) {
  size_t bytes = 0;
  if (!BlockBytes(count, size, 0, &bytes) || bytes == 0) return nullptr;
  return LockedBlock(bytes);
}

int32_t CmmFreeBlock(void* pointer) {
  if (pointer) ReleaseBlock(pointer);
  return 0;
}

// Blocks stay locked while they live, so unlocking does nothing.
int32_t CmmUnlockBlock(void* /*pointer*/) { return 0; }

void* CmmCopy(void* destination, const void* source, int64_t n) {
  // memmove lets the two ranges overlap. The test on n keeps a negative length from turning into a
  // huge size_t.
  if (n > 0) std::memmove(destination, source, static_cast<size_t>(n));
  return destination;
}

void* CmmFill(void* buffer, int value, int64_t n) {
  if (n > 0) std::memset(buffer, value, static_cast<size_t>(n));
  return buffer;
}

void* CmmZero(void* buffer, int64_t n) { return CmmFill(buffer, 0, n); }

int32_t CmmTrunc(double v) {
  // NaN is the one value unequal to itself. It and the out-of-range values are settled before the
  // cast, because converting them to int32_t is undefined.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

int32_t CmmSaturate(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// ---- Streams ------------------------------------------------------------

namespace {

std::FILE* FileOf(CMM_STREAM* s) { return static_cast<std::FILE*>(s->impl); }
CMM_MEMORY_STREAM* MemoryOf(CMM_STREAM* s) { return static_cast<CMM_MEMORY_STREAM*>(s->impl); }

// The stream's origins are numbered apart from the C library's.
bool COrigin(int32_t origin, int* out) {
  switch (origin) {
    case CMM_SEEK_START: *out = SEEK_SET; return true;
    case CMM_SEEK_END: *out = SEEK_END; return true;
    case CMM_SEEK_CURRENT: *out = SEEK_CUR; return true;
    default: return false;
  }
}

int32_t FileClose(CMM_STREAM* s) {
  std::fclose(FileOf(s));
  CmmFree(s);
  return 0;
}

int64_t FileRead(CMM_STREAM* s, void* buffer, int64_t n) {
  if (n <= 0) return 0;
  return static_cast<int64_t>(std::fread(buffer, 1, static_cast<size_t>(n), FileOf(s)));
}

int64_t FileWrite(CMM_STREAM* s, const void* data, int64_t n) {
  if (n <= 0) return 0;
  return static_cast<int64_t>(std::fwrite(data, 1, static_cast<size_t>(n), FileOf(s)));
}

int32_t FileSeek(CMM_STREAM* s, int64_t offset, int32_t origin) {
  int c_origin = 0;
  // long has only 32 bits on some platforms, so an offset that would not survive the cast below is
  // refused.
  if (!COrigin(origin, &c_origin) || offset < std::numeric_limits<long>::min() ||
      offset > std::numeric_limits<long>::max())
    return -1;
  return std::fseek(FileOf(s), static_cast<long>(offset), c_origin) == 0 ? 0 : -1;
}

int64_t FileLength(CMM_STREAM* s) {
  std::FILE* f = FileOf(s);
  long here = std::ftell(f);
  if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return -1;
  long end = std::ftell(f);
  // Measuring moved the file position, so it is put back for the next read or write.
  std::fseek(f, here, SEEK_SET);
  return end;
}

// Frees the two records but not the bytes they point to, which stay with whoever opened the
// stream.
int32_t MemoryClose(CMM_STREAM* s) {
  CmmFree(s->impl);
  CmmFree(s);
  return 0;
}

int64_t MemoryRead(CMM_STREAM* s, void* buffer, int64_t n) {
  CMM_MEMORY_STREAM* m = MemoryOf(s);
  // A seek may leave the position beyond the end, so this test also keeps the remaining count
  // below from going negative.
  if (n <= 0 || m->position >= m->size) return 0;
  int64_t count = n < m->size - m->position ? n : m->size - m->position;
  std::memcpy(buffer, m->data + m->position, static_cast<size_t>(count));
  m->position += count;
  return count;
}

int64_t MemoryWrite(CMM_STREAM* s, const void* data, int64_t n) {
  CMM_MEMORY_STREAM* m = MemoryOf(s);
  // Writing never enlarges the block: data that reaches the end is cut short, and the returned
  // count tells how much was stored.
  if (n <= 0 || !m->writable || m->position >= m->size) return 0;
  int64_t count = n < m->size - m->position ? n : m->size - m->position;
  std::memcpy(const_cast<uint8_t*>(m->data) + m->position, data, static_cast<size_t>(count));
  m->position += count;
  return count;
}

int32_t MemorySeek(CMM_STREAM* s, int64_t offset, int32_t origin) {
  CMM_MEMORY_STREAM* m = MemoryOf(s);
  constexpr int64_t kLimit = int64_t{1} << 40;  // far beyond any stream, keeps sums exact
  if (offset > kLimit || offset < -kLimit) return -1;
  switch (origin) {
    case CMM_SEEK_START:
      if (offset < 0) return -1;
      m->position = offset;
      return 0;
    case CMM_SEEK_END:
      if (offset < -m->size) return -1;
      m->position = m->size + offset;
      return 0;
    case CMM_SEEK_CURRENT:
      // Negating offset cannot overflow, because the limit check above has already bounded it.
      if (offset < 0 && -offset > m->position) return -1;
      m->position += offset;
      return 0;
    default:
      return -1;
  }
}

int64_t MemoryLength(CMM_STREAM* s) { return MemoryOf(s)->size; }

}  // namespace

CMM_STREAM* CmmStreamOpen(const CMM_PROFILE_SOURCE* source, int32_t readable, int32_t writable) {
  if (!source) return nullptr;
  if (source->kind == CMM_SOURCE_FILE) {
    // Reading and writing together needs an existing file and keeps its contents, while writing
    // alone creates the file or empties it.
    const char* mode = readable && writable ? "rb+" : readable ? "rb" : writable ? "wb" : nullptr;
    if (!mode || !source->data) return nullptr;
    std::FILE* f = std::fopen(static_cast<const char*>(source->data), mode);
    if (!f) return nullptr;
    auto* s = static_cast<CMM_STREAM*>(CmmAllocZeroed(1, sizeof(CMM_STREAM)));
    if (!s) {
      std::fclose(f);
      return nullptr;
    }
    *s = {f, FileClose, FileRead, FileWrite, FileSeek, FileLength};
    return s;
  }
  if (source->kind != CMM_SOURCE_MEMORY && source->kind != CMM_SOURCE_MEMORY_2) return nullptr;
  auto* m = static_cast<CMM_MEMORY_STREAM*>(CmmAllocZeroed(1, sizeof(CMM_MEMORY_STREAM)));
  auto* s = static_cast<CMM_STREAM*>(CmmAllocZeroed(1, sizeof(CMM_STREAM)));
  // Both allocations are tried before the check. CmmFree ignores null, so one cleanup covers
  // either of them failing.
  if (!m || !s) {
    CmmFree(m);
    CmmFree(s);
    return nullptr;
  }
  // A negative size or a missing block streams nothing.
  m->data = static_cast<const uint8_t*>(source->data);
  m->size = (source->data && source->size > 0) ? source->size : 0;
  m->readable = readable;
  m->writable = writable;
  *s = {m, MemoryClose, MemoryRead, MemoryWrite, MemorySeek, MemoryLength};
  return s;
}

int32_t CmmStreamClose(CMM_STREAM* stream) { return stream ? stream->close(stream) : 0; }

// ---- Interpolation ------------------------------------------------------

namespace {

struct KindShape {
  int32_t inputs;
  int32_t outputs;
};

bool ShapeOf(int32_t kind, KindShape* out) {
  switch (kind) {
    case CMM_INTERP_3_TO_3: *out = {3, 3}; return true;
    case CMM_INTERP_4_TO_4: *out = {4, 4}; return true;
    case CMM_INTERP_4_TO_3: *out = {4, 3}; return true;
    case CMM_INTERP_3_TO_4: *out = {3, 4}; return true;
    default: return false;
  }
}

// The index counts entries, not bytes. Any type other than the two unsigned ones is read as
// int32_t, so callers check element_type first.
double Entry(const CMM_INTERP_GRID* g, int64_t index) {
  switch (g->element_type) {
    case CMM_ELEMENT_U8: return static_cast<const uint8_t*>(g->table)[index];
    case CMM_ELEMENT_U16: return static_cast<const uint16_t*>(g->table)[index];
    default: return static_cast<const int32_t*>(g->table)[index];
  }
}

}  // namespace

// Strides count table entries, with the last input varying fastest. A 4-to-3 grid of 9 points gets
// strides 2187, 243, 27 and 3. The grid is copied with its table pointer, so the table must
// outlive the cells. An unknown kind leaves strides and corners at zero.
void CmmInterpSetup(int32_t kind, const CMM_INTERP_GRID* grid, CMM_INTERP_CELLS* out) {
  std::memset(out, 0, sizeof(*out));
  out->grid = *grid;
  KindShape shape{};
  if (!ShapeOf(kind, &shape)) return;
  int32_t stride = shape.outputs;
  for (int32_t j = shape.inputs - 1; j >= 0; --j) {
    out->stride[j] = stride;
    stride *= grid->points;
  }
  // Bit j of k selects the upper node on input j. In the 9-point example, corner 5 has bits 0 and
  // 2 set and lies 2187 + 27 = 2214 entries from the base.
  for (int32_t k = 0; k < (1 << shape.inputs); ++k) {
    int32_t offset = 0;
    for (int32_t j = 0; j < shape.inputs; ++j)
      if (k & (1 << j)) offset += out->stride[j];
    out->corner[k] = offset;
  }
}

// Blends all corners of the cell, each weighted by the product of its per-axis fractions. Inputs
// are clamped to 0..1. An unsupported kind, element type or point count returns with outputs
// untouched.
void CmmInterpolate(int32_t kind, const CMM_INTERP_GRID* grid, const double* inputs, double* outputs) {
  KindShape shape{};
  if (!ShapeOf(kind, &shape) || grid->element_type < CMM_ELEMENT_U8 ||
      grid->element_type > CMM_ELEMENT_I32 || grid->points < 2)
    return;
  CMM_INTERP_CELLS cells;
  CmmInterpSetup(kind, grid, &cells);
  const int32_t n = grid->points;
  int64_t base = 0;
  double frac[4];
  for (int32_t j = 0; j < shape.inputs; ++j) {
    double v = inputs[j];
    if (!(v > 0)) v = 0;  // below the axis (or NaN): its first node
    if (v > 1) v = 1;
    double x = (n - 1) * v;
    int32_t cell = static_cast<int32_t>(x);
    double f = x - cell;
    // An input of 1 lands on the last node, which has no upper neighbour. With 9 points, x = 8
    // becomes cell 7 with fraction 1, giving the same value without reading past the table.
    if (cell > n - 2) {
      cell = n - 2;
      f = 1;
    }
    if (f > 1) f = 1;
    frac[j] = f;
    base += static_cast<int64_t>(cell) * cells.stride[j];
  }
  const double scale = std::ldexp(1.0, grid->bits) - 1;
  for (int32_t o = 0; o < shape.outputs; ++o) outputs[o] = 0;
  for (int32_t k = 0; k < (1 << shape.inputs); ++k) {
    double w = 1;
    for (int32_t j = 0; j < shape.inputs; ++j) w *= (k & (1 << j)) ? frac[j] : 1 - frac[j];
    for (int32_t o = 0; o < shape.outputs; ++o)
      outputs[o] += w * (Entry(grid, base + cells.corner[k] + o) / scale);
  }
}

namespace {

// Inputs use 65536 as 1.0 and fractions use 32768. The table is read as int32_t whatever
// element_type says, and points must be at least 2 because n - 2 is unsigned.
template <int Outputs>
void Interp4Fixed(const CMM_INTERP_CELLS* cells, const int32_t inputs[4], int32_t outputs[Outputs]) {
  const uint32_t n = static_cast<uint32_t>(cells->grid.points);
  const auto* table = static_cast<const int32_t*>(cells->grid.table);
  int32_t cell[4];
  int32_t frac[4];
  for (int j = 0; j < 4; ++j) {
    uint32_t v = inputs[j] < 0 ? 0u : static_cast<uint32_t>(inputs[j]);
    // With 9 points, an input of 40000 gives 320000: cell 4, remainder 57856, fraction 28928, or
    // about 4.88 nodes along the axis.
    uint32_t c = (n - 1) * v;
    uint32_t i = c >> 16;
    int32_t f = static_cast<int32_t>((c - (i << 16)) >> 1);
    // The product above can wrap for inputs beyond 65536, so v is tested as well as the cell. Both
    // cases end on the last node.
    if (i > n - 2 || v > 65536) {
      i = n - 2;
      f = 32768;
    }
    cell[j] = static_cast<int32_t>(i);
    frac[j] = f;
  }
  // Each product is at most 2^30 and fits int32_t. The index bits follow the corner numbering, so
  // k & 3 picks the weight for inputs 0 and 1 and k >> 2 the one for inputs 2 and 3.
  int32_t pair01[4] = {
      ((32768 - frac[0]) * (32768 - frac[1])) >> 15, (frac[0] * (32768 - frac[1])) >> 15,
      ((32768 - frac[0]) * frac[1]) >> 15, (frac[0] * frac[1]) >> 15};
  int32_t pair23[4] = {
      ((32768 - frac[2]) * (32768 - frac[3])) >> 15, (frac[2] * (32768 - frac[3])) >> 15,
      ((32768 - frac[2]) * frac[3]) >> 15, (frac[2] * frac[3]) >> 15};
  int64_t base = 0;
  for (int j = 0; j < 4; ++j) base += static_cast<int64_t>(cell[j]) * cells->stride[j];
  int64_t sum[Outputs] = {};
  for (int k = 0; k < 16; ++k) {
    int64_t w = (static_cast<int64_t>(pair01[k & 3]) * pair23[k >> 2]) >> 15;
    const int32_t* node = table + base + cells->corner[k];
    for (int o = 0; o < Outputs; ++o) sum[o] += w * node[o];
  }
  // Adding 16384, half of the 15-bit divisor, rounds to nearest instead of down.
  for (int o = 0; o < Outputs; ++o) outputs[o] = CmmSaturate((sum[o] + 16384) >> 15);
}

}  // namespace

void CmmInterp4To3Fixed(const CMM_INTERP_CELLS* cells, const int32_t inputs[4], int32_t outputs[3]) {
  Interp4Fixed<3>(cells, inputs, outputs);
}

void CmmInterp4To4Fixed(const CMM_INTERP_CELLS* cells, const int32_t inputs[4], int32_t outputs[4]) {
  Interp4Fixed<4>(cells, inputs, outputs);
}

// Inputs use 32768 as 1.0 and fractions have 14 bits. With 3 points, an input of 24576 gives b =
// 49152, so i = 1 and f = 8192, halfway between t[1] and t[2]. A curve of fewer than two points
// leaves outputs untouched.
void CmmInterpCurveFixed(const CMM_INTERP_CURVE* curve, int32_t count, const int32_t* inputs,
                         int32_t* outputs) {
  const int64_t n = curve->points;
  if (n < 2) return;
  const int32_t* t = curve->table;
  for (int32_t k = 0; k < count; ++k) {
    const int64_t b = (n - 1) * static_cast<int64_t>(inputs[k]);
    // Below the curve: its first entry.
    int64_t i = b < 0 ? 0 : b >> 15;
    int64_t f = b < 0 ? 0 : (b - i * 32768) >> 1;
    // Inputs of 1.0 and above take the last entry, reached as the upper end of the last segment so
    // that t[i + 1] stays inside the table.
    if (i > n - 2) {
      i = n - 2;
      f = 16384;
    }
    outputs[k] = CmmSaturate(((16384 - f) * t[i] + f * t[i + 1]) >> 14);
  }
}
