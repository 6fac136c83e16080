// Which mask rows a nozzle line is ANDed with (by the nozzle's state and
// rule in the pass's nozzle map, and for a nozzle where two blocks meet by
// the joint's rule as well), where in a row the line starts, and the two
// kernels. A line with no mask to point at (no rule, no entry, no rule
// words) goes unmasked, so the pass stays complete.
#include <cstdint>
#include <cstring>

#include "weave/mw_full_engine.h"

namespace {

// These are the flag bits 0x1, 0x2, 0x4, 0x8, 0x40 and 0x200, the same set BuildTables makes
// pattern masks for. A bit added here without a builder there gives entries with no masks, and
// their lines go unmasked.
constexpr uint16_t kPatternKinds = 0x24F;
constexpr uint16_t kPatternNo200 = 0x4F;
constexpr uint16_t kRuleWordKinds = 0x30;

// The remainder is brought into 0..n-1 because % keeps the sign of a: -3 with n = 8 gives 5, not
// -3.
int32_t PosMod(int64_t a, int64_t n) {
  if (n <= 0) return 0;
  const int64_t r = a % n;
  return static_cast<int32_t>(r < 0 ? r + n : r);
}

struct Rule {
  const MwMaskEntry* entry;  // null: none
  uint16_t flags;
};

// The entry of rule index r for stored ink s; a rule outside the index
// table is no rule.
Rule EntryOf(const MwWeaveEngine* e, int32_t r, int32_t s) {
  const MwMaskState& m = e->mask;
  const MwMaskIndex* index = m.index;
  if (!index || !index->table || r < 0 || r >= index->rows || index->columns < 1) return {nullptr, 0};
  // With a single column PosMod gives 0 for any s, so all inks share one rule per row.
  const int32_t x = index->table[r * index->columns + PosMod(s, index->columns)];
  if (x < 0 || x >= m.entry_count) return {nullptr, 0};
  const MwMaskEntry* E = &m.entries[x];
  // An entry that BuildTables left unused still has rule -1. An extra entry sits past the rule
  // list but names the rule it was made from, so the flags are read through E->rule and not
  // through x.
  if (E->rule < 0 || E->rule >= e->head->output_rule_count) return {nullptr, 0};
  return {E, e->head->output_rules[E->rule].rule_flags};
}

bool ColumnMapRows(const MwWeaveEngine* e) {
  return e->features.column_map && e->head->column_map && e->head->column_map->first == 2 && e->head->column_map->k > 0;
}

// A pattern row of E on a side: false when E has no masks.
bool PatternRow(const MwWeaveEngine* e, const MwMaskEntry* E, uint16_t F, bool side_b, int64_t k, int32_t m, int32_t a,
                const uint8_t** mask, int32_t* period, int16_t* phase) {
  if (!E || !E->mask_a || !E->mask_b || E->rows <= 0 || E->period <= 0) return false;
  // With column_map->k = 3, rows 0, 1 and 2 all read mask row 0 and row 3 reads mask row 1.
  if (ColumnMapRows(e)) k /= e->head->column_map->k;
  const uint8_t* base = side_b ? E->mask_b : E->mask_a;
  int64_t at = static_cast<int64_t>(PosMod(k, E->rows)) * E->period;
  // Only masks of the 0x1 and 0x2 kinds are allocated with one block per group. Adding the group
  // offset for another kind would point past its mask.
  if (F & 0x3) at += static_cast<int64_t>(e->mask.group) * E->row_group_bytes;
  *mask = base + at;
  *period = E->period;
  *phase = static_cast<int16_t>(PosMod(static_cast<int64_t>(a) / e->G + m, E->period));
  // The phase is wrapped into the period: a / G = 70 and m = 4 with a period of 64 start the line
  // at mask byte 10.
  return true;
}

bool RuleWord(const MwWeaveEngine* e, const MwBlockWindow* w, bool side_b, const uint8_t** mask, int32_t* period,
              int16_t* phase) {
  const MwMaskState& m = e->mask;
  // w->mask counts from one, so 0 becomes -1 and is refused below as no word.
  const int32_t word = w->mask - 1;
  if (m.rule_word_count != 1 || !m.words_a || word < 0 || word >= e->head->entry_word_8) return false;
  *mask = reinterpret_cast<const uint8_t*>(side_b ? &m.words_b[word] : &m.words_a[word]);
  *period = 4;
  *phase = 0;
  return true;
}

}  // namespace

void MwMaskSelectGroup(const MwHeadTable* head, MwMaskState* mask, const MwLogicContext* logic, int32_t column,
                       int32_t layer_term) {
  const int32_t n = head->head_bytes_20.count;
  if (n <= 1) return;
  const auto g = static_cast<int16_t>(layer_term + MwLogicInkRank(logic, column));
  // A sum outside the groups on either side takes the last one: with n = 4, a sum of 2 picks group
  // 2, while 5 and -1 both pick group 3.
  mask->group = static_cast<int16_t>(g >= 0 && g < n ? g : n - 1);
}

