// The resource index (kind 0, id 0): a text table whose rows name, for each
// combination of halftone settings, the resources a job loads.
#pragma once

#include <cstdint>

#include "tone/engine/base/qce_engine.h"

struct QCE_POOL;

// The text services the index and the resource set use.
struct QCE_TEXT_SERVICES {
  QCE_STRNCMP_FUNC compare_n;
  QCE_STRCMP_FUNC compare;
  QCE_ATOI_FUNC to_integer;
  QCE_STRCPY_FUNC copy;
  QCE_MEMCMP_FUNC compare_memory;
  QCE_STRLEN_FUNC length;
};

constexpr int32_t kIndexTextSize = 32;

// One row; a number column that is absent or not a plain decimal number
// holds -1, a text column that is absent or too long is empty.
struct QCE_INDEX_ROW {
  int32_t cmm_id;
  int32_t ink_id;
  int32_t c_smb_id;
  int32_t m_smb_id;
  int32_t smb_id;
  int32_t b_smb_id;
  int32_t ubec_dither;
  int32_t ubec_vinfo;
  char ink_set[kIndexTextSize];
  char micro[kIndexTextSize];
  int32_t halftone;    // position in the halftone list
  int32_t media;       // media base + position in the media list
  int32_t h_res;
  int32_t v_res;
  int32_t doc_color;   // position in the colour document-type list
  int32_t doc_mono;    // position in the monochrome document-type list
  int32_t sub_type;
  int32_t out_bit;
  int32_t c_dg0;
  int32_t c_dg255;
  int32_t m_dg0;
  int32_t m_dg255;
};
static_assert(sizeof(QCE_INDEX_ROW) == 144, "36 words per row");

struct QCE_INDEX {
  QCE_INDEX_ROW* rows;
  int32_t count;
};

constexpr int32_t kIndexErrWorkBuffers = 3100;
constexpr int32_t kIndexErrLine = 4200;
constexpr int32_t kIndexErrFreeNull = 4201;
constexpr int32_t kIndexErrTooManyLines = 4251;
constexpr int32_t kIndexErrTooManyNames = 4252;
constexpr int32_t kIndexErrMediaNames = 4253;
constexpr int32_t kIndexErrDocNames = 4254;

// Null on any failure (the cause, where it has a code, in the last-error
// word). The text ends at its first zero byte or after size bytes.
QCE_INDEX* Index_Parse(const char* text, int32_t size, const QCE_TEXT_SERVICES* services, QCE_POOL* pool);
int32_t Index_Free(QCE_INDEX* index, QCE_POOL* pool);  // 0, 4201 for null
