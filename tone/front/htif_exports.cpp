// The exported interface of kolotone.
#include "tone/front/htif_exports.h"

#include <new>

#include "common/exception.h"
#include "tone/front/ht_interface.h"

namespace {

// The handle is the CHtInterface pointer that HTIF_Initialize stored through pHandle. The cast
// checks nothing, so each export tests for null before it calls this, and a handle is dead once
// HTIF_Terminate has deleted the instance.
CHtInterface* Instance(void* handle) { return static_cast<CHtInterface*>(handle); }

// Runs an export's work between its trace records: the entry record, the
// work (nothing escapes it), the output record of what it wrote back (given
// its result) and the result record.
template <typename Entry, typename Work, typename Output>
KOLO_RESULT Traced(CHtInterface* ht, Entry&& entry, Work&& work, Output&& output) {
  CHtLogger& trace = ht->Trace();
  // The entry record goes out before the work, so the arguments are on record even when the work
  // fails.
  entry(trace);
  const KOLO_RESULT result = KoloGuard(work);
  // The output step runs after a failure too. It is given the result so that it can leave out
  // values that only a successful call sets, as HTIF_GetInkOrder does.
  output(trace, result);
  trace.Leave(result);
  return result;
}

// Short form for a call with a fixed entry line and nothing to write back: it wraps the line in an
// entry step, adds an empty output step and hands both to the form above.
template <typename Work>
KOLO_RESULT Traced(CHtInterface* ht, const char* line, Work&& work) {
  return Traced(
      ht, [line](CHtLogger& trace) { trace.Enter(line); }, work, [](CHtLogger&, KOLO_RESULT) {});
}

// The size queries write back *pSize.
template <typename Work>
KOLO_RESULT TracedSize(CHtInterface* ht, const char* line, int32_t* pSize, int32_t Line, int32_t UseInkNum,
                       Work&& work) {
  // The output step captures the pointer, not the number behind it, so the value is read after the
  // work has had its chance to write it. Capturing by reference in the entry step is fine because
  // Traced has finished with it before this function returns.
  return Traced(
      ht, [&](CHtLogger& trace) { trace.EnterSizeQuery(line, Line, UseInkNum); }, work,
      [pSize](CHtLogger& trace, KOLO_RESULT) { trace.OutputInt("pSize", pSize); });
}

// The band steps write back their output record.
template <typename Work>
KOLO_RESULT TracedBand(CHtInterface* ht, const char* line, const HTIF_DO_PARAM* pDoParam,
                       const HTIF_DO_OUTPUT* pDoOutoput, Work&& work) {
  // The input record is logged before the step and the output record after it. Neither pointer is
  // tested here; a null one goes on as it is to the logger and to the instance method.
  return Traced(
      ht, [&](CHtLogger& trace) { trace.EnterBand(line, pDoParam); }, work,
      [pDoOutoput](CHtLogger& trace, KOLO_RESULT) { trace.OutputDoOutput(pDoOutoput); });
}

}  // namespace

// Null arguments are turned away before any instance is touched, so an existing one survives that
// case. Every later failure ends in the cleanup below.
KOLO_EXPORT KOLO_RESULT HTIF_Initialize(void** pHandle, const HTIF_INIT_PARAM* initParam) {
  if (pHandle == nullptr || initParam == nullptr) return KOLO_ERR_PARAM;
  // With *pHandle set, the same object is initialised again and the handle keeps its value. With
  // *pHandle null, a new object is made, and the nothrow form turns a lack of memory into a status
  // instead of an exception.
  CHtInterface* ht = *pHandle != nullptr ? Instance(*pHandle) : new (std::nothrow) CHtInterface;
  if (ht == nullptr) return KOLO_ERR_MEMORY;
  // This outer guard covers TakeLogger, which runs outside the guard inside Traced. TakeLogger has
  // to come first, because Traced fetches the instance's logger before anything else and writes
  // the entry record with it.
  const KOLO_RESULT result = KoloGuard([&] {
    ht->TakeLogger(*initParam);
    return Traced(
        ht, [initParam](CHtLogger& trace) { trace.EnterInitialize(initParam); },
        [&] { return ht->Initialize(*initParam); }, [](CHtLogger&, KOLO_RESULT) {});
  });
  // The result record has been written by now, which matters because the logger is reached through
  // the instance deleted here.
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
  // A null handle leaves no trace record, since the logger is reached through the instance. The
  // same holds for the other exports that take a handle.
  if (handle == nullptr) return KOLO_ERR_PARAM;
  CHtInterface* ht = Instance(handle);
  return TracedSize(ht, "[HTIF_GetInkBufferSize]\n", pSize, Line, UseInkNum,
                    [&] { return ht->GetInkBufferSize(pSize, Line, UseInkNum); });
}

KOLO_EXPORT KOLO_RESULT HTIF_GetOutputBufferSize(void* handle, int32_t* pSize, int32_t Line, int32_t UseInkNum) {
  if (handle == nullptr) return KOLO_ERR_PARAM;
  CHtInterface* ht = Instance(handle);
  return TracedSize(ht, "[HTIF_GetOutputBufferSize]\n", pSize, Line, UseInkNum,
                    [&] { return ht->GetOutputBufferSize(pSize, Line, UseInkNum); });
}

