/*
 * Runs the life cycle of one halftone engine instance and answers the size and state queries
 * around it. Initialize compares the new parameters with the live engine and resources, drops what
 * no longer fits, then loads ink lists, builds what is lacking, computes line sizes and copies the
 * conversion record. Later steps read members filled by earlier ones, so that order matters. The
 * set-up object fills the engine records, while the proxy carries the engine calls and the
 * resource manager backs the engine's services. The queries mostly report values left by the last
 * initialisation.
 */
#include "tone/front/ht_interface.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <limits>
#include <new>

#include "tone/front/ht_error_log.h"
#include "tone/front/ht_param.h"
#include "tone/front/ht_param_ids.h"
#include "tone/front/qce_services.h"

namespace {

constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// A size as the exports report it: 0 and false when it does not fit.
bool FitInt32(int64_t value, int32_t* out) {
  // The largest value that passes is 2147483647; 2147483648 or a negative size stores 0 and
  // returns false, so a caller that ignores the result still sees an empty size, not a wrapped
  // one.
  if (value < 0 || value > kInt32Max) {
    *out = 0;
    return false;
  }
  *out = static_cast<int32_t>(value);
  return true;
}

}  // namespace

KOLO_RESULT HtMapEngineCode(int32_t code) {
  if (code == 0) return KOLO_OK;
  // Only the bits under KOLO_DETAIL_MASK survive from the engine's code; the rest is replaced by
  // the internal-error and halftone category bits. Zero has to be caught before this, or success
  // would turn into an error.
  return (static_cast<KOLO_RESULT>(code) & KOLO_DETAIL_MASK) | KOLO_ERR_INTERNAL | KOLO_CAT_HALFTONE;
}

CHtInterface::CHtInterface() : setup_(MakeHtSetup()) {
  std::memset(&records_, 0, sizeof(records_));
  records_.create_mode = QCE_CREATE_MODE_HALFTONE;
  std::memset(color_order_, 0, sizeof(color_order_));
  std::memset(in_lines_, 0, sizeof(in_lines_));
  std::memset(intent_lines_, 0, sizeof(intent_lines_));
  std::memset(out_lines_, 0, sizeof(out_lines_));
  std::memset(folder_text_, 0, sizeof(folder_text_));
  std::memset(resource_path_, 0, sizeof(resource_path_));
  std::memset(&inks_, 0, sizeof(inks_));
  std::memset(out_ink_position_, 0, sizeof(out_ink_position_));
  std::memset(out_ink_codes_, 0, sizeof(out_ink_codes_));
  std::memset(&image_, 0, sizeof(image_));
  std::memset(image_codes_, 0, sizeof(image_codes_));
  // -1 means that the channel has no matching input ink. Zero would not do as the empty value,
  // because it is a valid position.
  std::fill(channel_position_, channel_position_ + KOLO_INK_NUM_MAX, -1);
  std::memset(message_, 0, sizeof(message_));
  proxy_.SetTrace(&trace_);
}

CHtInterface::~CHtInterface() { Destroy(); }

void CHtInterface::WriteError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  HtWriteErrorV(trace_.Logger(), message_, format, args);
  va_end(args);
}

// Takes over the table: the previous one goes back to the resource manager, so both must come from
// the manager that is current. A null table also forces the size to 0, which keeps pointer and
// size consistent for ReductionTable.
void CHtInterface::KeepReductionTable(uint8_t* data, int32_t size) {
  if (reduction_table_ != nullptr && resources_) resources_->Release(reduction_table_);
  reduction_table_ = data;
  reduction_table_size_ = data != nullptr ? size : 0;
}

KOLO_RESULT CHtInterface::SetupServices(QCE_SERVICES* services) {
  return HtFillServices(services, resources_.get());
}

const uint8_t* CHtInterface::ReductionTable(int32_t* size) const {
  if (size != nullptr) *size = reduction_table_size_;
  return reduction_table_;
}

