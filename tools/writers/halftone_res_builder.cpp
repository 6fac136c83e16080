#include "tools/writers/halftone_res_builder.h"

#include <algorithm>
#include <numeric>

namespace htres {
namespace {

void Append16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

void Append32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void AppendNames(Bytes& b, const std::vector<KeyedName>& names) {
  b.push_back(static_cast<uint8_t>(names.size()));
  for (const KeyedName& n : names) {
    b.push_back(static_cast<uint8_t>(n.name.size()));
    b.insert(b.end(), n.name.begin(), n.name.end());
    b.push_back(n.value);
  }
}

}  // namespace

void Put16(Bytes& b, size_t offset, uint32_t value) {
  b[offset] = static_cast<uint8_t>(value);
  b[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void Put32(Bytes& b, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) b[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

Bytes SmbResource(const Smb& smb, SmbLayout* layout) {
  SmbLayout l;
  const size_t inks = smb.inks.size();
  Bytes b(20, 0);
  Put32(b, 4, 0xDCF769FB);  // FB 69 F7 DC
  Put32(b, 8, 5);
  Put16(b, 16, static_cast<uint32_t>(smb.rows));
  l.sections = b.size();
  Put32(b, 12, static_cast<uint32_t>(l.sections));
  // Sections 0 (inks), 1 (dot sizes), 2 (double gamma), 3 (tables): the
  // offsets are patched in below.
  b.push_back(4);
  const int32_t row_sizes[4] = {5, 4, 4, 4};
  for (int32_t type = 0; type < 4; ++type) {
    b.push_back(static_cast<uint8_t>(type));
    Append16(b, static_cast<uint32_t>(inks));
    Append16(b, static_cast<uint32_t>(row_sizes[type]));
    l.section_rows.push_back(b.size());
    b.resize(b.size() + inks * static_cast<size_t>(row_sizes[type]), 0);
  }
  for (size_t i = 0; i < inks; ++i) {
    const SmbInk& ink = smb.inks[i];
    const size_t dots = ink.stored_values.size();
    b[l.section_rows[0] + 5 * i] = static_cast<uint8_t>(ink.code);

    l.descriptor.push_back(b.size());
    Put32(b, l.section_rows[0] + 5 * i + 1, static_cast<uint32_t>(b.size()));
    b.push_back(static_cast<uint8_t>(i));  // its section-3 row
    b.push_back(0xFF);

    l.dot_sizes.push_back(b.size());
    Put32(b, l.section_rows[1] + 4 * i, static_cast<uint32_t>(b.size()));
    b.push_back(static_cast<uint8_t>(ink.entry_size));
    Append16(b, static_cast<uint32_t>(ink.full_scale));
    b.push_back(static_cast<uint8_t>(dots));
    for (int32_t v : ink.stored_values) {
      Append16(b, static_cast<uint32_t>(v));
      Append32(b, 0);
    }

    l.gamma.push_back(b.size());
    Put32(b, l.section_rows[2] + 4 * i, static_cast<uint32_t>(b.size()));
    b.push_back(0);
    Append16(b, static_cast<uint32_t>(ink.dg0));
    Append16(b, static_cast<uint32_t>(ink.dg255));

    l.table_header.push_back(b.size());
    Put32(b, l.section_rows[3] + 4 * i, static_cast<uint32_t>(b.size()));
    const uint8_t header[6] = {0, 0, static_cast<uint8_t>(i), static_cast<uint8_t>(dots), static_cast<uint8_t>(i), 0};
    b.insert(b.end(), header, header + 6);
    for (size_t j = 0; j < dots; ++j) {
      for (int32_t r = 0; r < smb.rows; ++r) {
        const size_t at = b.size();
        b.resize(at + static_cast<size_t>(ink.entry_size), 0);
        const uint16_t v = j < ink.table.size() && static_cast<size_t>(r) < ink.table[j].size() ? ink.table[j][r] : 0;
        b[at] = static_cast<uint8_t>(v);
        if (ink.entry_size > 1) b[at + 1] = static_cast<uint8_t>(v >> 8);
      }
    }
  }
  if (layout) *layout = l;
  return b;
}

SmbInk SmbInkOf(int32_t code, const std::vector<int32_t>& stored_values, int32_t rows,
                int32_t (*amount)(int32_t dot, int32_t row)) {
  SmbInk ink;
  ink.code = code;
  ink.stored_values = stored_values;
  for (size_t j = 0; j < stored_values.size(); ++j) {
    std::vector<uint16_t> column;
    for (int32_t r = 0; r < rows; ++r) column.push_back(static_cast<uint16_t>(amount(static_cast<int32_t>(j), r)));
    ink.table.push_back(column);
  }
  return ink;
}

Bytes InkResource(const std::vector<InkRow>& rows, int32_t columns, int32_t kept) {
  Bytes b = {0xA9, 0x81, 0x55, 0x27, 0x40, 0xAA, 0x35, 0x4A};
  b.resize(32, 0);
  Put16(b, 8, 1);
  Put16(b, 16, static_cast<uint32_t>(kept));
  b[18] = static_cast<uint8_t>(rows.size());
  b[19] = static_cast<uint8_t>(columns);
  b[20] = 1;
  const size_t row_bytes = (static_cast<size_t>(columns) + 1) * 2;
  b.resize(32 + rows.size() * row_bytes, 0);
  for (size_t r = 0; r < rows.size(); ++r) {
    const size_t at = 32 + r * row_bytes;
    Put16(b, at, static_cast<uint32_t>(rows[r].code));
    for (size_t c = 0; c < rows[r].segments.size() && c < static_cast<size_t>(columns); ++c) {
      const auto& s = rows[r].segments[c];
      if (s[0] == 0 && s[1] == 0 && s[2] == 0 && s[3] == 0) continue;
      Put16(b, at + 2 + 2 * c, static_cast<uint32_t>(b.size()));
      for (int16_t v : s) Append16(b, static_cast<uint16_t>(v));
    }
  }
  return b;
}

Bytes KeyedTable(int32_t version, const std::vector<KeyedName>& names_a, const std::vector<KeyedName>& names_b,
                 const std::vector<KeyedEntry>& entries, KeyedLayout* layout) {
  Bytes b = {'H', 'L', '<', 'c'};
  b.resize(28, 0);
  Put16(b, 8, static_cast<uint32_t>(version));
  KeyedLayout l;
  l.names_a = b.size();
  AppendNames(b, names_a);
  l.names_b = b.size();
  AppendNames(b, names_b);
  l.entries = b.size();
  b.push_back(static_cast<uint8_t>(entries.size()));
  b.resize(b.size() + 8 * entries.size(), 0);
  for (size_t i = 0; i < entries.size(); ++i) {
    const size_t at = l.entries + 1 + 8 * i;
    b[at] = entries[i].key1;
    b[at + 1] = entries[i].key2;
    b[at + 2] = entries[i].value_a;
    b[at + 3] = entries[i].value_b;
    Put32(b, at + 4, static_cast<uint32_t>(b.size()));
    b.insert(b.end(), entries[i].block.begin(), entries[i].block.end());
  }
  Put32(b, 16, static_cast<uint32_t>(l.names_a));
  Put32(b, 20, static_cast<uint32_t>(l.names_b));
  Put32(b, 24, static_cast<uint32_t>(l.entries));
  if (layout) *layout = l;
  return b;
}

KeyedName Name(const char* text, uint8_t value) {
  KeyedName n;
  for (const char* p = text; *p; ++p) n.name.push_back(static_cast<uint8_t>(*p));
  n.value = value;
  return n;
}

Bytes KeyedBlock(int32_t value_count, int32_t value_size, const std::vector<std::vector<int32_t>>& rows) {
  Bytes b = {static_cast<uint8_t>(rows.size()), static_cast<uint8_t>(value_count)};
  for (const auto& row : rows) {
    for (int32_t v : row) {
      if (value_size == 1) {
        b.push_back(static_cast<uint8_t>(v));
      } else {
        Append16(b, static_cast<uint32_t>(v));
      }
    }
  }
  return b;
}

Bytes DitherIds(const std::vector<std::vector<uint16_t>>& levels, int32_t form) {
  if (form == 0) form = levels.size() == 1 ? 1 : 2;
  Bytes b(16, 0);
  Put32(b, 4, 0xB82EF9FC);  // FC F9 2E B8
  b[8] = static_cast<uint8_t>(form);
  b[9] = static_cast<uint8_t>(levels.empty() ? 0 : levels[0].size());
  b[10] = static_cast<uint8_t>(levels.size());
  if (form == 2) b.resize(16 + 4 * levels.size(), 0);
  for (size_t l = 0; l < levels.size(); ++l) {
    if (form == 2) Put32(b, 16 + 4 * l, static_cast<uint32_t>(b.size()));
    for (uint16_t id : levels[l]) Append16(b, id);
    if (form == 1) break;
  }
  return b;
}

Bytes PlainMatrixResource(const PlainMatrix& m) {
  Bytes b(kPlainHeader, 0);
  Put32(b, 4, 0x472EF9CF);  // CF F9 2E 47
  b[8] = 3;
  b[9] = 3;
  Put16(b, 10, static_cast<uint32_t>(kPlainHeader));
  Put16(b, 12, static_cast<uint32_t>(m.width));
  Put16(b, 14, static_cast<uint32_t>(m.height));
  Put32(b, 16, 4080);
  b[22] = m.bits == 16 ? 2 : 1;
  b[23] = m.bits == 16 ? 0 : 4;
  Put16(b, 24, static_cast<uint32_t>(m.shift));
  b[26] = static_cast<uint8_t>(m.axis);
  if (m.bits == 16) {
    for (uint16_t t : m.thresholds) Append16(b, t);
  } else {
    for (size_t i = 0; i < m.thresholds.size(); i += 2) {
      const uint32_t a = m.thresholds[i] & 0xFFF;
      const uint32_t c = i + 1 < m.thresholds.size() ? m.thresholds[i + 1] & 0xFFF : 0;
      b.push_back(static_cast<uint8_t>(a));
      b.push_back(static_cast<uint8_t>(a >> 8 | (c & 0xF) << 4));
      if (i + 1 < m.thresholds.size()) b.push_back(static_cast<uint8_t>(c >> 4));
    }
  }
  return b;
}

Bytes TiledMatrixResource(const TiledMatrix& m) {
  Bytes b(kTiledHeader, 0);
  Put32(b, 4, 0x1E0DCBE7);  // E7 CB 0D 1E
  Put32(b, 8, 2);
  Put32(b, 12, static_cast<uint32_t>(kTiledHeader));
  Put32(b, 16, static_cast<uint32_t>(m.entries));
  Put32(b, 20, static_cast<uint32_t>(m.tile_width));
  Put32(b, 24, static_cast<uint32_t>(m.tile_height));
  const int32_t tile = m.tile_width * m.tile_height;
  Put32(b, 28, static_cast<uint32_t>(tile > 0 ? m.width * m.height / tile : 0));
  Put32(b, 32, static_cast<uint32_t>(m.width));
  Put32(b, 36, static_cast<uint32_t>(m.height));
  Put32(b, 40, 4080);
  Put32(b, 52, static_cast<uint32_t>(m.x_shift));
  Put32(b, 56, static_cast<uint32_t>(m.y_shift));
  for (uint16_t e : m.tiles) Append16(b, e);
  return b;
}

std::vector<uint16_t> TileEntries(const std::vector<uint16_t>& by_position) {
  std::vector<size_t> order(by_position.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return by_position[a] < by_position[b]; });
  std::vector<uint16_t> entries(by_position.size(), 0);
  for (size_t k = 0; k < order.size(); ++k) {
    entries[k] = static_cast<uint16_t>(entries[k] | (by_position[order[k]] & 0xFFF));
    entries[order[k]] = static_cast<uint16_t>(entries[order[k]] | k << 12);
  }
  return entries;
}

Bytes OriginTable(const std::vector<std::array<uint8_t, 6>>& records) {
  Bytes b(20, 0);
  Put32(b, 4, 0xFF0DCBE7);  // E7 CB 0D FF
  Put32(b, 8, 1);
  Put32(b, 12, 20);
  Put32(b, 16, static_cast<uint32_t>(records.size()));
  for (const auto& r : records) b.insert(b.end(), r.begin(), r.end());
  return b;
}

Smb EmptySmb(const std::vector<int32_t>& codes, int32_t dots, int32_t dg0, int32_t dg255) {
  Smb smb;
  smb.rows = 256;
  for (int32_t code : codes) {
    SmbInk ink = SmbInkOf(code, std::vector<int32_t>(static_cast<size_t>(dots), 160), smb.rows,
                          [](int32_t, int32_t) { return 0; });
    ink.dg0 = dg0;
    ink.dg255 = dg255;
    smb.inks.push_back(ink);
  }
  return smb;
}

std::vector<std::pair<int32_t, Bytes>> SmallHalftoneSet(const std::vector<int32_t>& codes, int32_t dots,
                                                        int32_t dot_id, int32_t dither_id, int32_t matrix_id,
                                                        int32_t origin_id, int32_t dg0, int32_t dg255) {
  PlainMatrix m;
  m.width = m.height = 4;
  for (uint16_t t = 0; t < 16; ++t) m.thresholds.push_back(static_cast<uint16_t>(t * 255));
  std::vector<std::array<uint8_t, 6>> origins;
  for (size_t i = 0; i < codes.size(); ++i) origins.push_back({0, 1, static_cast<uint8_t>(i), 0, 1, 0});
  return {{dot_id, SmbResource(EmptySmb(codes, dots, dg0, dg255))},
          {dither_id, DitherIds({std::vector<uint16_t>(codes.size(), static_cast<uint16_t>(matrix_id))})},
          {matrix_id, PlainMatrixResource(m)},
          {origin_id, OriginTable(origins)}};
}

}  // namespace htres
