// The colour resource (kind 1): colour lookup table, monochrome table,
// gray-balance table, double-gamma values, gamma and the tables of the
// monochrome (type-17) conversion. Parsed in place: the record holds numbers
// from the chunk headers and pointers into the resource bytes, which stay in
// the provider's cache until the end of job start.
#pragma once

#include <cstdint>

#include "tone/engine/base/qce_engine.h"

struct QCE_POOL;

struct QCE_CLUT_PART {
  int32_t dims;          // D: 3 or 4
  int32_t entry_size;    // C: bytes per entry
  int32_t byte6;
  int32_t nodes_count;   // N per axis
  const uint8_t* codes;  // C channel codes, 0xFF ends early
  const uint8_t* nodes;  // N node positions
  const uint8_t* table;  // N^D entries of C bytes
};

struct QCE_MLUT_PART {
  int32_t byte4;
  int32_t entry_size;
  int32_t byte6;
  int32_t nodes_count;
  int32_t zero;
  const uint8_t* nodes;
  const uint8_t* table;  // N entries of C bytes
};

struct QCE_EGRY_PART {
  int32_t byte4;
  int32_t channels;      // C slots per row
  int32_t byte6;
  int32_t nodes_count;
  int32_t gamma;
  int32_t full_scale;    // 4080, 4095, 255 or 65280
  const uint8_t* codes;
  const uint8_t* nodes;
  const uint8_t* rows;   // N rows of C signed 16-bit values
};

struct QCE_ABWP_PART {
  int32_t form;
  int32_t channels;      // at most 12
  int32_t zero;
  int32_t rows_count;    // N, above 0
  int32_t value;         // above 0
  int32_t full_scale;
  const uint8_t* codes;
  const uint8_t* nodes;
  const uint8_t* rows;   // N rows of C unsigned 16-bit values
};

// Tone-control entry types 3, 4, 5, 1 and 2, in that order.
constexpr int32_t kToneTypes = 5;

struct QCE_CTCN_PART {
  int32_t form;
  int32_t values_per_quad;
  int32_t ranges[3][2];              // minimum, maximum
  int32_t quads[kToneTypes][4];
  int32_t sextets[kToneTypes][6];
};

struct QCE_COLOR_RES {
  const uint8_t* data;  // the resource bytes the record was parsed from
  int32_t size;
  QCE_CLUT_PART clut;
  QCE_MLUT_PART mlut;
  QCE_EGRY_PART egry;
  int32_t dg[2];        // "cdbg": at 0, at 255
  int32_t mono_dg[2];   // "mdbg"
  int32_t gamma;
  int32_t inkd_value;   // of ink code 20
  QCE_ABWP_PART abwp;
  QCE_CTCN_PART ctcn;
};

// Null on failure; the cause, where it has a code, is in the last-error word.
// Nothing is read outside the size bytes at data.
QCE_COLOR_RES* ColorRes_Parse(const uint8_t* data, int32_t size, QCE_STRNCMP_FUNC compare_n,
                              QCE_ATOI_FUNC text_to_integer, QCE_MEMCMP_FUNC compare_memory, QCE_POOL* pool);
int32_t ColorRes_Free(QCE_COLOR_RES* record, QCE_POOL* pool);  // 0, 4401 for null

// Lookup table.
int32_t ColorRes_GetWord3(const QCE_COLOR_RES* record);  // N, -1 for null
int32_t ColorRes_GetChannelCode(const QCE_COLOR_RES* record, int32_t slot);
int32_t ColorRes_GetChannelCount(const QCE_COLOR_RES* record);
int32_t ColorRes_GetNode(const QCE_COLOR_RES* record, int32_t i);
// Copy modes of one entry: all channels, all but `channel` (0 there), only
// `channel` (0 elsewhere).
constexpr int32_t kEntryAll = 0;
constexpr int32_t kEntryAllBut = 1;
constexpr int32_t kEntryOnly = 2;
int32_t ColorRes_GetEntry3(const QCE_COLOR_RES* record, int32_t i0, int32_t i1, int32_t i2, int32_t mode,
                           int32_t channel, uint8_t* out);
