/*
 * Builds what the halftone front tests run on: parameter settings, page records, a fake engine, an
 * error log and band data. A Page ties a Store to the initialisation record through the get and
 * set callbacks, and the front then reaches the fake through the function tables that BindFake
 * installs. The fake's functions take their answers from two file-wide records and count or copy
 * what they receive there, and tests reach these through Engine() and Edit(). BindFake resets both
 * records, so the order is to bind, then adjust the fake, then initialise.
 */
#include "tests/tone/front/htif_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tone/front/ht_engine_setup.h"
#include "tone/front/ht_interface.h"
#include "tone/front/ht_param.h"
#include "tone/front/ht_param_ids.h"
#include "tone/front/qce_proxy.h"
#include "tone/front/resource_edit.h"
#include "tone/front/resource_file.h"

namespace htif_test {

// ---------------------------------------------------------------------------
// Store

Store::Store() { EXPECT_EQ(store_.SetupParamIDTable(), KOLO_OK); }

// An id that already has the wanted type is left alone, so a test can set it repeatedly. A failed
// ASSERT returns from this helper only; the calling setter goes on to its own SetValue.
void Store::Register(int32_t id, PARAM_TYPE type) {
  PARAM_TYPE current = kParamTypeNone;
  store_.GetType(id, &current);
  if (current == type) return;
  ASSERT_EQ(store_.RegisterEntry(id, -1, type, kParamAccessReadWrite, "test"), KOLO_OK) << id;
}

void Store::SetInts(int32_t id, const std::vector<int32_t>& values) {
  Register(id, kParamTypeSint32Array);
  ASSERT_EQ(store_.SetValue(id, values.data(), static_cast<int32_t>(values.size()), 0), KOLO_OK) << id;
}

void Store::SetBytes(int32_t id, const std::vector<uint8_t>& values) {
  Register(id, kParamTypeByteArray);
  ASSERT_EQ(store_.SetValue(id, values.data(), static_cast<int32_t>(values.size()), 0), KOLO_OK) << id;
}

void Store::SetText(int32_t id, const std::string& text) {
  Register(id, kParamTypeText);
  // The length includes the terminating zero, so a text of three characters is stored with size 4.
  ASSERT_EQ(store_.SetValue(id, text.c_str(), static_cast<int32_t>(text.size() + 1), 0), KOLO_OK) << id;
}

// The result is dropped, so resetting an id does not fail a test, whatever the store answers.
void Store::Unset(int32_t id) { store_.ResetValue(id); }

// Reads through the same callback that a page's record carries, so a test sees a value as the
// front would. A null value or a count of zero or less gives an empty vector.
std::vector<uint8_t> Store::Bytes(int32_t id) {
  void* value = nullptr;
  int32_t size = 0;
  int32_t type = 0;
  const int32_t count = ParamGetValueFunc(&store_, id, &value, &size, &type);
  if (value == nullptr || count <= 0) return {};
  const uint8_t* bytes = static_cast<const uint8_t*>(value);
  // The callback returns the number of elements and sets the size of one, so four elements of 4
  // bytes give 16 bytes.
  return std::vector<uint8_t>(bytes, bytes + count * size);
}

void FillHalftoneSettings(Store* s) {
  const std::vector<int32_t> inks = {200, 201, 202, 203};
  s->SetInts(ht_param::kPrintMode, {1});
  s->SetInts(ht_param::kPrtInkSetAll, inks);
  s->SetInts(ht_param::kSrcInkSetAll, inks);
  s->SetInts(ht_param::kRgbSetAll, {0, 1, 2, 3});
  s->SetInts(ht_param::kCmykSetAll, {4, 5, 6, 7});
  s->SetInts(ht_param::kHtType, {3});
  s->SetInts(ht_param::kMediaType, {0});
  s->SetInts(ht_param::kHResolution, {720});
  s->SetInts(ht_param::kVResolution, {720});
  s->SetInts(ht_param::kBitPerColor, {2});
  s->SetInts(ht_param::kOutputType, {1});
  s->SetInts(ht_param::kInputTypeCmyk, {4});
  s->SetInts(ht_param::kInputTypeRgb4, {34});
  s->SetInts(ht_param::kInputTypeRgb3, {33});
  s->SetInts(ht_param::kInputTypeOther, {104});
  // The loop sets the whole group to 0 and the line after it replaces the first entry with -1, so
  // the two must stay in this order.
  for (int32_t id : ht_param::kColorAdjust) s->SetInts(id, {0});
  s->SetInts(ht_param::kColorAdjust[0], {-1});
}

// ---------------------------------------------------------------------------
// Page

Page::Page(Store* store, int32_t data_type, std::vector<int32_t> channel_codes_in, int32_t bytes_for_next_pixel,
           int32_t width, std::vector<int32_t> out_codes_in)
    : channel_codes(std::move(channel_codes_in)), out_codes(std::move(out_codes_in)), store_(store) {
  // Only plain values are set here. Counts and pointers wait for Init(), because tests may still
  // change the vectors.
  IMAGE_INFO& image = images[0];
  image.image_res_x = 720;
  image.image_res_y = 720;
  image.image_size_x = width;
  image.image_size_y = 100;
  image.data_type = data_type;
  image.bytes_for_next_pixel = bytes_for_next_pixel;
  conv.image_index = 0;
  conv.color_reproduction = 0;
  init.reserved1[0] = init.reserved1[1] = init.reserved1[2] = init.reserved1[3] = -1;
  init.ht_mode = kHtModeHalftone;
}

// The second image starts as a copy of the first, with the resolution and size that one has at
// this moment, and becomes a one-byte mono channel. Changes a test wants in images[1] must
// therefore follow this call.
void Page::AddColorConvertChannel(std::vector<int32_t> conv_indexes, std::vector<int32_t> values) {
  ccc_indexes = std::move(conv_indexes);
  ccc_values = std::move(values);
  IMAGE_INFO& image = images[1];
  image = images[0];
  image.data_type = KOLO_DATA_TYPE_MONO;
  image.bytes_for_next_pixel = 1;
  has_ccc = true;
}

// Rebuilds counts and pointers on every call, so call it again after changing a vector. Fields it
// does not write, such as the data type, the mode or the logger, keep what a test put there, while
// the conversion index returns to 0. The reference and its pointers are valid only as long as the
// page lives.
HTIF_INIT_PARAM& Page::Init() {
  images[0].data_ch_num = static_cast<int32_t>(channel_codes.size());
  images[0].p_data_ch_code = channel_codes.data();
  images[1].data_ch_num = 1;
  images[1].p_data_ch_code = &ccc_code;
  conv.out_ink_num = static_cast<int32_t>(out_codes.size());
  conv.p_out_ink_code = out_codes.data();
  conv.custom_param_num = static_cast<int32_t>(custom.size());
  conv.p_custom_param = custom.empty() ? nullptr : custom.data();
  ccc.image_index = 1;
  ccc.color_conv_index_value_num = static_cast<int32_t>(ccc_indexes.size());
  ccc.p_conv_info_index = ccc_indexes.data();
  ccc.p_color_conv_ch_value = ccc_values.data();
  base.paper_size_x = base.paper_size_y = 1000;
  base.color_conv_ch_info_num = has_ccc ? 1 : 0;
  base.p_color_conv_ch_info = has_ccc ? &ccc : nullptr;

  init.m_getValueParam = store_->Get();
  init.m_getValueFunc = &ParamGetValueFunc;
  init.m_setValueParam = store_->Get();
  init.m_setValueFunc = &ParamSetValueFunc;
  // images[1] is filled in every time, but it is counted only when a colour-convert channel was
  // added; otherwise readers see one image.
  init.ht_image_info_num = has_ccc ? 2 : 1;
  init.ht_conv_info_num = 1;
  init.p_base_info = &base;
  init.p_image_info = images;
  init.p_conv_info = &conv;
  init.ht_conv_index = 0;
  // The channel information appears both in the base record and in this one; copying it from there
  // keeps the two equal.
  init.color_conv_ch_info_num = base.color_conv_ch_info_num;
  init.p_color_conv_ch_info = base.p_color_conv_ch_info;
  return init;
}

// ---------------------------------------------------------------------------
// Fake engine

namespace {

// One record serves all fake jobs and holds both the answers a test chooses and the calls seen.
// Counters therefore add up over several engines until BindFake resets them.
FakeEngine g_engine;

// The started flag belongs to each job, not to the shared record, so with two engines in one
// initialisation each has to be started before it reports a colour order.
struct FakeJob {
  int32_t started = 0;
};

int32_t FakeGetDefaultValue(QCE_OPTION* option) {
  if (option == nullptr) return 101;
  // Everything is zeroed first, then the fields whose default is not zero are set; the other way
  // round would wipe them.
  std::memset(option, 0, sizeof(*option));
  option->color_adj.gamma = -1;
  option->abwp_adj.mono_gamma = 220;
  for (int32_t& duty : option->multi_duty) duty = 1024;
  option->intchg_intent_type = -1;
  option->intchg_clear_flag = -1;
  return 0;
}

int32_t FakeCreateInstanceEx(QCE_HANDLE* out, const QCE_IMAGE* image, const QCE_HALFTONE* halftone,
                             const QCE_OPTION* /*option*/, const QCE_SERVICES* services, int32_t /*mode*/) {
  if (out == nullptr || image == nullptr || halftone == nullptr || services == nullptr) return 20001;
  *out = nullptr;
  // A failing create leaves the output handle null, sets the last error and counts nothing, so
  // creates equals the number of jobs that must be deleted.
  if (g_engine.create_result != 0) {
    g_engine.last_error = 9021;
    return g_engine.create_result;
  }
  ++g_engine.creates;
  g_engine.image = *image;
  *out = reinterpret_cast<QCE_HANDLE>(new FakeJob);
  return 0;
}

int32_t FakeSetValue(QCE_HANDLE job, int32_t kind, const void* value) {
  if (job == nullptr) return 20101;
  if (value == nullptr) return 20102;
  // A refused setting is not added to the kinds, so that list holds just the accepted settings, in
  // call order.
  if (g_engine.set_value_result != 0) {
    g_engine.last_error = 20106;
    return g_engine.set_value_result;
  }
  g_engine.set_value_kinds.push_back(kind);
  // The kind decides what type the untyped pointer has. The values are copied because the pointer
  // belongs to the caller.
  if (kind == QCE_LUT_ADJUST_W_PRINT_OUTPUT) g_engine.w_print_output = *static_cast<const int32_t*>(value);
  if (kind == QCE_LUT_ADJUST_W_PRINT_CALC_W) g_engine.calc_w = *static_cast<const QCE_W_PRINT_CALC_W*>(value);
  if (kind == QCE_LUT_ADJUST_W_PRINT_REDUCTION_INK)
    g_engine.reduction = *static_cast<const QCE_W_PRINT_REDUCTION_INK*>(value);
  return 0;
}

int32_t FakeStartJob(QCE_HANDLE job) {
  if (job == nullptr) return 20201;
  // A failed start leaves the last error untouched, as well as the counter and the job's started
  // flag.
  if (g_engine.start_job_result != 0) return g_engine.start_job_result;
  ++g_engine.start_jobs;
  reinterpret_cast<FakeJob*>(job)->started = 1;
  return 0;
}

int32_t FakeStartPage(QCE_HANDLE job, const HTIF_SWITCH_POS* /*ht_switch*/) {
  if (job == nullptr) return 601;
  ++g_engine.start_pages;
  return 0;
}

// Copies the band out of the caller's buffers, so tests can look at it after the call. Each call
// replaces the lines of the previous one, so only the last band is kept.
void Record(uint8_t** output_buffer, uint8_t** input_buffer, uint8_t** intent_data, int32_t h_size,
            int32_t h_offset, int32_t v_size, int32_t v_position) {
  g_engine.h_size = h_size;
  g_engine.h_offset = h_offset;
  g_engine.v_size = v_size;
  g_engine.v_position = v_position;
  // One slot per line and input plane: 2 lines with 4 planes give 8 slots. A null row pointer
  // leaves its slot empty, which a test can tell from a row with data.
  g_engine.input_lines.assign(static_cast<size_t>(v_size * g_engine.input_count), {});
  for (int32_t i = 0; i < v_size * g_engine.input_count; ++i)
    if (input_buffer[i] != nullptr)
      g_engine.input_lines[i].assign(input_buffer[i], input_buffer[i] + g_engine.input_bytes);
  g_engine.tag_lines.assign(static_cast<size_t>(v_size), {});
  // The test on tag_bytes is part of the loop condition, so intent_data is not read at all when no
  // tags are expected.
  for (int32_t s = 0; s < v_size && g_engine.tag_bytes > 0; ++s)
    if (intent_data[s] != nullptr) g_engine.tag_lines[s].assign(intent_data[s], intent_data[s] + g_engine.tag_bytes);
  // Every output row that exists is filled with 0xFF for output_bytes bytes, so a test can see
  // which rows the engine was given.
  for (int32_t i = 0; i < v_size * g_engine.output_count; ++i)
    if (output_buffer[i] != nullptr) std::memset(output_buffer[i], 0xFF, static_cast<size_t>(g_engine.output_bytes));
}

int32_t FakeHalftone(QCE_HANDLE job, uint8_t** output_buffer, int32_t* /*generate_flag*/, uint8_t** input_buffer,
                     uint8_t** intent_data, int32_t h_size, int32_t h_offset, int32_t v_size, int32_t v_position) {
  if (job == nullptr) return 701;
  // A chosen failure returns before anything is recorded: the output buffers, the counter and the
  // previous band stay as they were.
  if (g_engine.halftone_result != 0) {
    g_engine.last_error = 8201;
    return g_engine.halftone_result;
  }
  ++g_engine.halftones;
  Record(output_buffer, input_buffer, intent_data, h_size, h_offset, v_size, v_position);
  return 0;
}

int32_t FakeConvertColor(QCE_HANDLE job, uint8_t** output_buffer, int32_t* /*start*/, int32_t* /*length*/,
                         uint8_t** input_buffer, uint8_t** intent_data, int32_t h_size, int32_t h_offset,
                         int32_t v_size, int32_t v_position) {
  if (job == nullptr) return 801;
  // Counted apart from halftoning, but the band goes into the same fields, so a later call of
  // either kind overwrites it.
  ++g_engine.converts;
  Record(output_buffer, input_buffer, intent_data, h_size, h_offset, v_size, v_position);
  return 0;
}

int32_t FakeEndPage(QCE_HANDLE job) {
  if (job == nullptr) return 901;
  ++g_engine.end_pages;
  return 0;
}

int32_t FakeEndJob(QCE_HANDLE job) {
  if (job == nullptr) return 20301;
  ++g_engine.end_jobs;
  return 0;
}

// A null handle is ignored and not counted. Otherwise this frees the job made by the create
// function, so a handle must not be used or deleted again afterwards.
void FakeDeleteInstance(QCE_HANDLE job) {
  if (job == nullptr) return;
  ++g_engine.deletes;
  delete reinterpret_cast<FakeJob*>(job);
}

int32_t FakeGetOutputColorOrder(QCE_HANDLE job, uint8_t* buffer) {
  // Until the job is started the order has no entries. No buffer size is passed in, so the caller
  // must provide room for the whole colour order.
  if (job == nullptr || buffer == nullptr || !reinterpret_cast<FakeJob*>(job)->started) return 0;
  std::memcpy(buffer, g_engine.color_order.data(), g_engine.color_order.size());
  return static_cast<int32_t>(g_engine.color_order.size());
}

int32_t FakeGetDoubleGamma(QCE_HANDLE job, int32_t* dg_lut0, int32_t* dg_lut255, int32_t* dg_sml0,
                           int32_t* dg_sml255) {
  if (job == nullptr) return 1501;
  *dg_lut0 = *dg_lut255 = g_engine.double_gamma;
  // A negative double_gamma_inks means as many pairs as the colour order has. Setting it to 6 with
  // four inks makes the fake write six pairs, more than a caller with four codes asks for.
  const size_t inks = g_engine.double_gamma_inks >= 0 ? static_cast<size_t>(g_engine.double_gamma_inks)
                                                      : g_engine.color_order.size();
  for (size_t i = 0; i < inks; ++i) dg_sml0[i] = dg_sml255[i] = g_engine.double_gamma;
  // A value of zero or less is reported as an error, though the arrays have been written by then.
  return g_engine.double_gamma > 0 ? 0 : 1504;
}

int32_t FakeGetLastError(const char** message) {
  if (message != nullptr) *message = "";
  return g_engine.last_error;
}

// The entries are matched by position, so they must follow the member order of QCE_ENGINE_OPS. The
// last two have no fake and are null.
const QCE_ENGINE_OPS kFakeOps = {
    FakeGetDefaultValue, FakeCreateInstanceEx, FakeSetValue,        FakeStartJob,
    FakeStartPage,       FakeHalftone,         FakeConvertColor,    FakeEndPage,
    FakeEndJob,          FakeDeleteInstance,   FakeGetOutputColorOrder, FakeGetDoubleGamma,
    FakeGetLastError,    nullptr,              nullptr,
};

// Fills the records as far as the band path needs them.
class FakeSetup : public CHtSetup {
 public:
  KOLO_RESULT FillEngineRecords(CHtInterface& ht, const CHtParam& param) override {
    HT_ENGINE_RECORDS& records = ht.Records();
    const IMAGE_INFO* image = param.ConversionImage();
    records.image.input_type = g_engine.input_type;
    records.image.element_size = 1;
    records.image.pixel_offset = image->bytes_for_next_pixel;
    records.image.intent_offset = ht.TagFlag() ? 1 : 0;
    records.image.h_size_max = image->image_size_x;
    // Converting without halftoning keeps the width, so the expansion is 1 there, and the bit
    // depth comes from its own setting.
    records.halftone.h_expansion = ht.IsConvertOnly() ? 1 : g_engine.h_expansion;
    records.bits_per_pixel = ht.IsConvertOnly() ? g_engine.convert_bits : g_engine.bits;
    records.create_mode = QCE_CREATE_MODE_HALFTONE;
    // The options come through the instance's proxy, so a nonzero result from the engine turns
    // into an internal error.
    return ht.Proxy().GetDefaultValue(&records.option) == 0 ? KOLO_OK : KOLO_ERR_INTERNAL;
  }
  KOLO_RESULT SetWhitePrint(CHtInterface& /*ht*/, const CHtParam& /*param*/) override { return KOLO_OK; }
  // The answer is the test's choice alone; neither the instance nor the parameters are compared.
  KOLO_RESULT CheckReInit(CHtInterface& /*ht*/, const CHtParam& /*param*/, int32_t* need) override {
    *need = g_engine.reinit_need;
    return KOLO_OK;
  }
};

std::unique_ptr<CHtSetup> MakeFakeSetup() { return std::unique_ptr<CHtSetup>(new FakeSetup); }

FakeEdit g_edit;

// Serves the resource unedited and keeps every block it hands out, as the
// real layer keeps its adjusted tables.
class FakeResourceEdit : public CResourceEdit {
 public:
  explicit FakeResourceEdit(CResourceBase* resource) : resource_(resource) { ++g_edit.made; }
  // Gives back each block that was handed out. The resource is not owned and must outlive this
  // object.
  ~FakeResourceEdit() override {
    for (void* block : kept_) resource_->Release(block);
  }
  void* GetResource(int32_t key, int32_t id, int32_t* size) override {
    ++g_edit.requests;
    void* block = resource_->Get(key, id, size);
    // Kept once per request, so a block requested twice is also released twice, matching the
    // number of Get calls. Failed requests add nothing.
    if (block != nullptr) kept_.push_back(block);
    return block;
  }
  bool IsCached(const void* data) const override {
    return std::find(kept_.begin(), kept_.end(), data) != kept_.end();
  }
  // This and the two queries below share one answer, so a test switches all three together.
  int32_t CalibChanged(const CHtParam&) override { return g_edit.changed; }
  int32_t LimitChanged(const CHtParam&) override { return g_edit.changed; }
  int32_t Flag820Changed(const CHtParam&) override { return g_edit.changed; }
  void SetDoubleGamma(int32_t, const int32_t[], const int32_t[]) override {}
  void SetColorOrder(int32_t count, const uint8_t[]) override { g_edit.ink_count = count; }
  void SetMultiDuty(int32_t, const int32_t[]) override {}
  void SetInkLimiter(const CInkLimiter*) override {}

