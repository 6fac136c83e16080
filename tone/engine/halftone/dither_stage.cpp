// The dither stage of a plane: per dither level the threshold-matrix records
// and matrix origins built from the plane's dither set, and their look-ups
// by level and ink.
#include <cstring>

#include "tone/engine/base/engine_pool.h"
#include "tone/engine/halftone/ht_stages.h"
#include "tone/engine/resources/resource_set.h"

namespace {

constexpr int32_t kErrFreeNull = 7311;
constexpr int32_t kInkIndexMax = 12;

// The level the accessors answer from: level 0 for a one-level stage,
// else the asked level when it lies below the count; -1 when none.
int32_t Level(const DITHER_STAGE* stage, int32_t level) {
  // With one level, asking for level 5 answers from level 0; with three levels, 2 is accepted and
  // 3 gives -1. A negative level is refused even on a one-level stage.
  if (!stage || level < 0) return -1;
  if (stage->level_count == 1) return 0;
  // The stored count is the dither set's own and may exceed kDitherLevelMax, while only that many
  // slots are filled, so both limits are needed.
  return level < stage->level_count && level < kDitherLevelMax ? level : -1;
}

// Null can also mean that the level exists but its matrices could not be built, so callers test
// the set before using it.
const QCE_MATRIX_SET* MatrixSet(const DITHER_STAGE* stage, int32_t level, int32_t ink) {
  const int32_t l = Level(stage, level);
  return l >= 0 && ink <= kInkIndexMax ? stage->matrices[l] : nullptr;
}

int32_t Word(const void* object, int32_t index) {
  if (!object) return -1;
  int32_t word;
  // Copying the bytes avoids any demand on the object's alignment or declared type. Index 1 reads
  // bytes 4 to 7.
  std::memcpy(&word, static_cast<const uint8_t*>(object) + index * sizeof(int32_t), sizeof(word));
  return word;
}

}  // namespace

int32_t GetObjectType(const void* object) { return Word(object, 0); }
int32_t GetObjectWord1(const void* object) { return Word(object, 1); }

DITHER_STAGE* DitherStage_Create(const QCE_RESOURCE_SET* resources, int32_t plane, const QCE_MATRIX_BUILD* build,
                                 const QCE_INK_SET* ink_set, QCE_POOL* pool) {
  auto* stage = Pool_New<DITHER_STAGE>(pool);
  const QCE_DITHER_SET* set = ResSet_GetDitherSet(resources, plane);
  // A plane without a dither set still gets a stage, with no level loaded; null means only that
  // the allocation failed.
  if (!stage || !set) return stage;
  // The first word of a dither set is its level count.
  const int32_t levels = GetObjectType(set);
  stage->level_count = levels;
  // One counter runs through all levels instead of restarting at each; its final value bounds the
  // indexes DitherStage_FindMatrix may return.
  int32_t counter = 0;
  for (int32_t i = 0; i < levels && i < kDitherLevelMax; ++i) {
    // A level that cannot be built stays empty; the caller decides.
    stage->matrices[i] = DitherMatrices_Load(set, stage->matrices, i, build, &counter, ink_set, pool);
    stage->pairs[i] = DitherSet_GetLevelPairs(set, i, ink_set, pool);
  }
  stage->counter = counter;
  return stage;
}

// The matrices go in one call over the whole array, the origin pairs level by level with empty
// slots skipped. A failure does not stop the rest, and the first non-zero code is returned.
int32_t DitherStage_Free(DITHER_STAGE* stage, QCE_POOL* pool) {
  if (!stage) return kErrFreeNull;
  int32_t result = DitherMatrices_Free(stage->matrices, pool);
  for (QCE_LEVEL_PAIRS* pairs : stage->pairs) {
    if (!pairs) continue;
    const int32_t r = LevelPairs_Free(pairs, pool);
    if (result == 0) result = r;
  }
  const int32_t self = Pool_Free(pool, stage);
  return result != 0 ? result : self;
}

QCE_THRESHOLD_MATRIX* SmbStage_GetDotTable(const DITHER_STAGE* stage, int32_t level, int32_t ink) {
  const QCE_MATRIX_SET* set = MatrixSet(stage, level, ink);
  return set ? ScreenSet_GetEntry(set, ink) : nullptr;
}

QCE_SCREEN_CELLS* SmbStage_GetScreen(const DITHER_STAGE* stage, int32_t level, int32_t ink) {
  const QCE_MATRIX_SET* set = MatrixSet(stage, level, ink);
  return set ? ScreenSet_GetSecond(set, ink) : nullptr;
}

const QCE_ORIGIN_PAIR* SmbStage_GetLevelPair(const DITHER_STAGE* stage, int32_t level, int32_t ink) {
  const int32_t l = Level(stage, level);
  return l >= 0 && ink <= kInkIndexMax ? LevelPairs_Get(stage->pairs[l], ink) : nullptr;
}

QCE_MATRIX_SET* DitherStage_GetMatrixSet(const DITHER_STAGE* stage, int32_t level) {
  const int32_t l = Level(stage, level);
  return l >= 0 ? stage->matrices[l] : nullptr;
}

QCE_LEVEL_PAIRS* DitherStage_GetLevelPairs(const DITHER_STAGE* stage, int32_t level) {
  const int32_t l = Level(stage, level);
  return l >= 0 ? stage->pairs[l] : nullptr;
}

// Lists each distinct matrix once, by level and then by ink. Matrices are compared by address, so
// two levels sharing the same two matrices add two entries, not four. The caller's array needs
// room for up to kDitherLevelMax times kQceInkMax pointers.
int32_t DitherStage_CollectMatrices(const DITHER_STAGE* stage, const QCE_THRESHOLD_MATRIX** out) {
  if (!stage || !out) return -1;
  int32_t count = 0;
  for (int32_t level = 0; level < stage->level_count && level < kDitherLevelMax; ++level)
    for (int32_t ink = 0; ink < kQceInkMax; ++ink) {
      const QCE_THRESHOLD_MATRIX* m = ScreenSet_GetEntry(stage->matrices[level], ink);
      if (!m) continue;
      bool known = false;
      for (int32_t i = 0; i < count && !known; ++i) known = out[i] == m;
      if (!known) out[count++] = m;
    }
  return count;
}

int32_t DitherStage_FindMatrix(const DITHER_STAGE* stage, const QCE_THRESHOLD_MATRIX* const* list,
                               int32_t list_count, int32_t level, int32_t ink) {
  if (!stage || !list || list_count < 0 || Level(stage, level) < 0 || ink > kInkIndexMax) return -1;
  // This goes through the level rule above, so on a one-level stage any non-negative level finds
  // level 0's matrix. The search compares addresses, so the list must hold the stage's own
  // pointers, as DitherStage_CollectMatrices writes them.
  const QCE_THRESHOLD_MATRIX* m = SmbStage_GetDotTable(stage, level, ink);
  int32_t i = 0;
  while (i < list_count && list[i] != m) ++i;
  return i < stage->counter ? i : -1;
}
