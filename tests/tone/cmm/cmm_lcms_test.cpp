// The module against Little CMS 2 on the Debian profiles and on v4 profiles
// Little CMS writes from them: every profile's direct device-to-PCS and
// PCS-to-device links, and unsampled two-profile chains, agree within
// ΔE76 1 on a grid of inputs. Device results are taken to Lab through the
// destination profile by Little CMS, so both sides are judged alike.
#include <gtest/gtest.h>
#include <lcms2.h>
#include <lcms2_plugin.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "cmm_profile_paths.h"
#include "tone/cmm/cmm_link.h"
#include "tone/cmm/cmm_transform.h"

namespace {

using Samples = std::vector<uint16_t>;
constexpr cmsUInt32Number kLcmsFlags = cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE;

// Little CMS interpolates tables of three and four inputs tetrahedrally; the
// module interpolates the tables of CMYK profiles (CMYK to PCS and PCS to
// CMYK) multilinearly, which on coarse tables (5 nodes per axis) differs by
// far more than ΔE 1 between the nodes. CMYK profiles are therefore read by
// Little CMS in a context whose plugin interpolates those tables as the
// module does.
template <class T>
void Multilinear(const T* in, T* out, const cmsInterpParams* p, double scale) {
  const int n = static_cast<int>(p->nInputs);
  int cell[MAX_INPUT_DIMENSIONS];
  double frac[MAX_INPUT_DIMENSIONS];
  for (int j = 0; j < n; ++j) {
    double v = in[j] / scale;
    v = v < 0 ? 0 : (v > 1 ? 1 : v);
    const double x = v * p->Domain[j];
    int c = static_cast<int>(x);
    if (c >= static_cast<int>(p->Domain[j])) c = static_cast<int>(p->Domain[j]) - 1;
    cell[j] = c;
    frac[j] = x - c;
  }
  const auto* table = static_cast<const T*>(p->Table);
  for (cmsUInt32Number o = 0; o < p->nOutputs; ++o) {
    double sum = 0;
    for (int k = 0; k < (1 << n); ++k) {
      double w = 1;
      size_t at = o;
      for (int j = 0; j < n; ++j) {
        const int upper = (k >> j) & 1;
        w *= upper ? frac[j] : 1 - frac[j];
        at += static_cast<size_t>(cell[j] + upper) * p->opta[n - 1 - j];
      }
      sum += w * table[at];
    }
    out[o] = static_cast<T>(scale == 1.0 ? sum : std::lround(sum));
  }
}

void Multilinear16(const cmsUInt16Number in[], cmsUInt16Number out[], const cmsInterpParams* p) {
  Multilinear<cmsUInt16Number>(in, out, p, 65535.0);
}
void MultilinearFloat(const cmsFloat32Number in[], cmsFloat32Number out[], const cmsInterpParams* p) {
  Multilinear<cmsFloat32Number>(in, out, p, 1.0);
}

cmsInterpFunction MultilinearFactory(cmsUInt32Number inputs, cmsUInt32Number, cmsUInt32Number flags) {
  cmsInterpFunction f;
  f.Lerp16 = nullptr;
  if (inputs == 3 || inputs == 4) {
    if (flags & CMS_LERP_FLAGS_FLOAT)
      f.LerpFloat = MultilinearFloat;
    else
      f.Lerp16 = Multilinear16;
  }
  return f;
}

cmsContext MultilinearContext() {
  static cmsPluginInterpolation plugin = {{cmsPluginMagicNumber, 2000, cmsPluginInterpolationSig, nullptr},
                                          MultilinearFactory};
  static cmsContext context = cmsCreateContext(&plugin, nullptr);
  return context;
}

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
    if (ours) CmmProfileClose(ours);
  }
};
using ProfilePtr = std::shared_ptr<Profile>;

ProfilePtr FromBytes(const std::string& name, std::vector<uint8_t> bytes) {
  auto p = std::make_shared<Profile>();
  p->name = name;
  p->bytes = std::move(bytes);
  const bool cmyk = p->bytes.size() >= 20 && std::string(p->bytes.begin() + 16, p->bytes.begin() + 20) == "CMYK";
  p->lcms = cmsOpenProfileFromMemTHR(cmyk ? MultilinearContext() : nullptr, p->bytes.data(),
                                     static_cast<cmsUInt32Number>(p->bytes.size()));
  CMM_PROFILE_SOURCE source{CMM_SOURCE_MEMORY, p->bytes.data(), static_cast<int32_t>(p->bytes.size()), 0};
  EXPECT_TRUE(p->lcms) << name << ": Little CMS does not open it";
  int32_t status = CmmProfileOpen(&source, &p->ours);
  if (status == CMM_OK) status = CmmCheckOpenedProfile(p->ours);
  EXPECT_EQ(status, CMM_OK) << name;
  if (!p->lcms || status != CMM_OK) return nullptr;
  p->channels = static_cast<int>(cmsChannelsOf(cmsGetColorSpace(p->lcms)));
  p->v4 = cmsGetEncodedICCversion(p->lcms) >= 0x4000000;
  p->table = cmsIsTag(p->lcms, cmsSigAToB0Tag) != 0;
  return p;
}

