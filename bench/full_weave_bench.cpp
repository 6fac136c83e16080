// An A4 page (5953 x 8419 pixels at 720 dpi, 2 bits, 4 inks, photo-like
// dots) through the full microweave engine on the sample weave, from
// MW_StartJob to MW_EndJob, the printer bytes only counted; in bytes of
// raster in per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bench/halftone_rows.h"
#include "tests/weave/weave_fixture.h"
#include "tools/writers/even_weave.h"
#include "weave/mw_engine.h"

namespace {

constexpr int32_t kInks = 4;
constexpr int32_t kA4Lines = 8419;
constexpr int32_t kDistinctRows = 256;  // per ink, repeated down the page

int64_t g_bytes_out = 0;

int32_t CountBytes(void*, const unsigned char*, int32_t length) {
  g_bytes_out += length;
  return 1;
}

void BM_FullWeavePage(benchmark::State& state) {
  weave_test::ResourceServer server;
  server.Put(256, weave_writer::OnePiece(weave_writer::S4Weave()).bytes);
  MW_RASTER_OUT out = {0, nullptr, CountBytes};
  server.Mutable()->raster_out_record = &out;
  const int32_t bytes = bench_rows::kA4Bytes2Bit;
  // Line-major: the 4 inks of a row side by side.
  std::vector<uint8_t> rows(static_cast<size_t>(kDistinctRows) * kInks * bytes);
  for (int32_t k = 0; k < kInks; ++k) {
    const std::vector<uint8_t> plane = bench_rows::Photo(kDistinctRows, bytes, 1 + k);
    for (int32_t y = 0; y < kDistinctRows; ++y)
      std::copy_n(plane.begin() + static_cast<size_t>(y) * bytes, bytes,
                  rows.begin() + (static_cast<size_t>(y) * kInks + k) * bytes);
  }
  const MW_IDENTIFIER id = {0, 0};
  const MW_PRINTDATA_INFO info = {bytes, kA4Lines, kInks};
  const uint8_t shift[kInks] = {};
  const MW_OPTION option = {0, shift, 0};
  const uint8_t inks[kInks] = {1, 2, 3, 0};
  g_bytes_out = 0;
  for (auto _ : state) {
    MW_VALUE value = {};
    void* engine = nullptr;
    int32_t r = MW_StartJob(&engine, &id, &info, &option, &value, server.Table());
    if (r == 0) r = MW_StartPage(engine, 0, inks);
    for (int32_t l = 0; r == 0 && l < kA4Lines; l += 2) {
      const uint8_t* lines[2] = {rows.data() + static_cast<size_t>(l % kDistinctRows) * kInks * bytes,
                                 rows.data() + static_cast<size_t>((l + 1) % kDistinctRows) * kInks * bytes};
      const MW_RASTERDATA data = {lines, bytes, static_cast<int16_t>(l + 1 < kA4Lines ? 2 : 1), l};
      r = MW_DrawData(engine, &data);
    }
    if (r == 0) r = MW_EndPage(engine);
    MW_EndJob(engine);
    if (r != 0) {
      state.SkipWithError("the page did not print");
      break;
    }
  }
  const int64_t in = state.iterations() * int64_t{kInks} * kA4Lines * bytes;
  state.SetBytesProcessed(in);
  state.counters["out/in"] = static_cast<double>(g_bytes_out) / static_cast<double>(in);
}
BENCHMARK(BM_FullWeavePage)->Unit(benchmark::kMillisecond);

}  // namespace
