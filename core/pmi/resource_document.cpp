/*
 * Reads and writes a resource document by tag paths, without keeping values between calls. Most
 * lookups build a terminated path, ask for the type and count with a size query, check them
 * against the source size and only then allocate and read. What is remembered is positions:
 * LocatePrintMode records a print mode's group and its table entries, and LocateParamGroup those
 * of parameter groups, all valid until ResetCache. Opening resets first, then records the source
 * size, then takes the print-mode filter that WalkSelectable applies. The parameter setters at the
 * end write the same tag tree back.
 */
#include "core/pmi/resource_document.h"

#include <climits>
#include <cstring>
#include <initializer_list>

#include "common/file.h"
#include "core/pmi/pmi_layout.h"

namespace {

using namespace pmi_tag;

// Counts the terminator as well, so {a, b, kTdffPathEnd} gives 3 and an empty path gives 1. A path
// without a terminator would be read past its end.
int32_t PathLength(const int32_t* path) {
  int32_t n = 0;
  while (path[n] != kTdffPathEnd) ++n;
  return n + 1;
}

// A list into a caller's buffer; an empty list needs none.
int CopyList(const std::vector<int32_t>& list, int32_t* buffer, int32_t capacity,
             int32_t* count) {
  *count = static_cast<int32_t>(list.size());
  // The count is already stored at this point, so a caller with a missing or short buffer learns
  // the size it needs.
  if (list.empty()) return TDFF_OK;
  if (!buffer || capacity < *count) return TDFF_ERR_INSUFFICENT_BUFFER;
  std::memcpy(buffer, list.data(), list.size() * sizeof(int32_t));
  return TDFF_OK;
}

// The ids of an id enumeration: a size query (which answers
// TDFF_ERR_INSUFFICENT_BUFFER with the count), then the fill.
template <typename Enumerate>
int EnumerateIds(Enumerate enumerate, std::vector<int32_t>* ids) {
  int32_t n = 0;
  int rc = enumerate(nullptr, 0, &n);
  // Any other answer is a failure of the enumeration and goes back to the caller with ids
  // unchanged.
  if (rc != TDFF_ERR_INSUFFICENT_BUFFER) return rc;
  // An empty group asks for a buffer all the same; there is nothing to read.
  if (n == 0) {
    ids->clear();
    return TDFF_OK;
  }
  std::vector<int32_t> list(static_cast<size_t>(n));
  rc = enumerate(list.data(), n, &n);
  if (rc != TDFF_OK) return rc;
  // The second call reports its own count, and the list is cut to what was really delivered.
  list.resize(static_cast<size_t>(n));
  ids->swap(list);
  return TDFF_OK;
}

}  // namespace

CResourceDocument::CResourceDocument() = default;

CResourceDocument::~CResourceDocument() { doc_.Close(); }

// A terminator among the tags would end the path early and name a different, higher group, so it
// is refused. After false the path is unfinished and must not be used; callers that pass only
// constants or tags already checked ignore the result.
bool CResourceDocument::MakePath(std::initializer_list<int32_t> tags, std::vector<int32_t>* path) {
  path->clear();
  for (int32_t tag : tags) {
    if (tag == kTdffPathEnd) return false;
    path->push_back(tag);
  }
  path->push_back(kTdffPathEnd);
  return true;
}

// ---------------------------------------------------------------------------
// Checked value access

int CResourceDocument::QueryValue(const int32_t* path, const TdffGroupHandle* start,
                                  int32_t* type, uint32_t* count) {
  // The two good answers mean different things to the callers: TDFF_OK says that the value is
  // present but empty, TDFF_ERR_INSUFFICENT_BUFFER that there are items to read. type and count
  // are set in both cases and left alone on failure.
  int32_t t = 0;
  uint32_t c = 0;
  int rc = doc_.GetValue(path, &t, &c, nullptr, 0, start);
  if (rc != TDFF_OK && rc != TDFF_ERR_INSUFFICENT_BUFFER) return rc;
  // The count of a size query comes straight from the entry; no value of a
  // real document is larger than its source.
  uint64_t bytes = static_cast<uint64_t>(TdffElementSize(t)) * c;
  // The product is taken in 64 bits: a count of 0x40000000 items of 4 bytes is 0x100000000, which
  // would wrap to 0 in 32 bits and pass. A source size of 0 means that it is not known, and then
  // only the count limit applies.
  if (c > static_cast<uint32_t>(INT32_MAX) || (source_size_ != 0 && bytes > source_size_))
    return TDFF_ERR_FILE;
  *type = t;
  *count = c;
  return rc;
}

// An empty value gives an empty list and TDFF_OK; a missing one gives the error of the lookup. On
// failure the caller's list stays as it was.
int CResourceDocument::ReadInts(const int32_t* path, const TdffGroupHandle* start,
                                std::vector<int32_t>* out) {
  int32_t type = 0;
  uint32_t count = 0;
  int rc = QueryValue(path, start, &type, &count);
  if (rc == TDFF_OK) {
    out->clear();
    return TDFF_OK;
  }
  if (rc != TDFF_ERR_INSUFFICENT_BUFFER) return rc;
  // The buffer below is sized in 32-bit items, so a value with another element size cannot be read
  // into it.
  if (TdffElementSize(type) != 4) return TDFF_ERR_FILE;
  // QueryValue has already held count against the source size, which keeps a damaged count from
  // asking for a huge allocation when that size is known.
  std::vector<int32_t> values(count);
  rc = doc_.GetValue(path, &type, &count, values.data(), count, start);
  if (rc != TDFF_OK) return rc;
  out->swap(values);
  return TDFF_OK;
}

