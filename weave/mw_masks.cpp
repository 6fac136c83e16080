// The masks that decide which dots of a line a pass keeps, built once per
// job or page from the resource's output rules: the rule words, the
// pattern masks of each rule kind, the index from a nozzle's rule and ink
// to a mask entry, the ink-row bytes of the phase-selecting rules, and the
// default rotation lists when the resource leaves them out. Every index
// the resource supplies is checked here, so the masks never point past a
// list: a rule that would is refused with 75.
#include <cstdint>

#include "weave/mw_full_engine.h"
#include "weave/mw_plan.h"
#include "weave/mw_status.h"

using namespace mw_status;
using mw_plan::NewCleared;

namespace {

int32_t PosMod(int64_t a, int64_t n) {
  if (n <= 0) return 0;
  const int64_t r = a % n;
  return static_cast<int32_t>(r < 0 ? r + n : r);
}

uint64_t RotateRight(uint64_t v, int32_t n) {
  // Zero needs its own path below, since shifting a 64-bit value by 64 is undefined.
  n &= 63;
  return n == 0 ? v : (v >> n) | (v << (64 - n));
}

uint32_t RotateRight32(uint32_t v, int32_t n) {
  n &= 31;
  return n == 0 ? v : (v >> n) | (v << (32 - n));
}

int32_t Gcd(int32_t a, int32_t b) {
  while (b != 0) {
    const int32_t t = a % b;
    a = b;
    b = t;
  }
  return a;
}

// The permutation lists x <- (13 x + 7) mod m from x = m - 1.
int32_t DefaultList(const MW_SERVICES* s, MwCounted<uint8_t>* list, int32_t m, bool with_zero, int32_t failure) {
  // A list that the resource supplied, or that an earlier call filled, is kept, so this can be
  // called for each rule that needs it.
  if (list->count > 0) return 0;
  const int32_t n = with_zero ? m : m - 1;
  auto* items = NewCleared<uint8_t>(s, n);
  if (!items) return failure;
  // The old items go only after the new allocation has succeeded, so a failure leaves the list as
  // it was.
  s->free(list->items);
  int32_t x = m - 1, at = 0;
  // For a power of two m the sequence visits each value below m once, so m steps fill the list
  // exactly, with or without zero. For m = 32 it starts 26, 25, 12.
  for (int32_t step = 0; step < m; ++step) {
    x = (13 * x + 7) % m;
    if ((x != 0 || with_zero) && at < n) items[at++] = static_cast<uint8_t>(x);
  }
  list->items = items;
  list->count = static_cast<int16_t>(n);
  return 0;
}

void FreeEntries(const MW_SERVICES* s, MwMaskEntry* entries, int32_t count) {
  if (!entries) return;
  for (int32_t i = 0; i < count; ++i) {
    s->free(entries[i].mask_a);
    s->free(entries[i].mask_b);
  }
  s->free(entries);
}

// Only the table is freed. The record itself stays, because BuildIndex fills it again and
// MwMaskFree releases it at the end.
void FreeIndex(const MW_SERVICES* s, MwMaskIndex* index) {
  if (!index) return;
  s->free(index->table);
  index->table = nullptr;
}

bool Pattern12(uint16_t f) { return (f & 0x3) != 0; }

// The spread value of step i of n.
bool Spread(const MwOutputRule& rule, int32_t i, int32_t n, int32_t* s) {
  if (!rule.rule_ext6 || n <= 0) return false;
  const int64_t lo = rule.rule_ext6->values[1], hi = rule.rule_ext6->values[2];
  const int64_t c = hi - lo + 1;
  // The range lo..hi is cut into n steps and each takes the start of the next part, the last one
  // hi. With lo = 1, hi = 16 and n = 4 the values are 5, 9, 13 and 16.
  const int64_t u = c * (i + 1) / n;
  int64_t v = u < c ? lo + u : hi;
  // Kind12 subtracts 1 from a spread value to get an index, so a value below 1 would become a
  // negative one.
  if (v < 1) v = 1;
  *s = static_cast<int32_t>(v);
  return true;
}

// The value of step i: the rule's own, or the spread.
bool StepValue(const MwOutputRule& rule, int32_t i, int32_t n, int32_t* v) {
  // The rule's own values win over the spread. A step past their count is refused, and the callers
  // turn that into kCoreBadMaskRule.
  if (rule.rule_values) {
    if (i >= rule.rule_count) return false;
    *v = rule.rule_values[i];
    return true;
  }
  return Spread(rule, i, n, v);
}

// Makes the two masks of one entry. Each Kind method sets rows, period and row_group_bytes, which
// PatternRow uses to find a row, before it fills the bytes. The masks belong to the entry from the
// moment they are allocated, so after a failure they are released with the entries.
struct Builder {
  MwWeaveEngine* e;
  const MW_SERVICES* s;
  const MwHeadTable* h;

