// Error diffusion: per halftone plane a context, made at job start, that
// fixes the plane's kernel (by bits per pixel, the ratio of horizontal to
// vertical resolution, the smallest dot size its level tables use and the
// halftone type), holds the tone-dependent threshold tables and keeps the
// error row that carries the diffused error from one raster line to the
// next. The kernels are threshold-matrix assisted: each pixel asks the
// plane's ordered-dither matrix whether it would print, and that answer
// picks the diffusion threshold.
//
// Error is kept in units of 1/64 of a level step: full scale 16320 =
// 255 x 64. Everything lives in the job's pool.
#pragma once

#include <cstdint>

#include "tone/engine/screens/level_tables.h"
#include "tone/engine/screens/threshold_matrix.h"

struct QCE_POOL;
struct QCE_LINE_BUF;
struct QCE_NOISE;

constexpr int32_t kEdFullScale = 16320;
// Ints before and after the line in every error row: the kernels reach 15
// columns either side of a pixel, and a run may end at the line's last cell.
constexpr int32_t kEdRowMargin = 30;
constexpr int32_t kEdThresholdCount = 256;

// Arguments alike for all kernels: output row, bit offset (0), ink line
// (8-bit samples), tag line or null (bit 6 of a tag selects tables[1]),
// error row (kEdRowMargin ints into its row), the level-table value arrays
// (normal, tagged; one int per sample for 1 bit, three running sums per
// sample for 2 bits), matrix, origin, threshold tables (A then B, 256 ints
// each), start pixel, pixel count, raster line. Pixels start .. start +
// count - 1 are read and diffused; every output byte that holds one of them
// is written whole, the bits of other pixels 0. The row is read and written
// from start - 15 to start + count + 14. With a sample cache (or null), what
// a call works out from the level tables before its first pixel is kept, and
// a later call whose tables and thresholds hold the same values reuses it.
struct QCE_ED_SAMPLE_CACHE;
typedef void ErrorDiffusionKernelFn(uint8_t* out, int32_t bit_offset, const uint8_t* line, const uint8_t* tags,
                                    int32_t* error_row, const int32_t* const tables[2],
                                    const QCE_THRESHOLD_MATRIX* matrix, const QCE_ORIGIN_PAIR* origin,
                                    const int32_t* thresholds, int32_t start, int32_t count, int32_t y,
                                    QCE_ED_SAMPLE_CACHE* cache);
typedef ErrorDiffusionKernelFn* ErrorDiffusionKernel;

// The twenty kernels: 1 or 2 bits, the ratio key (R1 equal resolutions, R2
// horizontal twice the vertical, R3 four times, R4 vertical twice the
// horizontal), for 2 bits the level class (C0 the small dot is the smallest
// used, C1 the medium, C2 only the large), and Ht6 the weights of halftone
// type 6 at equal resolutions.
ErrorDiffusionKernelFn EdKernel1BitR1;
ErrorDiffusionKernelFn EdKernel1BitR1Ht6;
ErrorDiffusionKernelFn EdKernel1BitR2;
ErrorDiffusionKernelFn EdKernel1BitR3;
ErrorDiffusionKernelFn EdKernel1BitR4;
ErrorDiffusionKernelFn EdKernel2BitR1C0;
ErrorDiffusionKernelFn EdKernel2BitR1C1;
ErrorDiffusionKernelFn EdKernel2BitR1C2;
ErrorDiffusionKernelFn EdKernel2BitR1C0Ht6;
ErrorDiffusionKernelFn EdKernel2BitR1C1Ht6;
ErrorDiffusionKernelFn EdKernel2BitR1C2Ht6;
ErrorDiffusionKernelFn EdKernel2BitR2C0;
ErrorDiffusionKernelFn EdKernel2BitR2C1;
ErrorDiffusionKernelFn EdKernel2BitR2C2;
ErrorDiffusionKernelFn EdKernel2BitR3C0;
ErrorDiffusionKernelFn EdKernel2BitR3C1;
ErrorDiffusionKernelFn EdKernel2BitR3C2;
ErrorDiffusionKernelFn EdKernel2BitR4C0;
ErrorDiffusionKernelFn EdKernel2BitR4C1;
ErrorDiffusionKernelFn EdKernel2BitR4C2;

// A row of a kernel table; a table ends with ratio key 0. The 1-bit tables
// are searched by ratio key alone (class 0).
struct ED_KERNEL_ROW {
  int32_t level_class;
  int32_t ratio_key;
  ErrorDiffusionKernel kernel;
};

// The two error rows of a plane: the current one and, for lines with two
// entries, the other.
struct QCE_ED_ROWS {
  int32_t* rows[2];
  int32_t row_length;  // the line buffer's width + 2 x kEdRowMargin
  int32_t current;     // 0 or 1
  int32_t entries;     // 1 or 2
  int32_t plane_code;
};

