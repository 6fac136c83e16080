#include "platform/localtime.h"

#include <time.h>

namespace platform {

bool GetLocalTime(LocalTime* out) {
  if (!out) return false;
  *out = LocalTime{0, 0, 0, 0, 0, 0};
  time_t now = time(nullptr);
  struct tm parts;
  if (!localtime_r(&now, &parts)) return false;
  out->year = parts.tm_year + 1900;
  out->month = parts.tm_mon + 1;
  out->day = parts.tm_mday;
  out->hour = parts.tm_hour;
  out->minute = parts.tm_min;
  out->second = parts.tm_sec;
  return true;
}

}  // namespace platform
