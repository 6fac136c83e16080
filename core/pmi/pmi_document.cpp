/*
 * Answers print-mode, parameter and dependent-group questions from memory after the first read.
 * Each Fill function sets its valid flag as the last step, so a read that fails is tried again on
 * the next call. Value lookups rest on LocatePrintMode: the positions and table indexes it leaves
 * in the base class tell FillValueCache which groups to read and which it already holds.
 * ResetCache has to drop all of this together with the base state, since it belongs to the
 * document that was open.
 */
#include "core/pmi/pmi_document.h"

#include <climits>
#include <cstring>

#include "core/pmi/pmi_layout.h"

using namespace pmi_tag;

namespace {

// With a duplicate tag the first entry wins. The pointer leads into the vector and holds only
// until that vector is refilled.
const TdffRawEntry* FindRaw(const std::vector<TdffRawEntry>& entries, int32_t tag) {
  for (const TdffRawEntry& e : entries)
    if (e.GetTag() == tag) return &e;
  return nullptr;
}

// An empty path: with a start handle it names the handle's own group, so ReadGroup can read a
// located group whole.
const int32_t kHere[] = {kTdffPathEnd};

}  // namespace

CPmiDocument::CPmiDocument() = default;

CPmiDocument::~CPmiDocument() = default;

// OpenImage and OpenFile of the base class call this override, so opening another document empties
// these caches too.
int CPmiDocument::ResetCache() {
  CResourceDocument::ResetCache();
  param_cache_filled_ = false;
  param_cache_.clear();
  override_cache_valid_ = false;
  override_pm_ = -1;
  override_cache_.clear();
  group_cache_filled_ = false;
  group_cache_.clear();
  value_cache_valid_ = false;
  value_pm_ = -1;
  pm_values_.clear();
  value_a_ = -1;
  a_values_.clear();
  value_c_ = -1;
  c_values_.clear();
  selectable_built_ = false;
  selectable_.clear();
  return TDFF_OK;
}

// ---------------------------------------------------------------------------
// Print modes and values

int CPmiDocument::GetPrintModeIndex(int32_t n, int32_t* out) {
  int built = TDFF_OK;
  if (!selectable_built_) {
    // A failing walk keeps the print modes found before it; the call that
    // built the list reports the failure after answering.
    built = WalkSelectable(INT32_MAX, &selectable_);
    // Set even after a failing walk: the file is not walked again, and later calls answer TDFF_OK
    // for the print modes kept.
    selectable_built_ = true;
  }
  if (!out) return TDFF_ERR_PARAM;
  if (selectable_.empty()) return TDFF_ERR_UNKNOWN;
  if (n < 0 || n >= static_cast<int32_t>(selectable_.size())) return TDFF_ERR_PARAM;
  *out = selectable_[static_cast<size_t>(n)];
  return built;
}

// Table entries are shared between print modes: when modes 5 and 6 both name entry 3 of table A,
// asking for 6 after 5 finds value_a_ equal to index_a_ and keeps a_values_.
int CPmiDocument::FillValueCache(int32_t pm) {
  if (value_cache_valid_ && pm == value_pm_) return TDFF_OK;
  value_cache_valid_ = false;
  int rc = LocatePrintMode(pm);
  if (rc != TDFF_OK) return rc;
  if (pm_position_ == 0) return TDFF_ERR_UNKNOWN;
  rc = ReadGroup(kHere, &pm_position_, &pm_values_);
  if (rc != TDFF_OK) return rc;
  if (a_position_ != 0 && value_a_ != index_a_) {
    // Cleared before the read, so that a failure cannot leave the old index standing for entries
    // that were not read.
    value_a_ = -1;
    rc = ReadGroup(kHere, &a_position_, &a_values_);
    if (rc != TDFF_OK) return rc;
    value_a_ = index_a_;
  }
  if (c_position_ != 0 && value_c_ != index_c_) {
    value_c_ = -1;
    rc = ReadGroup(kHere, &c_position_, &c_values_);
    if (rc != TDFF_OK) return rc;
    value_c_ = index_c_;
  }
  value_pm_ = pm;
  value_cache_valid_ = true;
  return TDFF_OK;
}

