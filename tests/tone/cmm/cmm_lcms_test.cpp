// The module against Little CMS 2 on the Debian profiles and on v4 profiles
// Little CMS writes from them: every profile's direct device-to-PCS and
// PCS-to-device links, and unsampled two-profile chains, agree within
// ΔE76 1 on a grid of inputs. Device results are taken to Lab through the
// destination profile by Little CMS, so both sides are judged alike.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "cmm_profile_paths.h"
#include "tests/tone/cmm/cmm_lcms_support.h"
#include "tone/cmm/cmm_link.h"
#include "tone/cmm/cmm_transform.h"

namespace {

using namespace cmm_lcms;

// The returned pointer owns the transform and frees it with CmmDestroyTransform. A failed build is
// reported by EXPECT, which does not stop the test, so callers assert the pointer before they look
// at its stages.
std::unique_ptr<CMM_TRANSFORM, decltype(&CmmDestroyTransform)> Build(std::vector<CMM_PROFILE_ENTRY> entries,
                                                                     uint32_t flags) {
  CMM_TRANSFORM_FLAGS f{};
  f.flags = flags;
  CMM_TRANSFORM* t = nullptr;
  int32_t status = CmmBuildTransform(entries.data(), static_cast<int32_t>(entries.size()), 3, &f, &t);
  EXPECT_EQ(status, CMM_OK);
  return {t, CmmDestroyTransform};
}

// Only the pipeline of the first stage is run, so the whole conversion has to lie in that stage;
// CheckDirectLinks and CheckChain assert CMM_KIND_DIRECT before they call this. The pixel count
// follows from the input size: a grid of 17 levels per axis for three channels is 14739 samples,
// so 4913 pixels.
Samples RunOurs(const CMM_TRANSFORM* t, const Samples& in, int in_channels, int out_channels) {
  const CMM_PIPELINE& p = t->stages[0].pipeline;
  const int32_t pixels = static_cast<int32_t>(in.size() / in_channels);
  Samples out(static_cast<size_t>(pixels) * out_channels);
  CMM_RUN_FORMAT format{16, 16, in_channels, out_channels};
  EXPECT_EQ(CmmRunPipelinePixels(&p, &format, pixels, in.data(), out.data()), CMM_OK);
  return out;
}

double DeltaE(const cmsCIELab& a, const cmsCIELab& b) { return cmsDeltaE(&a, &b); }

// The size check keeps theirs[i] in range; its ASSERT leaves only this function, and the caller
// goes on. One worst sample is reported instead of a failure for each of the thousands of grid
// points.
void ExpectClose(const std::vector<cmsCIELab>& ours, const std::vector<cmsCIELab>& theirs, const std::string& what) {
  ASSERT_EQ(ours.size(), theirs.size());
  double worst = 0;
  size_t at = 0;
  for (size_t i = 0; i < ours.size(); ++i) {
    const double d = DeltaE(ours[i], theirs[i]);
    if (d > worst) {
      worst = d;
      at = i;
    }
  }
  EXPECT_LE(worst, 1.0) << what << ": worst at sample " << at << " ours (" << ours[at].L << ", " << ours[at].a << ", "
                        << ours[at].b << ") Little CMS (" << theirs[at].L << ", " << theirs[at].a << ", "
                        << theirs[at].b << ")";
}

// Our PCS samples (the profile's own connection space, as our pipeline
// encodes it) as Lab.
std::vector<cmsCIELab> OurPcsToLab(const Profile& p, const Samples& pcs) {
  const bool lab = cmsGetPCS(p.lcms) == cmsSigLabData;
  // In 16-bit Lab, version 4 puts L* 100 at 65535, while version 2 puts it at 65280 (0xFF00). A
  // neutral a or b is 32896 in the first (32896 x 255 / 65535 = 128) and 32768 in the second. The
  // wrong scale would shift the colours by about 0.4 percent of the range.
  const double scale = cmsGetEncodedICCversion(p.lcms) >= 0x4000000 ? 65535.0 : 65280.0;
  std::vector<cmsCIELab> out(pcs.size() / 3);
  for (size_t i = 0; i < out.size(); ++i) {
    const uint16_t* v = &pcs[3 * i];
    if (lab) {
      out[i] = {v[0] * 100.0 / scale, v[1] * 255.0 / scale - 128, v[2] * 255.0 / scale - 128};
    } else {
      // 16-bit XYZ holds 1.0 as 32768, in both profile versions, so scale plays no part here.
      cmsCIEXYZ xyz{v[0] / 32768.0, v[1] / 32768.0, v[2] / 32768.0};
      cmsXYZ2Lab(cmsD50_XYZ(), &out[i], &xyz);
    }
  }
  return out;
}

// The inverse of OurPcsToLab, with the same scales; a change to one encoding has to be made in
// both functions.
Samples LabToOurPcs(const Profile& p, const std::vector<cmsCIELab>& lab) {
  const bool is_lab = cmsGetPCS(p.lcms) == cmsSigLabData;
  const double scale = cmsGetEncodedICCversion(p.lcms) >= 0x4000000 ? 65535.0 : 65280.0;
  Samples out;
  // Values are limited before the cast because uint16_t would wrap: with the version 2 scale a =
  // 128 comes to 256 / 255 x 65280 = 65536, which would turn into 0, the far end of the axis.
  auto put = [&](double v) { out.push_back(static_cast<uint16_t>(v < 0 ? 0 : v > 65535 ? 65535 : std::lround(v))); };
  for (const cmsCIELab& c : lab) {
    if (is_lab) {
      put(c.L / 100 * scale);
      put((c.a + 128) / 255 * scale);
      put((c.b + 128) / 255 * scale);
    } else {
      cmsCIEXYZ xyz;
      cmsLab2XYZ(cmsD50_XYZ(), &xyz, &c);
      put(xyz.X * 32768);
      put(xyz.Y * 32768);
      put(xyz.Z * 32768);
    }
  }
  return out;
}

// Both one-profile links of p, run directly, against Little CMS.
void CheckDirectLinks(const Profile& p) {
  const Samples device = DeviceGrid(p.channels);
  for (int intent : Intents(p)) {
    SCOPED_TRACE(p.name + " intent " + std::to_string(intent));
    // With this flag a single profile makes a whole transform that ends in the connection space,
    // so the output has three channels whatever the device has.
    auto in = Build({{p.ours, intent}}, CMM_FLAG_DEVICE_TO_PCS);
    ASSERT_TRUE(in);
    ASSERT_EQ(in->stages[0].kind, CMM_KIND_DIRECT);
    const std::vector<cmsCIELab> theirs = DeviceToLab(p, device, intent);
    ExpectClose(OurPcsToLab(p, RunOurs(in.get(), device, p.channels, 3)), theirs, "device to PCS");

    // Back from the Lab of the same grid: in gamut, so both sides agree on
    // which device colour is meant; a and b within what 16-bit Lab holds.
    std::vector<cmsCIELab> back = theirs;
    // Both sides start from the limited values in back, not from theirs, so limiting a strongly
    // coloured sample (a = 140 becomes 127) changes the question for both alike and adds no
    // difference.
    for (cmsCIELab& c : back) {
      c.a = c.a < -128 ? -128 : (c.a > 127 ? 127 : c.a);
      c.b = c.b < -128 ? -128 : (c.b > 127 ? 127 : c.b);
    }
    auto out = Build({{p.ours, intent}}, CMM_FLAG_PCS_TO_DEVICE);
    ASSERT_TRUE(out);
    // Our side gets the Lab values rounded to 16 bits in the profile's own encoding, while Little
    // CMS gets the same values as doubles. The rounding is far below the tolerance of 1.
    const Samples ours = RunOurs(out.get(), LabToOurPcs(p, back), 3, p.channels);
    cmsHPROFILE lab = LabProfile();
    cmsHTRANSFORM t = cmsCreateTransform(lab, TYPE_Lab_DBL, p.lcms, Format16(p.channels), intent, kLcmsFlags);
    Samples lcms(ours.size());
    cmsDoTransform(t, back.data(), lcms.data(), static_cast<cmsUInt32Number>(back.size()));
    cmsDeleteTransform(t);
    cmsCloseProfile(lab);
    ExpectClose(DeviceToLab(p, ours, intent), DeviceToLab(p, lcms, intent), "PCS to device");
  }
}

// Runs a and b as one transform at the same intent on both sides. Flags of 0 ask for neither half,
// so the result is in the device space of b, and b is the profile that turns both results into
// Lab.
void CheckChain(const Profile& a, const Profile& b) {
  const Samples device = DeviceGrid(a.channels);
  for (int intent : Intents(a, &b)) {
    SCOPED_TRACE(a.name + " to " + b.name + " intent " + std::to_string(intent));
    auto t = Build({{a.ours, intent}, {b.ours, intent}}, 0);
    ASSERT_TRUE(t);
    // Asserted before RunOurs reads the pipeline of this stage.
    ASSERT_EQ(t->stages[0].kind, CMM_KIND_DIRECT);
    const Samples ours = RunOurs(t.get(), device, a.channels, b.channels);
    cmsHTRANSFORM x = cmsCreateTransform(a.lcms, Format16(a.channels), b.lcms, Format16(b.channels), intent, kLcmsFlags);
    Samples lcms(ours.size());
    // cmsDoTransform counts pixels, not samples, hence the division by the channels of a.
    cmsDoTransform(x, device.data(), lcms.data(), static_cast<cmsUInt32Number>(device.size() / a.channels));
    cmsDeleteTransform(x);
    ExpectClose(DeviceToLab(b, ours, intent), DeviceToLab(b, lcms, intent), "chain");
  }
}

// The type row our decoder finds for a profile's tag.
int32_t TagType(const Profile& p, const char* signature) {
  // CmmFindTag hands over a tag that the caller has to free, so the type is copied out first. When
  // the tag is not found the result is -1, and the comparisons with CMM_TYPE_MAB and CMM_TYPE_MBA
  // fail with the profile's name.
  CMM_DECODED_TAG* tag = nullptr;
  if (CmmFindTag(p.ours, signature, &tag) != CMM_OK) return -1;
  const int32_t type = tag->type_index;
  CmmFree(tag);
  return type;
}

using cmm_profiles::kColordRec709;
using cmm_profiles::kColordSrgb;
using cmm_profiles::kColordWide;
using cmm_profiles::kFreeGray;
using cmm_profiles::kFreeSrgb;
using cmm_profiles::kGsCmyk;
using cmm_profiles::kGsPsCmyk;
using cmm_profiles::kGsRgb;

}  // namespace

