// Parameter identifiers: how internal ids are formed, the reserved id ranges,
// the legacy public ids, and the ids to which the system gives a meaning.
//
// An internal id is (group << 8) | index with group 1 to 9. The host uses
// public ids, which the print-mode information assigns per parameter; where it
// asks for the legacy id (kPublicIdFromLegacyTable), LEGACY_PARAM_ID_TABLE
// supplies it.
#pragma once

#include <cstddef>
#include <cstdint>

// Every id at or above this value is refused by the store and the table.
constexpr int32_t kParamIdLimit = 2350;
// Public id that a parameter-information record gives to ask for the legacy one.
constexpr int32_t kPublicIdFromLegacyTable = -9999;
// Public id of a parameter the host cannot reach.
constexpr int32_t kNoPublicId = -1;

constexpr int32_t ParamGroupOf(int32_t id) { return (id >> 8) & 0xFF; }
constexpr int32_t ParamIndexOf(int32_t id) { return id & 0xFF; }

// The reserved id ranges, one row per group, in the order they are reserved.
struct PARAM_ID_RANGE {
  int32_t first;
  int32_t last;  // inclusive
};
constexpr int32_t kParamGroupSlots = 10;  // group byte 0 to 9; group 0 is never reserved
constexpr int32_t kParamIdRangeCount = 9;
extern const PARAM_ID_RANGE PARAM_ID_RANGE_TABLE[kParamIdRangeCount];

// {legacy public id, internal id}, sorted by internal id.
struct LEGACY_PARAM_ID {
  int32_t public_id;
  int32_t internal_id;
};
constexpr int32_t kLegacyParamIdCount = 113;
extern const LEGACY_PARAM_ID LEGACY_PARAM_ID_TABLE[kLegacyParamIdCount];

// The legacy public id of an internal id, or kNoPublicId when the table lacks it.
int32_t LookupLegacyPublicId(int32_t internal_id);
// The public id a parameter gets from the one its record declares.
int32_t ResolvePublicId(int32_t declared_public_id, int32_t internal_id);

