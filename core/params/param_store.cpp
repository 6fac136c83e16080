/*
 * Keeps a table of typed entries, each found by splitting an id into a group (id >> 8) and an
 * index within that group. ReserveGroup has to create the entries before RegisterEntry can
 * describe them, and the type must be registered before SetDefault can size its copy. SetValue
 * passes through CheckWrite and CheckTyped before StoreTyped changes anything, while
 * ResetToDefault goes to StoreTyped without the value checks. Reads hand out either a copy or a
 * pointer into the entry. A scalar's values pointer aims at the entry's own scalar_value, so each
 * step that frees a value asks HasOwnedValue first.
 */
#include "core/params/param_store.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>

#include "common/file.h"
#include "common/logger.h"
#include "common/strings.h"

namespace {

// One byte of the name array stays free for the closing NUL, so 49 characters remain.
constexpr int32_t kMaxNameLength = CParamStore::kNameCapacity - 1;
// The group number is id >> 8, which leaves 256 different ids to one group.
constexpr int32_t kMaxGroupEntries = 256;
// Column at which the type tag starts when names are dumped.
constexpr int32_t kDumpNameColumn = 41;

bool IsScalar(PARAM_TYPE type) { return type == kParamTypeSint32 || type == kParamTypeBool; }
// Type 0 is neither scalar nor array, so CheckTyped can refuse an entry that was reserved but not
// registered.
bool IsArray(PARAM_TYPE type) {
  return type == kParamTypeSint32Array || type == kParamTypeByteArray || type == kParamTypeText;
}

// The index counts 32-bit words: index 3 reads bytes 12 to 15. Copying the bytes lets the source
// have any alignment.
int32_t ReadWord(const void* values, int32_t index) {
  int32_t v;
  std::memcpy(&v, static_cast<const uint8_t*>(values) + static_cast<size_t>(index) * 4, 4);
  return v;
}

// False for a scalar, whose values pointer aims into the entry itself and must not reach free. For
// the same reason an entry cannot be moved in memory byte by byte: the pointer would still aim at
// the old place.
bool HasOwnedValue(const PARAM_ENTRY& entry) {
  return entry.values != nullptr && entry.values != &entry.scalar_value;
}

// A copy of `count` elements of `element_bytes` each, or null.
void* CopyElements(const void* source, int32_t count, int32_t element_bytes) {
  size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(element_bytes);
  void* copy = std::malloc(bytes);
  if (copy) std::memcpy(copy, source, bytes);
  return copy;
}

// Both ends belong to the range. An empty list matches nothing, so an entry with kCheckRanges and
// no ranges refuses every value.
bool InRanges(int32_t value, const VALUE_RANGE* ranges, int32_t count) {
  for (int32_t i = 0; i < count; ++i)
    if (value >= ranges[i].minimum && value <= ranges[i].maximum) return true;
  return false;
}

bool InList(int32_t value, const int32_t* list, int32_t count) {
  for (int32_t i = 0; i < count; ++i)
    if (list[i] == value) return true;
  return false;
}

// Element check of one value; kind 3 (a file name) applies to texts only and
// is handled by the caller.
KOLO_RESULT CheckElement(const PARAM_ENTRY& entry, int32_t value) {
  switch (entry.check_kind) {
    case kCheckRanges:
      return InRanges(value, entry.ranges, entry.range_count) ? KOLO_OK : KOLO_ERR_PARAM_OUTRANGE;
    case kCheckAllowedValues:
      return InList(value, entry.allowed_values, entry.allowed_count) ? KOLO_OK
                                                                        : KOLO_ERR_PARAM_OUTRANGE;
    case kCheckExistingFile:
      // Scalars reach this case directly from CheckTyped, so a file check registered on a scalar
      // refuses each write as an internal error.
      return KOLO_ERR_INTERNAL;
    default:
      return KOLO_OK;
  }
}

KOLO_RESULT CheckCount(const PARAM_ENTRY& entry, int32_t count) {
  // With any other kind the count ranges are ignored, even if some are registered.
  if (entry.count_check_kind != kCountCheckRanges) return KOLO_OK;
  return InRanges(count, entry.count_ranges, entry.count_range_count) ? KOLO_OK
                                                                       : KOLO_ERR_PARAM_OUTRANGE;
}

// Copies `count` (minimum, maximum) pairs into a new array; true on success
// (an empty list gives null).
bool CopyRanges(const int32_t* pairs, int32_t count, VALUE_RANGE** out) {
  *out = nullptr;
  if (count == 0) return true;
  auto* ranges = static_cast<VALUE_RANGE*>(std::malloc(static_cast<size_t>(count) * sizeof(VALUE_RANGE)));
  if (!ranges) return false;
  // Pair i lies at words 2i and 2i + 1, so the list 1, 5, 10, 20 becomes the ranges 1 to 5 and 10
  // to 20.
  for (int32_t i = 0; i < count; ++i) {
    ranges[i].minimum = ReadWord(pairs, 2 * i);
    ranges[i].maximum = ReadWord(pairs, 2 * i + 1);
  }
  *out = ranges;
  return true;
}

// The tags share one width so that the values after them line up. Null marks a type without a tag,
// at which DumpTable stops.
const char* TypeTag(PARAM_TYPE type) {
  switch (type) {
    case kParamTypeSint32: return "[SINT32  ] ";
    case kParamTypeBool: return "[BOOL    ] ";
    case kParamTypeSint32Array: return "[SINT32* ] ";
    case kParamTypeByteArray: return "[UINT08* ] ";
    case kParamTypeText: return "[STR*    ] ";
    default: return nullptr;
  }
}

void WriteDumpLine(const PARAM_ENTRY& entry, const char* tag, int32_t with_names, CFile* file) {
  char text[128];
  int32_t id = entry.internal_id;
  // Pads the hexadecimal id to four places: 15 prints as f after three blanks, 0x1f after two and
  // 0x123 after one.
  const char* lead = id <= 15 ? "   " : id < 256 ? "  " : id < 4096 ? " " : "";
  if (Format(text, sizeof(text), "%s%x ", lead, static_cast<unsigned>(id)) >= 0)
    file->PutString(text);
  if (with_names) {
    file->PutString(entry.name);
    // name_length counts the NUL too, so a name of 10 characters gives 41 - 11 = 30 blanks. A name
    // longer than 40 characters makes the result negative and gets a single blank to keep it apart
    // from the tag.
    int32_t blanks = kDumpNameColumn - entry.name_length;
    if (blanks < 0) blanks = 1;
    for (int32_t i = 0; i < blanks; ++i) file->PutString(" ");
  }
  file->PutString(tag);

  // Covers an array before its first value (count -1) as well as one emptied later, which may
  // still hold its old buffer.
  bool empty = entry.values == nullptr || entry.count <= 0;
  switch (entry.type) {
    case kParamTypeSint32:
      if (empty) {
        file->PutString("NULL");
      } else if (Format(text, sizeof(text), "%i ", ReadWord(entry.values, 0)) >= 0) {
        file->PutString(text);
      }
      break;
    case kParamTypeBool:
      if (empty) {
        file->PutString("NULL");
      } else {
        // Comparing with 1 is enough because StoreTyped turns any nonzero BOOL into 1.
        file->PutString(ReadWord(entry.values, 0) == 1 ? "KR_TRUE" : "KR_FALSE");
      }
      break;
    case kParamTypeSint32Array:
      if (empty) {
        file->PutString("NULL");
        break;
      }
      for (int32_t i = 0; i < entry.count; ++i) {
        if (Format(text, sizeof(text), "%i ", ReadWord(entry.values, i)) >= 0) file->PutString(text);
      }
      break;
    case kParamTypeByteArray:
      CLogger::WriteHexBytes(empty ? nullptr : static_cast<const uint8_t*>(entry.values),
                             entry.count, file);
      break;
    case kParamTypeText: {
      if (empty) {
        file->PutString("NULL");
        break;
      }
      // A text attached or stored without checks need not hold its NUL.
      const char* s = static_cast<const char*>(entry.values);
      file->Write(s, static_cast<int32_t>(strnlen(s, static_cast<size_t>(entry.count))));
      break;
    }
    default:
      break;
  }
  file->PutString("\n");
}

}  // namespace

