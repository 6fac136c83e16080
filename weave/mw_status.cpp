#include "weave/mw_status.h"

#include <cstdio>

#include "common/logger.h"
#include "common/strings.h"

const char* MwModuleText(int32_t status) {
  struct Range {
    int32_t first, last;
    const char* text;
  };
  static const Range kModules[] = {
      {1, 100, "Core Module Error"},
      {101, 200, "Resource Module Error"},
      {201, 300, "Logic Engine Module Error"},
      {301, 400, "RPL Command Module Error"},
      {401, 500, "Raster data Buffering Module Error"},
      {501, 600, "Decompress Module Error"},
      {601, 700, "Simple Trandform Module Error"},
      {701, 800, "Simple Trandform Resource Module Error"},
      {801, 900, "API Error"},
  };
  for (const Range& r : kModules)
    if (status >= r.first && status <= r.last) return r.text;
  return "Unknown Error";
}

KOLO_RESULT MwStatusToModule(CLogger* log, int32_t status) {
  if (status == 0) return KOLO_OK;
  if (log) {
    char line[kMessageSize];
    std::snprintf(line, sizeof(line), "MW : %s(%d)\n", MwModuleText(status), status);
    log->WriteError(line, nullptr);
  }
  return KOLO_ERR_INTERNAL | KOLO_CAT_MICROWEAVE | (static_cast<uint32_t>(status) & KOLO_DETAIL_MASK);
}
