/*
 * Runs the full engine as a state machine over one context: a job is opened, pages are started,
 * drawn and ended in turn, and the job is closed. StartJob loads the resource and builds the
 * logic, mask, raster buffer and command writer in that order, as later parts need sizes from
 * earlier ones. During a page each raster line is stored and MwEngineRunPasses is called after it;
 * EndPage supplies the missing lines and finishes the passes. An error while drawing leads to
 * kMwStatePageFailed, one in starting or ending a page to kMwStateFailed, from which only EndJob
 * is of use.
 */
#include "weave/mw_full_engine.h"

#include <cstdint>

#include "weave/mw_plan.h"
#include "weave/mw_status.h"

using namespace mw_status;
using mw_plan::NewCleared;

namespace {

constexpr int32_t kLargest = 2147483647;

// A positioning job plans pages for queries but prints nothing. It has no raster buffer, line
// buffers or feature records, so code that touches them has to test this first.
bool Positioning(const MwWeaveEngine* e) { return (e->option.instruction & MW_INSTRUCTION_SKIP) != 0; }

// Runs at job start and again at each page start, taking the features afresh from the head table.
// Flags of 0x0041, for example, set white_skip and ink_layout, the latter only if its table is
// present.
void DecodeFeatures(MwWeaveEngine* e) {
  const uint16_t f = e->head->logic_flags;
  auto bit = [f](int b) { return static_cast<uint8_t>((f >> b) & 1); };
  MwFeatures& x = e->features;
  x.white_skip = bit(0);
  x.tail_skip = bit(1);
  x.start_d = bit(2);
  x.ink_layout = bit(6);
  x.rules_per_page = bit(7);
  x.feed_correction = bit(8);
  x.column_map = bit(9);
  x.mode_switch = bit(10);
  x.four_inks = bit(11);
  x.h_offsets = bit(13);
  x.value2_flag = bit(14);
  // A feature whose table the resource lacks cannot be run.
  if (!e->head->ink_layout) x.ink_layout = 0;
  if (!e->head->table_100 || e->head->table_100->n <= 0) x.feed_correction = 0;
  if (!e->head->column_map || e->head->column_map->k <= 0) x.column_map = 0;
  if (!e->head->table_400) x.mode_switch = 0;
  if (!e->head->flags_800_bytes) x.four_inks = 0;
  if (!e->head->table_2000 || e->head->table_2000->n <= 0) x.h_offsets = 0;
}

// Clearing the pointers lets MakeInkTables run again for each page and lets FreeEngine follow a
// failed run without freeing twice.
void FreeInkTables(MwWeaveEngine* e) {
  const MW_SERVICES* s = &e->services;
  s->free(e->plane_table);
  s->free(e->output_codes);
  e->plane_table = nullptr;
  e->output_codes = nullptr;
}

// Also takes down an engine that StartJob built only in part: whatever was not made is still null
// and is passed on as null. The services are copied out because the record holding them is freed
// last, and the resource goes after the parts that were created from it.
void FreeEngine(MwWeaveEngine* e) {
  MW_SERVICES s = e->services;
  RplCmdCloseForResource(e->command);
  MwRasterBufferDestroy(e->raster);
  MwLogicDestroy(e->logic);
  MwResourceDestroy(e->resource);
  s.free(e->masked_line);
  s.free(e->white_line);
  MwMaskFree(e);
  s.free(e->ink_codes);
  FreeInkTables(e);
  s.free(e->white_skip);
  s.free(e->mode_switch);
  s.free(e->tail_skip);
  s.free(e->offset_entry);
  s.free(e->feed_correction);
  s.free(e->four_inks);
  s.free(e);
}

// The ink tables of `inks` columns in `planes` rows; the output codes hold
// one block with the column map, else every block.
int32_t MakeInkTables(MwWeaveEngine* e, int32_t planes, int32_t inks) {
  // Cell p * inks + col of the plane table holds the index of a page ink. With 6 inks and 4 blocks
  // there are 24 output codes, or 6 with the column map.
  const MW_SERVICES* s = &e->services;
  FreeInkTables(e);
  const int32_t blocks = e->head->blocks->block_count;
  e->plane_table = NewCleared<int16_t>(s, static_cast<int64_t>(planes) * inks);
  if (!e->plane_table) return kCoreNoPlaneTable;
  // Index 0 is a real ink, so an empty cell is marked with -1.
  for (int32_t i = 0; i < planes * inks; ++i) e->plane_table[i] = -1;
  const int64_t codes = e->features.column_map ? inks : static_cast<int64_t>(inks) * blocks;
  e->output_codes = NewCleared<uint8_t>(s, codes);
  if (!e->output_codes) return kCoreNoOutputCodes;
  e->output_code_count = static_cast<int16_t>(codes);
  e->planes = static_cast<int16_t>(planes);
  e->inks = static_cast<int16_t>(inks);
  e->blocks = static_cast<int16_t>(blocks);
  return 0;
}

// A null list counts as empty, and the first of several equal codes wins.
int32_t IndexOf(const uint8_t* list, int32_t n, uint8_t code) {
  for (int32_t i = 0; list && i < n; ++i)
    if (list[i] == code) return i;
  return -1;
}

// Translates the page's ink codes through strings_a and strings_b, then fills the plane table and
// output codes from them. p_ink must hold page_inks codes.
int32_t InkSetup(MwWeaveEngine* e, const uint8_t* p_ink) {
  const MwHeadTable* h = e->head;
  const int32_t n = e->page_inks;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t at = IndexOf(h->strings_a, h->strings_length, p_ink[i]);
    if (at < 0) return kCoreUnknownInk;
    e->ink_codes[i] = h->strings_b[at];
  }
  if (e->features.ink_layout) {
    const MwInkLayout* layout = h->ink_layout;
    int32_t c = 0;
    for (int32_t i = 0; i < n; ++i)
      if (IndexOf(layout->layout_codes, layout->n, e->ink_codes[i]) >= 0) ++c;
    const int32_t planes = layout->first;
    if (planes < 1 || c < 1) return kCoreLayoutInk;
    // With the layout, the number of columns depends on the inks of this page, so the tables are
    // made anew here rather than once in StartJob.
    int32_t r = MakeInkTables(e, planes, c);
    if (r != 0) return r;
    int32_t columns = 0;
    int16_t offsets[kMwMaxInks * kMwMaxInks] = {};
    for (int32_t i = 0; i < n; ++i) {
      const int32_t j = IndexOf(layout->layout_inks, layout->n, e->ink_codes[i]);
      if (j < 0) return kCoreLayoutInk;
      int32_t col = IndexOf(e->output_codes, columns, layout->layout_codes[j]);
      if (col < 0) {
        if (columns >= c) continue;  // its code is not a layout code: no column
        col = columns++;
        e->output_codes[col] = e->ink_codes[i];
      }
      for (int32_t p = 0; p < planes; ++p) {
        int16_t& cell = e->plane_table[p * c + col];
        if (cell != -1) continue;
        cell = static_cast<int16_t>(i);
        if (p * c + col < kMwMaxInks * kMwMaxInks) offsets[p * c + col] = layout->layout_offsets[j];
        break;
      }
    }
    // Each column by rising offset, up to its first empty entry.
    for (int32_t col = 0; col < c; ++col) {
      // A bubble sort that moves ink indexes and offsets together. Offsets 8 and 0 in planes 0 and
      // 1 are swapped, so plane 0 ends with the smaller one. Cells are filled from plane 0 down
      // without gaps, so the first -1 ends the column.
      bool swapped = true;
      while (swapped) {
        swapped = false;
        for (int32_t p = 0; p + 1 < planes; ++p) {
          const int32_t a = p * c + col, b = (p + 1) * c + col;
          if (e->plane_table[b] == -1 || a >= kMwMaxInks * kMwMaxInks || b >= kMwMaxInks * kMwMaxInks) break;
          if (offsets[a] > offsets[b]) {
            const int16_t t = e->plane_table[a];
            e->plane_table[a] = e->plane_table[b];
            e->plane_table[b] = t;
            const int16_t o = offsets[a];
            offsets[a] = offsets[b];
            offsets[b] = o;
            swapped = true;
          }
        }
      }
    }
  } else {
    // Without the layout there is a single plane in which column i is page ink i; StartJob has
    // made its tables.
    for (int32_t i = 0; i < e->inks; ++i) {
      e->plane_table[i] = static_cast<int16_t>(i);
      e->output_codes[i] = e->ink_codes[i];
    }
  }
  const int32_t rows = h->row_count;
  // True only when the table has room for more than one block. The code of column col in block k
  // is found in row j of that block: with 4 rows, j = 1 and k = 2, entry 9 is taken.
  if (e->output_code_count > e->inks) {
    for (int32_t col = 0; col < e->inks; ++col) {
      const int32_t j = IndexOf(h->block_ink_codes, rows, e->output_codes[col]);
      if (j < 0) continue;
      for (int32_t k = 1; k < e->blocks; ++k) e->output_codes[col + k * e->inks] = h->block_ink_codes[k * rows + j];
    }
  }
  return 0;
}

