#include "core/halftone/band_submission_work.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <limits>
#include <new>

#include "core/params/param_ids.h"
#include "core/params/param_table.h"
#include "core/trace/api_trace_log.h"
#include "core/trace/raster_dump.h"

namespace {

constexpr int32_t kParamLayers = 0x64A;  // output layers per group
constexpr int32_t kSpoolInkAmount = 2;   // spool type of the ink-amount planes
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

bool FitsInt32(int64_t v) { return v >= std::numeric_limits<int32_t>::min() && v <= kInt32Max; }

int64_t CeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

// [offset, offset + length) lies inside a block of `size` bytes.
bool Inside(int64_t offset, int64_t length, int64_t size) {
  return offset >= 0 && length >= 0 && offset <= size && length <= size - offset;
}

}  // namespace

BandSubmissionWork::BandSubmissionWork() {
  message_[0] = '\0';
  std::memset(shared_groups_, 0, sizeof(shared_groups_));
  std::memset(ccc_bitmaps_, 0, sizeof(ccc_bitmaps_));
  for (int32_t i = 0; i < kBandSlotMax; ++i) {
    slots_[i].owner = this;
    slots_[i].index = i;
  }
}

BandSubmissionWork::~BandSubmissionWork() = default;

void BandSubmissionWork::Report(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int32_t written = FormatV(message_, kMessageSize, format, args);
  va_end(args);
  if (written > 0 && page_.log != nullptr) page_.log->WriteError(message_);
}

bool BandSubmissionWork::ReadInt(int32_t id, int32_t* value) const {
  return page_.table != nullptr && page_.table->ReadFirstInt(id, value);
}

void* BandSubmissionWork::Instance(int32_t conv, int32_t slot) const {
  if (page_.instances == nullptr || conv < 0 || conv >= page_.conv_num || conv >= kBandConvMax || slot < 0 ||
      slot >= kBandSlotMax)
    return nullptr;
  return page_.instances[conv * kBandSlotMax + slot];
}

int32_t BandSubmissionWork::PageSlots() const { return std::clamp(page_.thread_num, 1, kBandSlotMax); }

const HTIF_DO_PARAM& BandSubmissionWork::WorkRecord(int32_t conv, int32_t slot) const {
  static const HTIF_DO_PARAM kNone = {};
  const size_t at = static_cast<size_t>(conv) * kBandSlotMax + static_cast<size_t>(slot);
  if (conv < 0 || slot < 0 || slot >= kBandSlotMax || at >= records_.size()) return kNone;
  return records_[at];
}

void BandSubmissionWork::StartPage(const BAND_PAGE& page) {
  page_ = page;
  first_slot_ = 0;
  held_ = 0;
  lines_done_ = 0;
  band_width_ = band_height_ = 0;
  EndPending();
  rounding_.StartPage(page.image_num, page.source_images != nullptr ? page.source_images : page.images);
  copier_.Setup(page.halftoned_bits);
}

// ---------------------------------------------------------------------------
// Band submission

