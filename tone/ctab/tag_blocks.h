// The blocks of a colour-table file: the header, the tag table, the code-only
// block kept for unknown codes (CTagBlock), and the typed tags (CTableTag),
// each with its field layout and the accessors the rest of the machinery
// reads and writes fields through. All layouts are little-endian.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>

#include "tone/ctab/tag_data.h"

// A tag code: four ASCII letters in file order, read as a little-endian
// number ("clut" starts with the byte 'c').
constexpr uint32_t TagCode(const char (&letters)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(letters[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(letters[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(letters[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(letters[3])) << 24;
}

constexpr uint32_t kTagClut = TagCode("clut");
constexpr uint32_t kTagWlut = TagCode("wlut");
constexpr uint32_t kTagCgry = TagCode("cgry");
constexpr uint32_t kTagWgry = TagCode("wgry");
constexpr uint32_t kTagMlut = TagCode("mlut");
constexpr uint32_t kTagWmlt = TagCode("wmlt");
constexpr uint32_t kTagGmcn = TagCode("gmcn");
constexpr uint32_t kTagWgcn = TagCode("wgcn");
constexpr uint32_t kTagEgry = TagCode("egry");
constexpr uint32_t kTagAbwp = TagCode("abwp");
constexpr uint32_t kTagCtcn = TagCode("ctcn");
constexpr uint32_t kTagInkd = TagCode("inkd");
constexpr uint32_t kTagRstp = TagCode("rstp");

// The layout a block was built with.
enum class TagLayout : uint8_t {
  kHeader,
  kTagTable,
  kCodeOnly,
  kLut,     // clut, cgry (1-byte levels and values); wlut, wgry (2-byte)
  kShared,  // mlut (1-byte), wmlt (2-byte)
  kEgry,
  kAbwp,
  kCtcn,
  kMap,     // gmcn (256 bytes), wgcn (65536 16-bit entries)
  kInkd,
  kFixed,   // rstp, chcn, hucn, dncn, encd, mdia, gama, reso, cdbg, mdbg, cspc, csin, modl
};

class CTagBlock : public CTagData {
 public:
  static constexpr uint32_t kHeaderLength = 20;
  static constexpr int32_t kVersionDefault = 5100;

  ~CTagBlock() override;

  // "KR", twelve zero bytes, "3", "5", "5100". Null when memory runs out.
  static std::unique_ptr<CTagBlock> NewHeader();
  // An empty tag table: count 0, no entries.
  static std::unique_ptr<CTagBlock> NewTagTable();
  // Field 0 alone, the code.
  static std::unique_ptr<CTagBlock> NewCodeOnly(uint32_t code);

  TagLayout Layout() const { return layout_; }

  uint32_t GetCode() const { return Get(0, 0); }
  bool SetCode(uint32_t code) { return Set(0, 0, code); }

  // Header: writes the default content back into a header block.
  void ResetHeader();
  // The four characters of the version field (null when absent) and their
  // value as the C library's text-to-integer conversion reads them.
  const char* VersionText() const;
  int32_t Version() const;

  // Tag table: N entries {code, offset}; never more than the block holds,
  // even while a parse that failed left N behind.
  uint32_t EntryCount() const { return std::min(Get(0, 0), FieldCount(1) / 2); }
  uint32_t EntryCode(uint32_t index) const { return Get(1, 2 * index); }
  uint32_t EntryOffset(uint32_t index) const { return Get(1, 2 * index + 1); }
  // The last entry with the code, or -1.
  int32_t FindEntry(uint32_t code) const;
  // FindEntry's match or a new entry at the end; its offset becomes 0. -1
  // when the table cannot grow.
  int32_t AddEntry(uint32_t code);
  // Ignores an index outside the table.
  void RemoveEntry(int32_t index);
  bool SetEntryOffset(uint32_t index, uint32_t offset) { return Set(1, 2 * index + 1, offset); }
  bool SetEntryCount(uint32_t n);

 protected:
  explicit CTagBlock(TagLayout layout) : layout_(layout) {}
  // Sets up the code-only field and n - 1 further fields to be declared.
  bool StartLayout(int32_t n);

 private:
  TagLayout layout_;
};

class CTableTag : public CTagBlock {
 public:
  ~CTableTag() override;

  // The typed tag for a known code, built for a container whose header
  // holds version (the layout of "inkd" depends on it); null for an unknown
  // code or when memory runs out.
  static std::unique_ptr<CTableTag> New(uint32_t code, int32_t version);
  static bool IsKnownCode(uint32_t code);

  // The header version the tag was made under.
  int32_t TagVersion() const { return version_; }
  // Bytes per level and per value (LUT and shared-grid layouts) or per map
  // entry: 1 or 2.
  uint32_t Precision() const { return precision_; }

  // LUT, shared-grid, egry, abwp, ctcn: field 1; LUT, shared-grid, egry,
  // abwp: field 2; LUT, ctcn: field 3. The grid counts of the LUT layout
  // are bytes, those of abwp 16-bit: both read by GridCount.
  uint32_t InputCount() const { return Get(1, 0); }
  uint32_t OutputCount() const { return Get(2, 0); }
  uint32_t Byte3() const { return Get(3, 0); }
  // LUT setters; each re-counts the fields that depend on the value.
  bool SetInputCount(uint32_t d);
  bool SetOutputCount(uint32_t c);
  bool SetByte3(uint32_t value) { return Set(3, 0, value); }
  uint32_t GridCount(uint32_t axis) const { return Get(4, axis); }
  bool SetGridCount(uint32_t axis, uint32_t n);
  uint32_t SharedGridCount() const { return Get(4, 0); }
  bool SetSharedGridCount(uint32_t n);
  // LUT: the channel codes; shared-grid: the input levels.
  uint8_t* ChannelCodes() { return FieldData(5); }
  const uint8_t* ChannelCodes() const { return FieldData(5); }
  // Element index of the first level of an axis (behind the levels of all
  // earlier axes) within field 6 of the LUT layout.
  uint32_t FirstLevelIndex(uint32_t axis) const;
  uint32_t GridLevel(uint32_t axis, uint32_t k) const;
  // The LUT (field 7) as values of Precision() bytes each: FieldCount(7) of
  // them.
  uint8_t* LutData() { return FieldData(7); }
  const uint8_t* LutData() const { return FieldData(7); }

 private:
  CTableTag(TagLayout layout, int32_t version, uint32_t precision)
      : CTagBlock(layout), version_(version), precision_(precision) {}
  bool Recount(std::initializer_list<int32_t> fields);

  int32_t version_;
  uint32_t precision_;
};
