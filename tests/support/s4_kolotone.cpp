/*
 * Sets up one real halftone page in the constructor, in a fixed order: print-mode information,
 * parameters, page description, controller, then the output buffer. Each failing step puts a text
 * in error_ and returns, so the later steps never run on a half-made state. Band needs a page that
 * was set up, since output_ is still empty and the line size still 0 after a failure. It passes
 * rows through a conversion instance and sorts the result by ink, and the destructor ends the page
 * before it tears the controller down.
 */
#include "tests/support/s4_kolotone.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "core/params/param_ids.h"

#if !defined(KOLO_S4_PMI) || !defined(KOLO_S4_JAR) || !defined(KOLO_TONE_LIBRARY) || !defined(KOLO_S4_CALIB) || \
    !defined(KOLO_S4_MEDIA)
#error "the paths of the generated resources and of kolotone come from the build"
#endif

namespace kolo_s4 {

namespace {

constexpr int32_t kStepLines = 2;

// A file that cannot be opened gives an empty vector, the same as an empty file. The constructor
// then hands SetValue a size of 0, and its result decides.
std::vector<uint8_t> ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

S4Kolotone::S4Kolotone(int32_t width, int32_t print_mode, int32_t threads, bool calibrated) : width_(width) {
  table_.SetStore(&store_);
  table_.SetReader(&reader_);
  std::vector<PARAM_TEXT_VALUE> paths;
  std::vector<PARAM_INT_VALUE> ints;
  // The length counts the terminating zero, so "abc" is set with 4.
  auto text = [&](int32_t id, const char* value) {
    return table_.SetValue(id, value, static_cast<int32_t>(std::strlen(value) + 1), 0) == KOLO_OK;
  };
  if (reader_.LoadFiles(KOLO_S4_PMI, nullptr) != KOLO_OK || table_.Initialize(&paths, &ints) != KOLO_OK) {
    error_ = "cannot load " KOLO_S4_PMI;
    return;
  }
  if (table_.SetValue(param_id::kPrintMode, &print_mode, 1, 0) != KOLO_OK ||
      table_.SetValue(param_id::kThreadNum, &threads, 1, 0) != KOLO_OK ||
      !text(param_id::kIniPathHT, KOLO_TONE_LIBRARY) || !text(param_id::kIniPathHR, KOLO_S4_JAR)) {
    error_ = "cannot set the print mode, threads or paths";
    return;
  }
  if (calibrated) {
    const std::vector<uint8_t> calib = ReadFile(KOLO_S4_CALIB);
    const std::vector<uint8_t> media = ReadFile(KOLO_S4_MEDIA);
    if (table_.SetValue(param_id::kCalibResource, calib.data(), static_cast<int32_t>(calib.size()), 0) != KOLO_OK ||
        table_.SetValue(param_id::kMediaProfile, media.data(), static_cast<int32_t>(media.size()), 0) != KOLO_OK) {
      error_ = "cannot set the calibration data or the media profile";
      return;
    }
  }
  page_.SetParamTable(&table_, &store_, &reader_);
  page_.SetSpoolType(0);
  // 1 << 20 is 1,048,576. The image gets the same height, and the rows of a band are counted
  // within it.
  base_.paper_size_x = base_.paper_size_y = 1 << 20;
  image_.image_res_x = image_.image_res_y = 720;
  image_.image_size_x = width;
  image_.image_size_y = 1 << 20;
  image_.data_type = KOLO_DATA_TYPE_RGB;
  // One channel code, KOLO_CH_RGB, covers the whole interleaved pixel, so the channel count is 1
  // while the step to the next pixel is 3 bytes. The code arrays are members, so the pointers
  // stored here stay good as long as the object lives.
  image_.data_ch_num = 1;
  image_.p_data_ch_code = channel_codes_;
  image_.bytes_for_next_pixel = 3;
  conv_.out_ink_num = 1;
  conv_.p_out_ink_code = ink_codes_;
  if (page_.Set(&base_, 1, &image_, 1, &conv_) != KOLO_OK) {
    error_ = std::string("page refused: ") + page_.Message();
    return;
  }
  controller_.SetParamTable(&table_, &store_);
  controller_.SetLogger(&log_);
  controller_.SetJobInfo(&page_);
  if (controller_.LoadModule() != KOLO_OK || controller_.StartJob() != KOLO_OK ||
      controller_.SetupPage(&page_, 0) != KOLO_OK) {
    error_ = "kolotone did not set the page up";
    return;
  }
  int32_t size = 0;
  if (Functions().GetOutputBufferSize(Instance(), &size, kStepLines, kInks) != KOLO_OK || size <= 0) {
    error_ = "no output buffer size";
    return;
  }
  // The size covers kStepLines lines of all four inks. A size of 1600, for example, gives 1600 /
  // (2 * 4) = 200 bytes a line.
  ink_line_bytes_ = size / (kStepLines * kInks);
  output_.assign(static_cast<size_t>(size), 0);
}

S4Kolotone::~S4Kolotone() {
  // A constructor that returned early can leave the controller without its function table, and
  // then there is no page or instance to end.
  if (!controller_.Functions()) return;
  controller_.EndPage();
  controller_.TerminateInstances();
  controller_.Teardown();
}

// Each slot writes into the same output_, so two calls on one object must not overlap, even with
// different slots. On a failure out keeps the rows of the steps before it.
KOLO_RESULT S4Kolotone::Band(const uint8_t* rgb, int32_t top, int32_t rows, std::vector<std::vector<uint8_t>>* out,
                             int32_t slot) {
  HTIF_DO_PARAM param{};
  // The three channels start one byte apart in the same interleaved rows and share the line length
  // of 3 * width_.
  for (int32_t ch = 0; ch < 3; ++ch) param.inputData[ch] = rgb + ch;
  param.inputChNum = 3;
  param.bpl = 3 * width_;
  param.h_data_size = param.width = width_;
  param.height = rows;
  param.yOffset = top;
  param.yExpand = 1;
  param.clipRect = RECT_INFO{0, top, width_, top + rows};
  if (out) out->assign(kInks, {});
  // Every call halftones one step; one more reports the band used up.
  for (int32_t step = 0; step <= rows / kStepLines + 1; ++step) {
    HTIF_DO_OUTPUT output{};
    output.outputData = output_.data();
    output.bufferHeight = kStepLines;
    const KOLO_RESULT r = Functions().DoHalftone(Instance(slot), &param, &output);
    if (r != KOLO_OK) return r;
    if (output.outputLineNum == 0) return KOLO_OK;
    if (!out) continue;
    for (int32_t ink = 0; ink < kInks; ++ink)
      for (int32_t line = 0; line < output.outputLineNum; ++line) {
        const uint8_t* data = output_.data() + static_cast<size_t>(line + ink * kStepLines) * ink_line_bytes_;
        (*out)[ink].insert((*out)[ink].end(), data, data + ink_line_bytes_);
      }
  }
  return KOLO_OK;
}

}  // namespace kolo_s4