// Exactly four of the page's columns must carry one of the first four block
// ink codes; they are brought into column order in the head table.
int32_t FourInkSelection(MwWeaveEngine* e) {
  MwHeadTable* h = e->head;
  uint8_t* codes = h->block_ink_codes;
  uint8_t* pairs = h->flags_800_bytes;
  if (h->row_count < 4) return kCoreFourInks;
  e->ink_mask = 0;
  int32_t f = 0;
  for (int32_t col = 0; col < e->inks; ++col) {
    for (int32_t k = 0; k < 4; ++k) {
      if (e->output_codes[col] != codes[k]) continue;
      if (f >= 4) return kCoreFourInks;
      e->ink_mask |= 1u << col;
      // Moves the match to place f together with its pair of bytes. If the codes are A B C D and
      // the columns bring C and then A, the list becomes C B A D and then C A B D. The head table
      // keeps this order for later pages, which still find their codes because all four places are
      // searched.
      if (f != k) {
        const uint8_t t = codes[f];
        codes[f] = codes[k];
        codes[k] = t;
        for (int32_t b = 0; b < 2; ++b) {
          const uint8_t u = pairs[2 * f + b];
          pairs[2 * f + b] = pairs[2 * k + b];
          pairs[2 * k + b] = u;
        }
      }
      if (codes[f] == 0) {
        e->four_inks->zero_ink = static_cast<int16_t>(f);
        e->four_inks->zero_flag = pairs[2 * f] == 0 ? 1 : 0;
      }
      ++f;
      break;
    }
  }
  // Fewer than four matches are refused here, a fifth one in the loop.
  return f == 4 ? 0 : kCoreFourInks;
}

