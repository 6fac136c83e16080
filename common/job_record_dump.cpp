/*
 * Turns the public job records into indented trace text, walking from a record through its nested
 * lists. Counts are printed as the host gave them, while the loops and lists stop at fixed limits,
 * so the text may announce more entries than it shows. DumpBaseInfo ends with DumpCcc, which also
 * works alone; DumpConvInfo relies on a callback to learn how wide custom values are.
 */
#include "common/job_record_dump.h"

#include <algorithm>
#include <cstring>

namespace {

// Upper bounds on what is read and printed; a negative record count needs no test of its own,
// since the loops then run zero times.
constexpr int32_t kGroupMax = 3;
constexpr int32_t kCodeMax = 20;
constexpr int32_t kRecordMax = 200;
constexpr int32_t kCustomValuesShown = 160;

// "label" and the list, not indented, closed with a line end.
void ListLine(TraceText* out, const char* label, const int32_t* values, int32_t count, int32_t max) {
  out->Add("%s", label);
  out->Ints(values, count, max);
  out->Add("\n");
}

// The values of one custom parameter as 32-bit words, read only within the
// bytes they occupy; a last partial word is padded with zeros.
void CustomValues(TraceText* out, const KOLO_CUSTOM_PARAM& p, CUSTOM_VALUE_BYTES_FUNC value_bytes,
                  void* context) {
  if (!p.the_value) {
    out->Add("\t\t\t\t the_value = NULL\n");
    return;
  }
  // Without a callback each value counts as four bytes wide; an answer other than 4, including 0
  // for an unknown id, is treated as one byte below.
  const int32_t element = value_bytes ? value_bytes(context, p.param_id) : 4;
  // A negative num becomes 0, and 64-bit arithmetic keeps num * 4 from overflowing.
  const int64_t count = std::max<int64_t>(p.num, 0);
  const int64_t bytes = count * (element == 4 ? 4 : 1);
  // Single bytes are grouped into words, rounding up: 5 one-byte values take 5 bytes and show as 2
  // words, the second holding one real byte and three zeros.
  const int64_t words = element == 4 ? count : (bytes + 3) / 4;
  // Copying stops at 640 bytes, the size of the buffer, or sooner when the parameter has less;
  // memcpy also spares the_value any alignment demand.
  const int64_t read = std::min<int64_t>(bytes, int64_t{kCustomValuesShown} * 4);
  uint8_t data[kCustomValuesShown * 4] = {};
  if (read > 0) std::memcpy(data, p.the_value, static_cast<size_t>(read));
  out->Add("\t\t\t\t the_value = ");
  // The count passed stops at 161, one above the 160 words in data, so a longer list stays
  // distinguishable from one of exactly 160. Values must therefore read no more than 160 words.
  out->Values(data, static_cast<int32_t>(std::min<int64_t>(words, kCustomValuesShown + 1)), false,
              "\t\t\t\t\t\t ");
}

}  // namespace

void DumpBaseInfo(TraceText* out, const BASE_INFO* base, int32_t tabs) {
  if (!base) {
    out->Line(tabs, "\t p_base_info == NULL\n");
    return;
  }
  out->Line(tabs, "\t p_base_info\n");
  out->Line(tabs, "\t\t paper_size_id = %d\n", base->paper_size_id);
  out->Line(tabs, "\t\t paper_size_x = %d\n", base->paper_size_x);
  out->Line(tabs, "\t\t paper_size_y = %d\n", base->paper_size_y);
  out->Line(tabs, "\t\t out_group_info_num = %d\n", base->out_group_info_num);
  if (!base->p_out_group_info) {
    out->Line(tabs, "\t\t p_out_group_info = NULL\n");
  } else {
    out->Line(tabs, "\t\t p_out_group_info\n");
    // A host count of 5 is printed above as 5, yet only groups 0 to 2 are read.
    for (int32_t g = 0; g < std::min(base->out_group_info_num, kGroupMax); ++g) {
      const OUTGROUP& group = base->p_out_group_info[g];
      out->Line(tabs, "\t\t\t [%d]\n", g);
      out->Line(tabs, "\t\t\t\t out_ink_num = %d\n", group.out_ink_num);
      ListLine(out, "\t\t\t\t p_out_ink_code = ", group.p_out_ink_code, group.out_ink_num, kCodeMax);
      out->Line(tabs, "\t\t\t\t use_conv_num = %d\n", group.use_conv_num);
      ListLine(out, "\t\t\t\t p_use_conv_index = ", group.p_use_conv_index, group.use_conv_num, kRecordMax);
    }
  }
  // Runs even when the group array was null, because the channel records do not depend on it.
  DumpCcc(out, *base, tabs);
}

