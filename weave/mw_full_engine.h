// The full microweave engine (kind 0): prints each raster line over
// several passes of the head. It buffers the received lines in a ring,
// lets the pass logic decide where the head stands for every pass and which
// nozzle prints which line, and emits each pass as printer commands as soon
// as every line the pass may print has arrived. Status codes 1-100 (Core
// Module); the other modules' statuses pass through unchanged.
//
// Files: this one (job, page and line flow, value queries),
// mw_schedule.cpp (trigger line, pass loop and page features),
// mw_pass_output.cpp (the four output forms), mw_masks.cpp (mask tables),
// mw_mask_kernels.cpp (mask choice and the two kernels), mw_raster_ring.cpp
// (the ring).
#pragma once

#include <cstdint>

#include "weave/mw_engine.h"
#include "weave/mw_logic.h"
#include "weave/mw_raster_ring.h"
#include "weave/mw_resource.h"
#include "weave/mw_weave_parts.h"
#include "weave/rpl_command.h"

// Engine states.
enum : int32_t {
  kMwStateJob = 1,         // job open, no page
  kMwStatePage = 2,        // page open
  kMwStatePageFailed = 3,  // a line or value operation of the page failed
  kMwStateFailed = 4,      // the page ended by a failure
};

// Feature flags, one byte each, from the head table's logic_flags.
struct MwFeatures {
  uint8_t white_skip;    // bit 0
  uint8_t tail_skip;     // bit 1
  uint8_t start_d;       // bit 2
  uint8_t ink_layout;    // bit 6
  uint8_t rules_per_page;  // bit 7
  uint8_t feed_correction;  // bit 8
  uint8_t column_map;    // bit 9
  uint8_t mode_switch;   // bit 10
  uint8_t four_inks;     // bit 11
  uint8_t h_offsets;     // bit 13
  uint8_t value2_flag;   // bit 14
};

struct MwWhiteSkip {  // A
  uint8_t active;
  uint8_t limited;
  int32_t limit;
  int32_t state;
  int32_t range_end;
};

struct MwModeSwitch {  // B
  int16_t check_period;
  int16_t switch_ink;
  int32_t run_length;
  int32_t last_output;
  int32_t passes_since;
  int32_t row_offset;
  int16_t steady_feed;
  int32_t mode;
};

struct MwTailSkip {  // C
  uint8_t active;
  int32_t range_start;
  int32_t range_length;
};

struct MwOffsetEntry {  // D
  int16_t entry;
  int32_t passes;
};

struct MwFeedCorrection {  // E
  int16_t sent;
  int32_t last_position;
};

struct MwFourInks {  // F
  int16_t zero_ink;
  int16_t zero_flag;
};

struct MwSwitchRecord {
  int32_t kind;
  int32_t trigger;
  int32_t target;
  int32_t floor;
};

// One mask entry per output rule, plus the extra entries of a pass table.
struct MwMaskEntry {
  int16_t rule;  // -1: none
  int32_t period;
  int32_t rows;
  int32_t row_group_bytes;
  uint8_t* mask_a;
  uint8_t* mask_b;  // the complement of A
};

struct MwMaskIndex {
  int16_t rows;
  int16_t columns;
  int16_t extra;
  int16_t* table;  // rows x columns mask entry indices, -1 none
};

struct MwMaskState {
  int16_t rule_word_count;
  const int16_t* rule_values;
  uint16_t* rule_word_copy;
  int32_t entry_count;
  MwMaskEntry* entries;
  MwMaskIndex* index;
  int16_t group;
  int16_t phases[4];
  int16_t ink_row_rows;
  int16_t ink_row_columns;
  int8_t* ink_row_bytes;
  uint8_t ink_row_flag;
  uint32_t* words_a;  // one per column phase
  uint32_t* words_b;
};

struct MwMaskSettings {
  const uint8_t* first;
  const uint8_t* second;
  int32_t first_period;
  int32_t second_period;
  int16_t first_phase;
  int16_t second_phase;
};

using MwMaskKernel = void (*)(const uint8_t* src, int32_t n, const MwMaskSettings* m, uint8_t* dst);

