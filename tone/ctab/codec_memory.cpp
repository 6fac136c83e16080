#include "tone/ctab/codec_memory.h"

#include <cstdlib>

namespace {

// The colour engine's unlock service and the colour-matching platform's
// lock service, in their least form; the colour-matching module will bring
// its own, which these stand in for until then.
int32_t ReturnZero(void*) { return 0; }
void* ReturnArgument(void* value) { return value; }

}  // namespace

void* CodecAllocate(size_t size, bool zeroed) {
  if (size == 0) return nullptr;
  return zeroed ? std::calloc(1, size) : std::malloc(size);
}

void* CodecLock(void* handle) { return ReturnArgument(handle); }

int32_t CodecUnlock(void* handle) { return ReturnZero(handle); }

int32_t CodecFree(void* handle) {
  std::free(handle);
  return 0;
}
