// Error-diffusion set-up: the kernel a plane gets, its threshold tables, and
// the error rows with their noise restarts.
#include <cstdint>

#include "tone/engine/base/engine_pool.h"
#include "tone/engine/halftone/error_diffusion.h"
#include "tone/kernels/kernel_types.h"
#include "tone/kernels/noise.h"

namespace {

constexpr int32_t kPlaneSeedStep = 1031;
// In error units of 1/64 level step, so the noise is a quarter of a step either way.
constexpr int32_t kNoiseAmplitude = 16;
constexpr int32_t kNoiseWordBits = 32;
constexpr uint32_t kLcgMultiplier = 69069;
constexpr uint32_t kLcgIncrement = 62003;
constexpr int32_t kLevelRows = 256;
constexpr int32_t kClassMax = 2;
constexpr int32_t kHtTypeB = 6;  // the halftone type with the weights of pattern B

// The kernel tables, each ended by ratio key 0.
constexpr ED_KERNEL_ROW k1BitHt6[] = {
    {0, 1, EdKernel1BitR1Ht6}, {0, 2, EdKernel1BitR2}, {0, 3, EdKernel1BitR3}, {0, 4, EdKernel1BitR4}, {0, 0, nullptr}};
constexpr ED_KERNEL_ROW k1Bit[] = {
    {0, 1, EdKernel1BitR1}, {0, 2, EdKernel1BitR2}, {0, 3, EdKernel1BitR3}, {0, 4, EdKernel1BitR4}, {0, 0, nullptr}};
// Differs from k2Bit only in the rows of ratio key 1; the other ratios share their kernels
// whatever the halftone type.
constexpr ED_KERNEL_ROW k2BitHt6[] = {
    {0, 1, EdKernel2BitR1C0Ht6}, {1, 1, EdKernel2BitR1C1Ht6}, {2, 1, EdKernel2BitR1C2Ht6},
    {0, 2, EdKernel2BitR2C0},    {1, 2, EdKernel2BitR2C1},    {2, 2, EdKernel2BitR2C2},
    {0, 3, EdKernel2BitR3C0},    {1, 3, EdKernel2BitR3C1},    {2, 3, EdKernel2BitR3C2},
    {0, 4, EdKernel2BitR4C0},    {1, 4, EdKernel2BitR4C1},    {2, 4, EdKernel2BitR4C2},
    {0, 0, nullptr}};
constexpr ED_KERNEL_ROW k2Bit[] = {
    {0, 1, EdKernel2BitR1C0}, {1, 1, EdKernel2BitR1C1}, {2, 1, EdKernel2BitR1C2},
    {0, 2, EdKernel2BitR2C0}, {1, 2, EdKernel2BitR2C1}, {2, 2, EdKernel2BitR2C2},
    {0, 3, EdKernel2BitR3C0}, {1, 3, EdKernel2BitR3C1}, {2, 3, EdKernel2BitR3C2},
    {0, 4, EdKernel2BitR4C0}, {1, 4, EdKernel2BitR4C1}, {2, 4, EdKernel2BitR4C2},
    {0, 0, nullptr}};

// Breakpoints of the threshold curves: level index, value in level steps.
constexpr int32_t kBreakCount = 12;
// Must rise strictly and end at 255: Interpolate searches without a bound and divides by the
// distance between neighbours.
constexpr int32_t kBreakX[kBreakCount] = {0, 1, 16, 126, 127, 160, 192, 200, 224, 245, 254, 255};
constexpr int32_t kBreakA[kBreakCount] = {255, 0, 16, 159, 160, 203, 245, 255, 199, 214, 239, 0};
constexpr int32_t kBreakB[kBreakCount] = {-255, -255, -255, -255, -255, -255, -127, -95, 0, 0, 0, 0};

// The curve at n, rounded half away from zero; a breakpoint gives its own
// value (so index 0 needs no segment to its left).
int32_t Interpolate(const int32_t* y, int32_t n) {
  // Stops at the first breakpoint at or right of n, which exists only for n up to 255.
  int32_t k = 0;
  while (kBreakX[k] < n) ++k;
  if (kBreakX[k] == n) return y[k] * 64;
  const int32_t width = kBreakX[k] - kBreakX[k - 1];
  const int32_t sum = y[k - 1] * (kBreakX[k] - n) + y[k] * (n - kBreakX[k - 1]);
  // Rounding happens in whole level steps before the scaling, so every threshold is a multiple of
  // 64. Curve A at 8: (0 x 8 + 16 x 7 + 7) / 15 = 7, giving 448. Division truncates toward zero,
  // so negative sums subtract the half: curve B at 201 is (-2185 - 12) / 24 = -91, giving -5824.
  return (sum >= 0 ? sum + width / 2 : sum - width / 2) / width * 64;
}

// The first column (dot size) of a table that holds a non-zero value; -1
// for none or a table without values.
int32_t FirstUsedColumn(const QCE_LEVEL_TABLE* t) {
  if (!t || !t->values || t->rows <= 0 || t->columns <= 0 || t->columns > kLevelColumnsMax) return -1;
  // Values are stored row by row but scanned column by column, so the first hit is the smallest
  // dot size used in any row.
  for (int32_t c = 0; c < t->columns; ++c)
    for (int32_t r = 0; r < t->rows; ++r)
      if (t->values[static_cast<int64_t>(r) * t->columns + c] != 0) return c;
  return -1;
}

bool TableFits(const QCE_LEVEL_TABLE* t, int32_t columns) {
  return t && t->values && t->rows >= kLevelRows && t->columns == columns;
}

}  // namespace