int32_t ParamElementBytes(PARAM_TYPE type) {
  switch (type) {
    case kParamTypeSint32:
    case kParamTypeBool:
    case kParamTypeSint32Array:
      return 4;
    case kParamTypeByteArray:
    case kParamTypeText:
      return 1;
    // Callers take 0 as the sign of an unusable type. Reserved entries start zeroed, so this is
    // also the answer for an entry that was never registered.
    default:
      return 0;
  }
}

// The slots must be null before the first ReserveGroup, because that calls FreeGroup, which reads
// them.
CParamStore::CParamStore() {
  for (int32_t g = 0; g < kParamGroupSlots; ++g) {
    groups_[g] = nullptr;
    counts_[g] = 0;
  }
}

CParamStore::~CParamStore() { Clear(); }

// The ownership test needs the values pointer, so it comes before the entry is zeroed. Afterwards
// all pointers are null and freeing the entry again does nothing.
void CParamStore::FreeEntry(PARAM_ENTRY* entry) {
  if (HasOwnedValue(*entry)) std::free(entry->values);
  std::free(entry->ranges);
  std::free(entry->allowed_values);
  std::free(entry->count_ranges);
  std::free(entry->default_values);
  std::memset(static_cast<void*>(entry), 0, sizeof(*entry));
}

