// The LUT objects of the job-start pipelines: a kernel LUT and its type.
#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/base/qce_job.h"
#include "tone/engine/base/table_cache.h"
#include "tone/engine/colour/gray_lut.h"
#include "tone/engine/colour/lut_build.h"
#include "tone/engine/resources/color_res.h"

namespace {

// Wraps a kernel table in a small typed object that job-start code creates, reads, adjusts and
// frees. The type tag chooses the builder on creation, the cast in the getters and the release
// path in Lut_Free. Lut_CreateShared goes through the table cache and drops back to Lut_Create
// where sharing is not possible. A job's object may then point at tables other jobs read, so the
// setters change only the job's own DENSE_LUT: its limit words and its ink table pointer.
constexpr int32_t kErrFreeNull = 6201;
constexpr int32_t kErrFreeType = 6202;

bool IsDense(const QCE_LUT* lut) { return lut && (lut->type == kLutTypeRgb || lut->type == kLutTypeCmyk); }

DENSE_LUT* Dense(const QCE_LUT* lut) { return IsDense(lut) ? static_cast<DENSE_LUT*>(lut->object) : nullptr; }

// A null object gives null, so a builder's result can be passed straight in and its failure
// carries through.
QCE_LUT* Wrap(void* object, int32_t type, QCE_POOL* pool) {
  if (!object) return nullptr;
  auto* lut = Pool_New<QCE_LUT>(pool);
  if (lut) *lut = {object, type};
  return lut;
}

// A dense object whose nodes are not the pool's uses shared tables.
bool SharesTables(const DENSE_LUT* dense, const QCE_POOL* pool) {
  // A size of 0 is taken to mean that the block is not the pool's. Null nodes do not count as
  // shared.
  return dense->nodes && Pool_GetSize(pool, dense->nodes) == 0;
}

// Everything a dense table is built from besides the colour resource's
// bytes. All 32-bit words, so no padding bytes enter the key.
struct DenseLutKey {
  int32_t dimension;
  int32_t nodes_per_axis;
  int32_t output_type;
  int32_t intent_type;
  int32_t clear_flag;
  int32_t buffer_count;
  // Positions from buffer_count on stay 0, as the key is zeroed first; leftover values there would
  // give equal ink sets different keys.
  int32_t buffer_codes[kQceInkMax];
  QCE_COLOR_ADJ color_adj;
  int32_t duty[kQceInkMax];
};

struct DenseLutBuild {
  const QCE_COLOR_RES* resource;
  const DenseLutKey* key;
  const QCE_OPTION* option;
  const QCE_INK_SET* ink_set;
};

// Runs as the cache's callback with a DenseLutBuild as context. Whatever DenseLut_Create reads
// from the option or the ink set has to be in the key too, or jobs with different settings could
// get the same tables.
void* BuildDenseLut(void* context, QCE_POOL* pool) {
  const auto* b = static_cast<const DenseLutBuild*>(context);
  return DenseLut_Create(b->resource, b->key->dimension, b->key->nodes_per_axis, b->key->output_type,
                         b->key->intent_type, b->option, b->option->multi_duty, b->key->clear_flag, b->ink_set, pool);
}

}  // namespace

QCE_LUT* Lut_Create(const QCE_COLOR_RES* resource, int32_t lut_type, int32_t grid_size,
                    const QCE_HALFTONE* halftone, const QCE_OPTION* option, int32_t clear_flag,
                    const QCE_INK_SET* ink_set, QCE_POOL* pool) {
  if (!halftone || !option) return nullptr;
  if (lut_type == kLutTypeGray)
    return Wrap(GrayLut_Create(resource, kGrayLutKind, &option->abwp_adj, ink_set, pool), lut_type, pool);
  if (lut_type != kLutTypeRgb && lut_type != kLutTypeCmyk) return nullptr;
  const int32_t dimension = lut_type == kLutTypeRgb ? 3 : 4;
  return Wrap(DenseLut_Create(resource, dimension, grid_size, halftone->output_type, halftone->intent_type, option,
                              option->multi_duty, clear_flag, ink_set, pool),
              lut_type, pool);
}

