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
constexpr int32_t kWhitePrintOutput = 1046;      // white print: 1 -> output mode 0, 2 -> 2, else 1

// Halftone settings of the engine (first element each).
constexpr int32_t kHtType = 1536;
constexpr int32_t kMediaType = 1559;
constexpr int32_t kHResolution = 1566;
constexpr int32_t kVResolution = 1567;
constexpr int32_t kBitPerColor = 1568;           // IDS32_H_PRT_BIT_P_COLOR
constexpr int32_t kOutputType = 1569;
// Engine input types by image kind.
constexpr int32_t kInputTypeCmyk = 1573;
constexpr int32_t kInputTypeRgb4 = 1574;
constexpr int32_t kInputTypeRgb3 = 1575;
constexpr int32_t kInputTypeOther = 1577;
// Colour adjustment, in the order of the engine's record: gamma, brightness,
// the unnamed tone value, saturation, red, green and blue strength.
constexpr int32_t kColorAdjust[7] = {1543, 1537, 1538, 1539, 1540, 1541, 1542};
// Option values.
constexpr int32_t kPrinterId = 1549;             // bytes: 0x20 + length byte, or 0x30 + LE16 length
constexpr int32_t kCalibTable = 1585;            // bytes: LE32 size of the whole block first
constexpr int32_t kMultiDuty = 1555;             // per ink of INKSET_ALL(prt), 1/1024
constexpr int32_t kMultiDutyWhite = 1572;        // the duty source of tinted-white conversions
constexpr int32_t kIntchgIntentType = 1631;
constexpr int32_t kSpotColorTable = 1587;        // bytes: count byte, LE16 entry size at bytes 2-3
// White print.
constexpr int32_t kWhitePrint = 1597;            // 1: white print on
constexpr int32_t kReductionRate = 1598;         // up to 12
constexpr int32_t kReductionWMin = 1599;         // up to 12
constexpr int32_t kReductionWMaxAll = 1600;
constexpr int32_t kReductionWMinAll = 1601;
constexpr int32_t kReductionRateAll = 1602;
constexpr int32_t kReductionDimension = 1603;
constexpr int32_t kReductionTargetColor = 1604;  // up to 4
constexpr int32_t kReductionRangeColor = 1605;   // up to 4
constexpr int32_t kReductionColorIdx = 1606;
constexpr int32_t kReductionWhiteIdx = 1607;
// Edit layer.
constexpr int32_t kCalibResource = 1612;         // calibration data
constexpr int32_t kCacheWord8 = 1613;            // copied into the resource-cache record
constexpr int32_t kEditIds[3] = {1616, 1617, 1618};  // the colour tables to edit
constexpr int32_t kCacheWord52 = 1619;           // copied into the resource-cache record
constexpr int32_t kCalibMatch = 1623;            // nonzero: the calibration data fits the media profile
constexpr int32_t kOutputColorOrder = 1626;      // written: the engine's output colour order, bytes
constexpr int32_t kResourceCacheRecord = 1627;   // written: the resource-cache record
constexpr int32_t kTotalInkLimit = 1628;         // percent; none or -1: no limit

}  // namespace ht_param

// Channel code of the tag (object-class) channel.
constexpr int32_t kHtTagChannelCode = 3;
