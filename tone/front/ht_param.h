// The parameter context of one HTIF_Initialize or HTIF_ReInitCheck: kolocore's
// parameter store behind the callbacks of the initialisation record, with the
// conversion's own overrides (KOLO_CUSTOM_PARAM records) in front of it, and
// the page records the record points to.
#pragma once

#include <cstdint>
#include <vector>

#include "common/htif_records.h"
#include "common/status.h"

class CHtParam {
 public:
  CHtParam() = default;

  // Takes the callbacks and page records of init. Indexes that lie outside
  // the record's counts give no record.
  void Init(const HTIF_INIT_PARAM& init);

  // The value of an internal id: the last override of the conversion whose
  // public id maps to it, else the store's value (a null pointer when it has
  // none). element_size and type (may be null) get the store's element size
  // and parameter type, 0 for an override. 0x0A000000 for a null out
  // pointer, 0x7F000000 without the read callback or its store.
  KOLO_RESULT GetValue(int32_t id, void** value, int32_t* count, int32_t* element_size = nullptr,
                       int32_t* type = nullptr) const;
  // Writes through the write callback and returns its answer; 0x0A000000
  // without the callback or its store.
  KOLO_RESULT SetValue(int32_t id, const void* values, int32_t count) const;

  // The store alone, without the page records and the conversion's
  // overrides: a context that may outlive the call it came with.
  CHtParam StoreOnly() const;

  // Whether a KOLO_CUSTOM_PARAM with this public id may override a parameter.
  static bool IsAcceptedCustomId(int32_t public_id);

  bool HasReadCallback() const { return get_func_ != nullptr && get_param_ != nullptr; }
  const BASE_INFO* BaseInfo() const { return base_info_; }
  const CONV_INFO* Conversion() const { return conversion_; }
  const IMAGE_INFO* ConversionImage() const { return conversion_image_; }
  int32_t ConversionIndex() const { return conv_index_; }
  int32_t ImageNum() const { return image_num_; }
  // The image at index, or null outside the page's images.
  const IMAGE_INFO* Image(int32_t index) const;
  int32_t CccNum() const { return ccc_num_; }
  const CCC* Ccc() const { return ccc_; }
  // One image per colour-convert-channel record (null for an index outside
  // the page's images); false when the list could not be made.
  bool HasCccImages() const { return ccc_images_ok_; }
  const IMAGE_INFO* CccImage(int32_t record) const;
  int32_t CmmSubtypeProper() const { return cmm_subtype_proper_; }
  int32_t InputImageIsWhite() const { return input_img_is_white_; }
  // 1 when some image of the page is a tag image (data type 4 with the tag
  // code first) or the conversion's image carries the tag code, else 0.
  int32_t HasTagChannel() const;

 private:
  void* get_param_ = nullptr;
  PARAM_GET_VALUE_FUNC get_func_ = nullptr;
  void* set_param_ = nullptr;
  PARAM_SET_VALUE_FUNC set_func_ = nullptr;
  const BASE_INFO* base_info_ = nullptr;
  const IMAGE_INFO* images_ = nullptr;
  int32_t image_num_ = 0;
  const IMAGE_INFO* conversion_image_ = nullptr;
  const CONV_INFO* conversion_ = nullptr;
  int32_t conv_index_ = -1;
  std::vector<const IMAGE_INFO*> ccc_images_;
  bool ccc_images_ok_ = false;
  const CCC* ccc_ = nullptr;
  int32_t ccc_num_ = 0;
  int32_t cmm_subtype_proper_ = 0;
  int32_t input_img_is_white_ = 0;
  int32_t tag_image_ = 0;
};

// Integer values of an id: *values and *count stay null and 0 when it has no
// value or its elements are not 32-bit words. The status of GetValue.
KOLO_RESULT HtReadInts(const CHtParam& param, int32_t id, const int32_t** values, int32_t* count);
// The first element of an id, or fallback when it has none.
int32_t HtFirstInt(const CHtParam& param, int32_t id, int32_t fallback);
// The bytes of an id: *bytes and *length stay null and 0 when it has no value
// (an override's values count as bytes). The status of GetValue.
KOLO_RESULT HtReadBytes(const CHtParam& param, int32_t id, const uint8_t** bytes, int32_t* length);
// The text of an id into dst (size bytes, at most size - 1 characters, ended
// at its count); empty when it has none. 1 when a value was there, 0 when
// not, -1 (dst empty) when the text does not fit: a cut path would name
// another file.
int32_t HtReadText(const CHtParam& param, int32_t id, char* dst, int32_t size);
