// A whole A4 page at 720 dpi (5953 x 8419, kolo-print's test chart) in the
// print mode diffuse, error diffusion into the four inks at 2 bits, through
// the real libraries of the sample printer: from KOLO_StartJob to the last
// spool byte, on 1 and 8 halftone workers, beside photo (ordered dither) for
// comparison. The chart is made once before timing; the spool callback
// only counts the bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/page_bench_host.h"
#include "kolo-print/test_chart.h"
#include "kolo/kolocore.h"
#include "tests/support/page_records.h"
#include "tools/resgen/s4_print_modes.h"

namespace {

constexpr int32_t kWidth = 5953;   // 8.27 inches
constexpr int32_t kHeight = 8419;  // 11.69 inches
constexpr int32_t kBand = 128;
constexpr KOLO_RESULT kOk = 0;

const std::vector<uint8_t>& Chart() {
  static const std::vector<uint8_t> rgb = [] {
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * 3 * kHeight);
    kolo_print::TestChart chart(kWidth, kHeight, 8);
    std::string error;
    if (!chart.ReadRows(kHeight, pixels.data(), static_cast<size_t>(kWidth) * 3, &error)) pixels.clear();
    return pixels;
  }();
  return rgb;
}

void RunPage(benchmark::State& state, int32_t print_mode) {
  const int32_t workers = static_cast<int32_t>(state.range(0));
  // kolo-print's INI writer: the sample's with the worker count, its paths
  // made absolute.
  kolo_bench::SampleInstance instance(
      state, (std::filesystem::temp_directory_path() / ("kolo_diffuse_bench_" + std::to_string(workers) + ".ini")).string(),
      workers, print_mode);
  const KOLOHANDLE h = instance.handle();
  if (h == nullptr) return;
  const std::vector<uint8_t>& rgb = Chart();
  if (rgb.empty()) {
    state.SkipWithError("no test chart");
    return;
  }
  kolo_test::PageRecords page(kWidth, kHeight, KOLO_DATA_TYPE_RGB, KOLO_CH_RGB, 3, 0);
  int64_t page_bytes = 0;
  for (auto _ : state) {
    instance.bytes = 0;
    bool ok = KOLO_StartJob(h) == kOk && KOLO_StartPage(h, &page.base, 1, &page.image, 1, &page.conv) == kOk;
    for (int32_t top = 0; ok && top < kHeight; top += kBand) {
      const int32_t lines = std::min(kBand, kHeight - top);
      const AREA_INFO area{RECT_INFO{0, top, kWidth, top + lines}, RECT_INFO{-1, -1, -1, -1}};
      const BANDBMP_INFO bitmap{const_cast<uint8_t*>(rgb.data()) + static_cast<size_t>(top) * kWidth * 3,
                                3 * kWidth, 0};
      ok = KOLO_BandOut(h, 1, &area, 1, &bitmap) == kOk;
    }
    ok = ok && KOLO_EndPage(h, 0) == kOk && KOLO_EndJob(h) == kOk;
    if (!ok) {
      state.SkipWithError("a page call failed");
      break;
    }
    page_bytes = instance.bytes;
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
  state.counters["stream_bytes"] = static_cast<double>(page_bytes);
}

void BM_DiffusePageA4(benchmark::State& s) { RunPage(s, kS4PrintModeDiffuse); }
void BM_PhotoPageA4(benchmark::State& s) { RunPage(s, kS4PrintModePhoto); }
BENCHMARK(BM_DiffusePageA4)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PhotoPageA4)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
