// The exported interface of kolotone.
#include "tone/front/htif_exports.h"

#include <new>

#include "common/exception.h"
#include "tone/front/ht_interface.h"

namespace {

CHtInterface* Instance(void* handle) { return static_cast<CHtInterface*>(handle); }

// Runs an export's work between its trace records; nothing escapes.
template <typename Work>
KOLO_RESULT Traced(CHtInterface* ht, const char* name, Work&& work) {
  ht->Trace().Enter(name);
  const KOLO_RESULT result = KoloGuard(work);
  ht->Trace().Leave(result);
  return result;
}

}  // namespace

KOLO_EXPORT KOLO_RESULT HTIF_Initialize(void** pHandle, const HTIF_INIT_PARAM* initParam) {
  if (pHandle == nullptr || initParam == nullptr) return KOLO_ERR_PARAM;
  CHtInterface* ht = *pHandle != nullptr ? Instance(*pHandle) : new (std::nothrow) CHtInterface;
  if (ht == nullptr) return KOLO_ERR_MEMORY;
  const KOLO_RESULT result = KoloGuard([&] {
    ht->TakeLogger(*initParam);
    return Traced(ht, "[HTIF_Initialize]", [&] { return ht->Initialize(*initParam); });
  });
  if (result != KOLO_OK) {
    // A failed initialisation leaves no instance behind, not even one that
    // existed before.
    delete ht;
    *pHandle = nullptr;
    return result;
  }
  *pHandle = ht;
  return KOLO_OK;
}

KOLO_EXPORT KOLO_RESULT HTIF_GetInkBufferSize(void* handle, int32_t* pSize, int32_t Line, int32_t UseInkNum) {
  if (handle == nullptr) return KOLO_ERR_PARAM;
  CHtInterface* ht = Instance(handle);
  return Traced(ht, "[HTIF_GetInkBufferSize]", [&] { return ht->GetInkBufferSize(pSize, Line, UseInkNum); });
}

KOLO_EXPORT KOLO_RESULT HTIF_GetOutputBufferSize(void* handle, int32_t* pSize, int32_t Line, int32_t UseInkNum) {
  if (handle == nullptr) return KOLO_ERR_PARAM;
  CHtInterface* ht = Instance(handle);
  return Traced(ht, "[HTIF_GetOutputBufferSize]", [&] { return ht->GetOutputBufferSize(pSize, Line, UseInkNum); });
}

KOLO_EXPORT KOLO_RESULT HTIF_StartPage(void* handle, const HTIF_SWITCH_POS* switch_pos) {
  if (handle == nullptr) return KOLO_ERR_PARAM;
  CHtInterface* ht = Instance(handle);
  return Traced(ht, "[HTIF_StartPage]", [&] { return ht->StartPage(switch_pos); });
}

KOLO_EXPORT KOLO_RESULT HTIF_GetVPosition(void* handle, int32_t* pVPosition) {
  if (handle == nullptr) return KOLO_ERR_PARAM;
  CHtInterface* ht = Instance(handle);
  return Traced(ht, "[HTIF_GetVPosition]", [&] { return ht->GetVPosition(pVPosition); });
}

KOLO_EXPORT KOLO_RESULT HTIF_SetVPosition(void* handle, int32_t vPosition) {
  if (handle == nullptr) return KOLO_ERR_PARAM;
  CHtInterface* ht = Instance(handle);
  return Traced(ht, "[HTIF_SetVPosition]", [&] { return ht->SetVPosition(vPosition); });
}

KOLO_EXPORT KOLO_RESULT HTIF_GetUnprocessedLineNum(void* handle, int32_t* pNum) {
  if (handle == nullptr) return KOLO_ERR_PARAM;
  CHtInterface* ht = Instance(handle);
  return Traced(ht, "[HTIF_GetUnprocessedLineNum]", [&] { return ht->GetUnprocessedLineNum(pNum); });
}

KOLO_EXPORT KOLO_RESULT HTIF_DoConvertColor(void* handle, const HTIF_DO_PARAM* pDoParam, HTIF_DO_OUTPUT* pDoOutoput) {
  if (handle == nullptr) return KOLO_ERR_PARAM;
  CHtInterface* ht = Instance(handle);
  return Traced(ht, "[HTIF_DoConvertColor]", [&] { return ht->DoConvertColor(pDoParam, pDoOutoput); });
}

