// The recording kolotone double (see htif_double.h). Compiled with
// KOLO_DOUBLE_WITHOUT_DOUBLE_GAMMA it lacks HTIF_GetDoubleGamma, an export
// kolocore binds but never calls.
#include "tests/doubles/htif_double.h"

#include <cstring>
#include <mutex>
#include <new>

#include "kolo/kolo_export.h"

namespace {

HT_DOUBLE_STATE g_state;
// kolocore sets up a page's instances on several threads: the record keeps
// each call whole.
std::recursive_mutex g_lock;

struct Instance {
  int32_t serial;
  int32_t position;
};

int32_t Serial(void* handle) { return handle != nullptr ? static_cast<Instance*>(handle)->serial : 0; }

// Records the call and gives its answer.
KOLO_RESULT Call(HT_DOUBLE_FUNCTION function, void* handle, int32_t value = 0) {
  std::lock_guard<std::recursive_mutex> hold(g_lock);
  const int32_t n = ++g_state.call_count[function];
  if (g_state.calls_num < kHtDoubleCallMax) g_state.calls[g_state.calls_num++] = {function, Serial(handle), value};
  if (function == g_state.fail_function && n == g_state.fail_at) return g_state.fail_result;
  return 0;
}

}  // namespace

KOLO_EXPORT HT_DOUBLE_STATE* HtDouble_State() { return &g_state; }

KOLO_EXPORT void HtDouble_Reset() {
  std::memset(&g_state, 0, sizeof(g_state));
  g_state.fail_function = -1;
  g_state.process_lines = 2;
}

KOLO_EXPORT KOLO_RESULT HTIF_Initialize(void** pHandle, const HTIF_INIT_PARAM* initParam) {
  if (pHandle == nullptr || initParam == nullptr) return KOLO_ERR_PARAM;
  std::lock_guard<std::recursive_mutex> hold(g_lock);
  Instance* instance = static_cast<Instance*>(*pHandle);
  const int32_t again = instance != nullptr ? 1 : 0;
  const KOLO_RESULT result = Call(kHtInitialize, instance, again);
  HT_DOUBLE_INIT* init = g_state.inits_num < kHtDoubleInitMax ? &g_state.inits[g_state.inits_num++] : nullptr;
  if (init != nullptr) {
    std::memset(init, 0, sizeof(*init));
    init->again = again;
    init->record = *initParam;
    const int32_t c = initParam->ht_conv_index;
    if (initParam->p_conv_info != nullptr && initParam->p_image_info != nullptr && c >= 0 &&
        c < initParam->ht_conv_info_num) {
      const int32_t m = initParam->p_conv_info[c].image_index;
      if (m >= 0 && m < initParam->ht_image_info_num) init->image = initParam->p_image_info[m];
    }
  }
  if (result != 0) {
    // As kolotone does: a failed initialisation leaves no instance.
    if (instance != nullptr) {
      delete instance;
      --g_state.live;
    }
    *pHandle = nullptr;
    return result;
  }
  if (instance == nullptr) {
    instance = new (std::nothrow) Instance{++g_state.created, 0};
    if (instance == nullptr) return KOLO_ERR_MEMORY;
    ++g_state.live;
  }
  if (init != nullptr) init->instance = instance->serial;
  *pHandle = instance;
  return 0;
}

KOLO_EXPORT KOLO_RESULT HTIF_StartPage(void* handle, const HTIF_SWITCH_POS* /*switch_pos*/) {
  return Call(kHtStartPage, handle);
}

KOLO_EXPORT KOLO_RESULT HTIF_GetInkBufferSize(void* handle, int32_t* pSize, int32_t Line, int32_t UseInkNum) {
  if (pSize != nullptr) *pSize = Line * UseInkNum;
  return Call(kHtGetInkBufferSize, handle);
}

KOLO_EXPORT KOLO_RESULT HTIF_GetOutputBufferSize(void* handle, int32_t* pSize, int32_t Line, int32_t UseInkNum) {
  if (pSize != nullptr) *pSize = Line * UseInkNum;
  return Call(kHtGetOutputBufferSize, handle);
}

