// The parts of the library that interleave lines into passes: the full
// microweave engine, which MW_StartJob builds when the instruction lacks
// flag 8, and the microweave resource with its pass logic, which the simple
// transform engine adds with flag 0x10. The dispatch and the simple engine
// reach them only through this table, so that tests can stand in for them.
// The built-in table holds all three; a table whose full engine operations
// are null makes instructions without flag 8 fail with 801 (bad start
// arguments).
#pragma once

#include <cstdint>

#include "weave/mw_engine.h"

// The full engine's operations. start_job returns a context whose first
// byte is free for the dispatch, which sets it to MW_KIND_MICROWEAVE; the
// other operations receive that context.
struct MW_FULL_ENGINE_OPS {
  int32_t (*start_job)(void** context, const MW_IDENTIFIER* p_identifier, const MW_PRINTDATA_INFO* p_printdata_info,
                       const MW_OPTION* p_option, MW_VALUE* p_value, const MW_SERVICES* services);
  void (*end_job)(void* context);
  int32_t (*start_page)(void* context, int32_t leftoffset, const uint8_t* p_ink);
  int32_t (*end_page)(void* context);
  int32_t (*draw_data)(void* context, const MW_RASTERDATA* p_rasterdata);
  int32_t (*get_value)(void* context, int32_t kind, void* record);
  int32_t (*set_value)(void* context, int32_t kind, const void* value);
};

// What the simple engine asks of the microweave resource and the pass
// logic under flag 0x10.
struct MW_PASS_LOGIC_OPS {
  // The resource keeps the identifier pointer for its lifetime.
  int32_t (*resource_create)(void** resource, const MW_IDENTIFIER* p_identifier, const MW_SERVICES* services,
                             int32_t instruction);
  void (*resource_destroy)(void* resource);
  // The head table's {block_byte_count, block_bytes} pair and its
  // source_value_1.
  const MW_USE_HEAD* (*head_blocks)(void* resource);
  int32_t (*head_source_value_1)(void* resource);

  int32_t (*logic_create)(void** logic, const MW_OPTION* p_option, const MW_SERVICES* services, void* resource);
  void (*logic_destroy)(void* logic);
  int32_t (*set_inks)(void* logic, int32_t page_length, int32_t ink_count, const uint8_t* ink_codes,
                      int32_t* start_offset);
  int32_t (*start_page)(void* logic, int32_t pattern_slot, int32_t* position);
  void (*release_plan)(void* logic);
  int32_t (*set_page_length)(void* logic, int32_t page_length);
  int32_t (*zero_start_allowed)(void* logic);
  int32_t (*upper_available)(void* logic);
  int32_t (*lower_available)(void* logic);
  int32_t (*auto_lower_available)(void* logic);
  int32_t (*lower_is_fixed)(void* logic);
  // These answer a status and their value through the pointer.
  int32_t (*start_raster)(void* logic, int32_t* value);
  int32_t (*positioning_gap)(void* logic, int32_t* value);
  int32_t (*source_value_3)(void* logic, int32_t* value);
  int32_t (*correct_lower_position)(void* logic, int32_t* a, int32_t* b);
};

struct MW_WEAVE_PARTS {
  MW_FULL_ENGINE_OPS engine;
  MW_PASS_LOGIC_OPS logic;
};

// The installed parts, else the built-in ones.
const MW_WEAVE_PARTS* MwWeaveParts();
// Installs the parts (null puts the built-in ones back); the table must
// outlive its use.
void MwSetWeaveParts(const MW_WEAVE_PARTS* parts);
