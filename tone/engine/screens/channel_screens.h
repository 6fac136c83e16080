// The multi-level maps of a screen stage: for every cell of a tiled
// threshold matrix, per input level, the combination of small, medium and
// large dots the cell carries. Only the screen stages of the device block
// build them; the engine's own kernels never read them.
#pragma once

#include <cstdint>

#include "tone/engine/base/qce_engine.h"

struct QCE_POOL;
struct QCE_INK_SET;
struct QCE_LUT;
struct CURVE_STAGE;
struct DITHER_STAGE;
struct QCE_MULTI_LEVEL_MAP;

// One map per halftone plane of the ink set (planes with equal screens and
// levels share one); null beyond the plane count.
struct QCE_CHANNEL_SCREENS {
  QCE_MULTI_LEVEL_MAP* maps[kQceInkMax];
};

// The maps of one dither level; *count receives the number of distinct maps
// built. Null on failure.
QCE_CHANNEL_SCREENS* ChannelScreens_Create(const QCE_LUT* lut, const CURVE_STAGE* curve_stage,
                                           const DITHER_STAGE* dither_stage, int32_t dither_level,
                                           int32_t entries_kind, int32_t calibrate, int32_t mode, int32_t* count,
                                           const QCE_INK_SET* ink_set, QCE_POOL* pool);
