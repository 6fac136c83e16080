// Sizes and decompresses the input as the container of the weave resource,
// into a buffer of the size it asks for and into one a byte short.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "weave/mw_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  const auto n = static_cast<int32_t>(size);
  MW_SERVICES services;
  MwFillServices(&services);
  int32_t dest_size = 0;
  if (MW_GetResourceDataSize(data, n, &dest_size) != 0) {
    uint8_t small[16];
    MW_DecompressResource(data, n, small, sizeof(small), nullptr, &services);
    return 0;
  }
  // Every size the decoder accepts (up to 16 MiB): decoding stops where the
  // stream ends, so a large stated size costs an allocation, not the time
  // of writing it. The buffer is left unset: nothing is read that the
  // decoder has not written.
  std::unique_ptr<uint8_t[]> dest(new uint8_t[static_cast<size_t>(dest_size)]);
  MW_DecompressResource(data, n, dest.get(), dest_size, nullptr, &services);
  MW_DecompressResource(data, n, dest.get(), dest_size - 1, nullptr, &services);
  return 0;
}