  // The pattern bytes of kind a (1: 64 of list 8, else 32 of list 10),
  // defaulted when the resource leaves them out.
  int32_t PatternBytes(int32_t a, const MwCounted<uint8_t>** list) {
    MwHeadTable* head = e->head;
    *list = a == 1 ? &h->head_bytes_8 : &h->head_bytes_10;
    // The defaults leave out zero, so they hold 63 and 31 values. DefaultList fills them in
    // e->head, the same table h points to, so the list returned above is the filled one.
    return a == 1 ? DefaultList(s, &head->head_bytes_8, 64, false, kCoreNoBytes8)
                  : DefaultList(s, &head->head_bytes_10, 32, false, kCoreNoBytes10);
  }

  int32_t Alloc(MwMaskEntry* E, int64_t bytes, int32_t failure) {
    E->mask_a = NewCleared<uint8_t>(s, bytes);
    E->mask_b = NewCleared<uint8_t>(s, bytes);
    // If only one of the two allocations succeeds, it stays in the entry and is freed along with
    // it.
    return E->mask_a && E->mask_b ? 0 : failure;
  }

  // Builds 64-byte rows laid out by group and then by step, one block of n rows per group. A row
  // is eight slots of eight bytes, each holding the step's 64-bit pattern after one more rotation.
  int32_t Kind12(MwMaskEntry* E, const MwOutputRule& rule, int32_t n) {
    const int32_t a = (rule.rule_flags & 0x1) ? 1 : 2;
    const MwCounted<uint8_t>* bytes = nullptr;
    int32_t r = PatternBytes(a, &bytes);
    if (r != 0) return r;
    const MwCounted<uint8_t>& list = *bytes;
    const int32_t groups = h->head_bytes_20.count;
    if (groups <= 0) return kCoreBadMaskRule;
    E->rows = n;
    E->period = 64;
    // This is the distance between groups, which PatternRow multiplies by the selected group.
    E->row_group_bytes = n * 64;
    r = Alloc(E, static_cast<int64_t>(groups) * n * 64, kCoreNoMasks12);
    if (r != 0) return r;
    for (int32_t g = 0; g < groups; ++g) {
      int32_t at = 0;
      for (int32_t i = 0; i < n; ++i) {
        int32_t p = 0;
        if (!StepValue(rule, i, n, &p)) return kCoreBadMaskRule;
        // Spread values count from one, while the rule's own values are already indexes from zero.
        if (!rule.rule_values) p -= 1;
        if (p < 0 || 2 * static_cast<int64_t>(p) + 1 >= h->head_list_1.count) return kCoreBadMaskRule;
        // Two 32-bit items make one pattern, the first being the high half. The cast to unsigned
        // keeps a negative second item from spilling ones into that half.
        uint64_t pattern = (static_cast<uint64_t>(static_cast<uint32_t>(h->head_list_1.items[2 * p])) << 32) |
                           static_cast<uint32_t>(h->head_list_1.items[2 * p + 1]);
        uint8_t* row_a = E->mask_a + (static_cast<int64_t>(g) * n + i) * 64;
        uint8_t* row_b = E->mask_b + (static_cast<int64_t>(g) * n + i) * 64;
        for (int32_t slot = 0; slot < 8; ++slot) {
          const int32_t byte = list.items[at];
          at = at + 1 == list.count ? 0 : at + 1;
          // Rotations add up from slot to slot. A list byte of 5, a group byte of 3 and a = 2 turn
          // the pattern by 16 bits.
          pattern = RotateRight(pattern, PosMod((static_cast<int64_t>(byte) + h->head_bytes_20.items[g]) * a, 64));
          for (int32_t b = 0; b < 8; ++b) {
            const auto v = static_cast<uint8_t>(pattern >> (56 - 8 * b));
            row_a[slot * 8 + b] = v;
            // Side B is the complement, so it keeps exactly the dots that side A drops.
            row_b[slot * 8 + b] = static_cast<uint8_t>(~v);
          }
        }
        // One list byte is skipped after each row, so a row moves on by nine: with 63 bytes the
        // rows start at 0, 9, 18 and so on, and row 7 starts at 0 again.
        at = at + 1 == list.count ? 0 : at + 1;
      }
    }
    return 0;
  }

