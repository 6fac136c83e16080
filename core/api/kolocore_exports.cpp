// The exported interface of kolocore.
//
// Each export runs the call frame (core/api_call_frame.h) around its work.
// The job, page, band and repeat-mode calls go to the instance's job
// controller; an instance without one (a deletion failed half-way) answers
// KOLO_ERR_INTERNAL there.
#include <algorithm>
#include <new>

#include "common/exception.h"
#include "core/api/api_call_frame.h"
#include "core/api/api_instance.h"
#include "core/api/band_entry.h"
#include "core/api/call_order_state.h"
#include "core/job/job_ctrl.h"
#include "core/params/param_ids.h"
#include "kolo/kolocore.h"

namespace {

using Call = CApiTraceLog;
using State = CCallOrderState;

// Traced calls that move the state on success.
constexpr ApiCallFrame Moving(int32_t event) { return ApiCallFrame{event, true, true, false, true}; }
// Traced calls whose event only stays.
constexpr ApiCallFrame Staying(int32_t event) { return ApiCallFrame{event, false, true, false, true}; }
// Traced calls that return data: the entry trace shows the results.
constexpr ApiCallFrame Returning(int32_t event) { return ApiCallFrame{event, false, true, true, true}; }
// The internal-id value calls: checked, not traced.
constexpr ApiCallFrame Untraced(int32_t event) { return ApiCallFrame{event, false, false, false, true}; }
// The resource requests: no trace, no clearing, no event.
constexpr ApiCallFrame Bare() { return ApiCallFrame{ApiCallFrame::kNoEvent, false, false, false, false}; }

// The entry of a call without arguments.
auto Entry(CApiTraceLog::TraceCall call) {
  // The lambda outlives this function's parameter, so it captures the call by value. The status is
  // ignored, as these calls trace their entry before the work.
  return [call](CApiInstance& api, KOLO_RESULT) { api.TraceLog().TraceEntry(call); };
}

// A value entry of the call trace is written when its level asks for it and
// the public id converts: the parameter's type says how its values read.
bool ValueTraced(CApiInstance& api, int32_t public_id, PARAM_TYPE* type) {
  // The level is tested first, so the id is not looked up when tracing is off. The caller may use
  // the type after a true result.
  return api.TraceLog().IsLogLevel(CApiTraceLog::kTraceBit) && api.Params().GetPublicType(public_id, type);
}

// The entries of a call that returns a list: what the list holds after a
// successful call, nothing of it after a failure.
int32_t Shown(KOLO_RESULT status, const void* list, const int32_t* count) {
  // Guards the trace in both directions: after a failure the host's count may not describe what
  // its buffer holds, and either pointer may be null.
  return status == KOLO_OK && list && count ? *count : 0;
}

// Bytes per value of a custom parameter, for the page's trace.
int32_t CustomValueBytes(void* context, int32_t public_id) {
  // The context is the instance that KOLO_StartPage hands to the trace along with this function.
  CApiInstance& api = *static_cast<CApiInstance*>(context);
  int32_t id = 0;
  PARAM_TYPE type = kParamTypeNone;
  // An id that does not convert, or has no type in the store, is answered with 0 bytes rather than
  // an error, because a trace must not fail the call.
  if (api.Params().ConvertParamID(public_id, &id) != KOLO_OK || api.Store().GetType(id, &type) != KOLO_OK)
    return 0;
  return ParamElementBytes(type);
}

// Writes the parameter table's message, when it left one, to the error log.
void ReportTableMessage(CApiInstance& api) {
  // An empty message means there is nothing to report; the callers run this after successful
  // writes too.
  const char* message = api.Params().Message();
  if (message[0]) api.TraceLog().WriteError(message);
}

// Read by KOLO_StartRepeatMode, which refuses the mode when the value is 0 or cannot be read.
constexpr int32_t kRepeatPrintSupported = 0x120;
// Holds 1 after a successful start of repeat mode and goes back to 0 when the mode ends or the
// next job starts.
constexpr int32_t kRepeatModeFlag = 0x31B;

// The repeat-mode flag of the parameter table, set without the access check.
KOLO_RESULT SetRepeatModeFlag(CApiInstance& api, int32_t flag) {
  // The result is passed on: the exports return it as their own status, so a failed write keeps
  // the call order from moving.
  return api.Params().SetValue(kRepeatModeFlag, &flag, 1, 0);
}

// Creation of both forms; the entry trace follows the work so that it shows
// the outcome.
KOLO_RESULT CreateInstance(KOLOHANDLE* p_handle, const char* p_ini_filepath,
                           int32_t spool_func_type, KOLO_SPOOL_PROC spool_func, void* user_data,
                           bool second_form) {
  // Tested before anything is allocated. Neither this refusal nor a failed allocation leaves a
  // trace, since the trace log lives in the instance.
  if (!p_handle) return KOLO_ERR_PARAM_NOT_SUPPORT;
  CApiInstance* api = new (std::nothrow) CApiInstance;
  if (!api) return KOLO_ERR_MEMORY;
  // The guard turns an exception from Create into a status, so none crosses the exported interface
  // and the instance is still deleted below.
  const KOLO_RESULT status = KoloGuard(
      [&] { return api->Create(p_ini_filepath, spool_func_type, spool_func, user_data); });
  api->StoreStatus(status);
  // The two forms differ in their trace alone; the first reaches this point with spool type 0.
  if (second_form)
    api->TraceLog().TraceCreateInstance2(p_ini_filepath, spool_func_type);
  else
    api->TraceLog().TraceCreateInstance(p_ini_filepath);
  api->TraceLog().TraceReturn(status);
  // The host's handle variable is left unwritten on failure. No instance remains for
  // KOLO_GetErrDetails to ask, so the returned main code and the log are the host's sources for
  // the cause.
  if (status != KOLO_OK) {
    delete api;
    return KoloMainCode(status);
  }
  *p_handle = api->Handle();
  return KOLO_OK;
}

}  // namespace

