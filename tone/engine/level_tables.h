// Dot-size level tables: per ink and input level, the amount of each dot
// size in units of 1/4080 of full coverage. The halftone engine reshapes
// them (running sums, three columns) into the tables its kernels index.
#pragma once

#include <cstdint>

#include "tone/engine/qce_engine.h"

constexpr int32_t kLevelColumnsMax = 6;

struct QCE_LEVEL_TABLE {
  int32_t rows;                      // row r is input level r
  int32_t columns;                   // dot sizes, 1..6
  int32_t header[kLevelColumnsMax];  // per dot size its value; 0 beyond the columns
  int32_t* values;                   // rows x columns, row by row
};

// One record per ink index; records beyond the ink count are all zero.
struct QCE_LEVEL_TABLE_SET {
  QCE_LEVEL_TABLE tables[kQceInkMax];
};