KOLO_RESULT BandSubmissionWork::SizeBuffers(const BAND_AREA& area0, int32_t conv_num) {
  const IMAGE_INFO& image0 = page_.images[0];
  int64_t w = static_cast<int64_t>(area0.band.right) - area0.band.left;
  int64_t h = static_cast<int64_t>(area0.band.bottom) - area0.band.top;
  if (w <= 0 || h <= 0) return KOLO_ERR_PARAM_OUTRANGE;
  if (page_.spool_type != kSpoolInkAmount) {
    int32_t res_x = 0;
    int32_t res_y = 0;
    if (!ReadInt(KRIDS32_PRT_RES_X, &res_x) || !ReadInt(KRIDS32_PRT_RES_y, &res_y)) return KOLO_ERR_INTERNAL;
    if (image0.image_res_x <= 0 || image0.image_res_y <= 0 || res_x <= 0 || res_y <= 0)
      return KOLO_ERR_PARAM_OUTRANGE;
    w = res_x * w / image0.image_res_x;
    h = res_y * h / image0.image_res_y;
  }
  const int64_t step = page_.lines_per_step;
  if (step < 1 || step > 64) return KOLO_ERR_INTERNAL;
  const int64_t height = CeilDiv(h, step) * step;
  // Two steps more than the band: a line held back from the band before
  // moves every share down by one, and a worker's last call, which only
  // reports its share used up, may begin after the share's last line.
  const int64_t lines = height + 2 * step;
  if (w > kInt32Max || lines > kInt32Max) return KOLO_ERR_PARAM_OUTRANGE;
  const int32_t buffer_lines = static_cast<int32_t>(lines);
  const HTIF_FUNCTIONS& f = *page_.functions;
  const bool ink_amount = page_.spool_type == kSpoolInkAmount;

  try {
    if (conv_buffers_.size() < static_cast<size_t>(conv_num)) conv_buffers_.resize(static_cast<size_t>(conv_num));
  } catch (const std::bad_alloc&) {
    Report("new fail(Alloc Halftone Buffer)\n");
    return KOLO_ERR_MEMORY;
  }
  for (int32_t c = 0; c < conv_num; ++c) {
    void* instance = Instance(c, 0);
    const int32_t inks = page_.convs[c].out_ink_num;
    if (instance == nullptr) return KOLO_ERR_INTERNAL;
    if (inks < 1 || inks > KOLO_INK_NUM_MAX) return KOLO_ERR_PARAM_OUTRANGE;
    int32_t size = 0;
    const KOLO_RESULT r = ink_amount ? f.GetInkBufferSize(instance, &size, buffer_lines, inks)
                                     : f.GetOutputBufferSize(instance, &size, buffer_lines, inks);
    if (r != KOLO_OK) {
      Report("fail GetBufferSize()\n");
      return r;
    }
    if (size < 0) return KOLO_ERR_INTERNAL;
    Buffer& buffer = conv_buffers_[static_cast<size_t>(c)];
    try {
      if (buffer.bytes.size() < static_cast<size_t>(size)) buffer.bytes.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
      Report("new fail(Alloc Halftone Buffer)\n");
      return KOLO_ERR_MEMORY;
    }
    buffer.size = size;
    buffer.line = size / buffer_lines;
    if (size > 0) std::memset(buffer.bytes.data(), 0, static_cast<size_t>(size));
  }

  void* first = Instance(0, 0);
  int32_t ht_size = 0;
  int32_t ht_lines = 0;
  KOLO_RESULT r = f.GetOutBufSizeInHtBuf(first, &ht_size, &ht_lines);
  if (r != KOLO_OK) {
    Report("fail GetBufferSize() m_OutputBufSize[%d]\n", 0);
    return r;
  }
  ht_buffer_lines_ = ht_lines;

  const int32_t inks = page_.output_ink_num;
  if (inks < 1 || inks > KOLO_INK_NUM_MAX) return KOLO_ERR_INTERNAL;
  int32_t slice = 0;
  r = ink_amount ? f.GetInkBufferSize(first, &slice, buffer_lines, inks)
                 : f.GetOutputBufferSize(first, &slice, buffer_lines, inks);
  if (r != KOLO_OK) return r;
  if (slice < 0) return KOLO_ERR_INTERNAL;
  const int32_t groups = std::clamp(page_.group_num, 1, kBandGroupMax);
  try {
    const size_t total = static_cast<size_t>(groups) * static_cast<size_t>(slice);
    if (head_buffer_.size() < total) head_buffer_.resize(total);
  } catch (const std::bad_alloc&) {
    Report("new fail(nozzle split ht buf)\n");
    return KOLO_ERR_MEMORY | KOLO_CAT_HALFTONE;
  }
  slice_size_ = slice;

  int32_t threads = h < 16 ? 1 : page_.thread_num;
  if (threads > kBandSlotMax) threads = kBandSlotMax;
  band_threads_ = threads;
  band_width_ = static_cast<int32_t>(w);
  band_height_ = static_cast<int32_t>(height);
  buffer_lines_ = buffer_lines;
  return KOLO_OK;
}

void BandSubmissionWork::ResetShared() {
  const int32_t groups = std::clamp(page_.group_num, 1, kBandGroupMax);
  for (int32_t c = 0; c < conv_num_; ++c) {
    HTIF_DO_OUTPUT& out = shared_convs_[static_cast<size_t>(c)];
    std::memset(&out, 0, sizeof(out));
    out.outputData = conv_buffers_[static_cast<size_t>(c)].bytes.data();
    out.bufferHeight = buffer_lines_;
    out.outputLineSize = conv_buffers_[static_cast<size_t>(c)].line;
  }
  for (int32_t g = 0; g < kBandGroupMax; ++g) {
    HTIF_DO_OUTPUT& out = shared_groups_[g];
    std::memset(&out, 0, sizeof(out));
    if (g >= groups) continue;
    out.outputData = head_buffer_.data() + static_cast<size_t>(g) * static_cast<size_t>(slice_size_);
    out.bufferHeight = buffer_lines_;
  }
  if (slice_size_ > 0)
    std::memset(head_buffer_.data(), 0, static_cast<size_t>(groups) * static_cast<size_t>(slice_size_));
}

void BandSubmissionWork::EndPending() {
  for (Slot& slot : slots_) {
    slot.first_vpos = -1;
    slot.lines = 0;
    slot.ran = false;
    slot.result = KOLO_OK;
  }
}

bool BandSubmissionWork::Pending() const {
  for (const Slot& slot : slots_)
    if (slot.lines > 0) return true;
  return false;
}

// The slot whose instance of conversion 0 holds lines back gets the band's
// first rows. All the page's slots are searched, not only those of this
// band: a short band runs on one slot, and the line a slot held back from a
// longer band before must still be finished next.
KOLO_RESULT BandSubmissionWork::FindFirstSlot() {
  held_ = 0;
  for (int32_t s = 0; s < PageSlots(); ++s) {
    void* instance = Instance(0, s);
    if (instance == nullptr) continue;
    int32_t count = 0;
    const KOLO_RESULT r = page_.functions->GetUnprocessedLineNum(instance, &count);
    if (r != KOLO_OK) return r;
    if (count > 0) {
      first_slot_ = s;
      held_ = count;
      break;
    }
  }
  if (first_slot_ >= PageSlots()) first_slot_ = 0;
  return KOLO_OK;
}