// Divides the larger resolution by the smaller, and the two directions have different keys: 1200 x
// 300 gives ratio 4 and key 3, while 300 x 1200 also gives 4 but key 0, since no kernel covers it.
int32_t ErrorDiffusion_RatioKey(int32_t h, int32_t v) {
  if (h < 1 || v < 1) return 0;
  if (v < h) {
    const int32_t ratio = h / v;
    return ratio == 2 ? 2 : ratio == 4 ? 3 : 0;
  }
  const int32_t ratio = v / h;
  return ratio == 1 ? 1 : ratio == 2 ? 4 : 0;
}

int32_t ErrorDiffusion_LevelClass(const QCE_LEVEL_TABLE* const tables[4]) {
  if (!tables) return -1;
  // Starting at 2 caps larger columns: first columns 3, 2, 3, 2 give class 2, and a single table
  // starting at 0 brings the result to 0.
  int32_t level_class = kClassMax;
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t column = FirstUsedColumn(tables[i]);
    if (column < 0) return -1;
    if (column < level_class) level_class = column;
  }
  return level_class;
}

ErrorDiffusionKernel ErrorDiffusion_FindKernel(int32_t bit_per_color, int32_t ht_type, int32_t level_class,
                                               int32_t ratio_key) {
  const bool b = ht_type == kHtTypeB;
  const ED_KERNEL_ROW* row = bit_per_color == 1 ? (b ? k1BitHt6 : k1Bit) : bit_per_color == 2 ? (b ? k2BitHt6 : k2Bit) : nullptr;
  // Key 0 is the end mark of the tables, so it is refused before the search.
  if (!row || ratio_key == 0) return nullptr;
  // The 1-bit tables hold class 0 only; a plane whose class is 1 or 2 would otherwise find no
  // kernel.
  if (bit_per_color == 1) level_class = 0;
  for (; row->ratio_key != 0; ++row)
    if (row->ratio_key == ratio_key && row->level_class == level_class) return row->kernel;
  return nullptr;
}

void ErrorDiffusion_BuildThresholds(int32_t out[2 * kEdThresholdCount]) {
  for (int32_t n = 0; n < kEdThresholdCount; ++n) {
    out[n] = Interpolate(kBreakA, n);
    out[kEdThresholdCount + n] = Interpolate(kBreakB, n);
  }
}