struct MwWeaveEngine {
  uint8_t kind;
  MW_IDENTIFIER identifier;
  MW_PRINTDATA_INFO info;
  MW_OPTION option;
  uint8_t shift[kMwMaxInks];  // the option's p_shift points here
  MW_SERVICES services;
  MwHeadTable* head;
  int32_t state;
  uint8_t* ink_codes;       // translated, one per page ink
  int16_t* plane_table;     // planes x inks stored-ink indices, -1 none
  uint8_t* output_codes;    // blocks x inks
  int16_t planes;
  int16_t inks;
  int16_t blocks;
  int16_t page_inks;
  int16_t output_code_count;
  int32_t page_lines;
  int32_t pass_position;
  int32_t trigger;
  int32_t passes_done;
  uint8_t replan;
  uint8_t no_more_passes;
  MwMaskState mask;
  MwMaskSettings kernel_settings;
  int16_t G;
  int32_t lines_received;
  int32_t next_v_position;
  int32_t Lb;
  uint8_t* masked_line;     // Lb + 2 bytes: an odd span made even may run 2 past a ring line
  uint8_t* white_line;      // G x Lb + 2 zero bytes
  MwMaskKernel mask_kernel;
  MwSwitchRecord switches[2];
  int16_t switch_write;
  int16_t switch_read;
  MwFeatures features;
  MwWhiteSkip* white_skip;
  MwModeSwitch* mode_switch;
  MwTailSkip* tail_skip;
  MwOffsetEntry* offset_entry;
  MwFeedCorrection* feed_correction;
  MwFourInks* four_inks;
  uint8_t page_start_flag;
  int32_t switching_positions[2];
  int32_t unit_raster;
  MwResource* resource;
  MwLogicContext* logic;
  RPL_CMD_CONTEXT* command;
  MwRasterBuffer* raster;
  int32_t lines_per_block;
  uint32_t ink_mask;  // four-ink selection
  int32_t start_offset;
  int16_t column_rows[kMwMaxInks];  // with the column map: each column's row of block ink codes
};

// The engine's operations behind the dispatch.
MW_FULL_ENGINE_OPS MwFullEngineOps();

// Scheduling (mw_schedule.cpp).
void MwEngineNextTrigger(MwWeaveEngine* e);
int32_t MwEngineRunPasses(MwWeaveEngine* e);
// At page end: the pass loop until no hook moves the head any more.
int32_t MwEngineFinishPasses(MwWeaveEngine* e);
uint32_t MwEngineModeSwitchStart(MwLogicContext* logic, MwWeaveEngine* e);
int32_t MwEngineFeedCorrectionStart(MwWeaveEngine* e, int32_t start_offset);
int32_t MwEngineFeedCorrection(MwWeaveEngine* e, int32_t position);

// Pass output (mw_pass_output.cpp).
int32_t MwPassOutPlain(MwWeaveEngine* e);
int32_t MwPassOutLayered(MwWeaveEngine* e);
int32_t MwPassOutSized(MwWeaveEngine* e);
int32_t MwPassOutSizedLayered(MwWeaveEngine* e);

// Mask tables (mw_masks.cpp).
int32_t MwMaskJobStart(MwWeaveEngine* e, MwLogicContext* logic, const MW_SERVICES* services);
int32_t MwMaskPageStart(MwWeaveEngine* e, MwLogicContext* logic, const MW_SERVICES* services);
void MwMaskRotateRuleWords(MwWeaveEngine* e, int32_t shift);
void MwMaskFree(MwWeaveEngine* e);

// Mask choice and kernels (mw_mask_kernels.cpp).
void MwMaskSelectGroup(const MwHeadTable* head, MwMaskState* mask, const MwLogicContext* logic, int32_t column,
                       int32_t layer_term);
void MwMaskPhases(const MwHeadTable* head, MwMaskState* mask, const MwLogicContext* logic, int32_t column,
                  int32_t group);
int32_t MwMaskChoose(const MwBlockWindow* w, MwWeaveEngine* e, int32_t a, int32_t i, int32_t s);
int32_t MwMaskChooseOverlap(int32_t j, const MwBlockWindow* w, MwWeaveEngine* e, int32_t a, int32_t type, int32_t s);
void MwMaskKernelSingle(const uint8_t* src, int32_t n, const MwMaskSettings* m, uint8_t* dst);
void MwMaskKernelDouble(const uint8_t* src, int32_t n, const MwMaskSettings* m, uint8_t* dst);
