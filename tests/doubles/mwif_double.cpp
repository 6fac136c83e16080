// A stand-in for koloweave with its four MWIF_ exports, built only for tests.
// Compiled with KOLO_DOUBLE_WITHOUT_MOVE_DOWN it lacks MWIF_MoveDown, so a
// binding can be seen to refuse a library that misses one name.
#include <new>

#include "common/mwif_records.h"
#include "kolo/kolo_export.h"
#include "kolo/kolo_result.h"

namespace {
struct Context {
  int32_t pages = 0;
};
}  // namespace

KOLO_EXPORT KOLO_RESULT MWIF_Initialize(MWHANDLE* handle, const MWIF_INIT_PARAM* init) {
  if (handle == nullptr || init == nullptr) return KOLO_ERR_PARAM;
  Context* context = *handle != nullptr ? static_cast<Context*>(*handle) : new (std::nothrow) Context;
  if (context == nullptr) return KOLO_ERR_MEMORY;
  ++context->pages;
  *handle = context;
  return 0;
}

KOLO_EXPORT KOLO_RESULT MWIF_DoMicroWeave(MWHANDLE handle, const MWIF_DO_PARAM* param) {
  if (handle == nullptr || param == nullptr) return KOLO_ERR_PARAM;
  return 0;
}

#ifndef KOLO_DOUBLE_WITHOUT_MOVE_DOWN
KOLO_EXPORT KOLO_RESULT MWIF_MoveDown(MWHANDLE handle, int32_t /*lines*/, int32_t /*position*/) {
  return handle != nullptr ? 0 : KOLO_ERR_PARAM;
}
#endif

KOLO_EXPORT KOLO_RESULT MWIF_Terminate(MWHANDLE handle, int32_t /*flag*/) {
  if (handle == nullptr) return KOLO_ERR_PARAM;
  delete static_cast<Context*>(handle);
  return 0;
}
