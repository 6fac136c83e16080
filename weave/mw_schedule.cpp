// When a pass is due (every line its nozzles may print has arrived), the
// pass loop that runs after every received line, and the page features
// that change the pass sequence on the way: white-space and tail skips,
// mode switch, feed correction and per-entry horizontal offsets. Positions
// are raster lines of the page window.
#include <algorithm>
#include <cstdint>

#include "weave/mw_full_engine.h"
#include "weave/mw_status.h"

using namespace mw_status;

namespace {

constexpr int32_t kLargest = 2147483647;

int32_t Sat(int64_t v) { return v > kLargest ? kLargest : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v); }

bool Positioning(const MwWeaveEngine* e) { return (e->option.instruction & MW_INSTRUCTION_SKIP) != 0; }

int32_t Replan(MwWeaveEngine* e, int32_t kind, int32_t value, int32_t* position) {
  const int32_t r = MwLogicReplan(e->logic, kind, value, position);
  return r != 0 ? r : MwMaskPageStart(e, e->logic, &e->services);
}

int32_t TailSkip(MwWeaveEngine* e) {
  MwTailSkip* c = e->tail_skip;
  c->active = 0;
  const int64_t after = static_cast<int64_t>(c->range_start) + c->range_length;
  if (MwRasterBufferFindAnyInk(e->raster, Sat(after), Sat(e->lines_received - after)) >= 0 ||
      MwRasterBufferFindAnyInk(e->raster, c->range_start, c->range_length) < 0)
    return 0;
  if (e->features.white_skip && e->white_skip) e->white_skip->active = 0;
  int32_t ignored = 0;
  return MwLogicReplan(e->logic, 3, 0, &ignored);
}

int32_t AdvanceOne(MwWeaveEngine* e) {
  int32_t end = 0;
  const int32_t r = MwLogicNextPass(e->logic, &e->pass_position, &end);
  if (r != 0) return r;
  if (end) e->no_more_passes = 1;
  ++e->passes_done;
  return 0;
}

int32_t WhiteSkip(MwWeaveEngine* e, bool* advanced) {
  MwWhiteSkip* A = e->white_skip;
  const MwHeadTable* h = e->head;
  MwLogicContext* l = e->logic;
  if (A->state < 0) {
    A->state = 0;
    return 0;
  }
  int32_t c = A->state;
  if (A->state == 0) {
    c = Sat(static_cast<int64_t>(e->pass_position) + h->slot_range_first);
    A->range_end = Sat(static_cast<int64_t>(e->pass_position) + h->slot_range_last);
  }
  if ((A->limited && A->range_end >= A->limit) || A->range_end >= e->page_lines - 1) {
    A->active = 0;
    return 0;
  }
  const int32_t o = MwLogicMinOffset(l);
  const int32_t last = A->range_end <= e->lines_received - 1 ? A->range_end : e->lines_received + o - 1;
  if (o < 0 && A->state == 0) {
    for (int32_t i = 0; i < e->page_inks; ++i) {
      int32_t g = MwLogicInkOffset(l, i) + c;
      if (g < 0) g = 0;
      if (g != c && g < c && MwRasterBufferCountInkFree(e->raster, g, c - g, i) != c - g) return 0;
    }
  }
  int32_t f = MwRasterBufferFindAnyInk(e->raster, c, last - c + 1);
  if (f == c) {
    if (A->state == 0) return 0;
  } else if (f < 0) {
    const int32_t cycle = h->pass_cycle > 0 ? h->pass_cycle : 1;
    int32_t r = 0;
    if (last >= A->range_end) {
      do {
        r = AdvanceOne(e);
      } while (r == 0 && !e->no_more_passes && e->passes_done % cycle != 0);
    } else {
      r = AdvanceOne(e);
    }
    if (r != 0) return r;
    MwEngineNextTrigger(e);
    A->state = e->passes_done % cycle != 0 ? last + 1 : 0;
    *advanced = true;
    return 0;
  } else if (o < 0 && f < A->range_end) {
    const int32_t d = -o < A->range_end - f ? -o : A->range_end - f;
    int32_t best = d;
    for (int32_t i = 0; i < e->page_inks; ++i) {
      const int32_t oi = MwLogicInkOffset(l, i);
      if (oi == o) continue;
      const int32_t t = oi - o < d ? oi - o : d;
      const int32_t free_lines = MwRasterBufferCountInkFree(e->raster, f, t, i) - oi;
      if (free_lines < best) best = free_lines;
    }
    f += best;
  }
  const int32_t r = Replan(e, 2, f, &e->pass_position);
  if (r != 0) return r;
  MwEngineNextTrigger(e);
  A->state = -1;
  *advanced = true;
  return 0;
}

