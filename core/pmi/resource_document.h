// CResourceDocument: the typed accessor of one print-mode information
// document. It owns a TDFF document and answers in the terms of the tag tree
// of core/pmi_layout.h: print modes and their values, id lists, parameter
// information and dependent-parameter rules. CPmiDocument (pmi_document.h)
// adds caches; the print-mode information reader holds two of those.
//
// Every operation returns a TDFF code: 0, TDFF_ERR_PARAM (null output,
// index out of range), TDFF_ERR_INSUFFICENT_BUFFER (size query or short
// buffer), TDFF_ERR_NOTSUPPORT (path absent), TDFF_ERR_ALLOC_MEM, TDFF_ERR_FILE
// (a field or value of the wrong form) or TDFF_ERR_UNKNOWN. Only an exhausted
// allocator raises (std::bad_alloc); the print-mode information reader turns
// that into 0x09000000. Buffer capacities of value reads are in elements of
// the value's TDFF type.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "tdff/tdff_document.h"

// One parameter's information as written into a caller's buffer; the
// pointers point into the same buffer, each block at an 8-byte boundary.
struct PARAM_ID_INFO {
  int32_t internal_id;
  int32_t public_id;  // -9999 when the document gives none
  int32_t type;
  int32_t access;
  int32_t check_kind;
  const int32_t* ranges;  // minimum, maximum pairs
  int32_t range_count;    // pairs
  const int32_t* allowed_values;
  int32_t allowed_count;
  int32_t count_check_kind;
  const int32_t* count_ranges;
  int32_t count_range_count;
  int32_t allow_empty;
  const char* name;  // NUL-terminated, or null
  int32_t default_count;
  const void* default_values;
  int32_t default_item_size;  // bytes per default item: 4, or 1 for byte arrays and texts
};

// One print mode's override of a parameter's checks or default.
struct PM_PARAM_INFO {
  int32_t internal_id;
  int32_t has_checks;
  int32_t check_kind;
  const int32_t* ranges;
  int32_t range_count;
  const int32_t* allowed_values;
  int32_t allowed_count;
  int32_t has_count_check;
  int32_t count_check_kind;
  const int32_t* count_ranges;
  int32_t count_range_count;
  int32_t allow_empty;
  int32_t has_default;
  int32_t default_count;
  const void* default_values;
  int32_t default_item_size;
};

// A parameter id with 32-bit values: one condition or one result of a rule.
struct PARAM_ID_VALUES {
  int32_t id;
  std::vector<int32_t> values;
};
struct PARAM_RULE {
  std::vector<PARAM_ID_VALUES> conditions;
  std::vector<PARAM_ID_VALUES> results;
};
// A dependent-parameter group: rules tried in order, the first that holds applies.
using PARAM_GROUP = std::vector<PARAM_RULE>;

struct ParamGroupEntries;

class CResourceDocument {
 public:
  CResourceDocument();
  virtual ~CResourceDocument();
  CResourceDocument(const CResourceDocument&) = delete;
  CResourceDocument& operator=(const CResourceDocument&) = delete;

