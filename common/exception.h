// The exceptions raised inside an operation and turned back into a status
// code at its boundary. Never thrown across an export.
#pragma once

#include <cstdint>
#include <exception>
#include <new>
#include <stdexcept>

#include "common/status.h"

class KoloException : public std::domain_error {
 public:
  KoloException(KOLO_RESULT code, const char* message) : std::domain_error(message), code_(code) {}
  ~KoloException() override;
  KOLO_RESULT Code() const { return code_; }

 private:
  KOLO_RESULT code_;
};

// The data-file library's own exception: same layout, separate class, so a
// handler for one never catches the other. Its code is a TDFF code.
class TdffException : public std::domain_error {
 public:
  TdffException(uint32_t code, const char* message) : std::domain_error(message), code_(code) {}
  ~TdffException() override;
  uint32_t Code() const { return code_; }

 private:
  uint32_t code_;
};

// Throws KoloException(code, name of its main code).
[[noreturn]] void ThrowKolo(KOLO_RESULT code);

// Runs an operation that may raise and turns the outcome into a status:
// its own result, a KoloException's code, or 0x7F000000 for anything else.
template <typename Operation>
KOLO_RESULT KoloGuard(Operation&& operation) noexcept {
  try {
    return operation();
  } catch (const KoloException& e) {
    return e.Code();
  } catch (...) {
    return KOLO_ERR_INTERNAL;
  }
}
