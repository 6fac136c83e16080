/*
 * Turns the bytes of a colour resource into a record of numbers and pointers, and answers lookups
 * on that record. Parsing checks the magic, turns the directory into one view per known chunk,
 * checks the version, presets the main tables to absent and then runs one parser per chunk found.
 * Each parser proves that its lists and tables fit before it stores pointers to them, and the
 * getters rely on that and check only the record and the caller's indexes. The tables are not
 * copied, so the resource bytes must outlive every lookup. A failed content check leaves an error
 * code, while a chunk that is merely too short fails without one.
 */
#include "tone/engine/resources/color_res.h"

#include <cstring>

#include "common/byte_reader.h"
#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/parse_fail.h"

namespace {

constexpr int32_t kErrFreeNull = 4401;
constexpr int32_t kErrMagic = 4451;
constexpr int32_t kErrVersion = 4452;
constexpr int32_t kErrGammaDiffers = 4453;
constexpr int32_t kErrClutDims = 4454;
constexpr int32_t kErrClutCounts = 4455;
constexpr int32_t kErrClutLists = 4456;
constexpr int32_t kErrClutNodes = 4457;
constexpr int32_t kErrMlutNodes = 4458;
// Shared by two chunks: a full-scale selector of 4 or more in "egry", and a form other than 1 in
// "abwp".
constexpr int32_t kErrScaleOrForm = 4459;
constexpr int32_t kErrEgryNodes = 4460;

// Compared with the four characters at offset 16 read as a decimal number, so the text there has
// to be 5100.
constexpr int32_t kVersion = 5100;
constexpr size_t kDirectoryOffset = 24;
constexpr int32_t kInkdCode = 20;
constexpr int32_t kToneRange = 75;
// Indexed by a selector byte from the chunk. Both parsers that use it reject selectors above 3
// before they index.
constexpr int32_t kFullScales[4] = {4080, 4095, 255, 65280};

// The order has to match kTags, because the directory scan uses one index for both the tag and the
// chunk view. kChunkCount stays last so that it equals the number of tags.
enum Chunk { kClut, kMlut, kEgry, kCdbg, kMdbg, kGama, kEncd, kInkd, kAbwp, kCtcn, kChunkCount };
constexpr char kTags[kChunkCount][5] = {"clut", "mlut", "egry", "cdbg", "mdbg",
                                        "gama", "encd", "inkd", "abwp", "ctcn"};

// Starts with 0, ends with 255, never decreases.
bool ValidNodes(const uint8_t* nodes, int32_t n) {
  // A single node fails as well, since it cannot be both 0 and 255, so an accepted list has at
  // least two nodes. Equal neighbours pass: 0, 128, 128, 255 is valid.
  if (n < 1 || nodes[0] != 0 || nodes[n - 1] != 255) return false;
  for (int32_t i = 1; i < n; ++i)
    if (nodes[i] < nodes[i - 1]) return false;
  return true;
}

// Counts codes up to the first 0xFF, or all c when there is none. Codes 1, 2, 0xFF, 3 give 2. A
// missing list gives -1, which callers can tell from an empty list's 0.
int32_t CodeCount(const uint8_t* codes, int32_t c) {
  if (!codes) return -1;
  for (int32_t i = 0; i < c; ++i)
    if (codes[i] == 0xFF) return i;
  return c;
}

// After the 7-byte header come d node counts, c channel codes, d node lists of n bytes and then
// the entries. Each size depends on bytes read just before it, so the Fits checks have to stay in
// this order.
bool ParseClut(const ByteReader& v, QCE_CLUT_PART* t, QCE_MEMCMP_FUNC compare_memory) {
  if (!v.Fits(0, 7)) return false;
  const int32_t d = v.U8At(4);
  if (d != 3 && d != 4) return ParseFail(kErrClutDims);
  const int32_t c = v.U8At(5);
  if (!v.Fits(7, static_cast<size_t>(d) + c)) return false;
  const int32_t n = v.U8At(7);
  // Every axis must have the same node count, which lets the record keep one count for the whole
  // table.
  for (int32_t i = 1; i < d; ++i)
    if (v.U8At(7 + i) != n) return ParseFail(kErrClutCounts);
  const size_t lists = 7 + static_cast<size_t>(d) + c;
  if (!v.Fits(lists, static_cast<size_t>(d) * n)) return false;
  // Each further axis must repeat the first axis's node list byte for byte, so only the first list
  // is kept and it serves all axes.
  for (int32_t i = 1; i < d; ++i)
    if (compare_memory(v.data() + lists, v.data() + lists + static_cast<size_t>(i) * n, n) != 0)
      return ParseFail(kErrClutLists);
  if (!ValidNodes(v.data() + lists, n)) return ParseFail(kErrClutNodes);
  size_t entries = 1;
  for (int32_t i = 0; i < d; ++i) entries *= static_cast<size_t>(n);
  // With d = 3, c = 4 and n = 17 the lists start at 14, the table at 14 + 51 = 65, and it takes 17
  // * 17 * 17 * 4 = 19652 bytes.
  const size_t table = lists + static_cast<size_t>(d) * n;
  if (!v.Fits(table, entries * c)) return false;
  *t = {d, c, v.U8At(6), n, v.data() + 7 + d, v.data() + lists, v.data() + table};
  return true;
}

// A one-axis table: the n nodes start at byte 8 and n entries of c bytes follow them directly.
bool ParseMlut(const ByteReader& v, QCE_MLUT_PART* t) {
  if (!v.Fits(0, 8)) return false;
  const int32_t c = v.U8At(5);
  const int32_t n = v.U8At(7);
  if (!v.Fits(8, static_cast<size_t>(n))) return false;
  if (!ValidNodes(v.data() + 8, n)) return ParseFail(kErrMlutNodes);
  if (!v.Fits(8 + static_cast<size_t>(n), static_cast<size_t>(n) * c)) return false;
  *t = {v.U8At(4), c, v.U8At(6), n, 0, v.data() + 8, v.data() + 8 + n};
  return true;
}

// A 14-byte header, then c channel codes, n nodes and n rows of c 16-bit values. The gamma at byte
// 8 is signed and is later compared with the "gama" chunk.
bool ParseEgry(const ByteReader& v, QCE_EGRY_PART* t) {
  if (!v.Fits(0, 14)) return false;
  const int32_t c = v.U8At(5);
  const int32_t n = v.U8At(7);
  // Has to come before the kFullScales lookup below, which has four elements.
  if (v.U8At(11) >= 4) return ParseFail(kErrScaleOrForm);
  const size_t nodes = 14 + static_cast<size_t>(c);
  if (!v.Fits(14, static_cast<size_t>(c) + n)) return false;
  if (!ValidNodes(v.data() + nodes, n)) return ParseFail(kErrEgryNodes);
  const size_t rows = nodes + n;
  if (!v.Fits(rows, static_cast<size_t>(n) * c * 2)) return false;
  *t = {v.U8At(4), c, v.U8At(6), n, v.SLe16At(8), kFullScales[v.U8At(11)],
        v.data() + 14, v.data() + nodes, v.data() + rows};
  return true;
}

// Reads the two signed 16-bit values behind the tag; the first is the value at 0, the second the
// value at 255.
bool ReadPair(const ByteReader& v, int32_t pair[2]) {
  if (!v.Fits(0, 8)) return false;
  pair[0] = v.SLe16At(4);
  pair[1] = v.SLe16At(6);
  return true;
}

// The chunk holds m one-byte ink codes followed by m 16-bit values in the same order. The first
// entry for ink code 20 wins, and a chunk without that code counts as a failure.
bool ParseInkd(const ByteReader& v, int32_t* value) {
  if (!v.Fits(0, 6)) return false;
  const int32_t m = v.U8At(5);
  if (m < 1 || !v.Fits(6, static_cast<size_t>(m) * 3)) return false;
  // With m = 3 the values start at byte 9, so a match at i = 1 reads its value from byte 11.
  for (int32_t i = 0; i < m; ++i) {
    if (v.U8At(6 + i) == kInkdCode) {
      *value = v.SLe16At(6 + m + 2 * i);
      return true;
    }
  }
  return false;
}

// A 15-byte header, then c channel codes, n nodes and n rows of c 16-bit values. Unlike the other
// tables the row count is a signed 16-bit number, so it can be negative and is tested before it is
// used as a size.
bool ParseAbwp(const ByteReader& v, QCE_ABWP_PART* t) {
  if (!v.Fits(0, 15)) return false;
  if (v.U8At(4) != 1) return ParseFail(kErrScaleOrForm);
  const int32_t c = v.U8At(5);
  const int32_t n = v.SLe16At(7);
  const int32_t value = v.SLe16At(9);
  // A row count of 0 or less would leave a table with no rows to read.
  if (c > 12 || n <= 0 || value <= 0 || v.U8At(12) > 3) return false;
  const size_t nodes = 15 + static_cast<size_t>(c);
  const size_t rows = nodes + static_cast<size_t>(n);
  if (!v.Fits(15, static_cast<size_t>(c) + n) || !v.Fits(rows, static_cast<size_t>(n) * c * 2)) return false;
  *t = {1, c, 0, n, value, kFullScales[v.U8At(12)], v.data() + 15, v.data() + nodes, v.data() + rows};
  return true;
}

// Slot of a tone entry type in the record (types 3, 4, 5, 1, 2), -1 for
// types that are skipped, -2 for types that make the chunk invalid.
int32_t ToneSlot(int32_t type) {
  switch (type) {
    case 3: return 0;
    case 4: return 1;
    case 5: return 2;
    case 1: return 3;
    case 2: return 4;
    case 6: case 17: case 18: case 19: case 22: return -2;
    // Types 0, 7 to 16, 20, 21 and 23 end up as skipped; everything above 23 invalidates the
    // chunk.
    default: return type > 23 ? -2 : -1;
  }
}

// Range of a tone entry type: types 1 and 4 the first, 2 and 5 the second, 3 the third.
int32_t ToneRange(int32_t type) { return type == 3 ? 2 : (type == 2 || type == 5) ? 1 : 0; }

// The chunk holds n entry types, three range pairs, n quads of four 16-bit values and n sextets of
// six. With n = 5 the ranges start at 13, the quads at 25 and the sextets at 65, and the chunk
// needs 125 bytes.
bool ParseCtcn(const ByteReader& v, QCE_CTCN_PART* t) {
  if (!v.Fits(0, 8)) return false;
  const int32_t n = v.U8At(4);
  if (v.U8At(6) != 4) return false;
  const int32_t form = v.U8At(7);
  const size_t ranges = 8 + static_cast<size_t>(n);
  const size_t quads = ranges + 12;
  const size_t sextets = quads + 8 * static_cast<size_t>(n);
  if (!v.Fits(8, static_cast<size_t>(n)) || !v.Fits(ranges, 12 + 20 * static_cast<size_t>(n))) return false;
  t->form = form;
  t->values_per_quad = 4;
  // The chunk stores each range as maximum, then minimum, while the record keeps minimum first.
  // Only 75 and -75 are accepted, so all three ranges end up equal.
  for (int32_t r = 0; r < 3; ++r) {
    if (v.SLe16At(ranges + 4 * r) != kToneRange || v.SLe16At(ranges + 4 * r + 2) != -kToneRange)
      return false;
    t->ranges[r][0] = -kToneRange;
    t->ranges[r][1] = kToneRange;
  }
  // e is the entry's position in the chunk and slot its place in the record, so entries may come
  // in any order. If a type appears twice, the later one overwrites the earlier.
  for (int32_t e = 0; e < n; ++e) {
    const int32_t type = v.U8At(8 + e);
    const int32_t slot = ToneSlot(type);
    if (slot == -2) return false;
    if (slot < 0) continue;
    const size_t q = quads + 8 * static_cast<size_t>(e);
    const size_t s = sextets + 12 * static_cast<size_t>(e);
    const int32_t* range = t->ranges[ToneRange(type)];
    for (int32_t i = 0; i < 4; ++i) {
      int32_t value = v.SLe16At(q + 2 * i);
      // One quad value outside -75 to 75 rejects the whole resource, not just this entry.
      if (value < range[0] || value > range[1]) return false;
      t->quads[slot][i] = value;
    }
    for (int32_t i = 0; i < 6; ++i) t->sextets[slot][i] = v.SLe16At(s + 2 * i);
    // In forms 1 and 2 the third sextet value has to be 0.
    if ((form == 1 || form == 2) && t->sextets[slot][2] != 0) return false;
  }
  return true;
}

// Presets what an absent chunk should report. The count and size of -1 make every index check
// fail, and the plain getters return the -1 as it is. The "abwp", "ctcn" and ink fields are not
// touched here.
void ClearTables(QCE_COLOR_RES* r) {
  r->clut = {-1, -1, -1, -1, nullptr, nullptr, nullptr};
  r->mlut = {-1, -1, -1, -1, 0, nullptr, nullptr};
  r->egry = {-1, -1, -1, -1, -1, -1, nullptr, nullptr, nullptr};
  r->dg[0] = r->dg[1] = r->mono_dg[0] = r->mono_dg[1] = -1;
  r->gamma = -1;
}

// A chunk reaches from its start to the end of the resource; an absent one
// is an empty view.
bool Parse(QCE_COLOR_RES* r, const ByteReader chunks[kChunkCount], QCE_MEMCMP_FUNC compare_memory) {
  auto present = [&](Chunk k) { return chunks[k].data() != nullptr; };
  if (present(kClut) && !ParseClut(chunks[kClut], &r->clut, compare_memory)) return false;
  if (present(kMlut) && !ParseMlut(chunks[kMlut], &r->mlut)) return false;
  if (present(kEgry) && !ParseEgry(chunks[kEgry], &r->egry)) return false;
  if (present(kCdbg) && !ReadPair(chunks[kCdbg], r->dg)) return false;
  if (present(kMdbg) && !ReadPair(chunks[kMdbg], r->mono_dg)) return false;
  if (present(kGama)) {
    if (!chunks[kGama].Fits(0, 6)) return false;
    r->gamma = chunks[kGama].SLe16At(4);
  }
  // The ink value and the tone control belong to this table, so without an "abwp" chunk the other
  // two are ignored even when present.
  if (present(kAbwp)) {
    r->inkd_value = -1;
    if (present(kInkd) && !ParseInkd(chunks[kInkd], &r->inkd_value)) return false;
    if (!ParseAbwp(chunks[kAbwp], &r->abwp)) return false;
    if (present(kCtcn) && !ParseCtcn(chunks[kCtcn], &r->ctcn)) return false;
  }
  // The gamma is stored in two places, and a resource whose two copies disagree is refused. With
  // only one of the chunks present there is nothing to compare.
  if (present(kEgry) && present(kGama) && r->egry.gamma != r->gamma) return ParseFail(kErrGammaDiffers);
  return true;
}

bool NodeInRange(int32_t i, int32_t n) { return i >= 0 && i < n; }

// Byte i of a code or node list of n bytes; -1 for a missing list or index.
int32_t ByteAt(const uint8_t* list, int32_t n, int32_t i) { return list && NodeInRange(i, n) ? list[i] : -1; }

// Whether slot i is copied in a channel mode (else it reads 0).
bool Keeps(int32_t mode, int32_t channel, int32_t i) {
  return mode == kEntryAll || (mode == kEntryAllBut ? i != channel : i == channel);
}

// Shared by the three-axis and four-axis lookups. The dims test keeps a caller from reading a
// table with the wrong number of axes, and out needs room for entry_size bytes. The channel is
// ignored when all channels are copied.
int32_t GetEntry(const QCE_COLOR_RES* r, int32_t dims, const int32_t* index, int32_t mode, int32_t channel,
                 uint8_t* out) {
  if (!r || !out || !r->clut.table || r->clut.dims != dims) return -1;
  if (mode != kEntryAll && (channel < 0 || channel >= r->clut.entry_size)) return -1;
  const int32_t n = r->clut.nodes_count;
  size_t at = 0;
  for (int32_t i = 0; i < dims; ++i) {
    if (!NodeInRange(index[i], n)) return -1;
    // The last axis varies fastest. With n = 17, index 1, 2, 3 gives (1 * 17 + 2) * 17 + 3 = 326,
    // and 4-byte entries put it at byte 1304.
    at = at * static_cast<size_t>(n) + static_cast<size_t>(index[i]);
  }
  const uint8_t* entry = r->clut.table + at * r->clut.entry_size;
  for (int32_t i = 0; i < r->clut.entry_size; ++i) out[i] = Keeps(mode, channel, i) ? entry[i] : 0;
  return 0;
}

}  // namespace

