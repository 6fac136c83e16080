/*
 * Implements the behavior that output stages share: command groups around jobs, pages and repeats,
 * dot and ink counting, and the raster callbacks. Initialize creates the writer and loads the
 * command resource, and Emit then sends each group through both. StartPage stores the page's inks
 * and order bytes, which counting and the callbacks use for every following band until the next
 * page. Bands go through BuildBandRasters to WriteRaster, or through BeginRaster, which also
 * chooses between callbacks and command stream. The flags for page set-up, first page and repeat
 * mode carry over between calls and decide which groups a page gets, so the calls must come in job
 * order.
 */
#include "core/output/output_stage_base.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <new>

#include "core/page/prt_info_set.h"
#include "core/params/param_ids.h"
#include "core/params/param_store.h"
#include "core/params/param_table.h"
#include "core/trace/api_trace_log.h"

namespace {

constexpr int32_t kParamOutputSelector = param_id::kInkAmountModeCopy;  // 1295
constexpr int32_t kParamLayerOffset = 0x630;                            // 1584

// The known banner modes are 0, 1 and 2; StartPage and EndJob refuse others when they are about to
// write commands.
bool IsBanner(int32_t mode) { return mode >= 0 && mode <= 2; }

}  // namespace

OutputStageBase::OutputStageBase() {
  message_[0] = '\0';
  std::memset(ink_codes_, 0, sizeof(ink_codes_));
  std::memset(order_, 0, sizeof(order_));
}

// The qualified call names this class's Release, the only version that can run once a derived part
// is gone.
OutputStageBase::~OutputStageBase() { OutputStageBase::Release(); }

void OutputStageBase::SetParamTable(CParamTable* table, CParamStore* store) {
  table_ = table;
  store_ = store;
  // A writer that already exists gets the new store here; one created later gets it in Initialize,
  // so the two calls may come in either order.
  if (writer_) writer_->SetParamTable(store_, ParamSetValueFunc);
}

// message_ is one shared buffer, so each report overwrites the last. Without a log the text is
// formatted but written nowhere.
void OutputStageBase::Report(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int32_t written = FormatV(message_, kMessageSize, format, args);
  va_end(args);
  if (written > 0 && log_ != nullptr) log_->WriteError(message_);
}

bool OutputStageBase::ReadInt(int32_t id, int32_t* value) const {
  return table_ != nullptr && table_->ReadFirstInt(id, value);
}

KOLO_RESULT OutputStageBase::SetValue(int32_t id, const void* values, int32_t count) {
  return table_ != nullptr ? table_->SetValue(id, values, count, 0) : KOLO_ERR_INTERNAL;
}

KOLO_RESULT OutputStageBase::GetValue(int32_t id, void** pointer) {
  if (pointer == nullptr) return KOLO_ERR_PARAM;
  return table_ != nullptr ? table_->GetValuePointer(id, pointer, 0) : KOLO_ERR_INTERNAL;
}

KOLO_RESULT OutputStageBase::GetValueNum(int32_t id, int32_t* count) {
  if (count == nullptr) return KOLO_ERR_PARAM;
  return table_ != nullptr ? table_->GetValueCount(id, count, 0) : KOLO_ERR_INTERNAL;
}

// Binds the callbacks to the store itself, whereas ReadInt and SetValue go through the table.
DotCountParams OutputStageBase::CountParams() const {
  return DotCountParams{store_, ParamGetValueFunc, ParamSetValueFunc};
}

int32_t OutputStageBase::GroupCount() const {
  // Never below 1, even without a page, so callers can use it as a raster count without testing
  // for 0.
  return job_info_ != nullptr ? std::clamp(job_info_->GroupCount(), 1, CPRTInfoSet::kGroupMax) : 1;
}

// ---------------------------------------------------------------------------
// Conditions

bool OutputStageBase::IsDotCountEnabled() const {
  int32_t selector = -1;
  if (!writer_ || writer_->SpoolType() == KOLO_SPOOL_INKAMOUNT || !ReadInt(kParamOutputSelector, &selector))
    return false;
  return selector == 1 || selector == 2;
}

