// The resources of the microweave resource file (a TDFF file whose group
// 0x40000016 holds one value per 32-bit key), read on demand, and the data
// the interface stores back (the decompressed weave resource). Every buffer
// it hands out comes with its size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/status.h"
#include "tdff/tdff_document.h"

// Keys of the microweave resource file.
constexpr int32_t MW_RESOURCE_KEY_WEAVE = 256;
constexpr int32_t MW_RESOURCE_KEY_SIMPLE = 768;
constexpr int32_t kMwResourceGroup = 0x40000016;

class CMwResourceCache {
 public:
  CMwResourceCache() = default;
  ~CMwResourceCache();
  CMwResourceCache(const CMwResourceCache&) = delete;
  CMwResourceCache& operator=(const CMwResourceCache&) = delete;

  // Keeps a copy of the path; 0x0A000000 for null, 0x09000000 when the
  // copy cannot be made.
  KOLO_RESULT SetPath(const char* path);
  // The first entry with the key, or null and 0.
  void Lookup(int32_t key, void** data, int32_t* size) const;
  // The key of the entry that holds data, or -1.
  int32_t FindKey(const void* data) const;
  // Stored data (not to be released by the caller), or a fresh buffer read
  // from the file that Release frees; null when the file has no such value
  // or it is empty.
  void* Load(int32_t key, int32_t* size);
  // Frees data that Load read from the file; stored data stays.
  void Release(void* data);
  // The cache owns data from now on; an entry with the key gives up its old
  // data. 0x09000000 (nothing changed) when a new entry cannot be made.
  KOLO_RESULT Store(int32_t key, void* data, int32_t size);
  void FreeAll();

  // A buffer the cache can take over through Store; null when memory runs
  // out or size < 1.
  static void* NewData(int32_t size);
  static void DeleteData(void* data);

 private:
  struct Entry {
    int32_t key;
    int32_t size;
    void* data;
  };

  void* ReadFromFile(int32_t key, int32_t* size);

  TdffDocument document_;
  std::string path_;
  bool has_path_ = false;
  std::vector<Entry> entries_;
};
