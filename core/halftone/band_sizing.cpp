// Band sizing: the band in printer lines, the conversion buffers and the
// group slices kolotone is asked to size, and their reset for a new band.
#include "core/halftone/band_submission_work.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/halftone/band_work_checks.h"
#include "core/params/param_ids.h"

using namespace band_work;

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

  KOLO_RESULT r = TakeSet(false);
  if (r != KOLO_OK) return r;
  try {
    if (Convs().size() < static_cast<size_t>(conv_num)) Convs().resize(static_cast<size_t>(conv_num));
  } catch (const std::bad_alloc&) {
    Report("new fail(Alloc Halftone Buffer)\n");
    return KOLO_ERR_MEMORY;
  }
  sets_[set_].conv_used = conv_num;
  for (int32_t c = 0; c < conv_num; ++c) {
    void* instance = Instance(c, 0);
    const int32_t inks = page_.convs[c].out_ink_num;
    if (instance == nullptr) return KOLO_ERR_INTERNAL;
    if (inks < 1 || inks > KOLO_INK_NUM_MAX) return KOLO_ERR_PARAM_OUTRANGE;
    int32_t size = 0;
    r = ink_amount ? f.GetInkBufferSize(instance, &size, buffer_lines, inks)
                   : f.GetOutputBufferSize(instance, &size, buffer_lines, inks);
    if (r != KOLO_OK) {
      Report("fail GetBufferSize()\n");
      return r;
    }
    if (size < 0) return KOLO_ERR_INTERNAL;
    Buffer& buffer = Convs()[static_cast<size_t>(c)];
    try {
      if (buffer.bytes.size() < static_cast<size_t>(size)) buffer.bytes.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
      Report("new fail(Alloc Halftone Buffer)\n");
      return KOLO_ERR_MEMORY;
    }
    buffer.size = size;
    buffer.line = size / buffer_lines;
  }

  void* first = Instance(0, 0);
  int32_t ht_size = 0;
  int32_t ht_lines = 0;
  r = f.GetOutBufSizeInHtBuf(first, &ht_size, &ht_lines);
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
  const size_t head_bytes = static_cast<size_t>(groups) * static_cast<size_t>(slice);
  try {
    if (Head().size() < head_bytes) Head().resize(head_bytes);
  } catch (const std::bad_alloc&) {
    Report("new fail(nozzle split ht buf)\n");
    return KOLO_ERR_MEMORY | KOLO_CAT_HALFTONE;
  }
  sets_[set_].head_used = head_bytes;
  slice_size_ = slice;

  int32_t threads = h < 16 ? 1 : page_.thread_num;
  if (threads > kBandSlotMax) threads = kBandSlotMax;
  band_threads_ = threads;
  band_width_ = static_cast<int32_t>(w);
  band_height_ = static_cast<int32_t>(height);
  buffer_lines_ = buffer_lines;
  return KOLO_OK;
}

bool BandSubmissionWork::Lent(int32_t set) const {
  for (int32_t i = 0; i < lent_num_; ++i)
    if (lent_[i] == set) return true;
  return false;
}

KOLO_RESULT BandSubmissionWork::TakeSet(bool shape) {
  const int32_t before = set_;
  if (Lent(set_)) set_ = 1 - set_;
  if (Lent(set_)) return KOLO_ERR_INTERNAL;
  BufferSet& set = sets_[set_];
  // A band whose raster was not written out left its set as it was.
  if (!set.clear) ClearSet(set);
  set.clear = false;
  if (!shape || set_ == before) return KOLO_OK;
  const BufferSet& from = sets_[before];
  try {
    if (set.convs.size() < static_cast<size_t>(from.conv_used)) set.convs.resize(static_cast<size_t>(from.conv_used));
    for (int32_t c = 0; c < from.conv_used; ++c) {
      const Buffer& b = from.convs[static_cast<size_t>(c)];
      Buffer& to = set.convs[static_cast<size_t>(c)];
      if (to.bytes.size() < static_cast<size_t>(b.size)) to.bytes.resize(static_cast<size_t>(b.size));
      to.size = b.size;
      to.line = b.line;
    }
    if (set.head.size() < from.head_used) set.head.resize(from.head_used);
  } catch (const std::bad_alloc&) {
    return KOLO_ERR_MEMORY;
  }
  set.conv_used = from.conv_used;
  set.head_used = from.head_used;
  return KOLO_OK;
}

void BandSubmissionWork::ClearSet(BufferSet& set) {
  for (int32_t c = 0; c < set.conv_used; ++c) {
    Buffer& b = set.convs[static_cast<size_t>(c)];
    if (b.size > 0) std::memset(b.bytes.data(), 0, static_cast<size_t>(b.size));
  }
  if (set.head_used > 0) std::memset(set.head.data(), 0, set.head_used);
  set.clear = true;
}

void BandSubmissionWork::ClearOutput(int32_t id) {
  if (id == 0 || id == 1) ClearSet(sets_[id]);
}

void BandSubmissionWork::ResetShared() {
  const int32_t groups = std::clamp(page_.group_num, 1, kBandGroupMax);
  for (int32_t c = 0; c < conv_num_; ++c) {
    HTIF_DO_OUTPUT& out = shared_convs_[static_cast<size_t>(c)];
    std::memset(&out, 0, sizeof(out));
    out.outputData = Convs()[static_cast<size_t>(c)].bytes.data();
    out.bufferHeight = buffer_lines_;
    out.outputLineSize = Convs()[static_cast<size_t>(c)].line;
  }
  for (int32_t g = 0; g < kBandGroupMax; ++g) {
    HTIF_DO_OUTPUT& out = shared_groups_[g];
    std::memset(&out, 0, sizeof(out));
    if (g >= groups) continue;
    out.outputData = Head().data() + static_cast<size_t>(g) * static_cast<size_t>(slice_size_);
    out.bufferHeight = buffer_lines_;
  }
}