// Spool type 0 is not exempt from the type check: Create tests it against the accepted list like a
// type the host names.
KOLO_EXPORT KOLO_RESULT KOLO_CreateInstance(KOLOHANDLE* p_handle, const char* p_ini_filepath,
                                            KOLO_SPOOL_PROC spool_func, void* user_data) {
  return CreateInstance(p_handle, p_ini_filepath, 0, spool_func, user_data, false);
}

KOLO_EXPORT KOLO_RESULT KOLO_CreateInstance2(KOLOHANDLE* p_handle, const char* p_ini_filepath,
                                             int32_t spool_func_type, KOLO_SPOOL_PROC spool_func,
                                             void* user_data) {
  return CreateInstance(p_handle, p_ini_filepath, spool_func_type, spool_func, user_data, true);
}

// Stands outside RunApiCall, which still uses the instance after the work, when this one is
// already gone. There is no call-order check either, so an instance can be deleted with a page or
// job open. If ReleaseJobCtrl fails, the instance survives without its job controller and the
// handle stays valid for KOLO_GetErrDetails; a second call then finds nothing to release and
// deletes the instance.
KOLO_EXPORT KOLO_RESULT KOLO_DeleteInstance(KOLOHANDLE handle) {
  CApiInstance* api = CApiInstance::FromHandle(handle);
  if (!api) return KOLO_ERR_PARAM_NOT_SUPPORT;
  CApiTraceLog& trace = api->TraceLog();
  trace.TraceEntry(Call::kCallDeleteInstance);
  trace.ClearLastError();
  // Ends whatever is still open and unloads the libraries; the job
  // controller object goes in any case.
  const KOLO_RESULT status = api->ReleaseJobCtrl();
  api->StoreStatus(status);
  // The return trace has to come before the delete, because trace refers to a member of the
  // instance.
  trace.TraceReturn(status);
  if (status != KOLO_OK) return KoloMainCode(status);
  delete api;
  return KOLO_OK;
}

