// The calibration data of the sample printer s4 and the media profile it was
// made for, which a host sets as parameters 1612 and 1622 (the parameter
// table's calibration check then sets 1623).
#pragma once

#include <cstdint>
#include <vector>

namespace resgen {

struct S4Calibration {
  // A printer-class RGB profile (version 2, so its description is ASCII
  // text) with a fixed creation date.
  std::vector<uint8_t> media_profile;
  // The RGB->RGB device link, plain, as Little CMS wrote it.
  std::vector<uint8_t> device_link;
  // "KECC", the header length h at offset 4, the whole length w at 284, a
  // copy of the media profile's header at 292 and its name at 420, then from
  // 8 + h the device link in the packed form (signed).
  std::vector<uint8_t> data;
};

// Offsets of the calibration data.
constexpr uint32_t kS4CalibHeaderLengthOffset = 4;
constexpr uint32_t kS4CalibLengthOffset = 284;
constexpr uint32_t kS4CalibProfileHeaderOffset = 292;
constexpr uint32_t kS4CalibProfileNameOffset = 420;
constexpr uint32_t kS4CalibPayloadOffset = 768;

// Throws std::runtime_error when Little CMS makes no profile or the link
// does not pack.
S4Calibration S4CalibrationSet();

}  // namespace resgen