struct QCE_ED_CONTEXT {
  int32_t conversion_type;
  int32_t cell_size;
  QCE_ED_ROWS* rows;
  // A (the matrix says no dot) at 0, B (the matrix says dot) at 256.
  int32_t thresholds[2 * kEdThresholdCount];
  ErrorDiffusionKernel kernel;
  int32_t last_line;  // -1 before the first line
  int32_t bits;       // bits per pixel of the kernel, 1 or 2
  QCE_ED_SAMPLE_CACHE* samples;  // the kernel's, one instance's calls at a time
};

// A zeroed block of this size (any alignment) is an empty sample cache.
int32_t ErrorDiffusion_SampleCacheSize();

// The ratio key of two resolutions: 1 equal, 2 horizontal twice the
// vertical, 3 four times, 4 vertical twice the horizontal; 0 for any other
// ratio or a resolution below 1.
int32_t ErrorDiffusion_RatioKey(int32_t h_resolution, int32_t v_resolution);
// The smallest dot size (0, 1 or 2; a larger one counts as 2) that any of
// the four level tables uses; -1 when a table is missing or uses none.
int32_t ErrorDiffusion_LevelClass(const QCE_LEVEL_TABLE* const tables[4]);
// The kernel for bit_per_color (1 or 2), the halftone type, class and ratio
// key; null when the tables have none.
ErrorDiffusionKernel ErrorDiffusion_FindKernel(int32_t bit_per_color, int32_t ht_type, int32_t level_class,
                                               int32_t ratio_key);
// Threshold tables A then B: the breakpoint curves interpolated per level
// index, in units of 1/64.
void ErrorDiffusion_BuildThresholds(int32_t out[2 * kEdThresholdCount]);

// A plane's context, or null (no error code) when the resolutions give no
// ratio key, a level table uses no dot size, the conversion type is 4 or 6,
// no kernel fits, the line buffer is missing or has no width, or the pool
// has no memory. level_tables: the plane ink's tables of the four curve
// stages (pipeline planes 0 and 1, stages 0 and 1) as built, before running
// sums or reduction. The current row is filled with the noise of line 0.
QCE_ED_CONTEXT* ErrorDiffusion_CreateContext(int32_t output_type, int32_t h_resolution, int32_t v_resolution,
                                             int32_t conversion_type, int32_t cell_size, int32_t bit_per_color,
                                             int32_t ht_type, int32_t plane_code,
                                             const QCE_LEVEL_TABLE* const level_tables[4],
                                             const QCE_LINE_BUF* buffer, QCE_NOISE* noise, QCE_POOL* pool);
// Fills the current row with the noise of raster line `line`: +16 or -16
// per entry from a generator seeded with line + plane code x 1031, so the
// row depends only on the line and the plane.
void ErrorDiffusion_FillNoiseRow(QCE_ED_ROWS* rows, QCE_NOISE* noise, int32_t line);
// Page start: the current row gets the noise of `line`. 0, 1 for a missing
// context, rows or noise.
int32_t ErrorDiffusion_ResetRows(QCE_ED_CONTEXT* context, QCE_NOISE* noise, int32_t line);
// Entries per line (1 or 2). Growing to 2 seeds the other row from the
// current one (positive values times -20 / 100); shrinking flips the current
// row. 0, or 1 for a missing context or rows or a count outside 1..2.
int32_t ErrorDiffusion_SetEntries(QCE_ED_CONTEXT* context, int32_t entries);
// The error row of entry 0 or 1 for raster line `line` (kEdRowMargin ints
// into the row); when the line does not follow the last one the current row
// first gets the line's noise. Null for a missing context, rows or noise or
// another entry.
int32_t* ErrorDiffusion_GetRow(QCE_ED_CONTEXT* context, QCE_NOISE* noise, int32_t line, int32_t entry);
// Records the line whose entries have all run. 0, 1 for null.
int32_t ErrorDiffusion_SetLastLine(QCE_ED_CONTEXT* context, int32_t line);
// Runs the context's kernel over pixels start .. start + count - 1: 1 for a
// missing context, matrix, origin or level table, or ones the kernel cannot
// read (tables of fewer than 256 rows or other columns than its bits, a
// matrix without its padding, a range outside the error row); 0 without
// work for a missing output row, ink line or error row, or no pixels. An
// error row that is not one ErrorDiffusion_GetRow of this context handed out
// fails too.
int32_t ErrorDiffusion_Run(const QCE_ED_CONTEXT* context, uint8_t* out, int32_t bit_offset, const uint8_t* line,
                           const uint8_t* tags, int32_t* error_row, int32_t start, int32_t count,
                           const QCE_THRESHOLD_MATRIX* matrix, const QCE_ORIGIN_PAIR* origin,
                           const QCE_LEVEL_TABLE* const tables[2], int32_t y);
