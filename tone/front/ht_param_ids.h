// Internal parameter ids that kolotone reads from or writes to kolocore's
// parameter store.
#pragma once

#include <cstdint>

namespace ht_param {

constexpr int32_t kPrintMode = 258;              // current print-mode index
constexpr int32_t kResourcePath = 264;           // "HR": the halftone resource file
constexpr int32_t kOverlayFolder = 1042;         // folder of the per-print-mode overlay file
constexpr int32_t kCmykSetAll = 516;             // CMYKSET_ALL
constexpr int32_t kRgbSetAll = 517;              // RGBSET_ALL
constexpr int32_t kSrcInkSetAll = 518;           // INKSET_ALL(src)
constexpr int32_t kPrtInkSetAll = 786;           // INKSET_ALL(prt)
constexpr int32_t kInputSet = 1595;              // the input set
constexpr int32_t kOutInkSetAll = 1596;          // IDS32_H_OUT_INKSET_ALL
constexpr int32_t kPrtResX = 770;                // KRIDS32_PRT_RES_X
constexpr int32_t kPrtResY = 771;                // KRIDS32_PRT_RES_y
constexpr int32_t kTotalInkSwitch = 820;         // first byte nonzero: edited colour tables
constexpr int32_t kOutputColorOrder = 1626;      // written: the engine's output colour order, bytes
constexpr int32_t kResourceCacheRecord = 1627;   // written: the resource-cache record
constexpr int32_t kTotalInkLimit = 1628;         // percent; none or -1: no limit

}  // namespace ht_param

// Channel code of the tag (object-class) channel.
constexpr int32_t kHtTagChannelCode = 3;
