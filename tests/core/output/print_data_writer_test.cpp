#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "core/output/print_data_writer.h"
#include "core/params/param_store.h"

namespace {

// The host's spool function: records every byte with its phase, and can be
// slowed down or made to fail once.
struct Sink {
  std::mutex mutex;
  std::vector<uint8_t> bytes;
  std::vector<int32_t> phases;  // one per byte
  int32_t calls = 0;
  int32_t fail_call = -1;  // this call (0-based) returns 0
  int32_t delay_us = 0;
  std::atomic<int32_t> inside{0};
  std::atomic<int32_t> overlaps{0};

  int32_t Take(const unsigned char* data, int32_t size, int32_t phase) {
    if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
    if (delay_us > 0) std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
    int32_t result = 1;
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (calls++ == fail_call) {
        result = 0;
      } else {
        bytes.insert(bytes.end(), data, data + size);
        phases.insert(phases.end(), static_cast<size_t>(size), phase);
      }
    }
    inside.fetch_sub(1);
    return result;
  }
  int32_t Calls() {
    std::lock_guard<std::mutex> lock(mutex);
    return calls;
  }
};

int32_t SinkPlain(void* user, const unsigned char* data, int32_t size) {
  return static_cast<Sink*>(user)->Take(data, size, -1);
}

int32_t SinkPhased(void* user, const unsigned char* data, int32_t size, int32_t phase) {
  return static_cast<Sink*>(user)->Take(data, size, phase);
}

void* Spool(int32_t type) {
  return type == KOLO_SPOOL_PHASED ? reinterpret_cast<void*>(SinkPhased) : reinterpret_cast<void*>(SinkPlain);
}

// A ring measured in bytes instead of megabytes.
PrintDataWriter::RingMemory ByteRing() {
  PrintDataWriter::RingMemory m = PrintDataWriter::DefaultRingMemory();
  m.unit_bytes = 1;
  return m;
}

// What an output stage does to a writer over a job: phases, command groups
// framed by sync and wait, bands of raster pieces, page ends with a flush.
struct Step {
  enum Kind { kPhase, kWrite, kSync, kWait, kFlush } kind;
  int32_t value;  // the phase, or the size of the write
};

std::vector<Step> JobScript(uint32_t seed, int32_t pages, int32_t max_piece) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int32_t> piece(1, max_piece);
  std::vector<Step> s;
  auto group = [&](int32_t phase, int32_t bytes) {
    s.push_back({Step::kSync, 0});
    s.push_back({Step::kPhase, phase});
    s.push_back({Step::kWrite, bytes});
    s.push_back({Step::kWait, 0});
  };
  group(KOLO_PHASE_JOB, 12);
  for (int32_t p = 0; p < pages; ++p) {
    s.push_back({Step::kSync, 0});
    group(KOLO_PHASE_FIRST_PAGE, 9);
    group(KOLO_PHASE_PAGE, 7);
    for (int32_t band = 0; band < 4; ++band) {
      s.push_back({Step::kSync, 0});
      s.push_back({Step::kPhase, KOLO_PHASE_RASTER});
      for (int32_t k = 0; k < 6; ++k) s.push_back({Step::kWrite, piece(rng)});
    }
    s.push_back({Step::kSync, 0});
    s.push_back({Step::kFlush, 0});
    group(KOLO_PHASE_PAGE, 1);
  }
  group(KOLO_PHASE_JOB, 2);
  return s;
}

// Runs the script; the written bytes count up so that order shows.
void Run(PrintDataWriter* w, const std::vector<Step>& script, uint8_t* counter) {
  std::vector<uint8_t> data;
  for (const Step& step : script) {
    switch (step.kind) {
      case Step::kPhase:
        EXPECT_EQ(w->SetPhase(step.value), KOLO_OK);
        break;
      case Step::kWrite:
        data.resize(static_cast<size_t>(step.value));
        for (uint8_t& b : data) b = (*counter)++;
        EXPECT_NE(w->Write(data.data(), step.value), 0);
        break;
      case Step::kSync:
        EXPECT_EQ(w->Sync(), 1);
        break;
      case Step::kWait:
        EXPECT_EQ(w->WaitEmpty(), 1);
        break;
      case Step::kFlush:
        EXPECT_EQ(w->Flush(), 1);
        break;
    }
  }
}

