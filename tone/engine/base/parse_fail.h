// A resource parser's refusal. Parsers read their bytes through
// common/byte_reader.h.
#pragma once

#include <cstdint>

#include "tone/engine/base/qce_engine.h"

// Records the code of the refused field (0: none) and answers false.
inline bool ParseFail(int32_t code) {
  if (code) QCE_SetError(code);
  return false;
}