  // Builds all rows from one running rotation of a single pattern. Slot k of a row holds the
  // pattern as it stands 180 * k steps further on, so the rows overlap in the sequence and are
  // written while it runs.
  int32_t Kind48(MwMaskEntry* E, const MwOutputRule& rule, int32_t n) {
    const int32_t a = (rule.rule_flags & 0x4) ? 1 : 2;
    const MwCounted<uint8_t>* bytes = nullptr;
    int32_t r = PatternBytes(a, &bytes);
    if (r != 0) return r;
    const MwCounted<uint8_t>& list = *bytes;
    const MwCounted<int32_t>& patterns = a == 1 ? h->head_list_2 : h->head_list_4;
    if (patterns.count < 2) return kCoreBadMaskRule;
    const int32_t len = list.count;
    const int32_t M = 64 / a;
    int64_t sum = 0;
    for (int32_t i = 0; i < len; ++i) sum += list.items[i];
    const int32_t rem = static_cast<int32_t>(sum % M);
    // After len steps the pattern has turned by the list's sum, and it repeats once those turns
    // add up to a full circle. The default list of 31 values sums to 496; modulo 32 that leaves
    // 16, so the cycle is 31 * 2 = 62 steps.
    const int64_t cycle = rem == 0 ? len : static_cast<int64_t>(len) * M / Gcd(M, rem);
    // Rows past the cycle would repeat earlier ones, so they are not stored; PatternRow wraps the
    // row number by E->rows instead.
    const int32_t d = static_cast<int32_t>(n < cycle ? n : cycle);
    E->rows = d;
    E->period = 64;
    E->row_group_bytes = d * 64;
    r = Alloc(E, static_cast<int64_t>(d) * 64, kCoreNoMasks48);
    if (r != 0) return r;
    uint64_t pattern = (static_cast<uint64_t>(static_cast<uint32_t>(patterns.items[0])) << 32) |
                       static_cast<uint32_t>(patterns.items[1]);
    // The sequence must run on until the eighth slot of the last row is filled, 180 * 7 = 1260
    // steps after its first slot.
    const int64_t last = static_cast<int64_t>(d) - 1 + 180 * 7;
    for (int64_t t = 0; t <= last; ++t) {
      pattern = RotateRight(pattern, PosMod(static_cast<int64_t>(list.items[t % len]) * a, 64));
      for (int32_t k = 0; k < 8; ++k) {
        // Step t fills slot k of row t - 180 * k. Slot 2 of row 10 is therefore written at t =
        // 370, and steps that fall outside the rows are passed over.
        const int64_t row = t - 180 * k;
        if (row < 0 || row >= d) continue;
        for (int32_t b = 0; b < 8; ++b) {
          const auto v = static_cast<uint8_t>(pattern >> (56 - 8 * b));
          E->mask_a[row * 64 + k * 8 + b] = v;
          E->mask_b[row * 64 + k * 8 + b] = static_cast<uint8_t>(~v);
        }
      }
    }
    return 0;
  }

