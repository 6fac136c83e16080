/*
 * Serves colour tables by resource id, adjusting the listed ones once and keeping the result for
 * later requests. GetResource takes the process-wide lock, attaches the layer to the record in the
 * parameter store, and looks for a kept table before it loads the raw one. If NeedsEdit agrees,
 * BuildSettings copies the layer's ink values into the record and Adjust runs the table through a
 * CLutAdjuster. The setters must therefore have supplied the ink values before the first table
 * that needs them is requested. The Changed methods compare new parameters with what the layer
 * holds, and the last attached layer to go frees the shared tables.
 */
#include "tone/front/lut_resource_edit.h"

#include <cstring>
#include <new>

#include "common/byte_reader.h"
#include "platform/lock.h"
#include "tone/ctab/lut_adjuster.h"
#include "tone/front/ht_param_ids.h"
#include "tone/front/resource_file.h"
#include "tone/ink/ink_limiter.h"

namespace {

// The record lives in the store and every edit layer of the process reads
// and writes it in place; instances set up side by side take turns here.
struct RecordSection {
  // The section needs explicit Init and Delete calls; the constructor and destructor tie them to
  // the life of the static object in RecordLock.
  platform::CriticalSection lock;
  RecordSection() { lock.Init(); }
  ~RecordSection() { lock.Delete(); }
};

// A function-local static is built once, on the first call, even when several threads arrive
// together. So the lock is ready before anyone can enter it, whatever the order of static
// initialisation.
platform::CriticalSection& RecordLock() {
  static RecordSection section;
  return section.lock;
}

constexpr uint8_t kKecc[4] = {'K', 'E', 'C', 'C'};
// The first seven bytes of both signatures of the packed form.
constexpr uint8_t kPackedPrefix[7] = {0x7A, 0xCF, 0x86, 0x5C, 0x7D, 0x90, 0x3C};
// Byte offsets of the two signed little-endian words that CalibrationPayload reads. Both lie
// inside the 768 bytes it has already asked for.
constexpr int32_t kKeccHeaderLengthAt = 4;
constexpr int32_t kKeccLengthAt = 284;

// Gives 0 for a missing, unreadable or empty value, so callers cannot tell these from a stored
// zero.
uint8_t FirstByte(const CHtParam& param, int32_t id) {
  const uint8_t* bytes = nullptr;
  int32_t length = 0;
  return HtReadBytes(param, id, &bytes, &length) == KOLO_OK && length > 0 ? bytes[0] : 0;
}

// Tells an absent parameter from one that holds the default value, which HtFirstInt alone cannot
// do.
bool HasValue(const CHtParam& param, int32_t id) {
  void* value = nullptr;
  int32_t count = 0;
  return param.GetValue(id, &value, &count) == KOLO_OK && value != nullptr && count > 0;
}

int32_t ElementCount(const CHtParam& param, int32_t id) {
  void* value = nullptr;
  int32_t count = 0;
  return param.GetValue(id, &value, &count) == KOLO_OK && value != nullptr && count > 0 ? count : 0;
}

// The first 768 bytes of the calibration data, zeros when it has fewer.
void CalibSnapshot(const CHtParam& param, uint8_t* out) {
  // Short data is not copied in part: 500 bytes give a snapshot of zeros, just like no data at
  // all. Data of exactly 768 bytes is copied, though CalibrationPayload finds no payload in it.
  std::memset(out, 0, CLutResourceEdit::kCalibSnapshotSize);
  const uint8_t* bytes = nullptr;
  int32_t length = 0;
  if (HtReadBytes(param, ht_param::kCalibResource, &bytes, &length) == KOLO_OK && bytes != nullptr &&
      length >= CLutResourceEdit::kCalibSnapshotSize) {
    std::memcpy(out, bytes, CLutResourceEdit::kCalibSnapshotSize);
  }
}

// A new array of n words, from src (n words) or from bytes (n of them).
int32_t* NewWords(int32_t n, const int32_t* src, const uint8_t* bytes) {
  // Bytes are widened one by one, so the codes {3, 10} become the words 3 and 10. The caller must
  // pass n above 0 and one of the two sources; it owns the returned array.
  int32_t* out = new (std::nothrow) int32_t[static_cast<size_t>(n)];
  if (out == nullptr) return nullptr;
  for (int32_t i = 0; i < n; ++i) out[i] = src != nullptr ? src[i] : bytes[i];
  return out;
}

// Nulling the pointers makes a second call harmless. channel_values is left alone, because this
// layer never allocates it.
void FreeSettingsArrays(HT_LUT_ADJUST_SETTINGS& s) {
  delete[] s.channel_codes;
  delete[] s.multi_duty;
  delete[] s.dg0;
  delete[] s.dg255;
  s.channel_codes = s.multi_duty = s.dg0 = s.dg255 = nullptr;
}

}  // namespace

