/*
 * Opens ICC profiles in both Little CMS and the module, derives further test profiles from them,
 * and produces the device samples and Lab values used to compare the two. Profile bytes enter
 * through FromBytes, which picks the Little CMS context and records the channel count, version and
 * table traits that the later helpers read. The functions that build profiles hand back serialized
 * bytes and close their own handles, so their results can go through FromBytes again.
 */
#include "tests/tone/cmm/cmm_lcms_support.h"

#include <lcms2_plugin.h>

#include <cmath>
#include <cstdio>

namespace cmm_lcms {
namespace {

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
    // An input at the top of the range lands on the last node, which has no upper neighbour. With
    // Domain 4, v = 1 gives x = 4; the cell becomes 3 and the fraction 1, so the last node takes
    // the whole weight and nothing past the table is read.
    if (c >= static_cast<int>(p->Domain[j])) c = static_cast<int>(p->Domain[j]) - 1;
    cell[j] = c;
    frac[j] = x - c;
  }
  const auto* table = static_cast<const T*>(p->Table);
  for (cmsUInt32Number o = 0; o < p->nOutputs; ++o) {
    double sum = 0;
    // Bit j of k selects the upper node on input j: with three inputs, k = 5 takes the upper nodes
    // of inputs 0 and 2 and the lower node of input 1. The weights of the corners add up to 1.
    for (int k = 0; k < (1 << n); ++k) {
      double w = 1;
      size_t at = o;
      for (int j = 0; j < n; ++j) {
        const int upper = (k >> j) & 1;
        w *= upper ? frac[j] : 1 - frac[j];
        // Little CMS stores strides from the last input to the first, hence the reversed index.
        // Three inputs, 5 nodes and 3 outputs give strides 3, 15 and 75, and input 0 steps by 75.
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

// A null Lerp16 tells Little CMS to use its built-in interpolator, so other input counts keep the
// default. The result is a union, so setting LerpFloat replaces that null.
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

}  // namespace

cmsContext MultilinearContext() {
  static cmsPluginInterpolation plugin = {{cmsPluginMagicNumber, 2000, cmsPluginInterpolationSig, nullptr},
                                          MultilinearFactory};
  // Created on the first call and then shared; profiles opened in it keep referring to it, so
  // callers must not delete it.
  static cmsContext context = cmsCreateContext(&plugin, nullptr);
  return context;
}

ProfilePtr FromBytes(const std::string& name, std::vector<uint8_t> bytes) {
  auto p = std::make_shared<Profile>();
  p->name = name;
  p->bytes = std::move(bytes);
  // Bytes 16 to 19 of an ICC header hold the device colour space. The size check keeps a truncated
  // profile from being read past its end.
  const bool cmyk = p->bytes.size() >= 20 && std::string(p->bytes.begin() + 16, p->bytes.begin() + 20) == "CMYK";
  p->lcms = cmsOpenProfileFromMemTHR(cmyk ? MultilinearContext() : nullptr, p->bytes.data(),
                                     static_cast<cmsUInt32Number>(p->bytes.size()));
  CMM_PROFILE_SOURCE source{CMM_SOURCE_MEMORY, p->bytes.data(), static_cast<int32_t>(p->bytes.size()), 0};
  EXPECT_TRUE(p->lcms) << name << ": Little CMS does not open it";
  CMM_PROFILE_ENTRY entry{nullptr, 0};
  const int32_t status = CMM_OpenProfile(&source, &entry);
  p->ours = entry.profile;
  EXPECT_EQ(status, CMM_OK) << name;
  // The expectations above record a failure without stopping, so callers can receive null and must
  // check for it.
  if (!p->lcms || status != CMM_OK) return nullptr;
  p->channels = static_cast<int>(cmsChannelsOf(cmsGetColorSpace(p->lcms)));
  p->v4 = cmsGetEncodedICCversion(p->lcms) >= 0x4000000;
  p->table = cmsIsTag(p->lcms, cmsSigAToB0Tag) != 0;
  return p;
}

std::vector<uint8_t> V4TableCopy(const Profile& source) {
  cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
  // The version must be set before the tags are written, because Little CMS chooses the table's
  // tag type from it.
  cmsSetProfileVersion(h, 4.3);
  cmsSetDeviceClass(h, cmsGetDeviceClass(source.lcms));
  cmsSetColorSpace(h, cmsGetColorSpace(source.lcms));
  cmsSetPCS(h, cmsGetPCS(source.lcms));
  const cmsTagSignature tables[] = {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag,
                                    cmsSigBToA0Tag, cmsSigBToA1Tag, cmsSigBToA2Tag};
  // Absent tables read as null and are skipped. The pipelines still belong to the source profile,
  // so they are not freed here.
  for (cmsTagSignature sig : tables)
    if (auto* lut = static_cast<cmsPipeline*>(cmsReadTag(source.lcms, sig))) cmsWriteTag(h, sig, lut);
  cmsWriteTag(h, cmsSigMediaWhitePointTag, cmsD50_XYZ());
  std::vector<uint8_t> bytes = Save(h);
  cmsCloseProfile(h);
  return bytes;
}

cmsHPROFILE LabProfile() { return cmsCreateLab2Profile(nullptr); }

namespace {

struct Sampler16 {
  cmsHTRANSFORM transform;
};

cmsInt32Number Sample(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
  cmsDoTransform(static_cast<Sampler16*>(cargo)->transform, in, out, 1);
  // A zero return would stop the sampling at this node.
  return 1;
}

}  // namespace

// The source must be an RGB profile. Both directions are sampled with the relative colorimetric
// intent, whatever tables the source has.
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
    // The CLUT is allocated without contents; sampling runs the transform once per node, 17 * 17 *
    // 17 = 4913 times for the forward table. The pipeline owns its stages once they are inserted.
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

cmsUInt32Number Format16(int channels) {
  switch (channels) {
    case 1: return TYPE_GRAY_16;
    case 3: return TYPE_RGB_16;
    default: return TYPE_CMYK_16;
  }
}

std::vector<uint8_t> DeviceLink(const Profile& a, const Profile& b, double version) {
  cmsHTRANSFORM t = cmsCreateTransform(a.lcms, Format16(a.channels), b.lcms, Format16(b.channels),
                                       INTENT_RELATIVE_COLORIMETRIC, 0);
  cmsHPROFILE link = cmsTransform2DeviceLink(t, version, 0);
  std::vector<uint8_t> bytes = Save(link);
  cmsCloseProfile(link);
  cmsDeleteTransform(t);
  return bytes;
}

Samples DeviceGrid(int channels) {
  const int n = channels == 1 ? 256 : channels == 3 ? 17 : 9;
  int total = 1;
  for (int c = 0; c < channels; ++c) total *= n;
  Samples s;
  for (int i = 0; i < total; ++i) {
    int rest = i;
    for (int c = channels - 1; c >= 0; --c) {
      // The first channel varies fastest. With 17 nodes, i = 18 has digits 1, 1, 0 and yields
      // 4095, 4095, 0, since 65535 / 16 is truncated.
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

std::vector<int> Intents(const Profile& a, const Profile* b) {
  const bool v4 = a.v4 || (b && b->v4);
  const bool table = a.table || (b && b->table);
  // The two traits may come from different profiles: a v4 matrix profile paired with a v2 table
  // profile is also limited to relative colorimetric.
  if (v4 && table) return {INTENT_RELATIVE_COLORIMETRIC};
  return {INTENT_PERCEPTUAL, INTENT_RELATIVE_COLORIMETRIC, INTENT_SATURATION};
}

}  // namespace cmm_lcms
