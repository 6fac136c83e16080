// The engine services and the resource cache over microweave resource files
// built in a temporary folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/weave/weave_fixture.h"
#include "tools/writers/mwr_builder.h"
#include "weave/mw_resource_cache.h"
#include "weave/mw_services.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(ServicesTest, ZeroCountersReadOnlyTheirBytes) {
  // A buffer whose start is not aligned, probed at every offset and length,
  // against a byte-by-byte count.
  alignas(8) uint8_t block[64] = {};
  for (int32_t offset = 0; offset < 8; ++offset) {
    for (int32_t n = 0; n <= 40; ++n) {
      // A dot of -1 stands for a range of zeros only, where both counts must equal n. Otherwise
      // one nonzero byte splits the range: n = 10 with dot = 3 gives 3 leading and 6 trailing
      // zeros.
      for (int32_t dot = -1; dot < n; ++dot) {
        std::memset(block, 0, sizeof(block));
        // Nonzero bytes just outside the range must not be seen.
        if (offset > 0) block[offset - 1] = 0xFF;
        // The largest index touched is 7 + 40 = 47, inside the 64 bytes of the block.
        block[offset + n] = 0xFF;
        if (dot >= 0) block[offset + dot] = 0x10;
        const int32_t lead = dot >= 0 ? dot : n;
        const int32_t trail = dot >= 0 ? n - 1 - dot : n;
        ASSERT_EQ(MwSvcCountLeadingZeroBytes(block + offset, n), lead) << offset << " " << n << " " << dot;
        ASSERT_EQ(MwSvcCountTrailingZeroBytes(block + offset, n), trail) << offset << " " << n << " " << dot;
      }
    }
  }
  const uint8_t ten[10] = {};
  EXPECT_EQ(MwSvcCountLeadingZeroBytes(ten, 10), 10);
  alignas(4) const uint8_t pair[5] = {9, 0, 5, 0, 0};
  // The range starts one byte after an aligned address and holds 0 and 5. The 9 before it and the
  // zeros after it must not count.
  EXPECT_EQ(MwSvcCountLeadingZeroBytes(pair + 1, 2), 1);
  EXPECT_EQ(MwSvcCountLeadingZeroBytes(ten, 0), 0);
}

TEST(ServicesTest, MemoryEntriesTolerateNullAndEmpty) {
  EXPECT_EQ(MwSvcFree(nullptr), 0);
  EXPECT_EQ(MwSvcAlloc(0), nullptr);
  EXPECT_EQ(MwSvcAlloc(-5), nullptr);
  void* p = MwSvcAlloc(16);
  ASSERT_NE(p, nullptr);
  // Only the low byte of the value is stored, so 0x1AB fills with 0xAB.
  MwSvcMemSet(p, 0x1AB, 16);
  EXPECT_EQ(static_cast<uint8_t*>(p)[15], 0xAB);
  uint8_t copy[16] = {};
  EXPECT_EQ(MwSvcMemCopy(copy, p, 16), copy);
  EXPECT_EQ(copy[0], 0xAB);
  // A null source still answers with the destination.
  EXPECT_EQ(MwSvcMemCopy(copy, nullptr, 16), copy);
  MwSvcMemMove(copy + 1, copy, 4);
  EXPECT_EQ(MwSvcFree(p), 1);
}

TEST(ServicesTest, RasterOutPassesTheFunctionsAnswer) {
  weave_test::Recorder recorder;
  MW_RASTER_OUT out = {0, &recorder, &weave_test::Recorder::Out};
  const uint8_t bytes[3] = {1, 2, 3};
  EXPECT_EQ(MwSvcRasterOut(&out, bytes, 3, 1), 1);
  EXPECT_EQ(recorder.stream, (Bytes{1, 2, 3}));
  // The recorder now refuses, and its 0 must come back unchanged. A missing function also counts
  // as a refusal.
  recorder.accept = 0;
  EXPECT_EQ(MwSvcRasterOut(&out, bytes, 3, 0), 0);
  out.rasterOut = nullptr;
  EXPECT_EQ(MwSvcRasterOut(&out, bytes, 3, 0), 0);
}

TEST(ServicesTest, DebugPrintCutsNothingItPrints) {
  EXPECT_EQ(MwSvcDebugPrint("%s", ""), 0);
  EXPECT_EQ(MwSvcDebugPrint("%d", 42), 2);
  const std::string long_text(1025, 'x');
  // A text of 1025 characters is one too long and gives a negative answer; 1024 still fit and are
  // counted in full.
  EXPECT_LT(MwSvcDebugPrint("%s", long_text.c_str()), 0);
  EXPECT_EQ(MwSvcDebugPrint("%s", long_text.substr(0, 1024).c_str()), 1024);
}