TEST(CmmAgainstLcms, DirectLinksOfTheDebianProfiles) {
  struct Case {
    const char* path;
    const char* label;
  };
  const Case cases[] = {
      {kColordSrgb, "colord sRGB.icc"},          {kColordRec709, "colord Rec709.icc"},
      {kColordWide, "colord WideGamutRGB.icc"},  {kFreeSrgb, "icc-profiles-free sRGB.icc"},
      {kFreeGray, "icc-profiles-free Gray.icc"}, {kGsRgb, "libgs-common default_rgb.icc"},
      {kGsCmyk, "libgs-common default_cmyk.icc"}, {kGsPsCmyk, "libgs-common ps_cmyk.icc"},
  };
  // The skip inside LOAD_OR_SKIP returns from the test body, so a file that is not installed ends
  // the loop at its row; the rows before it have been compared by then.
  for (const Case& c : cases) {
    LOAD_OR_SKIP(p, c.path, c.label);
    CheckDirectLinks(*p);
  }
}

TEST(CmmAgainstLcms, DirectLinksOfV4TableProfilesLcmsWrites) {
  LOAD_OR_SKIP(cmyk, kGsCmyk, "libgs-common default_cmyk.icc");
  LOAD_OR_SKIP(srgb, kColordSrgb, "colord sRGB.icc");
  ProfilePtr v4_cmyk = FromBytes("v4 CMYK (mAB/mBA)", V4TableCopy(*cmyk));
  ProfilePtr v4_rgb = FromBytes("v4 sampled RGB (mAB/mBA)", V4SampledRgb(*srgb));
  ASSERT_TRUE(v4_cmyk && v4_rgb);
  for (const Profile* p : {v4_cmyk.get(), v4_rgb.get()}) {
    // Pins down that these profiles really carry the multi-stage table types. Otherwise the
    // comparisons below could pass on the older table types and leave the mAB and mBA code unused.
    EXPECT_EQ(TagType(*p, "A2B0"), CMM_TYPE_MAB) << p->name;
    EXPECT_EQ(TagType(*p, "B2A0"), CMM_TYPE_MBA) << p->name;
  }
  CheckDirectLinks(*v4_cmyk);
  CheckDirectLinks(*v4_rgb);
}

