// What the comparisons with Little CMS 2 share: profiles both sides read
// from the same bytes, the profiles Little CMS writes from them, grids of
// device samples, and the conversion of device results to Lab through the
// destination profile, so both sides are judged alike.
#pragma once

#include <gtest/gtest.h>
#include <lcms2.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/tone/cmm/lcms_bytes.h"
#include "tone/cmm/cmm.h"

namespace cmm_lcms {

using Samples = std::vector<uint16_t>;
constexpr cmsUInt32Number kLcmsFlags = cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE;

// The context CMYK profiles are read in: its plugin interpolates tables of
// three and four inputs multilinearly, as the module does.
cmsContext MultilinearContext();

// A profile both sides read from the same bytes.
struct Profile {
  std::string name;
  std::vector<uint8_t> bytes;
  cmsHPROFILE lcms = nullptr;
  CMM_PROFILE* ours = nullptr;
  int channels = 0;    // of the data colour space
  bool v4 = false;     // with one in a chain Little CMS compensates black at intents 0 and 2
  bool table = false;  // its black is not zero, so that compensation changes colours

  ~Profile() {
    if (lcms) cmsCloseProfile(lcms);
    if (ours) CMM_CloseProfile(ours);
  }
};
using ProfilePtr = std::shared_ptr<Profile>;

ProfilePtr FromBytes(const std::string& name, std::vector<uint8_t> bytes);

// The profile at path, or a skip that names the missing file.
#define LOAD_OR_SKIP(var, path, label)                                          \
  ::cmm_lcms::ProfilePtr var;                                                   \
  do {                                                                          \
    if (std::string(path).empty() || ::cmm_lcms::ReadAll(path).empty())         \
      GTEST_SKIP() << "profile " << label << " is not installed";              \
    var = ::cmm_lcms::FromBytes(label, ::cmm_lcms::ReadAll(path));              \
    ASSERT_TRUE(var) << label << " does not open";                              \
  } while (0)

// A v4 copy of a v2 table profile: Little CMS writes its tables as
// lutAtoBType and lutBtoAType.
std::vector<uint8_t> V4TableCopy(const Profile& source);
// A version 2 Lab profile: with a version 4 one in the chain Little CMS
// would compensate black at intents 0 and 2 by itself.
cmsHPROFILE LabProfile();
// A v4 RGB profile whose tables are CLUTs sampled from an RGB profile.
std::vector<uint8_t> V4SampledRgb(const Profile& source);
// A device link of the given version Little CMS writes from two profiles.
std::vector<uint8_t> DeviceLink(const Profile& a, const Profile& b, double version);

cmsUInt32Number Format16(int channels);
// Device samples of a grid: 256 levels for one channel, 17 per axis for
// three, 9 per axis for four.
Samples DeviceGrid(int channels);
std::vector<cmsCIELab> DeviceToLab(const Profile& p, const Samples& device, int intent);
// The intents a chain is compared at: with a v4 profile and a table profile
// in it only 1, since Little CMS compensates black at 0 and 2 by itself.
std::vector<int> Intents(const Profile& a, const Profile* b = nullptr);

}  // namespace cmm_lcms