KOLO_EXPORT KOLO_RESULT HTIF_StartPage(void* handle, const HTIF_SWITCH_POS* switch_pos) {
  if (handle == nullptr) return KOLO_ERR_PARAM;
  CHtInterface* ht = Instance(handle);
  // The entry step is given the argument's name along with its pointer, and nothing is written
  // back, so the output step is empty.
  return Traced(
      ht, [switch_pos](CHtLogger& trace) { trace.EnterStartPage("[HTIF_StartPage]\n", "switch_pos", switch_pos); },
      [&] { return ht->StartPage(switch_pos); }, [](CHtLogger&, KOLO_RESULT) {});
}

KOLO_EXPORT KOLO_RESULT HTIF_GetVPosition(void* handle, int32_t* pVPosition) {
  if (handle == nullptr) return KOLO_ERR_PARAM;
  CHtInterface* ht = Instance(handle);
  return Traced(
      ht, [](CHtLogger& trace) { trace.Enter("[HTIF_GetVPosition]\n"); }, [&] { return ht->GetVPosition(pVPosition); },
      [pVPosition](CHtLogger& trace, KOLO_RESULT) { trace.OutputInt("pVPosition", pVPosition); });
}

KOLO_EXPORT KOLO_RESULT HTIF_SetVPosition(void* handle, int32_t vPosition) {
  if (handle == nullptr) return KOLO_ERR_PARAM;
  CHtInterface* ht = Instance(handle);
  // The position is an input here, so it belongs in the entry record; HTIF_GetVPosition shows it
  // in the output record instead.
  return Traced(
      ht, [vPosition](CHtLogger& trace) { trace.EnterSetVPosition(vPosition); },
      [&] { return ht->SetVPosition(vPosition); }, [](CHtLogger&, KOLO_RESULT) {});
}

KOLO_EXPORT KOLO_RESULT HTIF_GetUnprocessedLineNum(void* handle, int32_t* pNum) {
  if (handle == nullptr) return KOLO_ERR_PARAM;
  CHtInterface* ht = Instance(handle);
  return Traced(
      ht, [](CHtLogger& trace) { trace.Enter("[HTIF_GetUnprocessedLineNum]\n"); },
      [&] { return ht->GetUnprocessedLineNum(pNum); },
      [pNum](CHtLogger& trace, KOLO_RESULT) { trace.OutputInt("pNum", pNum); });
}

KOLO_EXPORT KOLO_RESULT HTIF_DoConvertColor(void* handle, const HTIF_DO_PARAM* pDoParam, HTIF_DO_OUTPUT* pDoOutoput) {
  if (handle == nullptr) return KOLO_ERR_PARAM;
  CHtInterface* ht = Instance(handle);
  return TracedBand(ht, "[HTIF_DoConvertColor]\n", pDoParam, pDoOutoput,
                    [&] { return ht->DoConvertColor(pDoParam, pDoOutoput); });
}

KOLO_EXPORT KOLO_RESULT HTIF_DoHalftone(void* handle, const HTIF_DO_PARAM* pDoParam, HTIF_DO_OUTPUT* pDoOutoput) {
  if (handle == nullptr) return KOLO_ERR_PARAM;
  CHtInterface* ht = Instance(handle);
  return TracedBand(ht, "[HTIF_DoHalftone]\n", pDoParam, pDoOutoput,
                    [&] { return ht->DoHalftone(pDoParam, pDoOutoput); });
}

KOLO_EXPORT KOLO_RESULT HTIF_Remaind(void* handle, HTIF_DO_OUTPUT* pDoOutoput) {
  if (handle == nullptr) return KOLO_ERR_PARAM;
  CHtInterface* ht = Instance(handle);
  // There is no input record to log, so the entry is a plain line and TracedBand is not used; the
  // output record is logged just as for the band steps.
  return Traced(
      ht, [](CHtLogger& trace) { trace.Enter("[HTIF_Remaind]\n"); }, [&] { return ht->Remaind(pDoOutoput); },
      [pDoOutoput](CHtLogger& trace, KOLO_RESULT) { trace.OutputDoOutput(pDoOutoput); });
}

KOLO_EXPORT KOLO_RESULT HTIF_EndPage(void* handle) {
  if (handle == nullptr) return KOLO_ERR_MEMORY;
  CHtInterface* ht = Instance(handle);
  return Traced(ht, "[HTIF_EndPage]\n", [&] { return ht->EndPage(); });
}

KOLO_EXPORT KOLO_RESULT HTIF_Terminate(void* handle, int32_t /*unused*/) {
  // Terminating a null handle counts as done, so a caller may pass on the null that a failed
  // HTIF_Initialize left behind.
  if (handle == nullptr) return KOLO_OK;
  CHtInterface* ht = Instance(handle);
  ht->Trace().Enter("[HTIF_Terminate]\n");
  // The status of the guarded work is dropped: whatever Terminate does, the instance is deleted
  // below and the caller gets KOLO_OK.
  KoloGuard([&] {
    ht->Terminate();
    return KOLO_OK;
  });
  // The closing record has to come before the delete, because Trace() belongs to the instance.
  ht->Trace().LeavePlain();
  delete ht;
  return KOLO_OK;
}