void RunSearch(MwWeaveEngine* e) {
  MwModeSwitch* B = e->mode_switch;
  const MwHeadTable* h = e->head;
  const MwTable400* t = h->table_400;
  MwSwitchRecord& read = e->switches[e->switch_read];
  const int32_t a = read.floor;
  const int32_t p = e->pass_position;
  if (B->mode == 1) {
    int32_t s = p + h->slot_range_first, n = e->trigger - s;
    if (s < a) {
      n -= a - s;
      s = a;
    }
    const int32_t d = MwRasterBufferFindMaskFreeRun(e->raster, s, n);
    if (d < 0) return;
    e->switches[e->switch_write] = MwSwitchRecord{1, Sat(static_cast<int64_t>(h->slot_range_first) + t->values[2] + d), d,
                                                  e->switches[e->switch_write].floor};
    e->switch_write ^= 1;
    e->switches[e->switch_write].floor = Sat(static_cast<int64_t>(d) + B->run_length);
    B->mode = 2;
    MwLogicSetLimits(e->logic, -1, d);
  } else if (B->mode == 3) {
    int32_t s = p + t->values[0], n = e->trigger - s;
    if (s < a) {
      n -= a - s;
      s = a;
    }
    const int32_t c = MwRasterBufferFindMaskedInk(e->raster, s, n);
    if (c < 0) return;
    e->switches[e->switch_write] = MwSwitchRecord{0, c - t->values[1], c, e->switches[e->switch_write].floor};
    e->switch_write ^= 1;
    e->switches[e->switch_write].floor = c;
    B->mode = 4;
  }
}

int32_t Hooks(MwWeaveEngine* e, bool* advanced) {
  *advanced = false;
  const MwFeatures& f = e->features;
  int32_t r = 0;
  if (f.tail_skip && e->tail_skip && e->tail_skip->active && e->lines_received >= e->page_lines) {
    r = TailSkip(e);
    if (r != 0) return r;
  }
  const int32_t cycle = e->head->pass_cycle > 0 ? e->head->pass_cycle : 1;
  if (f.white_skip && e->white_skip && e->white_skip->active &&
      (e->white_skip->state > 0 || e->passes_done % cycle == 0)) {
    r = WhiteSkip(e, advanced);
    if (r != 0 || *advanced) return r;
  }
  if (f.mode_switch && e->mode_switch && e->mode_switch->check_period > 0 &&
      e->mode_switch->passes_since % e->mode_switch->check_period == 0)
    RunSearch(e);
  if (e->replan) {
    e->replan = 0;
    int32_t p = 0;
    r = MwLogicReplan(e->logic, -1, e->page_lines, &p);
    if (r == 0) r = MwMaskPageStart(e, e->logic, &e->services);
    if (r != 0) return r;
    if (p < e->pass_position) return kCoreReplanBackwards;
    if (p > e->pass_position) {
      e->pass_position = p;
      MwEngineNextTrigger(e);
      *advanced = true;
    }
  }
  return 0;
}

