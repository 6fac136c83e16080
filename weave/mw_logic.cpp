/*
 * Turns a resource's logic table into the passes of a page and answers, for the current pass,
 * which nozzles of a block print on which lines. The calls share one MwLogicContext: MwLogicCreate
 * builds it, MwLogicSetInks resets it for a page and computes the ink offsets, MwLogicStartPage
 * picks a pattern and plans the passes, and MwLogicFirstPass and MwLogicNextPass fill the nozzle
 * map that MwLogicGetBlockWindow reads. There is a single map, so a query that looks at another
 * pass overwrites it. Replanning works on a fresh copy of a pattern, so the resource's own methods
 * stay unchanged.
 */
#include "weave/mw_logic.h"

#include <cstdint>
#include <initializer_list>

#include "weave/mw_plan.h"
#include "weave/mw_status.h"

using namespace mw_status;
using mw_plan::Clamp16;
using mw_plan::Clamp32;
using mw_plan::NewCleared;
using mw_plan::FloorDiv;
using mw_plan::Mod;
using mw_plan::RowOf;
using mw_plan::Skipped;
using mw_plan::SlotPattern;

namespace {

// Reported by MwLogicCorrectLowerPosition when the logic table gives no position; it is the
// largest int32_t.
constexpr int32_t kNoPosition = 2147483647;

// Taken from the table's first pattern, whichever slot is selected, so it can be used before a
// plan exists.
int16_t FirstPitch(const MwLogicTable* logic) { return logic->patterns[0].nozzle_pitch; }

// The vertical offset of row n in raster lines, corrected for the head's
// tilt when the resource asks for it.
int32_t RowOffset(const MwLogicContext* ctx, int32_t n) {
  const MwLogicTable* logic = ctx->logic;
  int32_t o = -logic->row_offset[n];
  const int32_t correction = ctx->option ? ctx->option->correction : 0;
  // The divisor W is the largest row weight, so a table with the correction on needs a positive
  // weight in at least one row. The row with that weight is not moved.
  if (logic->correction_on && correction != 0) {
    int32_t W = 0;
    for (int32_t i = 0; i < logic->row_count; ++i)
      if (logic->row_weight[i] > W) W = logic->row_weight[i];
    // t is kept in tenths of a line and rounded half away from zero. With W 4, weight 0,
    // correction 100 and a vertical resolution of 720, t is 1000, then 28, then 33, and the row
    // moves by 3 lines.
    int64_t t = static_cast<int64_t>(W - logic->row_weight[n]) * correction * 10 / W;
    t = t * logic->vertical_resolution / 25400;
    t += correction > 0 ? 5 : -5;
    o += static_cast<int16_t>(t) / 10;
  }
  return o;
}

// Nozzles shared by two neighbouring blocks are counted once: blocks of 180 and 180 with an
// overlap of 20 give 340.
int32_t TotalNozzles(const MwLogicTable* logic) {
  int32_t n = logic->block_nozzles[0];
  for (int32_t i = 1; i < logic->block_count; ++i) n += logic->block_nozzles[i] - logic->block_overlap[i - 1];
  return n;
}

int32_t SelectPattern(MwLogicContext* ctx, int32_t slot) {
  const MwPassPattern* pattern = SlotPattern(ctx->logic, slot);
  // An empty slot is refused before the plan is touched.
  if (!pattern) return kLogicEmptySlot;
  MwPassPlan* plan = &ctx->plan;
  const MW_SERVICES* s = ctx->services;
  plan->pattern = *pattern;
  // The old methods pointer is overwritten without a look, so an earlier plan has to be released
  // first. MwLogicReplan and MwLogicSetPageLength do so themselves; MwLogicStartPage relies on
  // MwLogicSetInks or MwLogicReleasePlan.
  plan->methods = NewCleared<MwPassMethod>(s, pattern->method_count);
  if (!plan->methods) return kLogicNoMethodCopy;
  s->mem_copy(plan->methods, pattern->methods, pattern->method_count * static_cast<int32_t>(sizeof(MwPassMethod)));
  // The pattern copy is pointed at the copied methods, so that changes such as the shifted starts
  // in MwLogicReplan reach the planner and not the resource.
  plan->pattern.methods = plan->methods;
  plan->nozzle_pitch = pattern->nozzle_pitch;
  ctx->window.block_nozzle_count = ctx->logic->block_nozzles[0];
  ctx->window.nozzle_pitch = pattern->nozzle_pitch;
  return 0;
}

// The caller passes its own map_failure code so that the status tells which operation failed to
// fill the map. Unlike MwLogicStartPage, this takes the feed position from the map.
int32_t Plan(MwLogicContext* ctx, int32_t map_failure, int32_t* position) {
  const int32_t r = mw_plan::PlanPasses(ctx, ctx->page_length, true);
  if (r != 0) return r;
  if (!mw_plan::FillNozzleMap(ctx, ctx->pass_index)) return map_failure;
  ctx->feed_position = ctx->map.position;
  if (position) *position = ctx->feed_position;
  return 0;
}

// The map of pass p, for a query: its position.
bool PassPosition(MwLogicContext* ctx, int64_t p, int64_t* position) {
  // The pass number is 64-bit so that callers can hand in sums and differences unchecked; a pass
  // of -1, for example, is refused here. A successful call leaves the shared map on pass p.
  if (p < 0 || p > INT32_MAX || !mw_plan::FillNozzleMap(ctx, static_cast<int32_t>(p))) return false;
  *position = ctx->map.position;
  return true;
}

void FreeFeedLists(const MW_SERVICES* s, MwFeedTable* table) {
  for (int32_t i = 0; i < table->segment_count; ++i) {
    s->free(table->segments[i].feeds);
    // Clearing pointer and count lets the lists be freed again later without harm, while the
    // segment array itself is kept for reuse.
    table->segments[i].feeds = nullptr;
    table->segments[i].count = 0;
  }
}

void FillSegment(const MwPassPattern* pattern, MwFeedSegment* seg, const MwPassMethod* m, int32_t passes,
                 int32_t phase_shift, int32_t elements) {
  seg->passes = passes;
  if (!m) return;
  // The loop advances before it reads, so the start is one step behind. With 4 steps, phase 3 and
  // no shift, step starts at (3 + 0 + 3) mod 4 = 2 and the first feed taken is feed[3], then
  // feed[0].
  int32_t step = Mod(static_cast<int64_t>(m->step_phase) + phase_shift + m->step_count - 1, m->step_count);
  for (int32_t i = 0; i < elements && i < seg->count; ++i) {
    if (Skipped(pattern, m->method_code, i)) {
      // A skipped pass feeds 0 and does not use up a step, so the cycle goes on unchanged at the
      // next one.
      seg->feeds[i] = 0;
      continue;
    }
    step = step + 1 == m->step_count ? 0 : step + 1;
    seg->feeds[i] = m->feed[step];
  }
}

// The rule buffer of joint j from the nozzle `first` on (combined
// numbering); the buffer holds the joint's nozzles from the next block's
// start, so a first outside the joint is kept to its ends.
int16_t* OverlapBuffer(const MwLogicContext* ctx, int32_t j, int32_t first) {
  int16_t* buffer = ctx->map.overlap_buffers[j];
  if (!buffer) return nullptr;
  const int32_t room = ctx->logic->block_overlap[j];
  const int32_t at = first - ctx->map.block_start[j + 1];
  return buffer + (at < 0 ? 0 : at > room ? room : at);
}

}  // namespace