// The print mode's own group comes first, then table A, then the entry of index C; the first hit
// hides the rest. capacity counts items, not bytes: a value of 3 items asked with capacity 2
// answers TDFF_ERR_INSUFFICENT_BUFFER with type and count 3 filled in.
int CPmiDocument::GetPmValue(int32_t pm, int32_t id, int32_t* type, int32_t* count, void* buffer,
                             int32_t capacity) {
  if (!type || !count) return TDFF_ERR_PARAM;
  int rc = FillValueCache(pm);
  if (rc != TDFF_OK) return rc;
  const TdffRawEntry* e = FindRaw(pm_values_, id);
  if (!e && a_position_ != 0) e = FindRaw(a_values_, id);
  if (!e && c_position_ != 0) e = FindRaw(c_values_, id);
  if (!e) return TDFF_ERR_NOTSUPPORT;
  if (e->GetCount() > static_cast<uint32_t>(INT32_MAX)) return TDFF_ERR_FILE;
  *type = e->GetType();
  *count = static_cast<int32_t>(e->GetCount());
  if (!buffer || capacity < *count) return *count == 0 ? TDFF_OK : TDFF_ERR_INSUFFICENT_BUFFER;
  if (e->GetByteSize() > 0) std::memcpy(buffer, e->GetData(), e->GetByteSize());
  return TDFF_OK;
}

// ---------------------------------------------------------------------------
// Parameter information and overrides

std::vector<ParamGroupEntries> CPmiDocument::Groups(const std::vector<CachedGroup>& cache) {
  std::vector<ParamGroupEntries> groups;
  groups.reserve(cache.size());
  // Only pointers to the entries are taken, so the cache must stay unchanged until the packer is
  // done.
  for (const CachedGroup& g : cache) groups.push_back({g.id, &g.entries});
  return groups;
}

int CPmiDocument::ReadSubgroups(const int32_t* path, const std::vector<int32_t>& ids,
                                std::vector<CachedGroup>* out) {
  TdffGroupHandle group = 0;
  int rc = doc_.LocateGroup(path, &group);
  if (rc != TDFF_OK) return rc;
  std::vector<CachedGroup> cache(ids.size());
  for (size_t i = 0; i < ids.size(); ++i) {
    cache[i].id = ids[i];
    // i is a directory position, not a tag, so ids must be in directory order, as ReadParamIds and
    // ReadPmParamIds return them.
    rc = doc_.ReadSubgroupEntries(static_cast<int32_t>(i), &cache[i].entries, &group);
    if (rc != TDFF_OK) return rc;
  }
  out->swap(cache);
  return TDFF_OK;
}

int CPmiDocument::FillParamCache() {
  if (param_cache_filled_) return TDFF_OK;
  std::vector<int32_t> ids;
  int rc = ReadParamIds(&ids);
  if (rc != TDFF_OK) return rc;
  const int32_t path[] = {kParamInfoRoot, kParamInfo, kTdffPathEnd};
  rc = ReadSubgroups(path, ids, &param_cache_);
  if (rc != TDFF_OK) return rc;
  param_cache_filled_ = true;
  return TDFF_OK;
}

int CPmiDocument::EnumParamIDInfo(void* buffer, int32_t* count, int32_t* size) {
  if (!count || !size) return TDFF_ERR_PARAM;
  int rc = FillParamCache();
  if (rc != TDFF_OK) return rc;
  *count = static_cast<int32_t>(param_cache_.size());
  return PackParamIdInfo(Groups(param_cache_), false, buffer, size);
}

int CPmiDocument::GetParamIDInfo(int32_t id, void* buffer, int32_t* size) {
  if (!size) return TDFF_ERR_PARAM;
  int rc = FillParamCache();
  if (rc != TDFF_OK) return rc;
  for (const CachedGroup& g : param_cache_)
    if (g.id == id) return PackParamIdInfo({{g.id, &g.entries}}, false, buffer, size);
  *size = 0;
  // An unknown id is not an error: it answers size 0, as PackParamGroup does in the base class.
  return buffer ? TDFF_OK : TDFF_ERR_INSUFFICENT_BUFFER;
}