// Rounds to the nearest multiple of the unit raster, halves upward: with a unit of 4, 9 becomes 8
// and 10 becomes 12. Without a unit an odd value goes up to the next even one. kLargest passes
// unchanged, as rounding would destroy it as a marker.
int32_t RoundStart(const MwWeaveEngine* e, int32_t v) {
  if (v == kLargest) return v;
  const uint32_t u = static_cast<uint32_t>(e->unit_raster);
  if (u != 0) return static_cast<int32_t>(((static_cast<uint32_t>(v) + u / 2) / u) * u);
  return (v & 1) ? v + 1 : v;
}

// The job query fills the availability fields and StartRaster, the page query CorrectLowerPosition
// and PositioningGap; each leaves the other fields of the record untouched.
int32_t ZeroStart(MwWeaveEngine* e, MW_ZERO_START* z, bool page) {
  MwLogicContext* l = e->logic;
  if (!MwLogicZeroStartAllowed(l)) return kZeroStartRefused;
  if (e->features.white_skip) return kCoreWhiteSkipOn;
  if (!page) {
    z->Upper = static_cast<int8_t>(MwLogicUpperAvailable(l));
    z->Lower = static_cast<int8_t>(MwLogicLowerAvailable(l));
    z->AutoLower = static_cast<int8_t>(MwLogicAutoLowerAvailable(l));
    // An automatic lower margin implies that a lower one is available.
    if (z->AutoLower && z->Lower == 0) z->Lower = 1;
    z->StartRaster = e->identifier.paper_source == 2 ? e->head->source_value_1 : 0;
    return 0;
  }
  int32_t v = 0, gap = 0, r = 0;
  // With a fixed lower margin the position and the gap come from separate calls; otherwise the
  // second result of the correction is the position and the gap stays 0.
  if (MwLogicLowerIsFixed(l)) {
    r = MwLogicStartRaster(l, &v);
    if (r == 0) r = MwLogicPositioningGap(l, &gap);
  } else {
    int32_t a = 0;
    r = MwLogicCorrectLowerPosition(l, &a, &v);
  }
  if (r != 0) return r;
  z->CorrectLowerPosition = RoundStart(e, v);
  z->PositioningGap = gap;
  return 0;
}

// ---------------------------------------------------------------------------
// Operations