// ---------------------------------------------------------------------------
// Lifecycle

int32_t MwLogicCreate(MwLogicContext** out, const MW_OPTION* option, const MW_SERVICES* services,
                      const MwResource* resource) {
  auto* ctx = static_cast<MwLogicContext*>(services->alloc(sizeof(MwLogicContext)));
  if (!ctx) return kLogicNoContext;
  // Clearing matters for the failure paths: MwLogicDestroy can then take a half-built context,
  // because whatever was not allocated is null.
  services->mem_set(ctx, 0, sizeof(MwLogicContext));
  ctx->services = services;
  // The option, the services and the logic table are borrowed, so they must outlive the context.
  ctx->option = option;
  MwLogicTable* logic = nullptr;
  MwResourceGetLogic(resource, &logic);
  ctx->logic = logic;
  // No block has this number, so the first window request loads the masks and joints.
  ctx->window.block = -1;
  MwNozzleMap* map = &ctx->map;
  const int32_t blocks = logic->block_count;
  // One spare record after the blocks takes the groups that have no block.
  map->block_masks = NewCleared<MwBlockMask>(services, blocks + 1);
  if (!map->block_masks) {
    MwLogicDestroy(ctx);
    return kLogicNoBlockMasks;
  }
  if (blocks > 1) {
    map->overlap_buffers = NewCleared<int16_t*>(services, blocks - 1);
    map->overlap_ranges = NewCleared<MwNozzleRange>(services, blocks - 1);
    map->block_start = NewCleared<int16_t>(services, blocks);
    if (!map->overlap_buffers || !map->overlap_ranges || !map->block_start) {
      MwLogicDestroy(ctx);
      return kLogicNoOverlap;
    }
    for (int32_t i = 0; i + 1 < blocks; ++i) {
      const int32_t f = map->block_start[i];
      // Blocks are numbered through as one row of nozzles. Blocks of 180 with an overlap of 20 put
      // block 1 at 160, and the joint covers nozzles 160 up to but not including 180.
      map->block_start[i + 1] = Clamp16(static_cast<int64_t>(f) + logic->block_nozzles[i] - logic->block_overlap[i]);
      // A joint without overlap keeps a null buffer and an empty range, which OverlapBuffer passes
      // on as null.
      if (logic->block_overlap[i] <= 0) continue;
      map->overlap_ranges[i] = MwNozzleRange{map->block_start[i + 1], Clamp16(f + logic->block_nozzles[i])};
      map->overlap_buffers[i] = NewCleared<int16_t>(services, logic->block_overlap[i]);
      if (!map->overlap_buffers[i]) {
        MwLogicDestroy(ctx);
        return kLogicNoOverlap;
      }
    }
  }
  *out = ctx;
  return 0;
}

void MwLogicDestroy(MwLogicContext* ctx) {
  if (!ctx) return;
  const MW_SERVICES* s = ctx->services;
  // The resource must still be there at this point, since the number of joints is read from its
  // logic table. Pointers that were not allocated reach the free callback as null, so it has to
  // accept them.
  mw_plan::ReleasePlan(ctx);
  MwNozzleMap* map = &ctx->map;
  if (map->overlap_buffers)
    for (int32_t i = 0; i + 1 < ctx->logic->block_count; ++i) s->free(map->overlap_buffers[i]);
  s->free(map->overlap_buffers);
  s->free(map->overlap_ranges);
  s->free(map->block_start);
  s->free(map->block_masks);
  if (ctx->feed_table) {
    FreeFeedLists(s, ctx->feed_table);
    s->free(ctx->feed_table->segments);
    s->free(ctx->feed_table);
  }
  s->free(ctx);
}

void MwLogicReleasePlan(MwLogicContext* ctx) { mw_plan::ReleasePlan(ctx); }

