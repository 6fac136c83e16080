// The settings the parameter table derives on its own: the dependent-
// parameter rules and binary data before each page, the one-pass layer
// table, and the calibration check.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "common/file.h"
#include "core/params/calib_profile_check.h"
#include "core/params/param_table.h"
#include "core/pmi/pmi_layout.h"

namespace {

using namespace param_id;

constexpr int32_t kDerivedDivisor = 360;

// Element i of a stored value, as the store's checks compare it.
int32_t StoredElement(const PARAM_ENTRY& e, int32_t i) {
  const auto* bytes = static_cast<const uint8_t*>(e.values);
  // memcpy reads the element without asking for any alignment of the stored pointer.
  if (ParamElementBytes(e.type) == 4) {
    int32_t v;
    std::memcpy(&v, bytes + static_cast<size_t>(i) * 4, 4);
    return v;
  }
  // Text bytes compare as signed, other byte types as unsigned: a stored 0xFF is -1 in a text and
  // 255 elsewhere.
  return e.type == kParamTypeText ? static_cast<int8_t>(bytes[i]) : bytes[i];
}

}  // namespace

// Hands out a view into the store's own memory, not a copy, so the pointer is good only while the
// entry keeps its value. A missing or empty entry gives null and 0.
void CParamTable::ValueBytes(int32_t id, const uint8_t** data, int32_t* size) const {
  *data = nullptr;
  *size = 0;
  const PARAM_ENTRY* e = store_->FindEntry(id);
  if (!e || e->count <= 0 || !e->values) return;
  // The product is formed in 64 bits so that a large count cannot wrap before the range test; 3
  // four-byte elements give 12.
  const int64_t bytes = static_cast<int64_t>(e->count) * ParamElementBytes(e->type);
  if (bytes <= 0 || bytes > INT32_MAX) return;
  *data = static_cast<const uint8_t*>(e->values);
  *size = static_cast<int32_t>(bytes);
}

// ---------------------------------------------------------------------------
// Internal parameter setting

// Each of the condition's values equals the stored value at its position,
// as far as both reach; a value of -1 ends the comparison.
bool CParamTable::ConditionHolds(const PARAM_ID_VALUES& condition) const {
  const PARAM_ENTRY* e = store_->FindEntry(condition.id);
  if (!e || e->internal_id == 0 || ParamElementBytes(e->type) == 0) return false;
  // A parameter that exists but has no values is compared at no position, so the condition holds.
  // Stored {4, 7, 9} against wanted {4, -1, 5} also holds, because the -1 stops the comparison
  // before the 9 is reached.
  const int32_t stored = e->count > 0 && e->values ? e->count : 0;
  for (int32_t i = 0; i < stored && i < static_cast<int32_t>(condition.values.size()); ++i) {
    const int32_t wanted = condition.values[static_cast<size_t>(i)];
    if (wanted == -1) break;
    if (StoredElement(*e, i) != wanted) return false;
  }
  return true;
}

KOLO_RESULT CParamTable::ApplyRule(const PARAM_RULE& rule) {
  // The paper-size rule derives each size from its factor only when the
  // size has no positive value yet.
  const bool derived = rule.conditions.size() == 1 && rule.conditions[0].id == kDerivedCondition &&
                       rule.results.size() == 2 && rule.results[0].id == kDerivedValueX &&
                       rule.results[1].id == kDerivedValueY;
  // The rule is recognised by its exact shape: one condition and two results with these ids in
  // this order. Any other shape takes the plain path below.
  if (derived) {
    for (size_t k = 0; k < 2; ++k) {
      const PARAM_ID_VALUES& result = rule.results[k];
      int32_t current = 0;
      // A positive size is kept as it is, so applying the rule again does not overwrite it.
      if (ReadFirstInt(result.id, &current) && current > 0) continue;
      int32_t factor = 0;
      if (result.values.empty() || !ReadFirstInt(k == 0 ? kDerivedFactorX : kDerivedFactorY, &factor))
        return KOLO_ERR_INTERNAL;
      // Integer division drops the remainder: 210 with factor 720 gives 420, and 7 with factor 100
      // gives 700 / 360 = 1. The 64-bit product is range-checked before it is narrowed.
      const int64_t value = static_cast<int64_t>(result.values[0]) * factor / kDerivedDivisor;
      if (value < INT32_MIN || value > INT32_MAX) return KOLO_ERR_PMI;
      const int32_t v = static_cast<int32_t>(value);
      KOLO_RESULT r = store_->SetValue(result.id, &v, 1, 0);
      // A derived size outside the parameter's permitted range is reported as an error of the PMI
      // data that supplied it.
      if (r != KOLO_OK) return r == KOLO_ERR_PARAM_OUTRANGE ? KOLO_ERR_PMI : r;
    }
    return KOLO_OK;
  }
  // Results are stored in order, and the first failure ends the rule; the results before it stay
  // stored.
  for (const PARAM_ID_VALUES& result : rule.results) {
    KOLO_RESULT r = store_->SetValue(result.id, result.values.empty() ? nullptr : result.values.data(),
                                     static_cast<int32_t>(result.values.size()), 0);
    if (r != KOLO_OK) return r;
  }
  return KOLO_OK;
}

