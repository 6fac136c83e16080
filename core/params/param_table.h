// CParamTable: the layer through which kolocore changes parameters. It fills
// the parameter store from the print-mode information and the INI values,
// maps public ids to internal ids, selects print modes, gives particular ids
// their side effects, derives the internal settings before a page, and
// leaves a one-line message for each failure in its message buffer, which
// the caller writes to the error log.
//
// The instance gives the table its store and reader before Initialize; the
// table owns neither. Host's thread only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/status.h"
#include "core/params/param_store.h"
#include "core/pmi/pm_info_reader.h"


// The INI values handed over at creation: paths (texts) and integers.
struct PARAM_TEXT_VALUE {
  int32_t id;
  std::string text;
};
struct PARAM_INT_VALUE {
  int32_t id;
  int32_t value;
};

class CParamTable {
 public:
  static constexpr int32_t kMessageCapacity = 2048;
  // The internal settings read the files that 0x60E and 0x610 name whole;
  // a larger file is refused.
  static constexpr int32_t kMaxInternalFileSize = 64 * 1024 * 1024;

  CParamTable();
  CParamTable(const CParamTable&) = delete;
  CParamTable& operator=(const CParamTable&) = delete;

  void SetStore(CParamStore* store) { store_ = store; }
  void SetReader(CPmInfoReader* reader) { reader_ = reader; }
  // The message of the last failure; empty when none.
  const char* Message() const { return message_; }
  void ClearMessage() { message_[0] = '\0'; }

  // Builds the store from the print-mode information and selects the print
  // mode of 0x102's default. Null path values keep those of the previous
  // call; integer values are given only at creation.
  KOLO_RESULT Initialize(const std::vector<PARAM_TEXT_VALUE>* paths,
                         const std::vector<PARAM_INT_VALUE>* ints);

  // Writes an internal id with its side effects; `check` turns on the access
  // test of the public path.
  KOLO_RESULT SetValue(int32_t id, const void* values, int32_t count, int32_t check);
  // Size-query protocol. The ink lists 0x206, 0x207, 0x312 and 0x313 give
  // only their non-negative entries, untagged on the public path.
  KOLO_RESULT GetValue(int32_t id, void* values, int32_t* count, int32_t is_public);
  KOLO_RESULT GetValueCount(int32_t id, int32_t* count, int32_t is_public);
  KOLO_RESULT GetValuePointer(int32_t id, void** pointer, int32_t check);
  // The checks of SetValue without storing and without the access test.
  KOLO_RESULT CheckValue(int32_t id, const void* values, int32_t count);
  KOLO_RESULT ConvertParamID(int32_t public_id, int32_t* internal_id) const;
  KOLO_RESULT GetPublicID(int32_t internal_id, int32_t* public_id) const;
  // 0 when the value is in the current print mode's colour-reproduction list.
  KOLO_RESULT CheckColorReproduction(int32_t value);
  KOLO_RESULT ResetToDefault(int32_t id, int32_t check);
  // Selects a print mode: its overrides, then its values; a failure
  // selects the previous print mode again.
  KOLO_RESULT SelectPrintMode(int32_t pm);
  // The internal parameter setting before every page and repeat.
  KOLO_RESULT ApplyInternalSettings();
  // Copies the one-pass layer table for the out-group count from the
  // halftone resource into 0x90A when one-pass layer mode is on.
  KOLO_RESULT SetupOnePassLayer(int32_t out_group_count);
  // After 0x64C or 0x656 was stored: 0x657 := whether they belong together.
  KOLO_RESULT CheckCalibration(int32_t id_being_set);

  // Repeated codes get their repeat number n in bits 16-31.
  static void TagDuplicateInks(int32_t* codes, int32_t count);
  static void ClearDuplicateTags(int32_t* codes, int32_t count);
  static int32_t Fixed1024ToPercent(int32_t value);
  static int32_t PercentToFixed1024(int32_t value);
  // The value when it passes the id's checks, else limited to the id's range.
  int32_t Clamp(int32_t id, int32_t value) const;

  // The first value of an id as a 32-bit integer; false without a value.
  bool ReadFirstInt(int32_t id, int32_t* value) const;

  // The type of the parameter a public id names (the call trace shows its
  // values by it); false when the id does not convert or has no type.
  bool GetPublicType(int32_t public_id, PARAM_TYPE* type) const;

 private:
  void Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
  KOLO_RESULT Register(const PARAM_ID_INFO& record);
  KOLO_RESULT ApplyOverride(const PM_PARAM_INFO& record);
  KOLO_RESULT ApplyOverrides(int32_t pm);
  KOLO_RESULT ApplyValues(int32_t pm);
  KOLO_RESULT ApplyPrintMode(int32_t pm);
  KOLO_RESULT LoadAdditional(const char* folder);
  // Ink lists and levels.
  bool ReadInts(int32_t id, std::vector<int32_t>* out) const;
  bool ReadPublicInkList(int32_t id, std::vector<int32_t>* out) const;
  KOLO_RESULT ReadReducedInkList(int32_t id, int32_t* list, int32_t* kept, int32_t is_public);
  void UpdateAverages(const int32_t* levels, int32_t count);
  KOLO_RESULT SetInkLevels(const std::vector<int32_t>& inks, int32_t percent);
  // Internal settings.
  KOLO_RESULT ApplyDependentGroups();
  KOLO_RESULT ApplyRule(const PARAM_RULE& rule);
  bool ConditionHolds(const PARAM_ID_VALUES& condition) const;
  KOLO_RESULT FillBinary(int32_t data_id, int32_t path_id, int32_t target_id);
  bool ReadText(int32_t id, std::string* out) const;
  // The value's bytes in place (null and 0 without a value).
  void ValueBytes(int32_t id, const uint8_t** data, int32_t* size) const;

  char message_[kMessageCapacity];
  CParamStore* store_ = nullptr;
  CPmInfoReader* reader_ = nullptr;
  std::vector<PARAM_TEXT_VALUE> ini_paths_;
  // (public id, internal id), sorted by public id once registration ends.
  std::vector<std::pair<int32_t, int32_t>> id_pairs_;
};
