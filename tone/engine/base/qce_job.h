// The engine job: one zeroed block of its own pool, holding the pool, the
// objects built at job start, copies of the creation records and the values
// set before the job starts.
#pragma once

#include <cstdint>

#include "tone/engine/base/qce_engine.h"
#include "tone/kernels/kernel_types.h"

struct QCE_POOL;
struct QCE_INK_SET;
struct QCE_CONVERTER;
struct QCE_PLANE_STAGES;
struct QCE_TABLE_HOLD;

// State word bits.
constexpr int32_t kQceStateCreated = 2;
constexpr int32_t kQceStateValueSet = 4;
constexpr int32_t kQceStateStarted = 8;

// A device table of kinds 1280 and 1281: its length and pool copy.
struct QCE_DEVICE_TABLE_BLOCK {
  int32_t length;
  uint8_t* data;
};

// What the job holds for its conversion objects: the calibration slots, the
// W-print block, the values of kinds 256, 257, 258, 1280, 1281, 16 and 17 and
// the two plane intents.
struct QCE_JOB_PARAMS {
  int32_t calib[2][kQceInkMax];          // slot 0 first plane, slot 1 second plane
  W_PRINT_PARAMS w_print;               // read by the W-print conversion
  int32_t plane_level[2][kQceInkMax];    // kinds 256 and 257, in ink order
  int32_t white_clear;                   // kind 258
  QCE_DEVICE_TABLE_BLOCK device_table[2];  // kinds 1280 and 1281
  int32_t half_h_average;                // kind 16, -1 unset
  int32_t half_h_edge;                   // kind 17
  int32_t plane_intent[2];               // intent_type, intchg_intent_type
};

// The export blob (mode bit 2) and device block (mode bit 4), kept by the job.
struct QCE_EXPORT_BLOB {
  uint8_t* data;
  int32_t size;
};
struct DEVICE_HEADER;  // device_block.h
struct QCE_DEVICE_BLOCK {
  DEVICE_HEADER* header;
  uint8_t* info;
  int32_t size;
};

struct QCE_JOB {
  QCE_POOL* pool;
  QCE_INK_SET* ink_set;
  QCE_CONVERTER* converter;
  QCE_EXPORT_BLOB export_blob;
  QCE_DEVICE_BLOCK device_block;
  int32_t lut_dg[2];                     // at 0 and at 255; -1 unknown
  int32_t ink_dg[kQceInkMax][2];
  QCE_PLANE_STAGES* stages;
  QCE_IMAGE image;
  QCE_HALFTONE halftone;
  QCE_OPTION option;                     // its blocks point to pool copies
  QCE_SERVICES services;
  int32_t mode;
  QCE_JOB_PARAMS params;
  int32_t state;
  // The shared tables the job uses (table_cache.h), given back when it is
  // deleted.
  QCE_TABLE_HOLD* table_holds;
};

// The duty-factor form of twelve calibration integers: 0 a valid record, 2
// the marker with a factor outside 128..8192, 1 anything else.
int32_t DutyFactor_Check(const int32_t values[kQceInkMax]);
// The marker text of that form, without its terminator (16 bytes).
extern const char kDutyFactorMarker[17];
