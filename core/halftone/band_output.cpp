// Band output: what is pending, the descriptors the output stage receives,
// and the page flush of the lines kolotone still holds back.
#include "core/halftone/band_submission_work.h"

#include <algorithm>
#include <cstring>

#include "core/halftone/band_work_checks.h"
#include "core/params/param_ids.h"
#include "core/params/param_table.h"

namespace {

constexpr int32_t kParamLayers = 0x64A;  // output layers per group

}  // namespace

using namespace band_work;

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
  if (lent_num_ < 2) lent_[lent_num_++] = set_;
  return KOLO_OK;
}

void BandSubmissionWork::ReturnOutput() {
  if (lent_num_ == 0) return;
  lent_[0] = lent_[1];
  --lent_num_;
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

  const int32_t group_num = std::clamp(page_.group_num, 1, kBandGroupMax);
  const KOLO_RESULT taken = TakeSet(true);
  if (taken != KOLO_OK) return taken;
  ResetShared();
  EndPending();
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
      out.outputData = Convs()[static_cast<size_t>(c)].bytes.data() + static_cast<int64_t>(at) * slot.conv_line[c];
      r = page_.functions->Remaind(instance, &out);
      if (r != KOLO_OK) return r | KOLO_CAT_HALFTONE;
      if (out.outputLineNum > 0 && out.inkNum == 0) {
        Report("Internal Error: output ink num = 0\n");
        return KOLO_ERR_INTERNAL;
      }
      const int32_t buffer_line = Convs()[static_cast<size_t>(c)].line / page_.convs[c].out_ink_num;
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
