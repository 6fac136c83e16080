/*
 * Turns a binary weave resource into the head, logic, command and raster tables for one unit and
 * one paper source. Create fetches the resource and Build reads its version pair, which selects
 * between sections in separate linked resources and sections behind one another in a single one. A
 * Parser carries the cursor's context through Head, Strings, Logic, Patterns and Command in that
 * order, as the later ones need counts, the source rank and pattern ids found earlier. What is
 * allocated hangs on the record at once, so a failure anywhere is undone by one Destroy.
 */
#include "weave/mw_resource.h"

#include <cstdint>
#include <initializer_list>

#include "common/byte_reader.h"

#include "weave/mw_resource_cache.h"
#include "weave/mw_status.h"

namespace {

using namespace mw_status;

// The header holds version and revision as two 16-bit values, the mark byte at 4 and the link
// value at 14. The first section starts right behind it.
constexpr int32_t kHeaderSize = 16;
constexpr int32_t kLinkOffset = 14;
constexpr int32_t kMarkOffset = 4;
constexpr int32_t kCommandStringMax = 256;

// The known pairs are 1.0 to 1.2, 2.0 and 3.0 to 3.4.
bool ValidPair(int32_t v, int32_t i) {
  return (v == 1 && i >= 0 && i <= 2) || (v == 2 && i == 0) || (v == 3 && i >= 0 && i <= 4);
}

int32_t PopCount(uint32_t bits) {
  int32_t n = 0;
  // Each round clears the lowest set bit, so 0b1011 takes three rounds.
  for (; bits != 0; bits &= bits - 1) ++n;
  return n;
}

// The state shared by the section readers. The version pair is that of the first resource even in
// the split layout; the pairs of the other sections are checked but not kept. The four keys and
// the link matter only to the split layout.
struct Parser {
  const MW_SERVICES* s = nullptr;
  MwResource* res = nullptr;
  int32_t version = 0;
  int32_t revision = 0;
  bool split = false;
  int32_t logic_key = 0;
  int32_t strings_key = 0;
  int32_t command_key = 0;
  int32_t pattern_key = 0;
  int16_t link = 0;
  int32_t sources = 0;  // S
  // The position of the job's paper source among the sources served, set by LogicEntry. Until then
  // the per-source readers have nothing to choose by.
  int32_t rank = 0;     // r
  // Distinct pattern ids, filled by PatternIds and used by Patterns. This is scratch memory
  // outside the record, so MwResourceCreate frees it itself.
  int32_t* wanted = nullptr;
  int32_t wanted_count = 0;

  // True from pair 1.2 on, where the logic entry has an order count, start modes and a stored
  // output order.
  bool P1() const { return version > 1 || (version == 1 && revision >= 2); }
  bool P3() const { return version >= 3; }
  bool P33() const { return version > 3 || (version == 3 && revision >= 3); }
  bool P34() const { return version > 3 || (version == 3 && revision >= 4); }
  // Pairs below 3 can still have the list of head flag 0x80.
  bool OldHead() const { return version < 3; }

  // A cleared block of count elements; null for count <= 0 or too large.
  template <typename T>
  T* New(int64_t count) const {
    // The product is taken in 64 bits, so a large count is refused and cannot wrap to a small
    // block. Clearing matters as well: the Free functions walk records that a failed parse has
    // filled only in part.
    const int64_t bytes = count * static_cast<int64_t>(sizeof(T));
    if (count <= 0 || bytes > INT32_MAX) return nullptr;
    auto* p = static_cast<T*>(s->alloc(static_cast<int32_t>(bytes)));
    if (p) s->mem_set(p, 0, static_cast<int32_t>(bytes));
    return p;
  }
  void Free(const void* p) const { s->free(const_cast<void*>(p)); }

  // count elements into a new list: `fail` for a count below 1 or no
  // memory, 190 when the resource ends first.
  template <typename T>
  int32_t List(ByteReader& c, int64_t count, T** out, int32_t fail) const {
    if (count <= 0) return fail;
    // Checked before allocating, so a wrong count costs no more memory than the resource has bytes
    // to fill.
    if (!c.Has(count * static_cast<int64_t>(sizeof(T)))) return kResInvalid;
    *out = New<T>(count);
    if (!*out) return fail;
    for (int64_t i = 0; i < count; ++i) (*out)[i] = Read<T>(c);
    return 0;
  }
  template <typename T>
  static T Read(ByteReader& c) {
    // The width follows the element size. 16-bit and 32-bit values are read little-endian and
    // signed; callers cast where they need flags.
    if constexpr (sizeof(T) == 1) return static_cast<T>(c.U8());
    else if constexpr (sizeof(T) == 2) return static_cast<T>(c.SLe16());
    else return static_cast<T>(c.SLe32());
  }
  int32_t Bytes(ByteReader& c, int64_t count, uint8_t** out, int32_t fail) const { return List(c, count, out, fail); }
  int32_t Words(ByteReader& c, int64_t count, int16_t** out, int32_t fail) const { return List(c, count, out, fail); }
  int32_t Longs(ByteReader& c, int64_t count, int32_t** out, int32_t fail) const { return List(c, count, out, fail); }
  // Element r of a per-source list of S values.
  int32_t SourceLong(ByteReader& c) const {
    int32_t value = 0;
    // The loop runs on past the wanted value, so that the cursor ends behind the list whichever
    // source is served.
    for (int32_t i = 0; i < sources; ++i) {
      const int32_t v = c.SLe32();
      if (i == rank) value = v;
    }
    return value;
  }
  int32_t SourceWord(ByteReader& c) const {
    int32_t value = 0;
    for (int32_t i = 0; i < sources; ++i) {
      const int16_t v = c.SLe16();
      if (i == rank) value = v;
    }
    return value;
  }

