// The whole page: kolo-print's A4 test chart at 720 x 720 dpi (5953 x 8419
// pixels of 8 bits, RGB or CMYK) in a print mode of the sample printer,
// from KOLO_StartJob to KOLO_EndJob (the last spool byte), sent band by
// band (128 lines) through libkolocore.so with the real kolotone and
// koloweave, on 1, 8 and 15 halftone workers: photo, the CMYK chart in
// photo, diffuse and photo-edit. The time is that spent in the job's calls,
// not in making the chart's bands. Counters: input pixels per second, the
// stream's bytes, the process's peak resident memory, the milliseconds of
// job and page start, of the bands and of page and job end, and the CPU
// time of all threads in the calls.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/page_bench_host.h"
#include "kolo-print/test_chart.h"
#include "kolo/kolocore.h"
#include "tests/support/page_records.h"
#include "tools/resgen/s4_print_modes.h"

#if !defined(KOLO_BENCH_DIR)
#error "the bench folder comes from the build"
#endif

namespace {

constexpr int32_t kWidth = 5953;
constexpr int32_t kHeight = 8419;
constexpr int32_t kBandLines = 128;
constexpr int32_t kIdColorReproductions = 622;
constexpr int32_t kCmykReproduction = 3;  // the sample printer's colour reproduction of CMYK input

void RunChartPage(benchmark::State& state, int32_t print_mode, bool cmyk) {
  const int32_t workers = static_cast<int32_t>(state.range(0));
  kolo_bench::SampleInstance instance(
      state, std::string(KOLO_BENCH_DIR) + "/page_bench_" + std::to_string(workers) + ".ini", workers, print_mode);
  const KOLOHANDLE h = instance.handle();
  if (h == nullptr) return;
  int32_t reproductions[8] = {};
  int32_t count = 8;
  if (KOLO_GetPmInfoValue(h, print_mode, kIdColorReproductions, reproductions, &count) != 0) {
    state.SkipWithError("the print mode cannot be selected");
    return;
  }
  kolo_test::PageRecords page = cmyk ? kolo_test::PageRecords(kWidth, kHeight, KOLO_DATA_TYPE_CMYK, KOLO_CH_CMYK, 4,
                                                              kCmykReproduction)
                                     : kolo_test::PageRecords(kWidth, kHeight, KOLO_DATA_TYPE_RGB, KOLO_CH_RGB, 3,
                                                              reproductions[0]);
  kolo_print::TestChart chart(kWidth, kHeight, 8, cmyk);
  bool ok = true;
  // Where the time goes: job and page start (the kolotone instances start
  // there), the bands, page and job end (the last weave band).
  double phases[3] = {0, 0, 0};
  double cpu = 0;
  for (auto _ : state) {
    instance.bytes = 0;
    double page_phases[3] = {0, 0, 0};
    ok = kolo_bench::TimeChartPage(h, page, chart, kBandLines, page_phases, &cpu);
    if (!ok) break;
    for (int i = 0; i < 3; ++i) phases[i] += page_phases[i];
    state.SetIterationTime(page_phases[0] + page_phases[1] + page_phases[2]);
  }
  if (!ok) {
    state.SkipWithError("a call of the job failed");
    return;
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kWidth) * kHeight);
  state.counters["bytes_out"] = static_cast<double>(instance.bytes);
  const double n = static_cast<double>(state.iterations());
  state.counters["start_ms"] = phases[0] * 1e3 / n;
  state.counters["bands_ms"] = phases[1] * 1e3 / n;
  state.counters["end_ms"] = phases[2] * 1e3 / n;
  state.counters["cpu_ms"] = cpu * 1e3 / n;
  state.counters["peak_rss_MB"] = kolo_bench::PeakResidentMb();
}

void BM_PageA4ChartPhoto(benchmark::State& s) { RunChartPage(s, kS4PrintModePhoto, false); }
void BM_PageA4ChartCmyk(benchmark::State& s) { RunChartPage(s, kS4PrintModePhoto, true); }
void BM_PageA4ChartDiffuse(benchmark::State& s) { RunChartPage(s, kS4PrintModeDiffuse, false); }
void BM_PageA4ChartPhotoEdit(benchmark::State& s) { RunChartPage(s, kS4PrintModePhotoEdit, false); }

BENCHMARK(BM_PageA4ChartPhoto)->Arg(1)->Arg(8)->Arg(15)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageA4ChartCmyk)->Arg(1)->Arg(8)->Arg(15)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageA4ChartDiffuse)->Arg(1)->Arg(8)->Arg(15)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageA4ChartPhotoEdit)
    ->Arg(1)
    ->Arg(8)
    ->Arg(15)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
