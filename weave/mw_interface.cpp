#include "weave/mw_interface.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "weave/mw_status.h"

namespace {

// Internal parameter ids of kolocore's store.
constexpr int32_t kIdResourcePathHR = 264;
constexpr int32_t kIdResourcePathMR = 266;
constexpr int32_t kIdLeftMarginUnit = 512;
constexpr int32_t kIdTopMarginUnit = 513;
constexpr int32_t kIdTopMargin = 515;
constexpr int32_t kIdBottomMargin = 528;
constexpr int32_t kIdPrtResX = 770;
constexpr int32_t kIdPrtResY = 771;
constexpr int32_t kIdPageStartFlagSource = 774;
constexpr int32_t kIdBannerMode = 777;
constexpr int32_t kIdLayerCount = 791;
constexpr int32_t kIdEsciForm = 814;
constexpr int32_t kIdBitsPerPixel = 1568;
constexpr int32_t kIdPageFlagByte = 2305;
constexpr int32_t kIdBaseResolution = 2318;
constexpr int32_t kIdBasePerResX = 2319;
constexpr int32_t kIdBasePerResY = 2320;
constexpr int32_t kIdPageStartFlag = 2324;
constexpr int32_t kIdZeroFlag = 2325;
constexpr int32_t kIdPageFlag = 2327;
constexpr int32_t kIdUnitPaper = 2329;
constexpr int32_t kIdUnitResY = 2330;
constexpr int32_t kIdUnitResX = 2331;
constexpr int32_t kIdMarginTop = 2332;
constexpr int32_t kIdPageLength = 2333;
constexpr int32_t kIdPaperWidth = 2334;
constexpr int32_t kIdPaperHeight = 2335;
constexpr int32_t kIdPrintableHeight = 2336;
constexpr int32_t kIdCommandBase = 2339;

constexpr int32_t kDefaultBase = 2880;
constexpr int32_t kDefaultPageBase = 14400;

// One shift per ink, all zero: the engine takes up to 32 inks.
const uint8_t kZeroShift[32] = {};

template <typename T>
void Keep(T* field, T value, int32_t* changed) {
  if (*field != value) {
    *field = value;
    *changed = 1;
  }
}

bool FitsInt32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

int64_t Gcd(int64_t a, int64_t b) {
  while (b != 0) {
    const int64_t t = a % b;
    a = b;
    b = t;
  }
  return a;
}

// The horizontal scale from image to printer pixels: -1 halves, otherwise a
// whole factor; 0x03000000 when the ratio is neither.
KOLO_RESULT ResolutionScale(int32_t prt_res_x, int32_t image_res_x, int32_t* scale) {
  const uint64_t c = static_cast<uint64_t>(static_cast<uint32_t>(prt_res_x)) * 10u / static_cast<uint32_t>(image_res_x);
  if (c == 5) {
    *scale = -1;
    return KOLO_OK;
  }
  if (c < 10 || c / 10 > INT32_MAX) return KOLO_ERR_PARAM_OUTRANGE;
  *scale = static_cast<int32_t>(c / 10);
  return KOLO_OK;
}

}  // namespace

CMwInterface::CMwInterface() { MwFillServices(&services_); }

CMwInterface::~CMwInterface() {
  delete cache_;
  cache_ = nullptr;
  services_.resource_cache = nullptr;
  services_.simple_resource_cache = nullptr;
  if (job_active_) EndJob();
}

// ---------------------------------------------------------------------------
// Parameters

int32_t CMwInterface::Find(int32_t id, void** value, int32_t* element_size) const {
  *value = nullptr;
  *element_size = 0;
  int32_t type = 0;
  return get_value_ ? get_value_(get_value_param_, id, value, element_size, &type) : 0;
}

bool CMwInterface::ReadInt(int32_t id, int32_t* value) const {
  void* p = nullptr;
  int32_t size = 0;
  if (Find(id, &p, &size) < 1 || !p) return false;
  switch (size) {
    case 1:
      *value = *static_cast<const uint8_t*>(p);
      return true;
    case 2:
      *value = *static_cast<const int16_t*>(p);
      return true;
    case 4:
      *value = *static_cast<const int32_t*>(p);
      return true;
    default:
      return false;
  }
}

