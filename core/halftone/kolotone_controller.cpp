#include "core/halftone/kolotone_controller.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <new>

#include "core/halftone/halftone_layers.h"
#include "core/page/prt_info_set.h"
#include "core/params/param_ids.h"
#include "core/params/param_store.h"
#include "core/params/param_table.h"
#include "core/trace/api_trace_log.h"

namespace {

constexpr int32_t kParamThreadNum = param_id::kThreadNum;           // 289, "HT_ThreadNum"
constexpr int32_t kParamImageDumpFolder = param_id::kIniPathIB;     // 299, "IB"
constexpr int32_t kParamInkSetAll = KRIDS32_PRT_INKSET_ALL;  // 786
constexpr int32_t kParamLayerCount = param_id::kOutGroupCount;      // 791, one-pass layers
constexpr int32_t kParamLayerReverse = param_id::kOnePassLayerSelect;  // 1044
constexpr int32_t kParamLayerBase = 0x618;                          // 1560
constexpr int32_t kParamLayerModulus = 0x623;                       // 1571
constexpr int32_t kParamLayerShift = 0x62F;                         // 1583
constexpr int32_t kParamLayerOffset = 0x630;                        // 1584
constexpr int32_t kParamBitsPerColor = IDS32_H_PRT_BIT_P_COLOR;  // 1568

constexpr int32_t kSpoolTypeInkAmount = 2;  // ink-amount planes: colour conversion only
// An image of this data type is given at the printer's resolution and takes
// the print mode's full ink set.
constexpr int32_t kDataTypeFullInkSet = 7;

}  // namespace

KolotoneController::KolotoneController(DumpFactory make_dump) : make_dump_(std::move(make_dump)) {
  std::memset(instances_, 0, sizeof(instances_));
  std::memset(band_ink_dumps_, 0, sizeof(band_ink_dumps_));
  std::memset(ink_all_, 0, sizeof(ink_all_));
  std::memset(output_inks_, 0, sizeof(output_inks_));
  std::memset(head_inks_, 0, sizeof(head_inks_));
  std::memset(images_, 0, sizeof(images_));
  std::memset(image_codes_, 0, sizeof(image_codes_));
  std::memset(is16_, 0, sizeof(is16_));
  std::memset(bytes16_, 0, sizeof(bytes16_));
  std::memset(layers_, 0, sizeof(layers_));
  std::memset(ccc_images_, 0, sizeof(ccc_images_));
  std::memset(ccc_bitmaps_, 0, sizeof(ccc_bitmaps_));
  std::memset(slot_messages_, 0, sizeof(slot_messages_));
  std::memset(message_, 0, sizeof(message_));
}

KolotoneController::~KolotoneController() { Teardown(); }

void KolotoneController::SetParamTable(CParamTable* table, CParamStore* store) {
  table_ = table;
  store_ = store;
  gate_.store = store;
}

int32_t KolotoneController::GatedGetValue(void* gate, int32_t id, void** value, int32_t* element_size,
                                          int32_t* type) {
  StoreGate* g = static_cast<StoreGate*>(gate);
  platform::SectionGuard guard(&g->lock);
  return ParamGetValueFunc(g->store, id, value, element_size, type);
}

int32_t KolotoneController::GatedSetValue(void* gate, int32_t id, const void* values, int32_t count) {
  StoreGate* g = static_cast<StoreGate*>(gate);
  platform::SectionGuard guard(&g->lock);
  return ParamSetValueFunc(g->store, id, values, count);
}

void KolotoneController::Report(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int32_t written = FormatV(message_, kMessageSize, format, args);
  va_end(args);
  if (written >= 0 && log_ != nullptr) log_->WriteError(message_);
}

bool KolotoneController::HasValue(int32_t id) const {
  const PARAM_ENTRY* entry = store_ != nullptr ? store_->FindEntry(id) : nullptr;
  return entry != nullptr && entry->count > 0 && entry->values != nullptr;
}

void* KolotoneController::Instance(int32_t conv, int32_t slot) const {
  if (conv < 0 || conv >= kConvMax || slot < 0 || slot >= kSlotMax) return nullptr;
  return instances_[conv][slot];
}

