// The real kolotone on the sample printer s4, as kolocore's halftone
// controller sets it up: the parameter table of the generated print-mode
// information, the generated halftone resources, one RGB image of 8-bit
// samples and one conversion to the four inks, and the controller's
// instance of that conversion, ready for HTIF_DoHalftone. For the
// end-to-end tests and the benchmarks (no test framework inside).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/htif_records.h"
#include "core/halftone/kolotone_controller.h"
#include "core/page/prt_info_set.h"
#include "core/params/param_store.h"
#include "core/params/param_table.h"
#include "core/pmi/pm_info_reader.h"
#include "core/trace/api_trace_log.h"

namespace kolo_s4 {

class S4Kolotone {
 public:
  static constexpr int32_t kInks = 4;

  // A page of an image `width` pixels wide in print mode `print_mode` (1
  // photo, 2 draft, 4 photo-edit), halftoned by `threads` instances of the
  // conversion. `calibrated`: the host sets the generated calibration data
  // and its media profile (parameters 1612 and 1622) first.
  S4Kolotone(int32_t width, int32_t print_mode, int32_t threads = 1, bool calibrated = false);
  ~S4Kolotone();
  S4Kolotone(const S4Kolotone&) = delete;
  S4Kolotone& operator=(const S4Kolotone&) = delete;

  // Empty when the page was set up.
  const std::string& Error() const { return error_; }
  const HTIF_FUNCTIONS& Functions() const { return *controller_.Functions(); }
  void* Instance(int32_t slot = 0) const { return controller_.Instance(0, slot); }
  CParamStore& Store() { return store_; }
  // Bytes of one halftoned ink line.
  int32_t InkLineBytes() const { return ink_line_bytes_; }

  // Rows [top, top + rows) of interleaved RGB samples (3 bytes a pixel,
  // `width` pixels a row, row `top` first) through HTIF_DoHalftone on an
  // instance, a step at a time. out, when given, receives per ink the
  // halftoned rows one after another.
  KOLO_RESULT Band(const uint8_t* rgb, int32_t top, int32_t rows, std::vector<std::vector<uint8_t>>* out,
                   int32_t slot = 0);

 private:
  std::string error_;
  int32_t width_;
  int32_t ink_line_bytes_ = 0;
  CParamStore store_;
  CPmInfoReader reader_;
  CParamTable table_;
  CApiTraceLog log_;
  CPRTInfoSet page_;
  BASE_INFO base_{};
  IMAGE_INFO image_{};
  int32_t channel_codes_[1] = {KOLO_CH_RGB};
  CONV_INFO conv_{};
  int32_t ink_codes_[1] = {KOLO_CH_SRC_ALL_INKS};
  KolotoneController controller_;
  std::vector<uint8_t> output_;
};

}  // namespace kolo_s4