// ---------------------------------------------------------------------------
// Inks

int32_t MwLogicSetInks(MwLogicContext* ctx, int32_t page_length, int32_t ink_count, const uint8_t* ink_codes,
                       const void* /*unused*/, int32_t* start_offset) {
  const MwLogicTable* logic = ctx->logic;
  // The reset comes before the ink checks, so a rejected ink list still leaves the context without
  // the old plan and with the new page length.
  mw_plan::ReleasePlan(ctx);
  ctx->end_position = 0;
  ctx->pass_index = 0;
  ctx->ink_count = ctx->input_ink_count = 0;
  ctx->min_offset_ink = ctx->max_offset_ink = 0;
  ctx->min_raw_offset = 0;
  ctx->top_input_ink = ctx->bottom_input_ink = 0;
  for (int32_t i = 0; i < kMwMaxInks; ++i) {
    ctx->ink_rank[i] = ctx->ink_offset[i] = 0;
    ctx->input_ink_index[i] = ctx->input_ink_shift[i] = 0;
  }
  ctx->top_limit = 0;
  ctx->bottom_limit = ctx->page_length = page_length;
  if (ink_count < 1 || ink_count > kMwMaxInks || !ink_codes) return kLogicUnknownInk;
  ctx->input_ink_count = static_cast<int16_t>(ink_count);

  uint8_t codes[kMwMaxInks] = {};
  int32_t distinct = 0;
  const MwInkLayout* layout = logic->ink_layout;
  for (int32_t k = 0; k < ink_count; ++k) {
    if (!layout) {
      // Without a layout the codes are not merged: each input ink gets its own entry and a shift
      // of 0.
      codes[distinct] = ink_codes[k];
      ctx->input_ink_index[k] = static_cast<int16_t>(distinct++);
      continue;
    }
    int32_t i = 0;
    while (i < layout->n && layout->layout_inks[i] != ink_codes[k]) ++i;
    // An ink the layout does not name has no code and no offset in it.
    if (i == layout->n) return kLogicUnknownInk;
    int32_t c = 0;
    while (c < distinct && codes[c] != layout->layout_codes[i]) ++c;
    // Input inks with the same layout code share one entry and differ just in their shift. Two
    // inks with one code and offsets 0 and 60 both get index 0, with shifts 0 and 60.
    if (c == distinct) codes[distinct++] = layout->layout_codes[i];
    ctx->input_ink_index[k] = static_cast<int16_t>(c);
    ctx->input_ink_shift[k] = layout->layout_offsets[i];
  }
  ctx->ink_count = static_cast<int16_t>(distinct);

  int32_t rows[kMwMaxInks] = {};
  int32_t largest = 0;
  int32_t smallest = 0;
  for (int32_t c = 0; c < distinct; ++c) {
    const int32_t n = RowOf(logic, codes[c]);
    if (n < 0) return kLogicUnknownInk;
    rows[c] = n;
    const int32_t raw = -logic->row_offset[n];
    // This minimum starts at 0, so it is not positive, and it leaves out the tilt correction that
    // ink_offset contains. MwLogicStartOffset uses it.
    if (raw < ctx->min_raw_offset) ctx->min_raw_offset = Clamp16(raw);
    const int32_t o = RowOffset(ctx, n);
    ctx->ink_offset[c] = Clamp16(o);
    if (c == 0 || ctx->ink_offset[c] > largest) {
      largest = ctx->ink_offset[c];
      ctx->max_offset_ink = static_cast<int16_t>(c);
    }
    if (c == 0 || ctx->ink_offset[c] < smallest) {
      smallest = ctx->ink_offset[c];
      ctx->min_offset_ink = static_cast<int16_t>(c);
    }
  }
  // The offsets are made relative to the largest one, which becomes 0 while the others are
  // negative or 0: -10 and -4 become -6 and 0. The indices of the largest and smallest stay right.
  if (largest != 0)
    for (int32_t c = 0; c < distinct; ++c) ctx->ink_offset[c] = Clamp16(ctx->ink_offset[c] - largest);

  const int32_t pitch = FirstPitch(logic);
  int64_t top = 0, bottom = 0;
  for (int32_t k = 0; k < ink_count; ++k) {
    // Input inks are compared by shift times pitch plus row offset. The strict comparisons keep
    // the first of several equal inks.
    const int64_t g = static_cast<int64_t>(ctx->input_ink_shift[k]) * pitch + ctx->ink_offset[ctx->input_ink_index[k]];
    if (k == 0 || g > top) {
      top = g;
      ctx->top_input_ink = static_cast<int16_t>(k);
    }
    if (k == 0 || g < bottom) {
      bottom = g;
      ctx->bottom_input_ink = static_cast<int16_t>(k);
    }
  }
  // Dense ranks of the rows' offsets; offsets of -1 and below keep rank 0.
  for (int32_t c = 0; c < distinct; ++c) {
    const int32_t own = logic->row_offset[rows[c]];
    if (own <= -1) continue;
    int32_t rank = 0;
    // An offset is counted at its first occurrence, so equal rows share a rank and leave no gap:
    // row offsets 0, 120, 120 and 240 get ranks 0, 1, 1 and 2.
    for (int32_t x = 0; x < distinct; ++x) {
      const int32_t other = logic->row_offset[rows[x]];
      if (other <= -1 || other >= own) continue;
      bool first = true;
      for (int32_t y = 0; y < x; ++y)
        if (logic->row_offset[rows[y]] == other) first = false;
      if (first) ++rank;
    }
    ctx->ink_rank[c] = static_cast<int16_t>(rank);
  }
  // This has to come last, because the start offset is worked out from the ink offsets and the top
  // ink found above.
  if (start_offset) *start_offset = MwLogicStartOffset(ctx);
  return 0;
}

