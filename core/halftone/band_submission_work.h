// The band work of the halftone controller: per band it sizes the band
// buffers, cuts the band into line shares for the worker slots, runs one
// worker per slot (on the caller's thread or on threads of their own), each
// halftoning its share on its own kolotone instances, merges the
// conversions into one raster per output group, and reports that raster. At
// page end it flushes the lines kolotone still holds back.
//
// The merged raster depends only on the page, never on the number of
// workers or the order they finish in: every slot writes its rows at a line
// base of its own, the output descriptors are merged in slot order after
// all workers have joined, and the slot holding a line back always gets the
// next band's first rows, whatever the band's worker count.
//
// One file per step: band_sizing.cpp, band_split.cpp, band_workers.cpp,
// band_merge.cpp and band_output.cpp; this header's own file holds the page.
#pragma once

#include <cstdint>
#include <vector>

#include "common/htif_records.h"
#include "common/status.h"
#include "common/strings.h"
#include "common/threads.h"
#include "core/binding/library_binding.h"
#include "core/halftone/band_submission.h"
#include "core/halftone/bit_packed_band_copier.h"
#include "core/halftone/input_rounding.h"

class CApiTraceLog;
class CParamTable;
class RasterDumpWriter;
class WorkerPool;

constexpr int32_t kBandSlotMax = 16;
constexpr int32_t kBandConvMax = 200;
constexpr int32_t kBandGroupMax = 3;

// The page as the halftone controller set it up. The band work copies the
// record at StartPage; what it points to stays valid and unchanged while the
// page is open.
struct BAND_PAGE {
  const HTIF_FUNCTIONS* functions;
  void* const* instances;           // [conv * kBandSlotMax + slot], null: none
  int32_t conv_num;
  const CONV_INFO* convs;
  int32_t image_num;
  const IMAGE_INFO* images;         // as kolotone receives them (16-bit shown as 8-bit)
  const IMAGE_INFO* source_images;  // as the page gave them, for the 16-bit rounding
  int32_t group_num;                // output groups in effect, 1 to 3
  const OUTGROUP* groups;
  int32_t output_ink_num;           // the output ink list
  const int32_t* output_inks;
  const uint8_t* head_inks;         // [group * KOLO_INK_NUM_MAX + k]: output ink k belongs to group
  int32_t thread_num;               // worker slots of the page
  int32_t lines_per_step;
  int32_t spool_type;
  int32_t continuation;             // page continuation (banner modes 1, 2 outside repeat mode)
  int32_t line_offset;              // lines of earlier pages carried on
  int32_t ccc_num;                  // colour-convert-channel records and their images
  const int32_t* ccc_images;
  RasterDumpWriter* const* ink_dumps;  // [conv], the "INK[%d]" dumps of spool type 2; may be null
  int32_t halftoned_bits;           // 1 or 2: the images are already halftoned (data type 8); else 0
  const CParamTable* table;
  CApiTraceLog* log;                // error log; may be null
  WorkerPool* pool;                 // the workers' threads; bands on several slots need it
};

class BandSubmissionWork {
 public:
  BandSubmissionWork();
  ~BandSubmissionWork();
  BandSubmissionWork(const BandSubmissionWork&) = delete;
  BandSubmissionWork& operator=(const BandSubmissionWork&) = delete;

  // Page set-up: the first slot is slot 0 again, nothing is pending, the
  // lines done restart at 0 and the 16-bit rounding restarts.
  void StartPage(const BAND_PAGE& page);

  // The operations of BandSubmission (see core/band_submission.h).
  KOLO_RESULT SubmitBand(const BAND_AREA* areas, int32_t area_num, BANDBMP_INFO2* bitmaps,
                         int32_t bitmap_num, const IMAGE_INFO* images, int32_t image_num,
                         int32_t conv_num);
  KOLO_RESULT RunThreads();
  KOLO_RESULT GetOutput(BAND_OUTPUT_COUNTS* counts, RECT_INFO* rects, HEAD_RASTER_INFO* heads,
                        INK_RASTER_INFO* inks);
  KOLO_RESULT Remaind();
  // Gives back the oldest raster GetOutput handed out.
  void ReturnOutput();
  // The raster GetOutput handed out last, for ClearOutput.
  int32_t OutputId() const { return lent_num_ > 0 ? lent_[lent_num_ - 1] : -1; }
  // Clears the buffers of raster `id` (handed out, written out) so that the
  // band that takes them next need not. Touches nothing else: it may run
  // on another thread while the next band is halftoned.
  void ClearOutput(int32_t id);

  // The largest band bottom submitted on this page.
  int32_t LinesDone() const { return lines_done_; }
  int32_t FirstSlot() const { return first_slot_; }
  int32_t HeldLines() const { return held_; }
  int32_t BandThreadCount() const { return band_threads_; }
  // Line count of the band buffers (two steps more than the band).
  int32_t BufferLines() const { return buffer_lines_; }
  // A slot's work record of conversion c in the current band.
  const HTIF_DO_PARAM& WorkRecord(int32_t conv, int32_t slot) const;

