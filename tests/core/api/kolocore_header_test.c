/* The public header compiles as C, gives the host the spool types and
 * phase codes by name, and the library links from C. */
#include "kolo/kolocore.h"

#include <stddef.h>

/* Compiles as plain C and reports through the process exit status: 0 when every check holds,
   otherwise a different number from 1 to 6 for the first check that fails. The calls pass null for
   the handle and expect KOLO_ERR_PARAM_NOT_SUPPORT, so no instance has to be built. */
static int32_t Spool(void* user_data, const unsigned char* data, int32_t size) {
  (void)user_data;
  (void)data;
  return size;
}

int main(void) {
  KOLOHANDLE handle = NULL;
  int32_t category = 0;
  KOLO_SPOOL_PROC proc = (KOLO_SPOOL_PROC)Spool;
  if (sizeof(KOLO_RESULT) != 4) return 1;
  if (KOLO_CreateInstance(NULL, "x.ini", proc, NULL) != KOLO_ERR_PARAM_NOT_SUPPORT) return 2;
  if (KOLO_GetErrDetails(handle, &category, NULL, NULL) != KOLO_ERR_PARAM_NOT_SUPPORT) return 3;
  if (KOLO_SetOutputBufferIA(handle, NULL, NULL, NULL) != KOLO_ERR_PARAM_NOT_SUPPORT) return 4;
  {
    const int32_t types[] = {KOLO_SPOOL_PLAIN, KOLO_SPOOL_PHASED, KOLO_SPOOL_INKAMOUNT,
                             KOLO_SPOOL_HALFTONE, KOLO_SPOOL_RASTER_PACKET,
                             KOLO_SPOOL_ALIGNED_RASTER};
    const WRITER_PHASE phases[] = {KOLO_PHASE_JOB, KOLO_PHASE_REPEAT, KOLO_PHASE_FIRST_PAGE,
                                   KOLO_PHASE_PAGE, KOLO_PHASE_RASTER};
    /* Positions and values part ways in the list: position 3 holds 3, but positions 4 and 5 hold 6
       and 7. */
    if (types[1] != 1 || types[3] != 3 || types[4] != 6 || types[5] != 7) return 5;
    if (phases[0] != 100 || phases[2] != 210 || phases[4] != 221) return 6;
  }
  return 0;
}
