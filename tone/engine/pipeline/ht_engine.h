// The halftone engine: per halftone plane a method (ordered dither or error
// diffusion), and the band driver that turns the converted ink lines of the
// line buffer into the dot rows the caller supplies. Everything it uses is
// seeded from the raster line and the plane code, so a sequence of lines
// gives the same dots on any thread. Results are 0 for success and 1 for
// failure; creation gives null.
#pragma once

#include <cstdint>

#include "tone/engine/base/qce_engine.h"
#include "tone/engine/halftone/band_context.h"
#include "tone/engine/halftone/ordered_dither.h"

struct QCE_POOL;
struct QCE_INK_SET;
struct QCE_LINE_BUF;
struct QCE_NOISE;
struct QCE_PLANE_STAGES;
struct QCE_ED_CONTEXT;

// Plane methods.
constexpr int32_t kHtMethodNone = 0;
constexpr int32_t kHtMethodDither = 1;
constexpr int32_t kHtMethodDiffusion = 2;
constexpr int32_t kHtMethodScreen = 4;  // recognised by two queries, never assigned

struct QCE_HT_ENGINE {
  int32_t method[kQceInkMax];  // by plane, in the ink set's plane order
  QCE_DITHER_CONTEXT* dither;
  QCE_ED_CONTEXT* diffusion[kQceInkMax];
  QCE_SCREEN_STATE screen;
  QCE_KERNEL_CONTEXT* kernel;
  const QCE_INK_SET* ink_set;
  QCE_LINE_POSITIONS* positions;
  // Per plane whether its tagged and normal tables hold the same levels, as
  // of the kernel context's build count: tags then choose nothing.
  uint32_t tables_checked[kQceInkMax];
  bool tables_same[kQceInkMax];
};

// ht_type 3 gives every plane ordered dither; 5 and 6 give error diffusion
// to the planes the ink set's id lists (none for an id it does not list).
// Null for another ht_type, an ink set without planes or no dither kernel
// for the conversion type, cell size (1 or 2 bytes) and bit_per_color.
QCE_HT_ENGINE* HtEngine_Create(int32_t ht_type, int32_t output_type, int32_t h_resolution, int32_t v_resolution,
                               int32_t bit_per_color, int32_t conversion_type, int32_t cell_size,
                               const QCE_INK_SET* ink_set, QCE_POOL* pool);
// Takes plane 0's dither stage as the screen and binds the curve stages of
// both pipeline planes (the second of a plane falling back to its first, a
// missing plane 1 to plane 0); a second stage whose level tables differ in
// shape from its first is refused.
int32_t HtEngine_BindLevels(QCE_HT_ENGINE* engine, const QCE_PLANE_STAGES* stages, QCE_POOL* pool,
                            const void* extra);
// An error-diffusion context for every plane of that method: 0 when at least
// one was made.
int32_t HtEngine_CreateErrorDiffusion(QCE_HT_ENGINE* engine, int32_t output_type, int32_t h_resolution,
                                      int32_t v_resolution, int32_t conversion_type, int32_t cell_size,
                                      int32_t bit_per_color, int32_t ht_type, QCE_LINE_BUF* buffer,
                                      QCE_NOISE* noise, QCE_POOL* pool);
// Installs the page's switch positions (null keeps the previous page's).
int32_t HtEngine_StartPage(QCE_HT_ENGINE* engine, const HTIF_SWITCH_POS* positions, QCE_POOL* pool);
// Every error-diffusion plane's row back to the noise of line 0; 1 when such
// a plane has no context.
int32_t HtEngine_ResetErrorDiffusion(QCE_HT_ENGINE* engine, QCE_NOISE* noise);
// Halftones 1 or 2 band lines from raster line v_position: the rows of band
// line li start at entry li x planes of output_rows, a second entry of a
// line writes planes x line_count rows further on. *generate_flag, when
// given, becomes -1.
int32_t HtEngine_HalftoneBand(QCE_HT_ENGINE* engine, QCE_LINE_BUF* buffer, QCE_NOISE* noise, uint8_t** output_rows,
                              int32_t* generate_flag, int32_t line_count, int32_t v_position,
                              const int32_t* gray_map);

// 8192 with a dither context, else 0.
int32_t HtEngine_GetDitherState(const QCE_HT_ENGINE* engine);
// 0 for no engine or planes, 2 when every plane screens (method 4), else 1.
int32_t HtEngine_GetMode(const QCE_HT_ENGINE* engine);
int32_t HtEngine_IsUniformMethod4(const QCE_HT_ENGINE* engine);
int32_t HtEngine_FindInk(const QCE_HT_ENGINE* engine, int32_t ink_code);  // -1 absent
int32_t HtEngine_GetPlaneCount(const QCE_HT_ENGINE* engine);
