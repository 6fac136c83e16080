// The instance's only road into the colour engine: every QCE_ call goes
// through CQceProxy, which traces it and returns the engine's result
// unchanged.
//
// The engine is reached through a table of its functions. kolotone binds the
// table of the engine it is built with; while it is built without one, no
// table is bound, an instance never creates an engine job, and every export
// behaves as it does for an instance without an engine.
#pragma once

#include <cstdint>

#include "tone/engine/base/qce_engine.h"

class CHtLogger;
struct HT_OPTION_BLOCKS;

// The engine instances made from now on run on; null when none is bound.
const QCE_ENGINE_OPS* BoundQceEngine();
// Binds another engine (or none). Instances that exist keep theirs.
void BindQceEngine(const QCE_ENGINE_OPS* ops);

class CQceProxy {
 public:
  // Takes the engine bound at this moment.
  CQceProxy();

  void SetTrace(CHtLogger* trace) { trace_ = trace; }
  bool HasEngine() const { return ops_ != nullptr; }

  // Each forwards to the engine. Without an engine the answer is the one the
  // engine gives for a missing job or record, and nothing is written.
  int32_t GetDefaultValue(QCE_OPTION* option);
  // blocks: the bytes the option's blocks hold, for the trace.
  int32_t CreateInstanceEx(QCE_HANDLE* out, const QCE_IMAGE* image, const QCE_HALFTONE* halftone,
                           const QCE_OPTION* option, const QCE_SERVICES* services, int32_t mode,
                           const HT_OPTION_BLOCKS* blocks = nullptr);
  // reduction_table_bytes: what the reduction table of kind 1026 holds, for
  // the trace.
  int32_t SetValue(QCE_HANDLE job, int32_t kind, const void* value, int32_t reduction_table_bytes = 0);
  int32_t StartJob(QCE_HANDLE job);
  int32_t EndJob(QCE_HANDLE job);
  void DeleteInstance(QCE_HANDLE job);
  int32_t StartPage(QCE_HANDLE job, const HTIF_SWITCH_POS* ht_switch);
  int32_t Halftone(QCE_HANDLE job, uint8_t** output_buffer, int32_t* generate_flag, uint8_t** input_buffer,
                   uint8_t** intent_data, int32_t h_size, int32_t h_offset, int32_t v_size, int32_t v_position);
  int32_t ConvertColor(QCE_HANDLE job, uint8_t** output_buffer, int32_t* start, int32_t* length,
                       uint8_t** input_buffer, uint8_t** intent_data, int32_t h_size, int32_t h_offset,
                       int32_t v_size, int32_t v_position);
  int32_t EndPage(QCE_HANDLE job);
  int32_t GetOutputColorOrder(QCE_HANDLE job, uint8_t* buffer);
  int32_t GetDoubleGamma(QCE_HANDLE job, int32_t* dg_lut0, int32_t* dg_lut255, int32_t* dg_sml0,
                         int32_t* dg_sml255);
  // Untraced.
  int32_t GetLastError();
  // A holder of the job's shared tables that outlives the job, and its
  // release (untraced; null without an engine that shares tables).
  QCE_TABLES* HoldTables(QCE_HANDLE job);
  void ReleaseTables(QCE_TABLES* tables);

 private:
  // Result record of an engine call: a failure also shows the last error.
  int32_t Traced(int32_t result);

  const QCE_ENGINE_OPS* ops_;
  CHtLogger* trace_ = nullptr;
};