// ---------------------------------------------------------------------------
// Life cycle

void CHtInterface::TakeLogger(const HTIF_INIT_PARAM& init) {
  trace_.SetLogger(init.p_logger);
  if (init.m_getValueFunc != nullptr && init.m_getValueParam != nullptr) {
    void* value = nullptr;
    int32_t size = 0;
    int32_t type = 0;
    // Only the returned counts are used here; value, size and type are there because the
    // callback's signature wants them.
    const int32_t inputs = init.m_getValueFunc(init.m_getValueParam, ht_param::kInputSet, &value, &size, &type);
    const int32_t outputs =
        init.m_getValueFunc(init.m_getValueParam, ht_param::kOutInkSetAll, &value, &size, &type);
    trace_.SetInkCounts(inputs, outputs);
  }
}

// Can be called repeatedly on one instance. An engine or resource manager that still fits survives
// the call, while ink lists, geometry and the conversion copy are normally redone. A failing step
// returns at once and leaves the results of the steps before it in place.
KOLO_RESULT CHtInterface::Initialize(const HTIF_INIT_PARAM& init) {
  ht_mode_ = init.ht_mode;
  lines_per_step_ = kLinesPerStep;
  CHtParam param;
  param.Init(init);

  int32_t need = 0;
  if (engine_ != nullptr) {
    if (!setup_ || setup_->CheckReInit(*this, param, &need) != KOLO_OK) return KOLO_ERR_INTERNAL;
    Format(message_, kMessageSize, "QCE ReInitialize Check : %d\n", need);
    trace_.Log(message_);
  }
  int32_t check = 0;
  if (resources_) {
    check = resources_->NeedsRebuild(param);
    Format(message_, kMessageSize, "RES ReInitialize Check : %d\n", check);
    trace_.Log(message_);
  }
  // A change in either check costs the engine, because its services were filled from the current
  // resource manager. The reverse does not hold: with need 1 and check 0 the engine is rebuilt on
  // the kept resources. The engine goes first so that it ends its job while the manager still
  // exists.
  if (engine_ != nullptr && (need != 0 || check != 0)) DeleteEngine();
  if (resources_ && check != 0) DeleteResources();

  if (!param.HasReadCallback()) return KOLO_ERR_PARAM;

  // Must come before SetGeometry and CopyConversion: it refuses a missing conversion image, which
  // SetGeometry dereferences without a test, and it fills the ink lists both of them use.
  KOLO_RESULT result = LoadInkLists(param);
  if (result != KOLO_OK) return result;
  if (!resources_) {
    result = InitializeResource(param);
    if (result != KOLO_OK) return result;
  }

  // Without an engine behind the proxy, initialisation carries on with engine_ null and still sets
  // up geometry and conversion.
  if (engine_ == nullptr && proxy_.HasEngine()) {
    if (!setup_) return KOLO_ERR_MEMORY;
    result = MakeEngine(param);
    if (result != KOLO_OK) return result;
  }

  // Runs after MakeEngine because the bits per pixel and the horizontal expansion come from the
  // engine records. When the engine was kept, the records are still those it was made with.
  SetGeometry(param);

  // The conversion index doubles as an image index here, as kolocore uses it
  // to route already halftoned images around this library.
  const IMAGE_INFO* routed = param.Image(param.ConversionIndex());
  // For such an image neither engine nor resources are needed, and success is returned without
  // copying the conversion. The next initialisation then finds nothing to compare and builds both
  // anew.
  if (routed != nullptr && routed->data_type == KOLO_HALFTONE_DIRECT) {
    DeleteEngine();
    DeleteResources();
    return KOLO_OK;
  }

  result = CopyConversion(param);
  if (result != KOLO_OK) return result;
  return SetupColorConvertChannels(param);
}

