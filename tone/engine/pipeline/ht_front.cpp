// The halftone front: the converter's member that owns the halftone engine,
// decides which halftone records it accepts and answers the pipelines'
// questions about it.
#include "tone/engine/pipeline/ht_front.h"

#include "tone/engine/base/engine_pool.h"
#include "tone/engine/pipeline/ht_engine.h"

struct HT_FRONT {
  int32_t kind;  // 1: halftoning in the driver; any other kind answers neutrally
  QCE_HT_ENGINE* engine;
  int32_t bits_per_pixel;
  int32_t width;  // output width rounded up to a multiple of 8
};

namespace {

constexpr int32_t kInDriver = 1;
constexpr int32_t kErrExtendedType = 8401;
constexpr int32_t kErrExtendedHtType = 8402;
constexpr int32_t kExtendedLevels = 0x22;
constexpr int32_t kLevelRows = 256;
constexpr int32_t kPairMode = 2;
constexpr int32_t kStageKinds = 4;

QCE_HT_ENGINE* Engine(const HT_FRONT* front) { return front && front->kind == kInDriver ? front->engine : nullptr; }

}  // namespace

HT_FRONT* HtFront_Create(const QCE_HALFTONE* halftone, const QCE_OPTION* option, int32_t conversion_type,
                         int32_t width, int32_t cell_size, const QCE_INK_SET* ink_set, QCE_POOL* pool) {
  if (!halftone || !option || !ink_set) return nullptr;
  if (halftone->bit_per_color == kExtendedLevels) {
    if (conversion_type == 4 || conversion_type == 6) {
      QCE_SetError(kErrExtendedType);
      return nullptr;
    }
    if (halftone->ht_type != 3) {
      QCE_SetError(kErrExtendedHtType);
      return nullptr;
    }
  }
  const int32_t ht_type = halftone->ht_type;
  if (ht_type != 3 && ht_type != 5 && ht_type != 6) return nullptr;
  auto* front = Pool_New<HT_FRONT>(pool);
  if (!front) return nullptr;
  front->kind = kInDriver;
  front->engine = HtEngine_Create(ht_type, halftone->output_type, halftone->h_resolution, halftone->v_resolution,
                                  halftone->bit_per_color, conversion_type, cell_size, ink_set, pool);
  if (!front->engine) return nullptr;
  front->bits_per_pixel = halftone->bit_per_color & 15;
  front->width = static_cast<int32_t>((int64_t{width} + 7) / 8 * 8);
  return front;
}

int32_t HtFront_PrepareErrorDiffusion(HT_FRONT* front, const QCE_HALFTONE* halftone, int32_t conversion_type,
                                      int32_t cell_size, const QCE_INK_SET*, QCE_LINE_BUF* buffer,
                                      QCE_NOISE* noise, QCE_POOL* pool) {
  QCE_HT_ENGINE* engine = Engine(front);
  if (!engine || !halftone) return 1;
  return HtEngine_CreateErrorDiffusion(engine, halftone->output_type, halftone->h_resolution,
                                       halftone->v_resolution, conversion_type, cell_size, halftone->bit_per_color,
                                       halftone->ht_type, buffer, noise, pool);
}

int32_t HtFront_BindLevels(HT_FRONT* front, const QCE_PLANE_STAGES* stages, const QCE_INK_SET*, QCE_POOL* pool) {
  QCE_HT_ENGINE* engine = Engine(front);
  return engine ? HtEngine_BindLevels(engine, stages, pool, HtFront_GetExtra(front)) : 1;
}

int32_t HtFront_StartPage(HT_FRONT* front, const HTIF_SWITCH_POS* page, int32_t, QCE_POOL* pool) {
  QCE_HT_ENGINE* engine = Engine(front);
  return engine ? HtEngine_StartPage(engine, page, pool) : 1;
}

int32_t HtFront_Reset(HT_FRONT* front, QCE_NOISE* noise) {
  QCE_HT_ENGINE* engine = Engine(front);
  if (!engine) return 1;
  HtEngine_ResetErrorDiffusion(engine, noise);  // a plane without its context fails at its first band
  return 0;
}

int32_t HtFront_HalftoneBand(HT_FRONT* front, QCE_LINE_BUF* buffer, QCE_NOISE* noise, uint8_t** output_rows,
                             int32_t* generate_flag, int32_t v_size, int32_t v_position, const int32_t* gray_table) {
  QCE_HT_ENGINE* engine = Engine(front);
  return engine ? HtEngine_HalftoneBand(engine, buffer, noise, output_rows, generate_flag, v_size, v_position,
                                        gray_table)
                : 1;
}

int32_t HtFront_GetLevelRows(const HT_FRONT* front) { return Engine(front) ? kLevelRows : 0; }
int32_t HtFront_IsInDriver(const HT_FRONT* front) { return Engine(front) ? 1 : 0; }
int32_t HtFront_GetDitherState(const HT_FRONT* front) { return HtEngine_GetDitherState(Engine(front)); }
int32_t HtFront_GetPairMode(const HT_FRONT* front) { return Engine(front) ? kPairMode : 0; }
int32_t HtFront_GetMode(const HT_FRONT* front) { return HtEngine_GetMode(Engine(front)); }
int32_t HtFront_GetStageKinds(const HT_FRONT* front) { return Engine(front) ? kStageKinds : 0; }
const void* HtFront_GetExtra(const HT_FRONT*) { return nullptr; }
int32_t HtFront_IsUniformMethod4(const HT_FRONT* front) { return HtEngine_IsUniformMethod4(Engine(front)); }
int32_t HtFront_FindInk(const HT_FRONT* front, int32_t ink_code) { return HtEngine_FindInk(Engine(front), ink_code); }
int32_t HtFront_GetPlaneCount(const HT_FRONT* front) { return HtEngine_GetPlaneCount(Engine(front)); }
