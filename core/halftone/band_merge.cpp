// Merge: the conversions' lines into one raster per output group, and the
// slots' descriptors into the shared ones.
#include "core/halftone/band_submission_work.h"

#include <algorithm>
#include <cstring>

#include "core/halftone/band_work_checks.h"

using namespace band_work;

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
    const int64_t dst_offset = out.outputData - Head().data() - static_cast<int64_t>(h) * slice_size_;
    const int32_t dst_ink_offset = convs[c0].inkOffset;
    const int64_t bytes = static_cast<int64_t>(lines) * conv_line[c0];
    for (int32_t u = 0; u < group.use_conv_num; ++u) {
      const int32_t c = group.p_use_conv_index[u];
      if (c < 0 || c >= conv_num_) continue;
      const HTIF_DO_OUTPUT& in = convs[c];
      const Buffer& buffer = Convs()[static_cast<size_t>(c)];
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
          uint8_t* d = Head().data() + static_cast<int64_t>(h) * slice_size_ + dst;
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