// Accepts exactly one 32-bit item. A missing entry keeps its own error code, which TakeModeMask
// needs in order to tell it from a damaged one; out is written only on success.
int CResourceDocument::ReadOneItem(const int32_t* path, const TdffGroupHandle* start,
                                   int32_t* out) {
  int32_t type = 0;
  uint32_t count = 0;
  int rc = QueryValue(path, start, &type, &count);
  if (rc == TDFF_OK) return TDFF_ERR_FILE;  // present but empty
  if (rc != TDFF_ERR_INSUFFICENT_BUFFER) return rc;
  if (TdffElementSize(type) != 4 || count != 1) return TDFF_ERR_FILE;
  int32_t value = 0;
  rc = doc_.GetValue(path, &type, &count, &value, 1, start);
  if (rc == TDFF_OK) *out = value;
  return rc;
}

// The whole list is read first and then copied, so a size query reads the value too. An empty list
// answers TDFF_OK even without a buffer.
int CResourceDocument::ReadIdList(int32_t tag, int32_t* buffer, int32_t capacity, int32_t* count) {
  if (!count) return TDFF_ERR_PARAM;
  std::vector<int32_t> path;
  MakePath({kPrintModeRoot, tag}, &path);
  std::vector<int32_t> ids;
  int rc = ReadInts(path.data(), nullptr, &ids);
  if (rc != TDFF_OK) return rc;
  return CopyList(ids, buffer, capacity, count);
}

int CResourceDocument::CountEntries(const int32_t* group_path, const TdffGroupHandle* start,
                                    uint32_t* n) {
  int rc = doc_.GetEntryCount(group_path, n, start);
  if (rc != TDFF_OK) return rc;
  // Each directory entry takes kTdffEntrySize bytes, so a count whose entries would not fit in the
  // source is rejected before ReadTags allocates for it or a loop runs over it.
  if (source_size_ != 0 && static_cast<uint64_t>(*n) * kTdffEntrySize > source_size_)
    return TDFF_ERR_FILE;
  return TDFF_OK;
}

// Returns the tags in directory order. CPmiDocument later pairs them with subgroups by position,
// so they must not be sorted or filtered here.
int CResourceDocument::ReadTags(const int32_t* group_path, const TdffGroupHandle* start,
                                std::vector<int32_t>* out) {
  uint32_t n = 0;
  int rc = CountEntries(group_path, start, &n);
  if (rc != TDFF_OK) return rc;
  std::vector<int32_t> tags(n);
  for (uint32_t i = 0; i < n; ++i) {
    rc = doc_.GetEntryInfo(group_path, static_cast<int32_t>(i), &tags[i], nullptr, nullptr, start);
    if (rc != TDFF_OK) return rc;
  }
  out->swap(tags);
  return TDFF_OK;
}

int CResourceDocument::ReadGroup(const int32_t* group_path, const TdffGroupHandle* start,
                                 std::vector<TdffRawEntry>* out) {
  return doc_.ReadGroupEntries(group_path, PathLength(group_path), out, start);
}

int CResourceDocument::ReadInto(const int32_t* path, const TdffGroupHandle* start, int32_t* type,
                                int32_t* count, void* buffer, int32_t capacity) {
  int32_t t = 0;
  uint32_t c = 0;
  // A negative capacity is passed on as 0, since the cast would turn it into a very large unsigned
  // number.
  int rc = doc_.GetValue(path, &t, &c, buffer, capacity > 0 ? static_cast<uint32_t>(capacity) : 0,
                         start);
  // A short buffer is not a failure here: type and count are still filled in below, so that the
  // caller can ask again with enough room.
  if (rc != TDFF_OK && rc != TDFF_ERR_INSUFFICENT_BUFFER) return rc;
  if (c > static_cast<uint32_t>(INT32_MAX)) return TDFF_ERR_FILE;
  *type = t;
  *count = static_cast<int32_t>(c);
  return rc;
}

// Reads one value relative to a located group instead of from the root.
int CResourceDocument::ReadIn(TdffGroupHandle group, int32_t id, int32_t* type, int32_t* count,
                              void* buffer, int32_t capacity) {
  // As a path this id would be empty and name the group itself. Answering TDFF_ERR_NOTSUPPORT
  // treats it like any id that the group does not hold.
  if (id == kTdffPathEnd) return TDFF_ERR_NOTSUPPORT;
  const int32_t path[] = {id, kTdffPathEnd};
  return ReadInto(path, &group, type, count, buffer, capacity);
}

// ---------------------------------------------------------------------------
// Opening and saving

int CResourceDocument::OpenImage(const void* image, uint32_t size, int32_t mode) {
  // Handles from the previous document must be gone before the new one is opened. The call is
  // virtual, so the caches of a derived class are dropped as well.
  ResetCache();
  int rc = doc_.OpenMemory(image, size, mode);
  if (rc != TDFF_OK) return rc;
  // Set before TakeModeMask, whose read is already checked against it.
  source_size_ = size;
  return TakeModeMask();
}

int CResourceDocument::OpenFile(const char* path, int32_t mode) {
  ResetCache();
  int rc = doc_.OpenFile(path, mode);
  if (rc != TDFF_OK) return rc;
  int32_t size = GetFileSize(path);
  // If the size cannot be obtained, 0 switches the source-size checks off and the file is still
  // opened.
  source_size_ = size > 0 ? static_cast<uint64_t>(size) : 0;
  return TakeModeMask();
}

// The mask entry is optional: without it the document opens all the same and mode_mask_ keeps its
// value. An entry that is present but is not a single 32-bit item makes the open fail.
int CResourceDocument::TakeModeMask() {
  const int32_t path[] = {kModeMask, kTdffPathEnd};
  int32_t mask = 0;
  int rc = ReadOneItem(path, nullptr, &mask);
  if (rc == TDFF_OK) mode_mask_ = mask;
  return rc == TDFF_ERR_NOTSUPPORT ? TDFF_OK : rc;
}

