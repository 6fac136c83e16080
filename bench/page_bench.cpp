// The whole page: kolo-print's A4 test chart at 720 x 720 dpi (5953 x 8419
// RGB pixels of 8 bits) in the photo mode of the sample printer, from
// KOLO_StartJob to KOLO_EndJob (the last spool byte), sent band by band
// (128 lines) through libkolocore.so with the real kolotone and koloweave,
// on 1 and on 8 halftone workers. The time is that spent in the job's
// calls, not in making the chart's bands. Counters: input pixels per
// second, the stream's bytes, the process's peak resident memory, and the
// milliseconds of job and page start, of the bands and of page and job end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "kolo-print/host_ini.h"
#include "kolo-print/test_chart.h"
#include "kolo/kolocore.h"
#include "tools/resgen/s4_print_modes.h"

#if !defined(KOLO_S4_INI) || !defined(KOLO_BENCH_DIR)
#error "the sample printer's INI file and the bench folder come from the build"
#endif

namespace {

constexpr int32_t kWidth = 5953;
constexpr int32_t kHeight = 8419;
constexpr int32_t kBandLines = 128;
constexpr int32_t kIdPrintMode = 102;
constexpr int32_t kIdColorReproductions = 622;

struct Sink {
  int64_t bytes = 0;
};

int32_t TakeBytes(void* user, const unsigned char*, int32_t size) {
  static_cast<Sink*>(user)->bytes += size;
  return 1;
}

// The peak resident set of the process so far, in megabytes (VmHWM).
double PeakResidentMegabytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

void BM_PageA4ChartPhoto(benchmark::State& state) {
  const int32_t workers = static_cast<int32_t>(state.range(0));
  std::string error;
  const std::string ini = std::string(KOLO_BENCH_DIR) + "/page_bench_" + std::to_string(workers) + ".ini";
  if (!kolo_print::WriteHostIni(KOLO_S4_INI, ini, workers, -1, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  Sink sink;
  KOLOHANDLE h = nullptr;
  if (KOLO_CreateInstance2(&h, ini.c_str(), KOLO_SPOOL_PLAIN, reinterpret_cast<KOLO_SPOOL_PROC>(&TakeBytes),
                           &sink) != 0) {
    state.SkipWithError("KOLO_CreateInstance2 failed");
    return;
  }
  int32_t mode = kS4PrintModePhoto;
  int32_t reproductions[8] = {};
  int32_t count = 8;
  if (KOLO_SetValue(h, kIdPrintMode, &mode, 1) != 0 ||
      KOLO_GetPmInfoValue(h, mode, kIdColorReproductions, reproductions, &count) != 0) {
    state.SkipWithError("the photo mode cannot be selected");
    KOLO_DeleteInstance(h);
    return;
  }
  int32_t rgb = KOLO_CH_RGB;
  int32_t all_inks = KOLO_CH_SRC_ALL_INKS;
  IMAGE_INFO image{};
  image.image_res_x = 720;
  image.image_res_y = 720;
  image.image_size_x = kWidth;
  image.image_size_y = kHeight;
  image.data_type = KOLO_DATA_TYPE_RGB;
  image.data_ch_num = 1;
  image.p_data_ch_code = &rgb;
  image.bytes_for_next_pixel = 3;
  CONV_INFO conv{};
  conv.out_ink_num = 1;
  conv.p_out_ink_code = &all_inks;
  conv.color_reproduction = reproductions[0];
  BASE_INFO base{};
  base.paper_size_x = kWidth;
  base.paper_size_y = kHeight;

  kolo_print::TestChart chart(kWidth, kHeight, 8);
  const size_t stride = static_cast<size_t>(kWidth) * 3;
  std::vector<uint8_t> pixels(stride * kBandLines);
  bool ok = true;
  // Where the time goes: job and page start (the kolotone instances start
  // there), the bands, page and job end (the last weave band).
  double phases[3] = {0, 0, 0};
  for (auto _ : state) {
    sink.bytes = 0;
    double seconds = 0;
    auto timed = [&](int32_t phase, auto call) {
      const auto start = std::chrono::steady_clock::now();
      ok = ok && call() == 0;
      const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      seconds += spent;
      phases[phase] += spent;
    };
    chart.Rewind(&error);
    timed(0, [&] { return KOLO_StartJob(h); });
    timed(0, [&] { return KOLO_StartPage(h, &base, 1, &image, 1, &conv); });
    for (int32_t top = 0; ok && top < kHeight; top += kBandLines) {
      const int32_t lines = std::min(kBandLines, kHeight - top);
      ok = chart.ReadRows(lines, pixels.data(), stride, &error);
      const AREA_INFO area{RECT_INFO{0, top, kWidth, top + lines}, RECT_INFO{-1, -1, -1, -1}};
      const BANDBMP_INFO bitmap{pixels.data(), static_cast<int32_t>(stride), 0};
      timed(1, [&] { return KOLO_BandOut(h, 1, &area, 1, &bitmap); });
    }
    timed(2, [&] { return KOLO_EndPage(h, 0); });
    timed(2, [&] { return KOLO_EndJob(h); });
    if (!ok) break;
    state.SetIterationTime(seconds);
  }
  KOLO_DeleteInstance(h);
  if (!ok) {
    state.SkipWithError("a call of the job failed");
    return;
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kWidth) * kHeight);
  state.counters["bytes_out"] = static_cast<double>(sink.bytes);
  const double n = static_cast<double>(state.iterations());
  state.counters["start_ms"] = phases[0] * 1e3 / n;
  state.counters["bands_ms"] = phases[1] * 1e3 / n;
  state.counters["end_ms"] = phases[2] * 1e3 / n;
  state.counters["peak_rss_MB"] = PeakResidentMegabytes();
}

BENCHMARK(BM_PageA4ChartPhoto)->Arg(1)->Arg(8)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
