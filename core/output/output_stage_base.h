// What every output stage shares: the print-data writer, the command
// resource and the dot counter. The stage emits the command groups of the
// command resource at job, page and repeat-mode boundaries (the writer's
// phase set before each), counts the dots of each band and estimates the
// ink at page end, and hands halftoned or ink-amount planes to the host's
// raster callbacks for spool types 3 and 2.
//
// Banner modes as the command stream shows them (no repeat mode): mode 0
// frames every page with groups 4 and 6, 7, 8; mode 1 starts the first page
// with groups 3 and 4, later pages with nothing, ends pages with group 6
// and the job with 7, 8, 9; mode 2 is mode 0 with pages ending in 6 and 8.
// In repeat mode every page ends as in mode 0.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/htif_records.h"
#include "common/strings.h"
#include "core/output/command_resource.h"
#include "core/output/dot_counter.h"
#include "core/output/output_stage.h"
#include "core/output/print_data_writer.h"

class OutputStageBase : public OutputStage {
 public:
  OutputStageBase();
  ~OutputStageBase() override;
  OutputStageBase(const OutputStageBase&) = delete;
  OutputStageBase& operator=(const OutputStageBase&) = delete;

  void SetParamTable(CParamTable* table, CParamStore* store) override;
  void SetLogger(CApiTraceLog* log) override { log_ = log; }
  void SetJobInfo(CPRTInfoSet* job_info) override { job_info_ = job_info; }

  KOLO_RESULT Initialize(int32_t spool_func_type, KOLO_SPOOL_PROC spool_func, void* user_data) override;
  KOLO_RESULT StartJob() override;
  KOLO_RESULT StartPage(CPRTInfoSet* job_info, int32_t ink_num, const int32_t* ink_codes, const uint8_t* order,
                        int32_t reserved, int32_t banner_mode) override;
  KOLO_RESULT EndPage(int32_t terminate, int32_t banner_mode) override;
  KOLO_RESULT EndJob() override;
  KOLO_RESULT Terminate() override;
  KOLO_RESULT StartRepeatMode() override;
  KOLO_RESULT DoRepeat() override;
  KOLO_RESULT EndRepeatMode() override;
  void SetPageSetupFlag(int32_t flag) override { page_setup_ = flag; }
  // The base stage takes no bands.
  KOLO_RESULT WriteBand(int32_t rect_num, const RECT_INFO* rects, int32_t ink_raster_num,
                        const INK_RASTER_INFO* ink_rasters, int32_t head_raster_num,
                        const HEAD_RASTER_INFO* head_rasters, int32_t flag) override;
  // Every spool type but the raster callbacks' (2 and 3).
  bool WritesBandsBeside() const override { return IsCommandOutput(); }
  void HoldOutput(bool on) override;
  KOLO_RESULT DeliverHeldOutput() override;

  // One band's rasters, one per group and layer (layout of HTIF_DO_OUTPUT):
  // counts its dots when dot counting is on.
  virtual KOLO_RESULT WriteRaster(const HTIF_DO_OUTPUT* rasters, int32_t raster_num, int32_t start_line,
                                  int32_t reserved, int32_t lines, int32_t ink_num, const int32_t* ink_codes,
                                  int32_t flag);
  // Deletes the command resource and the writer (which stops its thread).
  virtual void Release();
  // Group 1; the job controller does not call it.
  KOLO_RESULT EmitAuxCommand();

  // The print mode's output selector (internal 1295, read at every call):
  // 0 command stream only, 1 command stream and dot counting, 2 dot counting
  // only; no value means neither. Spool types 2 and 3 never write commands,
  // type 2 never counts dots.
  bool IsDotCountEnabled() const;
  bool IsInkAmountEnabled() const;
  bool IsCommandOutput() const;
  bool IsCommandStreamEnabled() const;

  // The parameter table's values by internal id, without access check.
  KOLO_RESULT SetValue(int32_t id, const void* values, int32_t count);
  KOLO_RESULT GetValue(int32_t id, void** pointer);
  KOLO_RESULT GetValueNum(int32_t id, int32_t* count);

  // For tests and the derived stages.
  PrintDataWriter* Writer() { return writer_.get(); }
  const CommandResource* Resource() const { return resource_.get(); }
  int32_t RepeatFlag() const { return repeat_; }
  int32_t PageOpen() const { return page_open_; }

 protected:
  void Report(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool ReadInt(int32_t id, int32_t* value) const;
  // Phase, then the group; 0 without a command resource.
  KOLO_RESULT Emit(WRITER_PHASE phase, int32_t command_id);
  // Sync mark and wait of the writer: 0 or 0x0D000000.
  KOLO_RESULT Sync();
  KOLO_RESULT Wait();
  // The host's spool function or raster callback refused data: the error
  // log's line, and 0x0D000000.
  KOLO_RESULT OutputFailed();
  // The band rasters of WriteBand, one per head raster.
  KOLO_RESULT BuildBandRasters(int32_t rect_num, const RECT_INFO* rects, int32_t ink_raster_num,
                               const INK_RASTER_INFO* ink_rasters, int32_t head_raster_num,
                               const HEAD_RASTER_INFO* head_rasters, int32_t* start_line, int32_t* lines);
  // WriteBand of the derived stages: the band rasters to WriteRaster with
  // the ink list given, or head raster 0's when it is null.
  KOLO_RESULT WriteBandRasters(int32_t rect_num, const RECT_INFO* rects, int32_t ink_raster_num,
                               const INK_RASTER_INFO* ink_rasters, int32_t head_raster_num,
                               const HEAD_RASTER_INFO* head_rasters, int32_t flag, int32_t ink_num,
                               const int32_t* ink_codes);
  // What a stage's WriteRaster does before its own output: the dot counts,
  // the raster callbacks of spool types 3 and 2, and a sync when the command
  // stream is on. *write_stream tells whether the stage writes the band.
  KOLO_RESULT BeginRaster(const HTIF_DO_OUTPUT* rasters, int32_t raster_num, int32_t start_line, int32_t lines,
                          int32_t ink_num, const int32_t* ink_codes, bool* write_stream);
  // The page's planes of each output group to the host's raster callback
  // (spool types 3 and 2).
  KOLO_RESULT CallRasterCallbacks(const HTIF_DO_OUTPUT* rasters, int32_t raster_num, int32_t start_line,
                                  int32_t lines);
  int32_t GroupCount() const;
  DotCountParams CountParams() const;

  CParamTable* table_ = nullptr;
  CParamStore* store_ = nullptr;
  int32_t ink_num_ = 0;
  int32_t ink_codes_[KOLO_INK_NUM_MAX];
  uint8_t order_[KOLO_INK_NUM_MAX];
  std::unique_ptr<PrintDataWriter> writer_;
  std::unique_ptr<CommandResource> resource_;
  CPRTInfoSet* job_info_ = nullptr;
  int32_t page_setup_ = 0;
  int32_t first_page_ = 0;
  int32_t repeat_ = 0;
  int32_t last_in_repeat_ = 0;
  int32_t page_open_ = 0;
  CApiTraceLog* log_ = nullptr;
  char message_[kMessageSize];
  DotCounter dot_counter_;
  std::vector<HTIF_DO_OUTPUT> band_rasters_;
};
