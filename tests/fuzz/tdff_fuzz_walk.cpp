/*
 * Walks a document by its own directory: a group's entries are listed, their tags queried for
 * values, and subgroups entered recursively, all on one shared path vector that is put back after
 * each step. Failed queries merely cut the walk short, while a broken property ends the process
 * through FuzzFail. The round trip saves a tree and compares what the tree and file-backed readers
 * make of that image.
 */
#include "tests/fuzz/tdff_fuzz_walk.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Walker {
  TdffDocument& doc;
  int budget = 100;

  // On entry the path holds tags only; -1 is pushed for a query on the group itself and popped
  // again. At most 100 groups get past the budget test, and none deeper than 8 tags, so nested
  // input cannot recurse without end.
  void Group(std::vector<int32_t>& path) {
    if (--budget < 0 || path.size() > 8) return;
    path.push_back(-1);
    uint32_t n = 0;
    const bool file_backed = doc.Mode() != kTdffModeTree;
    if (doc.GetEntryCount(path.data(), &n) == TDFF_OK && file_backed) {
      std::vector<TdffRawEntry> list;
      doc.ReadGroupEntries(path.data(), static_cast<int32_t>(path.size()), &list);
      if (list.size() > n) FuzzFail("a group read gave more entries than it counts");
    }
    TdffGroupHandle handle = 0;
    const bool located = path.size() > 1 && doc.LocateGroup(path.data(), &handle) == TDFF_OK;
    path.pop_back();
    for (uint32_t i = 0; i < n && i < 64 && budget > 0; ++i) {
      int32_t tag = 0, type = 0;
      uint32_t count = 0;
      path.push_back(-1);
      int rc = doc.GetEntryInfo(path.data(), static_cast<int32_t>(i), &tag, &type, &count);
      path.pop_back();
      if (rc != TDFF_OK) break;
      // -1 ends a path, so an entry with that tag could not be addressed by one.
      if (tag == -1) continue;
      path.push_back(tag);
      Value(path, nullptr);
      if (located) Value(path, &handle);
      if (type == TDFF_TYPE_GROUP) Group(path);
      path.pop_back();
    }
  }

  void Value(std::vector<int32_t>& path, const TdffGroupHandle* start) {
    // From a located group the path is just the last tag: {5, 7} becomes {7, -1} instead of {5, 7,
    // -1}.
    std::vector<int32_t> p = start ? std::vector<int32_t>{path.back()} : path;
    p.push_back(-1);
    int32_t type = 0;
    uint32_t count = 0;
    if (doc.GetValue(p.data(), &type, &count, nullptr, 0, start) != TDFF_ERR_INSUFFICENT_BUFFER) return;
    uint64_t bytes = static_cast<uint64_t>(TdffElementSize(type)) * count;
    if (bytes > (1u << 16)) return;
    // The spare byte keeps data() non-null for a value of 0 bytes; a null buffer is how the size
    // is asked for.
    std::vector<uint8_t> buffer(bytes + 1);
    doc.GetValue(p.data(), &type, &count, buffer.data(), count, start);
  }
};

std::vector<uint8_t> Save(TdffDocument& doc) {
  uint32_t required = 0;
  if (doc.SaveMemory(nullptr, 0, &required, kTdffLittleEndian) != TDFF_ERR_INSUFFICENT_BUFFER)
    FuzzFail("a loaded tree cannot report its size");
  std::vector<uint8_t> image(required, 0);
  if (doc.SaveMemory(image.data(), required, &required, kTdffLittleEndian) != TDFF_OK)
    FuzzFail("a loaded tree cannot be saved");
  return image;
}

}  // namespace

void FuzzFail(const char* what) {
  std::fprintf(stderr, "tdff fuzz: %s\n", what);
  std::abort();
}

void WalkDocument(TdffDocument& doc) {
  Walker walker{doc};
  std::vector<int32_t> path;
  walker.Group(path);
  if (doc.Mode() != kTdffModeTree) {
    std::vector<TdffRawEntry> list;
    for (int32_t i = 0; i < 4; ++i) doc.ReadSubgroupEntries(i, &list);
  }
}

void CheckRoundTrip(TdffDocument& doc) {
  // The second save is compared with this first one, not with the input, whose layout may differ
  // from what Save writes.
  std::vector<uint8_t> first = Save(doc);
  TdffDocument again;
  if (again.OpenMemory(first.data(), static_cast<uint32_t>(first.size()), kTdffModeTree) != TDFF_OK)
    FuzzFail("a saved image does not load as a tree");
  std::vector<uint8_t> second = Save(again);
  if (first != second) FuzzFail("load and save of a saved image changed it");
  TdffDocument file_backed;
  if (file_backed.OpenMemory(first.data(), static_cast<uint32_t>(first.size()), kTdffModeFile) != TDFF_OK)
    FuzzFail("a saved image does not open file-backed");
  int32_t root[] = {-1};
  uint32_t a = 0, b = 0;
  if (file_backed.GetEntryCount(root, &a) != TDFF_OK || again.GetEntryCount(root, &b) != TDFF_OK || a != b)
    FuzzFail("the two readers disagree on a saved image");
}
