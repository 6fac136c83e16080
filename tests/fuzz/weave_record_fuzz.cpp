// Parses the input as the band record of key 768; a record that parses
// drives a short page through the simple transform engine with its band
// height, minimum run and first ink code.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "weave/mw_engine.h"
#include "weave/mw_resource_cache.h"
#include "weave/simple_res.h"

namespace {

int32_t Discard(void*, const unsigned char*, int32_t) { return 1; }

void RunPage(CMwResourceCache* cache, uint8_t ink) {
  MW_RASTER_OUT out = {0, nullptr, Discard};
  MW_SERVICES services;
  MwFillServices(&services);
  services.raster_out_record = &out;
  // Both cache slots point at the one cache, which the caller owns and keeps alive until the job
  // has ended.
  services.resource_cache = services.simple_resource_cache = cache;
  static const uint8_t kZeroShift[1] = {};
  const MW_IDENTIFIER id = {0, 0};
  const MW_PRINTDATA_INFO info = {6, 64, 1};
  const MW_OPTION option = {0, kZeroShift, 8};
  MW_VALUE value = {};
  void* engine = nullptr;
  if (MW_StartJob(&engine, &id, &info, &option, &value, &services) != 0) return;
  const int32_t bits = 2;
  MW_SetValue(engine, MW_VALUE_BITLEN, &bits);
  if (MW_StartPage(engine, 3, &ink) == 0) {
    const uint8_t lines[2][6] = {{0, 0x55, 0x55, 0x55, 0x10, 0}, {0xFF, 0, 0, 0, 0, 0x01}};
    const uint8_t* pointers[2] = {lines[0], lines[1]};
    // Up to twenty calls with the same two lines, y running from 0 to 38; a failed call stops the
    // drawing, but the page and the job are still ended.
    for (int32_t y = 0; y < 40; y += 2) {
      const MW_RASTERDATA data = {pointers, 0, 2, y * 3};
      if (MW_DrawData(engine, &data) != 0) break;
    }
    MW_EndPage(engine);
  }
  MW_EndJob(engine);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  MW_SERVICES services;
  MwFillServices(&services);
  SIMPLE_RES record = {};
  if (SimpleResParse(&services, data, static_cast<int32_t>(size), &record) != 0) return 0;
  // The ink code is taken before the record is freed; the page needs nothing else from the parsed
  // form.
  const uint8_t ink = record.input_codes[0];
  SimpleResFreeRecord(&services, &record);

  // The cache gets the raw input, not the parsed record, in a copy from its own allocator. That
  // copy is deleted here only when Store fails; once stored it is left to the cache.
  CMwResourceCache cache;
  void* copy = CMwResourceCache::NewData(static_cast<int32_t>(size));
  std::memcpy(copy, data, size);
  if (cache.Store(MW_RESOURCE_KEY_SIMPLE, copy, static_cast<int32_t>(size)) != 0) {
    CMwResourceCache::DeleteData(copy);
    return 0;
  }
  RunPage(&cache, ink);
  return 0;
}
