// The device block of creation mode 4: a typed header that points to flat
// tables (each in a pool block of its own) per plane of the job, and a
// 72-byte info record. The job keeps both until it is deleted; nothing
// hands them out.
#pragma once

#include <cstdint>

#include "tone/engine/base/qce_engine.h"
#include "tone/engine/export/table_export.h"

constexpr int32_t kDeviceInfoSize = 72;
constexpr int32_t kDeviceInksMax = 8;
constexpr int32_t kDeviceClutPoints = 17;

// The LUT tables of one plane (LUT type 3): B bytes per node, byte j of a
// node being the node's ink j (ink order, then the padding bytes).
struct DEVICE_LUT_TABLES {
  uint8_t* nodes;         // 64^3 nodes
  uint8_t* packed_clut;   // 17^3 resource grid points
  uint8_t* gray_axis;     // 64 nodes; null when the LUT has none
  uint8_t* input_curve;   // 256 16-bit entries
  uint8_t* inverse_tone;  // 257 16-bit entries
  uint8_t* forward_tone;  // 256 16-bit entries
  uint8_t* coordinates;   // 64 16-bit entries
  uint8_t* w_print;       // the device table of kind 1280 or 1281; null without
};

// The level tables of one plane: per curve stage (first, second) and plane
// index the table prepared for its plane (running sums, three columns).
struct DEVICE_LEVEL_TABLES {
  int32_t count;                        // distinct tables
  uint8_t index[2 * kDevLevelTablesMax];  // [stage x 8 + plane index]
  uint8_t flags[kDevLevelTablesMax];    // per distinct table
  uint8_t* entries[kDevLevelTablesMax];  // rows x 3 16-bit values each
  int32_t rows[kDevLevelTablesMax];
  uint8_t* curves;                      // per plane index its ink's 256-entry curve
};

// The threshold matrices of one plane: per dither level (at most 2) and
// buffer position the matrix's index among the distinct ones.
struct DEVICE_MATRICES {
  int32_t count;
  uint8_t index[2 * kQceInkMax];  // [level x 12 + position]
  int32_t widths[kDevMatricesMax];
  int32_t heights[kDevMatricesMax];
  int32_t x_shifts[kDevMatricesMax];
  uint8_t* data[kDevMatricesMax];  // width x height 16-bit thresholds
  int32_t origin_x[kQceInkMax];    // per position at dither level 0
};

// The multi-level maps of one plane: per buffer position its map's index.
struct DEVICE_MAPS {
  int32_t count;
  uint8_t index[kQceInkMax];
  int32_t cells_per_row[kDevMapsMax];
  int32_t cells_per_column[kDevMapsMax];
  int32_t cell_widths[kDevMapsMax];
  int32_t cell_heights[kDevMapsMax];
  int32_t x_shifts[kDevMapsMax];
  uint8_t* step_levels[kDevMapsMax];
  uint8_t* step_combinations[kDevMapsMax];
  uint8_t* codes[kDevMapsMax];
  uint8_t* ranks[kDevMapsMax];
};

struct DEVICE_PLANE_TABLES {
  DEVICE_LUT_TABLES lut;
  DEVICE_LEVEL_TABLES levels;
  DEVICE_MATRICES matrices;
  DEVICE_MAPS maps;
};

struct DEVICE_HEADER {
  int32_t plane_count;  // 1 or 2
  int32_t lut_type;     // 3
  int32_t grid_size;    // 64
  int32_t node_bytes;   // B: the ink count rounded up to a multiple of 4
  int8_t ink_to_buffer[kDeviceInksMax];  // per ink its buffer position; -1 beyond the count
  uint8_t ink_levels[kDeviceInksMax];    // 255 for error diffusion (ht_type 5, 6), else 0
  DEVICE_PLANE_TABLES planes[2];
};