// Ids with a meaning or a side effect in the system. Names that the system's
// messages spell keep that spelling (below the namespace).
namespace param_id {

// Instance and print mode.
constexpr int32_t kReinitialize = 0x101;     // nonzero re-initialises the table; never stored
constexpr int32_t kPrintMode = 0x102;        // current print-mode index; writing selects it
constexpr int32_t kPrintModeCount = 0x103;   // print modes of both documents
constexpr int32_t kIdLimit = 0x104;          // set to kParamIdLimit at initialisation
constexpr int32_t kIniFolder = 0x105;        // folder of the INI file, with a final separator
constexpr int32_t kLogLevel = 0x10E;         // INI "LogLevel"
constexpr int32_t kThreadNum = 0x121;        // INI "HT_ThreadNum"
constexpr int32_t kSpoolBufferSize = 0x12C;  // INI "MW_SpoolBufferSize", megabytes
constexpr int32_t kCreationMark = 0x12D;     // set to 300 at creation
constexpr int32_t kVersionText = 0x12E;      // "2.0.1.8444", set at creation
constexpr int32_t kAdditionalPmiFolder = 0x412;

// INI path keys, named after their key.
constexpr int32_t kIniPathCR = 0x10C;  // also "C3", "CD", "CU" for spool types 5 to 7
constexpr int32_t kIniPathPM = 0x106;
constexpr int32_t kIniPathHR = 0x108;
constexpr int32_t kIniPathHT = 0x107;
constexpr int32_t kIniPathMW = 0x109;
constexpr int32_t kIniPathMR = 0x10A;
constexpr int32_t kIniPathUC = 0x10B;
constexpr int32_t kIniPathYS = 0x122;
constexpr int32_t kIniPathYR = 0x123;
constexpr int32_t kIniPathSL = 0x124;
constexpr int32_t kIniPathSR = 0x125;
constexpr int32_t kIniPathTM = 0x126;
constexpr int32_t kIniPathTR = 0x127;
constexpr int32_t kIniPathJM = 0x32B;
constexpr int32_t kIniPathOR = 0x10D;
constexpr int32_t kIniPathIB = 0x12B;

// Page layout, one-pass layers and dependent values.
constexpr int32_t kOnePassLayerMode = 0x115;
constexpr int32_t kMaxAreaRecords = 0x11A;
constexpr int32_t kMaxBandBitmapRecords = 0x11B;
constexpr int32_t kOutGroupCount = 0x317;        // 0 counts as 1
constexpr int32_t kOnePassLayerSelect = 0x414;   // 0 second table, 1 third table
constexpr int32_t kOnePassLayerTable = 0x90A;    // copied from the halftone resource
constexpr int32_t kDerivedFactorX = 0x200;       // factor of kDerivedValueX
constexpr int32_t kDerivedFactorY = 0x201;       // factor of kDerivedValueY
constexpr int32_t kDerivedCondition = 0x30F;     // condition of the built-in dependent rule
constexpr int32_t kDerivedValueX = 0x310;
constexpr int32_t kDerivedValueY = 0x311;
constexpr int32_t kBannerMode = 0x309;           // 0, 1 or 2

// Ink lists (up to kInkListMax codes) and ink levels.
constexpr int32_t kInkListMax = 20;
constexpr int32_t kSourceInkSetAll = 0x206;
constexpr int32_t kSourceInkSetColor = 0x207;
constexpr int32_t kInkList208 = 0x208;
constexpr int32_t kInkSetColor = 0x313;          // inks that make up the average level
constexpr int32_t kInkSetTintedWhite = 0x315;
constexpr int32_t kInkLevelFixed = 0x613;        // per ink, 1/1024 units, aligned with 0x312
constexpr int32_t kInkLevelPercent = 0x637;      // per ink, percent, aligned with 0x312
constexpr int32_t kInkLevelAverage = 0x638;      // percent, over the inks of 0x313
constexpr int32_t kInkLevel218 = 0x639;          // percent, ink code 218
constexpr int32_t kInkLevel219 = 0x63A;          // percent, ink code 219
constexpr int32_t kInkCode218 = 218;
constexpr int32_t kInkCode219 = 219;

// Resources, calibration and values with side effects.
constexpr int32_t kBinaryPathA = 0x60E;    // file whose contents become kBinaryA
constexpr int32_t kBinaryDataA = 0x60F;    // inline data that become kBinaryA
constexpr int32_t kBinaryPathB = 0x610;
constexpr int32_t kBinaryDataB = 0x611;
constexpr int32_t kBinaryA = 0x631;
constexpr int32_t kBinaryB = 0x632;
constexpr int32_t kColorReproductions = 0x622;
constexpr int32_t kColorReproductionChoice = 0x65F;  // one of kColorReproductions when listed
constexpr int32_t kCalibResource = 0x64C;
constexpr int32_t kMediaProfile = 0x656;
constexpr int32_t kCalibMatch = 0x657;       // 1 when resource and profile belong together
constexpr int32_t kInputColorTypes = 0x11D;  // 1/-1 admit an RGB profile, 2/-2 a CMYK one
constexpr int32_t kInkAmountModeCopy = 0x50F;  // follows 0x513, 0 when 0x513 refuses
// The raster packets of spool types 6 and 7.
constexpr int32_t kJobText = 0x516;            // UTF-8; its count - 1 goes to kJobTextUnits
constexpr int32_t kJobTextUtf16 = 0x927;       // the job text as UTF-16LE bytes (type 6)
constexpr int32_t kJobTextUnits = 0x928;
constexpr int32_t kPacketInks = 0x929;         // ink codes in output order; its count goes to kPacketInkCount
constexpr int32_t kPacketInkCount = 0x92A;
constexpr int32_t kPacketRowBytes = 0x92B;     // the aligned row width in bytes (type 7)
constexpr int32_t kPacketInkIds = 0x92C;       // per ink of kPacketInks, its packet id (type 6)
constexpr int32_t kRasterBlockStarted = 0x913;

// Written back by the libraries.
constexpr int32_t kOutputColorOrder = 0x65A;     // kolotone, write callback
constexpr int32_t kResourceCacheRecord = 0x65B;  // kolotone's resource-cache record, kHtResourceCacheSize bytes

}  // namespace param_id

// Entries into which koloweave writes through the read callback's pointer:
// element 0 of the first list, elements 0 and 1 of the second. Their defaults
// must hold at least that many elements.
constexpr int32_t kWeaveWriteBackSingle[] = {0x90E, 0x90F, 0x910};
constexpr int32_t kWeaveWriteBackPair[] = {0x914, 0x915, 0x917, 0x919, 0x91A, 0x91B,
                                           0x91C, 0x91D, 0x91E, 0x91F, 0x920, 0x923};

// Names as the system spells them.
constexpr int32_t KRIDS32_PRT_RES_X = 0x302;
constexpr int32_t KRIDS32_PRT_RES_y = 0x303;
constexpr int32_t KRIDS32_PRT_INKSET_ALL = 0x312;
constexpr int32_t IDS32_PRT_INK_DROPLET_SIZE = 0x32F;
constexpr int32_t KRIDS32_J_INKAMOUNT_CALC_MODE = 0x513;
constexpr int32_t KRIDS32_J_INKAMOUNT_SKIP_PIXEL = 0x514;
constexpr int32_t KRIDS32_J_INKAMOUNT_DATA = 0x515;
constexpr int32_t IDU08_J_DOT_COUNT_VALUE = 0x510;
constexpr int32_t IDS32_H_PRT_BIT_P_COLOR = 0x620;
constexpr int32_t IDS32_H_OUT_INKSET_ALL = 0x63C;

namespace param_id {
// The four ink lists that hold at most kInkListMax codes: the host reads
// them without their negative entries, so a longer one is refused when
// written.
constexpr bool IsInkList(int32_t id) {
  return id == kSourceInkSetAll || id == kSourceInkSetColor || id == KRIDS32_PRT_INKSET_ALL ||
         id == kInkSetColor;
}
}  // namespace param_id