  // The section readers return 0 or a status and leave what they have allocated on the record. In
  // the one-piece layout each must also leave the cursor at the start of the next section.
  int32_t Head(ByteReader& c);
  template <typename Matrix>
  int32_t Matrices(ByteReader& c, MwCounted<Matrix>& list, bool wide) const;
  int32_t Strings(ByteReader& c);
  int32_t Logic(ByteReader& c);
  int32_t LogicEntry(ByteReader& c);
  int32_t OutputRules(ByteReader& c, int16_t count);
  int32_t LogicTables(ByteReader& c, int16_t entry_word_8);
  int32_t OutputOrder(ByteReader& c, int16_t order_count, int16_t rule_count);
  int32_t PatternIds(ByteReader& c, uint16_t slot_mask);
  int32_t Patterns(ByteReader& c);
  int32_t Pattern(ByteReader& c, MwPassPattern* p);
  int32_t Method(ByteReader& c, MwPassMethod* m);
  int32_t Command(ByteReader& c);
};

// ---------------------------------------------------------------------------
// Head and strings sections

int32_t Parser::Head(ByteReader& c) {
  MwHeadTable* h = res->head;
  MwLogicTable* l = res->logic;
  // The fixed fields are read in one run and tested once with ok() before any of them is used. The
  // three keys name the resources of the split layout; pattern_key is found later, in the logic
  // section.
  const int16_t base = c.SLe16();
  const int32_t trailing = c.SLe32();
  const int16_t blocks = c.SLe16();
  const int16_t weights = c.SLe16();
  l->offarea_top = c.SLe16();
  l->offarea_bottom = c.SLe16();
  const uint16_t flags = static_cast<uint16_t>(c.SLe16());
  logic_key = c.SLe32();
  strings_key = c.SLe32();
  command_key = c.SLe32();
  if (!c.ok()) return kResInvalid;
  // Page-end and margin values are divided by it.
  if (base == 0) return kResInvalid;
  // Both tables get the value, as head and logic are handed out separately.
  h->base_resolution = l->base_resolution = base;
  l->trailing_length = trailing;
  l->block_count = blocks;
  l->row_weight_count = weights;
  int32_t r = Words(c, blocks, &l->block_nozzles, kResBlockNozzles);
  // Overlaps lie between neighbouring blocks, so there is one fewer than blocks, and none for a
  // single block. The first list has already refused a block count below 1.
  if (r == 0 && blocks > 1) r = Words(c, blocks - 1, &l->block_overlap, kResBlockOverlap);
  if (r == 0) r = Words(c, weights, &l->row_weight, kResRowWeight);
  if (r != 0) return r;

  // Bit 0x8000 set means that the lists of 0x8, 0x10 and 0x40 have no count in the stream,
  // whatever their own bits say.
  const bool wide = (flags & 0x8000) == 0;
  // All counts come first and the lists follow in the same order, with 0x100 and 0x200 before
  // 0x20. An absent list must not read a count, or each later field would be taken from the wrong
  // place.
  h->head_list_1.count = static_cast<int16_t>((flags & 0x1) ? c.SLe16() : 0);
  h->head_list_2.count = static_cast<int16_t>((flags & 0x2) ? c.SLe16() : 0);
  h->head_list_4.count = static_cast<int16_t>((flags & 0x4) ? c.SLe16() : 0);
  h->head_bytes_8.count = static_cast<int16_t>((flags & 0x8) && wide ? c.SLe16() : 0);
  h->head_bytes_10.count = static_cast<int16_t>((flags & 0x10) && wide ? c.SLe16() : 0);
  h->head_tables_100.count = static_cast<int16_t>((flags & 0x100) ? c.SLe16() : 0);
  h->head_tables_200.count = static_cast<int16_t>((flags & 0x200) ? c.SLe16() : 0);
  h->head_bytes_20.count = static_cast<int16_t>((flags & 0x20) ? c.SLe16() : 0);
  h->head_bytes_40.count = static_cast<int16_t>((flags & 0x40) && wide ? c.SLe16() : 0);
  h->head_bytes_80.count = static_cast<int16_t>((flags & 0x80) && OldHead() ? c.SLe16() : 0);
  if (!c.ok()) return kResInvalid;

  // Zero means that the list is absent, which is allowed here, while List treats it as a failure.
  // A negative count still reaches List and is refused there.
  auto longs = [&](MwCounted<int32_t>& list) {
    return list.count != 0 ? Longs(c, list.count, &list.items, kResHeadList) : 0;
  };
  auto bytes = [&](MwCounted<uint8_t>& list) {
    return list.count != 0 ? Bytes(c, list.count, &list.items, kResHeadList) : 0;
  };
  r = longs(h->head_list_1);
  if (r == 0) r = longs(h->head_list_2);
  if (r == 0) r = longs(h->head_list_4);
  if (r == 0) r = bytes(h->head_bytes_8);
  if (r == 0) r = bytes(h->head_bytes_10);
  if (r != 0) return r;
  r = Matrices(c, h->head_tables_100, false);
  if (r == 0) r = Matrices(c, h->head_tables_200, true);
  if (r != 0) return r;
  r = bytes(h->head_bytes_20);
  if (r == 0) r = bytes(h->head_bytes_40);
  if (r == 0) r = bytes(h->head_bytes_80);
  return r;
}

// A counted list of matrices: rows (signed byte), columns (signed byte, or
// LE16 when wide), rows x columns bytes.
template <typename Matrix>
int32_t Parser::Matrices(ByteReader& c, MwCounted<Matrix>& list, bool wide) const {
  if (list.count == 0) return 0;
  // The count is already on the record, and the cleared items let FreeMatrices walk the whole list
  // when a later matrix fails.
  if (list.count < 0 || !(list.items = New<Matrix>(list.count))) return kResHeadList;
  for (int32_t i = 0; i < list.count; ++i) {
    const int8_t rows = c.S8();
    const int16_t columns = wide ? c.SLe16() : c.S8();
    if (!c.ok()) return kResInvalid;
    // Two negatives would pass a test of the product alone.
    if (rows < 1 || columns < 1) return kResHeadList;
    list.items[i].rows = static_cast<uint8_t>(rows);
    list.items[i].columns = static_cast<decltype(list.items[i].columns)>(columns);
    // Rows are at most 127 and columns at most 32767 here, so the product is small; List checks it
    // against what is left of the resource.
    const int32_t r = Bytes(c, static_cast<int64_t>(rows) * columns, &list.items[i].bytes, kResHeadList);
    if (r != 0) return r;
  }
  return 0;
}

int32_t Parser::Strings(ByteReader& c) {
  MwHeadTable* h = res->head;
  // One length serves both strings, and a length below 1 is a failure.
  h->strings_length = c.SLe16();
  if (!c.ok()) return kResInvalid;
  int32_t r = Bytes(c, h->strings_length, &h->strings_a, kResStrings);
  if (r == 0) r = Bytes(c, h->strings_length, &h->strings_b, kResStrings);
  return r;
}

// ---------------------------------------------------------------------------
// Logic section

// The unit table of a logic or command section: the offset of the first
// entry for the job's unit (-1 when none) and the end of the last entry.
struct UnitTable {
  int64_t entry = -1;
  int64_t end = 0;
};

// The table is a count n, n unit bytes, n sizes, then the entries without gaps. With units 1, 2, 5
// and sizes 100, 40, 60, unit 2 starts 100 bytes after the first entry and the end is at 200. An
// absent unit is no error here: entry stays -1 and the caller picks the status.
int32_t ReadUnitTable(ByteReader& c, uint8_t unit_no, UnitTable* out) {
  const int16_t n = c.SLe16();
  if (!c.ok()) return kResInvalid;
  if (n <= 0) return 0;
  if (!c.Has(static_cast<int64_t>(n) * 5)) return kResInvalid;
  int32_t found = -1;
  // All unit bytes have to be read, because the sizes start behind them. The read therefore stands
  // before the test of found, which makes the first match win.
  for (int32_t i = 0; i < n; ++i)
    if (c.U8() == unit_no && found < 0) found = i;
  int64_t offset = static_cast<int64_t>(c.pos()) + static_cast<int64_t>(n) * 4;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t size = c.SLe32();
    // A negative size would move later entries backwards, over data already passed.
    if (size < 0) return kResInvalid;
    if (i == found) out->entry = offset;
    offset += size;
  }
  out->end = offset;
  return 0;
}

