// KolotoneController: the halftone controller over the kolotone library as
// bound at run time. It keeps one kolotone instance per colour conversion and
// worker slot, builds their initialisation records at every page start
// (output ink list, image copies, layer values), and ends the pages and the
// job of every instance. Host's thread only; the band workers use the
// instance table while a band runs, when no operation here runs. At page
// start the instances after the first are set up side by side on worker
// threads, while the host's thread waits for them.
//
// The page set-up is in kolotone_page_setup.cpp, the instances' set-up
// tasks and their queue in kolotone_instance_setup.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "common/htif_records.h"
#include "common/strings.h"
#include "common/threads.h"
#include "core/binding/library_binding.h"
#include "core/halftone/band_submission_work.h"
#include "core/halftone/halftone_controller.h"
#include "core/halftone/worker_pool.h"
#include "core/trace/raster_dump.h"

class KolotoneController final : public HalftoneController {
 public:
  static constexpr int32_t kConvMax = 200;
  static constexpr int32_t kSlotMax = 16;
  static constexpr int32_t kImageMax = 200;
  static constexpr int32_t kGroupMax = 3;
  static constexpr int32_t kInkMax = KOLO_INK_NUM_MAX;

  // Makes the "INK[%d]" dump writers when a job switches the dumps on; none
  // when empty.
  using DumpFactory = std::function<std::unique_ptr<RasterDumpWriter>()>;

  explicit KolotoneController(DumpFactory make_dump = nullptr);
  ~KolotoneController() override;
  KolotoneController(const KolotoneController&) = delete;
  KolotoneController& operator=(const KolotoneController&) = delete;

  void SetParamTable(CParamTable* table, CParamStore* store) override;
  void SetLogger(CApiTraceLog* log) override { log_ = log; }
  void SetJobInfo(CPRTInfoSet* job_info) override { job_info_ = job_info; }

  KOLO_RESULT LoadModule() override;
  KOLO_RESULT StartJob() override;
  KOLO_RESULT SetupPage(CPRTInfoSet* job_info, int32_t banner_mode) override;
  KOLO_RESULT GetInkOrder(int32_t* ink_num, int32_t* ink_codes, uint8_t* order) override;
  bool HasFirstInstance() const override { return instances_[0][0] != nullptr; }
  KOLO_RESULT EndPage() override;
  KOLO_RESULT TerminateInstances() override;
  KOLO_RESULT Teardown() override;
  KOLO_RESULT StartRepeatMode() override;
  void EndRepeatMode() override { instances_started_ = 0; }
  WorkerPool* WorkerThreads() override { return &pool_; }

  // The band work (core/band_submission_work.h) over this page.
  KOLO_RESULT SubmitBand(const BAND_AREA* areas, int32_t area_num, BANDBMP_INFO2* bitmaps,
                         int32_t bitmap_num, const IMAGE_INFO* images, int32_t image_num,
                         int32_t conv_num) override;
  KOLO_RESULT RunThreads() override;
  KOLO_RESULT GetOutput(BAND_OUTPUT_COUNTS* counts, RECT_INFO* rects, HEAD_RASTER_INFO* heads,
                        INK_RASTER_INFO* inks) override;
  KOLO_RESULT Remaind() override;
  void ReturnOutput() override { band_.ReturnOutput(); }
  int32_t OutputId() const override { return band_.OutputId(); }
  void ClearOutput(int32_t id) override { band_.ClearOutput(id); }

  // The page as set up, for the band work.
  // The bound entry points; null until LoadModule succeeded.
  const HTIF_FUNCTIONS* Functions() const { return bound_ ? &library_->Functions() : nullptr; }
  void* Instance(int32_t conv, int32_t slot) const;
  // Worker slots of the page: "HT_ThreadNum", 1 without a value, at most
  // kSlotMax.
  int32_t ThreadCount() const { return thread_num_; }
  int32_t LinesPerStep() const { return lines_per_step_; }
  int32_t PageConvCount() const { return page_conv_num_; }
  // The images as kolotone receives them: 16-bit images appear as 8-bit
  // pixel-interleaved ones; Is16Bit and Bytes16 keep what they were.
  const IMAGE_INFO* Images() const { return images_; }
  int32_t ImageCount() const { return image_num_; }
  bool Is16Bit(int32_t image) const;
  int32_t Bytes16(int32_t image) const;
  // The inks the output stage receives, in this order, and whether output
  // ink k belongs to output group g.
  int32_t OutputInkCount() const { return output_ink_num_; }
  const int32_t* OutputInks() const { return output_inks_; }
  bool HeadInk(int32_t group, int32_t k) const;
  int32_t LayerValue(int32_t conv) const;
  // The images of the page's colour-convert-channel records.
  int32_t CccCount() const { return ccc_num_; }
  const int32_t* CccImages() const { return ccc_images_; }
  int32_t PageContinuation() const { return continuation_; }
  int32_t LineOffset() const { return line_offset_; }
  int32_t LinesDone() const { return lines_done_; }
  int32_t RepeatFlag() const { return repeat_; }
  int32_t InstancesStarted() const { return instances_started_; }
  int32_t FirstSlot() const { return band_.FirstSlot(); }
  // The workers' threads: started when first needed, ended with the job.
  const WorkerPool& Pool() const { return pool_; }
  char* SlotMessageBuffer(int32_t slot);

