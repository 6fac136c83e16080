// Inside the pass logic: pass planning (the phases of a page and where each
// method's passes stand) and nozzle assignment (the nozzle map of one
// pass), with the arithmetic of a method's feed and mask cycles that both
// share and the pattern, row and skip lookups of the logic's queries.
#pragma once

#include <cstdint>

#include "weave/mw_logic.h"

namespace mw_plan {

// a mod n in 0 .. n - 1; 0 for n < 1.
inline int32_t Mod(int64_t a, int64_t n) {
  if (n < 1) return 0;
  const int64_t r = a % n;
  return static_cast<int32_t>(r < 0 ? r + n : r);
}

// Floor division for n > 0.
inline int64_t FloorDiv(int64_t a, int64_t n) {
  const int64_t q = a / n;
  return (a % n != 0 && (a < 0) != (n < 0)) ? q - 1 : q;
}

inline int32_t Clamp32(int64_t v) {
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}
inline int16_t Clamp16(int64_t v) {
  return static_cast<int16_t>(v > INT16_MAX ? INT16_MAX : v < INT16_MIN ? INT16_MIN : v);
}

// A cleared block of count elements through the services; null for
// count < 1, a size beyond 32 bits or no memory.
template <typename T>
T* NewCleared(const MW_SERVICES* s, int64_t count) {
  const int64_t bytes = count * static_cast<int64_t>(sizeof(T));
  if (count <= 0 || bytes > INT32_MAX) return nullptr;
  auto* p = static_cast<T*>(s->alloc(static_cast<int32_t>(bytes)));
  if (p) s->mem_set(p, 0, static_cast<int32_t>(bytes));
  return p;
}

// The pattern a slot (0-3) selects; null when the slot has none.
inline const MwPassPattern* SlotPattern(const MwLogicTable* logic, int32_t slot) {
  if (slot < 0 || slot > 3 || logic->slot_pattern[slot] < 0 || logic->slot_pattern[slot] >= logic->pattern_count)
    return nullptr;
  return &logic->patterns[logic->slot_pattern[slot]];
}

// The row of an ink code; -1 when no row has it.
inline int32_t RowOf(const MwLogicTable* logic, int32_t code) {
  for (int32_t n = 0; n < logic->row_count; ++n)
    if (logic->row_ink_codes[n] == code) return n;
  return -1;
}

// Whether pass `index` of the method `code` is one the pattern skips.
inline bool Skipped(const MwPassPattern* p, int32_t code, int32_t index) {
  for (int32_t j = 0; j < p->skip_count; ++j)
    if (p->skip_kind[j] == code && p->skip_pass[j] == index) return true;
  return false;
}

inline int32_t MethodType(const MwPassMethod* m) { return m->method_code % 20; }
inline int32_t MethodGroup(const MwPassMethod* m) { return m->method_code / 20; }

// Pass k of a method: its step, its mask elements and its position
// relative to `start` (whole cycles, then the feeds from step_phase).
inline int32_t StepOf(const MwPassMethod* m, int64_t k) { return Mod(k + m->step_phase, m->step_count); }
inline int16_t MaskOf(const MwPassMethod* m, int64_t k) { return m->mask[Mod(k + m->mask_phase, m->mask_count)]; }
inline int16_t Mask2Of(const MwPassMethod* m, int64_t k) {
  return m->mask2[Mod(k + m->mask2_phase, m->mask2_count)];
}
int64_t PositionOf(const MwPassMethod* m, int64_t start, int64_t k);

// No pattern has more passes than this within one head span; a walk that
// visits that many ends, however odd the resource.
constexpr int32_t kMaxVisits = 1 << 16;

// Visits a method's passes in order: index k, step and position.
struct Walk {
  const MwPassMethod* m;
  int64_t k;
  int32_t step;
  int64_t position;
  int32_t visits = 0;

  Walk(const MwPassMethod* method, int64_t start) : m(method), k(0), step(StepOf(method, 0)), position(start) {}
  // Whether the current pass is not beyond the limit and the walk may go on.
  bool Before(int64_t limit) { return position <= limit && visits++ < kMaxVisits; }
  void Next() {
    position += m->feed[step];
    ++k;
    step = step + 1 == m->step_count ? 0 : step + 1;
  }
  // Skips whole cycles while they end before `target`, keeping k exact.
  void SkipBefore(int64_t target) {
    const int64_t cycles = (target - position) / m->cycle_feed - 1;
    if (cycles > 0) {
      k += cycles * m->step_count;
      position += cycles * m->cycle_feed;
    }
  }
};

// The number of passes from start while the position is not beyond end
// (whole cycles first, then step by step); -1 when end lies before start.
int64_t CountPasses(const MwPassMethod* m, int64_t start, int64_t end);

// Planning of the selected pattern for page length L.
int32_t PlanPasses(MwLogicContext* context, int32_t L, bool allocate);
// Frees what planning allocated and clears the plan's pointers.
void ReleasePlan(MwLogicContext* context);

// Nozzle assignment: the map of pass p; false when the pass lies beyond
// the plan or a folded pass misses the nozzles of the real one.
bool FillNozzleMap(MwLogicContext* context, int32_t p);

}  // namespace mw_plan