bool KolotoneController::Is16Bit(int32_t image) const { return image >= 0 && image < image_num_ && is16_[image]; }

int32_t KolotoneController::Bytes16(int32_t image) const {
  return image >= 0 && image < image_num_ ? bytes16_[image] : 0;
}

bool KolotoneController::HeadInk(int32_t group, int32_t k) const {
  return group >= 0 && group < kGroupMax && k >= 0 && k < kInkMax && head_inks_[group][k] != 0;
}

int32_t KolotoneController::LayerValue(int32_t conv) const {
  return conv >= 0 && conv < page_conv_num_ ? layers_[conv] : 0;
}

char* KolotoneController::SlotMessageBuffer(int32_t slot) {
  return slot >= 0 && slot < kSlotMax ? slot_messages_[slot] : nullptr;
}

// ---------------------------------------------------------------------------
// Library and job

KOLO_RESULT KolotoneController::LoadModule() {
  bound_ = false;
  const KOLO_RESULT result = LoadHalftoneModule(store_, log_, &library_);
  bound_ = result == KOLO_OK;
  return result;
}

KOLO_RESULT KolotoneController::StartJob() {
  instances_started_ = 0;
  dumps_on_ = HasValue(kParamImageDumpFolder);
  for (int32_t c = 0; c < kConvMax; ++c) {
    // Writers are made only once a job asks for dumps; one that cannot be
    // made leaves that conversion without dump.
    if (!ink_dumps_[c] && dumps_on_ && make_dump_) ink_dumps_[c] = make_dump_();
    if (ink_dumps_[c]) ink_dumps_[c]->Enable(dumps_on_ ? 1 : 0);
  }
  return KOLO_OK;
}

KOLO_RESULT KolotoneController::StartRepeatMode() {
  repeat_ = 1;
  return StoreLayerOffset(0);
}

KOLO_RESULT KolotoneController::StoreLayerOffset(int32_t value) {
  if (table_ == nullptr) return KOLO_ERR_INTERNAL;
  return table_->SetValue(kParamLayerOffset, &value, 1, 0);
}

// ---------------------------------------------------------------------------
// Page set-up

KOLO_RESULT KolotoneController::SetupPage(CPRTInfoSet* job_info, int32_t banner_mode) {
  try {
    return SetupPageSteps(job_info, banner_mode);
  } catch (const std::bad_alloc&) {
    return KOLO_ERR_MEMORY;
  } catch (...) {
    return KOLO_ERR_INTERNAL;
  }
}

KOLO_RESULT KolotoneController::SetupPageSteps(CPRTInfoSet* job_info, int32_t banner_mode) {
  if (job_info != nullptr) job_info_ = job_info;
  if (!bound_ || table_ == nullptr || store_ == nullptr || job_info_ == nullptr) return KOLO_ERR_INTERNAL;
  const CPRTInfoSet& job = *job_info_;
  if (job.BaseInfo() == nullptr || job.Convs() == nullptr || job.Images() == nullptr) return KOLO_ERR_PARAM;
  const HTIF_FUNCTIONS& f = library_->Functions();

  KOLO_RESULT r = ReadThreadCount();
  if (r != KOLO_OK) return r;
  if ((r = BuildOutputInks(job)) != KOLO_OK) return r;
  if ((r = CopyImages(job)) != KOLO_OK) return r;
  continuation_ = repeat_ != 0 ? 0 : banner_mode;
  if ((r = CreateInstances(job)) != KOLO_OK) return r;
  if ((r = StartInstancePages()) != KOLO_OK) return r;

  int32_t lines = 0;
  if ((r = f.GetProcessLine(instances_[0][0], &lines)) != KOLO_OK) return r;
  // Band heights are rounded to whole steps: a step must hold a line.
  if (lines < 1) return KOLO_ERR_INTERNAL | KOLO_CAT_HALFTONE;
  lines_per_step_ = lines;

  if (continuation_ == 0) {
    line_offset_ = 0;
    lines_done_ = 0;
    if ((r = ResetPositions()) != KOLO_OK) return r;
  }

  // Input that is already halftoned is copied by the band work at the
  // printer's bits per colour, so that value must be there.
  halftoned_bits_ = 0;
  for (int32_t i = 0; i < image_num_; ++i) {
    if (images_[i].data_type != KOLO_HALFTONE_DIRECT) continue;
    if (!table_->ReadFirstInt(kParamBitsPerColor, &halftoned_bits_)) return KOLO_ERR_INTERNAL;
    break;
  }

  if (repeat_ == 0 && (r = StoreLayerOffset(0)) != KOLO_OK) return r;

  const BASE_INFO& base = *job.BaseInfo();
  ccc_num_ = 0;
  if (base.p_color_conv_ch_info != nullptr)
    for (int32_t i = 0; i < std::min(base.color_conv_ch_info_num, kConvMax); ++i)
      ccc_images_[ccc_num_++] = base.p_color_conv_ch_info[i].image_index;
  std::memset(ccc_bitmaps_, 0, sizeof(ccc_bitmaps_));

  instances_started_ = 1;
  first_slot_ = 0;
  r = OpenInkDumps(job);
  StartBandWork(job);
  return r;
}