QCE_COLOR_RES* ColorRes_Parse(const uint8_t* data, int32_t size, QCE_STRNCMP_FUNC compare_n,
                              QCE_ATOI_FUNC text_to_integer, QCE_MEMCMP_FUNC compare_memory, QCE_POOL* pool) {
  if (!data || size < 0 || !compare_n || !text_to_integer || !compare_memory || !pool) return nullptr;
  const size_t length = static_cast<size_t>(size);
  // The length test comes first so that the comparison never reads past a resource of 0 or 1
  // bytes.
  if (length < 2 || compare_n(reinterpret_cast<const char*>(data), "KR", 2) != 0) {
    QCE_SetError(kErrMagic);
    return nullptr;
  }
  if (length < kDirectoryOffset) return nullptr;
  const ByteReader in(data, length);
  const size_t count = in.Le32At(20);
  // The second test also refuses a count above the byte length when count * 8 has wrapped in a
  // 32-bit size_t; 0x20000001 * 8, for example, wraps to 8.
  if (!in.Fits(kDirectoryOffset, count * 8) || count > length) return nullptr;

  ByteReader chunks[kChunkCount];
  for (size_t e = 0; e < count; ++e) {
    const size_t entry = kDirectoryOffset + 8 * e;
    const size_t offset = in.Le32At(entry + 4);
    // An entry that points outside the resource is skipped, so its chunk counts as absent and
    // parsing goes on.
    if (!in.Fits(offset, 4)) continue;
    for (int32_t k = 0; k < kChunkCount; ++k) {
      // The tag has to stand both in the directory entry and at the start of the chunk. Unknown
      // tags are passed over, and of several matching entries with one tag the last wins.
      if (compare_n(reinterpret_cast<const char*>(data + entry), kTags[k], 4) == 0 &&
          compare_n(reinterpret_cast<const char*>(data + offset), kTags[k], 4) == 0) {
        // A directory entry holds only a tag and an offset, no length, so the view has to run to
        // the end of the resource.
        chunks[k] = in.Sub(offset, length - offset);
        break;
      }
    }
  }

  auto* record = Pool_New<QCE_COLOR_RES>(pool);
  if (!record) return nullptr;
  // The fifth byte stays 0 and ends the text, since the four version characters in the resource
  // have no terminator of their own.
  char version[5] = {};
  std::memcpy(version, data + 16, 4);
  if (text_to_integer(version) != kVersion) {
    QCE_SetError(kErrVersion);
    return nullptr;
  }
  // Has to run before Parse, which writes only the parts whose chunks are present.
  ClearTables(record);
  if (!Parse(record, chunks, compare_memory)) return nullptr;
  record->data = data;
  record->size = size;
  return record;
}

