// The API trace log of an instance: owns the instance's logger and derives
// the trace and dump file names from its per-run prefix.
#pragma once

#include <cstdint>

#include "common/logger.h"
#include "common/status.h"

class CApiTraceLog {
 public:
  // The files named after the logger's prefix.
  enum TracePath : int32_t {
    kPathApiLog = 0,     // "API.log", the call trace
    kPathHalftoneLog,    // "HTO.log", halftone callback trace
    kPathInkAmountLog,   // "IKO.log", ink-amount callback trace
    kPathTableInfoLog,   // "TableInfo.log", parameter table dump
    kPathBandDump,       // "IMG", band dump prefix
    kPathInkAmountDump,  // "IKO", ink-amount plane dump prefix
    kPathHalftoneDump,   // "HTO", halftone plane dump prefix
    kPathCount,
  };

  // The traced exports.
  enum TraceCall : int32_t {
    kCallCreateInstance,
    kCallCreateInstance2,
    kCallDeleteInstance,
    kCallStartJob,
    kCallEndJob,
    kCallStartPage,
    kCallEndPage,
    kCallBandOut,
    kCallBandOut2,
    kCallHtBandOutIA,
    kCallSetValue,
    kCallGetValue,
    kCallEnumPmIndex,
    kCallEnumPmInfoID,
    kCallGetPmInfoValue,
    kCallStartRepeatMode,
    kCallDoRepeat,
    kCallEndRepeatMode,
  };

  CApiTraceLog();
  virtual ~CApiTraceLog();
  CApiTraceLog(const CApiTraceLog&) = delete;
  CApiTraceLog& operator=(const CApiTraceLog&) = delete;

  // Opens the logger on the folder (a trailing '/' is removed in place) and
  // names the trace files; 1 when the folder is accepted.
  int32_t SetTraceFolder(char* folder);
  int32_t SetImageFolder(char* folder) { return logger_.SetImageFolder(folder); }
  void AddLogLevel(int32_t bits) { logger_.AddLevel(bits); }
  int32_t IsLogLevel(int32_t bits) const { return logger_.IsLevel(bits); }
  // Writes to the error log without a lock: the host's thread only.
  void WriteError(const char* text) { logger_.WriteError(text, nullptr); }
  void ClearLastError() { logger_.ClearLastError(); }
  const char* GetLastErrorText() const { return logger_.LastErrorText(); }
  const char* GetImageDumpPrefix() const { return logger_.ImagePrefix(); }
  CLogger* GetLogger() { return &logger_; }
  // Empty until a trace folder is accepted.
  const char* Path(TracePath which) const;

  // Entry and return trace of an export. Hooks for the call trace; they
  // write nothing yet.
  void TraceEntry(TraceCall call);
  void TraceReturn(KOLO_RESULT status);

 private:
  CLogger logger_;
  // The repeat number, the page number and the repeat-mode flag go here
  // with the call trace writers.
  char paths_[kPathCount][CLogger::kPathLength];
};