KOLO_RESULT BandSubmissionWork::SplitBand(const BAND_AREA* areas, int32_t area_num, const BANDBMP_INFO2* bitmaps,
                                          int32_t bitmap_num, int32_t conv_num) {
  if (band_threads_ < 1) return KOLO_OK;  // RunThreads reports it
  KOLO_RESULT r = FindFirstSlot();
  if (r != KOLO_OK) return r;
  band_top_ = areas[0].band.top;
  const int32_t images = std::min(page_.image_num, bitmap_num);

  // The tag plane: the first mono image whose first channel is the tag
  // channel.
  const uint8_t* tag_plane = nullptr;
  int32_t tag_stride = 0;
  for (int32_t i = 0; i < images; ++i) {
    const IMAGE_INFO& image = page_.images[i];
    if (image.data_type != KOLO_DATA_TYPE_MONO || image.p_data_ch_code == nullptr || image.data_ch_num < 1 ||
        image.p_data_ch_code[0] != 3)
      continue;
    tag_plane = bitmaps[i].pp_bits != nullptr ? bitmaps[i].pp_bits[0] : nullptr;
    tag_stride = bitmaps[i].bytes_for_next_line;
    break;
  }
  const int32_t ccc_num = std::clamp(page_.ccc_num, 0, kBandConvMax);
  for (int32_t i = 0; i < ccc_num; ++i) {
    const int32_t m = page_.ccc_images != nullptr ? page_.ccc_images[i] : -1;
    ccc_bitmaps_[i] = m >= 0 && m < bitmap_num ? bitmaps[m] : BANDBMP_INFO2{nullptr, 0, 0};
  }

  const int64_t offset = page_.continuation != 0 ? page_.line_offset : 0;
  const int64_t n = band_threads_;
  const int64_t step = page_.lines_per_step;
  for (int32_t c = 0; c < conv_num; ++c) {
    const int32_t m = page_.convs[c].image_index;
    if (m < 0 || m >= images) return KOLO_ERR_PARAM_OUTRANGE;
    const BANDBMP_INFO2& bitmap = bitmaps[m];
    const int32_t a = bitmap.area_info_index;
    if (a < 0 || a >= area_num) return KOLO_ERR_PARAM_OUTRANGE;
    const IMAGE_INFO& image = page_.images[m];
    const BAND_AREA& area = areas[a];
    const int64_t top = area.clip.top + offset;
    const int64_t bottom = area.clip.bottom + offset;
    // The clip's rows are read from the bitmap, whose row 0 is the band top
    // and which holds the area's band lines: a clip outside them (left
    // unchecked when area 0 has no clip) would read past the host's rows.
    const int64_t bitmap_rows = static_cast<int64_t>(area.band.bottom) - area.band.top;
    if (!FitsInt32(top) || !FitsInt32(bottom) || area.clip.top < band_top_ ||
        static_cast<int64_t>(area.clip.bottom) - band_top_ > bitmap_rows)
      return KOLO_ERR_PARAM_OUTRANGE;

    int32_t expansion = 1;
    if (page_.spool_type != kSpoolInkAmount) {
      int32_t res_y = 0;
      if (!ReadInt(KRIDS32_PRT_RES_y, &res_y)) return KOLO_ERR_INTERNAL;
      if (image.image_res_y <= 0 || res_y < image.image_res_y) return KOLO_ERR_PARAM_OUTRANGE;
      expansion = res_y / image.image_res_y;
    }
    const int64_t rows = std::max<int64_t>(bottom - top, 0);
    const int64_t share = step * CeilDiv(CeilDiv(rows, n), step);
    if (c == 0) {
      clip_top_ = static_cast<int32_t>(top);
      expansion_ = expansion;
    }

    const int32_t channels = std::clamp(image.data_ch_num, 0, static_cast<int32_t>(KOLO_INK_NUM_MAX));
    int64_t previous_end = top;
    for (int64_t t = 0; t < n; ++t) {
      const int32_t k = static_cast<int32_t>((first_slot_ + t) % PageSlots());
      const int64_t start = t == 0 ? top : previous_end;
      int64_t end = start + share;
      if (t == 0 && n > 1) end -= held_;
      end = std::max(end, start);
      if (end > bottom || t == n - 1) end = std::max(bottom, start);
      previous_end = end;

      HTIF_DO_PARAM& rec = records_[static_cast<size_t>(c) * kBandSlotMax + static_cast<size_t>(k)];
      std::memset(&rec, 0, sizeof(rec));
      const int64_t row = start - offset - band_top_;
      share_rows_[static_cast<size_t>(c) * kBandSlotMax + static_cast<size_t>(k)] =
          static_cast<int32_t>(std::max<int64_t>(bitmap_rows - row, 0));
      const ptrdiff_t advance = static_cast<ptrdiff_t>(row * bitmap.bytes_for_next_line);
      for (int32_t ch = 0; ch < channels; ++ch) {
        const uint8_t* plane = bitmap.pp_bits != nullptr ? bitmap.pp_bits[ch] : nullptr;
        rec.inputData[ch] = plane != nullptr ? plane + advance : nullptr;
      }
      rec.inputChNum = channels;
      rec.bpl = bitmap.bytes_for_next_line;
      rec.h_data_size = rec.width = area.band.right - area.band.left;
      rec.height = static_cast<int32_t>(end - start);
      rec.xOffset = area.band.left;
      rec.yOffset = static_cast<int32_t>(start);
      rec.yExpand = expansion;
      rec.clipRect = RECT_INFO{area.clip.left, static_cast<int32_t>(start), area.clip.right,
                               static_cast<int32_t>(end)};
      if (tag_plane != nullptr) {
        rec.tagData = tag_plane + static_cast<ptrdiff_t>(row * tag_stride);
        rec.tagStride = tag_stride;
      } else if (image.p_data_ch_code != nullptr) {
        for (int32_t ch = 0; ch < channels; ++ch)
          if (image.p_data_ch_code[ch] == 3) {
            rec.tagData = rec.inputData[ch];
            rec.tagStride = rec.tagData != nullptr ? bitmap.bytes_for_next_line : 0;
            break;
          }
      }
      if (ccc_num > 0) {
        rec.ccc_num = ccc_num;
        rec.ccc_yOffset = band_top_;
        rec.p_ccc_bandbmp = ccc_bitmaps_;
      }
    }
  }
  return KOLO_OK;
}

