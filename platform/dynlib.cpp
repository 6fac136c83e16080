/*
 * Wraps dlopen, dlsym and dlclose around one owned handle; opening again first closes the library
 * held, which invalidates addresses taken from it.
 */
#include "platform/dynlib.h"

#include <dlfcn.h>

namespace platform {

namespace {
// Reading dlerror also clears it, so the text is fetched once and kept in a local.
void TakeLoaderError(std::string* error) {
  const char* text = dlerror();
  if (error) *error = text ? text : "unknown loader error";
}
}  // namespace

bool DynLib::Open(const char* path, std::string* error) {
  Close();
  if (!path) {
    if (error) *error = "no library path";
    return false;
  }
  // Drops any stale message, so a later one belongs to this call.
  dlerror();
  handle_ = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    TakeLoaderError(error);
    return false;
  }
  return true;
}

void* DynLib::Symbol(const char* name, std::string* error) const {
  if (!handle_ || !name) {
    if (error) *error = "library not loaded";
    return nullptr;
  }
  dlerror();
  void* address = dlsym(handle_, name);
  if (!address) TakeLoaderError(error);
  return address;
}

void DynLib::Close() {
  if (handle_) {
    dlclose(handle_);
    handle_ = nullptr;
  }
}

}  // namespace platform
