#include "core/params/calib_profile_check.h"

#include <cstring>

#include "common/byte_reader.h"
#include "common/strings.h"
#include "core/params/param_ids.h"

namespace {

constexpr uint8_t kKeccSignature[4] = {'K', 'E', 'C', 'C'};
// The first bytes of a compressed resource.
constexpr uint8_t kCompressedSignature[7] = {0x7A, 0xCF, 0x86, 0x5C, 0x7D, 0x90, 0x3C};
constexpr uint8_t kPrinterClass[4] = {'p', 'r', 't', 'r'};
constexpr uint8_t kCmykSpace[4] = {'C', 'M', 'Y', 'K'};
constexpr uint8_t kRgbSpace[4] = {'R', 'G', 'B', ' '};
constexpr uint8_t kDescTag[4] = {'d', 'e', 's', 'c'};

constexpr int32_t kProfileSizeOffset = 0;
constexpr int32_t kDeviceClassOffset = 12;
constexpr int32_t kColorSpaceOffset = 16;
constexpr int32_t kDateTimeOffset = 24;
constexpr int32_t kTagCountOffset = 128;
constexpr int32_t kTagEntrySize = 12;
// Within a text description: the ASCII count, then the ASCII text.
constexpr int64_t kDescCountOffset = 8;
constexpr int64_t kDescTextOffset = 12;

// Size-query answer for `needed` elements of `element_bytes` at `source`.
template <typename T>
KOLO_RESULT Answer(const void* source, int32_t needed, T* buffer, int32_t* count) {
  if (!buffer || *count < needed) {
    *count = needed;
    return needed > 0 ? KOLO_ERR_BUFFER : KOLO_OK;
  }
  if (needed > 0) std::memcpy(buffer, source, static_cast<size_t>(needed) * sizeof(T));
  *count = needed;
  return KOLO_OK;
}

const char kMsgIllegalResource[] = "CALIB:Calib Resource is illegal data.!\n";
const char kMsgIllegalProfile[] = "CALIB:Media Profile is illegal data.!\n";
const char kMsgIllegalSpace[] = "CALIB:Media Profile is illegal data(color spase).!\n";
const char kMsgSpaceDiffers[] =
    "CALIB:Color Space of Profile is different in Calib Resouce and Profile!\n";
const char kMsgSizeDiffers[] =
    "CALIB:File size of Profile is different in Calib Resouce and Profile!\n";
const char kMsgDateDiffers[] =
    "CALIB:Create date of Profile is different in Calib Resouce and Profile!\n";
const char kMsgNameDiffers[] =
    "CALIB:File name of Profile is different in Calib Resouce and Profile!\n";

}  // namespace

IccHeaderView::IccHeaderView(const uint8_t* data, int32_t size)
    : data_(data), size_(data && size > 0 ? size : 0) {}

uint32_t IccHeaderView::U32(int32_t offset) const { return LoadBe32(data_ + offset); }
uint16_t IccHeaderView::U16(int32_t offset) const { return LoadBe16(data_ + offset); }

bool IccHeaderView::IsPrinterProfile() const {
  return size_ >= kHeaderSize && std::memcmp(data_ + kDeviceClassOffset, kPrinterClass, 4) == 0;
}

KOLO_RESULT IccHeaderView::GetColorSpace(uint8_t* buffer, int32_t* size) const {
  if (!size || !IsPrinterProfile()) return KOLO_ERR_PARAM;
  return Answer(data_ + kColorSpaceOffset, kColorSpaceSize, buffer, size);
}

KOLO_RESULT IccHeaderView::GetProfileSize(uint32_t* buffer, int32_t* count) const {
  if (!count || !IsPrinterProfile()) return KOLO_ERR_PARAM;
  uint32_t value = U32(kProfileSizeOffset);
  return Answer(&value, 1, buffer, count);
}

