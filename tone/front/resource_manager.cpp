/*
 * Picks the file that serves an instance's resources, puts an edit layer over it when the print
 * settings ask for one, and routes reads and releases through the two. Init comes first: it
 * chooses the active resource, opens it, then makes the layer on top. Before that, reads return
 * null. NeedsRebuild later compares new settings with the layer that exists.
 */
#include "tone/front/resource_manager.h"

#include <new>

#include "tone/front/ht_param.h"
#include "tone/front/ht_param_ids.h"

namespace {

bool IsRgbOrCmyk(int32_t data_type) {
  return data_type == KOLO_DATA_TYPE_RGB || data_type == KOLO_DATA_TYPE_RGB16 ||
         data_type == KOLO_DATA_TYPE_CMYK || data_type == KOLO_DATA_TYPE_CMYK16;
}

// The first byte of a value, 0 when it has none.
uint8_t FirstByte(const CHtParam& param, int32_t id) {
  void* value = nullptr;
  int32_t count = 0;
  if (param.GetValue(id, &value, &count) != KOLO_OK || value == nullptr || count <= 0) return 0;
  return *static_cast<const uint8_t*>(value);
}

bool HasValue(const CHtParam& param, int32_t id) {
  void* value = nullptr;
  int32_t count = 0;
  return param.GetValue(id, &value, &count) == KOLO_OK && value != nullptr && count > 0;
}

}  // namespace

CResourceManager::CResourceManager() = default;

// Members are destroyed in reverse order of declaration, so the edit layer goes before the file_
// or overlay_ it reads from.
CResourceManager::~CResourceManager() = default;

KOLO_RESULT CResourceManager::Init(int32_t print_mode, const char* path, const char* folder, const CHtParam& param) {
  if (path == nullptr) return KOLO_ERR_PARAM;
  if (print_mode < kOverlayPrintModeMin) {
    if (!file_) file_.reset(new (std::nothrow) CResourceFile);
    active_ = file_.get();
  } else {
    if (!overlay_) overlay_.reset(new (std::nothrow) CResourceOverlay(print_mode));
    active_ = overlay_.get();
  }
  if (active_ == nullptr) return KOLO_ERR_PARAM;
  const KOLO_RESULT result = active_->Open(path, folder);
  if (result != KOLO_OK) return result;
  return CreateEdit(active_, param);
}

KOLO_RESULT CResourceManager::CreateEdit(CResourceBase* resource, const CHtParam& param) {
  // Dropped before the test, so settings that no longer ask for edits leave no old layer in the
  // path of requests.
  edit_.reset();
  if (EditWanted(param) == 0) return KOLO_OK;
  if (!HasResourceEdit()) return KOLO_ERR_SEQUENCE;
  edit_ = MakeResourceEdit(resource, param);
  return edit_ ? KOLO_OK : KOLO_ERR_MEMORY;
}

int32_t CResourceManager::EditWanted(const CHtParam& param) {
  const IMAGE_INFO* image = param.ConversionImage();
  // A missing conversion image does not rule out editing here, whereas DualNeeded answers 0 for
  // it.
  if (image != nullptr && !IsRgbOrCmyk(image->data_type)) return 0;
  // Calibration data alone is not enough; the match setting must be non-zero too.
  if (HasValue(param, ht_param::kCalibResource) && HtFirstInt(param, ht_param::kCalibMatch, 0) != 0) return 1;
  if (HtFirstInt(param, ht_param::kTotalInkLimit, -1) != -1) return 1;
  return FirstByte(param, ht_param::kTotalInkSwitch) != 0 ? 1 : 0;
}

int32_t CResourceManager::DualNeeded(const CHtParam& param) const {
  const IMAGE_INFO* image = param.ConversionImage();
  if (image == nullptr || !IsRgbOrCmyk(image->data_type)) return 0;
  if (FirstByte(param, ht_param::kTotalInkSwitch) != 0) return 1;
  // A limit of 0 counts as a limit: with the switch off, -1 or no value gives 0, while 0 or 50
  // gives 1.
  return HtFirstInt(param, ht_param::kTotalInkLimit, -1) >= 0 ? 1 : 0;
}

int32_t CResourceManager::NeedsRebuild(const CHtParam& param) const {
  const int32_t wanted = EditWanted(param);
  if (wanted != 0 && !edit_) return 1;
  if (wanted == 0) return edit_ ? 1 : 0;
  // The two lines above leave only the case of a layer that is wanted and exists, so edit_ is not
  // null here.
  return edit_->CalibChanged(param) != 0 || edit_->LimitChanged(param) != 0 || edit_->Flag820Changed(param) != 0
             ? 1
             : 0;
}

void* CResourceManager::GetResource(int32_t id, int32_t* size) {
  // The mode matters only in this method; Get goes through the layer even in kModeDirect.
  if (edit_ && mode_ == kModeEdit) return edit_->GetResource(kResourceKey, id, size);
  return active_ != nullptr ? active_->GetById(id, size) : nullptr;
}

void* CResourceManager::Get(int32_t key, int32_t id, int32_t* size) {
  if (edit_) return edit_->GetResource(key, id, size);
  return active_ != nullptr ? active_->Get(key, id, size) : nullptr;
}

void CResourceManager::Release(void* data) {
  if (data == nullptr || active_ == nullptr) return;
  // The edit layer's kept tables serve every later request.
  if (edit_ && edit_->IsCached(data)) return;
  active_->Release(data);
}

// The manager keeps no copy of what this and the next three setters pass on. The values reach only
// the present layer, so they must be set after Init, and again after another Init.
void CResourceManager::SetDoubleGamma(int32_t count, const int32_t dg0[], const int32_t dg255[]) {
  if (edit_) edit_->SetDoubleGamma(count, dg0, dg255);
}

void CResourceManager::SetColorOrder(int32_t count, const uint8_t codes[]) {
  if (edit_) edit_->SetColorOrder(count, codes);
}

void CResourceManager::SetMultiDuty(int32_t count, const int32_t values[]) {
  if (edit_) edit_->SetMultiDuty(count, values);
}

void CResourceManager::SetInkLimiter(const CInkLimiter* limiter) {
  if (edit_) edit_->SetInkLimiter(limiter);
}
