// The band the conversion-kernel benchmarks run on and the loop that runs a
// kernel over it: a photo-like band (smooth gradients with a little noise,
// a few edges, stretches of paper white and a few tag-table pixels) of
// interleaved 8-bit samples, converted pair of lines by pair of lines on one
// core; items are input pixels.
#pragma once

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/support/kernel_fixture.h"
#include "tone/kernels/kernel_types.h"
#include "tone/kernels/line_buf.h"

namespace kernel_bench {

constexpr int32_t kWidth = 2048;
constexpr int32_t kPairs = 16;

struct Band {
  int32_t channels;
  std::vector<uint8_t> samples;  // 2 x kPairs rows of interleaved samples
  std::vector<uint8_t> tags;
};

// The band of `channels` channels (3 or 4); with paper_white, every eighth
// run of 64 pixels is all 0.
inline Band PhotoBand(int32_t channels, bool paper_white) {
  Band b{channels, {}, {}};
  b.samples.resize(static_cast<size_t>(2 * kPairs) * kWidth * channels);
  b.tags.resize(static_cast<size_t>(2 * kPairs) * kWidth);
  uint32_t state = 1;
  for (int32_t y = 0; y < 2 * kPairs; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      const double base[4] = {128 + 100 * std::sin(x / 90.0 + y / 70.0), 128 + 90 * std::cos(x / 130.0),
                              128 + 110 * std::sin(x / 60.0 - y / 50.0), 60 + 50 * std::cos(x / 200.0 + y / 90.0)};
      const bool edge = (x / 256) % 2 == 1 && x % 256 < 3;
      const bool white = paper_white && (x / 64) % 8 == 5;
      for (int ch = 0; ch < channels; ++ch) {
        const int noise = static_cast<int>(kolo_test::NextRandom(state) % 7) - 3;
        int v = static_cast<int>(base[ch]) + noise + (edge ? 80 : 0);
        v = white ? 0 : v < 0 ? 0 : v > 255 ? 255 : v;
        b.samples[(static_cast<size_t>(y) * kWidth + x) * channels + ch] = static_cast<uint8_t>(v);
      }
      b.tags[static_cast<size_t>(y) * kWidth + x] = (x / 512) % 4 == 3 ? 0x04 : 0x00;
    }
  }
  return b;
}

// Runs one kernel over every line pair of the band. rows 1: one input row
// handed as both (the row kernels); the others read both rows.
inline void RunOverBand(benchmark::State& state, const Band& band, ConvertKernel kernel, const LUT_PAIR* luts,
                        const void* table_arg, QCE_LINE_BUF* buffer, int32_t factor, int32_t rows) {
  const int32_t channels = band.channels;
  LineBuf_SetSingleLine(buffer, rows == 1 ? 1 : 0);
  for (auto _ : state) {
    for (int32_t pair = 0; pair < kPairs; ++pair) {
      const uint8_t* planes[8];
      const uint8_t* tags[2];
      for (int r = 0; r < 2; ++r) {
        const int32_t y = 2 * pair + (rows == 1 ? 0 : r);
        for (int ch = 0; ch < channels; ++ch) {
          planes[r * channels + ch] = band.samples.data() + static_cast<size_t>(y) * kWidth * channels + ch;
        }
        tags[r] = band.tags.data() + static_cast<size_t>(y) * kWidth;
      }
      const uint8_t** array = planes;
      kernel(luts, table_arg, buffer, 0x12345678u + static_cast<uint32_t>(pair), channels, 1, factor, &array, tags, 1,
             0, kWidth);
    }
    benchmark::DoNotOptimize(buffer->data);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPairs * kWidth * rows);
}

// The cells a kernel of the factor writes for a band line.
inline int32_t CellsOf(int32_t factor) { return factor > 0x10000 ? kWidth / 2 : kWidth * factor; }

// Member of a family for the benchmark's ink-count argument (4 or 8).
template <ConvertKernel const& Four, ConvertKernel const& Eight>
ConvertKernel Member(const benchmark::State& state) {
  return state.range(0) == 4 ? Four : Eight;
}

}  // namespace kernel_bench
