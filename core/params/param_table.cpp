#include "core/params/param_table.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "common/strings.h"

namespace {

using namespace param_id;

// The ids whose write changes other ids before their own value is stored.
bool WritesOthersFirst(int32_t id) {
  switch (id) {
    case kPrintMode:
    case kAdditionalPmiFolder:
    case KRIDS32_J_INKAMOUNT_CALC_MODE:
    case kInkLevelFixed:
    case kInkLevelPercent:
    case kInkLevelAverage:
    case kInkLevel218:
    case kInkLevel219:
      return true;
    default:
      return false;
  }
}

int32_t Word(const void* values, int32_t index) {
  int32_t v;
  std::memcpy(&v, static_cast<const uint8_t*>(values) + static_cast<size_t>(index) * 4, 4);
  return v;
}

// A zeroed buffer of `size` bytes, aligned for the pointer-holding records
// written into it.
std::vector<uint64_t> RecordBuffer(int32_t size) {
  return std::vector<uint64_t>((static_cast<size_t>(size) + 7) / 8, 0);
}

// Whether the `count` records the reader reports lie within its buffer.
template <typename Record>
bool RecordsFit(int32_t count, const std::vector<uint64_t>& buffer) {
  return count >= 0 &&
         static_cast<uint64_t>(count) * sizeof(Record) <= buffer.size() * sizeof(uint64_t);
}

}  // namespace

CParamTable::CParamTable() { message_[0] = '\0'; }

void CParamTable::Fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(message_, kMessageCapacity, format, args);
  va_end(args);
}

bool CParamTable::ReadFirstInt(int32_t id, int32_t* value) const {
  const PARAM_ENTRY* e = store_ ? store_->FindEntry(id) : nullptr;
  if (!e || ParamElementBytes(e->type) != 4 || e->count <= 0 || !e->values) return false;
  *value = Word(e->values, 0);
  return true;
}

bool CParamTable::ReadInts(int32_t id, std::vector<int32_t>* out) const {
  out->clear();
  const PARAM_ENTRY* e = store_ ? store_->FindEntry(id) : nullptr;
  if (!e || ParamElementBytes(e->type) != 4) return false;
  if (e->count > 0 && e->values) {
    out->resize(static_cast<size_t>(e->count));
    std::memcpy(out->data(), e->values, out->size() * sizeof(int32_t));
  }
  return true;
}

bool CParamTable::ReadText(int32_t id, std::string* out) const {
  out->clear();
  const PARAM_ENTRY* e = store_ ? store_->FindEntry(id) : nullptr;
  if (!e || ParamElementBytes(e->type) != 1) return false;
  if (e->count <= 0 || !e->values) return false;
  // A value stored without checks need not hold its NUL.
  const char* text = static_cast<const char*>(e->values);
  out->assign(text, strnlen(text, static_cast<size_t>(e->count)));
  return true;
}

// ---------------------------------------------------------------------------
// Initialisation and registration

