// Records and callback types exchanged between kolocore and koloweave through
// the MWIF_ exports. Both libraries include this one definition; the
// static_asserts pin the layouts that the other side reads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/param_callbacks.h"
#include "kolo/kolo_records.h"

class CLogger;

// koloweave's context, created and freed by koloweave alone; kolocore keeps
// it from page to page of a job and passes it back unchanged.
typedef void* MWHANDLE;

// The parameter store's read callback, as koloweave uses it. koloweave also
// writes derived values through the value pointers it returns.
typedef PARAM_GET_VALUE_FUNC MWIF_GET_VALUE_FUNC;

// Receives each piece of the printer command stream, in stream order, on the
// caller's thread. Only the low byte of the result counts: 0 is a failure.
typedef int32_t (*MWIF_RASTER_OUT_FUNC)(void* rasterOutParam, const unsigned char* data, int32_t length);

// Runs task(context, i) for every i in [0, count), side by side on kolocore's
// worker threads as far as they are free (the calling thread takes tasks
// too), and returns when all have run. Tasks must not write what another
// reads.
typedef void (*MWIF_TASK_FUNC)(void* context, int32_t index);
typedef void (*MWIF_RUN_TASKS_FUNC)(void* runTasksParam, int32_t count, MWIF_TASK_FUNC task, void* context);

// MWIF_Initialize, filled anew at every page start.
struct MWIF_INIT_PARAM {
  void* m_getValueParam;               // the parameter store
  MWIF_GET_VALUE_FUNC m_getValueFunc;
  int32_t leftMargin;                  // always 0
  int32_t inkNum;                      // the page's output ink count
  const int32_t* hr_inkCode;           // inkNum output ink codes
  const uint8_t* ht_inkCode;           // inkNum bytes: the output order
  MWIF_RASTER_OUT_FUNC rasterOut;
  void* rasterOutParam;
  int32_t m_repeatModeFlg;             // 1 while the job runs in repeat mode
  int32_t ht_image_info_num;
  int32_t ht_conv_info_num;
  const BASE_INFO* p_base_info;
  const IMAGE_INFO* p_image_info;
  const CONV_INFO* p_conv_info;
  char* p_message_buffer;              // not read by koloweave
  int32_t message_buffer_size;         // 2048; not read by koloweave
  CLogger* log;                        // must outlive the handle
  MWIF_RUN_TASKS_FUNC runTasks;        // null: koloweave runs its tasks one after another
  void* runTasksParam;                 // must outlive the handle
};

static_assert(sizeof(MWIF_INIT_PARAM) == 136, "MWIF_INIT_PARAM size");
static_assert(offsetof(MWIF_INIT_PARAM, m_getValueFunc) == 8 && offsetof(MWIF_INIT_PARAM, leftMargin) == 16 &&
                  offsetof(MWIF_INIT_PARAM, inkNum) == 20 && offsetof(MWIF_INIT_PARAM, hr_inkCode) == 24 &&
                  offsetof(MWIF_INIT_PARAM, ht_inkCode) == 32 && offsetof(MWIF_INIT_PARAM, rasterOut) == 40 &&
                  offsetof(MWIF_INIT_PARAM, rasterOutParam) == 48 &&
                  offsetof(MWIF_INIT_PARAM, m_repeatModeFlg) == 56 &&
                  offsetof(MWIF_INIT_PARAM, ht_image_info_num) == 60 &&
                  offsetof(MWIF_INIT_PARAM, ht_conv_info_num) == 64 &&
                  offsetof(MWIF_INIT_PARAM, p_base_info) == 72 && offsetof(MWIF_INIT_PARAM, p_image_info) == 80 &&
                  offsetof(MWIF_INIT_PARAM, p_conv_info) == 88 &&
                  offsetof(MWIF_INIT_PARAM, p_message_buffer) == 96 &&
                  offsetof(MWIF_INIT_PARAM, message_buffer_size) == 104 && offsetof(MWIF_INIT_PARAM, log) == 112 &&
                  offsetof(MWIF_INIT_PARAM, runTasks) == 120 && offsetof(MWIF_INIT_PARAM, runTasksParam) == 128,
              "MWIF_INIT_PARAM offsets");

// MWIF_DoMicroWeave: one halftoned band, or a page end. Line k of the band
// lies at data + k * (size / inkNum); the inks of one line lie inkOffset
// bytes apart.
struct MWIF_DO_PARAM {
  int32_t inkNum;          // ink lines in one raster line of data
  int32_t inkOffset;       // bytes between the inks of one line
  const uint8_t* data;     // null with bPageEnd 1
  int32_t size;            // bytes of one raster line over all its inks
  int32_t htLineNum;       // lines in the band
  int32_t rasterLine;      // raster line number of the band's first line
  int32_t bPageEnd;        // 1 ends the page, 0 draws
};

static_assert(sizeof(MWIF_DO_PARAM) == 32, "MWIF_DO_PARAM size");
static_assert(offsetof(MWIF_DO_PARAM, inkOffset) == 4 && offsetof(MWIF_DO_PARAM, data) == 8 &&
                  offsetof(MWIF_DO_PARAM, size) == 16 && offsetof(MWIF_DO_PARAM, htLineNum) == 20 &&
                  offsetof(MWIF_DO_PARAM, rasterLine) == 24 && offsetof(MWIF_DO_PARAM, bPageEnd) == 28,
              "MWIF_DO_PARAM offsets");