// Also releases the tables held from a first pass, even when no engine exists. EndJob is called
// only for a started job, and its failure is logged but does not stop the deletion, so engine_ is
// null afterwards in every case.
void CHtInterface::DeleteEngine() {
  proxy_.ReleaseTables(first_pass_tables_);
  first_pass_tables_ = nullptr;
  if (engine_ == nullptr) return;
  trace_.Log("DeleteInstance()\n");
  if (job_started_ != 0) {
    const int32_t code = proxy_.EndJob(engine_);
    if (code != 0)
      WriteError("HT: Halftone Module EndJob Error(%d:%d)\n", code, proxy_.GetLastError());
  }
  proxy_.DeleteInstance(engine_);
  engine_ = nullptr;
  job_started_ = 0;
}

void CHtInterface::DeleteResources() {
  if (!resources_) return;
  trace_.Log("DeleteResource()");
  // The table belongs to the manager's storage, so it has to be released before the manager itself
  // is destroyed.
  if (reduction_table_ != nullptr) resources_->Release(reduction_table_);
  reduction_table_ = nullptr;
  reduction_table_size_ = 0;
  resources_.reset();
}

// Sizes and line tables are reset along with the buffers, so no recorded capacity outlives the
// memory it describes. Calling it again is harmless.
void CHtInterface::FreeBuffers() {
  in_buffer_.reset();
  in_buffer_size_ = 0;
  tag_buffer_.reset();
  tag_buffer_size_ = 0;
  ccc_buffer_.reset();
  ccc_buffer_entries_ = 0;
  std::memset(in_lines_, 0, sizeof(in_lines_));
  std::memset(intent_lines_, 0, sizeof(intent_lines_));
  std::memset(out_lines_, 0, sizeof(out_lines_));
  ccc_records_.clear();
  ccc_scratch_.clear();
  ccc_mask_.clear();
  ccc_active_ = false;
}

void CHtInterface::Destroy() {
  DeleteResources();
  FreeBuffers();
  limiter_.reset();
  DeleteEngine();
}

// Leaves the instance ready for another Initialize. The limiter goes after the resource manager,
// which may have been given a plain pointer to it by TakeColorOrder.
void CHtInterface::Terminate() {
  DeleteEngine();
  DeleteResources();
  FreeBuffers();
  limiter_.reset();
}

// ---------------------------------------------------------------------------
// Initialisation steps

KOLO_RESULT CHtInterface::InitializeResource(const CHtParam& param) {
  trace_.Log("InitializeResource()");
  const int32_t* print_mode = nullptr;
  int32_t count = 0;
  // The print mode needs at least one value; the first one selects the mode for the manager.
  KOLO_RESULT result = HtReadInts(param, ht_param::kPrintMode, &print_mode, &count);
  if (result != KOLO_OK) return result;
  if (count < 1) return KOLO_ERR_PARAM;
  // The manager keeps pointers to these copies: the store's values may move
  // when the host sets them again.
  const int32_t has_folder = HtReadText(param, ht_param::kOverlayFolder, folder_text_, kPathSize);
  const int32_t has_path = HtReadText(param, ht_param::kResourcePath, resource_path_, kPathSize);
  // A negative answer is an error, while zero for the folder means that there is none and the
  // manager gets null in its place.
  if (has_folder < 0 || has_path < 0) {
    WriteError("HT: resource initialize error\n");
    return KOLO_ERR_PARAM;
  }

  std::unique_ptr<CResourceManager> manager(new (std::nothrow) CResourceManager);
  if (!manager) return KOLO_ERR_MEMORY;
  result = manager->Init(print_mode[0], resource_path_, has_folder > 0 ? folder_text_ : nullptr, param);
  if (result != KOLO_OK) {
    WriteError("HT: resource initialize error\n");
    return result;
  }
  // Stored only after Init has succeeded, so a failed attempt leaves resources_ empty and the next
  // Initialize tries again.
  resources_ = std::move(manager);
  trace_.Log(resources_->HasEditLayer() ? "CResourceEdit was created\n" : "CResourceBase was created\n");
  return KOLO_OK;
}