bool CMwInterface::ReadFirstByte(int32_t id, uint8_t* value) const {
  void* p = nullptr;
  int32_t size = 0;
  if (Find(id, &p, &size) < 1 || !p || size < 1) return false;
  *value = *static_cast<const uint8_t*>(p);
  return true;
}

const char* CMwInterface::ReadText(int32_t id) const {
  void* p = nullptr;
  int32_t size = 0;
  const int32_t count = Find(id, &p, &size);
  if (count < 1 || !p || size != 1) return nullptr;
  const char* text = static_cast<const char*>(p);
  return std::memchr(text, '\0', static_cast<size_t>(count)) ? text : nullptr;
}

void CMwInterface::WriteDerived(int32_t id, int32_t value, bool with_flag) const {
  void* p = nullptr;
  int32_t size = 0;
  const int32_t count = Find(id, &p, &size);
  if (!p || size != 4 || count < (with_flag ? 2 : 1)) return;
  auto* words = static_cast<int32_t*>(p);
  words[0] = value;
  if (with_flag) words[1] = 1;
}

// ---------------------------------------------------------------------------
// Job settings

KOLO_RESULT CMwInterface::ReadJobSettings(const MWIF_INIT_PARAM* init, int32_t* changed) {
  if (!init || !changed || !init->p_base_info || !init->p_image_info) return KOLO_ERR_PARAM;
  get_value_ = init->m_getValueFunc;
  get_value_param_ = init->m_getValueParam;
  Keep<uint8_t>(&identifier_.unit_no, 0, changed);
  Keep<int32_t>(&identifier_.paper_source, 0, changed);

  // Every value divided by below is refused at 0 or less.
  int32_t res_x = 0;
  int32_t res_y = 0;
  if (!ReadInt(kIdPrtResX, &res_x) || !ReadInt(kIdPrtResY, &res_y) || res_x <= 0 || res_y <= 0)
    return KOLO_ERR_INTERNAL;
  Keep(&prt_res_x_, res_x, changed);
  Keep(&prt_res_y_, res_y, changed);
  const IMAGE_INFO& image = init->p_image_info[0];
  if (image.image_res_x <= 0 || image.image_res_y <= 0) return KOLO_ERR_INTERNAL;
  int32_t scale = 0;
  KOLO_RESULT r = ResolutionScale(res_x, image.image_res_x, &scale);
  if (r != KOLO_OK) return r;

  int32_t bits = 0;
  if (!ReadInt(kIdBitsPerPixel, &bits)) return KOLO_ERR_INTERNAL;
  const int64_t width = scale == -1 ? (static_cast<int64_t>(image.image_size_x) + 1) / 2
                                    : static_cast<int64_t>(image.image_size_x) * scale;
  const int64_t h_size = (width * (bits & 0xFFFF) + 7) / 8;
  // The engine takes the size of a line as a 32-bit number.
  if (!FitsInt32(h_size)) return KOLO_ERR_INTERNAL;
  Keep(&h_size_, h_size, changed);

  int32_t unit_512 = 0;
  int32_t unit_513 = 0;
  int32_t top = 0;
  if (!ReadInt(kIdLeftMarginUnit, &unit_512) || !ReadInt(kIdTopMarginUnit, &unit_513) ||
      !ReadInt(kIdTopMargin, &top) || unit_512 <= 0 || unit_513 <= 0)
    return KOLO_ERR_INTERNAL;
  const int64_t length =
      (static_cast<int64_t>(top) * image.image_res_y / unit_513 + image.image_size_y) * (res_y / image.image_res_y);
  if (!FitsInt32(length)) return KOLO_ERR_INTERNAL;
  Keep(&length_, static_cast<int32_t>(length), changed);

  int64_t left = static_cast<int64_t>(init->leftMargin) * image.image_res_x / unit_512;
  left = scale == -1 ? (left >= 0 ? left / 2 : (left - 1) / 2) : left * scale;
  if (!FitsInt32(left)) return KOLO_ERR_INTERNAL;
  Keep(&left_offset_, static_cast<int32_t>(left), changed);

  // A layer count of 0 means one layer, as everywhere in the system.
  int32_t layers = 0;
  if (!ReadInt(kIdLayerCount, &layers)) return KOLO_ERR_INTERNAL;
  const int64_t inks = static_cast<int64_t>(init->inkNum) * std::max(layers, 1);
  if (inks < INT16_MIN || inks > INT16_MAX) return KOLO_ERR_INTERNAL;
  Keep(&ink_count_, static_cast<int32_t>(inks), changed);

  Keep<int16_t>(&option_.correction, 0, changed);
  Keep<const uint8_t*>(&option_.p_shift, kZeroShift, changed);
  Keep<int32_t>(&option_.instruction, MW_INSTRUCTION_SIMPLE, changed);
  Keep<int16_t>(&value_.offarea_top, 0, changed);
  Keep<int16_t>(&value_.offarea_bottom, 0, changed);
  Keep(&repeat_mode_, init->m_repeatModeFlg, changed);
  return KOLO_OK;
}