int32_t Parser::Logic(ByteReader& c) {
  pattern_key = c.SLe32();
  UnitTable units;
  int32_t r = ReadUnitTable(c, res->identifier->unit_no, &units);
  if (r != 0) return r;
  if (units.entry < 0) return kResNoLogicEntry;
  // Entries for other units are jumped over and never parsed.
  c.Seek(units.entry);
  if (!c.ok()) return kResInvalid;
  r = LogicEntry(c);
  if (r != 0) return r;
  // The entry chosen need not be the last one, nor be read to its end. The jump puts the cursor
  // behind the whole section, where the patterns begin in the one-piece layout.
  c.Seek(units.end);
  return !c.ok() ? kResInvalid : 0;
}

// Reads the rules one after another. Each has flags and a count, then the parts its flags ask for
// in the order values, ext4, ext6, ext3.
int32_t Parser::OutputRules(ByteReader& c, int16_t count) {
  MwHeadTable* h = res->head;
  h->output_rule_count = count;
  if (count <= 0 || !(h->output_rules = New<MwOutputRule>(count))) return kResOutputRules;
  for (int32_t i = 0; i < count; ++i) {
    MwOutputRule& rule = h->output_rules[i];
    rule.rule_flags = static_cast<uint16_t>(c.SLe16());
    rule.rule_count = c.SLe16();
    if (!c.ok()) return kResInvalid;
    // Any of the bits 0x4000, 0x200, 0x8 or 0x4 means that no value list is stored, even with a
    // positive count. A rule with ext6 or ext3 therefore has none.
    if ((rule.rule_flags & 0x420C) == 0 && rule.rule_count > 0) {
      const int32_t r = Words(c, rule.rule_count, &rule.rule_values, kResOutputRules);
      if (r != 0) return r;
    }
    if (rule.rule_flags & 0x40) {
      if (!(rule.rule_ext4 = New<MwRuleExt4>(1))) return kResOutputRules;
      rule.rule_ext4->value = c.SLe16();
      rule.rule_ext4->first = c.U8();
      rule.rule_ext4->second = c.U8();
    }
    if (rule.rule_flags & 0x4000) {
      if (!(rule.rule_ext6 = New<MwRuleExt6>(1))) return kResOutputRules;
      for (int16_t& v : rule.rule_ext6->values) v = c.SLe16();
    }
    if (rule.rule_flags & 0x200) {
      if (!(rule.rule_ext3 = New<MwRuleExt3>(1))) return kResRuleExt3;
      rule.rule_ext3->value = c.SLe16();
      rule.rule_ext3->byte = c.U8();
    }
    if (!c.ok()) return kResInvalid;
  }
  return 0;
}

// Rows 27-32, each by its logic_flags bit.
int32_t Parser::LogicTables(ByteReader& c, int16_t entry_word_8) {
  // The tables are stored in the order of these tests, which is not the order of the bits. Moving
  // a block would make it read another table's bytes.
  MwHeadTable* h = res->head;
  MwLogicTable* l = res->logic;
  const uint16_t flags = l->logic_flags;
  int32_t r = 0;
  if (flags & 0x800) {
    l->has_800_bytes = 1;
    r = Bytes(c, 8, &h->flags_800_bytes, kResFlags800);
    if (r != 0) return r;
  }
  if (flags & 0x2000) {
    if (!(h->table_2000 = New<MwTable2000>(1))) return kResTable2000;
    h->table_2000->first = c.SLe16();
    h->table_2000->n = c.SLe16();
    if (!c.ok()) return kResInvalid;
    const int16_t n = h->table_2000->n;
    r = Words(c, n, &h->table_2000->values, kResTable2000);
    // One row of n values for each of the entry_word_8 phases, so 4 phases with n = 6 take 24
    // values.
    if (r == 0) r = Words(c, static_cast<int64_t>(entry_word_8) * n, &h->table_2000->phase_values, kResTable2000);
    if (r != 0) return r;
  }
  if (flags & kMwLogicTable400) {
    if (!(h->table_400 = New<MwTable400>(1))) return kResTable400;
    for (int32_t& v : h->table_400->values) v = c.SLe32();
    h->table_400->period = c.SLe16();
    h->table_400->m = c.SLe16();
    if (!c.ok()) return kResInvalid;
    r = Bytes(c, h->table_400->m, &h->table_400->bytes, kResTable400);
    if (r != 0) return r;
  }
  if (flags & kMwLogicColumnMap) {
    if (!(h->column_map = New<MwColumnMap>(1))) return kResColumnMap;
    h->column_map->first = c.U8();
    const int16_t k = h->column_map->k = c.SLe16();
    if (!c.ok()) return kResInvalid;
    // One byte for each block, row and column. A k below 1 makes the product unusable and is
    // refused by List, so the scaling below works with k of at least 1.
    r = Bytes(c, static_cast<int64_t>(l->block_count) * l->row_count * k, &h->column_map->bytes, kResColumnMap);
    if (r != 0) return r;
    // Each block's nozzles and overlaps count k columns.
    for (int32_t b = 0; b < l->block_count; ++b) {
      // This changes the list that Head has read. A block of 180 nozzles with k = 2 becomes 360.
      // The product is formed in 32 bits and checked before it is stored back in 16.
      const int32_t nozzles = l->block_nozzles[b] * k;
      if (nozzles > INT16_MAX) return kResInvalid;
      l->block_nozzles[b] = static_cast<int16_t>(nozzles);
      if (b + 1 < l->block_count) {
        // An overlap may be negative, so both ends of the 16-bit range are tested.
        const int32_t overlap = l->block_overlap[b] * k;
        if (overlap > INT16_MAX || overlap < INT16_MIN) return kResInvalid;
        l->block_overlap[b] = static_cast<int16_t>(overlap);
      }
    }
  }
  if (flags & 0x100) {
    if (!(h->table_100 = New<MwTable100>(1))) return kResTable100;
    h->table_100->first = c.SLe16();
    h->table_100->n = c.SLe16();
    if (!c.ok()) return kResInvalid;
    r = Words(c, h->table_100->n, &h->table_100->values, kResTable100);
    if (r != 0) return r;
  }
  if (flags & 0x40) {
    if (!(l->ink_layout = New<MwInkLayout>(1))) return kResInkLayout;
    // Head and logic share this one object. The logic table owns it: FreeLogic frees it and
    // FreeHead leaves it alone.
    h->ink_layout = l->ink_layout;
    MwInkLayout* layout = l->ink_layout;
    layout->first = c.SLe16();
    layout->n = c.SLe16();
    if (!c.ok()) return kResInvalid;
    r = Bytes(c, layout->n, &layout->layout_codes, kResInkLayout);
    if (r == 0) r = Bytes(c, layout->n, &layout->layout_inks, kResInkLayout);
    if (r == 0) r = Words(c, layout->n, &layout->layout_offsets, kResInkLayout);
    if (r != 0) return r;
  }
  return 0;
}

