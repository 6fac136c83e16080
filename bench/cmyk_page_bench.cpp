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

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kolo-print/host_ini.h"
#include "kolo-print/test_chart.h"
#include "kolo/kolocore.h"

#if !defined(KOLO_S4_INI)
#error "the path of the generated INI file comes from the build"
#endif

namespace {

constexpr int32_t kWidth = 5953;
constexpr int32_t kHeight = 8419;
constexpr int32_t kBandLines = 128;
constexpr int32_t kIdPrintMode = 102;
constexpr int32_t kIdBitsPerPixel = 2568;
constexpr int32_t kPhoto = 1;             // the sample printer's first print mode
constexpr int32_t kCmykReproduction = 3;  // its colour reproduction of CMYK input

int32_t CountBytes(void* user_data, const unsigned char*, int32_t size) {
  *static_cast<int64_t*>(user_data) += size;
  return size;
}

// The process's peak resident memory in megabytes, 0 when unknown.
double PeakResidentMb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  for (double kb = 0; status >> key;) {
    if (key == "VmHWM:") return status >> kb ? kb / 1024 : 0;
    status.ignore(1 << 12, '\n');
  }
  return 0;
}

void BM_CmykChartPage(benchmark::State& state) {
  const int32_t threads = static_cast<int32_t>(state.range(0));
  // The sample INI file with the worker count, as kolo-print --threads
  // writes it.
  const std::string ini =
      (std::filesystem::temp_directory_path() / ("kolo_cmyk_page_bench_" + std::to_string(threads) + ".ini")).string();
  std::string error;
  if (!kolo_print::WriteHostIni(KOLO_S4_INI, ini, threads, -1, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  int64_t bytes = 0;
  KOLOHANDLE handle = nullptr;
  int32_t mode = kPhoto, bits = 0, count = 1;
  if (KOLO_CreateInstance2(&handle, ini.c_str(), 0, reinterpret_cast<KOLO_SPOOL_PROC>(&CountBytes), &bytes) != 0 ||
      KOLO_SetValue(handle, kIdPrintMode, &mode, 1) != 0 ||
      KOLO_GetPmInfoValue(handle, mode, kIdBitsPerPixel, &bits, &count) != 0 || bits != 2) {
    state.SkipWithError("no photo mode on the sample printer");
    if (handle != nullptr) KOLO_DeleteInstance(handle);
    return;
  }
  int32_t cmyk = KOLO_CH_CMYK;
  IMAGE_INFO image{};
  image.image_res_x = image.image_res_y = 720;
  image.image_size_x = kWidth;
  image.image_size_y = kHeight;
  image.data_type = KOLO_DATA_TYPE_CMYK;
  image.data_ch_num = 1;
  image.p_data_ch_code = &cmyk;
  image.bytes_for_next_pixel = 4;
  int32_t all_inks = KOLO_CH_SRC_ALL_INKS;
  CONV_INFO conv{};
  conv.out_ink_num = 1;
  conv.p_out_ink_code = &all_inks;
  conv.color_reproduction = kCmykReproduction;
  BASE_INFO base{};
  base.paper_size_x = kWidth;
  base.paper_size_y = kHeight;

  kolo_print::TestChart chart(kWidth, kHeight, 8, true);
  const size_t stride = static_cast<size_t>(chart.RowBytes());
  std::vector<uint8_t> pixels(stride * kBandLines);
  using Clock = std::chrono::steady_clock;
  double start_seconds = 0;  // in KOLO_StartJob and KOLO_StartPage, where the tables are built
  for (auto _ : state) {
    bytes = 0;
    double seconds = 0;
    auto timed = [&](KOLO_RESULT r, Clock::time_point start) {
      seconds += std::chrono::duration<double>(Clock::now() - start).count();
      return r == 0;
    };
    chart.Rewind(&error);
    Clock::time_point start = Clock::now();
    bool ok = timed(KOLO_StartJob(handle), start);
    start = Clock::now();
    ok = ok && timed(KOLO_StartPage(handle, &base, 1, &image, 1, &conv), start);
    start_seconds += seconds;
    for (int32_t top = 0; ok && top < kHeight; top += kBandLines) {
      const int32_t lines = std::min(kBandLines, kHeight - top);
      chart.ReadRows(lines, pixels.data(), stride, &error);
      const AREA_INFO area{RECT_INFO{0, top, kWidth, top + lines}, RECT_INFO{-1, -1, -1, -1}};
      const BANDBMP_INFO bitmap{pixels.data(), static_cast<int32_t>(stride), 0};
      start = Clock::now();
      ok = timed(KOLO_BandOut(handle, 1, &area, 1, &bitmap), start);
    }
    start = Clock::now();
    ok = ok && timed(KOLO_EndPage(handle, 0), start);
    start = Clock::now();
    ok = ok && timed(KOLO_EndJob(handle), start);
    if (!ok) {
      state.SkipWithError("a job call failed");
      break;
    }
    state.SetIterationTime(seconds);
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
  state.counters["bytes_out"] = static_cast<double>(bytes);
  state.counters["peak_rss_MB"] = PeakResidentMb();
  state.counters["start_ms"] = state.iterations() > 0 ? start_seconds * 1e3 / static_cast<double>(state.iterations()) : 0;
  KOLO_DeleteInstance(handle);
  std::remove(ini.c_str());
}

BENCHMARK(BM_CmykChartPage)->Arg(1)->Arg(8)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
