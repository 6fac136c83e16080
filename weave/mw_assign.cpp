// Nozzle assignment: for one pass of the plan, the head position and, for
// every nozzle (numbered over all blocks), whether and how it prints: its
// state, its step within the range its method gave it, its group and its
// rule. The methods of the pattern act in list order by their type and the
// phase the pass falls into.
#include <cstdint>
#include <initializer_list>

#include "weave/mw_plan.h"

namespace mw_plan {

namespace {

// Working state for one pass, built anew by FillNozzleMap, which fills the first eight fields by
// position, so their order must match that initializer. Run sets p and phase and then lets Sweep
// call the operations. These communicate only through the map: one of them places the head and
// stores the group's masks, and the others read position, masks, touched range and nozzle states
// from there.
struct Assigner {
  MwLogicContext* ctx;
  MwPassPlan* plan;
  MwNozzleMap* map;
  int32_t p;       // the pass within its phase
  int32_t phase;
  int32_t top;     // the top offset
  int16_t pitch;
  int32_t nozzles; // max_nozzle
  // Work of the clearing walks of this map (passes visited plus nozzles
  // looked at). Real weaves need a few thousand; a resource whose methods
  // would need far more (tiny feeds under a huge head, many methods) fails
  // the pass instead of stalling the job for minutes.
  int64_t clearing_work = 0;
  static constexpr int64_t kMaxClearingWork = int64_t{1} << 20;

  int32_t Blocks() const { return ctx->logic->block_count; }
  // The block record of a method's group; groups beyond the blocks share
  // the spare record after the last block.
  MwBlockMask& Group(const MwPassMethod* m) const {
    // Blocks() itself is a valid index here: it is the spare record, so a method with an odd group
    // can store and read masks without disturbing a real block.
    const int32_t g = MethodGroup(m);
    return map->block_masks[g >= 0 && g < Blocks() ? g : Blocks()];
  }
  int64_t Position(const MwPassMethod* m, int64_t k) const { return PositionOf(m, m->method_start, k); }
  int64_t Limit(const MwPassMethod* m) const {
    // The nearer bound is where the last touched nozzle stands: at position 1000 with pitch 8 and
    // touched_end 90 it is 1000 + 8 * 89 = 1712. A pass beyond it cannot reach a touched nozzle,
    // so walks may stop there. The value depends on Widen having run for the current pass.
    const int64_t near = static_cast<int64_t>(map->position) + static_cast<int64_t>(pitch) * (map->touched_end - 1);
    return m->method_end < near ? m->method_end : near;
  }
  // Distance from the first to the last nozzle: 180 nozzles at pitch 8 span 1432. Two passes
  // further apart than this have no row in common.
  int64_t Span() const { return static_cast<int64_t>(pitch) * (nozzles - 1); }

  // The touched range only grows. Run starts it inverted, first at the nozzle count and end at 0,
  // so the first call sets both sides.
  void Widen(int32_t from, int32_t to) {
    if (from < map->touched_first) map->touched_first = static_cast<int16_t>(from);
    if (to > map->touched_end) map->touched_end = static_cast<int16_t>(to);
  }
  // A negative rule_step, or a method without a rule index, leaves the nozzle's rule as it was.
  // BottomPass and BottomRamp pass -1 for that reason and store the record's rule themselves.
  void Set(int32_t n, uint8_t state, int32_t step, const MwPassMethod* m, int32_t rule_step) {
    map->nozzle_state[n] = state;
    map->nozzle_step[n] = step;
    map->nozzle_group[n] = static_cast<int16_t>(MethodGroup(m));
    if (m->rule_index && rule_step >= 0) map->nozzle_rule[n] = m->rule_index[rule_step];
  }
  void Clear(int32_t n) {
    map->nozzle_state[n] = 0;
    map->nozzle_step[n] = 0;
    map->nozzle_group[n] = 0;
    map->nozzle_rule[n] = -1;
  }

  // Where a visited pass at position e with nozzles [first, end) lands on
  // the current pass: its first nozzle k0 and the clipped run [lo, hi).
  struct Landing {
    bool lands;
    int64_t k0;
    int32_t lo;
    int32_t hi;
  };
  // Example with pitch 8 and the current position 1000: a pass at 1040 with range [10, 60) gives
  // k0 = (1040 + 80 - 1000) / 8 = 15 and the run [15, 65). A pass at 1043 falls between the rows
  // and does not land. The division is exact because the remainder was tested first.
  Landing Land(int64_t e, int32_t first, int32_t end) const {
    Landing l = {false, 0, 0, 0};
    if (Mod(e - map->position, pitch) != 0) return l;
    l.lands = true;
    // k0 stays unclipped and may be negative, so that callers can number steps from the true start
    // of the range: with k0 = -5, nozzle 0 gets step 5.
    l.k0 = (e + static_cast<int64_t>(pitch) * first - map->position) / pitch;
    const int64_t hi = l.k0 + end - first;
    l.lo = static_cast<int32_t>(l.k0 < 0 ? 0 : l.k0 > nozzles ? nozzles : l.k0);
    l.hi = static_cast<int32_t>(hi > nozzles ? nozzles : hi < 0 ? 0 : hi);
    return l;
  }