KOLO_RESULT BandSubmissionWork::SubmitBand(const BAND_AREA* areas, int32_t area_num, BANDBMP_INFO2* bitmaps,
                                           int32_t bitmap_num, const IMAGE_INFO* images, int32_t image_num,
                                           int32_t conv_num) {
  if (areas == nullptr || area_num < 1 || bitmaps == nullptr || bitmap_num < 1 || images == nullptr ||
      image_num < 1)
    return KOLO_ERR_PARAM;
  if (page_.functions == nullptr || page_.images == nullptr || page_.image_num < 1 || page_.convs == nullptr ||
      page_.groups == nullptr || page_.output_inks == nullptr || page_.head_inks == nullptr)
    return KOLO_ERR_INTERNAL;
  if (conv_num < 1 || conv_num > page_.conv_num || conv_num > kBandConvMax) return KOLO_ERR_PARAM_OUTRANGE;

  EndPending();
  band_width_ = band_height_ = 0;
  KOLO_RESULT r = SizeBuffers(areas[0], conv_num);
  if (r != KOLO_OK) {
    band_width_ = band_height_ = 0;
    return r;
  }
  try {
    conv_num_ = conv_num;
    shared_convs_.resize(static_cast<size_t>(conv_num));
    records_.resize(static_cast<size_t>(conv_num) * kBandSlotMax);
    share_rows_.resize(static_cast<size_t>(conv_num) * kBandSlotMax);
    for (Slot& slot : slots_) slot.convs.resize(static_cast<size_t>(conv_num));
  } catch (const std::bad_alloc&) {
    band_width_ = band_height_ = 0;
    return KOLO_ERR_MEMORY;
  }
  ResetShared();
  r = rounding_.ConvertBand(areas, area_num, bitmaps, bitmap_num, images, image_num);
  if (r != KOLO_OK) return r;
  r = SplitBand(areas, area_num, bitmaps, bitmap_num, conv_num);
  if (r != KOLO_OK) return r;
  rounding_.CommitBand();
  lines_done_ = std::max(lines_done_, areas[0].band.bottom);
  return KOLO_OK;
}

// ---------------------------------------------------------------------------
// Workers

KOLO_RESULT BandSubmissionWork::LineSizes(Slot& slot, void* fallback) {
  for (int32_t c = 0; c < conv_num_; ++c) {
    void* instance = Instance(c, slot.index);
    if (instance == nullptr) instance = fallback;
    int32_t split = 0;
    int32_t heads = 1;
    const KOLO_RESULT r = page_.functions->GetMsshtInfo(instance, &split, &heads);
    if (r != KOLO_OK) return r | KOLO_CAT_HALFTONE;
    int32_t line = conv_buffers_[static_cast<size_t>(c)].line / page_.convs[c].out_ink_num;
    if (split != 0 && heads > 0) line /= heads;
    slot.conv_line[c] = line;
  }
  const int32_t groups = std::clamp(page_.group_num, 1, kBandGroupMax);
  for (int32_t h = 0; h < groups; ++h) {
    const OUTGROUP& group = page_.groups[groups - 1 - h];
    const int32_t c0 = group.use_conv_num > 0 && group.p_use_conv_index != nullptr ? group.p_use_conv_index[0] : -1;
    slot.group_line[h] = c0 >= 0 && c0 < conv_num_ ? slot.conv_line[c0] : 0;
  }
  return KOLO_OK;
}