KOLO_RESULT CMwInterface::SetResolutionUnits(int32_t res_y, int32_t res_x, int32_t unit_512) {
  int32_t stored = 0;
  const bool has_base = ReadInt(kIdBaseResolution, &stored);
  int64_t base = has_base ? stored : kDefaultBase;
  if (base % res_x != 0 || base % res_y != 0) {
    base = static_cast<int64_t>(res_x) * res_y / Gcd(res_x, res_y);
    if (!FitsInt32(base)) return KOLO_ERR_INTERNAL;
    if (has_base) WriteDerived(kIdBaseResolution, static_cast<int32_t>(base), false);
  }
  WriteDerived(kIdUnitPaper, static_cast<int32_t>(base / unit_512), true);
  WriteDerived(kIdUnitResY, static_cast<int32_t>(base / res_y), true);
  WriteDerived(kIdUnitResX, static_cast<int32_t>(base / res_x), true);
  WriteDerived(kIdCommandBase, static_cast<int32_t>(base), true);
  return KOLO_OK;
}

KOLO_RESULT CMwInterface::WritePageValues(const MWIF_INIT_PARAM* init) {
  int32_t top = 0;
  int32_t bottom = 0;
  uint8_t page_flag = 0;
  int32_t start_flag_source = 0;
  int32_t res_x = 0;
  int32_t res_y = 0;
  if (!ReadInt(kIdTopMargin, &top) || !ReadInt(kIdBottomMargin, &bottom) || !ReadFirstByte(kIdPageFlagByte, &page_flag) ||
      !ReadInt(kIdPageStartFlagSource, &start_flag_source) || !ReadInt(kIdPrtResX, &res_x) ||
      !ReadInt(kIdPrtResY, &res_y))
    return KOLO_ERR_INTERNAL;
  const BASE_INFO& base_info = *init->p_base_info;
  WriteDerived(kIdPageFlag, page_flag, true);
  WriteDerived(kIdPageStartFlag, start_flag_source == 0 ? 1 : 0, true);
  WriteDerived(kIdZeroFlag, 0, true);
  WriteDerived(kIdPrintableHeight, base_info.paper_size_y - bottom - top, true);
  WriteDerived(kIdMarginTop, top, true);
  WriteDerived(kIdPageLength, base_info.paper_size_y - bottom, true);
  WriteDerived(kIdPaperWidth, base_info.paper_size_x, true);
  WriteDerived(kIdPaperHeight, base_info.paper_size_y, true);
  int32_t base = kDefaultPageBase;
  ReadInt(kIdBaseResolution, &base);
  if (res_x != 0) WriteDerived(kIdBasePerResX, base / res_x, false);
  if (res_y != 0) WriteDerived(kIdBasePerResY, base / res_y, false);
  return KOLO_OK;
}

// ---------------------------------------------------------------------------
// Job and page