int CResourceDocument::SaveToBuffer(void* buffer, uint32_t size, uint32_t* required,
                                    uint16_t byte_order) {
  return doc_.SaveMemory(buffer, size, required, byte_order);
}

int CResourceDocument::SaveToFile(const char* path, uint16_t byte_order) {
  return doc_.SaveFile(path, byte_order);
}

// The positions and the located lists are handles into doc_, so they have to go whenever doc_ is
// reset. The print-mode filter is not touched here.
int CResourceDocument::ResetCache() {
  doc_.Reset();
  source_size_ = 0;
  located_pm_ = 0;
  index_a_ = index_b_ = index_c_ = 0;
  pm_position_ = a_position_ = b_position_ = c_position_ = 0;
  located_params_.clear();
  located_overrides_.clear();
  return TDFF_OK;
}

// ---------------------------------------------------------------------------
// Root values

int CResourceDocument::GetKindText(char* buffer, int32_t* size) {
  // size is the room in the buffer on entry and the length of the text on return, also when the
  // buffer is missing or short.
  if (!size) return TDFF_ERR_PARAM;
  const int32_t path[] = {kKindText, kTdffPathEnd};
  int32_t type = 0;
  uint32_t count = 0;
  int rc = QueryValue(path, nullptr, &type, &count);
  if (rc != TDFF_OK && rc != TDFF_ERR_INSUFFICENT_BUFFER) return rc;
  // Checked before the empty case, so an empty value of another type is rejected and not reported
  // as an empty text.
  if (type != TDFF_TYPE_TEXT) return TDFF_ERR_FILE;
  if (count == 0) {
    *size = 0;
    return TDFF_OK;
  }
  if (!buffer || *size < static_cast<int32_t>(count)) {
    *size = static_cast<int32_t>(count);
    return TDFF_ERR_INSUFFICENT_BUFFER;
  }
  rc = doc_.GetValue(path, &type, &count, buffer, count);
  if (rc == TDFF_OK) *size = static_cast<int32_t>(count);
  return rc;
}

// Changes only the filter used by WalkSelectable; the document's own entry stays as it is, and
// GetModeMask goes on reporting that entry.
int CResourceDocument::SetModeMask(int32_t mask) {
  mode_mask_ = mask;
  return TDFF_OK;
}

int CResourceDocument::GetVersion(int32_t* out) {
  if (!out) return TDFF_ERR_PARAM;
  const int32_t path[] = {kVersion, kTdffPathEnd};
  return ReadOneItem(path, nullptr, out);
}

int CResourceDocument::GetModeMask(int32_t* out) {
  if (!out) return TDFF_ERR_PARAM;
  const int32_t path[] = {kModeMask, kTdffPathEnd};
  return ReadOneItem(path, nullptr, out);
}

// out must have room for kTdffRecordItems 16-bit items. pm matters only for the two print-mode
// tags; the root dates ignore it.
int CResourceDocument::GetDate(int32_t tag, uint16_t* out, int32_t pm) {
  if (!out) return TDFF_ERR_PARAM;
  std::vector<int32_t> path;
  if (tag == kDateFirst || tag == kDateSecond) {
    MakePath({tag}, &path);
  } else if (tag == kPmDateFirst || tag == kPmDateSecond) {
    if (!MakePath({kPrintModeRoot, kPrintModes, pm, tag}, &path)) return TDFF_ERR_NOTSUPPORT;
  } else {
    return TDFF_ERR_PARAM;
  }
  int32_t type = 0;
  uint32_t count = 0;
  int rc = QueryValue(path.data(), nullptr, &type, &count);
  // TDFF_OK from a size query means an empty value, which is no date, so it is turned into
  // TDFF_ERR_FILE.
  if (rc != TDFF_ERR_INSUFFICENT_BUFFER) return rc == TDFF_OK ? TDFF_ERR_FILE : rc;
  if (type != TDFF_TYPE_RECORD || count != 1) return TDFF_ERR_FILE;
  // Read into a local record first, so that a failing read leaves the caller's date unchanged.
  uint16_t record[kTdffRecordItems];
  rc = doc_.GetValue(path.data(), &type, &count, record, 1);
  if (rc == TDFF_OK) std::memcpy(out, record, sizeof(record));
  return rc;
}

// ---------------------------------------------------------------------------
// Print modes

int CResourceDocument::WalkSelectable(int32_t limit, std::vector<int32_t>* out) {
  // Appends to out and measures limit against its size, so the list is expected to come in empty.
  // Print modes found before a failure stay in it, and CPmiDocument relies on that.
  const int32_t group[] = {kPrintModeRoot, kPrintModes, kTdffPathEnd};
  uint32_t n = 0;
  int rc = CountEntries(group, nullptr, &n);
  if (rc != TDFF_OK) return rc;
  for (uint32_t i = 0; i < n && static_cast<int32_t>(out->size()) < limit; ++i) {
    int32_t tag = 0;
    rc = doc_.GetEntryInfo(group, static_cast<int32_t>(i), &tag, nullptr, nullptr);
    if (rc != TDFF_OK) return TDFF_ERR_PARAM;
    // Print-mode indexes are not negative; such a tag ends the walk.
    if (tag < 0) return TDFF_ERR_UNKNOWN;
    const int32_t flags_path[] = {kPrintModeRoot, kPrintModes, tag, kPmFlags, kTdffPathEnd};
    int32_t flags = 0;
    // With mask 0x2, flags 0x6 give 0x2 and the print mode is listed, while flags 0x4 give 0 and
    // it is left out. Flags that cannot be read as one item count as absent, so the print mode is
    // listed.
    if (ReadOneItem(flags_path, nullptr, &flags) != TDFF_OK || (flags & mode_mask_) != 0)
      out->push_back(tag);
  }
  return TDFF_OK;
}

