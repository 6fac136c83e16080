/*
 * Wraps C library functions and the resource manager as plain functions, and puts their addresses
 * in the table the engine calls back through. Resource requests find their manager through the
 * user data pointer stored in the same table. Most wrappers check for null pointers or bad counts
 * first, because the engine passes signed sizes that the C library would take as unsigned.
 */
#include "tone/front/qce_services.h"

#include <cstdlib>
#include <cstring>

#include "common/strings.h"
#include "tone/front/resource_manager.h"

namespace {

// The engine calls these from its own code: nothing may escape them.

void* Allocate(int32_t count, int32_t size) {
  // A negative number would turn into a huge unsigned size. The block comes zeroed, and calloc
  // itself refuses a product that overflows.
  if (size <= 0 || count < 0) return nullptr;
  return std::calloc(static_cast<size_t>(count), static_cast<size_t>(size));
}

void Free(void* block) { std::free(block); }

void* GetResource(void* user_data, int32_t* size, int32_t id, int32_t /*kind*/) {
  if (user_data == nullptr) return nullptr;
  try {
    return static_cast<CResourceManager*>(user_data)->GetResource(id, size);
  } catch (...) {
    return nullptr;
  }
}

// Resource blocks must come back here and not through Free: the resource files make them with
// new[], and the edit layer may still be using its own.
void ReleaseResource(void* user_data, void* data) {
  if (user_data == nullptr) return;
  static_cast<CResourceManager*>(user_data)->Release(data);
}

void* CopyMemory(void* destination, const void* source, int32_t count) {
  if (destination != nullptr && source != nullptr && count > 0)
    std::memcpy(destination, source, static_cast<size_t>(count));
  return destination;
}

// A negative count fills nothing: as a size it would run past any block.
void* FillMemory(void* block, int32_t value, int32_t count) {
  if (block != nullptr && count > 0) std::memset(block, value, static_cast<size_t>(count));
  return block;
}

// Reduces memcmp's result to its sign, so 7 becomes 1. A null block or a count of 0 or less
// compares as equal.
int32_t CompareMemory(const void* a, const void* b, int32_t count) {
  if (count <= 0 || a == nullptr || b == nullptr) return 0;
  const int r = std::memcmp(a, b, static_cast<size_t>(count));
  return r == 0 ? 0 : (r < 0 ? -1 : 1);
}

char* CopyText(char* destination, const char* source) {
  if (destination == nullptr || source == nullptr) return nullptr;
  return std::strcpy(destination, source);
}

int32_t CompareTexts(const char* a, const char* b) { return StrCompare(a, b); }

// Unlike CompareMemory, this passes on the library's result as it is, so only its sign has a
// meaning.
int32_t CompareCharacters(const char* a, const char* b, int32_t n) {
  if (n <= 0) return 0;
  return std::strncmp(a != nullptr ? a : "", b != nullptr ? b : "", static_cast<size_t>(n));
}

int32_t TextLength(const char* text) {
  return text != nullptr ? static_cast<int32_t>(std::strlen(text)) : 0;
}

}  // namespace

KOLO_RESULT HtFillServices(QCE_SERVICES* services, CResourceManager* manager) {
  if (services == nullptr) return KOLO_ERR_PARAM;
  services->allocate = &Allocate;
  services->free = &Free;
  services->get_resource = &GetResource;
  services->release_resource = &ReleaseResource;
  // Stored without ownership: the manager must live as long as the engine can still request or
  // release resources.
  services->user_data = manager;
  services->copy_memory = &CopyMemory;
  services->fill_memory = &FillMemory;
  services->compare_memory = &CompareMemory;
  services->copy_text = &CopyText;
  services->compare_texts = &CompareTexts;
  services->compare_n_characters = &CompareCharacters;
  services->text_length = &TextLength;
  services->text_to_integer = &StrToInt;
  return KOLO_OK;
}