// Allowed in state 1 alone and moves to state 2, so a second job cannot start before the first one
// ends.
KOLO_EXPORT KOLO_RESULT KOLO_StartJob(KOLOHANDLE handle) {
  return RunApiCall(handle, Moving(State::kEventStartJob), Entry(Call::kCallStartJob),
                    [](CApiInstance& api) -> KOLO_RESULT {
                      JOBCtrl* job = api.JobCtrl();
                      if (!job) return KOLO_ERR_INTERNAL;
                      // The flag is reset once the controller has accepted the job, so a refused
                      // start leaves the parameter table as it was.
                      const KOLO_RESULT r = job->StartJob();
                      if (r != KOLO_OK) return r;
                      return SetRepeatModeFlag(api, 0);
                    });
}

// Allowed in state 2 alone: an open page or a running repeat mode must be ended first, or the
// frame answers KOLO_ERR_SEQUENCE without reaching the job controller.
KOLO_EXPORT KOLO_RESULT KOLO_EndJob(KOLOHANDLE handle) {
  return RunApiCall(handle, Moving(State::kEventEndJob), Entry(Call::kCallEndJob),
                    [](CApiInstance& api) -> KOLO_RESULT {
                      JOBCtrl* job = api.JobCtrl();
                      return job ? job->EndJob() : KOLO_ERR_INTERNAL;
                    });
}

// Starts a page from state 2, leading to 3, or from repeat mode in state 4, leading to 5. The page
// information is derived in two steps, the parameter store is dumped to the log, and then the job
// controller opens the page.
KOLO_EXPORT KOLO_RESULT KOLO_StartPage(KOLOHANDLE handle, BASE_INFO* p_base_info,
                                       int32_t image_info_num, const IMAGE_INFO* p_image_info,
                                       int32_t conv_info_num, const CONV_INFO* p_conv_info) {
  // Runs ahead of the work, so the trace receives the host's pointers before they are tested for
  // null. The instance goes along as the context of CustomValueBytes.
  auto entry = [&](CApiInstance& api, KOLO_RESULT) {
    api.TraceLog().TraceStartPage(p_base_info, image_info_num, p_image_info, conv_info_num, p_conv_info,
                                  CustomValueBytes, &api);
  };
  return RunApiCall(handle, Moving(State::kEventStartPage), entry,
                    [&](CApiInstance& api) -> KOLO_RESULT {
                      // These tests sit inside the work so that a refused call still appears in
                      // the trace and its message reaches the error log.
                      if (!p_base_info) {
                        api.ReportError("base_info = NULL\n");
                        return KOLO_ERR_PARAM_NOT_SUPPORT;
                      }
                      if (!p_image_info) {
                        api.ReportError("image_info = NULL\n");
                        return KOLO_ERR_PARAM_NOT_SUPPORT;
                      }
                      if (!p_conv_info) {
                        api.ReportError("conv_info = NULL\n");
                        return KOLO_ERR_PARAM_NOT_SUPPORT;
                      }
                      JOBCtrl* job = api.JobCtrl();
                      if (!job) return KOLO_ERR_INTERNAL;
                      CPRTInfoSet& page = api.PrtInfo();
                      // Set runs on what SetupPage prepared and is skipped when that failed; r
                      // then keeps the first error.
                      KOLO_RESULT r = page.SetupPage(p_base_info, image_info_num, p_image_info);
                      if (r == KOLO_OK)
                        r = page.Set(p_base_info, image_info_num, p_image_info, conv_info_num,
                                     p_conv_info);
                      // Written before the result is judged, because a message can accompany
                      // either outcome.
                      if (page.Message()[0]) api.TraceLog().WriteError(page.Message());
                      if (r != KOLO_OK) return r;
                      // The dump stands after the page set-up, so it shows the parameters the page
                      // is about to start with.
                      api.Store().DumpTable(api.TraceLog().GetLogger(), 0);
                      r = job->StartPage(&page);
                      // A sequence error is returned without this extra message; other failures of
                      // the controller get it.
                      if (r != KOLO_OK && KoloMainCode(r) != KOLO_ERR_SEQUENCE)
                        api.ReportError("(JOBCtrl StartPage error)\n");
                      return r;
                    });
}