void CParamStore::FreeGroup(int32_t group) {
  if (groups_[group]) {
    // The buffers hang off the entries, so they go before the array that holds the entries.
    for (int32_t i = 0; i < counts_[group]; ++i) FreeEntry(&groups_[group][i]);
    std::free(groups_[group]);
  }
  groups_[group] = nullptr;
  counts_[group] = 0;
}

void CParamStore::Clear() {
  for (int32_t g = 0; g < kParamGroupSlots; ++g) FreeGroup(g);
}

KOLO_RESULT CParamStore::ReserveGroup(int32_t start, int32_t end) {
  int32_t group = ParamGroupOf(start);
  if (start < 0 || group >= kParamGroupSlots) return KOLO_ERR_PARAM_OUTRANGE;
  // The subtraction is done in 64 bits because a very low `end` could overflow 32 bits before the
  // range test sees the result.
  int64_t count = static_cast<int64_t>(end) - start;
  if (count < 0 || count > kMaxGroupEntries) return KOLO_ERR_PARAM_OUTRANGE;
  // A refused range leaves the old group untouched, but from here on its values are gone, even if
  // the allocation below fails. Pointers from FindEntry or GetValuePointer into this group become
  // invalid.
  FreeGroup(group);
  if (count == 0) return KOLO_OK;
  // Zeroed memory is the unregistered state: type 0, internal_id 0 and null pointers, which
  // FreeEntry can handle as they are.
  auto* entries = static_cast<PARAM_ENTRY*>(std::calloc(static_cast<size_t>(count), sizeof(PARAM_ENTRY)));
  if (!entries) return KOLO_ERR_MEMORY;
  groups_[group] = entries;
  counts_[group] = static_cast<int32_t>(count);
  return KOLO_OK;
}

KOLO_RESULT CParamStore::SetupParamIDTable() {
  for (const PARAM_ID_RANGE& range : PARAM_ID_RANGE_TABLE) {
    // `last` is the last id of the range, while ReserveGroup takes an exclusive end. A range 0x100
    // to 0x10f therefore passes 0x110 and gets 16 entries. Groups reserved before a failure stay
    // reserved.
    KOLO_RESULT r = ReserveGroup(range.first, range.last + 1);
    if (r != KOLO_OK) return r;
  }
  return KOLO_OK;
}

PARAM_ENTRY* CParamStore::FindEntry(int32_t id) {
  // The cast to a const object picks the other overload; without it this function would call
  // itself forever.
  return const_cast<PARAM_ENTRY*>(static_cast<const CParamStore*>(this)->FindEntry(id));
}

const PARAM_ENTRY* CParamStore::FindEntry(int32_t id) const {
  // Only ids of the reserved ranges exist; no other bits may be set.
  if (id < 0 || (id >> 8) >= kParamGroupSlots) return nullptr;
  int32_t group = id >> 8;
  int32_t index = ParamIndexOf(id);
  // A group that was not reserved has a null pointer, and a reserved one may hold fewer than 256
  // entries. A result that is not null can still be an unregistered entry of type 0.
  if (!groups_[group] || index >= counts_[group]) return nullptr;
  return &groups_[group][index];
}

// Hands out a writable entry even from const methods, so the getters must take care not to change
// it. For an id at or above kParamIdLimit `*entry` is not set at all, so callers test the result
// before using it.
KOLO_RESULT CParamStore::Lookup(int32_t id, PARAM_ENTRY** entry) const {
  if (id >= kParamIdLimit) return KOLO_ERR_PARAM_OUTRANGE;
  *entry = const_cast<PARAM_ENTRY*>(FindEntry(id));
  return *entry ? KOLO_OK : KOLO_ERR_PARAM_OUTRANGE;
}

