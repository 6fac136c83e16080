// The halftone front: the fourth member of the converter, which owns the
// halftone engine and halftones the line buffer band by band. These are the
// calls the converter and the pipelines make of it; null or 1 means failure.
#pragma once

#include <cstdint>

#include "tone/engine/base/qce_engine.h"

struct QCE_POOL;
struct QCE_INK_SET;
struct QCE_LINE_BUF;
struct QCE_NOISE;
struct QCE_PLANE_STAGES;
struct HT_FRONT;

// A front for the conversion type, the line buffer's output width (cells)
// and cell size. Null for bit_per_color 0x22 with conversion type 4 or 6
// (8401) or an ht_type other than 3 (8402), an ht_type other than 3, 5 and
// 6, or an engine that cannot be made.
HT_FRONT* HtFront_Create(const QCE_HALFTONE* halftone, const QCE_OPTION* option, int32_t conversion_type,
                         int32_t width, int32_t cell_size, const QCE_INK_SET* ink_set, QCE_POOL* pool);
// Error-diffusion set-up for halftone types 5 and 6. 0 or 1.
int32_t HtFront_PrepareErrorDiffusion(HT_FRONT* front, const QCE_HALFTONE* halftone, int32_t conversion_type,
                                      int32_t cell_size, const QCE_INK_SET* ink_set, QCE_LINE_BUF* buffer,
                                      QCE_NOISE* noise, QCE_POOL* pool);
// Hands the pipeline's level and screen stages to the engine. 0 or 1.
int32_t HtFront_BindLevels(HT_FRONT* front, const QCE_PLANE_STAGES* stages, const QCE_INK_SET* ink_set,
                           QCE_POOL* pool);
int32_t HtFront_StartPage(HT_FRONT* front, const HTIF_SWITCH_POS* page, int32_t mode, QCE_POOL* pool);
// Re-seeds the error diffusion from the noise generator. 0, 1 for null.
int32_t HtFront_Reset(HT_FRONT* front, QCE_NOISE* noise);
// Halftones the line buffer's range into the output rows; gray_table is the
// gray LUT's table of a gray conversion, else null. 0 or 1.
int32_t HtFront_HalftoneBand(HT_FRONT* front, QCE_LINE_BUF* buffer, QCE_NOISE* noise, uint8_t** output_rows,
                             int32_t* generate_flag, int32_t v_size, int32_t v_position, const int32_t* gray_table);
// The front's answers to the pipelines, fixed for in-driver halftoning:
// level rows 256, in-driver 1, pair mode 2, stage kinds 4, no extra data.
int32_t HtFront_GetLevelRows(const HT_FRONT* front);
int32_t HtFront_IsInDriver(const HT_FRONT* front);
int32_t HtFront_GetDitherState(const HT_FRONT* front);  // the matrices' offset
int32_t HtFront_GetPairMode(const HT_FRONT* front);
int32_t HtFront_GetMode(const HT_FRONT* front);
int32_t HtFront_GetStageKinds(const HT_FRONT* front);
const void* HtFront_GetExtra(const HT_FRONT* front);
// 1 when every plane screens by method 4 (the tone-only LUTs then stand in
// for a conversion without LUT).
int32_t HtFront_IsUniformMethod4(const HT_FRONT* front);
// The output plane of an ink code, -1 when none (or a null front).
int32_t HtFront_FindInk(const HT_FRONT* front, int32_t ink_code);
// Output planes per input row; 0 for null.
int32_t HtFront_GetPlaneCount(const HT_FRONT* front);