// The order is fixed: records first, since creation reads them, then the engine, then the
// white-print values, and the job start last. The colour order is asked for only once a job has
// started.
KOLO_RESULT CHtInterface::MakeEngine(const CHtParam& param) {
  KOLO_RESULT result = setup_->FillEngineRecords(*this, param);
  if (result != KOLO_OK) return result;
  int32_t dual = 0;
  result = CreateEngineWithDual(param, &dual);
  if (result != KOLO_OK) return result;
  result = setup_->SetWhitePrint(*this, param);
  if (result != KOLO_OK) return result;

  const int32_t code = proxy_.StartJob(engine_);
  if (code != 0) {
    WriteError("HT: Halftone Module StartJob Error(%d:%d)\n", code, proxy_.GetLastError());
    return HtMapEngineCode(code);
  }
  job_started_ = 1;
  // With a dual set-up the first engine has already delivered the colour order, the double-gamma
  // pairs and the limiter, so they are not taken again.
  if (dual == 0) {
    result = TakeColorOrder(param);
    if (result != KOLO_OK) return result;
  }
  // Asks once more when no order is known yet. The answer is held between 0 and kQceInkMax, the
  // bounds TakeColorOrder applies too.
  if (color_order_num_ == 0)
    color_order_num_ = std::min(std::max(proxy_.GetOutputColorOrder(engine_, color_order_), 0), kQceInkMax);
  return KOLO_OK;
}

KOLO_RESULT CHtInterface::CreateEngine() {
  QCE_HANDLE job = nullptr;
  const int32_t code = proxy_.CreateInstanceEx(&job, &records_.image, &records_.halftone, &records_.option,
                                               &records_.services, records_.create_mode, &records_.blocks);
  // On failure engine_ is not touched; the new handle becomes the instance's engine only when
  // creation succeeded, with its job marked as not started.
  if (code != 0) {
    WriteError("HT: Halftone Module Initialize Error(%d:%d)\n", code, proxy_.GetLastError());
    return HtMapEngineCode(code);
  }
  engine_ = job;
  job_started_ = 0;
  return KOLO_OK;
}

KOLO_RESULT CHtInterface::CreateEngineWithDual(const CHtParam& param, int32_t* dual) {
  *dual = resources_ ? resources_->DualNeeded(param) : 0;
  Format(message_, kMessageSize, "QCE Dual Initialize Check : %d\n", *dual);
  trace_.Log(message_);
  if (*dual != 0) {
    // A first engine only tells the edit layer the colour order, the
    // double-gamma pairs and the ink limit it needs before the real job
    // start fetches the edited colour tables.
    resources_->SetMode(CResourceManager::kModeDirect);
    trace_.Log("Pre-CreateInstance()\n");
    KOLO_RESULT result = CreateEngine();
    if (result != KOLO_OK) return result;
    int32_t code = proxy_.StartJob(engine_);
    if (code != 0) {
      WriteError("HT: Halftone Module StartJob Error(%d:%d)\n", code, proxy_.GetLastError());
      return HtMapEngineCode(code);
    }
    job_started_ = 1;
    result = TakeColorOrder(param);
    if (result != KOLO_OK) return result;
    code = proxy_.EndJob(engine_);
    if (code != 0) {
      WriteError("HT: Halftone Module EndJob Error(%d:%d)\n", code, proxy_.GetLastError());
      return HtMapEngineCode(code);
    }
    job_started_ = 0;
    // The tables are taken from the first engine before it is deleted. They stay in a local until
    // DeleteEngine has run, because that call releases whatever first_pass_tables_ holds and would
    // otherwise free them at once.
    QCE_TABLES* first_pass = proxy_.HoldTables(engine_);
    DeleteEngine();
    first_pass_tables_ = first_pass;
  }
  // Set before the final creation in both cases; after a first pass this ends the direct mode used
  // there.
  if (resources_) resources_->SetMode(CResourceManager::kModeEdit);
  trace_.Log("CreateInstance()\n");
  return CreateEngine();
}

