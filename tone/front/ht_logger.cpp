#include "tone/front/ht_logger.h"

#include "common/logger.h"

bool CHtLogger::IsOn() const { return logger_ != nullptr && logger_->IsLevel(kTraceLevel) != 0; }