// Releases the record alone; the resource bytes it points into are not freed here.
int32_t ColorRes_Free(QCE_COLOR_RES* record, QCE_POOL* pool) {
  if (!record) return kErrFreeNull;
  return Pool_Free(pool, record);
}

// The node count per axis of the lookup table. It is also -1 when the resource has no "clut"
// chunk, because ClearTables leaves that value.
int32_t ColorRes_GetWord3(const QCE_COLOR_RES* r) { return r ? r->clut.nodes_count : -1; }

// Checks the slot against the full entry size, not the early end, so it can return 255 for an end
// marker. ColorRes_GetChannelCount gives the number of slots in use.
int32_t ColorRes_GetChannelCode(const QCE_COLOR_RES* r, int32_t slot) {
  return r ? ByteAt(r->clut.codes, r->clut.entry_size, slot) : -1;
}

int32_t ColorRes_GetChannelCount(const QCE_COLOR_RES* r) { return r ? CodeCount(r->clut.codes, r->clut.entry_size) : -1; }

int32_t ColorRes_GetNode(const QCE_COLOR_RES* r, int32_t i) {
  return r ? ByteAt(r->clut.nodes, r->clut.nodes_count, i) : -1;
}

int32_t ColorRes_GetEntry3(const QCE_COLOR_RES* r, int32_t i0, int32_t i1, int32_t i2, int32_t mode,
                           int32_t channel, uint8_t* out) {
  const int32_t index[3] = {i0, i1, i2};
  return GetEntry(r, 3, index, mode, channel, out);
}