// Moves state 3 to 2 in a plain job, and state 5 to 6 in repeat mode, where KOLO_DoRepeat becomes
// possible. The terminate value is passed through untested.
KOLO_EXPORT KOLO_RESULT KOLO_EndPage(KOLOHANDLE handle, int32_t terminate) {
  auto entry = [&](CApiInstance& api, KOLO_RESULT) { api.TraceLog().TraceEndPage(terminate); };
  return RunApiCall(handle, Moving(State::kEventEndPage), entry,
                    [&](CApiInstance& api) -> KOLO_RESULT {
                      JOBCtrl* job = api.JobCtrl();
                      return job ? job->EndPage(terminate) : KOLO_ERR_INTERNAL;
                    });
}

// Bands are accepted in states 3 and 5, while a page is open, and leave the state as it is; any
// number may follow one another.
KOLO_EXPORT KOLO_RESULT KOLO_BandOut(KOLOHANDLE handle, int32_t area_info_num,
                                     const AREA_INFO* p_area_info, int32_t bandbmp_info_num,
                                     const BANDBMP_INFO* p_bandbmp_info) {
  auto entry = [&](CApiInstance& api, KOLO_RESULT) {
    api.TraceLog().TraceBandOut(area_info_num, p_area_info, bandbmp_info_num, p_bandbmp_info);
  };
  return RunApiCall(handle, Staying(State::kEventBand), entry,
                    [&](CApiInstance& api) -> KOLO_RESULT {
                      return BandOutInterleaved(api, area_info_num, p_area_info, bandbmp_info_num,
                                                p_bandbmp_info);
                    });
}

// Takes one pointer per plane from the host instead of one interleaved buffer, so the planes need
// not lie next to each other.
KOLO_EXPORT KOLO_RESULT KOLO_BandOut2(KOLOHANDLE handle, int32_t area_info_num,
                                      const AREA_INFO* p_area_info, int32_t bandbmp_info_num,
                                      const BANDBMP_INFO2* p_bandbmp_info, int32_t /*reserved*/) {
  auto entry = [&](CApiInstance& api, KOLO_RESULT) {
    // The plane counts below serve the trace alone, so the work is spared when tracing is off.
    if (!api.TraceLog().IsLogLevel(CApiTraceLog::kTraceBit)) return;
    int32_t planes[kBandBitmapMax];
    // The entry runs before the work has checked the count, hence the bound on the fill.
    // HostPlaneCount is asked directly because it writes no error: an image without a known count
    // is marked -1, and the work reports the problem itself.
    for (int32_t i = 0; i < std::min(bandbmp_info_num, kBandBitmapMax); ++i)
      if (HostPlaneCount(api, i, &planes[i]) != KOLO_OK) planes[i] = -1;
    api.TraceLog().TraceBandOut2(area_info_num, p_area_info, bandbmp_info_num, p_bandbmp_info, planes);
  };
  return RunApiCall(handle, Staying(State::kEventBand), entry,
                    [&](CApiInstance& api) -> KOLO_RESULT {
                      return BandOutPlanar(api, area_info_num, p_area_info, bandbmp_info_num,
                                           p_bandbmp_info);
                    });
}

// Shares the band event with the two calls above, so it too needs an open page. Its entry trace
// carries no arguments.
KOLO_EXPORT KOLO_RESULT KOLO_HtBandOutIA(KOLOHANDLE handle, int32_t area_info_num,
                                         const AREA_INFO* p_area_info, int32_t bandbmp_info_num,
                                         const BANDBMP_INFO2* p_bandbmp_info, int32_t /*reserved*/) {
  return RunApiCall(handle, Staying(State::kEventBand), Entry(Call::kCallHtBandOutIA),
                    [&](CApiInstance& api) -> KOLO_RESULT {
                      return HtBandOutPlanar(api, area_info_num, p_area_info, bandbmp_info_num,
                                             p_bandbmp_info);
                    });
}

