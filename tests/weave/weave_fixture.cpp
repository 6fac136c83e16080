/*
 * Stands in for the surroundings of the weave code: where its bytes go, where its resources and
 * parameters come from, and when its allocations fail. Services and ResourceServer each fill a
 * table with the defaults and then replace some entries, one reading resources from a file and the
 * other from memory. The tables point back into the objects that own them, so such an object has
 * to stay in place while its table is in use. FakeStore answers parameter queries with pointers
 * into its own values, which lets a test read back what was written through them.
 */
#include "tests/weave/weave_fixture.h"

#include <algorithm>
#include <stdexcept>

namespace weave_test {

// The limit is tested against the calls kept so far, so a refused call leaves no trace and Clear()
// starts the count again. With accept 2 the third call returns 0.
int32_t Recorder::Out(void* self, const unsigned char* bytes, int32_t length) {
  auto* r = static_cast<Recorder*>(self);
  if (static_cast<int32_t>(r->calls.size()) >= r->accept) return 0;
  r->calls.emplace_back(bytes, bytes + length);
  r->stream.insert(r->stream.end(), bytes, bytes + length);
  return 1;
}

Services::Services(Recorder* recorder, const std::string& resource_path) {
  out_ = MW_RASTER_OUT{0, recorder, &Recorder::Out};
  if (!resource_path.empty()) cache_.SetPath(resource_path.c_str());
  // Filled first, so that the defaults can't overwrite the fields set below.
  MwFillServices(&table_);
  table_.raster_out_record = &out_;
  table_.resource_cache = &cache_;
  table_.simple_resource_cache = &cache_;
}

ResourceServer::ResourceServer() {
  MwFillServices(&table_);
  table_.get_resource = &ResourceServer::Get;
  table_.release_resource = &ResourceServer::Release;
  // Get and Release receive this pointer as their cache argument.
  table_.resource_cache = this;
}

// Frees the blocks never given back; pointers to them end with the server.
ResourceServer::~ResourceServer() {
  for (const auto& lent : lent_) delete[] static_cast<uint8_t*>(lent.first);
}

ResourceServer& ResourceServer::Put(int32_t key, const std::vector<uint8_t>& bytes) {
  resources_[key] = bytes;
  return *this;
}

ResourceServer& ResourceServer::Clear() {
  resources_.clear();
  return *this;
}

// Hands out a copy, so a later Put or Clear doesn't touch blocks already lent. A missing key and
// an empty value both give null and leave *size as it was.
void* ResourceServer::Get(void* cache, int32_t key, int32_t* size) {
  auto* self = static_cast<ResourceServer*>(cache);
  const auto found = self->resources_.find(key);
  if (found == self->resources_.end() || found->second.empty()) return nullptr;
  auto* copy = new uint8_t[found->second.size()];
  std::copy(found->second.begin(), found->second.end(), copy);
  self->lent_[copy] = key;
  if (size) *size = static_cast<int32_t>(found->second.size());
  return copy;
}

void ResourceServer::Release(void* cache, void* data) {
  auto* self = static_cast<ResourceServer*>(cache);
  // Only a block still on loan is freed; an unknown pointer or a second release does nothing.
  if (self->lent_.erase(data) != 0) delete[] static_cast<uint8_t*>(data);
}

namespace {
int32_t g_fail_from = 0;
int32_t g_allocations = 0;
}  // namespace

// Restarts the count, so n is relative to this call. The setting is global and lasts until the
// next call; 0 ends the failures.
void FailAllocationFrom(int32_t n) {
  g_fail_from = n;
  g_allocations = 0;
}

void* CountedAlloc(int32_t size) {
  ++g_allocations;
  // With n = 3, calls 1 and 2 succeed and the third and all later ones return null.
  if (g_fail_from > 0 && g_allocations >= g_fail_from) return nullptr;
  return MwSvcAlloc(size);
}

FakeStore& FakeStore::Ints(int32_t id, const std::vector<int32_t>& values) {
  Value& v = values_[id];
  v.element_size = 4;
  v.ints = values;
  v.bytes.clear();
  return *this;
}

FakeStore& FakeStore::Text(int32_t id, const std::string& text) {
  Value& v = values_[id];
  v.element_size = 1;
  v.bytes.assign(text.begin(), text.end());
  // The closing zero counts as an element: "abc" is reported as 4.
  v.bytes.push_back(0);
  return *this;
}

FakeStore& FakeStore::Raw(int32_t id, int32_t element_size, const std::vector<uint8_t>& bytes) {
  Value& v = values_[id];
  v.element_size = element_size;
  v.bytes = bytes;
  return *this;
}

FakeStore& FakeStore::Remove(int32_t id) {
  values_.erase(id);
  return *this;
}

// Shows values written through a pointer from Get, since that points at this same vector. Throws
// for an unknown id; a value set only as text gives an empty vector.
const std::vector<int32_t>& FakeStore::IntsOf(int32_t id) const {
  const auto found = values_.find(id);
  if (found == values_.end()) throw std::out_of_range("no parameter " + std::to_string(id));
  return found->second.ints;
}

// Returns the number of elements, not bytes. The outputs are cleared first, so an unknown id
// yields 0 with a null value.
int32_t FakeStore::Get(void* store, int32_t id, void** value, int32_t* element_size, int32_t* type) {
  *value = nullptr;
  *element_size = 0;
  *type = 0;
  auto& values = static_cast<FakeStore*>(store)->values_;
  const auto found = values.find(id);
  if (found == values.end()) return 0;
  Value& v = found->second;
  *element_size = v.element_size;
  *type = v.element_size == 4 ? -1 : -3;
  if (!v.ints.empty()) {
    *value = v.ints.data();
    return static_cast<int32_t>(v.ints.size());
  }
  if (v.bytes.empty()) return 0;
  *value = v.bytes.data();
  // Needs a nonzero element size; bytes short of a whole element are not counted, so 7 bytes of
  // size 2 give 3.
  return static_cast<int32_t>(v.bytes.size()) / v.element_size;
}

FakeStore S4LikeStore(int32_t bits, const std::string& resource_path) {
  FakeStore s;
  s.Ints(770, {720}).Ints(771, {720}).Ints(1568, {bits});
  s.Ints(512, {720}).Ints(513, {720}).Ints(515, {0}).Ints(528, {0});
  s.Ints(791, {1}).Ints(774, {0}).Ints(777, {0}).Ints(814, {0}).Ints(2305, {0});
  s.Ints(2318, {2880});
  for (int32_t id : {2319, 2320}) s.Ints(id, {0});
  // These hold two elements where the ids above hold one; the length set here is all the room a
  // writer has.
  for (int32_t id : {2324, 2325, 2327, 2329, 2330, 2331, 2332, 2333, 2334, 2335, 2336, 2339}) s.Ints(id, {0, 0});
  if (!resource_path.empty()) s.Text(266, resource_path);
  return s;
}

mwr::BandRecord Record(int32_t band_height, int8_t min_run, const std::vector<uint8_t>& input_codes) {
  mwr::BandRecord r;
  r.band_height = band_height;
  r.min_run = min_run;
  r.input_codes = input_codes;
  // Input codes 5 and 6 give 0x25 and 0x26; from 0xE0 on the sum wraps, 0xE0 giving 0.
  for (uint8_t c : input_codes) r.output_codes.push_back(static_cast<uint8_t>(c + 0x20));
  return r;
}

std::string SaveRecord(const std::string& path, const mwr::BandRecord& record) {
  return mwr::FileBuilder().Value(768, mwr::BandRecordBytes(record)).Save(path);
}

}  // namespace weave_test