// Applies at most one rule per group: the first one whose conditions all hold. Groups run in order
// against the live store, so a later group's conditions see what earlier rules have set. A rule
// without conditions holds for any state, which hides the rules after it in its group.
KOLO_RESULT CParamTable::ApplyDependentGroups() {
  std::vector<PARAM_GROUP> groups;
  KOLO_RESULT r = reader_->EnumParamGroups(&groups);
  if (r != KOLO_OK) return r;
  for (const PARAM_GROUP& group : groups) {
    for (const PARAM_RULE& rule : group) {
      bool holds = true;
      for (const PARAM_ID_VALUES& condition : rule.conditions)
        holds = holds && ConditionHolds(condition);
      if (!holds) continue;
      r = ApplyRule(rule);
      if (r != KOLO_OK) return r;
      break;
    }
  }
  return KOLO_OK;
}

// target := the inline data when they have values, else the whole file the
// path names, else the target's default.
KOLO_RESULT CParamTable::FillBinary(int32_t data_id, int32_t path_id, int32_t target_id) {
  const PARAM_ENTRY* data = store_->FindEntry(data_id);
  if (data && data->count > 0) {
    const PARAM_ENTRY* target = store_->FindEntry(target_id);
    // The count passed on is in elements, so both parameters need the same element size for it to
    // mean the same number of bytes.
    if (!data->values || !target || ParamElementBytes(target->type) != ParamElementBytes(data->type))
      return KOLO_ERR_INTERNAL;
    return store_->SetValue(target_id, data->values, data->count, 0);
  }
  std::string path;
  if (!ReadText(path_id, &path) || path.empty()) return store_->ResetToDefault(target_id, 0);

  CFile file;
  file.Init(path.c_str(), kFileModeReadBinary);
  if (!file.Open()) return KOLO_ERR_FILE_OPEN;
  const int32_t size = GetFileSize(path.c_str());
  // The file becomes a value of the store whole: an empty one is useless,
  // an overlarge one is refused before anything is allocated.
  if (size <= 0 || size > kMaxInternalFileSize) return KOLO_ERR_FILE_READ;
  void* bytes = std::malloc(static_cast<size_t>(size));
  if (!bytes) return KOLO_ERR_MEMORY;
  // The size was asked by path, apart from the open handle; a read of any other length is refused
  // so that no partly filled buffer reaches the store.
  if (file.Read(bytes, size) != size) {
    std::free(bytes);
    return KOLO_ERR_FILE_READ;
  }
  // On success the buffer stays with the store and must not be freed here; on failure it still
  // belongs to this method.
  KOLO_RESULT r = store_->AttachBinary(target_id, bytes, size);
  if (r != KOLO_OK) std::free(bytes);
  return r;
}

// The order matters: the rules run first because they can set any parameter, including the inline
// data, paths and ink lists that the later steps read.
KOLO_RESULT CParamTable::ApplyInternalSettings() {
  if (!store_ || !reader_) return KOLO_ERR_INTERNAL;
  KOLO_RESULT r = ApplyDependentGroups();
  if (r != KOLO_OK) return r;
  r = FillBinary(kBinaryDataA, kBinaryPathA, kBinaryA);
  if (r != KOLO_OK) return r;
  r = FillBinary(kBinaryDataB, kBinaryPathB, kBinaryB);
  if (r != KOLO_OK) return r;
  const int32_t ink_lists[] = {kSourceInkSetAll,       kSourceInkSetColor, kInkList208,
                               KRIDS32_PRT_INKSET_ALL, kInkSetColor,       kInkSetTintedWhite};
  for (int32_t id : ink_lists) {
    // Tags go straight into the store's memory without SetValue, hence the element size test
    // before the cast. A list {5, 5, 5} becomes {5, 0x10005, 0x20005}; running this again before
    // the next page finds no equal pair and changes nothing.
    PARAM_ENTRY* e = store_->FindEntry(id);
    if (e && ParamElementBytes(e->type) == 4 && e->count > 0 && e->values)
      TagDuplicateInks(static_cast<int32_t*>(e->values), e->count);
  }
  const PARAM_ENTRY* source = store_->FindEntry(kPacketInks);
  // With an empty or absent list, the stored count keeps its previous value.
  if (source && source->count > 0) {
    const int32_t count = source->count;
    store_->SetValue(kPacketInkCount, &count, 1, 0);
  }
  return KOLO_OK;
}

