// The CMYK conversion kernels on a photo-like band (smooth gradients with a
// little noise, a few edges, stretches of paper white), 8-bit input, in
// input pixels per second on one core, through smooth 32-node tables (inks
// affine in the node indices). The block kernel is the one that runs at
// factor 1; white clearing clears the last ink, the limits of inks 0 and 2
// are 60.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/kernel_bands.h"
#include "tests/support/kernel_fixture.h"
#include "tone/kernels/cmyk_kernels.h"
#include "tone/kernels/kernel_services.h"

namespace {

using kernel_bench::CellsOf;
using kernel_bench::Member;

// A 32^4 table whose inks are affine in the node indices, as a colour table
// is smooth; the class-1 table a node further on.
class SmoothCmykLut {
 public:
  SmoothCmykLut(int32_t inks, int32_t g0, int32_t g255)
      : fixture_(inks, 1, g0, g255, kolo_test::DenseLutFixture::kCmykGrid) {
    std::vector<uint32_t>& nodes = fixture_.Nodes();
    const size_t words = static_cast<size_t>(NodeWordCount(inks));
    uint32_t values[kConvertInkMax];
    for (size_t node = 0; node < nodes.size() / words; ++node) {
      const uint32_t c = (node >> 15) & 31, m = (node >> 10) & 31, y = (node >> 5) & 31, k4 = node & 31;
      for (int32_t k = 0; k < inks; ++k) {
        const uint32_t sum = (k % 4 == 0 ? c : k % 4 == 1 ? m : k % 4 == 2 ? y : k4) * 6 + (c + m + y + k4) * 2;
        values[k] = sum > 255 ? 255 : sum;
      }
      PackNodeBytes(&nodes[node * words], values, inks);
    }
  }
  DENSE_LUT* get() const { return fixture_.get(); }

 private:
  kolo_test::DenseLutFixture fixture_;
};

void RunKernel(benchmark::State& state, ConvertKernel kernel, int32_t inks, int32_t factor, int32_t rows,
               bool limits) {
  static const kernel_bench::Band band = kernel_bench::PhotoBand(4, true);
  SmoothCmykLut lut0(inks, 100, 100), lut1(inks, 150, 80);
  if (limits) {
    lut0.get()->limit[0] = lut0.get()->limit[2] = 60;
    lut1.get()->limit[0] = lut1.get()->limit[2] = 60;
  }
  std::vector<uint32_t> tag_nodes(static_cast<size_t>(256) * NodeWordCount(inks), 0x10203040u);
  const LUT_PAIR luts = {{lut0.get(), lut1.get()}, tag_nodes.data()};
  kolo_test::LineBufFixture buffer(inks, CellsOf(factor), true, 1, inks - 1);
  kernel_bench::RunOverBand(state, band, kernel, &luts, tag_nodes.data(), buffer.get(), factor, rows);
}

#define KOLO_CMYK_BENCH(Family, factor, rows, limits)                                                             \
  void BM_##Family(benchmark::State& state) {                                                                   \
    RunKernel(state, Member<Family<4>, Family<8>>(state), static_cast<int32_t>(state.range(0)), factor, rows, \
              limits);                                                                                          \
  }                                                                                                             \
  BENCHMARK(BM_##Family)->Arg(4)->Arg(8)

KOLO_CMYK_BENCH(CmykRowKernel, 2, 1, false);
KOLO_CMYK_BENCH(CmykBlockKernel, 1, 2, false);
KOLO_CMYK_BENCH(CmykHalfWidthKernel, 0x20001, 2, false);
KOLO_CMYK_BENCH(CmykTagBlockKernel, 1, 2, false);
KOLO_CMYK_BENCH(CmykWhiteClearRowKernel, 2, 1, false);
KOLO_CMYK_BENCH(CmykWhiteClearBlockKernel, 1, 2, false);
KOLO_CMYK_BENCH(CmykWhiteClearTagBlockKernel, 1, 2, false);
KOLO_CMYK_BENCH(CmykLimitRowKernel, 2, 1, true);
KOLO_CMYK_BENCH(CmykLimitBlockKernel, 1, 2, true);
KOLO_CMYK_BENCH(CmykLimitHalfWidthKernel, 0x20001, 2, true);
KOLO_CMYK_BENCH(CmykLimitTagBlockKernel, 1, 2, true);
KOLO_CMYK_BENCH(CmykWhiteClearLimitRowKernel, 2, 1, true);
KOLO_CMYK_BENCH(CmykWhiteClearLimitBlockKernel, 1, 2, true);
KOLO_CMYK_BENCH(CmykWhiteClearLimitTagBlockKernel, 1, 2, true);

}  // namespace