// The conversions' lines of one step into the group slices: the dots of the
// conversions that share an output group are combined with OR, and only the
// inks of the group reach its raster. Every range is checked against its
// buffer first.
KOLO_RESULT BandSubmissionWork::Merge(const HTIF_DO_OUTPUT* convs, const int32_t* conv_line, HTIF_DO_OUTPUT* groups) {
  const HTIF_DO_OUTPUT& first = convs[0];
  const int32_t lines = first.outputLineNum;
  const int32_t group_num = std::clamp(page_.group_num, 1, kBandGroupMax);
  for (int32_t h = 0; h < group_num; ++h) {
    const int32_t g = group_num - 1 - h;
    HTIF_DO_OUTPUT& out = groups[h];
    out.outputLineNum = first.outputLineNum;
    out.vPos = first.vPos;
    out.outputHeadNum = first.outputHeadNum;
    out.bufferHeight = first.bufferHeight;
    out.inkOffset = first.inkOffset;
    out.inkNum = page_.output_ink_num;
    std::memcpy(out.inkCode, page_.output_inks, sizeof(int32_t) * static_cast<size_t>(page_.output_ink_num));
    out.outputLineSize = first.inkNum > 0 ? static_cast<int32_t>(static_cast<int64_t>(out.inkNum) *
                                                                 first.outputLineSize / first.inkNum)
                                          : 0;

    const OUTGROUP& group = page_.groups[g];
    if (group.use_conv_num < 1 || group.p_use_conv_index == nullptr) continue;
    const int32_t c0 = group.p_use_conv_index[0];
    if (c0 < 0 || c0 >= conv_num_) continue;
    const int64_t dst_offset = out.outputData - head_buffer_.data() - static_cast<int64_t>(h) * slice_size_;
    const int32_t dst_ink_offset = convs[c0].inkOffset;
    const int64_t bytes = static_cast<int64_t>(lines) * conv_line[c0];
    for (int32_t u = 0; u < group.use_conv_num; ++u) {
      const int32_t c = group.p_use_conv_index[u];
      if (c < 0 || c >= conv_num_) continue;
      const HTIF_DO_OUTPUT& in = convs[c];
      const Buffer& buffer = conv_buffers_[static_cast<size_t>(c)];
      const int64_t src_offset = in.outputData - buffer.bytes.data();
      const int32_t heads = std::max(in.outputHeadNum, 1);
      const int32_t inks = std::clamp(in.inkNum, 0, static_cast<int32_t>(KOLO_INK_NUM_MAX));
      for (int32_t k = 0; k < inks; ++k) {
        const int32_t* found = std::find(page_.output_inks, page_.output_inks + page_.output_ink_num, in.inkCode[k]);
        if (found == page_.output_inks + page_.output_ink_num) continue;
        const int32_t p = static_cast<int32_t>(found - page_.output_inks);
        const bool in_group = page_.head_inks[g * KOLO_INK_NUM_MAX + p] != 0;
        if (u > 0 && !in_group) continue;
        for (int32_t n = 0; n < heads; ++n) {
          const int64_t src = src_offset + static_cast<int64_t>(k) * in.inkOffset +
                              static_cast<int64_t>(n) * in.bufferHeight * in.outputLineSize;
          const int64_t dst = dst_offset + static_cast<int64_t>(p) * dst_ink_offset +
                              static_cast<int64_t>(n) * out.bufferHeight * out.outputLineSize;
          if (!Inside(dst, bytes, slice_size_) || (in_group && !Inside(src, bytes, buffer.size)))
            return KOLO_ERR_INTERNAL;
          uint8_t* d = head_buffer_.data() + static_cast<int64_t>(h) * slice_size_ + dst;
          const uint8_t* s = buffer.bytes.data() + src;
          if (!in_group)
            std::memset(d, 0, static_cast<size_t>(bytes));
          else if (u == 0)
            std::memcpy(d, s, static_cast<size_t>(bytes));
          else
            for (int64_t i = 0; i < bytes; ++i) d[i] |= s[i];
        }
      }
    }
  }
  return KOLO_OK;
}

bool BandSubmissionWork::FitsConv(int32_t conv, const HTIF_DO_OUTPUT& out, int32_t line) const {
  if (out.outputLineNum < 0 || out.outputLineNum > page_.lines_per_step) return false;
  if (out.outputLineNum == 0) return true;
  const int32_t inks = page_.convs[conv].out_ink_num;
  if (out.inkNum < 1 || out.inkNum > inks || out.outputLineSize < 0) return false;
  // Lines no longer than the buffer's, so later steps stay inside it.
  return out.outputLineSize / out.inkNum <= line;
}

KOLO_RESULT BandSubmissionWork::Step(Slot& slot, int32_t conv, HTIF_DO_OUTPUT& out) {
  void* instance = Instance(conv, slot.index);
  const HTIF_DO_PARAM& rec = records_[static_cast<size_t>(conv) * kBandSlotMax + static_cast<size_t>(slot.index)];
  const HTIF_FUNCTIONS& f = *page_.functions;
  const KOLO_RESULT r = page_.spool_type == kSpoolInkAmount ? f.DoConvertColor(instance, &rec, &out)
                                                            : f.DoHalftone(instance, &rec, &out);
  if (r != KOLO_OK) return r | KOLO_CAT_HALFTONE;
  const int32_t buffer_line = conv_buffers_[static_cast<size_t>(conv)].line / page_.convs[conv].out_ink_num;
  if (!FitsConv(conv, out, buffer_line)) return KOLO_ERR_INTERNAL | KOLO_CAT_HALFTONE;
  if (out.outputLineNum > 0) slot.conv_line[conv] = out.outputLineSize / out.inkNum;
  return KOLO_OK;
}