 private:
  CResourceBase* resource_;
  std::vector<void*> kept_;
};

std::unique_ptr<CResourceEdit> MakeFakeEdit(CResourceBase* resource, const CHtParam&) {
  return std::unique_ptr<CResourceEdit>(new FakeResourceEdit(resource));
}

}  // namespace

FakeEngine& Engine() { return g_engine; }

FakeEdit& Edit() { return g_edit; }

// Resets the fake's settings and counters even when it unbinds, so anything a test sets must come
// after this call. The setup hook is installed only for Setup::kFake; with another choice the
// engine and the resource editing are fake while the setup hook stays null.
void BindFake(bool on, Setup setup) {
  g_engine = FakeEngine();
  g_edit = FakeEdit();
  BindQceEngine(on ? &kFakeOps : nullptr);
  BindHtSetup(on && setup == Setup::kFake ? &MakeFakeSetup : nullptr);
  BindResourceEdit(on ? &MakeFakeEdit : nullptr);
}

// ---------------------------------------------------------------------------
// Error log and band

ErrorLog::ErrorLog() {
  const std::string& folder = folder_.Path();
  std::vector<char> path(folder.begin(), folder.end());
  // A vector of characters has no terminating zero of its own, and Open receives nothing but the
  // pointer.
  path.push_back('\0');
  EXPECT_EQ(logger_.Open(path.data()), 1);
}

ErrorLog::~ErrorLog() = default;

// If no log file exists, the stream yields nothing and the result is an empty string, so tests can
// compare with an empty text to show that nothing was logged.
std::string ErrorLog::Text() const {
  std::ifstream in(logger_.ErrorLogPath(), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The first factor is widened before multiplying, so the size is computed in size_t. Two rows of
// 100 pixels with 4 bytes each give 800 bytes, all zero, and a line length of 400.
Band::Band(int32_t rows, int32_t pixels, int32_t bytes_per_pixel, int32_t channels)
    : data(static_cast<size_t>(rows) * pixels * bytes_per_pixel) {
  // Channels are interleaved with one byte each, so channel j starts at byte j of the pixel. The
  // pointers refer to the data vector, which must not be resized afterwards.
  for (int32_t j = 0; j < channels && j < KOLO_INK_NUM_MAX; ++j) param.inputData[j] = data.data() + j;
  param.inputChNum = channels;
  param.bpl = pixels * bytes_per_pixel;
  param.width = pixels;
  param.height = rows;
  param.yExpand = 1;
  param.clipRect = {0, 0, pixels, rows};
}

}  // namespace htif_test