// Has to follow LogicTables, since the row length may come from the ink layout.
int32_t Parser::OutputOrder(ByteReader& c, int16_t order_count, int16_t rule_count) {
  MwHeadTable* h = res->head;
  const MwLogicTable* l = res->logic;
  int64_t count = 0;
  if (l->logic_flags & kMwLogicOrderCount) {
    h->output_order_count = order_count;
    // output_order_count holds the number of orders, not of list elements. With 3 orders and 4
    // rows the list has 12 entries.
    count = static_cast<int64_t>(order_count) * (l->ink_layout ? l->ink_layout->n : l->row_count);
  } else {
    h->output_order_count = rule_count;
    count = rule_count;
  }
  // No order is a valid result; output_order then stays null.
  if (count <= 0) return 0;
  if (P1()) return Words(c, count, &h->output_order, kResOutputOrder);
  // Before pair 1.2 the resource stores no order, so the list becomes 0, 1, 2 and so on, and
  // nothing is read from the stream.
  if (!(h->output_order = New<int16_t>(count))) return kResOutputOrder;
  for (int64_t i = 0; i < count; ++i) h->output_order[i] = static_cast<int16_t>(i);
  return 0;
}

// Each source has one id for every set bit among the low four of slot_mask, and -1 stands for no
// pattern. Equal ids share one entry: 7, -1, 7, 9 gives wanted 7, 9 and slot_pattern 0, -1, 0, 1.
int32_t Parser::PatternIds(ByteReader& c, uint16_t slot_mask) {
  MwLogicTable* l = res->logic;
  const int32_t per_source = PopCount(slot_mask & 0xF);
  int32_t ids[4] = {-1, -1, -1, -1};
  for (int32_t source = 0; source < sources; ++source) {
    // Ids of the other sources are read and dropped, as the cursor has to pass them.
    for (int32_t b = 0; b < 4; ++b) {
      if ((slot_mask & (1u << b)) == 0) continue;
      const int32_t id = c.SLe32();
      if (source == rank) ids[b] = id;
    }
  }
  if (!c.ok()) return kResInvalid;
  // One place per set bit is enough, because duplicates only make the list shorter. A mask without
  // any of the four bits gives no memory and ends with the same status as having no ids.
  wanted = New<int32_t>(per_source);
  if (!wanted) return kResWantedPatterns;
  for (int32_t b = 0; b < 4; ++b) {
    l->slot_pattern[b] = -1;
    if (ids[b] == -1) continue;
    int32_t at = 0;
    while (at < wanted_count && wanted[at] != ids[b]) ++at;
    if (at == wanted_count) wanted[wanted_count++] = ids[b];
    l->slot_pattern[b] = static_cast<int16_t>(at);
  }
  if (wanted_count == 0) return kResWantedPatterns;
  // Set before the patterns exist. FreeLogic uses this count only once the array is there.
  l->pattern_count = static_cast<int16_t>(wanted_count);
  return 0;
}

