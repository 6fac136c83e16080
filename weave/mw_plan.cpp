// Pass planning: which method governs which passes of the page, how many
// passes each of the six phases has (top, top transition, steady, bottom
// transition, bottom, end), where every method starts and ends on this page
// and at which step of its cycles it begins, and the per-pass nozzle ranges
// of the page end.
#include <cstdint>
#include <initializer_list>

#include "weave/mw_plan.h"
#include "weave/mw_status.h"

namespace mw_plan {

namespace {

using namespace mw_status;

// Bounds the walks over cycle lists whose elements the resource gives.
constexpr int32_t kMaxListSteps = 1 << 20;

// Adds in 64 bits, so a long list of int16 elements cannot overflow. A count of zero gives 0,
// which the callers test for before they use the sum as a modulus.
int64_t Sum(const int16_t* list, int32_t count) {
  int64_t sum = 0;
  for (int32_t i = 0; i < count; ++i) sum += list[i];
  return sum;
}

// Subtracts the list's elements in turn from v (wrapping) while v is at
// least the element; returns the index reached and the consumed total.
// A parallel list's elements at the consumed positions are summed too.
struct ListWalk {
  int32_t index;
  int64_t consumed;
  int64_t values;
};
// With the list {3, 5}, v = 10 and from = 0, the walk takes 3 and 5, stops at index 0 because 2 is
// less than 3, and reports 8 consumed. An empty list is never read and gives zeros. The guard ends
// walks over elements that are zero or negative, where v would not shrink.
ListWalk WalkList(const int16_t* list, int32_t count, int64_t v, int32_t from, const int16_t* parallel = nullptr) {
  ListWalk w = {count > 0 ? Mod(from, count) : 0, 0, 0};
  for (int32_t guard = 0; count > 0 && guard < kMaxListSteps && v >= list[w.index]; ++guard) {
    v -= list[w.index];
    w.consumed += list[w.index];
    if (parallel) w.values += parallel[w.index];
    w.index = w.index + 1 == count ? 0 : w.index + 1;
  }
  return w;
}

// Wraps the index and answers 0 for a null or empty list, which lets StartPhase treat a missing
// cycle C as all zeros.
int16_t At(const int16_t* list, int32_t count, int32_t i) { return list && count > 0 ? list[Mod(i, count)] : 0; }

// Works on one plan in place. StartPhase or StartPhaseAdjusted finds where the page length falls
// in the resource's cycles, Place turns the method bounds into page lines, and PhaseLengths counts
// the passes. The page end methods then use those counts. L is the page length, so L - 1 is the
// last line, and pitch is the line distance between neighbouring nozzles.
struct Planner {
  MwLogicContext* ctx;
  MwPassPlan* plan;
  const MW_SERVICES* s;
  const MwLogicTable* logic;
  MwPassPattern* pat;
  int32_t L;
  int16_t pitch;

  int32_t Methods() const { return pat->method_count; }
  MwPassMethod* Method(int32_t i) const { return &plan->methods[i]; }
  bool Flag(uint16_t bit) const { return (pat->pattern_flags & bit) != 0; }

  int32_t StartPhase(int32_t d, bool allocate);
  int32_t StartPhaseAdjusted(int32_t d, bool allocate);
  void Place(int64_t m, int64_t a, int64_t w2, int64_t y, int64_t total, int64_t v, bool alt);
  int32_t PhaseLengths(int32_t d, bool allocate, int32_t cycle_index, int32_t end_index);
  void VariantSplit(int32_t n);
  int32_t CyclicSteady(int32_t f, int32_t g);
  void RecountWithoutEnd(int32_t d, int32_t g);
  int32_t EndTables(int32_t d);
  void TrimEnd(int32_t f, int32_t g);
  int32_t VariantFlags();

