#include "tdff/tdff_file_body.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "common/byte_reader.h"
#include "common/file.h"
#include "tdff/tdff_entry.h"
#include "tdff/tdff_guard.h"
#include "tdff/tdff_stream.h"

// The stream of one query, made on the stack and closed when it ends.
struct TdffFileBody::Source {
  TdffMemoryStream memory;
  TdffFileStream file;
  TdffStream* stream = nullptr;
};

namespace {

// The start of the directory at the stream position, and its entry count.
int ReadDirectory(TdffStream* s, uint64_t* dir, uint32_t* n) {
  int64_t position = s->Tell();
  if (position < 0) return TDFF_ERR_UNKNOWN;
  *dir = static_cast<uint64_t>(position);
  return s->ReadWord(n);
}

uint64_t EntryPosition(uint64_t dir, uint32_t index) {
  return dir + kTdffCountSize + static_cast<uint64_t>(kTdffEntrySize) * index;
}

// Finds the first entry with the tag; the stream then stands at its type word.
int FindInDirectory(TdffStream* s, uint64_t dir, uint32_t n, int32_t tag) {
  for (uint32_t i = 0; i < n; ++i) {
    int rc = s->Seek(EntryPosition(dir, i));
    if (rc != TDFF_OK) return rc;
    uint32_t word = 0;
    rc = s->ReadWord(&word);
    if (rc != TDFF_OK) return rc;
    if (static_cast<int32_t>(word) == tag) return TDFF_OK;
  }
  return TDFF_ERR_NOTSUPPORT;
}

// With the stream at an entry's type word: the entry must be a group; the
// stream moves to its nested directory.
int EnterGroup(TdffStream* s, uint64_t dir) {
  uint32_t type = 0, count = 0, offset = 0;
  int rc = s->ReadEntryHead(nullptr, reinterpret_cast<int32_t*>(&type), &count, &offset);
  if (rc != TDFF_OK) return rc;
  if (static_cast<int32_t>(type) != TDFF_TYPE_GROUP) return TDFF_ERR_PARAM;
  return s->Seek(dir + offset);
}

// Descends along a group path to the directory it names; how a failed
// search is reported depends on the query. A caller that states the path's
// length in elements has it reach its -1 within them.
int WalkGroupPath(TdffStream* s, const int32_t* path, bool search_fails_as_absent,
                  int64_t path_length = INT64_MAX) {
  for (; path[0] != kTdffPathEnd; ++path, --path_length) {
    uint64_t dir = 0;
    uint32_t n = 0;
    int rc = ReadDirectory(s, &dir, &n);
    if (rc == TDFF_OK) rc = FindInDirectory(s, dir, n, path[0]);
    if (rc != TDFF_OK) return search_fails_as_absent ? TDFF_ERR_NOTSUPPORT : rc;
    rc = EnterGroup(s, dir);
    if (rc != TDFF_OK) return rc;
    if (path_length <= 1) throw TdffException(TDFF_ERR_UNKNOWN, "KOLO_ERR_UNKNOWN");
  }
  return TDFF_OK;
}

// Descends along an entry path (at least one tag); the stream then stands at
// the last entry's type word and *dir is the start of its directory.
int WalkToEntry(TdffStream* s, const int32_t* path, uint64_t* dir) {
  for (;; ++path) {
    uint32_t n = 0;
    int rc = ReadDirectory(s, dir, &n);
    if (rc == TDFF_OK) rc = FindInDirectory(s, *dir, n, path[0]);
    if (rc != TDFF_OK) return rc;
    if (path[1] == kTdffPathEnd) return TDFF_OK;
    rc = EnterGroup(s, *dir);
    if (rc != TDFF_OK) return rc;
  }
}

// Reads a value whose value word is at the stream position: in the word
// itself when it is 4 bytes or less, else at the directory start + offset.
int ReadValueAt(TdffStream* s, uint64_t dir, int32_t type, uint32_t count, void* buffer) {
  uint64_t bytes = static_cast<uint64_t>(TdffElementSize(type)) * count;
  if (bytes > 4) {
    uint32_t offset = 0;
    int rc = s->ReadWord(&offset);
    if (rc != TDFF_OK) return rc;
    rc = s->Seek(dir + offset);
    if (rc != TDFF_OK) return rc;
  }
  return s->ReadValue(buffer, type, count);
}

// Reads the directory at the stream position into raw entries. The entry
// count and every value size are checked against the source before the list
// or a block is sized by them.
int ReadGroupInto(TdffStream* s, std::vector<TdffRawEntry>* list) {
  uint64_t dir = 0;
  uint32_t n = 0;
  int rc = ReadDirectory(s, &dir, &n);
  if (rc != TDFF_OK) return rc;
  rc = s->CheckReadable(TdffMinTableBytes(n));
  if (rc != TDFF_OK) return rc;
  list->clear();
  list->resize(n);
  for (uint32_t i = 0; i < n; ++i) {
    rc = s->Seek(EntryPosition(dir, i));
    int32_t tag = 0, type = 0;
    uint32_t count = 0;
    if (rc == TDFF_OK) rc = s->ReadEntryHead(&tag, &type, &count, nullptr);
    if (rc != TDFF_OK) return rc;
    uint64_t bytes = static_cast<uint64_t>(TdffElementSize(type)) * count;
    if (bytes > 4) {
      uint32_t offset = 0;
      rc = s->ReadWord(&offset);
      if (rc == TDFF_OK) rc = s->Seek(dir + offset);
      if (rc == TDFF_OK) rc = s->CheckReadable(bytes);
      if (rc != TDFF_OK) return rc;
    }
    TdffRawEntry& raw = (*list)[i];
    rc = raw.Init(tag, type, count);
    if (rc == TDFF_OK) rc = s->ReadValue(raw.GetData(), type, count);
    if (rc != TDFF_OK) return rc;
  }
  return TDFF_OK;
}

}  // namespace