KOLO_RESULT IccHeaderView::GetDateTime(uint16_t* buffer, int32_t* count) const {
  if (!count || !IsPrinterProfile()) return KOLO_ERR_PARAM;
  uint16_t values[kDateTimeCount];
  for (int32_t i = 0; i < kDateTimeCount; ++i) values[i] = U16(kDateTimeOffset + 2 * i);
  return Answer(values, kDateTimeCount, buffer, count);
}

bool IccHeaderView::FindDescription(const uint8_t** text, uint32_t* count) const {
  if (!text || !count || !IsPrinterProfile() || size_ < kTagTableOffset) return false;
  // Only the tag entries that lie within the profile are looked at, whatever
  // count the profile claims.
  int64_t claimed = U32(kTagCountOffset);
  int64_t fits = (static_cast<int64_t>(size_) - kTagTableOffset) / kTagEntrySize;
  int64_t entries = claimed < fits ? claimed : fits;
  const ByteReader in(data_, static_cast<uint64_t>(size_));
  int64_t desc_offset = -1;
  for (int64_t i = 0; i < entries; ++i) {
    const int64_t entry = kTagTableOffset + i * kTagEntrySize;
    if (std::memcmp(data_ + entry, kDescTag, 4) == 0) desc_offset = in.Be32At(entry + 4);
  }
  if (desc_offset < 0 || !in.Fits(desc_offset, kDescTextOffset)) return false;
  const uint32_t length = in.Be32At(desc_offset + kDescCountOffset);
  if (!in.Fits(desc_offset + kDescTextOffset, length)) return false;
  *text = data_ + desc_offset + kDescTextOffset;
  *count = length;
  return true;
}

KOLO_RESULT IccHeaderView::GetDescription(char* buffer, int32_t* size) const {
  if (!size) return KOLO_ERR_PARAM;
  const uint8_t* text;
  uint32_t count;
  if (!FindDescription(&text, &count)) return KOLO_ERR_PARAM;
  // Bounded by the profile size, which is an int32_t.
  return Answer(text, static_cast<int32_t>(count), buffer, size);
}

CCalibProfileCheck::CCalibProfileCheck() : data_(nullptr), size_(0) { message_[0] = '\0'; }

void CCalibProfileCheck::SetData(const uint8_t* data, int32_t size) {
  data_ = data;
  size_ = data && size > 0 ? size : 0;
}

void CCalibProfileCheck::SetMessage(const char* text) { StrCopy(message_, kMessageCapacity, text); }

CCalibProfileCheck::Signature CCalibProfileCheck::SignatureOf(const uint8_t* data, int32_t size) {
  if (!data || size <= kMinimumSize) return kSignatureNone;
  if (std::memcmp(data, kKeccSignature, sizeof(kKeccSignature)) == 0) return kSignatureKecc;
  if (std::memcmp(data, kCompressedSignature, sizeof(kCompressedSignature)) == 0)
    return kSignatureCompressed;
  return kSignatureNone;
}

int32_t CCalibProfileCheck::IsValid() {
  if (!data_ || size_ <= kMinimumSize) return 0;
  if (SignatureOf(data_, size_) != kSignatureNone) return 1;
  SetMessage(kMsgIllegalResource);
  return 0;
}

int32_t CCalibProfileCheck::CheckMediaProfile(const uint8_t* profile, int32_t size,
                                              int32_t cmyk_allowed, int32_t rgb_allowed) {
  IccHeaderView view(profile, size);
  if (!view.IsPrinterProfile()) {
    SetMessage(kMsgIllegalProfile);
    return 0;
  }
  uint8_t space[IccHeaderView::kColorSpaceSize];
  int32_t length = sizeof(space);
  view.GetColorSpace(space, &length);
  if ((std::memcmp(space, kCmykSpace, 4) == 0 && !cmyk_allowed) ||
      (std::memcmp(space, kRgbSpace, 4) == 0 && !rgb_allowed)) {
    SetMessage(kMsgIllegalSpace);
    return 0;
  }
  return 1;
}