int32_t StartJob(void** out, const MW_IDENTIFIER* id, const MW_PRINTDATA_INFO* info, const MW_OPTION* option,
                 MW_VALUE* value, const MW_SERVICES* services) {
  if (!id || !info || !option || !value || !option->p_shift) return kCoreNullRecord;
  const bool positioning = (option->instruction & MW_INSTRUCTION_SKIP) != 0;
  // The limit of 32 inks also keeps the shift 1u << col in FourInkSelection within its 32 bits. A
  // positioning job stores no lines, so its h_size may be 0.
  if (id->paper_source < 0 || id->paper_source > 4 || info->length < 1 || info->ink_num < 1 || info->ink_num > 32 ||
      option->correction < -128 || option->correction > 127 || (!positioning && info->h_size < 1))
    return kCoreBadRecord;
  for (int32_t i = 0; i < info->ink_num; ++i) {
    // The shift bytes are signed: 0xF0 is -16 and passes, 0xEF is -17 and is refused.
    const auto v = static_cast<int8_t>(option->p_shift[i]);
    if (v < -16 || v > 16) return kCoreBadShift;
  }
  if (!services) return kCoreNullServices;
  const MW_SERVICES* s = services;
  // Entries 14 to 17 are never filled; positioning needs memory and the
  // resource alone.
  const bool all = s->alloc && s->free && s->mem_copy && s->mem_set && s->get_resource && s->release_resource;
  const bool printing = s->realloc && s->mem_move && s->count_leading_zero_bytes && s->count_trailing_zero_bytes &&
                        s->raster_out;
  if (!all || (!positioning && !printing)) return kCoreMissingService;

  auto* e = static_cast<MwWeaveEngine*>(s->alloc(sizeof(MwWeaveEngine)));
  if (!e) return kCoreNoEngine;
  // Every pointer must start as null, since FreeEngine may be called from here on with only some
  // parts built.
  s->mem_set(e, 0, sizeof(MwWeaveEngine));
  e->state = kMwStateJob;
  e->services = *services;
  e->identifier = *id;
  e->info = *info;
  e->option = *option;
  // The shifts are copied and the option is pointed at the copy, so the caller's array is not
  // needed after this call.
  for (int32_t i = 0; i < info->ink_num; ++i) e->shift[i] = option->p_shift[i];
  e->option.p_shift = e->shift;
  // The parts below are handed the engine's own copy of the services, which is why they must be
  // destroyed before the engine record is freed.
  const MW_SERVICES* es = &e->services;

  int32_t r = MwResourceCreate(&e->resource, &e->identifier, es, option->instruction);
  if (r == 0) r = MwResourceGetHead(e->resource, &e->head);
  if (r != 0) {
    FreeEngine(e);
    return r;
  }
  MwHeadTable* h = e->head;
  DecodeFeatures(e);
  if (!positioning) {
    const MwFeatures& f = e->features;
    if (f.white_skip && !(e->white_skip = NewCleared<MwWhiteSkip>(es, 1))) r = kCoreNoRecordA;
    if (r == 0 && f.mode_switch && !(e->mode_switch = NewCleared<MwModeSwitch>(es, 1))) r = kCoreNoRecordB;
    if (r == 0 && f.tail_skip && !(e->tail_skip = NewCleared<MwTailSkip>(es, 1))) r = kCoreNoRecordC;
    if (r == 0 && f.h_offsets && !(e->offset_entry = NewCleared<MwOffsetEntry>(es, 1))) r = kCoreNoRecordD;
    if (r == 0 && f.feed_correction && !(e->feed_correction = NewCleared<MwFeedCorrection>(es, 1))) r = kCoreNoRecordE;
    if (r == 0 && f.four_inks && !(e->four_inks = NewCleared<MwFourInks>(es, 1))) r = kCoreNoRecordF;
  }
  e->page_inks = info->ink_num;
  if (r == 0 && !(e->ink_codes = NewCleared<uint8_t>(es, info->ink_num))) r = kCoreNoInkCodes;
  // With the ink layout the tables wait for InkSetup, which knows the page's inks.
  if (r == 0 && !e->features.ink_layout) r = MakeInkTables(e, 1, info->ink_num);
  if (r == 0) r = MwLogicCreate(&e->logic, &e->option, es, e->resource);
  // The logic must exist by now, and the raster buffer must not, because it is created with this
  // band height.
  if (r == 0 && !positioning && (option->instruction & 0x2) && e->features.tail_skip)
    h->band_height = MwLogicBandHeight(e->logic);
  if (r == 0) {
    e->lines_per_block = 1;
    if (h->command_flag_4) {
      // The largest nozzle count of the blocks, shared among the k parts of the column map: counts
      // of 180 and 60 with k = 2 give 90. DecodeFeatures has dropped the map if k is not positive,
      // so the division cannot be by zero.
      int32_t largest = 0;
      for (int32_t b = 0; b < h->blocks->block_count; ++b)
        if (h->blocks->block_nozzles[b] > largest) largest = h->blocks->block_nozzles[b];
      if (e->features.column_map) largest /= h->column_map->k;
      e->lines_per_block = largest;
    }
    r = MwMaskJobStart(e, e->logic, es);
  }
  if (r == 0 && !positioning) {
    // This call also sets Lb, on which the two line buffers and the command writer's buffer size
    // below depend.
    r = MwRasterBufferCreate(&e->raster, &e->info, h->band_height, e->resource, &e->Lb, es);
    if (r == 0) {
      e->G = static_cast<int16_t>(MwRasterBufferGetGroupSize(e->raster));
      if (!(e->masked_line = NewCleared<uint8_t>(es, static_cast<int64_t>(e->Lb) + 2))) r = kCoreNoMaskedLine;
      if (r == 0 && !(e->white_line = NewCleared<uint8_t>(es, static_cast<int64_t>(e->G) * e->Lb + 2)))
        r = kCoreNoWhiteLine;
    }
  }
  if (r == 0) {
    MwCommandTable* table = nullptr;
    r = MwResourceGetCommand(e->resource, &table);
    // The spans sent are at most 2 bytes longer than a phase line, and a
    // line of n bytes may code into 2n (a 9-byte header with several
    // phases is coded whatever the size): the buffers hold that.
    const int32_t S = positioning ? 0 : 2 * (e->Lb + 2);
    if (r == 0) r = RplCmdOpenForResource(&e->command, es, table, S, e->lines_per_block);
  }
  // One exit for all failures above: the partial engine is freed and the caller's pointer stays
  // unset.
  if (r != 0) {
    FreeEngine(e);
    return r;
  }
  const MwLogicTable* logic = h->blocks;
  // The unprintable margins are scaled from the base resolution to d: 120 with d = 360 and a base
  // of 720 becomes 60. The product is taken in 64 bits, and a base of 0 counts as 1.
  const int32_t d = e->features.feed_correction ? h->table_100->first : logic->vertical_resolution;
  const int32_t base = h->base_resolution != 0 ? h->base_resolution : 1;
  value->offarea_top = static_cast<int16_t>(static_cast<int64_t>(d) * logic->offarea_top / base);
  value->offarea_bottom = static_cast<int16_t>(static_cast<int64_t>(d) * logic->offarea_bottom / base);
  *out = e;
  return 0;
}

