/*
 * Recognises an ICC colour-profile tag by its type signature and decodes its big-endian bytes into
 * records inside one area supplied by the caller. The readers share one signature and run in two
 * passes: with a null area they validate the tag and return the bytes needed, with an area they
 * repeat the walk and write. CmmFindTagTypeSize runs the first pass over the table of readers, and
 * CmmFindTagTypeDecode probes again before it writes, so a caller asks for the size first. Both
 * passes must place the same parts in the same order. Pointers in a finished record lead into its
 * own area, so the tag bytes may be released afterwards, but a plain copy of the record still
 * points into the old area.
 */
#include "tone/cmm/cmm_tag_types.h"

#include <cstring>
#include <limits>

#include "common/byte_reader.h"

namespace {

// ---- Reading the tag bytes ----------------------------------------------

// A tag's bytes are read through the common checked reader, at offsets from
// the tag's start. Every reader asks Fits() before it reads a field, so the
// reader's own checks never fail on a tag that holds what it claims.
int64_t Length(const ByteReader& b) { return static_cast<int64_t>(b.size()); }
// Splits a 16.16 fixed-point number into a signed integer part and an unsigned fraction that is
// always added. The bytes FF FF 80 00 give {-1, 0x8000}, which is -1 + 0.5 = -0.5.
CMM_FIXED_PAIR PairAt(const ByteReader& b, int64_t o) {
  return {static_cast<int16_t>(b.Be16At(o)), b.Be16At(o + 2)};
}
CMM_XYZ_NUMBER XyzAt(const ByteReader& b, int64_t o) { return {PairAt(b, o), PairAt(b, o + 4), PairAt(b, o + 8)}; }
// The bytes from offset on, as a reader of their own.
ByteReader From(const ByteReader& b, int64_t offset) {
  // An offset outside the tag gives an empty reader instead of a failure, so a later IsType or
  // Fits on it is what turns the tag down.
  return b.Fits(offset, 0) ? b.Sub(offset, b.size() - offset) : ByteReader();
}
// Copies n bytes at offset; nothing when they do not fit.
void CopyAt(const ByteReader& b, int64_t offset, void* dst, int64_t n) {
  const uint8_t* p = b.PointerAt(offset, n);
  // The length test keeps memcpy from being called for empty parts. No byte order is changed here,
  // so multi-byte values copied this way stay as the tag stores them.
  if (p && n > 0) std::memcpy(dst, p, static_cast<size_t>(n));
}

// Places the parts of a record in the caller's area, each on an 8-byte
// boundary. Without an area (the size query) it only counts, and every Place
// returns null, so writes are guarded by the pointer they go through.
class Layout {
 public:
  explicit Layout(uint8_t* area) : area_(area) {}
  template <class T>
  T* Place(int64_t bytes) {
    // Rounds the running offset up to a multiple of 8: after 13 used bytes, a part of 5 starts at
    // 16 and leaves used_ at 21. Only offsets are rounded, so the area itself must start on an
    // 8-byte boundary for the parts to be aligned.
    int64_t at = (used_ + 7) & ~int64_t{7};
    used_ = at + bytes;
    // With an area the result is non-null even for a part of zero bytes. The readers rely on this:
    // a non-null pointer means the write pass, not that the part has content.
    return area_ ? reinterpret_cast<T*>(area_ + at) : nullptr;
  }
  // The end of the last part, without padding behind it. A nested record is still followed by an
  // aligned part, because the next Place rounds up.
  int64_t Size() const { return used_; }
  bool Writing() const { return area_ != nullptr; }

