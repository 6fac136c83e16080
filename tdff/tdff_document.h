// TdffDocument: the one object through which TDFF data files are read and
// written. Open a document with OpenFile(path, mode) or OpenMemory(image,
// size, mode): mode kTdffModeFile (0) keeps only the source and reads it
// again at every query (the file must stay in place until Close; an image is
// copied), mode kTdffModeTree (1) loads the whole tree so it can be edited
// and saved. Read a value by tag path, an int32 array ended by -1, with the
// size-query protocol: `int32_t path[] = {0x100, 0x200, -1};` then
// GetValue(path, &type, &count, nullptr, 0) answers TDFF_ERR_INSUFFICENT_BUFFER
// with type and count (0 for an empty value), and a second call with a
// buffer of TdffElementSize(type) * count bytes and buffer_count = count
// copies the value (items in host order, texts in clear with their NUL). A
// tag that is not there answers TDFF_ERR_NOTSUPPORT, which callers take as
// "absent". For many reads under one group, take a handle with LocateGroup
// and pass it as `start`. Every operation returns 0 or a TDFF_ERR_ code and
// throws nothing; fold codes into status codes with FoldTdffCode. Close the
// document when done. A document is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tdff/tdff_body.h"
#include "tdff/tdff_entry.h"
#include "tdff/tdff_errors.h"
#include "tdff/tdff_types.h"

class TdffStream;

class TdffDocument {
 public:
  TdffDocument();
  ~TdffDocument();
  TdffDocument(const TdffDocument&) = delete;
  TdffDocument& operator=(const TdffDocument&) = delete;

  // Both clear the header fields and drop the body; the mode is kept.
  void Reset();
  void Close();
  bool IsValidMagic() const;

  int OpenFile(const char* path, int32_t mode);
  // The image is copied (file-backed) or loaded (tree) at once; the caller
  // may release it afterwards.
  int OpenMemory(const void* image, uint32_t size, int32_t mode);
  // Tree documents only. The file is truncated first.
  int SaveFile(const char* path, uint16_t byte_order);
  // Tree documents only; writes the required size (28 + stored size) and
  // answers TDFF_ERR_INSUFFICENT_BUFFER while the buffer is missing or short.
  int SaveMemory(void* buffer, uint32_t size, uint32_t* required, uint16_t byte_order);

  int GetValue(const int32_t* path, int32_t* type, uint32_t* count, void* buffer,
               uint32_t buffer_count, const TdffGroupHandle* start = nullptr);
  int GetEntryInfo(const int32_t* group_path, int32_t index, int32_t* tag, int32_t* type,
                   uint32_t* count, const TdffGroupHandle* start = nullptr);
  int GetEntryCount(const int32_t* group_path, uint32_t* count,
                    const TdffGroupHandle* start = nullptr);
  // The path must end at a group; the handle stays valid until Close.
  int LocateGroup(const int32_t* path, TdffGroupHandle* out);
  // File-backed documents only: a whole group as raw entries. The group path
  // must reach its -1 within `path_length` elements.
  int ReadGroupEntries(const int32_t* group_path, int32_t path_length,
                       std::vector<TdffRawEntry>* list, const TdffGroupHandle* start = nullptr);
  int ReadSubgroupEntries(int32_t index, std::vector<TdffRawEntry>* list,
                          const TdffGroupHandle* start = nullptr);
  // Tree documents only. The entry stays owned by the document.
  int FindEntry(const int32_t* path, TdffEntry** out);
  int SetValue(const int32_t* path, int32_t type, uint32_t count, const void* data);

  // The header steps of open and save.
  int ReadHeader(TdffStream* stream);
  int WriteHeader(TdffStream* stream);

  int32_t Mode() const { return mode_; }
  uint16_t ByteOrder() const { return byte_order_; }
  uint8_t VersionMajor() const { return version_major_; }
  uint8_t VersionMinor() const { return version_minor_; }
  const char* Magic() const { return magic_; }

 private:
  char magic_[5];
  uint16_t byte_order_;
  uint8_t version_major_;
  uint8_t version_minor_;
  std::unique_ptr<TdffBody> body_;
  int32_t mode_;
};