void EndJob(void* context) {
  auto* e = static_cast<MwWeaveEngine*>(context);
  // Every state frees: a host that ends a job with a page open leaks
  // nothing.
  if (e->state == kMwStatePage || e->state == kMwStatePageFailed) MwLogicReleasePlan(e->logic);
  // In kMwStateFailed there is no plan left to release, as StartPage or EndPage has already dealt
  // with it.
  FreeEngine(e);
}

int32_t PageStart(MwWeaveEngine* e, int32_t leftoffset, const uint8_t* p_ink, bool* logic_started) {
  if (leftoffset < 0 || !p_ink) return kCoreBadPageStart;
  DecodeFeatures(e);
  // Asks for a D command at the start of the page. For paper source 2 the page setup below takes
  // it over; otherwise it waits in Draw for the first line with ink.
  e->page_start_flag = e->features.start_d && (e->option.instruction & 0x1) ? 1 : 0;
  MwHeadTable* h = e->head;
  int32_t r = InkSetup(e, p_ink);
  if (r != 0) return r;
  if (e->features.column_map) {
    for (int32_t i = 0; i < e->inks && i < kMwMaxInks; ++i)
    {
      const int32_t row = IndexOf(h->block_ink_codes, h->row_count, e->output_codes[i]);
      if (row < 0) return kCoreColumnCode;
      e->column_rows[i] = static_cast<int16_t>(row);
    }
  }
  // A length of 1000 with source values 20 and 30 leaves 950 lines.
  e->page_lines = e->info.length - h->source_value_2 - h->source_value_1;
  e->lines_received = e->next_v_position = e->passes_done = 0;
  e->replan = e->no_more_passes = 0;
  e->switch_write = e->switch_read = 0;
  for (MwSwitchRecord& s : e->switches) {
    s.trigger = kLargest;
    s.floor = 0;
  }
  const bool positioning = Positioning(e);
  // Has to come before MwRasterBufferStartPage, which is given the ink_mask set here.
  if (!positioning && e->features.four_inks) {
    r = FourInkSelection(e);
    if (r != 0) return r;
  }
  r = MwLogicSetInks(e->logic, e->page_lines, e->page_inks, e->ink_codes, nullptr, &e->start_offset);
  // From here on the logic holds a page plan. The flag tells StartPage to release it if a later
  // step fails.
  if (r == 0) {
    *logic_started = true;
    r = MwLogicStartPage(e->logic, 0, &e->pass_position);
  }
  if (r == 0) r = MwMaskPageStart(e, e->logic, &e->services);
  if (r != 0) return r;
  if (!positioning) {
    if (e->offset_entry) *e->offset_entry = MwOffsetEntry{0, 0};
    if (e->features.tail_skip && e->tail_skip) {
      e->tail_skip->active = 1;
      r = MwLogicPageEnd(e->logic, &e->tail_skip->range_start, &e->tail_skip->range_length);
      if (r != 0) return r;
    }
    if (e->features.white_skip && e->white_skip) {
      e->white_skip->state = 0;
      e->white_skip->active = 1;
      int32_t present = 0;
      r = MwLogicBottomStart(e->logic, &e->white_skip->limit, &present);
      if (r != 0) return r;
      e->white_skip->limited = static_cast<uint8_t>(present);
    }
    uint32_t feature_mask = 0;
    int32_t run_length = 0;
    if (e->features.mode_switch && e->mode_switch) {
      feature_mask = MwEngineModeSwitchStart(e->logic, e);
      run_length = e->mode_switch->run_length;
      // The way back to slot 0 would have to feed the paper backwards.
      if (e->mode_switch->row_offset > e->mode_switch->steady_feed) return kCoreReplanBackwards;
    }
    int32_t shift = 0;
    MwRasterBufferStartPage(e->raster, leftoffset, e->features.four_inks, e->ink_mask, feature_mask, run_length, &shift);
    // From the unshifted words, so that a page after a shifted one starts
    // afresh.
    if (e->mask.rule_word_count == 1) MwMaskRotateRuleWords(e, shift);
  }
  // Needed whenever the plan has been set or changed, before passes are run; SetValue does the
  // same after a new page length.
  MwEngineNextTrigger(e);
  RplCmdSetLastLine(e->command, e->start_offset);
  // Returns ahead of the page setup: a positioning job may have been opened without a raster_out
  // service.
  if (positioning) {
    RplCmdNoteVerticalPosition(e->command, e->pass_position);
    return 0;
  }
  if (e->features.feed_correction) {
    r = MwEngineFeedCorrectionStart(e, e->start_offset);
    if (r != 0) return r;
  }
  int32_t with_move = 0;
  if (e->page_start_flag && e->identifier.paper_source == 2 && (e->option.instruction & 0x1)) {
    with_move = 1;
    e->page_start_flag = 0;
  }
  return RplCmdPageSetup(e->command, e->pass_position, with_move);
}