  void AssignRange(const MwPassMethod* m, uint8_t state);
  void ClearLater(const MwPassMethod* m);
  void CopyMasks();
  void FillBlockCounts();
  void BlockCount(const MwPassMethod* m);
  void Ramp(const MwPassMethod* m, uint8_t state, int32_t reduce);
  void SteadyBasedRamp(const MwPassMethod* m, uint8_t state);
  void RampAcross(const MwPassMethod* m, uint8_t state);
  // kShare takes the method's range and masks as they are; kShareLimit and kHand also end the walk
  // earlier by the top offset; kShareEnd does so too and reads range and masks from the end pass
  // records. kHand alone assigns a caller's state together with step, group and rule.
  enum ShareKind { kShare, kShareLimit, kShareEnd, kHand };
  void Share(const MwPassMethod* m, ShareKind kind, uint8_t state);
  void Promote(const MwPassMethod* m, uint8_t state);
  void TakeRecord(const MwPassMethod* m, uint8_t mask, uint8_t mask2);
  void EndPass(const MwPassMethod* m);
  void BottomPass(const MwPassMethod* m);
  void BottomRamp(const MwPassMethod* m, uint8_t state);
  void VariantRamp(const MwPassMethod* m);
  void GroupMasks(const MwPassMethod* m, bool from_block0);