int32_t MwLogicStartOffset(const MwLogicContext* ctx) {
  const MwLogicTable* logic = ctx->logic;
  const int64_t pitch = FirstPitch(logic);
  int64_t c = 0;
  if (logic->start_mode == 7) {
    const MwInkLayout* layout = logic->ink_layout;
    if (layout) {
      // d is the largest position over the whole layout, including inks the job does not use, and
      // at least 0. With pitch 2, equal rows at 0 and layout offsets 0 and 60, d is 120; a job
      // with just the first ink gets 120, one with the second gets 0.
      int64_t d = 0;
      for (int32_t i = 0; i < layout->n; ++i) {
        const int32_t n = RowOf(logic, layout->layout_codes[i]);
        const int64_t v = pitch * layout->layout_offsets[i] - (n >= 0 ? logic->row_offset[n] : 0);
        if (v > d) d = v;
      }
      const int32_t top = ctx->top_input_ink;
      c = d - ctx->ink_offset[ctx->input_ink_index[top]] - pitch * ctx->input_ink_shift[top];
    } else {
      // This brings back what MwLogicSetInks took off the offsets. For a single ink in a row at
      // 120, without correction, the raw minimum is -120 and the relative offset 0, so c is -120.
      c = ctx->min_raw_offset - ctx->ink_offset[ctx->min_offset_ink];
    }
  }
  return Clamp32(c + logic->start_offset);
}

int32_t MwLogicBandHeight(const MwLogicContext* ctx) {
  const MwLogicTable* logic = ctx->logic;
  // The rows of the whole table count here, not just those of the job's inks, and 0 is part of the
  // range. With pitch 2, 340 nozzles and offsets 0 and -120 the height is 678 + 120 + 1 = 799
  // lines.
  int32_t hi = 0, lo = 0;
  for (int32_t n = 0; n < logic->row_count; ++n) {
    const int32_t o = RowOffset(ctx, n);
    if (o > hi) hi = o;
    if (o < lo) lo = o;
  }
  return Clamp32(static_cast<int64_t>(FirstPitch(logic)) * (TotalNozzles(logic) - 1) + hi - lo + 1);
}

// ---------------------------------------------------------------------------
// Pages and passes

int32_t MwLogicStartPage(MwLogicContext* ctx, int32_t slot, int32_t* position) {
  int32_t r = SelectPattern(ctx, slot);
  if (r == 0) r = mw_plan::PlanPasses(ctx, ctx->page_length, true);
  if (r != 0) return r;
  // The first feed goes to the start of the first method with code 0 or 1, not to the map's
  // position. If the plan has no such method, feed_position stays as it was.
  for (int32_t i = 0; i < ctx->plan.pattern.method_count; ++i) {
    const int32_t code = ctx->plan.methods[i].method_code;
    if (code == 0 || code == 1) {
      ctx->feed_position = ctx->plan.methods[i].method_start;
      break;
    }
  }
  if (!mw_plan::FillNozzleMap(ctx, ctx->pass_index)) return kLogicMapStartPage;
  if (position) *position = ctx->feed_position;
  return 0;
}

int32_t MwLogicReplan(MwLogicContext* ctx, int32_t kind, int32_t value, int32_t* position) {
  mw_plan::ReleasePlan(ctx);
  // Positive kinds double as the slot number; 0 and -1 use slot 0. The copy has the resource's
  // original starts, so shifts from earlier replans do not add up.
  const int32_t r = SelectPattern(ctx, kind > 0 ? kind : 0);
  if (r != 0) return r;
  MwPassMethod* methods = ctx->plan.methods;
  const int32_t count = ctx->plan.pattern.method_count;
  auto shift_starts = [&](int32_t by) {
    // Negative starts are left alone: with a shift of 100, a start of 40 becomes 140 and -1 stays
    // -1.
    for (int32_t i = 0; i < count; ++i)
      if (methods[i].method_start >= 0) methods[i].method_start = Clamp32(static_cast<int64_t>(methods[i].method_start) + by);
  };
  if (kind == -1) {
    ctx->page_length = value;
  } else if (kind >= 0 && kind <= 2) {
    // Kinds 0 to 2 begin again at pass 0 and remember the shift; kinds -1 and 3 go on from the
    // current pass.
    ctx->pass_index = 0;
    ctx->page_shift = value;
    shift_starts(value);
  } else if (kind == 3) {
    // The remembered shift is applied again because the fresh copy lacks it. MwLogicPageEnd must
    // have run before, since it sets the end_position that becomes the page length here.
    if (ctx->page_shift > 0) shift_starts(ctx->page_shift);
    ctx->page_length = ctx->end_position;
  }
  return Plan(ctx, kLogicMapReplan, position);
}

int32_t MwLogicSetPageLength(MwLogicContext* ctx, int32_t page_length) {
  ctx->page_length = page_length;
  mw_plan::ReleasePlan(ctx);
  // Slot 0 is used whatever was selected before, and a page shift is not applied; the current pass
  // number is kept.
  const int32_t r = SelectPattern(ctx, 0);
  return r != 0 ? r : Plan(ctx, kLogicMapPageLength, nullptr);
}