namespace {
// An access value such as 3 fails both this test and MayWrite, so such an entry is reached only by
// calls with `check` 0.
bool MayRead(const PARAM_ENTRY& e) {
  return e.access == kParamAccessReadWrite || e.access == kParamAccessReadOnly;
}
bool MayWrite(const PARAM_ENTRY& e) {
  return e.access == kParamAccessReadWrite || e.access == kParamAccessWriteOnly;
}
}  // namespace

// A reserved but unregistered id succeeds with type 0.
KOLO_RESULT CParamStore::GetType(int32_t id, PARAM_TYPE* type) const {
  if (!type) return KOLO_ERR_PARAM;
  PARAM_ENTRY* entry;
  KOLO_RESULT r = Lookup(id, &entry);
  if (r != KOLO_OK) return r;
  *type = entry->type;
  return KOLO_OK;
}

// The count can be -1, for an array that has not had a value since it was registered or reset.
KOLO_RESULT CParamStore::GetCount(int32_t id, int32_t* count, int32_t check) const {
  if (!count) return KOLO_ERR_PARAM;
  PARAM_ENTRY* entry;
  KOLO_RESULT r = Lookup(id, &entry);
  if (r != KOLO_OK) return r;
  if (check && !MayRead(*entry)) return KOLO_ERR_PARAM_OUTRANGE;
  *count = entry->count;
  return KOLO_OK;
}

// The pointer stays good only until the entry is reset, gets another buffer or loses its group;
// storing a longer array also replaces the buffer. The length has to be asked for with GetCount.
KOLO_RESULT CParamStore::GetValuePointer(int32_t id, void** pointer, int32_t check) const {
  if (!pointer) return KOLO_ERR_PARAM;
  PARAM_ENTRY* entry;
  KOLO_RESULT r = Lookup(id, &entry);
  if (r != KOLO_OK) return r;
  if (check && !MayRead(*entry)) return KOLO_ERR_PARAM_OUTRANGE;
  *pointer = entry->count > 0 ? entry->values : nullptr;
  return KOLO_OK;
}

// On entry `*count` is the room in elements, not bytes; on return it is the number of elements
// held. With 5 words stored and room for 3, `*count` becomes 5, the result is KOLO_ERR_BUFFER and
// `values` is not touched.
KOLO_RESULT CParamStore::GetValue(int32_t id, void* values, int32_t* count, int32_t check) const {
  if (!count) return KOLO_ERR_PARAM_NOT_SUPPORT;
  if (id >= kParamIdLimit || *count < 0) return KOLO_ERR_PARAM_OUTRANGE;
  PARAM_ENTRY* entry;
  KOLO_RESULT r = Lookup(id, &entry);
  if (r != KOLO_OK) return r;
  if (check && !MayRead(*entry)) return KOLO_ERR_PARAM_OUTRANGE;
  int32_t element_bytes = ParamElementBytes(entry->type);
  if (element_bytes == 0) return KOLO_ERR_INTERNAL;

  int32_t current = entry->count;
  if (!values) {
    *count = current;
    return current != 0 ? KOLO_ERR_BUFFER : KOLO_OK;
  }
  if (*count < current) {
    *count = current;
    return KOLO_ERR_BUFFER;
  }
  if (IsScalar(entry->type)) {
    // A BOOL is copied as a full 32-bit word here, although ParamGetValueFunc reports it with
    // element size 1.
    std::memcpy(values, entry->values, 4);
    *count = 1;
    return KOLO_OK;
  }
  // An array before its first value has count -1 and no buffer; the copy is skipped, as the size
  // would otherwise wrap to a huge number.
  if (current > 0 && entry->values)
    std::memcpy(values, entry->values, static_cast<size_t>(current) * static_cast<size_t>(element_bytes));
  *count = current;
  return KOLO_OK;
}

