// The screen state of the halftone engine: the job's dither stage and the
// raster lines at which a page switches from one dither level to the next.
#include "common/htif_records.h"
#include "tone/engine/base/engine_pool.h"
#include "tone/engine/halftone/band_context.h"
#include "tone/engine/halftone/ht_stages.h"

namespace {

// Keeps a job's sorted list of switch lines and turns a raster line into a region number, which
// then picks the matrix or origin from the dither stage. The list is checked and copied first;
// without one, every line falls in region 0.
constexpr int32_t kErrTooMany = 8301;
constexpr int32_t kErrOrder = 8302;

int32_t Refuse(int32_t code) {
  QCE_SetError(code);
  return 0;
}

}  // namespace

int32_t ScreenState_SetSwitchPositions(QCE_SCREEN_STATE* state, const HTIF_SWITCH_POS* positions, QCE_POOL* pool) {
  // No positions counts as success and leaves any list already stored in place.
  if (!positions) return 1;
  if (!state) return 0;
  const int32_t count = positions->count;
  const int32_t levels = GetObjectType(state->dither);
  // Three levels allow at most two switches; with exactly one level the count has no upper limit
  // here.
  if (count < 0 || (levels != 1 && count > levels - 1)) return Refuse(kErrTooMany);
  const int32_t* lines = HtifSwitchLines(positions);
  for (int32_t i = 0; i < count; ++i)
    if (lines[i] < 0 || (i > 0 && lines[i] < lines[i - 1])) return Refuse(kErrOrder);
  const int64_t bytes = (int64_t{count} + 1) * static_cast<int64_t>(sizeof(int32_t));
  auto* copy = bytes <= INT32_MAX ? static_cast<int32_t*>(Pool_Alloc(pool, static_cast<int32_t>(bytes))) : nullptr;
  if (!copy) return 0;
  copy[0] = count;
  for (int32_t i = 0; i < count; ++i) copy[i + 1] = lines[i];
  state->switch_positions = copy;
  return 1;
}

int32_t ScreenState_Region(const QCE_SCREEN_STATE* state, int32_t line) {
  if (!state || !state->switch_positions) return 0;
  const int32_t count = state->switch_positions[0];
  int32_t region = 0;
  while (region < count && state->switch_positions[region + 1] <= line) ++region;
  return region;
}

const QCE_THRESHOLD_MATRIX* ScreenState_GetMatrix(const QCE_SCREEN_STATE* state, int32_t line, int32_t ink) {
  return state ? SmbStage_GetDotTable(state->dither, ScreenState_Region(state, line), ink) : nullptr;
}

const QCE_ORIGIN_PAIR* ScreenState_GetOrigin(const QCE_SCREEN_STATE* state, int32_t line, int32_t ink) {
  return state ? SmbStage_GetLevelPair(state->dither, ScreenState_Region(state, line), ink) : nullptr;
}