int32_t MwLogicFirstPass(MwLogicContext* ctx) {
  if (!mw_plan::FillNozzleMap(ctx, ctx->pass_index)) return kLogicMapFirstPass;
  MwNozzleMap* map = &ctx->map;
  MwBlockWindow* w = &ctx->window;
  w->mask = map->block_masks[0].mask;
  w->mask2 = map->block_masks[0].mask2;
  w->parity = map->parity;
  if (ctx->logic->block_count > 1) {
    // With several blocks the window is loaded with block 0 here, so MwLogicGetBlockWindow finds a
    // matching number and skips its own loading for that block.
    w->block = 0;
    w->block_nozzle_count = ctx->logic->block_nozzles[0];
    w->prev_overlap_first = w->prev_overlap_end = 0;
    w->prev_overlap_buffer = nullptr;
    const MwBlockMask& next = map->block_masks[1];
    // The joint's range is converted from the numbering across blocks to nozzles counted from this
    // block's start.
    w->next_overlap_first = Clamp16(next.first - map->block_start[0]);
    w->next_overlap_end = Clamp16(next.end - map->block_start[0]);
    w->next_overlap_buffer = OverlapBuffer(ctx, 0, next.first);
  }
  return 0;
}

int32_t MwLogicNextPass(MwLogicContext* ctx, int32_t* position, int32_t* end) {
  int64_t total = 0;
  for (int32_t n : ctx->plan.phase_length) total += n;
  // The index stops at the number of passes. With 5 passes the call at pass 4 moves to 5 and
  // reports the end, and further calls report it again without touching the map.
  if (ctx->pass_index <= total - 1) ++ctx->pass_index;
  if (ctx->pass_index > total - 1) {
    *end = 1;
    return 0;
  }
  *end = 0;
  if (!mw_plan::FillNozzleMap(ctx, ctx->pass_index)) return kLogicMapNextPass;
  ctx->feed_position = ctx->map.position;
  if (position) *position = ctx->feed_position;
  return 0;
}

int32_t MwLogicBottomStart(MwLogicContext* ctx, int32_t* position, int32_t* present) {
  const int32_t* ph = ctx->plan.phase_length;
  if (ph[5] == 0) {
    *present = 0;
    return 0;
  }
  *present = 1;
  // The map stays on this pass afterwards while pass_index is unchanged, so it has to be filled
  // again before windows of the current pass are read.
  if (!mw_plan::FillNozzleMap(ctx, Clamp32(static_cast<int64_t>(ph[0]) + ph[2]))) return kLogicMapBottomStart;
  *position = ctx->map.position;
  return 0;
}

int32_t MwLogicPageEnd(MwLogicContext* ctx, int32_t* first_line, int32_t* remaining) {
  const MwLogicTable* logic = ctx->logic;
  const MwPassPlan* plan = &ctx->plan;
  const int64_t scaled = static_cast<int64_t>(logic->vertical_resolution) * logic->trailing_length;
  const int64_t base = logic->base_resolution;
  int64_t c = scaled / base;
  // Rounds a positive quotient up: 3600 / 1440 gives 2 and becomes 3. A negative one is already
  // rounded up by the integer division.
  if (scaled % base != 0 && (scaled > 0) == (base > 0)) ++c;
  c += ctx->page_length;
  int64_t b = 0;
  if (logic->trailing_extra != 0) {
    b = static_cast<int64_t>(logic->trailing_extra) + c;
  } else {
    int64_t B = -32768, D = 0;
    // Slot 3 is the pattern that MwLogicReplan selects for kind 3. It is read from the resource,
    // so page shifts do not enter. With c 10000, starts of 100 and 250 and ends of -50 and 0, the
    // end is 250 + 10000 + 50 = 10300.
    const MwPassPattern* last = SlotPattern(logic, 3);
    for (int32_t i = 0; last && i < last->method_count; ++i) {
      const MwPassMethod& m = last->methods[i];
      if (m.method_code != 2) continue;
      if (m.method_start > B) B = m.method_start;
      if (m.method_end < D) D = m.method_end;
    }
    b = B + c - D;
  }
  // Stored before the checks below, so it is set even when this call fails.
  ctx->end_position = Clamp32(b);

  const MwPassMethod* r = nullptr;
  for (int32_t i = 0; i < plan->pattern.method_count; ++i) {
    const int32_t code = plan->methods[i].method_code;
    // There is no break, so the last matching method is the one used.
    if (code == 1 || code == 3 || code == 6) r = &plan->methods[i];
  }
  if (!r) return kLogicNoEndMethod;
  const int64_t pitch = plan->nozzle_pitch;
  int64_t d = 0;
  if (logic->entry_flags & 0x2) {
    d = r->nozzle_range[Mod(r->step_phase, r->step_count)].first * pitch + r->method_start;
  } else {
    // From here c is the head position at which the last nozzle reaches the line c stood for
    // before.
    c -= pitch * (TotalNozzles(logic) - 1);
    if (c < r->method_start) return kLogicPageEndEarly;
    // Whole cycles are jumped over first, then at most one cycle is walked. With start 0, cycle
    // feed 100, four feeds of 25 and c 230, h starts at 8 and position at 200, and the walk stops
    // at 250 with h 10. The cycle feed must not be 0.
    int64_t h = (c - r->method_start) / r->cycle_feed * r->step_count;
    int64_t position = h / r->step_count * r->cycle_feed + r->method_start;
    int32_t step = Mod(r->step_phase, r->step_count);
    bool reached = false;
    for (int32_t n = 0; n < r->step_count; ++n) {
      if (position >= c) {
        d = position + r->nozzle_range[step].first * pitch;
        reached = true;
        break;
      }
      position += r->feed[step];
      step = step + 1 == r->step_count ? 0 : step + 1;
      ++h;
    }
    if (!reached) d = position;
    // h counts passes from the method's start, so it has to lie within the phase that belongs to
    // the method's code. Code 3 has no such limit here.
    if ((r->method_code == 6 && h >= plan->phase_length[3]) || (r->method_code == 1 && h >= plan->phase_length[2]))
      return kLogicPageEndLate;
  }
  *first_line = Clamp32(d + ctx->ink_offset[ctx->min_offset_ink]);
  *remaining = Clamp32(ctx->end_position - d);
  return 0;
}

