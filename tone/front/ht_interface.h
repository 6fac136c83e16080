// CHtInterface: the instance behind one handle of kolotone's HTIF_ exports.
// One instance stands for one colour conversion of the page on one halftone
// worker of kolocore; it owns its colour engine job, the resource manager
// that serves it, the total-ink limiter and the band state of the line
// hold-back. One thread uses an instance at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/htif_records.h"
#include "common/status.h"
#include "common/strings.h"
#include "tone/engine/base/qce_engine.h"
#include "tone/front/ht_engine_setup.h"
#include "tone/front/ht_logger.h"
#include "tone/front/qce_proxy.h"
#include "tone/front/resource_manager.h"
#include "tone/ink/ink_limiter.h"

class CHtParam;

// An ink list of up to KOLO_INK_NUM_MAX codes.
struct HT_INK_LIST {
  int32_t count;
  int32_t codes[KOLO_INK_NUM_MAX];
};

// The ink lists loaded at every initialisation.
struct HT_INK_LISTS {
  HT_INK_LIST input;       // the conversion's input channels, in engine order
  HT_INK_LIST src;         // INKSET_ALL(src)
  HT_INK_LIST prt;         // INKSET_ALL(prt)
  HT_INK_LIST input_set;   // the input set, else INKSET_ALL(src)
  HT_INK_LIST output_set;  // IDS32_H_OUT_INKSET_ALL, else INKSET_ALL(prt)
};

// What a new engine is made from; filled by the set-up.
struct HT_ENGINE_RECORDS {
  QCE_IMAGE image;
  QCE_HALFTONE halftone;
  QCE_OPTION option;
  QCE_SERVICES services;
  HT_OPTION_BLOCKS blocks;  // bytes behind the option's block pointers
  int32_t create_mode;      // always QCE_CREATE_MODE_HALFTONE
  int32_t bits_per_pixel;   // bits per output pixel
};

class CHtInterface {
 public:
  static constexpr int32_t kLinesPerStep = 2;
  static constexpr int32_t kCccRecordMax = 200;
  static constexpr int32_t kCccEntryMax = 200;
  // The entries of a colour-convert-channel record that are read: its
  // count, at most kCccEntryMax, none without both arrays.
  static int32_t CccEntries(const CCC& record);

  CHtInterface();
  ~CHtInterface();
  CHtInterface(const CHtInterface&) = delete;
  CHtInterface& operator=(const CHtInterface&) = delete;

  // The exports' work (argument checks on the handle are the exports').
  void TakeLogger(const HTIF_INIT_PARAM& init);
  KOLO_RESULT Initialize(const HTIF_INIT_PARAM& init);
  KOLO_RESULT GetInkBufferSize(int32_t* size, int32_t line, int32_t use_ink_num) const;
  KOLO_RESULT GetOutputBufferSize(int32_t* size, int32_t line, int32_t use_ink_num) const;
  KOLO_RESULT StartPage(const HTIF_SWITCH_POS* switch_pos);
  KOLO_RESULT GetVPosition(int32_t* position) const;
  KOLO_RESULT SetVPosition(int32_t position);
  KOLO_RESULT GetUnprocessedLineNum(int32_t* count) const;
  KOLO_RESULT DoConvertColor(const HTIF_DO_PARAM* param, HTIF_DO_OUTPUT* output);
  KOLO_RESULT DoHalftone(const HTIF_DO_PARAM* param, HTIF_DO_OUTPUT* output);
  KOLO_RESULT Remaind(HTIF_DO_OUTPUT* output);
  KOLO_RESULT EndPage();
  // Ends and deletes the engine, then the resource manager.
  void Terminate();
  KOLO_RESULT ReInitCheck(const HTIF_INIT_PARAM& init, int32_t* need);
  KOLO_RESULT GetOutBufSizeInHtBuf(int32_t* size, int32_t* line_num) const;
  KOLO_RESULT GetDoubleGamma(int32_t num, int32_t* dg0, int32_t* dg255);
  KOLO_RESULT GetProcessLine(int32_t* line_num) const;
  KOLO_RESULT GetInkOrder(int32_t* ink_num, unsigned char** ink_order);
  KOLO_RESULT GetMsshtInfo(int32_t* mssht, int32_t* head_num) const;

