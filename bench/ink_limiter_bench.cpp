// Total-ink limiting of N-ink pixels, as band processing runs it per pixel.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "tone/ink/ink_limiter.h"

namespace {

constexpr int32_t kPixels = 4096;

void BM_InkLimiterApply(benchmark::State& state) {
  const int32_t inks = static_cast<int32_t>(state.range(0));
  std::vector<int32_t> duty(inks), dg0(inks), dg255(inks);
  for (int32_t i = 0; i < inks; ++i) {
    duty[i] = 900 + 50 * i;
    dg0[i] = 80 + 10 * i;
    dg255[i] = 120 - 5 * i;
  }
  CInkLimiter limiter;
  if (limiter.Init(250, duty.data(), dg0.data(), dg255.data(), inks) != KOLO_OK) {
    state.SkipWithError("Init failed");
    return;
  }

  // Ink values spread over 0-255; the "limited" counter gives the share of
  // pixels above the 250 % limit, which take the scaling path.
  std::vector<int32_t> in(static_cast<size_t>(kPixels) * inks);
  uint32_t seed = 12345;
  for (int32_t& v : in) {
    seed = seed * 69069 + 62003;
    v = static_cast<int32_t>(seed >> 24);
  }
  std::vector<int32_t> out(inks);

  int32_t changed_total = 0;
  for (auto _ : state) {
    changed_total = 0;
    for (int32_t p = 0; p < kPixels; ++p) {
      int32_t changed = 0;
      limiter.Apply(inks, nullptr, &in[static_cast<size_t>(p) * inks], out.data(), &changed);
      changed_total += changed;
      benchmark::DoNotOptimize(out.data());
    }
    benchmark::DoNotOptimize(changed_total);
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
  state.SetLabel("pixels");
  state.counters["limited"] = static_cast<double>(changed_total) / kPixels;
}

}  // namespace

BENCHMARK(BM_InkLimiterApply)->Arg(4)->Arg(8);