  // Reset, open in the TDFF mode given, then take 0x40000004 as the mode
  // mask when present.
  virtual int OpenImage(const void* image, uint32_t size, int32_t mode);
  virtual int OpenFile(const char* path, int32_t mode);
  virtual int SaveToBuffer(void* buffer, uint32_t size, uint32_t* required, uint16_t byte_order);
  virtual int SaveToFile(const char* path, uint16_t byte_order);
  // The kind text with the size-query protocol (size in bytes, NUL included).
  virtual int GetKindText(char* buffer, int32_t* size);
  virtual int SetModeMask(int32_t mask);
  virtual int GetVersion(int32_t* out);
  // A record of six 16-bit items: the document's dates (0x40000005,
  // 0x40000006) or a print mode's (0x40003050, 0x40003051).
  virtual int GetDate(int32_t tag, uint16_t* out, int32_t pm);
  virtual int GetModeMask(int32_t* out);
  // Selectable print modes; -1 when the print-mode group cannot be counted.
  virtual int32_t GetPrintModeCount();
  virtual int EnumPmInfoID(int32_t* buffer, int32_t capacity, int32_t* count);
  virtual int EnumPmValueID(int32_t* buffer, int32_t capacity, int32_t* count);
  virtual int EnumPmExtraID(int32_t* buffer, int32_t capacity, int32_t* count);
  // The index of the n-th selectable print mode.
  virtual int GetPrintModeIndex(int32_t n, int32_t* out);
  // A print mode's value of an id: its own group, then table A, then table C.
  virtual int GetPmValue(int32_t pm, int32_t id, int32_t* type, int32_t* count, void* buffer,
                         int32_t capacity);
  virtual int GetPmTableEntry(int32_t index, int32_t tag, int32_t* type, int32_t* count,
                              void* buffer, int32_t capacity);
  virtual int GetPmTable4Entry(int32_t index, int32_t tag, int32_t* type, int32_t* count,
                               void* buffer, int32_t capacity);
  // The colour-reproduction list (1570) of the print mode's table A.
  virtual int GetPmList(int32_t pm, int32_t* buffer, int32_t capacity, int32_t* count);
  // Item 1 of the first record n = 1, 2, ... of 0x40001003/{B}/{key} whose
  // item 0 is at most `value`.
  virtual int FindPmByValue(int32_t pm, int32_t key, int32_t value, int32_t* result);
  virtual int ReadValue(const int32_t* path, int32_t* type, int32_t* count, void* buffer,
                        int32_t capacity);
  // Tree documents only.
  virtual int FindEntry(const int32_t* path, TdffEntry** entry);
  virtual int GetGroupCount(int32_t* out);
  virtual int GetGroupEntryCount(int32_t group_tag, int32_t* out);
  virtual int GetParamGroup(int32_t group_index, int32_t rule_index, PARAM_RULE* out);
  virtual int GetGroupID(int32_t index, int32_t* out);
  virtual int GetGroupEntryID(int32_t group_tag, int32_t index, int32_t* out);
  virtual int GetPmIndexEntryA(int32_t pm, int32_t* out);
  virtual int GetPmIndexEntryB(int32_t pm, int32_t* out);
  virtual int GetPmIndexEntryC(int32_t pm, int32_t* out);
  // The parameter ids in directory order; the count is always written.
  virtual int EnumParamIDs(int32_t* buffer, int32_t capacity, int32_t* count);
  // Every parameter's PARAM_ID_INFO, then their variable data (size in bytes).
  virtual int EnumParamIDInfo(void* buffer, int32_t* count, int32_t* size);
  virtual int GetParamIDInfo(int32_t id, void* buffer, int32_t* size);
  // Tree documents: writes the records' fields into the id's group.
  virtual int SetParamIDInfo(int32_t id, const PARAM_ID_INFO* records, int32_t count,
                             int32_t default_type);
  virtual int EnumPmParamIDs(int32_t pm, int32_t* buffer, int32_t capacity, int32_t* count);
  virtual int EnumPmParamIDInfo(int32_t pm, void* buffer, int32_t* count, int32_t* size);
  virtual int GetPmParamIDInfo(int32_t pm, int32_t id, void* buffer, int32_t* size);
  virtual int SetPmParamIDInfo(int32_t pm, const PM_PARAM_INFO* records, int32_t count,
                               int32_t default_type);
  // One 32-bit item of a print mode's group.
  virtual int GetPrintModeValue(int32_t pm, int32_t tag, int32_t* out);
  // Drops the document and every position found in it.
  virtual int ResetCache();
  // The schema row of a tag (type code and flag); an unknown tag leaves the
  // outputs unchanged.
  virtual int LookupTagSchema(int32_t tag, int32_t* type, int32_t* flag);

  int32_t ModeMask() const { return mode_mask_; }

 protected:
  // A tag path from the root; false when a tag is -1, which would end the
  // path early.
  static bool MakePath(std::initializer_list<int32_t> tags, std::vector<int32_t>* path);

