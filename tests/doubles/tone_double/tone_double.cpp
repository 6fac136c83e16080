// The halftoning kolotone double (see tone_double.h).
#include "tests/doubles/tone_double/tone_double.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "common/htif_records.h"

namespace {

constexpr int32_t kLinesPerStep = 2;
constexpr int32_t kPrtResX = 0x302;
constexpr int32_t kBitsPerPixel = 0x620;
constexpr int32_t kInkSetAll = 0x312;

std::atomic<int32_t> g_fail_row{-1};
std::atomic<KOLO_RESULT> g_fail_code{0};

struct Instance {
  int32_t conv = 0;
  int32_t mode = kHtModeHalftone;
  int32_t width = 0;        // image pixels
  int32_t channels = 0;
  int32_t pixel_step = 1;   // bytes_for_next_pixel of the image
  int32_t h_expansion = 1;
  int32_t bits = 1;
  int32_t ink_line_bytes = 0;
  int32_t ink_num = 0;
  int32_t ink_codes[KOLO_INK_NUM_MAX] = {};
  uint8_t fill = 0;
  int32_t position = 0;     // V
  int32_t held = 0;         // H
  std::vector<uint8_t> lines[kLinesPerStep];  // gathered input, channel-planar
  uint8_t order[KOLO_INK_NUM_MAX] = {};
  int32_t order_num = 0;
};

Instance* Of(void* handle) { return static_cast<Instance*>(handle); }

bool ReadFirst(const HTIF_INIT_PARAM* init, int32_t id, int32_t* value, int32_t* count = nullptr) {
  if (init->m_getValueFunc == nullptr) return false;
  void* data = nullptr;
  int32_t size = 0;
  int32_t type = 0;
  const int32_t n = init->m_getValueFunc(init->m_getValueParam, id, &data, &size, &type);
  if (count != nullptr) *count = n;
  if (n <= 0 || data == nullptr || size != 4) return false;
  std::memcpy(value, data, 4);
  return true;
}

// a < b with a negative b standing above every row, as the real library
// compares rows unsigned.
bool RowBelow(int64_t a, int64_t b) { return b < 0 || a < b; }

void Blank(Instance* in, int32_t slot) { std::fill(in->lines[slot].begin(), in->lines[slot].end(), in->fill); }

void Copy(Instance* in, const HTIF_DO_PARAM& p, int32_t slot, int64_t source_row) {
  Blank(in, slot);
  const int64_t band_left = p.xOffset;
  const int64_t band_right = band_left + std::max(p.width, 0);
  const int64_t left = std::clamp<int64_t>(std::max<int64_t>(p.clipRect.left, band_left), 0, in->width);
  const int64_t right = std::clamp<int64_t>(std::min<int64_t>(p.clipRect.right, band_right), left, in->width);
  const int32_t channels = std::min(in->channels, p.inputChNum);
  for (int32_t c = 0; c < channels; ++c) {
    if (p.inputData[c] == nullptr) continue;
    const uint8_t* src = p.inputData[c] + source_row * p.bpl;
    uint8_t* dst = in->lines[slot].data() + static_cast<size_t>(c) * in->width;
    for (int64_t x = left; x < right; ++x) dst[x] = src[(x - band_left) * in->pixel_step];
  }
}

void Gather(Instance* in, const HTIF_DO_PARAM& p) {
  const int64_t e = p.yExpand;
  const int64_t top = static_cast<int64_t>(p.clipRect.top) * e;
  const int64_t bottom = static_cast<int64_t>(p.clipRect.bottom) * e;
  if (in->held == 0 && in->position < top) in->position = static_cast<int32_t>(top);
  const int64_t step_end = static_cast<int64_t>(in->position) + kLinesPerStep;
  const int64_t end = RowBelow(step_end, bottom) ? step_end : bottom;
  for (int64_t r = static_cast<int64_t>(in->position) + in->held; r < end && in->held < kLinesPerStep; ++r) {
    const int64_t q = r / e - p.yOffset;
    if (r < top || q < 0)
      Blank(in, in->held);
    else
      Copy(in, p, in->held, q);
    ++in->held;
  }
}

// Writes `lines` gathered lines into the caller's blocks and reports them.
KOLO_RESULT Output(Instance* in, HTIF_DO_OUTPUT* out, int32_t lines, int32_t buffer_height) {
  const int32_t fail_row = g_fail_row.load();
  if (fail_row >= in->position && fail_row < in->position + lines) {
    in->held -= lines;
    return g_fail_code.load();
  }
  if (out->outputData == nullptr || buffer_height < lines) {
    in->held -= lines;
    return KOLO_ERR_PARAM;
  }
  for (int32_t i = 0; i < lines; ++i)
    for (int32_t j = 0; j < in->ink_num; ++j) {
      uint8_t* dst = out->outputData + (static_cast<size_t>(i) + static_cast<size_t>(j) * buffer_height) *
                                           static_cast<size_t>(in->ink_line_bytes);
      for (int32_t b = 0; b < in->ink_line_bytes; ++b)
        dst[b] = ToneDoubleByte(in->position + i, j, in->conv, in->lines[i].data(), in->channels, in->width,
                                in->h_expansion, in->bits, b);
    }
  out->vPos = in->position;
  out->outputLineNum = lines;
  out->outputHeadNum = 1;
  out->outputLineSize = in->ink_line_bytes * in->ink_num;
  std::memcpy(out->inkCode, in->ink_codes, sizeof(in->ink_codes));
  in->position += lines;
  in->held = 0;
  return 0;
}

int32_t BufferHeight(HTIF_DO_OUTPUT* out) {
  if (out->bufferHeight == 0) out->bufferHeight = kLinesPerStep;
  return out->bufferHeight;
}

void Prepare(Instance* in, HTIF_DO_OUTPUT* out, int32_t buffer_height) {
  out->outputLineNum = 0;
  out->outputLineSize = 0;
  out->inkNum = in->ink_num;
  out->inkOffset = in->ink_line_bytes * buffer_height;
}

}  // namespace