int32_t ExecuteSwitch(MwWeaveEngine* e) {
  MwModeSwitch* B = e->mode_switch;
  const MwHeadTable* h = e->head;
  const MwTable400* t = h->table_400;
  MwSwitchRecord& q = e->switches[e->switch_read];
  const int32_t lead = t->values[0];
  const int32_t span = h->slot_range_last - h->slot_range_first;
  bool intermediate = false;
  // Slot 0 starts again one steady feed after the last slot-1 pass, so
  // that its rows cover the lines from the switch on. Moved on by a
  // positive row offset, it would leave the lines between unprinted; the
  // head, still the row offset ahead, feeds less than the steady feed
  // instead (page start refuses a row offset that would feed backwards).
  const int32_t back_offset = B->row_offset < 0 ? B->row_offset : 0;
  if (q.kind == 0) {
    const int32_t n = span != 0 ? (q.target - lead - e->pass_position) / span : 0;
    if (n > 0) {
      q.kind = 1;
      q.target = Sat(static_cast<int64_t>(span) * n + B->last_output + lead);
      intermediate = true;
    } else {
      q.target = Sat(static_cast<int64_t>(B->steady_feed) + back_offset + B->last_output + h->slot_range_first);
    }
    MwLogicSetLimits(e->logic, lead + e->pass_position, e->page_lines);
  } else {
    // The run search closed slot 0 at the run's first line; slot 1 prints
    // from there on, else the run's lines would go out nowhere.
    MwLogicSetLimits(e->logic, q.target, e->page_lines);
  }
  int32_t r = Replan(e, q.kind, q.target, &e->pass_position);
  if (r != 0) return r;
  MwEngineNextTrigger(e);
  if (intermediate) {
    q.kind = 0;
    q.target = Sat(static_cast<int64_t>(B->steady_feed) + h->slot_range_first + back_offset + B->last_output);
    return 0;
  }
  if (q.kind == 1) {
    B->mode = 3;
    r = RplCmd_K(e->command, 1);
    RplCmdAdvanceLastLine(e->command, -B->row_offset);
    B->check_period = t->period;
  } else {
    B->mode = 1;
    r = RplCmd_K(e->command, 2);
    RplCmdAdvanceLastLine(e->command, B->row_offset);
    B->check_period = h->pass_cycle;
  }
  q.trigger = kLargest;
  e->switch_read ^= 1;
  B->passes_since = 0;
  return r;
}

int32_t EmitPass(MwWeaveEngine* e, int32_t coding) {
  const bool layered = e->features.column_map || (e->features.mode_switch && e->mode_switch);
  int32_t r = 0;
  if (e->head->command_flag_4 && coding) {
    r = layered ? MwPassOutSizedLayered(e) : MwPassOutSized(e);
  } else if (e->features.four_inks) {
    return 0;
  } else {
    r = layered ? MwPassOutLayered(e) : MwPassOutPlain(e);
  }
  if (r == 0 && layered && e->features.mode_switch && e->mode_switch) e->mode_switch->last_output = e->pass_position;
  return r;
}

}  // namespace

void MwEngineNextTrigger(MwWeaveEngine* e) {
  const MwHeadTable* h = e->head;
  int64_t trigger = e->trigger;
  if (e->features.mode_switch && e->mode_switch) {
    const MwModeSwitch* B = e->mode_switch;
    if (B->check_period > 0 && B->passes_since % B->check_period == 0) {
      trigger = static_cast<int64_t>(h->band_height) + e->pass_position;
      if (B->mode == 1 || B->mode == 2) trigger -= h->table_400->values[2];
    }
    // A switch to slot 1 waits for a pass count that is a multiple of the
    // switch period, and slot 1 then starts at the run's first line. Until
    // then no line may arrive that would push that line out of the ring.
    // Slot 0 prints nothing from the run on, so its passes in between need
    // no later lines.
    const MwSwitchRecord& q = e->switches[e->switch_read];
    if (B->mode == 2 && q.kind == 1 && q.trigger != kLargest)
      trigger = std::min(trigger, static_cast<int64_t>(q.target) + h->band_height);
  } else {
    trigger = static_cast<int64_t>(MwLogicMinOffset(e->logic)) + h->band_height + e->pass_position;
  }
  const bool growing = e->identifier.paper_source == 3 && e->state == kMwStatePage;
  if (trigger > e->page_lines && !growing) trigger = e->page_lines;
  e->trigger = Sat(trigger);
}