void KolotoneController::StartBandWork(const CPRTInfoSet& job) {
  for (int32_t c = 0; c < kConvMax; ++c) band_ink_dumps_[c] = ink_dumps_[c].get();
  BAND_PAGE page = {};
  page.functions = &library_->Functions();
  page.instances = &instances_[0][0];
  page.conv_num = page_conv_num_;
  page.convs = job.Convs();
  page.image_num = image_num_;
  page.images = images_;
  page.source_images = job.Images();
  page.group_num = job.GroupCount();
  page.groups = job.Groups();
  page.output_ink_num = output_ink_num_;
  page.output_inks = output_inks_;
  page.head_inks = &head_inks_[0][0];
  page.thread_num = thread_num_;
  page.lines_per_step = lines_per_step_;
  page.spool_type = job.SpoolType();
  page.continuation = continuation_;
  page.line_offset = line_offset_;
  page.ccc_num = ccc_num_;
  page.ccc_images = ccc_images_;
  page.ink_dumps = band_ink_dumps_;
  page.halftoned_bits = halftoned_bits_;
  page.table = table_;
  page.log = log_;
  band_.StartPage(page);
}

KOLO_RESULT KolotoneController::ReadThreadCount() {
  int32_t threads = 1;
  if (!table_->ReadFirstInt(kParamThreadNum, &threads)) threads = 1;
  // The slot arrays hold kSlotMax workers; no worker means no instance to
  // halftone with.
  if (threads <= 0) {
    Report(" Thread num <= 0\n");
    return KOLO_ERR_PARAM;
  }
  thread_num_ = std::min(threads, kSlotMax);
  return KOLO_OK;
}

KOLO_RESULT KolotoneController::BuildOutputInks(const CPRTInfoSet& job) {
  int32_t count = kInkMax;
  if (table_->GetValue(kParamInkSetAll, ink_all_, &count, 0) != KOLO_OK || count < 0 || count > kInkMax) {
    ink_all_num_ = 0;
    Report("PrintModeIndex resource file(KRIDS32_PRT_INKSET_ALL) is wrong. \n");
    return KOLO_ERR_INTERNAL;
  }
  ink_all_num_ = count;

  bool full_set = false;
  const int32_t image_num = std::min(job.ImageCount(), kImageMax);
  for (int32_t i = 0; i < image_num; ++i)
    if (job.Images()[i].data_type == kDataTypeFullInkSet) full_set = true;

  output_ink_num_ = 0;
  auto listed = [this](int32_t code) {
    return std::find(output_inks_, output_inks_ + output_ink_num_, code) != output_inks_ + output_ink_num_;
  };
  if (full_set) {
    std::copy(ink_all_, ink_all_ + ink_all_num_, output_inks_);
    output_ink_num_ = ink_all_num_;
  } else {
    const int32_t group_num = std::min(job.GroupCount(), kGroupMax);
    const int32_t set_num = std::min(job.OutputInkCount(), kInkMax);
    for (int32_t g = 0; g < group_num; ++g) {
      const OUTGROUP& group = job.Groups()[g];
      if (group.p_out_ink_code == nullptr) continue;
      const int32_t* codes = group.p_out_ink_code;
      const int32_t num = std::min(group.out_ink_num, kInkMax);
      for (int32_t k = 0; k < set_num && output_ink_num_ < kInkMax; ++k) {
        const int32_t code = job.OutputInks()[k];
        if (std::find(codes, codes + std::max(num, 0), code) != codes + std::max(num, 0) && !listed(code))
          output_inks_[output_ink_num_++] = code;
      }
    }
  }

  std::memset(head_inks_, 0, sizeof(head_inks_));
  const int32_t group_num = std::min(job.GroupCount(), kGroupMax);
  for (int32_t g = 0; g < group_num; ++g) {
    const int32_t* flags = job.GroupInkFlags(g);
    for (int32_t j = 0; j < ink_all_num_; ++j) {
      if (flags[j] != 1) continue;
      const int32_t* at = std::find(output_inks_, output_inks_ + output_ink_num_, ink_all_[j]);
      if (at != output_inks_ + output_ink_num_) head_inks_[g][at - output_inks_] = 1;
    }
  }
  return KOLO_OK;
}

