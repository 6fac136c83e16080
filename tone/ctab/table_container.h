// One colour-table file in memory: the 20-byte header, the tag table and up
// to 64 tags. File image (little-endian): "KR", 12 opaque bytes, byte 14,
// byte 15 ("5"), a four-digit version text, the tag count N, N entries
// {code, offset}, then the tags, each starting with its own code, laid out
// in table order on 4-byte boundaries.
//
// Operations return 1 / 0 (or the object / null) and never raise.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "tone/ctab/tag_blocks.h"

class CTableContainer {
 public:
  static constexpr int32_t kMaxTags = 64;

  // Default header, no tags. Raises std::bad_alloc when the two fixed blocks
  // cannot be had.
  CTableContainer();
  virtual ~CTableContainer();
  CTableContainer(const CTableContainer&) = delete;
  CTableContainer& operator=(const CTableContainer&) = delete;

  // Reads a file image of size bytes, never beyond them: refused when the
  // magic or byte 15 is wrong, a block runs past the end, a tag starts
  // outside the data or there are more than 64 tags. A nonzero flag fails.
  // A failed parse may leave what it read so far.
  virtual int32_t Parse(int32_t size, const uint8_t* data, int32_t flag);
  virtual int32_t LoadFile(const char* path, int32_t flags);
  // Writes the image to a temporary file beside path and renames it over
  // path, so a failure never leaves a partial table in its place.
  virtual int32_t SaveFile(const char* path, int32_t flags);
  // A new tag of tag_code under the entry of entry_code (an existing entry
  // keeps its place and loses its tag); null when it cannot be built or the
  // table already holds 64 entries.
  virtual CTagBlock* AddTag(uint32_t entry_code, uint32_t tag_code);
  // Removes the last entry with the code and its tag.
  virtual void RemoveTag(uint32_t code);
  // Default header, no tags.
  virtual void Clear();
  virtual int32_t TagCount() const;
  virtual uint32_t TagCodeAt(int32_t index) const;
  virtual CTagBlock& Header() { return *header_; }
  // The tag of the last entry with the code, or null.
  virtual CTagBlock* FindTag(uint32_t code) const;

  // Lays the tags out (fixing the offsets for the next Write) and reports
  // the image's size.
  int32_t GetSize(int32_t* size);
  // Writes the image laid out by the last GetSize into size bytes, refusing
  // any block that would end beyond them.
  int32_t Write(int32_t size, uint8_t* buffer) const;
  // The tag object for a code under the current header's version: a typed
  // tag or, for an unknown code, a code-only block; null without memory.
  std::unique_ptr<CTagBlock> CreateTag(uint32_t code) const;

 private:
  std::unique_ptr<CTagBlock> header_;
  std::unique_ptr<CTagBlock> table_;
  std::array<std::unique_ptr<CTagBlock>, kMaxTags> slots_;
};
