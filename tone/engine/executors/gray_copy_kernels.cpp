// The gray and channel-copy kernels. Each line is one loop over its pixels,
// specialised by the horizontal factor (a fixed run of stores per pixel) and,
// for the usual interleaved layouts, by the byte step between pixels (gray
// reads interleaved RGB as one stream), so the compiler vectorises the loads
// as well; other layouts take the same loop with their steps at run time.
#include <cstddef>
#include <cstring>

#include "tone/engine/executors/gray_copy.h"
#include "tone/engine/executors/gray_vector.h"
#include "tone/kernels/line_buf.h"

namespace {

// In 16 bits (25500 at most), so the division vectorises as a multiply.
inline uint8_t Gray(uint16_t r, uint16_t g, uint16_t b) {
  const uint16_t sum = static_cast<uint16_t>(30 * r + 59 * g + 11 * b);
  return static_cast<uint8_t>(sum / 100);
}

// The samples of one plane as bytes: 8-bit samples, or the high byte of each
// little-endian 16-bit one.
struct Plane {
  const uint8_t* p;
  ptrdiff_t step;  // bytes between pixels
};

Plane HighBytes(const uint8_t* plane, int32_t x0, int32_t input_step, int32_t sample_type) {
  const ptrdiff_t step = static_cast<ptrdiff_t>(input_step) * sample_type;
  return {plane + static_cast<ptrdiff_t>(x0) * step + (sample_type - 1), step};
}

// Separate planes, each at its own step.
template <int kFactor>
void GrayCells(uint8_t* __restrict out, Plane r, Plane g, Plane b, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t v = Gray(r.p[i * r.step], g.p[i * g.step], b.p[i * b.step]);
    for (int32_t j = 0; j < kFactor; ++j) out[i * kFactor + j] = v;
  }
}

// Interleaved pixels: R at p, G at p + kGap, B at p + 2 kGap, kStep bytes a
// pixel; read as one stream.
template <int kFactor, int kStep, int kGap>
void GrayInterleaved(uint8_t* __restrict out, const uint8_t* __restrict p, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* s = p + i * kStep;
    const uint8_t v = Gray(s[0], s[kGap], s[2 * kGap]);
    for (int32_t j = 0; j < kFactor; ++j) out[i * kFactor + j] = v;
  }
}

template <int kFactor>
void GrayPixels(uint8_t* out, Plane r, Plane g, Plane b, int32_t count, int32_t sample_type) {
  const bool steps = r.step == g.step && r.step == b.step;
  const bool packed = steps && g.p == r.p + sample_type && b.p == g.p + sample_type;
  const ptrdiff_t pixel = packed ? r.step / sample_type : 0;  // samples a pixel: 3 or 4 for RGB and RGBx
  if (kFactor == 1 && packed && sample_type == 1 && (pixel == 3 || pixel == 4)) {
    const int32_t done = gray_vector::GrayInterleaved(r.p, static_cast<int32_t>(pixel), count, out);
    const Plane rest[3] = {{r.p + done * r.step, r.step}, {g.p + done * g.step, g.step}, {b.p + done * b.step, b.step}};
    return GrayCells<1>(out + done, rest[0], rest[1], rest[2], count - done);
  }
  if (packed && sample_type == 1 && pixel == 3) return GrayInterleaved<kFactor, 3, 1>(out, r.p, count);
  if (packed && sample_type == 1 && pixel == 4) return GrayInterleaved<kFactor, 4, 1>(out, r.p, count);
  if (packed && sample_type == 2 && pixel == 3) return GrayInterleaved<kFactor, 6, 2>(out, r.p, count);
  if (packed && sample_type == 2 && pixel == 4) return GrayInterleaved<kFactor, 8, 2>(out, r.p, count);
  GrayCells<kFactor>(out, r, g, b, count);
}

// Pixels x0 .. x0 + count - 1 of one row of R, G, B planes into a line from
// cell factor x x0 on.
void GrayRow(uint8_t* line, const uint8_t* const* planes, int32_t input_step, int32_t sample_type, int32_t factor,
             int32_t x0, int32_t count) {
  const Plane r = HighBytes(planes[0], x0, input_step, sample_type);
  const Plane g = HighBytes(planes[1], x0, input_step, sample_type);
  const Plane b = HighBytes(planes[2], x0, input_step, sample_type);
  uint8_t* out = line + static_cast<ptrdiff_t>(x0) * factor;
  switch (factor) {
    case 1: return GrayPixels<1>(out, r, g, b, count, sample_type);
    case 2: return GrayPixels<2>(out, r, g, b, count, sample_type);
    case 4: return GrayPixels<4>(out, r, g, b, count, sample_type);
    case 8: return GrayPixels<8>(out, r, g, b, count, sample_type);
    default:
      for (int32_t i = 0; i < count; ++i)
        std::memset(out + static_cast<ptrdiff_t>(i) * factor, Gray(r.p[i * r.step], g.p[i * g.step], b.p[i * b.step]),
                    static_cast<size_t>(factor));
  }
}