// The payload is a pointer into data, not a copy, so it lasts only as long as data does. Example
// with size 2000, h = 292 and w = 1800: the payload starts at byte 300 and is 1800 - 292 - 8 =
// 1500 bytes long.
bool CalibrationPayload(const uint8_t* data, int32_t size, const uint8_t** payload, int32_t* length) {
  *payload = nullptr;
  *length = 0;
  if (data == nullptr || size <= CLutResourceEdit::kCalibSnapshotSize) return false;
  if (std::memcmp(data, kPackedPrefix, sizeof kPackedPrefix) == 0) {
    *payload = data;
    *length = size;
    return true;
  }
  if (std::memcmp(data, kKecc, sizeof kKecc) != 0) return false;
  // Both numbers come from the data: the payload must lie inside it.
  const ByteReader in(data, static_cast<uint64_t>(size));
  const int64_t h = in.SLe32At(kKeccHeaderLengthAt);
  const int64_t w = in.SLe32At(kKeccLengthAt);
  // The sums are done in 64 bits, so a huge h cannot wrap past the test. Because 8 + h must stay
  // below w, an accepted payload has at least one byte.
  if (h < 0 || 8 + h >= w || w > size) return false;
  *payload = data + 8 + h;
  *length = static_cast<int32_t>(w - h - 8);
  return true;
}

CLutResourceEdit::CLutResourceEdit(CResourceBase* resource, const CHtParam& param)
    : param_(param.StoreOnly()), resource_(resource) {
  // The switch and the calibration snapshot are recorded here so that Flag820Changed and
  // CalibChanged can later compare a new parameter set with them. 1024 is the duty DutyChanged
  // expects of an ink when no duty list is given.
  flag820_ = HtFirstInt(param_, ht_param::kTotalInkSwitch, 0);
  CalibSnapshot(param_, calib_snapshot_);
  for (int32_t& d : duty_) d = 1024;
}

CLutResourceEdit::~CLutResourceEdit() {
  for (HT_CACHE_ENTRY& e : own_tables_) delete[] e.table;
  own_tables_.clear();
  // Only a layer that got through EnsureCache is counted in the record; any other must not lower
  // the count.
  if (!attached_) return;
  platform::SectionGuard guard(&RecordLock());
  HT_RESOURCE_CACHE* record = StoredRecord();
  if (record == nullptr) return;
  if (record->edit_layers > 0) --record->edit_layers;
  // Other layers still serve the kept tables.
  if (record->edit_layers > 0) return;
  // The contents go first, since the record holding the table pointers lives in the store value
  // that is emptied next. A later layer then finds no record and makes a new one.
  FreeRecordContents(*record);
  param_.SetValue(ht_param::kResourceCacheRecord, nullptr, 0);
}

void CLutResourceEdit::FreeRecordContents(HT_RESOURCE_CACHE& record) {
  // The count is forced into 0 to kHtCacheEntryMax so that the loop stays inside entries whatever
  // the record holds. The payload is only borrowed from the store, so it is nulled and not freed.
  const int32_t k = record.cached_num < 0 ? 0 : record.cached_num > kHtCacheEntryMax ? kHtCacheEntryMax
                                                                                     : record.cached_num;
  for (int32_t i = 0; i < k; ++i) {
    delete[] record.entries[i].table;
    record.entries[i].table = nullptr;
    record.entries[i].size = 0;
  }
  FreeSettingsArrays(record.settings);
  record.payload = nullptr;
  record.payload_length = 0;
  record.cached_num = 0;
}

// Callers hold RecordLock. The stored value is accepted only if its byte size and alignment fit
// the record, since it is then used in place; an element size of 0 counts as 1.
HT_RESOURCE_CACHE* CLutResourceEdit::StoredRecord() const {
  void* value = nullptr;
  int32_t count = 0;
  int32_t element = 0;
  if (param_.GetValue(ht_param::kResourceCacheRecord, &value, &count, &element) != KOLO_OK || value == nullptr) {
    return nullptr;
  }
  const int64_t bytes = static_cast<int64_t>(count) * (element > 0 ? element : 1);
  if (bytes != kHtResourceCacheSize || reinterpret_cast<uintptr_t>(value) % alignof(HT_RESOURCE_CACHE) != 0) {
    return nullptr;
  }
  return static_cast<HT_RESOURCE_CACHE*>(value);
}