std::vector<uint8_t> ReadAll(const char* path) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen(path, "rb");
  if (!f) return bytes;
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  return bytes;
}

// The profile at path, or a skip that names the missing file.
#define LOAD_OR_SKIP(var, path, label)                                          \
  ProfilePtr var;                                                               \
  do {                                                                          \
    if (std::string(path).empty() || ReadAll(path).empty())                     \
      GTEST_SKIP() << "profile " << label << " is not installed";              \
    var = FromBytes(label, ReadAll(path));                                      \
    ASSERT_TRUE(var) << label << " does not open";                              \
  } while (0)

std::vector<uint8_t> Save(cmsHPROFILE h) {
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(h, nullptr, &size);
  std::vector<uint8_t> bytes(size);
  cmsSaveProfileToMem(h, bytes.data(), &size);
  return bytes;
}

// A v4 copy of a v2 table profile: Little CMS writes its tables as
// lutAtoBType and lutBtoAType.
std::vector<uint8_t> V4TableCopy(const Profile& source) {
  cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(h, 4.3);
  cmsSetDeviceClass(h, cmsGetDeviceClass(source.lcms));
  cmsSetColorSpace(h, cmsGetColorSpace(source.lcms));
  cmsSetPCS(h, cmsGetPCS(source.lcms));
  const cmsTagSignature tables[] = {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag,
                                    cmsSigBToA0Tag, cmsSigBToA1Tag, cmsSigBToA2Tag};
  for (cmsTagSignature sig : tables)
    if (auto* lut = static_cast<cmsPipeline*>(cmsReadTag(source.lcms, sig))) cmsWriteTag(h, sig, lut);
  cmsWriteTag(h, cmsSigMediaWhitePointTag, cmsD50_XYZ());
  std::vector<uint8_t> bytes = Save(h);
  cmsCloseProfile(h);
  return bytes;
}

// A version 2 Lab profile: with a version 4 one in the chain Little CMS
// would compensate black at intents 0 and 2 by itself.
cmsHPROFILE LabProfile() { return cmsCreateLab2Profile(nullptr); }

struct Sampler16 {
  cmsHTRANSFORM transform;
};

cmsInt32Number Sample(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
  cmsDoTransform(static_cast<Sampler16*>(cargo)->transform, in, out, 1);
  return 1;
}

// A v4 RGB profile whose tables are CLUTs sampled from an RGB profile.
std::vector<uint8_t> V4SampledRgb(const Profile& source) {
  cmsHPROFILE lab = LabProfile();
  cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(h, 4.3);
  cmsSetDeviceClass(h, cmsSigDisplayClass);
  cmsSetColorSpace(h, cmsSigRgbData);
  cmsSetPCS(h, cmsSigLabData);
  Sampler16 forward{cmsCreateTransform(source.lcms, TYPE_RGB_16, lab, TYPE_Lab_16, INTENT_RELATIVE_COLORIMETRIC, 0)};
  Sampler16 back{cmsCreateTransform(lab, TYPE_Lab_16, source.lcms, TYPE_RGB_16, INTENT_RELATIVE_COLORIMETRIC, 0)};
  // lutAtoBType and lutBtoAType want curves around a CLUT.
  auto table = [](int nodes, Sampler16* sampler) {
    cmsPipeline* lut = cmsPipelineAlloc(nullptr, 3, 3);
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, nodes, 3, 3, nullptr);
    cmsStageSampleCLut16bit(clut, Sample, sampler, 0);
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsPipelineInsertStage(lut, cmsAT_END, clut);
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    return lut;
  };
  cmsPipeline* a2b = table(17, &forward);
  cmsPipeline* b2a = table(33, &back);
  cmsWriteTag(h, cmsSigAToB0Tag, a2b);
  cmsWriteTag(h, cmsSigBToA0Tag, b2a);
  cmsWriteTag(h, cmsSigMediaWhitePointTag, cmsD50_XYZ());
  std::vector<uint8_t> bytes = Save(h);
  cmsPipelineFree(a2b);
  cmsPipelineFree(b2a);
  cmsDeleteTransform(forward.transform);
  cmsDeleteTransform(back.transform);
  cmsCloseProfile(h);
  cmsCloseProfile(lab);
  return bytes;
}

