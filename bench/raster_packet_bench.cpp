// The raster rows of spool types 6 and 7 and the band copier of input that
// is already halftoned: bytes of halftoned rows per second through
// RasterPacketOutputStage and AlignedRasterPacketOutputStage (bands of 128
// lines, 2880 pixels, 4 inks, into a spool function that takes the bytes),
// and printer lines per second through the band copier over the kolotone
// double's rig.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/output/output_stage_raster_packet.h"
#include "core/params/param_ids.h"
#include "core/params/param_store.h"
#include "core/params/param_table.h"
#include "tests/doubles/tone_double/tone_rig.h"
#include "tools/writers/comres_builder.h"

namespace {

constexpr int32_t kWidth = 2880;
constexpr int32_t kLines = 128;
constexpr int32_t kInks = 4;

int32_t Discard(void*, const unsigned char*, int32_t) { return 1; }

// A parameter store with just what the stages read.
struct StageParams {
  explicit StageParams(int32_t bits) {
    store.SetupParamIDTable();
    table.SetStore(&store);
    const std::string path = std::string(P_tmpdir) + "/kolo_bench_packet.comres";
    comres::WriteSamplePacketCommandResource(path, KOLO_SPOOL_RASTER_PACKET);
    Declare(param_id::kIniPathCR, kParamTypeText, {});
    store.SetValue(param_id::kIniPathCR, path.c_str(), static_cast<int32_t>(path.size()) + 1, 0);
    Declare(param_id::kInkAmountModeCopy, kParamTypeSint32, {0});
    Declare(IDS32_H_PRT_BIT_P_COLOR, kParamTypeSint32, {bits});
    Declare(KRIDS32_PRT_RES_X, kParamTypeSint32, {720});
    Declare(param_id::kPacketInks, kParamTypeSint32Array, {200, 201, 202, 203});
    Declare(param_id::kPacketInkIds, kParamTypeSint32Array, {1, 2, 3, 4});
    Declare(param_id::kPacketRowBytes, kParamTypeSint32, {(kWidth * bits + 31) / 32 * 4});
  }
  void Declare(int32_t id, PARAM_TYPE type, const std::vector<int32_t>& values) {
    store.RegisterEntry(id, -1, type, kParamAccessReadWrite, nullptr);
    store.SetCountChecks(id, 0, nullptr, 0, 1);
    if (!values.empty()) store.SetValue(id, values.data(), static_cast<int32_t>(values.size()), 0);
  }
  CParamStore store;
  CParamTable table;
};

// range(0): spool type 6 or 7; range(1): bits per pixel.
void BM_RasterRows(benchmark::State& state) {
  const int32_t spool_type = static_cast<int32_t>(state.range(0));
  const int32_t bits = static_cast<int32_t>(state.range(1));
  StageParams params(bits);
  std::unique_ptr<RasterPacketStage> stage;
  if (spool_type == KOLO_SPOOL_RASTER_PACKET)
    stage = std::make_unique<RasterPacketOutputStage>();
  else
    stage = std::make_unique<AlignedRasterPacketOutputStage>();
  stage->SetParamTable(&params.table, &params.store);
  if (stage->Initialize(spool_type, reinterpret_cast<KOLO_SPOOL_PROC>(&Discard), nullptr) != KOLO_OK) {
    state.SkipWithError("no stage");
    return;
  }
  const int32_t row_bytes = (kWidth * bits + 7) / 8;
  std::vector<uint8_t> raster(static_cast<size_t>(kInks) * kLines * row_bytes);
  uint32_t x = 1;
  for (uint8_t& b : raster) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 16);
  }
  HTIF_DO_OUTPUT band = {};
  band.outputData = raster.data();
  band.outputLineNum = kLines;
  band.outputHeadNum = 1;
  band.outputLineSize = kInks * row_bytes;
  band.inkNum = kInks;
  band.inkOffset = kLines * row_bytes;
  const int32_t codes[kInks] = {200, 201, 202, 203};
  for (int32_t k = 0; k < kInks; ++k) band.inkCode[k] = codes[k];
  int32_t start = 0;
  for (auto _ : state) {
    if (stage->WriteRaster(&band, 1, start, 0, kLines, kInks, codes, 0) != KOLO_OK) state.SkipWithError("band failed");
    start += kLines;
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(raster.size()));
}

BENCHMARK(BM_RasterRows)->ArgNames({"spool", "bits"})->Args({6, 1})->Args({6, 2})->Args({7, 1})->Args({7, 2});

// range(0): workers. A page of 8 bands of 128 lines of input already
// halftoned at 2 bits, bitmaps from an odd column.
void BM_HalftonedInput(benchmark::State& state) {
  tone_rig::Config source;
  source.width = kWidth;
  source.bits = 2;
  tone_rig::Rig rig(source);
  tone_rig::PageOutput halftoned;
  if (!rig.Error().empty() || rig.RunPage({kLines}, &halftoned) != KOLO_OK) {
    state.SkipWithError("no page to copy");
    return;
  }
  std::map<int32_t, std::vector<uint8_t>> rows;
  for (int32_t y = 0; y < 8 * kLines; ++y) rows[y] = halftoned.rows.begin()->second;
  tone_rig::Config config = source;
  config.threads = static_cast<int32_t>(state.range(0));
  config.halftoned = &rows;
  config.band_left = 1;
  config.clip_left = 1;
  config.clip_right = kWidth;
  config.same_band_data = true;
  tone_rig::Rig copier(config);
  for (auto _ : state) {
    copier.NewPage();
    for (int32_t b = 0; b < 8; ++b)
      if (copier.Band(b * kLines, kLines, nullptr) != KOLO_OK) state.SkipWithError("band failed");
  }
  state.SetItemsProcessed(state.iterations() * int64_t{8} * kLines);
}

BENCHMARK(BM_HalftonedInput)->ArgName("workers")->Arg(1)->Arg(4)->UseRealTime();

}  // namespace
