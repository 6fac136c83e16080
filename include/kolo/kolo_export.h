/* The one macro that makes a function part of a library's exported
 * interface; everything else stays hidden. Shared by the three libraries. */
#ifndef KOLO_KOLO_EXPORT_H
#define KOLO_KOLO_EXPORT_H

#ifdef __cplusplus
#define KOLO_EXTERN_C extern "C"
#else
#define KOLO_EXTERN_C
#endif

#define KOLO_EXPORT KOLO_EXTERN_C __attribute__((visibility("default")))

#endif /* KOLO_KOLO_EXPORT_H */
