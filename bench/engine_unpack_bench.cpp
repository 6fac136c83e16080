// Unpacking of packed engine resources, in unpacked bytes per second: every
// job start fetches and unpacks its resources. The sample printer's colour
// resource (transposed table) and a 32-node 4-ink table of the largest form.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tone/engine/base/engine_pool.h"
#include "tone/engine/resources/resource_unpack.h"
#include "tools/resgen/packed_encoder.h"
#include "tools/resgen/s4_engine_ids.h"
#include "tools/writers/color_res_builder.h"

namespace {

// Two inputs go through one timed loop: a packed colour resource is unpacked into memory from an
// engine pool and handed straight back. Packing, pool and decoder work are set up once before
// timing, so the loop measures unpacking plus the pool's own allocation and free. The pool draws
// on the C heap through the two callbacks here, which give zeroed blocks and turn a zero size into
// 1.
void* Allocate(int32_t count, int32_t size) {
  return std::calloc(static_cast<size_t>(count), static_cast<size_t>(size) ? static_cast<size_t>(size) : 1);
}
void Free(void* p) { std::free(p); }

std::vector<uint8_t> LargeTable() {
  colorres::Clut clut;
  clut.codes = {1, 2, 3, 0};
  clut.nodes = colorres::EvenNodes(32);
  uint32_t seed = 1;
  // 32 x 32 x 32 nodes of 4 inks make 131072 table bytes.
  for (int32_t p = 0; p < 32 * 32 * 32; ++p)
    for (int32_t c = 0; c < 4; ++c) {
      // The top two seed bits add noise of 0 to 3 to a stepped ramp; the fixed seed gives the same
      // table every run.
      seed = seed * 69069 + 62003;
      clut.table.push_back(static_cast<uint8_t>((p >> (c * 3)) + (seed >> 30)));
    }
  return colorres::Builder().Add(colorres::ClutChunk(clut)).Build();
}

void Run(benchmark::State& state, const std::vector<uint8_t>& plain) {
  const std::vector<uint8_t> packed = resgen::PackColorResourceTransposed(plain);
  QCE_POOL* pool = Pool_Create(Allocate, Free);
  QCE_DECODER_WORK* work = nullptr;
  Decoder_CreateWork(&work, pool);
  for (auto _ : state) {
    const uint8_t* out = nullptr;
    int32_t size = 0;
    if (Resource_Unpack(work, packed.data(), static_cast<int32_t>(packed.size()), &out, &size, pool) != 0) {
      state.SkipWithError("unpack failed");
      break;
    }
    benchmark::DoNotOptimize(out);
    // Freed every pass, or the pool would grow with the iteration count.
    Pool_Free(pool, const_cast<uint8_t*>(out));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(plain.size()));
  // Above 1 when packing made the resource smaller.
  state.counters["ratio"] = static_cast<double>(plain.size()) / static_cast<double>(packed.size());
  Pool_Destroy(pool);
}

void BM_UnpackS4ColorResource(benchmark::State& state) {
  Run(state, resgen::S4ColorResource(resgen::kS4DefaultCmykProfile));
}
BENCHMARK(BM_UnpackS4ColorResource);

void BM_UnpackLargeTable(benchmark::State& state) { Run(state, LargeTable()); }
BENCHMARK(BM_UnpackLargeTable);

}  // namespace
