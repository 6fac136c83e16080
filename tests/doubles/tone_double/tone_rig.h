// A rig that drives the halftone controller's band work over the kolotone
// double: one page of a generated RGB image, cut into bands of given row
// counts, with one instance per conversion and worker slot. It collects the
// merged raster of every output group row by row, and the band rectangles in
// the order they were reported, so runs with different worker counts can be
// compared byte for byte.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/binding/library_binding.h"
#include "core/halftone/band_submission_work.h"
#include "core/halftone/worker_pool.h"
#include "core/params/param_store.h"
#include "core/params/param_table.h"

namespace tone_rig {

struct Config {
  int32_t threads = 1;      // "HT_ThreadNum"
  int32_t spool_type = 0;   // 2: ink-amount planes (colour conversion only)
  int32_t image_res = 720;  // the printer prints 720 x 720 dpi
  int32_t width = 41;       // image pixels
  int32_t bits = 1;         // bits per output pixel
  bool wide = false;        // 16-bit samples
  bool two_convs = false;   // two conversions sharing group 0 (inks 200, 201 and 201, 202)
  bool two_groups = false;  // two output groups: conversion 0 (inks 200-202) prints in
                            // group 0, conversion 1 (ink 203) in group 1
  bool same_band_data = false;  // every band gets the first band's samples (benchmarks)
  // Input already halftoned (data type 8, `bits` a pixel, one plane per ink):
  // the rows of a page as PageOutput holds them. Each band's bitmap starts
  // at column band_left; only the columns [clip_left, clip_right) carry data.
  const std::map<int32_t, std::vector<uint8_t>>* halftoned = nullptr;
  int32_t band_left = 0;
  int32_t clip_left = 0;
  int32_t clip_right = 1 << 20;
};

struct BandRect {
  int32_t start;
  int32_t lines;
  bool operator==(const BandRect& o) const { return start == o.start && lines == o.lines; }
};

struct PageOutput {
  std::vector<BandRect> bands;
  // output row -> its bytes, ink after ink, group after group in the order
  // the rasters are reported (the last group first)
  std::map<int32_t, std::vector<uint8_t>> rows;
  int32_t duplicates = 0;                         // rows reported more than once
};

class Rig {
 public:
  static constexpr int32_t kInks = 4;

  explicit Rig(const Config& config);
  ~Rig();
  // Empty when the double bound and the instances were made.
  const std::string& Error() const { return error_; }

  // A whole page: bands of the given image rows from row 0, then the
  // page-end flush.
  KOLO_RESULT RunPage(const std::vector<int32_t>& band_rows, PageOutput* out);
  // One band of `rows` image rows at `top`: submission, workers, output
  // (taken but not kept when out is null). A clip overrun lets the clip
  // reach that many rows below the band, which the submission refuses.
  KOLO_RESULT Band(int32_t top, int32_t rows, PageOutput* out, int32_t clip_overrun = 0);
  KOLO_RESULT Flush(PageOutput* out);
  // Held: the rasters bands hand out are not given back (as while a band is
  // written beside the next); Reread reads the n-th held one again, and
  // ReturnHeld gives the oldest back.
  void HoldOutputs(bool on) { hold_ = on; }
  PageOutput Reread(size_t n) const;
  void ReturnHeld();
  // Starts the page again (instances at row 0).
  void NewPage();

  BandSubmissionWork& Work() { return work_; }
  WorkerPool& Pool() { return pool_; }
  CParamStore& Store() { return store_; }
  void* Instance(int32_t conv, int32_t slot) const { return instances_[conv * kBandSlotMax + slot]; }
  const HTIF_FUNCTIONS& Functions() const { return library_->Functions(); }
  // The bytes of output row `row` that the double makes from the image.
  std::vector<uint8_t> ExpectedRow(int32_t row) const;
  int32_t InkLineBytes() const;
  // Makes the double fail the step that outputs page row `row`.
  void FailAtRow(int32_t row, KOLO_RESULT code);

  static uint8_t Sample(int32_t row, int32_t x, int32_t c);

 private:
  struct Raster {
    RECT_INFO band;
    std::vector<HEAD_RASTER_INFO> heads;
    std::vector<INK_RASTER_INFO> inks;
  };
  static void ReadRows(const Raster& raster, PageOutput* out);
  KOLO_RESULT Collect(PageOutput* out);
  KOLO_RESULT HalftonedBand(int32_t top, int32_t rows, PageOutput* out);
  void Declare(int32_t id, PARAM_TYPE type, const std::vector<int32_t>& values);

  Config config_;
  std::string error_;
  CParamStore store_;
  CParamTable table_;
  std::unique_ptr<HalftoneLibrary> library_;
  void (*fail_at_row_)(int32_t, KOLO_RESULT) = nullptr;
  void* instances_[kBandConvMax * kBandSlotMax] = {};
  int32_t codes_[kInks] = {200, 201, 202, 203};
  int32_t conv_codes_[2][kInks] = {{200, 201, 202, 203}, {201, 202}};
  int32_t channel_codes_[3] = {50, 50, 50};
  IMAGE_INFO image_ = {};
  IMAGE_INFO source_image_ = {};
  CONV_INFO convs_[2] = {};
  int32_t group_convs_[2] = {0, 1};
  OUTGROUP groups_[2] = {};
  uint8_t head_inks_[kBandGroupMax * KOLO_INK_NUM_MAX] = {};
  BAND_PAGE page_ = {};
  WorkerPool pool_;
  BandSubmissionWork work_;
  std::vector<uint8_t> band_;
  uint8_t* planes_[KOLO_INK_NUM_MAX] = {};
  int32_t halftoned_codes_[kInks] = {200, 201, 202, 203};
  std::vector<RECT_INFO> rects_;
  std::vector<HEAD_RASTER_INFO> heads_;
  std::vector<INK_RASTER_INFO> inks_;
  bool hold_ = false;
  std::vector<Raster> held_;
};

}  // namespace tone_rig
