// The local calendar time of the current moment.
#pragma once

namespace platform {

struct LocalTime {
  int year;    // with century
  int month;   // 1-12
  int day;     // 1-31
  int hour;    // 0-23
  int minute;  // 0-59
  int second;  // 0-59
};

// False when the clock cannot be converted (fields then zero).
bool GetLocalTime(LocalTime* out);

}  // namespace platform