int32_t StartPage(void* context, int32_t leftoffset, const uint8_t* p_ink) {
  auto* e = static_cast<MwWeaveEngine*>(context);
  if (e->state != kMwStateJob) return kCorePageStartState;
  // The state is set before the work. If PageStart fails the job cannot start another page,
  // because that needs kMwStateJob again.
  e->state = kMwStatePage;
  bool logic_started = false;
  const int32_t r = PageStart(e, leftoffset, p_ink, &logic_started);
  if (r != 0) {
    if (logic_started) MwLogicReleasePlan(e->logic);
    e->state = kMwStateFailed;
  }
  return r;
}

int32_t Draw(MwWeaveEngine* e, const MW_RASTERDATA* d) {
  if (!d) return kCoreNullDraw;
  // Bands hold one or two lines and must not go back over lines already passed. Gaps are allowed
  // and are filled with blank lines below.
  if (!d->p_buffers || d->v_size < 1 || d->v_size > 2 || d->v_position < e->next_v_position) return kCoreBadDraw;
  const MwHeadTable* h = e->head;
  const int64_t reach = static_cast<int64_t>(d->v_position) + d->v_size;
  // With paper source 3 the page grows with the data, in whole multiples of the printable length
  // U: U = 950 and a reach of 1000 give 1900 lines. The test against M - reach makes sure that
  // rounding up cannot exceed M, and M leaves room for the top margin in 32 bits.
  if (e->identifier.paper_source == 3) {
    if (static_cast<int64_t>(e->page_lines) - reach < 0) {
      const int64_t U = static_cast<int64_t>(e->info.length) - h->source_value_2 - h->source_value_1;
      const int64_t M = static_cast<int64_t>(kLargest) - h->source_value_1;
      if (U > 0 && U < M - reach) {
        e->page_lines = static_cast<int32_t>((reach + U - 1) / U * U);
      } else {
        if (M < reach) return kCoreBadDraw;
        e->page_lines = static_cast<int32_t>(M);
      }
      e->replan = 1;
    }
  } else if (e->next_v_position >= e->info.length) {
    return kCoreBadDraw;
  }
  const int64_t top = h->source_value_1;
  const int64_t bottom = top + e->page_lines;
  int32_t r = 0;
  for (int64_t line = e->next_v_position; line < d->v_position; ++line) {
    if (line < top || line >= bottom) continue;
    MwRasterBufferStoreBlank(e->raster, e->lines_received);
    ++e->lines_received;
    r = MwEngineRunPasses(e);
    if (r != 0) return r;
  }
  for (int32_t k = 0; k < d->v_size; ++k) {
    const int64_t line = static_cast<int64_t>(d->v_position) + k;
    if (line < top || line >= bottom) continue;
    // A null pointer matters only for a line inside the range. The first line of the band may
    // already be stored by then, so the page counts as failed.
    if (!d->p_buffers[k]) return kCoreBadDraw;
    uint32_t mask = 0;
    MwRasterBufferStoreLine(e->raster, e->lines_received, d->next_ink_offset, d->p_buffers[k], &mask);
    ++e->lines_received;
    // Sent once, for the first line that has data in some ink, and before the passes that this
    // line sets off.
    if (e->page_start_flag && mask != 0) {
      r = RplCmdVerticalMoveAndD(e->command, e->pass_position);
      if (r != 0) return r;
      e->page_start_flag = 0;
    }
    r = MwEngineRunPasses(e);
    if (r != 0) return r;
  }
  // The sum was made in 64 bits and is capped, so a position near the largest integer cannot wrap
  // to a negative one.
  e->next_v_position = static_cast<int32_t>(reach > kLargest ? kLargest : reach);
  return 0;
}