KOLO_EXPORT KOLO_RESULT HTIF_GetVPosition(void* handle, int32_t* pVPosition) {
  if (pVPosition != nullptr && handle != nullptr) *pVPosition = static_cast<Instance*>(handle)->position;
  return Call(kHtGetVPosition, handle);
}

KOLO_EXPORT KOLO_RESULT HTIF_SetVPosition(void* handle, int32_t vPosition) {
  if (handle != nullptr) static_cast<Instance*>(handle)->position = vPosition;
  return Call(kHtSetVPosition, handle, vPosition);
}

KOLO_EXPORT KOLO_RESULT HTIF_GetUnprocessedLineNum(void* handle, int32_t* pNum) {
  if (pNum != nullptr) *pNum = 0;
  return Call(kHtGetUnprocessedLineNum, handle);
}

KOLO_EXPORT KOLO_RESULT HTIF_DoConvertColor(void* handle, const HTIF_DO_PARAM* /*pDoParam*/,
                                            HTIF_DO_OUTPUT* /*pDoOutoput*/) {
  return Call(kHtDoConvertColor, handle);
}

KOLO_EXPORT KOLO_RESULT HTIF_DoHalftone(void* handle, const HTIF_DO_PARAM* /*pDoParam*/,
                                        HTIF_DO_OUTPUT* /*pDoOutoput*/) {
  return Call(kHtDoHalftone, handle);
}

KOLO_EXPORT KOLO_RESULT HTIF_Remaind(void* handle, HTIF_DO_OUTPUT* /*pDoOutoput*/) { return Call(kHtRemaind, handle); }

KOLO_EXPORT KOLO_RESULT HTIF_EndPage(void* handle) { return Call(kHtEndPage, handle); }

KOLO_EXPORT KOLO_RESULT HTIF_Terminate(void* handle, int32_t /*unused*/) {
  std::lock_guard<std::recursive_mutex> hold(g_lock);
  const KOLO_RESULT result = Call(kHtTerminate, handle);
  if (handle != nullptr) {
    delete static_cast<Instance*>(handle);
    --g_state.live;
  }
  return result;
}

KOLO_EXPORT KOLO_RESULT HTIF_ReInitCheck(void* handle, const HTIF_INIT_PARAM* /*initParam*/, int32_t* pNeed) {
  if (pNeed != nullptr) *pNeed = 0;
  return Call(kHtReInitCheck, handle);
}

#ifndef KOLO_DOUBLE_WITHOUT_DOUBLE_GAMMA
KOLO_EXPORT KOLO_RESULT HTIF_GetDoubleGamma(void* handle, int32_t /*num*/, int32_t* /*pDblg0*/,
                                            int32_t* /*pDblg255*/) {
  return Call(kHtGetDoubleGamma, handle);
}
#endif

KOLO_EXPORT KOLO_RESULT HTIF_GetOutBufSizeInHtBuf(void* handle, int32_t* pSize, int32_t* pLineNum) {
  if (pSize != nullptr) *pSize = 0;
  if (pLineNum != nullptr) *pLineNum = g_state.process_lines;
  return Call(kHtGetOutBufSizeInHtBuf, handle);
}

KOLO_EXPORT KOLO_RESULT HTIF_GetProcessLine(void* handle, int32_t* pLineNum) {
  if (pLineNum != nullptr) *pLineNum = g_state.process_lines;
  return Call(kHtGetProcessLine, handle);
}

KOLO_EXPORT KOLO_RESULT HTIF_GetInkOrder(void* handle, int32_t* pInkNum, unsigned char** ppInkOrder) {
  if (pInkNum != nullptr) *pInkNum = g_state.ink_order_num;
  if (ppInkOrder != nullptr) *ppInkOrder = g_state.ink_order;
  return Call(kHtGetInkOrder, handle);
}

KOLO_EXPORT KOLO_RESULT HTIF_GetMsshtInfo(void* handle, int32_t* pMssht, int32_t* pHeadNum) {
  if (pMssht != nullptr) *pMssht = 0;
  if (pHeadNum != nullptr) *pHeadNum = 1;
  return Call(kHtGetMsshtInfo, handle);
}
