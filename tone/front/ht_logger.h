// The call trace of one kolotone instance: every HTIF_ export and every call
// into the colour engine, written only when kolocore's logger has level bit 4.
//
// This is the interface the instance and the engine proxy call. The trace
// file itself (its name, indentation and record texts) is not written yet:
// until it is, every record below is accepted and dropped.
#pragma once

#include <cstdint>

#include "common/status.h"

class CLogger;

class CHtLogger {
 public:
  static constexpr int32_t kTraceLevel = 4;

  CHtLogger() = default;

  // Takes kolocore's logger (may be null: no trace).
  void SetLogger(CLogger* logger) { logger_ = logger; }
  CLogger* Logger() const { return logger_; }
  // Element counts of the input and output ink sets, which size the traces
  // of the line tables.
  void SetInkCounts(int32_t input_inks, int32_t output_inks) {
    input_inks_ = input_inks;
    output_inks_ = output_inks;
  }
  bool IsOn() const;

  // Entry record: the call's name ("[HTIF_DoHalftone]").
  void Enter(const char* /*name*/) {}
  // Result record of an export or an engine call.
  void Leave(KOLO_RESULT /*result*/) {}
  // Result record of a call without a status ("return").
  void LeavePlain() {}
  // Result record of a failed engine call: its code and the last error.
  void LeaveEngine(int32_t /*code*/, int32_t /*last_error*/) {}
  // A progress line.
  void Log(const char* /*text*/) {}
  // A binary dump of option data beside the trace file.
  void DumpBinary(const char* /*suffix*/, const void* /*data*/, int32_t /*length*/) {}

 private:
  CLogger* logger_ = nullptr;
  [[maybe_unused]] int32_t input_inks_ = 0;
  [[maybe_unused]] int32_t output_inks_ = 0;
};
