// Records of the calls into the colour engine.
#include <algorithm>
#include <cstdint>

#include "common/byte_reader.h"
#include "tone/front/ht_logger.h"
#include "tone/front/ht_trace_writer.h"

namespace {

// Most pointers of a line table the front end hands the engine: two lines of
// up to KOLO_INK_NUM_MAX inks.
constexpr int32_t kLineTableMax = 2 * KOLO_INK_NUM_MAX;

// How many bytes of the printer-id block the trace shows: byte 1 + 1 after
// 0x20, the 16-bit value of bytes 1 and 2 + 1 after 0x30 (count and cap
// alike), else three of four.
void PrinterIdCount(const uint8_t* id, int32_t bytes, int32_t* count, int32_t* cap) {
  if (bytes >= 2 && id[0] == 0x20) {
    *count = *cap = id[1] + 1;
  } else if (bytes >= 3 && id[0] == 0x30) {
    *count = *cap = static_cast<uint16_t>(LoadLe16(id + 1) + 1);
  } else {
    *count = 4;
    *cap = 3;
  }
}

// Entries of a line table of v_size lines of n pointers each.
int32_t TableEntries(int32_t v_size, int32_t n) {
  return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(v_size) * n, 0, INT32_MAX));
}

const char* KindName(int32_t kind) {
  switch (kind) {
    case QCE_CALIB_MDF:
      return "QCE_CALIB_MDF";
    case QCE_CALIB_OTHER_MDF_1:
      return "QCE_CALIB_OTHER_MDF_1";
    case QCE_LUT_ADJUST_W_PRINT_OUTPUT:
      return "QCE_LUT_ADJUST_W_PRINT_OUTPUT";
    case QCE_LUT_ADJUST_W_PRINT_CALC_W:
      return "QCE_LUT_ADJUST_W_PRINT_CALC_W";
    case QCE_LUT_ADJUST_W_PRINT_REDUCTION_INK:
      return "QCE_LUT_ADJUST_W_PRINT_REDUCTION_INK";
    default:
      return nullptr;
  }
}

}  // namespace

