// The simple transform engine: collects the raster, two lines at a time,
// into bands of the key-768 record's height and writes each band with dots
// as one relative vertical move and, per ink with dots, a horizontal
// position, one raster block of all the band's lines of that ink (coded when
// that is not larger than raw) and a carriage return. White bytes that all
// of a band's lines of an ink share at either edge are cut off; a left
// offset of any pixel count shifts the stored lines. Status codes 601-636,
// and 55, 59, 61, 81, 82 for the states.
//
// States: 1 job started, 2 page open, 3 a draw failed, 4 failed. Page start
// 1 -> 2; page end 2 -> 1, 3 -> 4; a failing draw -> 3; any failing page
// start or end -> 4.
#pragma once

#include <cstdint>

#include "weave/mw_engine.h"
#include "weave/rpl_command.h"
#include "weave/simple_res.h"

constexpr int32_t kSimpleMaxInks = 32;

enum : int32_t {
  kSimpleStateJob = 1,
  kSimpleStatePage = 2,
  kSimpleStateDrawFailed = 3,
  kSimpleStateFailed = 4,
};

struct SIMPLE_ENGINE {
  uint8_t kind;  // MW_KIND_SIMPLE, set by the dispatch
  MW_IDENTIFIER identifier;
  MW_PRINTDATA_INFO printdata;
  MW_OPTION option;
  MW_SERVICES services;  // every service is called through this copy
  const MW_USE_HEAD* head;  // flag 0x10: the resource's head blocks
  int32_t state;
  int32_t aligned_offset;  // A: pixels, a multiple of unit_pixels
  int32_t byte_offset;     // b
  int32_t bit_shift;       // s
  int32_t unit_bytes;      // bits * bits
  int32_t unit_pixels;     // 8 * bits
  uint8_t* output_codes;   // ink_num colour codes of the page
  int32_t band_start;      // raster line of the band's first line
  int32_t stride;          // h_size + bits * bits + 1
  int32_t band_buffer_size;
  uint8_t* band_buffers[kSimpleMaxInks];
  uint8_t* white_line;     // stride zero bytes
  int32_t* first_data[kSimpleMaxInks];      // per row: first byte that may be nonzero
  int32_t* trailing_zeros[kSimpleMaxInks];  // per row: zero bytes at its end
  int32_t line_counter;    // lines received on this page, blank ones included
  uint32_t* row_mask;      // per row: bit k when ink k has dots
  uint8_t bits;            // BITLEN, 0 until set
  uint8_t buffer_bits;     // the bits per pixel the band buffers are sized for
  int32_t switching[2];
  int32_t unit_raster;
  int32_t page_length;
  uint8_t esci_form;
  SIMPLE_RES_HOLDER* resource_holder;
  RPL_CMD_CONTEXT* command;
  void* resource;  // flag 0x10
  void* logic;     // flag 0x10
  int32_t logic_position;
  int32_t band_height;  // H
  // Each ink's code of a band, made side by side with the other inks'
  // (services entry 14) before the band's commands go out in ink order.
  uint8_t* ink_codes[kSimpleMaxInks];
  int32_t ink_code_capacity;
};

int32_t SimpleStartJob(void** handle, const MW_IDENTIFIER* p_identifier, const MW_PRINTDATA_INFO* p_printdata_info,
                       const MW_OPTION* p_option, MW_VALUE* p_value, const MW_SERVICES* services);
void SimpleEndJob(SIMPLE_ENGINE* engine);
int32_t SimpleStartPage(SIMPLE_ENGINE* engine, int32_t leftoffset, const uint8_t* p_ink);
int32_t SimpleEndPage(SIMPLE_ENGINE* engine);
int32_t SimpleDrawData(SIMPLE_ENGINE* engine, const MW_RASTERDATA* p_rasterdata);
int32_t SimpleGetValue(SIMPLE_ENGINE* engine, int32_t kind, void* record);
int32_t SimpleSetValue(SIMPLE_ENGINE* engine, int32_t kind, const void* value);
