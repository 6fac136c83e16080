// The pass logic of the microweave: for every pass of the head over the
// paper, where the head stands and which raster line each nozzle prints.
// Its input is the logic table of the microweave resource; the full engine
// and the simple engine under flag 0x10 drive it. Status codes 201-290.
//
// A raster line is a line of the page at the logic table's
// vertical_resolution. Nozzle n of an ink row prints raster line
// p + n * nozzle_pitch when the head stands at position p (the line under
// nozzle 0 of the reference row). A block is a run of nozzles (chips joined
// end to end, overlapping by block_overlap); nozzles are numbered over all
// blocks together. Passes are numbered from 0 within the page.
//
// Calling order: MwLogicCreate at job start; per page MwLogicSetInks,
// MwLogicStartPage (slot 0), then for every pass MwLogicFirstPass or
// MwLogicNextPass and MwLogicGetBlockWindow per block and ink;
// MwLogicReleasePlan at page end; MwLogicDestroy at job end.
#pragma once

#include <cstdint>

#include "weave/mw_engine.h"
#include "weave/mw_resource.h"

constexpr int32_t kMwMaxInks = 32;
constexpr int32_t kMwPhases = 6;

// Nozzle states of a pass.
enum : uint8_t {
  kMwNozzleIdle = 0,     // prints nothing
  kMwNozzleFull = 1,     // its whole share of the line
  kMwNozzleRampIn = 2,   // a partial share at the start of a stretch
  kMwNozzleRampOut = 3,  // a partial share at the end of a stretch
  kMwNozzleShared = 5,   // another method's pass covers the line too
  kMwNozzleHanded6 = 6,  // shared nozzles handed to a companion method
  kMwNozzleHanded7 = 7,
};

// One record per pass of the bottom phase.
struct MwPassRecord {
  int32_t line;
  int16_t first;
  int16_t stop;
  int16_t last;
  int16_t end;
  uint8_t mask;
  uint8_t mask2;
  int16_t rule;
};

// One record per pass of the end phase.
struct MwEndPass {
  int16_t first;
  int16_t end;
  uint8_t mask;
  uint8_t mask2;
};

// A reservation: the nozzles one step of a type-5 method keeps for a mask
// pair.
struct MwType5Step {
  MwNozzleRange range;
  uint8_t mask;
  uint8_t mask2;
};

struct MwVariant {
  uint8_t kind;
  int16_t split;
  int16_t count;
  uint8_t split_kind;  // 2 or 3
  int32_t reach;
  int32_t reach_step;
  uint8_t* pass_flags;  // one per pass of the end phase
};

// What planning makes of the selected pattern for one page.
struct MwPassPlan {
  MwPassRecord* pass_table;
  MwEndPass* end_passes;
  MwType5Step* type5_steps;
  MwPassMethod** type5_methods;
  int32_t type5_method_count;
  int32_t phase_length[kMwPhases];
  int32_t type5_extra;
  MwPassMethod* top;                // code 0
  MwPassMethod* top_transition;     // 9
  MwPassMethod* steady;             // 1
  MwPassMethod* steady2;            // 21
  MwPassMethod* bottom_transition;  // 6
  MwPassMethod* companion;          // 7
  MwPassMethod* bottom;             // 10
  MwPassMethod* end;                // 2
  MwPassMethod* steady_ramp;        // 3
  MwPassMethod* ramp;               // 4
  MwPassMethod* bottom2;            // 12
  MwPassPattern pattern;            // copy; its methods are the private list
  MwPassMethod* methods;
  int16_t** feed_copies;            // per method: a private feed list, or null
  int16_t steady_count;
  int16_t* steady_adjust;
  int32_t phase_start[5];
  int16_t max_nozzle;
  int32_t limit_line;
  int16_t steady_period;
  MwVariant* variant;
  int32_t start_shift;
  int32_t cycle_position;
  int16_t tail_extent;
  int16_t nozzle_pitch;
};

struct MwBlockMask {
  int16_t mask;
  int16_t mask2;
  int16_t first;
  int16_t end;
};

struct MwNozzleMap {
  int32_t position;
  MwBlockMask* block_masks;
  int16_t** overlap_buffers;      // per joint, null where the overlap is 0
  MwNozzleRange* overlap_ranges;  // per joint
  int16_t* block_start;           // per block; null for one block
  int16_t touched_first;
  int16_t touched_end;
  int16_t nozzle_shift;
  int16_t parity;
  int32_t ramp_in_pass;
  int32_t ramp_out_pass;
  int16_t* block_pass_count;
  int32_t* nozzle_step;
  int16_t* nozzle_group;
  int16_t* nozzle_rule;
  uint8_t* nozzle_state;
};

struct MwBlockWindow {
  int16_t block;
  int16_t block_nozzle_count;
  int16_t prev_overlap_first;
  int16_t prev_overlap_end;
  int16_t next_overlap_first;
  int16_t next_overlap_end;
  int16_t nozzle_pitch;
  int16_t mask;
  int16_t mask2;
  int16_t* prev_overlap_buffer;
  int16_t* next_overlap_buffer;
  int16_t parity;
  int32_t first_line;    // raster line of the block's first nozzle for the ink
  int16_t first_nozzle;  // printing nozzles: first_nozzle up to nozzle_count,
  int16_t nozzle_count;  // counted from the block's first nozzle
  const int32_t* nozzle_step;  // at the first printing nozzle
  const int16_t* nozzle_group;
  const int16_t* nozzle_rule;
  const uint8_t* nozzle_state;
  int16_t block_pass_count;
  uint8_t variant_on;
  uint8_t variant_kind;
  int32_t variant_count;
};

