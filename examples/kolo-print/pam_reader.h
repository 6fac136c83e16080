// Reads a CMYK PAM image (P7, TUPLTYPE CMYK, DEPTH 4) row by row: four
// samples a pixel, cyan, magenta, yellow, black, as the core takes CMYK
// (see sample_file_reader.h). The header's lines are its fields, one a
// line, each once: WIDTH, HEIGHT, DEPTH, MAXVAL and TUPLTYPE in any order,
// then ENDHDR; "#" lines and empty lines may come between them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "kolo-print/sample_file_reader.h"

namespace kolo_print {

class PamReader : public SampleFileReader {
 public:
  // Reads and checks the header, and that the file holds every row; false
  // with the reason in `error`.
  bool Open(const std::string& path, std::string* error);
  // The same from `file`, named `name`, whose first two bytes ("P7") the
  // caller has read; closes it at the end when `owned`.
  bool Open(std::FILE* file, const std::string& name, bool owned, std::string* error);

 private:
  bool ReadHeader(std::string* error);
};

}  // namespace kolo_print