  // Compares matrix bytes with a threshold per step and packs the results into mask bytes. Side B
  // is the complement of side A.
  int32_t Kind40(MwMaskEntry* E, const MwOutputRule& rule, int32_t n) {
    const MwRuleExt4* x = rule.rule_ext4;
    if (!x || x->first >= h->head_tables_100.count || x->value <= 0) return kCoreBadMaskRule;
    const MwHeadMatrix100& mat = h->head_tables_100.items[x->first];
    const int32_t R = mat.rows, C = mat.columns, P = x->value, f = x->second;
    if (R <= 0 || C <= 0 || !mat.bytes) return kCoreBadMaskRule;
    E->rows = n;
    E->period = P;
    E->row_group_bytes = n * P;
    const int32_t r = Alloc(E, static_cast<int64_t>(n) * P, kCoreNoMasks40);
    if (r != 0) return r;
    // At two bits per pixel a mask byte covers four dots, and a kept dot needs both of its bits
    // set, hence the on value 3.
    const int32_t bits = h->bits_per_pixel == 2 ? 2 : 1;
    const int32_t on_value = bits == 2 ? 3 : 1;
    const int32_t per_byte = 8 / bits;
    for (int32_t step = 0; step < n; ++step) {
      int32_t t = 0;
      if (!StepValue(rule, step, n, &t)) return kCoreBadMaskRule;
      t &= 0xFF;
      int32_t i = step, on = on_value, off = 0;
      // Steps past the middle mirror an earlier one: with n = 8, step 6 uses matrix column 2,
      // threshold 255 - t and swapped on and off values. If the thresholds of steps 2 and 6 add up
      // to 255, their rows are exact complements.
      if (i > n / 2) {
        t = 255 - t;
        i = n - i;
        on = 0;
        off = on_value;
      }
      uint8_t* row_a = E->mask_a + static_cast<int64_t>(step) * P;
      uint8_t* row_b = E->mask_b + static_cast<int64_t>(step) * P;
      for (int32_t byte = 0; byte < P; ++byte) {
        int32_t v = 0;
        for (int32_t k = 0; k < per_byte; ++k) {
          const int64_t p = static_cast<int64_t>(byte) * per_byte + k;
          // The matrix is stored column by column, R bytes each, and each further R dots move f
          // columns on. With R = 128, C = 64, f = 5 and step 3, dot 300 reads column 13, row 44.
          const int32_t block = PosMod((i % C) + static_cast<int64_t>(f) * (p / R), C);
          const uint8_t m = mat.bytes[static_cast<int64_t>(block) * R + p % R];
          // Dots are shifted in from the right, so the first dot of a byte ends up in its top
          // bits.
          v = (v << bits) | (m < t ? on : off);
        }
        row_a[byte] = static_cast<uint8_t>(v);
        row_b[byte] = static_cast<uint8_t>(~v);
      }
    }
    return 0;
  }