// Enters repeat mode from state 2, with a job running and no page open, and leads to state 4.
KOLO_EXPORT KOLO_RESULT KOLO_StartRepeatMode(KOLOHANDLE handle) {
  return RunApiCall(handle, Moving(State::kEventStartRepeatMode), Entry(Call::kCallStartRepeatMode),
                    [](CApiInstance& api) -> KOLO_RESULT {
                      // A parameter that cannot be read and a value of 0 give the same code, but
                      // the 0 case also leaves a message for the host.
                      int32_t supported = 0;
                      if (!api.Params().ReadFirstInt(kRepeatPrintSupported, &supported))
                        return KOLO_ERR_SEQUENCE;
                      if (supported == 0) {
                        api.ReportError(
                            "Repeatitive Print Mode is not supported in this model.\n");
                        return KOLO_ERR_SEQUENCE;
                      }
                      JOBCtrl* job = api.JobCtrl();
                      if (!job) return KOLO_ERR_INTERNAL;
                      // The flag follows the controller's consent, so a refused start does not
                      // leave the parameter table in repeat mode.
                      const KOLO_RESULT r = job->StartRepeatMode();
                      if (r != KOLO_OK) return r;
                      return SetRepeatModeFlag(api, 1);
                    });
}

// Allowed in state 6 alone, after a repeat-mode page has ended, and returns to state 4. To repeat
// again, the host has to start and end another page first.
KOLO_EXPORT KOLO_RESULT KOLO_DoRepeat(KOLOHANDLE handle) {
  return RunApiCall(handle, Moving(State::kEventDoRepeat), Entry(Call::kCallDoRepeat),
                    [](CApiInstance& api) -> KOLO_RESULT {
                      // Runs before the controller is asked, and a failure here means the repeat
                      // is not attempted.
                      KOLO_RESULT r = api.Params().ApplyInternalSettings();
                      if (r != KOLO_OK) {
                        api.ReportError("Internal parameter setting error\n");
                        return r;
                      }
                      JOBCtrl* job = api.JobCtrl();
                      return job ? job->DoRepeat() : KOLO_ERR_INTERNAL;
                    });
}

// Leaves repeat mode for state 2 from state 4 or 6, so it works with or without a page having been
// printed. With a page open, in state 5, it is refused.
KOLO_EXPORT KOLO_RESULT KOLO_EndRepeatMode(KOLOHANDLE handle) {
  return RunApiCall(handle, Moving(State::kEventEndRepeatMode), Entry(Call::kCallEndRepeatMode),
                    [](CApiInstance& api) -> KOLO_RESULT {
                      JOBCtrl* job = api.JobCtrl();
                      if (!job) return KOLO_ERR_INTERNAL;
                      const KOLO_RESULT r = job->EndRepeatMode();
                      if (r != KOLO_OK) return r;
                      return SetRepeatModeFlag(api, 0);
                    });
}

// Refused while a page is open, in states 3 and 5, so a page keeps the host's settings it was
// started with. The id is the public one and the write goes through the table's access check.
KOLO_EXPORT KOLO_RESULT KOLO_SetValue(KOLOHANDLE handle, int32_t param_id, const void* p_value,
                                      int32_t value_num) {
  auto entry = [&](CApiInstance& api, KOLO_RESULT) {
    PARAM_TYPE type = kParamTypeNone;
    if (ValueTraced(api, param_id, &type)) api.TraceLog().TraceSetValue(param_id, type, p_value, value_num);
  };
  return RunApiCall(handle, Staying(State::kEventSetValue), entry,
                    [&](CApiInstance& api) -> KOLO_RESULT {
                      // A count of 0 passes here and is left to the table to judge, unlike in
                      // KOLO_PrvSetValue.
                      if (value_num < 0) {
                        api.ReportError("SetValue num(%d) < 0\n", value_num);
                        return KOLO_ERR_PARAM_OUTRANGE;
                      }
                      int32_t internal_id = 0;
                      KOLO_RESULT r = api.Params().ConvertParamID(param_id, &internal_id);
                      if (r != KOLO_OK) return r;
                      // The last argument of 1 asks for the access check; the internal callers
                      // pass 0.
                      r = api.Params().SetValue(internal_id, p_value, value_num, 1);
                      ReportTableMessage(api);
                      // The next page starts with its page set-up again,
                      // whatever the write gave.
                      if (JOBCtrl* job = api.JobCtrl()) job->SetReinitFlag(1);
                      return r;
                    });
}

