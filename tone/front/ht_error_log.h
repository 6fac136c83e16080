// Error-log writes of kolotone. Instances run on kolocore's worker threads
// and share its one logger, so every message of this library goes through
// the same lock.
#pragma once

#include <cstdarg>

#include "common/threads.h"

class CLogger;

// The one lock every error-log write of kolotone hands to CLogger::WriteError.
KOLO_LOCK* HtErrorLogLock();

// Formats a message (2048 characters, the text begins with "HT: ") into
// buffer and writes it to the logger's error log under the library's lock.
// A null logger writes nothing.
void HtWriteError(CLogger* logger, char* buffer, const char* format, ...) __attribute__((format(printf, 3, 4)));
void HtWriteErrorV(CLogger* logger, char* buffer, const char* format, va_list args);
