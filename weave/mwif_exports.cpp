// The exported interface of koloweave.
#include "weave/mwif_exports.h"

#include <new>

#include "common/exception.h"
#include "common/mwif_records.h"
#include "kolo/kolo_export.h"
#include "weave/mw_interface.h"

namespace {

CMwInterface* Context(MWHANDLE handle) { return static_cast<CMwInterface*>(handle); }

}  // namespace

// The value of *io picks the path: null builds a new context, anything else starts the next page
// on the context it already holds. The parameter check returns before *io is touched, so a null
// initParam leaves an existing context alive.
KOLO_EXPORT KOLO_RESULT MWIF_Initialize(MWHANDLE* io, const MWIF_INIT_PARAM* initParam) {
  if (!io || !initParam) return KOLO_ERR_PARAM;
  CMwInterface* mw = *io ? Context(*io) : new (std::nothrow) CMwInterface;
  if (!mw) {
    *io = nullptr;
    return KOLO_ERR_MEMORY;
  }
  const KOLO_RESULT result = KoloGuard([&] {
    // The logger goes in first, so that the entry trace already uses the one this call brings.
    mw->Trace().SetLogger(initParam->log);
    mw->Trace().EnterInitialize(initParam);
    return mw->Initialize(initParam);
  });
  if (result != KOLO_OK) {
    // A failed page start leaves no context behind, not even one that
    // served earlier pages.
    delete mw;
    *io = nullptr;
    return result;
  }
  mw->Trace().Leave(result);
  *io = mw;
  return KOLO_OK;
}

// Unlike a failed MWIF_Initialize, a failure here keeps the context, and the caller still has to
// end it with MWIF_Terminate.
KOLO_EXPORT KOLO_RESULT MWIF_DoMicroWeave(MWHANDLE handle, const MWIF_DO_PARAM* pDoParam) {
  if (!handle || !pDoParam) return KOLO_ERR_PARAM;
  CMwInterface* mw = Context(handle);
  mw->Trace().EnterDoMicroWeave(pDoParam);
  const KOLO_RESULT result = KoloGuard([&] { return mw->DoMicroWeave(pDoParam); });
  mw->Trace().Leave(result);
  return result;
}

KOLO_EXPORT KOLO_RESULT MWIF_MoveDown(MWHANDLE handle, int32_t lines, int32_t position) {
  if (!handle) return KOLO_ERR_PARAM;
  CMwInterface* mw = Context(handle);
  mw->Trace().Enter("MWIF_MoveDown");
  const KOLO_RESULT result = KoloGuard([&] { return mw->MoveDown(lines, position); });
  mw->Trace().Leave(result);
  return result;
}

KOLO_EXPORT KOLO_RESULT MWIF_Terminate(MWHANDLE handle, int32_t /*flag*/) {
  if (!handle) return KOLO_ERR_PARAM;
  CMwInterface* mw = Context(handle);
  mw->Trace().Enter("MWIF_Terminate");
  mw->EndJob();
  // The trace belongs to the context, so its last entry comes before the delete. The caller's
  // handle is dangling afterwards.
  mw->Trace().Leave(KOLO_OK);
  delete mw;
  return KOLO_OK;
}