// Walks from the start on each call, but no further than needed: n = 2 stops as soon as three
// selectable print modes are found. An n beyond the last one answers TDFF_ERR_PARAM.
int CResourceDocument::GetPrintModeIndex(int32_t n, int32_t* out) {
  if (!out || n < 0) return TDFF_ERR_PARAM;
  std::vector<int32_t> selectable;
  int rc = WalkSelectable(n + 1, &selectable);
  if (rc != TDFF_OK) return rc;
  if (n >= static_cast<int32_t>(selectable.size())) return TDFF_ERR_PARAM;
  *out = selectable[static_cast<size_t>(n)];
  return TDFF_OK;
}

int32_t CResourceDocument::GetPrintModeCount() {
  const int32_t group[] = {kPrintModeRoot, kPrintModes, kTdffPathEnd};
  uint32_t n = 0;
  // -1 tells a directory that cannot be read apart from a document without selectable print modes,
  // which gives 0.
  if (doc_.GetEntryCount(group, &n) != TDFF_OK) return -1;
  int32_t count = 0;
  // Counts by asking for index 0, 1, 2 and so on until one is refused. The call is virtual: the
  // base version repeats its walk for each index, while CPmiDocument answers from its list.
  int32_t index = 0;
  while (count < INT32_MAX && GetPrintModeIndex(count, &index) == TDFF_OK) ++count;
  return count;
}

int CResourceDocument::EnumPmInfoID(int32_t* buffer, int32_t capacity, int32_t* count) {
  return ReadIdList(kInfoIdList, buffer, capacity, count);
}

int CResourceDocument::EnumPmValueID(int32_t* buffer, int32_t capacity, int32_t* count) {
  return ReadIdList(kValueIdList, buffer, capacity, count);
}

int CResourceDocument::EnumPmExtraID(int32_t* buffer, int32_t capacity, int32_t* count) {
  return ReadIdList(kExtraIdList, buffer, capacity, count);
}

// Looks only in the print mode's own group, without falling back to the shared tables as
// GetPmValue does.
int CResourceDocument::GetPrintModeValue(int32_t pm, int32_t tag, int32_t* out) {
  if (!out) return TDFF_ERR_PARAM;
  std::vector<int32_t> path;
  if (!MakePath({kPrintModeRoot, kPrintModes, pm, tag}, &path)) return TDFF_ERR_NOTSUPPORT;
  return ReadOneItem(path.data(), nullptr, out);
}

// From the located print mode's group when it is this one.
int CResourceDocument::ReadPmIndex(int32_t pm, int32_t tag, int32_t* out) {
  if (!out) return TDFF_ERR_PARAM;
  // The located position spares the walk from the root. For another print mode the full path is
  // used, and the located one stays as it is.
  if (pm == located_pm_ && pm_position_ != 0) {
    const int32_t path[] = {tag, kTdffPathEnd};
    return ReadOneItem(path, &pm_position_, out);
  }
  return GetPrintModeValue(pm, tag, out);
}

int CResourceDocument::GetPmIndexEntryA(int32_t pm, int32_t* out) {
  return ReadPmIndex(pm, kPmIndexA, out);
}

int CResourceDocument::GetPmIndexEntryB(int32_t pm, int32_t* out) {
  return ReadPmIndex(pm, kPmIndexB, out);
}

int CResourceDocument::GetPmIndexEntryC(int32_t pm, int32_t* out) {
  return ReadPmIndex(pm, kPmIndexC, out);
}

// The print mode's group and the table entries its indexes A, C and B name.
// An index that is not above 0 leaves its position as it was; only a
// complete run records the print mode as located.
int CResourceDocument::LocatePrintMode(int32_t pm) {
  // The terminator would make the path name the group of all print modes instead of one of them.
  if (pm == kTdffPathEnd) return TDFF_ERR_NOTSUPPORT;
  if (pm == located_pm_) return TDFF_OK;
  // Withdrawn first, because the positions are overwritten one by one below. If a step fails, the
  // old print mode must not pass for located with a mixture of positions.
  located_pm_ = -1;
  std::vector<int32_t> path;
  MakePath({kPrintModeRoot, kPrintModes, pm}, &path);
  int rc = doc_.LocateGroup(path.data(), &pm_position_);
  if (rc != TDFF_OK) return rc;

  int32_t index = 0;
  // All three index entries have to be present: a missing one fails the whole call, while one
  // holding 0 or less merely names no table entry.
  rc = GetPmIndexEntryA(pm, &index);
  if (rc == TDFF_OK) rc = LocateTableEntry(kTableA, index, &a_position_, &index_a_);
  if (rc != TDFF_OK) return rc;
  rc = GetPmIndexEntryC(pm, &index);
  if (rc == TDFF_OK) rc = LocateTableEntry(kTableBC, index, &c_position_, &index_c_);
  if (rc != TDFF_OK) return rc;
  rc = GetPmIndexEntryB(pm, &index);
  // Indexes B and C both lead into kTableBC. The threshold records of kTableB are not located
  // here; FindPmByValue reaches them by path.
  if (rc == TDFF_OK) rc = LocateTableEntry(kTableBC, index, &b_position_, &index_b_);
  if (rc != TDFF_OK) return rc;
  located_pm_ = pm;
  return TDFF_OK;
}

int CResourceDocument::LocateTableEntry(int32_t table, int32_t index, TdffGroupHandle* position,
                                        int32_t* located_index) {
  if (index <= 0) return TDFF_OK;
  std::vector<int32_t> path;
  MakePath({kPrintModeRoot, table, index}, &path);
  // The index is recorded only after the position is found. CPmiDocument compares it with the
  // index of the entries it holds to decide whether to read the table again.
  int rc = doc_.LocateGroup(path.data(), position);
  if (rc != TDFF_OK) return rc;
  *located_index = index;
  return TDFF_OK;
}