TEST(CmmAgainstLcms, DeviceLinkLcmsWrites) {
  LOAD_OR_SKIP(srgb, kColordSrgb, "colord sRGB.icc");
  LOAD_OR_SKIP(wide, kColordWide, "colord WideGamutRGB.icc");
  ProfilePtr link = FromBytes("v4 sRGB to WideGamut link", DeviceLink(*srgb, *wide, 4.3));
  ASSERT_TRUE(link);
  EXPECT_EQ(TagType(*link, "A2B0"), CMM_TYPE_MAB);
  const Samples device = DeviceGrid(3);
  // A device link already runs from device to device, so it stands alone in the chain and takes
  // neither direction flag.
  auto t = Build({{link->ours, 0}}, 0);
  ASSERT_TRUE(t);
  const Samples ours = RunOurs(t.get(), device, 3, 3);
  // Little CMS takes a device link as the input profile with no output profile.
  cmsHTRANSFORM x = cmsCreateTransform(link->lcms, TYPE_RGB_16, nullptr, TYPE_RGB_16, 0, kLcmsFlags);
  Samples lcms(ours.size());
  cmsDoTransform(x, device.data(), lcms.data(), static_cast<cmsUInt32Number>(device.size() / 3));
  cmsDeleteTransform(x);
  // The link's output is WideGamut RGB, so the wide profile turns both results into Lab. The
  // intent of 1 here belongs to that reading and is independent of the 0 the link is run at.
  ExpectClose(DeviceToLab(*wide, ours, 1), DeviceToLab(*wide, lcms, 1), "device link");
}

