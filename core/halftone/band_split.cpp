// Band split: which slot goes first, and the band cut into line shares, one
// work record per conversion and slot.
#include "core/halftone/band_submission_work.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/halftone/band_work_checks.h"
#include "core/params/param_ids.h"

using namespace band_work;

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
