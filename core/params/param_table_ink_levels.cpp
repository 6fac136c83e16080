// The ink lists and per-ink levels of the parameter table: duplicate-ink
// tags, the percent and 1/1024 forms of the levels, and the averages that
// follow them.
#include <algorithm>
#include <climits>

#include "core/params/param_table.h"

namespace {

using namespace param_id;

constexpr int32_t kFullPercent = 100;
constexpr int32_t kFullFixed = 1024;

int32_t ToInt32(double value) {
  if (value >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  if (value <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  return static_cast<int32_t>(value);  // truncates toward zero
}

bool Contains(const std::vector<int32_t>& list, int32_t code) {
  return std::find(list.begin(), list.end(), code) != list.end();
}

}  // namespace

void CParamTable::TagDuplicateInks(int32_t* codes, int32_t count) {
  if (!codes) return;
  for (int32_t i = 0; i < count; ++i) {
    uint32_t n = 0;
    for (int32_t j = i + 1; j < count; ++j) {
      if (codes[j] != codes[i]) continue;
      ++n;
      codes[j] = static_cast<int32_t>(static_cast<uint32_t>(codes[j]) | (n << 16));
    }
  }
}

void CParamTable::ClearDuplicateTags(int32_t* codes, int32_t count) {
  if (!codes) return;
  for (int32_t i = 0; i < count; ++i) codes[i] &= 0xFFFF;
}

int32_t CParamTable::Fixed1024ToPercent(int32_t value) {
  return ToInt32(value * 100.0 * (1.0 / 1024) + 0.5);
}

int32_t CParamTable::PercentToFixed1024(int32_t value) {
  return ToInt32(value * 1024.0 / 100 + 0.5);
}

int32_t CParamTable::Clamp(int32_t id, int32_t value) const {
  if (!store_ || store_->CheckValue(id, &value, 1) == KOLO_OK) return value;
  int32_t minimum = 0;
  int32_t maximum = 0;
  if (store_->GetRangeMinMax(id, &minimum, &maximum) != KOLO_OK) return value;
  return std::min(std::max(value, minimum), maximum);
}

// The stored list without negative entries and without tags, as the host
// sees it; empty when it cannot be read or holds more than 20 codes.
bool CParamTable::ReadPublicInkList(int32_t id, std::vector<int32_t>* out) const {
  std::vector<int32_t> stored;
  out->clear();
  if (!ReadInts(id, &stored) || stored.size() > static_cast<size_t>(kInkListMax)) return false;
  for (int32_t code : stored)
    if (code >= 0) out->push_back(code & 0xFFFF);
  return true;
}

// 0x638 := the average level over the inks of 0x313 (unchanged when that
// list is empty), 0x639 and 0x63A := the levels of ink codes 218 and 219.
// Levels are aligned with 0x312; a position without an ink there counts for
// nothing. Null levels stand for the stored 0x637.
void CParamTable::UpdateAverages(const int32_t* levels, int32_t count) {
  std::vector<int32_t> stored;
  if (!levels) {
    ReadInts(kInkLevelPercent, &stored);
    levels = stored.data();
    count = static_cast<int32_t>(stored.size());
  }
  std::vector<int32_t> all, color;
  ReadPublicInkList(KRIDS32_PRT_INKSET_ALL, &all);
  ReadPublicInkList(kInkSetColor, &color);

  int64_t sum = 0;
  int32_t level218 = kFullPercent;
  int32_t level219 = kFullPercent;
  bool found218 = false;
  bool found219 = false;
  const int32_t positions = std::min(count, static_cast<int32_t>(all.size()));
  for (int32_t i = 0; i < positions; ++i) {
    const int32_t ink = all[static_cast<size_t>(i)];
    if (Contains(color, ink)) sum += levels[i];
    if (ink == kInkCode218 && !found218) {
      level218 = levels[i];
      found218 = true;
    }
    if (ink == kInkCode219 && !found219) {
      level219 = levels[i];
      found219 = true;
    }
  }
  if (!color.empty()) {
    const int32_t average = Clamp(kInkLevelAverage, ToInt32(static_cast<double>(
                                                        sum / static_cast<int64_t>(color.size()))));
    store_->SetValue(kInkLevelAverage, &average, 1, 0);
  }
  level218 = Clamp(kInkLevel218, level218);
  level219 = Clamp(kInkLevel219, level219);
  store_->SetValue(kInkLevel218, &level218, 1, 0);
  store_->SetValue(kInkLevel219, &level219, 1, 0);
}

// Gives the inks of `inks` the level `percent` in 0x637 and its 1/1024 form
// in 0x613; the other positions of 0x312 keep their stored levels (full
// level where none is stored).
KOLO_RESULT CParamTable::SetInkLevels(const std::vector<int32_t>& inks, int32_t percent) {
  std::vector<int32_t> all, stored_percent, stored_fixed;
  ReadPublicInkList(KRIDS32_PRT_INKSET_ALL, &all);
  ReadInts(kInkLevelPercent, &stored_percent);
  ReadInts(kInkLevelFixed, &stored_fixed);
  std::vector<int32_t> levels_percent(all.size());
  std::vector<int32_t> levels_fixed(all.size());
  const int32_t fixed = PercentToFixed1024(percent);
  for (size_t i = 0; i < all.size(); ++i) {
    const bool chosen = Contains(inks, all[i]);
    levels_percent[i] = chosen ? percent : i < stored_percent.size() ? stored_percent[i] : kFullPercent;
    levels_fixed[i] = chosen ? fixed : i < stored_fixed.size() ? stored_fixed[i] : kFullFixed;
  }
  const int32_t n = static_cast<int32_t>(all.size());
  KOLO_RESULT r = store_->SetValue(kInkLevelPercent, levels_percent.data(), n, 0);
  if (r != KOLO_OK) return r;
  return store_->SetValue(kInkLevelFixed, levels_fixed.data(), n, 0);
}