// The range a kernel writes, set in the buffer; false when the buffer
// refuses it (then nothing is written).
bool SetRange(QCE_LINE_BUF* buffer, int32_t factor, int32_t x0, int32_t x1) {
  return x0 <= x1 && LineBuf_SetRange(buffer, factor * x0, factor * x1) == 0;
}

template <typename Cell, int kFactor, int kStep>
void CopyCells(Cell* __restrict out, const uint8_t* src, ptrdiff_t step, int32_t count) {
  const ptrdiff_t st = kStep ? kStep : step;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* s = src + i * st;
    const Cell v = sizeof(Cell) == 1 ? s[0] : static_cast<Cell>(s[0] | s[1] << 8);
    for (int32_t j = 0; j < kFactor; ++j) out[i * kFactor + j] = v;
  }
}

template <typename Cell, int kFactor>
void CopyCells(Cell* out, const uint8_t* src, ptrdiff_t step, int32_t count) {
  switch (step) {
    case 1: return CopyCells<Cell, kFactor, 1>(out, src, step, count);
    case 2: return CopyCells<Cell, kFactor, 2>(out, src, step, count);
    case 3: return CopyCells<Cell, kFactor, 3>(out, src, step, count);
    case 4: return CopyCells<Cell, kFactor, 4>(out, src, step, count);
    case 6: return CopyCells<Cell, kFactor, 6>(out, src, step, count);
    case 8: return CopyCells<Cell, kFactor, 8>(out, src, step, count);
    default: return CopyCells<Cell, kFactor, 0>(out, src, step, count);
  }
}

template <typename Cell>
void CopyLine(Cell* out, const uint8_t* src, ptrdiff_t step, int32_t factor, int32_t count) {
  switch (factor) {
    case 1: return CopyCells<Cell, 1>(out, src, step, count);
    case 2: return CopyCells<Cell, 2>(out, src, step, count);
    case 4: return CopyCells<Cell, 4>(out, src, step, count);
    case 8: return CopyCells<Cell, 8>(out, src, step, count);
    default:
      for (int32_t i = 0; i < count; ++i) {
        const uint8_t* s = src + i * step;
        const Cell v = sizeof(Cell) == 1 ? s[0] : static_cast<Cell>(s[0] | s[1] << 8);
        for (int32_t j = 0; j < factor; ++j) out[static_cast<ptrdiff_t>(i) * factor + j] = v;
      }
  }
}

template <typename Cell>
Cell* Line(QCE_LINE_BUF* buffer, int32_t ink, int32_t line);
template <>
uint8_t* Line<uint8_t>(QCE_LINE_BUF* buffer, int32_t ink, int32_t line) {
  return LineBuf_GetLine8(buffer, ink, line);
}
template <>
uint16_t* Line<uint16_t>(QCE_LINE_BUF* buffer, int32_t ink, int32_t line) {
  return LineBuf_GetLine16(buffer, ink, line);
}

template <typename Cell>
void Copy(int32_t n, int32_t shared, QCE_LINE_BUF* buffer, int32_t input_step, int32_t factor,
          const uint8_t* const* rows, const uint8_t** tag_rows, int32_t tag_step, int32_t x0, int32_t x1) {
  if (!SetRange(buffer, factor, x0, x1)) return;
  const int32_t count = x1 - x0;
  const ptrdiff_t step = static_cast<ptrdiff_t>(input_step) * static_cast<ptrdiff_t>(sizeof(Cell));
  const ptrdiff_t first = static_cast<ptrdiff_t>(x0) * factor;
  const int32_t row_count = shared ? 1 : 2;
  for (int32_t r = 0; r < row_count; ++r)
    for (int32_t k = 0; k < n; ++k) {
      Cell* out = Line<Cell>(buffer, k, r);
      const uint8_t* src = rows[r * n + k];
      if (!out || !src) continue;
      if (LineBuf_GetChannelMap(buffer, k) != 0)
        std::memset(out + first, 0, static_cast<size_t>(count) * factor * sizeof(Cell));
      else
        CopyLine(out + first, src + static_cast<ptrdiff_t>(x0) * step, step, factor, count);
    }
  uint8_t* tag_lines[2] = {LineBuf_GetTagLine(buffer, 0), LineBuf_GetTagLine(buffer, 1)};
  if (!tag_lines[0] || !tag_lines[1] || !tag_rows) return;
  for (int32_t r = 0; r < row_count; ++r) {
    if (!tag_rows[r]) continue;
    const uint8_t* tags = tag_rows[r] + static_cast<ptrdiff_t>(x0) * tag_step;
    CopyLine(tag_lines[r] + first, tags, tag_step, factor, count);
    tag_rows[r] = tags + static_cast<ptrdiff_t>(count) * tag_step;
  }
}

}  // namespace