// Runs from the cheapest test to the dearest: emptiness, then the count, then each element. It
// changes nothing, so a refused value leaves the entry as it was.
KOLO_RESULT CParamStore::CheckTyped(const PARAM_ENTRY& entry, const void* values, int32_t count) {
  PARAM_TYPE type = entry.type;
  if (IsScalar(type)) {
    // A missing scalar has its own code, while a wrong count such as 2 or -1 is reported as out of
    // range.
    if (!values || count == 0) return KOLO_ERR_PARAM_NOT_SUPPORT;
    if (count != 1) return KOLO_ERR_PARAM_OUTRANGE;
    return CheckElement(entry, ReadWord(values, 0));
  }
  if (!IsArray(type)) return KOLO_ERR_INTERNAL;

  if (count < 0) return KOLO_ERR_PARAM_OUTRANGE;
  // allow_empty alone decides about an empty value, and the count ranges are not asked. With
  // counts 1 to 8 and allow_empty set, a count of 0 passes.
  if (!values || count == 0) return entry.allow_empty ? KOLO_OK : KOLO_ERR_PARAM_OUTRANGE;
  // This limit holds for ink lists whatever count check was registered for them.
  if (param_id::IsInkList(entry.internal_id) && count > param_id::kInkListMax)
    return KOLO_ERR_PARAM_OUTRANGE;
  KOLO_RESULT r = CheckCount(entry, count);
  if (r != KOLO_OK) return r;

  const auto* bytes = static_cast<const uint8_t*>(values);
  if (type == kParamTypeSint32Array) {
    if (entry.check_kind == kCheckExistingFile) return KOLO_ERR_INTERNAL;
    if (entry.check_kind == kCheckRanges || entry.check_kind == kCheckAllowedValues) {
      for (int32_t i = 0; i < count; ++i) {
        r = CheckElement(entry, ReadWord(values, i));
        if (r != KOLO_OK) return r;
      }
    }
    return KOLO_OK;
  }
  if (type == kParamTypeByteArray) {
    if (entry.check_kind == kCheckExistingFile) return KOLO_ERR_INTERNAL;
    if (entry.check_kind == kCheckRanges || entry.check_kind == kCheckAllowedValues) {
      for (int32_t i = 0; i < count; ++i) {
        // Bytes are compared as 0 to 255 here, but as signed values in a text: 0xE9 is 233 in a
        // byte array and -23 in a text. Limits have to be registered accordingly.
        r = CheckElement(entry, bytes[i]);
        if (r != KOLO_OK) return r;
      }
    }
    return KOLO_OK;
  }

  // Text: bytes compare as signed values; the NUL must lie within the count.
  bool terminated = std::memchr(bytes, '\0', static_cast<size_t>(count)) != nullptr;
  if (entry.check_kind == kCheckExistingFile) {
    // The file test reads up to the NUL, so the NUL is checked first.
    if (!terminated) return KOLO_ERR_PARAM_OUTRANGE;
    if (!IsFile(static_cast<const char*>(values))) return KOLO_ERR_FILE_OPEN;
  } else if (entry.check_kind == kCheckRanges || entry.check_kind == kCheckAllowedValues) {
    // The loop covers the whole count, including the NUL, so the limits of a text must admit 0.
    // The text "A4" with count 3 is tested as 65, 52 and 0.
    for (int32_t i = 0; i < count; ++i) {
      r = CheckElement(entry, static_cast<int8_t>(bytes[i]));
      if (r != KOLO_OK) return r;
    }
  }
  // The count has to include the NUL: "A4" passes with count 3 and is refused with count 2.
  return terminated ? KOLO_OK : KOLO_ERR_PARAM_OUTRANGE;
}

// Applies no limits; callers that need them run CheckTyped first. It relies on `count` elements of
// the entry's type being readable at `values`.
KOLO_RESULT CParamStore::StoreTyped(PARAM_ENTRY* entry, const void* values, int32_t count) {
  if (IsScalar(entry->type)) {
    if (!values || count <= 0) return KOLO_ERR_PARAM_NOT_SUPPORT;
    // Read before anything is freed or overwritten, since the source may be the entry's own
    // storage.
    int32_t v = ReadWord(values, 0);
    // Any nonzero word becomes 1, so 5 is stored as 1.
    if (entry->type == kParamTypeBool) v = v != 0 ? 1 : 0;
    if (HasOwnedValue(*entry)) std::free(entry->values);
    entry->scalar_value = v;
    entry->values = &entry->scalar_value;
    entry->count = 1;
    entry->capacity = 1;
    return KOLO_OK;
  }
  int32_t element_bytes = ParamElementBytes(entry->type);
  if (element_bytes == 0) return KOLO_ERR_INTERNAL;
  if (!values || count <= 0) {
    // The buffer and its capacity are kept for the next store. The values pointer may thus be set
    // on an empty array, so readers must look at the count first.
    entry->count = 0;
    return KOLO_OK;
  }
  size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(element_bytes);
  // Buffers grow but do not shrink: with capacity 8 a store of 5 elements reuses the buffer, and
  // one of 12 gets a new one. A freshly reset array has no buffer and comes this way too.
  if (!HasOwnedValue(*entry) || entry->capacity < count) {
    // The new buffer is filled before the old one goes, in case the source
    // lies in it.
    void* buffer = std::malloc(bytes);
    if (buffer) std::memcpy(buffer, values, bytes);
    if (HasOwnedValue(*entry)) std::free(entry->values);
    entry->values = buffer;
    // The old value has been freed by now, so a failed allocation leaves the array empty rather
    // than unchanged.
    if (!buffer) {
      entry->count = 0;
      entry->capacity = 0;
      return KOLO_ERR_MEMORY;
    }
    entry->capacity = count;
  } else {
    // The source may overlap the stored value, for example when a caller passes a pointer from
    // GetValuePointer, so memcpy would not do.
    std::memmove(entry->values, values, bytes);
  }
  entry->count = count;
  return KOLO_OK;
}

