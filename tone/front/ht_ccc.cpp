// Colour-convert channels: a one-channel image whose value, pixel by pixel,
// selects which of several conversions prints there. After each step the
// conversion's dots survive only where the channel carries the value its
// record assigns to this conversion.
#include <algorithm>
#include <cstring>
#include <exception>
#include <new>

#include "tone/front/ht_interface.h"
#include "tone/front/ht_param.h"
#include "tone/front/ht_param_ids.h"

namespace {

// Lies outside the byte range of the channel data. It must stay equal to the constant of the same
// name in ht_band.cpp, which fills blank entries with it.
constexpr int32_t kBlankChannelValue = 512;

// The leftmost pixel sits in the highest bits of a byte. At two bits a pixel, the second of four
// pixels is 0x30.
constexpr uint8_t kMasks1[] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
constexpr uint8_t kMasks2[] = {0xC0, 0x30, 0x0C, 0x03};
constexpr uint8_t kMasks8[] = {0xFF};

bool ListsConversion(const CCC& record, int32_t conv_index) {
  if (record.p_conv_info_index == nullptr) return false;
  for (int32_t i = 0; i < record.color_conv_index_value_num; ++i)
    if (record.p_conv_info_index[i] == conv_index) return true;
  return false;
}

}  // namespace

// Number of usable index and value pairs. A missing array or a negative count gives zero, and the
// cap bounds the copies. CHtSetup uses the same count, so its stored copy and its later comparison
// agree in length.
int32_t CHtInterface::CccEntries(const CCC& record) {
  if (record.p_conv_info_index == nullptr || record.p_color_conv_ch_value == nullptr) return 0;
  return std::clamp(record.color_conv_index_value_num, 0, kCccEntryMax);
}

// Starts from the switched-off state, so an early return leaves no channel active. Having no
// record for this conversion is a normal result, not an error.
KOLO_RESULT CHtInterface::SetupColorConvertChannels(const CHtParam& param) {
  ccc_active_ = false;
  ccc_records_.clear();
  ccc_scratch_.clear();
  ccc_mask_.clear();

  const int32_t count = std::min(param.CccNum(), kCccRecordMax);
  if (count <= 0) return KOLO_OK;
  bool listed = false;
  if (ht_mode_ != 1)
    for (int32_t i = 0; i < count && !listed; ++i) listed = ListsConversion(param.Ccc()[i], conv_index_);
  if (!listed) return KOLO_OK;

  prt_res_x_ = HtFirstInt(param, ht_param::kPrtResX, 0);
  prt_res_y_ = HtFirstInt(param, ht_param::kPrtResY, 0);
  if (!param.HasCccImages()) {
    WriteError("HT: memory alloc error of ccc image pointer \n");
    return KOLO_ERR_MEMORY;
  }
  const IMAGE_INFO* first = param.CccImage(0);
  if (first == nullptr || first->image_size_x < 1) {
    WriteError("HT: color convert channel image error\n");
    return KOLO_ERR_PARAM;
  }
  // The first channel image sets the width and resolution for all records.
  ccc_width_ = first->image_size_x;
  ccc_resolution_ = first->image_res_x;
  // Converted lines hold a byte a pixel, or two for 16-bit amounts (gray).
  ccc_mask_line_bytes_ = IsConvertOnly() ? width_ * (bits_per_pixel_ == 16 ? 2 : 1) : out_ink_line_bytes_;
  // A printer at 1200 and a channel at 600 need 2 copies of each entry. With an unknown
  // resolution, or a channel finer than the printer, one is enough.
  const int32_t up = prt_res_x_ >= 1 && ccc_resolution_ >= 1 ? std::max(1, prt_res_x_ / ccc_resolution_) : 1;

  // A printer resolution far above the channel's can ask for more scratch
  // than memory holds; that fails like any other allocation.
  size_t scratch_entries = 0;
  const bool scratch_fits = !__builtin_mul_overflow(static_cast<size_t>(kLinesPerStep) * static_cast<size_t>(up),
                                                    static_cast<size_t>(count) * static_cast<size_t>(ccc_width_),
                                                    &scratch_entries);
  try {
    if (!scratch_fits) throw std::bad_alloc();
    ccc_scratch_.assign(scratch_entries, 0);
    ccc_records_.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
      const CCC& source = param.Ccc()[i];
      CccRecord& record = ccc_records_[static_cast<size_t>(i)];
      record.image_index = source.image_index;
      const int32_t entries = CccEntries(source);
      record.conv_index.resize(static_cast<size_t>(entries));
      record.value.resize(static_cast<size_t>(entries));
      for (int32_t k = 0; k < entries; ++k) {
        // Both numbers are cut to a byte, because the gathered channel entries are widened bytes
        // and the comparison needs the same range.
        record.conv_index[static_cast<size_t>(k)] = source.p_conv_info_index[k] & 0xFF;
        record.value[static_cast<size_t>(k)] = source.p_color_conv_ch_value[k] & 0xFF;
      }
    }
    ccc_mask_.assign(static_cast<size_t>(kLinesPerStep) * static_cast<size_t>(ccc_mask_line_bytes_), 0);
  } catch (const std::exception&) {  // no memory, or more than a vector can hold
    // Some vectors may already be filled when one fails; clearing them all returns the instance to
    // the state without channels.
    ccc_records_.clear();
    ccc_scratch_.clear();
    ccc_mask_.clear();
    WriteError("HT: color convert channel memory alloc error\n");
    return KOLO_ERR_MEMORY | KOLO_CAT_HALFTONE;
  }
  // Set last, since the band code takes this flag to mean that the records, scratch and mask are
  // all in place.
  ccc_active_ = true;
  return KOLO_OK;
}

