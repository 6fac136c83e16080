#include "weave/mw_resource_cache.h"

#include <cstdint>
#include <new>

#include "common/memory.h"

CMwResourceCache::~CMwResourceCache() { FreeAll(); }

void* CMwResourceCache::NewData(int32_t size) { return size > 0 ? NewNoThrow(size) : nullptr; }

void CMwResourceCache::DeleteData(void* data) { ::operator delete(data); }

KOLO_RESULT CMwResourceCache::SetPath(const char* path) {
  if (!path) return KOLO_ERR_PARAM;
  try {
    path_ = path;
  } catch (const std::bad_alloc&) {
    return KOLO_ERR_MEMORY;
  }
  has_path_ = true;
  return KOLO_OK;
}

void CMwResourceCache::Lookup(int32_t key, void** data, int32_t* size) const {
  *data = nullptr;
  *size = 0;
  for (const Entry& e : entries_) {
    if (e.key == key) {
      *data = e.data;
      *size = e.size;
      return;
    }
  }
}

int32_t CMwResourceCache::FindKey(const void* data) const {
  for (const Entry& e : entries_)
    if (e.data == data) return e.key;
  return -1;
}

void* CMwResourceCache::Load(int32_t key, int32_t* size) {
  *size = 0;
  void* data = nullptr;
  int32_t stored = 0;
  Lookup(key, &data, &stored);
  if (data && stored != 0) {
    *size = stored;
    return data;
  }
  return ReadFromFile(key, size);
}

// The file is read anew for every call; nothing read here is cached.
void* CMwResourceCache::ReadFromFile(int32_t key, int32_t* size) {
  if (!has_path_ || document_.OpenFile(path_.c_str(), kTdffModeFile) != TDFF_OK) return nullptr;
  const int32_t tag_path[] = {kMwResourceGroup, key, -1};
  int32_t type = 0;
  uint32_t count = 0;
  if (document_.GetValue(tag_path, &type, &count, nullptr, 0) != TDFF_ERR_INSUFFICENT_BUFFER) return nullptr;
  const uint64_t bytes = static_cast<uint64_t>(TdffElementSize(type)) * count;
  if (bytes == 0 || bytes > INT32_MAX) return nullptr;
  void* data = NewData(static_cast<int32_t>(bytes));
  if (!data) return nullptr;
  uint32_t got = 0;
  if (document_.GetValue(tag_path, &type, &got, data, count) != TDFF_OK) {
    DeleteData(data);
    return nullptr;
  }
  *size = static_cast<int32_t>(bytes);
  return data;
}

void CMwResourceCache::Release(void* data) {
  if (data && FindKey(data) == -1) DeleteData(data);
}

KOLO_RESULT CMwResourceCache::Store(int32_t key, void* data, int32_t size) {
  for (Entry& e : entries_) {
    if (e.key == key) {
      if (e.data && e.data != data) DeleteData(e.data);
      e.data = data;
      e.size = size;
      return KOLO_OK;
    }
  }
  try {
    entries_.push_back(Entry{key, size, data});
  } catch (const std::bad_alloc&) {
    return KOLO_ERR_MEMORY;
  }
  return KOLO_OK;
}

void CMwResourceCache::FreeAll() {
  for (Entry& e : entries_) DeleteData(e.data);
  entries_.clear();
}