KOLO_RESULT CParamStore::SetValue(int32_t id, const void* values, int32_t count, int32_t check) {
  KOLO_RESULT r = CheckWrite(id, values, count, check);
  if (r != KOLO_OK) return r;
  PARAM_ENTRY* entry;
  // The result needs no test because CheckWrite has just found the same id.
  Lookup(id, &entry);
  return StoreTyped(entry, values, count);
}

KOLO_RESULT CParamStore::CheckWrite(int32_t id, const void* values, int32_t count,
                                    int32_t check) const {
  PARAM_ENTRY* entry;
  KOLO_RESULT r = Lookup(id, &entry);
  if (r != KOLO_OK) return r;
  // The access right is tested before the value, so a write-protected entry refuses even a valid
  // value.
  if (check && !MayWrite(*entry)) return KOLO_ERR_PARAM_OUTRANGE;
  return CheckTyped(*entry, values, count);
}

KOLO_RESULT CParamStore::CheckValue(int32_t id, const void* values, int32_t count) const {
  PARAM_ENTRY* entry;
  KOLO_RESULT r = Lookup(id, &entry);
  if (r != KOLO_OK) return r;
  return CheckTyped(*entry, values, count);
}

// Neither tests the default against the entry's limits nor makes it the current value;
// ResetToDefault does the latter.
KOLO_RESULT CParamStore::SetDefault(int32_t id, const void* values, int32_t count) {
  PARAM_ENTRY* entry;
  KOLO_RESULT r = Lookup(id, &entry);
  if (r != KOLO_OK) return r;
  int32_t element_bytes = ParamElementBytes(entry->type);
  if (element_bytes == 0) return KOLO_ERR_INTERNAL;
  if (count < 0) return KOLO_ERR_PARAM_OUTRANGE;
  std::free(entry->default_values);
  entry->default_values = nullptr;
  entry->default_count = 0;
  if (!values || count == 0) return KOLO_OK;
  entry->default_values = CopyElements(values, count, element_bytes);
  if (!entry->default_values) return KOLO_ERR_MEMORY;
  // Set only once the copy exists, so a failed allocation leaves the entry with no default instead
  // of a count without data.
  entry->default_count = count;
  return KOLO_OK;
}

// CheckTyped is not called, so an array without a default is emptied even where allow_empty is 0.
KOLO_RESULT CParamStore::ResetToDefault(int32_t id, int32_t check) {
  PARAM_ENTRY* entry;
  KOLO_RESULT r = Lookup(id, &entry);
  if (r != KOLO_OK) return r;
  if (check && !MayWrite(*entry)) return KOLO_ERR_PARAM_OUTRANGE;
  if (ParamElementBytes(entry->type) == 0) return KOLO_ERR_INTERNAL;
  // A scalar without a default keeps its value: the store step of a scalar
  // refuses a missing value.
  return StoreTyped(entry, entry->default_values, entry->default_count);
}

// Ownership passes only with KOLO_OK; after any other result the caller still has to free the
// buffer. The entry's count and element limits are not applied.
KOLO_RESULT CParamStore::AttachBinary(int32_t id, void* buffer, int32_t size) {
  if (!buffer || size < 0) return KOLO_ERR_PARAM;
  PARAM_ENTRY* entry;
  KOLO_RESULT r = Lookup(id, &entry);
  if (r != KOLO_OK) return r;
  // The count is taken in bytes, so only a byte array can hold the buffer
  // without being read past its end; a text might lack its NUL.
  if (entry->type != kParamTypeByteArray) return KOLO_ERR_RESOURCE;
  // Attaching the buffer the entry already holds must not free it, as it stays in use.
  if (HasOwnedValue(*entry) && entry->values != buffer) std::free(entry->values);
  entry->values = buffer;
  entry->count = size;
  entry->capacity = size;
  return KOLO_OK;
}