// Searches the print mode's own group, then table A, then the entry of index C. Only
// TDFF_ERR_NOTSUPPORT moves on to the next group; a short buffer is a final answer, so a size
// query and the fill after it are served by the same group.
int CResourceDocument::GetPmValue(int32_t pm, int32_t id, int32_t* type, int32_t* count,
                                  void* buffer, int32_t capacity) {
  if (!type || !count) return TDFF_ERR_PARAM;
  int rc = LocatePrintMode(pm);
  if (rc != TDFF_OK) return rc;
  if (pm_position_ == 0) return TDFF_ERR_UNKNOWN;
  rc = ReadIn(pm_position_, id, type, count, buffer, capacity);
  if (rc != TDFF_ERR_NOTSUPPORT) return rc;
  // A position of 0 means that no table entry has been located, so the search cannot go on.
  if (a_position_ == 0) return TDFF_ERR_UNKNOWN;
  rc = ReadIn(a_position_, id, type, count, buffer, capacity);
  if (rc != TDFF_ERR_NOTSUPPORT) return rc;
  if (c_position_ == 0) return TDFF_ERR_UNKNOWN;
  return ReadIn(c_position_, id, type, count, buffer, capacity);
}

int CResourceDocument::GetPmTableEntry(int32_t index, int32_t tag, int32_t* type, int32_t* count,
                                       void* buffer, int32_t capacity) {
  std::vector<int32_t> path;
  if (!MakePath({kPrintModeRoot, kTableA, index, tag}, &path)) return TDFF_ERR_NOTSUPPORT;
  return ReadValue(path.data(), type, count, buffer, capacity);
}

int CResourceDocument::GetPmTable4Entry(int32_t index, int32_t tag, int32_t* type, int32_t* count,
                                        void* buffer, int32_t capacity) {
  std::vector<int32_t> path;
  if (!MakePath({kPrintModeRoot, kTableBC, index, tag}, &path)) return TDFF_ERR_NOTSUPPORT;
  return ReadValue(path.data(), type, count, buffer, capacity);
}

// Takes the list from the table A entry that the print mode names, by full path and without
// locating the print mode. A value of the same id in the print mode's own group is not considered.
int CResourceDocument::GetPmList(int32_t pm, int32_t* buffer, int32_t capacity, int32_t* count) {
  if (!count) return TDFF_ERR_PARAM;
  int32_t a = 0;
  int rc = GetPmIndexEntryA(pm, &a);
  if (rc != TDFF_OK) return rc;
  std::vector<int32_t> path;
  if (!MakePath({kPrintModeRoot, kTableA, a, kPmColorReproductionId}, &path))
    return TDFF_ERR_NOTSUPPORT;
  std::vector<int32_t> list;
  rc = ReadInts(path.data(), nullptr, &list);
  if (rc != TDFF_OK) return rc;
  return CopyList(list, buffer, capacity, count);
}

// Maps a value to a result through the threshold records of the print mode's index B and key. Each
// record holds a threshold and a result, and the first threshold not above value wins, so the
// order of the records decides.
int CResourceDocument::FindPmByValue(int32_t pm, int32_t key, int32_t value, int32_t* result) {
  if (!result) return TDFF_ERR_PARAM;
  int32_t b = 0;
  int rc = GetPmIndexEntryB(pm, &b);
  if (rc != TDFF_OK) return rc;
  if (b < 0) return TDFF_ERR_NOTSUPPORT;
  std::vector<int32_t> group;
  if (!MakePath({kPrintModeRoot, kTableB, b, key}, &group)) return TDFF_ERR_NOTSUPPORT;
  uint32_t n = 0;
  rc = CountEntries(group.data(), nullptr, &n);
  if (rc != TDFF_OK) return rc;
  // Records are tagged from 1 upwards without gaps; a missing number ends the search with the
  // error of the read.
  for (uint32_t i = 1; i <= n && i <= static_cast<uint32_t>(INT32_MAX); ++i) {
    std::vector<int32_t> path;
    MakePath({kPrintModeRoot, kTableB, b, key, static_cast<int32_t>(i)}, &path);
    std::vector<int32_t> record;
    rc = ReadInts(path.data(), nullptr, &record);
    if (rc != TDFF_OK) return rc;
    if (record.size() < 2) return TDFF_ERR_FILE;
    // With records (600, 7), (300, 8) and (0, 9), value 400 passes over 600 and stops at 300,
    // giving 8. A value below every threshold answers TDFF_ERR_NOTSUPPORT.
    if (record[0] <= value) {
      *result = record[1];
      return TDFF_OK;
    }
  }
  return TDFF_ERR_NOTSUPPORT;
}

// The path starts at the root and must be terminated; capacity is in items of the value's type.
int CResourceDocument::ReadValue(const int32_t* path, int32_t* type, int32_t* count, void* buffer,
                                 int32_t capacity) {
  if (!path || !type || !count) return TDFF_ERR_PARAM;
  return ReadInto(path, nullptr, type, count, buffer, capacity);
}

int CResourceDocument::FindEntry(const int32_t* path, TdffEntry** entry) {
  return doc_.FindEntry(path, entry);
}

// ---------------------------------------------------------------------------
// Dependent-parameter groups

int CResourceDocument::CountEntriesInt32(const int32_t* group_path, int32_t* out) {
  uint32_t n = 0;
  int rc = doc_.GetEntryCount(group_path, &n);
  if (rc != TDFF_OK) return rc;
  // The count is handed out as a signed number, so one that would turn negative is refused.
  if (n > static_cast<uint32_t>(INT32_MAX)) return TDFF_ERR_FILE;
  *out = static_cast<int32_t>(n);
  return TDFF_OK;
}

