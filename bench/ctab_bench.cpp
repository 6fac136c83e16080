// The colour-table codec and the adjuster's total-ink pass on a table of the
// sample printer's kind (RGB to CMYK, 17 nodes per axis), and one edit of the
// sample printer's own table as photo-edit runs it. Throughput counts
// unpacked bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "tests/support/ctab_builder.h"
#include "tone/ctab/byte_buffer.h"
#include "tone/ctab/cmm_row_runner.h"
#include "tone/ctab/lut_adjuster.h"
#include "tone/ctab/packed_table.h"
#include "tone/ink/ink_limiter.h"
#include "tools/resgen/s4_calibration.h"
#include "tools/resgen/s4_engine_ids.h"

namespace {

const std::vector<uint8_t>& SampleTable() {
  static const std::vector<uint8_t> table = kolo_test::SampleRgbToCmykTable(17);
  return table;
}

void BM_PackTable(benchmark::State& state) {
  const std::vector<uint8_t>& table = SampleTable();
  CByteBuffer out;
  for (auto _ : state) {
    if (PackTable(table.data(), static_cast<uint32_t>(table.size()), out) != 0) {
      state.SkipWithError("PackTable failed");
      return;
    }
    benchmark::DoNotOptimize(out.Data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(table.size()));
  state.counters["ratio"] = static_cast<double>(table.size()) / out.Length();
}

void BM_UnpackTable(benchmark::State& state) {
  const std::vector<uint8_t>& table = SampleTable();
  CByteBuffer packed;
  if (PackTable(table.data(), static_cast<uint32_t>(table.size()), packed) != 0) {
    state.SkipWithError("PackTable failed");
    return;
  }
  CByteBuffer out;
  for (auto _ : state) {
    if (UnpackTable(packed.Data(), packed.Length(), out) != 0) {
      state.SkipWithError("UnpackTable failed");
      return;
    }
    benchmark::DoNotOptimize(out.Data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(table.size()));
}

// The sample table with a fifth channel, the total ink (code 22), which the
// pass recomputes.
// The adjusted table when the settings took (`status`): its size, then
// the copy; the adjuster is released either way.
KOLO_RESULT TakeResult(CLutAdjuster* adjuster, KOLO_RESULT status, std::vector<uint8_t>* result) {
  int32_t size = 0;
  if (status == KOLO_OK) status = adjuster->GetResult(0, &size, nullptr);
  if (status == KOLO_OK) {
    result->resize(static_cast<size_t>(size));
    status = adjuster->GetResult(0, &size, result->data());
  }
  adjuster->Release();
  return status;
}

std::vector<uint8_t> TotalInkTable() {
  kolo_test::LutRecipe lut = kolo_test::SampleRgbToCmykLut(17);
  std::vector<uint16_t> values;
  for (size_t node = 0; node < lut.values.size() / 4; ++node) {
    values.insert(values.end(), lut.values.begin() + 4 * node, lut.values.begin() + 4 * node + 4);
    values.push_back(0);
  }
  lut.values = values;
  lut.channels.push_back(22);
  return kolo_test::CtabFileBuilder().Tag("clut", kolo_test::LutBody(lut)).Tag("rstp", {1}).Image();
}

// One adjustment by the total-ink pass alone, as the edit layer runs it:
// construction, the table and settings, the size query that runs the pass,
// the copy and the release.
void BM_TotalInkPass(benchmark::State& state) {
  const std::vector<uint8_t> table = TotalInkTable();
  const int32_t count = 6;
  const int32_t codes[6] = {1, 2, 3, 0, 22, 200};
  const int32_t duty[6] = {1024, 1024, 1024, 1024, 1024, 1024};
  const int32_t dg0[6] = {100, 90, 110, 100, 100, 100};
  const int32_t dg255[6] = {100, 110, 90, 100, 100, 100};
  const double doubles[6] = {2.0, 0, 0, 0, 0, 1.5};
  const int32_t factor = 60;
  const int32_t values[5] = {1, 1, 1, 1, 1};
  const uint8_t table_codes[5] = {1, 2, 3, 0, 22};
  std::vector<uint8_t> result;
  for (auto _ : state) {
    CLutAdjuster adjuster;
    KOLO_RESULT status = adjuster.SetTable(table.data(), static_cast<int32_t>(table.size()));
    if (status == KOLO_OK) status = adjuster.SetChannelTable(5, values, table_codes);
    if (status == KOLO_OK) status = adjuster.SetValue(CLutAdjuster::kIdChannelCount, 4, &count);
    if (status == KOLO_OK) status = adjuster.SetValue(CLutAdjuster::kIdChannelCodes, 24, codes);
    if (status == KOLO_OK) status = adjuster.SetValue(CLutAdjuster::kIdMultiDuty, 24, duty);
    if (status == KOLO_OK) status = adjuster.SetValue(CLutAdjuster::kIdDg0, 24, dg0);
    if (status == KOLO_OK) status = adjuster.SetValue(CLutAdjuster::kIdDg255, 24, dg255);
    if (status == KOLO_OK) status = adjuster.SetValue(CLutAdjuster::kIdTotalInk, 4, &factor);
    if (status == KOLO_OK) status = adjuster.SetValue(CLutAdjuster::kIdValues200, 48, doubles);
    if (status == KOLO_OK) status = adjuster.SetValue(CLutAdjuster::kIdValues224, 48, doubles);
    status = TakeResult(&adjuster, status, &result);
    if (status != KOLO_OK) {
      state.SkipWithError("the adjustment failed");
      return;
    }
    benchmark::DoNotOptimize(result.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 17 * 17 * 17);
  state.SetLabel("grid nodes");
}

// One edit of photo-edit's colour table as the edit layer runs it: the packed
// table, the channel table and settings, the limiter of 240 %, the
// calibration data's packed device link; the size query runs the profile
// pass and the ink-limit pass, then the copy and the release.
void BM_PhotoEditEdit(benchmark::State& state) {
  BindProfileRowRunner(RunProfileRowThroughCmm);
  const std::vector<uint8_t> table = resgen::PackS4Resource(resgen::S4ColorResource(resgen::kS4DefaultCmykProfile));
  const resgen::S4Calibration calibration = resgen::S4CalibrationSet();
  const uint8_t* payload = calibration.data.data() + resgen::kS4CalibPayloadOffset;
  const int32_t payload_length = static_cast<int32_t>(calibration.data.size() - resgen::kS4CalibPayloadOffset);
  const int32_t count = 4;
  const int32_t codes[4] = {1, 2, 3, 0};
  const int32_t duty[4] = {1024, 1024, 1024, 1024};
  const int32_t dg[4] = {resgen::kS4DoubleGamma, resgen::kS4DoubleGamma, resgen::kS4DoubleGamma,
                         resgen::kS4DoubleGamma};
  const int32_t ink_set[4] = {200, 201, 202, 203};
  const uint8_t order[4] = {1, 2, 3, 0};
  CInkLimiter limiter;
  if (limiter.Init(240, duty, dg, dg, 4) != KOLO_OK) {
    state.SkipWithError("no limiter");
    return;
  }
  std::vector<uint8_t> result;
  for (auto _ : state) {
    CLutAdjuster adjuster;
    KOLO_RESULT status = adjuster.SetTable(table.data(), static_cast<int32_t>(table.size()));
    if (status == KOLO_OK) status = adjuster.SetChannelTable(4, ink_set, order);
    if (status == KOLO_OK) status = adjuster.SetValue(CLutAdjuster::kIdChannelCount, 4, &count);
    if (status == KOLO_OK) status = adjuster.SetValue(CLutAdjuster::kIdChannelCodes, 16, codes);
    if (status == KOLO_OK) status = adjuster.SetValue(CLutAdjuster::kIdMultiDuty, 16, duty);
    if (status == KOLO_OK) status = adjuster.SetValue(CLutAdjuster::kIdDg0, 16, dg);
    if (status == KOLO_OK) status = adjuster.SetValue(CLutAdjuster::kIdDg255, 16, dg);
    if (status == KOLO_OK) status = adjuster.SetValue(CLutAdjuster::kIdInkLimiter, 4, &limiter);
    if (status == KOLO_OK) status = adjuster.SetValue(CLutAdjuster::kIdProfile, payload_length, payload);
    status = TakeResult(&adjuster, status, &result);
    if (status != KOLO_OK) {
      state.SkipWithError("the adjustment failed");
      return;
    }
    benchmark::DoNotOptimize(result.data());
  }
  BindProfileRowRunner(nullptr);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 17 * 17 * 17);
  state.SetLabel("grid nodes");
}

}  // namespace

BENCHMARK(BM_PackTable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnpackTable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TotalInkPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhotoEditEdit)->Unit(benchmark::kMillisecond);