void RgbToGrayRowKernel(QCE_LINE_BUF* buffer, int32_t input_step, int32_t sample_type, int32_t factor,
                        const uint8_t*** input_rows, const uint8_t**, int32_t x0, int32_t x1) {
  uint8_t* line = LineBuf_GetLine8(buffer, 0, 0);
  if (!line || !input_rows || !SetRange(buffer, factor, x0, x1)) return;
  GrayRow(line, *input_rows, input_step, sample_type, factor, x0, x1 - x0);
}

void RgbToGrayBlockKernel(QCE_LINE_BUF* buffer, int32_t input_step, int32_t sample_type, int32_t factor,
                          const uint8_t*** input_rows, const uint8_t**, int32_t x0, int32_t x1) {
  uint8_t* lines[2] = {LineBuf_GetLine8(buffer, 0, 0), LineBuf_GetLine8(buffer, 0, 1)};
  if (!lines[0] || !lines[1] || !input_rows || !SetRange(buffer, factor, x0, x1)) return;
  const uint8_t* const* rows = *input_rows;
  const int32_t count = x1 - x0;
  for (int32_t r = 0; r < 2; ++r) {
    GrayRow(lines[r], rows + 3 * r, input_step, sample_type, factor, x0, count);
    // Cells go in pairs: an odd range's last pair repeats its pixel in the
    // cell after the range, unless that cell is past the line.
    const int64_t cells = static_cast<int64_t>(count) * factor;
    const int64_t after = static_cast<int64_t>(x1) * factor;
    if (count > 0 && cells % 2 != 0 && after < buffer->width) lines[r][after] = lines[r][after - 1];
  }
}

void ChannelCopyKernel(int32_t n, int32_t shared, QCE_LINE_BUF* buffer, int32_t input_step, int32_t sample_type,
                       int32_t factor, const uint8_t*** input_rows, const uint8_t** tag_rows, int32_t tag_step,
                       int32_t x0, int32_t x1) {
  if (!buffer || !input_rows || n < 1 || n > kConvertInkMax) return;
  if (sample_type == 1)
    Copy<uint8_t>(n, shared, buffer, input_step, factor, *input_rows, tag_rows, tag_step, x0, x1);
  else if (sample_type == 2)
    Copy<uint16_t>(n, shared, buffer, input_step, factor, *input_rows, tag_rows, tag_step, x0, x1);
}

const GRAY_KERNEL_RECORD GrayKernels = {RgbToGrayRowKernel, RgbToGrayBlockKernel, nullptr};

const COPY_KERNEL_ROW CopyKernels[] = {
    {1, ChannelCopyKernel, nullptr},  {4, ChannelCopyKernel, nullptr},  {5, ChannelCopyKernel, nullptr},
    {6, ChannelCopyKernel, nullptr},  {7, ChannelCopyKernel, nullptr},  {8, ChannelCopyKernel, nullptr},
    {9, ChannelCopyKernel, nullptr},  {10, ChannelCopyKernel, nullptr}, {11, ChannelCopyKernel, nullptr},
    {12, ChannelCopyKernel, nullptr}, {-1, nullptr, nullptr},
};

const COPY_KERNEL_ROW CopyIntent7Kernels[] = {
    {6, ChannelCopyKernel, nullptr},  {7, ChannelCopyKernel, nullptr},  {8, ChannelCopyKernel, nullptr},
    {10, ChannelCopyKernel, nullptr}, {11, ChannelCopyKernel, nullptr}, {12, ChannelCopyKernel, nullptr},
    {-1, nullptr, nullptr},
};
