// Ids and helpers shared by the files of CPRTInfoSet.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/params/param_ids.h"
#include "kolo/kolo_records.h"

namespace prt_info {

using namespace param_id;

// Ids the page validation reads or writes.
constexpr int32_t kSpoolTypeId = 0x134;
constexpr int32_t kOutGroupInfoMax = 0x118;
constexpr int32_t kSupportInkCode = 0x11C;
constexpr int32_t kSupportImageInfoMax = 0x116;
constexpr int32_t kSupportCccMax = 0x119;
constexpr int32_t kSupportConvInfoMax = 0x117;
constexpr int32_t kSupportInputDataType = 0x11D;
constexpr int32_t kSupportInputDataTypeSub = 0x12A;
constexpr int32_t kSupportInputDataCh = 0x11E;
constexpr int32_t kSupportInputDataChCode = 0x11F;
constexpr int32_t kSupportResolutions = 0x129;
constexpr int32_t kHtPrtResolutionX = 0x61E;
constexpr int32_t kHtPrtResolutionY = 0x61F;
constexpr int32_t kHtOutInkSetAll = IDS32_H_OUT_INKSET_ALL;
constexpr int32_t kPaperSizeId = kDerivedCondition;  // 783
constexpr int32_t kPaperSizeX = kDerivedValueX;      // 784
constexpr int32_t kPaperSizeY = kDerivedValueY;      // 785
constexpr int32_t kPageWidthDots = 0x925;            // 2341
constexpr int32_t kPageHeightDots = 0x926;           // 2342
// The margins around the printed image (71 each without a value).
constexpr int32_t kMargin515 = 0x203;
constexpr int32_t kMargin528 = 0x210;
constexpr int32_t kMargin529 = 0x211;
constexpr int32_t kMargin530 = 0x212;
constexpr int32_t kMarginDefault = 71;

// Public ids of custom parameters given in percent, and the table they become.
constexpr int32_t kCustomLevelPerInk = 624;
constexpr int32_t kCustomLevelColor = 625;
constexpr int32_t kCustomLevel218 = 626;
constexpr int32_t kCustomLevel219 = 627;
constexpr int32_t kCustomLevelTable = 619;
constexpr int32_t kFixedFull = 1024;  // 100 %

constexpr int32_t kDataTypeOther7 = 7;

inline bool Contains(const std::vector<int32_t>& list, int32_t value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

inline bool Contains(const int32_t* list, int32_t count, int32_t value) {
  return std::find(list, list + std::max(count, 0), value) != list + std::max(count, 0);
}

inline bool IsSingleInk(int32_t code) {
  return code >= KOLO_CH_INK_FIRST && code <= KOLO_CH_INK_LAST;
}

// A 64-bit quantity brought back to the 32-bit range it is stored in.
inline int32_t Saturate(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// (int) of a double, without the undefined conversions out of range.
inline int32_t SaturateDouble(double v) {
  if (!(v < 2147483647.0)) return std::numeric_limits<int32_t>::max();
  if (!(v > -2147483648.0)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

}  // namespace prt_info