 private:
  void Report(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool HasValue(int32_t id) const;
  KOLO_RESULT SetupPageSteps(CPRTInfoSet* job, int32_t banner_mode);
  KOLO_RESULT ReadThreadCount();
  KOLO_RESULT BuildOutputInks(const CPRTInfoSet& job);
  KOLO_RESULT CopyImages(const CPRTInfoSet& job);
  KOLO_RESULT ComputeLayers(const CPRTInfoSet& job);
  KOLO_RESULT CreateInstances(const CPRTInfoSet& job);
  KOLO_RESULT StartInstancePages();

  // Instance set-up, one task per instance in conversion-then-slot order.
  enum class SetupStep { kInitialize, kStartPage };
  KOLO_RESULT SetupTask(SetupStep step, int32_t task);
  // Runs tasks [first, end): side by side when the page allows it, every
  // one run and the first failure in task order answered; otherwise one
  // after another up to the first failure.
  KOLO_RESULT RunSetupTasks(SetupStep step, int32_t first, int32_t end);
  static void SetupQueueTask(void* controller, int32_t index);
  // The store as the instances after the first reach it: some run at once.
  static int32_t GatedGetValue(void* gate, int32_t id, void** value, int32_t* element_size, int32_t* type);
  static int32_t GatedSetValue(void* gate, int32_t id, const void* values, int32_t count);
  KOLO_RESULT ResetPositions();
  KOLO_RESULT OpenInkDumps(const CPRTInfoSet& job);
  KOLO_RESULT StoreLayerOffset(int32_t value);
  void StartBandWork(const CPRTInfoSet& job);

  CParamTable* table_ = nullptr;
  CParamStore* store_ = nullptr;
  CApiTraceLog* log_ = nullptr;
  CPRTInfoSet* job_info_ = nullptr;
  std::unique_ptr<HalftoneLibrary> library_;
  bool bound_ = false;

  void* instances_[kConvMax][kSlotMax];

  // The print mode's full ink set (internal 786), as the page read it.
  int32_t ink_all_num_ = 0;
  int32_t ink_all_[kInkMax];
  int32_t output_ink_num_ = 0;
  int32_t output_inks_[kInkMax];
  uint8_t head_inks_[kGroupMax][kInkMax];

  int32_t image_num_ = 0;
  IMAGE_INFO images_[kImageMax];
  int32_t image_codes_[kImageMax][kInkMax];
  uint8_t is16_[kImageMax];
  int16_t bytes16_[kImageMax];

  int32_t page_conv_num_ = 0;
  int32_t layers_[kConvMax];
  int32_t ccc_num_ = 0;
  int32_t ccc_images_[kConvMax];
  BANDBMP_INFO2 ccc_bitmaps_[kConvMax];

  int32_t thread_num_ = 1;
  int32_t lines_per_step_ = 0;
  int32_t continuation_ = 0;
  int32_t line_offset_ = 0;
  int32_t lines_done_ = 0;
  int32_t repeat_ = 0;
  int32_t instances_started_ = 0;
  int32_t first_slot_ = 0;
  int32_t halftoned_bits_ = 0;  // bits per pixel of input already halftoned, 0 for none

  char slot_messages_[kSlotMax][kMessageSize];
  char message_[kMessageSize];

  // Set-up of the page's instances.
  struct StoreGate {
    StoreGate() { ready = InitLock(&lock) != 0; }
    ~StoreGate() {
      if (ready) DeleteLock(&lock);
    }
    StoreGate(const StoreGate&) = delete;
    StoreGate& operator=(const StoreGate&) = delete;
    CParamStore* store = nullptr;
    KOLO_LOCK lock;
    bool ready = false;
  };
  StoreGate gate_;
  std::vector<HTIF_INIT_PARAM> conv_records_;  // per conversion of the page, before the slot's fields
  bool setup_parallel_ = false;
  SetupStep setup_step_ = SetupStep::kInitialize;
  int32_t setup_first_ = 0;
  std::vector<KOLO_RESULT> setup_results_;
  WorkerPool pool_;

  DumpFactory make_dump_;
  bool dumps_on_ = false;
  std::unique_ptr<RasterDumpWriter> ink_dumps_[kConvMax];
  RasterDumpWriter* band_ink_dumps_[kConvMax];
  BandSubmissionWork band_;
};

// The controller instance creation uses.
std::unique_ptr<HalftoneController> NewKolotoneController(KolotoneController::DumpFactory make_dump);
