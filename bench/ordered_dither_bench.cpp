// The ordered-dither kernels on one A4 line at 720 dpi of a photo-like tone
// (no all-zero groups), through the sample printer's blue-noise matrix and
// level tables, in pixels per second per plane on one core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "tone/engine/ordered_dither.h"
#include "tools/resgen/s4_engine_ids.h"

namespace {

constexpr int32_t kLine = 5952;  // 8.27 inches at 720 dpi
constexpr int32_t kSide = resgen::kS4MatrixSide;
constexpr int32_t kExtra = 4;

// The engine's layout: thresholds plus the dither-state offset, each row
// running on into the next tile.
struct Matrix {
  std::vector<uint16_t> thresholds;
  QCE_THRESHOLD_MATRIX record{};
  Matrix() {
    const std::vector<uint16_t>& t = resgen::S4BlueNoiseThresholds();
    const int32_t stride = kSide + kExtra;
    thresholds.resize(static_cast<size_t>(kSide) * stride);
    for (int32_t y = 0; y < kSide; ++y)
      for (int32_t x = 0; x < stride; ++x)
        thresholds[static_cast<size_t>(y) * stride + x] =
            static_cast<uint16_t>(t[static_cast<size_t>(y) * kSide + x % kSide] + kDitherStateOffset);
    record = {kSide, kSide, 0, 0, thresholds.data(), stride};
  }
};

// Running sums of the photo mix (small, medium, large), or the draft ramp.
std::vector<int32_t> Levels(int32_t bits, int32_t rows) {
  std::vector<int32_t> v;
  for (int32_t r = 0; r < rows; ++r) {
    const int32_t i = r * 255 / (rows - 1);
    if (bits == 1) {
      v.push_back(16 * i);
      continue;
    }
    const int32_t large = i > 127 ? 32 * i - 4080 : 0;
    const int32_t medium = i > 127 ? 4080 - large : i > 63 ? 64 * i - 4080 : 0;
    const int32_t small = i > 127 ? 0 : i > 63 ? 4080 - medium : 64 * i;
    v.push_back(small + medium + large);
    v.push_back(medium + large);
    v.push_back(large);
  }
  return v;
}

template <typename Sample>
std::vector<Sample> Tone(Sample scale) {
  std::vector<Sample> line(kLine);
  for (int32_t x = 0; x < kLine; ++x)
    line[x] = static_cast<Sample>((140 + 110 * std::sin(x / 300.0) + (x * 7) % 5) * scale);
  return line;
}

template <typename Sample, typename Kernel>
void Run(benchmark::State& state, Kernel kernel, int32_t bits) {
  static const Matrix matrix;
  const int32_t rows = sizeof(Sample) == 1 ? 256 : 65536;
  const std::vector<int32_t> levels = Levels(bits, rows);
  const int32_t* tables[2] = {levels.data(), levels.data()};
  const std::vector<Sample> line = Tone<Sample>(sizeof(Sample) == 1 ? 1 : 256);
  std::vector<uint8_t> out(kLine * bits / 8 + 1);
  const QCE_ORIGIN_PAIR origin{32, 64};
  int32_t y = 0;
  for (auto _ : state) {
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