int CPmiDocument::FillOverrideCache(int32_t pm) {
  if (override_cache_valid_ && pm == override_pm_) return TDFF_OK;
  override_cache_valid_ = false;
  override_cache_.clear();
  std::vector<int32_t> ids;
  int rc = ReadPmParamIds(pm, &ids);
  if (rc != TDFF_OK) return rc;
  // pm cannot be the path terminator here, because ReadPmParamIds has already refused it.
  const int32_t path[] = {kParamInfoRoot, kPmOverrides, pm, kTdffPathEnd};
  rc = ReadSubgroups(path, ids, &override_cache_);
  if (rc != TDFF_OK) return rc;
  override_pm_ = pm;
  override_cache_valid_ = true;
  return TDFF_OK;
}

int CPmiDocument::EnumPmParamIDInfo(int32_t pm, void* buffer, int32_t* count, int32_t* size) {
  if (!count || !size) return TDFF_ERR_PARAM;
  int rc = FillOverrideCache(pm);
  if (rc != TDFF_OK) return rc;
  *count = static_cast<int32_t>(override_cache_.size());
  return PackPmParamInfo(Groups(override_cache_), buffer, size);
}

int CPmiDocument::GetPmParamIDInfo(int32_t pm, int32_t id, void* buffer, int32_t* size) {
  if (!size) return TDFF_ERR_PARAM;
  int rc = FillOverrideCache(pm);
  // TDFF_ERR_NOTSUPPORT is taken as a print mode without overrides and ends in the same size 0
  // answer as an id that is not overridden.
  if (rc != TDFF_OK && rc != TDFF_ERR_NOTSUPPORT) return rc;
  if (rc == TDFF_OK) {
    for (const CachedGroup& g : override_cache_)
      if (g.id == id) return PackPmParamInfo({{g.id, &g.entries}}, buffer, size);
  }
  *size = 0;
  return buffer ? TDFF_OK : TDFF_ERR_INSUFFICENT_BUFFER;
}

// ---------------------------------------------------------------------------
// Dependent-parameter groups

int CPmiDocument::FillGroupCache() {
  int32_t group_count = 0;
  int rc = GetGroupCount(&group_count);
  if (rc != TDFF_OK) return rc;
  std::vector<PARAM_GROUP> cache;
  // g serves as the group's tag, not only as its position; this relies on the groups being tagged
  // 0, 1, 2 and so on.
  for (int32_t g = 0; g < group_count; ++g) {
    int32_t rule_count = 0;
    rc = GetGroupEntryCount(g, &rule_count);
    if (rc != TDFF_OK) return rc;
    PARAM_GROUP group;
    for (int32_t r = 0; r < rule_count; ++r) {
      int32_t rule_tag = 0;
      rc = GetGroupEntryID(g, r, &rule_tag);
      // A rule position that the directory does not have ends this group and keeps the rules read
      // so far.
      if (rc == TDFF_ERR_NOTSUPPORT) break;
      if (rc != TDFF_OK) return rc;
      PARAM_RULE rule;
      rc = ReadRule(g, rule_tag, &rule);
      if (rc != TDFF_OK) return rc;
      group.push_back(std::move(rule));
    }
    cache.push_back(std::move(group));
  }
  group_cache_.swap(cache);
  group_cache_filled_ = true;
  return TDFF_OK;
}

// The caller receives a copy, which stays usable after a reset.
int CPmiDocument::EnumParamGroups(std::vector<PARAM_GROUP>* groups) {
  if (!groups) return TDFF_ERR_PARAM;
  if (!group_cache_filled_) {
    int rc = FillGroupCache();
    if (rc != TDFF_OK) {
      group_cache_.clear();
      return rc;
    }
  }
  *groups = group_cache_;
  return TDFF_OK;
}
