/*
 * Reads halftone resources out of TDFF files as blocks the caller owns, optionally with a second
 * file that overrides listed ids. Opening the plain file just keeps the path; each later read
 * opens a document of its own, sizes the value, then fetches it. The overlay reads its id list in
 * Open and afterwards sends each request either to its own file or to the base file. So Open must
 * come before Get or GetSize, and the path must stay valid while the object is used.
 */
#include "tone/front/resource_file.h"

#include <limits>
#include <new>

#include "tdff/tdff_document.h"

namespace {

constexpr char kOverlayPrefix[] = "krmc_rsp";

// The bytes of the value at tags by a size query (*count its elements), or
// -1 when it cannot be read or does not fit the sizes the engine is handed.
int64_t ValueBytes(TdffDocument& document, const int32_t* tags, uint32_t* count) {
  int32_t type = 0;
  // A null buffer of size 0 asks for the type and count alone, so the insufficient-buffer answer
  // is the normal one here.
  const int query = document.GetValue(tags, &type, count, nullptr, 0);
  if (query != TDFF_ERR_INSUFFICENT_BUFFER && query != TDFF_OK) return -1;
  // Multiplied in 64 bits so the limit test sees the true product: 0x40000000 elements of 4 bytes
  // make 4294967296, above 2147483647, and give -1.
  const int64_t bytes = static_cast<int64_t>(TdffElementSize(type)) * *count;
  return bytes <= std::numeric_limits<int32_t>::max() ? bytes : -1;
}

}  // namespace

CResourceBase::~CResourceBase() = default;

// Must stay delete[] on bytes, to match the new[] in ReadValue.
void CResourceBase::Release(void* data) { delete[] static_cast<uint8_t*>(data); }

// ---------------------------------------------------------------------------
// CResourceFile

KOLO_RESULT CResourceFile::Open(const char* path, const char* /*folder*/) {
  if (path == nullptr) return KOLO_ERR_PARAM;
  path_ = path;
  return KOLO_OK;
}

void* CResourceFile::Get(int32_t key, int32_t id, int32_t* size) { return ReadValue(path_, key, id, size); }

KOLO_RESULT CResourceFile::GetSize(int32_t id, int32_t* size) { return ReadSize(path_, id, size); }

void* CResourceFile::ReadValue(const char* path, int32_t key, int32_t id, int32_t* size) {
  if (path == nullptr || size == nullptr) return nullptr;
  TdffDocument document;
  if (document.OpenFile(path, kTdffModeFile) != TDFF_OK) return nullptr;
  const int32_t tags[] = {key, id, kTdffPathEnd};
  uint32_t count = 0;
  const int64_t bytes = ValueBytes(document, tags, &count);
  // An empty value gives null here, while ReadSize reports it as size 0 with success.
  if (bytes <= 0) return nullptr;
  uint8_t* data = new (std::nothrow) uint8_t[static_cast<size_t>(bytes)];
  if (data == nullptr) return nullptr;
  int32_t type = 0;
  // The capacity is passed in elements, not bytes. The caller's size is written only after this
  // read succeeds.
  if (document.GetValue(tags, &type, &count, data, count) != TDFF_OK) {
    delete[] data;
    return nullptr;
  }
  *size = static_cast<int32_t>(bytes);
  return data;
}

KOLO_RESULT CResourceFile::ReadSize(const char* path, int32_t id, int32_t* size) {
  if (path == nullptr || size == nullptr) return KOLO_ERR_PARAM;
  TdffDocument document;
  if (document.OpenFile(path, kTdffModeFile) != TDFF_OK) return KOLO_ERR_RESOURCE;
  const int32_t tags[] = {kResourceKey, id, kTdffPathEnd};
  uint32_t count = 0;
  const int64_t bytes = ValueBytes(document, tags, &count);
  if (bytes < 0) return KOLO_ERR_RESOURCE;
  *size = static_cast<int32_t>(bytes);
  return KOLO_OK;
}

// ---------------------------------------------------------------------------
// CResourceIdList

CResourceIdList::CResourceIdList() {
  path_[0] = '\0';
  for (int32_t& id : ids_) id = -1;
}

KOLO_RESULT CResourceIdList::Load(const char* folder, int32_t overlay) {
  if (folder == nullptr) return KOLO_ERR_PARAM;
  overlay_ = overlay;
  // Emptied first and set again only at the end, so after a failed load Contains finds nothing,
  // even if some ids were already stored.
  count_ = 0;
  for (int32_t& id : ids_) id = -1;
  if (Format(path_, kPathSize, "%s/%s%d.tdf", folder, kOverlayPrefix, overlay) < 0) return KOLO_ERR_PARAM;

  TdffDocument document;
  if (document.OpenFile(path_, kTdffModeFile) != TDFF_OK) return KOLO_ERR_RESOURCE;
  const int32_t group[] = {CResourceBase::kResourceKey, kTdffPathEnd};
  uint32_t entries = 0;
  const int answer = document.GetEntryCount(group, &entries);
  if (answer == TDFF_ERR_NOTSUPPORT) return KOLO_OK;
  if (answer != TDFF_OK) return KOLO_ERR_RESOURCE;
  // The list has room for kIdMax ids; a longer one is refused, not cut.
  if (entries > static_cast<uint32_t>(kIdMax)) return KOLO_ERR_RESOURCE;
  for (uint32_t i = 0; i < entries; ++i) {
    int32_t tag = 0;
    int32_t type = 0;
    uint32_t count = 0;
    if (document.GetEntryInfo(group, static_cast<int32_t>(i), &tag, &type, &count) != TDFF_OK)
      return KOLO_ERR_RESOURCE;
    ids_[i] = tag;
  }
  count_ = static_cast<int32_t>(entries);
  return KOLO_OK;
}

bool CResourceIdList::Contains(int32_t id) const {
  // Only the first count_ slots are searched, so the -1 fillers never match a request.
  for (int32_t i = 0; i < count_; ++i)
    if (ids_[i] == id) return true;
  return false;
}

// ---------------------------------------------------------------------------
// CResourceOverlay

KOLO_RESULT CResourceOverlay::Open(const char* path, const char* folder) {
  if (path == nullptr || folder == nullptr) return KOLO_ERR_PARAM;
  folder_ = folder;
  KOLO_RESULT result = base_.Open(path, folder);
  if (result != KOLO_OK) return result;
  result = ids_.Load(folder_, overlay_);
  if (result != KOLO_OK) return result;
  listed_ = ids_.Count();
  return KOLO_OK;
}

void* CResourceOverlay::Get(int32_t key, int32_t id, int32_t* size) {
  // The id alone decides, whatever the key. If a listed id cannot be read from the overlay file
  // the answer is null; the base file is not tried.
  if (ids_.Contains(id)) return CResourceFile::ReadValue(ids_.Path(), key, id, size);
  return base_.Get(key, id, size);
}

KOLO_RESULT CResourceOverlay::GetSize(int32_t id, int32_t* size) {
  if (ids_.Contains(id)) return CResourceFile::ReadSize(ids_.Path(), id, size);
  return base_.GetSize(id, size);
}
