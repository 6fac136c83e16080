#include "tone/front/ht_param.h"

#include <cstring>
#include <limits>
#include <new>

#include "tone/front/ht_param_ids.h"

namespace {

struct CustomMapRow {
  int32_t internal_id;
  int32_t public_id;
};

// Internal ids a conversion may override, with the public id its
// KOLO_CUSTOM_PARAM records carry.
constexpr CustomMapRow kCustomMap[] = {
    {1543, 607}, {1537, 601}, {1538, 602}, {1539, 603}, {1540, 604},
    {1541, 605}, {1542, 606}, {1549, 613}, {1585, 615}, {1555, 619},
    {1591, 624}, {1628, 636}, {1552, 616}, {1553, 617}, {1631, 639},
};

// Public ids accepted at set-up; 624 and 636 are mapped but refused.
constexpr int32_t kAcceptedCustomIds[] = {607, 601, 602, 603, 604, 605, 606, 613, 615, 619, 639, 616, 617};

int32_t PublicIdOf(int32_t internal_id) {
  for (const CustomMapRow& row : kCustomMap)
    if (row.internal_id == internal_id) return row.public_id;
  return -1;
}

bool ListsCode(const IMAGE_INFO& image, int32_t code) {
  if (image.p_data_ch_code == nullptr) return false;
  for (int32_t i = 0; i < image.data_ch_num && i < KOLO_INK_NUM_MAX; ++i)
    if (image.p_data_ch_code[i] == code) return true;
  return false;
}

}  // namespace

void CHtParam::Init(const HTIF_INIT_PARAM& init) {
  get_param_ = init.m_getValueParam;
  get_func_ = init.m_getValueFunc;
  set_param_ = init.m_setValueParam;
  set_func_ = init.m_setValueFunc;
  base_info_ = init.p_base_info;
  cmm_subtype_proper_ = init.cmm_subtype_proper;
  input_img_is_white_ = init.ht_input_img_is_white;

  images_ = init.p_image_info;
  image_num_ = images_ != nullptr && init.ht_image_info_num > 0 ? init.ht_image_info_num : 0;

  conv_index_ = init.ht_conv_index;
  conversion_ = nullptr;
  if (init.p_conv_info != nullptr && conv_index_ >= 0 && conv_index_ < init.ht_conv_info_num)
    conversion_ = init.p_conv_info + conv_index_;
  conversion_image_ = conversion_ != nullptr ? Image(conversion_->image_index) : nullptr;

  ccc_ = init.p_color_conv_ch_info;
  ccc_num_ = ccc_ != nullptr && init.color_conv_ch_info_num > 0 ? init.color_conv_ch_info_num : 0;
  ccc_images_.clear();
  ccc_images_ok_ = true;
  try {
    ccc_images_.reserve(static_cast<size_t>(ccc_num_));
    for (int32_t i = 0; i < ccc_num_; ++i) ccc_images_.push_back(Image(ccc_[i].image_index));
  } catch (const std::bad_alloc&) {
    ccc_images_.clear();
    ccc_images_ok_ = false;
  }

  tag_image_ = 0;
  for (int32_t i = 0; i < image_num_; ++i) {
    const IMAGE_INFO& image = images_[i];
    if (image.data_type == KOLO_DATA_TYPE_MONO && image.data_ch_num > 0 && image.p_data_ch_code != nullptr &&
        image.p_data_ch_code[0] == kHtTagChannelCode)
      tag_image_ = 1;
  }
}

CHtParam CHtParam::StoreOnly() const {
  CHtParam store;
  store.get_param_ = get_param_;
  store.get_func_ = get_func_;
  store.set_param_ = set_param_;
  store.set_func_ = set_func_;
  return store;
}

const IMAGE_INFO* CHtParam::Image(int32_t index) const {
  if (index < 0 || index >= image_num_) return nullptr;
  return images_ + index;
}

const IMAGE_INFO* CHtParam::CccImage(int32_t record) const {
  if (record < 0 || static_cast<size_t>(record) >= ccc_images_.size()) return nullptr;
  return ccc_images_[static_cast<size_t>(record)];
}

int32_t CHtParam::HasTagChannel() const {
  if (tag_image_) return 1;
  return conversion_image_ != nullptr && ListsCode(*conversion_image_, kHtTagChannelCode) ? 1 : 0;
}