// A v4 device link Little CMS writes from two profiles.
std::vector<uint8_t> V4Link(const Profile& a, const Profile& b) {
  cmsHTRANSFORM t = cmsCreateTransform(a.lcms, TYPE_RGB_16, b.lcms, TYPE_RGB_16, INTENT_RELATIVE_COLORIMETRIC, 0);
  cmsHPROFILE link = cmsTransform2DeviceLink(t, 4.3, 0);
  std::vector<uint8_t> bytes = Save(link);
  cmsCloseProfile(link);
  cmsDeleteTransform(t);
  return bytes;
}

cmsUInt32Number Format16(int channels) {
  switch (channels) {
    case 1: return TYPE_GRAY_16;
    case 3: return TYPE_RGB_16;
    default: return TYPE_CMYK_16;
  }
}

// Device samples of a grid: 256 levels for one channel, 17 per axis for
// three, 9 per axis for four.
Samples DeviceGrid(int channels) {
  const int n = channels == 1 ? 256 : channels == 3 ? 17 : 9;
  int total = 1;
  for (int c = 0; c < channels; ++c) total *= n;
  Samples s;
  for (int i = 0; i < total; ++i) {
    int rest = i;
    for (int c = channels - 1; c >= 0; --c) {
      s.push_back(static_cast<uint16_t>((rest % n) * 65535 / (n - 1)));
      rest /= n;
    }
  }
  return s;
}

std::vector<cmsCIELab> DeviceToLab(const Profile& p, const Samples& device, int intent) {
  cmsHPROFILE lab = LabProfile();
  cmsHTRANSFORM t = cmsCreateTransform(p.lcms, Format16(p.channels), lab, TYPE_Lab_DBL, intent, kLcmsFlags);
  std::vector<cmsCIELab> out(device.size() / p.channels);
  cmsDoTransform(t, device.data(), out.data(), static_cast<cmsUInt32Number>(out.size()));
  cmsDeleteTransform(t);
  cmsCloseProfile(lab);
  return out;
}

std::unique_ptr<CMM_TRANSFORM, decltype(&CmmDestroyTransform)> Build(std::vector<CMM_PROFILE_ENTRY> entries,
                                                                     uint32_t flags) {
  CMM_TRANSFORM_FLAGS f{};
  f.flags = flags;
  CMM_TRANSFORM* t = nullptr;
  int32_t status = CmmBuildTransform(entries.data(), static_cast<int32_t>(entries.size()), 3, &f, &t);
  EXPECT_EQ(status, CMM_OK);
  return {t, CmmDestroyTransform};
}

Samples RunOurs(const CMM_TRANSFORM* t, const Samples& in, int in_channels, int out_channels) {
  const CMM_PIPELINE& p = t->stages[0].pipeline;
  const int32_t pixels = static_cast<int32_t>(in.size() / in_channels);
  Samples out(static_cast<size_t>(pixels) * out_channels);
  CMM_RUN_FORMAT format{16, 16, in_channels, out_channels};
  EXPECT_EQ(CmmRunPipelinePixels(&p, &format, pixels, in.data(), out.data()), CMM_OK);
  return out;
}

double DeltaE(const cmsCIELab& a, const cmsCIELab& b) { return cmsDeltaE(&a, &b); }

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
  const double scale = cmsGetEncodedICCversion(p.lcms) >= 0x4000000 ? 65535.0 : 65280.0;
  std::vector<cmsCIELab> out(pcs.size() / 3);
  for (size_t i = 0; i < out.size(); ++i) {
    const uint16_t* v = &pcs[3 * i];
    if (lab) {
      out[i] = {v[0] * 100.0 / scale, v[1] * 255.0 / scale - 128, v[2] * 255.0 / scale - 128};
    } else {
      cmsCIEXYZ xyz{v[0] / 32768.0, v[1] / 32768.0, v[2] / 32768.0};
      cmsXYZ2Lab(cmsD50_XYZ(), &out[i], &xyz);
    }
  }
  return out;
}