HT_RESOURCE_CACHE* CLutResourceEdit::EnsureCache() {
  HT_RESOURCE_CACHE* record = StoredRecord();
  if (record == nullptr) {
    // This local ends with the block, so the pointer used afterwards is read back from the store.
    // The switch and the limit are taken only when the record is made, and Adjust picks its passes
    // from these stored values.
    HT_RESOURCE_CACHE fresh;
    std::memset(&fresh, 0, sizeof fresh);
    fresh.total_ink_switch = HtFirstInt(param_, ht_param::kTotalInkSwitch, 0);
    fresh.ink_limit = HtFirstInt(param_, ht_param::kTotalInkLimit, -1);
    fresh.first_1613 = HtFirstInt(param_, ht_param::kCacheWord8, 0);
    param_.SetValue(ht_param::kResourceCacheRecord, &fresh, kHtResourceCacheSize);
    record = StoredRecord();
    if (record == nullptr) return nullptr;
  }
  // A layer counts itself once, at its first request, however many tables it asks for.
  if (!attached_) {
    ++record->edit_layers;
    attached_ = true;
  }
  // The payload points into the store's value of 1612, which moves when the
  // host sets it again: it is taken afresh at every request.
  const uint8_t* data = nullptr;
  int32_t size = 0;
  HtReadBytes(param_, ht_param::kCalibResource, &data, &size);
  const uint8_t* payload = nullptr;
  int32_t length = 0;
  CalibrationPayload(data, size, &payload, &length);
  // Without usable calibration data the pair is null and 0. That clears an earlier payload and
  // makes Adjust skip the profile pass.
  record->payload = payload;
  record->payload_length = length;
  return record;
}

// Two things must hold: one of the edit lists names the id, and at least one adjustment is asked
// for. A listed table with no adjustment pending is served raw.
bool CLutResourceEdit::NeedsEdit(int32_t id) const {
  bool listed = false;
  for (int32_t list : ht_param::kEditIds) {
    const int32_t* ids = nullptr;
    int32_t count = 0;
    HtReadInts(param_, list, &ids, &count);
    for (int32_t i = 0; i < count && !listed; ++i) listed = ids[i] == id;
  }
  if (!listed) return false;
  if (HasValue(param_, ht_param::kCalibResource) && HtFirstInt(param_, ht_param::kCalibMatch, 0) != 0) return true;
  if (FirstByte(param_, ht_param::kTotalInkSwitch) != 0 && ElementCount(param_, ht_param::kOutputColorOrder) > 0) {
    return true;
  }
  // A missing limit reads as -1, so neither an absent limit nor 0 asks for an edit by itself.
  return HtFirstInt(param_, ht_param::kTotalInkLimit, -1) > 0;
}

KOLO_RESULT CLutResourceEdit::BuildSettings(HT_RESOURCE_CACHE& record) const {
  HT_LUT_ADJUST_SETTINGS& s = record.settings;
  const int32_t limit = HtFirstInt(param_, ht_param::kTotalInkLimit, -1);
  if (limit != -1 || FirstByte(param_, ht_param::kTotalInkSwitch) != 0) {
    // The count comes from whichever of SetDoubleGamma, SetColorOrder and SetMultiDuty stored it
    // last. It is still 0 if none did, and the edit then fails instead of using empty arrays.
    const int32_t n = ink_count_;
    if (n <= 0) return KOLO_ERR_INTERNAL;
    // The record's settings are rebuilt for each edit, so the arrays of the previous one are freed
    // before their pointers are overwritten.
    FreeSettingsArrays(s);
    s.channel_codes = NewWords(n, nullptr, color_order_);
    s.multi_duty = NewWords(n, duty_, nullptr);
    s.dg0 = NewWords(n, dg0_, nullptr);
    s.dg255 = NewWords(n, dg255_, nullptr);
    // One failed allocation drops all four arrays and zeroes the counts, so the record never keeps
    // a half-filled set.
    if (!s.channel_codes || !s.multi_duty || !s.dg0 || !s.dg255) {
      FreeSettingsArrays(s);
      s.ink_num = s.duty_num = 0;
      return KOLO_ERR_MEMORY;
    }
    s.ink_num = s.duty_num = n;
    s.reserved0 = s.reserved1 = 0;
  }
  const int32_t* values = nullptr;
  int32_t count = 0;
  if (HtReadInts(param_, ht_param::kEditIds[0], &values, &count) == KOLO_OK && count > 0) s.first_1616 = values[0];
  if (HtReadInts(param_, ht_param::kCacheWord52, &values, &count) == KOLO_OK && count > 0) s.first_1619 = values[0];
  return KOLO_OK;
}

