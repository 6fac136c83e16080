// The output stage of every spool type but 5, 6 and 7: the base stage's
// command groups, dot counts and raster callbacks, and, when the command
// stream is on, the band handed to koloweave, whose printer bytes reach the
// print-data writer through MicroweaveRasterOut.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "common/mwif_records.h"
#include "core/binding/library_binding.h"
#include "core/output/output_stage_base.h"

class MicroweaveOutputStage : public OutputStageBase {
 public:
  // Loads and binds koloweave (LoadMicroweaveModule unless a test gives
  // another).
  using Loader = std::function<KOLO_RESULT(const CParamStore* store, CApiTraceLog* log,
                                           std::unique_ptr<MicroweaveLibrary>* binding)>;

  explicit MicroweaveOutputStage(Loader loader = nullptr);
  ~MicroweaveOutputStage() override;

  KOLO_RESULT Initialize(int32_t spool_func_type, KOLO_SPOOL_PROC spool_func, void* user_data) override;
  KOLO_RESULT StartPage(CPRTInfoSet* job_info, int32_t ink_num, const int32_t* ink_codes, const uint8_t* order,
                        int32_t reserved, int32_t banner_mode) override;
  KOLO_RESULT EndPage(int32_t terminate, int32_t banner_mode) override;
  KOLO_RESULT EndJob() override;
  KOLO_RESULT Terminate() override;
  KOLO_RESULT WriteBand(int32_t rect_num, const RECT_INFO* rects, int32_t ink_raster_num,
                        const INK_RASTER_INFO* ink_rasters, int32_t head_raster_num,
                        const HEAD_RASTER_INFO* head_rasters, int32_t flag) override;
  KOLO_RESULT WriteRaster(const HTIF_DO_OUTPUT* rasters, int32_t raster_num, int32_t start_line, int32_t reserved,
                          int32_t lines, int32_t ink_num, const int32_t* ink_codes, int32_t flag) override;
  void Release() override;

  void SetWorkerPool(WorkerPool* pool) override { pool_ = pool; }

  // The koloweave context of the running job; null between jobs.
  MWHANDLE Handle() const { return handle_; }

 private:
  KOLO_RESULT InitializeWeave(CPRTInfoSet* job_info, int32_t ink_num, const int32_t* ink_codes,
                              const uint8_t* order);
  KOLO_RESULT EndWeavePage();
  const MWIF_FUNCTIONS* Functions() const;

  Loader loader_;
  std::unique_ptr<MicroweaveLibrary> library_;
  bool bound_ = false;
  MWHANDLE handle_ = nullptr;
  WorkerPool* pool_ = nullptr;
  char weave_message_[kMessageSize];
};
