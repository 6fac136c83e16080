// The RGB conversion kernels on a photo-like band (smooth gradients with a
// little noise and a few edges), 8-bit input, in input pixels per second on
// one core. The block kernel is the one that runs at factor 1.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/kernel_bands.h"
#include "tests/support/kernel_fixture.h"
#include "tone/kernels/rgb_kernels.h"

namespace {

using kernel_bench::CellsOf;
using kernel_bench::Member;

// Runs one kernel over the band. rows 1: the row shape (one input row,
// factor 2); the others read both rows.
void RunKernel(benchmark::State& state, ConvertKernel kernel, int32_t inks, int32_t factor, int32_t rows,
               bool limits, bool w_print) {
  static const kernel_bench::Band band = kernel_bench::PhotoBand(3, false);
  kolo_test::DenseLutFixture lut0(inks, 11), lut1(inks, 12, 150, 80);
  if (limits) {
    lut0.get()->limit[0] = lut0.get()->limit[2] = 60;
    lut1.get()->limit[0] = lut1.get()->limit[2] = 60;
  }
  std::vector<uint32_t> tag_nodes(static_cast<size_t>(256) * ((inks + 3) / 4), 0x10203040u);
  const LUT_PAIR luts = {{lut0.get(), lut1.get()}, tag_nodes.data()};
  std::vector<int32_t> scale(256, 3000);
  W_PRINT_PARAMS params{};
  params.output_mode = kWPrintWhiteAndColour;
  params.flags = kWPrintCalcWhite | kWPrintBrightnessScale;
  params.white_index = inks - 1;
  for (int k = 0; k < inks - 1; ++k) {
    params.reduction_rate[k] = 0x0800;
    params.reduction_w_min[k] = 0x40000 << 8;
  }
  params.w_max = 0xC0000 << 8;
  params.w_min = 0x10000 << 8;
  params.rate = 1;
  params.white_hi = params.w_max;
  params.white_lo = params.w_min;
  params.range_max = 200;
  params.color_scale = scale.data();
  params.white_scale = scale.data();
  const void* table_arg = w_print ? static_cast<const void*>(&params) : tag_nodes.data();

  kolo_test::LineBufFixture buffer(inks, CellsOf(factor), true);
  kernel_bench::RunOverBand(state, band, kernel, &luts, table_arg, buffer.get(), factor, rows);
}

#define KOLO_RGB_BENCH(Family, factor, rows, limits, w_print)                                                    \
  void BM_##Family(benchmark::State& state) {                                                                   \
    RunKernel(state, Member<Family<4>, Family<8>>(state), static_cast<int32_t>(state.range(0)), factor, rows, \
              limits, w_print);                                                                                 \
  }                                                                                                             \
  BENCHMARK(BM_##Family)->Arg(4)->Arg(8)

KOLO_RGB_BENCH(RgbRowKernel, 2, 1, false, false);
KOLO_RGB_BENCH(RgbBlockKernel, 1, 2, false, false);
KOLO_RGB_BENCH(RgbHalfWidthKernel, 0x20001, 2, false, false);
KOLO_RGB_BENCH(RgbTagBlockKernel, 1, 2, false, false);
KOLO_RGB_BENCH(RgbWPrintRowKernel, 2, 1, false, true);
KOLO_RGB_BENCH(RgbWPrintBlockKernel, 1, 2, false, true);
KOLO_RGB_BENCH(RgbLimitRowKernel, 2, 1, true, false);
KOLO_RGB_BENCH(RgbLimitBlockKernel, 1, 2, true, false);
KOLO_RGB_BENCH(RgbLimitHalfWidthKernel, 0x20001, 2, true, false);
KOLO_RGB_BENCH(RgbLimitTagBlockKernel, 1, 2, true, false);

}  // namespace