KOLO_EXPORT void ToneDouble_FailAtRow(int32_t row, KOLO_RESULT code) {
  g_fail_code.store(code);
  g_fail_row.store(row);
}

KOLO_EXPORT KOLO_RESULT HTIF_Initialize(void** pHandle, const HTIF_INIT_PARAM* init) {
  if (pHandle == nullptr || init == nullptr) return KOLO_ERR_PARAM;
  const int32_t c = init->ht_conv_index;
  if (init->p_conv_info == nullptr || init->p_image_info == nullptr || c < 0 || c >= init->ht_conv_info_num)
    return KOLO_ERR_PARAM;
  const CONV_INFO& conv = init->p_conv_info[c];
  if (conv.image_index < 0 || conv.image_index >= init->ht_image_info_num) return KOLO_ERR_PARAM;
  const IMAGE_INFO& image = init->p_image_info[conv.image_index];
  if (conv.out_ink_num < 0 || conv.out_ink_num > KOLO_INK_NUM_MAX || image.data_ch_num < 1 ||
      image.data_ch_num > KOLO_INK_NUM_MAX || image.image_size_x < 1 || image.image_res_x < 1)
    return KOLO_ERR_PARAM;

  Instance* in = *pHandle != nullptr ? Of(*pHandle) : new (std::nothrow) Instance;
  if (in == nullptr) return KOLO_ERR_MEMORY;
  in->conv = c;
  in->mode = init->ht_mode;
  in->width = image.image_size_x;
  in->channels = image.data_ch_num;
  in->pixel_step = std::max(image.bytes_for_next_pixel, 1);
  in->fill = image.data_type == KOLO_DATA_TYPE_RGB || image.data_type == KOLO_DATA_TYPE_RGB16 ? 255 : 0;
  int32_t res = 0;
  int32_t bits = 1;
  in->h_expansion = ReadFirst(init, kPrtResX, &res) && res >= image.image_res_x ? res / image.image_res_x : 1;
  if (!ReadFirst(init, kBitsPerPixel, &bits) || (bits != 1 && bits != 2)) bits = 1;
  in->bits = bits;
  if (in->mode == kHtModeConvertOnly) {
    in->h_expansion = 1;
    in->bits = 8;
  }
  const int64_t pixels = static_cast<int64_t>(in->width) * in->h_expansion;
  in->ink_line_bytes = static_cast<int32_t>((pixels * in->bits + 7) / 8);
  in->ink_num = conv.out_ink_num;
  for (int32_t j = 0; j < in->ink_num; ++j) in->ink_codes[j] = conv.p_out_ink_code[j];
  for (auto& line : in->lines) line.assign(static_cast<size_t>(in->channels) * in->width, in->fill);
  in->held = 0;
  int32_t first = 0;
  int32_t count = 0;
  ReadFirst(init, kInkSetAll, &first, &count);
  in->order_num = std::clamp(count, 0, static_cast<int32_t>(KOLO_INK_NUM_MAX));
  for (int32_t i = 0; i < in->order_num; ++i) in->order[i] = static_cast<uint8_t>(i);
  *pHandle = in;
  return 0;
}

