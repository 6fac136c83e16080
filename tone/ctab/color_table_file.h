// A colour table as the machinery sees it: a parsed colour-table file whose
// main table is the 8-bit "clut" (kind 1) or the 16-bit "wlut" (kind 2),
// with its axes, grid and LUT, a way to replace the LUT values, conversion
// of the whole table between its 8-bit and 16-bit forms, and serialisation.
//
// A consistent table holds exactly one of "clut" and "wlut", at most one tag
// of each pair mlut/wmlt, cgry/wgry, gmcn/wgcn and only of the main table's
// precision, and an "rstp" tag. 16-bit values are the 8-bit ones times 257;
// input levels and map entries keep their numbers.
//
// Operations return 1 / 0, counts -1 and pointers null on failure; nothing
// raises.
#pragma once

#include <cstdint>
#include <memory>

#include "tone/ctab/table_container.h"

class CColorTableFile {
 public:
  enum : int32_t { kKindNone = 0, kKind8Bit = 1, kKind16Bit = 2 };
  enum : int32_t { kSerialiseAsIs = 0, kSerialise8Bit = 1, kSerialise16Bit = 2 };

  CColorTableFile();
  virtual ~CColorTableFile();
  CColorTableFile(const CColorTableFile&) = delete;
  CColorTableFile& operator=(const CColorTableFile&) = delete;

  int32_t Reset();
  // A failed parse leaves the object reset.
  int32_t Parse(int32_t size, const uint8_t* data);
  // The container's size query; fixes the tag offsets for Serialise.
  int32_t GetSize(int32_t* size);
  // Mode 0 writes the table as it is into the size the last GetSize
  // reported. Modes 1 and 2 first convert to 8 or 16 bits; a conversion
  // changes the size, so the converted table is written only when its own
  // size equals size (a refused call leaves the table converted: GetSize
  // then reports the size a second call needs).
  int32_t Serialise(uint8_t* buffer, int32_t size, int32_t mode);

  int32_t Kind() const { return kind_; }
  int32_t GetInputCount() const;
  int32_t GetOutputCount() const;
  // -1 for an axis outside the table.
  int32_t GetGridPointCount(int32_t axis) const;
  const uint8_t* GetChannelIds() const;
  int32_t GetGridValue(int32_t axis, int32_t index) const;
  // Every LUT value as an int, in LUT order (C per node, last axis fastest);
  // only for tables of 3 or 4 axes. Kept until SetLutFromInts or Reset.
  const int32_t* GetLutInts();
  // The C ints of one node; null for a node outside the grid.
  const int32_t* GetLutRow(int32_t node);
  // Stores every value into the LUT, clamped to 0..255 (kind 1) or
  // 0..65535 (kind 2); a table of other than 3 or 4 axes takes none.
  int32_t SetLutFromInts(const int32_t* values);

  int32_t CheckPairs() const;
  int32_t DetermineKind();
  int32_t ConvertTo16Bit();
  int32_t ConvertTo8Bit();
  int32_t ClutToWlut();
  int32_t MlutToWmlt();
  int32_t CgryToWgry();
  int32_t GmcnToWgcn();
  int32_t WlutToClut();
  int32_t WmltToMlut();
  int32_t WgryToCgry();
  int32_t WgcnToGmcn();

  CTableContainer& Container() { return container_; }

 private:
  // The tag of the code when it has the layout its code stands for (a file
  // may put another tag under the entry); null otherwise.
  CTableTag* FindTable(uint32_t code) const;
  CTableTag* MainTable() const;
  uint32_t LutValueCount() const;
  // Builds the tag to from the tag from, which it then removes.
  template <typename Fill>
  int32_t ConvertTag(uint32_t from, uint32_t to, Fill fill);
  int32_t ConvertLut(uint32_t from, uint32_t to, bool whole_grid);
  int32_t ConvertShared(uint32_t from, uint32_t to);
  int32_t ConvertMap(uint32_t from, uint32_t to);
  int32_t ConvertPrecision(bool widen);

  int32_t kind_ = kKindNone;
  std::unique_ptr<int32_t[]> lut_cache_;
  uint32_t lut_cache_count_ = 0;
  CTableContainer container_;
};