Samples LabToOurPcs(const Profile& p, const std::vector<cmsCIELab>& lab) {
  const bool is_lab = cmsGetPCS(p.lcms) == cmsSigLabData;
  const double scale = cmsGetEncodedICCversion(p.lcms) >= 0x4000000 ? 65535.0 : 65280.0;
  Samples out;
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

std::vector<int> Intents(const Profile& a, const Profile* b = nullptr) {
  const bool v4 = a.v4 || (b && b->v4);
  const bool table = a.table || (b && b->table);
  if (v4 && table) return {INTENT_RELATIVE_COLORIMETRIC};
  return {INTENT_PERCEPTUAL, INTENT_RELATIVE_COLORIMETRIC, INTENT_SATURATION};
}

// Both one-profile links of p, run directly, against Little CMS.
void CheckDirectLinks(const Profile& p) {
  const Samples device = DeviceGrid(p.channels);
  for (int intent : Intents(p)) {
    SCOPED_TRACE(p.name + " intent " + std::to_string(intent));
    auto in = Build({{p.ours, intent}}, CMM_FLAG_DEVICE_TO_PCS);
    ASSERT_TRUE(in);
    ASSERT_EQ(in->stages[0].kind, CMM_KIND_DIRECT);
    const std::vector<cmsCIELab> theirs = DeviceToLab(p, device, intent);
    ExpectClose(OurPcsToLab(p, RunOurs(in.get(), device, p.channels, 3)), theirs, "device to PCS");

    // Back from the Lab of the same grid: in gamut, so both sides agree on
    // which device colour is meant; a and b within what 16-bit Lab holds.
    std::vector<cmsCIELab> back = theirs;
    for (cmsCIELab& c : back) {
      c.a = c.a < -128 ? -128 : (c.a > 127 ? 127 : c.a);
      c.b = c.b < -128 ? -128 : (c.b > 127 ? 127 : c.b);
    }
    auto out = Build({{p.ours, intent}}, CMM_FLAG_PCS_TO_DEVICE);
    ASSERT_TRUE(out);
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

void CheckChain(const Profile& a, const Profile& b) {
  const Samples device = DeviceGrid(a.channels);
  for (int intent : Intents(a, &b)) {
    SCOPED_TRACE(a.name + " to " + b.name + " intent " + std::to_string(intent));
    auto t = Build({{a.ours, intent}, {b.ours, intent}}, 0);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->stages[0].kind, CMM_KIND_DIRECT);
    const Samples ours = RunOurs(t.get(), device, a.channels, b.channels);
    cmsHTRANSFORM x = cmsCreateTransform(a.lcms, Format16(a.channels), b.lcms, Format16(b.channels), intent, kLcmsFlags);
    Samples lcms(ours.size());
    cmsDoTransform(x, device.data(), lcms.data(), static_cast<cmsUInt32Number>(device.size() / a.channels));
    cmsDeleteTransform(x);
    ExpectClose(DeviceToLab(b, ours, intent), DeviceToLab(b, lcms, intent), "chain");
  }
}

// The type row our decoder finds for a profile's tag.
int32_t TagType(const Profile& p, const char* signature) {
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
    EXPECT_EQ(TagType(*p, "A2B0"), CMM_TYPE_MAB) << p->name;
    EXPECT_EQ(TagType(*p, "B2A0"), CMM_TYPE_MBA) << p->name;
  }
  CheckDirectLinks(*v4_cmyk);
  CheckDirectLinks(*v4_rgb);
}

TEST(CmmAgainstLcms, DeviceLinkLcmsWrites) {
  LOAD_OR_SKIP(srgb, kColordSrgb, "colord sRGB.icc");
  LOAD_OR_SKIP(wide, kColordWide, "colord WideGamutRGB.icc");
  ProfilePtr link = FromBytes("v4 sRGB to WideGamut link", V4Link(*srgb, *wide));
  ASSERT_TRUE(link);
  EXPECT_EQ(TagType(*link, "A2B0"), CMM_TYPE_MAB);
  const Samples device = DeviceGrid(3);
  auto t = Build({{link->ours, 0}}, 0);
  ASSERT_TRUE(t);
  const Samples ours = RunOurs(t.get(), device, 3, 3);
  cmsHTRANSFORM x = cmsCreateTransform(link->lcms, TYPE_RGB_16, nullptr, TYPE_RGB_16, 0, kLcmsFlags);
  Samples lcms(ours.size());
  cmsDoTransform(x, device.data(), lcms.data(), static_cast<cmsUInt32Number>(device.size() / 3));
  cmsDeleteTransform(x);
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
  CheckChain(*srgb, *wide);
  CheckChain(*rec709, *gs_rgb);
  CheckChain(*free_srgb, *cmyk);
  CheckChain(*srgb, *ps_cmyk);
  CheckChain(*srgb, *v4_cmyk);
  CheckChain(*cmyk, *srgb);
  CheckChain(*ps_cmyk, *wide);
  CheckChain(*gray, *srgb);
}