// The result spans all ranges, gaps included: 1 to 5 and 10 to 20 give 1 and 20, although
// CheckElement refuses 7. The answer does not depend on check_kind.
KOLO_RESULT CParamStore::GetRangeMinMax(int32_t id, int32_t* minimum, int32_t* maximum) const {
  if (!minimum || !maximum) return KOLO_ERR_PARAM;
  PARAM_ENTRY* entry;
  KOLO_RESULT r = Lookup(id, &entry);
  if (r != KOLO_OK) return r;
  if ((entry->type != kParamTypeSint32 && entry->type != kParamTypeSint32Array) ||
      entry->range_count <= 0 || !entry->ranges)
    return KOLO_ERR_PARAM_NOT_SUPPORT;
  int32_t lo = entry->ranges[0].minimum;
  int32_t hi = entry->ranges[0].maximum;
  for (int32_t i = 1; i < entry->range_count; ++i) {
    if (entry->ranges[i].minimum < lo) lo = entry->ranges[i].minimum;
    if (entry->ranges[i].maximum > hi) hi = entry->ranges[i].maximum;
  }
  *minimum = lo;
  *maximum = hi;
  return KOLO_OK;
}

KOLO_RESULT CParamStore::DumpTable(const CLogger* logger, int32_t with_names) const {
  if (!logger) return KOLO_ERR_PARAM_NOT_SUPPORT;
  const char* prefix = logger->FilePrefix();
  if (!prefix[0]) return KOLO_ERR_FILE_OPEN;
  char path[kPathSize];
  if (Format(path, kPathSize, "%sTableInfo.log", prefix) < 0) return KOLO_ERR_FILE_OPEN;
  // The unique_ptr deletes the file object on every return below, including the early one at an
  // unknown type.
  std::unique_ptr<CFile> file(CLogger::OpenTraceFile(path));
  if (!file) return KOLO_ERR_FILE_OPEN;

  file->PutString("[ParamID]\n");
  for (int32_t g = 0; g < kParamGroupSlots; ++g) {
    for (int32_t i = 0; i < counts_[g]; ++i) {
      const PARAM_ENTRY& entry = groups_[g][i];
      // Reserved ids that were not registered have internal_id 0 and are left out.
      if (entry.internal_id == 0) continue;
      const char* tag = TypeTag(entry.type);
      if (!tag) return KOLO_ERR_INTERNAL;
      WriteDumpLine(entry, tag, with_names, file.get());
    }
  }
  return KOLO_OK;
}

// The group must have been reserved, or Lookup refuses the id. Checks and default already set on
// the entry are left as they are.
KOLO_RESULT CParamStore::RegisterEntry(int32_t id, int32_t public_id, PARAM_TYPE type,
                                       PARAM_ACCESS access, const char* name) {
  PARAM_ENTRY* entry;
  KOLO_RESULT r = Lookup(id, &entry);
  if (r != KOLO_OK) return r;
  entry->internal_id = id;
  entry->public_id = public_id;
  entry->type = type;
  entry->access = access;
  std::memset(entry->name, 0, sizeof(entry->name));
  entry->name_length = 0;
  if (name) {
    // A name of 60 characters is cut to 49 and gets name_length 50; the zeroed array supplies the
    // NUL.
    size_t length = strnlen(name, kMaxNameLength);
    std::memcpy(entry->name, name, length);
    entry->name_length = static_cast<int32_t>(length) + 1;
  }
  // Comes last because ResetValue reads the new type to choose between scalar and array storage.
  return ResetValue(id);
}

