// Loads the input as a directory into a tree (the first byte picks the byte
// order), then edits and saves it; what loads must save and load again.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "tdff/tdff_entry.h"
#include "tdff/tdff_stream.h"
#include "tests/fuzz/tdff_fuzz_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > UINT32_MAX) return 0;
  std::vector<uint8_t> bytes(data + 1, data + size);
  TdffMemoryStream in;
  in.Attach(bytes.data(), static_cast<uint32_t>(bytes.size()));
  in.SetByteOrder((data[0] & 1) ? kTdffBigEndian : kTdffLittleEndian);
  TdffTreeBody tree;
  int rc = tree.Load(&in);

  // Edits on whatever loaded, even after a failed load.
  int32_t root[] = {-1};
  tree.SortEntries(root, data[0] & 2);
  if (tree.EntryCount() > 1) tree.MoveEntry(root, 0, static_cast<int32_t>(tree.EntryCount() - 1));
  TdffTreeBody copy;
  for (uint32_t i = 0; i < tree.EntryCount() && i < 16; ++i) {
    TdffEntry* e = nullptr;
    if (tree.GetEntryAt(static_cast<int32_t>(i), &e) == TDFF_OK) {
      int32_t into[] = {0x7F, -1};
      copy.PutEntry(into, e);
    }
  }
  if (rc != TDFF_OK) return 0;

  uint32_t size_a = 0;
  if (tree.GetStoredSize(&size_a) != TDFF_OK) FuzzFail("a loaded tree has no stored size");
  std::vector<uint8_t> out(size_a, 0);
  TdffMemoryStream s;
  s.Attach(out.data(), size_a);
  s.SetByteOrder(in.ByteOrder());
  if (tree.Save(&s) != TDFF_OK) FuzzFail("a loaded tree does not save");
  if (static_cast<uint64_t>(s.Tell()) != size_a) FuzzFail("the save did not end at the stored size");

  // The saved directory is a group's value too.
  std::unique_ptr<TdffEntry> group(CreateTdffEntry(1, TDFF_TYPE_GROUP));
  if (in.ByteOrder() == kTdffLittleEndian) {
    if (group->SetData(out.data(), size_a) != TDFF_OK) FuzzFail("a saved directory does not load");
    if (group->GetCount() != size_a) FuzzFail("a reloaded directory changed size");
  }
  int32_t first[] = {0, -1};
  tree.RemoveEntry(first);
  return 0;
}