bool OutputStageBase::IsInkAmountEnabled() const {
  int32_t mode = 0;
  // Amounts are computed from the dot counts, so they need counting to be on as well as a
  // calculation mode of 1 or 2.
  return IsDotCountEnabled() && ReadInt(KRIDS32_J_INKAMOUNT_CALC_MODE, &mode) && (mode == 1 || mode == 2);
}

// The ink-amount and halftone spool types deliver planes through raster callbacks, so no command
// group is sent for them.
bool OutputStageBase::IsCommandOutput() const {
  if (!writer_) return false;
  const int32_t type = writer_->SpoolType();
  return type != KOLO_SPOOL_INKAMOUNT && type != KOLO_SPOOL_HALFTONE;
}

bool OutputStageBase::IsCommandStreamEnabled() const {
  int32_t selector = -1;
  return IsCommandOutput() && ReadInt(kParamOutputSelector, &selector) && (selector == 0 || selector == 1);
}

// ---------------------------------------------------------------------------
// Writer helpers

// A phase change waits for the ring to drain; a delivery that failed
// meanwhile is reported there, and only there, so it fails the group.
KOLO_RESULT OutputStageBase::Emit(WRITER_PHASE phase, int32_t command_id) {
  // Without a resource or a writer this succeeds and sends nothing, which lets DoRepeat and
  // EndRepeatMode call it without a check of their own.
  if (!resource_ || !writer_) return KOLO_OK;
  if (writer_->SetPhase(phase) != KOLO_OK) return OutputFailed();
  const KOLO_RESULT r = resource_->Emit(command_id, writer_.get());
  // Only an output failure is reported here; other errors of the resource go back to the caller
  // without a message.
  return r == KOLO_ERR_OUTPUT ? OutputFailed() : r;
}

KOLO_RESULT OutputStageBase::Sync() {
  if (!writer_) return KOLO_ERR_INTERNAL;
  return writer_->Sync() ? KOLO_OK : OutputFailed();
}

KOLO_RESULT OutputStageBase::Wait() {
  if (!writer_) return KOLO_ERR_INTERNAL;
  return writer_->WaitEmpty() ? KOLO_OK : OutputFailed();
}

void OutputStageBase::HoldOutput(bool on) {
  if (writer_) writer_->Hold(on);
}

KOLO_RESULT OutputStageBase::DeliverHeldOutput() {
  // A missing writer holds nothing back, so this is success, while Sync and Wait treat it as an
  // error.
  if (!writer_) return KOLO_OK;
  return writer_->DeliverHeld() ? KOLO_OK : OutputFailed();
}

KOLO_RESULT OutputStageBase::OutputFailed() {
  Report("Spool function failed\n");
  return KOLO_ERR_OUTPUT;
}

// ---------------------------------------------------------------------------
// Stage lifecycle

KOLO_RESULT OutputStageBase::Initialize(int32_t spool_func_type, KOLO_SPOOL_PROC spool_func, void* user_data) {
  // An existing writer is kept, and the spool arguments of a repeated call are then ignored until
  // Terminate has released it.
  if (!writer_) {
    writer_.reset(new (std::nothrow)
                      PrintDataWriter(spool_func_type, reinterpret_cast<void*>(spool_func), user_data));
    if (!writer_) return KOLO_ERR_MEMORY;
    writer_->SetParamTable(store_, ParamSetValueFunc);
  }
  void* path_value = nullptr;
  int32_t count = 0;
  if (store_ == nullptr || store_->GetCount(param_id::kIniPathCR, &count, 0) != KOLO_OK || count <= 0 ||
      store_->GetValuePointer(param_id::kIniPathCR, &path_value, 0) != KOLO_OK || path_value == nullptr) {
    Report("Command Resource path = KR_NULL\n");
    return KOLO_ERR_FILE_OPEN | KOLO_CAT_COMMAND;
  }
  // The stored text is copied with a NUL of its own, whatever it holds.
  char path[kPathSize];
  // A longer path is cut to kPathSize - 1 bytes, which leaves room for the NUL.
  const size_t length = static_cast<size_t>(std::min(count, kPathSize - 1));
  std::memcpy(path, path_value, length);
  path[length] = '\0';

  resource_.reset(new (std::nothrow) CommandResource);
  if (!resource_) {
    Report("new fail(CommandResource)\n");
    return KOLO_ERR_MEMORY | KOLO_CAT_COMMAND;
  }
  if (resource_->Load(path, store_, ParamGetValueFunc) == 1) {
    // Spool types 2 and 3 write no commands: their writer has no spool
    // function to take the group.
    return IsCommandOutput() ? Emit(KOLO_PHASE_JOB, CMD_STAGE_INIT) : KOLO_OK;
  }
  // Asked before the reset, because the answer is lost with the resource. It separates a file that
  // could be read but was refused from one that could not be read at all.
  const bool header_wrong = resource_->IsFileReadable() == 0;
  resource_.reset();
  if (header_wrong) {
    Report("Command resource file wrong [%s]\n", path);
    return KOLO_ERR_FILE_READ | KOLO_CAT_COMMAND;
  }
  Report("Command resource path wrong [%s]\n", path);
  return KOLO_ERR_FILE_OPEN | KOLO_CAT_COMMAND;
}

