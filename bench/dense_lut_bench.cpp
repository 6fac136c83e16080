// Building the dense LUT of one tag class, in dense nodes per second: every
// job start of an RGB or CMYK conversion builds one per plane, for every
// colour conversion and halftone worker of a page. The sample printer's
// 17-node colour tables at 4 inks (RGB and CMYK), and a 32-node RGB table at
// 8 inks with a gray axis.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/colour/lut_build.h"
#include "tone/engine/resources/color_res.h"
#include "tools/resgen/s4_engine_ids.h"
#include "tools/writers/color_res_builder.h"

namespace {

void* Allocate(int32_t count, int32_t size) {
  return std::calloc(static_cast<size_t>(count), static_cast<size_t>(size) ? static_cast<size_t>(size) : 1);
}
void Free(void* p) { std::free(p); }
int32_t CompareN(const char* a, const char* b, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}
int32_t ToInteger(const char* text) { return std::atoi(text); }
int32_t CompareMemory(const void* a, const void* b, int32_t n) {
  return CompareN(static_cast<const char*>(a), static_cast<const char*>(b), n);
}

// Ink set 9: eight inks, buffer order 1, 4, 2, 5, 3, 0, 7, 11.
std::vector<uint8_t> EightInkTable() {
  colorres::Clut clut;
  clut.codes = {1, 4, 2, 5, 3, 0, 7, 11};
  clut.nodes = colorres::EvenNodes(32);
  uint32_t seed = 1;
  for (int32_t p = 0; p < 32 * 32 * 32 * 8; ++p) {
    seed = seed * 69069 + 62003;
    clut.table.push_back(static_cast<uint8_t>(seed >> 24));
  }
  colorres::Egry egry;
  egry.codes = clut.codes;
  egry.nodes = colorres::EvenNodes(17);
  egry.scale_index = 2;
  for (int32_t i = 0; i < 17 * 8; ++i) egry.rows.push_back(static_cast<int16_t>(i % 256));
  return colorres::Builder()
      .Add(colorres::ClutChunk(clut))
      .Add(colorres::EgryChunk(egry))
      .Add(colorres::GamaChunk(100))
      .Add(colorres::PairChunk("cdbg", 120, 90))
      .Build();
}

void Run(benchmark::State& state, const std::vector<uint8_t>& resource, int32_t ink_set_id, int32_t dimension = 3) {
  const int32_t nodes = dimension == 4 ? 32 : 64;
  QCE_POOL* pool = Pool_Create(Allocate, Free);
  const QCE_COLOR_RES* res = ColorRes_Parse(resource.data(), static_cast<int32_t>(resource.size()), CompareN,
                                            ToInteger, CompareMemory, pool);
  const QCE_INK_SET* inks = InkSet_Create(ink_set_id, 2, 0, pool);
  QCE_OPTION option;
  QCE_GetDefaultValue(&option);
  for (auto _ : state) {
    DENSE_LUT* lut = DenseLut_Create(res, dimension, nodes, 1, 0, &option, option.multi_duty, 0, inks, pool);
    if (!lut) {
      state.SkipWithError("build failed");
      break;
    }
    benchmark::DoNotOptimize(lut->nodes);
    DenseLut_Free(lut, pool);
  }
  state.SetItemsProcessed(state.iterations() * (dimension == 4 ? 32 * 32 * 32 * 32 : 64 * 64 * 64));
  Pool_Destroy(pool);
}

void BM_DenseLutS4(benchmark::State& state) { Run(state, resgen::S4ColorResource(resgen::kS4DefaultCmykProfile), 1); }
BENCHMARK(BM_DenseLutS4)->Unit(benchmark::kMillisecond);

void BM_DenseLutS4Cmyk(benchmark::State& state) {
  Run(state, resgen::S4CmykColorResource(resgen::kS4DefaultCmykProfile), 1, 4);
}
BENCHMARK(BM_DenseLutS4Cmyk)->Unit(benchmark::kMillisecond);

void BM_DenseLutEightInks(benchmark::State& state) { Run(state, EightInkTable(), 9); }
BENCHMARK(BM_DenseLutEightInks)->Unit(benchmark::kMillisecond);

}  // namespace
