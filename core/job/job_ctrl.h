// JOBCtrl: the job controller of one instance. The instance forwards every
// job, page, band and repeat-mode call to it. It owns the output stage chosen
// by the spool type, the halftone controller that drives the kolotone
// instances and workers, and the per-output-group "HT[%d]" raster dumps. For
// each band it validates the records against the page's images, thins the
// band for the ink-amount estimate, takes the clip rectangles to page
// coordinates and hands the band to the halftone controller, then the
// halftoned raster to the output stage.
//
// The call order is enforced by the instance, not here. Every operation runs
// on the host's thread. When the output stage allows it, a band's output
// (weave, commands, the writer) runs on the output thread while the next
// band is halftoned: BandOut takes band k's raster and leaves it pending,
// the next call writes it beside its own work and waits for it before it
// returns. What band k's writing sent the host's spool function (held in
// the writer unless the spool ring takes it) reaches the host during that
// next call, from its thread, and a failure of that writing or delivery is
// that call's answer: the next KOLO_BandOut, at the latest KOLO_EndPage.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/status.h"
#include "common/strings.h"
#include "core/halftone/band_submission.h"
#include "core/job/band_output_thread.h"
#include "core/job/job_ctrl_dependencies.h"
#include "core/trace/api_trace_log.h"
#include "kolo/kolocore.h"

class CParamStore;
class CParamTable;
class CPRTInfoSet;

class JOBCtrl {
 public:
  static constexpr int32_t kAreaMax = 200;
  static constexpr int32_t kBitmapMax = 200;
  static constexpr int32_t kGroupMax = 3;

  explicit JOBCtrl(const JobCtrlDependencies& dependencies);
  ~JOBCtrl();
  JOBCtrl(const JOBCtrl&) = delete;
  JOBCtrl& operator=(const JOBCtrl&) = delete;

  // Loads kolotone and builds and initialises the output stage.
  KOLO_RESULT Initialize(int32_t spool_func_type, KOLO_SPOOL_PROC spool_func, void* user_data);
  // Stored here and in the halftone controller, and in the output stage when
  // one exists; 0x7F000000 without one (the value stays stored).
  KOLO_RESULT SetLogger(CApiTraceLog* log);
  KOLO_RESULT SetJobInfo(CPRTInfoSet* job_info);
  void SetParamTable(CParamTable* table, CParamStore* store);

  KOLO_RESULT StartJob();
  KOLO_RESULT StartPage(CPRTInfoSet* job_info);
  // bitmaps: the band entry's planar copies, bitmap j belonging to image j;
  // images: the page's derived image records; form: the export the band
  // came through, which names its binary dumps.
  KOLO_RESULT BandOut(int32_t area_num, const AREA_INFO* areas, int32_t bitmap_num,
                      const BANDBMP_INFO2* bitmaps, int32_t image_num, const IMAGE_INFO* images,
                      int32_t conv_num, CApiTraceLog::BandForm form);
  // No work: 0 when an output stage exists, else 0x7F000000.
  KOLO_RESULT HtBandOut(int32_t area_num, const AREA_INFO* areas, int32_t bitmap_num,
                        const BANDBMP_INFO2* bitmaps, int32_t image_num, const IMAGE_INFO* images,
                        int32_t conv_num, int32_t flag);
  KOLO_RESULT EndPage(int32_t terminate);
  KOLO_RESULT EndJob();
  // The output stage's page set-up flag: set, the next page starts as the
  // first page of a job does.
  void SetReinitFlag(int32_t flag);
  KOLO_RESULT StartRepeatMode();
  KOLO_RESULT DoRepeat();
  KOLO_RESULT EndRepeatMode();
  // Ends what is still open and unloads the libraries.
  KOLO_RESULT Delete();

  // The prepared areas of the last band and the line the next band is
  // expected to start at.
  const BAND_AREA* AreaTable() const { return areas_; }
  int32_t NextLine() const { return next_line_; }
  // The output thread; it runs only inside a band or page-end call.
  const BandOutputThread& OutputThread() const { return output_thread_; }

 private:
  void ReportError(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool ReadInt(int32_t id, int32_t* value) const;
  bool HasValue(int32_t id) const;
  KOLO_RESULT PrepareBitmaps(int32_t area_num, const AREA_INFO* areas, int32_t bitmap_num,
                             const BANDBMP_INFO2* bitmaps, int32_t image_num,
                             const IMAGE_INFO* images, bool* work);
  KOLO_RESULT CheckBitmaps(int32_t area_num, int32_t bitmap_num, int32_t image_num,
                           const IMAGE_INFO* images, bool interleaved);
  KOLO_RESULT FlushPage();
  KOLO_RESULT BandWork(int32_t area_num, const AREA_INFO* areas, int32_t bitmap_num, const BANDBMP_INFO2* bitmaps,
                       int32_t image_num, const IMAGE_INFO* images, int32_t conv_num, CApiTraceLog::BandForm form);

  // A halftoned band on its way to the output stage: taken from the
  // halftone controller, then written on the host's thread or beside the
  // next band.
  enum class OutputState { kNone, kPending, kRunning };
  // The band's (or the page flush's) raster from the halftone controller:
  // written at once, or pending when bands are written beside.
  KOLO_RESULT WriteOutput();
  // The band's descriptors; *taken false when it has none.
  KOLO_RESULT TakeOutput(bool* taken);
  // The taken band to the output stage, then its buffers cleared; the
  // stage's status | 0x200000.
  KOLO_RESULT WriteTaken();
  static KOLO_RESULT WriteBeside(void* job);
  // Before halftoning: the pending band goes to the output thread.
  void StartPendingOutput();
  // Waits for the band on the output thread, delivers what it held for the
  // host and gives its raster back; a failure is kept for Answer.
  void FinishOutput();
  // Nothing left on its way: the pending band is written on the host's
  // thread.
  void DrainOutput();
  // The kept failure of a band written beside, else r.
  KOLO_RESULT Answer(KOLO_RESULT r);

  // Order of destruction: output stage, dump writers, halftone controller.
  std::unique_ptr<HalftoneController> halftone_;
  std::unique_ptr<RasterDumpWriter> dumps_[kGroupMax];
  std::unique_ptr<OutputStage> stage_;
  JobCtrlDependencies dependencies_;

  CParamTable* table_ = nullptr;
  CParamStore* store_ = nullptr;
  CPRTInfoSet* job_info_ = nullptr;
  CApiTraceLog* log_ = nullptr;
  int32_t banner_mode_ = 0;
  int32_t next_line_ = 0;
  char message_[kMessageSize];

  // The band's working records: thinned areas and bitmaps with plane blocks
  // of their own.
  BAND_AREA areas_[kAreaMax];
  AREA_INFO work_areas_[kAreaMax];
  BANDBMP_INFO2 work_bitmaps_[kBitmapMax];
  uint8_t* work_planes_[kBitmapMax][KOLO_INK_NUM_MAX];
  // The band's output descriptors; they only grow.
  BAND_OUTPUT_COUNTS out_counts_{0, 0, 0};
  int32_t out_id_ = -1;
  std::vector<RECT_INFO> out_rects_;
  std::vector<HEAD_RASTER_INFO> out_heads_;
  std::vector<INK_RASTER_INFO> out_inks_;
  OutputState output_state_ = OutputState::kNone;
  bool beside_ = false;  // this page's bands are written beside the next
  KOLO_RESULT deferred_ = KOLO_OK;
  BandOutputThread output_thread_;
};
