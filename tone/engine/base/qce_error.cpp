// The process-wide last-error word: the first inner failure since the last
// reset. Worker threads of several jobs may fail at the same moment, so the
// first code is kept by one compare-exchange against 0.
#include <atomic>

#include "tone/engine/base/qce_engine.h"

namespace {

std::atomic<int32_t> g_last_error{0};

}  // namespace

void QCE_SetError(int32_t code) {
  if (code == 0) {
    g_last_error.store(0);
    return;
  }
  int32_t expected = 0;
  g_last_error.compare_exchange_strong(expected, code);
}

int32_t QCE_GetLastError(const char** message) {
  if (message) *message = "";
  return g_last_error.load();
}
