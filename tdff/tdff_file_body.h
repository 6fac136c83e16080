// The body of a file-backed document: keeps only the path or a private copy
// of the image and answers every query by reading the source again, through
// a fresh stream, following offsets to the one directory it needs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tdff/tdff_body.h"

class TdffFileBody : public TdffBody {
 public:
  TdffFileBody();
  ~TdffFileBody() override;

  int Load(TdffStream* stream) override;
  int ReadSubgroupEntries(int32_t index, std::vector<TdffRawEntry>* list,
                          const TdffGroupHandle* start) override;
  int ReadGroupEntries(const int32_t* group_path, int32_t path_length,
                       std::vector<TdffRawEntry>* list, const TdffGroupHandle* start) override;
  int GetValue(const int32_t* path, int32_t* type, uint32_t* count, void* buffer,
               uint32_t buffer_count, const TdffGroupHandle* start) override;
  int GetEntryInfo(const int32_t* group_path, int32_t index, int32_t* tag, int32_t* type,
                   uint32_t* count, const TdffGroupHandle* start) override;
  int GetEntryCount(const int32_t* group_path, uint32_t* count,
                    const TdffGroupHandle* start) override;
  int LocateGroup(const int32_t* path, TdffGroupHandle* out) override;
  // Frees the image copy; the kind of source is kept.
  void Clear() override;

  int SetSourcePath(const char* path);
  int SetSourceImage(const void* image, uint32_t size);

 private:
  struct Source;
  int OpenSource(Source* source, const TdffGroupHandle* start) const;

  int32_t source_kind_ = 0;  // 0 a file path, 1 a memory image
  std::unique_ptr<uint8_t[]> image_;
  uint32_t image_size_ = 0;
  std::string path_;
};
