// Multi-level maps: for every cell of a tiled threshold matrix and every
// input level, which combination of small, medium and large dots the cell
// carries, and in which order its positions receive them (the ranks). The
// screen stages of the device block build them from a plane's prepared
// level table; the engine's own kernels never read them.
#pragma once

#include <cstdint>

struct QCE_POOL;
struct QCE_LEVEL_TABLE;
struct QCE_SCREEN_CELLS;

// The combination lists of cells of 8 and 16 positions.
constexpr int32_t kMapCombinations8 = 256;
constexpr int32_t kMapCombinations16 = 1024;
// Entries of a cell's step rows.
constexpr int32_t kMapEntries32 = 32;
constexpr int32_t kMapEntries64 = 64;
// Bytes of a cell's packed ranks.
constexpr int32_t kMapRankBytes = 8;

// Failures of the build that have a cause of their own (last error): the
// level table has fewer than 256 rows, or a cell has more steps than its
// rows can hold after merging (more than 2 x entries - 2).
constexpr int32_t kErrMapRows = 7652;
constexpr int32_t kErrMapSteps = 7653;

struct QCE_MULTI_LEVEL_MAP {
  // Per cell `entries` steps: the last input level of the step's
  // combination, and the combination's index in `codes`. Unused entries 0.
  uint8_t* step_levels;
  uint16_t* step_combinations;
  // Per combination index its code: base-4 digits, most significant first,
  // one 1 per small dot, then one 2 per medium dot, then one 3 per large dot.
  uint32_t* codes;
  // Per cell the rank of each position, 3 bits (8 positions) or 4 bits (16)
  // each, position 0 lowest, as two little-endian 32-bit words.
  uint8_t* packed_ranks;
  int32_t cell_width;
  int32_t cell_height;
  int32_t cells_per_row;
  int32_t cells_per_column;
  int32_t x_shift;
  int32_t y_shift;
  int32_t combination_count;  // 256 or 1024
  int32_t entries;            // per cell: 32 or 64
};

// The map of one screen record and a prepared level table (running sums
// reduced to 1 or 3 columns, at least 256 rows). entries_kind: 1 gives 32
// entries for cells of 8 positions and 64 for 16, 2 always 32, 3 always 64.
// forward (256 entries) and inverse (257) are the LUT's double-gamma curves,
// through which two merged steps take their mean level. Null on failure.
QCE_MULTI_LEVEL_MAP* MultiLevel_BuildTables(const QCE_SCREEN_CELLS* screen, const uint32_t* inverse,
                                            const uint32_t* forward, const QCE_LEVEL_TABLE* levels,
                                            int32_t entries_kind, QCE_POOL* pool);
