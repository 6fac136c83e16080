// The run-length coder on halftoned A4 rows, in bytes of raster in per
// second: coding in both variants, and the size estimate that decides
// whether a block is coded.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bench/halftone_rows.h"
#include "weave/mw_services.h"
#include "weave/rpl_run_length.h"

namespace {

constexpr int32_t kRows = 128;

// range(0): the minimum run (negative: variant B).
void Code(benchmark::State& state, const std::vector<uint8_t>& rows) {
  const int32_t m = static_cast<int32_t>(state.range(0));
  const int32_t n = bench_rows::kA4Bytes2Bit;
  MW_SERVICES services;
  MwFillServices(&services);
  std::vector<uint8_t> out(static_cast<size_t>(2 * n + 2));
  // As the command writer calls it, into a buffer with room to spare.
  const RplCoder coder = RplCoderFor(m);
  int64_t coded = 0;
  for (auto _ : state) {
    for (int32_t r = 0; r < kRows; ++r)
      coded += coder(&services, rows.data() + static_cast<size_t>(r) * n, out.data(), n, std::abs(m),
                     static_cast<int32_t>(out.size()));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kRows} * n);
  state.counters["coded/raw"] = static_cast<double>(coded) / (static_cast<double>(state.iterations()) * kRows * n);
}

void Size(benchmark::State& state, const std::vector<uint8_t>& rows) {
  const int32_t m = static_cast<int32_t>(state.range(0));
  const int32_t n = bench_rows::kA4Bytes2Bit;
  int64_t total = 0;
  for (auto _ : state) {
    for (int32_t r = 0; r < kRows; ++r) total += RplRunLengthSizeOf(rows.data() + static_cast<size_t>(r) * n, n, m);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kRows} * n);
}

void BM_RunLengthPhoto(benchmark::State& state) {
  static const std::vector<uint8_t> rows = bench_rows::Photo(kRows, bench_rows::kA4Bytes2Bit);
  Code(state, rows);
}

void BM_RunLengthText(benchmark::State& state) {
  static const std::vector<uint8_t> rows = bench_rows::Text(kRows, bench_rows::kA4Bytes2Bit);
  Code(state, rows);
}

void BM_RunLengthSizePhoto(benchmark::State& state) {
  static const std::vector<uint8_t> rows = bench_rows::Photo(kRows, bench_rows::kA4Bytes2Bit);
  Size(state, rows);
}

void BM_RunLengthSizeText(benchmark::State& state) {
  static const std::vector<uint8_t> rows = bench_rows::Text(kRows, bench_rows::kA4Bytes2Bit);
  Size(state, rows);
}

BENCHMARK(BM_RunLengthPhoto)->ArgName("m")->Arg(2)->Arg(-2)->Arg(4);
BENCHMARK(BM_RunLengthText)->ArgName("m")->Arg(2)->Arg(-2)->Arg(4);
BENCHMARK(BM_RunLengthSizePhoto)->ArgName("m")->Arg(2)->Arg(-2);
BENCHMARK(BM_RunLengthSizeText)->ArgName("m")->Arg(2)->Arg(-2);

}  // namespace
