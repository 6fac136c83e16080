#include "weave/simple_res.h"

#include "weave/mw_resource_cache.h"
#include "weave/mw_status.h"

namespace {

using namespace mw_status;

constexpr int32_t kHeaderSize = 12;

int32_t ReadLe32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

int32_t SimpleResParse(const MW_SERVICES* services, const uint8_t* data, int32_t size, SIMPLE_RES* record) {
  if (!data || size < 2 || data[0] != 1 || data[1] != 0) return kSimpleResBadRecord;
  if (size < kHeaderSize) return kSimpleResBadRecord;
  record->version = data[0];
  record->second = data[1];
  record->byte2 = data[2];
  record->byte3 = data[3];
  record->byte4 = data[4];
  record->band_height = ReadLe32(data + 5);
  record->min_run = static_cast<int8_t>(data[9]);
  record->code_count = static_cast<int16_t>(data[10] | data[11] << 8);
  // The engine divides by the band height and counts a band's lines in a
  // raster header.
  if (record->band_height < 1 || record->band_height > kSimpleResMaxBandHeight) return kSimpleResBandHeight;
  const int32_t count = record->code_count;
  if (count <= 0) return kSimpleResNoMemory;
  if (kHeaderSize + 2 * count > size) return kSimpleResBadRecord;
  record->input_codes = static_cast<uint8_t*>(services->alloc(count));
  record->output_codes = static_cast<uint8_t*>(services->alloc(count));
  if (!record->input_codes || !record->output_codes) {
    SimpleResFreeRecord(services, record);
    return kSimpleResNoMemory;
  }
  services->mem_copy(record->input_codes, data + kHeaderSize, count);
  services->mem_copy(record->output_codes, data + kHeaderSize + count, count);
  return 0;
}

void SimpleResFreeRecord(const MW_SERVICES* services, SIMPLE_RES* record) {
  services->free(record->input_codes);
  services->free(record->output_codes);
  record->input_codes = nullptr;
  record->output_codes = nullptr;
}

int32_t SimpleResOpen(SIMPLE_RES_HOLDER** out, const MW_SERVICES* services) {
  auto* holder = static_cast<SIMPLE_RES_HOLDER*>(services->alloc(sizeof(SIMPLE_RES_HOLDER)));
  if (!holder) return kSimpleResNoMemory;
  services->mem_set(holder, 0, sizeof(*holder));
  holder->services = services;

  int32_t size = 0;
  auto* data = static_cast<uint8_t*>(
      services->get_resource(services->simple_resource_cache, MW_RESOURCE_KEY_SIMPLE, &size));
  if (!data) {
    SimpleResClose(holder, services);
    return kSimpleResMissing;
  }
  int32_t status = 0;
  holder->record = static_cast<SIMPLE_RES*>(services->alloc(sizeof(SIMPLE_RES)));
  if (!holder->record) {
    status = kSimpleResNoMemory;
  } else {
    services->mem_set(holder->record, 0, sizeof(SIMPLE_RES));
    status = SimpleResParse(services, data, size, holder->record);
  }
  services->release_resource(services->simple_resource_cache, data);
  if (status != 0) {
    SimpleResClose(holder, services);
    return status;
  }
  *out = holder;
  return 0;
}

void SimpleResClose(SIMPLE_RES_HOLDER* holder, const MW_SERVICES* services) {
  if (!holder) return;
  if (holder->record) {
    SimpleResFreeRecord(services, holder->record);
    services->free(holder->record);
  }
  services->free(holder);
}

int32_t SimpleResBandHeight(const SIMPLE_RES_HOLDER* holder) { return holder->record->band_height; }

int8_t SimpleResMinimumRun(const SIMPLE_RES_HOLDER* holder) { return holder->record->min_run; }

SIMPLE_RES_CODES SimpleResCodeTable(const SIMPLE_RES_HOLDER* holder) {
  const SIMPLE_RES* r = holder->record;
  return SIMPLE_RES_CODES{r->code_count, r->input_codes, r->output_codes};
}

int32_t SimpleResCheckCode(const SIMPLE_RES_HOLDER* holder, uint8_t code) {
  const SIMPLE_RES* r = holder->record;
  for (int32_t i = 0; i < r->code_count; ++i)
    if (r->input_codes[i] == code) return 0;
  return kSimpleResUnknownCode;
}
