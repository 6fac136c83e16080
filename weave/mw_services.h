// The services table: the only road from the microweave engines to memory,
// white-space search, resources and printer bytes. The interface context
// fills it; every engine copies it at job start and calls nothing else.
#pragma once

#include <cstdint>

#include "common/mwif_records.h"

// Where printer bytes leave the library: the raster-output function kolocore
// supplied and its first argument.
struct MW_RASTER_OUT {
  int32_t reserved;  // always 0, never read
  void* rasterOutParam;
  MWIF_RASTER_OUT_FUNC rasterOut;
};

// 19 pointer-sized entries, in this order. Entry 10 also hands out the size
// of the data it returns, so every parser can check its fields against it.
struct MW_SERVICES {
  void* (*alloc)(int32_t size);                                       // 0
  void* (*realloc)(void* p, int32_t size);                            // 1
  int32_t (*free)(void* p);                                           // 2
  void* (*mem_copy)(void* dst, const void* src, int32_t n);           // 3
  void* (*mem_move)(void* dst, const void* src, int32_t n);           // 4
  void (*mem_set)(void* p, int32_t fill, int32_t n);                  // 5
  int32_t (*count_leading_zero_bytes)(const void* p, int32_t n);      // 6
  int32_t (*count_trailing_zero_bytes)(const void* p, int32_t n);     // 7
  int32_t (*raster_out)(MW_RASTER_OUT* out, const uint8_t* bytes, int32_t length, int32_t flag);  // 8
  MW_RASTER_OUT* raster_out_record;                                   // 9
  void* (*get_resource)(void* cache, int32_t key, int32_t* size);     // 10
  void* resource_cache;                                               // 11
  void (*release_resource)(void* cache, void* data);                  // 12
  int32_t (*debug_print)(const char* format, ...);                    // 13
  MWIF_RUN_TASKS_FUNC run_tasks;                                      // 14, may be null
  void* run_tasks_param;                                              // 15
  void* unused[2];                                                    // 16-17
  void* simple_resource_cache;                                        // 18
};

static_assert(sizeof(MW_SERVICES) == 19 * sizeof(void*), "MW_SERVICES has 19 entries");

// The entries' bodies.
void* MwSvcAlloc(int32_t size);  // null when size <= 0 or memory runs out
void* MwSvcRealloc(void* p, int32_t size);
int32_t MwSvcFree(void* p);  // 1 when a block was freed, 0 for null
void* MwSvcMemCopy(void* dst, const void* src, int32_t n);
void* MwSvcMemMove(void* dst, const void* src, int32_t n);
void MwSvcMemSet(void* p, int32_t fill, int32_t n);
// Zero bytes before the first (after the last) nonzero byte of p[0..n); n
// when all are zero. No byte outside p[0..n) is read.
int32_t MwSvcCountLeadingZeroBytes(const void* p, int32_t n);
int32_t MwSvcCountTrailingZeroBytes(const void* p, int32_t n);
// The raster-output function's result, unchanged; 0 without one.
int32_t MwSvcRasterOut(MW_RASTER_OUT* out, const uint8_t* bytes, int32_t length, int32_t flag);
// The cache's data for the key (null cache: null); *size, when given,
// receives its size.
void* MwSvcGetResource(void* cache, int32_t key, int32_t* size);
void MwSvcReleaseResource(void* cache, void* data);
// Formats at most 1024 characters and writes them to stderr; a longer text
// prints nothing and returns a negative value.
int32_t MwSvcDebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A table with entries 0-8, 10, 12 and 13 filled and the others cleared.
void MwFillServices(MW_SERVICES* services);
// task(context, i) for every i in [0, count): through entry 14 when it is
// set, else one after another.
void MwRunTasks(const MW_SERVICES* services, int32_t count, MWIF_TASK_FUNC task, void* context);