// Allowed in every state after creation, page open or not. The count is read and written through
// the same pointer, so a null one is refused before the table is asked.
KOLO_EXPORT KOLO_RESULT KOLO_GetValue(KOLOHANDLE handle, int32_t param_id, void* p_value,
                                      int32_t* p_value_num) {
  auto entry = [&](CApiInstance& api, KOLO_RESULT status) {
    PARAM_TYPE type = kParamTypeNone;
    // This entry runs after the work, so the host's buffer already holds the values; Shown keeps
    // the trace off them when the call failed.
    if (ValueTraced(api, param_id, &type)) {
      api.TraceLog().TraceGetValue(param_id, type, p_value, p_value_num, Shown(status, p_value, p_value_num));
    }
  };
  return RunApiCall(handle, Returning(State::kEventGetValue), entry,
                    [&](CApiInstance& api) -> KOLO_RESULT {
                      if (!p_value_num) {
                        api.ReportError("pNum = KR_NULL\n");
                        return KOLO_ERR_PARAM_NOT_SUPPORT;
                      }
                      int32_t internal_id = 0;
                      KOLO_RESULT r = api.Params().ConvertParamID(param_id, &internal_id);
                      if (r != KOLO_OK) {
                        api.ReportError("ParamID convert error -> ConvertParamID()\n");
                        return r;
                      }
                      return api.Params().GetValue(internal_id, p_value, p_value_num, 1);
                    });
}

KOLO_EXPORT KOLO_RESULT KOLO_EnumPmIndex(KOLOHANDLE handle, int32_t* p_pm_index,
                                         int32_t* p_data_num) {
  auto entry = [&](CApiInstance& api, KOLO_RESULT status) {
    api.TraceLog().TraceEnumPmIndex(p_pm_index, p_data_num, Shown(status, p_pm_index, p_data_num));
  };
  return RunApiCall(handle, Returning(State::kEventEnumPmIndex), entry,
                    [&](CApiInstance& api) -> KOLO_RESULT {
                      if (!p_data_num) {
                        api.ReportError("p_data_num = NULL\n");
                        return KOLO_ERR_PARAM_NOT_SUPPORT;
                      }
                      // The capacity is taken from *p_data_num by value before the call, so the
                      // reader can overwrite the same variable with the count.
                      return api.PmReader().EnumPmIndex(p_pm_index, *p_data_num, p_data_num);
                    });
}

KOLO_EXPORT KOLO_RESULT KOLO_EnumPmInfoID(KOLOHANDLE handle, int32_t* p_param_id,
                                          int32_t* p_data_num) {
  auto entry = [&](CApiInstance& api, KOLO_RESULT status) {
    api.TraceLog().TraceEnumPmInfoID(p_param_id, p_data_num, Shown(status, p_param_id, p_data_num));
  };
  return RunApiCall(handle, Returning(State::kEventEnumPmInfoId), entry,
                    [&](CApiInstance& api) -> KOLO_RESULT {
                      if (!p_data_num) {
                        api.ReportError("p_data_num = KR_NULL\n");
                        return KOLO_ERR_PARAM_NOT_SUPPORT;
                      }
                      KOLO_RESULT r =
                          api.PmReader().EnumPmInfoID(p_param_id, *p_data_num, p_data_num);
                      // On failure the list is left alone, since its contents are not known to be
                      // ids.
                      if (r != KOLO_OK) return r;
                      // The host knows parameters by their public ids only.
                      for (int32_t i = 0; p_param_id && i < *p_data_num; ++i) {
                        // Each id is converted in place. One that has no public form fails the
                        // whole call, and the count drops to 0 so that the host does not read a
                        // list mixing public and internal ids. A null list skips the loop and
                        // returns the count by itself.
                        if (api.Params().GetPublicID(p_param_id[i], &p_param_id[i]) != KOLO_OK) {
                          *p_data_num = 0;
                          return KOLO_ERR_INTERNAL;
                        }
                      }
                      return KOLO_OK;
                    });
}

