/*
 * Serialises colour resources into bytes, multi-byte numbers low byte first. Each chunk function
 * returns a four-byte tag followed by its body, and Builder gathers such chunks in call order.
 * Build then lays out a 24-byte header, a directory of 8-byte entries and the chunk bytes. Counts
 * and lists are written as given and not checked against each other, so callers keep them
 * consistent.
 */
#include "tools/writers/color_res_builder.h"

#include <cstring>

namespace colorres {
namespace {

// Negative values come out in two's complement: -75 is written as B5 FF.
void Put16(Bytes& b, int32_t v) {
  b.push_back(static_cast<uint8_t>(v & 0xFF));
  b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Copies exactly four characters, so the tag must have at least that many; its closing zero is
// left out.
Bytes Tag(const char* tag) { return Bytes(tag, tag + 4); }

// Grown, then copied into: an insert after a short tag trips GCC 12's bounds
// warning at -O3.
void Append(Bytes& b, const std::vector<uint8_t>& more) {
  const size_t at = b.size();
  b.resize(at + more.size());
  if (!more.empty()) std::memcpy(b.data() + at, more.data(), more.size());
}

}  // namespace

std::vector<uint8_t> EvenNodes(int32_t n) {
  std::vector<uint8_t> nodes;
  // Rounds to the nearest step: for n = 17, node 1 is (255 + 8) / 16 = 16 and node 16 is 255. A
  // single node is 0, which avoids dividing by n - 1 = 0.
  for (int32_t i = 0; i < n; ++i) nodes.push_back(static_cast<uint8_t>(n > 1 ? (i * 255 + (n - 1) / 2) / (n - 1) : 0));
  return nodes;
}

Bytes ClutChunk(const Clut& c) {
  Bytes b = Tag("clut");
  const int32_t n = static_cast<int32_t>(c.nodes.size());
  b.push_back(static_cast<uint8_t>(c.dims));
  b.push_back(static_cast<uint8_t>(c.codes.size()));
  b.push_back(static_cast<uint8_t>(c.byte6));
  for (int32_t i = 0; i < c.dims; ++i)
    b.push_back(static_cast<uint8_t>(c.counts.empty() ? n : c.counts[static_cast<size_t>(i)]));
  Append(b, c.codes);
  // A shared node list is repeated for every axis, so 3 axes of 17 nodes put 51 bytes before the
  // table. Lists given per axis need at least dims elements, as do the counts above.
  for (int32_t i = 0; i < c.dims; ++i) Append(b, c.lists.empty() ? c.nodes : c.lists[static_cast<size_t>(i)]);
  Append(b, c.table);
  return b;
}

Bytes MlutChunk(int32_t entry_size, const std::vector<uint8_t>& nodes, const std::vector<uint8_t>& table,
                int32_t byte4) {
  Bytes b = Tag("mlut");
  b.push_back(static_cast<uint8_t>(byte4));
  b.push_back(static_cast<uint8_t>(entry_size));
  b.push_back(0);
  b.push_back(static_cast<uint8_t>(nodes.size()));
  Append(b, nodes);
  Append(b, table);
  return b;
}

Bytes EgryChunk(const Egry& e) {
  Bytes b = Tag("egry");
  b.push_back(static_cast<uint8_t>(e.byte4));
  b.push_back(static_cast<uint8_t>(e.codes.size()));
  b.push_back(0);
  b.push_back(static_cast<uint8_t>(e.nodes.size()));
  Put16(b, e.gamma);
  b.push_back(0);
  b.push_back(static_cast<uint8_t>(e.scale_index));
  Put16(b, 0);
  Append(b, e.codes);
  Append(b, e.nodes);
  for (int16_t v : e.rows) Put16(b, v);
  return b;
}

Bytes PairChunk(const char* tag, int32_t at0, int32_t at255) {
  Bytes b = Tag(tag);
  Put16(b, at0);
  Put16(b, at255);
  return b;
}

Bytes GamaChunk(int32_t gamma) {
  Bytes b = Tag("gama");
  Put16(b, gamma);
  return b;
}

Bytes InkdChunk(const std::vector<uint8_t>& codes, const std::vector<int16_t>& values) {
  Bytes b = Tag("inkd");
  b.push_back(0);
  b.push_back(static_cast<uint8_t>(codes.size()));
  Append(b, codes);
  // Values follow after all the codes, not paired with them: code 20 with 765 gives 00 01 14 FD 02
  // after the tag.
  for (int16_t v : values) Put16(b, v);
  return b;
}

Bytes AbwpChunk(const Abwp& a) {
  Bytes b = Tag("abwp");
  b.push_back(static_cast<uint8_t>(a.form));
  b.push_back(static_cast<uint8_t>(a.codes.size()));
  b.push_back(0);
  // The row count takes 16 bits here, so 256 nodes fit; a one-byte count would wrap to 0.
  Put16(b, a.rows_written != -1 ? a.rows_written : static_cast<int32_t>(a.nodes.size()));
  Put16(b, a.value);
  b.push_back(0);
  b.push_back(static_cast<uint8_t>(a.scale_index));
  Put16(b, 0);
  Append(b, a.codes);
  Append(b, a.nodes);
  for (uint16_t v : a.rows) Put16(b, v);
  return b;
}

Bytes CtcnChunk(const Ctcn& c) {
  Bytes b = Tag("ctcn");
  b.push_back(static_cast<uint8_t>(c.entries.size()));
  b.push_back(0);
  b.push_back(static_cast<uint8_t>(c.values_per_quad));
  b.push_back(static_cast<uint8_t>(c.form));
  for (const CtcnEntry& e : c.entries) b.push_back(static_cast<uint8_t>(e.type));
  for (int r = 0; r < 3; ++r) {
    Put16(b, c.range_first);
    Put16(b, c.range_second);
  }
  // All quads come before the first sextet, so three entries give 24 bytes of quads, then 36 of
  // sextets. Four values are written per quad whatever values_per_quad says.
  for (const CtcnEntry& e : c.entries)
    for (int16_t v : e.quad) Put16(b, v);
  for (const CtcnEntry& e : c.entries)
    for (int16_t v : e.sextet) Put16(b, v);
  return b;
}

Bytes RawChunk(const char* tag, const Bytes& body) {
  Bytes b = Tag(tag);
  Append(b, body);
  return b;
}

Builder& Builder::Add(const Bytes& chunk) {
  std::string tag = chunk.size() >= 4 ? std::string(chunk.begin(), chunk.begin() + 4) : std::string("????");
  items_.push_back({tag, chunk, false, 0});
  return *this;
}

Builder& Builder::AddAs(const char* entry_tag, const Bytes& chunk) {
  items_.push_back({entry_tag, chunk, false, 0});
  return *this;
}

Builder& Builder::Entry(const char* tag, uint32_t offset) {
  // Takes a directory slot and counts as an item, but adds no chunk bytes.
  items_.push_back({tag, {}, true, offset});
  return *this;
}

Bytes Builder::Build() const {
  Bytes b(magic_.begin(), magic_.end());
  // Bytes 2-15 are not read; byte 15 '5' marks the newer layout for packers.
  const char filler[] = "-colour-res-05";
  b.insert(b.end(), filler, filler + 14);
  // Pads or cuts to 16 bytes, so the version starts there whatever the length of the magic; the
  // resize to 20 does the same for the count.
  b.resize(16, ' ');
  b.insert(b.end(), version_.begin(), version_.end());
  b.resize(20, 0);
  Put32(b, forced_count_ ? count_ : static_cast<uint32_t>(items_.size()));
  // Uses the real number of items even when Count() forces another, so offsets still match the
  // layout. With five chunks the first starts at 24 + 40 = 64.
  size_t offset = 24 + 8 * items_.size();
  Bytes chunks;
  for (const Item& item : items_) {
    Bytes tag(item.tag.begin(), item.tag.end());
    // Keeps each entry at 8 bytes, which the offset above relies on.
    tag.resize(4, ' ');
    Append(b, tag);
    if (item.raw_offset) {
      Put32(b, item.offset);
    } else {
      Put32(b, static_cast<uint32_t>(offset + chunks.size()));
      Append(chunks, item.chunk);
    }
  }
  Append(b, chunks);
  return b;
}

}  // namespace colorres
