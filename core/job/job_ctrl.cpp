/*
 * Carries a print job from the host's calls through the halftone controller to the output stage,
 * page by page and band by band. BandOut checks a band, copies and perhaps thins its records,
 * halftones it and passes the raster to WriteOutput, which writes it at once or leaves it pending.
 * A pending band is written on the output thread while the next is halftoned, with output_state_
 * tracking how far it is. An error from such a late write waits in deferred_ until Answer puts it
 * into a host call's result. Initialize creates the stage and must come before StartJob.
 */
#include "core/job/job_ctrl.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <limits>
#include <new>

#include "core/page/prt_info_set.h"
#include "core/params/param_ids.h"
#include "core/params/param_store.h"
#include "core/params/param_table.h"
#include "core/trace/api_trace_log.h"

namespace {

constexpr int32_t kImageDumpFolder = param_id::kIniPathIB;  // 299
constexpr int32_t kHtPrtResolutionX = 0x61E;                // 1566
constexpr int32_t kHtPrtResolutionY = 0x61F;                // 1567

// (int)(v / k + 0.9999): the thinned coordinate of v.
int32_t Thin(int32_t v, int64_t k) {
  // The cast cuts off the fraction, so adding 0.9999 first rounds up. With k = 3, v = 6 gives
  // 2.9999 and so 2, and v = 7 gives 3.3332 and so 3.
  const double t = static_cast<double>(v) / static_cast<double>(k) + 0.9999;
  // Casting a double outside the int32_t range is undefined, so both ends are caught first.
  if (!(t < 2147483647.0)) return std::numeric_limits<int32_t>::max();
  if (!(t > -2147483648.0)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(t);
}

int32_t Saturate(int64_t v) {
  return static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(v, INT32_MAX), INT32_MIN));
}

// One side at -1 is enough to make the whole clip unset. Other negative values do not count as
// unset here.
bool HasUnsetClip(const RECT_INFO& clip) {
  return clip.left == -1 || clip.top == -1 || clip.right == -1 || clip.bottom == -1;
}

}  // namespace

// A factory that is not set leaves its pointer null, which is why later methods test halftone_ and
// the dumps before use. The stage is not made here but in Initialize, where the spool type is
// known.
JOBCtrl::JOBCtrl(const JobCtrlDependencies& dependencies) : dependencies_(dependencies) {
  std::memset(message_, 0, sizeof(message_));
  std::memset(areas_, 0, sizeof(areas_));
  std::memset(work_areas_, 0, sizeof(work_areas_));
  std::memset(work_bitmaps_, 0, sizeof(work_bitmaps_));
  std::memset(work_planes_, 0, sizeof(work_planes_));
  if (dependencies_.make_halftone) halftone_ = dependencies_.make_halftone();
  for (auto& dump : dumps_)
    if (dependencies_.make_raster_dump) dump = dependencies_.make_raster_dump();
}

// The stage goes before halftone_, because Initialize gave it that object's worker threads.
JOBCtrl::~JOBCtrl() {
  stage_.reset();
  for (auto& dump : dumps_) dump.reset();
  halftone_.reset();
}

void JOBCtrl::ReportError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int32_t written = FormatV(message_, kMessageSize, format, args);
  va_end(args);
  if (written > 0 && log_) log_->WriteError(message_);
}

bool JOBCtrl::ReadInt(int32_t id, int32_t* value) const {
  return table_ && table_->ReadFirstInt(id, value);
}

// Asks for the count alone; an id that is known but holds no values gives false.
bool JOBCtrl::HasValue(int32_t id) const {
  int32_t count = 0;
  return store_ && store_->GetCount(id, &count, 0) == KOLO_OK && count > 0;
}

// ---------------------------------------------------------------------------
// Set-up

KOLO_RESULT JOBCtrl::SetLogger(CApiTraceLog* log) {
  // The logger is kept even when the call fails for want of a stage: Initialize hands it on once
  // the stage exists. SetJobInfo works the same way.
  log_ = log;
  if (halftone_) halftone_->SetLogger(log);
  if (!stage_) return KOLO_ERR_INTERNAL;
  stage_->SetLogger(log);
  return KOLO_OK;
}

KOLO_RESULT JOBCtrl::SetJobInfo(CPRTInfoSet* job_info) {
  job_info_ = job_info;
  if (halftone_) halftone_->SetJobInfo(job_info);
  if (!stage_) return KOLO_ERR_INTERNAL;
  stage_->SetJobInfo(job_info);
  return KOLO_OK;
}

void JOBCtrl::SetParamTable(CParamTable* table, CParamStore* store) {
  table_ = table;
  store_ = store;
  if (halftone_) halftone_->SetParamTable(table, store);
  if (stage_) stage_->SetParamTable(table, store);
}

