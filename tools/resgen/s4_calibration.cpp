// The calibration data of s4: an RGB->RGB device link that Little CMS makes
// from sRGB through its brightness/contrast abstract profile back to sRGB:
// lightness raised by kBrightness (L*), contrast kContrast (a little
// softer, so the lightened colours stay inside sRGB and the link is smooth),
// no hue, saturation or white-point change, relative colorimetric intent,
// sampled on 33 points per axis and written as a version 2.1 link of 8-bit
// tables (which the packer compresses well). The media profile it
// belongs to is Little CMS's sRGB profile as a printer-class (output)
// profile of version 2.1 named kMediaName, with its creation date fixed to
// 2026-01-01 00:00:00 so the generated set is the same on every build.
#include "tools/resgen/s4_calibration.h"

#include <lcms2.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "tools/resgen/s4_engine_ids.h"

namespace resgen {
namespace {

constexpr double kBrightness = 5.0;
constexpr double kContrast = 0.95;
constexpr int kAbstractPoints = 17;
constexpr int kLinkPoints = 33;
const char kMediaName[] = "s4 plain paper";
constexpr uint16_t kCreated[6] = {2026, 1, 1, 0, 0, 0};

std::vector<uint8_t> Save(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  std::vector<uint8_t> bytes;
  if (cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
    bytes.resize(size);
    if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) bytes.clear();
  }
  cmsCloseProfile(profile);
  if (bytes.size() < 128) throw std::runtime_error("calibration: Little CMS wrote no profile");
  // Little CMS stamps the time of saving; a fixed date keeps the generated
  // files the same from build to build.
  for (int i = 0; i < 6; ++i) {
    bytes[24 + 2 * i] = static_cast<uint8_t>(kCreated[i] >> 8);
    bytes[25 + 2 * i] = static_cast<uint8_t>(kCreated[i]);
  }
  return bytes;
}

std::vector<uint8_t> MediaProfile() {
  cmsHPROFILE p = cmsCreate_sRGBProfile();
  if (!p) throw std::runtime_error("calibration: no sRGB profile");
  cmsSetDeviceClass(p, cmsSigOutputClass);
  cmsSetProfileVersion(p, 2.1);
  cmsMLU* name = cmsMLUalloc(nullptr, 1);
  const bool named = name && cmsMLUsetASCII(name, "en", "US", kMediaName) &&
                     cmsWriteTag(p, cmsSigProfileDescriptionTag, name);
  if (name) cmsMLUfree(name);
  if (!named) {
    cmsCloseProfile(p);
    throw std::runtime_error("calibration: the media profile takes no name");
  }
  return Save(p);
}

std::vector<uint8_t> DeviceLink() {
  cmsHPROFILE chain[3] = {cmsCreate_sRGBProfile(),
                          cmsCreateBCHSWabstractProfile(kAbstractPoints, kBrightness, kContrast, 0, 0, 0, 0),
                          cmsCreate_sRGBProfile()};
  cmsHTRANSFORM t = nullptr;
  if (chain[0] && chain[1] && chain[2]) {
    t = cmsCreateMultiprofileTransform(chain, 3, TYPE_RGB_16, TYPE_RGB_16, INTENT_RELATIVE_COLORIMETRIC,
                                       cmsFLAGS_GRIDPOINTS(kLinkPoints));
  }
  for (cmsHPROFILE p : chain)
    if (p) cmsCloseProfile(p);
  if (!t) throw std::runtime_error("calibration: no sRGB to sRGB transform through the abstract profile");
  cmsHPROFILE link =
      cmsTransform2DeviceLink(t, 2.1, cmsFLAGS_GRIDPOINTS(kLinkPoints) | cmsFLAGS_8BITS_DEVICELINK);
  cmsDeleteTransform(t);
  if (!link) throw std::runtime_error("calibration: no device link");
  return Save(link);
}

void Put32(std::vector<uint8_t>& b, uint32_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

S4Calibration S4CalibrationSet() {
  S4Calibration set;
  set.media_profile = MediaProfile();
  set.device_link = DeviceLink();
  const std::vector<uint8_t> packed = PackS4Resource(set.device_link);
  if (packed.size() < 8 || packed[7] != 0xB9) throw std::runtime_error("calibration: the device link does not pack");

  std::vector<uint8_t>& d = set.data;
  d.assign(kS4CalibPayloadOffset, 0);
  std::memcpy(d.data(), "KECC", 4);
  Put32(d, kS4CalibHeaderLengthOffset, kS4CalibPayloadOffset - 8);
  std::memcpy(d.data() + kS4CalibProfileHeaderOffset, set.media_profile.data(), 128);
  std::memcpy(d.data() + kS4CalibProfileNameOffset, kMediaName, sizeof kMediaName);
  d.insert(d.end(), packed.begin(), packed.end());
  Put32(d, kS4CalibLengthOffset, static_cast<uint32_t>(d.size()));
  return set;
}

}  // namespace resgen
