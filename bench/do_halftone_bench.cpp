// HTIF_DoHalftone on an A4 band at 720 dpi (5953 pixels, 128 lines) of a
// photo-like RGB image, into the four inks of the sample printer at 2 bits
// (photo) and 1 bit (draft): the whole halftone step of kolotone, colour
// conversion included, on one core, in input pixels per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/support/s4_kolotone.h"
#include "tools/resgen/s4_print_modes.h"

namespace {

constexpr int32_t kWidth = 5953;  // 8.27 inches at 720 dpi
constexpr int32_t kBandRows = 128;

// Smooth gradients with a little texture, so no group of pixels is blank.
std::vector<uint8_t> PhotoBand() {
  std::vector<uint8_t> rgb;
  rgb.reserve(static_cast<size_t>(kWidth) * kBandRows * 3);
  for (int32_t y = 0; y < kBandRows; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      const double t = x / static_cast<double>(kWidth);
      rgb.push_back(static_cast<uint8_t>(128 + 100 * std::sin(6.0 * t + y / 40.0) + (x * 7) % 5));
      rgb.push_back(static_cast<uint8_t>(40 + 180 * t + (y % 9)));
      rgb.push_back(static_cast<uint8_t>(200 - 150 * t * t + (x * 3 + y) % 7));
    }
  return rgb;
}

void Run(benchmark::State& state, int32_t print_mode) {
  kolo_s4::S4Kolotone tone(kWidth, print_mode);
  if (!tone.Error().empty()) {
    state.SkipWithError(tone.Error().c_str());
    return;
  }
  const std::vector<uint8_t> band = PhotoBand();
  int32_t top = 0;
  for (auto _ : state) {
    if (tone.Band(band.data(), top, kBandRows, nullptr) != KOLO_OK) {
      state.SkipWithError("HTIF_DoHalftone failed");
      return;
    }
    top += kBandRows;
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kBandRows);
}

void BM_DoHalftoneA4BandRgbPhoto2Bit(benchmark::State& s) { Run(s, kS4PrintModePhoto); }
void BM_DoHalftoneA4BandRgbDraft1Bit(benchmark::State& s) { Run(s, kS4PrintModeDraft); }
BENCHMARK(BM_DoHalftoneA4BandRgbPhoto2Bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DoHalftoneA4BandRgbDraft1Bit)->Unit(benchmark::kMillisecond);

}  // namespace