 private:
  uint8_t* area_;
  // Grows the same way in both passes, which is what makes the size query match what is later
  // written.
  int64_t used_ = 0;
};

// Negative so that it can't be mistaken for a size. Probe treats zero as a refusal as well.
constexpr int64_t kRefuse = -1;
// No record may come near the int32 sizes the decoder reports.
constexpr int64_t kMaxRecord = std::numeric_limits<int32_t>::max() - kCmmDecodedExtra;
// Nor may it outgrow its tag by more than a tag of its own bytes can need
// (at most 12 times, for named colours of one-byte names) plus room for
// texts that several entries share: entries that all point at the same
// bytes would otherwise make a tag of n bytes ask for n * n / 12.
constexpr int64_t kRecordPerTagByte = 16;
// A tag of 100 bytes may therefore ask for at most 16 * 100 + 65536 = 67136 bytes.
constexpr int64_t kSharedRoom = 65536;

// Appends a code to a list whose element 0 is the number of codes and whose codes start at element
// 1. The size pass hands over null, so a problem is recorded only once, in the write pass.
void Warn(int32_t* warnings, int32_t code) {
  if (!warnings) return;
  int32_t& count = warnings[0];
  // Counts 0 to 6 accept a code, so the list holds at most seven and later ones are dropped. The
  // caller has to set the count to zero beforehand, since a count outside this range silently
  // blocks every warning.
  if (count >= 0 && count <= 6) warnings[1 + count++] = code;
}

void CopyHead(const ByteReader& b, CMM_TAG_HEAD* head) { CopyAt(b, 0, head, sizeof(*head)); }

// Asks for 8 bytes although it compares 4. A reader that has passed this test can therefore
// compute n - 8 without going negative.
bool IsType(const ByteReader& b, const char* signature) {
  return b.Fits(0, 8) && std::memcmp(b.data(), signature, 4) == 0;
}

int64_t Max(int64_t a, int64_t b) { return a > b ? a : b; }
// Rounds up to a multiple of 4, as in 22 to 24; a multiple of 4 stays as it is.
int64_t Align4(int64_t v) { return (v + 3) & ~int64_t{3}; }

// A record of fixed head and `count` items of `item` bytes, sized as the
// larger of its real extent and the reported figure.
template <class T>
T* PlaceArray(Layout& layout, int64_t head, int64_t count, int64_t item, int64_t reported) {
  // The reported figure can exceed what the items need. A 'chrm' tag with one channel reports 16 +
  // 8 * 3 = 40 bytes, because its figure never counts fewer than three channels. Taking the larger
  // value keeps the items inside the record whichever figure wins.
  return layout.Place<T>(Max(head + count * item, reported));
}

// ---- Simple records -----------------------------------------------------

int64_t ReadChrm(const CMM_HEADER_FIELDS*, const uint8_t* d, int64_t n, uint8_t* area, int32_t*) {
  ByteReader b(d, n);
  if (!IsType(b, "chrm") || !b.Fits(8, 4)) return kRefuse;
  const int64_t channels = b.Be16At(8);
  // Each channel takes two 4-byte fixed-point numbers in the tag, x and then y. Checking all of
  // them here lets the loop below read without further tests.
  if (!b.Fits(12, channels * 8)) return kRefuse;
  Layout layout(area);
  auto* rec = PlaceArray<CMM_TAG_CHRM>(layout, offsetof(CMM_TAG_CHRM, xy), channels, 8,
                                       16 + 8 * Max(channels, 3));
  if (rec) {
    CopyHead(b, &rec->head);
    rec->channels = static_cast<uint16_t>(channels);
    rec->colorant = b.Be16At(10);
    CMM_FIXED_PAIR(*xy)[2] = rec->xy;
    for (int64_t i = 0; i < channels; ++i) {
      xy[i][0] = PairAt(b, 12 + 8 * i);
      xy[i][1] = PairAt(b, 16 + 8 * i);
    }
  }
  return layout.Size();
}

int64_t ReadClro(const CMM_HEADER_FIELDS*, const uint8_t* d, int64_t n, uint8_t* area, int32_t*) {
  ByteReader b(d, n);
  if (!IsType(b, "clro") || !b.Fits(8, 4)) return kRefuse;
  const int64_t count = b.Be32At(8);
  if (!b.Fits(12, count)) return kRefuse;
  Layout layout(area);
  auto* rec = PlaceArray<CMM_TAG_CLRO>(layout, offsetof(CMM_TAG_CLRO, numbers), count, 1, 12 + Max(count, 4));
  if (rec) {
    CopyHead(b, &rec->head);
    rec->count = static_cast<uint32_t>(count);
    CopyAt(b, 12, rec->numbers, count);
  }
  return layout.Size();
}

int64_t ReadClrt(const CMM_HEADER_FIELDS*, const uint8_t* d, int64_t n, uint8_t* area, int32_t*) {
  ByteReader b(d, n);
  if (!IsType(b, "clrt") || !b.Fits(8, 4)) return kRefuse;
  const int64_t count = b.Be32At(8);
  // An entry takes 38 bytes in the tag: a 32-byte name and three 16-bit values. Entry 2 starts at
  // 12 + 38 * 2 = 88 and its values at 120.
  if (count > n / 38 || !b.Fits(12, count * 38)) return kRefuse;
  Layout layout(area);
  auto* rec = PlaceArray<CMM_TAG_CLRT>(layout, offsetof(CMM_TAG_CLRT, entries), count,
                                       sizeof(CMM_CLRT_ENTRY), 14 + 38 * Max(count, 3));
  if (rec) {
    CopyHead(b, &rec->head);
    rec->count = static_cast<uint32_t>(count);
    CMM_CLRT_ENTRY* e = rec->entries;
    for (int64_t i = 0; i < count; ++i) {
      const int64_t at = 12 + 38 * i;
      CopyAt(b, at, e[i].name, 32);
      for (int c = 0; c < 3; ++c) e[i].pcs[c] = b.Be16At(at + 32 + 2 * c);
    }
  }
  return layout.Size();
}

int64_t ReadCrdi(const CMM_HEADER_FIELDS*, const uint8_t* d, int64_t n, uint8_t* area, int32_t*) {
  ByteReader b(d, n);
  if (!IsType(b, "crdi") || !b.Fits(8, 4)) return kRefuse;
  const int64_t product = b.Be32At(8);
  if (!b.Fits(12, product)) return kRefuse;
  int64_t name_at[4];
  int64_t name_len[4];
  // Four texts follow the product bytes, each behind its own 32-bit length, so a text's position
  // is known only once the lengths before it have been read. With a product of 5 bytes the first
  // length is at 17; nothing is aligned in the tag. The loop keeps the positions because the parts
  // can be placed only after all four have been checked.
  int64_t at = 12 + product;
  for (int i = 0; i < 4; ++i) {
    if (!b.Fits(at, 4)) return kRefuse;
    name_len[i] = b.Be32At(at);
    if (!b.Fits(at + 4, name_len[i])) return kRefuse;
    name_at[i] = at + 4;
    at += 4 + name_len[i];
  }
  Layout layout(area);
  auto* rec = layout.Place<CMM_TAG_CRDI>(sizeof(CMM_TAG_CRDI));
  auto* product_bytes = layout.Place<uint8_t>(product);
  CMM_COUNTED_TEXT* names[4];
  // One Place per text, in the same order in both passes. The pointers are null in the size query
  // and may be used only under the test of rec below.
  for (int i = 0; i < 4; ++i)
    names[i] = layout.Place<CMM_COUNTED_TEXT>(offsetof(CMM_COUNTED_TEXT, bytes) + name_len[i]);
  if (rec) {
    CopyHead(b, &rec->head);
    rec->product_length = static_cast<uint32_t>(product);
    rec->product = product_bytes;
    CopyAt(b, 12, product_bytes, product);
    for (int i = 0; i < 4; ++i) {
      rec->names[i] = names[i];
      names[i]->length = static_cast<uint32_t>(name_len[i]);
      CopyAt(b, name_at[i], names[i]->bytes + 0, name_len[i]);
    }
  }
  return layout.Size();
}

int64_t ReadCurv(const CMM_HEADER_FIELDS*, const uint8_t* d, int64_t n, uint8_t* area, int32_t* warnings) {
  ByteReader b(d, n);
  if (!IsType(b, "curv") || !b.Fits(8, 4)) return kRefuse;
  const int64_t count = b.Be32At(8);
  // A count of 0 is accepted and leaves the entries unwritten, though the record still reports
  // room for one entry.
  if (!b.Fits(12, 2 * count)) return kRefuse;
  Layout layout(area);
  auto* rec = PlaceArray<CMM_TAG_CURV>(layout, offsetof(CMM_TAG_CURV, entries), count, 2,
                                       14 + 2 * Max(count, 1));
  if (rec) {
    CopyHead(b, &rec->head);
    rec->count = static_cast<uint32_t>(count);
    uint16_t* e = rec->entries;
    for (int64_t i = 0; i < count; ++i) e[i] = b.Be16At(12 + 2 * i);
    // In an ICC curve a single entry is an exponent in 8.8 fixed point, so 768 is 3.0 and a value
    // of exactly 3.0 gives no warning. With more entries they are samples and no such test
    // applies.
    if (count == 1 && e[0] > 768) Warn(warnings, CMM_WARN_EXPONENT);
  }
  return layout.Size();
}

int64_t ReadData(const CMM_HEADER_FIELDS*, const uint8_t* d, int64_t n, uint8_t* area, int32_t*) {
  ByteReader b(d, n);
  if (!IsType(b, "data") || !b.Fits(8, 4)) return kRefuse;
  // The tag stores no byte count, so all that follows the 4-byte flag is taken as data. The check
  // for 12 bytes above keeps this from going negative.
  const int64_t bytes = n - 12;
  Layout layout(area);
  auto* rec = layout.Place<CMM_TAG_DATA>(Max(offsetof(CMM_TAG_DATA, bytes) + bytes, n + 8));
  if (rec) {
    CopyHead(b, &rec->head);
    rec->flag = b.Be32At(8);
    rec->length = static_cast<uint32_t>(bytes);
    CopyAt(b, 12, rec->bytes + 0, bytes);
  }
  return layout.Size();
}

int64_t ReadDtim(const CMM_HEADER_FIELDS*, const uint8_t* d, int64_t n, uint8_t* area, int32_t*) {
  ByteReader b(d, n);
  if (!IsType(b, "dtim") || !b.Fits(8, 12)) return kRefuse;
  Layout layout(area);
  auto* rec = layout.Place<CMM_TAG_DTIM>(20);
  if (rec) {
    CopyHead(b, &rec->head);
    for (int i = 0; i < 6; ++i) rec->values[i] = b.Be16At(8 + 2 * i);
  }
  return layout.Size();
}

// ---- Device settings ----------------------------------------------------
// Platforms, combinations and settings follow one another inside their
// parent; each must be at least its head and lie within the parent, so the
// walk visits every byte at most once per level.

int64_t ReadSetting(const ByteReader& b, int64_t at, int64_t end, Layout& layout, CMM_DEVS_SETTING** out,
                    int64_t* next) {
  // Reads one setting: a 4-byte signature, the size of a value, the number of values, then the
  // values. Here, as in the two readers below, out is null in the size query and is written only
  // when the layout has an area.
  if (at + 12 > end) return kRefuse;
  const int64_t size = b.Be32At(at + 4);
  const int64_t count = b.Be32At(at + 8);
  // Divides instead of multiplying, so the comparison can't overflow. With at = 100, end = 140 and
  // values of 4 bytes, 28 bytes remain and at most 7 values pass. A value size of 0 skips the
  // division and takes no bytes whatever the count.
  if (size != 0 && count > (end - at - 12) / size) return kRefuse;
  const int64_t bytes = size * count;
  auto* s = layout.Place<CMM_DEVS_SETTING>(offsetof(CMM_DEVS_SETTING, values) + bytes);
  if (s) {
    CopyAt(b, at, s->signature, 4);
    s->value_size = static_cast<uint32_t>(size);
    s->value_count = static_cast<uint32_t>(count);
    // The values are copied as raw bytes and keep the tag's byte order, unlike value_size and
    // value_count, which are converted.
    CopyAt(b, at + 12, s->values + 0, bytes);
    *out = s;
  }
  *next = at + 12 + bytes;
  return 0;
}

// Reads one combination, whose stored size includes its own 8-byte head. The pointer array is
// placed before the settings it points to, so the count has to be bounded first: a setting takes
// at least 12 bytes, hence the division by 12.
int64_t ReadCombination(const ByteReader& b, int64_t at, int64_t end, Layout& layout,
                        CMM_DEVS_COMBINATION** out, int64_t* next) {
  if (at + 8 > end) return kRefuse;
  const int64_t size = b.Be32At(at);
  const int64_t count = b.Be32At(at + 4);
  if (size < 8 || size > end - at || count > (size - 8) / 12) return kRefuse;
  auto* c = layout.Place<CMM_DEVS_COMBINATION>(sizeof(CMM_DEVS_COMBINATION));
  auto* settings = layout.Place<CMM_DEVS_SETTING*>(8 * count);
  if (c) {
    c->size = static_cast<uint32_t>(size);
    c->setting_count = static_cast<uint32_t>(count);
    c->settings = settings;
    *out = c;
  }
  // The settings are confined to at + size, the end of this combination, rather than to the end of
  // the platform. ReadSetting gets s_at by value and moves it on through the pointer. The caller
  // continues at at + size even when the settings end earlier, so bytes left over are skipped.
  int64_t s_at = at + 8;
  for (int64_t i = 0; i < count; ++i)
    if (ReadSetting(b, s_at, at + size, layout, settings ? &settings[i] : nullptr, &s_at) != 0) return kRefuse;
  *next = at + size;
  return 0;
}

// Works like ReadCombination one level up: the size includes the 12-byte head, and the count is
// bounded by 8 bytes per combination, the smallest size ReadCombination accepts.
int64_t ReadPlatform(const ByteReader& b, int64_t at, int64_t end, Layout& layout, CMM_DEVS_PLATFORM** out,
                     int64_t* next) {
  if (at + 12 > end) return kRefuse;
  const int64_t size = b.Be32At(at + 4);
  const int64_t count = b.Be32At(at + 8);
  if (size < 12 || size > end - at || count > (size - 12) / 8) return kRefuse;
  auto* p = layout.Place<CMM_DEVS_PLATFORM>(sizeof(CMM_DEVS_PLATFORM));
  auto* combos = layout.Place<CMM_DEVS_COMBINATION*>(8 * count);
  if (p) {
    CopyAt(b, at, p->id, 4);
    p->size = static_cast<uint32_t>(size);
    p->combination_count = static_cast<uint32_t>(count);
    p->combinations = combos;
    *out = p;
  }
  int64_t c_at = at + 12;
  for (int64_t i = 0; i < count; ++i)
    if (ReadCombination(b, c_at, at + size, layout, combos ? &combos[i] : nullptr, &c_at) != 0) return kRefuse;
  *next = at + size;
  return 0;
}

int64_t ReadDevs(const CMM_HEADER_FIELDS*, const uint8_t* d, int64_t n, uint8_t* area, int32_t*) {
  ByteReader b(d, n);
  if (!IsType(b, "devs") || !b.Fits(8, 4)) return kRefuse;
  const int64_t count = b.Be32At(8);
  // A platform takes at least 12 bytes, so this bounds the pointer array by the tag's length
  // before it is placed.
  if (count > (n - 12) / 12) return kRefuse;
  Layout layout(area);
  auto* rec = layout.Place<CMM_TAG_DEVS>(sizeof(CMM_TAG_DEVS));
  auto* platforms = layout.Place<CMM_DEVS_PLATFORM*>(8 * count);
  if (rec) {
    CopyHead(b, &rec->head);
    rec->platform_count = static_cast<uint32_t>(count);
    rec->platforms = platforms;
  }
  // The first platform follows the 12 bytes of tag head and count, and ReadPlatform moves at on to
  // the next one. Bytes after the last platform are ignored.
  int64_t at = 12;
  for (int64_t i = 0; i < count; ++i)
    if (ReadPlatform(b, at, n, layout, platforms ? &platforms[i] : nullptr, &at) != 0) return kRefuse;
  return layout.Size();
}

// ---- Lookup tables ------------------------------------------------------

// grid^inputs, or -1 when it passes limit.
int64_t GridNodes(int64_t grid, int64_t inputs, int64_t limit) {
  int64_t nodes = 1;
  for (int64_t i = 0; i < inputs; ++i) {
    // Testing before the multiplication keeps the product from overflowing. With grid 33, 4 inputs
    // and limit 1000000, three rounds give 35937, which is above 1000000 / 33 = 30303, so the
    // fourth round returns -1. A grid of 0 skips the division and gives 0 nodes, and no inputs
    // give 1 node.
    if (grid != 0 && nodes > limit / grid) return -1;
    nodes *= grid;
  }
  return nodes;
}

// Reads both the 8-bit and the 16-bit table. They differ in the width of a value and in the head:
// the wide form stores its numbers of table entries at 48 and 50, while the narrow form has 256
// entries per table and its values start at 48. Value must be as wide as unit, because the parts
// are sized with unit and indexed as Value.
template <class Record, class Value>
int64_t ReadLut(const ByteReader& b, bool wide, uint8_t* area) {
  const int64_t head = wide ? 52 : 48;
  if (!b.Fits(8, head - 8)) return kRefuse;
  const int64_t inputs = b.U8At(8), outputs = b.U8At(9), grid = b.U8At(10);
  const int64_t in_entries = wide ? b.Be16At(48) : 256;
  const int64_t out_entries = wide ? b.Be16At(50) : 256;
  const int64_t unit = wide ? 2 : 1;
  // The number of whole values that fit behind the head. It also serves as the limit for the grid
  // nodes, so the products below stay small enough for int64 whatever the tag claims.
  const int64_t room = (Length(b) - head) / unit;
  const int64_t nodes = GridNodes(grid, inputs, room);
  if (nodes < 0 || in_entries * inputs > room) return kRefuse;
  const int64_t grid_values = nodes * outputs;
  const int64_t values = in_entries * inputs + grid_values + out_entries * outputs;
  if (grid_values > room || values > room) return kRefuse;
  Layout layout(area);
  auto* rec = layout.Place<Record>(sizeof(Record));
  auto* in_tables = layout.Place<Value>(unit * in_entries * inputs);
  auto* grid_table = layout.Place<Value>(unit * grid_values);
  auto* out_tables = layout.Place<Value>(unit * out_entries * outputs);
  if (rec) {
    CopyHead(b, &rec->head);
    rec->inputs = static_cast<uint8_t>(inputs);
    rec->outputs = static_cast<uint8_t>(outputs);
    rec->grid_points = static_cast<uint8_t>(grid);
    rec->padding = b.U8At(11);
    for (int i = 0; i < 9; ++i) rec->matrix[i] = PairAt(b, 12 + 4 * i);
    auto value = [&](int64_t index) {
      return wide ? static_cast<Value>(b.Be16At(head + 2 * index)) : static_cast<Value>(b.U8At(head + index));
    };
    // One running index covers all three parts, so the loops must run in the order input tables,
    // grid, output tables. The tag stores one channel's table after another, while the record
    // interleaves the channels. With 3 inputs of 256 entries, entry 1 of channel 2 is value 2 *
    // 256 + 1 = 513 in the tag and lands at 1 * 3 + 2 = 5. The grid keeps its order.
    int64_t at = 0;
    for (int64_t i = 0; i < inputs; ++i)
      for (int64_t j = 0; j < in_entries; ++j) in_tables[j * inputs + i] = value(at++);
    for (int64_t k = 0; k < grid_values; ++k) grid_table[k] = value(at++);
    for (int64_t o = 0; o < outputs; ++o)
      for (int64_t k = 0; k < out_entries; ++k) out_tables[k * outputs + o] = value(at++);
    rec->input_tables = in_tables;
    rec->grid = grid_table;
    rec->output_tables = out_tables;
  }
  return layout.Size();
}

int64_t ReadMft2(const CMM_HEADER_FIELDS*, const uint8_t* d, int64_t n, uint8_t* area, int32_t*) {
  ByteReader b(d, n);
  if (!IsType(b, "mft2")) return kRefuse;
  int64_t size = ReadLut<CMM_TAG_MFT2, uint16_t>(b, true, area);
  // Fills the two fields that only the 16-bit record has. The cast relies on ReadLut placing the
  // record first, at offset 0 of the area, and a positive size means bytes 48 to 51 were found
  // present.
  if (size > 0 && area) {
    auto* rec = reinterpret_cast<CMM_TAG_MFT2*>(area);
    rec->input_entries = b.Be16At(48);
    rec->output_entries = b.Be16At(50);
  }
  return size;
}

int64_t ReadMft1(const CMM_HEADER_FIELDS*, const uint8_t* d, int64_t n, uint8_t* area, int32_t*) {
  ByteReader b(d, n);
  if (!IsType(b, "mft1")) return kRefuse;
  return ReadLut<CMM_TAG_MFT1, uint8_t>(b, false, area);
}

// ---- Multi-stage tables -------------------------------------------------

int64_t ReadCurvRecord(const CMM_HEADER_FIELDS* h, const uint8_t* d, int64_t n, uint8_t* area, int32_t* w);
int64_t ReadParaRecord(const CMM_HEADER_FIELDS* h, const uint8_t* d, int64_t n, uint8_t* area, int32_t* w);

// The file size of a curve at the start of b, or -1 for anything but a
// whole 'curv' or 'para'.
int64_t CurveFileSize(const ByteReader& b) {
  if (IsType(b, "curv") && b.Fits(8, 4)) {
    // Widened before adding, so a count near the 32-bit limit doesn't wrap round. A curve of 5
    // entries takes 12 + 10 = 22 bytes.
    int64_t size = 12 + 2 * int64_t{b.Be32At(8)};
    return b.Fits(0, size) ? size : -1;
  }
  if (IsType(b, "para") && b.Fits(8, 2)) {
    // Twelve bytes of head plus 4 for each parameter, matching the counts 1, 3, 4, 5 and 7 in
    // ReadPara; the two tables must change together. ReadPara takes an unknown function type on
    // its own, but here it is refused, since the place of the next curve would be unknown.
    static const int64_t kSizes[5] = {16, 24, 28, 32, 40};
    uint16_t type = b.Be16At(8);
    if (type > 4 || !b.Fits(0, kSizes[type])) return -1;
    return kSizes[type];
  }
  return -1;
}

// A curve set of count curves from offset: the pointer array, then each
// decoded curve.
bool ReadCurveSet(const CMM_HEADER_FIELDS* header, const ByteReader& b, int64_t offset, int64_t count,
                  Layout& layout, int32_t* warnings, void** out) {
  // The array is placed before the curves it points to. The count comes from an 8-bit channel
  // number that ReadLutAb limits to 15, so it needs no check against the tag's length.
  auto* set = layout.Place<const CMM_TAG_HEAD*>(8 * count);
  int64_t at = offset;
  for (int64_t i = 0; i < count; ++i) {
    if (!b.Fits(at, 8)) return false;
    ByteReader curve = From(b, at);
    int64_t file_size = CurveFileSize(curve);
    if (file_size < 0) return false;
    const bool is_curv = IsType(curve, "curv");
    auto reader = is_curv ? ReadCurvRecord : ReadParaRecord;
    // Runs the curve's own reader twice, first for its size and then, if there is an area, to
    // write. It gets exactly file_size bytes, so it can't take in the next curve. The nested
    // record starts on an 8-byte boundary, so its parts fall at the offsets its own size query
    // counted.
    int64_t size = reader(header, curve.data(), file_size, nullptr, nullptr);
    if (size < 0) return false;
    auto* decoded = layout.Place<uint8_t>(size);
    if (decoded) {
      reader(header, curve.data(), file_size, decoded, warnings);
      set[i] = reinterpret_cast<const CMM_TAG_HEAD*>(decoded);
    }
    // Curves start at multiples of 4 from the first one: a curve of 22 bytes is followed by one at
    // 24. Padding after the last curve need not be present, because the position is checked only
    // when another curve is to be read.
    at += Align4(file_size);
  }
  if (set) *out = set;
  return true;
}

// Reads the grid of a multi-stage table: 16 bytes of grid sizes, the precision, 3 bytes of
// padding, then the values. Three inputs of 17 points with 3 outputs at precision 2 need 17 * 17 *
// 17 * 3 * 2 = 29478 bytes.
bool ReadAbClut(const ByteReader& b, int64_t offset, int64_t inputs, int64_t outputs, Layout& layout, void** out) {
  if (!b.Fits(offset, 20)) return false;
  int64_t nodes = 1;
  for (int i = 0; i < 16; ++i) {
    const int64_t g = b.U8At(offset + i);
    if (i < inputs && g < 2) return false;  // every input axis needs a cell
    // Zeros behind the input axes mark unused places and are skipped, since multiplying by them
    // would wipe out the node count.
    if (g == 0) continue;
    // Holds the node count within the tag's length before each multiplication, so neither it nor
    // the byte count derived from it can overflow.
    if (nodes > Length(b) / g) return false;
    nodes *= g;
  }
  const int64_t precision = b.U8At(offset + 16);
  if (precision != 1 && precision != 2) return false;
  const int64_t bytes = nodes * outputs * precision;
  if (nodes > Length(b) || !b.Fits(offset + 20, bytes)) return false;
  auto* clut = layout.Place<CMM_AB_CLUT>(offsetof(CMM_AB_CLUT, data) + bytes);
  if (clut) {
    CopyAt(b, offset, clut->grid_points, 16);
    clut->precision = static_cast<uint8_t>(precision);
    CopyAt(b, offset + 17, clut->padding, 3);
    uint8_t* data = clut->data;
    if (precision == 1) {
      CopyAt(b, offset + 20, data, bytes);
    } else {
      // Precision 2 values are turned into native 16-bit numbers. They go through memcpy because
      // data is a byte array, which gives no promise of 16-bit alignment.
      for (int64_t k = 0; k < bytes / 2; ++k) {
        uint16_t v = b.Be16At(offset + 20 + 2 * k);
        std::memcpy(data + 2 * k, &v, 2);
      }
    }
    *out = clut;
  }
  return true;
}

// Reads both directions of the multi-stage table. The five offsets count from the tag's start, and
// 0 means that the stage is absent and its element stays null. Stages may lie in any order in the
// tag, or share bytes; each one is decoded into a copy of its own.
int64_t ReadLutAb(const CMM_HEADER_FIELDS* header, const ByteReader& b, bool a_to_b, uint8_t* area,
                  int32_t* warnings) {
  if (!b.Fits(8, 24)) return kRefuse;
  const int64_t inputs = b.U8At(8), outputs = b.U8At(9);
  // At least one channel on each side, and at most 15 so that every input has its place among the
  // 16 grid sizes in ReadAbClut.
  if (inputs < 1 || inputs > 15 || outputs < 1 || outputs > 15) return kRefuse;
  const int64_t off_b = b.Be32At(12), off_matrix = b.Be32At(16), off_m = b.Be32At(20), off_clut = b.Be32At(24),
                off_a = b.Be32At(28);
  // A to B: A curves per input, M and B per output; B to A the other way.
  const int64_t a_count = a_to_b ? inputs : outputs;
  const int64_t m_count = a_to_b ? outputs : inputs;
  const int64_t b_count = a_to_b ? outputs : inputs;
  Layout layout(area);
  auto* rec = layout.Place<CMM_TAG_LUTAB>(sizeof(CMM_TAG_LUTAB));
  void* a_set = nullptr;
  void* m_set = nullptr;
  void* b_set = nullptr;
  void* clut = nullptr;
  CMM_FIXED_PAIR* matrix = nullptr;
  // The stages are placed in the order A, matrix, M, grid, B in both directions and both passes.
  // The void pointers are set only in the write pass.
  if (off_a && !ReadCurveSet(header, b, off_a, a_count, layout, warnings, &a_set)) return kRefuse;
  if (off_matrix) {
    if (!b.Fits(off_matrix, 48)) return kRefuse;
    matrix = layout.Place<CMM_FIXED_PAIR>(48);
    if (matrix)
      for (int i = 0; i < 12; ++i) matrix[i] = PairAt(b, off_matrix + 4 * i);
  }
  if (off_m && !ReadCurveSet(header, b, off_m, m_count, layout, warnings, &m_set)) return kRefuse;
  if (off_clut && !ReadAbClut(b, off_clut, inputs, outputs, layout, &clut)) return kRefuse;
  if (off_b && !ReadCurveSet(header, b, off_b, b_count, layout, warnings, &b_set)) return kRefuse;
  if (rec) {
    CopyHead(b, &rec->head);
    rec->inputs = static_cast<uint8_t>(inputs);
    rec->outputs = static_cast<uint8_t>(outputs);
    rec->padding = b.Be16At(10);
    rec->offset_b = static_cast<uint32_t>(off_b);
    rec->offset_matrix = static_cast<uint32_t>(off_matrix);
    rec->offset_m = static_cast<uint32_t>(off_m);
    rec->offset_clut = static_cast<uint32_t>(off_clut);
    rec->offset_a = static_cast<uint32_t>(off_a);
    // The element positions depend on the direction, so whoever reads elements must use the
    // constants that belong to the tag's type.
    if (a_to_b) {
      rec->elements[CMM_AB_A] = a_set;
      rec->elements[CMM_AB_CLUT_AT] = clut;
      rec->elements[CMM_AB_M] = m_set;
      rec->elements[CMM_AB_MATRIX_AT] = matrix;
      rec->elements[CMM_AB_B] = b_set;
    } else {
      rec->elements[CMM_BA_B] = b_set;
      rec->elements[CMM_BA_MATRIX_AT] = matrix;
      rec->elements[CMM_BA_M] = m_set;
      rec->elements[CMM_BA_CLUT_AT] = clut;
      rec->elements[CMM_BA_A] = a_set;
    }
  }
  return layout.Size();
}

int64_t ReadMab(const CMM_HEADER_FIELDS* h, const uint8_t* d, int64_t n, uint8_t* area, int32_t* w) {
  ByteReader b(d, n);
  if (!IsType(b, "mAB ")) return kRefuse;
  return ReadLutAb(h, b, true, area, w);
}

int64_t ReadMba(const CMM_HEADER_FIELDS* h, const uint8_t* d, int64_t n, uint8_t* area, int32_t* w) {
  ByteReader b(d, n);
  if (!IsType(b, "mBA ")) return kRefuse;
  return ReadLutAb(h, b, false, area, w);
}

int64_t ReadMeas(const CMM_HEADER_FIELDS*, const uint8_t* d, int64_t n, uint8_t* area, int32_t*) {
  ByteReader b(d, n);
  if (!IsType(b, "meas") || !b.Fits(8, 28)) return kRefuse;
  Layout layout(area);
  auto* rec = layout.Place<CMM_TAG_MEAS>(36);
  if (rec) {
    CopyHead(b, &rec->head);
    rec->observer = b.Be32At(8);
    rec->backing = XyzAt(b, 12);
    rec->geometry = b.Be32At(24);
    rec->flare = PairAt(b, 28);
    rec->illuminant = b.Be32At(32);
  }
  return layout.Size();
}

// ---- Texts --------------------------------------------------------------

int64_t ReadMluc(const CMM_HEADER_FIELDS*, const uint8_t* d, int64_t n, uint8_t* area, int32_t*) {
  // Reads texts in several languages. The tag holds a table of records, each with language,
  // country, byte length and an offset from the tag's start; several records may point at the same
  // text, and each then gets its own copy.
  ByteReader b(d, n);
  if (!IsType(b, "mluc") || !b.Fits(8, 8)) return kRefuse;
  const int64_t count = b.Be32At(8);
  const int64_t record = b.Be32At(12);
  // The stored record size is the step between records, of which only the first 12 bytes are used.
  // The last record need only have those 12, hence the + 1: with 2 records of 16 bytes and n = 44,
  // 28 / 16 + 1 = 2 passes and the last one covers 32 to 43. Testing for less than 12 first also
  // keeps the division from meeting 0.
  if (count > 0 && (record < 12 || count > (n - 16) / record + 1 || !b.Fits(16 + (count - 1) * record, 12)))
    return kRefuse;
  // The lengths are checked for all records before the second loop uses them to place and copy.
  for (int64_t i = 0; i < count; ++i) {
    const int64_t at = 16 + i * record;
    if (!b.Fits(b.Be32At(at + 8), b.Be32At(at + 4))) return kRefuse;
  }
  Layout layout(area);
  auto* rec = layout.Place<CMM_TAG_MLUC>(sizeof(CMM_TAG_MLUC));
  auto* entries = layout.Place<CMM_MLUC_ENTRY*>(8 * count);
  if (rec) {
    CopyHead(b, &rec->head);
    rec->count = static_cast<uint32_t>(count);
    rec->record_size = static_cast<uint32_t>(record);
    rec->entries = entries;
  }
  for (int64_t i = 0; i < count; ++i) {
    const int64_t at = 16 + i * record;
    const int64_t length = b.Be32At(at + 4), offset = b.Be32At(at + 8);
    auto* e = layout.Place<CMM_MLUC_ENTRY>(offsetof(CMM_MLUC_ENTRY, text) + length);
    if (e) {
      e->language = b.Be16At(at);
      e->country = b.Be16At(at + 2);
      e->length = static_cast<uint32_t>(length);
      uint16_t* text = e->text;
      // The length is in bytes and the text in 16-bit units. With an odd length the last byte gets
      // room but no value, while e->length keeps the odd number.
      for (int64_t k = 0; k < length / 2; ++k) text[k] = b.Be16At(offset + 2 * k);
      entries[i] = e;
    }
  }
  return layout.Size();
}

// Reads a description with three texts in a row: ASCII, Unicode and ScriptCode. Each position
// depends on the counts before it. With 5 ASCII bytes the language is at 17, the Unicode count at
// 21 and the Unicode text at 25.
int64_t ReadDesc(const CMM_HEADER_FIELDS*, const uint8_t* d, int64_t n, uint8_t* area, int32_t* warnings) {
  ByteReader b(d, n);
  if (!IsType(b, "desc") || !b.Fits(8, 4)) return kRefuse;
  const int64_t ascii = b.Be32At(8);
  if (ascii >= n || !b.Fits(12 + ascii, 8)) return kRefuse;
  const int64_t unicode = b.Be32At(16 + ascii);
  if (unicode >= n || !b.Fits(20 + ascii, 2 * unicode)) return kRefuse;
  // The ScriptCode part is read as far as the tag holds it.
  const int64_t script_at = 20 + ascii + 2 * unicode;
  const bool has_script = b.Fits(script_at, 3);
  // At most 67 bytes are taken, fewer when the tag ends early, and none when even the 3-byte head
  // of this part is missing. The record has room for 67 in every case, and only the bytes present
  // are written.
  const int64_t script = has_script ? (n - script_at - 3 < 67 ? n - script_at - 3 : 67) : 0;
  Layout layout(area);
  auto* rec = layout.Place<CMM_TAG_DESC>(sizeof(CMM_TAG_DESC));
  auto* ascii_bytes = layout.Place<uint8_t>(ascii);
  auto* units = layout.Place<uint16_t>(2 * unicode);
  auto* script_bytes = layout.Place<uint8_t>(67);
  if (rec) {
    CopyHead(b, &rec->head);
    rec->ascii_count = static_cast<uint32_t>(ascii);
    rec->ascii = ascii_bytes;
    CopyAt(b, 12, ascii_bytes, ascii);
    rec->language = b.Be32At(12 + ascii);
    rec->unicode_count = static_cast<uint32_t>(unicode);
    rec->unicode = units;
    for (int64_t k = 0; k < unicode; ++k) units[k] = b.Be16At(20 + ascii + 2 * k);
    rec->script_code = has_script ? b.Be16At(script_at) : 0;
    // Stored as the tag gives it and not limited to the 67 bytes of room, unlike the number of
    // bytes copied.
    rec->script_count = has_script ? b.U8At(script_at + 2) : 0;
    rec->script = script_bytes;
    if (script > 0) CopyAt(b, script_at + 3, script_bytes, script);
    // An empty text raises no warning, and the test for ascii > 0 also keeps the index from going
    // to -1.
    if (ascii > 0 && ascii_bytes[ascii - 1] != 0) Warn(warnings, CMM_WARN_TEXT_END);
    if ((rec->language & 0xFF00) == 0 || (rec->language & 0xFF) == 0) Warn(warnings, CMM_WARN_LANGUAGE);
    if (unicode > 0 && (units[unicode - 1] & 0xFF00) && (units[unicode - 1] & 0xFF))
      Warn(warnings, CMM_WARN_TEXT_END);
  }
  return layout.Size();
}

// ---- Named colours ------------------------------------------------------

// Offset just past the zero that ends the text at `at`, or -1.
int64_t PastText(const ByteReader& b, int64_t at) {
  // A text that starts exactly at the end of the tag has no zero to find and gives -1, like one
  // that runs to the end without a zero. For "ab" and its zero at 16 the result is 19.
  if (!b.Fits(at, 0)) return -1;
  const uint8_t* text = b.PointerAt(at, Length(b) - at);
  const void* zero = text ? std::memchr(text, 0, static_cast<size_t>(Length(b) - at)) : nullptr;
  return zero ? static_cast<const uint8_t*>(zero) - b.data() + 1 : -1;
}

// Reads named colours of variable length: a prefix, a suffix, then for each colour a name and one
// byte per coordinate. The number of coordinates isn't in the tag but comes from the header's
// colour space, so the size and decode calls must be given the same header.
int64_t ReadNcol(const CMM_HEADER_FIELDS* header, const uint8_t* d, int64_t n, uint8_t* area, int32_t*) {
  ByteReader b(d, n);
  if (!IsType(b, "ncol") || !b.Fits(8, 8)) return kRefuse;
  const int64_t count = b.Be32At(12);
  const int64_t coords = CmmColourSpaceChannels(header->color_space);
  // A colour takes at least the zero of an empty name plus its coordinates. This bounds the loops
  // and the arrays by the tag's length.
  if (count > (n - 16) / (coords + 1)) return kRefuse;
  int64_t at = PastText(b, 16);                     // prefix
  // May be -1 when the prefix has no end. The later steps pass the -1 on and the tag is refused
  // before this is used as an offset.
  const int64_t suffix_at = at;
  if (at > 0) at = PastText(b, at);                 // suffix
  int64_t end = at;
  for (int64_t i = 0; i < count && at > 0; ++i) {
    at = PastText(b, at);
    if (at < 0 || !b.Fits(at, coords)) return kRefuse;
    at += coords;
    end = at;
  }
  if (at < 0) return kRefuse;
  // The texts and coordinates are copied as one block that starts with the prefix, and the record
  // points into it. With a one-letter prefix at 16 and an empty suffix at 18, the suffix is at
  // copy + 2 and the first name at copy + 3.
  const int64_t copied = end - 16;
  Layout layout(area);
  auto* rec = layout.Place<CMM_TAG_NCOL>(sizeof(CMM_TAG_NCOL));
  auto* entries = layout.Place<CMM_NCOL_ENTRY*>(8 * count);
  auto* items = layout.Place<CMM_NCOL_ENTRY>(sizeof(CMM_NCOL_ENTRY) * count);
  auto* copy = layout.Place<uint8_t>(copied);
  if (rec) {
    CopyHead(b, &rec->head);
    rec->vendor = b.Be32At(8);
    rec->count = static_cast<uint32_t>(count);
    CopyAt(b, 16, copy, copied);
    rec->prefix = copy;
    rec->suffix = copy + (suffix_at - 16);
    rec->entries = entries;
    // Walks the colours again to set the pointers. PastText can't fail here, because the first
    // walk found every zero and checked the coordinates behind it.
    int64_t pos = PastText(b, suffix_at);
    for (int64_t i = 0; i < count; ++i) {
      items[i].name = copy + (pos - 16);
      pos = PastText(b, pos);
      items[i].coordinates = copy + (pos - 16);
      pos += coords;
      entries[i] = &items[i];
    }
  }
  return layout.Size();
}

int64_t ReadNcl2(const CMM_HEADER_FIELDS*, const uint8_t* d, int64_t n, uint8_t* area, int32_t*) {
  ByteReader b(d, n);
  if (!IsType(b, "ncl2") || !b.Fits(8, 76)) return kRefuse;
  const int64_t count = b.Be32At(12), device = b.Be32At(16);
  // The colours have a fixed size here: a 32-byte name, three 16-bit connection-space values and
  // one 16-bit value per device channel. With 4 channels that is 46 bytes, so the second colour
  // starts at 84 + 46 = 130.
  const int64_t item = 38 + 2 * device;
  if (device > n || count > (n - 84) / item) return kRefuse;
  Layout layout(area);
  auto* rec = layout.Place<CMM_TAG_NCL2>(sizeof(CMM_TAG_NCL2));
  auto* entries = layout.Place<CMM_NCL2_ENTRY*>(8 * count);
  if (rec) {
    CopyHead(b, &rec->head);
    rec->vendor = b.Be32At(8);
    rec->count = static_cast<uint32_t>(count);
    rec->device_count = static_cast<uint32_t>(device);
    CopyAt(b, 20, rec->prefix, 32);
    CopyAt(b, 52, rec->suffix, 32);
    rec->entries = entries;
  }
  for (int64_t i = 0; i < count; ++i) {
    // Places each entry separately, as its size depends on the number of device channels; sizeof
    // alone wouldn't cover them.
    auto* e = layout.Place<CMM_NCL2_ENTRY>(offsetof(CMM_NCL2_ENTRY, device) + 2 * device);
    if (e) {
      const int64_t at = 84 + i * item;
      CopyAt(b, at, e->name, 32);
      for (int c = 0; c < 3; ++c) e->pcs[c] = b.Be16At(at + 32 + 2 * c);
      uint16_t* dev = e->device;
      for (int64_t k = 0; k < device; ++k) dev[k] = b.Be16At(at + 38 + 2 * k);
      entries[i] = e;
    }
  }
  return layout.Size();
}

// ---- Curves and numbers -------------------------------------------------

int64_t ReadPara(const CMM_HEADER_FIELDS*, const uint8_t* d, int64_t n, uint8_t* area, int32_t* warnings) {
  ByteReader b(d, n);
  if (!IsType(b, "para") || !b.Fits(8, 4)) return kRefuse;
  static const int64_t kParameters[5] = {1, 3, 4, 5, 7};
  const uint16_t function = b.Be16At(8);
  // Types 0 to 4 have fixed numbers of parameters, and bytes after them are ignored. For an
  // unknown type the count can't be looked up, so all whole 4-byte numbers the tag holds are kept.
  const int64_t count = function <= 4 ? kParameters[function] : (n - 12) / 4;
  if (!b.Fits(12, 4 * count)) return kRefuse;
  Layout layout(area);
  auto* rec = PlaceArray<CMM_TAG_PARA>(layout, offsetof(CMM_TAG_PARA, parameters), count, 4, 20 + 4 * count);
  if (rec) {
    CopyHead(b, &rec->head);
    rec->function = function;
    rec->reserved = b.Be16At(10);
    CMM_FIXED_PAIR* p = rec->parameters;
    for (int64_t i = 0; i < count; ++i) p[i] = PairAt(b, 12 + 4 * i);
    // Only type 0 is tested, and on the integer part alone, so 3.0 and above give the warning.
    if (function == 0 && p[0].integer >= 3) Warn(warnings, CMM_WARN_EXPONENT);
  }
  return layout.Size();
}

// This wrapper and the next are declared before ReadCurveSet, which picks one of them, since
// ReadPara is defined only after it.
int64_t ReadCurvRecord(const CMM_HEADER_FIELDS* h, const uint8_t* d, int64_t n, uint8_t* area, int32_t* w) {
  return ReadCurv(h, d, n, area, w);
}
int64_t ReadParaRecord(const CMM_HEADER_FIELDS* h, const uint8_t* d, int64_t n, uint8_t* area, int32_t* w) {
  return ReadPara(h, d, n, area, w);
}

// The file size of a profile-sequence description, or -1.
int64_t DescriptionFileSize(const ByteReader& b) {
  if (IsType(b, "desc") && b.Fits(8, 4)) {
    const int64_t ascii = b.Be32At(8);
    if (!b.Fits(16 + ascii, 4)) return -1;
    // The fixed part is 12 bytes up to the ASCII text, 8 for language and Unicode count, and 70
    // for the ScriptCode part, together 90. With 5 ASCII bytes and no Unicode the size is 95. The
    // result may pass the end of the tag; ReadPseq checks that.
    const int64_t size = 90 + ascii + 2 * int64_t{b.Be32At(16 + ascii)};
    return size;
  }
  if (IsType(b, "mluc") && b.Fits(8, 8)) {
    const int64_t count = b.Be32At(8), record = b.Be32At(12);
    if (count > 0 && (record < 12 || count > (Length(b) - 16) / record + 1)) return -1;
    // This type stores no total size, so it is taken from the furthest end of any text, or from
    // the end of the record table if that is further. The texts may lie in any order.
    int64_t end = 16 + count * record;
    for (int64_t i = 0; i < count; ++i) {
      const int64_t at = 16 + i * record;
      if (!b.Fits(at, 12)) return -1;
      end = Max(end, int64_t{b.Be32At(at + 8)} + b.Be32At(at + 4));
    }
    return Align4(end);
  }
  return -1;
}

// Reads a sequence of profile descriptions. Each entry is 20 fixed bytes followed by two embedded
// tags, for the manufacturer and the model, whose lengths must be worked out to find the next
// entry.
int64_t ReadPseq(const CMM_HEADER_FIELDS* header, const uint8_t* d, int64_t n, uint8_t* area, int32_t* w) {
  ByteReader b(d, n);
  if (!IsType(b, "pseq") || !b.Fits(8, 4)) return kRefuse;
  const int64_t count = b.Be32At(8);
  // Twenty bytes is less than any entry really takes, but it is enough to bound the pointer array
  // before the entries are walked.
  if (count > (n - 12) / 20) return kRefuse;
  Layout layout(area);
  auto* rec = layout.Place<CMM_TAG_PSEQ>(sizeof(CMM_TAG_PSEQ));
  auto* entries = layout.Place<CMM_PSEQ_ENTRY*>(8 * count);
  if (rec) {
    CopyHead(b, &rec->head);
    rec->count = static_cast<uint32_t>(count);
    rec->entries = entries;
  }
  int64_t at = 12;
  for (int64_t i = 0; i < count; ++i) {
    if (!b.Fits(at, 20)) return kRefuse;
    auto* e = layout.Place<CMM_PSEQ_ENTRY>(sizeof(CMM_PSEQ_ENTRY));
    if (e) {
      CopyAt(b, at, e->manufacturer, 4);
      CopyAt(b, at + 4, e->model, 4);
      CopyAt(b, at + 8, e->attributes, 8);
      CopyAt(b, at + 16, e->technology, 4);
      entries[i] = e;
    }
    int64_t desc_at = at + 20;
    for (int k = 0; k < 2; ++k) {
      ByteReader desc = From(b, desc_at);
      const int64_t file_size = DescriptionFileSize(desc);
      if (file_size < 0 || !b.Fits(desc_at, file_size)) return kRefuse;
      // DescriptionFileSize accepts only these two types, so anything that isn't 'desc' is 'mluc'
      // here. The reader runs once for the size and once to write, as in ReadCurveSet, and
      // warnings go only to the second run.
      auto reader = IsType(desc, "desc") ? ReadDesc : ReadMluc;
      const int64_t size = reader(header, desc.data(), file_size, nullptr, nullptr);
      if (size < 0) return kRefuse;
      auto* decoded = layout.Place<uint8_t>(size);
      if (decoded) {
        reader(header, desc.data(), file_size, decoded, w);
        (k == 0 ? e->manufacturer_description : e->model_description) =
            reinterpret_cast<const CMM_TAG_HEAD*>(decoded);
      }
      desc_at += file_size;
    }
    at = desc_at;
  }
  return layout.Size();
}

// Reads response curves. The tag starts with a table of offsets to its structures, one per
// measurement type; a structure has a 4-byte unit, a count per channel, an XYZ number per channel,
// and then the points of all channels in a row.
int64_t ReadRcs2(const CMM_HEADER_FIELDS*, const uint8_t* d, int64_t n, uint8_t* area, int32_t*) {
  ByteReader b(d, n);
  if (!IsType(b, "rcs2") || !b.Fits(8, 4)) return kRefuse;
  const int64_t channels = b.Be16At(8), types = b.Be16At(10);
  if (!b.Fits(12, 4 * types)) return kRefuse;
  // Check every structure before placing anything.
  for (int64_t t = 0; t < types; ++t) {
    const int64_t at = b.Be32At(12 + 4 * t);
    if (!b.Fits(at, 4 + 16 * channels)) return kRefuse;
    int64_t points = 0;
    // At most 65535 counts of 32 bits are added, which stays below 2^48, so 8 * points fits easily
    // in int64.
    for (int64_t c = 0; c < channels; ++c) points += b.Be32At(at + 4 + 4 * c);
    if (!b.Fits(at + 4 + 16 * channels, 8 * points)) return kRefuse;
  }
  Layout layout(area);
  auto* rec = layout.Place<CMM_TAG_RCS2>(sizeof(CMM_TAG_RCS2));
  auto* structures = layout.Place<CMM_RCS2_STRUCT*>(8 * types);
  if (rec) {
    CopyHead(b, &rec->head);
    rec->channels = static_cast<uint16_t>(channels);
    rec->types = static_cast<uint16_t>(types);
    rec->structures = structures;
  }
  for (int64_t t = 0; t < types; ++t) {
    const int64_t at = b.Be32At(12 + 4 * t);
    auto* s = layout.Place<CMM_RCS2_STRUCT>(sizeof(CMM_RCS2_STRUCT));
    auto* counts = layout.Place<uint32_t>(4 * channels);
    auto* xyz = layout.Place<CMM_XYZ_NUMBER>(12 * channels);
    auto* arrays = layout.Place<CMM_RCS2_POINT*>(8 * channels);
    // The unit takes 4 bytes and each channel 4 for its count and 12 for its XYZ number. With 3
    // channels the points start 52 bytes into the structure.
    int64_t point_at = at + 4 + 16 * channels;
    for (int64_t c = 0; c < channels; ++c) {
      const int64_t count = b.Be32At(at + 4 + 4 * c);
      auto* points = layout.Place<CMM_RCS2_POINT>(8 * count);
      // Also stands for the other arrays of this structure: they come from the same layout, so
      // they are null together. A channel without points still gets its pointer, count and XYZ
      // number in the write pass.
      if (points) {
        for (int64_t k = 0; k < count; ++k) {
          points[k].device = b.Be16At(point_at + 8 * k);
          points[k].reserved = b.Be16At(point_at + 8 * k + 2);
          points[k].measurement = PairAt(b, point_at + 8 * k + 4);
        }
        arrays[c] = points;
        counts[c] = static_cast<uint32_t>(count);
        xyz[c] = XyzAt(b, at + 4 + 4 * channels + 12 * c);
      }
      point_at += 8 * count;
    }
    if (s) {
      CopyAt(b, at, s->unit, 4);
      s->counts = counts;
      s->xyz = xyz;
      s->responses = arrays;
      structures[t] = s;
    }
  }
  return layout.Size();
}

int64_t ReadNumbers(const ByteReader& b, uint8_t* area) {
  // The tag has no count, so it follows from the length. IsType has made sure of 8 bytes, and up
  // to 3 left over at the end are ignored.
  const int64_t count = (Length(b) - 8) / 4;
  Layout layout(area);
  auto* rec = PlaceArray<CMM_TAG_NUMBERS>(layout, offsetof(CMM_TAG_NUMBERS, values), count, 4, 16 + 4 * count);
  if (rec) {
    CopyHead(b, &rec->head);
    rec->count = static_cast<uint32_t>(count);
    CMM_FIXED_PAIR* v = rec->values;
    for (int64_t i = 0; i < count; ++i) v[i] = PairAt(b, 8 + 4 * i);
  }
  return layout.Size();
}

int64_t ReadSf32(const CMM_HEADER_FIELDS*, const uint8_t* d, int64_t n, uint8_t* area, int32_t*) {
  ByteReader b(d, n);
  return IsType(b, "sf32") ? ReadNumbers(b, area) : kRefuse;
}

int64_t ReadUf32(const CMM_HEADER_FIELDS*, const uint8_t* d, int64_t n, uint8_t* area, int32_t*) {
  ByteReader b(d, n);
  return IsType(b, "uf32") ? ReadNumbers(b, area) : kRefuse;
}

int64_t ReadScrn(const CMM_HEADER_FIELDS*, const uint8_t* d, int64_t n, uint8_t* area, int32_t*) {
  ByteReader b(d, n);
  if (!IsType(b, "scrn") || !b.Fits(8, 8)) return kRefuse;
  const int64_t channels = b.Be32At(12);
  if (channels > n / 12 || !b.Fits(16, 12 * channels)) return kRefuse;
  Layout layout(area);
  // In the tag a channel has 12 bytes, starting at 16: frequency, angle and spot shape. The bounds
  // check above uses that size, while the record is sized with the struct's own.
  auto* rec = PlaceArray<CMM_TAG_SCRN>(layout, offsetof(CMM_TAG_SCRN, entries), channels,
                                       sizeof(CMM_SCRN_CHANNEL), 28 + 12 * channels);
  if (rec) {
    CopyHead(b, &rec->head);
    rec->flags = b.Be32At(8);
    rec->channels = static_cast<uint32_t>(channels);
    CMM_SCRN_CHANNEL* e = rec->entries;
    for (int64_t i = 0; i < channels; ++i) {
      e[i].frequency = PairAt(b, 16 + 12 * i);
      e[i].angle = PairAt(b, 20 + 12 * i);
      e[i].spot = b.Be32At(24 + 12 * i);
    }
  }
  return layout.Size();
}

int64_t ReadSig(const CMM_HEADER_FIELDS*, const uint8_t* d, int64_t n, uint8_t* area, int32_t*) {
  ByteReader b(d, n);
  if (!IsType(b, "sig ") || !b.Fits(8, 4)) return kRefuse;
  Layout layout(area);
  auto* rec = layout.Place<CMM_TAG_SIG>(12);
  if (rec) {
    CopyHead(b, &rec->head);
    CopyAt(b, 8, rec->signature, 4);
  }
  return layout.Size();
}

// 'text' and 'ui08': the bytes from offset 8.
int64_t ReadBytesFrom8(const ByteReader& b, uint8_t* area) {
  // The length includes a closing zero if the tag has one. None is added when it is missing, so
  // the record's bytes must be read by length.
  const int64_t bytes = Length(b) - 8;
  Layout layout(area);
  auto* rec = layout.Place<CMM_TAG_TEXT>(Max(offsetof(CMM_TAG_TEXT, bytes) + bytes, Length(b) + 8));
  if (rec) {
    CopyHead(b, &rec->head);
    rec->length = static_cast<uint32_t>(bytes);
    CopyAt(b, 8, rec->bytes + 0, bytes);
  }
  return layout.Size();
}

int64_t ReadText(const CMM_HEADER_FIELDS*, const uint8_t* d, int64_t n, uint8_t* area, int32_t*) {
  ByteReader b(d, n);
  return IsType(b, "text") ? ReadBytesFrom8(b, area) : kRefuse;
}

int64_t ReadUi08(const CMM_HEADER_FIELDS*, const uint8_t* d, int64_t n, uint8_t* area, int32_t*) {
  ByteReader b(d, n);
  return IsType(b, "ui08") ? ReadBytesFrom8(b, area) : kRefuse;
}

int64_t ReadBfd(const CMM_HEADER_FIELDS*, const uint8_t* d, int64_t n, uint8_t* area, int32_t*) {
  ByteReader b(d, n);
  if (!IsType(b, "bfd ") || !b.Fits(8, 4)) return kRefuse;
  const int64_t ucr = b.Be32At(8);
  // The 4 extra bytes are the second count, which stands directly after the first array.
  if (!b.Fits(12, 2 * ucr + 4)) return kRefuse;
  const int64_t bg = b.Be32At(12 + 2 * ucr);
  const int64_t text_at = 16 + 2 * ucr + 2 * bg;
  if (!b.Fits(16 + 2 * ucr, 2 * bg)) return kRefuse;
  int64_t text = 0;  // up to and including the last zero byte
  // Searches backwards from the end, so bytes after the last zero are dropped: "abc", a zero and
  // "xy" give a length of 4. Without any zero the length stays 0 and the description is null.
  for (int64_t k = n - 1; k >= text_at; --k)
    if (b.U8At(k) == 0) {
      text = k - text_at + 1;
      break;
    }
  Layout layout(area);
  auto* rec = layout.Place<CMM_TAG_BFD>(sizeof(CMM_TAG_BFD));
  auto* ucr_values = layout.Place<uint16_t>(2 * ucr);
  auto* bg_values = layout.Place<uint16_t>(2 * bg);
  auto* description = layout.Place<uint8_t>(text);
  if (rec) {
    CopyHead(b, &rec->head);
    rec->ucr_count = static_cast<uint32_t>(ucr);
    rec->bg_count = static_cast<uint32_t>(bg);
    for (int64_t k = 0; k < ucr; ++k) ucr_values[k] = b.Be16At(12 + 2 * k);
    for (int64_t k = 0; k < bg; ++k) bg_values[k] = b.Be16At(16 + 2 * ucr + 2 * k);
    CopyAt(b, text_at, description, text);
    rec->ucr = ucr_values;
    rec->bg = bg_values;
    rec->description = text > 0 ? description : nullptr;
    rec->description_length = static_cast<uint32_t>(text);
  }
  return layout.Size();
}

// 'ui16', 'ui32' and 'ui64': as many unsigned numbers of Width bytes as the
// tag holds behind its head.
template <class Record, class Value, int Width>
int64_t ReadUnsigned(const ByteReader& b, int64_t reported_head, uint8_t* area) {
  // Bytes that don't fill a whole number are left out: a 'ui16' tag of 13 bytes holds (13 - 8) / 2
  // = 2 numbers.
  const int64_t count = (Length(b) - 8) / Width;
  Layout layout(area);
  auto* rec = PlaceArray<Record>(layout, offsetof(Record, values), count, Width, reported_head + Width * count);
  if (rec) {
    CopyHead(b, &rec->head);
    rec->count = static_cast<uint32_t>(count);
    Value* v = rec->values;
    for (int64_t i = 0; i < count; ++i) {
      const int64_t at = 8 + Width * i;
      // Width is fixed for each instantiation, so one branch is taken throughout, and the cast
      // brings the common type back to Value.
      v[i] = static_cast<Value>(Width == 2 ? b.Be16At(at) : Width == 4 ? b.Be32At(at) : b.Be64At(at));
    }
  }
  return layout.Size();
}

int64_t ReadUi16(const CMM_HEADER_FIELDS*, const uint8_t* d, int64_t n, uint8_t* area, int32_t*) {
  ByteReader b(d, n);
  return IsType(b, "ui16") ? ReadUnsigned<CMM_TAG_UI16, uint16_t, 2>(b, 16, area) : kRefuse;
}

int64_t ReadUi32(const CMM_HEADER_FIELDS*, const uint8_t* d, int64_t n, uint8_t* area, int32_t*) {
  ByteReader b(d, n);
  return IsType(b, "ui32") ? ReadUnsigned<CMM_TAG_UI32, uint32_t, 4>(b, 16, area) : kRefuse;
}

int64_t ReadUi64(const CMM_HEADER_FIELDS*, const uint8_t* d, int64_t n, uint8_t* area, int32_t*) {
  ByteReader b(d, n);
  return IsType(b, "ui64") ? ReadUnsigned<CMM_TAG_UI64, uint64_t, 8>(b, 24, area) : kRefuse;
}

int64_t ReadView(const CMM_HEADER_FIELDS*, const uint8_t* d, int64_t n, uint8_t* area, int32_t*) {
  ByteReader b(d, n);
  if (!IsType(b, "view") || !b.Fits(8, 28)) return kRefuse;
  Layout layout(area);
  auto* rec = layout.Place<CMM_TAG_VIEW>(36);
  if (rec) {
    CopyHead(b, &rec->head);
    rec->illuminant = XyzAt(b, 8);
    rec->surround = XyzAt(b, 20);
    CopyAt(b, 32, rec->type, 4);
  }
  return layout.Size();
}

int64_t ReadXyz(const CMM_HEADER_FIELDS*, const uint8_t* d, int64_t n, uint8_t* area, int32_t*) {
  ByteReader b(d, n);
  if (!IsType(b, "XYZ ")) return kRefuse;
  // Whole triples of 12 bytes; a remainder is ignored. A tag with none still reports 24 bytes, so
  // it isn't mistaken for a refusal.
  const int64_t count = (n - 8) / 12;
  Layout layout(area);
  auto* rec = PlaceArray<CMM_TAG_XYZ>(layout, offsetof(CMM_TAG_XYZ, values), count, 12, 12 * (count + 2));
  if (rec) {
    CopyHead(b, &rec->head);
    rec->count = static_cast<uint32_t>(count);
    CMM_XYZ_NUMBER* v = rec->values;
    for (int64_t i = 0; i < count; ++i) v[i] = XyzAt(b, 8 + 12 * i);
  }
  return layout.Size();
}

int64_t ReadGrdi(const CMM_HEADER_FIELDS*, const uint8_t* d, int64_t n, uint8_t* area, int32_t*) {
  ByteReader b(d, n);
  if (!IsType(b, "grdi") || !b.Fits(8, 6)) return kRefuse;
  const int64_t count = b.Be16At(12);
  // The count is at 12 and the values start at 14, straight behind it, so their place in the tag
  // is only 2-byte aligned.
  if (!b.Fits(14, 2 * count)) return kRefuse;
  Layout layout(area);
  auto* rec = layout.Place<CMM_TAG_GRDI>(sizeof(CMM_TAG_GRDI));
  auto* values = layout.Place<uint16_t>(2 * count);
  if (rec) {
    CopyHead(b, &rec->head);
    rec->first = b.Be16At(8);
    rec->second = b.Be16At(10);
    rec->count = static_cast<uint16_t>(count);
    for (int64_t k = 0; k < count; ++k) values[k] = b.Be16At(14 + 2 * k);
    rec->values = values;
  }
  return layout.Size();
}

int64_t ReadEbbp(const CMM_HEADER_FIELDS*, const uint8_t* d, int64_t n, uint8_t* area, int32_t*) {
  ByteReader b(d, n);
  if (!IsType(b, "ebbp") || !b.Fits(8, 96)) return kRefuse;
  Layout layout(area);
  auto* rec = layout.Place<CMM_TAG_EBBP>(104);
  if (rec) {
    CopyHead(b, &rec->head);
    for (int i = 0; i < 8; ++i) rec->points[i] = XyzAt(b, 8 + 12 * i);
  }
  return layout.Size();
}

// Refuses a tag too short for its type signature and reserved bytes, and
// any record too large to report or out of proportion to its tag.
int64_t Probe(const CMM_TAG_TYPE_ROW& row, const CMM_HEADER_FIELDS* header, const uint8_t* data,
              int64_t length, uint8_t* area, int32_t* warnings) {
  if (length < 8) return kRefuse;
  int64_t size = row.read(header, data, length, area, warnings);
  // The limits are tested after the reader has run, so they protect an area only if the probe was
  // made without one. Both callers below pass null and treat the result as permission to write.
  return (size <= 0 || size > kMaxRecord || size > kRecordPerTagByte * length + kSharedRoom) ? kRefuse : size;
}

}  // namespace