int32_t Parser::LogicEntry(ByteReader& c) {
  MwHeadTable* h = res->head;
  MwLogicTable* l = res->logic;
  MwRasterBufferTable* rb = res->raster_buffer;
  // The order of these reads is the layout of the entry. The fields for later pairs are read only
  // for those pairs and are 0 otherwise.
  h->entry_word_0 = c.SLe16();
  h->vertical_resolution = l->vertical_resolution = c.SLe16();
  h->bits_per_pixel = c.SLe16();
  h->pass_cycle = l->pass_cycle = c.SLe16();
  const int16_t entry_word_8 = h->entry_word_8 = c.SLe16();
  l->entry_flags = c.SLe32();
  const int16_t rule_count = c.SLe16();
  h->extra_byte_count = static_cast<int16_t>(P3() ? c.SLe16() : 0);
  const int16_t row_count = h->row_count = l->row_count = c.SLe16();
  const uint16_t source_mask = static_cast<uint16_t>(c.SLe16());
  const uint16_t slot_mask = static_cast<uint16_t>(c.SLe16());
  const int16_t order_count = static_cast<int16_t>(P1() ? c.SLe16() : 0);
  if (!c.ok()) return kResInvalid;
  // MwRasterBufferCreate derives G, P and B from these three values together with the divisor that
  // Command stores.
  if (rb && !res->skip) {
    rb->entry_word_0 = h->entry_word_0;
    rb->bits_per_pixel = h->bits_per_pixel;
    rb->entry_word_8 = entry_word_8;
  }
  res->command->bits_per_pixel_byte = static_cast<uint8_t>(h->bits_per_pixel);

  const int32_t paper_source = res->identifier->paper_source;
  bool served = false;
  // Counts the served sources and notes how many come before the job's own. With mask 0b10110 and
  // paper source 2, source 1 comes first, so rank is 1 and sources is 3. This has to be settled
  // before the first per-source list is read.
  for (int32_t b = 0; b < 5; ++b) {
    if ((source_mask & (1u << b)) == 0) continue;
    if (b == paper_source) {
      rank = sources;
      served = true;
    }
    ++sources;
  }
  // Without a match rank would stay 0 and another source's values would be taken.
  if (!served) return kResNoSource;

  int32_t r = OutputRules(c, rule_count);
  if (r == 0 && h->extra_byte_count > 0) r = Bytes(c, h->extra_byte_count, &h->extra_bytes, kResExtraBytes);
  if (r != 0) return r;
  if (slot_mask & 0x8) l->trailing_extra = c.SLe32();
  // Either bit, 0x2 or 0x4, brings both ends of the range.
  if (slot_mask & 0x6) {
    h->slot_range_first = c.SLe32();
    h->slot_range_last = c.SLe32();
  }
  l->start_offset = SourceLong(c);
  l->start_mode = 0;
  if (P1()) {
    for (int32_t i = 0; i < sources; ++i) {
      const int8_t mode = c.S8();
      if (i == rank) l->start_mode = mode;
    }
  }
  h->source_value_1 = SourceLong(c);
  h->source_value_2 = SourceLong(c);
  l->source_value_3 = P3() ? SourceLong(c) : 0;
  // -2 is what pairs before 3.3 get in place of a stored value.
  l->source_value_4 = P33() ? SourceLong(c) : -2;
  const uint16_t logic_flags = static_cast<uint16_t>(SourceWord(c));
  if (!c.ok()) return kResInvalid;
  // Set before LogicTables and OutputOrder, which read the flags from the logic table and not from
  // a parameter.
  res->logic_flags = h->logic_flags = l->logic_flags = logic_flags;
  l->correction_on = (logic_flags & kMwLogicCorrection) ? 1 : 0;

  const bool one_code_row = (logic_flags & kMwLogicColumnMap) != 0;
  if (row_count <= 0) return kResInkCodes;
  r = Bytes(c, row_count, &l->row_ink_codes, kResInkCodes);
  if (r != 0) return r;
  // Normally each block has its own row of codes; with a column map one row serves. With 2 blocks
  // and 6 rows there are 12 codes, or 6 with the map.
  const int64_t code_bytes = one_code_row ? row_count : static_cast<int64_t>(l->block_count) * row_count;
  if (!(h->block_ink_codes = New<uint8_t>(code_bytes))) return kResInkCodes;
  // The first block's codes are the row codes just read. They are copied, and only the remaining
  // blocks are taken from the stream.
  for (int32_t i = 0; i < row_count; ++i) h->block_ink_codes[i] = l->row_ink_codes[i];
  if (!one_code_row) {
    if (!c.Has(code_bytes - row_count)) return kResInvalid;
    for (int64_t i = row_count; i < code_bytes; ++i) h->block_ink_codes[i] = c.U8();
  }
  r = Words(c, row_count, &l->row_offset, kResRowOffset);
  if (r != 0) return r;
  if (logic_flags & kMwLogicRefused) return kResInvalid;

  r = LogicTables(c, entry_word_8);
  if (r != 0) return r;
  if (logic_flags & 0x20) {
    l->order_variant_on = 1;
    l->order_variant = c.U8();
  } else {
    // The value used when the resource does not state a variant.
    l->order_variant = 2;
  }
  r = OutputOrder(c, order_count, rule_count);
  if (r != 0) return r;
  if (P3()) {
    l->source_value_5 = SourceLong(c);
    l->source_value_6 = SourceLong(c);
    l->source_value_7 = SourceLong(c);
    if (!c.ok()) return kResInvalid;
    // One enable byte for each block. Before version 3 the structure stays cleared and has no
    // list.
    h->use_head.num = l->block_count;
    r = Bytes(c, l->block_count, &h->use_head.p_enable, kResBlockBytes);
    if (r != 0) return r;
  } else {
    l->source_value_5 = -1;
    l->source_value_6 = 1;
    l->source_value_7 = 0;
  }
  r = PatternIds(c, slot_mask);
  if (r != 0) return r;

  // Values the pass logic and the engine divide by or scale with.
  if (l->vertical_resolution == 0) return kResInvalid;
  if (l->correction_on) {
    // Every row needs a weight, and at least one must be positive. The search starts from 0, so a
    // list of zeros and negatives is refused as well.
    if (l->row_weight_count < row_count) return kResInvalid;
    int16_t largest = 0;
    for (int32_t i = 0; i < row_count; ++i)
      if (l->row_weight[i] > largest) largest = l->row_weight[i];
    if (largest == 0) return kResInvalid;
  }
  if (logic_flags & kMwLogicTable400) {
    // table_400 is there because LogicTables has built it under the same flag. Equal slot ends
    // would give a range of zero.
    if (l->pass_cycle == 0 || h->table_400->period == 0 || h->slot_range_last == h->slot_range_first)
      return kResInvalid;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Pattern section

int32_t Parser::Method(ByteReader& c, MwPassMethod* m) {
  // The fixed part is 2 + 4 + 4 + 4 * 2 = 18 bytes, the figure Pattern uses to test the method
  // count. A field added here changes that figure.
  m->method_code = c.SLe16();
  m->method_start = c.SLe32();
  m->method_end = c.SLe32();
  m->step_count = c.SLe16();
  m->mask_count = c.SLe16();
  m->mask2_count = c.SLe16();
  m->has_rule_index = c.SLe16();
  if (!c.ok()) return kResInvalid;
  const int16_t n = m->step_count;
  // feed, nozzle_range and, when present, rule_index are parallel lists with one element per step.
  // Steps and both mask lists need at least one element, as List refuses a count of 0.
  int32_t r = Words(c, n, &m->feed, kResMethodLists);
  if (r != 0) return r;
  // Each range takes two 16-bit values. The test comes before the allocation, as in List.
  if (!c.Has(static_cast<int64_t>(n) * 4)) return kResInvalid;
  if (!(m->nozzle_range = New<MwNozzleRange>(n))) return kResMethodLists;
  for (int32_t i = 0; i < n; ++i) {
    m->nozzle_range[i].first = c.SLe16();
    m->nozzle_range[i].end = c.SLe16();
  }
  r = Words(c, m->mask_count, &m->mask, kResMethodLists);
  if (r == 0) r = Words(c, m->mask2_count, &m->mask2, kResMethodLists);
  if (r == 0 && m->has_rule_index != 0) r = Words(c, n, &m->rule_index, kResMethodLists);
  if (r != 0) return r;

  // The cycle's feed is a 16-bit divisor, and every method is walked until
  // its position passes its end.
  int32_t sum = 0;
  for (int32_t i = 0; i < n; ++i) sum += m->feed[i];
  // Single feeds may be zero or negative as long as the cycle moves forward: 10, -2 and 7 give 15
  // and pass.
  if (sum < 1 || sum > INT16_MAX) return kResInvalid;
  // A nozzle range indexes the per-nozzle arrays of a pass.
  for (int32_t i = 0; i < n; ++i)
    if (m->nozzle_range[i].first < 0 || m->nozzle_range[i].end < m->nozzle_range[i].first) return kResInvalid;
  const int16_t blocks = res->logic->block_count;
  // The method code divided by 20 is held below the number of blocks. With two blocks, code 39
  // gives 1 and passes, while 40 gives 2 and is refused. A single block is not tested.
  if (blocks > 1 && m->method_code / 20 >= blocks) return kResInvalid;
  return 0;
}

int32_t Parser::Pattern(ByteReader& c, MwPassPattern* p) {
  p->nozzle_pitch = c.SLe16();
  p->position_shift = c.SLe16();
  p->method_count = c.SLe32();
  p->tail_count = c.SLe16();
  p->pattern_flags = static_cast<uint16_t>(c.SLe16());
  p->pattern_word = c.SLe16();
  if (P3()) p->skip_count = c.SLe32();
  if (!c.ok()) return kResInvalid;
  if (p->nozzle_pitch == 0) return kResInvalid;
  int32_t r = 0;
  // A count of 0 or less is taken as no skips and not as an error.
  if (P3() && p->skip_count > 0) {
    r = Words(c, p->skip_count, &p->skip_kind, kResSkipLists);
    if (r == 0) r = Longs(c, p->skip_count, &p->skip_pass, kResSkipLists);
    if (r != 0) return r;
    for (int32_t i = 0; i < p->skip_count; ++i) {
      // Both totals are built here from the kinds; the resource does not store them.
      if (p->skip_kind[i] == 10) ++p->skip_count_10;
      else ++p->skip_count_other;
    }
  }
  // These counts stand before the methods, but their lists come after them, behind the tail list.
  p->cycle_a_count = c.SLe16();
  p->cycle_b_count = c.SLe16();
  p->cycle_c_count = c.SLe16();
  if (!c.ok()) return kResInvalid;
  if (p->method_count <= 0) return kResMethods;
  // Every method takes at least its 18 bytes of fixed fields.
  if (!c.Has(static_cast<int64_t>(p->method_count) * 18)) return kResInvalid;
  // The array is cleared, so when a method fails, FreePattern can still walk all method_count
  // entries.
  if (!(p->methods = New<MwPassMethod>(p->method_count))) return kResMethods;
  for (int32_t i = 0; i < p->method_count; ++i) {
    r = Method(c, &p->methods[i]);
    if (r != 0) return r;
  }
  // shift_base needs pair 3.4 and bit 0x40; shift_count also needs 0x20 and 0x1 together. Flags
  // 0x61 read both, 0x41 only the base.
  const bool shift = P34() && (p->pattern_flags & 0x40);
  if (shift) p->shift_base = c.SLe16();
  if (shift && (p->pattern_flags & 0x21) == 0x21) p->shift_count = c.SLe16();
  if (!c.ok()) return kResInvalid;
  // The planner reads the last tail element; the cycles may be absent.
  if (p->tail_count <= 0 || p->cycle_a_count < 0 || p->cycle_b_count < 0 || p->cycle_c_count < 0)
    return kResTailCycle;
  r = Words(c, p->tail_count, &p->tail_list, kResTailCycle);
  // Reads the parallel lists of one cycle in the order given. With a count of 0 it takes nothing
  // from the stream and the pointers stay null.
  auto cycle = [&](int16_t count, std::initializer_list<int16_t**> lists) {
    for (int16_t** list : lists) {
      if (count == 0) return 0;
      const int32_t status = Words(c, count, list, kResTailCycle);
      if (status != 0) return status;
    }
    return 0;
  };
  if (r == 0) r = cycle(p->cycle_a_count, {&p->cycle_a_length, &p->cycle_a_flag, &p->cycle_a_value, &p->cycle_a_index});
  if (r == 0) r = cycle(p->cycle_b_count, {&p->cycle_b_length, &p->cycle_b_flag, &p->cycle_b_value, &p->cycle_b_index});
  // The third cycle has no flag list, so it reads three lists where the others read four.
  if (r == 0) r = cycle(p->cycle_c_count, {&p->cycle_c_length, &p->cycle_c_value, &p->cycle_c_index});
  return r;
}

int32_t Parser::Patterns(ByteReader& c) {
  MwLogicTable* l = res->logic;
  const int16_t n = c.SLe16();
  if (!c.ok()) return kResInvalid;
  if (n <= 0) return kResPatternLists;
  if (!c.Has(static_cast<int64_t>(n) * 8)) return kResInvalid;
  // The section is a count n, n ids, n sizes, then the entries. With n = 2 and the ids at 100, the
  // sizes lie at 108 and the entries at 116; sizes 50 and 30 put the second at 166 and the end at
  // 196.
  const int64_t ids_at = static_cast<int64_t>(c.pos());
  const int64_t sizes_at = ids_at + static_cast<int64_t>(n) * 4;
  const int64_t entries_at = sizes_at + static_cast<int64_t>(n) * 4;
  // A scratch list that belongs to this function, so each way out from here on has to free it.
  int64_t* offsets = New<int64_t>(n);
  if (!offsets) return kResPatternLists;
  int64_t end = entries_at;
  for (int32_t i = 0; i < n; ++i) {
    c.Seek(sizes_at + static_cast<int64_t>(i) * 4);
    const int32_t size = c.SLe32();
    if (size < 0) {
      Free(offsets);
      return kResInvalid;
    }
    offsets[i] = end;
    end += size;
  }
  int32_t r = 0;
  // Only the wanted patterns are built, in the order of the wanted list. The indices in
  // slot_pattern therefore point into this array.
  if (!(l->patterns = New<MwPassPattern>(wanted_count))) r = kResPatternLists;
  for (int32_t w = 0; w < wanted_count && r == 0; ++w) {
    int32_t found = -1;
    // The ids are searched again from the start for each wanted pattern, as parsing the last one
    // has moved the cursor.
    c.Seek(ids_at);
    for (int32_t i = 0; i < n; ++i)
      if (c.SLe32() == wanted[w]) found = i;  // the last entry with the id wins
    // An id that the logic entry names but this section lacks ends the whole parse.
    if (found < 0) {
      r = kResPatternMissing;
      break;
    }
    c.Seek(offsets[found]);
    r = !c.ok() ? kResInvalid : Pattern(c, &l->patterns[w]);
  }
  Free(offsets);
  if (r != 0) return r;
  // The entries are visited in wanted order, so the cursor may be anywhere. In the one-piece
  // layout the command section starts at this end.
  c.Seek(end);
  return !c.ok() ? kResInvalid : 0;
}

// ---------------------------------------------------------------------------
// Command section

int32_t Parser::Command(ByteReader& c) {
  // Uses sources and rank from the logic entry, so it cannot run before Logic. In the split layout
  // with skip set it is not called, and the command table keeps its cleared values apart from the
  // bits per pixel.
  MwCommandTable* t = res->command;
  UnitTable units;
  int32_t r = ReadUnitTable(c, res->identifier->unit_no, &units);
  if (r != 0) return r;
  if (units.entry < 0) return kResNoCommandEntry;
  c.Seek(units.entry);
  // Stored in the head table although it comes from the command section.
  res->head->band_height = SourceLong(c);
  t->command_e = c.U8();
  t->command_m = c.U8();
  t->min_run = c.S8();
  t->command_string_length = c.SLe16();
  t->base_resolution = static_cast<uint16_t>(c.SLe16());
  t->resolution_1 = static_cast<uint16_t>(c.SLe16());
  t->resolution_2 = static_cast<uint16_t>(c.SLe16());
  const int16_t divisor = c.SLe16();
  t->command_flags = static_cast<uint16_t>(c.SLe16());
  if (!c.ok()) return kResInvalid;
  // ESC ( D divides the base resolution by both.
  if (t->resolution_1 == 0 || t->resolution_2 == 0) return kResInvalid;
  res->head->command_flag_4 = (t->command_flags & kMwCommandBlockHeaders) ? 1 : 0;
  // Goes in unchecked; MwRasterBufferCreate refuses a divisor of 0 or less before dividing by it.
  if (res->raster_buffer) res->raster_buffer->raster_divisor = divisor;
  const int16_t length = t->command_string_length;
  // Has to stand before the copy, which writes into an array inside the table. A length of 0 or
  // less means no string and is accepted.
  if (length > kCommandStringMax) return kResCommandPair;
  if (length > 0) {
    if (!c.Has(length)) return kResInvalid;
    for (int32_t i = 0; i < length; ++i) t->command_string[i] = c.U8();
  }
  if (t->command_flags & kMwCommandReplaceCodes) {
    auto* pair = New<MwCommandPair>(1);
    if (!pair) return kResCommandPair;
    // Attached before the lists are read, so that FreeCommand finds it if one of them fails.
    t->command_pair = pair;
    pair->count = c.SLe16();
    if (!c.ok()) return kResInvalid;
    uint8_t* codes = nullptr;
    uint8_t* replacements = nullptr;
    r = Bytes(c, pair->count, &codes, kResCommandPair);
    // Stored before r is looked at. If the second list fails, the first is already on the record
    // and gets freed.
    pair->codes = codes;
    if (r == 0) r = Bytes(c, pair->count, &replacements, kResCommandPair);
    pair->replacements = replacements;
    if (r != 0) return r;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Freeing

void FreeMethod(const MW_SERVICES* s, MwPassMethod* m) {
  // Only the lists are freed here, since the method itself is an element of the pattern's array.
  s->free(m->feed);
  s->free(m->nozzle_range);
  s->free(m->mask);
  s->free(m->mask2);
  s->free(m->rule_index);
}

void FreePattern(const MW_SERVICES* s, MwPassPattern* p) {
  // The methods' own lists have to go before the array that holds the pointers to them.
  if (p->methods)
    for (int32_t i = 0; i < p->method_count; ++i) FreeMethod(s, &p->methods[i]);
  for (void* list : {static_cast<void*>(p->methods), static_cast<void*>(p->tail_list),
                     static_cast<void*>(p->skip_kind), static_cast<void*>(p->skip_pass),
                     static_cast<void*>(p->cycle_a_length), static_cast<void*>(p->cycle_a_flag),
                     static_cast<void*>(p->cycle_a_value), static_cast<void*>(p->cycle_a_index),
                     static_cast<void*>(p->cycle_b_length), static_cast<void*>(p->cycle_b_flag),
                     static_cast<void*>(p->cycle_b_value), static_cast<void*>(p->cycle_b_index),
                     static_cast<void*>(p->cycle_c_length), static_cast<void*>(p->cycle_c_value),
                     static_cast<void*>(p->cycle_c_index)})
    s->free(list);
}

void FreeLogic(const MW_SERVICES* s, MwLogicTable* l) {
  if (l->patterns)
    for (int32_t i = 0; i < l->pattern_count; ++i) FreePattern(s, &l->patterns[i]);
  if (l->ink_layout) {
    s->free(l->ink_layout->layout_codes);
    s->free(l->ink_layout->layout_inks);
    s->free(l->ink_layout->layout_offsets);
  }
  // The pointers are collected before the first is freed, so the table itself can stand last in
  // the same list.
  for (void* list : {static_cast<void*>(l->patterns), static_cast<void*>(l->row_ink_codes),
                     static_cast<void*>(l->block_nozzles), static_cast<void*>(l->block_overlap),
                     static_cast<void*>(l->row_weight), static_cast<void*>(l->row_offset),
                     static_cast<void*>(l->ink_layout), static_cast<void*>(l)})
    s->free(list);
}

template <typename T>
void FreeMatrices(const MW_SERVICES* s, MwCounted<T>& list) {
  // A count may be set without items, when it was negative or the allocation failed, so the items
  // decide.
  if (list.items)
    for (int32_t i = 0; i < list.count; ++i) s->free(list.items[i].bytes);
  s->free(list.items);
}

void FreeHead(const MW_SERVICES* s, MwHeadTable* h) {
  // Rules that were not reached before a failure are cleared and have only null pointers to pass
  // on. ink_layout and blocks are not freed here, as both belong to the logic side.
  if (h->output_rules) {
    for (int32_t i = 0; i < h->output_rule_count; ++i) {
      MwOutputRule& rule = h->output_rules[i];
      s->free(rule.rule_values);
      s->free(rule.rule_ext4);
      s->free(rule.rule_ext6);
      s->free(rule.rule_ext3);
    }
  }
  FreeMatrices(s, h->head_tables_100);
  FreeMatrices(s, h->head_tables_200);
  if (h->table_2000) {
    s->free(h->table_2000->values);
    s->free(h->table_2000->phase_values);
  }
  if (h->table_400) s->free(h->table_400->bytes);
  if (h->column_map) s->free(h->column_map->bytes);
  if (h->table_100) s->free(h->table_100->values);
  for (void* list : {static_cast<void*>(h->output_rules), static_cast<void*>(h->head_list_1.items),
                     static_cast<void*>(h->head_list_2.items), static_cast<void*>(h->head_list_4.items),
                     static_cast<void*>(h->head_bytes_8.items), static_cast<void*>(h->head_bytes_10.items),
                     static_cast<void*>(h->head_bytes_20.items), static_cast<void*>(h->head_bytes_40.items),
                     static_cast<void*>(h->head_bytes_80.items), static_cast<void*>(h->extra_bytes),
                     static_cast<void*>(h->table_2000), static_cast<void*>(h->table_400),
                     static_cast<void*>(h->column_map), static_cast<void*>(h->table_100),
                     static_cast<void*>(h->flags_800_bytes), static_cast<void*>(h->block_ink_codes),
                     static_cast<void*>(h->strings_a), static_cast<void*>(h->strings_b),
                     static_cast<void*>(h->output_order), static_cast<void*>(h->use_head.p_enable),
                     static_cast<void*>(h)})
    s->free(list);
}

void FreeCommand(const MW_SERVICES* s, MwCommandTable* t) {
  if (t->command_pair) {
    // The pair and its lists are const in the table, hence the casts. The lists must go before the
    // pair that points to them.
    s->free(const_cast<uint8_t*>(t->command_pair->codes));
    s->free(const_cast<uint8_t*>(t->command_pair->replacements));
    s->free(const_cast<MwCommandPair*>(t->command_pair));
  }
  s->free(t);
}

// ---------------------------------------------------------------------------
// Sections and layouts

struct Fetched {
  // Null means that nothing is held, either because the fetch found nothing or because it was
  // given back.
  uint8_t* data = nullptr;
  int32_t size = 0;
};

Fetched Fetch(const MW_SERVICES* s, int32_t key) {
  Fetched f;
  f.data = static_cast<uint8_t*>(s->get_resource(s->resource_cache, key, &f.size));
  // The size is later cast to an unsigned 64-bit value, where a negative one would turn into a
  // huge length. As 0 it fails the header test.
  if (f.data && f.size < 0) f.size = 0;
  return f;
}

void GiveBack(const MW_SERVICES* s, Fetched* f) {
  if (f->data) s->release_resource(s->resource_cache, f->data);
  // Clearing the pointer makes a second call do nothing. ParseSplit gives the first resource back
  // early and MwResourceCreate gives it back again.
  f->data = nullptr;
}

// A section resource of the split layout: its header pair must be valid;
// the cursor stands at its section.
int32_t OpenSection(const MW_SERVICES* s, int32_t key, Fetched* f, ByteReader* c, int16_t* link) {
  *f = Fetch(s, key);
  // After a failure further down the resource is still held in f, so callers give it back whatever
  // the status.
  if (!f->data) return kResSectionMissing;
  if (f->size < kHeaderSize) return kResInvalid;
  ByteReader header(f->data, static_cast<uint64_t>(f->size));
  const int16_t v = header.SLe16();
  const int16_t i = header.SLe16();
  if (!ValidPair(v, i)) return kResInvalid;
  header.Seek(kLinkOffset);
  *link = header.SLe16();
  *c = ByteReader(f->data, static_cast<uint64_t>(f->size));
  c->Seek(kHeaderSize);
  return 0;
}

int32_t ParseSplit(Parser* p, Fetched* key256, ByteReader* c) {
  const MW_SERVICES* s = p->s;
  int32_t r = p->Head(*c);
  // Head has copied the keys into the parser, so the first resource is no longer needed. From here
  // on a single section is held at a time, and the cursor into the old one must not be used until
  // OpenSection replaces it.
  GiveBack(s, key256);
  if (r != 0) return r;
  Fetched f;
  int16_t link = 0;
  r = OpenSection(s, p->strings_key, &f, c, &link);
  if (r == 0) r = p->Strings(*c);
  GiveBack(s, &f);
  if (r != 0) return r;
  // The logic section's link is the reference. Patterns and commands must have the same value,
  // while that of the strings is read and not compared.
  r = OpenSection(s, p->logic_key, &f, c, &p->link);
  if (r == 0) r = p->Logic(*c);
  GiveBack(s, &f);
  if (r != 0) return r;
  r = OpenSection(s, p->pattern_key, &f, c, &link);
  if (r == 0 && link != p->link) r = kResLinkMismatch;
  if (r == 0) r = p->Patterns(*c);
  GiveBack(s, &f);
  // With skip set the split layout stops before the command section, and its resource is not even
  // fetched.
  if (r != 0 || p->res->skip) return r;
  r = OpenSection(s, p->command_key, &f, c, &link);
  if (r == 0 && link != p->link) r = kResLinkMismatch;
  if (r == 0) r = p->Command(*c);
  GiveBack(s, &f);
  return r;
}

int32_t ParseOnePiece(Parser* p, ByteReader* c) {
  // One cursor runs through all the sections, so their order is fixed and no keys or links are
  // looked at. Skip does not shorten this path: the command section is still read.
  int32_t r = p->Head(*c);
  if (r == 0) r = p->Strings(*c);
  if (r == 0) r = p->Logic(*c);
  if (r == 0) r = p->Patterns(*c);
  if (r == 0) r = p->Command(*c);
  return r;
}

int32_t Build(Parser* p, Fetched* key256) {
  MwResource* res = p->res;
  // Comes before the mark byte is read straight from the data below.
  if (key256->size < kHeaderSize) return kResInvalid;
  ByteReader c(key256->data, static_cast<uint64_t>(key256->size));
  p->version = c.SLe16();
  p->revision = c.SLe16();
  // Versions below 2 are spread over several resources. Their pair is not tested here; each
  // section resource has its own tested by OpenSection.
  p->split = p->version < 2;
  if (!p->split) {
    if (!ValidPair(p->version, p->revision)) return kResInvalid;
    // A mark other than 0 is reported with its own status, apart from an invalid resource.
    if (key256->data[kMarkOffset] != 0) return kResCompressed;
  }
  res->head = p->New<MwHeadTable>(1);
  res->logic = p->New<MwLogicTable>(1);
  res->command = p->New<MwCommandTable>(1);
  // The raster table is left out only for the split layout with skip set. The test below therefore
  // accepts a missing one in just that case and takes it as lack of memory in the others.
  if (!(p->split && res->skip)) res->raster_buffer = p->New<MwRasterBufferTable>(1);
  if (!res->head || !res->logic || !res->command || (!res->raster_buffer && !(p->split && res->skip)))
    return kResNoTable;
  // A second pointer to the logic table, not a copy. The values parsed later show through it.
  res->head->blocks = res->logic;
  c.Seek(kHeaderSize);
  return p->split ? ParseSplit(p, key256, &c) : ParseOnePiece(p, &c);
}

}  // namespace

// Writes out only on success, so the caller's pointer is unchanged after a failure. The identifier
// is kept as a pointer and read while parsing for the unit number and the paper source.
int32_t MwResourceCreate(MwResource** out, const MW_IDENTIFIER* identifier, const MW_SERVICES* services,
                         int32_t instruction) {
  auto* res = static_cast<MwResource*>(services->alloc(sizeof(MwResource)));
  if (!res) return kResNoRecord;
  services->mem_set(res, 0, sizeof(MwResource));
  res->services = services;
  res->identifier = identifier;
  // Bit 2 of the instruction: 4 sets skip, 3 does not.
  res->skip = static_cast<uint8_t>((instruction >> 2) & 1);

  Fetched key256 = Fetch(services, MW_RESOURCE_KEY_WEAVE);
  if (!key256.data) {
    MwResourceDestroy(res);
    return kResMissing;
  }
  Parser p;
  p.s = services;
  p.res = res;
  const int32_t r = Build(&p, &key256);
  // Runs on success and failure alike. The tables hold copies of what they need, so nothing points
  // into the resource afterwards.
  GiveBack(services, &key256);
  services->free(p.wanted);
  if (r != 0) {
    MwResourceDestroy(res);
    return r;
  }
  *out = res;
  return 0;
}

// Also takes a half-built record, as tables that were not reached are null and are passed over.
// The services pointer is read first because the record is freed last.
void MwResourceDestroy(MwResource* resource) {
  if (!resource) return;
  const MW_SERVICES* s = resource->services;
  if (resource->head) FreeHead(s, resource->head);
  if (resource->logic) FreeLogic(s, resource->logic);
  if (resource->command) FreeCommand(s, resource->command);
  s->free(resource->raster_buffer);
  s->free(resource);
}

// This getter and those below lend a pointer that stays the record's own and is valid until
// MwResourceDestroy. They always return 0.
int32_t MwResourceGetHead(const MwResource* resource, MwHeadTable** out) {
  *out = resource->head;
  return 0;
}

int32_t MwResourceGetLogic(const MwResource* resource, MwLogicTable** out) {
  *out = resource->logic;
  return 0;
}

int32_t MwResourceGetCommand(const MwResource* resource, MwCommandTable** out) {
  *out = resource->command;
  return 0;
}

// May hand out null and still return 0, so callers have to test the pointer as well as the status.
int32_t MwResourceGetRasterBuffer(const MwResource* resource, MwRasterBufferTable** out) {
  *out = resource->raster_buffer;
  return 0;
}

int32_t MwResourceHasRasterBuffer(const MwResource* resource) { return resource->raster_buffer ? 1 : 0; }
