// The spool types with a meaning of their own, and the phase codes that
// spool type 1 receives with every piece of output. The callback forms are
// in the public header.
#ifndef KOLO_CORE_SPOOL_TYPES_H
#define KOLO_CORE_SPOOL_TYPES_H

#include <stdint.h>

#include "kolo/kolocore.h"

#ifdef __cplusplus
extern "C" {
#endif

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