void CHtLogger::EnterCreateInstance(const QCE_IMAGE* image, const QCE_HALFTONE* halftone, const QCE_OPTION* option,
                                    int32_t mode, const HT_OPTION_BLOCKS* blocks) {
  if (!IsOn()) return;
  {
    CHtTraceWriter w(*this, depth_);
    w.Put("[QCE_CreateInstanceEx]\n");
    if (image == nullptr) {
      w.Put("\t\t image = NULL\n");
    } else {
      w.Put("\t\t image\n");
      w.Put("\t\t\t input_type = %d", image->input_type);
      w.Put(", element_size = %d", image->element_size);
      w.Put(", pixel_offset = %d", image->pixel_offset);
      w.Put(", intent_offset = %d", image->intent_offset);
      w.Put(", h_size_max = %d\n", image->h_size_max);
    }
    if (halftone == nullptr) {
      w.Put("\t\t halftone = NULL\n");
    } else {
      w.Put("\t\t halftone\n");
      w.Put("\t\t\t output_type = %d", halftone->output_type);
      w.Put(", media_type = %d", halftone->media_type);
      w.Put(", intent_type = %d", halftone->intent_type);
      w.Put(", cm_sub_type = %d", halftone->cm_sub_type);
      w.Put(", ht_type = %d\n", halftone->ht_type);
      w.Put("\t\t\t h_resolution = %d", halftone->h_resolution);
      w.Put(", v_resolution = %d", halftone->v_resolution);
      w.Put(", bit_per_color = %d", halftone->bit_per_color);
      w.Put(", ht_sub_type = %d", halftone->ht_sub_type);
      w.Put(", h_expansion = %d", halftone->h_expansion);
      w.Put(", v_expansion = %d\n", halftone->v_expansion);
    }
    if (option == nullptr) {
      w.Put("\t\t option = NULL\n");
    } else {
      const HT_OPTION_BLOCKS none = {0, 0, 0};
      const HT_OPTION_BLOCKS& held = blocks != nullptr ? *blocks : none;
      const QCE_COLOR_ADJ& c = option->color_adj;
      const QCE_ABWP_ADJ& a = option->abwp_adj;
      w.Put("\t\t option\n");
      w.Put("\t\t color_adj\n");
      w.Put("\t\t\t gamma = %d", c.gamma);
      w.Put(", brightness = %d", c.brightness);
      w.Put(", saturation = %d", c.saturation);
      w.Put(", r_strength = %d", c.r_strength);
      w.Put(", g_strength = %d", c.g_strength);
      w.Put(", b_strength = %d\n", c.b_strength);
      w.Put("\t\t abwp_adj\n");
      w.Put("\t\t\t circle_x = %d", a.circle_x);
      w.Put(", circle_y = %d", a.circle_y);
      w.Put(", mono_gamma = %d", a.mono_gamma);
      w.Put(", mono_brightness = %d", a.mono_brightness);
      w.Put(", mono_contrast = %d", a.mono_contrast);
      w.Put(", shadow_tonality = %d", a.shadow_tonality);
      w.Put(", highlight_tonality = %d", a.highlight_tonality);
      w.Put(", max_od = %d", a.max_od);
      w.Put(", highlight_point = %d\n", a.highlight_point);
      if (option->printer_id == nullptr) {
        w.Put("\t\t\t printer_id = NULL\n");
      } else {
        int32_t count = 0;
        int32_t cap = 0;
        PrinterIdCount(option->printer_id, held.printer_id, &count, &cap);
        w.ByteList(3, "printer_id", option->printer_id, count, cap, held.printer_id);
      }
      w.ByteList(3, "calib_table", option->calib_table, 5, 4, held.calib_table);
      w.IntList(3, "multi_duty", option->multi_duty, kQceInkMax, kQceInkMax, kQceInkMax);
      w.IntList(3, "user_spec_color", reinterpret_cast<const int32_t*>(option->user_spec_color), 5, 4,
                held.user_spec_color / static_cast<int32_t>(sizeof(int32_t)));
      w.Put("\t\t\t clear_flag = %d", option->clear_flag);
      w.Put(", intchg_intent_type = %d", option->intchg_intent_type);
      w.Put(", intchg_clear_flag = %d\n", option->intchg_clear_flag);
    }
    w.Put("\t\t mode = %d\n", mode);
  }
  ++depth_;
}

