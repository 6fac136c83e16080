// The exported interface of kolotone, as kolocore binds it by name. Each
// export works on one instance handle and returns a whole status code (main
// code, category and detail); nothing is thrown across it.
#pragma once

#include <cstdint>

#include "kolo/kolo_export.h"
#include "common/htif_records.h"
#include "kolo/kolo_result.h"

// Creates an instance (*pHandle null) or initialises the instance *pHandle
// again. A failed initialisation destroys the instance and leaves *pHandle null.
KOLO_EXPORT KOLO_RESULT HTIF_Initialize(void** pHandle, const HTIF_INIT_PARAM* initParam);
// *pSize := lines (Line rounded up to even, 2 when not above 0) x width x inks.
KOLO_EXPORT KOLO_RESULT HTIF_GetInkBufferSize(void* handle, int32_t* pSize, int32_t Line, int32_t UseInkNum);
// *pSize := inks x lines (2 when Line is not above 0) x output bytes per ink line.
KOLO_EXPORT KOLO_RESULT HTIF_GetOutputBufferSize(void* handle, int32_t* pSize, int32_t Line, int32_t UseInkNum);
KOLO_EXPORT KOLO_RESULT HTIF_StartPage(void* handle, const HTIF_SWITCH_POS* switch_pos);
KOLO_EXPORT KOLO_RESULT HTIF_GetVPosition(void* handle, int32_t* pVPosition);
KOLO_EXPORT KOLO_RESULT HTIF_SetVPosition(void* handle, int32_t vPosition);
KOLO_EXPORT KOLO_RESULT HTIF_GetUnprocessedLineNum(void* handle, int32_t* pNum);
// One step of colour conversion (colour-conversion mode).
KOLO_EXPORT KOLO_RESULT HTIF_DoConvertColor(void* handle, const HTIF_DO_PARAM* pDoParam, HTIF_DO_OUTPUT* pDoOutoput);
// One step of conversion and halftoning: at most two lines, a lone line held
// back until its partner arrives.
KOLO_EXPORT KOLO_RESULT HTIF_DoHalftone(void* handle, const HTIF_DO_PARAM* pDoParam, HTIF_DO_OUTPUT* pDoOutoput);
// Halftones the held line without new input.
KOLO_EXPORT KOLO_RESULT HTIF_Remaind(void* handle, HTIF_DO_OUTPUT* pDoOutoput);
KOLO_EXPORT KOLO_RESULT HTIF_EndPage(void* handle);
// Frees the instance; always 0. The second argument is not used.
KOLO_EXPORT KOLO_RESULT HTIF_Terminate(void* handle, int32_t unused);
KOLO_EXPORT KOLO_RESULT HTIF_ReInitCheck(void* handle, const HTIF_INIT_PARAM* initParam, int32_t* pNeed);
KOLO_EXPORT KOLO_RESULT HTIF_GetOutBufSizeInHtBuf(void* handle, int32_t* pSize, int32_t* pLineNum);
KOLO_EXPORT KOLO_RESULT HTIF_GetDoubleGamma(void* handle, int32_t num, int32_t* pDblg0, int32_t* pDblg255);
KOLO_EXPORT KOLO_RESULT HTIF_GetProcessLine(void* handle, int32_t* pLineNum);
// *ppInkOrder points to the instance's colour-order bytes while it lives.
KOLO_EXPORT KOLO_RESULT HTIF_GetInkOrder(void* handle, int32_t* pInkNum, unsigned char** ppInkOrder);
KOLO_EXPORT KOLO_RESULT HTIF_GetMsshtInfo(void* handle, int32_t* pMssht, int32_t* pHeadNum);