int32_t ColorRes_GetEntry4(const QCE_COLOR_RES* r, int32_t i0, int32_t i1, int32_t i2, int32_t i3, int32_t mode,
                           int32_t channel, uint8_t* out) {
  const int32_t index[4] = {i0, i1, i2, i3};
  return GetEntry(r, 4, index, mode, channel, out);
}

int32_t ColorRes_GetMonoByte4(const QCE_COLOR_RES* r) { return r ? r->mlut.byte4 : -1; }
int32_t ColorRes_GetMonoNodeCount(const QCE_COLOR_RES* r) { return r ? r->mlut.nodes_count : -1; }

// 0 means the index is valid, the reverse of ColorRes_HasMonoChannels, where 1 means yes.
int32_t ColorRes_CheckMonoChannel(const QCE_COLOR_RES* r, int32_t index) {
  return r && NodeInRange(index, r->mlut.entry_size) ? 0 : -1;
}

int32_t ColorRes_HasMonoChannels(const QCE_COLOR_RES* r) { return r && r->mlut.entry_size > 0 ? 1 : 0; }

int32_t ColorRes_GetMonoNode(const QCE_COLOR_RES* r, int32_t i) {
  return r ? ByteAt(r->mlut.nodes, r->mlut.nodes_count, i) : -1;
}

