/*
 * Hands out heap blocks with a hidden header in front that holds the size, a lock count and a
 * marker. The handle is the header's address, while locking yields the data address just behind
 * it; the two are not interchangeable, and GlobalHandleOf converts back.
 */
#include "platform/globalmem.h"

#include <cstdint>
#include <cstdlib>

namespace platform {

namespace {

constexpr uint32_t kBlockMagic = 0x4B474D42u;  // marks a live block

// Sits in front of the caller's data; 16 bytes keep the data aligned as
// malloc's own.
struct alignas(16) BlockHeader {
  size_t size;
  uint32_t locks;
  uint32_t magic;
};
static_assert(sizeof(BlockHeader) == 16, "header keeps 16-byte alignment");

BlockHeader* HeaderOf(GlobalHandle handle) {
  auto* header = static_cast<BlockHeader*>(handle);
  return (header && header->magic == kBlockMagic) ? header : nullptr;
}

}  // namespace

GlobalHandle GlobalAllocBlock(size_t size) {
  if (size > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
  // A zero size still gets one byte, so the data address lies inside the allocation.
  void* raw = std::malloc(sizeof(BlockHeader) + (size ? size : 1));
  if (!raw) return nullptr;
  auto* header = static_cast<BlockHeader*>(raw);
  header->size = size;
  header->locks = 0;
  header->magic = kBlockMagic;
  return header;
}

void* GlobalLockBlock(GlobalHandle handle) {
  BlockHeader* header = HeaderOf(handle);
  if (!header) return nullptr;
  ++header->locks;
  return header + 1;
}

bool GlobalUnlockBlock(GlobalHandle handle) {
  BlockHeader* header = HeaderOf(handle);
  if (!header || header->locks == 0) return false;
  --header->locks;
  // True while locks remain: after two locks the first unlock gives true, the second false. An
  // invalid or unlocked handle also gives false.
  return header->locks != 0;
}

GlobalHandle GlobalFreeBlock(GlobalHandle handle) {
  BlockHeader* header = HeaderOf(handle);
  // Failure returns the handle itself, success null.
  if (!header) return handle;
  header->magic = 0;
  std::free(header);
  return nullptr;
}

GlobalHandle GlobalHandleOf(const void* pointer) {
  if (!pointer) return nullptr;
  // Valid only for the exact address GlobalLockBlock returned, as the header is read from the 16
  // bytes before it.
  auto* header = reinterpret_cast<BlockHeader*>(
      const_cast<char*>(static_cast<const char*>(pointer)) - sizeof(BlockHeader));
  return HeaderOf(header);
}

size_t GlobalBlockSize(GlobalHandle handle) {
  BlockHeader* header = HeaderOf(handle);
  return header ? header->size : 0;
}

}  // namespace platform
