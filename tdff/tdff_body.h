// The body of a document: the in-memory tree (TdffTreeBody) or the reader
// that answers every query from the file or image again (TdffFileBody).
// Operations a body does not offer answer TDFF_ERR_NOTSUPPORT.
#pragma once

#include <cstdint>
#include <vector>

#include "tdff/tdff_errors.h"
#include "tdff/tdff_types.h"

class TdffEntry;
class TdffRawEntry;
class TdffStream;

class TdffBody {
 public:
  virtual ~TdffBody();
  // Tree: loads the directory at the stream position. File-backed: nothing.
  virtual int Load(TdffStream* stream) = 0;
  // Tree: writes the directory and everything below it at the stream position.
  virtual int Save(TdffStream* stream);
  virtual int FindEntry(const int32_t* path, TdffEntry** out, const TdffGroupHandle* start);
  virtual int PutEntry(const int32_t* group_path, TdffEntry* source);
  virtual int RemoveEntry(const int32_t* path);
  virtual int MoveEntry(const int32_t* group_path, int32_t from, int32_t to);
  virtual int SortEntries(const int32_t* group_path, int32_t descending);
  virtual int ReadSubgroupEntries(int32_t index, std::vector<TdffRawEntry>* list,
                                  const TdffGroupHandle* start);
  virtual int ReadGroupEntries(const int32_t* group_path, int32_t path_length,
                               std::vector<TdffRawEntry>* list, const TdffGroupHandle* start);
  virtual int GetValue(const int32_t* path, int32_t* type, uint32_t* count, void* buffer,
                       uint32_t buffer_count, const TdffGroupHandle* start) = 0;
  virtual int SetValue(const int32_t* path, int32_t type, uint32_t count, const void* data);
  virtual int GetStoredSize(uint32_t* size);
  virtual int GetEntryInfo(const int32_t* group_path, int32_t index, int32_t* tag, int32_t* type,
                           uint32_t* count, const TdffGroupHandle* start) = 0;
  virtual int GetEntryCount(const int32_t* group_path, uint32_t* count,
                            const TdffGroupHandle* start) = 0;
  virtual int LocateGroup(const int32_t* path, TdffGroupHandle* out) = 0;
  virtual void Clear() = 0;

 protected:
  TdffBody() = default;
  TdffBody(const TdffBody&) = delete;
  TdffBody& operator=(const TdffBody&) = delete;
};

// Mode 1 gives a new empty TdffTreeBody; any other mode a TdffFileBody over
// the path or a private copy of the image. Null when that cannot be made.
TdffBody* CreateTdffBody(const char* path, int32_t mode);
TdffBody* CreateTdffBodyFromImage(const void* image, uint32_t size, int32_t mode);

// The mode of a document whose whole tree is loaded and can be edited.
inline constexpr int32_t kTdffModeTree = 1;
// Any other mode reads from the file or image at every query.
inline constexpr int32_t kTdffModeFile = 0;