// Both lists are copied before the old ones are freed, so a failure leaves the former checks in
// force. The current value is not tested against the new limits.
KOLO_RESULT CParamStore::SetElementChecks(int32_t id, int32_t check_kind, const int32_t* range_pairs,
                                          int32_t range_count, const int32_t* allowed_values,
                                          int32_t allowed_count) {
  PARAM_ENTRY* entry;
  KOLO_RESULT r = Lookup(id, &entry);
  if (r != KOLO_OK) return r;
  if (range_count < 0 || allowed_count < 0) return KOLO_ERR_PARAM_OUTRANGE;
  if ((range_count > 0 && !range_pairs) || (allowed_count > 0 && !allowed_values))
    return KOLO_ERR_PARAM;
  VALUE_RANGE* ranges;
  if (!CopyRanges(range_pairs, range_count, &ranges)) return KOLO_ERR_MEMORY;
  int32_t* allowed = nullptr;
  if (allowed_count > 0) {
    allowed = static_cast<int32_t*>(CopyElements(allowed_values, allowed_count, 4));
    if (!allowed) {
      // The ranges do not belong to the entry yet, so they would leak without this.
      std::free(ranges);
      return KOLO_ERR_MEMORY;
    }
  }
  std::free(entry->ranges);
  std::free(entry->allowed_values);
  entry->check_kind = check_kind;
  entry->ranges = ranges;
  entry->range_count = range_count;
  entry->allowed_values = allowed;
  entry->allowed_count = allowed_count;
  return KOLO_OK;
}

KOLO_RESULT CParamStore::SetCountChecks(int32_t id, int32_t count_check_kind,
                                        const int32_t* range_pairs, int32_t range_count,
                                        int32_t allow_empty) {
  PARAM_ENTRY* entry;
  KOLO_RESULT r = Lookup(id, &entry);
  if (r != KOLO_OK) return r;
  if (range_count < 0) return KOLO_ERR_PARAM_OUTRANGE;
  if (range_count > 0 && !range_pairs) return KOLO_ERR_PARAM;
  VALUE_RANGE* ranges;
  // The new pairs are built first, so on failure the entry keeps its old count check and
  // allow_empty flag.
  if (!CopyRanges(range_pairs, range_count, &ranges)) return KOLO_ERR_MEMORY;
  std::free(entry->count_ranges);
  entry->count_check_kind = count_check_kind;
  entry->count_ranges = ranges;
  entry->count_range_count = range_count;
  entry->allow_empty = allow_empty;
  return KOLO_OK;
}

KOLO_RESULT CParamStore::ResetValue(int32_t id) {
  PARAM_ENTRY* entry;
  KOLO_RESULT r = Lookup(id, &entry);
  if (r != KOLO_OK) return r;
  // Must precede the new pointer, or the old buffer would be lost.
  if (HasOwnedValue(*entry)) std::free(entry->values);
  entry->scalar_value = 0;
  // Positive types are scalars and get a readable 0 at once. For the others, count -1 tells "no
  // value yet" from an emptied array with count 0, and capacity -1 makes the next store of data
  // allocate.
  if (entry->type > 0) {
    entry->values = &entry->scalar_value;
    entry->count = 1;
    entry->capacity = 1;
  } else {
    entry->values = nullptr;
    entry->count = -1;
    entry->capacity = -1;
  }
  return KOLO_OK;
}

// Returns the number of elements, or 0 for any failure and for an empty value. The value is not
// copied: the caller gets a pointer into the store.
extern "C" int32_t ParamGetValueFunc(void* store, int32_t id, void** value, int32_t* element_size,
                                     int32_t* type) {
  if (!store || !value || !element_size || !type) return 0;
  *element_size = 0;
  *value = nullptr;
  *type = 0;
  if (id >= kParamIdLimit) return 0;
  const PARAM_ENTRY* entry = static_cast<CParamStore*>(store)->FindEntry(id);
  if (!entry) return 0;
  *type = entry->type;
  // A BOOL is reported with element size 1, as the libraries expect.
  int32_t size = entry->type == kParamTypeBool ? 1 : ParamElementBytes(entry->type);
  if (size == 0) return 0;
  *element_size = size;
  // Type and element size are already filled in, so an empty word array returns 0 but still
  // reports type -1 and size 4.
  if (entry->count <= 0) return 0;
  *value = entry->values;
  return entry->count;
}

extern "C" int32_t ParamSetValueFunc(void* store, int32_t id, const void* values, int32_t count) {
  // Without a store the write counts as done and nothing is kept.
  if (!store) return count;
  // Passing 0 for `check` skips only the access test; the entry's limits still apply, and a
  // refused value returns 0.
  return static_cast<CParamStore*>(store)->SetValue(id, values, count, 0) == KOLO_OK ? count : 0;
}

// The callbacks must keep the form the other libraries were built against.
static_assert(std::is_same<decltype(&ParamGetValueFunc), PARAM_GET_VALUE_FUNC>::value, "read callback");
static_assert(std::is_same<decltype(&ParamSetValueFunc), PARAM_SET_VALUE_FUNC>::value, "write callback");
