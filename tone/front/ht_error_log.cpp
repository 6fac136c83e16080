/*
 * Formats error messages into a buffer the caller provides and passes them to the logger with one
 * process-wide lock, which is created on first use and shared by all callers.
 */
#include "tone/front/ht_error_log.h"

#include <cstdarg>

#include "common/logger.h"
#include "common/strings.h"

namespace {

// Initialised on first use (thread-safe), deleted at unload.
class ErrorLogLock {
 public:
  // If InitLock returns zero, Get() hands out null and the destructor leaves the lock alone.
  ErrorLogLock() { ready_ = InitLock(&lock_) != 0; }
  ~ErrorLogLock() {
    if (ready_) DeleteLock(&lock_);
  }
  ErrorLogLock(const ErrorLogLock&) = delete;
  ErrorLogLock& operator=(const ErrorLogLock&) = delete;
  KOLO_LOCK* Get() { return ready_ ? &lock_ : nullptr; }

 private:
  KOLO_LOCK lock_;
  bool ready_ = false;
};

}  // namespace

KOLO_LOCK* HtErrorLogLock() {
  static ErrorLogLock lock;
  return lock.Get();
}

void HtWriteErrorV(CLogger* logger, char* buffer, const char* format, va_list args) {
  if (logger == nullptr || buffer == nullptr) return;
  // A message that fails to format is dropped.
  if (FormatV(buffer, kMessageSize, format, args) < 0) return;
  logger->WriteError(buffer, HtErrorLogLock());
}

void HtWriteError(CLogger* logger, char* buffer, const char* format, ...) {
  va_list args;
  va_start(args, format);
  HtWriteErrorV(logger, buffer, format, args);
  va_end(args);
}
