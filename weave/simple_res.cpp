/*
 * Loads the band record into heap memory and answers lookups from it. SimpleResOpen fetches the
 * raw bytes, has SimpleResParse copy them into a record, and gives the bytes back before it
 * returns. The lookups read through the holder without null checks, so they need a successful open
 * first, and SimpleResClose ends their use.
 */
#include "weave/simple_res.h"

#include "common/byte_reader.h"
#include "weave/mw_resource_cache.h"
#include "weave/mw_status.h"

namespace {

using namespace mw_status;

// Five single bytes, a 4-byte height, a 1-byte run and a 2-byte count: 5 + 4 + 1 + 2 = 12.
constexpr int32_t kHeaderSize = 12;

}  // namespace

int32_t SimpleResParse(const MW_SERVICES* services, const uint8_t* data, int32_t size, SIMPLE_RES* record) {
  if (!data || size < 2 || data[0] != 1 || data[1] != 0) return kSimpleResBadRecord;
  if (size < kHeaderSize) return kSimpleResBadRecord;
  ByteReader in(data, static_cast<uint64_t>(size));
  record->version = in.U8();
  record->second = in.U8();
  record->byte2 = in.U8();
  record->byte3 = in.U8();
  record->byte4 = in.U8();
  record->band_height = in.SLe32();
  record->min_run = in.S8();
  record->code_count = in.SLe16();
  // The engine divides by the band height and counts a band's lines in a
  // raster header.
  if (record->band_height < 1 || record->band_height > kSimpleResMaxBandHeight) return kSimpleResBandHeight;
  const int32_t count = record->code_count;
  if (count <= 0) return kSimpleResNoMemory;
  // Both code tables must fit after the header: a count of 4 needs 12 + 8 = 20 bytes in all. Bytes
  // beyond that are ignored.
  if (!in.Has(2 * static_cast<uint64_t>(count))) return kSimpleResBadRecord;
  record->input_codes = static_cast<uint8_t*>(services->alloc(count));
  record->output_codes = static_cast<uint8_t*>(services->alloc(count));
  if (!record->input_codes || !record->output_codes) {
    SimpleResFreeRecord(services, record);
    return kSimpleResNoMemory;
  }
  // The reader moves on with each Take, so the input codes must be taken before the output codes.
  services->mem_copy(record->input_codes, in.Take(count), count);
  services->mem_copy(record->output_codes, in.Take(count), count);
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
  // Clearing leaves record null, which lets SimpleResClose handle a holder that fails before its
  // record exists.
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
    // A parse that returns early leaves the table pointers untouched, and SimpleResClose then
    // passes them to free, so they must start as null.
    services->mem_set(holder->record, 0, sizeof(SIMPLE_RES));
    status = SimpleResParse(services, data, size, holder->record);
  }
  // Released on success and failure alike; the record keeps its own copies of the codes.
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

// The returned pointers still belong to the holder and dangle after SimpleResClose.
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