// The conversions' lines of a step into the slot's group rasters, and the
// slot's count of lines.
KOLO_RESULT BandSubmissionWork::MergeStep(Slot& slot, int32_t group_num) {
  const KOLO_RESULT r = Merge(slot.convs.data(), slot.conv_line, slot.groups);
  if (r != KOLO_OK) return r | KOLO_CAT_HALFTONE;
  for (int32_t h = 0; h < group_num; ++h)
    if (slot.groups[h].inkNum > 0) slot.group_line[h] = slot.groups[h].outputLineSize / slot.groups[h].inkNum;
  const HTIF_DO_OUTPUT& first = slot.convs[0];
  if (slot.first_vpos < 0) slot.first_vpos = first.vPos;
  slot.lines += first.outputLineNum;
  return KOLO_OK;
}

KOLO_RESULT BandSubmissionWork::CopyWork(Slot& slot) {
  const int32_t k = slot.index;
  const int32_t group_num = std::clamp(page_.group_num, 1, kBandGroupMax);
  const int64_t at = slot.base;
  for (int32_t h = 0; h < group_num; ++h)
    slot.groups[h].outputData = shared_groups_[h].outputData + at * slot.group_line[h];
  for (int32_t c = 0; c < conv_num_; ++c) {
    const size_t index = static_cast<size_t>(c) * kBandSlotMax + static_cast<size_t>(k);
    const int32_t m = page_.convs[c].image_index;
    if (m < 0 || m >= page_.image_num) return KOLO_ERR_INTERNAL;
    HTIF_DO_OUTPUT& out = slot.convs[static_cast<size_t>(c)];
    out.outputData = conv_buffers_[static_cast<size_t>(c)].bytes.data() + at * slot.conv_line[c];
    const KOLO_RESULT r = copier_.CopyShare(records_[index], page_.images[m], page_.convs[c], share_rows_[index],
                                            slot.conv_line[c], static_cast<int32_t>(buffer_lines_ - at), &out);
    if (r != KOLO_OK) return r;
  }
  if (slot.convs[0].outputLineNum == 0) return KOLO_OK;
  return MergeStep(slot, group_num);
}

KOLO_RESULT BandSubmissionWork::Work(Slot& slot) {
  slot.first_vpos = -1;
  slot.lines = 0;
  slot.ran = true;
  const int32_t k = slot.index;
  for (int32_t c = 0; c < conv_num_; ++c)
    if (Instance(c, k) == nullptr) return KOLO_ERR_INTERNAL;
  std::copy(shared_convs_.begin(), shared_convs_.begin() + conv_num_, slot.convs.begin());
  std::memcpy(slot.groups, shared_groups_, sizeof(slot.groups));
  KOLO_RESULT r = LineSizes(slot, Instance(0, k));
  if (r != KOLO_OK) return r;
  if (page_.halftoned_bits != 0) return CopyWork(slot);

  const HTIF_DO_PARAM& rec0 = records_[static_cast<size_t>(k)];
  const int32_t group_num = std::clamp(page_.group_num, 1, kBandGroupMax);
  const int32_t step_lines = page_.lines_per_step;
  // Enough calls for the share, a line held back from the band before and
  // the call that reports the share used up.
  const int64_t max_steps = static_cast<int64_t>(rec0.height) * rec0.yExpand + step_lines + 1;
  for (int64_t step = 0; step < max_steps; ++step) {
    const int64_t at = static_cast<int64_t>(slot.base) + slot.lines;
    if (at + step_lines > buffer_lines_) return KOLO_ERR_INTERNAL | KOLO_CAT_HALFTONE;
    for (int32_t h = 0; h < group_num; ++h)
      slot.groups[h].outputData = shared_groups_[h].outputData + at * slot.group_line[h];
    bool ended = false;
    for (int32_t c = 0; c < conv_num_; ++c) {
      HTIF_DO_OUTPUT& out = slot.convs[static_cast<size_t>(c)];
      out.outputData = conv_buffers_[static_cast<size_t>(c)].bytes.data() + at * slot.conv_line[c];
      r = Step(slot, c, out);
      if (r != KOLO_OK) return r;
      if (page_.spool_type == kSpoolInkAmount) {
        if (out.outputLineNum == 0) {
          ended = true;
          break;
        }
        RasterDumpWriter* dump = page_.ink_dumps != nullptr ? page_.ink_dumps[c] : nullptr;
        if (dump != nullptr) {
          EnterLock(active_lock_);
          const KOLO_RESULT d = dump->WriteInkLines(out.outputData, out.vPos, slot.conv_line[c], out.outputLineNum,
                                                    out.inkNum, out.inkOffset);
          LeaveLock(active_lock_);
          if (d != KOLO_OK) return d;
        }
      }
    }
    if (ended || slot.convs[0].outputLineNum == 0) break;
    if ((r = MergeStep(slot, group_num)) != KOLO_OK) return r;
  }
  return KOLO_OK;
}

uint32_t BandSubmissionWork::ThreadMain(void* argument) {
  Slot* slot = static_cast<Slot*>(argument);
  slot->result = slot->owner->Work(*slot);
  return 0;
}