  // Copies ready-made matrix columns instead of computing dots. Side A reads the first half of the
  // columns and side B the second, so B comes from the resource and is not derived from A.
  int32_t Kind200(MwMaskEntry* E, const MwOutputRule& rule, int32_t n) {
    const MwRuleExt3* x = rule.rule_ext3;
    if (!x || x->byte >= h->head_tables_200.count || x->value <= 0) return kCoreBadMaskRule;
    const MwHeadMatrix200& mat = h->head_tables_200.items[x->byte];
    const int32_t R = mat.rows, C = mat.columns, P = x->value;
    // Side B reads column C / 2 + i, so n may not exceed C / 2 or the last steps would run off the
    // matrix.
    if (R <= 0 || C <= 0 || !mat.bytes || n > C / 2) return kCoreBadMaskRule;
    E->rows = n;
    E->period = P;
    E->row_group_bytes = n * P;
    const int32_t r = Alloc(E, static_cast<int64_t>(n) * P, kCoreNoMasks200);
    if (r != 0) return r;
    for (int32_t i = 0; i < n; ++i) {
      for (int32_t side = 0; side < 2; ++side) {
        const uint8_t* column = mat.bytes + static_cast<int64_t>(side == 0 ? i : C / 2 + i) * R;
        uint8_t* row = (side == 0 ? E->mask_a : E->mask_b) + static_cast<int64_t>(i) * P;
        if (h->bits_per_pixel != 2) {
          for (int32_t j = 0; j < P; ++j) row[j] = column[j % R];
          continue;
        }
        // Each byte widened into two; an odd period takes the first of the
        // last pair only.
        for (int32_t j = 0; j < P; ++j) {
          const uint8_t v = column[(j / 2) % R];
          int32_t w = 0;
          const int32_t top = j % 2 == 0 ? 7 : 3;
          // Each source bit becomes a pair of equal bits, the high nibble going to the even byte
          // and the low one to the odd byte: 0xA0 gives 0xCC and then 0x00.
          for (int32_t b = top; b > top - 4; --b) w = (w << 2) | (((v >> b) & 1) ? 3 : 0);
          row[j] = static_cast<uint8_t>(w);
        }
      }
    }
    return 0;
  }
};

// The row count of an entry: its rule's, or the span of the first extra
// row that holds it.
int32_t EntrySteps(const MwWeaveEngine* e, int32_t index, const MwOutputRule& rule, int32_t f) {
  if (rule.rule_count != 0) return rule.rule_count;
  const MwMaskIndex* x = e->mask.index;
  const int32_t first_row = f >= 0 ? f : e->head->output_order_count;
  for (int32_t row = first_row; row < x->rows; ++row) {
    // With a pass rule row f only that row and the extra rows are searched; the ordinary rows
    // between them are skipped. Without one the search starts at the extra rows.
    if (f >= 0 && row > f && row < e->head->output_order_count) continue;
    for (int32_t c = 0; c < x->columns; ++c)
      if (x->table[row * x->columns + c] == index) return MwLogicRuleSpan(e->logic, row);
  }
  // A count of 0 makes BuildTables skip the entry. It then has no masks, and PatternRow reports
  // none.
  return 0;
}

bool SameRule(const MwOutputRule& a, const MwOutputRule& b) {
  if (a.rule_flags != b.rule_flags) return false;
  if (Pattern12(a.rule_flags)) {
    // Two rules that both lack the extension count as equal here; a rule with one and a rule
    // without do not.
    if (!a.rule_ext6 || !b.rule_ext6) return a.rule_ext6 == b.rule_ext6;
    return a.rule_ext6->values[1] == b.rule_ext6->values[1] && a.rule_ext6->values[2] == b.rule_ext6->values[2];
  }
  if (a.rule_flags & 0x40) return a.rule_ext4 && b.rule_ext4 && a.rule_ext4->first == b.rule_ext4->first;
  if (a.rule_flags & 0x200) return a.rule_ext3 && b.rule_ext3 && a.rule_ext3->value == b.rule_ext3->value;
  return true;
}

// Fills the table that leads from a rule row and an ink column to an entry number. The first rows
// come from the resource's order list; the extra ones, one fewer than the pass tables, stay at -1
// until ExtraRows sets them.
int32_t BuildIndex(MwWeaveEngine* e, int32_t* extra_entries, int32_t* f_row) {
  const MW_SERVICES* s = &e->services;
  const MwHeadTable* h = e->head;
  MwMaskIndex* x = e->mask.index;
  const bool per_ink = e->features.rules_per_page;
  const int32_t columns = per_ink ? e->page_inks : 1;
  const int32_t t = MwLogicPassTableCount(e->logic);
  const int32_t extra = t > 0 ? t - 1 : 0;
  const int32_t f = t > 0 ? MwLogicFirstPassRule(e->logic) : -1;
  const int32_t order = h->output_order_count;
  const int32_t rows = order + extra;
  FreeIndex(s, x);
  x->table = NewCleared<int16_t>(s, static_cast<int64_t>(rows) * columns);
  if (!x->table) return kCoreNoIndexTable;
  // Cleared memory would read as rule 0 everywhere, so the cells must be set to -1, which means no
  // rule.
  for (int32_t i = 0; i < rows * columns; ++i) x->table[i] = -1;
  x->rows = static_cast<int16_t>(rows);
  x->columns = static_cast<int16_t>(columns);
  auto order_at = [&](int64_t at, int16_t* out) {
    if (!h->output_order || at < 0) return true;
    const int16_t v = h->output_order[at];
    // -1 is a legal value for no rule. Any other number outside the rule list is refused, since
    // BuildTables and ExtraRows use the cells as indexes without checking the upper bound
    // everywhere.
    if (v < -1 || v >= h->output_rule_count) return false;
    *out = v;
    return true;
  };
  if (per_ink) {
    const bool layout = e->features.ink_layout && h->ink_layout;
    const uint8_t* list = layout ? h->ink_layout->layout_inks : h->block_ink_codes;
    const int32_t length = layout ? h->ink_layout->n : h->row_count;
    for (int32_t c = 0; c < columns; ++c) {
      int32_t j = -1;
      for (int32_t k = 0; k < length && j < 0; ++k)
        if (list[k] == e->ink_codes[c]) j = k;
      // An ink that the list doesn't contain keeps -1 in its whole column, so its lines go
      // unmasked.
      if (j < 0) continue;
      for (int32_t r = 0; r < order; ++r)
        if (!order_at(j + static_cast<int64_t>(r) * length, &x->table[r * columns + c])) return kCoreBadMaskRule;
    }
  } else {
    for (int32_t r = 0; r < order; ++r)
      if (!order_at(r, &x->table[r])) return kCoreBadMaskRule;
  }
  *extra_entries = 0;
  *f_row = f >= 0 && f < rows ? f : -1;
  if (extra > 0 && *f_row >= 0) {
    int32_t d = 0;
    for (int32_t c = 0; c < columns; ++c)
      for (int32_t later = c + 1; later < columns; ++later)
        if (x->table[f * columns + c] == x->table[f * columns + later]) {
          // d counts the columns whose rule comes up again further right, so columns - d is the
          // number of distinct cells. Rules 4, 7, 4 give d = 1 and two distinct rules; with three
          // extra rows that asks for six entries.
          ++d;
          break;
        }
    MwLogicNumberPassRules(e->logic, order);
    *extra_entries = t > 1 ? (columns - d) * extra : 0;
  }
  x->extra = static_cast<int16_t>(*extra_entries);
  return 0;
}

// The pass table's rows: each distinct rule of row f gets, for every extra
// row, an entry of the row's span.
void ExtraRows(MwWeaveEngine* e, int32_t f, int32_t* next_free) {
  const MwHeadTable* h = e->head;
  MwMaskIndex* x = e->mask.index;
  MwMaskState& m = e->mask;
  const int32_t columns = x->columns;
  // Looks for a rule of the resource that has the same kind and exactly the wanted number of rows.
  // Its entry can then serve the row, and no extra one is used up.
  auto find_equal = [&](int32_t b, int32_t span) {
    for (int32_t i = 0; i < h->output_rule_count; ++i)
      if (h->output_rules[i].rule_count == span && SameRule(h->output_rules[i], h->output_rules[b])) return i;
    return -1;
  };
  for (int32_t c = 0; c < columns; ++c) {
    const int32_t b = x->table[f * columns + c];
    if (b < 0) continue;
    bool repeat = false;
    for (int32_t p = 0; p < c && !repeat; ++p) repeat = x->table[f * columns + p] == b;
    // The first column with this rule has already filled the extra rows for every column that
    // shares it, so repeating the work would only use up entries.
    if (repeat) continue;
    for (int32_t k = h->output_order_count; k < x->rows; ++k) {
      int32_t target = find_equal(b, MwLogicRuleSpan(e->logic, k));
      if (target >= 0) {
        m.entries[target].rule = static_cast<int16_t>(target);
      } else {
        if (*next_free >= m.entry_count) continue;
        target = (*next_free)++;
        // The new entry lies past the rule list but keeps the number of the rule it is built from,
        // which BuildTables and EntryOf look up.
        m.entries[target].rule = static_cast<int16_t>(b);
      }
      for (int32_t p = 0; p < columns; ++p)
        if (x->table[f * columns + p] == b) x->table[k * columns + p] = static_cast<int16_t>(target);
    }
    // Row f is changed only after the extra rows are done, because the loop above finds the
    // matching columns by comparing row f with b.
    const int32_t own = find_equal(b, MwLogicRuleSpan(e->logic, f));
    if (own >= 0) {
      m.entries[own].rule = static_cast<int16_t>(own);
      for (int32_t p = 0; p < columns; ++p)
        if (x->table[f * columns + p] == b) x->table[f * columns + p] = static_cast<int16_t>(own);
    }
  }
}

// Builds the index, marks the entries in use and then makes or takes over their masks. It can run
// again for a later page, so the old entries are kept until the new ones have taken what they can
// use.
int32_t BuildTables(MwWeaveEngine* e) {
  const MW_SERVICES* s = &e->services;
  MwMaskState& m = e->mask;
  int32_t extra = 0, f = -1;
  int32_t r = BuildIndex(e, &extra, &f);
  if (r != 0) return r;
  const MwHeadTable* h = e->head;
  MwMaskEntry* previous = m.entries;
  const int32_t previous_count = m.entry_count;
  const int32_t count = h->output_rule_count + extra;
  // At least one entry is allocated even for a count of 0, so a null pointer here means a failed
  // allocation.
  m.entries = NewCleared<MwMaskEntry>(s, count > 0 ? count : 1);
  m.entry_count = count;
  if (!m.entries) {
    // Pointer and count go back together, because FreeEntries relies on the count to release the
    // masks.
    m.entries = previous;
    m.entry_count = previous_count;
    return kCoreNoMaskEntries;
  }
  for (int32_t i = 0; i < count; ++i) {
    m.entries[i].rule = -1;
    m.entries[i].rows = -1;
  }
  const MwMaskIndex* x = m.index;
  for (int32_t row = 0; row < h->output_order_count; ++row) {
    // A rule whose row is not in use keeps -1, and no memory is spent on its masks.
    if (!MwLogicRuleUsed(e->logic, row)) continue;
    for (int32_t c = 0; c < x->columns; ++c) {
      const int32_t v = x->table[row * x->columns + c];
      if (v >= 0 && v < count) m.entries[v].rule = static_cast<int16_t>(v);
    }
  }
  int32_t next_free = h->output_rule_count;
  if (f >= 0) ExtraRows(e, f, &next_free);
  Builder builder{e, s, h};
  for (int32_t i = 0; i < count && r == 0; ++i) {
    MwMaskEntry* E = &m.entries[i];
    if (E->rule < 0) continue;
    const MwOutputRule& rule = h->output_rules[E->rule];
    const uint16_t F = rule.rule_flags;
    if ((F & 0x24F) == 0) {
      // 0xA000 joins the two phase-selecting flags 0x8000 and 0x2000. MwMaskPhases does nothing
      // while head_bytes_40 is empty, so the default list is filled in here.
      if ((F & 0xA000) != 0) r = DefaultList(s, &e->head->head_bytes_40, 32, true, kCoreNoBytes40);
      continue;
    }
    const int32_t n = EntrySteps(e, i, rule, f);
    if (n <= 0) continue;
    bool taken = false;
    for (int32_t p = 0; p < previous_count && !taken; ++p) {
      MwMaskEntry& old = previous[p];
      // Masks can be taken over when the rule is the same and its row count is either fixed by the
      // rule or unchanged since the last build.
      if (old.rule != E->rule || !old.mask_a || (rule.rule_count == 0 && old.rows != n)) continue;
      *E = old;
      // The masks now belong to the new entry. Without clearing these pointers the FreeEntries
      // call below would release them while still in use.
      old.mask_a = old.mask_b = nullptr;
      taken = true;
    }
    if (taken) continue;
    if (F & 0x3) {
      r = builder.Kind12(E, rule, n);
    } else if (F & 0xC) {
      r = builder.Kind48(E, rule, n);
    } else if (F & 0x40) {
      r = builder.Kind40(E, rule, n);
    } else {
      r = builder.Kind200(E, rule, n);
    }
    if (r == 0 && (F & 0xA000) != 0) r = DefaultList(s, &e->head->head_bytes_40, 32, true, kCoreNoBytes40);
  }
  FreeEntries(s, previous, previous_count);
  return r;
}

int32_t InkRowBytes(MwWeaveEngine* e, bool page) {
  MwMaskState& m = e->mask;
  if (!m.ink_row_flag) return 0;
  const MW_SERVICES* s = &e->services;
  const MwHeadTable* h = e->head;
  const int32_t blocks = h->blocks->block_count;
  // With an ink layout the array is not made at job start; the page call frees any earlier one and
  // allocates it for the current ink count.
  if (!page) {
    if (e->features.ink_layout) return 0;
  } else if (e->features.ink_layout || !m.ink_row_bytes) {
    s->free(m.ink_row_bytes);
    m.ink_row_bytes = nullptr;
  }
  if (!m.ink_row_bytes) {
    m.ink_row_bytes = NewCleared<int8_t>(s, static_cast<int64_t>(blocks) * e->inks);
    if (!m.ink_row_bytes) return kCoreNoInkRowBytes;
    m.ink_row_rows = static_cast<int16_t>(blocks);
    m.ink_row_columns = e->inks;
  }
  if (!page) return 0;
  s->mem_set(m.ink_row_bytes, 0, blocks * e->inks);
  const int32_t columns = m.ink_row_columns;
  const int32_t rows = h->row_count;
  const int32_t q = rows > 0 ? h->extra_byte_count / rows : 0;
  for (int32_t i = 0; i < columns; ++i) {
    for (int32_t k = 0; k < m.ink_row_rows; ++k) {
      int32_t v = 0;
      if (h->head_bytes_80.count > 0) {
        const int32_t rank = MwLogicInkRank(e->logic, i);
        // A rank past the list takes its last byte and a negative one its first: with three bytes,
        // rank 5 reads byte 2.
        const int32_t at = rank < h->head_bytes_80.count - 1 ? rank : h->head_bytes_80.count - 1;
        v = h->head_bytes_80.items[at < 0 ? 0 : at];
      } else {
        int32_t j = -1;
        for (int32_t x = 0; x < rows && j < 0; ++x)
          if (h->block_ink_codes[x] == e->output_codes[i]) j = x;
        if (j < 0 || q <= 0) continue;
        // Blocks past the q stored rows use the last row. With four inks per row, q = 2, block 3
        // and j = 1, the byte read is 1 * 4 + 1 = 5.
        const int64_t at = (k < q ? k : q - 1) * static_cast<int64_t>(rows) + j;
        if (at < h->extra_byte_count) v = h->extra_bytes[at];
      }
      m.ink_row_bytes[k * columns + i] = static_cast<int8_t>(v);
    }
  }
  return 0;
}

}  // namespace

