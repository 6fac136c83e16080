// A whole A4 page at 720 dpi (5953 x 8419, kolo-print's test chart) in the
// print mode diffuse, error diffusion into the four inks at 2 bits, through
// the real libraries of the sample printer: from KOLO_StartJob to the last
// spool byte, on 1 and 8 halftone workers, beside photo (ordered dither) for
// comparison. The chart is made once before timing; the spool callback
// only counts the bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "kolo-print/host_ini.h"
#include "kolo-print/test_chart.h"
#include "kolo/kolocore.h"
#include "tools/resgen/s4_print_modes.h"

#ifndef KOLO_S4_INI
#error "the generated INI file comes from the build"
#endif

namespace {

constexpr int32_t kWidth = 5953;   // 8.27 inches
constexpr int32_t kHeight = 8419;  // 11.69 inches
constexpr int32_t kBand = 128;
constexpr KOLO_RESULT kOk = 0;
constexpr int32_t kIdPrintMode = 102;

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

int32_t CountBytes(void* user_data, const unsigned char*, int32_t size) {
  *static_cast<int64_t*>(user_data) += size;
  return 1;
}

void RunPage(benchmark::State& state, int32_t print_mode) {
  const int32_t workers = static_cast<int32_t>(state.range(0));
  // kolo-print's INI writer: the sample's with the worker count, its paths
  // made absolute.
  const std::string ini =
      (std::filesystem::temp_directory_path() / ("kolo_diffuse_bench_" + std::to_string(workers) + ".ini")).string();
  std::string error;
  if (!kolo_print::WriteHostIni(KOLO_S4_INI, ini, workers, -1, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const std::vector<uint8_t>& rgb = Chart();
  int64_t bytes = 0;
  KOLOHANDLE h = nullptr;
  if (rgb.empty() || KOLO_CreateInstance2(&h, ini.c_str(), KOLO_SPOOL_PLAIN,
                                          reinterpret_cast<KOLO_SPOOL_PROC>(&CountBytes), &bytes) != kOk ||
      KOLO_SetValue(h, kIdPrintMode, &print_mode, 1) != kOk) {
    state.SkipWithError("no instance on the sample printer");
    if (h != nullptr) KOLO_DeleteInstance(h);
    std::remove(ini.c_str());
    return;
  }
  int32_t rgb_code = KOLO_CH_RGB;
  IMAGE_INFO image{};
  image.image_res_x = image.image_res_y = 720;
  image.image_size_x = kWidth;
  image.image_size_y = kHeight;
  image.data_type = KOLO_DATA_TYPE_RGB;
  image.data_ch_num = 1;
  image.p_data_ch_code = &rgb_code;
  image.bytes_for_next_pixel = 3;
  int32_t all_inks = KOLO_CH_SRC_ALL_INKS;
  CONV_INFO conv{};
  conv.out_ink_num = 1;
  conv.p_out_ink_code = &all_inks;
  BASE_INFO base{};
  base.paper_size_x = kWidth;
  base.paper_size_y = kHeight;
  int64_t page_bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    bool ok = KOLO_StartJob(h) == kOk && KOLO_StartPage(h, &base, 1, &image, 1, &conv) == kOk;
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
    page_bytes = bytes;
  }
  KOLO_DeleteInstance(h);
  std::remove(ini.c_str());
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
  state.counters["stream_bytes"] = static_cast<double>(page_bytes);
}

void BM_DiffusePageA4(benchmark::State& s) { RunPage(s, kS4PrintModeDiffuse); }
void BM_PhotoPageA4(benchmark::State& s) { RunPage(s, kS4PrintModePhoto); }
BENCHMARK(BM_DiffusePageA4)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PhotoPageA4)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
