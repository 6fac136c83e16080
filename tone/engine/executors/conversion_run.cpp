/*
 * Chooses the kernels of a dense-table conversion once per job and then runs them on line pairs.
 * LutConversion_FillRecord turns the job's values into a record holding kernel pairs, image steps
 * and its own W-print block. The record's LUTs must be filled in afterwards, because the shared
 * executor refuses a record without both. The RGB and CMYK entry points differ only in the channel
 * count they hand to that executor, which checks the rows, picks a slot and makes one kernel call.
 */
#include "tone/engine/executors/conversion_run.h"

#include <cstring>

#include "tone/engine/executors/kernel_tables.h"
#include "tone/kernels/line_buf.h"

namespace {

// A 0 means no limit for that ink and values outside 1 to 255 are ignored. One level of 128 among
// zeros is enough to select the limiting kernels for the whole job.
bool Limited(const int32_t* level_values) {
  for (int32_t i = 0; i < kLevelValueCount; ++i) {
    if (level_values[i] >= 1 && level_values[i] <= 255) return true;
  }
  return false;
}

// The first and the tag table of a CMYK job.
void CmykTables(bool white_clear, bool limited, const KERNEL_SET_ROW** first, const KERNEL_SET_ROW** tag) {
  // Both tables are picked by the same two conditions, so the first and the tag kernels of a job
  // agree on white clear and limiting.
  if (white_clear) {
    *first = limited ? CmykWhiteClearLimitKernels : CmykWhiteClearKernels;
    *tag = limited ? CmykWhiteClearLimitTagKernels : CmykWhiteClearTagKernels;
  } else {
    *first = limited ? CmykLimitKernels : CmykKernels;
    *tag = limited ? CmykLimitTagKernels : CmykTagKernels;
  }
}

// The executor of both input models; channels 3 (RGB) or 4 (CMYK). Only RGB
// falls back on the W-print pair where the first pair is empty.
int32_t Run(int32_t channels, const CONVERSION_RECORD* record, QCE_LINE_BUF* buffer, QCE_NOISE* noise,
            const uint8_t* const* input_rows, const uint8_t* const* tag_rows, int32_t h_size, int32_t h_offset,
            int32_t v_size, int32_t v_position) {
  if (record == nullptr || buffer == nullptr || noise == nullptr) return 1;
  if (record->luts.lut[0] == nullptr || record->luts.lut[1] == nullptr) return 1;
  // The sum is taken in 64 bits, so a size and offset near the int32_t maximum cannot wrap to a
  // small number and pass.
  if (h_size < 0 || h_offset < 0 || static_cast<int64_t>(h_size) + h_offset > record->h_size_max) return 1;
  // The lowest bit of the OR is set when either number is odd: 10 | 3 is 11, which is refused.
  if (record->h_factor == 0x20001 && ((h_size | h_offset) & 1) != 0) return 1;
  if ((v_size != 1 && v_size != 2) || input_rows == nullptr) return 1;
  for (int32_t i = 0; i < v_size * channels; ++i) {
    if (input_rows[i] == nullptr) return 1;
  }
  const int32_t tag_step = record->tag_step;
  if (tag_step != 0) {
    if (tag_rows == nullptr) return 1;
    for (int32_t i = 0; i < v_size; ++i) {
      if (tag_rows[i] == nullptr) return 1;
    }
  }

  // Row 1 repeats row 0 for a single row; without a tag plane both tag
  // pointers rest on one zero byte.
  const uint8_t* planes[2 * 4];
  // For CMYK a single row gives the second half index 0 * 4 + ch, the same pointers again; two
  // rows give 4 + ch. The kernel thus finds two rows in either case.
  for (int32_t ch = 0; ch < channels; ++ch) {
    planes[ch] = input_rows[ch];
    planes[channels + ch] = input_rows[(v_size - 1) * channels + ch];
  }
  const uint8_t no_tag = 0;
  const uint8_t* tags[2] = {&no_tag, &no_tag};
  if (tag_step != 0) {
    tags[0] = tag_rows[0];
    tags[1] = tag_rows[v_size - 1];
  }
  // Decided by pointers, not by v_size, so two rows that point to the same data also count as one.
  // The line buffer and the kernel slot must follow the same answer: slot 1 for shared rows, slot
  // 0 for separate ones.
  bool shared = tags[0] == tags[1];
  for (int32_t ch = 0; ch < channels; ++ch) shared = shared && planes[ch] == planes[channels + ch];
  if (LineBuf_SetSingleLine(buffer, shared ? 1 : 0) != 0) return 1;

  // Both lines of a pair get the same seed position: 6 and 7 both give 3.
  const uint32_t seed = Noise_Seed(noise, static_cast<uint32_t>(v_position / 2));
  // The tag pair needs both a tag plane in the image and tag nodes in the LUTs; if either is
  // missing, the first pair is used.
  const KERNEL_PAIR& pair = tag_step != 0 && record->luts.tag_nodes != nullptr ? record->tag : record->first;
  ConvertKernel kernel = pair.slot[shared ? 1 : 0];
  const void* table_arg = record->luts.tag_nodes;
  // FillRecord leaves the first pair empty for RGB with a W-print mode, which leads here. The
  // table argument must change along with the kernel, as W-print kernels take the parameter block
  // instead of the tag nodes.
  if (kernel == nullptr && channels == 3) {
    kernel = record->w_print.slot[shared ? 1 : 0];
    table_arg = &record->w_print_params;
  }
  if (kernel == nullptr) return 1;
  const uint8_t** rows = planes;
  kernel(&record->luts, table_arg, buffer, seed, record->input_step, record->sample_type, record->h_factor, &rows,
         tags, tag_step, h_offset, h_offset + h_size);
  return 0;
}

}  // namespace

