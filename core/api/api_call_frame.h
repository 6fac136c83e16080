// The frame every export with a handle runs around its work: the null-handle
// test, the entry trace, clearing the last error text, the call-order check,
// the work, the state move on success, keeping category and detail, the
// return trace, and the main code as result.
#pragma once

#include <cstdint>

#include "common/exception.h"
#include "core/api/api_instance.h"

struct ApiCallFrame {
  static constexpr int32_t kNoEvent = -1;

  int32_t event;          // kNoEvent for calls that send none
  bool commit;            // a successful call moves the state with its event
  bool trace;             // entry and return traces
  bool entry_after_work;  // calls that return data trace their entry with the results
  bool clear_and_check;   // clear the last error text and check the call order
};

// entry(CApiInstance&, status) writes the call's entry trace with its
// arguments and does not throw; it sees the work's status when it runs
// after the work, else 0.
// work(CApiInstance&) returns the full status code; it may throw, and an
// exception becomes a status (KoloException's code, else 0x7F000000).
template <typename Entry, typename Work>
KOLO_RESULT RunApiCall(KOLOHANDLE handle, const ApiCallFrame& frame, Entry&& entry, Work&& work) noexcept {
  CApiInstance* api = CApiInstance::FromHandle(handle);
  if (!api) return KOLO_ERR_PARAM_NOT_SUPPORT;
  CApiTraceLog& trace = api->TraceLog();
  if (frame.trace && !frame.entry_after_work) entry(*api, KOLO_OK);

  KOLO_RESULT status = KOLO_OK;
  if (frame.clear_and_check) {
    trace.ClearLastError();
    if (frame.event != ApiCallFrame::kNoEvent) status = api->CallOrder().Check(frame.event);
  }
  if (status == KOLO_OK) {
    status = KoloGuard([&]() -> KOLO_RESULT { return work(*api); });
    if (status == KOLO_OK && frame.commit) status = api->CallOrder().Commit(frame.event);
  }
  api->StoreStatus(status);

  if (frame.trace) {
    if (frame.entry_after_work) entry(*api, status);
    trace.TraceReturn(status);
  }
  return KoloMainCode(status);
}

// The entry of the calls without trace.
inline void NoEntry(CApiInstance&, KOLO_RESULT) {}