KOLO_RESULT KolotoneController::CopyImages(const CPRTInfoSet& job) {
  if (job.ImageCount() < 0 || job.ImageCount() > kImageMax) return KOLO_ERR_PARAM_OUTRANGE;
  image_num_ = job.ImageCount();
  for (int32_t i = 0; i < image_num_; ++i) {
    const IMAGE_INFO& source = job.Images()[i];
    IMAGE_INFO& image = images_[i];
    image = source;
    const int32_t channels = std::clamp(source.data_ch_num, 0, kInkMax);
    std::memset(image_codes_[i], 0, sizeof(image_codes_[i]));
    if (source.p_data_ch_code != nullptr) std::copy(source.p_data_ch_code, source.p_data_ch_code + channels, image_codes_[i]);
    image.p_data_ch_code = image_codes_[i];
    // kolotone takes 8-bit samples only: a 16-bit image reaches it as the
    // pixel-interleaved 8-bit copy the band work makes of it.
    const bool wide = source.data_type >= -4 && source.data_type <= -1;
    is16_[i] = wide ? 1 : 0;
    bytes16_[i] = wide ? static_cast<int16_t>(source.bytes_for_next_pixel) : 0;
    if (wide) {
      image.data_type = -source.data_type;
      image.bytes_for_next_pixel = source.data_ch_num;
    }
  }
  return KOLO_OK;
}

KOLO_RESULT KolotoneController::ComputeLayers(const CPRTInfoSet& job) {
  HT_LAYER_SETTINGS s = {};
  bool have = table_->ReadFirstInt(kParamLayerBase, &s.base) && table_->ReadFirstInt(kParamLayerModulus, &s.modulus) &&
              table_->ReadFirstInt(kParamLayerShift, &s.shift) && table_->ReadFirstInt(kParamLayerOffset, &s.offset) &&
              table_->ReadFirstInt(kParamLayerCount, &s.layer_count);
  if (have && s.layer_count > 1) have = table_->ReadFirstInt(kParamLayerReverse, &s.reverse);
  if (!have) return KOLO_ERR_PARAM_OUTRANGE;
  const BASE_INFO& base = *job.BaseInfo();
  const int32_t group_num = std::clamp(base.out_group_info_num, 0, std::min(job.GroupCount(), kGroupMax));
  int32_t next = 0;
  const KOLO_RESULT r = ComputeLayerValues(job.Groups(), group_num, page_conv_num_, s, layers_, &next);
  if (r != KOLO_OK) return r;
  return StoreLayerOffset(next);
}

