// The pass logic's plain queries: what the resource's tables, the inks of
// the page and the current plan hold, read without planning or mapping.
#include <cstdint>

#include "weave/mw_logic.h"
#include "weave/mw_plan.h"
#include "weave/mw_status.h"

using namespace mw_status;
using mw_plan::Clamp16;
using mw_plan::Clamp32;
using mw_plan::RowOf;
using mw_plan::Skipped;
using mw_plan::SlotPattern;

namespace {

// A null pattern counts as one without the code, so callers can pass the result of a slot lookup
// straight in.
bool HasCode(const MwPassPattern* p, int32_t code) {
  if (!p) return false;
  for (int32_t i = 0; i < p->method_count; ++i)
    if (p->methods[i].method_code == code) return true;
  return false;
}

// Gate for the pass table queries below: when it holds, the bottom phase has at least one pass, so
// record 0 can be read and indexes run up to phase_length[4] - 1.
bool HasPassTable(const MwLogicContext* ctx) {
  return ctx->plan.pass_table && (ctx->plan.pattern.pattern_flags & 0x10) && ctx->plan.phase_length[4] > 0;
}

}  // namespace

void MwLogicGetRampPasses(const MwLogicContext* ctx, int32_t* first, int32_t* last) {
  *first = ctx->map.ramp_in_pass;
  *last = ctx->map.ramp_out_pass;
}

int32_t MwLogicGetFeedPosition(const MwLogicContext* ctx) { return ctx->feed_position; }

// A negative argument leaves that limit as it was, so one limit can be changed without knowing the
// other.
void MwLogicSetLimits(MwLogicContext* ctx, int32_t top, int32_t bottom) {
  if (top >= 0) ctx->top_limit = top;
  if (bottom >= 0) ctx->bottom_limit = bottom;
}

int32_t MwLogicGetInkCodes(const MwLogicContext* ctx, uint8_t* codes, int32_t capacity) {
  const MwLogicTable* logic = ctx->logic;
  int32_t n = 0;
  if (logic->ink_layout) {
    for (int32_t i = 0; i < logic->ink_layout->n; ++i) {
      // Skipped entries are not counted either, so the codes come out packed and an index into
      // them need not match the layout position.
      if (logic->ink_layout->layout_inks[i] == 255) continue;
      if (n < capacity) codes[n] = logic->ink_layout->layout_inks[i];
      ++n;
    }
  } else {
    for (int32_t i = 0; i < logic->row_count; ++i) {
      if (n < capacity) codes[n] = logic->row_ink_codes[i];
      ++n;
    }
  }
  // With 6 inks and a capacity of 4, four codes are written and 4 is returned; the result does not
  // tell that codes were left out.
  return n < capacity ? n : capacity;
}

int32_t MwLogicUpperAvailable(const MwLogicContext* ctx) { return HasCode(SlotPattern(ctx->logic, 0), 0) ? 1 : 0; }
int32_t MwLogicLowerAvailable(const MwLogicContext* ctx) { return HasCode(SlotPattern(ctx->logic, 0), 2) ? 1 : 0; }
int32_t MwLogicAutoLowerAvailable(const MwLogicContext* ctx) { return SlotPattern(ctx->logic, 3) ? 1 : 0; }

int32_t MwLogicZeroStartAllowed(const MwLogicContext* ctx) {
  const MwPassPattern* p = SlotPattern(ctx->logic, 0);
  return p && p->pattern_word < 0 ? 1 : 0;
}

int32_t MwLogicPatternFlag1(const MwLogicContext* ctx) {
  const MwPassPattern* p = SlotPattern(ctx->logic, 0);
  return p && (p->pattern_flags & 0x1) ? 1 : 0;
}

int32_t MwLogicLowerIsFixed(const MwLogicContext* ctx) { return ctx->logic->source_value_6 == 1 ? 1 : 0; }

int32_t MwLogicSourceValue3(const MwLogicContext* ctx, int32_t* out) {
  *out = ctx->logic->source_value_3;
  // The value is stored before it is judged, so the caller receives it along with the error status
  // too.
  return *out == 0 ? kLogicNoValue3 : 0;
}

int32_t MwLogicSourceValue4(const MwLogicContext* ctx, int32_t* out) {
  *out = ctx->logic->source_value_4;
  return *out < -1 ? kLogicBadValue4 : 0;
}

