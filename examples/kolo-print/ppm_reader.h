// Reads a binary PPM (P6) image row by row: three samples a pixel, as the
// core takes RGB (see sample_file_reader.h).
#pragma once

#include <cstdint>
#include <string>

#include "kolo-print/sample_file_reader.h"

namespace kolo_print {

class PpmReader : public SampleFileReader {
 public:
  // Reads and checks the header, and that the file holds every row; false
  // with the reason in `error`.
  bool Open(const std::string& path, std::string* error);
};

}  // namespace kolo_print
