#include "kolo-print/test_chart.h"

#include <algorithm>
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
// Which inks each ramp strip lays in CMYK: the ones of the channels it takes
// away in RGB, but black alone for gray.
constexpr bool kStripInks[TestChart::kStrips][4] = {
    {true, false, false, false}, {false, true, false, false}, {false, false, true, false},
    {false, true, true, false},  {true, false, true, false},  {true, true, false, false},
    {false, false, false, true}};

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

TestChart::TestChart(int32_t width, int32_t height, int32_t bits, bool cmyk) {
  width_ = width;
  height_ = height;
  bits_ = bits;
  channels_ = cmyk ? 4 : 3;
  const size_t n = static_cast<size_t>(width);
  for (int c = 0; c < 3; ++c) {
    wave_[c].resize(n);
    for (int32_t x = 0; x < width; ++x)
      wave_[c][static_cast<size_t>(x)] = static_cast<uint16_t>(Wave(x, width, kPeriodsX[c], kPhases[c]));
  }
  // The ramp strips' rows do not change down a strip: made once.
  const size_t channels = static_cast<size_t>(channels_);
  std::vector<uint16_t> samples(n * channels);
  for (int32_t s = 0; s < kStrips; ++s) {
    for (size_t x = 0; x < n; ++x) {
      const uint16_t ramp = static_cast<uint16_t>(width > 1 ? x * kFull / (n - 1) : 0);
      for (size_t c = 0; c < channels; ++c)
        samples[channels * x + c] = static_cast<uint16_t>(
            cmyk ? (kStripInks[s][c] ? ramp : 0) : (kStripRemoves[s][c] ? kFull - ramp : kFull));
    }
    std::vector<uint8_t>& strip = strips_.emplace_back(static_cast<size_t>(RowBytes()));
    if (bits_ == 16) {
      std::memcpy(strip.data(), samples.data(), strip.size());
    } else {
      for (size_t i = 0; i < strip.size(); ++i) strip[i] = static_cast<uint8_t>(samples[i] >> 8);
    }
  }
  row_.resize(n * channels);
}

void TestChart::PhotoRow(int32_t y, uint16_t* samples) const {
  // Products and means of the factors: soft colour gradients in every
  // direction, with light and dark areas, like a photograph's.
  uint32_t wy[3];
  for (int c = 0; c < 3; ++c) wy[c] = Wave(y, height_, kPeriodsY[c], 0.5 - kPhases[c]);
  const size_t n = static_cast<size_t>(width_);
  for (size_t x = 0; x < n; ++x) {
    const uint32_t w0 = wave_[0][x], w1 = wave_[1][x], w2 = wave_[2][x];
    const uint32_t r = kFull - (w0 * (kFull - wy[0]) >> 16);
    const uint32_t g = (w1 + wy[1]) >> 1;
    const uint32_t b = (w2 * wy[2] >> 16) * 3 / 4 + (kFull - w2) / 4;
    if (channels_ == 3) {
      samples[3 * x] = static_cast<uint16_t>(r);
      samples[3 * x + 1] = static_cast<uint16_t>(g);
      samples[3 * x + 2] = static_cast<uint16_t>(b);
      continue;
    }
    const uint32_t c = kFull - r, m = kFull - g, ye = kFull - b;
    const uint32_t k = std::min({c, m, ye}) / 2;
    samples[4 * x] = static_cast<uint16_t>(c - k);
    samples[4 * x + 1] = static_cast<uint16_t>(m - k);
    samples[4 * x + 2] = static_cast<uint16_t>(ye - k);
    samples[4 * x + 3] = static_cast<uint16_t>(k);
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
    } else {
      // Made aside and copied: `out` need not be aligned for 16-bit samples.
      PhotoRow(next_row_, row_.data());
      if (bits_ == 16) {
        std::memcpy(out, row_.data(), row_.size() * 2);
      } else {
        // The row's start and size in locals: the bytes written could alias
        // the vector's own fields, which would keep the loop from being
        // vectorised.
        const uint16_t* row = row_.data();
        const size_t n = row_.size();
        for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(row[i] >> 8);
      }
    }
  }
  return true;
}

}  // namespace kolo_print