QCE_ED_CONTEXT* ErrorDiffusion_CreateContext(int32_t, int32_t h_resolution, int32_t v_resolution,
                                             int32_t conversion_type, int32_t cell_size, int32_t bit_per_color,
                                             int32_t ht_type, int32_t plane_code,
                                             const QCE_LEVEL_TABLE* const level_tables[4],
                                             const QCE_LINE_BUF* buffer, QCE_NOISE* noise, QCE_POOL* pool) {
  const int32_t ratio_key = ErrorDiffusion_RatioKey(h_resolution, v_resolution);
  const int32_t level_class = ErrorDiffusion_LevelClass(level_tables);
  // All refusals come before the first pool allocation, so a plane without error diffusion takes
  // nothing from the pool.
  if (level_class < 0 || conversion_type == 4 || conversion_type == 6) return nullptr;
  const ErrorDiffusionKernel kernel = ErrorDiffusion_FindKernel(bit_per_color, ht_type, level_class, ratio_key);
  if (!kernel || !buffer || !noise || buffer->width <= 0) return nullptr;
  const int64_t length = static_cast<int64_t>(buffer->width) + 2 * kEdRowMargin;
  // The byte count is handed to the pool as a 32-bit int; the product is formed in 64 bits so that
  // a huge width is refused instead of wrapping.
  if (length * static_cast<int64_t>(sizeof(int32_t)) > INT32_MAX) return nullptr;
  auto* rows = Pool_New<QCE_ED_ROWS>(pool);
  auto* context = rows ? Pool_New<QCE_ED_CONTEXT>(pool) : nullptr;
  if (!context) return nullptr;
  const int32_t bytes = static_cast<int32_t>(length * static_cast<int64_t>(sizeof(int32_t)));
  for (int32_t r = 0; r < 2; ++r) {
    rows->rows[r] = static_cast<int32_t*>(Pool_Alloc(pool, bytes));
    if (!rows->rows[r]) return nullptr;
  }
  rows->row_length = static_cast<int32_t>(length);
  rows->current = 0;
  rows->entries = 1;
  rows->plane_code = plane_code;
  // Needs the current index, row length and plane code set above. Only row 0 is filled; row 1 gets
  // its values when ErrorDiffusion_SetEntries grows to two entries.
  ErrorDiffusion_FillNoiseRow(rows, noise, 0);
  context->conversion_type = conversion_type;
  context->cell_size = cell_size;
  context->rows = rows;
  ErrorDiffusion_BuildThresholds(context->thresholds);
  context->kernel = kernel;
  context->last_line = -1;
  context->bits = bit_per_color;
  // Without its block the kernel works its records out at every call.
  context->samples = static_cast<QCE_ED_SAMPLE_CACHE*>(Pool_Alloc(pool, ErrorDiffusion_SampleCacheSize()));
  return context;
}

void ErrorDiffusion_FillNoiseRow(QCE_ED_ROWS* rows, QCE_NOISE* noise, int32_t line) {
  if (!rows || !noise) return;
  const uint32_t seed = static_cast<uint32_t>(line) + static_cast<uint32_t>(rows->plane_code) * kPlaneSeedStep;
  uint32_t s = Noise_Seed(noise, seed);
  uint32_t r = s;
  int32_t* row = rows->rows[rows->current];
  // Covers the margins too and overwrites any error carried in the row. Each generator word serves
  // 32 entries, lowest bit first; then the generator steps modulo 2^32.
  for (int32_t i = 0; i < rows->row_length; ++i) {
    row[i] = (r & 1) ? kNoiseAmplitude : -kNoiseAmplitude;
    r >>= 1;
    if ((i + 1) % kNoiseWordBits == 0) {
      s = s * kLcgMultiplier + kLcgIncrement;
      r = s;
    }
  }
}

// Leaves the other row and the last line as they are, so the next ErrorDiffusion_GetRow still
// judges continuity by the old last line.
int32_t ErrorDiffusion_ResetRows(QCE_ED_CONTEXT* context, QCE_NOISE* noise, int32_t line) {
  if (!context || !context->rows || !noise) return 1;
  ErrorDiffusion_FillNoiseRow(context->rows, noise, line);
  return 0;
}

