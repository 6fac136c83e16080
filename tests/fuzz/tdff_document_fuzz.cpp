// Opens the input as a memory image, file-backed and as a tree, and runs
// every kind of query; a tree that loads must save and load again.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/tdff_fuzz_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  const uint32_t n = static_cast<uint32_t>(size);
  {
    TdffDocument doc;
    if (doc.OpenMemory(data, n, kTdffModeFile) == TDFF_OK) WalkDocument(doc);
  }
  {
    TdffDocument doc;
    if (doc.OpenMemory(data, n, kTdffModeTree) == TDFF_OK) {
      WalkDocument(doc);
      CheckRoundTrip(doc);
    }
  }
  return 0;
}
