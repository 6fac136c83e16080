// Whether a calibration resource was made for a given ICC media profile, and
// the small ICC header reader behind that check. Compiled into kolocore (the
// parameter table records the answer) and into kolotone (which applies the
// same validity test before it reads calibration data).
#pragma once

#include <cstdint>

#include "common/status.h"

// Reads the fields of an ICC profile header and its "desc" tag. Multi-byte
// fields are big-endian. The getters follow the size-query protocol (counts
// in elements; 0x02000000 with the count needed) and answer 0x0A000000 for
// anything but a readable printer profile.
class IccHeaderView {
 public:
  static constexpr int32_t kHeaderSize = 128;
  // The tag count follows the header, so the tag table needs 4 more bytes.
  static constexpr int32_t kTagTableOffset = kHeaderSize + 4;
  static constexpr int32_t kColorSpaceSize = 4;
  static constexpr int32_t kDateTimeCount = 6;

  IccHeaderView(const uint8_t* data, int32_t size);

  // At least a header and device class "prtr".
  bool IsPrinterProfile() const;
  KOLO_RESULT GetColorSpace(uint8_t* buffer, int32_t* size) const;
  KOLO_RESULT GetProfileSize(uint32_t* buffer, int32_t* count) const;
  // Year, month, day, hour, minute, second.
  KOLO_RESULT GetDateTime(uint16_t* buffer, int32_t* count) const;
  // The ASCII text of the last "desc" tag, its stored count of bytes.
  KOLO_RESULT GetDescription(char* buffer, int32_t* size) const;
  // The same text in place; false when the tag table or the text does not
  // lie within the profile.
  bool FindDescription(const uint8_t** text, uint32_t* count) const;

 private:
  uint32_t U32(int32_t offset) const;
  uint16_t U16(int32_t offset) const;
  const uint8_t* data_;
  int32_t size_;
};

class CCalibProfileCheck {
 public:
  // A resource must be larger than this.
  static constexpr int32_t kMinimumSize = 768;
  static constexpr int32_t kHeaderCopyOffset = 292;
  static constexpr int32_t kNameOffset = 420;
  static constexpr int32_t kNameLimit = 256;
  static constexpr int32_t kMessageCapacity = 2048;

  enum Signature { kSignatureNone, kSignatureKecc, kSignatureCompressed };

  CCalibProfileCheck();

  // The resource bytes, not owned.
  void SetData(const uint8_t* data, int32_t size);
  // 1 for a resource of more than 768 bytes with a known signature; 0
  // otherwise, with a message when only the signature is wrong.
  int32_t IsValid();
  // 1 when the profile is a printer profile whose colour space is allowed.
  int32_t CheckMediaProfile(const uint8_t* profile, int32_t size, int32_t cmyk_allowed,
                            int32_t rgb_allowed);
  // 1 when the profile is the one the resource was made for, else 0 (with a
  // message when a field differs).
  int32_t Compare(const uint8_t* profile, int32_t size);
  // The message length; the message is copied when it and its NUL fit, and
  // cleared in any case.
  int32_t TakeMessage(char* buffer, int32_t capacity);

  // The signature of resource bytes; kSignatureNone for 768 bytes or fewer.
  static Signature SignatureOf(const uint8_t* data, int32_t size);

 private:
  void SetMessage(const char* text);

  const uint8_t* data_;
  int32_t size_;
  char message_[kMessageCapacity];
};

// What the parameter table hands the check when the calibration resource or
// the media profile has just been stored.
struct CALIB_CHECK_VALUES {
  const uint8_t* calib;  // calibration resource (0x64C), may be null
  int32_t calib_size;
  const uint8_t* profile;  // media profile (0x656), may be null
  int32_t profile_size;
  const int32_t* input_types;  // 0x11D: 1/-1 admit RGB, 2/-2 admit CMYK
  int32_t input_type_count;
};

// Checks resource and profile after `id_being_set` (0x64C or 0x656) was
// stored. *matched receives the new value of 0x657. Only a failure of the
// value being set is reported (0x03000000, its message copied into
// `message`); a mismatch leaves its message there and answers 0.
KOLO_RESULT CheckCalibrationValues(int32_t id_being_set, const CALIB_CHECK_VALUES& values,
                                   int32_t* matched, char* message, int32_t message_capacity);