  // For the set-up.
  HT_ENGINE_RECORDS& Records() { return records_; }
  const HT_ENGINE_RECORDS& Records() const { return records_; }
  int32_t HtMode() const { return ht_mode_; }
  bool IsConvertOnly() const { return ht_mode_ == 1 || ht_mode_ == kHtModeConvertOnly; }
  int32_t TagFlag() const { return tag_flag_; }
  const HT_INK_LISTS& Inks() const { return inks_; }
  CQceProxy& Proxy() { return proxy_; }
  QCE_HANDLE Engine() const { return engine_; }
  CResourceManager* Resources() { return resources_.get(); }
  // The engine's service table, the manager as its user data. 0x0A000000
  // for a null table.
  KOLO_RESULT SetupServices(QCE_SERVICES* services);
  // The overlay folder (parameter 1042) the manager was made with.
  const char* FolderText() const { return folder_text_; }
  CHtLogger& Trace() { return trace_; }
  // The reduction table fetched once through the resource manager; released
  // with it.
  void KeepReductionTable(uint8_t* data, int32_t size);
  const uint8_t* ReductionTable(int32_t* size) const;
  // A failure message into the instance's buffer and the error log.
  void WriteError(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // State, for tests and the trace.
  int32_t Width() const { return width_; }
  int32_t OutputInkNum() const { return inks_.output_set.count; }
  int32_t OutInkLineBytes() const { return out_ink_line_bytes_; }
  int32_t ColorOrderNum() const { return color_order_num_; }
  bool HasInkLimiter() const { return limiter_ != nullptr; }
  const CInkLimiter* InkLimiter() const { return limiter_.get(); }
  bool IsColorConvertActive() const { return ccc_active_; }

 private:
  // A colour-convert-channel record: low bytes of its conversion indexes and
  // of their channel values.
  struct CccRecord {
    int32_t image_index;
    std::vector<int32_t> conv_index;
    std::vector<int32_t> value;
  };

  // Initialisation steps.
  KOLO_RESULT LoadInkLists(const CHtParam& param);
  KOLO_RESULT InitializeResource(const CHtParam& param);
  KOLO_RESULT MakeEngine(const CHtParam& param);
  KOLO_RESULT CreateEngine();
  KOLO_RESULT CreateEngineWithDual(const CHtParam& param, int32_t* dual);
  KOLO_RESULT TakeColorOrder(const CHtParam& param);
  KOLO_RESULT DoubleGamma(int32_t count, int32_t* dg0, int32_t* dg255);
  void SetGeometry(const CHtParam& param);
  KOLO_RESULT CopyConversion(const CHtParam& param);
  KOLO_RESULT SetupColorConvertChannels(const CHtParam& param);
  void DeleteEngine();
  void DeleteResources();
  void FreeBuffers();
  // Failed initialisation: everything goes, the manager first.
  void Destroy();

  // Band processing.
  KOLO_RESULT AllocatePageBuffers();
  bool PageBuffersFit() const;
  size_t InputBufferSize() const;
  size_t TagBufferSize() const;
  size_t CccBufferEntries() const;
  void BuildLineTables();
  KOLO_RESULT Gather(const HTIF_DO_PARAM& param);
  void BlankSlot(const HTIF_DO_PARAM& param, int32_t slot, uint8_t fill);
  // The slot's line when the image's channels are its pixels' bytes in
  // order in both the band and the line, so that whole pixels can be
  // copied; null otherwise.
  uint8_t* WholePixelLine(const HTIF_DO_PARAM& param, int32_t slot, int32_t channels) const;
  KOLO_RESULT CopySlot(const HTIF_DO_PARAM& param, int32_t slot, int64_t row, int64_t source_row,
                       int32_t left, int32_t right, uint8_t fill);
  KOLO_RESULT LimitInk(int32_t slot, int32_t left, int32_t right);
  KOLO_RESULT CheckOutput(const HTIF_DO_OUTPUT& output, int32_t lines, int32_t buffer_height);
  void BuildOutputPointers(const HTIF_DO_OUTPUT& output, int32_t lines, int32_t buffer_height);
  void ReportLines(HTIF_DO_OUTPUT* output, int32_t lines);
  // The output's buffer height; 0 asks for one step's lines and is replaced.
  static int32_t TakeBufferHeight(HTIF_DO_OUTPUT* output);
  // The output ink count and the distance between inks' line blocks.
  void ReportInkLayout(HTIF_DO_OUTPUT* output, int32_t buffer_height) const;
  // After a step delivered `lines`: reports them, moves on and applies the
  // colour-convert masks.
  KOLO_RESULT FinishStep(HTIF_DO_OUTPUT* output, int32_t lines, int32_t buffer_height);
  KOLO_RESULT HalftoneStep(const HTIF_DO_PARAM* param, HTIF_DO_OUTPUT* output, bool flush);
  void CopyInkDirect(int32_t lines);
  KOLO_RESULT ApplyColorConvertMasks(const HTIF_DO_OUTPUT& output, int32_t lines, int32_t buffer_height);
  int32_t InputPosition(int32_t code) const;
  uint8_t* InputLine(int32_t slot, int32_t position) const;

  CHtLogger trace_;
  CQceProxy proxy_;
  std::unique_ptr<CHtSetup> setup_;
  QCE_HANDLE engine_ = nullptr;
  int32_t job_started_ = 0;
  // The first pass's shared tables, kept while the engine lives so that the
  // first passes of the conversion's other instances find them.
  QCE_TABLES* first_pass_tables_ = nullptr;
  int32_t ht_mode_ = kHtModeHalftone;
  HT_ENGINE_RECORDS records_;

  int32_t v_position_ = 0;
  int32_t width_ = 0;
  int32_t image_ch_num_ = 0;
  uint8_t color_order_[kQceInkMax];
  int32_t color_order_num_ = 0;

  // Band state.
  uint8_t* in_lines_[kLinesPerStep * KOLO_INK_NUM_MAX];
  uint8_t* intent_lines_[kLinesPerStep + kLinesPerStep * kCccRecordMax];
  uint8_t* out_lines_[kLinesPerStep * KOLO_INK_NUM_MAX];
  int32_t input_line_bytes_ = 0;
  int32_t out_line_bytes_ = 0;
  int32_t out_ink_line_bytes_ = 0;
  int32_t lines_per_step_ = 0;
  int32_t held_ = 0;
  int32_t bits_per_pixel_ = 0;
  bool planar_ = false;
  bool geometry_fits_ = false;  // every line size above fits 32 bits
  std::unique_ptr<uint8_t[]> in_buffer_;
  size_t in_buffer_size_ = 0;
  std::unique_ptr<uint8_t[]> tag_buffer_;
  size_t tag_buffer_size_ = 0;
  std::unique_ptr<int32_t[]> ccc_buffer_;
  size_t ccc_buffer_entries_ = 0;

  std::unique_ptr<CResourceManager> resources_;
  uint8_t* reduction_table_ = nullptr;
  int32_t reduction_table_size_ = 0;
  char folder_text_[kPathSize];
  char resource_path_[kPathSize];

  HT_INK_LISTS inks_;
  int32_t out_ink_position_[KOLO_INK_NUM_MAX];  // of each output ink of the conversion in INKSET_ALL(prt)

  // The conversion and its image.
  int32_t conv_index_ = -1;
  int32_t conv_info_num_ = 0;
  int32_t conv_image_index_ = -1;
  int32_t out_ink_num_ = 0;
  int32_t out_ink_codes_[KOLO_INK_NUM_MAX];
  int32_t color_reproduction_ = 0;
  int32_t custom_param_num_ = 0;
  IMAGE_INFO image_;
  int32_t image_codes_[KOLO_INK_NUM_MAX];
  int32_t channel_position_[KOLO_INK_NUM_MAX];  // of each image channel in the input ink list; -1: none

  // Colour-convert channels.
  bool ccc_active_ = false;
  std::vector<CccRecord> ccc_records_;
  int32_t ccc_width_ = 0;
  int32_t ccc_resolution_ = 0;  // image_res_x of the first record's image
  int32_t prt_res_x_ = 0;
  int32_t prt_res_y_ = 0;
  std::vector<int32_t> ccc_scratch_;
  std::vector<uint8_t> ccc_mask_;
  int32_t ccc_mask_line_bytes_ = 0;

  int32_t tag_flag_ = 0;
  std::unique_ptr<CInkLimiter> limiter_;
  char message_[kMessageSize];
};

// Engine status -> KOLO_RESULT: the engine's code under main code 0x7F and
// the halftone category; 0 stays 0.
KOLO_RESULT HtMapEngineCode(int32_t code);