// Sets up the rule words, which need no order list, and then the index and masks, which do. On a
// failure, what was already allocated stays in e->mask, where MwMaskFree finds it.
int32_t MwMaskJobStart(MwWeaveEngine* e, MwLogicContext* /*logic*/, const MW_SERVICES* s) {
  const MwHeadTable* h = e->head;
  MwMaskState& m = e->mask;
  for (int32_t i = 0; i < h->output_rule_count; ++i) {
    const MwOutputRule& rule = h->output_rules[i];
    if ((rule.rule_flags & 0x30) == 0) continue;
    if (rule.rule_count > 1) return kCoreRuleWordCount;
    // Without a value there are no rule words; rule_word_count is not set here, and RuleWord then
    // reports no mask.
    if (rule.rule_count < 1 || !rule.rule_values) break;
    const int32_t words = h->entry_word_8 > 0 ? h->entry_word_8 : 1;
    m.words_a = NewCleared<uint32_t>(s, words);
    m.words_b = NewCleared<uint32_t>(s, words);
    m.rule_word_copy = NewCleared<uint16_t>(s, 1);
    if (!m.words_a || !m.words_b || !m.rule_word_copy) return kCoreNoRuleWords;
    m.rule_word_count = 1;
    m.rule_values = rule.rule_values;
    const auto w = static_cast<uint32_t>(static_cast<int32_t>(rule.rule_values[0]));
    // The value is repeated in all four bytes, so 0x55 gives 0x55555555 for side A and 0xAAAAAAAA
    // for side B.
    const uint32_t a = w | (w << 8) | (w << 16) | (w << 24);
    *m.rule_word_copy = static_cast<uint16_t>(~w);
    for (int32_t k = 0; k < words; ++k) {
      m.words_a[k] = a;
      m.words_b[k] = ~a;
    }
    // The first rule of these kinds supplies the words for the whole job; later ones are not read.
    break;
  }
  if (h->output_order_count <= 0) return 0;
  // The flag has to be set before InkRowBytes runs, since that returns at once without it.
  for (int32_t i = 0; i < h->output_rule_count; ++i)
    if (h->output_rules[i].rule_flags & 0xA000) m.ink_row_flag = 1;
  int32_t r = InkRowBytes(e, false);
  if (r != 0) return r;
  m.index = NewCleared<MwMaskIndex>(s, 1);
  if (!m.index) return kCoreNoIndexRecord;
  // The index then has a column for each ink of the page, so the tables wait for MwMaskPageStart.
  if (e->features.rules_per_page) return 0;
  return BuildTables(e);
}

