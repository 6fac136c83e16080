/*
 * Holds a tagged colour-table container, gives access to its main table as plain integers, and
 * converts the whole set of tables between 8 and 16 bits. Parse fills the container and settles
 * kind_, which MainTable uses to pick the table that the getters and the LUT methods work on.
 * GetLutInts keeps an integer copy of the LUT that has to be dropped whenever the table's bytes
 * change. Serialise converts in place first when the requested precision differs from the present
 * one.
 */
#include "tone/ctab/color_table_file.h"

#include <algorithm>
#include <new>

#include "common/byte_reader.h"

namespace {

// 257 is 65535 / 255, so the ends of both ranges meet exactly: 255 widens to 65535 and 128 to
// 32896. Narrowing 32896 gives (32896 + 128) / 257 = 128 again, so a widened value survives the
// way back.
constexpr uint32_t kWiden = 257;

uint32_t Widen(uint32_t v) { return v * kWiden; }
// The integer part of v / 257 + 0.5.
uint32_t Narrow(uint32_t v) { return (v + kWiden / 2) / kWiden; }
uint32_t Same(uint32_t v) { return v; }
uint32_t LowByte(uint32_t v) { return v & 0xFF; }

// Copies up to count elements between two fields, never past either.
template <typename Map>
void CopyElements(const CTableTag& from, int32_t from_field, CTableTag& to, int32_t to_field, uint64_t count,
                  Map map) {
  const uint64_t n = std::min<uint64_t>({count, from.FieldCount(from_field), to.FieldCount(to_field)});
  for (uint32_t k = 0; k < n; ++k) to.Set(to_field, k, map(from.Get(from_field, k)));
}

// Levels (field level_field) keep their numbers, narrowed to their low byte;
// values (the field behind) scale by 257.
void CopyLevelsAndValues(const CTableTag& from, CTableTag& to, int32_t level_field, uint64_t levels, uint64_t values,
                         bool widen) {
  // Fields 6 and 7 in the LUT tags, 5 and 6 in the shared ones.
  const int32_t value_field = level_field + 1;
  if (widen) {
    CopyElements(from, level_field, to, level_field, levels, Same);
    CopyElements(from, value_field, to, value_field, values, Widen);
  } else {
    CopyElements(from, level_field, to, level_field, levels, LowByte);
    CopyElements(from, value_field, to, value_field, values, Narrow);
  }
}

// FindTable compares this with a block's real layout before it casts, so a new table code needs
// its case here as well as in PrecisionOf.
TagLayout LayoutOf(uint32_t code) {
  switch (code) {
    case kTagClut:
    case kTagWlut:
    case kTagCgry:
    case kTagWgry:
      return TagLayout::kLut;
    case kTagMlut:
    case kTagWmlt:
      return TagLayout::kShared;
    case kTagGmcn:
    case kTagWgcn:
      return TagLayout::kMap;
    default:
      return TagLayout::kCodeOnly;
  }
}

// Also decides the direction of a conversion: a target code that gives 2 means the values are
// widened.
uint32_t PrecisionOf(uint32_t code) {
  return code == kTagWlut || code == kTagWgry || code == kTagWmlt || code == kTagWgcn ? 2 : 1;
}

// The 8-bit and 16-bit member of each pair, main table first.
constexpr uint32_t kPairs[4][2] = {{kTagClut, kTagWlut}, {kTagMlut, kTagWmlt}, {kTagCgry, kTagWgry}, {kTagGmcn, kTagWgcn}};

}  // namespace

CColorTableFile::CColorTableFile() { Reset(); }

CColorTableFile::~CColorTableFile() = default;

int32_t CColorTableFile::Reset() {
  kind_ = kKindNone;
  lut_cache_.reset();
  lut_cache_count_ = 0;
  container_.Clear();
  return 1;
}

// A bad size or null data is refused before Reset, so the table already held stays. Any later
// failure leaves the object empty rather than half parsed.
int32_t CColorTableFile::Parse(int32_t size, const uint8_t* data) {
  if (size <= 0 || data == nullptr) return 0;
  Reset();
  if (container_.Parse(size, data, 0) && CheckPairs() && DetermineKind()) return 1;
  Reset();
  return 0;
}

int32_t CColorTableFile::GetSize(int32_t* size) { return container_.GetSize(size); }

