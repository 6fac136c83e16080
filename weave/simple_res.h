// The simple transform resource: the band record of key 768 in the
// microweave resource file, which gives the simple transform engine its
// band height, its minimum run and its table of ink codes. Status codes
// 701-705.
//
// Record (multi-byte numbers little-endian):
//   0 version (1)   1 zero   2-4 kept   5 band height H (int32)
//   9 minimum run m (int8)   10 code count C (int16)
//   12 C input ink codes, then C output codes (the colour code of the raster
//   header for the input code at the same position)
#pragma once

#include <cstdint>

#include "weave/mw_services.h"

struct SIMPLE_RES {
  uint8_t version;
  uint8_t second;
  uint8_t byte2;
  uint8_t byte3;
  uint8_t byte4;
  int32_t band_height;
  int8_t min_run;
  int16_t code_count;
  uint8_t* input_codes;   // code_count bytes
  uint8_t* output_codes;  // code_count bytes
};

struct SIMPLE_RES_HOLDER {
  const MW_SERVICES* services;
  SIMPLE_RES* record;
};

struct SIMPLE_RES_CODES {
  int16_t count;
  const uint8_t* input_codes;
  const uint8_t* output_codes;
};

// The band heights the engine takes: a band leaves as one raster block, whose
// header counts its lines in 15 bits.
constexpr int32_t kSimpleResMaxBandHeight = 32767;

// Reads key 768 through services entry 10 (cache: entry 18) into a holder.
int32_t SimpleResOpen(SIMPLE_RES_HOLDER** out, const MW_SERVICES* services);
void SimpleResClose(SIMPLE_RES_HOLDER* holder, const MW_SERVICES* services);
// Parses `size` bytes into a cleared record; every field is checked against
// the size. On failure the record owns nothing.
int32_t SimpleResParse(const MW_SERVICES* services, const uint8_t* data, int32_t size, SIMPLE_RES* record);
void SimpleResFreeRecord(const MW_SERVICES* services, SIMPLE_RES* record);

int32_t SimpleResBandHeight(const SIMPLE_RES_HOLDER* holder);
int8_t SimpleResMinimumRun(const SIMPLE_RES_HOLDER* holder);
SIMPLE_RES_CODES SimpleResCodeTable(const SIMPLE_RES_HOLDER* holder);
// 0 when the code is among the input codes, else 705.
int32_t SimpleResCheckCode(const SIMPLE_RES_HOLDER* holder, uint8_t code);
