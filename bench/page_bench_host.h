// What the whole-page benches share: an instance on the sample printer's
// INI file with a worker count whose spool callback counts the bytes, the
// timed calls of one page of kolo-print's test chart, and the process's
// peak memory.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "kolo-print/host_ini.h"
#include "kolo-print/test_chart.h"
#include "kolo/kolocore.h"
#include "tests/support/page_records.h"

#if !defined(KOLO_S4_INI)
#error "the path of the generated INI file comes from the build"
#endif

namespace kolo_bench {

constexpr int32_t kIdPrintMode = 102;

// The process's peak resident memory in megabytes (VmHWM), 0 when unknown.
inline double PeakResidentMb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

// An instance of spool type 0 on the sample INI file with `workers`
// halftone workers (written to `ini` as kolo-print --threads writes it,
// and removed at the end) in the given print mode; the callback only
// counts the bytes. On failure handle() is null and the state was skipped
// with the reason.
class SampleInstance {
 public:
  SampleInstance(benchmark::State& state, std::string ini, int32_t workers, int32_t print_mode)
      : ini_(std::move(ini)) {
    std::string error;
    if (!kolo_print::WriteHostIni(KOLO_S4_INI, ini_, workers, -1, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    if (KOLO_CreateInstance2(&handle_, ini_.c_str(), KOLO_SPOOL_PLAIN, reinterpret_cast<KOLO_SPOOL_PROC>(&Count),
                             &bytes) != 0 ||
        KOLO_SetValue(handle_, kIdPrintMode, &print_mode, 1) != 0) {
      state.SkipWithError("the print mode cannot be selected on the sample printer");
      Delete();
    }
  }
  ~SampleInstance() {
    Delete();
    std::remove(ini_.c_str());
  }
  SampleInstance(const SampleInstance&) = delete;
  SampleInstance& operator=(const SampleInstance&) = delete;

  KOLOHANDLE handle() const { return handle_; }

  int64_t bytes = 0;  // handed to the spool callback

 private:
  static int32_t Count(void* user_data, const unsigned char*, int32_t size) {
    *static_cast<int64_t*>(user_data) += size;
    return 1;
  }
  void Delete() {
    if (handle_ != nullptr) KOLO_DeleteInstance(handle_);
    handle_ = nullptr;
  }

  std::string ini_;
  KOLOHANDLE handle_ = nullptr;
};

// The process's CPU time in seconds, all threads together.
inline double ProcessCpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// A job of `pages` pages of the chart, sent in bands of `band_lines` as
// kolo-print sends it; the bands are made outside the clock. page_start[p]
// gets the seconds of page p's start (with KOLO_StartJob for the first
// page). Adds the seconds spent in the calls to phases[0] (job and page
// start), [1] (the bands) and [2] (page and job end), and, when cpu is
// given, the CPU time of all threads during the calls (nothing runs
// between them). False when a call failed or the chart could not be read.
inline bool TimeChartJob(KOLOHANDLE h, kolo_test::PageRecords& page, kolo_print::TestChart& chart,
                         int32_t band_lines, int32_t pages, double* page_start, double phases[3],
                         double* cpu = nullptr) {
  const int32_t width = page.image.image_size_x;
  const int32_t height = page.image.image_size_y;
  const size_t stride = static_cast<size_t>(chart.RowBytes());
  std::vector<uint8_t> pixels(stride * static_cast<size_t>(band_lines));
  std::string error;
  bool ok = true;
  auto timed = [&](int32_t phase, auto call) {
    const double cpu_start = cpu != nullptr ? ProcessCpuSeconds() : 0;
    const auto start = std::chrono::steady_clock::now();
    ok = ok && call() == 0;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    phases[phase] += seconds;
    if (cpu != nullptr) *cpu += ProcessCpuSeconds() - cpu_start;
    return seconds;
  };
  const double job_start = timed(0, [&] { return KOLO_StartJob(h); });
  for (int32_t p = 0; ok && p < pages; ++p) {
    ok = chart.Rewind(&error);
    page_start[p] = timed(0, [&] { return KOLO_StartPage(h, &page.base, 1, &page.image, 1, &page.conv); });
    if (p == 0) page_start[p] += job_start;
    for (int32_t top = 0; ok && top < height; top += band_lines) {
      const int32_t lines = std::min(band_lines, height - top);
      ok = chart.ReadRows(lines, pixels.data(), stride, &error);
      const AREA_INFO area{RECT_INFO{0, top, width, top + lines}, RECT_INFO{-1, -1, -1, -1}};
      const BANDBMP_INFO bitmap{pixels.data(), static_cast<int32_t>(stride), 0};
      timed(1, [&] { return KOLO_BandOut(h, 1, &area, 1, &bitmap); });
    }
    timed(2, [&] { return KOLO_EndPage(h, 0); });
  }
  timed(2, [&] { return KOLO_EndJob(h); });
  return ok;
}

// One page of the chart from KOLO_StartJob to KOLO_EndJob, sent in bands of
// `band_lines` as kolo-print sends it; the bands are made outside the
// clock. Adds the seconds spent in the calls to phases[0] (job and page
// start), [1] (the bands) and [2] (page and job end), and, when cpu is
// given, the CPU time of all threads during the calls (nothing runs
// between them). False when a call failed or the chart could not be read.
inline bool TimeChartPage(KOLOHANDLE h, kolo_test::PageRecords& page, kolo_print::TestChart& chart,
                          int32_t band_lines, double phases[3], double* cpu = nullptr) {
  double start = 0;
  return TimeChartJob(h, page, chart, band_lines, 1, &start, phases, cpu);
}

}  // namespace kolo_bench
