// The colour-matching module: sampling a profile chain into a table (nodes
// per second) and running a chain directly over pixels (pixels per second).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "tests/support/icc_writer.h"
#include "tone/cmm/cmm_profile.h"
#include "tone/cmm/cmm_transform.h"

namespace {

// A CMYK printer profile with Lab connection and tables of `grid` nodes.
kolo_test::IccWriter Printer(int grid) {
  kolo_test::IccWriter w;
  w.header.device_class = "prtr";
  w.header.color_space = "CMYK";
  w.header.connection_space = "Lab ";
  w.Tag("A2B0", kolo_test::IccMft2(kolo_test::IdentityLut(4, 3, grid, [](const std::vector<double>& in) {
          const double k = 1 - (in[0] + in[1] + in[2] + in[3]) / 4;
          return std::vector<double>{k, 0.5 + 0.2 * (in[1] - in[0]), 0.5 + 0.2 * (in[1] - in[2])};
        })));
  w.Tag("B2A0", kolo_test::IccMft2(kolo_test::IdentityLut(3, 4, grid, [](const std::vector<double>& in) {
          const double v = 1 - in[0];
          return std::vector<double>{v * (1 - in[1]), v * in[1], v * in[2], v * v};
        })));
  return w;
}

struct Chain {
  std::vector<uint8_t> a, b;
  CMM_PROFILE* pa = nullptr;
  CMM_PROFILE* pb = nullptr;
  Chain(kolo_test::IccWriter first, kolo_test::IccWriter second) : a(first.Build()), b(second.Build()) {
    CMM_PROFILE_SOURCE sa{CMM_SOURCE_MEMORY, a.data(), static_cast<int32_t>(a.size()), 0};
    CMM_PROFILE_SOURCE sb{CMM_SOURCE_MEMORY, b.data(), static_cast<int32_t>(b.size()), 0};
    CmmProfileOpen(&sa, &pa);
    CmmProfileOpen(&sb, &pb);
  }
  ~Chain() {
    CmmProfileClose(pa);
    CmmProfileClose(pb);
  }
  CMM_TRANSFORM* Build(int32_t precision) {
    CMM_PROFILE_ENTRY entries[2] = {{pa, 0}, {pb, 0}};
    CMM_TRANSFORM_FLAGS flags{};
    CMM_TRANSFORM* t = nullptr;
    return CmmBuildTransform(entries, 2, precision, &flags, &t) == CMM_OK ? t : nullptr;
  }
};

// An sRGB-like display to a CMYK printer, sampled on 17 nodes per axis.
void BM_SampleRgbToCmyk(benchmark::State& state) {
  Chain chain(kolo_test::MatrixShaperRgb(2.2), Printer(17));
  for (auto _ : state) {
    CMM_TRANSFORM* t = chain.Build(1);
    if (!t) state.SkipWithError("build failed");
    CmmDestroyTransform(t);
  }
  state.SetItemsProcessed(state.iterations() * 17 * 17 * 17);
}
BENCHMARK(BM_SampleRgbToCmyk)->Unit(benchmark::kMillisecond);

// range(0): 0 display to display (matrix-shaper), 1 printer to display
// (tables), 16-bit pixels run directly, a row of 4096.
void BM_DirectRun(benchmark::State& state) {
  const bool printer = state.range(0) == 1;
  Chain chain(printer ? Printer(17) : kolo_test::MatrixShaperRgb(2.2), kolo_test::MatrixShaperRgb(1.8));
  CMM_TRANSFORM* t = chain.Build(3);
  if (!t) {
    state.SkipWithError("build failed");
    return;
  }
  constexpr int32_t kPixels = 4096;
  const int32_t in_channels = printer ? 4 : 3;
  std::vector<uint16_t> src(static_cast<size_t>(kPixels) * in_channels), dst(static_cast<size_t>(kPixels) * 3);
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint16_t>(i * 2654435761u >> 16);
  const CMM_RUN_FORMAT format{16, 16, in_channels, 3};
  for (auto _ : state) {
    CmmRunPipelinePixels(&t->stages[0].pipeline, &format, kPixels, src.data(), dst.data());
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
  CmmDestroyTransform(t);
}
BENCHMARK(BM_DirectRun)->ArgName("tables")->Arg(0)->Arg(1);

}  // namespace