KOLO_RESULT CParamTable::Initialize(const std::vector<PARAM_TEXT_VALUE>* paths,
                                    const std::vector<PARAM_INT_VALUE>* ints) {
  if (!store_ || !reader_) return KOLO_ERR_INTERNAL;
  if (paths) ini_paths_ = *paths;
  reader_->ResetCache();
  id_pairs_.clear();
  store_->Clear();
  KOLO_RESULT r = store_->SetupParamIDTable();
  if (r != KOLO_OK) {
    Fail("Initialize Parameter Error! : SetupParamIDTable() failed.\n");
    return r;
  }

  int32_t count = 0;
  int32_t size = 0;
  r = reader_->EnumParamIDInfo(nullptr, &count, &size);
  if (KoloMainCode(r) != KOLO_ERR_BUFFER || size <= 0) {
    Fail("Initialize Parameter Error! : EnumParamIDInfo() failed.\n");
    return KOLO_ERR_PMI;
  }
  std::vector<uint64_t> buffer = RecordBuffer(size);
  r = reader_->EnumParamIDInfo(buffer.data(), &count, &size);
  if (r == KOLO_OK && !RecordsFit<PARAM_ID_INFO>(count, buffer)) r = KOLO_ERR_PMI;
  if (r != KOLO_OK) {
    Fail("Initialize Parameter Error! : EnumParamIDInfo() failed.\n");
    return r;
  }
  const auto* records = reinterpret_cast<const PARAM_ID_INFO*>(buffer.data());
  for (int32_t i = 0; i < count; ++i) {
    r = Register(records[i]);
    if (r != KOLO_OK) return r;
  }
  // Public ids are looked up by binary search, whatever order the document
  // declares its parameters in.
  std::stable_sort(id_pairs_.begin(), id_pairs_.end(),
                   [](const std::pair<int32_t, int32_t>& a, const std::pair<int32_t, int32_t>& b) {
                     return a.first < b.first;
                   });

  for (const PARAM_TEXT_VALUE& p : ini_paths_) {
    if (p.text.empty()) continue;
    r = store_->SetValue(p.id, p.text.c_str(), static_cast<int32_t>(p.text.size()) + 1, 0);
    if (r != KOLO_OK) {
      Fail("Initialize Parameter Error! : SetValue(id=%Xh, path=%s) failed. id \n",
           static_cast<unsigned>(p.id), p.text.c_str());
      return r;
    }
  }
  if (ints) {
    for (const PARAM_INT_VALUE& v : *ints) {
      r = store_->SetValue(v.id, &v.value, 1, 0);
      if (r != KOLO_OK) {
        Fail("Initialize Parameter Error! : SetValue(id=%Xh, value=%d) failed. id \n",
             static_cast<unsigned>(v.id), v.value);
        return r;
      }
    }
  }

  const int32_t limit = kParamIdLimit;
  const int32_t pm_count = reader_->GetPrintModeCount();
  const PARAM_INT_VALUE system_values[] = {{kIdLimit, limit}, {kPrintModeCount, pm_count}};
  for (const PARAM_INT_VALUE& v : system_values) {
    r = store_->SetValue(v.id, &v.value, 1, 0);
    if (r != KOLO_OK) {
      Fail("Initialize Parameter Error! : SetValue(id=%Xh, value=%d) failed. id \n",
           static_cast<unsigned>(v.id), v.value);
      return r;
    }
  }
  if (pm_count == 0) return KOLO_OK;
  int32_t pm = 0;
  if (!ReadFirstInt(kPrintMode, &pm)) return KOLO_OK;
  return SelectPrintMode(pm);
}

