#include "kolo-print/test_chart.h"

#include <cmath>
#include <cstring>
#include <string>

namespace kolo_print {
namespace {

constexpr uint32_t kFull = 65535;

// Which channels each ramp strip takes away from white: cyan takes red,
// magenta green, yellow blue, red takes green and blue, and so on; gray
// takes all three.
constexpr bool kStripRemoves[TestChart::kStrips][3] = {
    {true, false, false}, {false, true, false}, {false, false, true}, {false, true, true},
    {true, false, true},  {true, true, false},  {true, true, true}};

// The photo field's smooth factors: raised cosines of these many periods
// over the width and the height, one per channel.
constexpr double kPeriodsX[3] = {0.8, 1.3, 0.55};
constexpr double kPeriodsY[3] = {0.6, 0.45, 1.1};
constexpr double kPhases[3] = {0.0, 0.33, 0.71};

// The factor at position i of n, 0 .. 65535.
uint32_t Wave(int32_t i, int32_t n, double periods, double phase) {
  const double pi = 3.14159265358979323846;
  const double t = n > 1 ? static_cast<double>(i) / (n - 1) : 0.0;
  return static_cast<uint32_t>(std::lround(kFull * 0.5 * (1.0 + std::cos(2 * pi * (periods * t + phase)))));
}

}  // namespace

TestChart::TestChart(int32_t width, int32_t height, int32_t bits) {
  width_ = width;
  height_ = height;
  bits_ = bits;
  const size_t n = static_cast<size_t>(width);
  for (int c = 0; c < 3; ++c) {
    wave_[c].resize(n);
    for (int32_t x = 0; x < width; ++x)
      wave_[c][static_cast<size_t>(x)] = static_cast<uint16_t>(Wave(x, width, kPeriodsX[c], kPhases[c]));
  }
  // The ramp strips' rows do not change down a strip: made once.
  std::vector<uint16_t> rgb(n * 3);
  for (const bool* removes : kStripRemoves) {
    for (size_t x = 0; x < n; ++x) {
      const uint16_t ramp = static_cast<uint16_t>(width > 1 ? x * kFull / (n - 1) : 0);
      for (int c = 0; c < 3; ++c) rgb[3 * x + c] = static_cast<uint16_t>(removes[c] ? kFull - ramp : kFull);
    }
    std::vector<uint8_t>& strip = strips_.emplace_back(static_cast<size_t>(RowBytes()));
    if (bits_ == 16) {
      std::memcpy(strip.data(), rgb.data(), strip.size());
    } else {
      for (size_t i = 0; i < strip.size(); ++i) strip[i] = static_cast<uint8_t>(rgb[i] >> 8);
    }
  }
  if (bits_ == 16) row_.resize(n * 3);
}

template <typename Sample>
void TestChart::PhotoRow(int32_t y, Sample* rgb) const {
  // Products and means of the factors: soft colour gradients in every
  // direction, with light and dark areas, like a photograph's.
  constexpr int kShift = sizeof(Sample) == 1 ? 8 : 0;
  uint32_t wy[3];
  for (int c = 0; c < 3; ++c) wy[c] = Wave(y, height_, kPeriodsY[c], 0.5 - kPhases[c]);
  const size_t n = static_cast<size_t>(width_);
  for (size_t x = 0; x < n; ++x) {
    const uint32_t w0 = wave_[0][x], w1 = wave_[1][x], w2 = wave_[2][x];
    rgb[3 * x] = static_cast<Sample>((kFull - (w0 * (kFull - wy[0]) >> 16)) >> kShift);
    rgb[3 * x + 1] = static_cast<Sample>(((w1 + wy[1]) >> 1) >> kShift);
    rgb[3 * x + 2] = static_cast<Sample>(((w2 * wy[2] >> 16) * 3 / 4 + (kFull - w2) / 4) >> kShift);
  }
}

bool TestChart::Rewind(std::string*) {
  next_row_ = 0;
  return true;
}

bool TestChart::ReadRows(int32_t lines, uint8_t* out, size_t stride, std::string* error) {
  if (lines < 0 || lines > height_ - next_row_) {
    *error = "the chart has no rows below " + std::to_string(height_);
    return false;
  }
  const int32_t ramp_rows = height_ / 2;
  for (const int32_t end = next_row_ + lines; next_row_ < end; ++next_row_, out += stride) {
    if (next_row_ < ramp_rows) {
      const std::vector<uint8_t>& strip = strips_[static_cast<size_t>(int64_t{next_row_} * kStrips / ramp_rows)];
      std::memcpy(out, strip.data(), strip.size());
    } else if (bits_ == 16) {
      // Made aside and copied: `out` need not be aligned for 16-bit samples.
      PhotoRow(next_row_, row_.data());
      std::memcpy(out, row_.data(), row_.size() * 2);
    } else {
      PhotoRow(next_row_, out);
    }
  }
  return true;
}

}  // namespace kolo_print