// The workers' descriptors reach the shared ones in slot order, and only
// from slots that produced lines, so what the band reports never depends on
// which worker finished last.
void BandSubmissionWork::MergeSlots() {
  const int32_t group_num = std::clamp(page_.group_num, 1, kBandGroupMax);
  for (Slot& slot : slots_) {
    if (!slot.ran || slot.lines <= 0) continue;
    for (int32_t c = 0; c < conv_num_; ++c) {
      HTIF_DO_OUTPUT& shared = shared_convs_[static_cast<size_t>(c)];
      uint8_t* data = shared.outputData;
      shared = slot.convs[static_cast<size_t>(c)];
      shared.outputData = data;
    }
    for (int32_t h = 0; h < group_num; ++h) {
      uint8_t* data = shared_groups_[h].outputData;
      shared_groups_[h] = slot.groups[h];
      shared_groups_[h].outputData = data;
    }
  }
}

KOLO_RESULT BandSubmissionWork::RunThreads() {
  const int32_t n = band_threads_;
  if (n < 1) {
    Report(" Thread num <= 0\n");
    return KOLO_ERR_PARAM;
  }
  if (band_width_ <= 0 || band_height_ <= 0 || page_.functions == nullptr) return KOLO_ERR_INTERNAL;

  // Line bases: each share's rows start where the shares before it end; a
  // line held back goes first, before the first share's own rows.
  for (int32_t t = 0; t < n; ++t) {
    Slot& slot = slots_[(first_slot_ + t) % PageSlots()];
    const HTIF_DO_PARAM& rec = records_[static_cast<size_t>(slot.index)];
    int64_t base = static_cast<int64_t>(expansion_) * (static_cast<int64_t>(rec.yOffset) - clip_top_);
    if (t > 0 && base > 0) base += held_;
    if (base < 0 || base > buffer_lines_) return KOLO_ERR_INTERNAL;
    slot.base = static_cast<int32_t>(base);
  }

  if (n == 1) {
    Slot& slot = slots_[first_slot_ % PageSlots()];
    slot.result = Work(slot);
    if (slot.result != KOLO_OK) {
      Report("Halftone process error\n");
      return slot.result;
    }
    MergeSlots();
    return KOLO_OK;
  }

  if (!InitLock(&lock_)) return KOLO_ERR_MEMORY;
  active_lock_ = &lock_;
  THREAD_INFO threads[kBandSlotMax] = {};
  int32_t started = 0;
  KOLO_RESULT start_failure = KOLO_OK;
  for (int32_t t = 0; t < n; ++t) {
    Slot& slot = slots_[(first_slot_ + t) % PageSlots()];
    slot.result = KOLO_OK;
    threads[t].start_routine = &BandSubmissionWork::ThreadMain;
    threads[t].argument = &slot;
    start_failure = StartThread(&threads[t]);
    if (start_failure != KOLO_OK) break;
    ++started;
  }
  KOLO_RESULT status = KOLO_OK;
  if (started > 0) {
    status = WaitThreads(threads, started);
    const KOLO_RESULT closed = CloseThreadHandles(threads, started);
    if (status == KOLO_OK) status = closed;
  }
  active_lock_ = nullptr;
  DeleteLock(&lock_);
  if (start_failure != KOLO_OK) return start_failure;
  if (status != KOLO_OK) return status;
  for (int32_t t = 0; t < n; ++t) {
    const Slot& slot = slots_[(first_slot_ + t) % PageSlots()];
    if (slot.result != KOLO_OK) {
      Report("Halftone process error\n");
      return slot.result;
    }
  }
  MergeSlots();
  return KOLO_OK;
}

// ---------------------------------------------------------------------------
// Band output