TEST(ServicesTest, TheTableHasTheEntriesAnEngineNeeds) {
  MW_SERVICES s;
  // The table is filled with a nonzero pattern first, so an entry that MwFillServices leaves
  // untouched would fail the null checks below.
  std::memset(&s, 0x5A, sizeof(s));
  MwFillServices(&s);
  EXPECT_TRUE(s.alloc && s.realloc && s.free && s.mem_copy && s.mem_move && s.mem_set &&
              s.count_leading_zero_bytes && s.count_trailing_zero_bytes && s.raster_out && s.get_resource &&
              s.release_resource && s.debug_print);
  EXPECT_EQ(s.raster_out_record, nullptr);
  EXPECT_EQ(s.resource_cache, nullptr);
  EXPECT_EQ(s.simple_resource_cache, nullptr);
  EXPECT_EQ(s.run_tasks, nullptr);
  EXPECT_EQ(s.run_tasks_param, nullptr);
  for (void* unused : s.unused) EXPECT_EQ(unused, nullptr);
}

class ResourceCacheTest : public kolo_test::TempDirTest {
 protected:
  void SetUp() override {
    // The keys are added out of order, and 300 has a value without bytes, so that searching and
    // the empty case are both covered.
    path_ = mwr::FileBuilder()
                .Value(768, {1, 2, 3, 4, 5})
                .Value(256, {9, 9})
                .Value(300, {})
                .Save(File("weave.mwr"));
    ASSERT_EQ(cache_.SetPath(path_.c_str()), KOLO_OK);
  }
  std::string path_;
  CMwResourceCache cache_;
};

TEST_F(ResourceCacheTest, LoadsReadTheFileAnewEveryTime) {
  int32_t size = 0;
  void* a = cache_.Load(768, &size);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(size, 5);
  EXPECT_EQ(Bytes(static_cast<uint8_t*>(a), static_cast<uint8_t*>(a) + 5), (Bytes{1, 2, 3, 4, 5}));
  // Nothing was stored under 768, so a second load gives a second buffer, and the caller releases
  // each of them.
  void* b = cache_.Load(768, &size);
  EXPECT_NE(a, b);
  cache_.Release(a);
  cache_.Release(b);
  EXPECT_EQ(cache_.Load(700, &size), nullptr);
  EXPECT_EQ(size, 0);
  // Key 300 is in the file, but an empty value gives null just as the missing key 700 does.
  EXPECT_EQ(cache_.Load(300, &size), nullptr);
}

TEST_F(ResourceCacheTest, StoredDataIsServedAndOwned) {
  int32_t size = 0;
  void* d = CMwResourceCache::NewData(4);
  // Store hands ownership to the cache: from here Load returns this pointer instead of the file's
  // two bytes, and Release leaves it alone. Storing under the same key again replaces it.
  ASSERT_EQ(cache_.Store(256, d, 4), KOLO_OK);
  EXPECT_EQ(cache_.Load(256, &size), d);
  EXPECT_EQ(size, 4);
  EXPECT_EQ(cache_.FindKey(d), 256);
  cache_.Release(d);  // stays alive
  void* e = CMwResourceCache::NewData(6);
  ASSERT_EQ(cache_.Store(256, e, 6), KOLO_OK);  // d goes
  EXPECT_EQ(cache_.Load(256, &size), e);
  EXPECT_EQ(size, 6);
  void* stored = nullptr;
  // Lookup sees stored data only; 768 is in the file and still gives null.
  cache_.Lookup(768, &stored, &size);
  EXPECT_EQ(stored, nullptr);
  cache_.FreeAll();
  EXPECT_EQ(cache_.FindKey(e), -1);
}

TEST_F(ResourceCacheTest, ThePathIsCopied) {
  CMwResourceCache cache;
  std::string path = path_;
  ASSERT_EQ(cache.SetPath(path.data()), KOLO_OK);
  // Overwriting the caller's string in place would spoil the next load if the cache had kept only
  // the pointer.
  path.assign(path.size(), 'x');
  int32_t size = 0;
  void* data = cache.Load(768, &size);
  EXPECT_NE(data, nullptr);
  cache.Release(data);
  EXPECT_EQ(cache.SetPath(nullptr), KOLO_ERR_PARAM);
}

TEST_F(ResourceCacheTest, TheResourceServiceHandsOutTheSize) {
  int32_t size = -1;
  void* data = MwSvcGetResource(&cache_, 768, &size);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(size, 5);
  MwSvcReleaseResource(&cache_, data);
  // Without a cache the service answers null and must still set the size, which held 5 from the
  // call before.
  EXPECT_EQ(MwSvcGetResource(nullptr, 768, &size), nullptr);
  EXPECT_EQ(size, 0);
  MwSvcReleaseResource(nullptr, nullptr);
}

}  // namespace
