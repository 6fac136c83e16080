// The typed table that holds every setting of the three libraries, reached by
// internal parameter id. The store checks values against the limits that were
// registered with each entry, keeps a default copy, and dumps itself as text.
// It knows nothing of print modes or public ids (the parameter table does).
#pragma once

#include <cstdint>

#include "common/param_callbacks.h"
#include "common/status.h"
#include "core/params/param_ids.h"

class CLogger;

// Value types; positive types are scalars, negative types arrays.
typedef int32_t PARAM_TYPE;
constexpr PARAM_TYPE kParamTypeNone = 0;  // reserved, never registered
constexpr PARAM_TYPE kParamTypeSint32 = 1;
constexpr PARAM_TYPE kParamTypeBool = 2;  // one 32-bit word, 0 or 1
constexpr PARAM_TYPE kParamTypeSint32Array = -1;
constexpr PARAM_TYPE kParamTypeByteArray = -3;
constexpr PARAM_TYPE kParamTypeText = -4;  // bytes with a NUL within the count

// Access rights, tested only when an operation is asked to check access.
typedef int32_t PARAM_ACCESS;
constexpr PARAM_ACCESS kParamAccessReadWrite = 0;
constexpr PARAM_ACCESS kParamAccessReadOnly = 1;
constexpr PARAM_ACCESS kParamAccessWriteOnly = 2;  // any other value: private

// Element checks (check_kind) and the count check (count_check_kind).
constexpr int32_t kCheckRanges = 1;
constexpr int32_t kCheckAllowedValues = 2;
constexpr int32_t kCheckExistingFile = 3;  // texts only
constexpr int32_t kCountCheckRanges = 1;

struct VALUE_RANGE {
  int32_t minimum;  // inclusive
  int32_t maximum;  // inclusive
};

// One parameter. Counts are in elements: 32-bit words for types 1, 2 and -1,
// bytes for -3 and -4. All owned buffers come from the C allocator.
struct PARAM_ENTRY {
  PARAM_TYPE type;
  PARAM_ACCESS access;
  int32_t internal_id;  // 0 while unregistered
  int32_t public_id;    // negative when the host cannot reach the entry
  char name[50];
  int32_t name_length;  // length + 1, 0 without a name
  int32_t check_kind;
  VALUE_RANGE* ranges;
  int32_t range_count;
  int32_t* allowed_values;
  int32_t allowed_count;
  int32_t count_check_kind;
  VALUE_RANGE* count_ranges;
  int32_t count_range_count;
  int32_t allow_empty;
  int32_t scalar_value;
  void* values;  // &scalar_value for scalars; owned buffer (or null) for arrays
  int32_t count;  // 1 for scalars; arrays: 0 empty, -1 before the first value
  int32_t capacity;
  void* default_values;
  int32_t default_count;
};

// Bytes per element of a type; 0 for type 0 and unknown types.
int32_t ParamElementBytes(PARAM_TYPE type);

class CParamStore {
 public:
  static constexpr int32_t kNameCapacity = 50;

  CParamStore();
  ~CParamStore();
  CParamStore(const CParamStore&) = delete;
  CParamStore& operator=(const CParamStore&) = delete;

  // Frees every entry's buffers and every group; all slots become empty.
  void Clear();
  // Makes `end - start` zeroed entries for the group of `start` (replacing
  // the group's entries). 0x03000000 for a group outside 0 to 9 or a count
  // outside 0 to 256; 0x09000000 when the entries cannot be allocated.
  KOLO_RESULT ReserveGroup(int32_t start, int32_t end);
  // Reserves the nine groups of PARAM_ID_RANGE_TABLE; stops at the first failure.
  KOLO_RESULT SetupParamIDTable();

  // The entry of an id of a reserved range, or null.
  PARAM_ENTRY* FindEntry(int32_t id);
  const PARAM_ENTRY* FindEntry(int32_t id) const;

