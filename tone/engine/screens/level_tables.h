// Dot-size level tables: per ink and input level, the amount of each dot
// size in units of 1/4080 of full coverage. They are made from the dot-size
// resource and validated here; the halftone engine reshapes them (running
// sums, three columns) into the tables its kernels index.
#pragma once

#include <cstdint>

#include "tone/engine/base/qce_engine.h"

struct QCE_POOL;
struct QCE_INK_SET;
struct QCE_SMB_RES;

constexpr int32_t kLevelColumnsMax = 6;
constexpr int32_t kLevelFullScale = 4080;

struct QCE_LEVEL_TABLE {
  int32_t rows;                      // row r is input level r
  int32_t columns;                   // dot sizes, 1..6
  int32_t header[kLevelColumnsMax];  // per dot size its value; 0 beyond the columns
  int32_t* values;                   // rows x columns, row by row
};

// One record per ink index; records beyond the ink count are all zero.
// capacity is the number of values each array has space for, which the
// reshaping operations that write into a set check before they write.
struct QCE_LEVEL_TABLE_SET {
  QCE_LEVEL_TABLE tables[kQceInkMax];
  int32_t capacity[kQceInkMax];
};

// The tables of every ink of the ink set from the dot-size resource: the
// rows (required_rows, or the first ink's when 0) must agree (6751, 6752),
// the full scale be 4080 (6753), the dot count match the ink set's levels
// (6754), the non-zero dot values rise (6755), a dot size of value 0 hold no
// amounts (6756), no row's amounts exceed 4080 in sum, and every ink carry
// the first ink's double-gamma pair (6758). Null on failure.
QCE_LEVEL_TABLE_SET* LevelTables_Create(const QCE_SMB_RES* smb, int32_t required_rows, const QCE_INK_SET* ink_set,
                                        QCE_POOL* pool);
// 0, 6701 for null, or the first pool error.
int32_t LevelTables_Free(QCE_LEVEL_TABLE_SET* set, QCE_POOL* pool);
// 0 when every record has the same rows, columns and header in both sets
// (the values are not compared); 1 otherwise or for null.
int32_t LevelTables_Equal(const QCE_LEVEL_TABLE_SET* a, const QCE_LEVEL_TABLE_SET* b);
// A deep copy of the ink's record (values from the pool). 0 or 1.
int32_t LevelTables_CopyRow(const QCE_LEVEL_TABLE_SET* set, QCE_LEVEL_TABLE* out, int32_t ink, QCE_POOL* pool);
// Copies the ink's header and columns only. 0 or 1.
int32_t LevelTables_GetRowHeader(const QCE_LEVEL_TABLE_SET* set, QCE_LEVEL_TABLE* out, int32_t ink);

// Copies the values when both records have values and the same rows,
// columns and header; else 1 and nothing is copied.
int32_t LevelTable_CopyValues(const QCE_LEVEL_TABLE* source, QCE_LEVEL_TABLE* destination);
// 0 when records i and j agree in columns, header, rows and every value.
int32_t LevelTable_Compare(const QCE_LEVEL_TABLE* records, int32_t i, int32_t j);
// Each row becomes its running sums from the last column: value j = the sum
// of values j .. columns - 1. 1 for null or no values.
int32_t LevelTable_Accumulate(QCE_LEVEL_TABLE* record);
// Three columns out of four to six: mode 0 (an ink's first plane) keeps
// columns 3.., mode 1 (its second plane) columns 0..2 and moves header 3..5
// down. Up to three columns nothing changes; more than six, another mode or
// no values fail.
int32_t LevelTable_ReduceToThree(QCE_LEVEL_TABLE* record, int32_t mode);
