// The test chart kolo-print prints with --chart: in the upper half seven
// strips of ramps from white to full cyan, magenta, yellow, red, green,
// blue and black (gray), left to right; in the lower half a smooth,
// photo-like colour field. Every sample is a function of its position
// alone, so the chart is made band by band, never whole, and is the same
// for any band height. In RGB (three samples a pixel) or in CMYK (four,
// with --cmyk): there the ramps lay their inks from none to full, black
// with the black ink alone, and the photo field is the RGB one turned
// into inks with half its gray laid by black.
#pragma once

#include <cstdint>
#include <vector>

#include "kolo-print/image_source.h"

namespace kolo_print {

class TestChart : public ImageSource {
 public:
  static constexpr int32_t kStrips = 7;

  // bits: 8 or 16 per sample. The size must be at least 1 x 1.
  TestChart(int32_t width, int32_t height, int32_t bits, bool cmyk = false);

  bool Rewind(std::string* error) override;
  bool ReadRows(int32_t lines, uint8_t* out, size_t stride, std::string* error) override;

 private:
  // Row y of the photo field in 16-bit samples.
  void PhotoRow(int32_t y, uint16_t* samples) const;

  int32_t next_row_ = 0;
  std::vector<std::vector<uint8_t>> strips_;  // each ramp strip's row as the core takes it
  std::vector<uint16_t> wave_[3];             // the photo field's smooth factors per column
  std::vector<uint16_t> row_;                 // a 16-bit photo row, made aside
};

}  // namespace kolo_print