KOLO_RESULT CHtInterface::TakeColorOrder(const CHtParam& param) {
  const int32_t count = proxy_.GetOutputColorOrder(engine_, color_order_);
  // A negative count becomes 0 and a count above kQceInkMax is cut to it, so loops over the colour
  // order stay within the fixed arrays.
  color_order_num_ = std::min(std::max(count, 0), kQceInkMax);
  // The store keeps the order for kolocore; its answer does not matter here.
  param.SetValue(ht_param::kOutputColorOrder, color_order_, color_order_num_);
  if (resources_) resources_->SetColorOrder(color_order_num_, color_order_);

  int32_t dg0[kQceInkMax] = {};
  int32_t dg255[kQceInkMax] = {};
  KOLO_RESULT result = DoubleGamma(color_order_num_, dg0, dg255);
  if (result != KOLO_OK) return result;
  if (resources_) {
    // The manager gets colour order, gamma pairs and multi-duty values in this first-pass or
    // only-pass step; the limiter below is built from the same gamma and duty values, so both work
    // with matching numbers.
    resources_->SetDoubleGamma(color_order_num_, dg0, dg255);
    resources_->SetMultiDuty(kQceInkMax, records_.option.multi_duty);
  }

  // -1 stands for a parameter that is not set. A limit of 0 counts as set and does create a
  // limiter.
  const int32_t limit = HtFirstInt(param, ht_param::kTotalInkLimit, -1);
  if (limit >= 0 && !limiter_) {
    std::unique_ptr<CInkLimiter> limiter(new (std::nothrow) CInkLimiter);
    if (!limiter) return KOLO_ERR_MEMORY;
    result = limiter->Init(limit, records_.option.multi_duty, dg0, dg255, color_order_num_);
    if (result != KOLO_OK) return result;
    limiter_ = std::move(limiter);
    // The manager receives a plain pointer; limiter_ keeps ownership and must outlive the
    // manager's use of it.
    if (resources_) resources_->SetInkLimiter(limiter_.get());
  }
  return KOLO_OK;
}

KOLO_RESULT CHtInterface::DoubleGamma(int32_t count, int32_t* dg0, int32_t* dg255) {
  // The count must equal the colour order's exactly, not merely fit: with four inks in the order,
  // a request for three is refused. This also bounds the copy loop below to kQceInkMax.
  if (count != color_order_num_) return KOLO_ERR_PARAM_OUTRANGE;
  if (dg0 == nullptr || dg255 == nullptr) return KOLO_ERR_PARAM;
  int32_t lut0 = 0;
  int32_t lut255 = 0;
  // The engine writes a pair for every ink of its ink set, which may be more
  // than the colour order holds: the caller's arrays get only count pairs.
  int32_t pairs0[kQceInkMax] = {};
  int32_t pairs255[kQceInkMax] = {};
  const int32_t code = proxy_.GetDoubleGamma(engine_, &lut0, &lut255, pairs0, pairs255);
  for (int32_t i = 0; i < count; ++i) {
    dg0[i] = pairs0[i];
    dg255[i] = pairs255[i];
  }
  for (int32_t i = 0; i < count; ++i)
    if (dg0[i] <= 0 || dg255[i] <= 0) return HtMapEngineCode(code);
  return KOLO_OK;
}

