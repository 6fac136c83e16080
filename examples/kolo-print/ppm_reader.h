// Reads a binary PPM (P6) image row by row: three samples a pixel, as the
// core takes RGB (see sample_file_reader.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "kolo-print/sample_file_reader.h"

namespace kolo_print {

class PpmReader : public SampleFileReader {
 public:
  // Reads and checks the header, and that the file holds every row; false
  // with the reason in `error`.
  bool Open(const std::string& path, std::string* error);
  // The same from `file`, named `name`, whose first two bytes ("P6") the
  // caller has read; closes it at the end when `owned`.
  bool Open(std::FILE* file, const std::string& name, bool owned, std::string* error);

 private:
  bool ReadHeader(std::string* error);
};

}  // namespace kolo_print