KOLO_EXPORT KOLO_RESULT HTIF_DoHalftone(void* handle, const HTIF_DO_PARAM* pDoParam, HTIF_DO_OUTPUT* pDoOutoput) {
  if (handle == nullptr) return KOLO_ERR_PARAM;
  CHtInterface* ht = Instance(handle);
  return Traced(ht, "[HTIF_DoHalftone]", [&] { return ht->DoHalftone(pDoParam, pDoOutoput); });
}

KOLO_EXPORT KOLO_RESULT HTIF_Remaind(void* handle, HTIF_DO_OUTPUT* pDoOutoput) {
  if (handle == nullptr) return KOLO_ERR_PARAM;
  CHtInterface* ht = Instance(handle);
  return Traced(ht, "[HTIF_Remaind]", [&] { return ht->Remaind(pDoOutoput); });
}

KOLO_EXPORT KOLO_RESULT HTIF_EndPage(void* handle) {
  if (handle == nullptr) return KOLO_ERR_MEMORY;
  CHtInterface* ht = Instance(handle);
  return Traced(ht, "[HTIF_EndPage]", [&] { return ht->EndPage(); });
}

KOLO_EXPORT KOLO_RESULT HTIF_Terminate(void* handle, int32_t /*unused*/) {
  if (handle == nullptr) return KOLO_OK;
  CHtInterface* ht = Instance(handle);
  ht->Trace().Enter("[HTIF_Terminate]");
  KoloGuard([&] {
    ht->Terminate();
    return KOLO_OK;
  });
  ht->Trace().LeavePlain();
  delete ht;
  return KOLO_OK;
}

KOLO_EXPORT KOLO_RESULT HTIF_ReInitCheck(void* handle, const HTIF_INIT_PARAM* initParam, int32_t* pNeed) {
  if (handle == nullptr) return KOLO_ERR_PARAM;
  CHtInterface* ht = Instance(handle);
  return Traced(ht, "[HTIF_ReInitCheck]", [&] {
    if (initParam == nullptr) return KOLO_ERR_PARAM;
    return ht->ReInitCheck(*initParam, pNeed);
  });
}

KOLO_EXPORT KOLO_RESULT HTIF_GetOutBufSizeInHtBuf(void* handle, int32_t* pSize, int32_t* pLineNum) {
  if (handle == nullptr) return KOLO_ERR_PARAM;
  CHtInterface* ht = Instance(handle);
  return Traced(ht, "[HTIF_GetOutBufSizeInHtBuf]", [&] { return ht->GetOutBufSizeInHtBuf(pSize, pLineNum); });
}

KOLO_EXPORT KOLO_RESULT HTIF_GetDoubleGamma(void* handle, int32_t num, int32_t* pDblg0, int32_t* pDblg255) {
  if (handle == nullptr) return KOLO_ERR_PARAM;
  CHtInterface* ht = Instance(handle);
  return Traced(ht, "[HTIF_GetDoubleGamma]", [&] { return ht->GetDoubleGamma(num, pDblg0, pDblg255); });
}

KOLO_EXPORT KOLO_RESULT HTIF_GetProcessLine(void* handle, int32_t* pLineNum) {
  if (handle == nullptr) return KOLO_ERR_PARAM;
  CHtInterface* ht = Instance(handle);
  return Traced(ht, "[HTIF_GetProcessLine]", [&] { return ht->GetProcessLine(pLineNum); });
}

KOLO_EXPORT KOLO_RESULT HTIF_GetInkOrder(void* handle, int32_t* pInkNum, unsigned char** ppInkOrder) {
  if (handle == nullptr) return KOLO_ERR_PARAM;
  CHtInterface* ht = Instance(handle);
  return Traced(ht, "[HTIF_GetInkOrder]", [&] { return ht->GetInkOrder(pInkNum, ppInkOrder); });
}

KOLO_EXPORT KOLO_RESULT HTIF_GetMsshtInfo(void* handle, int32_t* pMssht, int32_t* pHeadNum) {
  if (handle == nullptr) return KOLO_ERR_PARAM;
  CHtInterface* ht = Instance(handle);
  return Traced(ht, "[HTIF_GetMsshtInfo]", [&] { return ht->GetMsshtInfo(pMssht, pHeadNum); });
}
