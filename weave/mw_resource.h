// The microweave resource (key 256) as the full engine and the pass logic
// read it: the head table, the logic table with the pass patterns of the
// job's printer unit and paper source, the command table and the
// raster-buffer table. Built once per job from the decompressed copy in the
// resource cache (one piece), or from a head resource and four section
// resources (split layout, format version below 2). Status codes 101-196.
//
// Every list is a block of its own, allocated through the services and
// owned by the record that points at it; MwResourceDestroy frees them all.
#pragma once

#include <cstdint>

#include "weave/mw_command_table.h"
#include "weave/mw_engine.h"

// ---------------------------------------------------------------------------
// Pass patterns

struct MwNozzleRange {
  int16_t first;
  int16_t end;  // exclusive
};

struct MwPassMethod {
  int16_t method_code;  // type = code mod 20, group = code div 20
  int32_t method_start;
  int32_t method_end;
  int16_t step_count;
  int16_t* feed;               // step_count raster-line advances
  MwNozzleRange* nozzle_range; // step_count nozzle ranges
  int16_t mask_count;
  int16_t* mask;
  int16_t mask2_count;
  int16_t* mask2;
  int16_t has_rule_index;
  int16_t* rule_index;  // step_count values, or null
  // Set by the planner on its private copies; 0 in the resource.
  int16_t step_phase;
  int16_t mask_phase;
  int16_t mask2_phase;
  int16_t cycle_feed;
};

struct MwPassPattern {
  int16_t nozzle_pitch;
  int16_t position_shift;
  int32_t method_count;
  MwPassMethod* methods;
  int16_t tail_count;
  int16_t* tail_list;
  uint16_t pattern_flags;
  int16_t pattern_word;
  int32_t skip_count;
  int16_t* skip_kind;
  int32_t* skip_pass;
  int32_t skip_count_10;
  int32_t skip_count_other;
  int16_t shift_base;
  int16_t shift_count;
  int16_t cycle_a_count;
  int16_t* cycle_a_length;
  int16_t* cycle_a_flag;
  int16_t* cycle_a_value;
  int16_t* cycle_a_index;
  int16_t cycle_b_count;
  int16_t* cycle_b_length;
  int16_t* cycle_b_flag;
  int16_t* cycle_b_value;
  int16_t* cycle_b_index;
  int16_t cycle_c_count;
  int16_t* cycle_c_length;
  int16_t* cycle_c_value;
  int16_t* cycle_c_index;
};

// ---------------------------------------------------------------------------
// Optional tables of the logic entry

struct MwInkLayout {
  int16_t first;
  int16_t n;
  uint8_t* layout_codes;
  uint8_t* layout_inks;
  int16_t* layout_offsets;
};

struct MwTable2000 {
  int16_t first;
  int16_t n;
  int16_t* values;        // n
  int16_t* phase_values;  // entry_word_8 x n
};

struct MwTable400 {
  int32_t values[3];  // lead, end, gap
  int16_t period;
  int16_t m;
  uint8_t* bytes;
};

struct MwColumnMap {
  uint8_t first;
  int16_t k;
  uint8_t* bytes;  // block_count x row_count x k
};

struct MwTable100 {
  int16_t first;
  int16_t n;
  int16_t* values;
};

struct MwRuleExt4 {
  int16_t value;
  uint8_t first;
  uint8_t second;
};

struct MwRuleExt6 {
  int16_t values[3];
};

struct MwRuleExt3 {
  int16_t value;
  uint8_t byte;
};

struct MwOutputRule {
  uint16_t rule_flags;
  int16_t rule_count;
  int16_t* rule_values;  // or null
  MwRuleExt4* rule_ext4;
  MwRuleExt6* rule_ext6;
  MwRuleExt3* rule_ext3;
};

struct MwHeadMatrix100 {
  uint8_t rows;
  uint8_t columns;
  uint8_t* bytes;
};

struct MwHeadMatrix200 {
  uint8_t rows;
  uint16_t columns;
  uint8_t* bytes;
};

template <typename T>
struct MwCounted {
  int16_t count;
  T* items;
};

// ---------------------------------------------------------------------------
// The tables

