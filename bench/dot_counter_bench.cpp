// Dot counting of halftoned bands, per pixel of every ink.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/output/dot_counter.h"

namespace {

// range(0): bits per pixel. A band of 4 inks, 128 lines of 5760 pixels
// (8 inches at 720 dpi), one plane per ink.
void BM_DotCount(benchmark::State& state) {
  const int32_t bits = static_cast<int32_t>(state.range(0));
  constexpr int32_t kInks = 4, kLines = 128, kPixels = 5760;
  const int32_t line_bytes = kPixels * bits / 8;
  const int32_t plane = kLines * line_bytes;
  std::vector<uint8_t> band(static_cast<size_t>(kInks) * plane);
  uint32_t seed = 12345;
  for (uint8_t& b : band) {
    seed = seed * 69069 + 62003;
    b = static_cast<uint8_t>(seed >> 24);
  }
  std::vector<const uint8_t*> rows(kLines);
  for (int32_t k = 0; k < kLines; ++k) rows[k] = band.data() + static_cast<size_t>(k) * line_bytes;
  const uint8_t order[kInks] = {0, 1, 2, 3};
  int32_t map[DotCountKernel::kChannelMapSize] = {0, 1, 2, 3};
  std::vector<uint8_t> counts(24 * kInks);
  DotCounter counter;
  if (counter.Setup(1, counts.data(), bits, map, kInks) != KOLO_OK) {
    state.SkipWithError("setup failed");
    return;
  }
  for (auto _ : state) {
    if (counter.Count(rows.data(), 1, kInks, order, kLines, line_bytes, plane) != KOLO_OK)
      state.SkipWithError("count failed");
    benchmark::DoNotOptimize(counts.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kInks} * kLines * kPixels);
}

BENCHMARK(BM_DotCount)->ArgName("bits")->Arg(1)->Arg(2);

}  // namespace
