// What the koloweave tests share: a recording raster-output function, a
// services table over it and a resource file, a stand-in for kolocore's
// parameter store, and the band records the tests build.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/mwif_records.h"
#include "tools/writers/mwr_builder.h"
#include "weave/mw_resource_cache.h"
#include "weave/mw_services.h"

namespace weave_test {

// Receives the printer bytes: the whole stream and each call apart. After
// `accept` calls every further call is refused (result 0).
struct Recorder {
  std::vector<uint8_t> stream;
  std::vector<std::vector<uint8_t>> calls;
  int32_t accept = 1 << 30;

  static int32_t Out(void* self, const unsigned char* bytes, int32_t length);
  void Clear() {
    stream.clear();
    calls.clear();
  }
};

// A services table whose raster output goes to a recorder and whose
// resources come from a microweave resource file.
class Services {
 public:
  explicit Services(Recorder* recorder, const std::string& resource_path = "");
  const MW_SERVICES* Table() const { return &table_; }
  MW_SERVICES* Mutable() { return &table_; }
  CMwResourceCache& Cache() { return cache_; }

 private:
  MW_RASTER_OUT out_;
  CMwResourceCache cache_;
  MW_SERVICES table_;
};

// A services table whose resources come from memory by key, each handed
// out as a block of exactly its size; it counts the blocks not given back.
class ResourceServer {
 public:
  ResourceServer();
  ~ResourceServer();
  ResourceServer(const ResourceServer&) = delete;
  ResourceServer& operator=(const ResourceServer&) = delete;
  ResourceServer& Put(int32_t key, const std::vector<uint8_t>& bytes);
  ResourceServer& Clear();
  const MW_SERVICES* Table() const { return &table_; }
  MW_SERVICES* Mutable() { return &table_; }
  int32_t Outstanding() const { return static_cast<int32_t>(lent_.size()); }

 private:
  static void* Get(void* cache, int32_t key, int32_t* size);
  static void Release(void* cache, void* data);

  std::map<int32_t, std::vector<uint8_t>> resources_;
  std::map<void*, int32_t> lent_;
  MW_SERVICES table_;
};

// Allocation through services that fails from the n-th call on (counting
// from 1); 0 lets every call through.
void FailAllocationFrom(int32_t n);
void* CountedAlloc(int32_t size);

// kolocore's parameter store as koloweave reads it: integer arrays of
// 4-byte elements and texts of 1-byte elements.
class FakeStore {
 public:
  FakeStore& Ints(int32_t id, const std::vector<int32_t>& values);
  FakeStore& Text(int32_t id, const std::string& text);
  // A value of another element size, for the checks of the writes.
  FakeStore& Raw(int32_t id, int32_t element_size, const std::vector<uint8_t>& bytes);
  FakeStore& Remove(int32_t id);
  const std::vector<int32_t>& IntsOf(int32_t id) const;
  bool Has(int32_t id) const { return values_.count(id) != 0; }

  static int32_t Get(void* store, int32_t id, void** value, int32_t* element_size, int32_t* type);

 private:
  struct Value {
    int32_t element_size = 4;
    std::vector<uint8_t> bytes;
    std::vector<int32_t> ints;
  };
  std::map<int32_t, Value> values_;
};

// The settings of a small s4-like page: 720 dpi on both sides, images at
// 720 dpi, the given bits per pixel, no margins, one layer, every
// write-back parameter present.
FakeStore S4LikeStore(int32_t bits, const std::string& resource_path);

// A band record of one or more inks with the given height and minimum run;
// output code of input code c is c + 0x20.
mwr::BandRecord Record(int32_t band_height, int8_t min_run, const std::vector<uint8_t>& input_codes);

// A resource file holding that record under key 768.
std::string SaveRecord(const std::string& path, const mwr::BandRecord& record);

}  // namespace weave_test