  void Sweep(int32_t sweep);
  bool Run(int32_t pass);
};

void Assigner::AssignRange(const MwPassMethod* m, uint8_t state) {
  const int32_t s = StepOf(m, p);
  const MwNozzleRange r = m->nozzle_range[s];
  // Only a full assignment places the head and stores the group's masks. A ramp assignment relies
  // on another method for both. This happens before the test for an empty range, so a pass that
  // prints nothing still has its position.
  if (state == kMwNozzleFull) {
    map->position = Clamp32(Position(m, p));
    MwBlockMask& g = Group(m);
    g.mask = MaskOf(m, p);
    g.mask2 = Mask2Of(m, p);
  }
  const int32_t end = r.end < nozzles ? r.end : nozzles;
  if (r.first >= end) return;
  // Steps count from the start of the range, while the rule belongs to the pass's step s: for the
  // range [20, 70), nozzle 20 gets step 0 and nozzle 69 step 49, all with the same rule.
  for (int32_t n = r.first; n < end; ++n) Set(n, state, n - r.first, m, s);
  Widen(r.first, end);
}

// Gives rows up to later passes: a full nozzle whose row a later pass of m with the same mask also
// covers becomes idle, so that the row is not printed twice. The group's mask, the position and
// the touched end must already belong to the current pass.
void Assigner::ClearLater(const MwPassMethod* m) {
  const int16_t mask = Group(m).mask;
  const int64_t limit = Limit(m);
  Walk w(m, m->method_start);
  w.SkipBefore(map->position);
  // The count is raised even when its test fails, so a walk cut short leaves it above the maximum,
  // which is how Run tells an aborted walk from a finished one. Later walks of the same map then
  // stop at once.
  for (; w.Before(limit) && clearing_work++ < kMaxClearingWork; w.Next()) {
    // Passes at or before the current position are left out; without this the current pass would
    // land on itself and clear its own nozzles.
    if (w.position <= map->position || MaskOf(m, w.k) != mask) continue;
    const MwNozzleRange r = m->nozzle_range[w.step];
    const Landing l = Land(w.position, r.first, r.end);
    if (!l.lands) continue;
    clearing_work += l.hi - l.lo;
    for (int32_t n = l.lo; n < l.hi; ++n)
      if (map->nozzle_state[n] == kMwNozzleFull) map->nozzle_state[n] = kMwNozzleIdle;
  }
}

void Assigner::CopyMasks() {
  // Overwrites the masks of the other blocks, including those GroupMasks stored earlier in the
  // sweep, so a method with masks of its own has to come later in the list. The spare record is
  // not touched.
  for (int32_t b = 1; b < Blocks(); ++b) {
    map->block_masks[b].mask = map->block_masks[0].mask;
    map->block_masks[b].mask2 = map->block_masks[0].mask2;
  }
}

void Assigner::FillBlockCounts() {
  for (int32_t b = 1; b < Blocks(); ++b)
    if (map->block_pass_count[b] == 0) map->block_pass_count[b] = map->block_pass_count[0];
}

void Assigner::BlockCount(const MwPassMethod* m) {
  const int32_t g = MethodGroup(m);
  // A count of 0 means not yet set, so the first method of a group decides and later ones are
  // ignored. Groups without a block have no count.
  if (g < 0 || g >= Blocks() || map->block_pass_count[g] != 0) return;
  const MwNozzleRange r = m->nozzle_range[StepOf(m, p)];
  map->block_pass_count[g] = static_cast<int16_t>(r.end - r.first);
}

// Turns full nozzles into ramp nozzles where another pass of m with the same mask covers the row.
// Ramp-out looks only at passes after the current position, ramp-in also at those before it. With
// several matching passes, a nozzle keeps the first one's step, since it is then no longer full,
// while the recorded pass number is that of the last one that changed something.
void Assigner::Ramp(const MwPassMethod* m, uint8_t state, int32_t reduce) {
  const int16_t mask = Group(m).mask;
  const int64_t limit = Limit(m);
  Walk w(m, m->method_start);
  // A pass one whole span behind still meets this one, its last nozzle on the row of nozzle 0, so
  // the walk must begin there.
  w.SkipBefore(map->position - Span());
  for (; w.Before(limit); w.Next()) {
    if (MaskOf(m, w.k) != mask || (state == kMwNozzleRampOut && w.position <= map->position)) continue;
    const MwNozzleRange r = m->nozzle_range[w.step];
    const Landing l = Land(w.position, r.first, r.end);
    if (!l.lands) continue;
    bool changed = false;
    for (int32_t n = l.lo; n < l.hi; ++n) {
      if (map->nozzle_state[n] != kMwNozzleFull) continue;
      Set(n, state, static_cast<int32_t>(n - l.k0), m, w.step);
      changed = true;
    }
    if (!changed) continue;
    // reduce shifts the pass number to another origin: with phase_length[1] = 3, pass 5 of a type
    // 11 method is recorded as 2.
    const int32_t pass = Clamp32(w.k - reduce);
    if (state == kMwNozzleRampIn) map->ramp_in_pass = pass;
    else map->ramp_out_pass = pass;
  }
}

// A ramp whose passes lie on the grid of the steady method: positions advance by the steady feeds,
// while ranges and masks come from m. Unlike Ramp it sets the landed nozzles whatever their state,
// and it first takes back what the companion ramp (type 3 for ramp-out, type 4 for ramp-in)
// assigned outside this range.
void Assigner::SteadyBasedRamp(const MwPassMethod* m, uint8_t state) {
  const int64_t S = Span();
  const int64_t P = map->position;
  if (P < m->method_start - S || P > m->method_end + S) return;
  const MwPassMethod* steady = nullptr;
  const MwPassMethod* companion = nullptr;
  for (int32_t i = 0; i < plan->pattern.method_count; ++i) {
    const MwPassMethod* x = &plan->methods[i];
    if (x->method_code == 1) steady = x;
    if (state == kMwNozzleRampOut && MethodType(x) == 3) {
      companion = x;
      break;
    }
    if (state == kMwNozzleRampIn && MethodType(x) == 4) companion = x;
  }
  if (!steady) return;
  // Passes on the steady grid from the method's start.
  const int64_t before = CountPasses(steady, steady->method_start, static_cast<int64_t>(m->method_start) - 1);
  int64_t count = before > 0 ? before : 0;
  int64_t position = PositionOf(steady, steady->method_start, count);
  int32_t steady_step = StepOf(steady, count);
  const int16_t mask = Group(m).mask;
  const int64_t limit = m->method_end < P + S ? m->method_end : P + S;
  // j numbers the passes of m and count those of the steady method. The visit limit ends the loop
  // when feeds of zero keep the position from reaching the limit.
  for (int64_t j = 0; position <= limit && j < kMaxVisits; ++j, ++count) {
    const int32_t s = StepOf(m, j);
    const bool acts = MaskOf(m, j + before) == mask && (state != kMwNozzleRampOut || position > P);
    const MwNozzleRange r = m->nozzle_range[s];
    const Landing l = acts ? Land(position, r.first, r.end) : Landing{false, 0, 0, 0};
    if (l.lands) {
      const int64_t k = l.k0;
      const int64_t D = l.k0 + r.end - r.first;
      // Together the two tests ask whether the landed range meets the touched one, whichever of k
      // and D is larger. With [40, 90) touched, a landing of [30, 45) passes, while [95, 99) fails
      // the second test.
      const bool above = k > map->touched_first || D > map->touched_first;
      const bool below = k < map->touched_end || D < map->touched_end;
      if (above && below) {
        if (companion) {
          const MwNozzleRange c = companion->nozzle_range[StepOf(companion, count)];
          // The companion is landed from the same position, so it lands whenever m does, and k2
          // and D2 are usable without a test of their own.
          const Landing lc = Land(position, c.first, c.end);
          const int64_t k2 = lc.k0;
          const int64_t D2 = lc.k0 + c.end - c.first;
          // The companion's nozzles ahead of k lose a ramp-in state and those from D on a ramp-out
          // state; other states there stay.
          for (int64_t n = k2 < 0 ? 0 : k2; n < k && n < nozzles; ++n)
            if (map->nozzle_state[n] == kMwNozzleRampIn) Clear(static_cast<int32_t>(n));
          for (int64_t n = D < 0 ? 0 : D; n < D2 && n < nozzles; ++n)
            if (map->nozzle_state[n] == kMwNozzleRampOut) Clear(static_cast<int32_t>(n));
        }
        for (int32_t n = l.lo; n < l.hi; ++n) Set(n, state, static_cast<int32_t>(n - k), m, s);
        const int32_t pass = Clamp32(count);
        if (state == kMwNozzleRampIn) map->ramp_in_pass = pass;
        else map->ramp_out_pass = pass;
      }
    }
    position += steady->feed[steady_step];
    steady_step = steady_step + 1 == steady->step_count ? 0 : steady_step + 1;
  }
}

// The ramp of the current pass itself within phase 2, where m's range is weighed against that of a
// companion. With m at [10, 30) and the companion at [6, 34), nozzles 6 to 9 become full, 10 to 29
// get the ramp state and 30 to 33 become full. Without a companion both ranges are equal and just
// m's range is set.
void Assigner::RampAcross(const MwPassMethod* m, uint8_t state) {
  const int64_t P = map->position;
  const MwPassMethod* steady = plan->steady;
  if (P < m->method_start || P > m->method_end || !steady) return;
  const int64_t before = CountPasses(steady, steady->method_start, static_cast<int64_t>(m->method_start) - 1);
  const int64_t n = before > 0 ? before : 0;
  // The method's own pass number is the phase's pass less the steady passes before its start: with
  // 4 of them, pass 6 uses the step of pass 2.
  const int32_t s = StepOf(m, p - n);
  const MwNozzleRange r = m->nozzle_range[s];
  const MwPassMethod* companion = nullptr;
  for (int32_t i = 0; i < plan->pattern.method_count; ++i) {
    const MwPassMethod* x = &plan->methods[i];
    if (state == kMwNozzleRampIn && MethodType(x) == 3) {
      companion = x;
      break;
    }
    if (state == kMwNozzleRampOut && MethodType(x) == 4) companion = x;
  }
  const MwNozzleRange c = companion ? companion->nozzle_range[StepOf(companion, p)] : r;
  auto clip = [&](int32_t v) { return v < 0 ? 0 : v > nozzles ? nozzles : v; };
  const int32_t f = clip(r.first), h = clip(r.end), f2 = clip(c.first), h2 = clip(c.end);
  for (int32_t i = f; i < f2; ++i) Set(i, state, i - r.first, m, s);
  for (int32_t i = f2; i < f; ++i) {
    map->nozzle_state[i] = kMwNozzleFull;
    map->nozzle_step[i] = 0;
    map->nozzle_rule[i] = -1;
  }
  for (int32_t i = f > f2 ? f : f2; i < h; ++i) Set(i, state, i - r.first, m, s);
  // Only the state changes here; step, group and rule stay as an earlier method left them, unlike
  // at the front side.
  for (int32_t i = h; i < h2; ++i) map->nozzle_state[i] = kMwNozzleFull;
  const int32_t lo = f < f2 ? f : f2;
  const int32_t hi = h > h2 ? h : h2;
  if (lo < hi) Widen(lo, hi);
}

// Compares the current pass with the other passes of m that share its mask and lie within one span
// on either side, and marks printing nozzles whose rows they also cover. Position and group masks
// must be set first, hence the later sweep in phase 3.
void Assigner::Share(const MwPassMethod* m, ShareKind kind, uint8_t state) {
  if (kind == kShare && plan->phase_length[3] == 0) return;
  const int64_t S = Span();
  const int64_t P = map->position;
  const MwBlockMask& g = Group(m);
  int64_t limit = m->method_end;
  if (kind != kShare) limit -= top;
  if (P + S < limit) limit = P + S;
  Walk w(m, m->method_start);
  w.SkipBefore(P - S);
  // Brings the walk up to the first pass within one span if the skip stopped short of it; the
  // visit count bounds the loop.
  for (int32_t n = 0; w.position < P - S && n < kMaxVisits; ++n) w.Next();
  uint8_t written = kMwNozzleShared;
  for (int64_t visited = 0; w.Before(limit); w.Next(), ++visited) {
    if (kind != kShare && visited >= plan->phase_length[3]) break;
    MwNozzleRange r = m->nozzle_range[w.step];
    int16_t mask = MaskOf(m, w.k);
    int16_t mask2 = Mask2Of(m, w.k);
    if (kind == kShareEnd) {
      if (!plan->end_passes || w.k >= plan->phase_length[5]) break;
      const MwEndPass& e = plan->end_passes[w.k];
      r = MwNozzleRange{e.first, e.end};
      mask = e.mask;
      mask2 = e.mask2;
    }
    // Once a pass with the group's second mask has been met, the rest of the walk makes nozzles
    // idle instead of shared. The test stands before the one for the current position, so the pass
    // at that position can bring about the change as well.
    if (kind == kShare && mask2 == g.mask2) written = kMwNozzleIdle;
    if (w.position == P || mask != g.mask) continue;
    if (kind != kShare && mask2 == g.mask2) continue;
    const Landing l = Land(w.position, r.first, r.end);
    if (!l.lands) continue;
    for (int32_t n = l.lo; n < l.hi; ++n) {
      const uint8_t st = map->nozzle_state[n];
      if (kind == kHand) {
        if (st != kMwNozzleIdle) Set(n, state, static_cast<int32_t>(n - l.k0), m, w.step);
      } else if (st >= kMwNozzleFull && st <= kMwNozzleRampOut) {
        map->nozzle_state[n] = written;
      }
    }
  }
}

void Assigner::Promote(const MwPassMethod* m, uint8_t state) {
  const int32_t s = StepOf(m, p);
  const MwNozzleRange r = m->nozzle_range[s];
  // Settles the nozzles still marked shared after the second sweep. Sweep passes the opposite
  // state to the one the same method type hands out in that sweep: type 7 gives handed 6 here,
  // type 8 handed 7.
  for (int32_t n = r.first; n < r.end && n < nozzles; ++n)
    if (map->nozzle_state[n] == kMwNozzleShared) Set(n, state, n - r.first, m, s);
}

// A pass of the page end: the group takes the record's masks, the map the
// method's position for the pass.
void Assigner::TakeRecord(const MwPassMethod* m, uint8_t mask, uint8_t mask2) {
  MwBlockMask& g = Group(m);
  g.mask = mask;
  g.mask2 = mask2;
  map->position = Clamp32(Position(m, p));
}

void Assigner::EndPass(const MwPassMethod* m) {
  // Past the end of the records nothing is stored, not even the position.
  if (!plan->end_passes || p >= plan->phase_length[5]) return;
  const MwEndPass& e = plan->end_passes[p];
  TakeRecord(m, e.mask, e.mask2);
  const int32_t s = StepOf(m, p);
  const int32_t end = e.end < nozzles ? e.end : nozzles;
  for (int32_t n = e.first; n < end; ++n) Set(n, kMwNozzleFull, n - e.first, m, s);
  if (e.first < end) Widen(e.first, end);
}

// The record splits the pass in two: [first, stop) prints fully with the method's rule, [stop,
// end) ramps out with the record's rule. With 10, 40 and 60 that is 30 full nozzles and 20 ramp
// nozzles with steps 0 to 19.
void Assigner::BottomPass(const MwPassMethod* m) {
  if (!plan->pass_table || p >= plan->phase_length[4]) return;
  const MwPassRecord& rec = plan->pass_table[p];
  TakeRecord(m, rec.mask, rec.mask2);
  const int32_t stop = rec.stop < nozzles ? rec.stop : nozzles;
  const int32_t end = rec.end < nozzles ? rec.end : nozzles;
  const int32_t s = StepOf(m, p);
  for (int32_t n = rec.first; n < stop; ++n) Set(n, kMwNozzleFull, n - rec.first, m, s);
  bool ramp = false;
  for (int32_t n = rec.stop > 0 ? rec.stop : 0; n < end; ++n) {
    Set(n, kMwNozzleRampOut, n - rec.stop, m, -1);
    map->nozzle_rule[n] = rec.rule;
    ramp = true;
  }
  if (rec.first < end) Widen(rec.first, end);
  // Counted from the start of phase 2: with a period of 4, a phase 2 of 20 passes and p = 3 this
  // gives 27. BottomRamp and Run use the same origin for the ramp-in pass.
  if (ramp) map->ramp_out_pass = Clamp32(static_cast<int64_t>(plan->steady_period) + plan->phase_length[2] + p);
}

void Assigner::BottomRamp(const MwPassMethod* m, uint8_t state) {
  if (!plan->pass_table) return;
  const int16_t mask = Group(m).mask;
  const int64_t limit = Limit(m);
  Walk w(m, m->method_start);
  // w.k is the index into the pass table, so the walk must end with the table even if the position
  // limit is further on.
  for (; w.Before(limit) && w.k < plan->phase_length[4]; w.Next()) {
    const MwPassRecord& rec = plan->pass_table[w.k];
    if (rec.mask != mask) continue;
    const Landing l = Land(w.position, rec.last, rec.end);
    if (!l.lands) continue;
    bool changed = false;
    for (int32_t n = l.lo; n < l.hi; ++n) {
      // Only full nozzles change, so the ramp-out part that BottomPass has just assigned keeps its
      // state.
      if (map->nozzle_state[n] != kMwNozzleFull) continue;
      Set(n, state, static_cast<int32_t>(n - l.k0), m, -1);
      map->nozzle_rule[n] = rec.rule;
      changed = true;
    }
    if (changed) map->ramp_in_pass = Clamp32(w.k + plan->phase_length[2]);
  }
}

// Works in two parts. The walk gives matched full nozzles this method's group and rule but leaves
// them full, and notes how far they reach. The second part then splits everything from the end
// record's first nozzle to that reach into ramp-in and ramp-out. Run resets reach to that first
// nozzle, so without a match the second part has nothing to do.
void Assigner::VariantRamp(const MwPassMethod* m) {
  MwVariant* v = plan->variant;
  const int16_t mask = Group(m).mask;
  const int64_t limit = Limit(m);
  Walk w(m, m->method_start);
  w.SkipBefore(map->position - Span());
  for (; w.Before(limit); w.Next()) {
    if (MaskOf(m, w.k) != mask) continue;
    const MwNozzleRange r = m->nozzle_range[w.step];
    const Landing l = Land(w.position, r.first, r.end);
    if (!l.lands) continue;
    bool changed = false;
    for (int32_t n = l.lo; n < l.hi; ++n) {
      if (map->nozzle_state[n] != kMwNozzleFull) continue;
      map->nozzle_group[n] = static_cast<int16_t>(MethodGroup(m));
      if (m->rule_index) map->nozzle_rule[n] = m->rule_index[w.step];
      changed = true;
    }
    if (!changed) continue;
    // Both start out equal; Run later adds one period to the ramp-in pass.
    map->ramp_in_pass = map->ramp_out_pass = Clamp32(w.k);
    if (l.hi > v->reach) v->reach = l.hi;
    v->reach_step = w.step;
  }
  if (!plan->end_passes || p >= plan->phase_length[5]) return;
  const int32_t first = plan->end_passes[p].first;
  if (first >= v->reach) return;
  const MwNozzleRange r = m->nozzle_range[Mod(v->reach_step, m->step_count)];
  // At least 1, since it is the divisor of the step below.
  const int32_t width = r.end - r.first > 0 ? r.end - r.first : 1;
  const int32_t reach = v->reach < nozzles ? v->reach : nozzles;
  for (int32_t n = first > 0 ? first : 0; n < reach; ++n) {
    const int32_t i = n - first;
    // With first 20, width 30 and reach 70, nozzles 20 to 49 ramp in with steps 0 to 29, and 50 to
    // 69 ramp out with steps 0 to 19.
    map->nozzle_state[n] = i < width ? kMwNozzleRampIn : kMwNozzleRampOut;
    map->nozzle_step[n] = i % width;
  }
}

void Assigner::GroupMasks(const MwPassMethod* m, bool from_block0) {
  if (Blocks() < 2) return;
  const int32_t g = MethodGroup(m);
  MwBlockMask& rec = Group(m);
  const int32_t s = StepOf(m, p);
  const MwNozzleRange r = m->nozzle_range[s];
  // Block 0's masks are those of the current pass only after CopyMasks or the assigning method has
  // run, so the methods of types 17 and 19 belong behind it in the list.
  rec.mask = from_block0 ? map->block_masks[0].mask : MaskOf(m, p);
  rec.mask2 = from_block0 ? map->block_masks[0].mask2 : Mask2Of(m, p);
  rec.first = r.first;
  rec.end = r.end;
  // Entry g - 1 of the overlap tables belongs to block g, so block 0 has none.
  if (g < 1 || g >= Blocks() || ctx->logic->block_overlap[g - 1] <= 0 || !m->rule_index) return;
  // Only the nozzles of the range that lie in the joint have a place in its
  // buffer.
  const MwNozzleRange joint = map->overlap_ranges[g - 1];
  // The buffer is indexed from the joint's first nozzle: in a joint [176, 184), nozzle 178 fills
  // slot 2. Idle nozzles leave their slot unchanged.
  int16_t* buffer = map->overlap_buffers[g - 1];
  for (int32_t n = r.first > joint.first ? r.first : joint.first; n < r.end && n < joint.end && n < nozzles; ++n)
    if (map->nozzle_state[n] != kMwNozzleIdle) buffer[n - joint.first] = m->rule_index[s];
}

// One sweep over the methods in list order: the operations of the phase.
void Assigner::Sweep(int32_t sweep) {
  const bool variant = plan->variant != nullptr;
  for (int32_t i = 0; i < plan->pattern.method_count; ++i) {
    const MwPassMethod* m = &plan->methods[i];
    const int32_t type = MethodType(m);
    // Within a phase the list order matters: the method that assigns full nozzles sets position,
    // masks and touched range, and the ramps and clearing walks after it work from these. Types
    // without a case in the phase do nothing.
    switch (phase) {
      case 0:
        if (type == 0) {
          AssignRange(m, kMwNozzleFull);
          ClearLater(m);
          CopyMasks();
        } else if (type == 1 || type == 9) {
          ClearLater(m);
        } else if (type == 3) {
          Ramp(m, kMwNozzleRampOut, 0);
          BlockCount(m);
        } else if (type == 11) {
          Ramp(m, kMwNozzleRampOut, plan->phase_length[1]);
          BlockCount(m);
        } else if (type == 13) {
          SteadyBasedRamp(m, kMwNozzleRampOut);
        } else if (type == 15) {
          GroupMasks(m, false);
        }
        break;
      case 1:
        if (type == 1) {
          ClearLater(m);
        } else if (type == 3) {
          Ramp(m, kMwNozzleRampOut, 0);
          BlockCount(m);
        } else if (type == 9) {
          AssignRange(m, kMwNozzleFull);
          ClearLater(m);
          CopyMasks();
        } else if (type == 11) {
          AssignRange(m, kMwNozzleRampIn);
        } else if (type == 13) {
          SteadyBasedRamp(m, kMwNozzleRampOut);
        } else if (type == 18) {
          GroupMasks(m, false);
        }
        break;
      case 2:
        if (type == 1) AssignRange(m, kMwNozzleFull);
        else if (type == 2) Share(m, kShareEnd, kMwNozzleShared);
        else if (type == 3) AssignRange(m, kMwNozzleRampIn);
        else if (type == 4) {
          AssignRange(m, kMwNozzleRampOut);
          BlockCount(m);
        } else if (type == 6) Share(m, kShareLimit, kMwNozzleShared);
        else if (type == 7) Share(m, kHand, kMwNozzleHanded7);
        else if (type == 8) Share(m, kHand, kMwNozzleHanded6);
        else if (type == 13) RampAcross(m, kMwNozzleRampIn);
        else if (type == 14) RampAcross(m, kMwNozzleRampOut);
        else if (type == 16) GroupMasks(m, false);
        break;
      case 3:
        // Three sweeps make the result independent of where types 6, 7 and 8 stand in the list:
        // first the pass is placed, then sharing is marked against the finished placement, and
        // last the remaining shared nozzles are handed out.
        if (sweep == 0) {
          if (type == 6) {
            AssignRange(m, kMwNozzleFull);
            CopyMasks();
          } else if (type == 16) {
            GroupMasks(m, false);
          }
        } else if (sweep == 1) {
          if (type == 1 || type == 4) Share(m, kShare, kMwNozzleShared);
          else if (type == 2) Share(m, kShareEnd, kMwNozzleShared);
          else if (type == 6) Share(m, kShareLimit, kMwNozzleShared);
          else if (type == 7) Share(m, kHand, kMwNozzleHanded7);
          else if (type == 8) Share(m, kHand, kMwNozzleHanded6);
        } else {
          if (type == 7) Promote(m, kMwNozzleHanded6);
          else if (type == 8) Promote(m, kMwNozzleHanded7);
        }
        break;
      case 4:
        if (type == 4) Ramp(m, kMwNozzleRampIn, 0);
        else if (type == 10) {
          BottomPass(m);
          BottomRamp(m, kMwNozzleRampIn);
          CopyMasks();
        } else if (type == 14) SteadyBasedRamp(m, kMwNozzleRampIn);
        else if (type == 19) GroupMasks(m, true);
        break;
      default:
        if (variant) {
          if (type == 2) {
            EndPass(m);
            CopyMasks();
          } else if (type == 4) {
            VariantRamp(m);
            BlockCount(m);
          } else if (type == 17) {
            GroupMasks(m, true);
          }
        } else if (sweep == 0) {
          if (type == 2) {
            EndPass(m);
            CopyMasks();
          } else if (type == 4) Ramp(m, kMwNozzleRampIn, 0);
          else if (type == 10) BottomRamp(m, kMwNozzleRampIn);
          else if (type == 14) SteadyBasedRamp(m, kMwNozzleRampIn);
          else if (type == 17) GroupMasks(m, true);
        } else {
          // Sharing waits for a second sweep because the ramps look for full nozzles, and a nozzle
          // already marked shared would be passed over.
          if (type == 1) Share(m, kShare, kMwNozzleShared);
          else if (type == 6) Share(m, kShareLimit, kMwNozzleShared);
          else if (type == 7) Share(m, kHand, kMwNozzleHanded7);
          else if (type == 8) Share(m, kHand, kMwNozzleHanded6);
        }
        break;
    }
  }
}

// The parity of the steady ramp for a pass number.
int16_t Parity(int32_t pass, int16_t period) {
  // A step of one period flips the result, for even periods too: with period 4, passes 0 to 7 give
  // 0 1 0 1 1 0 1 0. Run relies on this when it takes the opposite parity for a pass one period
  // away.
  const int32_t q = pass / period;
  const int32_t r = pass % period;
  return static_cast<int16_t>(Mod(Mod(q, 2) + r, 2));
}

bool Assigner::Run(int32_t pass) {
  for (int32_t n = 0; n < nozzles; ++n) Clear(n);
  for (int32_t b = 0; b < Blocks(); ++b) map->block_pass_count[b] = 0;
  map->touched_first = static_cast<int16_t>(nozzles);
  map->touched_end = 0;
  map->nozzle_shift = 0;
  // The pass is reduced by the length of each phase it has left behind: with lengths 3, 2 and 20,
  // pass 10 becomes pass 5 of phase 2. A negative pass, or one beyond the last phase, fails.
  p = pass;
  phase = 0;
  while (phase < kMwPhases && p >= plan->phase_length[phase]) p -= plan->phase_length[phase++];
  if (p < 0 || phase >= kMwPhases) return false;
  // Has to precede the sweep, since VariantRamp only ever raises the reach.
  if (plan->variant && phase == 5) plan->variant->reach = plan->end_passes ? plan->end_passes[p].first : 0;
  const int32_t sweeps = phase == 3 ? 3 : phase == 5 && !plan->variant ? 2 : 1;
  for (int32_t s = 0; s < sweeps; ++s) Sweep(s);
  if (clearing_work > kMaxClearingWork) return false;
  if (plan->variant && phase == 5 && plan->variant->pass_flags && plan->variant->pass_flags[p] == 1 &&
      plan->end_passes) {
    // A pass flagged 1 is idled after the sweep, so its position, masks and touched range are
    // still recorded although the nozzles of its record do not print.
    const MwEndPass& e = plan->end_passes[p];
    for (int32_t n = e.first > 0 ? e.first : 0; n < e.end && n < nozzles; ++n) map->nozzle_state[n] = kMwNozzleIdle;
  }
  if (phase <= 2 || (phase == 5 && plan->variant)) FillBlockCounts();
  const int16_t period = plan->steady_period > 0 ? plan->steady_period : 1;
  if (phase <= 1) {
    if (map->ramp_out_pass != -1) map->parity = Parity(map->ramp_out_pass, period) == 0 ? 1 : 0;
    if (phase == 1) map->ramp_in_pass = p - plan->phase_length[1];
  } else if (phase == 2) {
    map->parity = Parity(p, period);
    map->ramp_in_pass = p;
    map->ramp_out_pass = Clamp32(static_cast<int64_t>(p) + period);
  } else if (phase >= 4 && map->ramp_in_pass != -1) {
    // The parity is taken before the period is added: with period 4 and ramp-in pass 9, Parity
    // gives 1, so 0 is stored, which is also the parity of the new pass 13. Swapping the two lines
    // would invert it.
    map->parity = Parity(map->ramp_in_pass, period) == 0 ? 1 : 0;
    map->ramp_in_pass = Clamp32(static_cast<int64_t>(map->ramp_in_pass) + period);
  }
  return true;
}

// The smallest range that holds the printing nozzles and any printing run
// that touches it.
void Tighten(MwNozzleMap* map, int32_t nozzles) {
  // With [10, 50) touched and nozzles 5 to 44 printing, the start moves down to 5 and the end back
  // to 45. Growing is needed because Promote and VariantRamp set states without widening the
  // range.
  int32_t first = map->touched_first;
  int32_t end = map->touched_end;
  if (first >= end) return;
  const uint8_t* state = map->nozzle_state;
  const int32_t old_first = first;
  if (state[first] != 0) {
    while (first > 0 && state[first - 1] != 0) --first;
  } else {
    while (first < end && state[first] == 0) ++first;
  }
  if (state[end - 1] != 0) {
    while (end < nozzles && state[end] != 0) ++end;
  } else {
    // The search runs back to the old start, as first may have moved. If nothing in the range
    // prints, the result is an empty range at the old start.
    int32_t last = end - 1;
    while (last >= old_first && state[last] == 0) --last;
    end = last + 1;
  }
  if (first >= end) first = end = old_first;
  map->touched_first = static_cast<int16_t>(first);
  map->touched_end = static_cast<int16_t>(end);
}

}  // namespace

// Fills the map for pass p of the whole plan. In a cyclic pattern a pass outside phase 2 is
// computed as the equivalent phase 2 pass, and afterwards its ramp passes, position and nozzle
// shift are corrected to the real one. False means that the map must not be used.
bool FillNozzleMap(MwLogicContext* ctx, int32_t p) {
  MwPassPlan* plan = &ctx->plan;
  MwNozzleMap* map = &ctx->map;
  if (!map->nozzle_state) return false;
  const int32_t* ph = plan->phase_length;
  const int64_t c0 = static_cast<int64_t>(ph[0]) + ph[1];
  const int64_t b0 = c0 + ph[2];
  const int32_t P = ctx->logic->pass_cycle;
  const bool cyclic = (plan->pattern.pattern_flags & 0x100) != 0 && P >= 1;
  int64_t q = p;
  // Both folds move p by whole cycles. With c0 = 5 and a cycle of 4, pass 3 becomes 7 and pass 1
  // becomes 9; if phase 2 ends at 25, pass 30 becomes 6.
  if (cyclic && p < c0) q = c0 + P - Mod(c0 - p, P);
  else if (cyclic && p >= b0) q = c0 + Mod(p - c0, P);
  const bool folded = q != p;
  Assigner a{ctx, plan, map, 0, 0, ctx->ink_offset[ctx->max_offset_ink], plan->nozzle_pitch, plan->max_nozzle};
  if (!a.Run(Clamp32(q))) return false;
  if (!folded) {
    Tighten(map, plan->max_nozzle);
    return true;
  }
  const int32_t moved = Clamp32(p - q);
  // A value of -1 means no ramp pass and must not be shifted.
  if (map->ramp_in_pass != -1) map->ramp_in_pass = Clamp32(static_cast<int64_t>(map->ramp_in_pass) + moved);
  if (map->ramp_out_pass != -1) map->ramp_out_pass = Clamp32(static_cast<int64_t>(map->ramp_out_pass) + moved);
  const MwPassMethod* steady = plan->steady;
  if (!steady) return false;
  // Where the steady method would put pass p; the index is negative for passes ahead of phase 2.
  const int64_t folded_position = PositionOf(steady, steady->method_start, p - c0);
  const MwPassMethod* governing = nullptr;
  int64_t index = 0;
  if (p < ph[0]) {
    governing = plan->top;
    index = p;
  } else if (p < c0) {
    governing = plan->top_transition;
    index = p - ph[0];
  } else if (p < b0 + ph[4]) {
    governing = plan->bottom;
    index = p - b0;
  } else {
    governing = plan->end;
    index = p - b0 - ph[4];
  }
  if (!governing) return false;
  const int64_t o = PositionOf(governing, governing->method_start, index);
  // The two positions must differ by whole nozzles, or no shift could bring the folded pass onto
  // the real rows.
  if (Mod(folded_position - o, plan->nozzle_pitch) != 0) return false;
  map->position = Clamp32(o);
  // The nozzle arrays keep the numbering of the steady pass and the shift carries the difference:
  // at pitch 8, a folded position of 1040 against a real one of 1000 gives 5.
  map->nozzle_shift = static_cast<int16_t>((folded_position - o) / plan->nozzle_pitch);
  return true;
}

}  // namespace mw_plan
