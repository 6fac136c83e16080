/*
 * Streams an image's pixels from a FILE into rows for the core. A derived reader calls OpenFile or
 * Adopt, parses its header through File(), then calls StartPixels, which fixes the row size, the
 * pixel offset and the scaling table that ReadRows and Rewind depend on. ReadRows carries on from
 * the stream's current position, so the header must be consumed exactly up to the first pixel
 * byte.
 */
#include "kolo-print/sample_file_reader.h"

#include <algorithm>
#include <cstring>

namespace kolo_print {

SampleFileReader::~SampleFileReader() {
  // A stream adopted with `owned` false stays open for its owner; one from OpenFile is closed
  // here, as owned_ starts out true.
  if (file_ != nullptr && owned_) std::fclose(file_);
}

void SampleFileReader::Adopt(std::FILE* file, const std::string& name, bool owned) {
  file_ = file;
  path_ = name;
  owned_ = owned;
}

bool SampleFileReader::OpenFile(const std::string& path, std::string* error) {
  path_ = path;
  file_ = std::fopen(path.c_str(), "rb");
  if (file_ == nullptr) {
    *error = "cannot open " + path;
    return false;
  }
  return true;
}

bool SampleFileReader::StartPixels(int32_t width, int32_t height, int32_t channels, int32_t max_value,
                                   std::string* error) {
  width_ = width;
  height_ = height;
  channels_ = channels;
  bits_ = max_value < 256 ? 8 : 16;
  // The core takes a row's size as a 32-bit count.
  const int64_t row_bytes = RowBytes();
  if (row_bytes > INT32_MAX) {
    *error = path_ + ": rows of " + std::to_string(width_) + " pixels are too wide";
    return false;
  }
  // Both factors fit in 31 bits, so the 64-bit product cannot overflow.
  const int64_t needed = row_bytes * height_;
  data_offset_ = std::ftell(file_);
  if (data_offset_ >= 0 && std::fseek(file_, 0, SEEK_END) == 0) {
    const int64_t available = static_cast<int64_t>(std::ftell(file_)) - data_offset_;
    if (available < needed) {
      *error = path_ + " is truncated: " + std::to_string(available) + " bytes of pixels, " +
               std::to_string(needed) + " needed";
      return false;
    }
    if (std::fseek(file_, static_cast<long>(data_offset_), SEEK_SET) != 0) {
      *error = "cannot read " + path_;
      return false;
    }
  } else {
    // A pipe: a short file shows as it is read.
    data_offset_ = -1;
  }
  row_.resize(static_cast<size_t>(row_bytes));
  const int32_t full = bits_ == 8 ? 255 : 65535;
  if (max_value != full) {
    // One entry for each value 0 to max_value, rounded to nearest: with a maximum of 100, sample
    // 50 becomes (50 * 255 + 50) / 100 = 128. An empty table tells ReadRows that no scaling is
    // needed.
    scale_.resize(static_cast<size_t>(max_value) + 1);
    for (int32_t v = 0; v <= max_value; ++v)
      scale_[static_cast<size_t>(v)] =
          static_cast<uint16_t>((static_cast<int64_t>(v) * full + max_value / 2) / max_value);
  }
  return true;
}

bool SampleFileReader::Rewind(std::string* error) {
  if (data_offset_ < 0) {
    *error = path_ + " cannot be read again";
    return false;
  }
  if (file_ == nullptr || std::fseek(file_, static_cast<long>(data_offset_), SEEK_SET) != 0) {
    *error = "cannot read " + path_;
    return false;
  }
  return true;
}

bool SampleFileReader::ReadRows(int32_t lines, uint8_t* out, size_t stride, std::string* error) {
  const size_t samples = static_cast<size_t>(width_) * static_cast<size_t>(channels_);
  if (lines < 0) {
    *error = "cannot read " + path_;
    return false;
  }
  // Only without gaps between the output rows can one read fill the whole band; otherwise each row
  // goes through row_.
  if (bits_ == 8 && scale_.empty() && stride == row_.size()) {
    // The rows as the file holds them: straight into the band.
    const size_t bytes = row_.size() * static_cast<size_t>(lines);
    if (std::fread(out, 1, bytes, file_) != bytes) {
      *error = path_ + " is truncated";
      return false;
    }
    return true;
  }
  for (int32_t y = 0; y < lines; ++y, out += stride) {
    if (std::fread(row_.data(), 1, row_.size(), file_) != row_.size()) {
      *error = path_ + " is truncated";
      return false;
    }
    if (bits_ == 8) {
      if (scale_.empty()) {
        std::memcpy(out, row_.data(), row_.size());
      } else {
        // A sample above the maximum value is taken as the maximum.
        for (size_t i = 0; i < samples; ++i)
          out[i] = static_cast<uint8_t>(scale_[std::min<size_t>(row_[i], scale_.size() - 1)]);
      }
      continue;
    }
    // 16-bit samples are big-endian in the file.
    for (size_t i = 0; i < samples; ++i) {
      uint16_t v = static_cast<uint16_t>(row_[2 * i] << 8 | row_[2 * i + 1]);
      // The clamp keeps a sample above the maximum from indexing past the table.
      if (!scale_.empty()) v = scale_[std::min<size_t>(v, scale_.size() - 1)];
      // Copied bytewise, since `out` need not be aligned for 16-bit access; the value lands in
      // host byte order.
      std::memcpy(out + 2 * i, &v, 2);
    }
  }
  return true;
}

}  // namespace kolo_print