TdffFileBody::TdffFileBody() = default;
TdffFileBody::~TdffFileBody() = default;

int TdffFileBody::Load(TdffStream*) { return TDFF_OK; }

void TdffFileBody::Clear() {
  image_.reset();
  image_size_ = 0;
}

int TdffFileBody::SetSourcePath(const char* path) {
  source_kind_ = 0;
  if (!path) return TDFF_ERR_PARAM;
  return TdffGuard([&]() -> int {
    path_ = path;
    return TDFF_OK;
  });
}

int TdffFileBody::SetSourceImage(const void* image, uint32_t size) {
  source_kind_ = 1;
  if (!image || size == 0) return TDFF_ERR_PARAM;
  image_.reset();
  image_size_ = 0;
  image_.reset(new (std::nothrow) uint8_t[size]);
  if (!image_) return TDFF_ERR_ALLOC_MEM;
  std::memcpy(image_.get(), image, size);
  image_size_ = size;
  return TDFF_OK;
}

// Makes the query's stream, takes the byte order from the header and stands
// at the start group's directory (or the root's).
int TdffFileBody::OpenSource(Source* source, const TdffGroupHandle* start) const {
  if (source_kind_ != 0 && image_) {
    source->memory.Attach(image_.get(), image_size_);
    source->stream = &source->memory;
  } else {
    if (path_.empty()) return TDFF_ERR_PARAM;
    // A file that cannot be opened fails at the first seek below.
    source->file.Open(path_.c_str(), kFileModeReadBinary);
    source->stream = &source->file;
  }
  TdffStream* s = source->stream;
  if (s->Seek(4) != TDFF_OK) return TDFF_ERR_UNKNOWN;
  uint8_t mark[2];
  int rc = s->ReadBytes(mark, 2);
  if (rc != TDFF_OK) return rc;
  s->SetByteOrder(LoadLe16(mark));
  if (start) return s->Seek(*start) == TDFF_OK ? TDFF_OK : TDFF_ERR_UNKNOWN;
  if (s->Seek(8) != TDFF_OK) return TDFF_ERR_UNKNOWN;
  uint32_t root = 0;
  rc = s->ReadWord(&root);
  if (rc != TDFF_OK) return rc;
  return s->Seek(root) == TDFF_OK ? TDFF_OK : TDFF_ERR_UNKNOWN;
}

int TdffFileBody::GetValue(const int32_t* path, int32_t* type, uint32_t* count, void* buffer,
                           uint32_t buffer_count, const TdffGroupHandle* start) {
  return TdffGuard([&]() -> int {
    if (!path || !type || !count) return TDFF_ERR_PARAM;
    // -1 ends paths and is never a tag: an empty entry path names nothing.
    if (path[0] == kTdffPathEnd) return TDFF_ERR_NOTSUPPORT;
    Source source;
    int rc = OpenSource(&source, start);
    if (rc != TDFF_OK) return rc;
    TdffStream* s = source.stream;
    uint64_t dir = 0;
    rc = WalkToEntry(s, path, &dir);
    if (rc != TDFF_OK) return rc;
    int32_t entry_type = 0;
    uint32_t entry_count = 0;
    rc = s->ReadEntryHead(nullptr, &entry_type, &entry_count, nullptr);
    if (rc != TDFF_OK) return rc;
    *type = entry_type;
    *count = entry_count;
    if (entry_count == 0) return TDFF_OK;
    if (!buffer || buffer_count < entry_count) return TDFF_ERR_INSUFFICENT_BUFFER;
    return ReadValueAt(s, dir, entry_type, entry_count, buffer);
  });
}