  KOLO_RESULT GetType(int32_t id, PARAM_TYPE* type) const;
  KOLO_RESULT GetCount(int32_t id, int32_t* count, int32_t check) const;
  // The live value (null when empty); the caller reads the store's memory.
  KOLO_RESULT GetValuePointer(int32_t id, void** pointer, int32_t check) const;
  // Copy out with the size-query protocol (0x02000000 and the count needed).
  KOLO_RESULT GetValue(int32_t id, void* values, int32_t* count, int32_t check) const;
  // Checks the value against the entry's limits and stores it.
  KOLO_RESULT SetValue(int32_t id, const void* values, int32_t count, int32_t check);
  // The value checks of SetValue without storing and without the access test.
  KOLO_RESULT CheckValue(int32_t id, const void* values, int32_t count) const;
  // Every check of SetValue (the access test too when `check` is set),
  // without storing.
  KOLO_RESULT CheckWrite(int32_t id, const void* values, int32_t count, int32_t check) const;
  // Replaces the default copy; null values or a count of 0 leave no default.
  KOLO_RESULT SetDefault(int32_t id, const void* values, int32_t count);
  // Stores the default without value checks; an array without a default
  // becomes empty, a scalar without one is refused with 0x04000000.
  KOLO_RESULT ResetToDefault(int32_t id, int32_t check);
  // Takes ownership of a malloc'ed buffer of `size` bytes as the value of a
  // byte-array entry (0x0C000000 for any other type; the caller then keeps
  // the buffer).
  KOLO_RESULT AttachBinary(int32_t id, void* buffer, int32_t size);
  // Smallest minimum and largest maximum over the ranges of a type 1 or -1 entry.
  KOLO_RESULT GetRangeMinMax(int32_t id, int32_t* minimum, int32_t* maximum) const;
  // Writes "<prefix>TableInfo.log" from the logger's file-name prefix.
  // 0x04000000 without a logger, 0x06000000 without a log folder or when the
  // file cannot be opened, 0x7F000000 at an entry of an unknown type.
  KOLO_RESULT DumpTable(const CLogger* logger, int32_t with_names) const;

  // Registration, used while the parameter table fills the store.
  // Marks the entry as registered: ids, type, access and name (cut to 49
  // characters), and resets its value as ResetValue does.
  KOLO_RESULT RegisterEntry(int32_t id, int32_t public_id, PARAM_TYPE type, PARAM_ACCESS access,
                            const char* name);
  // Replaces the element checks; the lists are copied (`range_pairs` holds
  // minimum, maximum pairs).
  KOLO_RESULT SetElementChecks(int32_t id, int32_t check_kind, const int32_t* range_pairs,
                               int32_t range_count, const int32_t* allowed_values,
                               int32_t allowed_count);
  // Replaces the count check and the allow-empty flag; the pairs are copied.
  KOLO_RESULT SetCountChecks(int32_t id, int32_t count_check_kind, const int32_t* range_pairs,
                             int32_t range_count, int32_t allow_empty);
  // Scalar 0 pointing at its own storage (count and capacity 1), or an array
  // without buffer (count and capacity -1).
  KOLO_RESULT ResetValue(int32_t id);

 private:
  KOLO_RESULT Lookup(int32_t id, PARAM_ENTRY** entry) const;
  static KOLO_RESULT CheckTyped(const PARAM_ENTRY& entry, const void* values, int32_t count);
  static KOLO_RESULT StoreTyped(PARAM_ENTRY* entry, const void* values, int32_t count);
  static void FreeEntry(PARAM_ENTRY* entry);
  void FreeGroup(int32_t group);

  PARAM_ENTRY* groups_[kParamGroupSlots];
  int32_t counts_[kParamGroupSlots];
};

// The read and write callbacks handed to kolotone, koloweave and the command
// resource (types in common/param_callbacks.h). Neither checks access rights.
extern "C" int32_t ParamGetValueFunc(void* store, int32_t id, void** value, int32_t* element_size,
                                     int32_t* type);
extern "C" int32_t ParamSetValueFunc(void* store, int32_t id, const void* values, int32_t count);
