/*
 * Supplies heap blocks under the codec's own error codes. CodecTake and CodecRelease bundle the
 * single steps, so a block obtained from the first goes back through the second.
 */
#include "tone/ctab/codec_memory.h"

#include <cstdlib>

#include "tone/cmm/cmm_platform.h"
#include "tone/ctab/table_codec.h"

void* CodecAllocate(size_t size, bool zeroed) {
  if (size == 0) return nullptr;
  return zeroed ? std::calloc(1, size) : std::malloc(size);
}

// The colour-matching platform's lock and unlock steps.
void* CodecLock(void* handle) { return ReturnArgument(handle); }

int32_t CodecUnlock(void* handle) { return CmmUnlockBlock(handle); }

int32_t CodecFree(void* handle) {
  std::free(handle);
  return 0;
}

// A size of 0 yields no block and so reports kCodecErrAlloc. After a failed lock the block is
// freed and *handle nulled, which leaves the caller nothing to release.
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