struct MwFeedSegment {
  int32_t kind;  // 1 top, 2 top transition, 3 steady, 5 bottom, 6 end
  int32_t passes;
  int32_t count;
  int32_t* feeds;
};

struct MwFeedTable {
  int32_t segment_count;
  MwFeedSegment* segments;
  int32_t marker;  // 0, 5 or 6
  int32_t marker_feed;
};

struct MwLogicContext {
  const MW_OPTION* option;
  const MW_SERVICES* services;
  int32_t end_position;
  const MwLogicTable* logic;
  int16_t ink_count;
  int16_t ink_rank[kMwMaxInks];
  int16_t ink_offset[kMwMaxInks];
  int16_t min_offset_ink;
  int16_t max_offset_ink;
  int16_t min_raw_offset;
  int16_t input_ink_count;
  int16_t input_ink_index[kMwMaxInks];
  int16_t input_ink_shift[kMwMaxInks];
  int16_t top_input_ink;
  int16_t bottom_input_ink;
  int32_t feed_position;
  int32_t pass_index;
  int32_t page_shift;
  MwPassPlan plan;
  int32_t top_limit;
  int32_t bottom_limit;
  int32_t page_length;
  MwNozzleMap map;
  MwBlockWindow window;
  MwFeedTable* feed_table;
};

int32_t MwLogicCreate(MwLogicContext** out, const MW_OPTION* option, const MW_SERVICES* services,
                      const MwResource* resource);
void MwLogicDestroy(MwLogicContext* context);
// Page start: the page's inks (at most 32) and the start offset.
int32_t MwLogicSetInks(MwLogicContext* context, int32_t page_length, int32_t ink_count, const uint8_t* ink_codes,
                       const void* unused, int32_t* start_offset);
int32_t MwLogicStartPage(MwLogicContext* context, int32_t slot, int32_t* position);
int32_t MwLogicReplan(MwLogicContext* context, int32_t kind, int32_t value, int32_t* position);
int32_t MwLogicSetPageLength(MwLogicContext* context, int32_t page_length);
void MwLogicReleasePlan(MwLogicContext* context);
int32_t MwLogicFirstPass(MwLogicContext* context);
int32_t MwLogicNextPass(MwLogicContext* context, int32_t* position, int32_t* end);
int32_t MwLogicBottomStart(MwLogicContext* context, int32_t* position, int32_t* present);
int32_t MwLogicPageEnd(MwLogicContext* context, int32_t* first_line, int32_t* remaining);
int32_t MwLogicBandHeight(const MwLogicContext* context);
int32_t MwLogicStartOffset(const MwLogicContext* context);
void MwLogicGetBlockWindow(MwLogicContext* context, int32_t block, int32_t input_ink, MwBlockWindow** out);
void MwLogicGetRampPasses(const MwLogicContext* context, int32_t* first, int32_t* last);
int32_t MwLogicGetFeedPosition(const MwLogicContext* context);
void MwLogicSetLimits(MwLogicContext* context, int32_t top, int32_t bottom);
int32_t MwLogicLastLine(const MwLogicContext* context);
int32_t MwLogicGetFeedTable(MwLogicContext* context, MwFeedTable** out);
// The page's ink codes: the layout's inks other than 255, or the rows'
// codes; at most capacity of them are written, the count is returned.
int32_t MwLogicGetInkCodes(const MwLogicContext* context, uint8_t* codes, int32_t capacity);

// Queries; "pattern 0" is the pattern of slot 0.
int32_t MwLogicUpperAvailable(const MwLogicContext* context);
int32_t MwLogicLowerAvailable(const MwLogicContext* context);
int32_t MwLogicAutoLowerAvailable(const MwLogicContext* context);
int32_t MwLogicZeroStartAllowed(const MwLogicContext* context);
int32_t MwLogicPatternFlag1(const MwLogicContext* context);
int32_t MwLogicPositioningGap(MwLogicContext* context, int32_t* out);
int32_t MwLogicStartRaster(MwLogicContext* context, int32_t* out);
int32_t MwLogicCorrectLowerPosition(MwLogicContext* context, int32_t* value, int32_t* position);
int32_t MwLogicLowerIsFixed(const MwLogicContext* context);
int32_t MwLogicSourceValue3(const MwLogicContext* context, int32_t* out);
int32_t MwLogicSourceValue4(const MwLogicContext* context, int32_t* out);
int32_t MwLogicIsSkippedPass(const MwLogicContext* context, int32_t pass);
int32_t MwLogicRuleUsed(const MwLogicContext* context, int32_t value);
int32_t MwLogicPassTableCount(const MwLogicContext* context);
int32_t MwLogicFirstPassRule(const MwLogicContext* context);
int32_t MwLogicRuleSpan(const MwLogicContext* context, int32_t rule);
MwPassRecord* MwLogicNumberPassRules(MwLogicContext* context, int32_t start);
int32_t MwLogicMinOffset(const MwLogicContext* context);
int32_t MwLogicInkOffset(const MwLogicContext* context, int32_t input_ink);
int32_t MwLogicInkRank(const MwLogicContext* context, int32_t input_ink);
int32_t MwLogicMaxOffsetInk(const MwLogicContext* context);
int32_t MwLogicMaxSteadyFeed(const MwLogicContext* context);
int32_t MwLogicRowOffsetOf(const MwLogicContext* context, int32_t code);