KOLO_EXPORT KOLO_RESULT HTIF_StartPage(void* handle, const HTIF_SWITCH_POS*) {
  return handle != nullptr ? 0 : KOLO_ERR_PARAM;
}

KOLO_EXPORT KOLO_RESULT HTIF_GetInkBufferSize(void* handle, int32_t* pSize, int32_t Line, int32_t UseInkNum) {
  if (handle == nullptr || pSize == nullptr) return KOLO_ERR_PARAM;
  const int64_t lines = Line > 0 ? Line + (Line & 1) : kLinesPerStep;
  const int64_t inks = UseInkNum > 0 ? UseInkNum : Of(handle)->ink_num;
  *pSize = static_cast<int32_t>(lines * Of(handle)->width * inks);
  return 0;
}

KOLO_EXPORT KOLO_RESULT HTIF_GetOutputBufferSize(void* handle, int32_t* pSize, int32_t Line, int32_t UseInkNum) {
  if (handle == nullptr || pSize == nullptr) return KOLO_ERR_PARAM;
  const int64_t lines = Line > 0 ? Line : kLinesPerStep;
  const int64_t inks = UseInkNum > 0 ? UseInkNum : Of(handle)->ink_num;
  *pSize = static_cast<int32_t>(lines * Of(handle)->ink_line_bytes * inks);
  return 0;
}

KOLO_EXPORT KOLO_RESULT HTIF_GetVPosition(void* handle, int32_t* pVPosition) {
  if (handle == nullptr || pVPosition == nullptr) return KOLO_ERR_PARAM;
  *pVPosition = Of(handle)->position;
  return 0;
}

KOLO_EXPORT KOLO_RESULT HTIF_SetVPosition(void* handle, int32_t vPosition) {
  if (handle == nullptr || vPosition < 0) return KOLO_ERR_PARAM;
  Of(handle)->position = vPosition;
  return 0;
}

KOLO_EXPORT KOLO_RESULT HTIF_GetUnprocessedLineNum(void* handle, int32_t* pNum) {
  if (handle == nullptr || pNum == nullptr) return KOLO_ERR_PARAM;
  *pNum = Of(handle)->held;
  return 0;
}

KOLO_EXPORT KOLO_RESULT HTIF_DoConvertColor(void* handle, const HTIF_DO_PARAM* p, HTIF_DO_OUTPUT* out) {
  if (handle == nullptr || p == nullptr || out == nullptr || p->yExpand < 1) return KOLO_ERR_PARAM;
  Instance* in = Of(handle);
  const int32_t buffer_height = BufferHeight(out);
  Prepare(in, out, buffer_height);
  Gather(in, *p);
  if (in->held == 0) return 0;
  return Output(in, out, in->held, buffer_height);
}

