// The host's output callbacks, one form per spool type, and the phase codes
// that spool type 1 receives with every piece of output.
#ifndef KOLO_CORE_SPOOL_TYPES_H
#define KOLO_CORE_SPOOL_TYPES_H

#include <stdint.h>

#include "kolo/kolo_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Spool types 0, 4 and above. Nonzero means the bytes were taken. */
typedef int32_t (*SPOOL_FUNC)(void* user_data, const unsigned char* data, int32_t size);

/* Spool type 1: as SPOOL_FUNC with the writer phase the bytes belong to. */
typedef int32_t (*SPOOL_FUNC_EX)(void* user_data, const unsigned char* data, int32_t size,
                                 int32_t phase);

/* Spool types 2 (ink-amount planes) and 3 (halftoned planes): one call per
 * output group and band. Nonzero means success. */
typedef int32_t (*CallBack_InkAmount)(void* user_data, unsigned char** pp_data, int32_t ink_num,
                                      int32_t* p_ink_order, RECT_INFO* p_data_rect,
                                      int32_t bit_per_pixel, int32_t bytes_for_next_line,
                                      int32_t layer_number);
typedef int32_t (*CallBack_Halftone)(void* user_data, unsigned char** pp_data, int32_t ink_num,
                                     int32_t* p_ink_order, RECT_INFO* p_data_rect,
                                     int32_t bit_per_pixel, int32_t bytes_for_next_line,
                                     int32_t layer_number);

/* Spool types with a meaning of their own. */
#define KOLO_SPOOL_PLAIN     0
#define KOLO_SPOOL_PHASED    1
#define KOLO_SPOOL_INKAMOUNT 2
#define KOLO_SPOOL_HALFTONE  3

/* WRITER_PHASE: what the bytes handed to SPOOL_FUNC_EX belong to. */
typedef int32_t WRITER_PHASE;
#define KOLO_PHASE_JOB        100 /* stage initialisation, job start and end, terminate */
#define KOLO_PHASE_REPEAT     200 /* repeat-mode commands */
#define KOLO_PHASE_FIRST_PAGE 210 /* page set-up group */
#define KOLO_PHASE_PAGE       220 /* page commands */
#define KOLO_PHASE_RASTER     221 /* raster data from the microweave library */

#ifdef __cplusplus
}
#endif

#endif /* KOLO_CORE_SPOOL_TYPES_H */
