/* The public header compiles as C, and the library links from C. */
#include "kolo/kolocore.h"

#include <stddef.h>

static int32_t Spool(void* user_data, const unsigned char* data, int32_t size) {
  (void)user_data;
  (void)data;
  return size;
}

/* Each failing check returns its own exit code, 1 to 4, so the number alone tells which one broke. */
int main(void) {
  KOLOHANDLE handle = NULL;
  int32_t category = 0;
  KOLO_SPOOL_PROC proc = (KOLO_SPOOL_PROC)Spool;
  if (sizeof(KOLO_RESULT) != 4) return 1;
  if (KOLO_CreateInstance(NULL, "x.ini", proc, NULL) != KOLO_ERR_PARAM_NOT_SUPPORT) return 2;
  /* handle is still NULL, so this call and the next must both refuse a missing instance. */
  if (KOLO_GetErrDetails(handle, &category, NULL, NULL) != KOLO_ERR_PARAM_NOT_SUPPORT) return 3;
  if (KOLO_SetOutputBufferIA(handle, NULL, NULL, NULL) != KOLO_ERR_PARAM_NOT_SUPPORT) return 4;
  return 0;
}