KOLO_RESULT CHtInterface::LoadInkLists(const CHtParam& param) {
  if (param.ConversionImage() == nullptr) return KOLO_ERR_INTERNAL;
  tag_flag_ = param.HasTagChannel();

  // Returns false for an unreadable and for an empty list alike, with count 0 in both cases, so
  // each caller decides between an error and a fallback. Longer lists are cut to KOLO_INK_NUM_MAX.
  auto read = [&param](int32_t id, HT_INK_LIST* list) {
    const int32_t* values = nullptr;
    int32_t count = 0;
    list->count = 0;
    if (HtReadInts(param, id, &values, &count) != KOLO_OK) return false;
    list->count = std::min(count, static_cast<int32_t>(KOLO_INK_NUM_MAX));
    for (int32_t i = 0; i < list->count; ++i) list->codes[i] = values[i];
    return list->count > 0;
  };

  if (!read(ht_param::kPrtInkSetAll, &inks_.prt)) {
    WriteError("HT: GetValue(INKSET_ALL(prt)) inkcode can't get\n");
    return KOLO_ERR_PMI;
  }
  if (!read(ht_param::kSrcInkSetAll, &inks_.src)) {
    WriteError("HT: GetValue(INKSET_ALL(src)) inkcode can't get\n");
    return KOLO_ERR_PMI;
  }
  // These two lists are optional: the output set falls back to the printer inks and the input set
  // to the source inks, both already proved non-empty above.
  if (!read(ht_param::kOutInkSetAll, &inks_.output_set)) inks_.output_set = inks_.prt;
  if (!read(ht_param::kInputSet, &inks_.input_set)) inks_.input_set = inks_.src;

  switch (param.ConversionImage()->data_type) {
    case KOLO_DATA_TYPE_RGB: {
      HT_INK_LIST rgb;
      if (!read(ht_param::kRgbSetAll, &rgb)) {
        WriteError("HT: GetValue(RGBSET_ALL) inkcode can't get\n");
        return KOLO_ERR_PMI;
      }
      // The tag channel travels as tag data, never as an input ink.
      inks_.input.count = 0;
      for (int32_t i = 0; i < rgb.count; ++i)
        if (rgb.codes[i] != kHtTagChannelCode) inks_.input.codes[inks_.input.count++] = rgb.codes[i];
      break;
    }
    case KOLO_DATA_TYPE_CMYK:
      if (!read(ht_param::kCmykSetAll, &inks_.input)) {
        WriteError("HT: GetValue(CMYKSET_ALL) inkcode can't get\n");
        return KOLO_ERR_PMI;
      }
      break;
    default:
      inks_.input = inks_.src;
      break;
  }
  return KOLO_OK;
}

void CHtInterface::SetGeometry(const CHtParam& param) {
  const IMAGE_INFO* image = param.ConversionImage();
  const int64_t n = image->data_ch_num;
  const int64_t b = image->bytes_for_next_pixel;
  const int64_t c = image->image_size_x;
  image_ch_num_ = std::clamp(image->data_ch_num, 0, static_cast<int32_t>(KOLO_INK_NUM_MAX));
  width_ = std::max(image->image_size_x, 0);
  // One byte a pixel with several channels is planar. Several bytes a pixel
  // with more channels than bytes (RGB with its tag channel: four codes,
  // three bytes) interleave the pixel's bytes; as planar lines their copies
  // would run into each other.
  planar_ = b == 1 && n > 1;
  // For 100 pixels, four channels at one byte give 4 * 100 = 400 bytes as planar lines, while four
  // channels at three bytes give 3 * 100 = 300 interleaved.
  int64_t in_bytes = planar_ ? n * c * b : b * c;
  held_ = 0;

  bits_per_pixel_ = records_.bits_per_pixel;
  // An expansion of -1 halves the width, rounding up: 101 pixels become 51. A positive value
  // multiplies it, and anything else leaves 0 output pixels.
  const int64_t expansion = records_.halftone.h_expansion;
  int64_t pixels = 0;
  if (expansion == -1)
    pixels = (c + 1) / 2;
  else if (expansion > 0)
    pixels = c * expansion;
  // Each ink line is rounded up to whole bytes: 51 pixels at 2 bits are 102 bits, so (102 + 7) / 8
  // = 13 bytes, and four output inks make a line of 52.
  const int64_t ink_bytes = (bits_per_pixel_ * pixels + 7) / 8;
  const int64_t line_bytes = ink_bytes * inks_.output_set.count;

  // Sizes that do not fit are refused when the conversion is taken over.
  const bool in_fits = FitInt32(in_bytes, &input_line_bytes_);
  const bool ink_fits = FitInt32(ink_bytes, &out_ink_line_bytes_);
  const bool line_fits = FitInt32(line_bytes, &out_line_bytes_);
  // The product for a full step is tested as well, in 64 bits, because buffers are sized for
  // kLinesPerStep lines and not for one.
  geometry_fits_ = in_fits && ink_fits && line_fits && kLinesPerStep * line_bytes <= kInt32Max;
}