// Two jobs through the writer, with the ring (ring_bytes > 0) or without.
void RunJobs(Sink* sink, int32_t type, int32_t ring_bytes, const std::vector<Step>& script) {
  PrintDataWriter w(type, Spool(type), sink);
  w.SetRingMemory(ByteRing());
  uint8_t counter = 0;
  for (int32_t job = 0; job < 2; ++job) {
    int32_t size = ring_bytes;
    ASSERT_EQ(w.StartCallbackThread(&size), KOLO_OK);
    EXPECT_EQ(w.IsCallbackThreadRunning(), ring_bytes > 0);
    Run(&w, script, &counter);
    EXPECT_EQ(w.StopCallbackThread(), KOLO_OK);
    EXPECT_FALSE(w.IsCallbackThreadRunning());
  }
}

TEST(PrintDataWriter, DirectPathCallsTheHostInItsForm) {
  Sink plain, phased;
  PrintDataWriter w0(KOLO_SPOOL_PLAIN, Spool(KOLO_SPOOL_PLAIN), &plain);
  PrintDataWriter w1(KOLO_SPOOL_PHASED, Spool(KOLO_SPOOL_PHASED), &phased);
  const unsigned char bytes[] = {1, 2, 3};
  EXPECT_EQ(w1.SetPhase(KOLO_PHASE_PAGE), KOLO_OK);
  EXPECT_EQ(w0.Write(bytes, 3), 1);
  EXPECT_EQ(w1.Write(bytes, 2), 1);
  EXPECT_EQ(plain.bytes, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(phased.phases, (std::vector<int32_t>{220, 220}));
  // Without a ring the waits succeed at once and a failing host is seen at
  // the write itself.
  EXPECT_EQ(w0.Sync(), 1);
  EXPECT_EQ(w0.WaitEmpty(), 1);
  EXPECT_EQ(w0.Flush(), 1);
  plain.fail_call = plain.calls;
  EXPECT_EQ(w0.Write(bytes, 3), 0);
  // A size of 0 starts no ring.
  int32_t zero = 0;
  EXPECT_EQ(w0.StartCallbackThread(&zero), KOLO_OK);
  EXPECT_EQ(w0.StartCallbackThread(nullptr), KOLO_OK);
  EXPECT_FALSE(w0.IsCallbackThreadRunning());
}

// The ring changes nothing the host sees but the calls' boundaries: the same
// bytes in the same order with the same phases, across page and job ends,
// with a slow host, a ring far smaller than one band, and pieces larger than
// the whole ring.
TEST(PrintDataWriter, RingDeliversWhatTheDirectPathDelivers) {
  struct Case {
    int32_t type;
    int32_t ring_bytes;
    int32_t max_piece;
    int32_t delay_us;
  } cases[] = {
      {KOLO_SPOOL_PHASED, 256, 700, 300},   // pieces up to almost 3 rings
      {KOLO_SPOOL_PHASED, 4096, 1500, 0},   // a band of about 4 rings
      {KOLO_SPOOL_PLAIN, 300, 296, 200},    // pieces up to exactly ring - 4
      {KOLO_SPOOL_PLAIN, 65536, 4000, 500}, // whole bands fit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " ring " << c.ring_bytes);
    std::vector<Step> script = JobScript(static_cast<uint32_t>(c.ring_bytes), 2, c.max_piece);
    Sink direct, ringed;
    ringed.delay_us = c.delay_us;
    RunJobs(&direct, c.type, 0, script);
    RunJobs(&ringed, c.type, c.ring_bytes, script);
    EXPECT_EQ(ringed.bytes.size(), direct.bytes.size());
    EXPECT_TRUE(ringed.bytes == direct.bytes);
    EXPECT_TRUE(ringed.phases == direct.phases);
    EXPECT_EQ(ringed.overlaps.load(), 0);
  }
}

TEST(PrintDataWriter, QueuedPageDataKeepsItsPhase) {
  Sink sink;
  sink.delay_us = 20000;  // the callback thread lags behind the host
  PrintDataWriter w(KOLO_SPOOL_PHASED, Spool(KOLO_SPOOL_PHASED), &sink);
  w.SetRingMemory(ByteRing());
  int32_t size = 1024;
  ASSERT_EQ(w.StartCallbackThread(&size), KOLO_OK);
  const unsigned char page[] = {0xAA, 0xAB};
  const unsigned char raster[] = {0x1B, 0x69, 0x01};
  EXPECT_EQ(w.SetPhase(KOLO_PHASE_PAGE), KOLO_OK);
  EXPECT_EQ(w.Write(page, 2), 1);
  EXPECT_EQ(w.SetPhase(KOLO_PHASE_RASTER), KOLO_OK);
  EXPECT_EQ(w.Write(raster, 3), 1);
  EXPECT_EQ(w.StopCallbackThread(), KOLO_OK);
  EXPECT_EQ(sink.phases, (std::vector<int32_t>{220, 220, 221, 221, 221}));
}

// A host that fails once: the next sync (or wait) reports it once, the bytes
// then queued are dropped, and the writer goes on and stops cleanly.
TEST(PrintDataWriter, AFailingHostIsReportedAtTheNextSync) {
  Sink sink;
  sink.fail_call = 0;
  PrintDataWriter w(KOLO_SPOOL_PLAIN, Spool(KOLO_SPOOL_PLAIN), &sink);
  w.SetRingMemory(ByteRing());
  int32_t size = 1024;
  ASSERT_EQ(w.StartCallbackThread(&size), KOLO_OK);
  const unsigned char lost[] = {1, 2, 3, 4};
  const unsigned char kept[] = {5, 6};
  ASSERT_EQ(w.Write(lost, 4), 1);
  int32_t failures = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (failures == 0 && std::chrono::steady_clock::now() < deadline)
    if (w.Sync() == 0) ++failures;
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(w.Sync(), 1);  // reported once
  EXPECT_EQ(w.WaitEmpty(), 1);
  ASSERT_EQ(w.Write(kept, 2), 1);
  EXPECT_EQ(w.Flush(), 1);
  EXPECT_EQ(w.StopCallbackThread(), KOLO_OK);
  EXPECT_EQ(sink.bytes, (std::vector<uint8_t>{5, 6}));

  // The same failure seen by a wait, and a writer destroyed while running.
  Sink again;
  again.fail_call = 1;
  {
    PrintDataWriter w2(KOLO_SPOOL_PLAIN, Spool(KOLO_SPOOL_PLAIN), &again);
    w2.SetRingMemory(ByteRing());
    size = 64;
    ASSERT_EQ(w2.StartCallbackThread(&size), KOLO_OK);
    ASSERT_EQ(w2.Write(kept, 2), 1);
    ASSERT_EQ(w2.Write(lost, 4), 1);
    EXPECT_EQ(w2.WaitEmpty(), 0);
    EXPECT_EQ(w2.WaitEmpty(), 1);
    ASSERT_EQ(w2.Write(kept, 2), 1);
  }
  EXPECT_EQ(again.bytes, (std::vector<uint8_t>{5, 6, 5, 6}));
}

TEST(PrintDataWriter, LargeWriteWaitsForTheRingAndFailsLikeADirectWrite) {
  Sink sink;
  sink.delay_us = 5000;
  PrintDataWriter w(KOLO_SPOOL_PLAIN, Spool(KOLO_SPOOL_PLAIN), &sink);
  w.SetRingMemory(ByteRing());
  int32_t size = 32;
  ASSERT_EQ(w.StartCallbackThread(&size), KOLO_OK);
  std::vector<uint8_t> small(20, 1), large(29, 2);  // 29 + 4 > 32
  ASSERT_EQ(w.Write(small.data(), 20), 1);
  ASSERT_EQ(w.Write(large.data(), 29), 1);
  EXPECT_EQ(sink.Calls(), 2);  // the queued piece went first
  sink.fail_call = 2;
  EXPECT_EQ(w.Write(large.data(), 29), 0);
  EXPECT_EQ(w.StopCallbackThread(), KOLO_OK);
  std::vector<uint8_t> expected(small);
  expected.resize(small.size() + large.size(), 2);  // then the large piece
  EXPECT_EQ(sink.bytes, expected);
}

// Refuses blocks of more than `limit` bytes (or all of them).
struct Refuser {
  size_t limit;
  int32_t attempts = 0;
  static void* Allocate(size_t bytes, void* context) {
    Refuser* r = static_cast<Refuser*>(context);
    ++r->attempts;
    return bytes <= r->limit ? std::malloc(bytes) : nullptr;
  }
  static void Release(void* block, void*) { std::free(block); }
};

TEST(PrintDataWriter, RingDegradesInStepsOfFiftyAndReportsTheSizeUsed) {
  constexpr size_t kUnit = 1024;
  struct Case {
    int32_t requested;
    size_t limit_units;
    int32_t used;
    KOLO_RESULT status;
    int32_t attempts;
  } cases[] = {
      {120, 100, 70, KOLO_OK, 2},
      {120, 0, 0, KOLO_ERR_MEMORY, 3},  // 120, 70, 20
      {50, 0, 0, KOLO_ERR_MEMORY, 1},
      {-5, 1000, 0, KOLO_ERR_MEMORY, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requested);
    Sink sink;
    Refuser refuser{c.limit_units * kUnit};
    PrintDataWriter w(KOLO_SPOOL_PLAIN, Spool(KOLO_SPOOL_PLAIN), &sink);
    w.SetRingMemory({kUnit, Refuser::Allocate, Refuser::Release, &refuser});
    int32_t size = c.requested;
    EXPECT_EQ(w.StartCallbackThread(&size), c.status);
    EXPECT_EQ(size, c.used);
    EXPECT_EQ(refuser.attempts, c.attempts);
    EXPECT_EQ(w.IsCallbackThreadRunning(), c.status == KOLO_OK);
    // Output goes on either way.
    const unsigned char b[] = {9};
    EXPECT_EQ(w.Write(b, 1), 1);
    EXPECT_EQ(w.WaitEmpty(), 1);
    EXPECT_EQ(sink.bytes, (std::vector<uint8_t>{9}));
  }
}

int32_t HalftoneProbe(void* user, unsigned char** planes, int32_t ink_num, int32_t* ink_order, RECT_INFO* rect,
                      int32_t bpp, int32_t bpl, int32_t layer) {
  int32_t* seen = static_cast<int32_t*>(user);
  seen[0] = planes[0][0];
  seen[1] = ink_num;
  seen[2] = ink_order[0];
  seen[3] = rect->bottom;
  seen[4] = bpp;
  seen[5] = bpl;
  seen[6] = layer;
  return 7;
}

TEST(PrintDataWriter, RasterCallbacksGetTheHostsArgumentsAndNoRing) {
  for (int32_t type : {KOLO_SPOOL_HALFTONE, KOLO_SPOOL_INKAMOUNT}) {
    int32_t seen[7] = {};
    PrintDataWriter w(type, reinterpret_cast<void*>(HalftoneProbe), seen);
    unsigned char plane[] = {0x5A};
    unsigned char* planes[] = {plane};
    int32_t order[] = {3};
    RECT_INFO rect = {0, 10, 720, 138};
    int32_t result = type == KOLO_SPOOL_HALFTONE ? w.CallHalftone(planes, 1, order, &rect, 2, 180, 1)
                                                 : w.CallInkAmount(planes, 1, order, &rect, 2, 180, 1);
    EXPECT_EQ(result, 7);
    EXPECT_EQ(std::vector<int32_t>(seen, seen + 7), (std::vector<int32_t>{0x5A, 1, 3, 138, 2, 180, 1}));
    // The other callback is not there.
    result = type == KOLO_SPOOL_HALFTONE ? w.CallInkAmount(planes, 1, order, &rect, 2, 180, 1)
                                         : w.CallHalftone(planes, 1, order, &rect, 2, 180, 1);
    EXPECT_EQ(result, 0);
    int32_t size = 10;
    EXPECT_EQ(w.StartCallbackThread(&size), KOLO_OK);
    EXPECT_FALSE(w.IsCallbackThreadRunning());
    EXPECT_EQ(w.Write(plane, 1), 0);
  }
}

TEST(PrintDataWriter, RasterOutMarksRasterBlocks) {
  CParamStore store;
  ASSERT_EQ(store.SetupParamIDTable(), KOLO_OK);
  ASSERT_EQ(store.RegisterEntry(param_id::kRasterBlockStarted, -1, kParamTypeSint32, kParamAccessReadWrite,
                                nullptr),
            KOLO_OK);
  Sink sink;
  PrintDataWriter w(KOLO_SPOOL_PLAIN, Spool(KOLO_SPOOL_PLAIN), &sink);
  w.SetParamTable(&store, ParamSetValueFunc);
  auto mark = [&] {
    int32_t v = -1, n = 1;
    EXPECT_EQ(store.GetValue(param_id::kRasterBlockStarted, &v, &n, 0), KOLO_OK);
    return v;
  };
  const unsigned char move[] = {0x1B, 0x28, 0x76};
  const unsigned char block[] = {0x1B, 0x69, 0x00};
  const unsigned char lone[] = {0x1B};
  EXPECT_EQ(MicroweaveRasterOut(&w, move, 3), 1);
  EXPECT_EQ(MicroweaveRasterOut(&w, lone, 1), 1);
  EXPECT_EQ(mark(), 0);
  EXPECT_EQ(MicroweaveRasterOut(&w, block, 3), 1);
  EXPECT_EQ(mark(), 1);
  EXPECT_EQ(MicroweaveRasterOut(nullptr, block, 3), 0);
  EXPECT_EQ(sink.bytes.size(), 7u);
}

// Held (a band written on the output thread), the blocks wait in the
// writer, written from another thread, and reach the host on the host's
// thread in order, each with the phase it was written in; a refused block
// drops those after it, and nothing is delivered twice. With the ring
// running the hold does nothing: the ring takes the blocks.
TEST(PrintDataWriter, HeldBlocksReachTheHostLaterInOrderAndPhase) {
  Sink sink;
  PrintDataWriter w(KOLO_SPOOL_PHASED, Spool(KOLO_SPOOL_PHASED), &sink);
  const unsigned char a[] = {1, 2, 3};
  const unsigned char b[] = {4, 5};
  w.Hold(true);
  std::thread band([&] {
    ASSERT_EQ(w.SetPhase(KOLO_PHASE_PAGE), KOLO_OK);
    EXPECT_EQ(w.Write(a, 3), 1);
    ASSERT_EQ(w.SetPhase(KOLO_PHASE_RASTER), KOLO_OK);
    EXPECT_EQ(w.Write(b, 2), 1);
    EXPECT_EQ(w.Write(b, 0), 1);
  });
  band.join();
  w.Hold(false);
  EXPECT_EQ(sink.Calls(), 0);
  EXPECT_EQ(w.DeliverHeld(), 1);
  EXPECT_EQ(sink.bytes, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(sink.phases, (std::vector<int32_t>{KOLO_PHASE_PAGE, KOLO_PHASE_PAGE, KOLO_PHASE_PAGE,
                                              KOLO_PHASE_RASTER, KOLO_PHASE_RASTER}));
  EXPECT_EQ(sink.Calls(), 3);
  EXPECT_EQ(w.DeliverHeld(), 1);  // nothing left
  EXPECT_EQ(sink.Calls(), 3);

  sink.fail_call = 4;  // the second block of the next band
  w.Hold(true);
  EXPECT_EQ(w.Write(a, 3), 1);
  EXPECT_EQ(w.Write(b, 2), 1);
  EXPECT_EQ(w.Write(a, 3), 1);
  w.Hold(false);
  EXPECT_EQ(w.DeliverHeld(), 0);
  EXPECT_EQ(sink.bytes.size(), 8u);
  EXPECT_EQ(w.DeliverHeld(), 1);
  EXPECT_EQ(sink.Calls(), 5);

  int32_t megabytes = 1;
  ASSERT_EQ(w.StartCallbackThread(&megabytes), KOLO_OK);
  w.Hold(true);
  EXPECT_EQ(w.Write(a, 3), 1);
  w.Hold(false);
  EXPECT_EQ(w.WaitEmpty(), 1);
  EXPECT_EQ(sink.bytes.size(), 11u);
  EXPECT_EQ(w.StopCallbackThread(), KOLO_OK);
}

}  // namespace
