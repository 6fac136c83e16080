#include "core/api/api_instance.h"

#include <cstdarg>
#include <cstring>

#include "common/exception.h"
#include "core/job/job_ctrl.h"

CApiInstance::CApiInstance() {
  // The table works on the store and the reader declared after it; both
  // outlive every call into it.
  param_table_.SetStore(&param_store_);
  param_table_.SetReader(&pm_reader_);
  std::memset(message_, 0, sizeof(message_));
  std::memset(&band_scratch_, 0, sizeof(band_scratch_));
}

// The job controller goes first: it refers to the members below.
CApiInstance::~CApiInstance() { delete job_ctrl_; }

KOLO_RESULT CApiInstance::ReleaseJobCtrl() {
  if (!job_ctrl_) return KOLO_OK;
  const KOLO_RESULT status = KoloGuard([&] { return job_ctrl_->Delete(); });
  delete job_ctrl_;
  job_ctrl_ = nullptr;
  return status;
}

void CApiInstance::ReportError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int32_t written = FormatV(message_, kMessageSize, format, args);
  va_end(args);
  if (written > 0) trace_log_.WriteError(message_);
}