// On success the caller owns entry->table. On failure the table is left null, provided it came in
// null.
KOLO_RESULT CLutResourceEdit::Adjust(const uint8_t* data, int32_t size, const HT_RESOURCE_CACHE& record,
                                     HT_CACHE_ENTRY* entry) const {
  if (data == nullptr || size <= 0) return KOLO_ERR_PARAM;
  const int32_t s = record.total_ink_switch;
  const int32_t l = record.ink_limit;
  const HT_LUT_ADJUST_SETTINGS& set = record.settings;
  // The copy is needed because GetResource releases the raw resource right after this call, while
  // the entry goes on being served.
  const auto keep = [&](const uint8_t* bytes, int32_t length) -> KOLO_RESULT {
    uint8_t* copy = new (std::nothrow) uint8_t[static_cast<size_t>(length)];
    if (copy == nullptr) return KOLO_ERR_MEMORY;
    std::memcpy(copy, bytes, static_cast<size_t>(length));
    entry->table = copy;
    entry->size = length;
    return KOLO_OK;
  };
  // No profile, no switch and no limit means there is nothing to run, so a plain copy is kept
  // without making an adjuster.
  if (record.payload == nullptr && s == 0 && l == -1) return keep(data, size);
  if (s != 0 || l != -1) {
    if (set.ink_num <= 0 || set.duty_num <= 0 || !set.channel_codes || !set.multi_duty || !set.dg0 || !set.dg255 ||
        (s != 0 && set.channel_values == nullptr)) {
      return KOLO_ERR_PARAM;
    }
  }
  // Pointer and length must agree: both set or both empty.
  if ((record.payload_length == 0) != (record.payload == nullptr)) return KOLO_ERR_PARAM;

  std::unique_ptr<CLutAdjuster> adjuster(new (std::nothrow) CLutAdjuster);
  if (!adjuster) return KOLO_ERR_MEMORY;
  KOLO_RESULT r = adjuster->SetTable(data, size);
  if (r == KOLO_OK && (s != 0 || l != -1)) {
    const int32_t* ink_set = nullptr;
    int32_t ink_set_count = 0;
    const uint8_t* order = nullptr;
    int32_t order_count = 0;
    HtReadInts(param_, ht_param::kOutInkSetAll, &ink_set, &ink_set_count);
    HtReadBytes(param_, ht_param::kOutputColorOrder, &order, &order_count);
    // One count serves both lists, so the channel table is passed only when their lengths match;
    // otherwise the adjustment goes on without it.
    if (ink_set_count > 0 && ink_set_count == order_count) r = adjuster->SetChannelTable(ink_set_count, ink_set, order);
    const int32_t n = set.ink_num;
    // Sizes are in bytes: with 6 inks each word array is 4 * 6 = 24 bytes, and channel_values is 8
    // * 6 = 48.
    if (r == KOLO_OK) r = adjuster->SetValue(CLutAdjuster::kIdChannelCount, 4, &n);
    if (r == KOLO_OK) r = adjuster->SetValue(CLutAdjuster::kIdChannelCodes, 4 * n, set.channel_codes);
    if (r == KOLO_OK) r = adjuster->SetValue(CLutAdjuster::kIdMultiDuty, 4 * set.duty_num, set.multi_duty);
    if (r == KOLO_OK) r = adjuster->SetValue(CLutAdjuster::kIdDg0, 4 * n, set.dg0);
    if (r == KOLO_OK) r = adjuster->SetValue(CLutAdjuster::kIdDg255, 4 * n, set.dg255);
    if (r == KOLO_OK && s != 0) {
      r = adjuster->SetValue(CLutAdjuster::kIdTotalInk, 4, &record.total_ink_switch);
      if (r == KOLO_OK) r = adjuster->SetValue(CLutAdjuster::kIdValues200, 8 * n, set.channel_values);
      if (r == KOLO_OK) r = adjuster->SetValue(CLutAdjuster::kIdValues224, 8 * n, set.channel_values);
    }
    if (r == KOLO_OK && l != -1) r = adjuster->SetValue(CLutAdjuster::kIdInkLimiter, 4, limiter_);
  }
  if (r == KOLO_OK && record.payload != nullptr) {
    r = adjuster->SetValue(CLutAdjuster::kIdProfile, record.payload_length, record.payload);
  }
  int32_t length = 0;
  // The first call, with a null buffer, asks for the length alone; the second fills a buffer of
  // that size.
  if (r == KOLO_OK) r = adjuster->GetResult(0, &length, nullptr);
  if (r == KOLO_OK && length == 0) {
    // No pass produced a table (no limiter came): the table as it is.
    r = keep(data, size);
  } else if (r == KOLO_OK) {
    std::unique_ptr<uint8_t[]> table(new (std::nothrow) uint8_t[static_cast<size_t>(length)]);
    if (!table) r = KOLO_ERR_MEMORY;
    if (r == KOLO_OK) r = adjuster->GetResult(0, &length, table.get());
    if (r == KOLO_OK) {
      entry->table = table.release();
      entry->size = length;
    }
  }
  // Release runs whatever happened before, since earlier errors only skip steps and do not return.
  // The first error is kept. If Release alone fails, the finished table is freed so that no entry
  // comes with an error status.
  const KOLO_RESULT released = adjuster->Release();
  if (r == KOLO_OK && released != KOLO_OK) {
    delete[] entry->table;
    entry->table = nullptr;
    entry->size = 0;
    r = released;
  }
  return r;
}