int CResourceDocument::GetGroupCount(int32_t* out) {
  if (!out) return TDFF_ERR_PARAM;
  const int32_t path[] = {kDependentGroups, kTdffPathEnd};
  return CountEntriesInt32(path, out);
}

int CResourceDocument::GetGroupEntryCount(int32_t group_tag, int32_t* out) {
  if (!out) return TDFF_ERR_PARAM;
  std::vector<int32_t> path;
  if (!MakePath({kDependentGroups, group_tag}, &path)) return TDFF_ERR_NOTSUPPORT;
  return CountEntriesInt32(path.data(), out);
}

// Turns a directory position into the group's tag, which is what GetGroupEntryCount,
// GetGroupEntryID and ReadRule take.
int CResourceDocument::GetGroupID(int32_t index, int32_t* out) {
  if (!out) return TDFF_ERR_PARAM;
  const int32_t path[] = {kDependentGroups, kTdffPathEnd};
  return doc_.GetEntryInfo(path, index, out, nullptr, nullptr);
}

int CResourceDocument::GetGroupEntryID(int32_t group_tag, int32_t index, int32_t* out) {
  if (!out) return TDFF_ERR_PARAM;
  std::vector<int32_t> path;
  if (!MakePath({kDependentGroups, group_tag}, &path)) return TDFF_ERR_NOTSUPPORT;
  return doc_.GetEntryInfo(path.data(), index, out, nullptr, nullptr);
}

// Needs both the conditions and the results group; if either cannot be read, the rule fails and
// out is left unchanged.
int CResourceDocument::ReadRule(int32_t group_tag, int32_t rule_tag, PARAM_RULE* out) {
  std::vector<int32_t> path;
  if (!MakePath({kDependentGroups, group_tag, rule_tag, kRuleConditions}, &path))
    return TDFF_ERR_FILE;
  std::vector<TdffRawEntry> conditions, results;
  int rc = ReadGroup(path.data(), nullptr, &conditions);
  if (rc != TDFF_OK) return rc;
  // Cannot fail, since the same group and rule tags passed the check above.
  MakePath({kDependentGroups, group_tag, rule_tag, kRuleResults}, &path);
  rc = ReadGroup(path.data(), nullptr, &results);
  if (rc != TDFF_OK) return rc;
  PARAM_RULE rule;
  rc = ToIdValues(conditions, &rule.conditions);
  if (rc == TDFF_OK) rc = ToIdValues(results, &rule.results);
  if (rc == TDFF_OK) *out = std::move(rule);
  return rc;
}

// Takes two directory positions and resolves them one after the other, because the rule's position
// can be looked up only once the group's tag is known.
int CResourceDocument::GetParamGroup(int32_t group_index, int32_t rule_index, PARAM_RULE* out) {
  if (!out) return TDFF_ERR_PARAM;
  int32_t group_tag = 0;
  int rc = GetGroupID(group_index, &group_tag);
  if (rc != TDFF_OK) return rc;
  int32_t rule_tag = 0;
  rc = GetGroupEntryID(group_tag, rule_index, &rule_tag);
  if (rc != TDFF_OK) return rc;
  return ReadRule(group_tag, rule_tag, out);
}

int ToIdValues(const std::vector<TdffRawEntry>& entries, std::vector<PARAM_ID_VALUES>* out) {
  std::vector<PARAM_ID_VALUES> list;
  list.reserve(entries.size());
  for (const TdffRawEntry& entry : entries) {
    PARAM_ID_VALUES item;
    item.id = entry.GetTag();
    // An entry without items is kept as an id with no values, whatever its type. Only entries with
    // items must hold 32-bit ones, because they are copied straight into the list.
    if (entry.GetCount() > 0) {
      if (TdffElementSize(entry.GetType()) != 4) return TDFF_ERR_FILE;
      item.values.resize(entry.GetCount());
      std::memcpy(item.values.data(), entry.GetData(), entry.GetByteSize());
    }
    list.push_back(std::move(item));
  }
  out->swap(list);
  return TDFF_OK;
}

// ---------------------------------------------------------------------------
// Parameter information without caches

int CResourceDocument::EnumParamIDs(int32_t* buffer, int32_t capacity, int32_t* count) {
  if (!count) return TDFF_ERR_PARAM;
  const int32_t group[] = {kParamInfoRoot, kParamInfo, kTdffPathEnd};
  return EnumTags(group, buffer, capacity, count);
}

int CResourceDocument::EnumPmParamIDs(int32_t pm, int32_t* buffer, int32_t capacity,
                                      int32_t* count) {
  if (!count) return TDFF_ERR_PARAM;
  std::vector<int32_t> group;
  if (!MakePath({kParamInfoRoot, kPmOverrides, pm}, &group)) return TDFF_ERR_NOTSUPPORT;
  return EnumTags(group.data(), buffer, capacity, count);
}

int CResourceDocument::EnumTags(const int32_t* group_path, int32_t* buffer, int32_t capacity,
                                int32_t* count) {
  std::vector<int32_t> tags;
  int rc = ReadTags(group_path, nullptr, &tags);
  if (rc != TDFF_OK) return rc;
  *count = static_cast<int32_t>(tags.size());
  // Unlike CopyList, this asks for a buffer even when the group is empty: a null buffer then gives
  // TDFF_ERR_INSUFFICENT_BUFFER with count 0, which EnumerateIds expects from a successful size
  // query.
  if (!buffer || capacity < *count) return TDFF_ERR_INSUFFICENT_BUFFER;
  if (!tags.empty()) std::memcpy(buffer, tags.data(), tags.size() * sizeof(int32_t));
  return TDFF_OK;
}

int CResourceDocument::ReadParamIds(std::vector<int32_t>* ids) {
  return EnumerateIds(
      [this](int32_t* buffer, int32_t capacity, int32_t* count) {
        return EnumParamIDs(buffer, capacity, count);
      },
      ids);
}