// Copies one whole entry, so out needs room for the table's entry_size bytes.
int32_t ColorRes_GetMonoEntry(const QCE_COLOR_RES* r, int32_t a, uint8_t* out) {
  if (!r || !out || !r->mlut.table || !NodeInRange(a, r->mlut.nodes_count)) return -1;
  std::memcpy(out, r->mlut.table + static_cast<size_t>(a) * r->mlut.entry_size, r->mlut.entry_size);
  return 0;
}

int32_t ColorRes_GetGrayByte4(const QCE_COLOR_RES* r) { return r ? r->egry.byte4 : -1; }
int32_t ColorRes_GetGraySlots(const QCE_COLOR_RES* r) { return r ? r->egry.channels : -1; }
int32_t ColorRes_GetGrayNodeCount(const QCE_COLOR_RES* r) { return r ? r->egry.nodes_count : -1; }
int32_t ColorRes_GetGrayGamma(const QCE_COLOR_RES* r) { return r ? r->egry.gamma : -1; }
int32_t ColorRes_GetGrayFullScale(const QCE_COLOR_RES* r) { return r ? r->egry.full_scale : -1; }

int32_t ColorRes_GetGrayChannelCode(const QCE_COLOR_RES* r, int32_t slot) {
  return r ? ByteAt(r->egry.codes, r->egry.channels, slot) : -1;
}