int32_t ErrorDiffusion_SetEntries(QCE_ED_CONTEXT* context, int32_t entries) {
  if (!context || !context->rows || entries < 1 || entries > 2) return 1;
  QCE_ED_ROWS* rows = context->rows;
  if (entries > rows->entries) {
    const int32_t* from = rows->rows[rows->current];
    int32_t* to = rows->rows[1 - rows->current];
    // Positive error is turned into a fifth of its size below zero, truncated: 1000 becomes -200
    // and 16 becomes -3. Zero and negative error is copied unchanged.
    for (int32_t i = 0; i < rows->row_length; ++i) to[i] = from[i] > 0 ? from[i] * -20 / 100 : from[i];
  } else if (entries < rows->entries) {
    // The row that served entry 1 now serves entry 0 and carries its error on.
    rows->current = 1 - rows->current;
  }
  rows->entries = entries;
  return 0;
}

int32_t* ErrorDiffusion_GetRow(QCE_ED_CONTEXT* context, QCE_NOISE* noise, int32_t line, int32_t entry) {
  if (!context || !context->rows || !noise || entry < 0 || entry > 1) return nullptr;
  QCE_ED_ROWS* rows = context->rows;
  // Compared in 64 bits so that the largest line number cannot overflow. The last line moves only
  // through ErrorDiffusion_SetLastLine, which therefore has to follow each finished line;
  // otherwise the next line looks like a jump and its carried error is replaced by noise.
  if (static_cast<int64_t>(line) != static_cast<int64_t>(context->last_line) + 1)
    ErrorDiffusion_FillNoiseRow(rows, noise, line);
  // Entry 0 is the current row, entry 1 the other: with current 1 they are rows 1 and 0.
  const int32_t index = rows->current == 0 ? entry : 1 - entry;
  return rows->rows[index] + kEdRowMargin;
}

int32_t ErrorDiffusion_SetLastLine(QCE_ED_CONTEXT* context, int32_t line) {
  if (!context) return 1;
  context->last_line = line;
  return 0;
}

int32_t ErrorDiffusion_Run(const QCE_ED_CONTEXT* context, uint8_t* out, int32_t bit_offset, const uint8_t* line,
                           const uint8_t* tags, int32_t* error_row, int32_t start, int32_t count,
                           const QCE_THRESHOLD_MATRIX* matrix, const QCE_ORIGIN_PAIR* origin,
                           const QCE_LEVEL_TABLE* const tables[2], int32_t y) {
  if (!context) return 1;
  // Tested before the matrix and tables, so a call with nothing to draw succeeds even when those
  // are missing.
  if (!out || !line || !error_row) return 0;
  if (!matrix || !origin || !tables || !context->kernel || !context->rows) return 1;
  const QCE_ED_ROWS* rows = context->rows;
  // The length check below relies on this exact start; a pointer already advanced by some pixels
  // would shift the kernel's reach past the margin.
  if (error_row != rows->rows[0] + kEdRowMargin && error_row != rows->rows[1] + kEdRowMargin) return 1;
  if (!matrix->thresholds || matrix->width <= 0 || matrix->height <= 0 ||
      static_cast<int64_t>(matrix->stride) < static_cast<int64_t>(matrix->width) + 3)
    return 1;
  // One value per sample for 1 bit, three running sums for 2 bits. The kernel receives bare value
  // arrays without their shape, so a mismatch has to be caught here.
  const int32_t columns = context->bits == 1 ? 1 : 3;
  if (!TableFits(tables[0], columns) || !TableFits(tables[1], columns)) return 1;
  // The kernel reaches kEdReach columns either side of the run, inside the
  // margins of a row as long as the run lies within the line.
  const int64_t width = static_cast<int64_t>(rows->row_length) - 2 * kEdRowMargin;
  // With a width of 100, start 90 and count 10 pass, count 11 fails. The sum is 64-bit so it
  // cannot wrap.
  if (start < 0 || count < 0 || static_cast<int64_t>(start) + count > width) return 1;
  if (count == 0) return 0;
  const int32_t* values[2] = {tables[0]->values, tables[1]->values};
  context->kernel(out, bit_offset, line, tags, error_row, values, matrix, origin, context->thresholds, start, count, y,
                  context->samples);
  return 0;
}
