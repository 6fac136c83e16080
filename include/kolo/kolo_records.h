/* Public job and band records that the host hands to kolocore: the page
 * records, the area and band-bitmap records and the rectangle record.
 * C-compatible. kolocore.h declares the typedef names of the records its
 * prototypes use (typedef struct NAME NAME;) before it includes this header;
 * a definition here that repeats such a typedef needs C11 (C99 accepts a
 * plain struct NAME { ... };). */
#ifndef KOLO_KOLO_RECORDS_H
#define KOLO_KOLO_RECORDS_H

#endif /* KOLO_KOLO_RECORDS_H */
