#include "core/api_trace_log.h"

#include <cstring>

#include "common/strings.h"

namespace {
constexpr const char* kPathSuffixes[CApiTraceLog::kPathCount] = {
    "API.log", "HTO.log", "IKO.log", "TableInfo.log", "IMG", "IKO", "HTO",
};
}  // namespace

CApiTraceLog::CApiTraceLog() { std::memset(paths_, 0, sizeof(paths_)); }

CApiTraceLog::~CApiTraceLog() = default;

int32_t CApiTraceLog::SetTraceFolder(char* folder) {
  if (!logger_.Open(folder)) return 0;
  for (int32_t i = 0; i < kPathCount; ++i)
    Format(paths_[i], CLogger::kPathLength, "%s%s", logger_.FilePrefix(), kPathSuffixes[i]);
  return 1;
}

const char* CApiTraceLog::Path(TracePath which) const {
  return (which >= 0 && which < kPathCount) ? paths_[which] : "";
}

void CApiTraceLog::TraceEntry(TraceCall) {}

void CApiTraceLog::TraceReturn(KOLO_RESULT) {}
