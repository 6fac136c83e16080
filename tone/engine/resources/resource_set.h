// The resources of one job start: the resource index, the rows of the
// job's first and second plane, and per plane the colour, dot, ink and
// dither resources, shared between the planes where the ids agree. Alive
// during job start only.
#pragma once

#include <cstdint>

#include "tone/engine/base/qce_engine.h"
#include "tone/engine/resources/resource_index.h"

struct QCE_POOL;
struct QCE_PROVIDER;
struct QCE_INK_SET;
struct QCE_COLOR_RES;
struct QCE_SMB_RES;
struct QCE_INK_RES;
struct QCE_DITHER_SET;
struct QCE_KEYED_TABLE;

// One plane's choice, built from its index row ("colour" = output_type not 0).
struct QCE_PLANE_ENTRY {
  int32_t color_id;
  int32_t ink_id;
  int32_t dot_id;          // SMB-ID when above 0, else cSMB-ID (colour) or mSMB-ID
  int32_t dot2_id;         // bSMB-ID when above 0, else -1
  int32_t dither_id;       // ubec_dither
  int32_t origin_id;       // ubec_vinfo
  char ink_set[kIndexTextSize];
  char micro[kIndexTextSize];
  int32_t ink0_code;       // the ink_set text as an integer
  int32_t dg0;             // cDbG0 or mDbg0
  int32_t dg255;           // cDbG255 or mDbg255
};

struct QCE_RESOURCE_PLANE {
  QCE_COLOR_RES* color;
  QCE_SMB_RES* dot;
  QCE_SMB_RES* dot2;
  QCE_INK_RES* ink;
  QCE_DITHER_SET* dither;
};

struct QCE_RESOURCE_SET {
  QCE_PROVIDER* provider;
  QCE_INDEX* index;
  int32_t plane_count;
  QCE_PLANE_ENTRY* entries[2];
  QCE_RESOURCE_PLANE planes[2];
  QCE_KEYED_TABLE* keyed;
  QCE_TEXT_SERVICES text;
  QCE_POOL* pool;
};

// Null when the provider cannot be made (last error 9023) or without memory.
QCE_RESOURCE_SET* ResSet_Create(const QCE_SERVICES* services, QCE_POOL* pool);
// Fetches and parses the index, then finds each plane's row; intents[1] is
// the second plane's (-1 none).
int32_t ResSet_LoadIndex(QCE_RESOURCE_SET* set, const QCE_HALFTONE* halftone, const int32_t intents[2]);
int32_t ResSet_GetInkZeroCode(const QCE_RESOURCE_SET* set);
int32_t ResSet_LoadResources(QCE_RESOURCE_SET* set, const QCE_INK_SET* ink_set);
int32_t ResSet_Release(QCE_RESOURCE_SET* set);

int32_t ResSet_GetPlaneCount(const QCE_RESOURCE_SET* set);
QCE_COLOR_RES* ResSet_GetColorRes(const QCE_RESOURCE_SET* set, int32_t plane);
QCE_SMB_RES* ResSet_GetDotRes(const QCE_RESOURCE_SET* set, int32_t plane, int32_t which);
QCE_INK_RES* ResSet_GetInkRes(const QCE_RESOURCE_SET* set, int32_t plane);
QCE_DITHER_SET* ResSet_GetDitherSet(const QCE_RESOURCE_SET* set, int32_t plane);
QCE_KEYED_TABLE* ResSet_GetKeyedTable(const QCE_RESOURCE_SET* set, int32_t plane);
const char* ResSet_GetInkSetText(const QCE_RESOURCE_SET* set, int32_t plane);
const char* ResSet_GetMicroText(const QCE_RESOURCE_SET* set, int32_t plane);
int32_t ResSet_GetEntryDg0(const QCE_RESOURCE_SET* set, int32_t plane);
int32_t ResSet_GetEntryDg255(const QCE_RESOURCE_SET* set, int32_t plane);
