// What the PPM and PAM readers share: the pixels of an image file read row
// by row, so a page never has to be in memory whole. Samples come out as
// the core takes them, 8 bits (maximum value below 256) or 16 bits in host
// byte order, scaled to full range when the file's maximum value is not
// 255 or 65535. A stream that cannot seek (standard input, a pipe) is read
// once: its size is not known before, and it cannot be rewound.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "kolo-print/image_source.h"

namespace kolo_print {

class SampleFileReader : public ImageSource {
 public:
  ~SampleFileReader() override;
  SampleFileReader(const SampleFileReader&) = delete;
  SampleFileReader& operator=(const SampleFileReader&) = delete;

  bool Rewind(std::string* error) override;
  bool ReadRows(int32_t lines, uint8_t* out, size_t stride, std::string* error) override;

 protected:
  SampleFileReader() = default;

  // Opens the file for its header, which the reader then reads from File().
  bool OpenFile(const std::string& path, std::string* error);
  // Reads from `file` instead, named `name` in messages; closes it at the
  // end when `owned`.
  void Adopt(std::FILE* file, const std::string& name, bool owned);
  std::FILE* File() const { return file_; }
  const std::string& Path() const { return path_; }
  // After the header, at the first pixel byte: takes the size, the samples
  // a pixel and the maximum value (1 to 65535), and checks that the rows
  // fit the core and that the file holds every one of them.
  bool StartPixels(int32_t width, int32_t height, int32_t channels, int32_t max_value, std::string* error);

 private:
  std::FILE* file_ = nullptr;
  bool owned_ = true;
  std::string path_;
  int64_t data_offset_ = -1;  // -1: the stream cannot seek
  std::vector<uint8_t> row_;     // one row as the file holds it
  std::vector<uint16_t> scale_;  // sample -> full range, when the maximum value is not full scale
};

}  // namespace kolo_print