// Phase lengths leave out skipped passes, so the skip counts are added to get the real pass
// ranges. With lengths 2, 1, 10, 1, 5, 3 and skip counts 2 and 1, the bottom phase covers passes
// 14 to 20 and the end phase 21 to 24; pass 16 is then looked up as index 2 under code 10, pass 22
// as index 1 under code 2. Passes before the bottom phase or past the end phase give 0.
int32_t MwLogicIsSkippedPass(const MwLogicContext* ctx, int32_t pass) {
  const MwPassPattern* p = &ctx->logic->patterns[0];
  const int32_t* ph = ctx->plan.phase_length;
  const int64_t start4 = static_cast<int64_t>(ph[0]) + ph[1] + ph[2] + ph[3];
  const int64_t end4 = start4 + ph[4] + p->skip_count_10;
  const int64_t end5 = end4 + ph[5] + p->skip_count_other;
  if (pass >= start4 && pass < end4) return Skipped(p, 10, Clamp32(pass - start4)) ? 1 : 0;
  if (pass >= end4 && pass < end5) return Skipped(p, 2, Clamp32(pass - end4)) ? 1 : 0;
  return 0;
}

// Searches every pattern of the logic table, not just the one planned for the page.
int32_t MwLogicRuleUsed(const MwLogicContext* ctx, int32_t value) {
  const MwLogicTable* logic = ctx->logic;
  for (int32_t i = 0; i < logic->pattern_count; ++i) {
    const MwPassPattern& p = logic->patterns[i];
    for (int32_t j = 0; j < p.method_count; ++j) {
      const MwPassMethod& m = p.methods[j];
      // The null test in the loop condition passes over methods that have no rule list.
      for (int32_t k = 0; m.rule_index && k < m.step_count; ++k)
        if (m.rule_index[k] == value) return 1;
    }
  }
  return 0;
}

int32_t MwLogicPassTableCount(const MwLogicContext* ctx) { return HasPassTable(ctx) ? ctx->plan.phase_length[4] : 0; }

int32_t MwLogicFirstPassRule(const MwLogicContext* ctx) { return HasPassTable(ctx) ? ctx->plan.pass_table[0].rule : -1; }

// The first record with the rule decides; 0 can mean no table, no such rule or an empty span.
int32_t MwLogicRuleSpan(const MwLogicContext* ctx, int32_t rule) {
  if (!HasPassTable(ctx)) return 0;
  for (int32_t i = 0; i < ctx->plan.phase_length[4]; ++i) {
    const MwPassRecord& r = ctx->plan.pass_table[i];
    if (r.rule == rule) return r.last - r.stop;
  }
  return 0;
}

// Writes into the plan's own table and returns it, so later rule queries see the new numbers.
// Record 0 keeps its rule: with start 20, records 1, 2 and 3 get 20, 21 and 22.
MwPassRecord* MwLogicNumberPassRules(MwLogicContext* ctx, int32_t start) {
  if (!HasPassTable(ctx)) return nullptr;
  for (int32_t i = 1; i < ctx->plan.phase_length[4]; ++i)
    ctx->plan.pass_table[i].rule = Clamp16(static_cast<int64_t>(start) + i - 1);
  return ctx->plan.pass_table;
}

int32_t MwLogicMinOffset(const MwLogicContext* ctx) { return ctx->ink_offset[ctx->min_offset_ink]; }

// k counts the page's inks as input; input_ink_index turns it into the index ink_offset uses.
int32_t MwLogicInkOffset(const MwLogicContext* ctx, int32_t k) {
  return k >= 0 && k < kMwMaxInks ? ctx->ink_offset[ctx->input_ink_index[k]] : 0;
}

int32_t MwLogicInkRank(const MwLogicContext* ctx, int32_t k) {
  return k >= 0 && k < kMwMaxInks ? ctx->ink_rank[ctx->input_ink_index[k]] : 0;
}

int32_t MwLogicMaxOffsetInk(const MwLogicContext* ctx) { return ctx->max_offset_ink; }

int32_t MwLogicMaxSteadyFeed(const MwLogicContext* ctx) {
  const MwPassPlan* plan = &ctx->plan;
  // Only the first method with code 1 counts. Its first feed is read before step_count is checked,
  // so it must have at least one step.
  for (int32_t i = 0; i < plan->pattern.method_count; ++i) {
    const MwPassMethod& m = plan->methods[i];
    if (m.method_code != 1) continue;
    int32_t largest = m.feed[0];
    for (int32_t k = 1; k < m.step_count; ++k)
      if (m.feed[k] > largest) largest = m.feed[k];
    return largest;
  }
  return 0;
}

// A code without a row gives 0, which a real row's offset may also be.
int32_t MwLogicRowOffsetOf(const MwLogicContext* ctx, int32_t code) {
  const int32_t n = RowOf(ctx->logic, code);
  return n >= 0 ? ctx->logic->row_offset[n] : 0;
}