void MwLogicGetBlockWindow(MwLogicContext* ctx, int32_t b, int32_t k, MwBlockWindow** out) {
  const MwLogicTable* logic = ctx->logic;
  MwNozzleMap* map = &ctx->map;
  MwBlockWindow* w = &ctx->window;
  *out = w;
  w->first_nozzle = w->nozzle_count = 0;
  w->nozzle_step = nullptr;
  w->nozzle_group = nullptr;
  w->nozzle_rule = nullptr;
  w->nozzle_state = nullptr;
  const int32_t blocks = logic->block_count;
  // A request outside the blocks or inks, or one without a map, returns an empty window and no
  // error code.
  if (b < 0 || b >= blocks || k < 0 || k >= ctx->input_ink_count || !map->nozzle_state) return;
  const bool last = b == blocks - 1;
  const int64_t c = ctx->ink_offset[ctx->input_ink_index[k]];
  const int64_t d = map->position;
  const int64_t m = ctx->plan.nozzle_pitch;
  const int32_t f = logic->block_nozzles[b];
  const int32_t l = b == 0 ? 0 : map->block_start[b];
  const int32_t g = b == 0 ? 0 : map->block_masks[b].first;
  const int32_t h = last ? f + l : map->block_masks[b + 1].end;
  auto cut = [&](int64_t limit) {
    const int64_t v = FloorDiv(limit + m - c - d - 1, m);
    return static_cast<int32_t>(v < 0 ? 0 : v > h ? h : v);
  };
  const int32_t o = cut(ctx->top_limit);
  const int32_t A = cut(ctx->bottom_limit);
  // u indexes the map's arrays and wn is the same nozzle in the numbering across blocks; the two
  // have to move together, or steps and rules would be read for the wrong nozzle.
  int32_t u = map->touched_first;
  int32_t v = ctx->input_ink_shift[k] + map->nozzle_shift;
  int32_t wn = v + u;
  if (wn < o) {
    u += o - wn;
    wn = o;
  }
  v = v + map->touched_end < A ? v + map->touched_end : A;
  int32_t first = 0, count = 0;
  if (wn < h && g < v) {
    first = (wn > g ? wn : g) - l;
    if (first < 0) first = 0;
    if (wn < v) {
      // Despite its name, count is the end of the printing nozzles within the block, so the number
      // printed is count - first. With block start 160, wn 100, u 100 and v 300, first is 0, count
      // 140 and u moves on to 160.
      count = v - l;
      count = count < 0 ? 0 : count > f ? f : count;
      if (wn < g) u += g - wn;
    }
  }
  // Masks and joints are loaded when the block changes, not at each request. For a block that is
  // already loaded, a new pass does not refresh them here.
  if (b != w->block) {
    const MwBlockMask& own = map->block_masks[b];
    const int32_t start = b == 0 ? 0 : map->block_start[b];
    if (b == 0) {
      w->prev_overlap_first = w->prev_overlap_end = 0;
      w->prev_overlap_buffer = nullptr;
    } else {
      w->prev_overlap_first = Clamp16(own.first - start);
      w->prev_overlap_end = Clamp16(own.end - start);
      w->prev_overlap_buffer = OverlapBuffer(ctx, b - 1, own.first);
    }
    if (last) {
      w->next_overlap_first = w->next_overlap_end = 0;
      w->next_overlap_buffer = nullptr;
    } else {
      const MwBlockMask& next = map->block_masks[b + 1];
      w->next_overlap_first = Clamp16(next.first - start);
      w->next_overlap_end = Clamp16(next.end - start);
      w->next_overlap_buffer = OverlapBuffer(ctx, b, next.first);
    }
    w->block = static_cast<int16_t>(b);
    w->block_nozzle_count = static_cast<int16_t>(f);
    w->mask = own.mask;
    w->mask2 = own.mask2;
  }
  // The printing nozzles' states stay inside the map's arrays.
  const int32_t nozzles = ctx->plan.max_nozzle;
  if (count > first && (u < 0 || u + (count - first) > nozzles)) {
    // Shortens the range to what the arrays hold: with 340 entries, u 330 and 20 nozzles wanted,
    // 10 remain. A negative u leaves none.
    const int32_t room = nozzles - (u < 0 ? 0 : u);
    count = room > 0 && u >= 0 ? first + room : first;
  }
  w->first_nozzle = static_cast<int16_t>(first);
  w->nozzle_count = static_cast<int16_t>(count);
  // This is the line of the block's nozzle 0, not of first_nozzle; for the latter, first_nozzle
  // times the pitch has to be added.
  w->first_line = Clamp32(c + d + m * l);
  if (count > first) {
    // Entry 0 of these arrays belongs to first_nozzle. They stay null when nothing prints.
    w->nozzle_step = map->nozzle_step + u;
    w->nozzle_group = map->nozzle_group + u;
    w->nozzle_rule = map->nozzle_rule + u;
    w->nozzle_state = map->nozzle_state + u;
  }
  w->block_pass_count = map->block_pass_count ? map->block_pass_count[b] : 0;
  const MwVariant* variant = ctx->plan.variant;
  w->variant_on = variant ? 1 : 0;
  w->variant_kind = variant ? variant->split_kind : 2;
  w->variant_count = variant ? variant->count : 0;
}