int32_t ColorRes_GetEntry4(const QCE_COLOR_RES* record, int32_t i0, int32_t i1, int32_t i2, int32_t i3,
                           int32_t mode, int32_t channel, uint8_t* out);

// Monochrome table.
int32_t ColorRes_GetMonoByte4(const QCE_COLOR_RES* record);
int32_t ColorRes_GetMonoNodeCount(const QCE_COLOR_RES* record);
int32_t ColorRes_CheckMonoChannel(const QCE_COLOR_RES* record, int32_t index);  // 0 when 0 <= index < C
int32_t ColorRes_HasMonoChannels(const QCE_COLOR_RES* record);                // 1 when C > 0
int32_t ColorRes_GetMonoNode(const QCE_COLOR_RES* record, int32_t i);
int32_t ColorRes_GetMonoEntry(const QCE_COLOR_RES* record, int32_t a, uint8_t* out);

// Gray-balance table.
int32_t ColorRes_GetGrayByte4(const QCE_COLOR_RES* record);
int32_t ColorRes_GetGraySlots(const QCE_COLOR_RES* record);
int32_t ColorRes_GetGrayNodeCount(const QCE_COLOR_RES* record);
int32_t ColorRes_GetGrayGamma(const QCE_COLOR_RES* record);
int32_t ColorRes_GetGrayFullScale(const QCE_COLOR_RES* record);
int32_t ColorRes_GetGrayChannelCode(const QCE_COLOR_RES* record, int32_t slot);
int32_t ColorRes_GetGrayChannelCount(const QCE_COLOR_RES* record);
int32_t ColorRes_GetGrayNode(const QCE_COLOR_RES* record, int32_t i);
int32_t ColorRes_GetGrayRow(const QCE_COLOR_RES* record, int32_t a, int32_t mode, int32_t channel, int32_t* out);

// Double-gamma values and gamma; -1 for a null record or an absent chunk.
int32_t ColorRes_GetDg0(const QCE_COLOR_RES* record);
int32_t ColorRes_GetDg255(const QCE_COLOR_RES* record);
int32_t ColorRes_GetMonoDg0(const QCE_COLOR_RES* record);
int32_t ColorRes_GetMonoDg255(const QCE_COLOR_RES* record);
int32_t ColorRes_GetGamma(const QCE_COLOR_RES* record);

// Monochrome adjustment table.
int32_t ColorRes_GetAbwpForm(const QCE_COLOR_RES* record);
int32_t ColorRes_GetAbwpRowCount(const QCE_COLOR_RES* record);
int32_t ColorRes_GetAbwpValue(const QCE_COLOR_RES* record);
int32_t ColorRes_GetAbwpFullScale(const QCE_COLOR_RES* record);  // -1 when not above 0
int32_t ColorRes_GetAbwpChannelCode(const QCE_COLOR_RES* record, int32_t slot);
int32_t ColorRes_GetAbwpChannelCount(const QCE_COLOR_RES* record);
int32_t ColorRes_GetAbwpNode(const QCE_COLOR_RES* record, int32_t i);
int32_t ColorRes_GetInkdValue(const QCE_COLOR_RES* record);  // -1 when not above 0
int32_t ColorRes_GetAbwpRow(const QCE_COLOR_RES* record, int32_t a, int32_t* out);

// Tone control: per output the quad as value 3, 1, 4, 2 and the range's
// minimum and maximum; the sextet as value 5, 3, 6, 4, 2, 1. 0 or -1.
int32_t ColorRes_GetToneForm(const QCE_COLOR_RES* record);            // -1 when negative
int32_t ColorRes_GetToneValuesPerQuad(const QCE_COLOR_RES* record);   // -1 when not above 0
int32_t ColorRes_GetToneSets(const QCE_COLOR_RES* record, int32_t tone[3][6], int32_t shape[3][6]);