// The position of a row is the type_index that CmmFindTagTypeDecode reports, so moving a row
// changes the meaning of that index. The two lookups below don't compare the signatures listed
// here; each reader tests its own, and as these all differ, at most one reader accepts a tag.
const CMM_TAG_TYPE_ROW CmmTagTypeReaders[CMM_TYPE_COUNT] = {
    {{'c', 'h', 'r', 'm'}, ReadChrm}, {{'c', 'l', 'r', 'o'}, ReadClro}, {{'c', 'l', 'r', 't'}, ReadClrt},
    {{'c', 'r', 'd', 'i'}, ReadCrdi}, {{'c', 'u', 'r', 'v'}, ReadCurv}, {{'d', 'a', 't', 'a'}, ReadData},
    {{'d', 't', 'i', 'm'}, ReadDtim}, {{'d', 'e', 'v', 's'}, ReadDevs}, {{'m', 'f', 't', '2'}, ReadMft2},
    {{'m', 'f', 't', '1'}, ReadMft1}, {{'m', 'A', 'B', ' '}, ReadMab},  {{'m', 'B', 'A', ' '}, ReadMba},
    {{'m', 'e', 'a', 's'}, ReadMeas}, {{'m', 'l', 'u', 'c'}, ReadMluc}, {{'n', 'c', 'o', 'l'}, ReadNcol},
    {{'n', 'c', 'l', '2'}, ReadNcl2}, {{'p', 'a', 'r', 'a'}, ReadPara}, {{'p', 's', 'e', 'q'}, ReadPseq},
    {{'r', 'c', 's', '2'}, ReadRcs2}, {{'s', 'f', '3', '2'}, ReadSf32}, {{'s', 'c', 'r', 'n'}, ReadScrn},
    {{'s', 'i', 'g', ' '}, ReadSig},  {{'t', 'e', 'x', 't'}, ReadText}, {{'u', 'f', '3', '2'}, ReadUf32},
    {{'b', 'f', 'd', ' '}, ReadBfd},  {{'u', 'i', '0', '8'}, ReadUi08}, {{'u', 'i', '1', '6'}, ReadUi16},
    {{'u', 'i', '3', '2'}, ReadUi32}, {{'u', 'i', '6', '4'}, ReadUi64}, {{'v', 'i', 'e', 'w'}, ReadView},
    {{'X', 'Y', 'Z', ' '}, ReadXyz},  {{'d', 'e', 's', 'c'}, ReadDesc}, {{'g', 'r', 'd', 'i'}, ReadGrdi},
    {{'e', 'b', 'b', 'p'}, ReadEbbp},
};

