// Lookups by tag path in a document of 10,000 values (100 groups of 100),
// in lookups per second, for each way a document can be opened.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tools/writers/tdff_builder.h"

namespace {

constexpr int32_t kGroups = 100;
constexpr int32_t kLeaves = 100;

// Built once, on the first call, and kept until the process ends, so a document opened over these
// bytes can point into them for its whole life.
const std::vector<uint8_t>& Image() {
  static const std::vector<uint8_t> image = [] {
    TdffBuilder b;
    for (int32_t g = 0; g < kGroups; ++g) {
      b.Group(0x40000000 + g);
      // Each leaf holds its own number in the document: group 3, leaf 7 gets 3 * 100 + 7 = 307.
      for (int32_t leaf = 0; leaf < kLeaves; ++leaf) b.U32(0x1000 + leaf, {static_cast<uint32_t>(g * kLeaves + leaf)});
      b.End();
    }
    return b.Image();
  }();
  return image;
}

// A fixed pseudo-random sequence of paths, the same for every run.
const std::vector<std::vector<int32_t>>& Paths() {
  static const std::vector<std::vector<int32_t>> paths = [] {
    std::mt19937 rng(12345);
    std::vector<std::vector<int32_t>> p;
    // The count is a power of two because the benchmark loops wrap their index with & 4095; a
    // change here needs the same change in both masks. Each path is a group tag, a leaf tag and a
    // closing -1.
    for (int i = 0; i < 4096; ++i)
      p.push_back({0x40000000 + static_cast<int32_t>(rng() % kGroups), 0x1000 + static_cast<int32_t>(rng() % kLeaves), -1});
    return p;
  }();
  return paths;
}

void Lookups(benchmark::State& state, TdffDocument& doc) {
  // Fetched before the loop so that generating the paths on first use is not timed.
  const auto& paths = Paths();
  size_t i = 0;
  for (auto _ : state) {
    int32_t type = 0;
    uint32_t count = 0, value = 0;
    int rc = doc.GetValue(paths[i++ & 4095].data(), &type, &count, &value, 1);
    if (rc != TDFF_OK) state.SkipWithError("lookup failed");
    benchmark::DoNotOptimize(value);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_LookupFileBackedImage(benchmark::State& state) {
  TdffDocument doc;
  doc.OpenMemory(Image().data(), static_cast<uint32_t>(Image().size()), kTdffModeFile);
  Lookups(state, doc);
}

void BM_LookupTree(benchmark::State& state) {
  TdffDocument doc;
  doc.OpenMemory(Image().data(), static_cast<uint32_t>(Image().size()), kTdffModeTree);
  Lookups(state, doc);
}

void BM_LookupFileBackedFile(benchmark::State& state) {
  // The random suffix keeps runs at the same time from writing to one another's file.
  std::string path = "/tmp/kolo_tdff_bench_" + std::to_string(std::random_device{}()) + ".tdf";
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(Image().data(), 1, Image().size(), f);
  std::fclose(f);
  TdffDocument doc;
  doc.OpenFile(path.c_str(), kTdffModeFile);
  Lookups(state, doc);
  // Closed explicitly because the document would otherwise outlive the removal of its file on the
  // next line.
  doc.Close();
  std::remove(path.c_str());
}

// The pattern for many reads in one group: locate it once, then look up
// leaves from its handle.
void BM_LookupFromGroupHandle(benchmark::State& state) {
  TdffDocument doc;
  doc.OpenMemory(Image().data(), static_cast<uint32_t>(Image().size()), kTdffModeFile);
  // Group 50 of 0 to 99, ended by -1 like a full path.
  int32_t group[] = {0x40000000 + kGroups / 2, -1};
  TdffGroupHandle handle = 0;
  doc.LocateGroup(group, &handle);
  const auto& paths = Paths();
  size_t i = 0;
  for (auto _ : state) {
    // Only the leaf tag of the stored path is used and its random group is ignored, so every
    // lookup stays in the group behind the handle. The path is relative to that group but still
    // needs its closing -1.
    int32_t leaf[] = {paths[i++ & 4095][1], -1};
    int32_t type = 0;
    uint32_t count = 0, value = 0;
    if (doc.GetValue(leaf, &type, &count, &value, 1, &handle) != TDFF_OK) state.SkipWithError("lookup failed");
    benchmark::DoNotOptimize(value);
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_LookupFileBackedImage);
BENCHMARK(BM_LookupTree);
BENCHMARK(BM_LookupFileBackedFile);
BENCHMARK(BM_LookupFromGroupHandle);
