// A whole CMYK page through the real libraries on the sample printer: the
// A4 CMYK test chart (5953 x 8419 pixels at 720 dpi, 8-bit samples) in the
// photo mode, sent in bands of 128 lines as kolo-print sends it, on one and
// on eight halftone workers. The clock runs from KOLO_StartJob to
// KOLO_EndJob (the last spool byte) over the job's calls only: the chart is
// made band by band outside it, and instance creation is not part of a
// page. Counters: page pixels per second, bytes handed to the spool
// callback, the process's peak resident memory so far, and the
// milliseconds of job and page start (where the tables are built). Goals: at most
// 1.0 s on one worker, 0.15 s on eight, below 64 MB.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "bench/page_bench_host.h"
#include "kolo-print/test_chart.h"
#include "kolo/kolocore.h"
#include "tests/support/page_records.h"

namespace {

constexpr int32_t kWidth = 5953;
constexpr int32_t kHeight = 8419;
constexpr int32_t kBandLines = 128;
constexpr int32_t kIdBitsPerPixel = 2568;
constexpr int32_t kPhoto = 1;             // the sample printer's first print mode
constexpr int32_t kCmykReproduction = 3;  // its colour reproduction of CMYK input

void BM_CmykChartPage(benchmark::State& state) {
  const int32_t threads = static_cast<int32_t>(state.range(0));
  kolo_bench::SampleInstance instance(
      state,
      (std::filesystem::temp_directory_path() / ("kolo_cmyk_page_bench_" + std::to_string(threads) + ".ini")).string(),
      threads, kPhoto);
  const KOLOHANDLE handle = instance.handle();
  if (handle == nullptr) return;
  int32_t bits = 0, count = 1;
  if (KOLO_GetPmInfoValue(handle, kPhoto, kIdBitsPerPixel, &bits, &count) != 0 || bits != 2) {
    state.SkipWithError("no photo mode on the sample printer");
    return;
  }
  kolo_test::PageRecords page(kWidth, kHeight, KOLO_DATA_TYPE_CMYK, KOLO_CH_CMYK, 4, kCmykReproduction);
  kolo_print::TestChart chart(kWidth, kHeight, 8, true);
  double start_seconds = 0;  // in KOLO_StartJob and KOLO_StartPage, where the tables are built
  for (auto _ : state) {
    instance.bytes = 0;
    double phases[3] = {0, 0, 0};
    if (!kolo_bench::TimeChartPage(handle, page, chart, kBandLines, phases)) {
      state.SkipWithError("a job call failed");
      break;
    }
    start_seconds += phases[0];
    state.SetIterationTime(phases[0] + phases[1] + phases[2]);
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
  state.counters["bytes_out"] = static_cast<double>(instance.bytes);
  state.counters["peak_rss_MB"] = kolo_bench::PeakResidentMb();
  state.counters["start_ms"] = state.iterations() > 0 ? start_seconds * 1e3 / static_cast<double>(state.iterations()) : 0;
}

BENCHMARK(BM_CmykChartPage)->Arg(1)->Arg(8)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