int CResourceDocument::ReadPmParamIds(int32_t pm, std::vector<int32_t>* ids) {
  return EnumerateIds(
      [this, pm](int32_t* buffer, int32_t capacity, int32_t* count) {
        return EnumPmParamIDs(pm, buffer, capacity, count);
      },
      ids);
}

int CResourceDocument::LocateParamGroup(int32_t pm, int32_t id, TdffGroupHandle* out) {
  // A negative pm stands for the general parameter information, any other for the overrides of
  // that print mode. Each has its own list of positions.
  std::vector<LocatedParam>& list = pm < 0 ? located_params_ : located_overrides_;
  for (const LocatedParam& p : list) {
    if (p.pm == pm && p.id == id) {
      *out = p.position;
      return TDFF_OK;
    }
  }
  std::vector<int32_t> path;
  bool valid = pm < 0 ? MakePath({kParamInfoRoot, kParamInfo, id}, &path)
                      : MakePath({kParamInfoRoot, kPmOverrides, pm, id}, &path);
  if (!valid) return TDFF_ERR_NOTSUPPORT;
  TdffGroupHandle position = 0;
  int rc = doc_.LocateGroup(path.data(), &position);
  if (rc != TDFF_OK) return rc;
  // Only groups that were found are remembered; a missing one is looked up again on the next call.
  list.push_back({pm, id, position});
  *out = position;
  return TDFF_OK;
}

int CResourceDocument::ReadParamGroups(int32_t pm, const std::vector<int32_t>& ids,
                                       std::vector<std::vector<TdffRawEntry>>* entries,
                                       std::vector<ParamGroupEntries>* groups) {
  // Sized once, before any pointer is taken: groups points at these vectors, and letting entries
  // grow inside the loop could move them. The caller must keep entries alive for as long as it
  // uses groups.
  entries->assign(ids.size(), {});
  groups->clear();
  const int32_t here[] = {kTdffPathEnd};
  for (size_t i = 0; i < ids.size(); ++i) {
    TdffGroupHandle position = 0;
    int rc = LocateParamGroup(pm, ids[i], &position);
    if (rc == TDFF_OK) rc = ReadGroup(here, &position, &(*entries)[i]);
    if (rc != TDFF_OK) return rc;
    groups->push_back({ids[i], &(*entries)[i]});
  }
  return TDFF_OK;
}

int CResourceDocument::PackParamGroup(int32_t pm, int32_t id, void* buffer, int32_t* size) {
  TdffGroupHandle position = 0;
  int rc = LocateParamGroup(pm, id, &position);
  // A parameter without a group is not an error: size becomes 0, with TDFF_OK when a buffer was
  // given and TDFF_ERR_INSUFFICENT_BUFFER for a size query.
  if (rc == TDFF_ERR_NOTSUPPORT) {
    *size = 0;
    return buffer ? TDFF_OK : TDFF_ERR_INSUFFICENT_BUFFER;
  }
  if (rc != TDFF_OK) return rc;
  std::vector<TdffRawEntry> entries;
  const int32_t here[] = {kTdffPathEnd};
  rc = ReadGroup(here, &position, &entries);
  if (rc != TDFF_OK) return rc;
  if (pm < 0) return PackParamIdInfo({{id, &entries}}, true, buffer, size);
  return PackPmParamInfo({{id, &entries}}, buffer, size);
}

int CResourceDocument::EnumParamIDInfo(void* buffer, int32_t* count, int32_t* size) {
  if (!count || !size) return TDFF_ERR_PARAM;
  std::vector<int32_t> ids;
  int rc = ReadParamIds(&ids);
  if (rc != TDFF_OK) return rc;
  std::vector<std::vector<TdffRawEntry>> entries;
  std::vector<ParamGroupEntries> groups;
  // -1 selects the general parameter information in LocateParamGroup.
  rc = ReadParamGroups(-1, ids, &entries, &groups);
  if (rc != TDFF_OK) return rc;
  *count = static_cast<int32_t>(ids.size());
  // The count is stored before packing, so it is known even if the buffer turns out too small for
  // the records.
  return PackParamIdInfo(groups, true, buffer, size);
}

int CResourceDocument::GetParamIDInfo(int32_t id, void* buffer, int32_t* size) {
  if (!size) return TDFF_ERR_PARAM;
  return PackParamGroup(-1, id, buffer, size);
}

int CResourceDocument::EnumPmParamIDInfo(int32_t pm, void* buffer, int32_t* count,
                                         int32_t* size) {
  if (!count || !size) return TDFF_ERR_PARAM;
  std::vector<int32_t> ids;
  int rc = ReadPmParamIds(pm, &ids);
  if (rc != TDFF_OK) return rc;
  std::vector<std::vector<TdffRawEntry>> entries;
  std::vector<ParamGroupEntries> groups;
  rc = ReadParamGroups(pm, ids, &entries, &groups);
  if (rc != TDFF_OK) return rc;
  *count = static_cast<int32_t>(ids.size());
  return PackPmParamInfo(groups, buffer, size);
}

int CResourceDocument::GetPmParamIDInfo(int32_t pm, int32_t id, void* buffer, int32_t* size) {
  if (!size) return TDFF_ERR_PARAM;
  // PackParamGroup would take a negative pm as the general information and pack another kind of
  // record, so it is stopped here.
  if (pm < 0) return TDFF_ERR_NOTSUPPORT;
  return PackParamGroup(pm, id, buffer, size);
}

// ---------------------------------------------------------------------------
// Writing parameter information (tree documents)