bool CHtParam::IsAcceptedCustomId(int32_t public_id) {
  for (int32_t id : kAcceptedCustomIds)
    if (id == public_id) return true;
  return false;
}

KOLO_RESULT CHtParam::GetValue(int32_t id, void** value, int32_t* count, int32_t* element_size,
                               int32_t* type) const {
  if (value == nullptr || count == nullptr) return KOLO_ERR_PARAM;
  if (!HasReadCallback()) return KOLO_ERR_INTERNAL;
  if (element_size != nullptr) *element_size = 0;
  if (type != nullptr) *type = 0;

  const int32_t public_id = PublicIdOf(id);
  if (public_id >= 0 && conversion_ != nullptr && conversion_->p_custom_param != nullptr) {
    const KOLO_CUSTOM_PARAM* found = nullptr;
    for (int32_t i = 0; i < conversion_->custom_param_num; ++i)
      if (conversion_->p_custom_param[i].param_id == public_id) found = &conversion_->p_custom_param[i];
    if (found != nullptr) {
      *count = found->num;
      *value = found->the_value;
      return KOLO_OK;
    }
  }

  void* pointer = nullptr;
  int32_t size = 0;
  int32_t kind = 0;
  *count = get_func_(get_param_, id, &pointer, &size, &kind);
  *value = pointer;
  if (element_size != nullptr) *element_size = size;
  if (type != nullptr) *type = kind;
  return KOLO_OK;
}

KOLO_RESULT CHtParam::SetValue(int32_t id, const void* values, int32_t count) const {
  if (set_func_ == nullptr || set_param_ == nullptr) return KOLO_ERR_PARAM;
  return static_cast<KOLO_RESULT>(set_func_(set_param_, id, values, count));
}

KOLO_RESULT HtReadInts(const CHtParam& param, int32_t id, const int32_t** values, int32_t* count) {
  *values = nullptr;
  *count = 0;
  void* pointer = nullptr;
  int32_t n = 0;
  int32_t size = 0;
  int32_t type = 0;
  const KOLO_RESULT result = param.GetValue(id, &pointer, &n, &size, &type);
  if (result != KOLO_OK) return result;
  // Scalars are stored as one word whatever element size the store reports;
  // an array of smaller elements would make the words run past the value.
  // Overrides (size 0) carry the parameter's own words.
  const bool words = size == 0 || size == 4 || (type > 0 && n == 1);
  if (pointer == nullptr || n <= 0 || !words) return KOLO_OK;
  *values = static_cast<const int32_t*>(pointer);
  *count = n;
  return KOLO_OK;
}

int32_t HtFirstInt(const CHtParam& param, int32_t id, int32_t fallback) {
  const int32_t* values = nullptr;
  int32_t count = 0;
  if (HtReadInts(param, id, &values, &count) != KOLO_OK || count < 1) return fallback;
  return values[0];
}

int32_t HtReadText(const CHtParam& param, int32_t id, char* dst, int32_t size) {
  if (dst == nullptr || size < 1) return 0;
  dst[0] = '\0';
  void* pointer = nullptr;
  int32_t count = 0;
  if (param.GetValue(id, &pointer, &count) != KOLO_OK || pointer == nullptr || count <= 0) return 0;
  const char* text = static_cast<const char*>(pointer);
  int32_t n = 0;
  while (n < count && n < size && text[n] != '\0') ++n;
  if (n >= size) return -1;
  std::memcpy(dst, text, static_cast<size_t>(n));
  dst[n] = '\0';
  return 1;
}

KOLO_RESULT HtReadBytes(const CHtParam& param, int32_t id, const uint8_t** bytes, int32_t* length) {
  *bytes = nullptr;
  *length = 0;
  void* pointer = nullptr;
  int32_t count = 0;
  int32_t size = 0;
  const KOLO_RESULT result = param.GetValue(id, &pointer, &count, &size);
  if (result != KOLO_OK) return result;
  if (pointer == nullptr || count <= 0) return KOLO_OK;
  const int64_t total = static_cast<int64_t>(count) * (size > 0 ? size : 1);
  if (total > std::numeric_limits<int32_t>::max()) return KOLO_OK;
  *bytes = static_cast<const uint8_t*>(pointer);
  *length = static_cast<int32_t>(total);
  return KOLO_OK;
}
