// The gray and channel-copy kernels on an A4 line pair at 720 dpi from
// interleaved input (RGB for gray, four channels for the copy), in input
// pixels per second per row on one core.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "tests/support/kernel_fixture.h"
#include "tone/engine/executors/gray_copy.h"

namespace {

constexpr int32_t kLine = 5952;

std::vector<uint8_t> Pixels(int32_t channels) {
  std::vector<uint8_t> p(static_cast<size_t>(2) * kLine * channels);
  uint32_t seed = 5;
  for (uint8_t& v : p) v = static_cast<uint8_t>(kolo_test::NextRandom(seed));
  return p;
}

// Two rows of plane pointers into interleaved pixels.
std::vector<const uint8_t*> Rows(const std::vector<uint8_t>& p, int32_t channels) {
  std::vector<const uint8_t*> rows;
  for (int32_t r = 0; r < 2; ++r)
    for (int32_t ch = 0; ch < channels; ++ch) rows.push_back(&p[static_cast<size_t>(r) * kLine * channels + ch]);
  return rows;
}

void BM_GrayBlockKernel(benchmark::State& state) {
  kolo_test::LineBufFixture buffer(1, kLine, false);
  const std::vector<uint8_t> pixels = Pixels(3);
  const std::vector<const uint8_t*> rows = Rows(pixels, 3);
  for (auto _ : state) {
    const uint8_t** r = const_cast<const uint8_t**>(rows.data());
    RgbToGrayBlockKernel(buffer.get(), 3, 1, 1, &r, nullptr, 0, kLine);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 2 * kLine);
}
BENCHMARK(BM_GrayBlockKernel);

void BM_ChannelCopyKernelN4(benchmark::State& state) {
  kolo_test::LineBufFixture buffer(4, kLine, false);
  const std::vector<uint8_t> pixels = Pixels(4);
  const std::vector<const uint8_t*> rows = Rows(pixels, 4);
  for (auto _ : state) {
    const uint8_t** r = const_cast<const uint8_t**>(rows.data());
    ChannelCopyKernel(4, 0, buffer.get(), 4, 1, 1, &r, nullptr, 0, 0, kLine);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 2 * kLine);
}
BENCHMARK(BM_ChannelCopyKernelN4);

}  // namespace
