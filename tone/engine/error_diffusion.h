// Error diffusion as the halftone engine calls it: one context per plane of
// that method, made at job start, which fixes the plane's kernel and keeps
// the error row that carries the diffused error from one raster line to the
// next. Results are 0 for success and 1 for failure.
#pragma once

#include <cstdint>

#include "tone/engine/level_tables.h"
#include "tone/engine/threshold_matrix.h"

struct QCE_POOL;
struct QCE_LINE_BUF;
struct QCE_NOISE;
struct QCE_ED_CONTEXT;

// The context of one plane from the engine's settings and the plane ink's
// four level tables (pipeline planes 0 and 1, curve stages 0 and 1, as made
// from the dot-size resource); null when the plane gets none.
QCE_ED_CONTEXT* ErrorDiffusion_CreateContext(int32_t output_type, int32_t h_resolution, int32_t v_resolution,
                                             int32_t conversion_type, int32_t cell_size, int32_t bit_per_color,
                                             int32_t ht_type, int32_t plane_code,
                                             const QCE_LEVEL_TABLE* const level_tables[4], QCE_LINE_BUF* buffer,
                                             QCE_NOISE* noise, QCE_POOL* pool);
// Refills the current error row with the noise of a raster line.
void ErrorDiffusion_ResetRows(QCE_ED_CONTEXT* context, QCE_NOISE* noise, int32_t line);
// The number of entries per raster line (1 or 2) the next lines have.
int32_t ErrorDiffusion_SetEntries(QCE_ED_CONTEXT* context, int32_t entries);
// The error row of an entry at raster line L, refilled with noise first
// unless L follows the last line; null for an entry above 1.
int32_t* ErrorDiffusion_GetRow(QCE_ED_CONTEXT* context, QCE_NOISE* noise, int32_t line, int32_t entry);
// Records L once every entry of the plane has run for it.
int32_t ErrorDiffusion_SetLastLine(QCE_ED_CONTEXT* context, int32_t line);
// Diffuses one ink line into one output row, like an ordered-dither kernel
// call with the error row added.
int32_t ErrorDiffusion_Run(const QCE_ED_CONTEXT* context, uint8_t* out, int32_t bit_offset, const uint8_t* line,
                           const uint8_t* tags, int32_t* error_row, int32_t start, int32_t count,
                           const QCE_THRESHOLD_MATRIX* matrix, const QCE_ORIGIN_PAIR* origin,
                           const QCE_LEVEL_TABLE* const tables[2], int32_t y);
