// The dot-size (SMB, kind 2), ink (kind 3) and keyed-table (kind 4)
// resources. Each parser is handed the resource's size and checks every
// offset and count against it, so the queries read nothing beyond the
// bytes; the records point into those bytes (parsed in place). A null
// result has recorded its own last error where the cause has a code.
#pragma once

#include <cstdint>

#include "tone/engine/base/qce_engine.h"

struct QCE_POOL;
struct QCE_INK_SET;

constexpr int32_t kSmbDotMax = 6;

// One ink of a dot-size resource.
struct QCE_SMB_INK {
  const uint8_t* table;        // value (dot j, row r) at (r + j x rows) x entry_size
  int32_t full_scale;
  int32_t entry_size;          // bytes per table entry, at least 2
  int32_t rows;                // R
  int32_t dot_count;           // 1..6
  int32_t dot_values[kSmbDotMax];  // nominal value of each dot size (stored / 10); 0 beyond the count
  int32_t dg0;
  int32_t dg255;
};

struct QCE_SMB_RES {
  int32_t ink_count;
  int32_t codes[kQceInkMax];  // -1 beyond the count
  QCE_SMB_INK inks[kQceInkMax];
};

QCE_SMB_RES* SmbRes_Parse(const uint8_t* data, int32_t size, QCE_STRNCMP_FUNC compare_n, QCE_POOL* pool);
int32_t SmbRes_Free(QCE_SMB_RES* record, QCE_POOL* pool);  // 0, 4501 for null
// Per ink code; an absent code (or a null record) gives 0, -1 for the
// double-gamma values and the table value.
int32_t SmbRes_GetRowCount(const QCE_SMB_RES* record, int32_t ink_code);
int32_t SmbRes_GetMaxValue(const QCE_SMB_RES* record, int32_t ink_code);
int32_t SmbRes_GetDotCount(const QCE_SMB_RES* record, int32_t ink_code);
int32_t SmbRes_GetDotValue(const QCE_SMB_RES* record, int32_t ink_code, int32_t dot);
// The amount of dot size `dot` at row `row`; -1 for an index out of range.
int32_t SmbRes_GetTableValue(const QCE_SMB_RES* record, int32_t ink_code, int32_t dot, int32_t row);
int32_t SmbRes_GetDg0(const QCE_SMB_RES* record, int32_t ink_code);
int32_t SmbRes_GetDg255(const QCE_SMB_RES* record, int32_t ink_code);

struct QCE_INK_RES {
  const uint8_t* data;
  int32_t size;
  int32_t kept;  // the signed value at offset 16
  int32_t type;
  int32_t rows;
  int32_t columns;
};

// A line segment through which ink values are interpolated.
struct QCE_INK_SEGMENT {
  int32_t x0, y0, x1, y1;
};

QCE_INK_RES* InkRes_Parse(const uint8_t* data, int32_t size, QCE_STRNCMP_FUNC compare_n, QCE_POOL* pool);
int32_t InkRes_Free(QCE_INK_RES* record, QCE_POOL* pool);  // 0, 4601 for null
// 0 and the segment of the first row keyed by the ink code at that column;
// 1 when no row has the code, the column is out of range (last error 4654)
// or the row names no segment.
int32_t InkRes_GetSegment(const QCE_INK_RES* record, QCE_INK_SEGMENT* segment, int32_t ink_code, int32_t column);
// The segment's value at x (0..255), in 1/256 with 0x8000 added; -1 on
// failure (x1 = x0: last error 4655). Computed in 64 bits and held to the
// 32-bit range.
int32_t InkRes_Interpolate(const QCE_INK_RES* record, int32_t ink_code, int32_t column, int32_t x);

struct QCE_KEYED_TABLE {
  const uint8_t* data;
  int32_t size;
  const uint8_t* names_a;  // count byte, then {length, name, value} entries
  const uint8_t* names_b;
  const uint8_t* entries;  // count byte, then 8-byte entries
  int32_t form;            // 1 (version 2) or 2 (version 3)
};

// Up to four values of one ink's level row in a keyed data block.
struct QCE_KEYED_VALUES {
  int32_t count;
  int32_t values[4];
};

QCE_KEYED_TABLE* Keyed_Parse(const uint8_t* data, int32_t size, QCE_STRNCMP_FUNC compare_n, QCE_POOL* pool);
int32_t Keyed_Free(QCE_KEYED_TABLE* table, QCE_POOL* pool);  // 0, 4701 for null
// The data block of the first entry with both keys whose names match (255
// matches any name), or null; *block_size, when given, receives the bytes
// from the block to the end of the resource.
const uint8_t* Keyed_Find(const QCE_KEYED_TABLE* table, int32_t key1, int32_t key2, const char* name_a,
                          const char* name_b, QCE_STRNCMP_FUNC compare_n, int32_t* block_size);
int32_t Keyed_GetForm(const QCE_KEYED_TABLE* table);  // 1 or 2, -1 for null
// The values of the ink's row `level_index` of a data block of block_size
// bytes, 1- or 2-byte values; empty (count 0) when there is none.
void Keyed_GetInkValues(QCE_KEYED_VALUES* out, const uint8_t* block, int32_t block_size, int32_t ink_code,
                        int32_t level_index, int32_t value_size, const QCE_INK_SET* ink_set);