KOLO_RESULT CParamTable::Register(const PARAM_ID_INFO& record) {
  const int32_t id = record.internal_id;
  if (!store_->FindEntry(id)) {
    Fail("Initialize ParameterID Error! : Not found parameter id information in PMI resource. "
         "(id = %d) \n",
         id);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  const int32_t public_id = ResolvePublicId(record.public_id, id);
  KOLO_RESULT r = store_->RegisterEntry(id, public_id, record.type, record.access, record.name);
  if (r == KOLO_OK)
    r = store_->SetElementChecks(id, record.check_kind, record.ranges, record.range_count,
                                 record.allowed_values, record.allowed_count);
  if (r == KOLO_OK)
    r = store_->SetCountChecks(id, record.count_check_kind, record.count_ranges,
                               record.count_range_count, record.allow_empty);
  if (r != KOLO_OK) return r;
  const char* name = store_->FindEntry(id)->name;

  // A default must come in the items of the parameter's type.
  if (record.default_count > 0 && record.default_item_size != ParamElementBytes(record.type)) {
    Fail("Initialize ParameterID Error! : Set default value(id = %s) failed.\n", name);
    return KOLO_ERR_PMI;
  }
  r = store_->SetDefault(id, record.default_values, record.default_count);
  if (r != KOLO_OK) {
    Fail("Initialize ParameterID Error! : Set default value(id = %s) failed.\n", name);
    return r;
  }
  r = store_->SetValue(id, record.default_values, record.default_count, 0);
  if (r != KOLO_OK) {
    Fail("Initialize ParameterID Error! : Set value(id = %s) failed.\n", name);
    return r == KOLO_ERR_PARAM_OUTRANGE ? KOLO_ERR_PMI : r;
  }
  if (public_id > 0) id_pairs_.emplace_back(public_id, id);
  return KOLO_OK;
}

// ---------------------------------------------------------------------------
// Print-mode selection

KOLO_RESULT CParamTable::SelectPrintMode(int32_t pm) {
  if (pm < 0) return KOLO_ERR_PARAM_OUTRANGE;
  if (!store_ || !reader_) return KOLO_ERR_INTERNAL;
  KOLO_RESULT r = ApplyPrintMode(pm);
  if (r == KOLO_OK) return KOLO_OK;
  int32_t previous = 0;
  if (ReadFirstInt(kPrintMode, &previous) && previous != pm && previous >= 0) {
    // The first failure's message stays.
    char first[kMessageCapacity];
    std::memcpy(first, message_, sizeof(first));
    ApplyPrintMode(previous);
    std::memcpy(message_, first, sizeof(first));
  }
  return r;
}

KOLO_RESULT CParamTable::ApplyPrintMode(int32_t pm) {
  KOLO_RESULT r = ApplyOverrides(pm);
  if (r != KOLO_OK) return r;
  return ApplyValues(pm);
}

KOLO_RESULT CParamTable::ApplyOverrides(int32_t pm) {
  int32_t count = 0;
  int32_t size = 0;
  KOLO_RESULT r = reader_->EnumPmParamIDInfo(pm, nullptr, &count, &size);
  if (KoloMainCode(r) == KOLO_OK || KoloDetail(r) == TDFF_ERR_NOTSUPPORT) return KOLO_OK;
  if (KoloMainCode(r) != KOLO_ERR_BUFFER || size == 0) return r;
  std::vector<uint64_t> buffer = RecordBuffer(size);
  r = reader_->EnumPmParamIDInfo(pm, buffer.data(), &count, &size);
  if (r != KOLO_OK) return r;
  if (!RecordsFit<PM_PARAM_INFO>(count, buffer)) return KOLO_ERR_PMI;
  const auto* records = reinterpret_cast<const PM_PARAM_INFO*>(buffer.data());
  for (int32_t i = 0; i < count; ++i)
    if (ApplyOverride(records[i]) != KOLO_OK) return KOLO_ERR_PMI;
  return KOLO_OK;
}

KOLO_RESULT CParamTable::ApplyOverride(const PM_PARAM_INFO& record) {
  const int32_t id = record.internal_id;
  const PARAM_ENTRY* entry = store_->FindEntry(id);
  if (!entry) return KOLO_ERR_PARAM_OUTRANGE;
  KOLO_RESULT r = KOLO_OK;
  if (record.has_checks)
    r = store_->SetElementChecks(id, record.check_kind, record.ranges, record.range_count,
                                 record.allowed_values, record.allowed_count);
  if (r == KOLO_OK && record.has_count_check)
    r = store_->SetCountChecks(id, record.count_check_kind, record.count_ranges,
                               record.count_range_count, record.allow_empty);
  if (r != KOLO_OK || !record.has_default) return r;
  r = store_->ResetValue(id);
  if (r != KOLO_OK || record.default_count <= 0) return r;
  if (record.default_item_size != ParamElementBytes(entry->type)) {
    Fail("Initialize Custom Parameter Error! : Set default value(id = %s) failed.\n", entry->name);
    return KOLO_ERR_PMI;
  }
  r = store_->SetDefault(id, record.default_values, record.default_count);
  if (r != KOLO_OK) {
    Fail("Initialize Custom Parameter Error! : Set default value(id = %s) failed.\n", entry->name);
    return r;
  }
  r = store_->SetValue(id, record.default_values, record.default_count, 0);
  if (r != KOLO_OK) {
    Fail("Initialize Custom Parameter Error! : Set value(id = %s) failed. \n", entry->name);
    return r == KOLO_ERR_PARAM_OUTRANGE ? KOLO_ERR_PMI : r;
  }
  return KOLO_OK;
}

KOLO_RESULT CParamTable::ApplyValues(int32_t pm) {
  int32_t count = 0;
  int32_t size = 0;
  KOLO_RESULT r = reader_->EnumPmInfoValue(pm, nullptr, &count, &size);
  if (r != KOLO_OK && KoloMainCode(r) != KOLO_ERR_BUFFER) {
    Fail("PMI Error! : EnumPmInfoValue() failed.\n");
    return r;
  }
  if (size == 0) return r;
  std::vector<uint64_t> buffer = RecordBuffer(size);
  r = reader_->EnumPmInfoValue(pm, buffer.data(), &count, &size);
  if (r == KOLO_OK && !RecordsFit<PM_INFO_VALUE>(count, buffer)) r = KOLO_ERR_PMI;
  if (r != KOLO_OK) {
    Fail("PMI Error! : EnumPmInfoValue() failed.\n");
    return r;
  }
  const auto* records = reinterpret_cast<const PM_INFO_VALUE*>(buffer.data());
  for (int32_t i = 0; i < count; ++i) {
    const PM_INFO_VALUE& v = records[i];
    const PARAM_ENTRY* entry = store_->FindEntry(v.id);
    r = store_->SetValue(v.id, v.values, v.count, 0);
    if (r != KOLO_OK) {
      if (entry)
        Fail("PMI Error! : Set value(id = %s) failed.\n", entry->name);
      else
        Fail("PMI Error! : Set value(id = %Xh) failed.\n", static_cast<unsigned>(v.id));
      return r == KOLO_ERR_PARAM_OUTRANGE ? KOLO_ERR_PMI : r;
    }
    r = store_->SetDefault(v.id, v.values, v.count);
    if (r != KOLO_OK) {
      if (entry)
        Fail("PMI Error! : Set default value(id = %s) failed.\n", entry->name);
      else
        Fail("PMI Error! : Set default value(id = %Xh) failed.\n", static_cast<unsigned>(v.id));
      return r;
    }
  }
  return KOLO_OK;
}

KOLO_RESULT CParamTable::LoadAdditional(const char* folder) {
  if (!reader_) return KOLO_ERR_INTERNAL;
  KOLO_RESULT r = KOLO_OK;
  if (folder) {
    std::string path(folder);
    if (path.find('/') == std::string::npos) return KOLO_ERR_FILE_OPEN;
    if (path.back() != '/') path += '/';
    path += "krmc_pmi";
    path += ".tdf";
    r = reader_->LoadFiles(nullptr, path.c_str());
  } else {
    reader_->ResetCache();
  }
  // A failed load may have dropped the additional document.
  const int32_t count = reader_->GetPrintModeCount();
  store_->SetValue(kPrintModeCount, &count, 1, 0);
  return r;
}

KOLO_RESULT CParamTable::CheckColorReproduction(int32_t value) {
  if (!store_ || !reader_) return KOLO_ERR_INTERNAL;
  int32_t pm = 0;
  if (!ReadFirstInt(kPrintMode, &pm)) return KOLO_ERR_PARAM_OUTRANGE;
  int32_t n = 0;
  KOLO_RESULT r = reader_->GetPmList(pm, nullptr, 0, &n);
  if (KoloMainCode(r) != KOLO_ERR_BUFFER) return r;
  std::vector<int32_t> list(static_cast<size_t>(n));
  r = reader_->GetPmList(pm, list.data(), n, &n);
  if (r != KOLO_OK) return r;
  return std::find(list.begin(), list.end(), value) != list.end() ? KOLO_OK
                                                                  : KOLO_ERR_PARAM_OUTRANGE;
}

// ---------------------------------------------------------------------------
// Values

KOLO_RESULT CParamTable::SetValue(int32_t id, const void* values, int32_t count, int32_t check) {
  ClearMessage();
  if (!store_) return KOLO_ERR_INTERNAL;
  // Refused before any side effect, as the store would refuse it.
  if (count < 0) return KOLO_ERR_PARAM_OUTRANGE;
  KOLO_RESULT r = KOLO_OK;
  // What the id itself refuses (its access or its value) changes nothing.
  if (WritesOthersFirst(id) && (r = store_->CheckWrite(id, values, count, check)) != KOLO_OK)
    return r;
  switch (id) {
    case kReinitialize:
      if (!values || count == 0) return KOLO_ERR_PARAM_NOT_SUPPORT;
      if (count != 1) return KOLO_ERR_PARAM_OUTRANGE;
      return Word(values, 0) != 0 ? Initialize(nullptr, nullptr) : KOLO_OK;

    case kPrintMode:
      if (!values || count == 0) return KOLO_ERR_PARAM_NOT_SUPPORT;
      r = SelectPrintMode(Word(values, 0));
      if (r != KOLO_OK) return r;
      return store_->SetValue(id, values, count, check);

    case kAdditionalPmiFolder:
      if (values && count > 0) {
        if (!std::memchr(values, '\0', static_cast<size_t>(count))) return KOLO_ERR_PARAM_OUTRANGE;
        r = LoadAdditional(static_cast<const char*>(values));
      } else {
        r = LoadAdditional(nullptr);
      }
      if (r != KOLO_OK) return r;
      return store_->SetValue(id, values, count, check);

    case KRIDS32_J_INKAMOUNT_CALC_MODE: {
      r = store_->SetValue(kInkAmountModeCopy, values, count, check);
      if (r != KOLO_OK) return r;
      r = store_->SetValue(id, values, count, check);
      if (r != KOLO_OK) {
        const int32_t zero = 0;
        store_->SetValue(kInkAmountModeCopy, &zero, 1, 0);
      }
      return r;
    }

    case kJobText:
      r = store_->SetValue(id, values, count, check);
      if (r == KOLO_OK && count > 0) {
        const int32_t last = count - 1;
        store_->SetValue(kJobTextUnits, &last, 1, 0);
      }
      return r;

    case kInkLevelFixed:
    case kInkLevelPercent: {
      const PARAM_ENTRY* e = store_->FindEntry(id);
      if (!e || ParamElementBytes(e->type) != 4) break;
      const bool given = values && count > 0;
      std::vector<int32_t> converted(given ? static_cast<size_t>(count) : 0);
      if (id == kInkLevelFixed) {
        for (int32_t i = 0; i < static_cast<int32_t>(converted.size()); ++i)
          converted[i] = Clamp(kInkLevelPercent, Fixed1024ToPercent(Word(values, i)));
        // Keeping the percent copy and the averages in step is best effort.
        if (store_->SetValue(kInkLevelPercent, converted.data(), count, 0) == KOLO_OK)
          UpdateAverages(nullptr, 0);
      } else {
        for (int32_t i = 0; i < static_cast<int32_t>(converted.size()); ++i)
          converted[i] = Clamp(kInkLevelFixed, PercentToFixed1024(Word(values, i)));
        r = store_->SetValue(kInkLevelFixed, converted.data(), count, 0);
        if (r != KOLO_OK) return r;
        // Without levels the averages follow the stored ones.
        UpdateAverages(given ? static_cast<const int32_t*>(values) : nullptr, given ? count : 0);
      }
      return store_->SetValue(id, values, count, check);
    }

    case kInkLevelAverage:
    case kInkLevel218:
    case kInkLevel219: {
      if (!values || count == 0) return KOLO_ERR_PARAM_NOT_SUPPORT;
      std::vector<int32_t> inks;
      if (id == kInkLevelAverage)
        ReadPublicInkList(kInkSetColor, &inks);
      else
        inks.push_back(id == kInkLevel218 ? kInkCode218 : kInkCode219);
      r = SetInkLevels(inks, Word(values, 0));
      if (r != KOLO_OK) return r;
      return store_->SetValue(id, values, count, check);
    }

    case kColorReproductionChoice: {
      std::vector<int32_t> list;
      const PARAM_ENTRY* e = store_->FindEntry(id);
      if (e && ParamElementBytes(e->type) == 4 && values && count > 0 &&
          ReadInts(kColorReproductions, &list) && !list.empty() &&
          std::find(list.begin(), list.end(), Word(values, 0)) == list.end())
        return KOLO_ERR_PARAM_OUTRANGE;
      return store_->SetValue(id, values, count, check);
    }

    case kCalibResource:
    case kMediaProfile:
      r = store_->SetValue(id, values, count, check);
      if (r == KOLO_OK) r = CheckCalibration(id);
      return r;

    default:
      break;
  }
  return store_->SetValue(id, values, count, check);
}

// The stored ink list read with capacity 20 (a longer list fails with
// 0x02000000), reduced to its non-negative entries.
KOLO_RESULT CParamTable::ReadReducedInkList(int32_t id, int32_t* list, int32_t* kept,
                                            int32_t is_public) {
  int32_t n = kInkListMax;
  KOLO_RESULT r = store_->GetValue(id, list, &n, is_public);
  if (r != KOLO_OK) return r;
  int32_t k = 0;
  for (int32_t i = 0; i < n; ++i)
    if (list[i] >= 0) list[k++] = list[i];
  if (is_public) ClearDuplicateTags(list, k);
  *kept = k;
  return KOLO_OK;
}

KOLO_RESULT CParamTable::GetValue(int32_t id, void* values, int32_t* count, int32_t is_public) {
  if (!store_) return KOLO_ERR_INTERNAL;
  const PARAM_ENTRY* e = store_->FindEntry(id);
  if (!IsInkList(id) || !e || ParamElementBytes(e->type) != 4)
    return store_->GetValue(id, values, count, is_public);
  if (!count) return KOLO_ERR_PARAM_NOT_SUPPORT;
  if (*count < 0) return KOLO_ERR_PARAM_OUTRANGE;
  int32_t list[kInkListMax];
  int32_t kept = 0;
  KOLO_RESULT r = ReadReducedInkList(id, list, &kept, is_public);
  if (r != KOLO_OK) return r;
  if (!values) {
    *count = kept;
    return kept != 0 ? KOLO_ERR_BUFFER : KOLO_OK;
  }
  if (*count < kept) {
    *count = kept;
    return KOLO_ERR_BUFFER;
  }
  if (kept > 0) std::memcpy(values, list, static_cast<size_t>(kept) * sizeof(int32_t));
  *count = kept;
  return KOLO_OK;
}

KOLO_RESULT CParamTable::GetValueCount(int32_t id, int32_t* count, int32_t is_public) {
  if (!store_) return KOLO_ERR_INTERNAL;
  if (!is_public || !IsInkList(id)) return store_->GetCount(id, count, is_public);
  if (!count) return KOLO_ERR_PARAM;
  const PARAM_ENTRY* e = store_->FindEntry(id);
  if (!e || ParamElementBytes(e->type) != 4) return store_->GetCount(id, count, is_public);
  // A list the reduced read refuses (longer than 20) is reported as that
  // failure, not as an empty list.
  int32_t list[kInkListMax];
  int32_t kept = 0;
  KOLO_RESULT r = ReadReducedInkList(id, list, &kept, is_public);
  if (r != KOLO_OK) return r;
  *count = kept;
  return KOLO_OK;
}

KOLO_RESULT CParamTable::GetValuePointer(int32_t id, void** pointer, int32_t check) {
  if (!store_) return KOLO_ERR_INTERNAL;
  return store_->GetValuePointer(id, pointer, check);
}

KOLO_RESULT CParamTable::CheckValue(int32_t id, const void* values, int32_t count) {
  if (!store_) return KOLO_ERR_INTERNAL;
  return store_->CheckValue(id, values, count);
}

KOLO_RESULT CParamTable::ResetToDefault(int32_t id, int32_t check) {
  if (!store_) return KOLO_ERR_INTERNAL;
  KOLO_RESULT r = store_->ResetToDefault(id, check);
  if (r != KOLO_OK) return r;
  if (id == kPrintMode) {
    int32_t pm = 0;
    return ReadFirstInt(kPrintMode, &pm) ? SelectPrintMode(pm) : KOLO_OK;
  }
  if (id == kAdditionalPmiFolder) {
    std::string folder;
    if (ReadText(id, &folder) && !folder.empty()) return LoadAdditional(folder.c_str());
    return LoadAdditional(nullptr);
  }
  return KOLO_OK;
}

KOLO_RESULT CParamTable::ConvertParamID(int32_t public_id, int32_t* internal_id) const {
  if (!internal_id) return KOLO_ERR_PARAM;
  auto it = std::lower_bound(
      id_pairs_.begin(), id_pairs_.end(), public_id,
      [](const std::pair<int32_t, int32_t>& pair, int32_t key) { return pair.first < key; });
  if (it == id_pairs_.end() || it->first != public_id) return KOLO_ERR_PARAM_OUTRANGE;
  *internal_id = it->second;
  return KOLO_OK;
}

KOLO_RESULT CParamTable::GetPublicID(int32_t internal_id, int32_t* public_id) const {
  if (!public_id) return KOLO_ERR_PARAM;
  const PARAM_ENTRY* e = store_ ? store_->FindEntry(internal_id) : nullptr;
  // Only positive public ids are visible to the host.
  if (!e || e->internal_id == 0 || e->public_id <= 0) return KOLO_ERR_PARAM_OUTRANGE;
  *public_id = e->public_id;
  return KOLO_OK;
}

bool CParamTable::GetPublicType(int32_t public_id, PARAM_TYPE* type) const {
  int32_t id = 0;
  return store_ && ConvertParamID(public_id, &id) == KOLO_OK && store_->GetType(id, type) == KOLO_OK;
}