KOLO_EXPORT KOLO_RESULT HTIF_DoHalftone(void* handle, const HTIF_DO_PARAM* p, HTIF_DO_OUTPUT* out) {
  if (handle == nullptr || p == nullptr || out == nullptr || p->yExpand < 1) return KOLO_ERR_PARAM;
  Instance* in = Of(handle);
  const int32_t buffer_height = BufferHeight(out);
  if (p->bpl == 0) {
    out->outputLineNum = 0;
    out->outputLineSize = 0;
    return 0;
  }
  Prepare(in, out, buffer_height);
  if (in->held > 0 && RowBelow(static_cast<int64_t>(in->position) + 2,
                               static_cast<int64_t>(p->clipRect.top) * p->yExpand))
    return Output(in, out, in->held, buffer_height);
  Gather(in, *p);
  if (in->held != kLinesPerStep) return 0;
  return Output(in, out, kLinesPerStep, buffer_height);
}

KOLO_EXPORT KOLO_RESULT HTIF_Remaind(void* handle, HTIF_DO_OUTPUT* out) {
  if (handle == nullptr || out == nullptr) return KOLO_ERR_PARAM;
  Instance* in = Of(handle);
  const int32_t buffer_height = BufferHeight(out);
  Prepare(in, out, buffer_height);
  if (in->held == 0) return 0;
  return Output(in, out, in->held, buffer_height);
}

KOLO_EXPORT KOLO_RESULT HTIF_EndPage(void* handle) { return handle != nullptr ? 0 : KOLO_ERR_PARAM; }

KOLO_EXPORT KOLO_RESULT HTIF_Terminate(void* handle, int32_t) {
  delete Of(handle);
  return 0;
}

KOLO_EXPORT KOLO_RESULT HTIF_ReInitCheck(void* handle, const HTIF_INIT_PARAM*, int32_t* pNeed) {
  if (handle == nullptr || pNeed == nullptr) return KOLO_ERR_PARAM;
  *pNeed = 0;
  return 0;
}

KOLO_EXPORT KOLO_RESULT HTIF_GetDoubleGamma(void* handle, int32_t num, int32_t* pDblg0, int32_t* pDblg255) {
  if (handle == nullptr || pDblg0 == nullptr || pDblg255 == nullptr) return KOLO_ERR_PARAM;
  for (int32_t i = 0; i < num; ++i) pDblg0[i] = pDblg255[i] = 100;
  return 0;
}

KOLO_EXPORT KOLO_RESULT HTIF_GetOutBufSizeInHtBuf(void* handle, int32_t* pSize, int32_t* pLineNum) {
  if (handle == nullptr || pSize == nullptr || pLineNum == nullptr) return KOLO_ERR_PARAM;
  *pLineNum = kLinesPerStep;
  *pSize = kLinesPerStep * Of(handle)->ink_line_bytes * Of(handle)->ink_num;
  return 0;
}

KOLO_EXPORT KOLO_RESULT HTIF_GetProcessLine(void* handle, int32_t* pLineNum) {
  if (handle == nullptr || pLineNum == nullptr) return KOLO_ERR_PARAM;
  *pLineNum = kLinesPerStep;
  return 0;
}

KOLO_EXPORT KOLO_RESULT HTIF_GetInkOrder(void* handle, int32_t* pInkNum, unsigned char** ppInkOrder) {
  if (handle == nullptr || pInkNum == nullptr || ppInkOrder == nullptr) return KOLO_ERR_PARAM;
  *pInkNum = Of(handle)->order_num;
  *ppInkOrder = Of(handle)->order;
  return 0;
}

KOLO_EXPORT KOLO_RESULT HTIF_GetMsshtInfo(void* handle, int32_t* pMssht, int32_t* pHeadNum) {
  if (handle == nullptr || pMssht == nullptr || pHeadNum == nullptr) return KOLO_ERR_PARAM;
  *pMssht = 0;
  *pHeadNum = 1;
  return 0;
}
