// The colour-table codec and the adjuster's total-ink pass on a table of the
// sample printer's kind (RGB to CMYK, 17 nodes per axis). Throughput counts
// unpacked bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "tests/support/ctab_builder.h"
#include "tone/ctab/byte_buffer.h"
#include "tone/ctab/lut_adjuster.h"
#include "tone/ctab/packed_table.h"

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

}  // namespace

BENCHMARK(BM_PackTable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnpackTable)->Unit(benchmark::kMicrosecond);