KOLO_RESULT OutputStageBase::StartJob() {
  if (!writer_) return KOLO_ERR_INTERNAL;
  if (IsCommandStreamEnabled()) {
    void* size = nullptr;
    int32_t count = 0;
    // The callback thread is optional: without a positive stored count none is started, and a
    // failed start is only reported while the job goes on.
    if (store_ != nullptr && store_->GetCount(param_id::kSpoolBufferSize, &count, 0) == KOLO_OK && count > 0 &&
        store_->GetValuePointer(param_id::kSpoolBufferSize, &size, 0) == KOLO_OK && size != nullptr &&
        writer_->StartCallbackThread(static_cast<int32_t*>(size)) != KOLO_OK)
      Report("Callback thread creatre error\n");
    // The job start group is followed by a wait until the writer is empty, so a failed delivery
    // shows up here and not on the first page.
    KOLO_RESULT r = Sync();
    if (r == KOLO_OK && resource_) r = Emit(KOLO_PHASE_JOB, CMD_JOB_START);
    if (r == KOLO_OK) r = Wait();
    if (r != KOLO_OK) return r;
  }
  // Both flags are set so that the first StartPage sends the page set-up group but no page break
  // before it.
  page_setup_ = 1;
  first_page_ = 1;
  page_open_ = 1;
  return KOLO_OK;
}