namespace {

int32_t RunPasses(MwWeaveEngine* e, bool* advanced) {
  const MwHeadTable* h = e->head;
  *advanced = false;
  while (e->lines_received >= e->trigger && !e->no_more_passes) {
    int32_t r = Hooks(e, advanced);
    if (r != 0) return r;
    if (*advanced) return 0;
    const int32_t coding = Positioning(e) ? 0 : RplCompressionEnabled(e->command);
    if (MwLogicIsSkippedPass(e->logic, e->passes_done)) {
      r = RplCmdVerticalZero(e->command);
      if (r != 0) return r;
      ++e->passes_done;
      continue;
    }
    r = EmitPass(e, coding);
    if (r != 0) return r;
    int32_t end = 0;
    r = MwLogicNextPass(e->logic, &e->pass_position, &end);
    if (r != 0) return r;
    if (end) e->no_more_passes = 1;
    ++e->passes_done;
    if (e->features.mode_switch && e->mode_switch) {
      MwModeSwitch* B = e->mode_switch;
      ++B->passes_since;
      const int32_t period = h->table_400->period;
      if (e->switches[e->switch_read].trigger <= e->pass_position && period > 0 && B->passes_since % period == 0) {
        r = ExecuteSwitch(e);
        if (r != 0) return r;
      }
    }
    MwEngineNextTrigger(e);
    if (e->features.feed_correction) {
      r = MwEngineFeedCorrection(e, MwLogicGetFeedPosition(e->logic));
      if (r != 0) return r;
    }
    if (e->features.h_offsets && e->offset_entry) {
      MwOffsetEntry* D = e->offset_entry;
      const MwTable2000* t = h->table_2000;
      if (++D->passes >= t->values[D->entry]) {
        D->passes = 0;
        D->entry = static_cast<int16_t>((D->entry + 1) % t->n);
      }
    }
  }
  return 0;
}

}  // namespace

int32_t MwEngineRunPasses(MwWeaveEngine* e) {
  bool advanced = false;
  return RunPasses(e, &advanced);
}

// No further line comes to resume a round that a hook ended by moving the
// head (a white-space jump, skipped passes, a re-plan), so the page's last
// passes would be lost: run rounds until one ends without such a move. A
// move that does not go forward (a resource that jumps back) ends them, so
// this cannot run on for ever.
int32_t MwEngineFinishPasses(MwWeaveEngine* e) {
  bool advanced = true;
  int32_t r = 0;
  while (r == 0 && advanced) {
    const int32_t position = e->pass_position, done = e->passes_done;
    r = RunPasses(e, &advanced);
    if (e->pass_position < position || (e->pass_position == position && e->passes_done <= done)) break;
  }
  return r;
}

uint32_t MwEngineModeSwitchStart(MwLogicContext* logic, MwWeaveEngine* e) {
  MwModeSwitch* B = e->mode_switch;
  const MwHeadTable* h = e->head;
  const MwTable400* t = h->table_400;
  B->mode = 1;
  B->check_period = h->pass_cycle;
  B->run_length = t->values[1] - t->values[0];
  B->steady_feed = static_cast<int16_t>(MwLogicMaxSteadyFeed(logic));
  B->passes_since = 0;
  B->row_offset = 0;
  uint32_t mask = 0;
  int32_t switch_ink = 0;
  for (int32_t col = 0; col < e->inks; ++col) {
    bool listed = false;
    for (int32_t i = 0; i < t->m; ++i) {
      if (t->bytes[i] == e->output_codes[col]) {
        listed = !listed;
        switch_ink = col;
      }
    }
    if (!listed) mask |= 1u << col;
  }
  B->switch_ink = static_cast<int16_t>(switch_ink);
  int32_t offset = 0;
  if (e->features.column_map) {
    offset = MwLogicRowOffsetOf(logic, e->output_codes[switch_ink]);
  } else {
    offset = -MwLogicInkOffset(logic, switch_ink);
  }
  B->row_offset = t->values[2] + offset;
  return mask;
}

int32_t MwEngineFeedCorrectionStart(MwWeaveEngine* e, int32_t start_offset) {
  MwFeedCorrection* E = e->feed_correction;
  E->sent = 0;
  E->last_position = start_offset;
  return MwEngineFeedCorrection(e, MwLogicGetFeedPosition(e->logic));
}

int32_t MwEngineFeedCorrection(MwWeaveEngine* e, int32_t position) {
  MwFeedCorrection* E = e->feed_correction;
  const MwTable100* t = e->head->table_100;
  const int64_t d = static_cast<int64_t>(position) - E->last_position;
  const int64_t x = static_cast<int64_t>(t->first) * d;
  const int64_t v = e->head->vertical_resolution;
  int64_t b = E->sent == 0 ? (x + v - 1) / v : x / v;
  b += t->values[E->sent % t->n];
  E->last_position = position;
  ++E->sent;
  RplCmdAddPendingMove(e->command, Sat(b));
  return 0;
}
