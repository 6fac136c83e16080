// CPmiDocument: a resource document that keeps what it has read, so that
// repeated questions about the same print mode, the parameter information
// or the dependent-parameter groups do not walk the file again. Caches fill
// on first use and live until the next reset (the value and override caches
// until another print mode is asked). The caches read whole groups, so the
// document must be opened file-backed (TDFF mode 0).
#pragma once

#include <cstdint>
#include <vector>

#include "core/pmi/resource_document.h"

class CPmiDocument : public CResourceDocument {
 public:
  CPmiDocument();
  ~CPmiDocument() override;

  int GetPrintModeIndex(int32_t n, int32_t* out) override;
  int GetPmValue(int32_t pm, int32_t id, int32_t* type, int32_t* count, void* buffer,
                 int32_t capacity) override;
  int EnumParamIDInfo(void* buffer, int32_t* count, int32_t* size) override;
  int GetParamIDInfo(int32_t id, void* buffer, int32_t* size) override;
  int EnumPmParamIDInfo(int32_t pm, void* buffer, int32_t* count, int32_t* size) override;
  int GetPmParamIDInfo(int32_t pm, int32_t id, void* buffer, int32_t* size) override;
  int ResetCache() override;
  // Every dependent-parameter group with its rules, in directory order.
  virtual int EnumParamGroups(std::vector<PARAM_GROUP>* groups);

 private:
  struct CachedGroup {
    int32_t id;
    std::vector<TdffRawEntry> entries;
  };
  // Each id's subgroup, by position, of the group at `path`; `out` is
  // replaced only when all are read.
  int ReadSubgroups(const int32_t* path, const std::vector<int32_t>& ids,
                    std::vector<CachedGroup>* out);
  int FillParamCache();
  int FillOverrideCache(int32_t pm);
  int FillValueCache(int32_t pm);
  int FillGroupCache();
  // The cached groups as the record packers take them.
  static std::vector<ParamGroupEntries> Groups(const std::vector<CachedGroup>& cache);

  bool param_cache_filled_ = false;
  std::vector<CachedGroup> param_cache_;

  bool override_cache_valid_ = false;
  int32_t override_pm_ = -1;
  std::vector<CachedGroup> override_cache_;

  bool group_cache_filled_ = false;
  std::vector<PARAM_GROUP> group_cache_;

  bool value_cache_valid_ = false;
  int32_t value_pm_ = -1;
  std::vector<TdffRawEntry> pm_values_;
  int32_t value_a_ = -1;
  std::vector<TdffRawEntry> a_values_;
  int32_t value_c_ = -1;
  std::vector<TdffRawEntry> c_values_;

  bool selectable_built_ = false;
  std::vector<int32_t> selectable_;
};