KOLO_RESULT KolotoneController::CreateInstances(const CPRTInfoSet& job) {
  if (job.ConvCount() < 1 || job.ConvCount() > kConvMax) return KOLO_ERR_PARAM_OUTRANGE;
  page_conv_num_ = job.ConvCount();
  if (ComputeLayers(job) != KOLO_OK) return KOLO_ERR_PARAM_OUTRANGE;

  const BASE_INFO& base = *job.BaseInfo();
  const int32_t ht_mode = job.SpoolType() == kSpoolTypeInkAmount ? kHtModeConvertOnly : kHtModeHalftone;
  conv_records_.resize(static_cast<size_t>(page_conv_num_));
  for (int32_t c = 0; c < page_conv_num_; ++c) {
    HTIF_INIT_PARAM& record = conv_records_[static_cast<size_t>(c)];
    std::memset(&record, 0, sizeof(record));
    record.m_getValueParam = store_;
    record.m_getValueFunc = &ParamGetValueFunc;
    for (int32_t& word : record.reserved1) word = -1;
    record.ht_image_info_num = image_num_;
    record.ht_conv_info_num = page_conv_num_;
    record.p_base_info = job.BaseInfo();
    record.p_image_info = images_;
    record.p_conv_info = job.Convs();
    record.ht_conv_index = c;
    record.color_conv_ch_info_num = base.color_conv_ch_info_num;
    record.p_color_conv_ch_info = base.p_color_conv_ch_info;
    record.ht_input_img_is_white = job.TintedWhite(c);
    record.cmm_subtype_proper = layers_[c];
    record.p_logger = log_ != nullptr ? log_->GetLogger() : nullptr;
    record.m_setValueParam = store_;
    record.m_setValueFunc = &ParamSetValueFunc;
    record.ht_mode = ht_mode;
  }
  const int32_t tasks = page_conv_num_ * thread_num_;
  setup_results_.assign(static_cast<size_t>(tasks), KOLO_OK);

  // The first instance alone: it fills what the others share (the store's
  // records, the edit layer's tables, the tables kolotone shares). The rest
  // then run side by side; kolotone serialises their use of the edit
  // layer's record.
  setup_parallel_ = false;
  KOLO_RESULT r = RunSetupTasks(SetupStep::kInitialize, 0, 1);
  if (r != KOLO_OK) return r;
  setup_parallel_ = tasks > 2 && gate_.ready;
  return RunSetupTasks(SetupStep::kInitialize, 1, tasks);
}

KOLO_RESULT KolotoneController::StartInstancePages() {
  const KOLO_RESULT r = RunSetupTasks(SetupStep::kStartPage, 0, page_conv_num_ * thread_num_);
  return r != KOLO_OK ? r | KOLO_CAT_HALFTONE : KOLO_OK;
}

KOLO_RESULT KolotoneController::SetupTask(SetupStep step, int32_t task) {
  const HTIF_FUNCTIONS& f = library_->Functions();
  const int32_t c = task / thread_num_;
  const int32_t j = task % thread_num_;
  if (step == SetupStep::kStartPage) return f.StartPage(instances_[c][j], nullptr);
  HTIF_INIT_PARAM copy = conv_records_[static_cast<size_t>(c)];
  copy.p_message_buffer = slot_messages_[j];
  if (task > 0 && gate_.ready) {
    // Instances after the first keep these callbacks for their life. Without
    // a lock the setup runs one instance after another (setup_parallel_), and
    // they call the store directly.
    copy.m_getValueParam = &gate_;
    copy.m_getValueFunc = &GatedGetValue;
    copy.m_setValueParam = &gate_;
    copy.m_setValueFunc = &GatedSetValue;
  }
  // An existing instance is initialised again: instances live from their
  // first page to the end of the job.
  return f.Initialize(&instances_[c][j], &copy);
}

uint32_t KolotoneController::SetupThreadMain(void* controller) {
  static_cast<KolotoneController*>(controller)->RunSetupQueue();
  return 0;
}

void KolotoneController::RunSetupQueue() {
  for (int32_t t = setup_next_.fetch_add(1); t < setup_end_; t = setup_next_.fetch_add(1))
    setup_results_[static_cast<size_t>(t)] = SetupTask(setup_step_, t);
}

