#include "tone/ctab/codec_memory.h"

#include <cstdlib>

#include "tone/ctab/table_codec.h"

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

int32_t CodecTake(size_t size, bool zeroed, void** handle, void** data) {
  *handle = CodecAllocate(size, zeroed);
  if (*handle == nullptr) return kCodecErrAlloc;
  *data = CodecLock(*handle);
  if (*data == nullptr) {
    CodecFree(*handle);
    *handle = nullptr;
    return kCodecErrLock;
  }
  return 0;
}

int32_t CodecRelease(void* handle) {
  if (CodecUnlock(handle) != 0) return kCodecErrUnlock;
  return CodecFree(handle) != 0 ? kCodecErrFree : 0;
}