// For each record that names this conversion, scales the channel, builds a bit mask per line and
// combines it with every output ink. Where several records apply, their masks act one after
// another, so a dot must pass all of them.
KOLO_RESULT CHtInterface::ApplyColorConvertMasks(const HTIF_DO_OUTPUT& output, int32_t lines,
                                                 int32_t buffer_height) {
  const int32_t d = bits_per_pixel_;
  const uint8_t* pixel_masks = d == 1 ? kMasks1 : d == 2 ? kMasks2 : d == 8 || d == 16 ? kMasks8 : nullptr;
  // Only 1-bit and 2-bit rows and 8-bit and 16-bit converted lines occur.
  if (pixel_masks == nullptr || !ccc_buffer_) return KOLO_OK;
  const int32_t k = d >= 8 ? 1 : 8 / d;           // pixels a byte
  const int32_t pixel_bytes = d == 16 ? 2 : 1;  // bytes a pixel

  int32_t up = 1;
  int32_t down = 1;
  int32_t mask_bytes = ccc_mask_line_bytes_;
  if (d < 8) {
    if (prt_res_x_ >= 1 && ccc_resolution_ >= 1) {
      // At 1200 over 600 each entry is doubled. At 600 over 1200 the division gives 0, so entries
      // stay single and every second one is used.
      up = prt_res_x_ / ccc_resolution_;
      if (up < 1) {
        up = 1;
        down = std::max(1, ccc_resolution_ / prt_res_x_);
      }
    }
    mask_bytes = out_ink_line_bytes_;
  }
  // The mask covers no more than the mask buffer and the output line hold.
  mask_bytes = std::min({mask_bytes, ccc_mask_line_bytes_, out_ink_line_bytes_});
  const size_t width = static_cast<size_t>(up) * static_cast<size_t>(ccc_width_);
  const size_t wanted = width * static_cast<size_t>(lines);
  const size_t sources = static_cast<size_t>(ccc_width_) * static_cast<size_t>(lines);

  for (size_t c = 0; c < ccc_records_.size(); ++c) {
    const CccRecord& record = ccc_records_[c];
    // If the conversion is listed more than once in a record, the last entry decides.
    int32_t found = -1;
    for (size_t i = 0; i < record.conv_index.size(); ++i)
      if (record.conv_index[i] == conv_index_) found = static_cast<int32_t>(i);
    if (found < 0) continue;
    const int32_t value = record.value[static_cast<size_t>(found)];

    // Scale the channel to the output resolution: up copies of every
    // down-th entry.
    const int32_t* channel = ccc_buffer_.get() + c * kLinesPerStep * static_cast<size_t>(ccc_width_);
    // All lines of the step are scaled as one continuous run, and written records how far the
    // scratch is valid.
    size_t written = 0;
    for (size_t e = 0; e < sources && written < wanted; e += static_cast<size_t>(down)) {
      const int32_t selected = channel[e] == value ? conv_index_ : kBlankChannelValue;
      for (int32_t u = 0; u < up && written < wanted; ++u) ccc_scratch_[written++] = selected;
    }

    for (int32_t l = 0; l < lines; ++l) {
      const size_t begin = std::min(static_cast<size_t>(l) * width / static_cast<size_t>(down), written);
      const size_t end = std::min(static_cast<size_t>(l + 1) * width / static_cast<size_t>(down), written);
      uint8_t* mask = &ccc_mask_[static_cast<size_t>(l) * static_cast<size_t>(ccc_mask_line_bytes_)];
      for (int32_t i = 0; i < mask_bytes; ++i) {
        uint8_t byte = 0;
        for (int32_t t = 0; t < k; ++t) {
          // Byte 3, bit 2 of a 1-bit line is entry 3 * 8 + 2 = 26 of the line. For 16-bit amounts,
          // bytes 6 and 7 both give entry 3, so a pixel is kept or cleared whole.
          const size_t e = begin + static_cast<size_t>(i / pixel_bytes) * static_cast<size_t>(k) + static_cast<size_t>(t);
          // Pixels beyond the end of the channel get no mask bits, so their dots are removed.
          if (e < end && ccc_scratch_[e] == conv_index_) byte |= pixel_masks[t];
        }
        mask[i] = byte;
      }
      for (int32_t j = 0; j < out_ink_num_; ++j) {
        uint8_t* row = output.outputData +
                       (static_cast<ptrdiff_t>(l) + static_cast<ptrdiff_t>(j) * buffer_height) * out_ink_line_bytes_;
        // Bytes of the row past the mask stay as the engine wrote them.
        for (int32_t i = 0; i < mask_bytes; ++i) row[i] &= mask[i];
      }
    }
  }
  return KOLO_OK;
}
