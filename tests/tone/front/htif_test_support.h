// Test support for kolotone's exports: kolocore's real parameter store behind
// the callbacks, the page records of one conversion, a fake colour engine
// bound through the engine table, a fake engine set-up, a fake edit layer,
// and an error log in a temporary folder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/htif_records.h"
#include "common/logger.h"
#include "core/params/param_store.h"
#include "tests/support/temp_dir.h"
#include "tone/engine/base/qce_engine.h"

namespace htif_test {

// The parameter store. An id without a value is simply not registered.
class Store {
 public:
  Store();
  void SetInts(int32_t id, const std::vector<int32_t>& values);
  void SetBytes(int32_t id, const std::vector<uint8_t>& values);
  void SetText(int32_t id, const std::string& text);
  void Unset(int32_t id);
  std::vector<uint8_t> Bytes(int32_t id);
  CParamStore* Get() { return &store_; }

 private:
  void Register(int32_t id, PARAM_TYPE type);
  CParamStore store_;
};

// Every value the standard set-up requires: ink sets 200 to 203, RGB and
// CMYK channel lists, the halftone settings of a 720 dpi 2-bit print mode,
// a distinct engine input type per image kind (CMYK 4, RGB 34 with and 33
// without the tag channel, other kinds 104) and no colour adjustment.
void FillHalftoneSettings(Store* store);

// One image and one conversion, and the initialisation record pointing to
// them. Not copyable: the records point into it.
class Page {
 public:
  Page(Store* store, int32_t data_type, std::vector<int32_t> channel_codes, int32_t bytes_for_next_pixel,
       int32_t width, std::vector<int32_t> out_codes);
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  // A colour-convert channel (image 1, one channel, width pixels): the
  // conversion indexes and the value that selects each.
  void AddColorConvertChannel(std::vector<int32_t> conv_indexes, std::vector<int32_t> values);
  // Points every record at its current data; call after changing members.
  HTIF_INIT_PARAM& Init();

  std::vector<int32_t> channel_codes;
  std::vector<int32_t> out_codes;
  IMAGE_INFO images[2] = {};
  CONV_INFO conv = {};
  BASE_INFO base = {};
  std::vector<KOLO_CUSTOM_PARAM> custom;
  std::vector<int32_t> ccc_indexes;
  std::vector<int32_t> ccc_values;
  CCC ccc = {};
  bool has_ccc = false;
  HTIF_INIT_PARAM init = {};
  int32_t ccc_code = KOLO_CH_CCC;

 private:
  Store* store_;
};

// What the fake engine records and answers. Reset before each test.
struct FakeEngine {
  int32_t creates = 0;
  int32_t deletes = 0;
  int32_t start_jobs = 0;
  int32_t end_jobs = 0;
  int32_t start_pages = 0;
  int32_t end_pages = 0;
  int32_t halftones = 0;
  int32_t converts = 0;
  int32_t create_result = 0;
  int32_t start_job_result = 0;
  int32_t halftone_result = 0;
  int32_t set_value_result = 0;
  int32_t last_error = 0;
  std::vector<uint8_t> color_order = {1, 2, 3, 0};
  int32_t double_gamma = 100;  // every pair the engine reports
  int32_t double_gamma_inks = -1;  // pairs it writes (-1: one per colour-order code)

  // Shape of the band calls, set by the test: pointers per line of the
  // input and output tables, bytes copied out of each input line and
  // written (0xFF) into each output line.
  int32_t input_count = 0;
  int32_t output_count = 0;
  int32_t input_bytes = 0;
  int32_t output_bytes = 0;
  int32_t convert_bits = 8;  // bits a pixel of converted lines (16: the gray table's amounts)
  int32_t tag_bytes = 0;

  // The last band call.
  int32_t h_size = 0;
  int32_t h_offset = 0;
  int32_t v_size = 0;
  int32_t v_position = 0;
  std::vector<std::vector<uint8_t>> input_lines;  // [line * input_count + position], empty for none
  std::vector<std::vector<uint8_t>> tag_lines;    // [line]
  QCE_IMAGE image = {};                           // as the last job was created

  // QCE_SetValue calls: the kinds in order and the last value of each.
  std::vector<int32_t> set_value_kinds;
  int32_t w_print_output = -1;
  QCE_W_PRINT_CALC_W calc_w = {};
  QCE_W_PRINT_REDUCTION_INK reduction = {};

  // Set-up answers.
  int32_t input_type = 3;
  int32_t h_expansion = 1;
  int32_t bits = 2;
  int32_t reinit_need = 0;
};

FakeEngine& Engine();

// What the fake edit layer records and answers.
struct FakeEdit {
  int32_t made = 0;
  int32_t requests = 0;
  int32_t changed = 0;  // every change test answers this
  int32_t ink_count = -1;  // the count of the last SetColorOrder
};
FakeEdit& Edit();

enum class Setup {
  kFake,      // records as far as the band path needs them
  kStandard,  // kolotone's own set-up from the parameters
};
// Binds the fake engine, the set-up and the fake edit layer (and resets the
// fakes' state), or none of them.
void BindFake(bool on, Setup setup = Setup::kFake);

// A logger whose error log lies in a fresh temporary folder.
class ErrorLog {
 public:
  ErrorLog();
  ~ErrorLog();
  CLogger* Logger() { return &logger_; }
  std::string Text() const;

 private:
  kolo_test::TempDir folder_;  // outlives the logger's open files
  CLogger logger_;
};

// A band of rows x pixels x bytes per pixel, one pointer per channel
// (interleaved: every pointer starts at its channel's byte of the row).
struct Band {
  Band(int32_t rows, int32_t pixels, int32_t bytes_per_pixel, int32_t channels);
  std::vector<uint8_t> data;  // exactly rows x pixels x bytes_per_pixel
  HTIF_DO_PARAM param = {};
};

}  // namespace htif_test