// Returns 1 as soon as a value or kernel is missing, possibly with the record partly filled, so
// the record may be used only after a 0.
int32_t LutConversion_FillRecord(CONVERSION_RECORD* record, const LUT_CONVERSION_VALUES* values) {
  if (record == nullptr || values == nullptr || values->level_values == nullptr || values->w_print == nullptr ||
      values->image == nullptr || values->ink_count <= 0) {
    return 1;
  }
  std::memset(record, 0, sizeof(*record));
  // A copy, so clearing the white ink's entries further down leaves the job's own block as it was.
  record->w_print_params = *values->w_print;
  const int32_t n = values->ink_count;
  const int32_t factor = values->h_expansion;
  const bool limited = Limited(values->level_values);

  const KERNEL_SET_ROW* tag_table = nullptr;
  if (values->lut_type == kLutTypeCmyk) {
    const KERNEL_SET_ROW* first_table = nullptr;
    CmykTables(values->white_clear != 0, limited, &first_table, &tag_table);
    if (KernelTable_Lookup(first_table, n, factor, &record->first) != 0) return 1;
  } else if (values->lut_type == kLutTypeRgb) {
    if (record->w_print_params.output_mode == kWPrintOff) {
      if (KernelTable_Lookup(limited ? RgbLimitKernels : RgbKernels, n, factor, &record->first) != 0) return 1;
    } else {
      if (KernelTable_Lookup(RgbWPrintKernels, n, factor, &record->w_print) != 0) return 1;
      const int32_t white = values->white_ink_index;
      // The index is used on the reduction arrays below, so the -1 of a job without white ink has
      // to be refused first.
      if (white < 0 || white >= n) return 1;
      record->w_print_params.white_index = white;
      record->w_print_params.reduction_rate[white] = 0;
      record->w_print_params.reduction_w_min[white] = 0;
    }
    tag_table = limited ? RgbLimitTagKernels : RgbTagKernels;
  } else {
    return 1;
  }
  // Looked up even when the image has no tag plane, so an ink count or factor without tag kernels
  // refuses the job as well.
  if (KernelTable_Lookup(tag_table, n, factor, &record->tag) != 0) return 1;

  record->input_step = values->image->pixel_offset;
  record->sample_type = values->image->element_size;
  record->tag_step = values->image->intent_offset;
  record->h_size_max = values->image->h_size_max;
  record->h_factor = factor;
  record->half_h_edge = values->half_h_edge;
  return 0;
}

int32_t RgbConversion_Run(const CONVERSION_RECORD* record, QCE_LINE_BUF* buffer, QCE_NOISE* noise,
                          const uint8_t* const* input_rows, const uint8_t* const* tag_rows, int32_t h_size,
                          int32_t h_offset, int32_t v_size, int32_t v_position) {
  return Run(3, record, buffer, noise, input_rows, tag_rows, h_size, h_offset, v_size, v_position);
}

int32_t CmykConversion_Run(const CONVERSION_RECORD* record, QCE_LINE_BUF* buffer, QCE_NOISE* noise,
                           const uint8_t* const* input_rows, const uint8_t* const* tag_rows, int32_t h_size,
                           int32_t h_offset, int32_t v_size, int32_t v_position) {
  return Run(4, record, buffer, noise, input_rows, tag_rows, h_size, h_offset, v_size, v_position);
}

int32_t LutConversion_GetKind17Value(const CONVERSION_RECORD* record) {
  return record != nullptr ? record->half_h_edge : 0;
}

int32_t LutConversion_GetInputStep(const CONVERSION_RECORD* record) {
  return record != nullptr ? record->input_step : 0;
}

// The record is only tested for null; the node count is the same for all RGB conversions.
int32_t RgbConversion_GetGridNodes(const CONVERSION_RECORD* record) {
  return record != nullptr ? GetRgbGridNodes() : 0;
}

int32_t CmykConversion_GetGridNodes(const CONVERSION_RECORD* record) {
  return record != nullptr ? GetCmykGridNodes() : 0;
}