KOLO_RESULT KolotoneController::RunSetupTasks(SetupStep step, int32_t first, int32_t end) {
  if (!setup_parallel_ || end - first < 2) {
    for (int32_t t = first; t < end; ++t) {
      const KOLO_RESULT r = SetupTask(step, t);
      if (r != KOLO_OK) return r;
    }
    return KOLO_OK;
  }
  setup_step_ = step;
  setup_end_ = end;
  setup_next_.store(first);
  // The host's thread takes tasks too; a helper that cannot be started only
  // leaves more of them to it.
  THREAD_INFO threads[kSlotMax] = {};
  const int32_t helpers = std::min(thread_num_, end - first) - 1;
  int32_t started = 0;
  for (int32_t t = 0; t < helpers; ++t) {
    threads[started].start_routine = &KolotoneController::SetupThreadMain;
    threads[started].argument = this;
    if (StartThread(&threads[started]) != KOLO_OK) break;
    ++started;
  }
  RunSetupQueue();
  if (started > 0) {
    const KOLO_RESULT waited = WaitThreads(threads, started);
    const KOLO_RESULT closed = CloseThreadHandles(threads, started);
    if (waited != KOLO_OK) return waited;
    if (closed != KOLO_OK) return closed;
  }
  for (int32_t t = first; t < end; ++t)
    if (setup_results_[static_cast<size_t>(t)] != KOLO_OK) return setup_results_[static_cast<size_t>(t)];
  return KOLO_OK;
}

KOLO_RESULT KolotoneController::ResetPositions() {
  const HTIF_FUNCTIONS& f = library_->Functions();
  for (int32_t c = 0; c < page_conv_num_; ++c)
    for (int32_t j = 0; j < kSlotMax; ++j) {
      if (instances_[c][j] == nullptr) continue;
      const KOLO_RESULT r = f.SetVPosition(instances_[c][j], 0);
      if (r != KOLO_OK) return r | KOLO_CAT_HALFTONE;
    }
  return KOLO_OK;
}

KOLO_RESULT KolotoneController::OpenInkDumps(const CPRTInfoSet& job) {
  if (!dumps_on_) return KOLO_OK;
  const char* prefix = log_ != nullptr ? log_->GetImageDumpPrefix() : "";
  for (int32_t c = 0; c < page_conv_num_; ++c) {
    if (instances_[c][0] == nullptr || !ink_dumps_[c]) continue;
    const int32_t m = job.Convs()[c].image_index;
    if (m < 0 || m >= image_num_) continue;
    const IMAGE_INFO& image = job.Images()[m];
    // Ink amounts are 8 bits a pixel, or 16 where kolotone's ink lines hold
    // two bytes a pixel (the gray table's amounts): two lines of one ink.
    int32_t size = 0;
    if (library_->Functions().GetInkBufferSize(instances_[c][0], &size, 2, 1) != KOLO_OK) size = 0;
    const int32_t bits = image.image_size_x > 0 && size >= 4 * static_cast<int64_t>(image.image_size_x) ? 16 : 8;
    char name[32];
    Format(name, sizeof(name), "INK[%d]", c);
    if (ink_dumps_[c]->OpenInkPage(prefix, name, image.image_res_x, image.image_res_y, image.image_size_x,
                                   image.image_size_y, ink_all_num_, ink_all_, c, bits) != KOLO_OK) {
      Report("Fail [Debug] file open()\n");
      return KOLO_ERR_OUTPUT;
    }
  }
  return KOLO_OK;
}

KOLO_RESULT KolotoneController::GetInkOrder(int32_t* ink_num, int32_t* ink_codes, uint8_t* order) {
  if (ink_num == nullptr || ink_codes == nullptr || order == nullptr) return KOLO_ERR_PARAM;
  if (output_ink_num_ == 0) return KOLO_ERR_INTERNAL;
  if (!bound_) return KOLO_ERR_INTERNAL;
  int32_t count = 0;
  unsigned char* bytes = nullptr;
  const KOLO_RESULT r = library_->Functions().GetInkOrder(instances_[0][0], &count, &bytes);
  if (r != KOLO_OK) {
    Report("Can't get ink order\n");
    return r;
  }
  // kolotone gives one byte per ink of the full ink set; each output ink
  // takes the byte of its position there.
  const int32_t known = bytes != nullptr ? std::min(count, ink_all_num_) : 0;
  for (int32_t i = 0; i < output_ink_num_; ++i) {
    const int32_t* at = std::find(ink_all_, ink_all_ + known, output_inks_[i]);
    if (at != ink_all_ + known) order[i] = bytes[at - ink_all_];
  }
  *ink_num = output_ink_num_;
  std::copy(output_inks_, output_inks_ + output_ink_num_, ink_codes);
  return KOLO_OK;
}