KOLO_RESULT JOBCtrl::Initialize(int32_t spool_func_type, KOLO_SPOOL_PROC spool_func,
                                void* user_data) {
  if (!halftone_) return KOLO_ERR_MEMORY;
  KOLO_RESULT r = halftone_->LoadModule();
  if (r != KOLO_OK) return r;
  // The old stage is gone before its successor is made, so a failed creation leaves none, and
  // later calls answer with an error.
  stage_.reset();
  if (dependencies_.make_output_stage) stage_ = dependencies_.make_output_stage(spool_func_type);
  if (!stage_) return KOLO_ERR_MEMORY;
  // The new stage has missed whatever the setters were given before now, so the stored values are
  // passed on before it is initialised.
  stage_->SetParamTable(table_, store_);
  stage_->SetLogger(log_);
  stage_->SetJobInfo(job_info_);
  stage_->SetWorkerPool(halftone_->WorkerThreads());
  return stage_->Initialize(spool_func_type, spool_func, user_data);
}

// ---------------------------------------------------------------------------
// Jobs and pages

KOLO_RESULT JOBCtrl::StartJob() {
  if (!halftone_) return KOLO_ERR_INTERNAL;
  KOLO_RESULT r = halftone_->StartJob();
  if (r != KOLO_OK) return r;
  if (!stage_) return KOLO_ERR_INTERNAL;
  if ((r = stage_->StartJob()) != KOLO_OK) return r;
  // Stays set until a StartPage gets through the stage's page start, so a page that fails earlier
  // leaves it set for the next.
  SetReinitFlag(1);
  const int32_t dump = HasValue(kImageDumpFolder) ? 1 : 0;
  for (auto& writer : dumps_)
    if (writer) writer->Enable(dump);
  return KOLO_OK;
}

KOLO_RESULT JOBCtrl::StartPage(CPRTInfoSet* job_info) {
  job_info_ = job_info;
  if (!ReadInt(param_id::kBannerMode, &banner_mode_)) banner_mode_ = 0;
  if (!halftone_) return KOLO_ERR_INTERNAL;
  if (!job_info || !job_info->BaseInfo()) {
    ReportError("BaseInfo = KR_NULL\n");
    return KOLO_ERR_PARAM_NOT_SUPPORT;
  }
  if (!job_info->Convs()) {
    ReportError("ConvInfo = KR_NULL\n");
    return KOLO_ERR_PARAM_NOT_SUPPORT;
  }
  if (!job_info->Images()) {
    ReportError("ImageInfo = KR_NULL\n");
    return KOLO_ERR_PARAM_NOT_SUPPORT;
  }
  if (job_info->ImageCount() == 0) {
    ReportError("ImageInfo num = 0\n");
    return KOLO_ERR_PARAM_NOT_SUPPORT;
  }
  if (job_info->ConvCount() == 0) {
    ReportError("ConvInfo num = 0\n");
    return KOLO_ERR_PARAM_NOT_SUPPORT;
  }
  int32_t ht_res_x = 0;
  int32_t ht_res_y = 0;
  // A missing resolution becomes 0 and is refused by the same test as a bad one.
  if (!ReadInt(kHtPrtResolutionX, &ht_res_x)) ht_res_x = 0;
  if (!ReadInt(kHtPrtResolutionY, &ht_res_y)) ht_res_y = 0;
  if (ht_res_x <= 0) {
    ReportError("ht_prt_resolution_x [0 >= %d]\n", ht_res_x);
    return KOLO_ERR_PARAM;
  }
  if (ht_res_y <= 0) {
    ReportError("ht_prt_resolution_y [0 >= %d]\n", ht_res_y);
    return KOLO_ERR_PARAM;
  }
  // 0 stands for no band taken yet, which keeps BandWork from flushing ahead of the page's first
  // band.
  next_line_ = 0;

  // Has to precede GetInkOrder, since the page's output inks are worked out during this set-up.
  // The stage in turn needs those inks for its own page start.
  KOLO_RESULT r = halftone_->SetupPage(job_info, banner_mode_);
  if (r != KOLO_OK) return r;
  int32_t ink_num = 0;
  int32_t ink_codes[KOLO_INK_NUM_MAX] = {};
  uint8_t order[KOLO_INK_NUM_MAX] = {};
  if ((r = halftone_->GetInkOrder(&ink_num, ink_codes, order)) != KOLO_OK) return r;
  if (!stage_) return KOLO_ERR_INTERNAL;
  r = stage_->StartPage(job_info, ink_num, ink_codes, order, 0, banner_mode_);
  if (r != KOLO_OK) return r;
  SetReinitFlag(0);
  // Decides for the whole page whether WriteOutput leaves a band pending or writes it at once.
  beside_ = stage_->WritesBandsBeside();

  // The halftone dumps of the page, one per output group.
  const IMAGE_INFO& image0 = job_info->Images()[0];
  // The first image's size at the halftone resolution: 2400 pixels at 600 with ht_res_x 1200 give
  // 4800. The product is formed in 64 bits and the result limited to int32_t.
  const int32_t width =
      Saturate(static_cast<int64_t>(image0.image_size_x) * ht_res_x / image0.image_res_x);
  const int32_t height =
      Saturate(static_cast<int64_t>(image0.image_size_y) * ht_res_y / image0.image_res_y);
  int32_t inks[KOLO_INK_NUM_MAX] = {};
  int32_t ink_count = KOLO_INK_NUM_MAX;
  // The ink set and the bits serve the dumps alone here, so a missing value becomes 0 and does not
  // fail the page.
  if (table_->GetValue(KRIDS32_PRT_INKSET_ALL, inks, &ink_count, 0) != KOLO_OK) ink_count = 0;
  int32_t bits = 0;
  if (!ReadInt(IDS32_H_PRT_BIT_P_COLOR, &bits)) bits = 0;
  const char* prefix = log_ ? log_->GetImageDumpPrefix() : "";
  const int32_t groups = std::min(job_info->GroupCount(), kGroupMax);
  for (int32_t g = 0; g < groups; ++g) {
    if (!dumps_[g]) continue;
    char name[16];
    Format(name, sizeof(name), "HT[%d]", g);
    if (dumps_[g]->OpenHalftonePage(prefix, name, ht_res_x, ht_res_y, width, height, ink_count,
                                    inks, 1, bits) != KOLO_OK) {
      ReportError("Fail [Debug] file open()\n");
      return KOLO_ERR_OUTPUT;
    }
  }
  return KOLO_OK;
}