 private:
  struct Slot {
    int32_t first_vpos = -1;
    int32_t lines = 0;
    int32_t base = 0;                       // line base in the band buffers
    KOLO_RESULT result = KOLO_OK;
    bool ran = false;
    std::vector<HTIF_DO_OUTPUT> convs;      // private descriptors
    HTIF_DO_OUTPUT groups[kBandGroupMax];
    int32_t conv_line[kBandConvMax];        // per-ink line size of each conversion
    int32_t group_line[kBandGroupMax];
    int32_t index = 0;
  };
  struct Buffer {
    std::vector<uint8_t> bytes;
    int32_t size = 0;       // bytes in use this band
    int32_t line = 0;       // bytes per line over all inks
  };
  // The buffers of a band: the conversions' and the group slices. Two
  // sets, so that a band handed out by GetOutput stays untouched while the
  // next band is halftoned beside its output. A band takes its set clear:
  // cleared once its band is written out (ClearOutput, on the thread that
  // wrote it), or else when it is taken.
  struct BufferSet {
    std::vector<Buffer> convs;
    std::vector<uint8_t> head;
    int32_t conv_used = 0;   // conversions and head bytes its band may have written
    size_t head_used = 0;
    bool clear = true;
  };

  void Report(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool ReadInt(int32_t id, int32_t* value) const;
  void* Instance(int32_t conv, int32_t slot) const;
  int32_t PageSlots() const;
  KOLO_RESULT SizeBuffers(const BAND_AREA& area0, int32_t conv_num);
  std::vector<Buffer>& Convs() { return sets_[set_].convs; }
  std::vector<uint8_t>& Head() { return sets_[set_].head; }
  bool Lent(int32_t set) const;
  // A set that is not handed out, clear, for the next band; with `shape`,
  // sized as the set before it (the page flush after a band).
  KOLO_RESULT TakeSet(bool shape);
  static void ClearSet(BufferSet& set);
  void ResetShared();
  void ResetSlots();
  KOLO_RESULT FindFirstSlot();
  KOLO_RESULT SplitBand(const BAND_AREA* areas, int32_t area_num, const BANDBMP_INFO2* bitmaps,
                        int32_t bitmap_num, int32_t conv_num);
  // The worker of the band's share `share` (0 the first), on a pool thread
  // or the caller's.
  static void ShareTask(void* work, int32_t share);
  KOLO_RESULT Work(Slot& slot);
  KOLO_RESULT Step(Slot& slot, int32_t conv, HTIF_DO_OUTPUT& out);
  // The worker of a page whose input is already halftoned: the whole share
  // in one step, by the band copier instead of kolotone.
  KOLO_RESULT CopyWork(Slot& slot);
  KOLO_RESULT MergeStep(Slot& slot, int32_t group_num);
  KOLO_RESULT LineSizes(Slot& slot, void* instance);
  KOLO_RESULT Merge(const HTIF_DO_OUTPUT* convs, const int32_t* conv_line, HTIF_DO_OUTPUT* groups);
  bool FitsConv(int32_t conv, const HTIF_DO_OUTPUT& out, int32_t line) const;
  void MergeSlots();
  bool Pending() const;
  void EndPending();

  BAND_PAGE page_ = {};
  CInputRounding rounding_;
  int32_t conv_num_ = 0;
  BufferSet sets_[2];
  int32_t set_ = 0;              // the set of the band being halftoned
  int32_t lent_[2] = {};         // sets handed out and not yet given back, oldest first
  int32_t lent_num_ = 0;
  int32_t slice_size_ = 0;
  int32_t ht_buffer_lines_ = 0;
  int32_t band_width_ = 0;
  int32_t band_height_ = 0;
  int32_t buffer_lines_ = 0;
  int32_t band_threads_ = 0;
  int32_t first_slot_ = 0;
  int32_t held_ = 0;
  int32_t band_top_ = 0;
  int32_t clip_top_ = 0;       // of conversion 0's area, page coordinates (line offset included)
  int32_t expansion_ = 1;      // of conversion 0
  int32_t lines_done_ = 0;
  std::vector<HTIF_DO_PARAM> records_;   // [conv * kBandSlotMax + slot]
  std::vector<int32_t> share_rows_;      // [conv * kBandSlotMax + slot]: the bitmap's rows from the share's first
  BitPackedBandCopier copier_;
  std::vector<HTIF_DO_OUTPUT> shared_convs_;
  HTIF_DO_OUTPUT shared_groups_[kBandGroupMax];
  BANDBMP_INFO2 ccc_bitmaps_[kBandConvMax];
  Slot slots_[kBandSlotMax];
  KOLO_LOCK lock_;
  KOLO_LOCK* active_lock_ = nullptr;
  char message_[kMessageSize];
};
