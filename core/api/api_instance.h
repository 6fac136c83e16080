// The object behind an instance handle.
#pragma once

#include <cstdint>

#include "common/status.h"
#include "common/strings.h"
#include "core/api/band_entry.h"
#include "core/api/call_order_state.h"
#include "core/page/prt_info_set.h"
#include "core/params/param_store.h"
#include "core/params/param_table.h"
#include "core/pmi/pm_info_reader.h"
#include "core/trace/api_trace_log.h"
#include "kolo/kolocore.h"

class JOBCtrl;

class CApiInstance {
 public:
  CApiInstance();
  virtual ~CApiInstance();
  CApiInstance(const CApiInstance&) = delete;
  CApiInstance& operator=(const CApiInstance&) = delete;

  static CApiInstance* FromHandle(KOLOHANDLE handle) {
    return reinterpret_cast<CApiInstance*>(handle);
  }
  KOLOHANDLE Handle() { return reinterpret_cast<KOLOHANDLE>(this); }

  // Instance creation from the INI file: the debug folders, the INI keys,
  // the print-mode information, the parameter table, the spool type and the
  // job controller; on success the instance is ready (state 1).
  KOLO_RESULT Create(const char* p_ini_filepath, int32_t spool_func_type,
                     KOLO_SPOOL_PROC spool_func, void* user_data);
  // JOBCtrl::Delete, then the job controller object goes whatever that
  // returned; 0 without one.
  KOLO_RESULT ReleaseJobCtrl();

  CPRTInfoSet& PrtInfo() { return prt_info_; }
  CApiTraceLog& TraceLog() { return trace_log_; }
  CParamTable& Params() { return param_table_; }
  CParamStore& Store() { return param_store_; }
  CPmInfoReader& PmReader() { return pm_reader_; }
  CCallOrderState& CallOrder() { return call_order_; }
  JOBCtrl* JobCtrl() const { return job_ctrl_; }

  // Formats a failure message into the message buffer and writes it to the
  // error log.
  void ReportError(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Keeps the category and detail of a call's status for KOLO_GetErrDetails.
  void StoreStatus(KOLO_RESULT status) {
    last_category_ = KoloCategory(status);
    last_detail_ = KoloDetail(status);
  }
  uint32_t LastCategory() const { return last_category_; }
  uint32_t LastDetail() const { return last_detail_; }

  // Maxima of the area and band-bitmap records, read at each band call.
  int32_t AreaInfoMax() const { return area_info_max_; }
  int32_t BandBmpInfoMax() const { return bandbmp_info_max_; }
  void SetAreaInfoMax(int32_t max) { area_info_max_ = max; }
  void SetBandBmpInfoMax(int32_t max) { bandbmp_info_max_ = max; }
  // The band entry's copies of the band records.
  BandEntryScratch& BandScratch() { return band_scratch_; }

 private:
  CPRTInfoSet prt_info_;
  CParamTable param_table_;
  CApiTraceLog trace_log_;
  CParamStore param_store_;
  CPmInfoReader pm_reader_;
  char message_[kMessageSize];
  CCallOrderState call_order_;
  JOBCtrl* job_ctrl_ = nullptr;  // owned; built by instance creation
  uint32_t last_category_ = 0;
  uint32_t last_detail_ = 0;
  int32_t area_info_max_ = 0;
  int32_t bandbmp_info_max_ = 0;
  BandEntryScratch band_scratch_;
};