KOLO_RESULT CHtInterface::CopyConversion(const CHtParam& param) {
  const CONV_INFO* conversion = param.Conversion();
  const IMAGE_INFO* image = param.ConversionImage();
  if (conversion == nullptr || image == nullptr) return KOLO_ERR_PARAM;

  // The records come from the host through kolocore; everything the band
  // path indexes with is checked once here.
  const bool conversion_ok = conversion->out_ink_num >= 0 && conversion->out_ink_num <= KOLO_INK_NUM_MAX &&
                             (conversion->out_ink_num == 0 || conversion->p_out_ink_code != nullptr);
  const bool image_ok = image->data_ch_num >= 1 && image->data_ch_num <= KOLO_INK_NUM_MAX &&
                        image->p_data_ch_code != nullptr && image->image_size_x >= 1 &&
                        image->bytes_for_next_pixel >= 1;
  if (!conversion_ok || !image_ok || !geometry_fits_) {
    WriteError("HT: conversion record error\n");
    return KOLO_ERR_PARAM;
  }

  conv_index_ = param.ConversionIndex();
  conv_image_index_ = conversion->image_index;
  out_ink_num_ = conversion->out_ink_num;
  color_reproduction_ = conversion->color_reproduction;
  custom_param_num_ = conversion->custom_param_num;
  // Each output ink is turned into its index in the printer ink list, the first match winning:
  // with printer codes 5, 2, 7 the output code 7 gets position 2. An ink the printer list lacks
  // fails the whole call.
  for (int32_t j = 0; j < out_ink_num_; ++j) {
    out_ink_codes_[j] = conversion->p_out_ink_code[j];
    int32_t position = -1;
    for (int32_t k = 0; k < inks_.prt.count && position < 0; ++k)
      if (inks_.prt.codes[k] == out_ink_codes_[j]) position = k;
    if (position < 0) return KOLO_ERR_PARAM;
    out_ink_position_[j] = position;
  }
  image_ = *image;
  // The copied record would still point to the host's channel codes, so it is redirected to the
  // instance's own array, which the loop below fills and pads with zeros.
  image_.p_data_ch_code = image_codes_;
  for (int32_t j = 0; j < KOLO_INK_NUM_MAX; ++j) {
    image_codes_[j] = j < image->data_ch_num ? image->p_data_ch_code[j] : 0;
    channel_position_[j] = -1;
    // Tag and surplus channels keep -1. A channel whose code is not among the input inks keeps it
    // too, without an error, unlike an unknown output ink.
    if (j >= image->data_ch_num || image_codes_[j] == kHtTagChannelCode) continue;
    for (int32_t k = 0; k < inks_.input.count && channel_position_[j] < 0; ++k)
      if (inks_.input.codes[k] == image_codes_[j]) channel_position_[j] = k;
  }
  return KOLO_OK;
}

// ---------------------------------------------------------------------------
// Queries

KOLO_RESULT CHtInterface::GetInkBufferSize(int32_t* size, int32_t line, int32_t use_ink_num) const {
  if (size == nullptr) return KOLO_ERR_PARAM;
  // An odd line count is rounded up to even, so 5 lines reserve room for 6; zero or a negative
  // count means one full step.
  const int64_t lines = line > 0 ? static_cast<int64_t>(line) + (line & 1) : kLinesPerStep;
  const int64_t inks = use_ink_num > 0 ? use_ink_num : inks_.output_set.count;
  // Two bytes a pixel where the conversion hands out 16-bit amounts (gray).
  const int64_t bytes = IsConvertOnly() && bits_per_pixel_ == 16 ? 2 : 1;
  return FitInt32(lines * width_ * bytes * inks, size) ? KOLO_OK : KOLO_ERR_MEMORY;
}

