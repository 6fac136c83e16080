// The in-memory tree of a TDFF document: one directory, owning its entries;
// a group entry owns the directory below it as another TdffTreeBody. Loaded
// whole at open time, it can be queried, edited and saved.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tdff/tdff_body.h"

class TdffTreeBody : public TdffBody {
 public:
  TdffTreeBody();
  ~TdffTreeBody() override;

  // Loads (merges) the directory at the stream position into this tree: a
  // tag already present keeps its entry and takes the loaded value, new tags
  // are appended. A failed load keeps what was loaded before the failure.
  int Load(TdffStream* stream) override;
  // Writes this directory at the stream position: entries, then their data
  // and nested directories in entry order. The tree is left unchanged.
  int Save(TdffStream* stream) override;

  // Entry operations; paths are -1-terminated tag arrays.
  int FindEntry(const int32_t* path, TdffEntry** out, const TdffGroupHandle* start) override;
  int GetValue(const int32_t* path, int32_t* type, uint32_t* count, void* buffer,
               uint32_t buffer_count, const TdffGroupHandle* start) override;
  // Creates missing groups along the path (only when the whole set succeeds).
  int SetValue(const int32_t* path, int32_t type, uint32_t count, const void* data) override;
  // Copies the source (of any tree) into the named group, replacing the value
  // of an entry with its tag; groups are copied deeply.
  int PutEntry(const int32_t* group_path, TdffEntry* source) override;
  int RemoveEntry(const int32_t* path) override;
  // Takes the entry at `from` out and inserts it at `to` of the shorter array.
  int MoveEntry(const int32_t* group_path, int32_t from, int32_t to) override;
  // Sorts one directory by tag (signed), ascending when `descending` is 0.
  int SortEntries(const int32_t* group_path, int32_t descending) override;
  int GetStoredSize(uint32_t* size) override;
  int GetEntryInfo(const int32_t* group_path, int32_t index, int32_t* tag, int32_t* type,
                   uint32_t* count, const TdffGroupHandle* start) override;
  int GetEntryCount(const int32_t* group_path, uint32_t* count,
                    const TdffGroupHandle* start) override;
  int LocateGroup(const int32_t* path, TdffGroupHandle* out) override;
  void Clear() override;

  // The entry at an index of this directory (borrowed).
  int GetEntryAt(int32_t index, TdffEntry** out);
  uint32_t EntryCount() const { return static_cast<uint32_t>(entries_.size()); }

  // The first entry with the tag in this directory, and its index.
  int FindTag(int32_t tag, TdffEntry** out, uint32_t* index);
  // Element size x count (the entry's own count when count is 0); 0 for a
  // group or no entry.
  static uint64_t ValueByteSize(const TdffEntry* entry, uint32_t count);

 private:
  struct LoadContext;
  int LoadDirectory(TdffStream* stream, LoadContext* context, int32_t depth);
  int SaveDirectory(TdffStream* stream, int32_t depth);
  int StoredSize(uint64_t* size, int32_t depth) const;
  int Descend(const int32_t** path, TdffTreeBody** tree);
  int FindGroupTree(const int32_t* group_path, const TdffGroupHandle* start, TdffTreeBody** tree);

  std::vector<std::unique_ptr<TdffEntry>> entries_;
};
