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

// Core Module: the full engine.
constexpr int32_t kCoreNullServices = 4;
constexpr int32_t kCoreMissingService = 6;
constexpr int32_t kCoreNullRecord = 7;
constexpr int32_t kCoreBadRecord = 9;
constexpr int32_t kCoreBadShift = 10;
constexpr int32_t kCoreBadPageStart = 11;
constexpr int32_t kCoreNullDraw = 13;
constexpr int32_t kCoreBadDraw = 14;
constexpr int32_t kCoreFourInks = 15;
constexpr int32_t kCoreColumnCode = 16;
constexpr int32_t kCoreUnknownInk = 17;
constexpr int32_t kCoreLayoutInk = 18;
constexpr int32_t kCoreNoIndexRecord = 26;
constexpr int32_t kCoreNoIndexTable = 27;
constexpr int32_t kCoreNoOutputCodes = 28;
constexpr int32_t kCoreNoPlaneTable = 29;
constexpr int32_t kCoreNoInkCodes = 30;
constexpr int32_t kCoreNoEngine = 31;
constexpr int32_t kCoreNoMaskedLine = 32;
constexpr int32_t kCoreNoRuleWords = 34;
constexpr int32_t kCoreNoWhiteLine = 35;
constexpr int32_t kCoreNoMasks12 = 36;
constexpr int32_t kCoreNoMasks48 = 38;
constexpr int32_t kCoreNoRecordF = 40;
constexpr int32_t kCoreNoRecordE = 41;
constexpr int32_t kCoreNoRecordD = 42;
constexpr int32_t kCoreNoRecordC = 43;
constexpr int32_t kCoreNoRecordB = 44;
constexpr int32_t kCoreNoRecordA = 45;
constexpr int32_t kCoreNoMasks40 = 48;
constexpr int32_t kCoreNoBytes8 = 49;
constexpr int32_t kCoreNoBytes10 = 50;
constexpr int32_t kCoreNoBytes40 = 51;
constexpr int32_t kCorePageStartState = 52;
constexpr int32_t kCorePageEndState = 53;
constexpr int32_t kCoreDrawState = 54;
constexpr int32_t kCoreNoRasterTable = 60;
constexpr int32_t kCoreWhiteSkipOn = 62;
constexpr int32_t kCorePassesDone = 63;
constexpr int32_t kCorePositioningOnly = 72;
// A mask table that would index past the resource's lists (also a 0x200
// rule asking for more steps than half its matrix).
constexpr int32_t kCoreBadMaskRule = 75;
constexpr int32_t kCoreNoMasks200 = 76;
constexpr int32_t kCoreNoInkRowBytes = 77;
constexpr int32_t kCoreNoMaskEntries = 78;
constexpr int32_t kCoreReplanBackwards = 80;
constexpr int32_t kCoreRuleWordCount = 91;
constexpr int32_t kCoreNoHeadBlocks = 93;

// Resource Module (the microweave resource).
constexpr int32_t kResNoRecord = 101;
constexpr int32_t kResNoTable = 102;
constexpr int32_t kResMissing = 103;
constexpr int32_t kResCompressed = 105;
constexpr int32_t kResSectionMissing = 106;
constexpr int32_t kResRowWeight = 112;
constexpr int32_t kResHeadList = 115;
constexpr int32_t kResBlockNozzles = 116;
constexpr int32_t kResBlockOverlap = 117;
constexpr int32_t kResStrings = 122;
constexpr int32_t kResTable2000 = 135;
constexpr int32_t kResInkCodes = 136;
constexpr int32_t kResRowOffset = 137;
constexpr int32_t kResWantedPatterns = 140;
constexpr int32_t kResFlags800 = 141;
constexpr int32_t kResExtraBytes = 150;
constexpr int32_t kResOutputRules = 151;
constexpr int32_t kResInkLayout = 152;
constexpr int32_t kResOutputOrder = 153;
constexpr int32_t kResRuleExt3 = 154;
constexpr int32_t kResBlockBytes = 159;
constexpr int32_t kResColumnMap = 162;
constexpr int32_t kResTable400 = 163;
constexpr int32_t kResTable100 = 164;
constexpr int32_t kResNoLogicEntry = 165;
constexpr int32_t kResNoSource = 166;
constexpr int32_t kResPatternLists = 172;
constexpr int32_t kResMethods = 173;
constexpr int32_t kResTailCycle = 174;
constexpr int32_t kResMethodLists = 175;
constexpr int32_t kResPatternMissing = 176;
constexpr int32_t kResSkipLists = 177;
constexpr int32_t kResCommandPair = 183;
constexpr int32_t kResNoCommandEntry = 184;
// A bad format pair, logic_flags bit 15, a resource that ends inside a field
// or a value the engine would divide by or walk forever with.
constexpr int32_t kResInvalid = 190;
constexpr int32_t kResLinkMismatch = 196;

// Logic Engine Module (pass logic, planning, nozzle assignment).
constexpr int32_t kLogicNoContext = 201;
constexpr int32_t kLogicNoMethodCopy = 202;
constexpr int32_t kLogicNoPlanList = 203;
constexpr int32_t kLogicNoBlockMasks = 204;
constexpr int32_t kLogicNoOverlap = 205;
constexpr int32_t kLogicNoFeedTable = 206;
constexpr int32_t kLogicMapNextPass = 222;
constexpr int32_t kLogicMapReplan = 223;
constexpr int32_t kLogicMapBottomStart = 224;
constexpr int32_t kLogicMapStartPage = 225;
constexpr int32_t kLogicMapFirstPass = 226;
constexpr int32_t kLogicPageEndLate = 240;
constexpr int32_t kLogicNoEndMethod = 241;
constexpr int32_t kLogicEmptySlot = 242;
constexpr int32_t kLogicUnknownInk = 243;
constexpr int32_t kLogicNoType5 = 244;
constexpr int32_t kLogicPageEndEarly = 245;
constexpr int32_t kLogicNegativeOffset = 246;
constexpr int32_t kLogicEmptyCycle = 247;
constexpr int32_t kLogicBadAdjust = 248;
constexpr int32_t kLogicStartRasterPhase = 251;
constexpr int32_t kLogicStartRasterMap = 252;
constexpr int32_t kLogicGapNegative = 253;
constexpr int32_t kLogicGapMap = 254;
constexpr int32_t kLogicMapPageLength = 262;
constexpr int32_t kLogicFeedTableMap = 271;
constexpr int32_t kLogicNoValue3 = 281;
constexpr int32_t kLogicNoValue5 = 282;
constexpr int32_t kLogicLowerMap = 283;
constexpr int32_t kLogicLowerNoBlock = 284;
constexpr int32_t kLogicBadValue4 = 290;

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

// Raster data Buffering Module.
constexpr int32_t kRbNoRecord = 401;
constexpr int32_t kRbNoRing = 402;
constexpr int32_t kRbNoLineInk = 403;
constexpr int32_t kRbNoWhiteArrays = 404;
constexpr int32_t kRbNoSplitTable = 405;
// Also a raster divisor of 0 and a ring of no lines.
constexpr int32_t kRbUnsupportedPair = 406;
constexpr int32_t kRbNegativeSpan = 407;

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
// The coded stream ran out before the stated size was written.
constexpr int32_t kDecompInputEnded = 514;
constexpr int32_t kDecompNoMemory = 520;
constexpr int32_t kDecompShortSource = 521;
// A stated content size above kMwDecompContentMax.
constexpr int32_t kDecompTooLarge = 522;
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