int32_t ColorRes_GetGrayChannelCount(const QCE_COLOR_RES* r) { return r ? CodeCount(r->egry.codes, r->egry.channels) : -1; }

int32_t ColorRes_GetGrayNode(const QCE_COLOR_RES* r, int32_t i) {
  return r ? ByteAt(r->egry.nodes, r->egry.nodes_count, i) : -1;
}

// Fills one int32_t per slot, with 0 in the slots the mode leaves out, so out needs room for
// ColorRes_GetGraySlots values.
int32_t ColorRes_GetGrayRow(const QCE_COLOR_RES* r, int32_t a, int32_t mode, int32_t channel, int32_t* out) {
  if (!r || !out || !r->egry.rows || !NodeInRange(a, r->egry.nodes_count)) return -1;
  const int32_t c = r->egry.channels;
  if (mode != kEntryAll && !NodeInRange(channel, c)) return -1;
  const uint8_t* row = r->egry.rows + static_cast<size_t>(a) * c * 2;
  // The cast restores the sign of the stored 16-bit value: 0xFFFE becomes -2.
  for (int32_t i = 0; i < c; ++i) out[i] = Keeps(mode, channel, i) ? static_cast<int16_t>(LoadLe16(row + 2 * i)) : 0;
  return 0;
}

// The stored pairs are signed, so a stored -1 cannot be told from a missing chunk. The same holds
// for the monochrome pair and the gamma.
int32_t ColorRes_GetDg0(const QCE_COLOR_RES* r) { return r ? r->dg[0] : -1; }
int32_t ColorRes_GetDg255(const QCE_COLOR_RES* r) { return r ? r->dg[1] : -1; }
int32_t ColorRes_GetMonoDg0(const QCE_COLOR_RES* r) { return r ? r->mono_dg[0] : -1; }
int32_t ColorRes_GetMonoDg255(const QCE_COLOR_RES* r) { return r ? r->mono_dg[1] : -1; }
int32_t ColorRes_GetGamma(const QCE_COLOR_RES* r) { return r ? r->gamma : -1; }

