// A stand-in for kolotone, built only for tests: it exports the 18 HTIF_
// names, keeps one small object per instance, records every call and
// answers what the test sets. The test reaches its state through
// HtDouble_State, an extra export, after loading the same library file.
#pragma once

#include <cstdint>

#include "common/htif_records.h"
#include "kolo/kolo_export.h"
#include "kolo/kolo_result.h"

// The exports in the binding's order.
enum HT_DOUBLE_FUNCTION : int32_t {
  kHtInitialize,
  kHtStartPage,
  kHtGetInkBufferSize,
  kHtGetOutputBufferSize,
  kHtGetVPosition,
  kHtSetVPosition,
  kHtGetUnprocessedLineNum,
  kHtDoConvertColor,
  kHtDoHalftone,
  kHtRemaind,
  kHtEndPage,
  kHtTerminate,
  kHtReInitCheck,
  kHtGetDoubleGamma,
  kHtGetOutBufSizeInHtBuf,
  kHtGetProcessLine,
  kHtGetInkOrder,
  kHtGetMsshtInfo,
  kHtFunctionCount,
};

struct HT_DOUBLE_CALL {
  int32_t function;  // HT_DOUBLE_FUNCTION
  int32_t instance;  // serial number of the instance (from 1), 0 for a null handle
  int32_t value;     // SetVPosition: the position; Initialize: 1 when an instance was passed in
};

// What one HTIF_Initialize received.
struct HT_DOUBLE_INIT {
  int32_t instance;     // the instance initialised (0 when it failed)
  int32_t again;        // 1 when an existing instance was passed in
  HTIF_INIT_PARAM record;
  IMAGE_INFO image;     // the conversion's image as the record showed it
};

constexpr int32_t kHtDoubleCallMax = 8192;
constexpr int32_t kHtDoubleInitMax = 1024;

struct HT_DOUBLE_STATE {
  // Answers, set by the test. The call number fail_at (from 1) of
  // fail_function answers fail_result; every other call answers 0.
  int32_t fail_function;
  int32_t fail_at;
  KOLO_RESULT fail_result;
  int32_t process_lines;        // HTIF_GetProcessLine
  int32_t ink_order_num;        // HTIF_GetInkOrder
  uint8_t ink_order[KOLO_INK_NUM_MAX];

  // Record.
  int32_t call_count[kHtFunctionCount];
  int32_t calls_num;
  HT_DOUBLE_CALL calls[kHtDoubleCallMax];
  int32_t inits_num;
  HT_DOUBLE_INIT inits[kHtDoubleInitMax];
  int32_t created;              // instances made so far
  int32_t live;                 // instances not yet terminated
};

// The state, and a reset of it (answers to their defaults: nothing fails,
// 2 lines per step, no ink order).
KOLO_EXPORT HT_DOUBLE_STATE* HtDouble_State();
KOLO_EXPORT void HtDouble_Reset();