KOLO_RESULT BandSubmissionWork::GetOutput(BAND_OUTPUT_COUNTS* counts, RECT_INFO* rects, HEAD_RASTER_INFO* heads,
                                          INK_RASTER_INFO* inks) {
  if (counts == nullptr) return KOLO_ERR_PARAM;
  if (!Pending()) {
    *counts = BAND_OUTPUT_COUNTS{0, 0, 0};
    return KOLO_OK;
  }
  int32_t layers = 1;
  if (!ReadInt(kParamLayers, &layers) || layers < 1) layers = 1;
  const int32_t group_num = std::clamp(page_.group_num, 1, kBandGroupMax);
  const int64_t need = static_cast<int64_t>(group_num) * layers;
  if (need > kInt32Max) return KOLO_ERR_INTERNAL;
  // The band rectangles come as a pair: the band on the page, then the band
  // in its own buffers.
  const BAND_OUTPUT_COUNTS wanted{2, static_cast<int32_t>(need), static_cast<int32_t>(need)};
  if (rects == nullptr || heads == nullptr || inks == nullptr || counts->rects < wanted.rects ||
      counts->heads < wanted.heads || counts->inks < wanted.inks) {
    *counts = wanted;
    return KOLO_ERR_BUFFER;
  }
  int32_t res_x = 0;
  int32_t res_y = 0;
  int32_t bits = 0;
  if (!ReadInt(KRIDS32_PRT_RES_X, &res_x) || !ReadInt(KRIDS32_PRT_RES_y, &res_y) ||
      !ReadInt(IDS32_H_PRT_BIT_P_COLOR, &bits))
    return KOLO_ERR_INTERNAL;
  if (bits != 1 && bits != 2) return KOLO_ERR_INTERNAL;
  const IMAGE_INFO& image0 = page_.images[0];
  if (image0.image_res_x <= 0) return KOLO_ERR_INTERNAL;
  const int64_t width = static_cast<int64_t>(image0.image_size_x) * res_x / image0.image_res_x;
  if (!FitsInt32(width)) return KOLO_ERR_INTERNAL;

  int32_t start = -1;
  int64_t lines = 0;
  for (int32_t t = 0; t < kBandSlotMax; ++t) {
    const Slot& slot = slots_[(first_slot_ + t) % kBandSlotMax];
    if (slot.first_vpos >= 0 && (start < 0 || slot.first_vpos < start)) start = slot.first_vpos;
    lines += slot.lines;
  }
  if (start < 0 || !FitsInt32(start + lines)) return KOLO_ERR_INTERNAL;
  const int32_t w = static_cast<int32_t>(width);
  rects[0] = RECT_INFO{0, start, w, static_cast<int32_t>(start + lines)};
  rects[1] = RECT_INFO{0, 0, w, static_cast<int32_t>(lines)};

  int32_t index = 0;
  for (int32_t h = 0; h < group_num; ++h) {
    const HTIF_DO_OUTPUT& group = shared_groups_[h];
    const int32_t ink_num = std::clamp(group.inkNum, 0, static_cast<int32_t>(KOLO_INK_NUM_MAX));
    const int32_t line = ink_num > 0 ? group.outputLineSize / ink_num : 0;
    for (int32_t l = 0; l < layers; ++l, ++index) {
      HEAD_RASTER_INFO& head = heads[index];
      std::memset(&head, 0, sizeof(head));
      head.bytes_per_line = line;
      head.ink_num = ink_num;
      std::memcpy(head.ink_code, group.inkCode, sizeof(int32_t) * static_cast<size_t>(ink_num));
      head.bits_code = bits == 1 ? kHeadRaster1Bit : kHeadRaster2Bit;
      INK_RASTER_INFO& ink = inks[index];
      std::memset(&ink, 0, sizeof(ink));
      for (int32_t p = 0; p < ink_num; ++p)
        ink.planes[p] = group.outputData + static_cast<ptrdiff_t>(p) * group.inkOffset;
      ink.bytes_per_line = line;
    }
  }
  *counts = wanted;
  EndPending();
  return KOLO_OK;
}

// The lines kolotone still holds back at page end. Every slot that holds
// lines writes them at its own line base, one after the other, so two
// holders never write over each other.
KOLO_RESULT BandSubmissionWork::Remaind() {
  if (page_.functions == nullptr || Instance(0, 0) == nullptr) return KOLO_OK;
  if (band_width_ <= 0 || band_height_ <= 0) return KOLO_OK;
  bool any = false;
  for (int32_t s = 0; s < PageSlots() && !any; ++s) {
    void* instance = Instance(0, s);
    int32_t count = 0;
    if (instance != nullptr && page_.functions->GetUnprocessedLineNum(instance, &count) == KOLO_OK && count > 0)
      any = true;
  }
  if (!any) return KOLO_OK;

  ResetShared();
  EndPending();
  const int32_t group_num = std::clamp(page_.group_num, 1, kBandGroupMax);
  int32_t at = 0;
  for (int32_t s = 0; s < PageSlots(); ++s) {
    Slot& slot = slots_[s];
    if (Instance(0, s) == nullptr) continue;
    if (at + page_.lines_per_step > buffer_lines_) return KOLO_ERR_INTERNAL;
    std::copy(shared_convs_.begin(), shared_convs_.begin() + conv_num_, slot.convs.begin());
    std::memcpy(slot.groups, shared_groups_, sizeof(slot.groups));
    KOLO_RESULT r = LineSizes(slot, Instance(0, s));
    if (r != KOLO_OK) return r;
    for (int32_t c = 0; c < conv_num_; ++c) {
      void* instance = Instance(c, s);
      if (instance == nullptr) continue;
      HTIF_DO_OUTPUT& out = slot.convs[static_cast<size_t>(c)];
      out.outputData = conv_buffers_[static_cast<size_t>(c)].bytes.data() + static_cast<int64_t>(at) * slot.conv_line[c];
      r = page_.functions->Remaind(instance, &out);
      if (r != KOLO_OK) return r | KOLO_CAT_HALFTONE;
      if (out.outputLineNum > 0 && out.inkNum == 0) {
        Report("Internal Error: output ink num = 0\n");
        return KOLO_ERR_INTERNAL;
      }
      const int32_t buffer_line = conv_buffers_[static_cast<size_t>(c)].line / page_.convs[c].out_ink_num;
      if (!FitsConv(c, out, buffer_line)) return KOLO_ERR_INTERNAL | KOLO_CAT_HALFTONE;
      if (out.outputLineNum > 0) slot.conv_line[c] = out.outputLineSize / out.inkNum;
    }
    const HTIF_DO_OUTPUT& first = slot.convs[0];
    if (first.outputLineNum <= 0) continue;
    for (int32_t h = 0; h < group_num; ++h)
      slot.groups[h].outputData = shared_groups_[h].outputData + static_cast<int64_t>(at) * slot.group_line[h];
    r = Merge(slot.convs.data(), slot.conv_line, slot.groups);
    if (r != KOLO_OK) return r | KOLO_CAT_HALFTONE;
    slot.ran = true;
    slot.first_vpos = first.vPos;
    slot.lines += first.outputLineNum;
    at += first.outputLineNum;
  }
  MergeSlots();
  return KOLO_OK;
}