int32_t MwLogicLastLine(const MwLogicContext* ctx) {
  const MwNozzleMap* map = &ctx->map;
  const int32_t top = ctx->top_input_ink;
  const int64_t b = static_cast<int64_t>(map->position) + ctx->ink_offset[ctx->input_ink_index[top]];
  int64_t c = TotalNozzles(ctx->logic);
  // If the pass touches no nozzles, the full head is taken as the reach.
  if (map->touched_end != map->touched_first) {
    const int64_t touched = static_cast<int64_t>(map->touched_end) + map->nozzle_shift + ctx->input_ink_shift[top];
    if (touched < c) c = touched;
  }
  // At position 100, offset 0, 180 nozzles and pitch 2 the last line is 458, which a page of 400
  // lines cuts to 399.
  int64_t line = b + static_cast<int64_t>(ctx->plan.nozzle_pitch) * (c - 1);
  if (line > ctx->page_length - 1) line = static_cast<int64_t>(ctx->page_length) - 1;
  return Clamp32(line < 0 ? 0 : line);
}

// ---------------------------------------------------------------------------
// Feed table

int32_t MwLogicGetFeedTable(MwLogicContext* ctx, MwFeedTable** out) {
  const MW_SERVICES* s = ctx->services;
  const MwPassPlan* plan = &ctx->plan;
  const MwPassPattern* pattern = &plan->pattern;
  const int32_t* ph = plan->phase_length;
  if (!ctx->feed_table) {
    // Room for every kind of segment, whatever the pattern.
    ctx->feed_table = NewCleared<MwFeedTable>(s, 1);
    if (!ctx->feed_table) return kLogicNoFeedTable;
    ctx->feed_table->segments = NewCleared<MwFeedSegment>(s, 5);
    if (!ctx->feed_table->segments) return kLogicNoFeedTable;
  }
  MwFeedTable* table = ctx->feed_table;
  // The table belongs to the context and is reused, so lists obtained from an earlier call are
  // gone after this one.
  FreeFeedLists(s, table);
  table->segment_count = 0;
  table->marker = 0;
  table->marker_feed = 0;
  const int32_t cycle = ctx->logic->pass_cycle > 0 ? ctx->logic->pass_cycle : 0;
  const bool transition_feed = (pattern->pattern_flags & 0x4) != 0;
  struct Plan {
    int32_t kind;
    const MwPassMethod* method;
    int32_t count;
    int32_t passes;
  };
  Plan plans[5];
  int32_t n = 0;
  // The transition feed needs one element more, placed in the segment right before the steady one:
  // here if there is no top transition phase, otherwise in the next segment.
  if (ph[0] > 0) plans[n++] = {1, plan->top, cycle + (transition_feed && ph[1] == 0 ? 1 : 0), ph[0]};
  if (ph[1] > 0) plans[n++] = {2, plan->top_transition, cycle + (transition_feed ? 1 : 0), ph[1]};
  const int32_t steady_at = n;
  // The steady segment is present even with no passes. With a transition feed it counts one pass
  // less and its feeds begin one step later, since the step into it is held by the segment before.
  plans[n++] = {3, plan->steady, cycle, transition_feed ? ph[2] - 1 : ph[2]};
  if (ph[4] > 0) {
    const int32_t extra = Clamp32(static_cast<int64_t>(pattern->skip_count_10) + ph[4]);
    plans[n++] = {5, plan->bottom, pattern->skip_count_10 > 0 ? extra : cycle, pattern->skip_count_10 > 0 ? extra : ph[4]};
  }
  if (ph[5] > 0) {
    const int32_t extra = Clamp32(static_cast<int64_t>(pattern->skip_count_other) + ph[5]);
    plans[n++] = {6, plan->end, pattern->skip_count_other > 0 ? extra : cycle,
                  pattern->skip_count_other > 0 ? extra : ph[5]};
  }
  for (int32_t i = 0; i < n; ++i) {
    MwFeedSegment& seg = table->segments[i];
    seg.kind = plans[i].kind;
    seg.count = plans[i].count > 0 ? plans[i].count : 0;
    // No phase that the feed table describes has more passes than a walk
    // visits.
    if (seg.count > mw_plan::kMaxVisits) {
      // Just the segments before i own a list now, and the count says so to FreeFeedLists and
      // MwLogicDestroy.
      table->segment_count = i;
      return kLogicNoFeedTable;
    }
    seg.feeds = nullptr;
    if (seg.count > 0 && !(seg.feeds = NewCleared<int32_t>(s, seg.count))) {
      table->segment_count = i;
      return kLogicNoFeedTable;
    }
  }
  table->segment_count = n;
  int32_t status = 0;
  for (int32_t i = 0; i < n; ++i) {
    const bool steady = i == steady_at;
    const int32_t shift = steady && transition_feed ? 1 : 0;
    // The last element before the steady segment is left out here and filled from two pass
    // positions below.
    const int32_t elements = (i == steady_at - 1 && transition_feed) ? plans[i].count - 1 : plans[i].count;
    FillSegment(pattern, &table->segments[i], plans[i].method, plans[i].passes, shift, elements);
  }
  // The transition feed: the step from the last pass before the steady
  // phase to its first.
  if (transition_feed && steady_at > 0) {
    const int64_t b = static_cast<int64_t>(ph[0]) + ph[1];
    int64_t before = 0, after = 0;
    if (PassPosition(ctx, b - 1, &before) && PassPosition(ctx, b, &after)) {
      MwFeedSegment& prev = table->segments[steady_at - 1];
      if (prev.count > 0) prev.feeds[prev.count - 1] = Clamp32(after - before);
    } else {
      status = kLogicFeedTableMap;
    }
  }
  auto marker = [&](int32_t kind, int64_t pass) {
    int64_t before = 0, at = 0;
    if (!PassPosition(ctx, pass - 1, &before) || !PassPosition(ctx, pass, &at)) {
      status = kLogicFeedTableMap;
      return;
    }
    table->marker = kind;
    table->marker_feed = Clamp32(at - before);
  };
  // Both markers go into the same two fields, so when both apply the one of kind 6 remains. Each
  // holds the feed that leads into the first pass of its phase.
  const int64_t phase4 = static_cast<int64_t>(ph[0]) + ph[1] + ph[2] + ph[3];
  if (status == 0 && (pattern->pattern_flags & 0x2) && ph[4] > 0) marker(5, phase4);
  if (status == 0 && (pattern->pattern_flags & 0x1) && ph[5] > 0) marker(6, phase4 + ph[4]);
  // The map describes the current pass again.
  mw_plan::FillNozzleMap(ctx, ctx->pass_index);
  if (status != 0) return status;
  *out = table;
  return 0;
}