KOLO_RESULT OutputStageBase::StartPage(CPRTInfoSet* job_info, int32_t ink_num, const int32_t* ink_codes,
                                       const uint8_t* order, int32_t /*reserved*/, int32_t banner_mode) {
  if (job_info == nullptr || ink_codes == nullptr || order == nullptr || ink_num < 0 ||
      ink_num > KOLO_INK_NUM_MAX)
    return KOLO_ERR_PARAM;
  job_info_ = job_info;
  // Pages inside a repeat are treated as separate pages, so each one also starts with fresh ink
  // amounts.
  if (repeat_ != 0) banner_mode = 0;
  ink_num_ = ink_num;
  // Copied because bands arrive after this call returns: WriteRaster needs the order bytes and
  // CallRasterCallbacks looks up ink codes. The check of ink_num above keeps the copies inside the
  // arrays.
  std::memcpy(ink_codes_, ink_codes, sizeof(int32_t) * static_cast<size_t>(ink_num));
  std::memcpy(order_, order, static_cast<size_t>(ink_num));

  const int32_t page_inks = job_info_->OutputInkCount();
  // Amounts and counters are prepared before any command is sent, so a failure here leaves the
  // stream without a half-started page.
  KOLO_RESULT r = ResetInkAmount(CountParams(), IsInkAmountEnabled(), banner_mode, page_inks);
  if (r != KOLO_OK) return r;
  if (IsDotCountEnabled()) {
    r = InitDotCount(&dot_counter_, CountParams(), job_info_->OutputInks(), page_inks, ink_num_, ink_codes_, order_,
                     message_, kMessageSize);
    if (r != KOLO_OK) {
      // InitDotCount has already put its text into message_, so it goes to the log as it is,
      // without Report.
      if (log_ != nullptr) log_->WriteError(message_);
      return r;
    }
  }

  if (IsCommandStreamEnabled() && resource_) {
    if (!IsBanner(banner_mode)) {
      Report("Unkown Banner print mode [%d]\n", banner_mode);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    // In banner mode 1 EndPage leaves the previous page open, so a new page set-up has to break it
    // first.
    if (banner_mode == 1 && page_setup_ != 0 && first_page_ == 0) r = Emit(KOLO_PHASE_PAGE, CMD_PAGE_BREAK);
    if (r == KOLO_OK && page_setup_ != 0) {
      r = Emit(KOLO_PHASE_FIRST_PAGE, CMD_JOB_FIRST_PAGE);
      if (r == KOLO_OK) r = Emit(KOLO_PHASE_PAGE, CMD_PAGE_START);
    } else if (r == KOLO_OK && banner_mode != 1 && first_page_ == 0) {
      r = Emit(KOLO_PHASE_PAGE, CMD_PAGE_START);
    }
    if (r != KOLO_OK) return r;
  }
  // Cleared only on success; after an error the set-up request is still there for the next
  // StartPage.
  page_setup_ = 0;
  first_page_ = 0;
  page_open_ = 1;
  last_in_repeat_ = 0;
  return KOLO_OK;
}

KOLO_RESULT OutputStageBase::EndPage(int32_t terminate, int32_t banner_mode) {
  if (!writer_) return KOLO_ERR_INTERNAL;
  // Runs even when terminate is set, and before anything is written, so the dots counted so far
  // are still added.
  if (IsInkAmountEnabled() && job_info_ != nullptr) {
    const KOLO_RESULT r = AddInkAmount(CountParams(), job_info_->OutputInks(), job_info_->OutputInkCount(),
                                       job_info_->SkipPixel(), message_, kMessageSize);
    if (r != KOLO_OK) {
      if (log_ != nullptr) log_->WriteError(message_);
      return r;
    }
  }
  if (repeat_ != 0) {
    // Remembered for EndJob: this page is closed below as mode 0, so the end of the job must not
    // close it again.
    last_in_repeat_ = 1;
    banner_mode = 0;
  } else {
    last_in_repeat_ = 0;
  }
  // Nothing queued is dropped: the flush waits until the ring is empty.
  if (terminate == 0 && !writer_->Flush()) return OutputFailed();

  KOLO_RESULT result = KOLO_OK;
  if (IsCommandStreamEnabled() && resource_) {
    KOLO_RESULT r = KOLO_OK;
    // When terminating, the page end group is left out, but the close and break groups chosen by
    // the banner mode are still sent.
    if (terminate == 0) {
      r = Emit(KOLO_PHASE_PAGE, CMD_PAGE_END);
      page_open_ = 0;
    }
    if (r == KOLO_OK) {
      // Mode 0 closes and breaks the page, mode 2 only breaks it, and mode 1 sends neither and
      // leaves the page open for the next one.
      if (banner_mode == 0) {
        r = Emit(KOLO_PHASE_PAGE, CMD_PAGE_CLOSE);
        if (r == KOLO_OK) r = Emit(KOLO_PHASE_PAGE, CMD_PAGE_BREAK);
      } else if (banner_mode == 2) {
        r = Emit(KOLO_PHASE_PAGE, CMD_PAGE_BREAK);
      } else if (banner_mode != 1) {
        // Kept in result rather than returned, so the writer is still drained below; a failed wait
        // takes precedence over it.
        result = KOLO_ERR_PARAM_OUTRANGE;
      }
    }
    if (r != KOLO_OK) return r;
  }
  const KOLO_RESULT w = Wait();
  return w != KOLO_OK ? w : result;
}

KOLO_RESULT OutputStageBase::EndJob() {
  KOLO_RESULT result = KOLO_OK;
  if (IsCommandStreamEnabled()) {
    result = Sync();
    int32_t banner = 0;
    // If the parameter cannot be read, banner stays 0, an ordinary job.
    ReadInt(param_id::kBannerMode, &banner);
    if (result == KOLO_OK) result = Wait();
    if (result == KOLO_OK && resource_) {
      if (last_in_repeat_ != 0) banner = 0;
      // Sends the close and break that EndPage left out in banner mode 1. After a repeat that page
      // is already closed, which is why banner was set to 0.
      if (banner == 1) {
        result = Emit(KOLO_PHASE_PAGE, CMD_PAGE_CLOSE);
        if (result == KOLO_OK) result = Emit(KOLO_PHASE_PAGE, CMD_PAGE_BREAK);
      }
      if (result == KOLO_OK) {
        if (IsBanner(banner))
          result = Emit(KOLO_PHASE_JOB, CMD_JOB_END);
        else
          result = KOLO_ERR_PARAM_OUTRANGE;
      }
      if (result == KOLO_OK) result = Wait();
    }
    if (result == KOLO_OK) result = writer_->StopCallbackThread();
  }
  // Cleared whatever the result, so a failed job does not pass repeat mode on to the next one.
  repeat_ = 0;
  return result;
}

KOLO_RESULT OutputStageBase::Terminate() {
  if (IsCommandStreamEnabled() && resource_) {
    const KOLO_RESULT r = Emit(KOLO_PHASE_JOB, CMD_STAGE_TERMINATE);
    // A failed group returns before Release, so the writer and the resource stay held until a
    // later Terminate or the destructor.
    if (r != KOLO_OK) return r;
  }
  Release();
  return KOLO_OK;
}

void OutputStageBase::Release() {
  resource_.reset();
  writer_.reset();
}

KOLO_RESULT OutputStageBase::EmitAuxCommand() { return Emit(KOLO_PHASE_JOB, CMD_STAGE_AUX); }

// ---------------------------------------------------------------------------
// Repeat mode

KOLO_RESULT OutputStageBase::StartRepeatMode() {
  if (IsCommandStreamEnabled()) {
    KOLO_RESULT r = Sync();
    if (r == KOLO_OK && resource_) r = Emit(KOLO_PHASE_REPEAT, CMD_REPEAT_START);
    if (r == KOLO_OK) r = Wait();
    if (r != KOLO_OK) return r;
  }
  // Set only after the start group has gone out. Spool types without a command stream enter repeat
  // mode too, and the parameter is reset for them as well.
  repeat_ = 1;
  const int32_t zero = 0;
  return SetValue(kParamLayerOffset, &zero, 1);
}

KOLO_RESULT OutputStageBase::DoRepeat() {
  if (!IsCommandStreamEnabled()) return KOLO_OK;
  KOLO_RESULT r = Sync();
  if (r == KOLO_OK) r = Emit(KOLO_PHASE_REPEAT, CMD_REPEAT_DO);
  if (r == KOLO_OK) r = Wait();
  return r;
}

KOLO_RESULT OutputStageBase::EndRepeatMode() {
  if (IsCommandStreamEnabled()) {
    KOLO_RESULT r = Sync();
    if (r == KOLO_OK) r = Emit(KOLO_PHASE_REPEAT, CMD_REPEAT_END);
    if (r == KOLO_OK) r = Wait();
    if (r != KOLO_OK) return r;
  }
  repeat_ = 0;
  return KOLO_OK;
}

// ---------------------------------------------------------------------------
// Bands

KOLO_RESULT OutputStageBase::WriteBand(int32_t, const RECT_INFO*, int32_t, const INK_RASTER_INFO*, int32_t,
                                       const HEAD_RASTER_INFO*, int32_t) {
  return KOLO_OK;
}

// Describes each pair of head and ink raster as one HTIF_DO_OUTPUT, the form that counting and the
// callbacks take. Surplus entries of the longer list are ignored, and the height comes from the
// first rectangle alone. The pixel data is not copied, so the planes must outlive the use of the
// descriptors.
KOLO_RESULT OutputStageBase::BuildBandRasters(int32_t rect_num, const RECT_INFO* rects, int32_t ink_raster_num,
                                              const INK_RASTER_INFO* ink_rasters, int32_t head_raster_num,
                                              const HEAD_RASTER_INFO* head_rasters, int32_t* start_line,
                                              int32_t* lines) {
  if (rects == nullptr || ink_rasters == nullptr || head_rasters == nullptr || rect_num < 1 ||
      ink_raster_num < 1 || head_raster_num < 1)
    return KOLO_ERR_PARAM;
  const int32_t count = std::min(head_raster_num, ink_raster_num);
  const int64_t band_lines = static_cast<int64_t>(rects[0].bottom) - rects[0].top;
  if (band_lines < 0 || band_lines > INT32_MAX) return KOLO_ERR_PARAM;
  try {
    // The vector only grows, so it can hold old descriptors past count; users must go by the
    // count, not by its size.
    if (band_rasters_.size() < static_cast<size_t>(count)) band_rasters_.resize(static_cast<size_t>(count));
  } catch (const std::bad_alloc&) {
    return KOLO_ERR_MEMORY;
  }
  for (int32_t i = 0; i < count; ++i) {
    const HEAD_RASTER_INFO& head = head_rasters[i];
    const INK_RASTER_INFO& ink = ink_rasters[i];
    if (head.ink_num < 1 || head.ink_num > KOLO_INK_NUM_MAX || head.bytes_per_line < 0) return KOLO_ERR_PARAM;
    // One line of all inks together: 100 bytes with 4 inks gives 400, which CountDots divides by
    // inkNum again.
    const int64_t line_size = static_cast<int64_t>(head.bytes_per_line) * head.ink_num;
    if (line_size > INT32_MAX) return KOLO_ERR_PARAM;
    HTIF_DO_OUTPUT& raster = band_rasters_[static_cast<size_t>(i)];
    std::memset(&raster, 0, sizeof(raster));
    raster.outputData = ink.planes[0];
    raster.bufferHeight = 0;
    raster.outputLineNum = static_cast<int32_t>(band_lines);
    raster.outputHeadNum = 1;
    raster.outputLineSize = static_cast<int32_t>(line_size);
    raster.vPos = rects[0].top;
    raster.inkNum = head.ink_num;
    std::memcpy(raster.inkCode, head.ink_code, sizeof(int32_t) * static_cast<size_t>(head.ink_num));
    if (head.ink_num >= 2) {
      // One distance stands for all planes, so plane i must lie i times this far from plane 0.
      // With a single ink the offset stays 0 from the memset.
      const int64_t offset = ink.planes[1] - ink.planes[0];
      if (offset < INT32_MIN || offset > INT32_MAX) return KOLO_ERR_PARAM;
      raster.inkOffset = static_cast<int32_t>(offset);
    }
  }
  *start_line = rects[0].top;
  *lines = static_cast<int32_t>(band_lines);
  return KOLO_OK;
}

KOLO_RESULT OutputStageBase::WriteRaster(const HTIF_DO_OUTPUT* rasters, int32_t raster_num, int32_t, int32_t,
                                         int32_t, int32_t, const int32_t*, int32_t) {
  // Counts dots and writes nothing. With 2 groups and 4 rasters only the first 2 are counted.
  if (!IsDotCountEnabled()) return KOLO_OK;
  // One raster per output group is counted; further layers repeat them.
  return CountDots(&dot_counter_, rasters, std::min(raster_num, GroupCount()), order_);
}

KOLO_RESULT OutputStageBase::WriteBandRasters(int32_t rect_num, const RECT_INFO* rects, int32_t ink_raster_num,
                                              const INK_RASTER_INFO* ink_rasters, int32_t head_raster_num,
                                              const HEAD_RASTER_INFO* head_rasters, int32_t flag, int32_t ink_num,
                                              const int32_t* ink_codes) {
  int32_t start = 0;
  int32_t lines = 0;
  const KOLO_RESULT r =
      BuildBandRasters(rect_num, rects, ink_raster_num, ink_rasters, head_raster_num, head_rasters, &start, &lines);
  if (r != KOLO_OK) return r;
  const int32_t count = std::min(head_raster_num, ink_raster_num);
  // Without a list from the caller, the inks of the first head raster describe the band.
  if (ink_codes == nullptr) {
    ink_num = head_rasters[0].ink_num;
    ink_codes = head_rasters[0].ink_code;
  }
  return WriteRaster(band_rasters_.data(), count, start, 0, lines, ink_num, ink_codes, flag);
}

KOLO_RESULT OutputStageBase::BeginRaster(const HTIF_DO_OUTPUT* rasters, int32_t raster_num, int32_t start_line,
                                         int32_t lines, int32_t ink_num, const int32_t* ink_codes, bool* write_stream) {
  *write_stream = false;
  if (rasters == nullptr || raster_num < 1 || !writer_) return KOLO_ERR_PARAM;
  // The qualified name selects this class's WriteRaster, so the dots are counted once before the
  // band goes anywhere else.
  KOLO_RESULT r = OutputStageBase::WriteRaster(rasters, raster_num, start_line, 0, lines, ink_num, ink_codes, 0);
  if (r != KOLO_OK) return r;
  const int32_t type = writer_->SpoolType();
  if (type == KOLO_SPOOL_HALFTONE || type == KOLO_SPOOL_INKAMOUNT)
    return CallRasterCallbacks(rasters, raster_num, start_line, lines);
  if (!IsCommandStreamEnabled()) return KOLO_OK;
  *write_stream = true;
  // write_stream is already true here even if the sync fails, so a caller must check the status
  // before the flag.
  return Sync();
}

KOLO_RESULT OutputStageBase::CallRasterCallbacks(const HTIF_DO_OUTPUT* rasters, int32_t raster_num,
                                                 int32_t start_line, int32_t lines) {
  if (job_info_ == nullptr || job_info_->Groups() == nullptr || job_info_->Images() == nullptr ||
      job_info_->ImageCount() < 1)
    return KOLO_ERR_INTERNAL;
  const int32_t type = writer_->SpoolType();
  const IMAGE_INFO& image0 = job_info_->Images()[0];
  int64_t width = image0.image_size_x;
  int32_t bits = 8;
  if (type == KOLO_SPOOL_HALFTONE) {
    int32_t res_x = 0;
    if (!ReadInt(KRIDS32_PRT_RES_X, &res_x) || !ReadInt(IDS32_H_PRT_BIT_P_COLOR, &bits) || image0.image_res_x <= 0)
      return KOLO_ERR_INTERNAL;
    // Converts image pixels to printer pixels in 64 bits: 1000 pixels at 300 with a printer
    // resolution of 600 give 2000.
    width = width * res_x / image0.image_res_x;
    if (width > INT32_MAX) return KOLO_ERR_INTERNAL;
  }
  const int32_t groups = std::min(GroupCount(), raster_num);
  if (groups < 1) return KOLO_ERR_PARAM;
  const HTIF_DO_OUTPUT& first = rasters[0];
  const int32_t bytes_per_line = first.inkNum > 0 ? first.outputLineSize / first.inkNum : 0;
  // Ink amounts are 8 bits a pixel, or 16 where kolotone's lines hold two
  // bytes a pixel (the gray table's amounts).
  if (type == KOLO_SPOOL_INKAMOUNT && width > 0 && bytes_per_line >= 2 * width) bits = 16;
  RECT_INFO rect = {0, start_line, static_cast<int32_t>(width), start_line + lines};
  for (int32_t g = 0; g < groups; ++g) {
    // Output group 0 is the last descriptor.
    const HTIF_DO_OUTPUT& raster = rasters[groups - 1 - g];
    const OUTGROUP& group = job_info_->Groups()[g];
    const int32_t group_inks = std::clamp(group.out_ink_num, 0, static_cast<int32_t>(KOLO_INK_NUM_MAX));
    unsigned char* planes[KOLO_INK_NUM_MAX] = {};
    int32_t codes[KOLO_INK_NUM_MAX] = {};
    for (int32_t i = 0; i < group_inks; ++i) {
      codes[i] = group.p_out_ink_code != nullptr ? group.p_out_ink_code[i] : 0;
      // The position in the page's ink list gives the plane, since planes follow that order. A
      // group ink that is not on the page keeps a null plane but still appears in codes.
      const int32_t* found = std::find(ink_codes_, ink_codes_ + ink_num_, codes[i]);
      if (found != ink_codes_ + ink_num_)
        planes[i] = raster.outputData + static_cast<ptrdiff_t>(found - ink_codes_) * raster.inkOffset;
    }
    if (log_ != nullptr)
      log_->TraceRasterCallback(type == KOLO_SPOOL_HALFTONE ? CApiTraceLog::Callback::kHalftone
                                                            : CApiTraceLog::Callback::kInkAmount,
                                planes, group_inks, codes, rect, bits, bytes_per_line, g);
    const int32_t ok = type == KOLO_SPOOL_HALFTONE
                           ? writer_->CallHalftone(planes, group_inks, codes, &rect, bits, bytes_per_line, g)
                           : writer_->CallInkAmount(planes, group_inks, codes, &rect, bits, bytes_per_line, g);
    // A callback returning 0 stops the band at once; groups already delivered are not taken back.
    if (ok == 0) return OutputFailed();
  }
  return KOLO_OK;
}
