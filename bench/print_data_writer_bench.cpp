// Printer bytes through the print-data writer: straight to the spool
// function, and through the ring buffer drained by the callback thread.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/output/print_data_writer.h"

namespace {

// A host that takes the bytes the way a spooler would: one copy.
struct Host {
  std::vector<unsigned char> scratch = std::vector<unsigned char>(1 << 20);
  uint64_t bytes = 0;
};

int32_t Take(void* user, const unsigned char* data, int32_t size) {
  Host* host = static_cast<Host*>(user);
  for (int32_t done = 0; done < size;) {
    int32_t n = size - done < static_cast<int32_t>(host->scratch.size()) ? size - done
                                                                          : static_cast<int32_t>(host->scratch.size());
    std::memcpy(host->scratch.data(), data + done, static_cast<size_t>(n));
    done += n;
  }
  host->bytes += static_cast<uint64_t>(size);
  return 1;
}

// range(0): megabytes of ring (0: no ring); range(1): bytes per write. Each
// iteration writes 32 MB and waits until the host has all of it.
void BM_PrintDataWriter(benchmark::State& state) {
  const int32_t ring_mb = static_cast<int32_t>(state.range(0));
  const int32_t piece = static_cast<int32_t>(state.range(1));
  constexpr int64_t kBatch = int64_t{32} << 20;
  Host host;
  PrintDataWriter writer(KOLO_SPOOL_PLAIN, reinterpret_cast<void*>(Take), &host);
  int32_t size = ring_mb;
  if (writer.StartCallbackThread(&size) != KOLO_OK || size != ring_mb) {
    state.SkipWithError("no ring");
    return;
  }
  std::vector<unsigned char> data(static_cast<size_t>(piece));
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 31);
  for (auto _ : state) {
    for (int64_t done = 0; done < kBatch; done += piece)
      if (!writer.Write(data.data(), piece)) state.SkipWithError("write failed");
    if (!writer.WaitEmpty()) state.SkipWithError("delivery failed");
  }
  writer.StopCallbackThread();
  state.SetBytesProcessed(static_cast<int64_t>(host.bytes));
}

BENCHMARK(BM_PrintDataWriter)
    ->ArgNames({"ring_mb", "piece"})
    ->Args({0, 4096})
    ->Args({4, 4096})
    ->Args({64, 4096})
    ->Args({64, 256})
    ->Args({64, 65536})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
