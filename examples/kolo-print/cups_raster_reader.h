// Reads a CUPS raster stream (what Ghostscript's cups device and the CUPS
// filter chain write) page by page through libcups: chunky pixels of
// colour space RGB, CMYK or gray (W) at 8 or 16 bits a sample. Gray rows
// come out as RGB with three equal samples. Every header is checked before
// its page is read: sizes that do not agree or that a row of the core
// cannot hold, another colour space or order, and pixels cut short are
// refused with the page they concern.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "kolo-print/page_source.h"

struct _cups_raster_s;  // libcups's cups_raster_t

namespace kolo_print {

class CupsRasterReader : public PageSource {
 public:
  // Reads `file`, named `name` in messages, whose first bytes, `consumed`,
  // the caller has read already; closes it at the end when `owned`.
  CupsRasterReader(std::FILE* file, std::string name, bool owned, std::string consumed);
  ~CupsRasterReader() override;
  CupsRasterReader(const CupsRasterReader&) = delete;
  CupsRasterReader& operator=(const CupsRasterReader&) = delete;

  // Reads the sync word; false when it is not a raster stream libcups reads.
  bool Open(std::string* error);
  bool NextPage(PageFormat* format, std::string* error) override;
  bool ReadRows(int32_t lines, uint8_t* out, size_t stride, std::string* error) override;

  // What libcups reads through: the consumed bytes first, then the file;
  // 0 at the end, -1 when the file cannot be read.
  int64_t Give(unsigned char* buffer, size_t length);

 private:
  bool Fail(const std::string& what, std::string* error) const;

  std::FILE* file_;
  std::string name_;
  bool owned_;
  std::string consumed_;
  size_t consumed_at_ = 0;
  bool at_end_ = false;        // the file gave no more bytes
  bool read_error_ = false;
  int64_t bytes_given_ = 0;    // to libcups
  _cups_raster_s* raster_ = nullptr;
  int32_t page_ = 0;           // of the current page, from 1
  PageFormat format_;
  int32_t row_ = 0;            // next row of the current page
  std::vector<uint8_t> gray_;  // a gray row before it becomes RGB
};

}  // namespace kolo_print