struct MwLogicTable {
  int16_t row_count;
  uint8_t* row_ink_codes;
  int16_t slot_pattern[4];  // position in patterns, -1 for an empty slot
  int16_t pattern_count;
  MwPassPattern* patterns;
  int16_t block_count;
  int16_t row_weight_count;
  int16_t* block_nozzles;
  int16_t* block_overlap;  // block_count - 1, null for one block
  int16_t* row_weight;
  int16_t offarea_top;
  int16_t offarea_bottom;
  int16_t* row_offset;  // row_count
  int16_t base_resolution;
  int16_t vertical_resolution;
  int16_t pass_cycle;
  int32_t start_offset;
  int16_t start_mode;
  uint8_t correction_on;
  uint8_t has_800_bytes;
  int32_t trailing_length;
  int32_t trailing_extra;
  MwInkLayout* ink_layout;  // or null
  uint8_t order_variant_on;
  uint8_t order_variant;
  int32_t entry_flags;
  uint16_t logic_flags;
  int32_t source_value_5;
  int32_t source_value_6;
  int32_t source_value_7;
  int32_t source_value_3;
  int32_t source_value_4;
};

struct MwHeadTable {
  int16_t entry_word_0;
  int16_t vertical_resolution;
  int16_t bits_per_pixel;
  int16_t pass_cycle;
  int16_t base_resolution;
  int32_t source_value_1;
  int32_t source_value_2;
  const MwLogicTable* blocks;  // the block part of the logic table
  int16_t output_rule_count;
  MwOutputRule* output_rules;
  MwCounted<int32_t> head_list_1;
  MwCounted<int32_t> head_list_2;
  MwCounted<int32_t> head_list_4;
  MwCounted<uint8_t> head_bytes_8;
  MwCounted<uint8_t> head_bytes_10;
  MwCounted<MwHeadMatrix100> head_tables_100;
  MwCounted<MwHeadMatrix200> head_tables_200;
  MwCounted<uint8_t> head_bytes_20;
  MwCounted<uint8_t> head_bytes_40;
  MwCounted<uint8_t> head_bytes_80;
  int16_t extra_byte_count;
  uint8_t* extra_bytes;
  MwTable2000* table_2000;
  MwTable400* table_400;
  MwColumnMap* column_map;
  MwTable100* table_100;
  int32_t slot_range_first;
  int32_t slot_range_last;
  uint8_t* flags_800_bytes;  // 8 bytes, or null
  int16_t row_count;
  uint8_t* block_ink_codes;
  uint8_t command_flag_4;
  int32_t band_height;
  int16_t strings_length;
  uint8_t* strings_a;
  uint8_t* strings_b;
  uint16_t logic_flags;
  int16_t entry_word_8;
  MwInkLayout* ink_layout;  // shared with the logic table
  int16_t output_order_count;
  int16_t* output_order;
  // block_byte_count (block_count under format 3 and later, else 0) and
  // block_bytes: what MW_GetValue(USE_HEAD) hands out.
  MW_USE_HEAD use_head;
};

struct MwRasterBufferTable {
  int16_t entry_word_0;
  int16_t bits_per_pixel;
  int16_t entry_word_8;
  int16_t raster_divisor;
};

struct MwResource {
  const MW_SERVICES* services;
  const MW_IDENTIFIER* identifier;
  MwHeadTable* head;
  MwLogicTable* logic;
  MwCommandTable* command;
  MwRasterBufferTable* raster_buffer;  // null in the split layout with the skip flag
  uint16_t logic_flags;
  uint8_t skip;  // instruction bit 0x4
};

// logic_flags bits.
constexpr uint16_t kMwLogicOrderCount = 0x80;
constexpr uint16_t kMwLogicColumnMap = 0x200;
constexpr uint16_t kMwLogicTable400 = 0x400;
constexpr uint16_t kMwLogicCorrection = 0x1000;
constexpr uint16_t kMwLogicRefused = 0x8000;

// Builds the whole record; on success stores it through out and returns 0.
// The identifier must outlive the record.
int32_t MwResourceCreate(MwResource** out, const MW_IDENTIFIER* identifier, const MW_SERVICES* services,
                         int32_t instruction);
// Frees every block the record owns, then the record; null does nothing.
void MwResourceDestroy(MwResource* resource);
int32_t MwResourceGetHead(const MwResource* resource, MwHeadTable** out);
int32_t MwResourceGetLogic(const MwResource* resource, MwLogicTable** out);
int32_t MwResourceGetCommand(const MwResource* resource, MwCommandTable** out);
int32_t MwResourceGetRasterBuffer(const MwResource* resource, MwRasterBufferTable** out);
int32_t MwResourceHasRasterBuffer(const MwResource* resource);
