// Reads a binary PPM (P6) image row by row, so a page never has to be in
// memory whole. Samples come out as the core takes RGB: three per pixel,
// 8 bits (maximum value below 256) or 16 bits in host byte order, scaled
// to full range when the file's maximum value is not 255 or 65535.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "kolo-print/image_source.h"

namespace kolo_print {

class PpmReader : public ImageSource {
 public:
  PpmReader() = default;
  ~PpmReader() override;
  PpmReader(const PpmReader&) = delete;
  PpmReader& operator=(const PpmReader&) = delete;

  // Reads and checks the header, and that the file holds every row; false
  // with the reason in `error`.
  bool Open(const std::string& path, std::string* error);

  bool Rewind(std::string* error) override;
  bool ReadRows(int32_t lines, uint8_t* out, size_t stride, std::string* error) override;

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
  int64_t data_offset_ = 0;
  std::vector<uint8_t> row_;     // one row as the file holds it
  std::vector<uint16_t> scale_;  // sample -> full range, when the maximum value is not full scale
};

}  // namespace kolo_print
