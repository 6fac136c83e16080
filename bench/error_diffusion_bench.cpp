// The error-diffusion kernels on one A4 line at 720 dpi of a photo-like tone
// through the sample printer's blue-noise matrix and level tables, line
// after line on one error row, in pixels per second per plane on one core.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/halftone_inputs.h"
#include "tone/engine/halftone/error_diffusion.h"

namespace {

using halftone_inputs::kLine;
using halftone_inputs::Levels;
using halftone_inputs::Matrix;
using halftone_inputs::Tone;

void Run(benchmark::State& state, ErrorDiffusionKernel kernel, int32_t bits) {
  static const Matrix matrix;
  const std::vector<int32_t> levels = Levels(bits, 256);
  const int32_t* tables[2] = {levels.data(), levels.data()};
  const std::vector<uint8_t> line = Tone<uint8_t>(1);
  std::vector<uint8_t> out(kLine * bits / 8 + 1);
  std::vector<int32_t> row(kLine + 2 * kEdRowMargin);
  int32_t thresholds[2 * kEdThresholdCount];
  ErrorDiffusion_BuildThresholds(thresholds);
  const QCE_ORIGIN_PAIR origin{32, 64};
  int32_t y = 0;
  for (auto _ : state) {
    kernel(out.data(), 0, line.data(), nullptr, row.data() + kEdRowMargin, tables, &matrix.record, &origin,
           thresholds, 0, kLine, y++, nullptr);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kLine);
}

#define KOLO_ED_BENCH(name, bits)                                          \
  void BM_ErrorDiffusion##name(benchmark::State& s) { Run(s, EdKernel##name, bits); } \
  BENCHMARK(BM_ErrorDiffusion##name);
KOLO_ED_BENCH(1BitR1, 1)
KOLO_ED_BENCH(1BitR1Ht6, 1)
KOLO_ED_BENCH(1BitR2, 1)
KOLO_ED_BENCH(1BitR3, 1)
KOLO_ED_BENCH(1BitR4, 1)
KOLO_ED_BENCH(2BitR1C0, 2)
KOLO_ED_BENCH(2BitR1C1, 2)
KOLO_ED_BENCH(2BitR1C2, 2)
KOLO_ED_BENCH(2BitR1C0Ht6, 2)
KOLO_ED_BENCH(2BitR1C1Ht6, 2)
KOLO_ED_BENCH(2BitR1C2Ht6, 2)
KOLO_ED_BENCH(2BitR2C0, 2)
KOLO_ED_BENCH(2BitR2C1, 2)
KOLO_ED_BENCH(2BitR2C2, 2)
KOLO_ED_BENCH(2BitR3C0, 2)
KOLO_ED_BENCH(2BitR3C1, 2)
KOLO_ED_BENCH(2BitR3C2, 2)
KOLO_ED_BENCH(2BitR4C0, 2)
KOLO_ED_BENCH(2BitR4C1, 2)
KOLO_ED_BENCH(2BitR4C2, 2)
#undef KOLO_ED_BENCH

}  // namespace