// ---------------------------------------------------------------------------
// Page and job end

KOLO_RESULT KolotoneController::EndPage() {
  if (!bound_) return KOLO_ERR_INTERNAL;
  lines_done_ = band_.LinesDone();
  if (continuation_ == 0) {
    line_offset_ = 0;
    lines_done_ = 0;
    const KOLO_RESULT r = ResetPositions();
    if (r != KOLO_OK) return r;
  } else {
    // The next page's rows continue the numbering.
    line_offset_ += lines_done_;
    lines_done_ = 0;
  }
  KOLO_RESULT first = KOLO_OK;
  for (int32_t c = 0; c < page_conv_num_; ++c)
    for (int32_t j = 0; j < kSlotMax; ++j) {
      if (instances_[c][j] == nullptr) continue;
      const KOLO_RESULT r = library_->Functions().EndPage(instances_[c][j]);
      if (r != KOLO_OK && first == KOLO_OK) first = r | KOLO_CAT_HALFTONE;
    }
  return first;
}

KOLO_RESULT KolotoneController::TerminateInstances() {
  KOLO_RESULT recorded = KOLO_OK;
  for (int32_t c = 0; c < kConvMax; ++c)
    for (int32_t j = 0; j < kSlotMax; ++j) {
      line_offset_ = 0;
      lines_done_ = 0;
      void*& handle = instances_[c][j];
      if (handle == nullptr || !bound_) continue;
      const HTIF_FUNCTIONS& f = library_->Functions();
      if (continuation_ != 0) {
        const KOLO_RESULT r = f.SetVPosition(handle, 0);
        if (r != KOLO_OK && recorded == KOLO_OK) recorded = r | KOLO_CAT_HALFTONE;
      }
      const KOLO_RESULT r = f.Terminate(handle, 0);
      // The instance is gone whatever kolotone answers.
      handle = nullptr;
      if (r != KOLO_OK && recorded == KOLO_OK) return r | KOLO_CAT_HALFTONE;
    }
  repeat_ = 0;
  return recorded;
}

KOLO_RESULT KolotoneController::Teardown() {
  for (int32_t c = 0; c < kConvMax; ++c)
    for (int32_t j = 0; j < kSlotMax; ++j) {
      if (instances_[c][j] != nullptr && bound_) library_->Functions().Terminate(instances_[c][j], 0);
      instances_[c][j] = nullptr;
    }
  bound_ = false;
  library_.reset();
  return KOLO_OK;
}

// ---------------------------------------------------------------------------
// Band work

KOLO_RESULT KolotoneController::SubmitBand(const BAND_AREA* areas, int32_t area_num, BANDBMP_INFO2* bitmaps,
                                           int32_t bitmap_num, const IMAGE_INFO* images, int32_t image_num,
                                           int32_t conv_num) {
  if (!bound_) return KOLO_ERR_INTERNAL;
  return band_.SubmitBand(areas, area_num, bitmaps, bitmap_num, images, image_num, conv_num);
}

KOLO_RESULT KolotoneController::RunThreads() { return bound_ ? band_.RunThreads() : KOLO_ERR_INTERNAL; }

KOLO_RESULT KolotoneController::GetOutput(BAND_OUTPUT_COUNTS* counts, RECT_INFO* rects, HEAD_RASTER_INFO* heads,
                                          INK_RASTER_INFO* inks) {
  return band_.GetOutput(counts, rects, heads, inks);
}

KOLO_RESULT KolotoneController::Remaind() { return bound_ ? band_.Remaind() : KOLO_OK; }

std::unique_ptr<HalftoneController> NewKolotoneController(KolotoneController::DumpFactory make_dump) {
  try {
    return std::unique_ptr<HalftoneController>(new KolotoneController(std::move(make_dump)));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