// ---------------------------------------------------------------------------
// One-pass layers

KOLO_RESULT CParamTable::SetupOnePassLayer(int32_t out_group_count) {
  if (!reader_ || !store_) return KOLO_ERR_INTERNAL;
  // A group count of 0 stands for 1 on the caller's side and on the stored side, so 0 matches a
  // stored 1.
  if (out_group_count == 0) out_group_count = 1;
  int32_t expected = 1;
  if (ReadFirstInt(kOutGroupCount, &expected) && expected == 0) expected = 1;
  if (out_group_count != expected) return KOLO_ERR_PARAM_OUTRANGE;
  int32_t mode = 0;
  // Without a mode, or with mode 0, the call succeeds and leaves the stored table alone.
  if (!ReadFirstInt(kOnePassLayerMode, &mode) || mode == 0) return KOLO_OK;

  int32_t key = pmi_tag::kOnePassLayerOneGroup;
  // The selector is consulted only for two or more groups; a value other than 0 or 1 is then an
  // error.
  if (out_group_count >= 2) {
    int32_t select = 0;
    if (!ReadFirstInt(kOnePassLayerSelect, &select) || (select != 0 && select != 1))
      return KOLO_ERR_INTERNAL;
    key = select == 0 ? pmi_tag::kOnePassLayerSecond : pmi_tag::kOnePassLayerThird;
  }
  std::string path;
  if (!ReadText(kIniPathHR, &path)) return KOLO_ERR_INTERNAL;

  TdffDocument doc;
  int rc = doc.OpenFile(path.c_str(), kTdffModeFile);
  const int32_t table[] = {pmi_tag::kOnePassLayerTables, key, kTdffPathEnd};
  int32_t type = 0;
  uint32_t count = 0;
  // This first call passes no buffer and only asks for type and count, so "insufficient buffer" is
  // the expected answer for a table with content. Any other answer ends the method with the stored
  // table unchanged.
  if (rc == TDFF_OK) rc = doc.GetValue(table, &type, &count, nullptr, 0);
  if (rc != TDFF_ERR_INSUFFICENT_BUFFER) {
    doc.Close();
    return FoldTdffCode(rc);
  }
  // The table's items are bytes; a table cannot be larger than its file.
  const uint64_t bytes = static_cast<uint64_t>(TdffElementSize(type)) * count;
  const int32_t file_size = GetFileSize(path.c_str());
  // The size comes from the file's own data, so it is bounded by the file's length before the
  // allocation.
  if (bytes == 0 || file_size <= 0 || bytes > static_cast<uint64_t>(file_size)) {
    doc.Close();
    return FoldTdffCode(TDFF_ERR_FILE);
  }
  std::vector<uint8_t> buffer(static_cast<size_t>(bytes));
  rc = doc.GetValue(table, &type, &count, buffer.data(), count);
  doc.Close();
  if (rc != TDFF_OK) return FoldTdffCode(rc);
  return store_->SetValue(kOnePassLayerTable, buffer.data(), static_cast<int32_t>(bytes), 0);
}

// ---------------------------------------------------------------------------
// Calibration

KOLO_RESULT CParamTable::CheckCalibration(int32_t id_being_set) {
  if (!store_) return KOLO_ERR_INTERNAL;
  const int32_t unmatched = 0;
  // The match flag is cleared before the check, so a failing check cannot leave an earlier match
  // standing.
  store_->SetValue(kCalibMatch, &unmatched, 1, 0);
  CALIB_CHECK_VALUES values{};
  ValueBytes(kCalibResource, &values.calib, &values.calib_size);
  ValueBytes(kMediaProfile, &values.profile, &values.profile_size);
  std::vector<int32_t> types;
  ReadInts(kInputColorTypes, &types);
  // The check receives bare pointers into the store and into this local list; both must stay
  // unchanged until it returns.
  values.input_types = types.data();
  values.input_type_count = static_cast<int32_t>(types.size());
  int32_t matched = 0;
  KOLO_RESULT r = CheckCalibrationValues(id_being_set, values, &matched, message_, kMessageCapacity);
  if (matched) store_->SetValue(kCalibMatch, &matched, 1, 0);
  return r;
}
