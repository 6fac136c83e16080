#include "tone/front/resource_manager.h"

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

}  // namespace

KOLO_RESULT CResourceManager::Init(int32_t print_mode, const char* path, const char* folder,
                                   const CHtParam& /*param*/) {
  if (path == nullptr) return KOLO_ERR_PARAM;
  print_mode_ = print_mode;
  path_ = path;
  folder_ = folder;
  return KOLO_OK;
}

void* CResourceManager::GetResource(int32_t /*id*/, int32_t* /*size*/) { return nullptr; }

void* CResourceManager::Get(int32_t /*key*/, int32_t /*id*/, int32_t* /*size*/) { return nullptr; }

void CResourceManager::Release(void* /*data*/) {}

int32_t CResourceManager::NeedsRebuild(const CHtParam& /*param*/) const { return 0; }

int32_t CResourceManager::DualNeeded(const CHtParam& param) const {
  const IMAGE_INFO* image = param.ConversionImage();
  if (image == nullptr || !IsRgbOrCmyk(image->data_type)) return 0;
  if (FirstByte(param, ht_param::kTotalInkSwitch) != 0) return 1;
  return HtFirstInt(param, ht_param::kTotalInkLimit, -1) >= 0 ? 1 : 0;
}

void CResourceManager::SetDoubleGamma(int32_t /*count*/, const int32_t* /*dg0*/, const int32_t* /*dg255*/) {}

void CResourceManager::SetColorOrder(int32_t /*count*/, const uint8_t* /*codes*/) {}

void CResourceManager::SetMultiDuty(int32_t /*count*/, const int32_t* /*values*/) {}

void CResourceManager::SetInkLimiter(const CInkLimiter* /*limiter*/) {}
