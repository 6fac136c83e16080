/* kolocore: the interface a host driver compiles against. C-compatible.
 *
 * Every export takes the instance handle first and returns the main code of
 * its status (KOLO_RESULT with the low 24 bits cleared; 0 is success).
 * KOLO_GetErrDetails then reports the category, the detail and the first
 * error message of that call. Nothing is thrown across these functions. */
#ifndef KOLO_KOLOCORE_H
#define KOLO_KOLOCORE_H

#include <stdint.h>

#include "kolo/kolo_result.h"

#include "kolo/kolo_export.h"

/* The job and band records. */
#include "kolo/kolo_records.h"

/* An instance, created by KOLO_CreateInstance or KOLO_CreateInstance2 and
 * valid until a successful KOLO_DeleteInstance. */
typedef struct KOLO_INSTANCE* KOLOHANDLE;

/* Spool types given at creation (KOLO_CreateInstance uses 0). A print mode
 * may list the types it accepts; without a list 0 to 3 are accepted. */
#define KOLO_SPOOL_PLAIN          0 /* printer commands */
#define KOLO_SPOOL_PHASED         1 /* printer commands with a phase code */
#define KOLO_SPOOL_INKAMOUNT      2 /* ink-amount planes, no commands */
#define KOLO_SPOOL_HALFTONE       3 /* halftoned planes, no commands */
#define KOLO_SPOOL_RASTER_PACKET  6 /* rows in packets between the commands */
#define KOLO_SPOOL_ALIGNED_RASTER 7 /* rows of a fixed width between the commands */

/* Spool callbacks of the host; a nonzero result means success. The form
 * depends on the spool type given at creation:
 *   types 0, 4 and above   SPOOL_FUNC          printer command bytes
 *   type 1                 SPOOL_FUNC_EX       command bytes with a phase code
 *   type 2                 CallBack_InkAmount  ink-amount planes
 *   type 3                 CallBack_Halftone   halftoned planes
 * Creation takes the function as KOLO_SPOOL_PROC; cast the callback of the
 * chosen form to it. */
typedef int32_t (*SPOOL_FUNC)(void* user_data, const unsigned char* data, int32_t size);
typedef int32_t (*SPOOL_FUNC_EX)(void* user_data, const unsigned char* data, int32_t size,
                                 int32_t phase);
/* The phase code SPOOL_FUNC_EX receives: what the bytes belong to. */
typedef int32_t WRITER_PHASE;
#define KOLO_PHASE_JOB        100 /* stage start and end, job start and end */
#define KOLO_PHASE_REPEAT     200 /* repeat-mode commands */
#define KOLO_PHASE_FIRST_PAGE 210 /* page set-up commands */
#define KOLO_PHASE_PAGE       220 /* page commands */
#define KOLO_PHASE_RASTER     221 /* raster data */
typedef int32_t (*CallBack_InkAmount)(void* user_data, unsigned char** pp_data, int32_t ink_num,
                                      const int32_t* p_ink_order, const RECT_INFO* p_data_rect,
                                      int32_t bit_per_pixel, int32_t bytes_for_next_line,
                                      int32_t layer_number);
typedef int32_t (*CallBack_Halftone)(void* user_data, unsigned char** pp_data, int32_t ink_num,
                                     const int32_t* p_ink_order, const RECT_INFO* p_data_rect,
                                     int32_t bit_per_pixel, int32_t bytes_for_next_line,
                                     int32_t layer_number);
typedef void (*KOLO_SPOOL_PROC)(void);

/* Creation and deletion. On failure the out handle is left untouched. */
KOLO_EXPORT KOLO_RESULT KOLO_CreateInstance(KOLOHANDLE* p_handle, const char* p_ini_filepath,
                                            KOLO_SPOOL_PROC spool_func, void* user_data);
KOLO_EXPORT KOLO_RESULT KOLO_CreateInstance2(KOLOHANDLE* p_handle, const char* p_ini_filepath,
                                             int32_t spool_func_type, KOLO_SPOOL_PROC spool_func,
                                             void* user_data);
KOLO_EXPORT KOLO_RESULT KOLO_DeleteInstance(KOLOHANDLE handle);

/* Jobs, pages and bands. */
KOLO_EXPORT KOLO_RESULT KOLO_StartJob(KOLOHANDLE handle);
KOLO_EXPORT KOLO_RESULT KOLO_EndJob(KOLOHANDLE handle);
KOLO_EXPORT KOLO_RESULT KOLO_StartPage(KOLOHANDLE handle, BASE_INFO* p_base_info,
                                       int32_t image_info_num, const IMAGE_INFO* p_image_info,
                                       int32_t conv_info_num, const CONV_INFO* p_conv_info);
