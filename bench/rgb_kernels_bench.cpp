// The RGB conversion kernels on a photo-like band (smooth gradients with a
// little noise and a few edges), 8-bit input, in input pixels per second on
// one core. The block kernel is the one that runs at factor 1.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/support/kernel_fixture.h"
#include "tone/engine/line_buf.h"
#include "tone/kernels/rgb_kernels.h"

namespace {

constexpr int32_t kWidth = 2048;
constexpr int32_t kPairs = 16;

struct Band {
  std::vector<uint8_t> rgb;  // 2 x kPairs rows of interleaved RGB
  std::vector<uint8_t> tags;
};

const Band& PhotoBand() {
  static const Band band = [] {
    Band b;
    b.rgb.resize(static_cast<size_t>(2 * kPairs) * kWidth * 3);
    b.tags.resize(static_cast<size_t>(2 * kPairs) * kWidth);
    uint32_t state = 1;
    for (int32_t y = 0; y < 2 * kPairs; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) {
        const double base[3] = {128 + 100 * std::sin(x / 90.0 + y / 70.0), 128 + 90 * std::cos(x / 130.0),
                                128 + 110 * std::sin(x / 60.0 - y / 50.0)};
        const bool edge = (x / 256) % 2 == 1 && x % 256 < 3;
        for (int ch = 0; ch < 3; ++ch) {
          const int noise = static_cast<int>(kolo_test::NextRandom(state) % 7) - 3;
          int v = static_cast<int>(base[ch]) + noise + (edge ? 80 : 0);
          v = v < 0 ? 0 : v > 255 ? 255 : v;
          b.rgb[(static_cast<size_t>(y) * kWidth + x) * 3 + ch] = static_cast<uint8_t>(v);
        }
        b.tags[static_cast<size_t>(y) * kWidth + x] = (x / 512) % 4 == 3 ? 0x04 : 0x00;
      }
    }
    return b;
  }();
  return band;
}

// Runs one kernel over every line pair of the band. rows 1: the row shape
// (one input row, factor 2); the others read both rows.
void RunKernel(benchmark::State& state, ConvertKernel kernel, int32_t inks, int32_t factor, int32_t rows,
               bool limits, bool w_print) {
  const Band& band = PhotoBand();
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

  const int32_t cells = factor > 0x10000 ? kWidth / 2 : kWidth * factor;
  kolo_test::LineBufFixture buffer(inks, cells, true);
  LineBuf_SetSingleLine(buffer.get(), rows == 1 ? 1 : 0);
  for (auto _ : state) {
    for (int32_t pair = 0; pair < kPairs; ++pair) {
      const uint8_t* planes[6];
      const uint8_t* tags[2];
      for (int r = 0; r < 2; ++r) {
        const int32_t y = 2 * pair + (rows == 1 ? 0 : r);
        for (int ch = 0; ch < 3; ++ch) planes[r * 3 + ch] = band.rgb.data() + static_cast<size_t>(y) * kWidth * 3 + ch;
        tags[r] = band.tags.data() + static_cast<size_t>(y) * kWidth;
      }
      const uint8_t** array = planes;
      kernel(&luts, table_arg, buffer.get(), 0x12345678u + static_cast<uint32_t>(pair), 3, 1, factor, &array, tags, 1,
             0, kWidth);
    }
    benchmark::DoNotOptimize(buffer.get()->data);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPairs * kWidth * rows);
}

// Member of a family for the benchmark's ink-count argument (4 or 8).
template <ConvertKernel const& Four, ConvertKernel const& Eight>
ConvertKernel Member(const benchmark::State& state) {
  return state.range(0) == 4 ? Four : Eight;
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
