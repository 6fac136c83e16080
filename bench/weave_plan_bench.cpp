// Pass planning and the nozzle map of every pass of an A4 page (8419 lines
// at 720 dpi) on the sample printer's weave: what the full engine does at
// every page start and pass.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "tests/weave/weave_fixture.h"
#include "tools/writers/even_weave.h"
#include "weave/mw_logic.h"
#include "weave/mw_resource.h"

namespace {

constexpr int32_t kA4Lines = 8419;

void BM_PlanPasses(benchmark::State& state) {
  weave_test::ResourceServer server;
  server.Put(256, weave_writer::OnePiece(weave_writer::S4Weave()).bytes);
  const MW_IDENTIFIER id = {0, 0};
  const MW_OPTION option = {};
  MwResource* resource = nullptr;
  MwLogicContext* logic = nullptr;
  if (MwResourceCreate(&resource, &id, server.Table(), 0x18) != 0 ||
      MwLogicCreate(&logic, &option, server.Table(), resource) != 0) {
    state.SkipWithError("the sample weave does not load");
    return;
  }
  const std::vector<uint8_t> inks = {2, 1, 0, 3};
  int64_t passes = 0;
  for (auto _ : state) {
    int32_t offset = 0, position = 0, end = 0;
    MwLogicReleasePlan(logic);
    if (MwLogicSetInks(logic, kA4Lines, 4, inks.data(), nullptr, &offset) != 0 ||
        MwLogicStartPage(logic, 0, &position) != 0) {
      state.SkipWithError("planning failed");
      break;
    }
    ++passes;
    while (MwLogicNextPass(logic, &position, &end) == 0 && !end) ++passes;
    benchmark::DoNotOptimize(position);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kA4Lines);
  state.counters["passes"] = benchmark::Counter(static_cast<double>(passes) / static_cast<double>(state.iterations()));
  MwLogicDestroy(logic);
  MwResourceDestroy(resource);
}
BENCHMARK(BM_PlanPasses)->Unit(benchmark::kMicrosecond);

}  // namespace
