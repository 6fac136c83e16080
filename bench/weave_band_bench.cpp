// MWIF_DoMicroWeave on A4 bands at 720 dpi: 4 inks of 5953 pixels at 2 bits
// per pixel, 128 lines, from halftoned planes to the printer bytes, in bytes
// of raster in per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/halftone_rows.h"
#include "common/logger.h"
#include "tests/weave/weave_fixture.h"
#include "weave/mwif_exports.h"

namespace {

constexpr int32_t kInks = 4;
constexpr int32_t kLines = 128;

// A global because the callback ignores its user pointer; the benchmark resets it before its loop.
int64_t g_bytes_out = 0;

int32_t CountBytes(void*, const unsigned char*, int32_t length) {
  g_bytes_out += length;
  return 1;
}

// range(0): 0 photo-like planes, 1 text-like ones.
void BM_DoMicroWeaveA4Band(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("kolo_bench_" + std::to_string(std::random_device()()));
  fs::create_directories(folder);
  const std::string resource = weave_test::SaveRecord((folder / "s4.mwr").string(),
                                                      weave_test::Record(kLines, 2, {1, 2, 3, 0}));
  weave_test::FakeStore store = weave_test::S4LikeStore(2, resource);
  CLogger logger;
  BASE_INFO base = {};
  base.paper_size_x = bench_rows::kA4Pixels;
  base.paper_size_y = 8419;
  base.out_group_info_num = 1;
  // The height of 1 << 30 lines keeps the page from ending during a run: at 128 lines per
  // iteration it lasts 8,388,608 iterations.
  IMAGE_INFO image = {720, 720, bench_rows::kA4Pixels, 1 << 30, 1, 3, nullptr, 3};
  // The two code lists run in parallel by ink: 200 goes with 1, 201 with 2, 202 with 3 and 203
  // with 0.
  const int32_t hr_codes[kInks] = {200, 201, 202, 203};
  const uint8_t ht_codes[kInks] = {1, 2, 3, 0};
  MWIF_INIT_PARAM init = {};
  init.m_getValueParam = &store;
  init.m_getValueFunc = &weave_test::FakeStore::Get;
  init.inkNum = kInks;
  init.hr_inkCode = hr_codes;
  init.ht_inkCode = ht_codes;
  init.rasterOut = CountBytes;
  init.ht_image_info_num = 1;
  init.p_base_info = &base;
  init.p_image_info = &image;
  init.log = &logger;
  MWHANDLE handle = nullptr;
  if (MWIF_Initialize(&handle, &init) != 0) {
    state.SkipWithError("MWIF_Initialize failed");
    fs::remove_all(folder);
    return;
  }

  const int32_t bytes = bench_rows::kA4Bytes2Bit;
  std::vector<uint8_t> band;
  for (uint32_t k = 0; k < kInks; ++k) {
    const std::vector<uint8_t> plane = state.range(0) == 0 ? bench_rows::Photo(kLines, bytes, 1 + k)
                                                           : bench_rows::Text(kLines, bytes, 1 + k);
    // Planes follow one another whole, so row r of ink k starts at (k * kLines + r) * bytes. The
    // plane offset of kLines * bytes given in param relies on this layout.
    band.insert(band.end(), plane.begin(), plane.end());
  }
  MWIF_DO_PARAM param = {kInks, kLines * bytes, band.data(), kInks * bytes, kLines, 0, 0};
  // Reset after initialization so that the ratio covers only bytes put out from the first band on.
  g_bytes_out = 0;
  for (auto _ : state) {
    if (MWIF_DoMicroWeave(handle, &param) != 0) state.SkipWithError("MWIF_DoMicroWeave failed");
    param.rasterLine += kLines;
  }
  const int64_t in = state.iterations() * int64_t{kInks} * kLines * bytes;
  state.SetBytesProcessed(in);
  // Taken before MWIF_Terminate, so bytes put out while finishing the page do not count.
  state.counters["out/in"] = static_cast<double>(g_bytes_out) / static_cast<double>(in);
  // The handle goes first, while the store, logger and resource folder it was set up with still
  // exist.
  MWIF_Terminate(handle, 1);
  fs::remove_all(folder);
}

BENCHMARK(BM_DoMicroWeaveA4Band)->ArgName("text")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
