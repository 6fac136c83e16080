// The call trace "API_MW.log": every export of koloweave and every engine
// operation the interface calls, written into kolocore's log folder while
// its logger's level mask has bit 4. Each call is an entry block (its head
// line and arguments, then one tab deeper) and a return block (one tab back,
// then its return code). The file is opened and closed for every block.
#pragma once

#include <cstdint>

#include "common/logger.h"
#include "common/mwif_records.h"
#include "common/status.h"
#include "weave/mw_engine.h"

class CMwLogger {
 public:
  static constexpr int32_t kTraceLevel = 4;

  CMwLogger();

  // Takes kolocore's logger (null: no trace) and names the trace file after
  // its file-name prefix.
  void SetLogger(CLogger* logger);
  CLogger* Logger() const { return logger_; }
  bool IsOn() const;
  int32_t Depth() const { return depth_; }

  // Entry blocks.
  void EnterInitialize(const MWIF_INIT_PARAM* init);
  void EnterDoMicroWeave(const MWIF_DO_PARAM* param);
  // A call without arguments: "[name]".
  void Enter(const char* name);
  void EnterStartJob(const MW_IDENTIFIER* identifier, const MW_PRINTDATA_INFO* info, const MW_OPTION* option,
                     const MW_VALUE* value);
  void EnterStartPage(int32_t leftoffset, const uint8_t* p_ink);
  void EnterDrawData(const MW_RASTERDATA* data);
  void EnterSetValue(int32_t kind, const void* value);
  // Written after the call, with the record it filled.
  void EnterGetValue(int32_t kind, const void* record);
  void EnterGetResourceDataSize(const void* p_src, int32_t src_size, const void* dest_size);
  void EnterDecompressResource(const void* p_src, int32_t src_size, const void* p_dest, int32_t dest_size,
                               const void* p_IDCode);

  // Return blocks.
  void Leave(KOLO_RESULT result);
  void LeavePlain();  // after MW_EndJob, which has no result

 private:
  class Block;

  CLogger* logger_ = nullptr;
  int32_t ink_count_ = 0;  // of the last traced MW_StartJob
  int32_t depth_ = 0;
  char path_[CLogger::kPathLength];
};
