// The ordered-dither kernels on one A4 line at 720 dpi of a photo-like tone
// (no all-zero groups), through the sample printer's blue-noise matrix and
// level tables, in pixels per second per plane on one core.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/halftone_inputs.h"
#include "tone/engine/halftone/ordered_dither.h"

namespace {

using halftone_inputs::kLine;
using halftone_inputs::Levels;
using halftone_inputs::Matrix;
using halftone_inputs::Tone;

// One line is dithered over and over by the kernel passed in, and the sample type decides the
// scale of everything it reads. 8-bit samples index 256 level rows and 16-bit samples 65536, so
// tone and table must be built for the same type. Tables, matrix and buffers are ready before the
// timed loop.
template <typename Sample, typename Kernel>
void Run(benchmark::State& state, Kernel kernel, int32_t bits) {
  static const Matrix matrix;
  const int32_t rows = sizeof(Sample) == 1 ? 256 : 65536;
  const std::vector<int32_t> levels = Levels(bits, rows);
  // Both table slots point at the same levels, which must outlive the loop.
  const int32_t* tables[2] = {levels.data(), levels.data()};
  // The tone peaks at 254, so the 16-bit scale of 256 reaches 65024 and still fits the sample.
  const std::vector<Sample> line = Tone<Sample>(sizeof(Sample) == 1 ? 1 : 256);
  // At 2 bits, 5952 pixels take 1488 bytes, plus one spare.
  std::vector<uint8_t> out(kLine * bits / 8 + 1);
  const QCE_ORIGIN_PAIR origin{32, 64};
  int32_t y = 0;
  for (auto _ : state) {
    // The line number rises with each call while the input stays the same.
    kernel(out.data(), 0, line.data(), nullptr, tables, &matrix.record, &origin, 0, kLine, y++);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kLine);
}

void BM_OrderedDither1Bit(benchmark::State& s) { Run<uint8_t>(s, DitherKernel1Bit, 1); }
void BM_OrderedDither2Bit(benchmark::State& s) { Run<uint8_t>(s, DitherKernel2Bit, 2); }
void BM_OrderedDither1BitType46(benchmark::State& s) { Run<uint8_t>(s, DitherKernel1BitType46, 1); }
void BM_OrderedDither2BitType46(benchmark::State& s) { Run<uint8_t>(s, DitherKernel2BitType46, 2); }
void BM_OrderedDither1Bit16(benchmark::State& s) { Run<uint16_t>(s, DitherKernel1Bit16, 1); }
void BM_OrderedDither2Bit16(benchmark::State& s) { Run<uint16_t>(s, DitherKernel2Bit16, 2); }
BENCHMARK(BM_OrderedDither1Bit);
BENCHMARK(BM_OrderedDither2Bit);
BENCHMARK(BM_OrderedDither1BitType46);
BENCHMARK(BM_OrderedDither2BitType46);
BENCHMARK(BM_OrderedDither1Bit16);
BENCHMARK(BM_OrderedDither2Bit16);

}  // namespace