KOLO_RESULT JOBCtrl::EndPage(int32_t terminate) {
  // May leave one more raster pending, hence the drain after it and not before.
  KOLO_RESULT r = FlushPage();
  // The page's last bands leave before its end.
  DrainOutput();
  // A failed flush ends the call before the page end of the stage and of the halftone instances.
  // Answer still prefers an older write error.
  if (r != KOLO_OK) return Answer(r);
  if (!stage_ || !halftone_) return KOLO_ERR_INTERNAL;
  // A stage that failed (its message is in the log) does not stop the
  // page's end in the halftone instances and the dumps, but its failure is
  // the page's: the host must learn that bytes were lost.
  const KOLO_RESULT staged = stage_->EndPage(terminate, banner_mode_);
  KOLO_RESULT kept = halftone_->EndPage();
  if (kept != KOLO_OK) kept |= KOLO_CAT_HALFTONE;
  // The stage's failure replaces a halftone failure. A dump that fails to close below replaces
  // both.
  if (staged != KOLO_OK) kept = staged | KOLO_CAT_MICROWEAVE;
  const int32_t groups = job_info_ ? std::min(job_info_->GroupCount(), kGroupMax) : 0;
  for (int32_t g = 0; g < groups; ++g) {
    if (dumps_[g] && dumps_[g]->ClosePage() != KOLO_OK) {
      ReportError("Fail [Debug] file terminate()\n");
      return Answer(KOLO_ERR_OUTPUT);
    }
  }
  return Answer(kept);
}

KOLO_RESULT JOBCtrl::EndJob() {
  // The last band is out and the thread has ended before the stage's EndJob, so the stage has a
  // single user from here on.
  DrainOutput();
  output_thread_.Stop();
  if (!stage_ || !halftone_) return Answer(KOLO_ERR_INTERNAL);
  // As at page end, the stage's failure is reported after the instances
  // ended.
  const KOLO_RESULT staged = stage_->EndJob();
  const KOLO_RESULT r = halftone_->TerminateInstances();
  if (staged != KOLO_OK) return Answer(staged | KOLO_CAT_MICROWEAVE);
  return Answer(r == KOLO_OK ? KOLO_OK : (r | KOLO_CAT_HALFTONE));
}

void JOBCtrl::SetReinitFlag(int32_t flag) {
  if (stage_) stage_->SetPageSetupFlag(flag);
}

KOLO_RESULT JOBCtrl::StartRepeatMode() {
  if (!halftone_) return KOLO_ERR_INTERNAL;
  // The halftone side goes first, and its failure leaves the stage out of repeat mode.
  const KOLO_RESULT r = halftone_->StartRepeatMode();
  if (r != KOLO_OK) return r;
  if (!stage_) return KOLO_ERR_INTERNAL;
  return stage_->StartRepeatMode();
}

KOLO_RESULT JOBCtrl::DoRepeat() {
  if (!stage_) return KOLO_ERR_INTERNAL;
  return stage_->DoRepeat();
}

KOLO_RESULT JOBCtrl::EndRepeatMode() {
  // Done before the stage is tested, so the halftone side leaves repeat mode even when there is no
  // stage.
  if (halftone_) halftone_->EndRepeatMode();
  if (!stage_) return KOLO_ERR_INTERNAL;
  return stage_->EndRepeatMode();
}

KOLO_RESULT JOBCtrl::Delete() {
  // Whatever a band still had on its way goes out first.
  DrainOutput();
  // A write error from the drained band is dropped here and does not show in this call's result.
  deferred_ = KOLO_OK;
  output_thread_.Stop();
  if (stage_) {
    const KOLO_RESULT r = stage_->Terminate();
    // On failure the stage and the halftone controller both stay in place. After success the stage
    // is gone and Initialize has to make a new one.
    if (r != KOLO_OK) return r;
  }
  if (halftone_) halftone_->Teardown();
  stage_.reset();
  return KOLO_OK;
}

// ---------------------------------------------------------------------------
// Bands