// Phases 0 and 1 serve side A and phases 2 and 3 side B. In each pair the first depends on the
// ramp passes (flag 0x8000) and the second does not (flag 0x2000). When the guard returns early,
// the phases keep their earlier values.
void MwMaskPhases(const MwHeadTable* head, MwMaskState* mask, const MwLogicContext* logic, int32_t column,
                  int32_t group) {
  const int32_t w = head->head_bytes_40.count;
  if (!mask->ink_row_bytes || w <= 0 || group < 0 || group >= mask->ink_row_rows || column < 0 ||
      column >= mask->ink_row_columns)
    return;
  int32_t p_in = 0, p_out = 0;
  MwLogicGetRampPasses(logic, &p_in, &p_out);
  const int32_t b = mask->ink_row_bytes[group * mask->ink_row_columns + column];
  auto offset = [&](int32_t x) {
    const int64_t xp = x >= 0 ? x : w + (x % w);
    // The factor 4 makes each shift a whole number of words, so adding it does not change whether
    // the kernels can work word by word.
    return static_cast<int16_t>(4 * head->head_bytes_40.items[PosMod(xp + b, w)]);
  };
  mask->phases[0] = offset(p_in);
  mask->phases[1] = offset(0);
  mask->phases[2] = offset(p_out);
  mask->phases[3] = offset(0);
}

// Returns 0 for an unmasked line, 1 for a rule word and 2 for a pattern row. The mask goes into
// the first slot of the kernel settings; MwMaskChooseOverlap can then add the joint's mask in the
// second.
int32_t MwMaskChoose(const MwBlockWindow* w, MwWeaveEngine* e, int32_t a, int32_t i, int32_t s) {
  const int32_t state = w->nozzle_state[i] & 0x7F;
  if (state == 1) return 0;
  const Rule rule = EntryOf(e, w->nozzle_rule ? w->nozzle_rule[i] : -1, s);
  const uint16_t F = rule.flags;
  bool side_b = false, pattern = false, word = false;
  switch (state) {
    case 2:
    case 3:
      if (F & kPatternKinds) {
        side_b = state == 3;
        pattern = true;
      } else if (F & 0x10) {
        side_b = w->parity != 0;
        word = true;
      } else if (F & 0x20) {
        side_b = state == 3;
        word = true;
      }
      break;
    case 5:
      side_b = w->mask != w->mask2;
      word = true;
      break;
    case 6:
    case 7:
      side_b = state == 7;
      // A 0x200 rule does not count as a pattern in states 6 and 7, so such a nozzle falls back to
      // the rule word.
      pattern = (F & kPatternNo200) != 0;
      word = !pattern;
      break;
    default:
      break;
  }
  MwMaskSettings& k = e->kernel_settings;
  e->mask_kernel = MwMaskKernelSingle;
  if (word) return RuleWord(e, w, side_b, &k.first, &k.first_period, &k.first_phase) ? 1 : 0;
  if (!pattern) return 0;
  const MwMaskEntry* E = rule.entry;
  int64_t row = w->nozzle_step ? w->nozzle_step[i] : 0;
  // When the block has fewer passes than the mask has rows, state 3 uses the last rows: with 10
  // rows and 6 passes, steps 0 to 5 read rows 4 to 9.
  if ((F & 0x200) && state == 3 && E && w->block_pass_count > 0 && w->block_pass_count < E->rows)
    row += E->rows - w->block_pass_count;
  const int16_t* ph = e->mask.phases;
  const int32_t m = side_b ? ((F & 0x8000) ? ph[2] : (F & 0x2000) ? ph[3] : 0)
                           : ((F & 0x8000) ? ph[0] : (F & 0x2000) ? ph[1] : 0);
  return PatternRow(e, E, F, side_b, row, m, a, &k.first, &k.first_period, &k.first_phase) ? 2 : 0;
}

