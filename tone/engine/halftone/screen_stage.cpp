// The screen stage of a plane: the multi-level maps of its one dither level.
#include "tone/engine/base/engine_pool.h"
#include "tone/engine/halftone/ht_stages.h"

namespace {

// Builds a stage holding a single screen set and hands that set back on request. Creation insists
// that GetObjectType gives 1 for the dither stage and yields null on any failure.
constexpr int32_t kErrLevels = 7551;

}  // namespace

SCREEN_STAGE* ScreenStage_Create(const QCE_LUT* lut, const CURVE_STAGE* curve_stage,
                                 const DITHER_STAGE* dither_stage, int32_t entries_kind, int32_t calibrate,
                                 int32_t mode, const QCE_INK_SET* ink_set, QCE_POOL* pool) {
  auto* stage = Pool_New<SCREEN_STAGE>(pool);
  if (!stage) return nullptr;
  if (GetObjectType(dither_stage) != 1) {
    QCE_SetError(kErrLevels);
    return nullptr;
  }
  int32_t count = 0;
  stage->sets[0] = ChannelScreens_Create(lut, curve_stage, dither_stage, 0, entries_kind, calibrate, mode, &count,
                                         ink_set, pool);
  if (!stage->sets[0]) return nullptr;
  stage->level_count = 1;
  stage->count = count;
  return stage;
}

QCE_CHANNEL_SCREENS* ScreenStage_GetSet(const SCREEN_STAGE* stage, int32_t level) {
  // The level number does not select anything: levels 0 and 3 both get sets[0], while a null stage
  // or negative level gets null.
  return stage && level >= 0 && stage->level_count == 1 ? stage->sets[0] : nullptr;
}