void* CLutResourceEdit::GetResource(int32_t key, int32_t id, int32_t* size) {
  if (size == nullptr) return nullptr;
  // Only the engine's resources are colour tables; other values pass.
  if (key != CResourceBase::kResourceKey) return resource_->Get(key, id, size);
  // The lock is held through lookup, adjustment and storing, so when two threads ask for the same
  // id the second finds the first one's table. Kept tables stay owned by the record or the layer,
  // and the caller must not free them.
  platform::SectionGuard guard(&RecordLock());
  HT_RESOURCE_CACHE* record = EnsureCache();
  if (record == nullptr) return nullptr;
  const int32_t k = record->cached_num;
  if (k < 0 || k > kHtCacheEntryMax) return nullptr;
  for (int32_t i = 0; i < k; ++i) {
    if (record->entries[i].id == id) {
      *size = record->entries[i].size;
      return record->entries[i].table;
    }
  }
  for (const HT_CACHE_ENTRY& e : own_tables_) {
    if (e.id == id) {
      *size = e.size;
      return e.table;
    }
  }

  int32_t raw_size = 0;
  void* raw = resource_->Get(key, id, &raw_size);
  if (raw == nullptr || raw_size <= 0) {
    resource_->Release(raw);
    return nullptr;
  }
  // The raw resource is handed on unreleased and is not kept here. IsCached returns false for it,
  // which tells it apart from a kept table.
  if (!NeedsEdit(id)) {
    *size = raw_size;
    return raw;
  }
  HT_CACHE_ENTRY entry{id, 0, nullptr};
  KOLO_RESULT r = BuildSettings(*record);
  if (r == KOLO_OK) r = Adjust(static_cast<const uint8_t*>(raw), raw_size, *record, &entry);
  resource_->Release(raw);
  // With all 16 slots taken, the next table goes into this layer's own list. push_back can throw,
  // and the table would then have no owner, so it is freed in the handler.
  if (r == KOLO_OK && k == kHtCacheEntryMax) {
    try {
      own_tables_.push_back(entry);
    } catch (const std::bad_alloc&) {
      delete[] entry.table;
      r = KOLO_ERR_MEMORY;
    }
  } else if (r == KOLO_OK) {
    // The count is also the index of the first free slot: with 3 tables kept, the new one goes to
    // entries[3] and the count becomes 4.
    record->entries[k] = entry;
    record->cached_num = k + 1;
  }
  // Nothing was stored, so a later request for this id tries the adjustment again. *size is left
  // unwritten.
  if (r != KOLO_OK) {
    last_error_ = r;
    return nullptr;
  }
  *size = entry.size;
  return entry.table;
}

// Tables are matched by their start address, so a pointer into the middle of one is not found.
bool CLutResourceEdit::IsCached(const void* data) const {
  if (data == nullptr) return false;
  for (const HT_CACHE_ENTRY& e : own_tables_) {
    if (e.table == data) return true;
  }
  platform::SectionGuard guard(&RecordLock());
  const HT_RESOURCE_CACHE* record = StoredRecord();
  if (record == nullptr) return false;
  for (int32_t i = 0; i < record->cached_num && i < kHtCacheEntryMax; ++i) {
    if (record->entries[i].table == data) return true;
  }
  return false;
}