KOLO_EXPORT KOLO_RESULT HTIF_ReInitCheck(void* handle, const HTIF_INIT_PARAM* initParam, int32_t* pNeed) {
  if (handle == nullptr) return KOLO_ERR_PARAM;
  CHtInterface* ht = Instance(handle);
  return Traced(
      ht, [](CHtLogger& trace) { trace.Enter("[HTIF_ReInitCheck]\n"); },
      [&] {
        // The instance method takes a reference, so null must be stopped first. Testing it inside
        // the work, not beside the handle test, gives the refusal its entry and result records.
        if (initParam == nullptr) return KOLO_ERR_PARAM;
        return ht->ReInitCheck(*initParam, pNeed);
      },
      [pNeed](CHtLogger& trace, KOLO_RESULT) { trace.OutputInt("pNeed", pNeed); });
}

KOLO_EXPORT KOLO_RESULT HTIF_GetOutBufSizeInHtBuf(void* handle, int32_t* pSize, int32_t* pLineNum) {
  if (handle == nullptr) return KOLO_ERR_PARAM;
  CHtInterface* ht = Instance(handle);
  return Traced(
      ht, [](CHtLogger& trace) { trace.Enter("[HTIF_GetOutBufSizeInHtBuf]\n"); },
      [&] { return ht->GetOutBufSizeInHtBuf(pSize, pLineNum); },
      [pSize, pLineNum](CHtLogger& trace, KOLO_RESULT) {
        // Both values are logged whatever the result was, in the order of the parameters.
        trace.OutputInt("pSize", pSize);
        trace.OutputInt("pLineNum", pLineNum);
      });
}

KOLO_EXPORT KOLO_RESULT HTIF_GetDoubleGamma(void* handle, int32_t num, int32_t* pDblg0, int32_t* pDblg255) {
  if (handle == nullptr) return KOLO_ERR_PARAM;
  CHtInterface* ht = Instance(handle);
  // The entry line does not show num; the output step captures it to decide whether the two arrays
  // have an element to log.
  return Traced(
      ht, [](CHtLogger& trace) { trace.Enter("[HTIF_GetDoubleGamma]\n"); },
      [&] { return ht->GetDoubleGamma(num, pDblg0, pDblg255); },
      [pDblg0, pDblg255, num](CHtLogger& trace, KOLO_RESULT) {
        // An empty array has no first element to show.
        trace.OutputInt("pDblg0", num > 0 ? pDblg0 : nullptr);
        trace.OutputInt("pDblg255", num > 0 ? pDblg255 : nullptr);
      });
}

KOLO_EXPORT KOLO_RESULT HTIF_GetProcessLine(void* handle, int32_t* pLineNum) {
  if (handle == nullptr) return KOLO_ERR_PARAM;
  CHtInterface* ht = Instance(handle);
  return Traced(
      ht, [](CHtLogger& trace) { trace.Enter("[HTIF_GetProcessLine]\n"); },
      [&] { return ht->GetProcessLine(pLineNum); },
      [pLineNum](CHtLogger& trace, KOLO_RESULT) { trace.OutputInt("pLineNum", pLineNum); });
}

KOLO_EXPORT KOLO_RESULT HTIF_GetInkOrder(void* handle, int32_t* pInkNum, unsigned char** ppInkOrder) {
  if (handle == nullptr) return KOLO_ERR_PARAM;
  CHtInterface* ht = Instance(handle);
  // On failure the caller's pointer variable may never have been set, so following it for the
  // record could read anywhere. pInkNum is passed on in either case.
  return Traced(
      ht, [](CHtLogger& trace) { trace.Enter("[HTIF_GetInkOrder]\n"); },
      [&] { return ht->GetInkOrder(pInkNum, ppInkOrder); },
      [pInkNum, ppInkOrder](CHtLogger& trace, KOLO_RESULT result) {
        // Only a successful call has set the order pointer.
        trace.OutputInkOrder(pInkNum, result == KOLO_OK ? ppInkOrder : nullptr);
      });
}

KOLO_EXPORT KOLO_RESULT HTIF_GetMsshtInfo(void* handle, int32_t* pMssht, int32_t* pHeadNum) {
  if (handle == nullptr) return KOLO_ERR_PARAM;
  CHtInterface* ht = Instance(handle);
  // Both output pointers are captured by value and followed only after the work, as in the other
  // queries.
  return Traced(
      ht, [](CHtLogger& trace) { trace.Enter("[HTIF_GetMsshtInfo]\n"); },
      [&] { return ht->GetMsshtInfo(pMssht, pHeadNum); },
      [pMssht, pHeadNum](CHtLogger& trace, KOLO_RESULT) {
        trace.OutputInt("pMssht", pMssht);
        trace.OutputInt("pHeadNum", pHeadNum);
      });
}
