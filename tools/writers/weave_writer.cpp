/*
 * Serialises a weave resource in three shapes: one decompressed piece, a compressed container, and
 * separate sections by key. The section writers append little-endian fields to an Out, which also
 * records the offset after each field and the named marks, so a caller can cut or alter the result
 * at a known place. Format version and revision, together with flag words in the data, decide
 * which fields exist. Counted tables are built body first, because their sizes precede them.
 * Packed reuses OnePiece, while Split runs the same section writers behind a header of their own.
 */
#include "tools/writers/weave_writer.h"

#include "tools/writers/mwr_builder.h"

namespace weave_writer {

namespace {

// Little-endian fields with the offset after each of them.
class Out {
 public:
  void U8(uint8_t v) {
    bytes_.push_back(v);
    End();
  }
  // The low 16 bits are kept, so 65537 is written as 1.
  void Le16(int32_t v) {
    bytes_.push_back(static_cast<uint8_t>(v));
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
    End();
  }
  void Le32(int32_t v) {
    for (int32_t i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    End();
  }
  template <typename T>
  void Bytes(const std::vector<T>& v) {
    // Going through U8 records a boundary after each byte, not just at the end of the list.
    for (T b : v) U8(static_cast<uint8_t>(b));
  }
  void Words(const std::vector<int16_t>& v) {
    for (int16_t w : v) Le16(w);
  }
  void Longs(const std::vector<int32_t>& v) {
    for (int32_t l : v) Le32(l);
  }
  void Mark(const std::string& name) {
    // The first use of a name wins, so a field that occurs in several entries is marked in the
    // first one that has it.
    if (!marks_.count(name)) marks_[name] = static_cast<int64_t>(bytes_.size());
  }
  // Another writer's fields after these.
  void Append(const Out& other) {
    // Taken before the bytes are added, because the other writer counted from its own start. With
    // 10 bytes already here, its boundary at 4 becomes 14.
    const int64_t at = static_cast<int64_t>(bytes_.size());
    bytes_.insert(bytes_.end(), other.bytes_.begin(), other.bytes_.end());
    for (int64_t b : other.boundaries_) boundaries_.push_back(b + at);
    for (const auto& [name, offset] : other.marks_)
      if (!marks_.count(name)) marks_[name] = offset + at;
  }
  int64_t Size() const { return static_cast<int64_t>(bytes_.size()); }
  // Moves everything out, so this has to be the last call on a writer.
  Written Take() { return Written{std::move(bytes_), std::move(boundaries_), std::move(marks_)}; }

 private:
  void End() { boundaries_.push_back(static_cast<int64_t>(bytes_.size())); }

  std::vector<uint8_t> bytes_;
  std::vector<int64_t> boundaries_;
  std::map<std::string, int64_t> marks_;
};

// These four gates compare the version first and the revision only within the same version. This
// one opens at 1.2: 1.1 fails, while 1.2 and 2.0 pass.
bool P1(const Resource& r) { return r.version > 1 || (r.version == 1 && r.revision >= 2); }
bool P3(const Resource& r) { return r.version >= 3; }
bool P33(const Resource& r) { return r.version > 3 || (r.version == 3 && r.revision >= 3); }
bool P34(const Resource& r) { return r.version > 3 || (r.version == 3 && r.revision >= 4); }

void WriteHead(const Resource& r, Out& o) {
  const Head& h = r.head;
  o.Le16(h.base_resolution);
  o.Le32(h.trailing_length);
  o.Mark("block_count");
  o.Le16(static_cast<int32_t>(h.block_nozzles.size()));
  o.Mark("row_weight_count");
  o.Le16(static_cast<int32_t>(h.row_weight.size()));
  o.Le16(h.offarea_top);
  o.Le16(h.offarea_bottom);
  o.Le16(h.flags);
  o.Le32(h.logic_key);
  o.Le32(h.strings_key);
  o.Le32(h.command_key);
  o.Words(h.block_nozzles);
  // A single block has no neighbour to overlap, so the list is left out even when it is filled.
  if (h.block_nozzles.size() > 1) o.Words(h.block_overlap);
  o.Words(h.row_weight);
  // Bit 0x8000 suppresses the lists of 0x8, 0x10 and 0x40 even when their own bits are set; the
  // 0x80 list exists only before version 3.
  const bool wide = (h.flags & 0x8000) == 0;
  const bool old_head = r.version < 3;
  // All the counts come first, then the lists in the same order, so the conditions in both halves
  // must stay identical or what follows shifts. The flags decide, not the lists: a set bit with an
  // empty list writes count 0, and a filled list with a clear bit is dropped.
  auto count = [&](bool present, size_t n) {
    if (present) o.Le16(static_cast<int32_t>(n));
  };
  count(h.flags & 0x1, h.list_1.size());
  count(h.flags & 0x2, h.list_2.size());
  count(h.flags & 0x4, h.list_4.size());
  count((h.flags & 0x8) && wide, h.bytes_8.size());
  count((h.flags & 0x10) && wide, h.bytes_10.size());
  o.Mark("tables_100_count");
  count(h.flags & 0x100, h.tables_100.size());
  count(h.flags & 0x200, h.tables_200.size());
  count(h.flags & 0x20, h.bytes_20.size());
  count((h.flags & 0x40) && wide, h.bytes_40.size());
  count((h.flags & 0x80) && old_head, h.bytes_80.size());
  if (h.flags & 0x1) o.Longs(h.list_1);
  if (h.flags & 0x2) o.Longs(h.list_2);
  if (h.flags & 0x4) o.Longs(h.list_4);
  if ((h.flags & 0x8) && wide) o.Bytes(h.bytes_8);
  if ((h.flags & 0x10) && wide) o.Bytes(h.bytes_10);
  if (h.flags & 0x100) {
    o.Mark("tables_100");
    for (const Head::Matrix& m : h.tables_100) {
      o.U8(static_cast<uint8_t>(m.rows));
      o.U8(static_cast<uint8_t>(m.columns));
      o.Bytes(m.bytes);
    }
  }
  if (h.flags & 0x200) {
    for (const Head::Matrix& m : h.tables_200) {
      // Columns take two bytes here and one in tables_100: 300 columns fit here, but would be cut
      // to 44 there.
      o.U8(static_cast<uint8_t>(m.rows));
      o.Le16(m.columns);
      o.Bytes(m.bytes);
    }
  }
  if (h.flags & 0x20) o.Bytes(h.bytes_20);
  if ((h.flags & 0x40) && wide) o.Bytes(h.bytes_40);
  if ((h.flags & 0x80) && old_head) o.Bytes(h.bytes_80);
}

void WriteStrings(const Resource& r, Out& o) {
  o.Mark("strings_length");
  // This is the length of strings_a; strings_b follows without a count of its own.
  o.Le16(static_cast<int32_t>(r.strings_a.size()));
  o.Bytes(r.strings_a);
  o.Bytes(r.strings_b);
}

// A unit table and its entries: count, unit bytes, sizes, entries.
template <typename Entry, typename Write>
void WriteUnits(const std::vector<Entry>& entries, Out& o, Write write) {
  // The size table stands before the bodies, so the bodies are written aside first. Two entries of
  // 10 and 20 bytes need 2 + 2 + 8 = 12 bytes of table, which puts the bodies at 12 and 22.
  std::vector<Out> bodies(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) write(entries[i], bodies[i]);
  o.Le16(static_cast<int32_t>(entries.size()));
  for (const Entry& e : entries) o.U8(e.unit);
  for (const Out& b : bodies) o.Le32(static_cast<int32_t>(b.Size()));
  for (const Out& b : bodies) o.Append(b);
}

void WriteRule(const OutputRule& rule, Out& o) {
  o.Le16(rule.flags);
  o.Le16(rule.count);
  // Any of the bits 0x4, 0x8, 0x200 and 0x4000 suppresses the plain values, though the count above
  // is still written.
  if ((rule.flags & 0x420C) == 0 && rule.count > 0) o.Words(rule.values);
  if (rule.flags & 0x40) {
    o.Le16(rule.ext4[0]);
    o.Le16(rule.ext4[1]);
  }
  // The parts follow in the order 0x40, 0x4000, 0x200, not by bit value.
  if (rule.flags & 0x4000) {
    for (int16_t v : rule.ext6) o.Le16(v);
  }
  if (rule.flags & 0x200) {
    o.Le16(rule.ext3[0]);
    o.U8(static_cast<uint8_t>(rule.ext3[1]));
  }
}

void WriteLogicEntry(const Resource& r, const LogicEntry& e, Out& o) {
  o.Le16(e.entry_word_0);
  o.Le16(e.vertical_resolution);
  o.Le16(e.bits_per_pixel);
  o.Le16(e.pass_cycle);
  o.Le16(e.entry_word_8);
  o.Le32(e.entry_flags);
  o.Mark("output_rule_count");
  o.Le16(static_cast<int32_t>(e.rules.size()));
  if (P3(r)) o.Le16(static_cast<int32_t>(e.extra_bytes.size()));
  o.Mark("row_count");
  o.Le16(static_cast<int32_t>(e.row_ink_codes.size()));
  o.Le16(e.source_mask);
  o.Le16(e.slot_mask);
  if (P1(r)) o.Le16(e.output_order_count);
  for (const OutputRule& rule : e.rules) WriteRule(rule, o);
  if (!e.extra_bytes.empty()) o.Bytes(e.extra_bytes);
  // The slot mask, written above, tells a reader which of these fields follow: 0x8 adds one long,
  // and either of 0x2 and 0x4 adds the pair once.
  if (e.slot_mask & 0x8) o.Le32(e.trailing_extra);
  if (e.slot_mask & 0x6) {
    o.Le32(e.slot_range_first);
    o.Le32(e.slot_range_last);
  }
  // From here the row and source lists go out without counts, as long as the caller made them, so
  // their lengths must agree with the counts written earlier.
  o.Longs(e.start_offset);
  if (P1(r)) o.Bytes(e.start_mode);
  o.Longs(e.source_value_1);
  o.Longs(e.source_value_2);
  if (P3(r)) o.Longs(e.source_value_3);
  if (P33(r)) o.Longs(e.source_value_4);
  o.Mark("logic_flags");
  o.Words(e.logic_flags);
  // The first logic flag word alone decides the optional tables of the whole entry; an empty list
  // counts as no flags.
  const int16_t flags = e.logic_flags.empty() ? 0 : e.logic_flags[0];
  o.Bytes(e.row_ink_codes);
  // With 0x200 set these codes are left out, and the column map appears further down, after the
  // 0x400 table.
  if ((flags & 0x200) == 0) o.Bytes(e.further_block_codes);
  o.Words(e.row_offset);
  if (flags & 0x800) o.Bytes(std::vector<uint8_t>(e.flags_800.begin(), e.flags_800.end()));
  if (flags & 0x2000) {
    o.Le16(e.table_2000_first);
    // The count is that of the plain values; the phase values follow uncounted.
    o.Le16(static_cast<int32_t>(e.table_2000_values.size()));
    o.Words(e.table_2000_values);
    o.Words(e.table_2000_phase_values);
  }
  if (flags & 0x400) {
    for (int32_t v : e.table_400_values) o.Le32(v);
    o.Le16(e.table_400_period);
    o.Le16(static_cast<int32_t>(e.table_400_bytes.size()));
    o.Bytes(e.table_400_bytes);
  }
  if (flags & 0x200) {
    o.U8(e.column_map_first);
    o.Le16(e.column_map_k);
    o.Bytes(e.column_map_bytes);
  }
  if (flags & 0x100) {
    o.Le16(e.table_100_first);
    o.Le16(static_cast<int32_t>(e.table_100_values.size()));
    o.Words(e.table_100_values);
  }
  if (flags & 0x40) {
    o.Le16(e.layout_first);
    // One count, taken from the codes, stands for codes, inks and offsets, so the three lists need
    // equal lengths.
    o.Le16(static_cast<int32_t>(e.layout_codes.size()));
    o.Bytes(e.layout_codes);
    o.Bytes(e.layout_inks);
    o.Words(e.layout_offsets);
  }
  if (flags & 0x20) o.U8(e.order_variant);
  if (P1(r)) o.Words(e.output_order);
  if (P3(r)) {
    o.Longs(e.source_value_5);
    o.Longs(e.source_value_6);
    o.Longs(e.source_value_7);
    o.Bytes(e.block_bytes);
  }
  o.Mark("pattern_ids");
  for (const std::vector<int32_t>& ids : e.pattern_ids) o.Longs(ids);
}

void WriteMethod(const Method& m, Out& o) {
  o.Le16(m.code);
  o.Le32(m.start);
  o.Le32(m.end);
  o.Mark("step_count");
  o.Le16(static_cast<int32_t>(m.feed.size()));
  o.Le16(static_cast<int32_t>(m.mask.size()));
  o.Le16(static_cast<int32_t>(m.mask2.size()));
  // Tells whether a rule index list follows, not how long it is: twelve entries still write 1.
  o.Le16(m.rule_index.empty() ? 0 : 1);
  o.Words(m.feed);
  for (const Range& range : m.ranges) {
    o.Le16(range.first);
    o.Le16(range.end);
  }
  o.Words(m.mask);
  o.Words(m.mask2);
  o.Words(m.rule_index);
}

void WritePattern(const Resource& r, const Pattern& p, Out& o) {
  o.Mark("nozzle_pitch");
  o.Le16(p.nozzle_pitch);
  o.Le16(p.position_shift);
  o.Mark("method_count");
  o.Le32(static_cast<int32_t>(p.methods.size()));
  o.Le16(static_cast<int32_t>(p.tail.size()));
  o.Le16(p.flags);
  o.Le16(p.word);
  if (P3(r)) {
    // The count serves both skip lists, and with 0 neither is written.
    o.Le32(static_cast<int32_t>(p.skip_kind.size()));
    if (!p.skip_kind.empty()) {
      o.Words(p.skip_kind);
      o.Longs(p.skip_pass);
    }
  }
  // Each cycle is counted by its length list; its other lists follow uncounted and must match it.
  o.Le16(static_cast<int32_t>(p.a.length.size()));
  o.Le16(static_cast<int32_t>(p.b.length.size()));
  o.Le16(static_cast<int32_t>(p.c.length.size()));
  for (const Method& m : p.methods) WriteMethod(m, o);
  if (P34(r) && (p.flags & 0x40)) o.Le16(p.shift_base);
  // 0x61 needs all of 0x40, 0x20 and 0x1, so a shift count is written only after a shift base.
  // Flags 0x40 alone give the base without the count.
  if (P34(r) && (p.flags & 0x61) == 0x61) o.Le16(p.shift_count);
  o.Words(p.tail);
  for (const Cycle* c : {&p.a, &p.b}) {
    o.Words(c->length);
    o.Words(c->flag);
    o.Words(c->value);
    o.Words(c->index);
  }
  // The third cycle has no flag list, so it cannot join the loop above.
  o.Words(p.c.length);
  o.Words(p.c.value);
  o.Words(p.c.index);
}

void WriteLogic(const Resource& r, Out& o) {
  o.Le32(r.pattern_key);
  WriteUnits(r.logic, o, [&](const LogicEntry& e, Out& body) { WriteLogicEntry(r, e, body); });
}

void WritePatterns(const Resource& r, Out& o) {
  // The same layout as WriteUnits, but with a four-byte id per entry where that has a unit byte.
  std::vector<Out> bodies(r.patterns.size());
  for (size_t i = 0; i < r.patterns.size(); ++i) WritePattern(r, r.patterns[i], bodies[i]);
  o.Le16(static_cast<int32_t>(r.patterns.size()));
  for (const Pattern& p : r.patterns) o.Le32(p.id);
  for (const Out& b : bodies) o.Le32(static_cast<int32_t>(b.Size()));
  for (const Out& b : bodies) o.Append(b);
}

void WriteCommand(const CommandEntry& c, Out& o) {
  o.Longs(c.band_height);
  o.U8(c.command_e);
  o.U8(c.command_m);
  o.U8(static_cast<uint8_t>(c.min_run));
  o.Le16(static_cast<int32_t>(c.command_string.size()));
  o.Le16(c.base_resolution);
  o.Le16(c.resolution_1);
  o.Le16(c.resolution_2);
  o.Le16(c.raster_divisor);
  o.Le16(c.flags);
  o.Bytes(c.command_string);
  if (c.flags & 0x1) {
    // One count covers the codes and their replacements, which pair up by position.
    o.Le16(static_cast<int32_t>(c.pair_codes.size()));
    o.Bytes(c.pair_codes);
    o.Bytes(c.pair_replacements);
  }
}

void WriteCommands(const Resource& r, Out& o) {
  WriteUnits(r.commands, o, [](const CommandEntry& c, Out& body) { WriteCommand(c, body); });
}

// The content of the container: AB B0 A0, four bytes of which the last two
// carry the link value, then the sections.
std::vector<uint8_t> Content(const Resource& r, Out* sections) {
  // The sections go to the out parameter and only the seven lead bytes are returned, so that
  // OnePiece can work out the total size before it writes either.
  WriteHead(r, *sections);
  WriteStrings(r, *sections);
  WriteLogic(r, *sections);
  WritePatterns(r, *sections);
  WriteCommands(r, *sections);
  return {0xAB, 0xB0, 0xA0, 0, 0, static_cast<uint8_t>(r.link), static_cast<uint8_t>(r.link >> 8)};
}

std::array<uint8_t, 4> Pair(const Resource& r) {
  return {static_cast<uint8_t>(r.version), static_cast<uint8_t>(r.version >> 8), static_cast<uint8_t>(r.revision),
          static_cast<uint8_t>(r.revision >> 8)};
}

// A 16-byte header: the format pair, ten bytes and the link value.
Out Header(const Resource& r) {
  Out o;
  o.Le16(r.version);
  o.Le16(r.revision);
  for (int32_t i = 0; i < 10; ++i) o.U8(0);
  o.Le16(r.link);
  return o;
}

}  // namespace

Written OnePiece(const Resource& resource) {
  Out sections;
  const std::vector<uint8_t> lead = Content(resource, &sections);
  // The size counts the lead and the sections but not the nine bytes in front. The sections
  // therefore start at 9 + 7 = 16, and the mark "block_count", 6 bytes into the head, ends up at
  // 22.
  const uint32_t size = static_cast<uint32_t>(lead.size() + sections.Size());
  const std::array<uint8_t, 4> pair = Pair(resource);
  Out o;
  for (uint8_t b : pair) o.U8(b);
  // The mark (cleared in a decompressed copy) and the size, most
  // significant byte at 7, then 5, 8, 6.
  o.U8(0);
  o.U8(static_cast<uint8_t>(size >> 16));
  o.U8(static_cast<uint8_t>(size));
  o.U8(static_cast<uint8_t>(size >> 24));
  o.U8(static_cast<uint8_t>(size >> 8));
  o.Bytes(lead);
  o.Append(sections);
  return o.Take();
}

std::vector<uint8_t> Packed(const Resource& resource) {
  Written copy = OnePiece(resource);
  // Skips the pair, the mark and the size, because Compress writes its own nine bytes with the
  // mark set to 1.
  const std::vector<uint8_t> content(copy.bytes.begin() + 9, copy.bytes.end());
  return mwr::Compress(content, Pair(resource));
}

std::map<int32_t, std::vector<uint8_t>> Split(const Resource& resource) {
  std::map<int32_t, std::vector<uint8_t>> out;
  auto section = [&](int32_t key, auto write) {
    Out o = Header(resource);
    write(o);
    // A key used twice keeps the later section, so the four keys of the resource must differ from
    // one another and from 256. The boundaries and marks are dropped here.
    out[key] = o.Take().bytes;
  };
  section(256, [&](Out& o) { WriteHead(resource, o); });
  section(resource.head.strings_key, [&](Out& o) { WriteStrings(resource, o); });
  section(resource.head.logic_key, [&](Out& o) { WriteLogic(resource, o); });
  section(resource.pattern_key, [&](Out& o) { WritePatterns(resource, o); });
  section(resource.head.command_key, [&](Out& o) { WriteCommands(resource, o); });
  return out;
}

}  // namespace weave_writer
