// Band submission over the kolotone double: printer lines per second
// through 1, 4 and 16 workers, from the split of each band to its merged
// output (the double's rows stand in for the colour engine).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "tests/doubles/tone_double/tone_rig.h"

namespace {

// range(0): workers. Pages of 8 bands of 128 lines, 2880 pixels wide (4
// inches at 720 dpi), 2 bits per pixel, 4 inks.
void BM_BandSubmission(benchmark::State& state) {
  tone_rig::Config config;
  config.threads = static_cast<int32_t>(state.range(0));
  config.width = 2880;
  config.bits = 2;
  config.same_band_data = true;
  tone_rig::Rig rig(config);
  if (!rig.Error().empty()) {
    state.SkipWithError(rig.Error().c_str());
    return;
  }
  constexpr int32_t kBands = 8;
  constexpr int32_t kBandLines = 128;
  for (auto _ : state) {
    rig.NewPage();
    for (int32_t b = 0; b < kBands; ++b)
      if (rig.Band(b * kBandLines, kBandLines, nullptr) != KOLO_OK) state.SkipWithError("band failed");
    if (rig.Flush(nullptr) != KOLO_OK) state.SkipWithError("flush failed");
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kBands} * kBandLines);
}

BENCHMARK(BM_BandSubmission)->ArgName("workers")->Arg(1)->Arg(4)->Arg(16)->UseRealTime();

}  // namespace