  // Takes the mode mask from a document that has one.
  int TakeModeMask();
  // Size query of a value; its bytes must fit the source.
  int QueryValue(const int32_t* path, const TdffGroupHandle* start, int32_t* type,
                 uint32_t* count);
  // A whole value of 32-bit items (TDFF types 5 and 6).
  int ReadInts(const int32_t* path, const TdffGroupHandle* start, std::vector<int32_t>* out);
  // Exactly one 32-bit item.
  int ReadOneItem(const int32_t* path, const TdffGroupHandle* start, int32_t* out);
  // An id list of the print-mode root with the buffer protocol.
  int ReadIdList(int32_t tag, int32_t* buffer, int32_t capacity, int32_t* count);
  // A group's entry count; lists are sized by it, so it must fit the source.
  int CountEntries(const int32_t* group_path, const TdffGroupHandle* start, uint32_t* n);
  // A group's entry count, which must fit an int32_t.
  int CountEntriesInt32(const int32_t* group_path, int32_t* out);
  // Tags of a group's entries in directory order.
  int ReadTags(const int32_t* group_path, const TdffGroupHandle* start, std::vector<int32_t>* out);
  // The tags with the buffer protocol of EnumParamIDs.
  int EnumTags(const int32_t* group_path, int32_t* buffer, int32_t capacity, int32_t* count);
  // The ids EnumParamIDs and EnumPmParamIDs give, through their size query.
  int ReadParamIds(std::vector<int32_t>* ids);
  int ReadPmParamIds(int32_t pm, std::vector<int32_t>* ids);
  // A group's raw entries (file-backed documents).
  int ReadGroup(const int32_t* group_path, const TdffGroupHandle* start,
                std::vector<TdffRawEntry>* out);
  // A value into a caller's buffer (capacity in elements); the count must
  // fit an int32_t.
  int ReadInto(const int32_t* path, const TdffGroupHandle* start, int32_t* type, int32_t* count,
               void* buffer, int32_t capacity);
  // Value lookup in a group position; TDFF_ERR_NOTSUPPORT when absent.
  int ReadIn(TdffGroupHandle group, int32_t id, int32_t* type, int32_t* count, void* buffer,
             int32_t capacity);
  // One of a print mode's table indexes (kPmIndexA, B or C).
  int ReadPmIndex(int32_t pm, int32_t tag, int32_t* out);
  // Locates the print mode and its table positions (see the .cpp).
  int LocatePrintMode(int32_t pm);
  // Entry `index` of a table, when the index is above 0: its position, and
  // the index as located.
  int LocateTableEntry(int32_t table, int32_t index, TdffGroupHandle* position,
                       int32_t* located_index);
  // A rule's conditions and results; `out` is unchanged on failure.
  int ReadRule(int32_t group_tag, int32_t rule_tag, PARAM_RULE* out);
  // Walks the print modes and collects up to `limit` selectable indexes.
  int WalkSelectable(int32_t limit, std::vector<int32_t>* out);

  TdffDocument doc_;
  uint64_t source_size_ = 0;
  int32_t mode_mask_ = -1;
  // The located print mode, whose indexes and positions are valid.
  int32_t located_pm_ = 0;
  int32_t index_a_ = 0;
  int32_t index_c_ = 0;
  int32_t index_b_ = 0;
  TdffGroupHandle pm_position_ = 0;
  TdffGroupHandle a_position_ = 0;
  TdffGroupHandle c_position_ = 0;
  TdffGroupHandle b_position_ = 0;

 private:
  struct LocatedParam {
    int32_t pm;  // -1 for the global parameter information
    int32_t id;
    TdffGroupHandle position;
  };
  int LocateParamGroup(int32_t pm, int32_t id, TdffGroupHandle* out);
  // The raw entries of the parameter groups of `ids` (global ones for pm -1).
  int ReadParamGroups(int32_t pm, const std::vector<int32_t>& ids,
                      std::vector<std::vector<TdffRawEntry>>* entries,
                      std::vector<ParamGroupEntries>* groups);
  // One parameter's group as a record (a print mode's override for pm 0 or
  // above); an absent group packs as nothing.
  int PackParamGroup(int32_t pm, int32_t id, void* buffer, int32_t* size);
  std::vector<LocatedParam> located_params_;
  std::vector<LocatedParam> located_overrides_;
};

// The raw entries of parameter groups turned into caller-buffer records.
// `strict` applies the uncached reader's stricter rules (odd pair counts and
// a missing check kind fail).
struct ParamGroupEntries {
  int32_t id;
  const std::vector<TdffRawEntry>* entries;
};
int PackParamIdInfo(const std::vector<ParamGroupEntries>& groups, bool strict, void* buffer,
                    int32_t* size);
int PackPmParamInfo(const std::vector<ParamGroupEntries>& groups, void* buffer, int32_t* size);
// Raw entries of 32-bit values as {id, values}; other types are refused.
int ToIdValues(const std::vector<TdffRawEntry>& entries, std::vector<PARAM_ID_VALUES>* out);