// Adds the joint's mask to the choice passed in as type. The result is 3 for two rule words, 4 for
// a word and a pattern in either order, and 5 for two patterns; type comes back unchanged when the
// joint adds nothing.
int32_t MwMaskChooseOverlap(int32_t j, const MwBlockWindow* w, MwWeaveEngine* e, int32_t a, int32_t type, int32_t s) {
  bool side_b = false;
  int32_t q = 0;
  const int16_t* buffer = nullptr;
  if (j >= w->prev_overlap_first && j < w->prev_overlap_end) {
    q = j - w->prev_overlap_first;
    buffer = w->prev_overlap_buffer;
  } else {
    side_b = true;
    q = j - w->next_overlap_first;
    buffer = w->next_overlap_buffer;
  }
  if (!buffer) return type;
  // The joint's buffer holds block_overlap entries from the later block's
  // start; a nozzle the pass logic ranges past them has no joint rule.
  const MwLogicContext* l = e->logic;
  // Joint n lies between blocks n and n + 1, so the joint with the previous block is block - 1 and
  // the one with the next is block.
  const int32_t joint = side_b ? w->block : w->block - 1;
  if (!l || joint < 0 || joint + 1 >= l->logic->block_count || !l->map.overlap_buffers) return type;
  const int16_t* base = l->map.overlap_buffers[joint];
  const int64_t at = (base ? buffer - base : -1) + q;
  if (!base || q < 0 || at < 0 || at >= l->logic->block_overlap[joint]) return type;
  const Rule rule = EntryOf(e, buffer[q], s);
  const uint16_t F = rule.flags;
  MwMaskSettings& k = e->kernel_settings;
  // With type 0 the first slot is free, so the joint's mask goes there and the single kernel is
  // enough.
  const bool first = type == 0;
  const uint8_t** mask = first ? &k.first : &k.second;
  int32_t* period = first ? &k.first_period : &k.second_period;
  int16_t* phase = first ? &k.first_phase : &k.second_phase;
  int32_t out = type;
  if (F & kPatternKinds) {
    const int16_t* ph = e->mask.phases;
    const int32_t m = (F & 0x8000) ? ph[0] : (F & 0x2000) ? ph[1] : 0;
    if (PatternRow(e, rule.entry, F, side_b, q, m, a, mask, period, phase)) out = type == 0 ? 2 : type == 1 ? 4 : 5;
  } else if (F & kRuleWordKinds) {
    if (RuleWord(e, w, side_b, mask, period, phase)) out = type == 0 ? 1 : type == 1 ? 3 : 4;
  }
  e->mask_kernel = out >= 3 ? MwMaskKernelDouble : MwMaskKernelSingle;
  return out;
}

// Both kernels give D[n] = S[n] AND mask[(phase + n) mod period] (and the
// second mask likewise); whole words go at once where every mask's
// position falls on a word of a period that is a multiple of 4.
void MwMaskKernelSingle(const uint8_t* src, int32_t n, const MwMaskSettings* m, uint8_t* dst) {
  const uint8_t* mask = m->first;
  const int32_t period = m->first_period;
  if (n <= 0 || period <= 0) return;
  int32_t pos = PosMod(m->first_phase, period);
  int32_t i = 0;
  if (period % 4 == 0) {
    for (; i < n && (pos & 3) != 0; ++i) {
      dst[i] = src[i] & mask[pos];
      if (++pos == period) pos = 0;
    }
    // Here pos and period are both multiples of 4, so a word read ends at the period at the
    // latest. With phase 6, period 64 and n = 13, two single bytes come first, then two words,
    // then three bytes in the tail loop.
    for (; i + 4 <= n; i += 4) {
      uint32_t s, k;
      std::memcpy(&s, src + i, 4);
      std::memcpy(&k, mask + pos, 4);
      s &= k;
      std::memcpy(dst + i, &s, 4);
      pos += 4;
      if (pos == period) pos = 0;
    }
  }
  for (; i < n; ++i) {
    dst[i] = src[i] & mask[pos];
    if (++pos == period) pos = 0;
  }
}

void MwMaskKernelDouble(const uint8_t* src, int32_t n, const MwMaskSettings* m, uint8_t* dst) {
  const uint8_t* a = m->first;
  const uint8_t* b = m->second;
  const int32_t pa = m->first_period, pb = m->second_period;
  if (n <= 0 || pa <= 0 || pb <= 0) return;
  int32_t x = PosMod(m->first_phase, pa), y = PosMod(m->second_phase, pb);
  int32_t i = 0;
  // Both positions must reach a word boundary on the same byte. Positions 5 and 9 do so after
  // three bytes, at 8 and 12; 5 and 6 never would, so such a line runs bytewise in the last loop.
  if (pa % 4 == 0 && pb % 4 == 0 && (x & 3) == (y & 3)) {
    for (; i < n && (x & 3) != 0; ++i) {
      dst[i] = src[i] & a[x] & b[y];
      if (++x == pa) x = 0;
      if (++y == pb) y = 0;
    }
    for (; i + 4 <= n; i += 4) {
      uint32_t s, ka, kb;
      std::memcpy(&s, src + i, 4);
      std::memcpy(&ka, a + x, 4);
      std::memcpy(&kb, b + y, 4);
      s &= ka & kb;
      std::memcpy(dst + i, &s, 4);
      x += 4;
      if (x == pa) x = 0;
      y += 4;
      if (y == pb) y = 0;
    }
  }
  for (; i < n; ++i) {
    dst[i] = src[i] & a[x] & b[y];
    if (++x == pa) x = 0;
    if (++y == pb) y = 0;
  }
}