namespace {

int SetInts(TdffDocument* doc, const std::vector<int32_t>& path, const int32_t* values,
            int32_t count) {
  // Null values are accepted with a count of 0, which writes the field as an empty value.
  if (count < 0 || (count > 0 && !values)) return TDFF_ERR_PARAM;
  return doc->SetValue(path.data(), TDFF_TYPE_32BIT_B, static_cast<uint32_t>(count), values);
}

int SetOne(TdffDocument* doc, const std::vector<int32_t>& path, int32_t value) {
  return SetInts(doc, path, &value, 1);
}

// Writes the fields an override group also holds.
int SetCheckFields(TdffDocument* doc, std::initializer_list<int32_t> group, int32_t check_kind,
                   const int32_t* ranges, int32_t range_count, const int32_t* allowed,
                   int32_t allowed_count, int32_t count_check_kind, const int32_t* count_ranges,
                   int32_t count_range_count, int32_t allow_empty, const void* default_values,
                   int32_t default_count, int32_t default_type) {
  // Returns a fresh path for one field of the group. As a temporary it lives until the end of the
  // statement that calls SetInts, SetOne or SetValue, which is long enough for its data pointer.
  auto path = [&](int32_t field) {
    std::vector<int32_t> p(group);
    p.push_back(field);
    p.push_back(kTdffPathEnd);
    return p;
  };
  // Range counts are in pairs and are doubled below: the largest one accepted, 1073741823, becomes
  // 2147483646 and still fits in 32 bits. The test comes before the first write.
  if (range_count < 0 || count_range_count < 0 || range_count > INT32_MAX / 2 ||
      count_range_count > INT32_MAX / 2)
    return TDFF_ERR_PARAM;
  int rc = SetOne(doc, path(kFieldCheckKind), check_kind);
  if (rc == TDFF_OK) rc = SetInts(doc, path(kFieldRanges), ranges, 2 * range_count);
  if (rc == TDFF_OK) rc = SetInts(doc, path(kFieldAllowed), allowed, allowed_count);
  if (rc == TDFF_OK) rc = SetOne(doc, path(kFieldCountCheckKind), count_check_kind);
  if (rc == TDFF_OK)
    rc = SetInts(doc, path(kFieldCountRanges), count_ranges, 2 * count_range_count);
  if (rc == TDFF_OK) rc = SetOne(doc, path(kFieldAllowEmpty), allow_empty);
  // Without default items no default field is written, while empty range and allowed lists are
  // written as empty values. The item type comes from the caller, since a default may be 32-bit
  // items or bytes.
  if (rc == TDFF_OK && default_count > 0) {
    if (!default_values) return TDFF_ERR_PARAM;
    rc = doc->SetValue(path(kFieldDefault).data(), default_type,
                       static_cast<uint32_t>(default_count), default_values);
  }
  return rc;
}

}  // namespace

int CResourceDocument::SetParamIDInfo(int32_t id, const PARAM_ID_INFO* records, int32_t count,
                                      int32_t default_type) {
  // With the terminator excluded here, the MakePath calls below cannot fail. Records are written
  // field by field, and a failure leaves the fields already written in the document.
  if (count < 0 || (count > 0 && !records) || id == kTdffPathEnd) return TDFF_ERR_PARAM;
  for (int32_t i = 0; i < count; ++i) {
    const PARAM_ID_INFO& r = records[i];
    std::vector<int32_t> path;
    MakePath({kParamInfoRoot, kParamInfo, id, kFieldType}, &path);
    int rc = SetOne(&doc_, path, r.type);
    if (rc != TDFF_OK) return rc;
    MakePath({kParamInfoRoot, kParamInfo, id, kFieldAccess}, &path);
    rc = SetOne(&doc_, path, r.access);
    if (rc != TDFF_OK) return rc;
    rc = SetCheckFields(&doc_, {kParamInfoRoot, kParamInfo, id}, r.check_kind, r.ranges,
                        r.range_count, r.allowed_values, r.allowed_count, r.count_check_kind,
                        r.count_ranges, r.count_range_count, r.allow_empty, r.default_values,
                        r.default_count, default_type);
    if (rc != TDFF_OK) return rc;
    if (r.name) {
      MakePath({kParamInfoRoot, kParamInfo, id, kFieldName}, &path);
      // The length includes the terminating zero, so the name \"ab\" is stored as 3 bytes. A null
      // name writes no field.
      rc = doc_.SetValue(path.data(), TDFF_TYPE_TEXT,
                         static_cast<uint32_t>(std::strlen(r.name)) + 1, r.name);
      if (rc != TDFF_OK) return rc;
    }
    MakePath({kParamInfoRoot, kParamInfo, id, kFieldPublicId}, &path);
    rc = SetOne(&doc_, path, r.public_id);
    if (rc != TDFF_OK) return rc;
  }
  return TDFF_OK;
}

int CResourceDocument::SetPmParamIDInfo(int32_t pm, const PM_PARAM_INFO* records, int32_t count,
                                        int32_t default_type) {
  if (count < 0 || (count > 0 && !records) || pm == kTdffPathEnd) return TDFF_ERR_PARAM;
  for (int32_t i = 0; i < count; ++i) {
    const PM_PARAM_INFO& r = records[i];
    // Tested for each record as it is reached, so records before a refused one have already been
    // written.
    if (r.internal_id == kTdffPathEnd) return TDFF_ERR_PARAM;
    // An override group gets the check fields and the default only; type, access, name and public
    // id are written by SetParamIDInfo alone.
    int rc = SetCheckFields(&doc_, {kParamInfoRoot, kPmOverrides, pm, r.internal_id},
                            r.check_kind, r.ranges, r.range_count, r.allowed_values,
                            r.allowed_count, r.count_check_kind, r.count_ranges,
                            r.count_range_count, r.allow_empty, r.default_values,
                            r.default_count, default_type);
    if (rc != TDFF_OK) return rc;
  }
  return TDFF_OK;
}
