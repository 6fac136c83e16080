// Ink sets: which inks a job prints, the order the engine handles them in,
// the planes they are halftoned into, the codes the host receives as the
// output colour order and the order of the planes in the output buffers.
// Made from the ink-set id (the halftone record's output_type) and
// bit_per_color from read-only tables.
#pragma once

#include <cstdint>

#include "tone/engine/base/qce_engine.h"

struct QCE_POOL;

// A table row: a count and up to twelve ink codes.
struct QCE_INK_ROW {
  int32_t count;
  int32_t codes[kQceInkMax];
};

struct QCE_INK_SET {
  const QCE_INK_ROW* inks;          // codes in ink order
  int32_t levels[kQceInkMax];       // highest level value per ink; 0 beyond the count
  int32_t order[kQceInkMax];        // processing order by ink index; -1 beyond the count
  int32_t output_count;
  int32_t output_codes[kQceInkMax];  // -1 beyond the count
  int32_t plane_count;
  int32_t plane_codes[kQceInkMax];  // ink code, + 256 for an ink's second plane; -1 beyond
  const QCE_INK_ROW* buffer_order;  // ink codes by output buffer position
};

// Tables an ink set can be read from: per ink-set id the ink list, buffer
// order, output list and plane list, and the level rows by (id, bit_per_color).
struct QCE_INK_KEYED_ROW {
  int32_t key;
  const QCE_INK_ROW* row;
};
struct QCE_INK_LEVEL_ROW {
  int32_t id;
  int32_t bit_per_color;
  int32_t count;
  int32_t levels[kQceInkMax];
};
struct QCE_INK_TABLE {
  int32_t count;
  const QCE_INK_KEYED_ROW* rows;
};
struct QCE_INK_TABLES {
  QCE_INK_TABLE inks;
  QCE_INK_TABLE buffer_orders;
  QCE_INK_TABLE output_lists;
  QCE_INK_TABLE plane_lists;
  int32_t level_count;
  const QCE_INK_LEVEL_ROW* levels;
};

// Null for a null pool, an unknown id, a missing or mismatching level row, an
// id with an output list but bit_per_color without high bits, a missing
// buffer order, or a source word other than 0, 9 and 31.
QCE_INK_SET* InkSet_Create(int32_t id, int32_t bit_per_color, int32_t ink0_output_code, QCE_POOL* pool);

// Queries: -1 (counts 0) for a null ink set or an index out of range.
int32_t InkSet_GetCount(const QCE_INK_SET* set);
int32_t InkSet_GetCode(const QCE_INK_SET* set, int32_t index);
int32_t InkSet_FindCode(const QCE_INK_SET* set, int32_t code);  // by the low 8 bits
int32_t InkSet_GetLevels(const QCE_INK_SET* set, int32_t index);  // 0 out of range
int32_t InkSet_GetOrder(const QCE_INK_SET* set, int32_t index);
int32_t InkSet_FindOrder(const QCE_INK_SET* set, int32_t value);
int32_t InkSet_GetBufferCount(const QCE_INK_SET* set);
int32_t InkSet_GetBufferCode(const QCE_INK_SET* set, int32_t position);
int32_t InkSet_FindBufferCode(const QCE_INK_SET* set, int32_t code);  // by the low 8 bits
int32_t InkSet_GetOutputCount(const QCE_INK_SET* set);
int32_t InkSet_GetOutputCode(const QCE_INK_SET* set, int32_t index);
int32_t InkSet_GetPlaneCount(const QCE_INK_SET* set);
int32_t InkSet_GetPlaneCode(const QCE_INK_SET* set, int32_t index);
int32_t InkSet_IsSecondPlane(const QCE_INK_SET* set, int32_t plane_code);
int32_t InkSet_GetPlaneInk(const QCE_INK_SET* set, int32_t plane_index);
int32_t InkSet_FindPlaneCode(const QCE_INK_SET* set, int32_t plane_code);

// The process-wide source of ink sets: 0 the built-in tables, 9 or 31 the
// run-time tables. Nothing in the system assigns either; the tests do.
void InkSet_SetSource(int32_t source);
void InkSet_SetRuntimeTables(const QCE_INK_TABLES* tables);
// Back to the built-in tables and no run-time tables (at job deletion).
void InkSet_ClearSource();