KOLO_EXPORT KOLO_RESULT KOLO_EndPage(KOLOHANDLE handle, int32_t terminate);
KOLO_EXPORT KOLO_RESULT KOLO_BandOut(KOLOHANDLE handle, int32_t area_info_num,
                                     const AREA_INFO* p_area_info, int32_t bandbmp_info_num,
                                     const BANDBMP_INFO* p_bandbmp_info);
KOLO_EXPORT KOLO_RESULT KOLO_BandOut2(KOLOHANDLE handle, int32_t area_info_num,
                                      const AREA_INFO* p_area_info, int32_t bandbmp_info_num,
                                      const BANDBMP_INFO2* p_bandbmp_info, int32_t reserved);
KOLO_EXPORT KOLO_RESULT KOLO_HtBandOutIA(KOLOHANDLE handle, int32_t area_info_num,
                                         const AREA_INFO* p_area_info, int32_t bandbmp_info_num,
                                         const BANDBMP_INFO2* p_bandbmp_info, int32_t reserved);

/* Repeat mode: one page, then any number of (KOLO_DoRepeat, one page). */
KOLO_EXPORT KOLO_RESULT KOLO_StartRepeatMode(KOLOHANDLE handle);
KOLO_EXPORT KOLO_RESULT KOLO_DoRepeat(KOLOHANDLE handle);
KOLO_EXPORT KOLO_RESULT KOLO_EndRepeatMode(KOLOHANDLE handle);

/* Values by public parameter id. The count pointers carry the capacity in
 * and the count out; a buffer that is null or too small gives
 * KOLO_ERR_BUFFER with the required count. */
KOLO_EXPORT KOLO_RESULT KOLO_SetValue(KOLOHANDLE handle, int32_t param_id, const void* p_value,
                                      int32_t value_num);
KOLO_EXPORT KOLO_RESULT KOLO_GetValue(KOLOHANDLE handle, int32_t param_id, void* p_value,
                                      int32_t* p_value_num);
KOLO_EXPORT KOLO_RESULT KOLO_EnumPmIndex(KOLOHANDLE handle, int32_t* p_pm_index,
                                         int32_t* p_data_num);
KOLO_EXPORT KOLO_RESULT KOLO_EnumPmInfoID(KOLOHANDLE handle, int32_t* p_param_id,
                                          int32_t* p_data_num);
KOLO_EXPORT KOLO_RESULT KOLO_GetPmInfoValue(KOLOHANDLE handle, int32_t pmindex, int32_t param_id,
                                            int32_t* p_value, int32_t* p_data_num);

/* The category (bits 16-23 in place), the detail (bits 0-15) and the first
 * error message of the call made before; the message stays valid until the
 * next call on the instance. Any of the pointers may be null. */
KOLO_EXPORT KOLO_RESULT KOLO_GetErrDetails(KOLOHANDLE handle, int32_t* p_category,
                                           int32_t* p_detail, const char** p_message);

/* Values by internal parameter id, and resource requests. */
KOLO_EXPORT KOLO_RESULT KOLO_PrvGetValue(KOLOHANDLE handle, int32_t param_id, void* p_value,
                                         int32_t* p_value_num);
KOLO_EXPORT KOLO_RESULT KOLO_PrvSetValue(KOLOHANDLE handle, int32_t param_id,
                                         const void* the_value, int32_t value_num);
KOLO_EXPORT KOLO_RESULT KOLO_PrvPrepareReqResource(KOLOHANDLE handle);
KOLO_EXPORT KOLO_RESULT KOLO_PrvReqResourece(KOLOHANDLE handle, int32_t index, int32_t flag,
                                             void* pointer);

/* Not supported: always KOLO_ERR_PARAM_NOT_SUPPORT. */
KOLO_EXPORT KOLO_RESULT KOLO_SetOutputBufferIA(KOLOHANDLE handle, void* arg1, void* arg2,
                                               void* arg3);
KOLO_EXPORT KOLO_RESULT KOLO_GetNozzleNoIA(KOLOHANDLE handle, void* arg1, void* arg2, void* arg3,
                                           void* arg4, void* arg5);
KOLO_EXPORT KOLO_RESULT KOLO_NozzleDataOutIA(KOLOHANDLE handle, void* arg1, void* arg2,
                                             void* arg3, void* arg4);

#endif /* KOLO_KOLOCORE_H */