int32_t ColorRes_GetAbwpForm(const QCE_COLOR_RES* r) { return r ? r->abwp.form : -1; }
int32_t ColorRes_GetAbwpRowCount(const QCE_COLOR_RES* r) { return r ? r->abwp.rows_count : -1; }
int32_t ColorRes_GetAbwpValue(const QCE_COLOR_RES* r) { return r ? r->abwp.value : -1; }
int32_t ColorRes_GetAbwpFullScale(const QCE_COLOR_RES* r) {
  return r && r->abwp.full_scale > 0 ? r->abwp.full_scale : -1;
}

int32_t ColorRes_GetAbwpChannelCode(const QCE_COLOR_RES* r, int32_t slot) {
  return r ? ByteAt(r->abwp.codes, r->abwp.channels, slot) : -1;
}

int32_t ColorRes_GetAbwpChannelCount(const QCE_COLOR_RES* r) { return r ? CodeCount(r->abwp.codes, r->abwp.channels) : -1; }

int32_t ColorRes_GetAbwpNode(const QCE_COLOR_RES* r, int32_t i) {
  return r ? ByteAt(r->abwp.nodes, r->abwp.rows_count, i) : -1;
}

int32_t ColorRes_GetInkdValue(const QCE_COLOR_RES* r) { return r && r->inkd_value > 0 ? r->inkd_value : -1; }

// Needs form 1, the only one the parser accepts. The values are unsigned here, so 0xFFFE reads as
// 65534, unlike in the gray rows.
int32_t ColorRes_GetAbwpRow(const QCE_COLOR_RES* r, int32_t a, int32_t* out) {
  if (!r || !out || r->abwp.form != 1 || !r->abwp.rows || !NodeInRange(a, r->abwp.rows_count)) return -1;
  const int32_t c = r->abwp.channels;
  for (int32_t i = 0; i < c; ++i) out[i] = LoadLe16(r->abwp.rows + (static_cast<size_t>(a) * c + i) * 2);
  return 0;
}

int32_t ColorRes_GetToneForm(const QCE_COLOR_RES* r) { return r && r->ctcn.form >= 0 ? r->ctcn.form : -1; }
int32_t ColorRes_GetToneValuesPerQuad(const QCE_COLOR_RES* r) {
  return r && r->ctcn.values_per_quad > 0 ? r->ctcn.values_per_quad : -1;
}

// Picks three tone entry types from the ink codes of the "abwp" table and writes one reordered row
// of tone and shape values for each. Nothing is written to the outputs when it returns -1.
int32_t ColorRes_GetToneSets(const QCE_COLOR_RES* r, int32_t tone[3][6], int32_t shape[3][6]) {
  if (!r || !tone || !shape) return -1;
  const int32_t codes = CodeCount(r->abwp.codes, r->abwp.channels);
  if (codes < 0 || codes > r->abwp.channels) return -1;
  int32_t light = 0;
  for (int32_t i = 0; i < codes; ++i)
    if (r->abwp.codes[i] == 4 || r->abwp.codes[i] == 5) ++light;
  int32_t types[3];
  // Two slots with code 4 or 5 select types 4 and 5, none selects types 1 and 2, and any other
  // number has no matching set. Type 3 is the third output in both cases.
  if (light == 2) {
    types[0] = 4;
    types[1] = 5;
  } else if (light == 0) {
    types[0] = 1;
    types[1] = 2;
  } else {
    return -1;
  }
  types[2] = 3;
  for (int32_t o = 0; o < 3; ++o) {
    const int32_t slot = ToneSlot(types[o]);
    if (slot < 0 || slot >= kToneTypes) return -1;  // types 1 to 5 always have a slot
    const int32_t* q = r->ctcn.quads[slot];
    const int32_t* s = r->ctcn.sextets[slot];
    const int32_t* range = r->ctcn.ranges[ToneRange(types[o])];
    // A quad of 10, 20, 30, 40 comes out as 30, 10, 40, 20, followed by -75 and 75 from the range.
    const int32_t t[6] = {q[2], q[0], q[3], q[1], range[0], range[1]};
    const int32_t h[6] = {s[4], s[2], s[5], s[3], s[1], s[0]};
    for (int32_t i = 0; i < 6; ++i) {
      tone[o][i] = t[i];
      shape[o][i] = h[i];
    }
  }
  return 0;
}