// A conversion changes this object, not just the output: it keeps the new precision after the
// call, even when the size test then returns 0. Asking for the precision the tables already have
// is valid and converts nothing.
int32_t CColorTableFile::Serialise(uint8_t* buffer, int32_t size, int32_t mode) {
  if (!CheckPairs() || (kind_ != kKind8Bit && kind_ != kKind16Bit)) return 0;
  bool converted = false;
  if (mode == kSerialise8Bit && kind_ == kKind16Bit) {
    if (!ConvertTo8Bit()) return 0;
    converted = true;
  } else if (mode == kSerialise16Bit && kind_ == kKind8Bit) {
    if (!ConvertTo16Bit()) return 0;
    converted = true;
  } else if (mode != kSerialiseAsIs && mode != kSerialise8Bit && mode != kSerialise16Bit) {
    return 0;
  }
  if (converted) {
    int32_t own = 0;
    // The size must be that of the converted tables, which differs from what GetSize reported
    // before the conversion.
    if (!container_.GetSize(&own) || own != size) return 0;
  }
  return container_.Write(size, buffer);
}

CTableTag* CColorTableFile::FindTable(uint32_t code) const {
  CTagBlock* block = container_.FindTag(code);
  // The cast below relies on this layout test, since the container returns blocks of several
  // layouts through one base type.
  if (block == nullptr || block->Layout() != LayoutOf(code)) return nullptr;
  CTableTag* tag = static_cast<CTableTag*>(block);
  return tag->Precision() == PrecisionOf(code) ? tag : nullptr;
}

// Null until kind_ is settled, which is why the getters answer -1 or null on an empty object.
CTableTag* CColorTableFile::MainTable() const {
  if (kind_ == kKind8Bit) return FindTable(kTagClut);
  if (kind_ == kKind16Bit) return FindTable(kTagWlut);
  return nullptr;
}

int32_t CColorTableFile::GetInputCount() const {
  const CTableTag* main = MainTable();
  return main ? static_cast<int32_t>(main->InputCount()) : -1;
}

int32_t CColorTableFile::GetOutputCount() const {
  const CTableTag* main = MainTable();
  return main ? static_cast<int32_t>(main->OutputCount()) : -1;
}

int32_t CColorTableFile::GetGridPointCount(int32_t axis) const {
  const CTableTag* main = MainTable();
  if (!main || axis < 0 || static_cast<uint32_t>(axis) >= main->InputCount()) return -1;
  return static_cast<int32_t>(main->GridCount(static_cast<uint32_t>(axis)));
}

const uint8_t* CColorTableFile::GetChannelIds() const {
  const CTableTag* main = MainTable();
  return main ? main->ChannelCodes() : nullptr;
}

int32_t CColorTableFile::GetGridValue(int32_t axis, int32_t index) const {
  const CTableTag* main = MainTable();
  if (!main || axis < 0 || index < 0 || static_cast<uint32_t>(axis) >= main->InputCount() ||
      static_cast<uint32_t>(index) >= main->GridCount(static_cast<uint32_t>(axis))) {
    return -1;
  }
  return static_cast<int32_t>(main->GridLevel(static_cast<uint32_t>(axis), static_cast<uint32_t>(index)));
}

// C x g[0] x ... x g[D-1] of the main table, which its layout made the
// element count of its LUT field; 0 unless D is 3 or 4.
uint32_t CColorTableFile::LutValueCount() const {
  const CTableTag* main = MainTable();
  if (!main) return 0;
  const uint32_t d = main->InputCount();
  return d == 3 || d == 4 ? main->FieldCount(7) : 0;
}

// Built on first use and owned by this object. The pointer stays good only until the cache is
// dropped by Reset, SetLutFromInts or ConvertPrecision, so callers that go on to change the table
// must copy the values first.
const int32_t* CColorTableFile::GetLutInts() {
  if (lut_cache_) return lut_cache_.get();
  const CTableTag* main = MainTable();
  const uint32_t count = LutValueCount();
  const uint8_t* lut = main ? main->LutData() : nullptr;
  // The last test keeps the byte size of the integer array within 32 bits.
  if (count == 0 || lut == nullptr || count > UINT32_MAX / sizeof(int32_t)) return nullptr;
  lut_cache_.reset(new (std::nothrow) int32_t[count]);
  if (!lut_cache_) return nullptr;
  if (kind_ == kKind8Bit) {
    for (uint32_t i = 0; i < count; ++i) lut_cache_[i] = lut[i];
  } else {
    // Samples are stored low byte first: the bytes 0x34 0x12 read as 0x1234, which is 4660.
    for (uint32_t i = 0; i < count; ++i) lut_cache_[i] = LoadLe16(lut + 2 * i);
  }
  lut_cache_count_ = count;
  return lut_cache_.get();
}

