// The pages of a job as kolo-print reads them: a document of one or more
// pages, each read row by row from the top, in the form the core takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "kolo-print/image_source.h"

namespace kolo_print {

// One page's size and samples.
struct PageFormat {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bits = 8;       // 8 or 16 a sample, 16-bit samples in host byte order
  int32_t channels = 3;   // 3 (RGB) or 4 (CMYK); gray input comes as RGB
  bool gray = false;      // the input was gray, its three samples equal
  int32_t res_x = 0;      // dots per inch the input states; 0 when it states none
  int32_t res_y = 0;

  int64_t RowBytes() const { return static_cast<int64_t>(width) * channels * (bits / 8); }
};

class PageSource {
 public:
  virtual ~PageSource() = default;

  // Moves to the next page and gives its format. False at the end of the
  // input with `error` empty, or with the reason when the input is broken.
  virtual bool NextPage(PageFormat* format, std::string* error) = 0;
  // The page's next `lines` rows into `out`, `stride` bytes apart.
  virtual bool ReadRows(int32_t lines, uint8_t* out, size_t stride, std::string* error) = 0;
};

// One image (a file or the chart) printed `pages` times.
class RepeatedImage : public PageSource {
 public:
  RepeatedImage(std::unique_ptr<ImageSource> image, int32_t pages) : image_(std::move(image)), pages_(pages) {}

  bool NextPage(PageFormat* format, std::string* error) override;
  bool ReadRows(int32_t lines, uint8_t* out, size_t stride, std::string* error) override {
    return image_->ReadRows(lines, out, stride, error);
  }

 private:
  std::unique_ptr<ImageSource> image_;
  int32_t pages_;
  int32_t started_ = 0;
};

// The pages of `path` ("-": standard input), whose format its first bytes
// tell: a PPM (P6) or PAM (P7) image printed `pages` times, or the pages of
// a CUPS raster stream. Null with the reason in `error`.
std::unique_ptr<PageSource> OpenPages(const std::string& path, int32_t pages, std::string* error);

}  // namespace kolo_print
