// The microweave engine operations (MW_) and the records that cross them.
// MW_StartJob builds one of two engines by the instruction flags: the simple
// transform engine (flag 8), which turns bands of raster lines into raster
// blocks, or the full microweave engine (no flag 8), which interleaves lines
// into passes. Every later operation reads the kind from the context's first
// byte and dispatches. Operations return 0 or a positive status whose
// hundred names the failing module (weave/mw_status.h); nothing is thrown.
#pragma once

#include <cstdint>

#include "weave/mw_services.h"

// The first byte of every engine context.
constexpr uint8_t MW_KIND_MICROWEAVE = 0;
constexpr uint8_t MW_KIND_SIMPLE = 1;

// Instruction flags of MW_OPTION.
constexpr int32_t MW_INSTRUCTION_SKIP = 0x4;     // not with the simple engine
constexpr int32_t MW_INSTRUCTION_SIMPLE = 0x8;   // the simple transform engine
constexpr int32_t MW_INSTRUCTION_LOGIC = 0x10;   // simple engine: pass logic as well

struct MW_IDENTIFIER {
  uint8_t unit_no;
  int32_t paper_source;
};

struct MW_PRINTDATA_INFO {
  int32_t h_size;   // bytes of one raster line of one ink
  int32_t length;   // page length in raster lines
  int16_t ink_num;  // ink planes
};

struct MW_OPTION {
  int16_t correction;
  const uint8_t* p_shift;  // one shift per ink
  int32_t instruction;
};

struct MW_VALUE {
  int16_t offarea_top;
  int16_t offarea_bottom;
};

struct MW_RASTERDATA {
  const uint8_t* const* p_buffers;  // v_size line pointers, or null
  int32_t next_ink_offset;          // bytes from one ink's line to the next ink's
  int16_t v_size;                   // lines
  int32_t v_position;               // raster line of the first line
};

struct MW_ZERO_START {
  int32_t CorrectLowerPosition;
  int32_t StartRaster;
  int32_t PositioningGap;
  int8_t Upper;
  int8_t Lower;
  int8_t AutoLower;
};

struct MW_SWITCHING_POSITION {
  int32_t num;
  int32_t* p_switching_position;
};

struct MW_USE_HEAD {
  int32_t num;
  uint8_t* p_enable;
};

struct MW_LAYERS_INK_CODE {
  int32_t in_layer_num;
  int32_t in_base_ink_num;
  const uint8_t* p_in_base_ink;
  int16_t in_layers_ink_num;
  uint8_t* p_out_layers_ink;
};

// Value kinds of MW_GetValue and MW_SetValue.
enum : int32_t {
  MW_VALUE_ZERO_STARTJOB = 0,  // get MW_ZERO_START
  MW_VALUE_UNITRASTER = 0,     // set int
  MW_VALUE_ZERO_STARTPAGE = 1, // get MW_ZERO_START
  MW_VALUE_PAGE_LENGTH = 1,    // set int
  MW_VALUE_BITLEN = 2,         // set int
  MW_VALUE_MINIMUM_LENGTH = 6, // get int
  MW_VALUE_SWITCHING_POSITION = 7,
  MW_VALUE_USE_HEAD = 8,       // get pointer to MW_USE_HEAD
  MW_VALUE_LAYERS_INK_CODE = 100,
  MW_VALUE_ESCI_FORM = 100,    // set byte
};

int32_t MW_StartJob(void** handle, const MW_IDENTIFIER* p_identifier, const MW_PRINTDATA_INFO* p_printdata_info,
                    const MW_OPTION* p_option, MW_VALUE* p_value, const MW_SERVICES* services);
void MW_EndJob(void* handle);
int32_t MW_StartPage(void* handle, int32_t leftoffset, const uint8_t* p_ink);
int32_t MW_EndPage(void* handle);
int32_t MW_DrawData(void* handle, const MW_RASTERDATA* p_rasterdata);
int32_t MW_GetValue(void* handle, int32_t kind, void* record);
int32_t MW_SetValue(void* handle, int32_t kind, const void* value);

// The compressed weave resource (weave/mw_decompress.cpp): *dest_size
// receives the size of the decompressed copy.
int32_t MW_GetResourceDataSize(const uint8_t* p_src, int32_t src_size, int32_t* dest_size);
int32_t MW_DecompressResource(const uint8_t* p_src, int32_t src_size, uint8_t* p_dest, int32_t dest_size,
                              const void* p_IDCode, const MW_SERVICES* services);
