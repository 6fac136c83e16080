// The call trace of one kolotone instance, "API_HT<n>.log" beside kolocore's
// logs: every HTIF_ export and every call into the colour engine with its
// arguments and results, indented by call depth, written only when
// kolocore's logger has level bit 4. Each record opens, appends and closes
// the file. Two binary dumps of option data lie beside it.
//
// Nothing here throws; with the trace off every record returns at once, so
// the band path pays one test per call.
#pragma once

#include <cstdint>

#include "common/htif_records.h"
#include "common/status.h"
#include "common/strings.h"
#include "tone/engine/base/qce_engine.h"

class CFile;
class CLogger;

// Bytes each option block of the engine record holds, so that their traces
// read no further.
struct HT_OPTION_BLOCKS {
  int32_t printer_id;
  int32_t calib_table;
  int32_t user_spec_color;
};

class CHtLogger {
 public:
  static constexpr int32_t kTraceLevel = 4;

  CHtLogger();
  CHtLogger(const CHtLogger&) = delete;
  CHtLogger& operator=(const CHtLogger&) = delete;

  // Takes kolocore's logger (may be null: no trace); the first one also
  // chooses the trace file, the first "API_HT<n>.log" that does not exist.
  void SetLogger(CLogger* logger);
  CLogger* Logger() const { return logger_; }
  // Element counts of the input and output ink sets, which size the traces
  // of the line tables.
  void SetInkCounts(int32_t input_inks, int32_t output_inks);
  bool IsOn() const;
  int32_t Depth() const { return depth_; }
  const char* TracePath() const { return path_; }

  // Entry records; each one deepens the following records by a tab.
  // A record of its entry line only ("[HTIF_EndPage]\n").
  void Enter(const char* line);
  void EnterInitialize(const HTIF_INIT_PARAM* init);
  void EnterSizeQuery(const char* line, int32_t line_count, int32_t use_ink_num);
  void EnterSetVPosition(int32_t position);
  // "[HTIF_StartPage]\n" (null form "switch_pos") or "[QCE_StartPage]\n"
  // (null form "ht_switch").
  void EnterStartPage(const char* line, const char* null_name, const HTIF_SWITCH_POS* position);
  void EnterBand(const char* line, const HTIF_DO_PARAM* param);
  void EnterCreateInstance(const QCE_IMAGE* image, const QCE_HALFTONE* halftone, const QCE_OPTION* option,
                           int32_t mode, const HT_OPTION_BLOCKS* blocks);
  // reduction_table_bytes: what the reduction table of kind 1026 holds.
  void EnterSetValue(int32_t kind, const void* value, int32_t reduction_table_bytes);
  void EnterHalftone(uint8_t* const* output_buffer, const int32_t* generate_flag, uint8_t* const* input_buffer,
                     uint8_t* const* intent_data, int32_t h_size, int32_t h_offset, int32_t v_size,
                     int32_t v_position);

  // Output records: what a call wrote back, at the indent of its entry.
  void OutputInt(const char* name, const int32_t* value);
  void OutputDoOutput(const HTIF_DO_OUTPUT* output);
  void OutputInkOrder(const int32_t* ink_num, unsigned char* const* ink_order);
  // The colour order of QCE_GetOutputColorOrder (count codes of buffer).
  void OutputColorOrder(const uint8_t* buffer, int32_t count);
  void OutputDoubleGamma(const int32_t* lut0, const int32_t* lut255, const int32_t* sml0, const int32_t* sml255);

  // Result records.
  void Leave(KOLO_RESULT result);
  // A call without a status ("return").
  void LeavePlain();
  // A failed engine call: its code and the engine's last error.
  void LeaveEngine(int32_t code, int32_t last_error);

  // A progress line "LOG:<text>".
  void Log(const char* text);
  // Appends bytes to "<trace name><suffix>.bin".
  void DumpBinary(const char* suffix, const void* data, int32_t length);

 private:
  friend class CHtTraceWriter;

  void ChooseFileNames();
  int32_t EntryIndent() const { return depth_ > 0 ? depth_ - 1 : 0; }

  CLogger* logger_ = nullptr;
  int32_t output_inks_ = 0;
  int32_t input_inks_ = 0;
  int32_t depth_ = 0;
  char dump_base_[kPathSize];
  char path_[kPathSize];
  char line_[kMessageSize];
};
