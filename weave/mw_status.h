// Status numbers of the microweave engines. The hundred in which a failure
// lies names the module; MwStatusToModule turns a status into the
// interface's result code and logs the module's name.
#pragma once

#include <cstdint>

#include "common/status.h"

class CLogger;

namespace mw_status {

// Core Module: the dispatch's null arguments and the simple engine's states.
constexpr int32_t kNullStartPage = 1;
constexpr int32_t kNullEndPage = 2;
constexpr int32_t kNullDrawData = 3;
constexpr int32_t kNullSetValue = 20;  // also a kind that cannot be set
constexpr int32_t kNullGetValue = 22;  // also an unknown kind
constexpr int32_t kQueryState = 55;
constexpr int32_t kSettingState = 59;
constexpr int32_t kZeroStartRefused = 61;
constexpr int32_t kUnitRasterZero = 81;
constexpr int32_t kPageLengthShort = 82;

// RPL Command Module (printer commands).
constexpr int32_t kRplNoMemory = 301;
constexpr int32_t kRplResourceNoMemory = 302;
constexpr int32_t kRplNegativePosition = 317;
constexpr int32_t kRplLineTooLarge = 318;
constexpr int32_t kRplBlockTooLarge = 319;
constexpr int32_t kRplSendD = 331;
constexpr int32_t kRplSendM = 332;
constexpr int32_t kRplSendFHeader = 333;
constexpr int32_t kRplSendFString = 334;
constexpr int32_t kRplSendVertical = 335;
constexpr int32_t kRplSendHorizontal = 336;
constexpr int32_t kRplSendLineHeader = 337;
constexpr int32_t kRplSendLineData = 338;
constexpr int32_t kRplSendCarriageReturn = 339;
constexpr int32_t kRplSendE = 341;
constexpr int32_t kRplSendDSmall = 342;
constexpr int32_t kRplSendK = 343;
constexpr int32_t kRplSendRasterHeader = 344;
constexpr int32_t kRplSendRasterData = 345;
constexpr int32_t kRplSendVerticalZero = 346;

// Decompress Module.
constexpr int32_t kDecompNullArgument = 501;
constexpr int32_t kDecompShortContent = 503;
constexpr int32_t kDecompDestTooSmall = 504;
constexpr int32_t kDecompNotCompressed = 505;
constexpr int32_t kDecompSizeMismatch = 506;
constexpr int32_t kDecompBadContent = 507;
constexpr int32_t kDecompIdCode = 509;
constexpr int32_t kDecompNoData = 510;
constexpr int32_t kDecompEndSymbol = 511;
constexpr int32_t kDecompOverrun = 512;
constexpr int32_t kDecompNothingWritten = 513;
constexpr int32_t kDecompNoMemory = 520;
constexpr int32_t kDecompShortSource = 521;
constexpr int32_t kDecompSizeNullSource = 531;
constexpr int32_t kDecompSizeNotCompressed = 532;

// Simple Trandform Module (the simple transform engine).
constexpr int32_t kSimpleNoContext = 601;
constexpr int32_t kSimpleNullRecord = 602;
constexpr int32_t kSimpleBadStart = 603;
constexpr int32_t kSimpleNoCodeArray = 604;
constexpr int32_t kSimpleNoLineArrays = 605;
constexpr int32_t kSimpleNoMaskArray = 606;
constexpr int32_t kSimpleBadPageStart = 609;
constexpr int32_t kSimpleBadBitLength = 610;
constexpr int32_t kSimpleUnknownInk = 611;
constexpr int32_t kSimpleNullServices = 612;
constexpr int32_t kSimpleMissingService = 614;
constexpr int32_t kSimpleNullDraw = 615;
constexpr int32_t kSimpleBadDraw = 616;
constexpr int32_t kSimpleNegativeWidth = 617;
constexpr int32_t kSimpleDrawState = 618;
constexpr int32_t kSimplePageStartState = 621;
constexpr int32_t kSimplePageEndState = 623;
constexpr int32_t kSimpleNoBandBuffer = 625;
constexpr int32_t kSimpleNoHead = 630;
constexpr int32_t kSimpleNoLogic = 631;
constexpr int32_t kSimpleBadLayerNum = 632;
constexpr int32_t kSimpleBadLayerInks = 633;
constexpr int32_t kSimpleNullLayerArray = 634;
constexpr int32_t kSimpleBadBaseInk = 635;
constexpr int32_t kSimpleBadEsciForm = 636;

// Simple Trandform Resource Module (the key-768 record).
constexpr int32_t kSimpleResNoMemory = 701;
constexpr int32_t kSimpleResBandHeight = 702;
constexpr int32_t kSimpleResBadRecord = 703;
constexpr int32_t kSimpleResMissing = 704;
constexpr int32_t kSimpleResUnknownCode = 705;

// API Error (the dispatch).
constexpr int32_t kApiBadStart = 801;
constexpr int32_t kApiFullEngineOnly = 803;
constexpr int32_t kApiSimpleEngineOnly = 804;
constexpr int32_t kApiUnknownKind = 805;
constexpr int32_t kApiLayersOnFullEngine = 806;

}  // namespace mw_status

// The module's name of a status ("Simple Trandform Module Error"), or
// "Unknown Error".
const char* MwModuleText(int32_t status);

// 0 for 0; otherwise writes "MW : <module>(<status>)\n" to the logger's
// error log (none without a logger) and answers 0x7F200000 | status.
KOLO_RESULT MwStatusToModule(CLogger* log, int32_t status);