void DumpCcc(TraceText* out, const BASE_INFO& base, int32_t tabs) {
  out->Line(tabs, "\t\t color_conv_ch_info_num = %d\n", base.color_conv_ch_info_num);
  if (!base.p_color_conv_ch_info) {
    out->Line(tabs, "\t\t p_color_conv_ch_info = NULL\n");
    return;
  }
  for (int32_t i = 0; i < std::min(base.color_conv_ch_info_num, kRecordMax); ++i) {
    const CCC& c = base.p_color_conv_ch_info[i];
    out->Line(tabs, "\t\t p_color_conv_ch_info[%d]\n", i);
    out->Line(tabs, "\t\t\t image_index = %d\n", c.image_index);
    out->Line(tabs, "\t\t\t color_conv_index_value_num = %d\n", c.color_conv_index_value_num);
    ListLine(out, "\t\t\t p_conv_info_index = ", c.p_conv_info_index, c.color_conv_index_value_num, kRecordMax);
    ListLine(out, "\t\t\t p_color_conv_ch_value = ", c.p_color_conv_ch_value, c.color_conv_index_value_num,
             kRecordMax);
  }
}

void DumpImageInfo(TraceText* out, int32_t image_num, const IMAGE_INFO* images, int32_t tabs) {
  // A null array ends the dump before image_num is printed.
  if (!images) {
    out->Line(tabs, "\t p_image_info = NULL\n");
    return;
  }
  out->Line(tabs, "\t image_info_num = %d\n", image_num);
  out->Line(tabs, "\t p_image_info\n");
  for (int32_t i = 0; i < std::min(image_num, kRecordMax); ++i) {
    const IMAGE_INFO& im = images[i];
    out->Line(tabs, "\t\t [%d]\n", i);
    out->Line(tabs, "\t\t\t image_res_x = %d\n", im.image_res_x);
    out->Line(tabs, "\t\t\t image_res_y = %d\n", im.image_res_y);
    out->Line(tabs, "\t\t\t image_size_x = %d\n", im.image_size_x);
    out->Line(tabs, "\t\t\t image_size_y = %d\n", im.image_size_y);
    out->Line(tabs, "\t\t\t data_type = %d\n", im.data_type);
    out->Line(tabs, "\t\t\t data_ch_num = %d\n", im.data_ch_num);
    ListLine(out, "\t\t\t data_ch_code = ", im.p_data_ch_code, im.data_ch_num, kCodeMax);
    out->Line(tabs, "\t\t\t bytes_for_next_pixel = %d\n", im.bytes_for_next_pixel);
  }
}

void DumpConvInfo(TraceText* out, int32_t conv_num, const CONV_INFO* convs, int32_t tabs,
                  CUSTOM_VALUE_BYTES_FUNC value_bytes, void* context) {
  if (!convs) {
    out->Line(tabs, "\t p_conv_info == NULL\n");
    return;
  }
  out->Line(tabs, "\t conv_info_num = %d\n", conv_num);
  out->Line(tabs, "\t p_conv_info\n");
  for (int32_t i = 0; i < std::min(conv_num, kRecordMax); ++i) {
    const CONV_INFO& c = convs[i];
    out->Line(tabs, "\t\t [%d]\n", i);
    out->Line(tabs, "\t\t\t image_index = %d\n", c.image_index);
    out->Line(tabs, "\t\t\t out_ink_num = %d\n", c.out_ink_num);
    ListLine(out, "\t\t\t p_out_ink_code = ", c.p_out_ink_code, c.out_ink_num, kCodeMax);
    out->Line(tabs, "\t\t\t color_reproduction = %d\n", c.color_reproduction);
    // A zero count skips the pointer altogether, so it may then hold anything.
    if (c.custom_param_num == 0) {
      out->Line(tabs, "\t\t\t custom_param_num = 0\n");
      continue;
    }
    out->Line(tabs, "\t\t\t custom_param_num =  %d\n", c.custom_param_num);
    // The count already printed is then the only sign of the absent array.
    if (!c.p_custom_param) continue;
    for (int32_t k = 0; k < std::min(c.custom_param_num, kRecordMax); ++k) {
      const KOLO_CUSTOM_PARAM& p = c.p_custom_param[k];
      out->Line(tabs, "\t\t\t p_custom_param[%d]\n", k);
      out->Line(tabs, "\t\t\t\t id =  %d\n", p.param_id);
      out->Line(tabs, "\t\t\t\t num = %d\n", p.num);
      CustomValues(out, p, value_bytes, context);
    }
  }
}