QCE_LUT* Lut_CreateShared(const QCE_COLOR_RES* resource, int32_t lut_type, int32_t grid_size,
                          const QCE_HALFTONE* halftone, const QCE_OPTION* option, int32_t clear_flag,
                          const QCE_INK_SET* ink_set, const QCE_SERVICES* services, QCE_TABLE_HOLD** holds,
                          QCE_POOL* pool) {
  const bool dense = lut_type == kLutTypeRgb || lut_type == kLutTypeCmyk;
  const int32_t inks = InkSet_GetBufferCount(ink_set);
  // The ink count is bounded here because it limits the index into buffer_codes, which has
  // kQceInkMax places. The gray type also takes this private path.
  if (!dense || !halftone || !option || !resource || !resource->data || !services || !holds || inks < 0 ||
      inks > kQceInkMax)
    return Lut_Create(resource, lut_type, grid_size, halftone, option, clear_flag, ink_set, pool);
  DenseLutKey key{};
  key.dimension = lut_type == kLutTypeRgb ? 3 : 4;
  key.nodes_per_axis = grid_size;
  key.output_type = halftone->output_type;
  key.intent_type = halftone->intent_type;
  key.clear_flag = clear_flag;
  key.buffer_count = inks;
  for (int32_t i = 0; i < inks; ++i) key.buffer_codes[i] = InkSet_GetBufferCode(ink_set, i);
  key.color_adj = option->color_adj;
  for (int32_t i = 0; i < kQceInkMax; ++i) key.duty[i] = option->multi_duty[i];
  const QCE_KEY_PART parts[2] = {{&key, static_cast<int32_t>(sizeof key)}, {resource->data, resource->size}};
  DenseLutBuild build{resource, &key, option, ink_set};
  const auto* tables = static_cast<const DENSE_LUT*>(TableCache_Acquire(
      kTableKindDenseLut, parts, 2, services->allocate, services->free, BuildDenseLut, &build, pool, holds));
  if (!tables) return Lut_Create(resource, lut_type, grid_size, halftone, option, clear_flag, ink_set, pool);
  auto* own = Pool_New<DENSE_LUT>(pool);
  if (!own) return nullptr;
  *own = *tables;
  return Wrap(own, lut_type, pool);
}

QCE_LUT* Lut_CreateFromDoubleGamma(const QCE_COLOR_RES* resource, int32_t conversion_type,
                                   const QCE_HALFTONE* halftone, QCE_POOL* pool) {
  if (!halftone || (conversion_type != 1 && conversion_type != 2 && conversion_type != 5)) return nullptr;
  // Tagged as type 3 so that Dense() accepts it and the curve getters work on it.
  return Wrap(DenseLut_CreateToneOnly(resource, halftone->output_type != 0 ? 1 : 0, pool), kLutTypeRgb, pool);
}

int32_t Lut_Free(QCE_LUT* lut, QCE_POOL* pool) {
  if (!lut) return kErrFreeNull;
  // Shared nodes are not the pool's, so only the job's own DENSE_LUT block goes back;
  // DenseLut_Free would try to free the nodes as well. An unknown type frees no object and yields
  // 6202, yet the wrapper is still released below.
  const int32_t object = IsDense(lut) && SharesTables(Dense(lut), pool) ? Pool_Free(pool, lut->object)
                         : IsDense(lut)                                  ? DenseLut_Free(Dense(lut), pool)
                         : lut->type == kLutTypeGray ? GrayLut_Free(Lut_GetGray(lut), pool)
                                                     : kErrFreeType;
  const int32_t block = Pool_Free(pool, lut);
  return object != 0 ? object : block;
}

DENSE_LUT* Lut_GetRgb(const QCE_LUT* lut) {
  return lut && lut->type == kLutTypeRgb ? static_cast<DENSE_LUT*>(lut->object) : nullptr;
}

DENSE_LUT* Lut_GetCmyk(const QCE_LUT* lut) {
  return lut && lut->type == kLutTypeCmyk ? static_cast<DENSE_LUT*>(lut->object) : nullptr;
}

QCE_GRAY_LUT* Lut_GetGray(const QCE_LUT* lut) {
  return lut && lut->type == kLutTypeGray ? static_cast<QCE_GRAY_LUT*>(lut->object) : nullptr;
}

const uint32_t* Lut_GetDgCurve(const QCE_LUT* lut) {
  const DENSE_LUT* dense = Dense(lut);
  return dense ? dense->forward_tone : nullptr;
}

const uint32_t* Lut_GetDgInverse(const QCE_LUT* lut) {
  const DENSE_LUT* dense = Dense(lut);
  return dense ? dense->inverse_tone : nullptr;
}

const int32_t* Lut_GetCurve3(const QCE_LUT* lut) {
  const DENSE_LUT* dense = Dense(lut);
  return dense ? dense->coordinate_map : nullptr;
}

int32_t Lut_SetLevelValue(QCE_LUT* lut, int32_t value, int32_t position) {
  DENSE_LUT* dense = Dense(lut);
  if (!dense || position < 0 || position >= kConvertInkMax) return 0;
  dense->limit[position] = value;
  return 1;
}

int32_t Lut_SetDeviceTable(QCE_LUT* lut, const QCE_DEVICE_TABLE_BLOCK* table, int32_t grid_size,
                           const QCE_OPTION* option, const QCE_INK_SET* ink_set, QCE_POOL* pool) {
  DENSE_LUT* dense = Dense(lut);
  if (!dense || !table || !option) return 1;
  const W_PRINT_INK_TABLE source = {table->length, table->data};
  // grid_size goes in as the node count that the table's length is checked against. The pointer is
  // replaced either way, so a failure leaves it null.
  dense->w_print_ink_table = WPrintInkTable_Create(&source, grid_size, option->multi_duty, ink_set, pool);
  return dense->w_print_ink_table ? 0 : 1;
}
