/*
 * Feeds halftoned bands to koloweave, a library bound at run time, whose output comes back through
 * MicroweaveRasterOut into the base stage's writer. With the command stream on, each page start
 * passes the page's settings and handle_ to koloweave, WriteRaster supplies the bands, and a page
 * end or the job end drains the passes still pending. The base stage's command groups use the same
 * writer, so page and job boundaries begin with a Sync. With the stream off, koloweave receives no
 * bands.
 */
#include "core/output/output_stage_microweave.h"

#include <cstring>

#include "core/halftone/worker_pool.h"
#include "core/page/prt_info_set.h"
#include "core/params/param_ids.h"
#include "core/params/param_store.h"
#include "core/trace/api_trace_log.h"

namespace {

// koloweave's tasks (a band's inks) on the workers' threads that are free.
void RunWeaveTasks(void* pool, int32_t count, MWIF_TASK_FUNC task, void* context) {
  // The cast holds because InitializeWeave sets pool_ as runTasksParam whenever it sets this
  // function.
  static_cast<WorkerPool*>(pool)->Run(count, count, task, context);
}

}  // namespace

MicroweaveOutputStage::MicroweaveOutputStage(Loader loader) : loader_(std::move(loader)) {
  // Starts as an empty string, because InitializeWeave tests the first byte to decide whether
  // koloweave left a message.
  std::memset(weave_message_, 0, sizeof(weave_message_));
  if (!loader_) loader_ = LoadMicroweaveModule;
}

// The base destructor cannot reach this override, so the koloweave handle has to be ended here,
// while the library and the writer still exist.
MicroweaveOutputStage::~MicroweaveOutputStage() { MicroweaveOutputStage::Release(); }

// Null unless the loader succeeded and delivered a library. The table belongs to library_, so the
// pointer must not be used after Release.
const MWIF_FUNCTIONS* MicroweaveOutputStage::Functions() const {
  return bound_ && library_ ? &library_->Functions() : nullptr;
}

KOLO_RESULT MicroweaveOutputStage::Initialize(int32_t spool_func_type, KOLO_SPOOL_PROC spool_func, void* user_data) {
  KOLO_RESULT r = OutputStageBase::Initialize(spool_func_type, spool_func, user_data);
  if (r != KOLO_OK) return r;
  r = loader_(store_, log_, &library_);
  bound_ = r == KOLO_OK && library_ != nullptr;
  return r;
}

// Needs writer_ and store_ in place, since koloweave gets both as raw pointers. handle_ is not
// cleared between pages, so a later page of the job passes in the handle left by the one before.
KOLO_RESULT MicroweaveOutputStage::InitializeWeave(CPRTInfoSet* job_info, int32_t ink_num, const int32_t* ink_codes,
                                                   const uint8_t* order) {
  const MWIF_FUNCTIONS* f = Functions();
  if (f == nullptr) return KOLO_ERR_INTERNAL;
  MWIF_INIT_PARAM init = {};
  init.m_getValueParam = store_;
  init.m_getValueFunc = ParamGetValueFunc;
  init.leftMargin = 0;
  init.inkNum = ink_num;
  init.hr_inkCode = ink_codes;
  init.ht_inkCode = order;
  init.rasterOut = MicroweaveRasterOut;
  init.rasterOutParam = writer_.get();
  init.m_repeatModeFlg = repeat_ != 0 ? 1 : 0;
  init.ht_image_info_num = job_info->ImageCount();
  init.ht_conv_info_num = job_info->ConvCount();
  init.p_base_info = job_info->BaseInfo();
  init.p_image_info = job_info->Images();
  init.p_conv_info = job_info->Convs();
  init.p_message_buffer = weave_message_;
  init.message_buffer_size = kMessageSize;
  init.log = log_ != nullptr ? log_->GetLogger() : nullptr;
  init.runTasks = pool_ != nullptr ? &RunWeaveTasks : nullptr;
  init.runTasksParam = pool_;
  const KOLO_RESULT r = f->Initialize(&handle_, &init);
  if (r != KOLO_OK) {
    Report("Microweave Initialize fail\n");
    if (weave_message_[0] != '\0' && log_ != nullptr) log_->WriteError(weave_message_);
  }
  return r;
}

