// The ink resource (kind 3): rows keyed by ink code holding, per column,
// the offset of a line segment that values are interpolated through.
#include <limits>

#include "common/byte_reader.h"
#include "tone/engine/base/engine_pool.h"
#include "tone/engine/resources/dot_resources.h"

namespace {

constexpr int32_t kErrFreeNull = 4601;
constexpr int32_t kErrMagic = 4651;
constexpr int32_t kErrVersion = 4652;
constexpr int32_t kErrType = 4653;
constexpr int32_t kErrColumn = 4654;
constexpr int32_t kErrFlatSegment = 4655;

constexpr char kMagic[] = "\xA9\x81\x55\x27\x40\xAA\x35\x4A";
constexpr size_t kRowsOffset = 32;
constexpr size_t kSegmentBytes = 8;

// A row is 16-bit words: the ink code plus one offset per column. With 3 columns that is (3 + 1) *
// 2 = 8 bytes, so row 2 starts at 32 + 2 * 8 = 48.
size_t RowBytes(const QCE_INK_RES* r) { return (static_cast<size_t>(r->columns) + 1) * 2; }

// Where a row starts: its ink code, then a segment offset per column.
size_t Row(const QCE_INK_RES* r, int32_t row) { return kRowsOffset + static_cast<size_t>(row) * RowBytes(r); }

}  // namespace

// The record keeps the data pointer and copies none of the bytes, so the resource must outlive the
// record. A wrong magic, version or type leaves an error code; a size or offset that does not fit
// gives a plain null.
QCE_INK_RES* InkRes_Parse(const uint8_t* data, int32_t size, QCE_STRNCMP_FUNC compare_n, QCE_POOL* pool) {
  if (!data || size < 0 || !compare_n) return nullptr;
  const ByteReader in(data, static_cast<uint64_t>(size));
  if (!in.Fits(0, 8) || compare_n(reinterpret_cast<const char*>(data), kMagic, 8) != 0) {
    QCE_SetError(kErrMagic);
    return nullptr;
  }
  if (!in.Fits(0, kRowsOffset)) return nullptr;
  if (in.Le16At(8) != 1) {
    QCE_SetError(kErrVersion);
    return nullptr;
  }
  if (in.U8At(20) != 1) {
    QCE_SetError(kErrType);
    return nullptr;
  }
  QCE_INK_RES probe{data, size, in.SLe16At(16), in.U8At(20), in.U8At(18), in.U8At(19)};
  // The row area is bounded before the loop below reads from it. RowBytes needs the column count,
  // which is why the probe is filled in first.
  if (!in.Fits(kRowsOffset, static_cast<size_t>(probe.rows) * RowBytes(&probe))) return nullptr;
  // Every segment a row names lies inside the resource.
  for (int32_t row = 0; row < probe.rows; ++row) {
    for (int32_t c = 0; c < probe.columns; ++c) {
      const int32_t offset = in.SLe16At(Row(&probe, row) + 2 + 2 * static_cast<size_t>(c));
      // Offset 0 marks a column without a segment and is let through. Offsets are signed 16-bit,
      // so a segment can start no further than byte 32767, and a negative offset rejects the whole
      // resource.
      if (offset != 0 && (offset < 0 || !in.Fits(static_cast<size_t>(offset), kSegmentBytes))) return nullptr;
    }
  }
  auto* record = Pool_New<QCE_INK_RES>(pool);
  if (record) *record = probe;
  return record;
}

int32_t InkRes_Free(QCE_INK_RES* record, QCE_POOL* pool) { return record ? Pool_Free(pool, record) : kErrFreeNull; }

// Returns 0 with the segment filled in, or 1 with it untouched. The first row with the ink code
// decides: if its offset for the column is 0 the search ends there, even if a later row repeats
// the code.
int32_t InkRes_GetSegment(const QCE_INK_RES* record, QCE_INK_SEGMENT* segment, int32_t ink_code, int32_t column) {
  if (!record || !segment) return 1;
  if (column < 0 || column >= record->columns) {
    QCE_SetError(kErrColumn);
    return 1;
  }
  // The parse checked every row and segment against the size.
  const ByteReader in(record->data, static_cast<uint64_t>(record->size));
  for (int32_t row = 0; row < record->rows; ++row) {
    const size_t p = Row(record, row);
    if (in.SLe16At(p) != ink_code) continue;
    const int32_t offset = in.SLe16At(p + 2 + 2 * static_cast<size_t>(column));
    if (offset == 0) return 1;
    const size_t s = static_cast<size_t>(offset);
    *segment = {in.SLe16At(s), in.SLe16At(s + 2), in.SLe16At(s + 4), in.SLe16At(s + 6)};
    return 0;
  }
  return 1;
}

// The result has 8 fraction bits and is raised by 0x8000. For a segment from (0, 10) to (100, 30)
// and x = 50, sum is 50 * 10 + 50 * 30 = 2000, 2000 * 256 / 100 = 5120 (20.0), and 37888 is
// returned. An x outside the segment is extrapolated, not clamped to its ends.
int32_t InkRes_Interpolate(const QCE_INK_RES* record, int32_t ink_code, int32_t column, int32_t x) {
  if (x > 255) return -1;
  QCE_INK_SEGMENT s;
  if (InkRes_GetSegment(record, &s, ink_code, column) != 0) return -1;
  // The division below is by x1 - x0, so equal ends must leave here.
  if (s.x1 == s.x0) {
    QCE_SetError(kErrFlatSegment);
    return -1;
  }
  // Products of 16-bit values shifted by 8 overflow 32 bits.
  const int64_t sum = (static_cast<int64_t>(s.x1) - x) * s.y0 + (static_cast<int64_t>(x) - s.x0) * s.y1;
  const int64_t value = sum * 256 / (static_cast<int64_t>(s.x1) - s.x0) + 0x8000;
  // A steep segment can pass the 32-bit range: (0, -32768) to (1, 32767) at x = 255 gives a sum of
  // 16678657, and times 256 that is over four thousand million.
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}