int32_t DrawData(void* context, const MW_RASTERDATA* d) {
  auto* e = static_cast<MwWeaveEngine*>(context);
  if (e->state != kMwStatePage) return kCoreDrawState;
  if (Positioning(e)) return kCorePositioningOnly;
  // The refusals above leave the state as it is. An error from Draw may leave the page half
  // stored, so it closes the page to more data, queries and settings.
  const int32_t r = Draw(e, d);
  if (r != 0) e->state = kMwStatePageFailed;
  return r;
}

int32_t EndPage(void* context) {
  auto* e = static_cast<MwWeaveEngine*>(context);
  // The drawing error was already reported, so this returns 0 and sends nothing. The plan is
  // released, but the job accepts no further page.
  if (e->state == kMwStatePageFailed) {
    MwLogicReleasePlan(e->logic);
    e->state = kMwStateFailed;
    return 0;
  }
  if (e->state != kMwStatePage) return kCorePageEndState;
  e->state = kMwStateJob;
  int32_t r = 0;
  if (!Positioning(e)) {
    // The rest of the page is stored as blank lines, one at a time as in Draw, so passes that
    // still wait for lines can run.
    while (r == 0 && e->lines_received < e->page_lines) {
      MwRasterBufferStoreBlank(e->raster, e->lines_received);
      ++e->lines_received;
      r = MwEngineRunPasses(e);
    }
    // Draw may have lengthened this kind of page, so the trigger is worked out again before the
    // last passes.
    if (r == 0 && e->identifier.paper_source == 3) {
      MwEngineNextTrigger(e);
      r = MwEngineRunPasses(e);
    }
    if (r == 0) r = MwEngineFinishPasses(e);
  }
  // Released after success and failure alike; every page that started well gives up its plan here
  // or in EndJob.
  MwLogicReleasePlan(e->logic);
  if (r != 0) e->state = kMwStateFailed;
  return r;
}

