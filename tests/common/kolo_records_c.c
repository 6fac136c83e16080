/* The public records compiled as C. Built twice: as C99 on its own, and as
 * C11 behind forward declarations of the record types, the way a header that
 * names the records before including their definitions uses them. */
#include <stddef.h>

#if defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
typedef struct BASE_INFO BASE_INFO;
typedef struct IMAGE_INFO IMAGE_INFO;
typedef struct CONV_INFO CONV_INFO;
typedef struct AREA_INFO AREA_INFO;
typedef struct BANDBMP_INFO BANDBMP_INFO;
typedef struct BANDBMP_INFO2 BANDBMP_INFO2;
#endif

#include "kolo/kolo_records.h"
#include "kolo/kolo_records.h"

#include "kolo_records_layout.h"

int KOLO_RECORDS_LAYOUT(size_t* out, int capacity) {
  const size_t layout[] = {KOLO_RECORDS_LAYOUT_LIST};
  const int count = (int)(sizeof(layout) / sizeof(layout[0]));
  int i;
  if (capacity < count) return -1;
  for (i = 0; i < count; ++i) out[i] = layout[i];
  return count;
}
