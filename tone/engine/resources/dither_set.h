// Dither sets: the threshold matrices of every ink at every dither level
// and the per-ink matrix origins of one entry of the resource set, built
// from resource kinds 5 (per-ink matrix ids), 6 (threshold matrices) and 7
// (matrix origins) through the provider. Matrices are parsed in place.
#pragma once

#include <cstdint>

#include "tone/engine/base/qce_engine.h"

struct QCE_POOL;
struct QCE_PROVIDER;
struct QCE_INK_SET;

constexpr int32_t kDitherLevelMax = 6;
constexpr int32_t kThresholdFullScale = 4080;

// A threshold matrix as the resource gives it.
struct QCE_DITHER_MATRIX {
  const uint8_t* data;  // thresholds (plain) or tiles (tiled), in the resource
  int32_t full_scale;
  int32_t width;
  int32_t height;
  int32_t x_shift;      // per tile row: each vertical repetition moves right by this
  int32_t y_shift;      // per tile column: each horizontal repetition moves down by this
  int32_t kind;         // 0 plain, 1 tiled
  int32_t bits;         // plain: 12 or 16 bits per threshold
  int32_t reserved_byte;
  int32_t tile_entries; // tiled: 8 or 16
  int32_t tile_width;
  int32_t tile_height;
  int32_t tile_count;
  int32_t reserved_word;
};

// Six bytes per ink column {x numerator, x denominator, x addend, y
// numerator, y denominator, y addend}; the same records for every level.
struct QCE_ORIGIN_TABLE {
  int32_t form;
  int32_t ink_count;
  const uint8_t* records[kDitherLevelMax];
};

struct QCE_DITHER_SET {
  int32_t level_count;  // first word: what the stages read as the object's type
  QCE_DITHER_MATRIX* matrix[kDitherLevelMax][kQceInkMax];  // by level and ink column; may repeat
  QCE_ORIGIN_TABLE* origins;
  const QCE_INK_SET* ink_set;
};

// Null on failure (the cause is in the last-error word). A kind-5 id whose
// resource is no kind-5 table names the one matrix of every ink.
QCE_DITHER_SET* DitherSet_Create(int32_t dither_id, int32_t origin_id, const QCE_INK_SET* ink_set,
                                 QCE_STRNCMP_FUNC compare_n, QCE_PROVIDER* provider, QCE_POOL* pool);
// 0, 4801 for null, or the first pool error; shared matrices are freed once.
int32_t DitherSet_Destroy(QCE_DITHER_SET* set, QCE_POOL* pool);
// 1 when the second plane may use another resource of this kind than the
// first, 0 when it must use the same, -1 for an unknown kind.
int32_t DitherSet_GetSharePolicy(int32_t kind);

// Accessors by level and ink index (the ink's column is its processing
// order); -1 for a missing set, column or matrix. The tile queries answer -1
// for plain matrices.
int32_t DitherSet_GetWidth(const QCE_DITHER_SET* set, int32_t level, int32_t ink);
int32_t DitherSet_GetHeight(const QCE_DITHER_SET* set, int32_t level, int32_t ink);
int32_t DitherSet_GetXShift(const QCE_DITHER_SET* set, int32_t level, int32_t ink);
int32_t DitherSet_GetYShift(const QCE_DITHER_SET* set, int32_t level, int32_t ink);
int32_t DitherSet_GetTileCount(const QCE_DITHER_SET* set, int32_t level, int32_t ink);
int32_t DitherSet_GetTilesPerRow(const QCE_DITHER_SET* set, int32_t level, int32_t ink);
int32_t DitherSet_GetTilesPerColumn(const QCE_DITHER_SET* set, int32_t level, int32_t ink);
int32_t DitherSet_GetTileWidth(const QCE_DITHER_SET* set, int32_t level, int32_t ink);
int32_t DitherSet_GetTileHeight(const QCE_DITHER_SET* set, int32_t level, int32_t ink);
// numerator x matrix size / denominator + addend of the ink's origin record
// (5053 for a column the table lacks, 5054 for a zero denominator).
int32_t DitherSet_GetOriginX(const QCE_DITHER_SET* set, int32_t level, int32_t ink);
int32_t DitherSet_GetOriginY(const QCE_DITHER_SET* set, int32_t level, int32_t ink);
// 1 when both slots hold the same matrix object, else 0.
int32_t DitherSet_IsSameMatrix(const QCE_DITHER_SET* set, int32_t level_a, int32_t ink_a, int32_t level_b,
                               int32_t ink_b);
// The threshold at (x, y), 0..4080 (16-bit values above 4080 read as 4080,
// which decides alike); -1 outside a plain matrix or past a tiled one's tiles.
int32_t DitherSet_GetThreshold(const QCE_DITHER_SET* set, int32_t level, int32_t ink, int32_t x, int32_t y);
// The k-th smallest threshold of a cell (cells of cell_width x cell_height
// numbered row by row) and, through rank, the sorted position of the cell's
// k-th threshold in reading order. Tiled matrices answer for their tiles only.
int32_t DitherSet_GetRankedThreshold(const QCE_DITHER_SET* set, int32_t level, int32_t ink, int32_t cell, int32_t k,
                                     int32_t cell_width, int32_t cell_height, int32_t* rank);