KOLO_RESULT CMwInterface::Initialize(const MWIF_INIT_PARAM* init) {
  int32_t changed = 0;
  if (ReadJobSettings(init, &changed) != KOLO_OK) return KOLO_ERR_INTERNAL;
  if (engine_ && changed) EndJob();
  if (!engine_) {
    const char* path = ReadText(kIdResourcePathMR);
    if (!path) path = ReadText(kIdResourcePathHR);
    if (!cache_) {
      cache_ = new (std::nothrow) CMwResourceCache;
      if (!cache_) return KOLO_ERR_MEMORY;
      KOLO_RESULT r = cache_->SetPath(path);
      if (r == KOLO_OK) r = PrepareWeaveResource();
      if (r != KOLO_OK) return r;
    }
    raster_out_ = MW_RASTER_OUT{0, init->rasterOutParam, init->rasterOut};
    services_.raster_out_record = &raster_out_;
    services_.run_tasks = init->runTasks;
    services_.run_tasks_param = init->runTasksParam;
    services_.resource_cache = cache_;
    services_.simple_resource_cache = cache_;

    int32_t unit_512 = 0;
    ReadInt(kIdLeftMarginUnit, &unit_512);
    KOLO_RESULT r = SetResolutionUnits(prt_res_y_, prt_res_x_, unit_512);
    if (r == KOLO_OK) r = CallStartJob();
    if (r != KOLO_OK) return r;
    job_active_ = 1;
    r = SetEsciForm();
    if (r != KOLO_OK) return r;
  }
  const KOLO_RESULT r = WritePageValues(init);
  if (r != KOLO_OK) return r;
  int32_t banner = 0;
  if (ReadInt(kIdBannerMode, &banner) && banner != 0 && !changed) return KOLO_OK;
  return StartPage(init);
}

KOLO_RESULT CMwInterface::PrepareWeaveResource() {
  int32_t size = 0;
  auto* packed = static_cast<uint8_t*>(cache_->Load(MW_RESOURCE_KEY_WEAVE, &size));
  if (!packed) return KOLO_OK;
  int32_t unpacked_size = 0;
  trace_.EnterGetResourceDataSize(packed, size, &unpacked_size);
  KOLO_RESULT r = Finish(MW_GetResourceDataSize(packed, size, &unpacked_size));
  if (r == KOLO_OK && unpacked_size > 0) {
    auto* unpacked = static_cast<uint8_t*>(CMwResourceCache::NewData(unpacked_size));
    if (!unpacked) {
      r = KOLO_ERR_MEMORY;
    } else {
      trace_.EnterDecompressResource(packed, size, unpacked, unpacked_size, nullptr);
      r = Finish(MW_DecompressResource(packed, size, unpacked, unpacked_size, nullptr, &services_));
      if (r == KOLO_OK) r = cache_->Store(MW_RESOURCE_KEY_WEAVE, unpacked, unpacked_size);
      if (r != KOLO_OK) CMwResourceCache::DeleteData(unpacked);
    }
  }
  cache_->Release(packed);
  return r;
}

KOLO_RESULT CMwInterface::SetEsciForm() {
  uint8_t form = 0;
  ReadFirstByte(kIdEsciForm, &form);
  return CallSetValue(MW_VALUE_ESCI_FORM, &form);
}

KOLO_RESULT CMwInterface::SetBitLength() {
  int32_t bits = 0;
  if (!ReadInt(kIdBitsPerPixel, &bits)) return KOLO_ERR_INTERNAL;
  return CallSetValue(MW_VALUE_BITLEN, &bits);
}

KOLO_RESULT CMwInterface::GetLayersInkCode(const MWIF_INIT_PARAM* init, uint8_t* codes) {
  MW_LAYERS_INK_CODE layers = {};
  // A count of 0 out-groups means one, as everywhere in the system.
  layers.in_layer_num = std::max(init->p_base_info->out_group_info_num, 1);
  layers.in_base_ink_num = init->inkNum;
  layers.p_in_base_ink = init->ht_inkCode;
  layers.in_layers_ink_num = static_cast<int16_t>(ink_count_);
  layers.p_out_layers_ink = codes;
  return CallGetValue(MW_VALUE_LAYERS_INK_CODE, &layers);
}

