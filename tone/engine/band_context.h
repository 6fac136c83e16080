// The halftone engine's kernel context: per pipeline plane and halftone
// plane the level tables its kernels index, the curve stages they are made
// from, and what each was last built for, so a table is rebuilt only when
// its entry or density changes.
#pragma once

#include <cstdint>

#include "tone/engine/level_tables.h"

struct CURVE_STAGE;

constexpr int32_t kPipelinePlanes = 2;
constexpr int32_t kCurveScratch = 256;

// What a level slot was last built for; {-1, -1} before the first build.
struct QCE_LEVEL_CACHE {
  int32_t entry;
  int32_t density;
};

struct QCE_KERNEL_CONTEXT {
  const void* override_table[2];  // always empty
  uint32_t curve_scratch[kCurveScratch];
  const CURVE_STAGE* curve_stages[kPipelinePlanes][2];  // [pipeline plane][which]
  QCE_LEVEL_TABLE slots[kPipelinePlanes][kQceInkMax];   // [pipeline plane][halftone plane]
  QCE_LEVEL_TABLE second_slots[kPipelinePlanes][kQceInkMax];  // the companion table of conversion type 6
  QCE_LEVEL_CACHE cache[kPipelinePlanes][kQceInkMax];
};
