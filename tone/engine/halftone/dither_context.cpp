// The ordered-dither context of a job: the kernel chosen once from the
// conversion type, the ink-line cell size and bit_per_color, and the checks
// that keep each kernel call inside its tables, matrix and rows.
#include "tone/engine/base/engine_pool.h"
#include "tone/engine/halftone/ordered_dither.h"

namespace {

struct KernelRow {
  int32_t bit_per_color;
  DitherKernel8 kernel8;
  DitherKernel16 kernel16;
  int32_t bits;
};

// Conversion types 4 and 6 look every group up (their tables may print at
// level 0); the others skip all-zero groups.
constexpr KernelRow kKernels[] = {
    {1, DitherKernel1Bit, DitherKernel1Bit16, 1},
    {2, DitherKernel2Bit, DitherKernel2Bit16, 2},
    {0x22, DitherKernel2Bit, DitherKernel2Bit16, 2},
    {-1, nullptr, nullptr, 0},
};
constexpr KernelRow kKernelsType46[] = {
    {1, DitherKernel1BitType46, DitherKernel1Bit16, 1},
    {2, DitherKernel2BitType46, DitherKernel2Bit16, 2},
    {0x22, DitherKernel2BitType46, DitherKernel2Bit16, 2},
    {-1, nullptr, nullptr, 0},
};

constexpr int32_t kRows8 = 256;
constexpr int32_t kRows16 = 65535;  // 65535 reads row 65534
constexpr int32_t kGroupReach = 3;  // a group reads three thresholds past its first

// 1 when the call must be refused, 0 when it may run, -1 when there is
// nothing to do.
int32_t Check(const QCE_DITHER_CONTEXT* c, const void* out, const void* line, int32_t start, int32_t count,
              const QCE_THRESHOLD_MATRIX* m, const QCE_ORIGIN_PAIR* origin, const QCE_LEVEL_TABLE* const tables[2],
              int32_t rows, const int32_t* values[2]) {
  if (!c) return 1;
  if (!out || !line) return -1;
  if (!m || !origin || !tables || !tables[0] || !tables[1]) return 1;
  if (!m->thresholds || m->width <= 0 || m->height <= 0 ||
      static_cast<int64_t>(m->stride) < static_cast<int64_t>(m->width) + kGroupReach)
    return 1;
  const int32_t columns = c->bits == 1 ? 1 : 3;
  for (int32_t i = 0; i < 2; ++i) {
    if (!tables[i]->values || tables[i]->rows < rows || tables[i]->columns != columns) return 1;
    values[i] = tables[i]->values;
  }
  if (start < 0 || static_cast<int64_t>(start) + count > INT32_MAX) return 1;
  return count <= 0 ? -1 : 0;
}

// The kernel of the context's cell size over tables of at least `rows` rows.
template <typename Sample, typename Kernel>
int32_t Run(const QCE_DITHER_CONTEXT* c, Kernel kernel, int32_t rows, uint8_t* out, int32_t bit_offset,
            const Sample* line, const uint8_t* tags, int32_t start, int32_t count, const QCE_THRESHOLD_MATRIX* m,
            const QCE_ORIGIN_PAIR* origin, const QCE_LEVEL_TABLE* const tables[2], int32_t y) {
  const int32_t* values[2];
  const int32_t r = Check(c, out, line, start, count, m, origin, tables, rows, values);
  if (r != 0) return r < 0 ? 0 : 1;
  if (!kernel) return 1;
  kernel(out, bit_offset, line, tags, values, m, origin, start, count, y);
  return 0;
}

}  // namespace

QCE_DITHER_CONTEXT* DitherContext_Create(int32_t conversion_type, int32_t cell_size, int32_t bit_per_color,
                                         QCE_POOL* pool) {
  if (cell_size != 1 && cell_size != 2) return nullptr;
  const KernelRow* row = conversion_type == 4 || conversion_type == 6 ? kKernelsType46 : kKernels;
  for (; row->bit_per_color != -1 && row->bit_per_color != bit_per_color; ++row) {
  }
  if (row->bit_per_color == -1) return nullptr;
  auto* context = Pool_New<QCE_DITHER_CONTEXT>(pool);
  if (!context) return nullptr;
  *context = {conversion_type, cell_size, cell_size == 1 ? row->kernel8 : nullptr,
              cell_size == 2 ? row->kernel16 : nullptr, row->bits};
  return context;
}

int32_t DitherContext_Run8(const QCE_DITHER_CONTEXT* context, uint8_t* out, int32_t bit_offset, const uint8_t* line,
                           const uint8_t* tags, int32_t start, int32_t count, const QCE_THRESHOLD_MATRIX* matrix,
                           const QCE_ORIGIN_PAIR* origin, const QCE_LEVEL_TABLE* const tables[2], int32_t y) {
  return Run(context, context ? context->kernel8 : nullptr, kRows8, out, bit_offset, line, tags, start, count, matrix,
             origin, tables, y);
}

int32_t DitherContext_Run16(const QCE_DITHER_CONTEXT* context, uint8_t* out, int32_t bit_offset,
                            const uint16_t* line, const uint8_t* tags, int32_t start, int32_t count,
                            const QCE_THRESHOLD_MATRIX* matrix, const QCE_ORIGIN_PAIR* origin,
                            const QCE_LEVEL_TABLE* const tables[2], int32_t y) {
  return Run(context, context ? context->kernel16 : nullptr, kRows16, out, bit_offset, line, tags, start, count,
             matrix, origin, tables, y);
}

int32_t DitherContext_GetState(const QCE_DITHER_CONTEXT* context) { return context ? kDitherStateOffset : 0; }

int32_t DitherContext_GetConversionType(const QCE_DITHER_CONTEXT* context) {
  return context ? context->conversion_type : -1;
}