  void Type5Steps(int32_t b);
  int32_t FindStep(int32_t b, int64_t x, int64_t y, int32_t mask, int64_t offset, int32_t* passes);
  int32_t Claim(int32_t b, int64_t position, int32_t from, int32_t to, int64_t y, int32_t mask, int64_t offset,
                int32_t* k, int32_t* passes);
  void InterleaveMasks(uint8_t* masks, uint8_t* masks2, int32_t stride, int32_t T);
  void InterleaveEndMasks();
  void BottomTable(int32_t b);
  void EndPasses(int32_t b, int32_t d);
  void ClaimEndPasses(int32_t d);
  void EndPassesVariant(int32_t b, int32_t d);
  void AlignEnd(int32_t d);
  void ExtendEndPass(int64_t a, int32_t mask, int32_t mask2, int32_t d);
};

// ---------------------------------------------------------------------------
// Start phase

int32_t Planner::StartPhase(int32_t d, bool allocate) {
  // The cycle lists A, B and C map a remainder of the page length to a starting step. B serves a
  // bottom method, C a bottom transition and A the end. S_A is a modulus below, so an empty cycle
  // A is refused first.
  const int64_t S_A = Sum(pat->cycle_a_length, pat->cycle_a_count);
  if (pat->cycle_a_count < 1 || S_A < 1) return kLogicEmptyCycle;
  MwPassMethod* steady = plan->steady;
  MwPassMethod* bottom = plan->bottom;
  MwPassMethod* transition = plan->bottom_transition;
  // The last steady feed is added to the distance unless pattern flag 0x4 is set.
  const int64_t f0 = Flag(0x4) || !steady ? 0 : steady->feed[steady->step_count - 1];
  // The starts are read here because Place later overwrites method_start with page lines.
  const int64_t steady_start = steady ? steady->method_start : 0;
  const int64_t end_start = plan->end ? plan->end->method_start : 0;
  const int64_t shift = pat->position_shift;
  int64_t m = 0, y = 0, total = 0, v = 0, a2 = 0, w = 0;
  int32_t e = 0, cycle_index = 0;
  const bool alt_bottom = bottom && Flag(0x20) && Flag(0x2);
  if (bottom) {
    const int64_t S_B = Sum(pat->cycle_b_length, pat->cycle_b_count);
    if (pat->cycle_b_count < 1 || S_B < 1) return kLogicEmptyCycle;
    // Bounds are still relative here: with L = 1000, shift 0, steady start 0, bottom start -200
    // and f0 = 20, y is 820. For S_B = 300 it reduces to 220. A negative distance means the page
    // is too short for this pattern and is reported, not wrapped.
    y = shift - steady_start + bottom->method_start + f0 + L;
    if (y < 0) return kLogicNegativeOffset;
    y = Mod(y, S_B);
    const ListWalk b = WalkList(pat->cycle_b_length, pat->cycle_b_count, y, 0);
    total = b.consumed;
    // A set flag adds the unconsumed rest to the listed value. With y = 220 and the B elements
    // {100, 200}, 100 is consumed at index 1 and the rest is 120.
    v = pat->cycle_b_value[b.index] + (pat->cycle_b_flag[b.index] != 0 ? y - total : 0);
    const int32_t k = Mod(pat->cycle_b_index[b.index], bottom->step_count);
    if (!Flag(0x20)) {
      m = Mod(end_start - bottom->method_start - total + y, S_A);
      // The cycle-A elements that the bottom feeds before step k hold.
      int32_t j = bottom->step_count - 1;
      // Starts at the last bottom step and goes round to k, not including it. Each feed is filled
      // with whole cycle A elements, and e ends as the element from which the later walk over A
      // must go on.
      for (int32_t n = 0; n < bottom->step_count && j != k; ++n) {
        int64_t room = bottom->feed[j];
        for (int32_t guard = 0; guard < kMaxListSteps && pat->cycle_a_length[e] <= room; ++guard) {
          room -= pat->cycle_a_length[e];
          e = e + 1 == pat->cycle_a_count ? 0 : e + 1;
        }
        j = j + 1 == bottom->step_count ? 0 : j + 1;
      }
    } else if (!Flag(0x2)) {
      m = y;
    } else {
      int64_t position = static_cast<int64_t>(bottom->method_start) + bottom->feed[0];
      int32_t step = k;
      int64_t steps = 0;
      // Whole cycles first: from any step, one cycle feeds cycle_feed.
      const int64_t cycles = (bottom->method_end - position) / bottom->cycle_feed - 1;
      if (cycles > 0) {
        steps = cycles * bottom->step_count;
        w = cycles * bottom->cycle_feed;
        position += w;
      }
      for (; position <= bottom->method_end; ++steps) {
        w += bottom->feed[step];
        position += bottom->feed[step];
        step = step + 1 == bottom->step_count ? 0 : step + 1;
      }
      // The number of feeds, reduced to the bottom's cycle, becomes the starting element in cycle
      // A.
      e = Mod(steps, bottom->step_count);
    }
    // The bottom begins one step after the one found in cycle B. PhaseLengths wraps the value, so
    // k at the last step leads back to step 0.
    cycle_index = k + 1;
  } else if (transition) {
    int64_t S_C = Sum(pat->cycle_c_length, pat->cycle_c_count);
    // A modulus of 1 makes y zero when cycle C is empty. The walks then consume nothing and e
    // stays 0.
    if (pat->cycle_c_count < 1 || S_C == 0) S_C = 1;
    y = shift - steady_start + transition->method_start + f0 + L;
    if (y < 0) return kLogicNegativeOffset;
    y = Mod(y, S_C);
    const ListWalk c = WalkList(pat->cycle_c_length, pat->cycle_c_count, y, 0, pat->cycle_c_value);
    total = c.consumed;
    const int64_t sv = c.values;
    v = At(pat->cycle_c_value, pat->cycle_c_count, c.index);
    cycle_index = At(pat->cycle_c_index, pat->cycle_c_count, c.index);
    m = Mod(end_start - transition->method_start - total + y, S_A);
    a2 = WalkList(pat->cycle_c_value, pat->cycle_c_count, m, c.index).consumed;
    int64_t q = Mod(sv + a2, S_A);
    // Finds the cycle A element reached after q lines by counting elements until they cover q. The
    // last one may overshoot, so e points past it.
    for (int32_t guard = 0; guard < kMaxListSteps && q > 0; ++guard) {
      q -= pat->cycle_a_length[Mod(e, pat->cycle_a_count)];
      ++e;
    }
    e = Mod(e, pat->cycle_a_count);
  } else {
    const int64_t before = shift - steady_start + end_start + L;
    if (before < 0) return kLogicNegativeOffset;
    m = Mod(before, S_A);
  }
  // Common to all branches: the rest of m is walked through cycle A from element e. For the
  // alternative bottom m is still 0, so with positive elements the walk stays at e and just reads
  // its value and step index.
  const ListWalk a_walk = WalkList(pat->cycle_a_length, pat->cycle_a_count, m - a2, e);
  int64_t a = a_walk.consumed;
  const int64_t w2 = pat->cycle_a_value[a_walk.index] + (pat->cycle_a_flag[a_walk.index] != 0 ? m - a : 0);
  const int32_t end_index = pat->cycle_a_index[a_walk.index];
  // The alternative bottom replaces the walked distance by the feed sum w and shrinks the bottom
  // to its start line. This has to follow the feed loop above, which still needs the old
  // method_end.
  if (alt_bottom) {
    a = w;
    bottom->method_end = bottom->method_start;
    m = y - total - v;
  } else if (transition) {
    m -= a2;
  }
  Place(m, a, w2, y, total, v, Flag(0x20) && Flag(0x1));
  const int32_t r = PhaseLengths(d, allocate, cycle_index, end_index);
  if (r != 0) return r;
  plan->start_shift = Clamp32(L - m);
  plan->cycle_position = Clamp32(y);
  return 0;
}

// The steady step at which the running sum of the steady feeds, from step
// 0, first exceeds `total`.
int32_t SteadyStepBeyond(const MwPassMethod* steady, int64_t total) {
  // With feeds {4, 6} and a total of 9, the sums are 4 and 10, so step 1 is returned. A total of
  // exactly 4 also gives step 1, as the sum must be greater. The guard ends the walk when the
  // feeds do not grow the sum.
  int64_t sum = 0;
  int32_t i = 0;
  for (int32_t guard = 0; guard < kMaxListSteps; ++guard) {
    sum += steady->feed[i];
    if (sum > total) break;
    i = i + 1 == steady->step_count ? 0 : i + 1;
  }
  return i;
}

int32_t Planner::StartPhaseAdjusted(int32_t d, bool allocate) {
  MwPassMethod* steady = plan->steady;
  MwPassMethod* bottom = plan->bottom;
  if (!steady) return kLogicEmptyCycle;
  const int32_t sc = plan->steady_count;
  // Each steady step's deviation from shift_base. The same deviations are laid over the bottom and
  // end feeds below, so those phases follow the steady rhythm.
  for (int32_t i = 0; i < sc; ++i) plan->steady_adjust[i] = Clamp16(steady->feed[i] - pat->shift_base);
  const int64_t S_A = Sum(pat->cycle_a_length, pat->cycle_a_count);
  if (pat->cycle_a_count < 1 || S_A < 1) return kLogicEmptyCycle;
  const int64_t end_start = plan->end ? plan->end->method_start : 0;
  int64_t f = 0, y = 0, total = 0, h = 0;
  int32_t e = 0, g = 0;
  if (bottom) {
    const int64_t S_B = Sum(pat->cycle_b_length, pat->cycle_b_count);
    if (pat->cycle_b_count < 1 || S_B < 1) return kLogicEmptyCycle;
    y = pat->position_shift + static_cast<int64_t>(L) + bottom->method_start - steady->method_start;
    if (y < 0) return kLogicNegativeOffset;
    // The walk needs the distance reduced to one cycle B, while the unreduced y is what Place
    // receives at the end.
    const int64_t ym = Mod(y, S_B);
    const ListWalk b = WalkList(pat->cycle_b_length, pat->cycle_b_count, ym, 0);
    total = b.consumed;
    h = pat->cycle_b_value[b.index] + (pat->cycle_b_flag[b.index] != 0 ? ym - total : 0);
    e = pat->cycle_b_index[b.index];
    // One step past the steady step that exceeds the consumed total. This is where the deviations
    // start for the bottom's first pass.
    g = Mod(SteadyStepBeyond(steady, total) + 1, sc);
    for (int32_t i = 0; i < Methods(); ++i) {
      MwPassMethod* m = Method(i);
      if (m->method_code != 10 && m->method_code != 12) continue;
      for (int32_t k = 0; k < m->step_count; ++k) {
        // Pass k of the bottom uses step e + k and takes the deviation of steady step g + k, each
        // index wrapping in its own cycle. The feeds written here are the private copies that
        // PlanPasses made.
        int16_t& feed = m->feed[Mod(e + k, m->step_count)];
        feed = Clamp16(feed + plan->steady_adjust[Mod(g + k, sc)]);
      }
    }
    // The first shift_count - 1 feeds span shift_count passes. Setting method_end to the start
    // plus this sum therefore fixes how many passes the bottom gets.
    int64_t s2 = 0;
    for (int32_t k = 0; k + 1 < pat->shift_count; ++k) s2 += bottom->feed[Mod(e + k, bottom->step_count)];
    if (s2 < 0) return kLogicBadAdjust;
    const int64_t bottom_cycle = Sum(bottom->feed, bottom->step_count);
    // The cycle is stored in an int16 and later divides distances in CountPasses, so it must lie
    // between 1 and INT16_MAX.
    if (bottom_cycle < 1 || bottom_cycle > INT16_MAX) return kLogicBadAdjust;
    for (int32_t i = 0; i < Methods(); ++i) {
      MwPassMethod* m = Method(i);
      if (m->method_code != 10 && m->method_code != 12 && MethodType(m) != 19) continue;
      m->cycle_feed = static_cast<int16_t>(bottom_cycle);
      m->method_end = Clamp32(m->method_start + s2);
    }
    f = end_start + ym - s2 - h - bottom->method_start;
  } else {
    const int64_t before = pat->position_shift + end_start + L - steady->method_start;
    if (before < 0) return kLogicNegativeOffset;
    f = Mod(before, S_A);
  }
  const ListWalk a_walk = WalkList(pat->cycle_a_length, pat->cycle_a_count, f, 0);
  const int64_t t = a_walk.consumed;
  const int64_t w2 = pat->cycle_a_value[a_walk.index] + (pat->cycle_a_flag[a_walk.index] != 0 ? f - t : 0);
  const int32_t index = pat->cycle_a_index[a_walk.index];
  // After a bottom, the deviations go on where its shift_count passes left them. Without one, they
  // start from the distance walked in cycle A.
  const int32_t u =
      bottom ? Mod(g + pat->shift_count, sc) : Mod(SteadyStepBeyond(steady, t) + 1, sc);
  for (int32_t i = 0; i < Methods(); ++i) {
    MwPassMethod* m = Method(i);
    if (m->method_code != 2) continue;
    // The deviations must fit a whole number of times into the end's cycle, or its repeat would no
    // longer match them. With 4 steady steps, 8 end steps work and 6 are refused.
    if (m->step_count % sc != 0) return kLogicBadAdjust;
    for (int32_t n = 0; n < m->step_count; ++n) {
      int16_t& feed = m->feed[Mod(index + n, m->step_count)];
      feed = Clamp16(feed + plan->steady_adjust[Mod(u + n, sc)]);
    }
    const int64_t cycle = Sum(m->feed, m->step_count);
    if (cycle < 1 || cycle > INT16_MAX) return kLogicBadAdjust;
    m->cycle_feed = static_cast<int16_t>(cycle);
  }
  Place(f, t, w2, y, total, h, bottom != nullptr);
  const int32_t r = PhaseLengths(d, allocate, e, index);
  if (r != 0) return r;
  plan->start_shift = Clamp32(L - f);
  return 0;
}

// ---------------------------------------------------------------------------
// Placing the methods on the page and counting their passes

void Planner::Place(int64_t m, int64_t a, int64_t w2, int64_t y, int64_t total, int64_t v, bool alt) {
  // Before this call the sign of a bound tells its origin: a start below zero counts from the page
  // end, others from the top. Afterwards both bounds are page lines, so code that reads the signed
  // form has to run earlier.
  const int64_t shift = pat->position_shift;
  const bool transition = plan->bottom_transition != nullptr;
  const bool late = transition || plan->bottom != nullptr;
  for (int32_t i = 0; i < Methods(); ++i) {
    MwPassMethod* meth = Method(i);
    const int32_t code = meth->method_code;
    const int32_t type = MethodType(meth);
    const int64_t start = meth->method_start;
    const int64_t end = meth->method_end;
    int64_t ns = 0;
    if (start < 0) {
      // With alt set, just codes 10 and 12 are placed by the cycle B distance. Otherwise the
      // transition and bottom codes are too, and code 5 joins them when there is a bottom
      // transition.
      const bool from_bottom = alt ? (code == 10 || code == 12)
                                   : (code == 6 || code == 7 || code == 8 || code == 10 || code == 12 ||
                                      (code == 5 && transition));
      if (from_bottom) {
        ns = start + L + total + v - y;
      } else {
        // With L = 1000 and m = 30, a start of -100 becomes 870. The end method, code 2, moves
        // further down by what was walked in cycle A.
        ns = start + L - m;
        if (code == 2) ns += a + w2;
      }
    } else {
      ns = start - shift;
    }
    int64_t ne = 0;
    // Zero stands for the last line of the page, so 1000 lines give 999.
    if (end == 0) {
      ne = static_cast<int64_t>(L) - 1;
    } else if (end > 0) {
      ne = end - shift;
    } else if (alt && (code == 10 || code == 12)) {
      ne = end + L + total - y + v;
    } else if (alt ? (type == 1 || type == 3 || type == 4) : (late && (code == 1 || code == 3 || code == 4))) {
      ne = end + L + total - y;
    } else {
      ne = end + L + a - m + (code == 2 ? w2 : 0);
    }
    meth->method_start = Clamp32(ns);
    meth->method_end = Clamp32(ne);
  }
}

int32_t Planner::PhaseLengths(int32_t d, bool allocate, int32_t cycle_index, int32_t end_index) {
  MwPassMethod* steady = plan->steady;
  const bool transition = plan->bottom_transition != nullptr;
  for (int32_t i = 0; i < Methods(); ++i) {
    MwPassMethod* m = Method(i);
    const int32_t code = m->method_code;
    const int32_t type = MethodType(m);
    // The phases are cleared and then set before any counting, since CountPasses reads step_phase
    // to choose the first feed.
    m->step_phase = 0;
    m->mask_phase = 0;
    m->mask2_phase = 0;
    if (code == 2 || type == 17) m->step_phase = static_cast<int16_t>(Mod(end_index, m->step_count));
    if (code == 10 || code == 12 || type == 19) m->step_phase = static_cast<int16_t>(Mod(cycle_index, m->step_count));
    // With a bottom transition, codes 5 to 8 all begin at the step found in cycle C, which keeps
    // them in step with one another.
    if (code >= 5 && code <= 8 && transition) m->step_phase = static_cast<int16_t>(Mod(cycle_index, m->step_count));
    int64_t passes = 0;
    if (code == 0 || code == 1 || code == 6 || code == 9 || code == 10) {
      passes = CountPasses(m, m->method_start, m->method_end);
    } else if (code == 2 || code == 5) {
      // The end and code 5 start d lines earlier, d being zero or negative, so they also cover the
      // ink that lies furthest up.
      passes = CountPasses(m, static_cast<int64_t>(m->method_start) + d, m->method_end);
    } else {
      continue;
    }
    // CountPasses gives -1 when a method ends before it starts, and the whole plan is then
    // refused.
    if (passes < 0) return kLogicNegativeOffset;
    const int32_t n = Clamp32(passes);
    switch (code) {
      case 0: plan->phase_length[0] = n; break;
      // phase_start has no entry for the top phase, so its index is one below that of
      // phase_length.
      case 9: plan->phase_length[1] = n; plan->phase_start[0] = m->method_start; break;
      case 1: plan->phase_length[2] = n; plan->phase_start[1] = m->method_start; break;
      case 6: plan->phase_length[3] = n; plan->phase_start[2] = m->method_start; break;
      case 10: plan->phase_length[4] = n; plan->phase_start[3] = m->method_start; break;
      case 2: plan->phase_length[5] = n; plan->phase_start[4] = m->method_start; break;
      default: break;
    }
  }
  // What depends on the phases counted above.
  for (int32_t i = 0; i < Methods(); ++i) {
    // This needs a second loop because the lengths of phases 2 and 3 may come from methods later
    // in the list.
    MwPassMethod* m = Method(i);
    const int32_t code = m->method_code;
    const int32_t type = MethodType(m);
    if (code == 5) {
      const int64_t passes = CountPasses(m, static_cast<int64_t>(m->method_start) + d, m->method_end);
      // The passes that code 5 makes beyond the phase before it. They are the rows of the
      // reservation table used at the page end.
      plan->type5_extra = Clamp32(passes - plan->phase_length[transition ? 3 : 2]);
    }
    if (steady && ((code == 5 && transition) || (code >= 6 && code <= 8))) {
      // The masks go on where the steady phase stopped. After 10 steady passes with 4 masks, the
      // next phase begins at mask index 2.
      m->mask_phase = static_cast<int16_t>(Mod(steady->mask_phase + plan->phase_length[2], steady->mask_count));
      m->mask2_phase = static_cast<int16_t>(Mod(steady->mask2_phase + plan->phase_length[2], steady->mask2_count));
    }
    if (code == 3) {
      // The passes after which the ramp repeats: the same mask again on the
      // same nozzle grid.
      Walk walk(m, m->method_start);
      const int16_t first_mask = MaskOf(m, 0);
      // Mask, step and position on the nozzle grid can combine in at most this many ways, so a
      // longer search would find nothing new. Without a hit, steady_period keeps the 1 set by
      // PlanPasses.
      const int64_t limit = static_cast<int64_t>(m->mask_count) * m->step_count * (pitch < 0 ? -pitch : pitch) + 1;
      for (walk.Next(); walk.k <= limit; walk.Next()) {
        if (MaskOf(m, walk.k) == first_mask && Mod(walk.position - m->method_start, pitch) == 0) {
          plan->steady_period = Clamp16(walk.k);
          break;
        }
      }
    }
    if (type == 14 && steady) {
      const int64_t n = CountPasses(m, m->method_start, m->method_end);
      if (n < 0) return kLogicNegativeOffset;
      // A method of type 14 keeps its number of passes but is moved onto the last steady ones.
      // With 50 steady passes and n = 4, it covers passes 46 to 49.
      const int64_t at = plan->phase_length[2] - n;
      m->method_start = Clamp32(PositionOf(steady, steady->method_start, at));
      m->method_end = Clamp32(PositionOf(steady, steady->method_start, at + n - 1));
    }
    // Registered on the allocating run alone, in method order, which is also the column order of
    // type5_steps.
    if (allocate && type == 5 && plan->type5_methods) plan->type5_methods[plan->type5_method_count++] = m;
  }
  return 0;
}

// Compares the lines a nozzle range spans with the feed of the passes that share it. The last type
// 3 method is measured, or the last method of the pattern when there is none.
void Planner::VariantSplit(int32_t n) {
  const MwPassMethod* m = nullptr;
  int32_t type3 = 0;
  for (int32_t i = 0; i < Methods(); ++i) {
    if (MethodType(Method(i)) == 3) {
      m = Method(i);
      ++type3;
    }
  }
  if (!m) m = Method(Methods() - 1);
  // The cycle is divided among the type 3 methods, with at least one pass each.
  int32_t q = n / (type3 > 0 ? type3 : 1);
  if (q < 1) q = 1;
  int64_t sum = 0;
  for (int32_t i = 0; i < q; ++i) sum += m->feed[i % m->step_count];
  const MwNozzleRange r = m->nozzle_range[0];
  const int64_t diff = r.end - r.first;
  // The nozzles left over after the feed. A range of 0 to 100 at pitch 4 spans 400 lines. A feed
  // sum of 300 leaves 25, so split is 25 and count 75 with kind 2. A sum of 440 gives -10, so
  // split is 90 and count 10 with kind 3.
  const int64_t a = (diff * pitch - sum) / pitch;
  MwVariant* v = plan->variant;
  if (a <= 0) {
    v->split = Clamp16(diff + a);
    v->count = Clamp16(-a);
    v->split_kind = 3;
  } else {
    v->split = Clamp16(a);
    v->count = Clamp16(r.end - v->split - r.first);
    v->split_kind = 2;
  }
}

// ---------------------------------------------------------------------------
// The page end

// The steady phase repeats cyclically: the end phase is the number of
// further steady passes needed to reach the page end.
int32_t Planner::CyclicSteady(int32_t f, int32_t g) {
  const MwPassMethod* steady = plan->steady;
  if (!steady) return 0;
  // The ramp's nozzle ranges take precedence where there is one, but the positions still come from
  // the steady method.
  const MwPassMethod* ranges = plan->steady_ramp ? plan->steady_ramp : steady;
  int64_t p = plan->phase_length[2];
  int64_t t = PositionOf(steady, static_cast<int64_t>(steady->method_start) + f, p);
  int32_t step = StepOf(steady, p);
  for (int32_t n = 0; t < L && n < kMaxListSteps; ++n) {
    const int32_t first = ranges->nozzle_range[StepOf(ranges, p)].first;
    if (t + static_cast<int64_t>(g + first) * pitch >= L) break;
    t += steady->feed[step];
    step = step + 1 == steady->step_count ? 0 : step + 1;
    ++p;
  }
  // Passes that the bottom phase already makes are taken off, and the result does not go below
  // zero.
  const int64_t n = p - plan->phase_length[4] - plan->phase_length[2];
  plan->phase_length[5] = n > 0 ? Clamp32(n) : 0;
  return 0;
}

// Without an end phase, the last phase ends with the last pass whose first
// nozzle still reaches the page.
void Planner::RecountWithoutEnd(int32_t d, int32_t g) {
  // The bottom transition is the last phase when it has passes, otherwise the steady phase. With
  // neither there is nothing to shorten.
  const int32_t phase = plan->phase_length[3] > 0 ? 3 : plan->phase_length[2] > 0 ? 2 : -1;
  if (phase < 0) return;
  const MwPassMethod* m = phase == 3 ? plan->bottom_transition : plan->steady;
  const MwPassMethod* other = phase == 3 ? plan->companion : plan->steady_ramp;
  if (!m) return;
  const int64_t start = static_cast<int64_t>(m->method_start) + d;
  int64_t count = plan->phase_length[phase];
  // PhaseLengths counted these phases without the ink offset, so a shifted start needs a new
  // count.
  if (d != 0) {
    const int64_t n = CountPasses(m, start, m->method_end);
    count = n < 0 ? 0 : n;
  }
  int64_t k = count - 1;
  // A method whose stated end lies far beyond any page would make this walk
  // back over billions of passes; no page has more than kMaxVisits of them.
  for (int32_t guard = 0; k > 0 && guard < kMaxVisits; --k, ++guard) {
    const int64_t position = PositionOf(m, start, k);
    const bool beyond_self = position + static_cast<int64_t>(g + m->nozzle_range[StepOf(m, k)].first) * pitch >= L;
    // The companion or ramp prints in the same passes, so a pass is dropped just when both are
    // past the page. A missing second method does not hold a pass back.
    const bool beyond_other =
        !other || position + static_cast<int64_t>(g + other->nozzle_range[StepOf(other, k)].first) * pitch >= L;
    if (!(beyond_self && beyond_other)) break;
  }
  // k is the index of the last pass kept, so the count is one more. The walk stops at k = 0, so a
  // phase that had passes keeps at least one.
  plan->phase_length[phase] = count > 0 ? Clamp32(k + 1) : 0;
}

void Planner::Type5Steps(int32_t b) {
  const int32_t n = plan->type5_method_count;
  for (int32_t i = 0; i < n; ++i) {
    const MwPassMethod* m = plan->type5_methods[i];
    for (int32_t t = 0; t < plan->type5_extra; ++t) {
      // One row per pass and one column per type 5 method, the layout FindStep and Claim index.
      // The range is a copy because claiming raises its first nozzle, so calling this again
      // restores every reservation.
      MwType5Step& rec = plan->type5_steps[static_cast<int64_t>(t) * n + i];
      const int64_t k = static_cast<int64_t>(b) + t;
      rec.range = m->nozzle_range[StepOf(m, k)];
      rec.mask = static_cast<uint8_t>(MaskOf(m, k));
      rec.mask2 = static_cast<uint8_t>(Mask2Of(m, k));
    }
  }
}

// Claims the reservation whose first free nozzle prints line x, up to line
// y, following on to the next reservation of the same mask when one is used
// up. Returns the first record's index (-1 when none) and its pass.
int32_t Planner::FindStep(int32_t b, int64_t x, int64_t y, int32_t mask, int64_t offset, int32_t* passes) {
  // Positions are taken from the first type 5 method for all columns.
  const int32_t n = plan->type5_method_count;
  if (n == 0) return -1;
  const MwPassMethod* m = plan->type5_methods[0];
  int32_t found = -1;
  // Each further round has just emptied one reservation, so the number of records bounds the
  // rounds.
  for (int32_t guard = 0; guard <= n * plan->type5_extra; ++guard) {
    int32_t hit = -1;
    int64_t g = 0;
    Walk walk(m, static_cast<int64_t>(m->method_start) + offset);
    walk.position = PositionOf(m, walk.position, b);
    walk.step = StepOf(m, b);
    for (int32_t t = 0; t < plan->type5_extra && walk.position <= m->method_end && hit < 0; ++t, walk.Next()) {
      for (int32_t i = 0; i < n; ++i) {
        const int32_t index = t * n + i;
        const MwType5Step& rec = plan->type5_steps[index];
        if (rec.range.first >= rec.range.end || (mask != 0 && rec.mask != mask)) continue;
        if (x != walk.position + static_cast<int64_t>(rec.range.first) * pitch) continue;
        hit = index;
        g = walk.position;
        // The caller gets the record where the chain began, even when later reservations in it are
        // used up too.
        if (found < 0) {
          found = index;
          *passes = t;
        }
        break;
      }
    }
    if (hit < 0) break;
    MwType5Step& rec = plan->type5_steps[hit];
    const int64_t z = (y - g) / pitch;
    if (rec.range.end < z) {
      rec.range.first = rec.range.end;
      x = g + static_cast<int64_t>(rec.range.end) * pitch;
      mask = rec.mask;
      continue;
    }
    rec.range.first = Clamp16(z);
    break;
  }
  return found;
}

// The first nozzle k in [from, to) of a pass at `position` that takes a
// reservation: the nozzle whose line is a reservation's first free line
// (of the mask, 0 for any), found in one look over the reservations, then
// claimed through FindStep.
int32_t Planner::Claim(int32_t b, int64_t position, int32_t from, int32_t to, int64_t y, int32_t mask,
                       int64_t offset, int32_t* k, int32_t* passes) {
  const int32_t n = plan->type5_method_count;
  if (n == 0) return -1;
  const MwPassMethod* m = plan->type5_methods[0];
  Walk walk(m, static_cast<int64_t>(m->method_start) + offset);
  walk.position = PositionOf(m, walk.position, b);
  walk.step = StepOf(m, b);
  int64_t best = INT64_MAX;
  for (int32_t t = 0; t < plan->type5_extra && walk.position <= m->method_end; ++t, walk.Next()) {
    for (int32_t i = 0; i < n; ++i) {
      const MwType5Step& rec = plan->type5_steps[t * n + i];
      if (rec.range.first >= rec.range.end || (mask != 0 && rec.mask != mask)) continue;
      const int64_t diff = walk.position + static_cast<int64_t>(rec.range.first) * pitch - position;
      if (Mod(diff, pitch) != 0) continue;
      const int64_t nozzle = diff / pitch;
      if (nozzle >= from && nozzle < to && nozzle < best) best = nozzle;
    }
  }
  if (best == INT64_MAX) return -1;
  *k = static_cast<int32_t>(best);
  // The limits of the pass bound the nozzle search, while y bounds how far the claim goes on
  // through following reservations.
  return FindStep(b, position + best * pitch, y, mask, offset, passes);
}

// The steady methods' masks, alternated for the records of the page end.
void Planner::InterleaveMasks(uint8_t* masks, uint8_t* masks2, int32_t stride, int32_t T) {
  const MwPassMethod* one = plan->steady;
  const MwPassMethod* two = plan->steady2;
  // Without two steady methods or one of the two flags the masks stay as they are. A mask of 0
  // then lets Claim take a reservation of any mask.
  if (!one || !two || T <= 0) return;
  const bool b15 = Flag(0x8000);
  const bool b14 = Flag(0x4000);
  if (!b15 && !b14) return;
  const int32_t P = logic->pass_cycle;
  // With a pass_cycle of 8 there are k = 2 blocks of b = 2 passes, and the masks are read from the
  // fourth pass after the steady phase on.
  const int32_t b = P / 4 > 1 ? P / 4 : 1;
  const int32_t k = P / 2 / b > 1 ? P / 2 / b : 1;
  const int64_t c = static_cast<int64_t>(plan->phase_length[2]) + P - P / 2;
  auto set = [&](int32_t record, const MwPassMethod* m, int64_t pass) {
    if (record < 0 || record >= T) return;
    masks[static_cast<int64_t>(record) * stride] = static_cast<uint8_t>(MaskOf(m, pass));
    masks2[static_cast<int64_t>(record) * stride] = static_cast<uint8_t>(Mask2Of(m, pass));
  };
  // For a cycle of 8, flag 0x8000 gives records 0 to 3 to the first steady method and 4 to 7 to
  // the second. Flag 0x4000 alone changes method every two records. Both methods are read at the
  // same pass numbers.
  if (b15) {
    for (int32_t i = 0; i < b * k; ++i) {
      set(i, one, c + i);
      set(b * k + i, two, c + i);
    }
  } else {
    for (int32_t block = 0; block < k; ++block) {
      for (int32_t i = 0; i < b; ++i) {
        set(block * 2 * b + i, one, c + block * b + i);
        set(block * 2 * b + b + i, two, c + block * b + i);
      }
    }
  }
  if (P < 1) return;
  // The first P records are the pattern and later ones repeat it, so this must run after they are
  // set.
  for (int32_t i = P; i < T; ++i) {
    masks[static_cast<int64_t>(i) * stride] = masks[static_cast<int64_t>(i % P) * stride];
    masks2[static_cast<int64_t>(i) * stride] = masks2[static_cast<int64_t>(i % P) * stride];
  }
}

void Planner::InterleaveEndMasks() {
  const int32_t T = plan->phase_length[5];
  if (!plan->end_passes || T <= 0) return;
  const int32_t P = logic->pass_cycle;
  const int32_t bottom = plan->phase_length[4];
  if (bottom == 0) {
    InterleaveMasks(&plan->end_passes[0].mask, &plan->end_passes[0].mask2, sizeof(MwEndPass), T);
  } else if (P >= 1 && bottom >= P && pat->pattern_flags >= 0x4000 && plan->pass_table) {
    for (int32_t i = 0; i < T; ++i) {
      const MwPassRecord& from = plan->pass_table[Mod(static_cast<int64_t>(bottom) + i, P)];
      plan->end_passes[i].mask = from.mask;
      plan->end_passes[i].mask2 = from.mask2;
    }
  }
}

// Rounds up, so both 7 and 8 divided by 4 give 2. An exact quotient is not raised.
int64_t CeilDiv(int64_t a, int64_t b) {
  const int64_t q = FloorDiv(a, b);
  return q * b == a ? q : q + 1;
}

void Planner::BottomTable(int32_t b) {
  MwPassMethod* bottom = plan->bottom;
  const MwPassMethod* steady = plan->steady;
  const MwPassMethod* bottom2 = plan->bottom2;
  const int32_t T = plan->phase_length[4];
  const bool bit4 = Flag(0x10);
  // Holds the feed that led to the current bottom pass. Before the first pass this is the distance
  // from the last steady pass.
  int64_t r = 0;
  if (bit4 && steady)
    r = bottom->method_start - PositionOf(steady, steady->method_start, static_cast<int64_t>(b) - 1);
  Type5Steps(b);
  // The masks have to be in the records before the loop, because each claim asks for its record's
  // mask.
  InterleaveMasks(&plan->pass_table[0].mask, &plan->pass_table[0].mask2, sizeof(MwPassRecord), T);
  int64_t f = 0;
  Walk walk(bottom, bottom->method_start);
  for (int32_t j = 0; j < T; ++j, walk.Next()) {
    const MwNozzleRange range = bottom->nozzle_range[walk.step];
    const int32_t g = range.end;
    MwPassRecord& rec = plan->pass_table[j];
    int32_t k = 0;
    int32_t passes = 0;
    const int32_t found =
        Claim(b, walk.position, range.first, g, walk.position + static_cast<int64_t>(g) * pitch, rec.mask, 0, &k, &passes);
    // A pass that finds no reservation keeps an empty nozzle range, since the table was cleared on
    // allocation.
    if (found >= 0) {
      int16_t rule = -1;
      if (bit4 && steady) {
        // Compares the steady feed belonging to the claimed reservation with the feed that really
        // led here. The difference, rounded up to nozzles, shortens the overlap f.
        const int64_t feed = steady->feed[Mod(static_cast<int64_t>(passes) + b - 1, steady->step_count)];
        const int64_t ceiling = CeilDiv(feed - r, pitch);
        if (j == 0) {
          const int64_t step = Mod(static_cast<int64_t>(b) + passes, plan->ramp ? plan->ramp->step_count
                                                                                 : steady->step_count);
          const int64_t edge = plan->ramp ? plan->ramp->nozzle_range[step].first : steady->nozzle_range[step].end;
          f = g - edge - ceiling;
        } else if (Flag(0x2) || j < logic->pass_cycle - 1) {
          // Later passes derive their overlap from the previous record. When this condition does
          // not hold, f keeps the value of the pass before.
          const MwPassRecord& prev = plan->pass_table[j - 1];
          f = prev.end - ceiling - prev.last;
        }
        if (f < 0) f = 0;
        if (bottom2 && bottom2->rule_index && f > 0)
          rule = bottom2->rule_index[Mod(walk.step, bottom2->step_count)];
      } else if (bottom2) {
        const int32_t step = Mod(j, bottom2->step_count);
        // Without flag 0x10 the overlap is the width of the second bottom method's range for this
        // pass.
        f = bottom2->nozzle_range[step].end - bottom2->nozzle_range[step].first;
        if (bottom2->rule_index && f > 0) rule = bottom2->rule_index[step];
      } else {
        f = 0;
      }
      const MwType5Step& step = plan->type5_steps[found];
      rec.line = Clamp32(walk.position);
      rec.first = static_cast<int16_t>(k);
      rec.mask = step.mask;
      rec.mask2 = step.mask2;
      rec.end = static_cast<int16_t>(g);
      // The last f nozzles before end form the overlap, and last marks where they begin. A range
      // up to 100 with f = 10 gives 90.
      rec.stop = rec.last = Clamp16(g - f);
      rec.rule = rule;
    }
    // Set for every pass, claimed or not, so that the next one compares with the right feed.
    r = bottom->feed[walk.step];
  }
  // A later record on the same nozzle grid starts no earlier than the
  // earlier one left off.
  for (int32_t i = 0; i < T; ++i) {
    const MwPassRecord& a = plan->pass_table[i];
    for (int32_t j = i + 1; j < T; ++j) {
      MwPassRecord& later = plan->pass_table[j];
      const int64_t diff = static_cast<int64_t>(later.line) - a.line;
      if (later.mask != a.mask || Mod(diff, pitch) != 0) continue;
      // Nozzle n of the later pass prints the line of nozzle n + h of the earlier one. With 240
      // lines at pitch 4, h is 60.
      const int64_t h = diff / pitch;
      if (a.end - h >= 0) {
        // If the earlier pass left off at nozzle 90 and h is 60, the later one has to start at 30.
        // Its first nozzle is only ever lowered here, and not below 0.
        const int64_t from = a.last - h > 0 ? a.last - h : 0;
        if (from < later.first) later.first = static_cast<int16_t>(from);
      }
      // Just the nearest later pass with the same mask on the same grid takes up the lines, so the
      // search ends there.
      break;
    }
  }
}

// The end method's passes take their nozzles from the reservations.
void Planner::ClaimEndPasses(int32_t d) {
  const MwPassMethod* end = plan->end;
  if (!end || !plan->end_passes) return;
  const int32_t b = plan->phase_length[2];
  // The end passes and the reservations are both moved by d, so the lines they compare stay
  // aligned.
  Walk walk(end, static_cast<int64_t>(end->method_start) + d);
  for (int32_t j = 0; j < plan->phase_length[5]; ++j, walk.Next()) {
    const MwNozzleRange range = end->nozzle_range[walk.step];
    MwEndPass& rec = plan->end_passes[j];
    int32_t k = 0;
    int32_t passes = 0;
    const int32_t found = Claim(b, walk.position, range.first, range.end,
                                walk.position + static_cast<int64_t>(range.end) * pitch, rec.mask, d, &k, &passes);
    // Without a claim the record keeps its empty range, which TrimEnd treats as a pass that prints
    // nothing.
    if (found < 0) continue;
    rec.first = static_cast<int16_t>(k);
    rec.end = range.end;
    rec.mask = plan->type5_steps[found].mask;
    rec.mask2 = plan->type5_steps[found].mask2;
  }
}

void Planner::EndPasses(int32_t b, int32_t d) {
  // BottomTable has already used up reservations with no offset. They are rebuilt here so that the
  // bottom and end passes can claim them afresh with the offset d.
  Type5Steps(b);
  InterleaveEndMasks();
  const MwPassMethod* bottom = plan->bottom;
  if (bottom && plan->phase_length[4] > 0 && plan->pass_table) {
    // The bottom passes' nozzles are no longer free for the end passes.
    Walk walk(bottom, static_cast<int64_t>(bottom->method_start) + d);
    for (int32_t j = 0; j < plan->phase_length[4]; ++j, walk.Next()) {
      const MwPassRecord& rec = plan->pass_table[j];
      int32_t k = 0;
      int32_t passes = 0;
      // The result is not needed. The call matters for raising the first free nozzle of the
      // reservations, and it has to precede ClaimEndPasses.
      Claim(plan->phase_length[2], walk.position, rec.first, rec.end,
            walk.position + static_cast<int64_t>(rec.stop) * pitch, rec.mask, d, &k, &passes);
    }
  }
  ClaimEndPasses(d);
}

void Planner::EndPassesVariant(int32_t b, int32_t d) {
  Type5Steps(b);
  const int32_t kind = plan->variant->kind;
  // The number of reservations each mask keeps. With pitch 4 and kind 3 it is 8, and with kind 1
  // none are kept.
  const int64_t keep = static_cast<int64_t>(pitch) * (kind - 1);
  const int32_t records = plan->type5_method_count * plan->type5_extra;
  for (int32_t mask = 1; mask <= logic->pass_cycle / pitch; ++mask) {
    int64_t seen = 0;
    for (int32_t i = 0; i < records; ++i) {
      MwType5Step& rec = plan->type5_steps[i];
      if (rec.mask != mask) continue;
      // Setting first to end empties a reservation, and Claim passes over empty ones. The records
      // are in pass order, so the earliest passes keep theirs.
      if (++seen > keep) rec.range.first = rec.range.end;
    }
  }
  ClaimEndPasses(d);
}

// Lowers the first nozzle of one end pass until it reaches line a. The record never loses nozzles,
// and a line above the pass is cut to nozzle 0.
void Planner::ExtendEndPass(int64_t a, int32_t mask, int32_t mask2, int32_t d) {
  const MwPassMethod* end = plan->end;
  if (!end) return;
  Walk walk(end, static_cast<int64_t>(end->method_start) + d);
  for (int32_t j = 0; j < plan->phase_length[5] && walk.position <= end->method_end; ++j, walk.Next()) {
    MwEndPass& rec = plan->end_passes[j];
    // The partner must share mask but differ in mask2, lie on the same nozzle grid and already
    // print something. The first such pass is the one used, even if it needs no change.
    if (rec.mask != mask || rec.mask2 == mask2 || Mod(a - walk.position, pitch) != 0 || rec.first >= rec.end)
      continue;
    const int64_t from = (a - walk.position) / pitch;
    const int64_t first = from > 0 ? from : 0;
    if (first < rec.first) rec.first = static_cast<int16_t>(first);
    return;
  }
}

// With a bottom transition: the end passes reach back to the lines that the
// steady and transition passes leave.
void Planner::AlignEnd(int32_t d) {
  const MwPassMethod* R = plan->steady;
  if (!R) return;
  const MwPassMethod* E = plan->end ? plan->end : R;
  const MwPassMethod* S = plan->bottom_transition ? plan->bottom_transition : R;
  const MwPassMethod* H = plan->ramp ? plan->ramp : R;
  const MwPassMethod* first_of = plan->steady_ramp ? plan->steady_ramp : R;
  const int64_t b = plan->phase_length[2];
  int64_t count = b;
  int64_t position = PositionOf(R, R->method_start, b);
  int32_t j = StepOf(R, b);
  // Steps back from the end of the steady phase while a pass's last nozzle still reaches the start
  // of the end method. Each step back undoes the feed of the step before.
  while (position + static_cast<int64_t>(pitch) * (H->nozzle_range[Mod(j, H->step_count)].end - 1) >=
         E->method_start) {
    if (count < 2 || b - count > kMaxListSteps) return;
    j = j == 0 ? R->step_count - 1 : j - 1;
    position -= R->feed[j];
    --count;
  }
  // When no steady pass reaches into the end there is nothing to align.
  if (count < 1 || count == b) return;
  const int64_t n = count + 1;
  int64_t t = position + R->feed[j];
  for (int64_t i = n; t <= R->method_end && i < n + kMaxListSteps; ++i) {
    const int16_t mask = MaskOf(R, i);
    const int16_t mask2 = Mask2Of(R, i);
    bool covered = false;
    // A steady pass counts as covered when a transition pass on the same grid has its mask with
    // the other mask2. Otherwise an end pass is extended up to the steady pass's first line.
    Walk s(S, S->method_start);
    for (; s.position <= S->method_end && s.k < kMaxListSteps && !covered; s.Next())
      covered = MaskOf(S, s.k) == mask && Mask2Of(S, s.k) != mask2 && Mod(s.position - t, pitch) == 0;
    if (!covered) {
      const int32_t first = first_of->nozzle_range[StepOf(first_of, i)].first;
      ExtendEndPass(t + static_cast<int64_t>(pitch) * first, mask, mask2, d);
    }
    t += R->feed[StepOf(R, i)];
  }
  // A transition of at least one full pass_cycle needs no second round.
  if (plan->phase_length[3] >= logic->pass_cycle) return;
  const MwPassMethod* from = plan->companion ? plan->companion : S;
  const int64_t nth = PositionOf(R, R->method_start, n);
  for (Walk s(S, S->method_start); s.position <= S->method_end && s.k < kMaxListSteps; s.Next()) {
    // The line from which an end pass has to complete the transition pass. If a steady partner
    // prints further down, its range end replaces this line below.
    int64_t u = s.position + static_cast<int64_t>(pitch) * from->nozzle_range[StepOf(from, s.k)].first;
    const int16_t mask = MaskOf(S, s.k);
    const int16_t mask2 = Mask2Of(S, s.k);
    if (R->method_end >= nth) {
      Walk r(R, R->method_start);
      r.position = nth;
      r.k = n;
      r.step = StepOf(R, n);
      for (; r.position <= R->method_end && r.k < n + kMaxListSteps; r.Next()) {
        if (MaskOf(R, r.k) == mask && Mask2Of(R, r.k) != mask2 && Mod(r.position - s.position, pitch) == 0) {
          const int64_t edge = r.position + static_cast<int64_t>(pitch) * H->nozzle_range[Mod(r.step, H->step_count)].end;
          if (edge > u) u = edge;
          break;
        }
      }
    }
    ExtendEndPass(u, mask, mask2, d);
  }
}

int32_t Planner::EndTables(int32_t d) {
  // The page end takes tens of passes; a resource that asks for more than
  // any walk visits gets no tables.
  if (plan->phase_length[4] > kMaxVisits || plan->phase_length[5] > kMaxVisits || plan->type5_extra > kMaxVisits)
    return kLogicNoPlanList;
  // On a failure in this method the tables made so far stay in the plan, where ReleasePlan frees
  // them.
  plan->end_passes = NewCleared<MwEndPass>(s, plan->phase_length[5]);
  if (!plan->end_passes) return kLogicNoPlanList;
  if (plan->type5_extra < 1) return kLogicNoType5;
  plan->type5_steps = NewCleared<MwType5Step>(s, static_cast<int64_t>(plan->type5_method_count) * plan->type5_extra);
  if (!plan->type5_steps) return kLogicNoPlanList;
  if (plan->bottom) {
    // BottomTable must run before EndPasses, which reads the finished bottom records to take their
    // nozzles out of the reservations.
    if (plan->phase_length[4] > 0) {
      plan->pass_table = NewCleared<MwPassRecord>(s, plan->phase_length[4]);
      if (!plan->pass_table) return kLogicNoPlanList;
      BottomTable(plan->phase_length[2]);
    }
    EndPasses(plan->phase_length[2], d);
  } else if (plan->bottom_transition) {
    // The reservations start after the transition's passes here, matching how PhaseLengths counted
    // type5_extra.
    EndPasses(plan->phase_length[3], d);
    AlignEnd(d);
  } else if (plan->variant) {
    EndPassesVariant(plan->phase_length[2], d);
  } else {
    EndPasses(plan->phase_length[2], d);
  }
  // The reservations serve only to build the tables. Clearing the pointers keeps ReleasePlan from
  // freeing them a second time.
  s->free(plan->type5_steps);
  plan->type5_steps = nullptr;
  s->free(plan->type5_methods);
  plan->type5_methods = nullptr;
  return 0;
}

// The end phase stops with its last pass that prints on the page.
void Planner::TrimEnd(int32_t f, int32_t g) {
  const MwPassMethod* end = plan->end;
  if (!end) return;
  // Stays -1 when no end pass prints on the page, which makes the phase length 0.
  int32_t last = -1;
  Walk walk(end, static_cast<int64_t>(end->method_start) + f);
  for (int32_t j = 0; j < plan->phase_length[5] && walk.position <= end->method_end; ++j, walk.Next()) {
    const MwEndPass& rec = plan->end_passes[j];
    // Empty passes before the last printing one are kept, because dropping them would shift the
    // feeds of those that follow.
    if (rec.first < rec.end && walk.position + static_cast<int64_t>(g + rec.first) * pitch < L) last = j;
  }
  plan->phase_length[5] = last + 1;
}

int32_t Planner::VariantFlags() {
  const int32_t T = plan->phase_length[5];
  const MwPassMethod* end = plan->end;
  if (T <= 0 || !end) return 0;
  MwVariant* v = plan->variant;
  v->pass_flags = NewCleared<uint8_t>(s, T);
  if (!v->pass_flags) return kLogicNoPlanList;
  // j: the mask values 1 .. j all occur.
  int32_t j = 0;
  // Counts masks up to the first gap: for masks 1, 2 and 4, j is 2. The limit is the largest value
  // a one-byte mask can hold.
  for (bool found = true; found && j < 255;) {
    found = false;
    for (int32_t i = 0; i < T && !found; ++i) found = plan->end_passes[i].mask == j + 1;
    if (found) ++j;
  }
  if (j == 0) return 0;
  const int32_t c = pitch > 0 ? pitch : 1;
  int32_t* counters = NewCleared<int32_t>(s, static_cast<int64_t>(j) * c);
  if (!counters) return kLogicNoPlanList;
  int64_t position = 0;
  int32_t step = end->step_phase;
  for (int32_t i = 0; i < T; ++i) {
    const int32_t m = plan->end_passes[i].mask;
    if (m >= 1) {
      if (m <= j) {
        // One counter for each mask and each position within the pitch. With kind 3 a counter runs
        // 1, 2, 3, 0, 1 and so on, and the flag is set at 0 and 1, giving flags 1, 0, 0, 1, 1.
        int32_t& counter = counters[Mod(position, c) + (m - 1) * c];
        if (++counter > v->kind) counter = 0;
        if (counter < v->kind - 1) v->pass_flags[i] = 1;
      }
      // Passes with a mask above j get no flag but still move the position. A pass with mask 0
      // moves just the step.
      position += end->feed[Mod(step, end->step_count)];
    }
    ++step;
  }
  s->free(counters);
  return 0;
}

}  // namespace

int64_t PositionOf(const MwPassMethod* m, int64_t start, int64_t k) {
  // Whole cycles are multiplied and just the rest is walked. With feeds {3, 5}, start 100,
  // step_phase 1 and k = 3, one cycle gives 108 and step 1 adds 5, making 113. Rounding down keeps
  // k = -1 valid, which BottomTable asks for when there are no steady passes.
  const int64_t cycles = FloorDiv(k, m->step_count);
  const int32_t rest = static_cast<int32_t>(k - cycles * m->step_count);
  int64_t position = start + cycles * m->cycle_feed;
  for (int32_t i = 0; i < rest; ++i) position += m->feed[Mod(static_cast<int64_t>(m->step_phase) + i, m->step_count)];
  return position;
}

int64_t CountPasses(const MwPassMethod* m, int64_t start, int64_t end) {
  if (end < start) return -1;
  const int64_t n = (end - start) / m->cycle_feed * m->step_count;
  int64_t position = start + n / m->step_count * m->cycle_feed;
  int64_t count = n;
  for (int32_t step = m->step_phase; position <= end && count - n <= m->step_count; ++count) {
    position += m->feed[Mod(step, m->step_count)];
    ++step;
  }
  return count;
}

int32_t PlanPasses(MwLogicContext* ctx, int32_t L, bool allocate) {
  MwPassPlan* plan = &ctx->plan;
  Planner p{ctx, plan, ctx->services, ctx->logic, &plan->pattern, L, plan->nozzle_pitch};
  const MW_SERVICES* s = ctx->services;
  // Results and roles are reset first so that nothing from an earlier plan shows through when the
  // new pattern lacks a phase.
  for (int32_t& n : plan->phase_length) n = 0;
  plan->type5_extra = 0;
  plan->type5_method_count = 0;
  plan->max_nozzle = 0;
  plan->limit_line = L;
  plan->steady_period = 1;
  MwPassMethod** roles[] = {&plan->top, &plan->top_transition, &plan->steady, &plan->steady2,
                            &plan->bottom_transition, &plan->companion, &plan->bottom, &plan->end,
                            &plan->steady_ramp, &plan->ramp, &plan->bottom2};
  for (MwPassMethod** role : roles) *role = nullptr;
  int32_t type5 = 0;
  for (int32_t i = 0; i < p.Methods(); ++i) {
    MwPassMethod* m = p.Method(i);
    // Needed before any call of PositionOf or CountPasses. StartPhaseAdjusted replaces the value
    // for the methods whose feeds it changes.
    m->cycle_feed = static_cast<int16_t>(Sum(m->feed, m->step_count));
    for (int32_t k = 0; k < m->step_count; ++k)
      if (m->nozzle_range[k].end > plan->max_nozzle) plan->max_nozzle = m->nozzle_range[k].end;
    // If several methods share a code, the last one in the list takes the role.
    switch (m->method_code) {
      case 0: plan->top = m; break;
      case 9: plan->top_transition = m; break;
      case 1: plan->steady = m; break;
      case 21: plan->steady2 = m; break;
      case 6: plan->bottom_transition = m; break;
      case 7: plan->companion = m; break;
      case 10: plan->bottom = m; break;
      case 2: plan->end = m; break;
      case 3: plan->steady_ramp = m; break;
      case 4: plan->ramp = m; break;
      case 12: plan->bottom2 = m; break;
      default: break;
    }
    if (MethodType(m) == 5) ++type5;
  }
  const MwPassPattern* pat = &plan->pattern;
  plan->tail_extent = Clamp16(static_cast<int64_t>(pat->tail_list[pat->tail_count - 1]) + plan->max_nozzle);

  if (allocate) {
    MwNozzleMap* map = &ctx->map;
    const int32_t n = plan->max_nozzle;
    // One slot for each type 5 method counted above, which PhaseLengths fills. The nozzle lists
    // below are sized by the highest range end of any method.
    if (type5 > 0 && !(plan->type5_methods = NewCleared<MwPassMethod*>(s, type5))) return kLogicNoPlanList;
    map->nozzle_step = NewCleared<int32_t>(s, n);
    map->nozzle_group = NewCleared<int16_t>(s, n);
    map->nozzle_rule = NewCleared<int16_t>(s, n);
    map->nozzle_state = NewCleared<uint8_t>(s, n);
    map->block_pass_count = NewCleared<int16_t>(s, ctx->logic->block_count);
    if (!map->nozzle_step || !map->nozzle_group || !map->nozzle_rule || !map->nozzle_state || !map->block_pass_count)
      return kLogicNoPlanList;
  }
  const int32_t min_offset = ctx->ink_offset[ctx->min_offset_ink];
  // A positive smallest offset counts as 0, so d can move starts up the page but never down.
  const int32_t d = min_offset < 0 ? min_offset : 0;

  int32_t r = 0;
  if (pat->pattern_flags & 0x40) {
    if (!plan->steady) return kLogicEmptyCycle;
    plan->steady_count = plan->steady->step_count;
    // These allocations are made even when allocate is false, so such a plan also has to go
    // through ReleasePlan.
    plan->steady_adjust = NewCleared<int16_t>(s, plan->steady_count);
    plan->feed_copies = NewCleared<int16_t*>(s, p.Methods());
    if (!plan->steady_adjust || !plan->feed_copies) return kLogicNoPlanList;
    // The adjustments change private copies, never the resource.
    for (int32_t i = 0; i < p.Methods(); ++i) {
      MwPassMethod* m = p.Method(i);
      // These are exactly the codes whose feeds StartPhaseAdjusted writes to. A further code
      // adjusted there must be copied here as well.
      if (m->method_code != 10 && m->method_code != 12 && m->method_code != 2) continue;
      int16_t* copy = NewCleared<int16_t>(s, m->step_count);
      if (!copy) return kLogicNoPlanList;
      s->mem_copy(copy, m->feed, m->step_count * static_cast<int32_t>(sizeof(int16_t)));
      // The copy is recorded at once, so it is freed even if a later allocation in this loop
      // fails.
      plan->feed_copies[i] = copy;
      m->feed = copy;
    }
    r = p.StartPhaseAdjusted(d, allocate);
  } else {
    r = p.StartPhase(d, allocate);
  }
  if (r != 0 || !allocate) return r;

  const int32_t bottom_ink = ctx->bottom_input_ink;
  const int32_t f = ctx->ink_offset[ctx->input_ink_index[bottom_ink]];
  const int32_t g = ctx->input_ink_shift[bottom_ink];
  // The variant must exist before the end tables are built, since EndTables chooses its method by
  // it.
  if (ctx->logic->order_variant_on == 1) {
    if (!(plan->variant = NewCleared<MwVariant>(s, 1))) return kLogicNoPlanList;
    plan->variant->kind = ctx->logic->order_variant;
    p.VariantSplit(ctx->logic->pass_cycle);
  }
  // Flag 0x100 replaces the end tables by more steady passes, so neither end_passes nor pass_table
  // is built.
  if ((pat->pattern_flags & 0x100) && plan->phase_length[5] > 0) return p.CyclicSteady(f, g);
  if (plan->phase_length[5] == 0) {
    p.RecountWithoutEnd(d, g);
    return 0;
  }
  r = p.EndTables(d);
  if (r != 0) return r;
  // Trimming comes before VariantFlags, which sizes its flags by the shortened end phase.
  p.TrimEnd(f, g);
  return plan->variant ? p.VariantFlags() : 0;
}

void ReleasePlan(MwLogicContext* ctx) {
  const MW_SERVICES* s = ctx->services;
  MwPassPlan* plan = &ctx->plan;
  MwNozzleMap* map = &ctx->map;
  // The copies and pass_flags go first, as they are reached through feed_copies and variant, which
  // the list below frees. The feeds that belong to the resource are left alone.
  if (plan->feed_copies) {
    for (int32_t i = 0; i < plan->pattern.method_count; ++i) s->free(plan->feed_copies[i]);
  }
  if (plan->variant) s->free(plan->variant->pass_flags);
  for (void* p : {static_cast<void*>(plan->pass_table), static_cast<void*>(plan->end_passes),
                  static_cast<void*>(plan->type5_steps), static_cast<void*>(plan->type5_methods),
                  static_cast<void*>(plan->methods), static_cast<void*>(plan->feed_copies),
                  static_cast<void*>(plan->steady_adjust), static_cast<void*>(plan->variant),
                  static_cast<void*>(map->nozzle_step), static_cast<void*>(map->nozzle_group),
                  static_cast<void*>(map->nozzle_rule), static_cast<void*>(map->nozzle_state),
                  static_cast<void*>(map->block_pass_count)})
    s->free(p);
  // The nozzle pitch is the one value that outlives the plan, because the next PlanPasses call
  // reads it from here. Clearing the rest lets a new plan start from null pointers.
  const int16_t pitch = plan->nozzle_pitch;
  s->mem_set(plan, 0, sizeof(*plan));
  plan->nozzle_pitch = pitch;
  map->nozzle_step = nullptr;
  map->nozzle_group = nullptr;
  map->nozzle_rule = nullptr;
  map->nozzle_state = nullptr;
  map->block_pass_count = nullptr;
}

}  // namespace mw_plan
