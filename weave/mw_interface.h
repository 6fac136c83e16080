// The job context behind a koloweave handle. At every page start it reads
// the job's settings through kolocore's parameter read callback, (re)starts
// the engine's job when they changed, prepares the compressed weave
// resource once, writes the derived resolution and page values back into
// kolocore's parameter store, and starts the page. It always starts the
// simple transform engine. Every engine call is traced and its status
// turned into a result code by MwStatusToModule.
#pragma once

#include <cstdint>

#include "common/mwif_records.h"
#include "common/status.h"
#include "weave/mw_engine.h"
#include "weave/mw_logger.h"
#include "weave/mw_resource_cache.h"
#include "weave/mw_services.h"

class CMwInterface {
 public:
  CMwInterface();
  // The resource cache goes first, then a running job.
  ~CMwInterface();
  CMwInterface(const CMwInterface&) = delete;
  CMwInterface& operator=(const CMwInterface&) = delete;

  // 0, 0x09000000 (memory), 0x0A000000 (no resource path), 0x7F000000 (a
  // setting missing or unusable) or 0x7F200000 | status (the engine).
  KOLO_RESULT Initialize(const MWIF_INIT_PARAM* init);
  KOLO_RESULT DoMicroWeave(const MWIF_DO_PARAM* param);
  KOLO_RESULT MoveDown(int32_t lines, int32_t position);
  void EndJob();

  CMwLogger& Trace() { return trace_; }
  void* Engine() const { return engine_; }

 private:
  // Parameter access through the read callback of the current call.
  int32_t Find(int32_t id, void** value, int32_t* element_size) const;
  bool ReadInt(int32_t id, int32_t* value) const;
  bool ReadFirstByte(int32_t id, uint8_t* value) const;
  const char* ReadText(int32_t id) const;
  // The value into element 0 and, with_flag, 1 into element 1: only into an
  // integer array with room for them.
  void WriteDerived(int32_t id, int32_t value, bool with_flag) const;

  KOLO_RESULT ReadJobSettings(const MWIF_INIT_PARAM* init, int32_t* changed);
  KOLO_RESULT SetResolutionUnits(int32_t res_y, int32_t res_x, int32_t unit_512);
  KOLO_RESULT PrepareWeaveResource();
  KOLO_RESULT WritePageValues(const MWIF_INIT_PARAM* init);
  KOLO_RESULT StartPage(const MWIF_INIT_PARAM* init);
  KOLO_RESULT SetBitLength();
  KOLO_RESULT SetEsciForm();
  KOLO_RESULT GetLayersInkCode(const MWIF_INIT_PARAM* init, uint8_t* codes);

  // The engine operations, traced and mapped.
  KOLO_RESULT Map(int32_t status);
  // Maps the status and closes the call's trace block.
  KOLO_RESULT Finish(int32_t status);
  KOLO_RESULT CallStartJob();
  KOLO_RESULT CallStartPage(int32_t leftoffset, const uint8_t* p_ink);
  KOLO_RESULT CallDrawData(const MW_RASTERDATA* data);
  KOLO_RESULT CallGetValue(int32_t kind, void* record);
  KOLO_RESULT CallSetValue(int32_t kind, const void* value);

  void* engine_ = nullptr;
  int32_t length_ = 0;
  int32_t ink_count_ = 0;
  CMwResourceCache* cache_ = nullptr;
  int32_t job_active_ = 0;
  int32_t prt_res_x_ = 0;
  int32_t prt_res_y_ = 0;
  int32_t left_offset_ = 0;
  int64_t h_size_ = 0;
  int32_t repeat_mode_ = 0;
  MW_IDENTIFIER identifier_ = {};
  MW_OPTION option_ = {};
  MW_VALUE value_ = {};
  MW_SERVICES services_;
  MW_RASTER_OUT raster_out_ = {};
  CMwLogger trace_;

  MWIF_GET_VALUE_FUNC get_value_ = nullptr;
  void* get_value_param_ = nullptr;
};