int32_t MwMaskPageStart(MwWeaveEngine* e, MwLogicContext* logic, const MW_SERVICES* /*s*/) {
  if (e->head->output_order_count <= 0 || !e->mask.index) return 0;
  const int32_t r = InkRowBytes(e, true);
  if (r != 0) return r;
  // Otherwise the tables made at job start hold for this page too. When they are rebuilt,
  // BuildTables takes over the masks that still fit.
  if (e->features.rules_per_page || MwLogicPassTableCount(logic) > 0) return BuildTables(e);
  return 0;
}

void MwMaskRotateRuleWords(MwWeaveEngine* e, int32_t shift) {
  MwMaskState& m = e->mask;
  if (!m.words_a) return;
  const auto w = static_cast<uint32_t>(static_cast<int32_t>(m.rule_values[0]));
  const uint32_t base = w | (w << 8) | (w << 16) | (w << 24);
  // Each word is turned from the unrotated base and not from its present value, so repeated calls
  // do not add up their shifts. Side B is derived again each time to stay the complement of side
  // A.
  for (int32_t i = 0; i < e->head->entry_word_8; ++i) {
    // The words follow the phase's pixels.
    m.words_a[i] = RotateRight32(base, e->raster ? MwRasterBufferPhaseShift(e->raster, i, shift) : 0);
    m.words_b[i] = ~m.words_a[i];
  }
}

void MwMaskFree(MwWeaveEngine* e) {
  const MW_SERVICES* s = &e->services;
  MwMaskState& m = e->mask;
  s->free(m.words_a);
  s->free(m.words_b);
  s->free(m.rule_word_copy);
  // The entries must go before the state is reset, as their count is needed to free the masks
  // inside them. rule_values is not freed, because it only points into the resource's rule.
  FreeEntries(s, m.entries, m.entry_count);
  FreeIndex(s, m.index);
  s->free(m.index);
  s->free(m.ink_row_bytes);
  // Clearing the state drops the freed pointers, so none of them can be used or released again
  // through e->mask.
  m = MwMaskState{};
}
