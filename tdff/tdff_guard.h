// The error boundary of the library's operations (internal).
#pragma once

#include "common/exception.h"
#include "tdff/tdff_errors.h"

// Raises a TDFF failure; its message is the code's name.
[[noreturn]] void ThrowTdff(int code);
// Raises when a step failed: the common form `TdffCheck(stream->Read(...))`.
inline void TdffCheck(int code) {
  if (code != TDFF_OK) ThrowTdff(code);
}

// Runs an operation's body: its own result, the code of a raised
// TdffException, or TDFF_ERR_UNKNOWN for any other exception.
template <typename Operation>
int TdffGuard(Operation&& operation) noexcept {
  try {
    return operation();
  } catch (const TdffException& e) {
    return static_cast<int>(e.Code());
  } catch (...) {
    return TDFF_ERR_UNKNOWN;
  }
}
