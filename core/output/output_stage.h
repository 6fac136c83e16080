// The output stage: turns the job controller's job, page and band calls into
// the host's output (command groups of the command resource, the microweave
// library's printer stream, or halftoned and ink-amount planes through the
// raster callbacks). One stage per instance, chosen by the spool type and
// owned by the job controller, which calls it only through this interface.
#pragma once

#include <cstdint>

#include "common/status.h"
#include "core/halftone/band_submission.h"
#include "kolo/kolocore.h"

class CApiTraceLog;
class WorkerPool;
class CParamStore;
class CParamTable;
class CPRTInfoSet;

class OutputStage {
 public:
  virtual ~OutputStage() = default;

  // The stage keeps the pointers; it owns none of them.
  virtual void SetParamTable(CParamTable* table, CParamStore* store) = 0;
  virtual void SetLogger(CApiTraceLog* log) = 0;
  virtual void SetJobInfo(CPRTInfoSet* job_info) = 0;

  // Print-data writer, command resource and stage initialisation group;
  // the microweave stage then binds koloweave.
  virtual KOLO_RESULT Initialize(int32_t spool_func_type, KOLO_SPOOL_PROC spool_func,
                                 void* user_data) = 0;
  virtual KOLO_RESULT StartJob() = 0;
  // `ink_codes` and `order` hold ink_num entries: the page's output inks and
  // their output-order bytes.
  virtual KOLO_RESULT StartPage(CPRTInfoSet* job_info, int32_t ink_num, const int32_t* ink_codes,
                                const uint8_t* order, int32_t reserved, int32_t banner_mode) = 0;
  virtual KOLO_RESULT EndPage(int32_t terminate, int32_t banner_mode) = 0;
  virtual KOLO_RESULT EndJob() = 0;
  // Stage termination group, then the stage releases what it holds.
  virtual KOLO_RESULT Terminate() = 0;
  virtual KOLO_RESULT StartRepeatMode() = 0;
  virtual KOLO_RESULT DoRepeat() = 0;
  virtual KOLO_RESULT EndRepeatMode() = 0;
  // The page set-up flag: when set, the next StartPage emits the page
  // set-up command group as the first page of a job does.
  virtual void SetPageSetupFlag(int32_t flag) = 0;
  // One halftoned band: the band rectangles, then per group and layer an
  // ink raster and a head raster (as the band submission reported them).
  virtual KOLO_RESULT WriteBand(int32_t rect_num, const RECT_INFO* rects, int32_t ink_raster_num,
                                const INK_RASTER_INFO* ink_rasters, int32_t head_raster_num,
                                const HEAD_RASTER_INFO* head_rasters, int32_t flag) = 0;

  // Bands written beside the next one. A stage whose bands reach the host
  // only through its print-data writer may have WriteBand run on another
  // thread while the host's thread halftones the next band; it is never
  // called from two threads at once. While the output is held, what
  // WriteBand writes waits for DeliverHeldOutput on the host's thread
  // (unless the spool ring takes it), whose failure is 0x0D000000 with its
  // line in the error log.
  virtual bool WritesBandsBeside() const { return false; }
  // The halftone workers' threads, which a stage may hand work of its own
  // (koloweave's coding of a band, ink by ink); not owned, may be null.
  virtual void SetWorkerPool(WorkerPool* /*pool*/) {}
  virtual void HoldOutput(bool /*on*/) {}
  virtual KOLO_RESULT DeliverHeldOutput() { return KOLO_OK; }
};
