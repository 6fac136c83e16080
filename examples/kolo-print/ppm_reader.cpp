#include "kolo-print/ppm_reader.h"

#include <algorithm>
#include <cstring>

namespace kolo_print {
namespace {

bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Blanks and "#" comments between two header fields; at least one blank.
bool SkipSeparator(std::FILE* f) {
  int c = std::fgetc(f);
  if (!IsBlank(c)) return false;
  while (IsBlank(c) || c == '#') {
    if (c == '#')
      while (c != '\n' && c != '\r' && c != EOF) c = std::fgetc(f);
    c = std::fgetc(f);
  }
  return std::ungetc(c, f) == c;
}

// A header field: decimal digits of a value from 1 to `high`.
bool ReadNumber(std::FILE* f, int32_t high, int32_t* value) {
  int c = std::fgetc(f);
  int64_t v = 0;
  int32_t digits = 0;
  for (; c >= '0' && c <= '9'; c = std::fgetc(f), ++digits) {
    v = v * 10 + (c - '0');
    if (v > high) return false;
  }
  if (digits == 0 || v < 1 || std::ungetc(c, f) != c) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

}  // namespace

PpmReader::~PpmReader() {
  if (file_ != nullptr) std::fclose(file_);
}

bool PpmReader::Open(const std::string& path, std::string* error) {
  path_ = path;
  file_ = std::fopen(path.c_str(), "rb");
  if (file_ == nullptr) {
    *error = "cannot open " + path;
    return false;
  }
  char magic[2] = {};
  int32_t max_value = 0;
  if (std::fread(magic, 1, 2, file_) != 2 || magic[0] != 'P' || magic[1] != '6') {
    *error = path + " is not a binary PPM (P6) file";
    return false;
  }
  // The maximum value ends with exactly one blank; the pixels follow it.
  if (!SkipSeparator(file_) || !ReadNumber(file_, INT32_MAX, &width_) || !SkipSeparator(file_) ||
      !ReadNumber(file_, INT32_MAX, &height_) || !SkipSeparator(file_) || !ReadNumber(file_, 65535, &max_value) ||
      !IsBlank(std::fgetc(file_))) {
    *error = path + ": broken PPM header (width, height and maximum value 1 to 65535)";
    return false;
  }
  bits_ = max_value < 256 ? 8 : 16;
  // The core takes a row's size as a 32-bit count.
  const int64_t row_bytes = RowBytes();
  if (row_bytes > INT32_MAX) {
    *error = path + ": rows of " + std::to_string(width_) + " pixels are too wide";
    return false;
  }
  data_offset_ = std::ftell(file_);
  const int64_t needed = row_bytes * height_;
  if (data_offset_ < 0 || std::fseek(file_, 0, SEEK_END) != 0) {
    *error = "cannot read " + path;
    return false;
  }
  const int64_t available = static_cast<int64_t>(std::ftell(file_)) - data_offset_;
  if (available < needed) {
    *error = path + " is truncated: " + std::to_string(available) + " bytes of pixels, " +
             std::to_string(needed) + " needed";
    return false;
  }
  row_.resize(static_cast<size_t>(row_bytes));
  const int32_t full = bits_ == 8 ? 255 : 65535;
  if (max_value != full) {
    scale_.resize(static_cast<size_t>(max_value) + 1);
    for (int32_t v = 0; v <= max_value; ++v)
      scale_[static_cast<size_t>(v)] =
          static_cast<uint16_t>((static_cast<int64_t>(v) * full + max_value / 2) / max_value);
  }
  return Rewind(error);
}

bool PpmReader::Rewind(std::string* error) {
  if (file_ == nullptr || std::fseek(file_, static_cast<long>(data_offset_), SEEK_SET) != 0) {
    *error = "cannot read " + path_;
    return false;
  }
  return true;
}

bool PpmReader::ReadRows(int32_t lines, uint8_t* out, size_t stride, std::string* error) {
  const size_t samples = static_cast<size_t>(width_) * 3;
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
      if (!scale_.empty()) v = scale_[std::min<size_t>(v, scale_.size() - 1)];
      std::memcpy(out + 2 * i, &v, 2);
    }
  }
  return true;
}

}  // namespace kolo_print
