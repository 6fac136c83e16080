// Band submission: how the job controller hands one band to the halftone
// workers and collects the halftoned raster for the output stage.
//
// Per band the job controller calls SubmitBand (buffer sizing, 16-bit input
// brought to 8 bits, the split into line shares), RunThreads (the workers,
// joined before it returns) and then GetOutput twice: first with null arrays
// for the counts (KOLO_ERR_BUFFER with the counts, or 0 when the band has no
// output yet), then with arrays of those sizes. At page end Remaind collects
// the lines that the halftone instances still hold back, and GetOutput
// reports them the same way. The raster handed out stays valid until
// ReturnOutput, also while the next band is halftoned: one band may be
// written out beside the next.
#pragma once

#include <cstdint>

#include "common/status.h"
#include "kolo/kolo_records.h"

// One area record of a band as the job controller prepared it: the band
// rectangle as passed (after ink-amount thinning) and the clip rectangle in
// page coordinates (the band rectangle when the host left the clip unset).
struct BAND_AREA {
  RECT_INFO band;
  RECT_INFO clip;
};

// Bits codes of a head raster.
constexpr int32_t kHeadRaster1Bit = -1;
constexpr int32_t kHeadRaster2Bit = -2;

// One output group (and layer) of a halftoned band.
struct HEAD_RASTER_INFO {
  int32_t bytes_per_line;                 // of one ink's line
  int32_t ink_num;
  int32_t ink_code[KOLO_INK_NUM_MAX];
  int32_t bits_code;                      // kHeadRaster1Bit or kHeadRaster2Bit
};

// The ink planes of one head raster, in the order of its ink codes.
struct INK_RASTER_INFO {
  uint8_t* planes[KOLO_INK_NUM_MAX];
  int32_t bytes_per_line;
};

// The band's rasters as GetOutput reports them: the band rectangles (a pair:
// the band on the page and the band in its own buffer), then one head raster
// and one ink raster per group and layer.
struct BAND_OUTPUT_COUNTS {
  int32_t rects;
  int32_t heads;
  int32_t inks;
};

class BandSubmission {
 public:
  virtual ~BandSubmission() = default;

  // `areas` holds area_num prepared areas; bitmap j (j < bitmap_num) belongs
  // to image j and its pp_bits block holds 20 plane pointers, which the
  // submission may redirect (16-bit images become 8-bit copies).
  virtual KOLO_RESULT SubmitBand(const BAND_AREA* areas, int32_t area_num, BANDBMP_INFO2* bitmaps,
                                 int32_t bitmap_num, const IMAGE_INFO* images, int32_t image_num,
                                 int32_t conv_num) = 0;
  virtual KOLO_RESULT RunThreads() = 0;
  // Size query when any array is null or a count is too small: the counts
  // needed and KOLO_ERR_BUFFER (0 and zero counts when nothing is pending).
  // Otherwise fills the arrays and ends the pending output.
  virtual KOLO_RESULT GetOutput(BAND_OUTPUT_COUNTS* counts, RECT_INFO* rects,
                                HEAD_RASTER_INFO* heads, INK_RASTER_INFO* inks) = 0;
  virtual KOLO_RESULT Remaind() = 0;
  // Gives back the oldest raster GetOutput handed out; at most two are out
  // at a time.
  virtual void ReturnOutput() {}
  // The raster GetOutput handed out last, and the clearing of its buffers
  // once it is written out, which saves the band that takes them next the
  // clearing. ClearOutput touches only that raster's buffers, so it may
  // run on the output thread while the next band is halftoned.
  virtual int32_t OutputId() const { return -1; }
  virtual void ClearOutput(int32_t /*id*/) {}
};