TEST(CmmAgainstLcms, ChainsRunDirectly) {
  LOAD_OR_SKIP(srgb, kColordSrgb, "colord sRGB.icc");
  LOAD_OR_SKIP(rec709, kColordRec709, "colord Rec709.icc");
  LOAD_OR_SKIP(wide, kColordWide, "colord WideGamutRGB.icc");
  LOAD_OR_SKIP(free_srgb, kFreeSrgb, "icc-profiles-free sRGB.icc");
  LOAD_OR_SKIP(gray, kFreeGray, "icc-profiles-free Gray.icc");
  LOAD_OR_SKIP(gs_rgb, kGsRgb, "libgs-common default_rgb.icc");
  LOAD_OR_SKIP(cmyk, kGsCmyk, "libgs-common default_cmyk.icc");
  LOAD_OR_SKIP(ps_cmyk, kGsPsCmyk, "libgs-common ps_cmyk.icc");
  ProfilePtr v4_cmyk = FromBytes("v4 CMYK (mAB/mBA)", V4TableCopy(*cmyk));
  ASSERT_TRUE(v4_cmyk);
  // The pairs vary the channel counts: three to three, three to four, four to three and one to
  // three. The v4 copy of the CMYK profile brings an mBA table to the end of a chain.
  CheckChain(*srgb, *wide);
  CheckChain(*rec709, *gs_rgb);
  CheckChain(*free_srgb, *cmyk);
  CheckChain(*srgb, *ps_cmyk);
  CheckChain(*srgb, *v4_cmyk);
  CheckChain(*cmyk, *srgb);
  CheckChain(*ps_cmyk, *wide);
  CheckChain(*gray, *srgb);
}