int32_t CCalibProfileCheck::Compare(const uint8_t* profile, int32_t size) {
  Signature signature = SignatureOf(data_, size_);
  if (signature == kSignatureNone || !profile || size <= 0) return 0;
  if (signature == kSignatureCompressed) return 1;

  IccHeaderView view(profile, size);
  const uint8_t* copy = data_ + kHeaderCopyOffset;

  uint8_t space[IccHeaderView::kColorSpaceSize];
  int32_t length = sizeof(space);
  if (view.GetColorSpace(space, &length) != KOLO_OK ||
      std::memcmp(space, copy + kColorSpaceOffset, sizeof(space)) != 0) {
    SetMessage(kMsgSpaceDiffers);
    return 0;
  }

  uint32_t profile_size = 0;
  int32_t count = 1;
  if (view.GetProfileSize(&profile_size, &count) != KOLO_OK ||
      profile_size != LoadBe32(copy + kProfileSizeOffset)) {
    SetMessage(kMsgSizeDiffers);
    return 0;
  }

  uint16_t stamp[IccHeaderView::kDateTimeCount];
  count = IccHeaderView::kDateTimeCount;
  bool same_date = view.GetDateTime(stamp, &count) == KOLO_OK;
  for (int32_t i = 0; same_date && i < IccHeaderView::kDateTimeCount; ++i)
    same_date = stamp[i] == LoadBe16(copy + kDateTimeOffset + 2 * i);
  if (!same_date) {
    SetMessage(kMsgDateDiffers);
    return 0;
  }

  // The profile's description (at most 256 bytes, as counted in the profile)
  // against the stored name with its NUL. The resource is larger than 768
  // bytes, so the name and one byte beyond its limit lie within it.
  const uint8_t* text;
  uint32_t text_count;
  const char* name = reinterpret_cast<const char*>(data_ + kNameOffset);
  uint32_t name_count = static_cast<uint32_t>(strnlen(name, kNameLimit)) + 1;
  if (!view.FindDescription(&text, &text_count) ||
      (text_count > kNameLimit ? kNameLimit : text_count) != name_count ||
      std::memcmp(text, name, name_count) != 0) {
    SetMessage(kMsgNameDiffers);
    return 0;
  }
  return 1;
}

int32_t CCalibProfileCheck::TakeMessage(char* buffer, int32_t capacity) {
  int32_t length = static_cast<int32_t>(strnlen(message_, kMessageCapacity));
  if (length > 0 && buffer && capacity > length) std::memcpy(buffer, message_, static_cast<size_t>(length) + 1);
  message_[0] = '\0';
  return length;
}

KOLO_RESULT CheckCalibrationValues(int32_t id_being_set, const CALIB_CHECK_VALUES& values,
                                   int32_t* matched, char* message, int32_t message_capacity) {
  if (!matched) return KOLO_ERR_PARAM;
  *matched = 0;
  CCalibProfileCheck check;

  bool resource_ok = false;
  if (values.calib && values.calib_size > 0) {
    check.SetData(values.calib, values.calib_size);
    resource_ok = check.IsValid() != 0;
    if (!resource_ok && id_being_set == param_id::kCalibResource) {
      check.TakeMessage(message, message_capacity);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
  }

  bool profile_ok = false;
  if (values.profile && values.profile_size > 0) {
    int32_t rgb = 0;
    int32_t cmyk = 0;
    for (int32_t i = 0; values.input_types && i < values.input_type_count; ++i) {
      int32_t type = values.input_types[i];
      if (type == 1 || type == -1) rgb = 1;
      if (type == 2 || type == -2) cmyk = 1;
    }
    profile_ok = check.CheckMediaProfile(values.profile, values.profile_size, cmyk, rgb) != 0;
    if (!profile_ok && id_being_set == param_id::kMediaProfile) {
      check.TakeMessage(message, message_capacity);
      return KOLO_ERR_PARAM_OUTRANGE;
    }
  }

  if (!resource_ok || !profile_ok) return KOLO_OK;
  *matched = check.Compare(values.profile, values.profile_size);
  if (!*matched) check.TakeMessage(message, message_capacity);
  return KOLO_OK;
}