void CHtLogger::EnterSetValue(int32_t kind, const void* value, int32_t reduction_table_bytes) {
  if (!IsOn()) return;
  {
    CHtTraceWriter w(*this, depth_);
    w.Put("[QCE_SetValue]\n");
    const char* name = KindName(kind);
    if (name != nullptr)
      w.Put("\t kind = %s\n", name);
    else
      w.Put("\t kind = %d\n", kind);
    switch (kind) {
      case QCE_CALIB_MDF:
      case QCE_CALIB_OTHER_MDF_1:
        w.IntList(1, "value", static_cast<const int32_t*>(value), kQceInkMax, kQceInkMax, kQceInkMax);
        break;
      case QCE_LUT_ADJUST_W_PRINT_OUTPUT:
        if (value == nullptr) {
          w.Put("\t value = NULL\n");
          break;
        }
        w.Put("\t value\n");
        w.Put("\t\t type = %d\n", *static_cast<const int32_t*>(value));
        break;
      case QCE_LUT_ADJUST_W_PRINT_CALC_W: {
        if (value == nullptr) {
          w.Put("\t value = NULL\n");
          break;
        }
        const auto& v = *static_cast<const QCE_W_PRINT_CALC_W*>(value);
        w.Put("\t value\n");
        w.IntList(2, "reduction_rate", v.reduction_rate, kQceInkMax, kQceInkMax, kQceInkMax);
        w.IntList(2, "reduction_w_min", v.reduction_w_min, kQceInkMax, kQceInkMax, kQceInkMax);
        w.Put("\t\t w_max = %d", v.w_max);
        w.Put(", w_min = %d", v.w_min);
        w.Put(", rate = %d\n", v.rate);
        break;
      }
      case QCE_LUT_ADJUST_W_PRINT_REDUCTION_INK: {
        if (value == nullptr) {
          w.Put("\t value = NULL\n");
          break;
        }
        const auto& v = *static_cast<const QCE_W_PRINT_REDUCTION_INK*>(value);
        w.Put("\t value\n");
        // The dimension comes from the print settings; the colours hold four.
        w.IntList(2, "target_color", v.target_color, v.dimension, 4, 4);
        w.IntList(2, "range_color", v.range_color, v.dimension, 4, 4);
        w.Put("\t\t dimension = %d", v.dimension);
        w.Put(", reduction_color_idx = %d", v.reduction_color_idx);
        w.Put(", reduction_white_idx = %d\n", v.reduction_white_idx);
        w.ByteList(2, "reduction_table", v.reduction_table, 9, 8, reduction_table_bytes);
        break;
      }
      default:
        // Every other kind's value is at least one word.
        w.ByteList(1, "value", static_cast<const uint8_t*>(value), 5, 4, 4);
        break;
    }
  }
  ++depth_;
}

void CHtLogger::EnterHalftone(uint8_t* const* output_buffer, const int32_t* generate_flag,
                              uint8_t* const* input_buffer, uint8_t* const* intent_data, int32_t h_size,
                              int32_t h_offset, int32_t v_size, int32_t v_position) {
  if (!IsOn()) return;
  {
    CHtTraceWriter w(*this, depth_);
    w.Put("[QCE_Halftone]\n");
    const int32_t inputs = TableEntries(v_size, input_inks_);
    const int32_t outputs = TableEntries(v_size, output_inks_);
    if (input_buffer == nullptr)
      w.Put("\t input_buffer = NULL\n");
    else
      w.PointerList(1, "input_buffer", input_buffer, inputs, inputs, kLineTableMax);
    if (intent_data == nullptr)
      w.Put("\t intent_data = NULL\n");
    else
      w.PointerList(1, "intent_data", intent_data, v_size, v_size, kLineTableMax);
    if (output_buffer == nullptr)
      w.Put("\t output_buffer = NULL\n");
    else
      w.PointerList(1, "output_buffer", output_buffer, outputs, outputs, kLineTableMax);
    if (generate_flag != nullptr)
      w.Put(", generate_flag = %d", *generate_flag);
    else
      w.Put("\t generate_flag = NULL");
    w.Put(", h_size = %d", h_size);
    w.Put(", h_offset = %d", h_offset);
    w.Put(", v_size = %d", v_size);
    w.Put(", v_position = %d\n", v_position);
  }
  ++depth_;
}

void CHtLogger::OutputColorOrder(const uint8_t* buffer, int32_t count) {
  if (!IsOn()) return;
  CHtTraceWriter w(*this, EntryIndent());
  w.ByteList(1, " buffer", buffer, count, count, kQceInkMax);
}

void CHtLogger::OutputDoubleGamma(const int32_t* lut0, const int32_t* lut255, const int32_t* sml0,
                                  const int32_t* sml255) {
  if (!IsOn()) return;
  CHtTraceWriter w(*this, EntryIndent());
  w.IntList(1, "dg_lut0", lut0, 1, 1, 1);
  w.IntList(1, "dg_lut255", lut255, 1, 1, 1);
  // The engine's arrays hold one pair per ink it converts into.
  w.IntList(1, "dg_sml0", sml0, output_inks_, output_inks_, kQceInkMax);
  w.IntList(1, "dg_sml255", sml255, output_inks_, output_inks_, kQceInkMax);
}