// A given duty list is compared with the stored one over at most 12 inks. Without a list, each ink
// of the printer ink set is expected to be 1024: stored duties {1024, 900} with two inks differ at
// the second, giving 1.
int32_t CLutResourceEdit::DutyChanged(const CHtParam& param) const {
  const int32_t* values = nullptr;
  int32_t count = 0;
  HtReadInts(param, ht_param::kMultiDuty, &values, &count);
  if (count > 0) {
    for (int32_t i = 0; i < count && i < kInkMax; ++i) {
      if (values[i] != duty_[i]) return 1;
    }
    return 0;
  }
  const int32_t m = ElementCount(param, ht_param::kPrtInkSetAll);
  for (int32_t i = 0; i < m && i < kInkMax; ++i) {
    if (duty_[i] != 1024) return 1;
  }
  return 0;
}

// Only the first 768 bytes decide, and data shorter than that compares as zeros.
int32_t CLutResourceEdit::CalibChanged(const CHtParam& param) {
  uint8_t now[kCalibSnapshotSize];
  CalibSnapshot(param, now);
  return std::memcmp(now, calib_snapshot_, sizeof now) != 0 ? 1 : 0;
}

// The limit in force is the limiter's, or -1 without one. A limiter at 300 against a parameter of
// 280 gives 1; equal limits leave the answer to the duties. With the parameter absent, the duties
// are not looked at.
int32_t CLutResourceEdit::LimitChanged(const CHtParam& param) {
  const int32_t current = limiter_ != nullptr ? limiter_->GetLimit() : -1;
  if (!HasValue(param, ht_param::kTotalInkLimit)) return current != -1 ? 1 : 0;
  if (current != HtFirstInt(param, ht_param::kTotalInkLimit, -1)) return 1;
  return DutyChanged(param);
}

// Works like LimitChanged, but against the switch value read in the constructor.
int32_t CLutResourceEdit::Flag820Changed(const CHtParam& param) {
  if (!HasValue(param, ht_param::kTotalInkSwitch)) return flag820_ != 0 ? 1 : 0;
  if (flag820_ != HtFirstInt(param, ht_param::kTotalInkSwitch, 0)) return 1;
  return DutyChanged(param);
}

// A negative count or a null array changes nothing. A count of 14 is cut to 12, the size of the
// member arrays.
void CLutResourceEdit::SetDoubleGamma(int32_t count, const int32_t dg0[], const int32_t dg255[]) {
  if (count < 0 || dg0 == nullptr || dg255 == nullptr) return;
  const int32_t n = count < kInkMax ? count : kInkMax;
  std::memcpy(dg0_, dg0, sizeof(int32_t) * static_cast<size_t>(n));
  std::memcpy(dg255_, dg255, sizeof(int32_t) * static_cast<size_t>(n));
  ink_count_ = n;
}

void CLutResourceEdit::SetColorOrder(int32_t count, const uint8_t codes[]) {
  if (count < 0 || codes == nullptr) return;
  const int32_t n = count < kInkMax ? count : kInkMax;
  std::memcpy(color_order_, codes, static_cast<size_t>(n));
  ink_count_ = n;
}

void CLutResourceEdit::SetMultiDuty(int32_t count, const int32_t values[]) {
  // Resetting first means inks beyond the new list fall back to 1024. A call without values resets
  // all duties but leaves ink_count_ as it was.
  for (int32_t& d : duty_) d = 1024;
  if (count <= 0 || values == nullptr) return;
  const int32_t n = count < kInkMax ? count : kInkMax;
  std::memcpy(duty_, values, sizeof(int32_t) * static_cast<size_t>(n));
  ink_count_ = n;
}

// The limiter is borrowed and never freed here; it must outlive the calls to GetResource and
// LimitChanged that use it.
void CLutResourceEdit::SetInkLimiter(const CInkLimiter* limiter) { limiter_ = limiter; }

// The result is null when memory runs out, so it has to be tested before use.
std::unique_ptr<CResourceEdit> MakeLutResourceEdit(CResourceBase* resource, const CHtParam& param) {
  return std::unique_ptr<CResourceEdit>(new (std::nothrow) CLutResourceEdit(resource, param));
}