KOLO_RESULT MicroweaveOutputStage::StartPage(CPRTInfoSet* job_info, int32_t ink_num, const int32_t* ink_codes,
                                             const uint8_t* order, int32_t reserved, int32_t banner_mode) {
  if (job_info == nullptr || ink_codes == nullptr || order == nullptr || ink_num < 0 ||
      ink_num > KOLO_INK_NUM_MAX)
    return KOLO_ERR_PARAM;
  // The output selector is read at every call; keeping one answer for the whole method makes sure
  // the Sync here and the Wait at the end go together.
  const bool stream = IsCommandStreamEnabled();
  if (stream) {
    KOLO_RESULT r = Sync();
    if (r == KOLO_OK) r = InitializeWeave(job_info, ink_num, ink_codes, order);
    if (r != KOLO_OK) return r;
  }
  const KOLO_RESULT r = OutputStageBase::StartPage(job_info, ink_num, ink_codes, order, reserved, banner_mode);
  if (r != KOLO_OK) return r;
  return stream ? Wait() : KOLO_OK;
}

// The page end of koloweave: every pass still pending goes out.
KOLO_RESULT MicroweaveOutputStage::EndWeavePage() {
  const MWIF_FUNCTIONS* f = Functions();
  // Without a context nothing can be pending, so this counts as success, whereas WriteRaster
  // treats the same state as an internal error.
  if (f == nullptr || handle_ == nullptr) return KOLO_OK;
  MWIF_DO_PARAM end = {};
  end.data = nullptr;
  end.htLineNum = 1;
  end.bPageEnd = 1;
  const KOLO_RESULT r = f->DoMicroWeave(handle_, &end);
  return r == KOLO_OK ? KOLO_OK : (r | KOLO_CAT_MICROWEAVE);
}

KOLO_RESULT MicroweaveOutputStage::EndPage(int32_t terminate, int32_t banner_mode) {
  if (repeat_ != 0) {
    last_in_repeat_ = 1;
    // Pages in repeat mode are always drained at their end, whatever banner mode the caller
    // passes; last_in_repeat_ tells EndJob so.
    banner_mode = 0;
  } else {
    last_in_repeat_ = 0;
  }
  if (IsCommandStreamEnabled()) {
    KOLO_RESULT r = Sync();
    // Banner pages outside repeat mode keep their passes pending. With mode 1 and two pages,
    // neither EndPage drains koloweave; EndJob does it once. A failure here returns before the
    // base stage's page end runs.
    if (r == KOLO_OK && handle_ != nullptr && banner_mode == 0) r = EndWeavePage();
    if (r != KOLO_OK) return r;
  }
  return OutputStageBase::EndPage(terminate, banner_mode);
}

// The job's last weave page, the end of the koloweave job and the base
// stage's job end are all attempted; the first failure is returned.
KOLO_RESULT MicroweaveOutputStage::EndJob() {
  KOLO_RESULT result = KOLO_OK;
  const MWIF_FUNCTIONS* f = Functions();
  if (IsCommandStreamEnabled()) {
    result = Sync();
    if (handle_ != nullptr && f != nullptr) {
      int32_t banner = 0;
      ReadInt(param_id::kBannerMode, &banner);
      // Drains only what EndPage held back: mode 0 and repeat pages have already had their page
      // end.
      if (last_in_repeat_ == 0 && banner != 0 && page_open_ != 0) {
        const KOLO_RESULT r = EndWeavePage();
        if (result == KOLO_OK) result = r;
      }
      const KOLO_RESULT r = f->Terminate(handle_, 1);
      // Cleared even when Terminate fails, so that Release does not end the same handle a second
      // time.
      handle_ = nullptr;
      if (r != KOLO_OK) {
        Report("Microweave Terminate fail\n");
        if (result == KOLO_OK) result = r;
      }
    }
  } else if (handle_ != nullptr && f != nullptr) {
    // The selector may have changed since the page start, leaving a handle although the stream is
    // now off; it is ended without draining.
    const KOLO_RESULT r = f->Terminate(handle_, 1);
    handle_ = nullptr;
    if (r != KOLO_OK) {
      Report("Microweave Terminate fail : %s", weave_message_);
      result = r;
    }
  }
  const KOLO_RESULT r = OutputStageBase::EndJob();
  return result != KOLO_OK ? result : r;
}

