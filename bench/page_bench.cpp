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
// Beside it, jobs of five pages in the print modes and input kinds the
// tables differ for, with the start of the first and of the later pages.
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

// A job of five pages of the chart in a print mode (arg 0: 1 photo, 3
// diffuse, 4 photo-edit), RGB or the CMYK chart through the CMYK colour
// reproduction (arg 1: 1), on 1 or 8 workers (arg 2). The time is the
// job's (job start to job end) per page; counters: the first page's start
// (with the job's) and the mean start of pages 2 to 5, whose kolotone
// instances and tables are kept from the first.
constexpr int32_t kJobPages = 5;

void BM_PageA4ChartJob(benchmark::State& state) {
  const auto mode = static_cast<int32_t>(state.range(0));
  const bool cmyk = state.range(1) != 0;
  const auto workers = static_cast<int32_t>(state.range(2));
  kolo_bench::SampleInstance instance(state,
                                      std::string(KOLO_BENCH_DIR) + "/page_bench_job_" + std::to_string(mode) +
                                          (cmyk ? "c" : "") + "_" + std::to_string(workers) + ".ini",
                                      workers, mode);
  const KOLOHANDLE h = instance.handle();
  if (h == nullptr) return;
  int32_t reproductions[8] = {};
  int32_t count = 8;
  if (!cmyk && KOLO_GetPmInfoValue(h, mode, kIdColorReproductions, reproductions, &count) != 0) {
    state.SkipWithError("the print mode cannot be selected");
    return;
  }
  kolo_test::PageRecords page(kWidth, kHeight, cmyk ? KOLO_DATA_TYPE_CMYK : KOLO_DATA_TYPE_RGB,
                              cmyk ? KOLO_CH_CMYK : KOLO_CH_RGB, cmyk ? 4 : 3,
                              cmyk ? kCmykReproduction : reproductions[0]);
  kolo_print::TestChart chart(kWidth, kHeight, 8, cmyk);
  double first_start = 0;
  double later_start = 0;
  for (auto _ : state) {
    double phases[3] = {0, 0, 0};
    double starts[kJobPages] = {};
    if (!kolo_bench::TimeChartJob(h, page, chart, kBandLines, kJobPages, starts, phases)) {
      state.SkipWithError("a call of the job failed");
      return;
    }
    first_start += starts[0];
    for (int32_t p = 1; p < kJobPages; ++p) later_start += starts[p] / (kJobPages - 1);
    state.SetIterationTime((phases[0] + phases[1] + phases[2]) / kJobPages);
  }
  const double n = static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kWidth) * kHeight);
  state.counters["page1_start_ms"] = first_start * 1e3 / n;
  state.counters["later_start_ms"] = later_start * 1e3 / n;
  state.counters["peak_rss_MB"] = kolo_bench::PeakResidentMb();
}

BENCHMARK(BM_PageA4ChartJob)
    ->ArgNames({"mode", "cmyk", "workers"})
    ->ArgsProduct({{kS4PrintModePhoto}, {0, 1}, {1, 8}})
    ->ArgsProduct({{kS4PrintModeDiffuse, kS4PrintModePhotoEdit}, {0}, {1, 8}})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
