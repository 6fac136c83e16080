// Where kolo-print's pages come from: an image file or the test chart,
// read band by band as RGB or CMYK rows the way the core takes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kolo_print {

class ImageSource {
 public:
  virtual ~ImageSource() = default;

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  // 8 or 16 bits a sample; 16-bit samples are in host byte order.
  int32_t Bits() const { return bits_; }
  // Samples a pixel: 3 (RGB) or 4 (CMYK).
  int32_t Channels() const { return channels_; }
  // Bytes of one row.
  int64_t RowBytes() const { return static_cast<int64_t>(width_) * channels_ * (bits_ / 8); }

  // Goes back to the first row, for the next page.
  virtual bool Rewind(std::string* error) = 0;
  // The next `lines` rows into `out`, `stride` bytes apart.
  virtual bool ReadRows(int32_t lines, uint8_t* out, size_t stride, std::string* error) = 0;

 protected:
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t bits_ = 8;
  int32_t channels_ = 3;
};

}  // namespace kolo_print