// ---------------------------------------------------------------------------
// Queries that walk the plan (the plain ones are in mw_logic_queries.cpp)

int32_t MwLogicPositioningGap(MwLogicContext* ctx, int32_t* out) {
  const MwPassPlan* plan = &ctx->plan;
  const int32_t* ph = plan->phase_length;
  *out = 0;
  if (ph[3] != 0 || (ctx->logic->patterns[0].pattern_word & 0x1) || !MwLogicPatternFlag1(ctx) ||
      MwLogicAutoLowerAvailable(ctx))
    return 0;
  const MwPassMethod* steady = plan->steady;
  // The feed that the steady method would make next, after its ph[2] passes.
  const int64_t a = steady ? steady->feed[Mod(static_cast<int64_t>(steady->step_phase) + ph[2], steady->step_count)] : 0;
  const int64_t P = static_cast<int64_t>(ph[0]) + ph[2];
  int64_t before = 0, at = 0;
  if (!PassPosition(ctx, P - 1, &before) || !PassPosition(ctx, P, &at)) return kLogicGapMap;
  // The gap is how far the real step falls short of that feed: from 1000 with a feed of 60 to an
  // actual 1045 it is 15. The map stays on pass P.
  const int64_t gap = before + a - at;
  if (gap < 0) return kLogicGapNegative;
  *out = Clamp32(gap);
  return 0;
}

int32_t MwLogicStartRaster(MwLogicContext* ctx, int32_t* out) {
  const MwPassPlan* plan = &ctx->plan;
  const int32_t* ph = plan->phase_length;
  MwBlockWindow* w = nullptr;
  *out = 0;
  if (ph[3] != 0) {
    const int32_t count = plan->pattern.method_count;
    const MwPassMethod* second = &plan->methods[count > 1 ? 1 : 0];
    // Finds the first pass of the last cycle begun in phase 2. With ph[0] 2, ph[2] 10 and 4 steps
    // this is 2 + 10 - 1 - 1 = 10, which is pass 8 of that phase counted from 0.
    const int64_t pass = static_cast<int64_t>(ph[0]) + ph[2] - Mod(ph[2] - 1, second->step_count) - 1;
    int64_t position = 0;
    // The position itself is not used; the call is needed because it fills the map that the window
    // request below reads.
    if (!PassPosition(ctx, pass, &position)) return kLogicStartRasterMap;
    MwLogicGetBlockWindow(ctx, 0, ctx->bottom_input_ink, &w);
    *out = w->first_line;
    return 0;
  }
  if (ph[4] != 0) return kLogicStartRasterPhase;
  if ((ctx->logic->patterns[0].pattern_word & 0x1) || MwLogicAutoLowerAvailable(ctx) || ph[5] == 0) return 0;
  const bool flag = MwLogicPatternFlag1(ctx) != 0;
  // With the flag set, the first pass after these phases is taken and the line above its first
  // line reported; otherwise it is the first line of the last pass in them.
  const int64_t pass = static_cast<int64_t>(ph[0]) + ph[1] + ph[2] - (flag ? 0 : 1);
  int64_t position = 0;
  if (!PassPosition(ctx, pass, &position)) return kLogicStartRasterMap;
  MwLogicGetBlockWindow(ctx, 0, ctx->bottom_input_ink, &w);
  *out = w->first_line - (flag ? 1 : 0);
  return 0;
}

int32_t MwLogicCorrectLowerPosition(MwLogicContext* ctx, int32_t* value, int32_t* position) {
  const MwLogicTable* logic = ctx->logic;
  if (logic->source_value_5 < 0) return kLogicNoValue5;
  *value = logic->source_value_5;
  if (logic->source_value_6 == -1) {
    *position = kNoPosition;
    return 0;
  }
  const int32_t* ph = ctx->plan.phase_length;
  int64_t at = 0;
  // Moves the map to the first pass behind phases 0 to 2, so the windows below describe that pass
  // and not the current one.
  if (!PassPosition(ctx, static_cast<int64_t>(ph[0]) + ph[1] + ph[2], &at)) return kLogicLowerMap;
  for (int32_t b = 0; b < logic->block_count; ++b) {
    MwBlockWindow* w = nullptr;
    MwLogicGetBlockWindow(ctx, b, ctx->bottom_input_ink, &w);
    // The first block with printing nozzles decides. With first_line 500, pitch 4, first_nozzle 10
    // and source_value_7 at 3, the position is 543.
    if (w->first_nozzle < w->nozzle_count) {
      *position = Clamp32(static_cast<int64_t>(w->nozzle_pitch) * w->first_nozzle + w->first_line +
                          logic->source_value_7);
      return 0;
    }
  }
  return kLogicLowerNoBlock;
}
