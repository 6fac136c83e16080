#include "core/api_instance.h"

#include <cstdarg>
#include <cstring>

CApiInstance::CApiInstance() {
  // The table works on the store and the reader declared after it; both
  // outlive every call into it.
  param_table_.SetStore(&param_store_);
  param_table_.SetReader(&pm_reader_);
  std::memset(message_, 0, sizeof(message_));
}

// The job controller, once instance creation builds one, is deleted here
// first; until then the pointer stays null.
CApiInstance::~CApiInstance() = default;

void CApiInstance::ReportError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int32_t written = FormatV(message_, kMessageSize, format, args);
  va_end(args);
  if (written > 0) trace_log_.WriteError(message_);
}