KOLO_RESULT CHtInterface::GetOutputBufferSize(int32_t* size, int32_t line, int32_t use_ink_num) const {
  if (size == nullptr) return KOLO_ERR_PARAM;
  // Here the line count is taken as given, with no rounding to even, and the size rests on the
  // packed bytes of an ink line, not on pixels.
  const int64_t lines = line > 0 ? line : kLinesPerStep;
  const int64_t inks = use_ink_num > 0 ? use_ink_num : inks_.output_set.count;
  return FitInt32(inks * lines * out_ink_line_bytes_, size) ? KOLO_OK : KOLO_ERR_MEMORY;
}

KOLO_RESULT CHtInterface::GetVPosition(int32_t* position) const {
  if (position == nullptr) return KOLO_ERR_PARAM;
  *position = v_position_;
  return KOLO_OK;
}

KOLO_RESULT CHtInterface::SetVPosition(int32_t position) {
  if (position < 0) return KOLO_ERR_PARAM;
  v_position_ = position;
  return KOLO_OK;
}

KOLO_RESULT CHtInterface::GetUnprocessedLineNum(int32_t* count) const {
  if (count == nullptr) return KOLO_ERR_PARAM;
  *count = held_;
  return KOLO_OK;
}

KOLO_RESULT CHtInterface::ReInitCheck(const HTIF_INIT_PARAM& init, int32_t* need) {
  if (need == nullptr) return KOLO_ERR_PARAM;
  *need = 0;
  // Without an engine there are no settings to compare.
  if (!setup_ || engine_ == nullptr) return KOLO_OK;
  // Only compares: engine, resources and ink lists are left as they are, so the host can ask
  // before it decides to initialise again.
  CHtParam param;
  param.Init(init);
  return setup_->CheckReInit(*this, param, need) == KOLO_OK ? KOLO_OK : KOLO_ERR_INTERNAL;
}

KOLO_RESULT CHtInterface::GetOutBufSizeInHtBuf(int32_t* size, int32_t* line_num) const {
  // A zero step counts as a parameter error here, whereas GetProcessLine simply reports it.
  if (size == nullptr || line_num == nullptr || lines_per_step_ == 0) return KOLO_ERR_PARAM;
  *line_num = kLinesPerStep;
  return FitInt32(static_cast<int64_t>(kLinesPerStep) * out_line_bytes_, size) ? KOLO_OK : KOLO_ERR_MEMORY;
}

KOLO_RESULT CHtInterface::GetDoubleGamma(int32_t num, int32_t* dg0, int32_t* dg255) {
  return DoubleGamma(num, dg0, dg255);
}

KOLO_RESULT CHtInterface::GetProcessLine(int32_t* line_num) const {
  if (line_num == nullptr) return KOLO_ERR_PARAM;
  *line_num = lines_per_step_;
  return KOLO_OK;
}

// The caller gets a pointer into the instance, not a copy: it must not free it, and the contents
// can change with a later initialisation.
KOLO_RESULT CHtInterface::GetInkOrder(int32_t* ink_num, unsigned char** ink_order) {
  if (ink_num == nullptr || ink_order == nullptr) return KOLO_ERR_PARAM;
  *ink_num = color_order_num_;
  *ink_order = color_order_;
  return KOLO_OK;
}

KOLO_RESULT CHtInterface::GetMsshtInfo(int32_t* mssht, int32_t* head_num) const {
  if (mssht == nullptr || head_num == nullptr) return KOLO_ERR_PARAM;
  *mssht = 0;
  *head_num = 1;
  return KOLO_OK;
}
