// Threshold matrices laid out for the kernels, screen records of tiled
// matrices, the per-level matrix sets of a dither set and the per-level
// matrix origins. Everything comes from the job's pool and stays there.
#pragma once

#include <cstdint>

#include "tone/engine/resources/dither_set.h"

struct QCE_POOL;
struct QCE_INK_SET;

// Layouts of ThresholdMatrix_Build.
constexpr int32_t kMatrixRows = 1;      // h rows of `stride` entries, padded with the next tile's start
constexpr int32_t kMatrixRowPairs = 2;  // per row pair and column one word: row 2r low, row 2r + 1 high

// The engine's dither state: the offset its kernels' matrices carry, so that
// bit 12 of (stored threshold - level) is set exactly when level > threshold.
constexpr int32_t kDitherStateOffset = 8192;

struct QCE_THRESHOLD_MATRIX {
  int32_t width;
  int32_t height;
  int32_t x_shift;
  int32_t y_shift;
  uint16_t* thresholds;  // threshold + offset; rows: height x stride entries, row pairs: height x width
  int32_t stride;        // entries per row (rows), words per row pair (row pairs)
};

// One cell per tile: per position p its sorted threshold and its rank.
struct QCE_SCREEN_CELLS {
  int32_t cell_width;
  int32_t cell_height;
  int32_t cells_per_row;
  int32_t cells_per_column;
  int32_t x_shift;
  int32_t y_shift;
  uint16_t* sorted;  // [cell][p]: the p-th smallest threshold of the cell
  uint8_t* ranks;    // [cell][p]: the rank of position p
};

// The records of one dither level, one per ink index (empty beyond the count).
struct QCE_MATRIX_SET {
  QCE_THRESHOLD_MATRIX* matrices[kQceInkMax];
  QCE_SCREEN_CELLS* screens[kQceInkMax];
};

struct QCE_ORIGIN_PAIR {
  int32_t x;
  int32_t y;
};

struct QCE_LEVEL_PAIRS {
  QCE_ORIGIN_PAIR pairs[kQceInkMax];
};

// What a stage asks DitherMatrices_Load to build, six values in the order
// the stages hand them over: the layout, the offset, the pair mode, the
// extra columns, the in-driver flag and what to build (1 matrices, 2
// screens, 3 both). The pair mode and the in-driver flag travel with the
// request; the build does not read them.
struct QCE_MATRIX_BUILD {
  int32_t layout;
  int32_t offset;
  int32_t pair_mode;
  int32_t extra;
  int32_t in_driver;
  int32_t what;
};

constexpr int32_t kBuildMatrices = 1;
constexpr int32_t kBuildScreens = 2;
constexpr int32_t kBuildBoth = 3;

// The configurations in use: the halftone engine's kernels, the device
// block (with screens where its LUT is a colour LUT, matrices only for the
// gray one) and the table export.
constexpr QCE_MATRIX_BUILD kEngineMatrixBuild = {kMatrixRows, kDitherStateOffset, 2, 4, 1, kBuildMatrices};
constexpr QCE_MATRIX_BUILD kDeviceMatrixBuild = {kMatrixRows, 0, 2, 0, 1, kBuildBoth};
constexpr QCE_MATRIX_BUILD kDeviceGrayMatrixBuild = {kMatrixRows, 0, 2, 0, 1, kBuildMatrices};
constexpr QCE_MATRIX_BUILD kExportMatrixBuild = {kMatrixRowPairs, 0, 2, 2, 1, kBuildMatrices};

// Null when the matrix's size or shifts are unavailable, a threshold cannot
// be read, or (row pairs, last error 6951) the width or height is odd.
QCE_THRESHOLD_MATRIX* ThresholdMatrix_Build(const QCE_DITHER_SET* set, int32_t layout, int32_t offset, int32_t extra,
                                            int32_t level, int32_t ink, QCE_POOL* pool);
// Null for plain matrices.
QCE_SCREEN_CELLS* ScreenCells_Build(const QCE_DITHER_SET* set, int32_t level, int32_t ink, QCE_POOL* pool);
// The records of one level, shared with earlier levels' (in `levels`) and
// earlier inks' where the dither set's matrix is the same; *counter counts
// the records built. Null when the ink count is not 1..12, the level out of
// range or a record cannot be built.
QCE_MATRIX_SET* DitherMatrices_Load(const QCE_DITHER_SET* set, QCE_MATRIX_SET* const levels[kDitherLevelMax],
                                    int32_t level, const QCE_MATRIX_BUILD* build, int32_t* counter,
                                    const QCE_INK_SET* ink_set, QCE_POOL* pool);
// Frees every distinct record of the six sets once, then the sets: 0, 6901
// for null, or the first pool error.
int32_t DitherMatrices_Free(QCE_MATRIX_SET* levels[kDitherLevelMax], QCE_POOL* pool);
// The ink's record, null for an index outside 0..11.
QCE_THRESHOLD_MATRIX* ScreenSet_GetEntry(const QCE_MATRIX_SET* set, int32_t ink);
QCE_SCREEN_CELLS* ScreenSet_GetSecond(const QCE_MATRIX_SET* set, int32_t ink);

// Null when the ink count is not 1..12, the level out of range or an origin
// unavailable.
QCE_LEVEL_PAIRS* DitherSet_GetLevelPairs(const QCE_DITHER_SET* set, int32_t level, const QCE_INK_SET* ink_set,
                                         QCE_POOL* pool);
// The ink's pair, null for an index outside 0..11.
const QCE_ORIGIN_PAIR* LevelPairs_Get(const QCE_LEVEL_PAIRS* pairs, int32_t ink);
int32_t LevelPairs_Free(QCE_LEVEL_PAIRS* pairs, QCE_POOL* pool);  // 0, 7001 for null