KOLO_RESULT JOBCtrl::HtBandOut(int32_t, const AREA_INFO*, int32_t, const BANDBMP_INFO2*, int32_t,
                               const IMAGE_INFO*, int32_t, int32_t) {
  // Reads none of its arguments; the answer just tells whether Initialize has made a stage.
  return stage_ ? KOLO_OK : KOLO_ERR_INTERNAL;
}

KOLO_RESULT JOBCtrl::BandOut(int32_t area_num, const AREA_INFO* areas, int32_t bitmap_num,
                             const BANDBMP_INFO2* bitmaps, int32_t image_num,
                             const IMAGE_INFO* images, int32_t conv_num,
                             CApiTraceLog::BandForm form) {
  // The band before goes out while this one is checked and halftoned.
  StartPendingOutput();
  const KOLO_RESULT r = BandWork(area_num, areas, bitmap_num, bitmaps, image_num, images, conv_num, form);
  // Has something to do when BandWork returned before its own WriteOutput, for example on a
  // refused band: the previous band may then still be on the output thread. The wait keeps that
  // thread from running on after the host has its answer.
  FinishOutput();
  return Answer(r);
}

KOLO_RESULT JOBCtrl::BandWork(int32_t area_num, const AREA_INFO* areas, int32_t bitmap_num,
                              const BANDBMP_INFO2* bitmaps, int32_t image_num, const IMAGE_INFO* images,
                              int32_t conv_num, CApiTraceLog::BandForm form) {
  if (!stage_ || !halftone_) return KOLO_ERR_INTERNAL;
  // The records are checked before anything reads them.
  if (!images) return KOLO_ERR_PARAM;
  if (image_num <= 0) return KOLO_ERR_PARAM_OUTRANGE;
  if (!areas || !bitmaps) return KOLO_ERR_PARAM;
  if (area_num < 1) {
    ReportError("area_info num(%d) >= 1\n", area_num);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  if (area_num > kAreaMax) {
    ReportError("area_info num(%d) <= %d\n", area_num, kAreaMax);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  bool work = false;
  KOLO_RESULT r = PrepareBitmaps(area_num, areas, bitmap_num, bitmaps, image_num, images, &work);
  // work is false when thinning left no pixel in the band's areas. That counts as success, and
  // next_line_ stays as it was.
  if (r != KOLO_OK || !work) return r;
  const bool interleaved = form == CApiTraceLog::BandForm::kInterleaved;
  // Must come before the dump and the halftoning, as both read the bitmaps' memory.
  if ((r = CheckBitmaps(area_num, bitmap_num, image_num, images, interleaved)) != KOLO_OK) return r;
  // The band as the host gave it, now that each bitmap's area is known to
  // hold its lines.
  if (log_) log_->DumpBand(form, area_num, areas, bitmap_num, bitmaps, image_num, images);

  for (int32_t i = 0; i < area_num; ++i) {
    const RECT_INFO& band = work_areas_[i].band_rect;
    const RECT_INFO& clip = work_areas_[i].clip_rect;
    // The host gives a clip relative to its band, while the halftone controller gets it in the
    // band's own coordinates. A band top of 100 with a clip from 8 to 40 gives 108 to 140. An
    // unset clip becomes the whole band.
    areas_[i].band = band;
    // Clips of later areas go unchecked when area 0 leaves its clip unset.
    if (HasUnsetClip(clip))
      areas_[i].clip = band;
    else
      areas_[i].clip = RECT_INFO{Saturate(static_cast<int64_t>(band.left) + clip.left),
                                 Saturate(static_cast<int64_t>(band.top) + clip.top),
                                 Saturate(static_cast<int64_t>(band.left) + clip.right),
                                 Saturate(static_cast<int64_t>(band.top) + clip.bottom)};
  }
  // A band that does not continue the previous one first finishes the lines
  // held back for that one.
  if (next_line_ != 0 && next_line_ != areas_[0].clip.top) {
    // If the last clip ended at 140, a clip starting at 140 continues it, while one starting at
    // 200 comes through here.
    if ((r = FlushPage()) != KOLO_OK) return r;
  }
  // The flush above may have left a raster pending; it now goes out beside this band. If the
  // previous band is already on the output thread, the call returns at once.
  StartPendingOutput();
  r = halftone_->SubmitBand(areas_, area_num, work_bitmaps_, bitmap_num, images, image_num,
                            conv_num);
  if (r != KOLO_OK) return r;
  if ((r = halftone_->RunThreads()) != KOLO_OK) return r | KOLO_CAT_HALFTONE;
  if ((r = WriteOutput()) != KOLO_OK) return r;
  // Also after a band whose lines were all held back: the band was taken.
  next_line_ = areas_[0].clip.bottom;
  return KOLO_OK;
}

// Pre-checks, then the working copies of the area and bitmap records,
// thinned for the ink-amount estimate when it skips pixels.
KOLO_RESULT JOBCtrl::PrepareBitmaps(int32_t area_num, const AREA_INFO* areas, int32_t bitmap_num,
                                    const BANDBMP_INFO2* bitmaps, int32_t image_num,
                                    const IMAGE_INFO* images, bool* work) {
  const int32_t* types = job_info_ ? job_info_->SupportedDataTypes() : nullptr;
  const int32_t type_num = job_info_ ? job_info_->SupportedDataTypeCount() : 0;
  int32_t supported = 0;
  // Without job information the type list is empty and nothing is counted as supported.
  for (int32_t i = 0; i < image_num; ++i)
    if (std::find(types, types + type_num, images[i].data_type) != types + type_num) ++supported;
  // There must be one bitmap per image of a supported type: three images of which two are
  // supported need two bitmaps. The count cannot exceed image_num, which keeps images[j] in range
  // in the loops below.
  if (bitmap_num != supported || bitmap_num > kBitmapMax) {
    if (supported == image_num)
      ReportError("image_info_num(%d) != bandbmp_info_num(%d)\n", supported, bitmap_num);
    else
      ReportError("image_info_num(%d) with support data type != bandbmp_info_num(%d)\n", supported,
                  bitmap_num);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  for (int32_t j = 0; j < bitmap_num; ++j) {
    // The index is checked here because the thinning and CheckBitmaps use it on the area arrays
    // without testing it again.
    const int32_t a = bitmaps[j].area_info_index;
    if (a < 0) {
      ReportError("p_bandbmp_info[%d].area_info_index(%d) < 0\n", j, a);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    if (a >= area_num) {
      ReportError("p_bandbmp_info[%d].area_info_index(%d) >= area_info_num(%d)\n", j, a, area_num);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    if (!bitmaps[j].pp_bits) {
      ReportError("BandBmpInfo[%d].p_bits = KR_NULL\n", j);
      return KOLO_ERR_PARAM_NOT_SUPPORT;
    }
  }

  // Thinning moves rectangles, line steps and plane pointers, so it works on copies and the host's
  // records stay as they were. BandWork has already limited area_num to kAreaMax.
  std::memcpy(work_areas_, areas, sizeof(AREA_INFO) * static_cast<size_t>(area_num));
  for (int32_t j = 0; j < bitmap_num; ++j) {
    work_bitmaps_[j] = bitmaps[j];
    // Only the planes of the bitmap's image: the host's array may hold no more.
    const int32_t planes = std::clamp(images[j].data_ch_num, 0, static_cast<int32_t>(KOLO_INK_NUM_MAX));
    // Planes beyond the image's channels stay null.
    std::memset(work_planes_[j], 0, sizeof(work_planes_[j]));
    std::memcpy(work_planes_[j], bitmaps[j].pp_bits, sizeof(uint8_t*) * static_cast<size_t>(planes));
    work_bitmaps_[j].pp_bits = work_planes_[j];
  }
  // Pixels are skipped only while the ink-amount estimate is on; otherwise the plain copies are
  // the result.
  const int32_t skip = job_info_ && job_info_->InkAmountOn() ? job_info_->SkipPixel() : 0;
  if (skip == 0) {
    *work = true;
    return KOLO_OK;
  }

  // Only every k-th pixel of every k-th line is processed.
  const int64_t k = static_cast<int64_t>(skip) + 1;
  int64_t dx[kAreaMax];
  int64_t dy[kAreaMax];
  for (int32_t i = 0; i < area_num; ++i) {
    const RECT_INFO old_band = areas[i].band_rect;
    const RECT_INFO old_clip = areas[i].clip_rect;
    RECT_INFO& band = work_areas_[i].band_rect;
    RECT_INFO& clip = work_areas_[i].clip_rect;
    band = RECT_INFO{Thin(old_band.left, k), Thin(old_band.top, k), Thin(old_band.right, k),
                     Thin(old_band.bottom, k)};
    dx[i] = k * band.left - old_band.left;
    dy[i] = k * band.top - old_band.top;
    if (old_clip.left >= 0 && old_clip.top >= 0 && old_clip.right >= 0 && old_clip.bottom >= 0) {
      clip.left = Thin(Saturate(static_cast<int64_t>(old_band.left) + old_clip.left), k) - band.left;
      clip.top = Thin(Saturate(static_cast<int64_t>(old_band.top) + old_clip.top), k) - band.top;
      clip.right = Thin(Saturate(static_cast<int64_t>(old_band.left) + old_clip.right), k) - band.left;
      clip.bottom = Thin(Saturate(static_cast<int64_t>(old_band.top) + old_clip.bottom), k) - band.top;
    } else {
      // A negative value on one side makes the whole clip unset here, not just a -1.
      clip = RECT_INFO{-1, -1, -1, -1};
    }
  }
  *work = false;
  for (int32_t j = 0; j < bitmap_num; ++j) {
    BANDBMP_INFO2& b = work_bitmaps_[j];
    const int32_t a = b.area_info_index;
    const int64_t old_line = b.bytes_for_next_line;
    // One line step now passes over k original lines. The product is formed in 64 bits and refused
    // when the int32_t field cannot hold it.
    const int64_t line = k * old_line;
    if (line > INT32_MAX) {
      ReportError("p_bandbmp_info[%d].bytes_for_next_line(%d) x %lld is too large\n", j,
                  b.bytes_for_next_line, static_cast<long long>(k));
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    b.bytes_for_next_line = static_cast<int32_t>(line);
    // The derived record holds the host's pixel step times k.
    const int64_t pixel = images[j].bytes_for_next_pixel > 0 ? images[j].bytes_for_next_pixel / k : 0;
    // Moves the planes to the first sampled pixel. dy counts original lines and so goes with the
    // old step: dy = 2, dx = 1, a line of 3000 bytes and a pixel of 3 give 6003.
    const int64_t offset = dy[a] * old_line + dx[a] * pixel;
    const int32_t channels = std::min(images[j].data_ch_num, KOLO_INK_NUM_MAX);
    for (int32_t c = 0; c < channels; ++c)
      if (b.pp_bits[c]) b.pp_bits[c] += offset;
    const RECT_INFO& band = work_areas_[a].band_rect;
    // One area with a pixel left is enough. With k = 3 a band from 100 to 102 thins to 34 on both
    // edges and is empty.
    if (band.top < band.bottom && band.left < band.right) *work = true;
  }
  return KOLO_OK;
}

// The band-bitmap check over the working records.
KOLO_RESULT JOBCtrl::CheckBitmaps(int32_t area_num, int32_t bitmap_num, int32_t image_num,
                                  const IMAGE_INFO* images, bool interleaved) {
  const int32_t n = std::min(bitmap_num, image_num);
  // There must be at least one bitmap and one image per area, which also keeps images[i] in range
  // below.
  if (n < area_num) {
    ReportError("image_info_num(%d) <  area_info_num(%d)\n", n, area_num);
    return KOLO_ERR_PARAM_OUTRANGE;
  }
  const RECT_INFO& band0 = work_areas_[0].band_rect;
  for (int32_t i = 0; i < area_num; ++i) {
    // The tests form one chain: the first that matches reports its message and ends the check, and
    // an area that passes them all reaches the continue. Their order matters, because the negative
    // values are gone before the 32-bit subtraction of left from right, which then cannot
    // overflow.
    const RECT_INFO& b = work_areas_[i].band_rect;
    const IMAGE_INFO& im = images[i];
    const int64_t height = static_cast<int64_t>(b.bottom) - b.top;
    const int64_t height0 = static_cast<int64_t>(band0.bottom) - band0.top;
    if (b.left < 0) {
      ReportError("p_area_info[%d].band_rect.left(%d) < 0\n", i, b.left);
    } else if (b.top < 0) {
      ReportError("p_area_info[%d].band_rect.top(%d) < 0\n", i, b.top);
    } else if (b.right < 1) {
      ReportError("p_area_info[%d].band_rect.right(%d) < 1\n", i, b.right);
    } else if (b.bottom < 1) {
      ReportError("p_area_info[%d].band_rect.bottom(%d) < 1\n", i, b.bottom);
    } else if (im.image_size_x < b.left) {
      ReportError("p_area_info[%d]: image_size_x(%d) < band_rect.left(%d)]\n", i, im.image_size_x,
                  b.left);
    } else if (im.image_size_y < b.top) {
      ReportError("p_area_info[%d]: image_size_y(%d) < band_rect.top(%d)\n", i, im.image_size_y,
                  b.top);
    } else if (im.image_size_x < b.right) {
      ReportError("p_area_info[%d]: image_size_x(%d) < band_rect.right(%d)\n", i, im.image_size_x,
                  b.right);
    } else if (im.image_size_y < b.bottom) {
      ReportError("p_area_info[%d]: image_size_y(%d) < band_rect.bottom(%d)\n", i, im.image_size_y,
                  b.bottom);
    } else if (b.right - b.left <= 0) {
      ReportError("p_area_info[%d]: band_rect.right(%d) > band_rect.left(%d)\n", i, b.right, b.left);
    } else if (height <= 0) {
      // The areas of a band are processed together, so after this test each must be as high as
      // area 0.
      ReportError("p_area_info[%d]: band_rect.bottom(%d) > band_rect.top(%d)\n", i, b.bottom, b.top);
    } else if (height != height0) {
      ReportError("p_area_info[%d].band_height(%d) != p_area_info[%d].band_height(%d)\n", 0,
                  static_cast<int32_t>(height0), i, static_cast<int32_t>(height));
    } else {
      continue;
    }
    return KOLO_ERR_PARAM_OUTRANGE;
  }

  // Area 0 decides whether clips are checked. Once it has a clip, a later area with a side at -1
  // is refused by the range tests below.
  if (!HasUnsetClip(work_areas_[0].clip_rect)) {
    const RECT_INFO& clip0 = work_areas_[0].clip_rect;
    for (int32_t i = 0; i < area_num; ++i) {
      const RECT_INFO& b = work_areas_[i].band_rect;
      const RECT_INFO& c = work_areas_[i].clip_rect;
      // Clip sides are relative to the band, so they are compared with its width and height, not
      // with its position.
      const int32_t w = b.right - b.left;
      const int32_t h = b.bottom - b.top;
      const int64_t clip_w = static_cast<int64_t>(c.right) - c.left;
      const int64_t clip_h = static_cast<int64_t>(c.bottom) - c.top;
      const int64_t clip_h0 = static_cast<int64_t>(clip0.bottom) - clip0.top;
      if (c.left < 0) {
        ReportError("p_area_info[%d].clip_rect.left(%d) < 0\n", i, c.left);
      } else if (c.top < 0) {
        ReportError("p_area_info[%d].clip_rect.top(%d) < 0\n", i, c.top);
      } else if (c.right < 1) {
        ReportError("p_area_info[%d].clip_rect.right(%d) < 1\n", i, c.right);
      } else if (c.bottom < 1) {
        ReportError("p_area_info[%d].clip_rect.bottom(%d) < 1\n", i, c.bottom);
      } else if (w < c.left) {
        ReportError("p_area_info[%d]: band_width(%d) < clip_rect.left(%d)\n", i, w, c.left);
      } else if (w < c.right) {
        ReportError("p_area_info[%d]: band_width(%d) < clip_rect.right(%d)\n", i, w, c.right);
      } else if (h < c.top) {
        ReportError("p_area_info[%d]: band_height(%d) < clip_rect.top(%d)\n", i, h, c.top);
      } else if (h < c.bottom) {
        ReportError("p_area_info[%d]: band_height(%d) < clip_rect.bottom(%d)\n", i, h, c.bottom);
      } else if (clip_w <= 0) {
        ReportError("p_area_info[%d].clip_rect.left(%d) > clip_rect.right(%d)\n", i, c.left, c.right);
      } else if (clip_h <= 0) {
        ReportError("p_area_info[%d].clip_rect.top(%d) > clip_rect.bottom(%d)\n", i, c.top, c.bottom);
      } else if (clip_w > w) {
        ReportError("p_area_info[%d].clip_width(%d) > band_width(%d)\n", i,
                    static_cast<int32_t>(clip_w), w);
      } else if (clip_h > h) {
        ReportError("p_area_info[%d].clip_height(%d) > band_height(%d)\n", i,
                    static_cast<int32_t>(clip_h), h);
      } else if (clip_h != clip_h0) {
        ReportError("p_area_info[%d].clip_height(%d) != p_area_info[%d].clip_height(%d)\n", 0,
                    static_cast<int32_t>(clip_h0), i, static_cast<int32_t>(clip_h));
      } else {
        continue;
      }
      return KOLO_ERR_PARAM_OUTRANGE;
    }
  }

  for (int32_t j = 0; j < bitmap_num; ++j) {
    // Applies to planar bitmaps too; the comparison with the line length below is for interleaved
    // ones.
    if (work_bitmaps_[j].bytes_for_next_line <= 0) {
      ReportError("p_bandbmp_info[%d].bytes_for_next_line(%d) <= 0\n", j,
                  work_bitmaps_[j].bytes_for_next_line);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
    // Interleaved lines closer than a line of the band is long would make
    // the last one run past the host's buffer (samples packed in bits have
    // no step).
    const RECT_INFO& b = work_areas_[work_bitmaps_[j].area_info_index].band_rect;
    const int32_t step = j < image_num ? images[j].bytes_for_next_pixel : 0;
    // A band 1000 pixels wide with 3 bytes per pixel needs a line step of at least 3000. An image
    // without a pixel step gives 0 and is not compared.
    const int64_t line = (static_cast<int64_t>(b.right) - b.left) * step;
    if (interleaved && step > 0 && work_bitmaps_[j].bytes_for_next_line < line) {
      ReportError("p_bandbmp_info[%d].bytes_for_next_line(%d) < "
                  "band width x bytes_for_next_pixel(%lld)\n",
                  j, work_bitmaps_[j].bytes_for_next_line, static_cast<long long>(line));
      return KOLO_ERR_PARAM_OUTRANGE;
    }
  }
  return KOLO_OK;
}

KOLO_RESULT JOBCtrl::FlushPage() {
  if (!stage_ || !halftone_) return KOLO_ERR_INTERNAL;
  // Without a first instance no lines can be held back, so there is nothing to flush and the call
  // succeeds.
  if (!halftone_->HasFirstInstance()) return KOLO_OK;
  // The previous band can go out while the held-back lines are halftoned, as in BandOut.
  StartPendingOutput();
  const KOLO_RESULT r = halftone_->Remaind();
  if (r != KOLO_OK) return r | KOLO_CAT_HALFTONE;
  return WriteOutput();
}

// The halftoned raster of the band (or of the page flush) to the output
// stage, or pending to be written beside the next band. The band before
// has left first: bands leave in order, and its raster buffer is free.
KOLO_RESULT JOBCtrl::WriteOutput() {
  // Also protects the out_ buffers: TakeOutput refills them, and the output thread reads them
  // until this wait is over.
  FinishOutput();
  if (output_state_ == OutputState::kPending) DrainOutput();
  bool taken = false;
  const KOLO_RESULT r = TakeOutput(&taken);
  // No raster is no error: the band's lines may all have been held back, and the output state
  // stays at none.
  if (r != KOLO_OK || !taken) return r;
  if (beside_) {
    output_state_ = OutputState::kPending;
    return KOLO_OK;
  }
  // Written on this thread, so the failure is returned directly and does not pass through
  // deferred_. The raster is given back either way.
  const KOLO_RESULT written = WriteTaken();
  halftone_->ReturnOutput();
  return written;
}

KOLO_RESULT JOBCtrl::TakeOutput(bool* taken) {
  *taken = false;
  BAND_OUTPUT_COUNTS counts{0, 0, 0};
  // The first call passes no arrays and serves to learn the counts. KOLO_ERR_BUFFER is the
  // expected answer when a raster is there, and KOLO_OK means there is none.
  KOLO_RESULT r = halftone_->GetOutput(&counts, nullptr, nullptr, nullptr);
  if (r == KOLO_OK) return KOLO_OK;
  if (KoloMainCode(r) != KOLO_ERR_BUFFER) return r;
  if (counts.rects <= 0 || counts.heads <= 0 || counts.inks <= 0) return KOLO_OK;
  try {
    // The arrays grow and are not shrunk here, so later bands of the same size need no allocation.
    if (out_rects_.size() < static_cast<size_t>(counts.rects))
      out_rects_.resize(static_cast<size_t>(counts.rects));
    if (out_heads_.size() < static_cast<size_t>(counts.heads))
      out_heads_.resize(static_cast<size_t>(counts.heads));
    if (out_inks_.size() < static_cast<size_t>(counts.inks))
      out_inks_.resize(static_cast<size_t>(counts.inks));
  } catch (const std::bad_alloc&) {
    return KOLO_ERR_MEMORY;
  }
  std::memset(out_inks_.data(), 0, sizeof(INK_RASTER_INFO) * static_cast<size_t>(counts.inks));
  r = halftone_->GetOutput(&counts, out_rects_.data(), out_heads_.data(), out_inks_.data());
  if (r != KOLO_OK) return r | KOLO_CAT_HALFTONE;
  // Kept with the arrays for WriteTaken, which may run later and on the other thread.
  out_counts_ = counts;
  out_id_ = halftone_->OutputId();
  *taken = true;
  return KOLO_OK;
}

// Writes the raster that TakeOutput left in the out_ members, on the host's thread or the output
// thread. It takes no lock: Post and Wait order the two threads, and those members must not change
// between them.
KOLO_RESULT JOBCtrl::WriteTaken() {
  const KOLO_RESULT r = stage_->WriteBand(out_counts_.rects, out_rects_.data(), out_counts_.inks, out_inks_.data(),
                                          out_counts_.heads, out_heads_.data(), 0);
  // Uses the id stored with the raster, because the next band may already be in halftoning when
  // this runs.
  halftone_->ClearOutput(out_id_);
  return r == KOLO_OK ? KOLO_OK : (r | KOLO_CAT_MICROWEAVE);
}

KOLO_RESULT JOBCtrl::WriteBeside(void* job) { return static_cast<JOBCtrl*>(job)->WriteTaken(); }

void JOBCtrl::StartPendingOutput() {
  if (output_state_ != OutputState::kPending) return;
  // Without its thread the band is written here and now.
  if (output_thread_.Start() != KOLO_OK) {
    DrainOutput();
    return;
  }
  // Set before the post, since the thread may begin writing at once. What the stage writes is then
  // held until FinishOutput delivers it on the host's thread.
  stage_->HoldOutput(true);
  output_state_ = OutputState::kRunning;
  output_thread_.Post(&JOBCtrl::WriteBeside, this);
}

void JOBCtrl::FinishOutput() {
  if (output_state_ != OutputState::kRunning) return;
  // Until this returns the stage belongs to the output thread, so the hold is lifted afterwards.
  KOLO_RESULT r = output_thread_.Wait();
  stage_->HoldOutput(false);
  // What the band wrote reaches the host even when its writing failed
  // halfway, as it would have without the hold.
  const KOLO_RESULT delivered = stage_->DeliverHeldOutput();
  // A failure of the writing itself outranks one of the delivery.
  if (r == KOLO_OK && delivered != KOLO_OK) r = delivered | KOLO_CAT_MICROWEAVE;
  halftone_->ReturnOutput();
  output_state_ = OutputState::kNone;
  // The first error is kept; later ones are dropped until Answer has handed it out.
  if (deferred_ == KOLO_OK) deferred_ = r;
}

void JOBCtrl::DrainOutput() {
  // After this the state is none or pending. A pending band is written on the calling thread,
  // without a hold, so the state is none when the call ends.
  FinishOutput();
  if (output_state_ != OutputState::kPending) return;
  const KOLO_RESULT r = WriteTaken();
  halftone_->ReturnOutput();
  output_state_ = OutputState::kNone;
  if (deferred_ == KOLO_OK) deferred_ = r;
}

// Gives a stored write error precedence over the current result and clears it, so it is reported
// once. The status passed in is lost in that case.
KOLO_RESULT JOBCtrl::Answer(KOLO_RESULT r) {
  if (deferred_ == KOLO_OK) return r;
  const KOLO_RESULT earlier = deferred_;
  deferred_ = KOLO_OK;
  return earlier;
}