// Returns the size to allocate for decoding, or 0 when no reader accepts the tag. It includes
// kCmmDecodedExtra for what surrounds the record.
int32_t CmmFindTagTypeSize(const CMM_HEADER_FIELDS* header, const uint8_t* data, int32_t length) {
  if (!header || !data || length <= 0) return 0;
  for (const CMM_TAG_TYPE_ROW& row : CmmTagTypeReaders) {
    int64_t size = Probe(row, header, data, length, nullptr, nullptr);
    // The sum fits in int32 because kMaxRecord is the int32 maximum less this same extra.
    if (size > 0) return static_cast<int32_t>(size + kCmmDecodedExtra);
  }
  return 0;
}

// Decodes into out, which must be as large as CmmFindTagTypeSize returned for the same header and
// bytes; the area isn't measured here. When no reader accepts the tag, only the warning fields are
// reset and type_index keeps its old value.
void CmmFindTagTypeDecode(const CMM_HEADER_FIELDS* header, const uint8_t* data, int32_t length,
                          CMM_DECODED_TAG* out) {
  if (!header || !data || !out) return;
  out->warning_count = 0;
  std::memset(out->warnings, 0, sizeof(out->warnings));
  for (int32_t i = 0; i < CMM_TYPE_COUNT; ++i) {
    // Repeats the size pass first, so nothing is written to the record for a tag that a reader
    // would refuse halfway through.
    if (Probe(CmmTagTypeReaders[i], header, data, length, nullptr, nullptr) <= 0) continue;
    out->type_index = i;
    // Warn treats this pointer as the start of a list, so the warnings array has to stand directly
    // behind warning_count in the struct.
    CmmTagTypeReaders[i].read(header, data, length, out->record, &out->warning_count);
    return;
  }
}

