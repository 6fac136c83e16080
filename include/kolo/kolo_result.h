/* Status codes of the rendering core. Included by kolocore.h; C-compatible. */
#ifndef KOLO_KOLO_RESULT_H
#define KOLO_KOLO_RESULT_H

#include <stdint.h>

/* Bits 24-31 main code (0 = success), bits 16-23 category, bits 0-15 detail. */
typedef uint32_t KOLO_RESULT;

/* Main codes are numbers, not flags: 0x03 shares bits with 0x01 and 0x02. Mask with KOLO_MAIN_MASK
   and compare for equality instead of testing single bits. */
#define KOLO_ERR_SEQUENCE           0x01000000u
#define KOLO_ERR_BUFFER             0x02000000u
#define KOLO_ERR_PARAM_OUTRANGE     0x03000000u
#define KOLO_ERR_PARAM_NOT_SUPPORT  0x04000000u
#define KOLO_ERR_PMI                0x05000000u
#define KOLO_ERR_FILE_OPEN          0x06000000u
#define KOLO_ERR_FILE_READ          0x07000000u
#define KOLO_ERR_FILE_WRITE         0x08000000u
#define KOLO_ERR_MEMORY             0x09000000u
#define KOLO_ERR_PARAM              0x0A000000u
#define KOLO_ERR_RESOURCE           0x0C000000u
#define KOLO_ERR_OUTPUT             0x0D000000u
#define KOLO_ERR_INTERNAL           0x7F000000u

/* A category is ORed into a main code together with a detail: KOLO_ERR_FILE_READ | KOLO_CAT_INI |
   5 is 0x07500005. */
#define KOLO_CAT_HALFTONE           0x00100000u
#define KOLO_CAT_MICROWEAVE         0x00200000u
#define KOLO_CAT_PMI                0x00300000u
#define KOLO_CAT_COMMAND            0x00400000u
#define KOLO_CAT_INI                0x00500000u
#define KOLO_CAT_TDFF               0x00600000u

/* The masks leave each field in place, unshifted, so a masked status compares directly with the
   constants above. */
#define KOLO_MAIN_MASK              0xFF000000u
#define KOLO_CATEGORY_MASK          0x00FF0000u
#define KOLO_DETAIL_MASK            0x0000FFFFu

#endif /* KOLO_KOLO_RESULT_H */