// Reads one parameter of a print mode without making that mode current. Ink lists take a way of
// their own through a local buffer, because unset entries have to be dropped before the host's
// capacity can be judged.
KOLO_EXPORT KOLO_RESULT KOLO_GetPmInfoValue(KOLOHANDLE handle, int32_t pmindex, int32_t param_id,
                                            int32_t* p_value, int32_t* p_data_num) {
  auto entry = [&](CApiInstance& api, KOLO_RESULT status) {
    api.TraceLog().TraceGetPmInfoValue(pmindex, param_id, p_value, p_data_num,
                                       Shown(status, p_value, p_data_num));
  };
  return RunApiCall(handle, Returning(State::kEventGetPmInfoValue), entry,
                    [&](CApiInstance& api) -> KOLO_RESULT {
                      if (!p_data_num) {
                        api.ReportError("p_data_num = KR_NULL\n");
                        return KOLO_ERR_PARAM_NOT_SUPPORT;
                      }
                      int32_t internal_id = 0;
                      KOLO_RESULT r = api.Params().ConvertParamID(param_id, &internal_id);
                      if (r != KOLO_OK) {
                        api.ReportError("KOLO_GetPmInfoValue : specified wrong ParameterID.\n");
                        return r;
                      }
                      // The function's parameter is also called param_id, but a name in front of
                      // :: is looked up among namespaces and types, so this still finds the
                      // namespace.
                      if (param_id::IsInkList(internal_id)) {
                        // Only the inks that are set count.
                        int32_t list[param_id::kInkListMax];
                        // Goes in as the capacity of the local list and comes back as the number
                        // of entries read.
                        int32_t n = param_id::kInkListMax;
                        r = api.PmReader().GetPmInfoValue(pmindex, internal_id, list, n, &n);
                        // A longer list would answer the size query with a
                        // count no buffer is ever given.
                        if (KoloMainCode(r) == KOLO_ERR_BUFFER) {
                          // The code changes from KOLO_ERR_BUFFER to KOLO_ERR_PMI because the host
                          // takes the former as a request to retry with a larger buffer, which
                          // could not help here.
                          api.ReportError(
                              "KOLO_GetPmInfoValue : ink list of more than %d codes.\n",
                              param_id::kInkListMax);
                          return KOLO_ERR_PMI;
                        }
                        if (r == KOLO_OK) {
                          // Closes the gaps in place: {5, -1, 7} becomes {5, 7} with kept at 2.
                          // kept does not pass i, so no entry is overwritten before it is read.
                          int32_t kept = 0;
                          for (int32_t i = 0; i < n; ++i)
                            if (list[i] >= 0) list[kept++] = list[i];
                          // A null buffer does not fit even an empty list. The host gets the
                          // needed count with KOLO_ERR_BUFFER, can allocate that many values and
                          // call again; nothing is written to a buffer that is too small.
                          const bool fits = p_value && *p_data_num >= kept;
                          if (fits)
                            for (int32_t i = 0; i < kept; ++i) p_value[i] = list[i];
                          *p_data_num = kept;
                          if (!fits) return KOLO_ERR_BUFFER;
                        }
                      } else {
                        // Other parameters go straight into the host's buffer, with the reader
                        // judging the capacity.
                        r = api.PmReader().GetPmInfoValue(pmindex, internal_id, p_value,
                                                          *p_data_num, p_data_num);
                      }
                      // Applies to both branches: the detail tells a print mode or id that the
                      // reader does not support from other failures, and the status itself is
                      // returned unchanged.
                      if (r != KOLO_OK && KoloDetail(r) == TDFF_ERR_NOTSUPPORT)
                        api.ReportError(
                            "KOLO_GetPmInfoValue : specified wrong PrintModeIndex or "
                            "ParameterID.\n");
                      return r;
                    });
}

// Stays outside RunApiCall, which would clear the text and overwrite the category and detail this
// call is meant to return. It can be repeated with the same answer and needs no particular state.
KOLO_EXPORT KOLO_RESULT KOLO_GetErrDetails(KOLOHANDLE handle, int32_t* p_category,
                                           int32_t* p_detail, const char** p_message) {
  // Reports the call made before: clears nothing, stores nothing.
  CApiInstance* api = CApiInstance::FromHandle(handle);
  if (!api) return KOLO_ERR_PARAM_NOT_SUPPORT;
  // Each output is optional, so the host passes null for the parts it does not want.
  if (p_category) *p_category = static_cast<int32_t>(api->LastCategory());
  if (p_detail) *p_detail = static_cast<int32_t>(api->LastDetail());
  // The text is not copied for the host; the pointer comes from the instance's trace log and must
  // not be used after the instance is deleted.
  if (p_message) *p_message = api->TraceLog().GetLastErrorText();
  return KOLO_OK;
}

