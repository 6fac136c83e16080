// The kernel context of the halftone engine: per pipeline plane and halftone
// plane the level table its kernels index, made from the bound curve
// stage's table of the plane's ink and rebuilt only when the entry or the
// density it was built for changes.
#include <cstddef>

#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/colour/conversion.h"
#include "tone/engine/halftone/band_context.h"
#include "tone/engine/halftone/ht_stages.h"

namespace {

// The density that leaves levels unscaled, and the divisor LevelObject_Build uses for other
// densities.
constexpr int32_t kFullDensity = 255;

bool ValidPlane(int32_t k) { return k >= 0 && k < kPipelinePlanes; }

}  // namespace

QCE_KERNEL_CONTEXT* KernelContext_Create(QCE_POOL* pool) {
  auto* context = Pool_New<QCE_KERNEL_CONTEXT>(pool);
  if (!context) return nullptr;
  // No valid entry is -1, so the first LevelObject_Build of a plane cannot match the cache and has
  // to build.
  for (auto& plane : context->cache)
    for (QCE_LEVEL_CACHE& c : plane) c = {-1, -1};
  return context;
}

int32_t KernelContext_BindStage(QCE_KERNEL_CONTEXT* context, CURVE_STAGE* stage, int32_t k, int32_t which,
                                int32_t conversion_type, const QCE_INK_SET* ink_set, QCE_POOL* pool) {
  if (!context || !stage || !ValidPlane(k) || (which != 0 && which != 1)) return 1;
  // Only the pointer is kept and LevelObject_Build reads through it later, so the stage must
  // outlive its use by the context. Both entries of k share one slot per plane; only curve_stages
  // is separate for each entry.
  context->curve_stages[k][which] = stage;
  const int32_t planes = InkSet_GetPlaneCount(ink_set);
  for (int32_t p = 0; p < planes && p < kQceInkMax; ++p) {
    const int32_t ink = InkSet_GetPlaneInk(ink_set, p);
    // This type needs two tables per plane: the mono row in slots, which is what the kernels get,
    // and the full level row in second_slots, which LevelObject_Build uses as its working table.
    if (conversion_type == kConvNColorIntent7) {
      if (CurveStage_CopyMonoLevelRow(stage, &context->slots[k][p], ink, pool) != 0 ||
          CurveStage_CopyLevelRow(stage, &context->second_slots[k][p], ink, pool) != 0)
        return 1;
    } else if (CurveStage_CopyLevelRow(stage, &context->slots[k][p], ink, pool) != 0) {
      return 1;
    }
    context->cache[k][p] = {-1, -1};  // a new stage's tables are not built yet
  }
  return 0;
}

// Returns a table owned by the context, not a copy. A later build for the same k and plane, with
// another entry or density, rewrites it in place. Null means that a code was not found or a step
// failed.
const QCE_LEVEL_TABLE* LevelObject_Build(QCE_KERNEL_CONTEXT* context, int32_t plane_code, int32_t k, int32_t which,
                                         int32_t density, int32_t conversion_type, const int32_t* gray_map,
                                         const QCE_INK_SET* ink_set) {
  if (!context || !ValidPlane(k) || (which != 0 && which != 1)) return nullptr;
  // Two different indices for one code: ink selects the stage's tables, plane selects the
  // context's slot and cache record.
  const int32_t ink = InkSet_FindCode(ink_set, plane_code);
  const int32_t plane = InkSet_FindPlaneCode(ink_set, plane_code);
  if (ink < 0 || plane < 0 || plane >= kQceInkMax) return nullptr;
  QCE_LEVEL_TABLE* slot = &context->slots[k][plane];
  QCE_LEVEL_CACHE& cache = context->cache[k][plane];
  // An override table switches the cache off, so each call then rebuilds. conversion_type and
  // gray_map are not part of the key and must stay the same while a stage is bound.
  if (!context->override_table[0] && cache.entry == which && cache.density == density) return slot;

  CURVE_STAGE* stage = context->curve_stages[k][which];
  if (CurveStage_GetLevelHeader(stage, slot, ink) != 0) return nullptr;
  const bool mono_copy = conversion_type == kConvNColorIntent7;
  QCE_LEVEL_TABLE* values = mono_copy ? &context->second_slots[k][plane] : slot;
  if (!values->values || CurveStage_ApplyCalibration(stage, values->values, plane_code) != 0) return nullptr;
  // Scales before the columns are summed below. The product is taken unsigned and the division
  // truncates: level 4080 at density 128 gives 522240 / 255 = 2048.
  if (density != kFullDensity) {
    const size_t n = static_cast<size_t>(values->rows) * static_cast<size_t>(values->columns);
    for (size_t i = 0; i < n; ++i)
      values->values[i] = static_cast<int32_t>(static_cast<uint32_t>(values->values[i]) *
                                               static_cast<uint32_t>(density) / kFullDensity);
  }
  if (conversion_type == kConvGray || mono_copy) {
    const int32_t mapped =
        conversion_type == kConvGray
            ? CurveStage_MapLevels(stage, values, gray_map, ink_set, ink, InkSet_GetBufferCount(ink_set),
                                   InkSet_FindBufferCode(ink_set, plane_code))
            : CurveStage_AdjustLevels(stage, values, ink);
    // The mapped levels are taken from the stage's mono tables, so a stage without them fails
    // here. The copy puts them in the slot, which the steps below go on with.
    if (mapped != 0 || !stage->mono || LevelTable_CopyValues(&stage->mono->tables[ink], slot) != 0) return nullptr;
  }
  if (slot->columns == 3 || slot->columns == 5) LevelTable_Accumulate(slot);
  if (LevelTable_ReduceToThree(slot, InkSet_IsSecondPlane(ink_set, plane_code) == 1 ? 1 : 0) != 0) return nullptr;
  cache = {which, density};
  // Counts completed builds; cache hits and failed builds leave it unchanged.
  ++context->builds;
  return slot;
}