const int32_t* CColorTableFile::GetLutRow(int32_t node) {
  const int32_t* values = GetLutInts();
  const CTableTag* main = MainTable();
  if (!values || !main || node < 0) return nullptr;
  const uint64_t c = main->OutputCount();
  // Compares the end of the row, in 64 bits, with the cached count. With 17 x 17 x 17 nodes and 4
  // channels there are 19652 values: node 4912 ends exactly there and passes, node 4913 is
  // refused.
  if ((static_cast<uint64_t>(node) + 1) * c > lut_cache_count_) return nullptr;
  return values + node * c;
}

// Expects LutValueCount() values in LUT order. Out-of-range values are clamped rather than
// wrapped, so in an 8-bit table 300 becomes 255 and -5 becomes 0. When the count is 0, nothing is
// written and the result is still 1.
int32_t CColorTableFile::SetLutFromInts(const int32_t* values) {
  CTableTag* main = MainTable();
  if (values == nullptr || main == nullptr) return 0;
  const uint32_t count = LutValueCount();
  uint8_t* lut = main->LutData();
  if (count > 0 && lut == nullptr) return 0;
  if (kind_ == kKind8Bit) {
    for (uint32_t i = 0; i < count; ++i) lut[i] = static_cast<uint8_t>(std::clamp(values[i], 0, 255));
  } else {
    for (uint32_t i = 0; i < count; ++i) {
      const int32_t v = std::clamp(values[i], 0, 65535);
      lut[2 * i] = static_cast<uint8_t>(v);
      lut[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
  }
  // The cached integers no longer match the bytes; the next GetLutInts reads back the clamped
  // values.
  lut_cache_.reset();
  lut_cache_count_ = 0;
  return 1;
}

// Equality covers two refusals at once: no main table, and both of them. Each remaining pair may
// be absent, but a member that is present must have the main table's precision, so kTagWmlt beside
// kTagClut fails.
int32_t CColorTableFile::CheckPairs() const {
  const bool clut = container_.FindTag(kTagClut) != nullptr;
  const bool wlut = container_.FindTag(kTagWlut) != nullptr;
  if (clut == wlut) return 0;
  for (int32_t p = 1; p < 4; ++p) {
    const bool narrow = container_.FindTag(kPairs[p][0]) != nullptr;
    const bool wide = container_.FindTag(kPairs[p][1]) != nullptr;
    if ((narrow && wide) || (narrow && wlut) || (wide && clut)) return 0;
  }
  return 1;
}

// Needs the kTagRstp tag as well as one main table. It repeats the test for exactly one main table
// because ConvertPrecision calls it without CheckPairs.
int32_t CColorTableFile::DetermineKind() {
  if (container_.FindTag(kTagRstp) == nullptr) return 0;
  const bool clut = container_.FindTag(kTagClut) != nullptr;
  const bool wlut = container_.FindTag(kTagWlut) != nullptr;
  if (clut == wlut) return 0;
  // The main table must really be one: its entry may name another tag.
  if (FindTable(clut ? kTagClut : kTagWlut) == nullptr) return 0;
  kind_ = clut ? kKind8Bit : kKind16Bit;
  return 1;
}

// The source is removed only after the target has been added and filled, because fill reads one
// while writing the other. When fill refuses, the source tag stays in the container.
template <typename Fill>
int32_t CColorTableFile::ConvertTag(uint32_t from, uint32_t to, Fill fill) {
  const CTableTag* source = FindTable(from);
  if (source == nullptr) return 0;
  CTableTag* target = static_cast<CTableTag*>(container_.AddTag(to, to));
  if (target == nullptr || !fill(*source, *target)) return 0;
  container_.RemoveTag(from);
  return 1;
}

int32_t CColorTableFile::ConvertLut(uint32_t from, uint32_t to, bool whole_grid) {
  return ConvertTag(from, to, [&](const CTableTag& source, CTableTag& target) {
    const uint32_t d = source.InputCount();
    const uint32_t c = source.OutputCount();
    // Counts are set before any data is copied, since CopyElements stops at the target's own field
    // sizes.
    if (!target.SetInputCount(d) || !target.SetOutputCount(c) || !target.SetByte3(source.Byte3())) return false;
    // Without whole_grid only the first axis is carried over, or none when the input count is 0.
    for (uint32_t a = 0; a < (whole_grid ? d : std::min<uint32_t>(d, 1)); ++a) {
      if (!target.SetGridCount(a, source.GridCount(a))) return false;
    }
    CopyElements(source, 5, target, 5, c, Same);
    if (whole_grid && d != 3 && d != 4) {
      // The target was already added, so it is taken out again; otherwise both precisions would be
      // present and CheckPairs would fail.
      container_.RemoveTag(to);
      return false;
    }
    const uint64_t levels = whole_grid ? source.FieldCount(6) : source.GridCount(0);
    // A single-axis table has one level and c values per node: 17 nodes with 4 channels give 17
    // levels and 68 values. The cast makes the product 64-bit.
    const uint64_t values = whole_grid ? source.FieldCount(7) : static_cast<uint64_t>(source.GridCount(0)) * c;
    CopyLevelsAndValues(source, target, 6, levels, values, PrecisionOf(to) == 2);
    return true;
  });
}

// One count serves both fields here, as each level has a single value.
int32_t CColorTableFile::ConvertShared(uint32_t from, uint32_t to) {
  return ConvertTag(from, to, [&](const CTableTag& source, CTableTag& target) {
    const uint32_t n = source.SharedGridCount();
    if (!target.SetSharedGridCount(n)) return false;
    CopyLevelsAndValues(source, target, 5, n, n, PrecisionOf(to) == 2);
    return true;
  });
}

int32_t CColorTableFile::ConvertMap(uint32_t from, uint32_t to) {
  return ConvertTag(from, to, [](const CTableTag& source, CTableTag& target) {
    // The 256 entries are copied as numbers and not scaled by 257, so widening leaves them
    // unchanged and narrowing keeps the low byte.
    CopyElements(source, 3, target, 3, 256, LowByte);
    return true;
  });
}

int32_t CColorTableFile::ClutToWlut() { return ConvertLut(kTagClut, kTagWlut, true); }
int32_t CColorTableFile::MlutToWmlt() { return ConvertShared(kTagMlut, kTagWmlt); }
int32_t CColorTableFile::CgryToWgry() { return ConvertLut(kTagCgry, kTagWgry, false); }
int32_t CColorTableFile::GmcnToWgcn() { return ConvertMap(kTagGmcn, kTagWgcn); }
int32_t CColorTableFile::WlutToClut() { return ConvertLut(kTagWlut, kTagClut, true); }
int32_t CColorTableFile::WmltToMlut() { return ConvertShared(kTagWmlt, kTagMlut); }
int32_t CColorTableFile::WgryToCgry() { return ConvertLut(kTagWgry, kTagCgry, false); }
int32_t CColorTableFile::WgcnToGmcn() { return ConvertMap(kTagWgcn, kTagGmcn); }

// from and to are columns of kPairs: widening goes from column 0 to column 1, narrowing the other
// way. The secondary tables are optional and are converted only when found.
int32_t CColorTableFile::ConvertPrecision(bool widen) {
  const int32_t from = widen ? 0 : 1;
  const int32_t to = 1 - from;
  // Tested before anything changes, so a call for a precision the main table already has returns 0
  // and leaves the tables and the cache alone.
  if (FindTable(kPairs[0][from]) == nullptr) return 0;
  bool present[4] = {true, false, false, false};
  for (int32_t p = 1; p < 4; ++p) present[p] = container_.FindTag(kPairs[p][from]) != nullptr;
  // Dropped before the tables change, because GetLutInts returns an existing cache without looking
  // at the table.
  lut_cache_.reset();
  lut_cache_count_ = 0;
  if (!ConvertLut(kPairs[0][from], kPairs[0][to], true)) return 0;
  if (present[1] && !ConvertShared(kPairs[1][from], kPairs[1][to])) return 0;
  if (present[2] && !ConvertLut(kPairs[2][from], kPairs[2][to], false)) return 0;
  if (present[3] && !ConvertMap(kPairs[3][from], kPairs[3][to])) return 0;
  // The old kind names a main table that has just been removed; DetermineKind sets the new one, or
  // leaves none when it refuses.
  kind_ = kKindNone;
  return DetermineKind();
}

int32_t CColorTableFile::ConvertTo16Bit() { return ConvertPrecision(true); }
int32_t CColorTableFile::ConvertTo8Bit() { return ConvertPrecision(false); }