int TdffFileBody::GetEntryInfo(const int32_t* group_path, int32_t index, int32_t* tag,
                               int32_t* type, uint32_t* count, const TdffGroupHandle* start) {
  return TdffGuard([&]() -> int {
    if (!group_path || !tag) return TDFF_ERR_PARAM;
    Source source;
    int rc = OpenSource(&source, start);
    if (rc != TDFF_OK) return rc;
    TdffStream* s = source.stream;
    rc = WalkGroupPath(s, group_path, false);
    if (rc != TDFF_OK) return rc;
    uint64_t dir = 0;
    uint32_t n = 0;
    rc = ReadDirectory(s, &dir, &n);
    if (rc != TDFF_OK) return rc;
    if (index < 0 || static_cast<uint32_t>(index) >= n) return TDFF_ERR_NOTSUPPORT;
    rc = s->Seek(EntryPosition(dir, static_cast<uint32_t>(index)));
    int32_t entry_tag = 0, entry_type = 0;
    uint32_t entry_count = 0;
    if (rc == TDFF_OK) rc = s->ReadEntryHead(&entry_tag, &entry_type, &entry_count, nullptr);
    if (rc != TDFF_OK) return rc;
    *tag = entry_tag;
    if (type) *type = entry_type;
    if (count) *count = entry_count;
    return TDFF_OK;
  });
}

int TdffFileBody::GetEntryCount(const int32_t* group_path, uint32_t* count,
                                const TdffGroupHandle* start) {
  return TdffGuard([&]() -> int {
    if (!group_path || !count) return TDFF_ERR_PARAM;
    Source source;
    int rc = OpenSource(&source, start);
    if (rc != TDFF_OK) return rc;
    TdffStream* s = source.stream;
    rc = WalkGroupPath(s, group_path, true);
    if (rc != TDFF_OK) return rc;
    uint64_t dir = 0;
    uint32_t n = 0;
    rc = ReadDirectory(s, &dir, &n);
    if (rc != TDFF_OK) return rc;
    // Callers size lists by this count: it must fit the source.
    rc = s->CheckReadable(TdffMinTableBytes(n));
    if (rc != TDFF_OK) return rc;
    *count = n;
    return TDFF_OK;
  });
}

int TdffFileBody::LocateGroup(const int32_t* path, TdffGroupHandle* out) {
  return TdffGuard([&]() -> int {
    if (!path || !out) return TDFF_ERR_PARAM;
    if (path[0] == kTdffPathEnd) return TDFF_ERR_NOTSUPPORT;
    Source source;
    int rc = OpenSource(&source, nullptr);
    if (rc != TDFF_OK) return rc;
    TdffStream* s = source.stream;
    uint64_t dir = 0;
    rc = WalkToEntry(s, path, &dir);
    if (rc != TDFF_OK) return rc;
    int32_t type = 0;
    uint32_t count = 0, offset = 0;
    rc = s->ReadEntryHead(nullptr, &type, &count, &offset);
    if (rc != TDFF_OK) return rc;
    if (type != TDFF_TYPE_GROUP) return TDFF_ERR_PARAM;
    *out = static_cast<TdffGroupHandle>(dir + offset);
    return TDFF_OK;
  });
}

int TdffFileBody::ReadGroupEntries(const int32_t* group_path, int32_t path_length,
                                   std::vector<TdffRawEntry>* list, const TdffGroupHandle* start) {
  return TdffGuard([&]() -> int {
    if (!group_path || !list) return TDFF_ERR_PARAM;
    Source source;
    int rc = OpenSource(&source, start);
    if (rc != TDFF_OK) return rc;
    TdffStream* s = source.stream;
    rc = WalkGroupPath(s, group_path, true, path_length);
    if (rc != TDFF_OK) return rc;
    return ReadGroupInto(s, list);
  });
}

int TdffFileBody::ReadSubgroupEntries(int32_t index, std::vector<TdffRawEntry>* list,
                                      const TdffGroupHandle* start) {
  return TdffGuard([&]() -> int {
    if (!list) return TDFF_ERR_PARAM;
    Source source;
    int rc = OpenSource(&source, start);
    if (rc != TDFF_OK) return rc;
    TdffStream* s = source.stream;
    uint64_t dir = 0;
    uint32_t n = 0;
    rc = ReadDirectory(s, &dir, &n);
    if (rc != TDFF_OK) return rc;
    if (index < 0 || static_cast<uint32_t>(index) >= n) return TDFF_ERR_PARAM;
    rc = s->Seek(EntryPosition(dir, static_cast<uint32_t>(index)) + 4);
    if (rc == TDFF_OK) rc = EnterGroup(s, dir);
    if (rc != TDFF_OK) return rc;
    return ReadGroupInto(s, list);
  });
}
