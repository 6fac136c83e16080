// The API trace log of an instance: owns the instance's logger, derives the
// trace and dump file names from its per-run prefix, writes one entry per
// exported call and one per raster callback into text traces (level bit 1),
// and dumps the bands and callback planes as binary files (level bit 2).
// Every entry opens its file for appending and closes it again; a file that
// does not open is skipped, and a name that does not fit skips its dump.
// Nothing of it ever fails a call.
//
// The page and repeat numbers, which name the dumps, count whatever the
// level: page 0 at job start, + 1 per page outside repeat mode and at the
// start of repeat mode; repeat 1 at the start of repeat mode, + 1 per repeat.
#pragma once

#include <cstdint>

#include "common/job_record_dump.h"
#include "common/logger.h"
#include "common/status.h"
#include "kolo/kolo_records.h"

class TraceText;

class CApiTraceLog {
 public:
  // The files named after the logger's prefix.
  enum TracePath : int32_t {
    kPathApiLog = 0,     // "API.log", the call trace
    kPathHalftoneLog,    // "HTO.log", halftone callback trace
    kPathInkAmountLog,   // "IKO.log", ink-amount callback trace
    kPathTableInfoLog,   // "TableInfo.log", parameter table dump
    kPathBandDump,       // "IMG", band dump prefix
    kPathInkAmountDump,  // "IKO", ink-amount plane dump prefix
    kPathHalftoneDump,   // "HTO", halftone plane dump prefix
    kPathCount,
  };

  // The exports whose entry has no argument.
  enum TraceCall : int32_t {
    kCallDeleteInstance,
    kCallStartJob,
    kCallEndJob,
    kCallStartRepeatMode,
    kCallDoRepeat,
    kCallEndRepeatMode,
    kCallHtBandOutIA,
  };

  // The two forms in which a band reaches kolocore.
  enum class BandForm { kInterleaved, kPlanar };
  // The raster callbacks of spool types 3 and 2.
  enum class Callback { kHalftone, kInkAmount };

  static constexpr int32_t kTraceBit = 1;
  static constexpr int32_t kDumpBit = 2;

  CApiTraceLog();
  virtual ~CApiTraceLog();
  CApiTraceLog(const CApiTraceLog&) = delete;
  CApiTraceLog& operator=(const CApiTraceLog&) = delete;

  // Opens the logger on the folder (a trailing '/' is removed in place) and
  // names the trace files; 1 when the folder is accepted.
  int32_t SetTraceFolder(char* folder);
  int32_t SetImageFolder(char* folder) { return logger_.SetImageFolder(folder); }
  void AddLogLevel(int32_t bits) { logger_.AddLevel(bits); }
  int32_t IsLogLevel(int32_t bits) const { return logger_.IsLevel(bits); }
  // Writes to the error log without a lock: the host's thread only.
  void WriteError(const char* text) { logger_.WriteError(text, nullptr); }
  void ClearLastError() { logger_.ClearLastError(); }
  const char* GetLastErrorText() const { return logger_.LastErrorText(); }
  const char* GetImageDumpPrefix() const { return logger_.ImagePrefix(); }
  CLogger* GetLogger() { return &logger_; }
  // Empty until a trace folder is accepted.
  const char* Path(TracePath which) const;
  int32_t PageNumber() const { return page_; }
  int32_t RepeatNumber() const { return repeat_; }

  // Entry texts of the exports, each after moving the counters its call
  // moves. Texts given by the host are shown up to the length the call
  // allows; lists up to the counts the system takes.
  void TraceCreateInstance(const char* ini_path);
  void TraceCreateInstance2(const char* ini_path, int32_t spool_func_type);
  void TraceEntry(TraceCall call);
  void TraceStartPage(const BASE_INFO* base, int32_t image_num, const IMAGE_INFO* images,
                      int32_t conv_num, const CONV_INFO* convs,
                      CUSTOM_VALUE_BYTES_FUNC value_bytes, void* context);
  void TraceEndPage(int32_t terminate);
  void TraceBandOut(int32_t area_num, const AREA_INFO* areas, int32_t bitmap_num,
                    const BANDBMP_INFO* bitmaps);
  // plane_counts[i]: the planes bitmap i carries for its image, -1 when the
  // page has no image i.
  void TraceBandOut2(int32_t area_num, const AREA_INFO* areas, int32_t bitmap_num,
                     const BANDBMP_INFO2* bitmaps, const int32_t* plane_counts);
  // Value entries: `type` is the parameter's, `shown` the number of values
  // (of that type) the buffer holds that may be read.
  void TraceSetValue(int32_t param_id, int32_t type, const void* values, int32_t value_num);
  void TraceGetValue(int32_t param_id, int32_t type, const void* values, const int32_t* value_num,
                     int32_t shown);
  // KOLO_EnumPmIndex and KOLO_EnumPmInfoID: `shown` entries of the list.
  void TraceEnumPmIndex(const int32_t* indexes, const int32_t* data_num, int32_t shown);
  void TraceEnumPmInfoID(const int32_t* ids, const int32_t* data_num, int32_t shown);
  void TraceGetPmInfoValue(int32_t pmindex, int32_t param_id, const int32_t* values,
                           const int32_t* data_num, int32_t shown);
  void TraceReturn(KOLO_RESULT status);

  // A raster callback of the output stage: its trace, and the binary dump of
  // each plane's lines (null planes skipped).
  void TraceRasterCallback(Callback kind, unsigned char* const* planes, int32_t ink_num,
                           const int32_t* ink_order, const RECT_INFO& rect, int32_t bits,
                           int32_t bytes_for_next_line, int32_t layer);
  // The binary dumps of a band that passed the job controller's checks:
  // each bitmap's lines of its own area's height, bitmap j belonging to
  // image j; planar bands only when there is a bitmap for every image.
  void DumpBand(BandForm form, int32_t area_num, const AREA_INFO* areas, int32_t bitmap_num,
                const BANDBMP_INFO2* bitmaps, int32_t image_num, const IMAGE_INFO* images);

 private:
  bool Tracing() const;
  void Append(const TraceText& text) const;
  void TraceList(const char* call, const char* list_name, const int32_t* list,
                 const int32_t* data_num, int32_t shown);
  // The dump file of a band or plane; false when the name does not fit.
  bool DumpName(TracePath prefix, char kind, int32_t index, int32_t channel, char* name) const;

  CLogger logger_;
  int32_t repeat_ = 0;
  int32_t page_ = 0;
  int32_t repeat_mode_ = 0;
  char paths_[kPathCount][CLogger::kPathLength];
};