namespace {

struct ColourSpace {
  // Four characters and the closing zero of the literal; the lookup compares only the four.
  char signature[5];
  int32_t channels;
  const char* name;
};

// In the xCLR signatures the first character is the number of channels as a hexadecimal digit, so
// ACLR has 10 and FCLR 15.
const ColourSpace kColourSpaces[] = {
    {"XYZ ", 3, "CIE XYZ"},    {"Lab ", 3, "CIE L*a*b*"}, {"Luv ", 3, "Luv"},        {"YCbr", 3, "YCbCr"},
    {"Yxy ", 3, "Yxy"},        {"RGB ", 3, "RGB"},        {"GRAY", 1, "Gray-scale"}, {"HSV ", 3, "HSV"},
    {"HLS ", 3, "HLS"},        {"CMYK", 4, "CMYK"},       {"CMY ", 3, "CMY"},        {"2CLR", 2, "2-colour"},
    {"3CLR", 3, "3-colour"},   {"4CLR", 4, "4-colour"},   {"5CLR", 5, "5-colour"},   {"6CLR", 6, "6-colour"},
    {"7CLR", 7, "7-colour"},   {"8CLR", 8, "8-colour"},   {"9CLR", 9, "9-colour"},   {"ACLR", 10, "10-colour"},
    {"BCLR", 11, "11-colour"}, {"CCLR", 12, "12-colour"}, {"DCLR", 13, "13-colour"}, {"ECLR", 14, "14-colour"},
    {"FCLR", 15, "15-colour"},
};

// Compares exactly 4 bytes, so the caller's signature needs no closing zero. Case and trailing
// spaces count: "Lab " must keep its space.
const ColourSpace* FindColourSpace(const char signature[4]) {
  for (const ColourSpace& c : kColourSpaces)
    if (std::memcmp(c.signature, signature, 4) == 0) return &c;
  return nullptr;
}

}  // namespace

// An unknown space counts as 3 channels. ReadNcol relies on the result being positive when it
// steps over the coordinates.
int32_t CmmColourSpaceChannels(const char signature[4]) {
  const ColourSpace* c = FindColourSpace(signature);
  return c ? c->channels : 3;
}

// Returns a static string that the caller must not free; an unknown space gives an empty string,
// not null.
const char* CmmColourSpaceName(const char signature[4]) {
  const ColourSpace* c = FindColourSpace(signature);
  return c ? c->name : "";
}