KOLO_RESULT CMwInterface::StartPage(const MWIF_INIT_PARAM* init) {
  KOLO_RESULT r = SetBitLength();
  if (r != KOLO_OK) return r;
  auto* codes = new (std::nothrow) uint8_t[std::max(ink_count_, 1)]();
  if (!codes) return KOLO_ERR_MEMORY;
  r = GetLayersInkCode(init, codes);
  if (r == KOLO_OK) r = CallStartPage(0, codes);
  delete[] codes;
  return r;
}

KOLO_RESULT CMwInterface::DoMicroWeave(const MWIF_DO_PARAM* param) {
  if (param->bPageEnd == 1 && param->data == nullptr) {
    trace_.Enter("MW_EndPage");
    return Finish(MW_EndPage(engine_));
  }
  // The line step divides by the ink count.
  if (param->inkNum <= 0 || param->size < 0) return KOLO_ERR_INTERNAL;
  const int64_t step = param->size / param->inkNum;
  for (int32_t first = 0; first < param->htLineNum; first += 2) {
    const int32_t lines = std::min(2, param->htLineNum - first);
    const uint8_t* buffers[2] = {};
    for (int32_t j = 0; j < lines; ++j)
      buffers[j] = param->data ? param->data + (first + j) * step : nullptr;
    const int64_t position = static_cast<int64_t>(param->rasterLine) + first;
    const MW_RASTERDATA data = {buffers, param->inkOffset, static_cast<int16_t>(lines),
                                FitsInt32(position) ? static_cast<int32_t>(position) : -1};
    const KOLO_RESULT r = CallDrawData(&data);
    if (r != KOLO_OK) return r;
  }
  return KOLO_OK;
}

KOLO_RESULT CMwInterface::MoveDown(int32_t lines, int32_t position) {
  const MW_RASTERDATA data = {nullptr, 0, static_cast<int16_t>(lines), position};
  return CallDrawData(&data) == KOLO_OK ? KOLO_OK : KOLO_ERR_INTERNAL;
}

void CMwInterface::EndJob() {
  if (engine_) {
    trace_.Enter("MW_EndJob");
    MW_EndJob(engine_);
    trace_.LeavePlain();
  }
  engine_ = nullptr;
  job_active_ = 0;
}

// ---------------------------------------------------------------------------
// Engine calls

KOLO_RESULT CMwInterface::Map(int32_t status) { return MwStatusToModule(trace_.Logger(), status); }

KOLO_RESULT CMwInterface::Finish(int32_t status) {
  const KOLO_RESULT r = Map(status);
  trace_.Leave(r);
  return r;
}

KOLO_RESULT CMwInterface::CallStartJob() {
  const MW_PRINTDATA_INFO info = {static_cast<int32_t>(h_size_), length_, static_cast<int16_t>(ink_count_)};
  trace_.EnterStartJob(&identifier_, &info, &option_, &value_);
  return Finish(MW_StartJob(&engine_, &identifier_, &info, &option_, &value_, &services_));
}

KOLO_RESULT CMwInterface::CallStartPage(int32_t leftoffset, const uint8_t* p_ink) {
  trace_.EnterStartPage(leftoffset, p_ink);
  return Finish(MW_StartPage(engine_, leftoffset, p_ink));
}

KOLO_RESULT CMwInterface::CallDrawData(const MW_RASTERDATA* data) {
  trace_.EnterDrawData(data);
  return Finish(MW_DrawData(engine_, data));
}

// Traced after the call, with the record it filled.
KOLO_RESULT CMwInterface::CallGetValue(int32_t kind, void* record) {
  const int32_t status = MW_GetValue(engine_, kind, record);
  trace_.EnterGetValue(kind, record);
  return Finish(status);
}

KOLO_RESULT CMwInterface::CallSetValue(int32_t kind, const void* value) {
  trace_.EnterSetValue(kind, value);
  return Finish(MW_SetValue(engine_, kind, value));
}