// Takes the internal id as it is, without ConvertParamID, and passes 0 to skip the access check.
// The call order is still tested, though no event is traced.
KOLO_EXPORT KOLO_RESULT KOLO_PrvGetValue(KOLOHANDLE handle, int32_t param_id, void* p_value,
                                         int32_t* p_value_num) {
  // The table refuses a null count itself (0x04000000).
  return RunApiCall(handle, Untraced(State::kEventGetValue), NoEntry,
                    [&](CApiInstance& api) -> KOLO_RESULT {
                      return api.Params().GetValue(param_id, p_value, p_value_num, 0);
                    });
}

// Follows the same call-order rule as KOLO_SetValue, so it is refused while a page is open. It
// skips the id conversion and the access check, and leaves the job controller's reinit flag alone.
KOLO_EXPORT KOLO_RESULT KOLO_PrvSetValue(KOLOHANDLE handle, int32_t param_id,
                                         const void* the_value, int32_t value_num) {
  return RunApiCall(handle, Untraced(State::kEventSetValue), NoEntry,
                    [&](CApiInstance& api) -> KOLO_RESULT {
                      if (!the_value) {
                        api.ReportError("the_value = NULL\n");
                        return KOLO_ERR_PARAM_NOT_SUPPORT;
                      }
                      // Stricter than the public call: a count of 0 is refused here as well.
                      if (value_num <= 0) {
                        api.ReportError("num(%d) < 0\n", value_num);
                        return KOLO_ERR_PARAM_OUTRANGE;
                      }
                      KOLO_RESULT r = api.Params().SetValue(param_id, the_value, value_num, 0);
                      ReportTableMessage(api);
                      return r;
                    });
}

// With the bare frame the call is possible in any state and keeps the last error text. The frame
// still stores its status, so the category and detail of the call before are replaced.
KOLO_EXPORT KOLO_RESULT KOLO_PrvPrepareReqResource(KOLOHANDLE handle) {
  return RunApiCall(handle, Bare(), NoEntry, [](CApiInstance& api) -> KOLO_RESULT {
    int32_t print_mode = 0;
    // The value is not used; what counts is that a print mode can be read.
    return api.Params().ReadFirstInt(param_id::kPrintMode, &print_mode) ? KOLO_OK : KOLO_ERR_PARAM;
  });
}

KOLO_EXPORT KOLO_RESULT KOLO_PrvReqResourece(KOLOHANDLE handle, int32_t index, int32_t flag,
                                             void* pointer) {
  return RunApiCall(handle, Bare(), NoEntry, [&](CApiInstance&) -> KOLO_RESULT {
    // The tests run in this order, so an index of -1 with a flag of 0 gives
    // KOLO_ERR_PARAM_OUTRANGE. Nothing is written through the pointer in any case.
    if (!pointer) return KOLO_ERR_PARAM_NOT_SUPPORT;
    if (index < 0) return KOLO_ERR_PARAM_OUTRANGE;
    if (flag == 0) return KOLO_ERR_BUFFER;
    return KOLO_OK;
  });
}

// Refuses without looking at the handle, so nothing is traced or stored, and KOLO_GetErrDetails
// goes on reporting the call before.
KOLO_EXPORT KOLO_RESULT KOLO_SetOutputBufferIA(KOLOHANDLE, void*, void*, void*) {
  return KOLO_ERR_PARAM_NOT_SUPPORT;
}

// The code is the one RunApiCall gives for a null handle, so a host cannot tell the two cases
// apart by it.
KOLO_EXPORT KOLO_RESULT KOLO_GetNozzleNoIA(KOLOHANDLE, void*, void*, void*, void*, void*) {
  return KOLO_ERR_PARAM_NOT_SUPPORT;
}

KOLO_EXPORT KOLO_RESULT KOLO_NozzleDataOutIA(KOLOHANDLE, void*, void*, void*, void*) {
  return KOLO_ERR_PARAM_NOT_SUPPORT;
}