KOLO_RESULT MicroweaveOutputStage::Terminate() {
  const KOLO_RESULT r = OutputStageBase::Terminate();
  // On failure the resources stay until the destructor releases them.
  if (r != KOLO_OK) return r;
  Release();
  return KOLO_OK;
}

// May run twice, from Terminate and again from the destructor; the cleared handle_ and bound_ make
// the second pass skip koloweave. The handle must end before library_ goes, as f points into it.
void MicroweaveOutputStage::Release() {
  const MWIF_FUNCTIONS* f = Functions();
  // koloweave may still write its last bytes: the writer goes after it.
  if (handle_ != nullptr && f != nullptr) f->Terminate(handle_, 0);
  handle_ = nullptr;
  bound_ = false;
  library_.reset();
  OutputStageBase::Release();
}

KOLO_RESULT MicroweaveOutputStage::WriteBand(int32_t rect_num, const RECT_INFO* rects, int32_t ink_raster_num,
                                             const INK_RASTER_INFO* ink_rasters, int32_t head_raster_num,
                                             const HEAD_RASTER_INFO* head_rasters, int32_t flag) {
  return WriteBandRasters(rect_num, rects, ink_raster_num, ink_rasters, head_raster_num, head_rasters, flag, 0,
                          nullptr);
}

KOLO_RESULT MicroweaveOutputStage::WriteRaster(const HTIF_DO_OUTPUT* rasters, int32_t raster_num, int32_t start_line,
                                               int32_t /*reserved*/, int32_t lines, int32_t ink_num,
                                               const int32_t* ink_codes, int32_t /*flag*/) {
  bool stream = false;
  KOLO_RESULT r = BeginRaster(rasters, raster_num, start_line, lines, ink_num, ink_codes, &stream);
  // With the stream off, the dot counts and raster callbacks of BeginRaster were all the band
  // needed.
  if (r != KOLO_OK || !stream) return r;
  const MWIF_FUNCTIONS* f = Functions();
  if (f == nullptr || handle_ == nullptr) return KOLO_ERR_INTERNAL;
  // The groups' slices lie one after the other, so all their inks make one
  // raster line of groups x inks lines.
  const int64_t groups = GroupCount();
  const HTIF_DO_OUTPUT& raster = rasters[0];
  // Two groups of 4 inks with 1000-byte lines give inkNum 8 and size 2000, read from the first
  // raster's data pointer. The products are 64-bit so that the range check sees the true value
  // before narrowing.
  const int64_t inks = groups * raster.inkNum;
  const int64_t size = groups * raster.outputLineSize;
  if (inks > INT32_MAX || size > INT32_MAX) return KOLO_ERR_PARAM;
  MWIF_DO_PARAM band = {};
  band.inkNum = static_cast<int32_t>(inks);
  band.inkOffset = raster.inkOffset;
  band.data = raster.outputData;
  band.size = static_cast<int32_t>(size);
  band.htLineNum = lines;
  band.rasterLine = start_line;
  band.bPageEnd = 0;
  // The phase must be set first, because koloweave may write to the writer during DoMicroWeave.
  if (writer_->SetPhase(KOLO_PHASE_RASTER) != KOLO_OK) return OutputFailed();
  r = f->DoMicroWeave(handle_, &band);
  if (r != KOLO_OK) Report("Microweave Execute fail\n");
  return r;
}
