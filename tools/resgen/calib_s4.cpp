// The calibration data of the sample printer s4 and its media profile, as
// files a host reads and sets as parameters 1612 and 1622.
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/resgen/resgen.h"
#include "tools/resgen/s4_calibration.h"

namespace resgen {
namespace {

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) throw std::runtime_error("cannot write " + path);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !written) throw std::runtime_error("cannot write " + path);
}

}  // namespace

void WriteS4Calibration(const std::string& folder) {
  const S4Calibration set = S4CalibrationSet();
  WriteFile(folder + "/" + kS4CalibrationName, set.data);
  WriteFile(folder + "/" + kS4MediaProfileName, set.media_profile);
}

}  // namespace resgen