// Job-wide kinds are answered between pages and during one, page kinds only while a page is open.
// After a failure every kind is refused.
int32_t GetValue(void* context, int32_t kind, void* record) {
  auto* e = static_cast<MwWeaveEngine*>(context);
  const bool job = e->state == kMwStateJob, page = e->state == kMwStatePage;
  MwLogicContext* l = e->logic;
  const MwHeadTable* h = e->head;
  switch (kind) {
    case MW_VALUE_ZERO_STARTJOB:
      if (!job && !page) return kQueryState;
      return ZeroStart(e, static_cast<MW_ZERO_START*>(record), false);
    case MW_VALUE_ZERO_STARTPAGE:
      if (!page) return kQueryState;
      return ZeroStart(e, static_cast<MW_ZERO_START*>(record), true);
    // Fills five 32-bit values, so the record must have room for them. Like kind 3 it is refused
    // once the first pass is done. The feed position is given relative to the start offset.
    case 2: {
      if (!page) return kQueryState;
      if (e->passes_done > 0) return kCorePassesDone;
      auto* v = static_cast<int32_t*>(record);
      v[0] = h->source_value_1;
      v[1] = h->source_value_2;
      v[2] = MwLogicLastLine(l);
      v[3] = MwLogicGetFeedPosition(l) - MwLogicStartOffset(l);
      v[4] = e->features.value2_flag;
      return 0;
    }
    case 3: {
      if (!page) return kQueryState;
      if (e->passes_done > 0) return kCorePassesDone;
      return MwLogicGetFeedTable(l, static_cast<MwFeedTable**>(record));
    }
    case 4: {
      if (!job && !page) return kQueryState;
      // The layout the caller passes in: codes must point to room for kMwMaxInks bytes, the limit
      // given to the logic, and count receives the number written.
      struct Codes {
        int32_t count;
        uint8_t* codes;
      };
      auto* c = static_cast<Codes*>(record);
      if (!c->codes) return kNullGetValue;
      c->count = MwLogicGetInkCodes(l, c->codes, kMwMaxInks);
      return 0;
    }
    case 5:
      if (!job && !page) return kQueryState;
      if (!MwResourceHasRasterBuffer(e->resource)) return kCoreNoRasterTable;
      *static_cast<uint8_t*>(record) = RplCmdValueE(e->command);
      return 0;
    case MW_VALUE_MINIMUM_LENGTH:
      if (!page) return kQueryState;
      return MwLogicSourceValue3(l, static_cast<int32_t*>(record));
    case MW_VALUE_SWITCHING_POSITION: {
      if (!page) return kQueryState;
      int32_t a = 0, b = 0;
      const int32_t r = MwLogicCorrectLowerPosition(l, &a, &b);
      if (r != 0) return r;
      // The same rounding as in RoundStart, here for two positions. Without a unit only the second
      // is made even, and only if zero start is allowed.
      const int64_t u = e->unit_raster;
      if (u != 0) {
        a = static_cast<int32_t>((a + u / 2) / u * u);
        if (b != kLargest) b = static_cast<int32_t>((b + u / 2) / u * u);
      } else if (MwLogicZeroStartAllowed(l) && b != kLargest && (b & 1)) {
        ++b;
      }
      e->switching_positions[0] = a;
      e->switching_positions[1] = b;
      auto* p = static_cast<MW_SWITCHING_POSITION*>(record);
      // The record points into the engine, so the positions hold until the next such query or the
      // end of the job.
      p->num = 2;
      p->p_switching_position = e->switching_positions;
      return 0;
    }
    case MW_VALUE_USE_HEAD:
      if (!job && !page) return kQueryState;
      // The caller receives a pointer into the head table, which is freed with the job.
      if (h->use_head.num == 0) return kCoreNoHeadBlocks;
      *static_cast<const MW_USE_HEAD**>(record) = &h->use_head;
      return 0;
    case 9:
      if (!job && !page) return kQueryState;
      *static_cast<int32_t*>(record) = -1;
      // The record holds -1 beforehand, so it has a defined value even if the logic writes none.
      return MwLogicSourceValue4(l, static_cast<int32_t*>(record));
    default:
      return kNullGetValue;
  }
}

int32_t SetValue(void* context, int32_t kind, const void* value) {
  auto* e = static_cast<MwWeaveEngine*>(context);
  // Both settings are 32-bit integers. MW_SetValue lets only two kinds through, so whatever is not
  // the unit raster is the page length.
  const int32_t v = *static_cast<const int32_t*>(value);
  if (kind == MW_VALUE_UNITRASTER) {
    if (e->state != kMwStateJob && e->state != kMwStatePage) return kSettingState;
    // Zero is the engine's own sign for no unit, on which RoundStart chooses its even rounding.
    if (v == 0) return kUnitRasterZero;
    e->unit_raster = v;
    return 0;
  }
  // The length can change only before the first pass, as the passes already sent followed the old
  // plan.
  if (e->state != kMwStatePage || e->passes_done > 0) return kSettingState;
  int32_t minimum = 0;
  int32_t r = MwLogicSourceValue3(e->logic, &minimum);
  if (r != 0) return r;
  if (v < minimum) return kPageLengthShort;
  r = MwLogicSetPageLength(e->logic, v);
  if (r == 0) {
    e->page_lines = v;
    // The mask is set up again for the changed plan, followed by the trigger, in the same order as
    // in PageStart.
    r = MwMaskPageStart(e, e->logic, &e->services);
  }
  if (r == 0) MwEngineNextTrigger(e);
  // A length that is too short was refused above without harm. A failure after that may leave the
  // plan half changed, so the page is given up.
  if (r != 0) e->state = kMwStatePageFailed;
  return r;
}

}  // namespace

// The dispatcher takes a non-null start_job as the sign that this engine is present, and then
// calls the other entries without testing them.
MW_FULL_ENGINE_OPS MwFullEngineOps() {
  MW_FULL_ENGINE_OPS ops = {};
  ops.start_job = StartJob;
  ops.end_job = EndJob;
  ops.start_page = StartPage;
  ops.end_page = EndPage;
  ops.draw_data = DrawData;
  ops.get_value = GetValue;
  ops.set_value = SetValue;
  return ops;
}
