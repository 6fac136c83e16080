// The CMM_ interface against Little CMS 2 on the Debian profiles: sampled
// transforms at every precision, against Little CMS without optimisation at
// 16 bits. 16-bit results: at precisions 2 and 4 every colour agrees within
// ΔE76 1; at precisions 1 and 0 (the nearest-node table, judged by the mean
// of 64 copies of each colour) the mean does. 8-bit results are judged
// against Little CMS's own 8-bit transform by their mean, within ΔE76 1:
// in the steep regions of a profile one 8-bit step alone passes ΔE 1 (up
// to 5 in the shadows of ps_cmyk.icc). Each case prints its mean and
// largest difference.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "cmm_profile_paths.h"
#include "tests/support/icc_writer.h"
#include "tests/tone/cmm/cmm_lcms_support.h"
#include "tone/cmm/cmm.h"
#include "tone/cmm/cmm_transform.h"

namespace {

using namespace cmm_lcms;
using cmm_profiles::kColordSrgb;
using cmm_profiles::kColordWide;
using cmm_profiles::kFreeGray;
using cmm_profiles::kGsCmyk;
using cmm_profiles::kGsLab;
using cmm_profiles::kGsPsCmyk;
using cmm_profiles::kGsRgb;

// Pixel types of a device side: 8-bit and 16-bit little-endian.
int32_t TypeOf(int channels, int bits) {
  switch (channels) {
    case 1: return bits == 8 ? CMM_TYPE_GRAY_8 : CMM_TYPE_GRAY_16;
    case 3: return bits == 8 ? CMM_TYPE_RGB_8 : CMM_TYPE_RGB_16;
    default: return bits == 8 ? CMM_TYPE_CMYK_8 : CMM_TYPE_CMYK_16;
  }
}

// A transform and an engine for one row, built through the interface only.
class CmmRun {
 public:
  CmmRun(std::vector<CMM_PROFILE_ENTRY> entries, int32_t precision, uint32_t flags, int32_t black_method = 0) {
    CMM_TRANSFORM_FLAGS f{};
    f.flags = flags;
    f.black_method = black_method;
    status_ = CMM_CreateTransform(entries.data(), static_cast<int32_t>(entries.size()), precision, &f, &t_);
  }
  ~CmmRun() {
    CMM_DeleteTransformEngine(e_);
    if (t_) CMM_DeleteTransform(t_);
  }
  int32_t status() const { return status_; }
  CMM_TRANSFORM* transform() const { return t_; }

  // Pixels of in_channels samples of `bits` through the engine; the results
  // as 16-bit values (8-bit ones times 257).
  Samples Convert(const Samples& in, int in_channels, int in_type, int out_channels, int out_type, int bits) {
    const int32_t pixels = static_cast<int32_t>(in.size() / in_channels);
    const int32_t bytes = bits / 8;
    CMM_PIXEL_FORMAT pf{pixels, 1, pixels * in_channels * bytes, pixels * out_channels * bytes,
                        in_type,  in_channels, out_type, out_channels};
    CMM_DeleteTransformEngine(e_);
    e_ = nullptr;
    EXPECT_EQ(CMM_CreateTransformEngine(t_, &pf, 0, &e_), CMM_OK);
    Samples out(static_cast<size_t>(pixels) * out_channels);
    if (!e_) return out;
    if (bits == 8) {
      std::vector<uint8_t> src(in.size()), dst(out.size());
      for (size_t i = 0; i < in.size(); ++i) src[i] = static_cast<uint8_t>(in[i] / 257);
      EXPECT_EQ(CMM_TransformRows(e_, 1, src.data(), dst.data()), CMM_OK);
      for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint16_t>(dst[i] * 257);
    } else {
      EXPECT_EQ(CMM_TransformRows(e_, 1, in.data(), out.data()), CMM_OK);
    }
    return out;
  }

 private:
  CMM_TRANSFORM* t_ = nullptr;
  CMM_ENGINE* e_ = nullptr;
  int32_t status_;
};

// A grid of device samples that 8-bit samples hold exactly.
Samples Grid(int channels) {
  Samples s = DeviceGrid(channels);
  for (uint16_t& v : s) v = static_cast<uint16_t>((v + 128) / 257 * 257);
  return s;
}

// Each sample `copies` times in a row, and the mean of each run back.
Samples Repeat(const Samples& s, int channels, int copies) {
  Samples out;
  for (size_t p = 0; p < s.size() / channels; ++p)
    for (int k = 0; k < copies; ++k) out.insert(out.end(), s.begin() + p * channels, s.begin() + (p + 1) * channels);
  return out;
}
Samples MeanOfRuns(const Samples& s, int channels, int copies) {
  Samples out;
  for (size_t p = 0; p < s.size() / channels / copies; ++p)
    for (int c = 0; c < channels; ++c) {
      double sum = 0;
      for (int k = 0; k < copies; ++k) sum += s[(p * copies + k) * channels + c];
      out.push_back(static_cast<uint16_t>(sum / copies + 0.5));
    }
  return out;
}

// At precisions 2 and 4, 16 bits: the mean difference, and the margin by
// which the largest may pass the largest of Little CMS's own table of as
// many nodes (the module's tables are multilinear where the profile's input
// is CMYK or Lab, Little CMS's tetrahedral but for CMYK profiles).
constexpr double kMean16 = 0.25;
constexpr double kMaxMargin16 = 0.75;

struct Stats {
  double mean = 0;
  double max = 0;
};

Stats Compare(const std::vector<cmsCIELab>& ours, const std::vector<cmsCIELab>& theirs) {
  Stats s;
  for (size_t i = 0; i < ours.size(); ++i) {
    const double d = cmsDeltaE(&ours[i], &theirs[i]);
    s.mean += d;
    s.max = d > s.max ? d : s.max;
  }
  s.mean /= static_cast<double>(ours.size());
  return s;
}

// How the engine writes Lab: 16-bit Lab of a matrix-shaper stage has its
// neutral a and b at 0x8000 with two scales around it; a table writes the
// pipeline's encoding, (a + 128) x 256 at version 2 and x 257 at version 4.
struct LabCoding {
  bool two_sided;
  int32_t version;
};

LabCoding CodingOf(const CMM_TRANSFORM* t) {
  const bool matrix = t->stages[0].kind == CMM_KIND_MATRIX_SHAPER;
  const int32_t version = t->pcs_version == 2 ? 2 : 4;
  return {matrix, version};
}

double LabTop(const LabCoding& c) { return c.version == 2 ? 65280.0 : 65535.0; }

Samples EncodeLab16(const std::vector<cmsCIELab>& lab, const LabCoding& c) {
  Samples out;
  auto put = [&](double v) { out.push_back(static_cast<uint16_t>(v < 0 ? 0 : v > 65535 ? 65535 : std::lround(v))); };
  for (const cmsCIELab& v : lab) {
    put(v.L * LabTop(c) / 100);
    for (double ab : {v.a, v.b}) {
      if (c.two_sided)
        put(32768 + ab * (ab < 0 ? 256.0 : 32767.0 / 127));
      else
        put((ab + 128) * (c.version == 2 ? 256.0 : 257.0));
    }
  }
  return out;
}

std::vector<cmsCIELab> DecodeLab(const Samples& v, int bits, const LabCoding& c) {
  std::vector<cmsCIELab> out(v.size() / 3);
  for (size_t i = 0; i < out.size(); ++i) {
    const uint16_t* p = &v[3 * i];
    if (bits == 8) {
      out[i] = {p[0] / 257 * 100.0 / 255, p[1] / 257 - 128.0, p[2] / 257 - 128.0};
      continue;
    }
    double ab[2];
    for (int k = 0; k < 2; ++k) {
      const double code = p[1 + k];
      if (c.two_sided)
        ab[k] = code < 0x8000 ? (code - 32768) / 256 : (code - 32768) * 127 / 32767;
      else
        ab[k] = code / (c.version == 2 ? 256.0 : 257.0) - 128;
    }
    out[i] = {p[0] * 100.0 / LabTop(c), ab[0], ab[1]};
  }
  return out;
}

cmsUInt32Number FormatOf(int channels, int bits) {
  if (bits == 16) return Format16(channels);
  switch (channels) {
    case 1: return TYPE_GRAY_8;
    case 3: return TYPE_RGB_8;
    default: return TYPE_CMYK_8;
  }
}

// One Little CMS transform over samples held as 16-bit values (8-bit ones
// times 257, as Convert gives them).
Samples RunLcms(cmsHTRANSFORM t, const Samples& from, int in_channels, int in_bits, int out_channels, int out_bits) {
  EXPECT_TRUE(t);
  const size_t pixels = from.size() / in_channels;
  Samples to(pixels * out_channels);
  if (!t) return to;
  std::vector<uint8_t> src8, dst8(to.size());
  if (in_bits == 8)
    for (uint16_t v : from) src8.push_back(static_cast<uint8_t>(v / 257));
  const void* src = in_bits == 8 ? static_cast<const void*>(src8.data()) : from.data();
  void* dst = out_bits == 8 ? static_cast<void*>(dst8.data()) : to.data();
  cmsDoTransform(t, src, dst, static_cast<cmsUInt32Number>(pixels));
  if (out_bits == 8)
    for (size_t i = 0; i < to.size(); ++i) to[i] = static_cast<uint16_t>(dst8[i] * 257);
  cmsDeleteTransform(t);
  return to;
}

// Little CMS without optimisation at the given width, to the last
// profile's device values. A colour-space profile inside the chain is read
// out to its data space and back in (at 16 bits), as the module reads it.
Samples ReferenceDevice(const std::vector<const Profile*>& chain, const Samples& in, int intent, int bits = 16,
                        cmsUInt32Number flags = kLcmsFlags) {
  const Profile& first = *chain.front();
  const Profile& last = *chain.back();
  if (chain.size() == 3) {
    const Profile& mid = *chain[1];
    const Samples lab = RunLcms(cmsCreateTransform(first.lcms, FormatOf(first.channels, bits), mid.lcms, TYPE_Lab_16,
                                                   intent, flags),
                                in, first.channels, bits, 3, 16);
    return RunLcms(cmsCreateTransform(mid.lcms, TYPE_Lab_16, last.lcms, FormatOf(last.channels, bits), intent, flags),
                   lab, 3, 16, last.channels, bits);
  }
  return RunLcms(cmsCreateTransform(first.lcms, FormatOf(first.channels, bits), last.lcms,
                                    FormatOf(last.channels, bits), intent, flags),
                 in, first.channels, bits, last.channels, bits);
}

// Little CMS's own 8-bit Lab of device samples.
Samples ReferenceLab8(const Profile& p, const Samples& in, int intent, cmsUInt32Number flags = kLcmsFlags) {
  cmsHPROFILE lab = LabProfile();
  Samples out = RunLcms(cmsCreateTransform(p.lcms, FormatOf(p.channels, 8), lab, TYPE_Lab_8, intent, flags), in,
                        p.channels, 8, 3, 8);
  cmsCloseProfile(lab);
  return out;
}

// Little CMS at its default flags to 16-bit Lab (its own table), decoded.
std::vector<cmsCIELab> Lab16Of(const Profile& p, const Samples& in, int intent, cmsUInt32Number flags) {
  cmsHPROFILE lab = LabProfile();
  const Samples codes = RunLcms(cmsCreateTransform(p.lcms, Format16(p.channels), lab, TYPE_Lab_16, intent, flags), in,
                                p.channels, 16, 3, 16);
  cmsCloseProfile(lab);
  std::vector<cmsCIELab> out(codes.size() / 3);
  for (size_t i = 0; i < out.size(); ++i) cmsLabEncoded2Float(&out[i], &codes[3 * i]);
  return out;
}

std::vector<cmsCIELab> ReferenceLab(const Profile& p, const Samples& in, int intent,
                                    cmsUInt32Number flags = kLcmsFlags) {
  cmsHPROFILE lab = LabProfile();
  cmsHTRANSFORM t = cmsCreateTransform(p.lcms, Format16(p.channels), lab, TYPE_Lab_DBL, intent, flags);
  EXPECT_TRUE(t);
  std::vector<cmsCIELab> out(in.size() / p.channels);
  cmsDoTransform(t, in.data(), out.data(), static_cast<cmsUInt32Number>(out.size()));
  cmsDeleteTransform(t);
  cmsCloseProfile(lab);
  return out;
}

// One chain at one precision and width, at every intent it compares at.
struct Case {
  std::string name;
  std::vector<const Profile*> chain;
  bool lab = false;  // device to PCS, Lab out
  std::vector<int> intents = {};  // in place of the chain's own
  double mean16 = kMean16;        // at 16 bits, precisions 2 and 4
  // Little CMS judged at intent 1 whatever the intent: for a profile whose
  // intents share their tables, since Little CMS compensates black at
  // intent 0 for a version 4 profile where the module does not.
  bool colorimetric_reference = false;
  double mean_other = 1.0;  // the mean elsewhere (8 bits, precisions 0 and 1)
};

// Colours a sampled table cannot hold on its nodes: random 8-bit colours,
// and the centres of random cells of the table the transform keeps (the
// grid of 17 nodes per axis when it keeps none). All are exact in 8 bits.
Samples BetweenNodes(const CMM_TRANSFORM* t, int channels) {
  std::mt19937 rng(static_cast<uint32_t>(channels));
  std::uniform_int_distribution<int> level(0, 255);
  Samples out;
  for (int k = 0; k < 4096 * channels; ++k) out.push_back(static_cast<uint16_t>(level(rng) * 257));
  // The 16-bit positions of each axis's nodes.
  std::vector<std::vector<int64_t>> nodes(static_cast<size_t>(channels));
  const CMM_TRANSFORM_STAGE* stage = t->stages && t->stages[0].kind == CMM_KIND_SAMPLED ? &t->stages[0] : nullptr;
  for (int a = 0; a < channels; ++a) {
    const int n = stage ? stage->sampled.clut.grid_points[a] : 17;
    const bool placed = stage && stage->node_set.block && stage->node_set.value_type == CMM_ELEMENT_I32;
    for (int j = 0; j < n; ++j)
      nodes[a].push_back(placed ? static_cast<const int32_t*>(stage->node_set.nodes[a])[j]
                                : std::min<int64_t>(65535, int64_t{65536} * j / (n - 1)));
  }
  for (int k = 0; k < 2048; ++k)
    for (int a = 0; a < channels; ++a) {
      const std::vector<int64_t>& p = nodes[a];
      const size_t j = std::uniform_int_distribution<size_t>(0, p.size() - 2)(rng);
      out.push_back(static_cast<uint16_t>((p[j] + p[j + 1] + 257) / 514 * 257));
    }
  return out;
}

void Check(const Case& c, int32_t precision) {
  const Profile& first = *c.chain.front();
  const Profile& last = *c.chain.back();
  const int in_channels = first.channels;
  const int out_channels = c.lab ? 3 : last.channels;
  const int copies = precision == 0 ? 64 : 1;
  // With a v4 profile and a table profile anywhere in the chain, intent 1 only.
  bool v4 = false, table = false;
  for (const Profile* p : c.chain) v4 = v4 || p->v4, table = table || p->table;
  const std::vector<int> intents = !c.intents.empty()  ? c.intents
                                   : v4 && table ? std::vector<int>{INTENT_RELATIVE_COLORIMETRIC}
                                                 : Intents(first);
  for (int intent : intents) {
    const std::string what = c.name + " precision " + std::to_string(precision) + ", intent " + std::to_string(intent);
    SCOPED_TRACE(what);
    std::vector<CMM_PROFILE_ENTRY> entries;
    for (const Profile* p : c.chain) entries.push_back({p->ours, intent});
    CmmRun run(entries, precision, (c.lab ? CMM_FLAG_DEVICE_TO_PCS | CMM_FLAG_PCS_LAB : 0));
    ASSERT_EQ(run.status(), CMM_OK);
    // The nodes of a grid, and (but for the nearest-node tables, judged by
    // means of many runs) colours between them.
    Samples colours = Grid(in_channels);
    if (precision != 0) {
      const Samples between = BetweenNodes(run.transform(), in_channels);
      colours.insert(colours.end(), between.begin(), between.end());
    }
    const LabCoding coding = c.lab ? CodingOf(run.transform()) : LabCoding{};
    // Little CMS's own table has as many nodes per axis as the module's
    // (its default flags would choose 33 where a profile of 17-node tables
    // gives the module 17).
    const CMM_TRANSFORM_STAGE& kept = run.transform()->stages[0];
    const cmsUInt32Number yard_flags =
        kept.kind == CMM_KIND_SAMPLED ? cmsFLAGS_GRIDPOINTS(kept.sampled.clut.grid_points[0]) : 0;
    // Little CMS at the same width, unoptimised (the reference) and at its
    // default flags (its own table: the yardstick of the largest difference).
    const int judged_at = c.colorimetric_reference ? INTENT_RELATIVE_COLORIMETRIC : intent;
    auto reference = [&](int bits, cmsUInt32Number flags) {
      if (!c.lab) return ReferenceDevice(c.chain, colours, judged_at, bits, flags);
      return bits == 8 ? ReferenceLab8(first, colours, judged_at, flags)
                       : EncodeLab16(ReferenceLab(first, colours, judged_at, flags), coding);
    };
    auto to_lab = [&](const Samples& v, int bits) {
      return c.lab ? DecodeLab(v, bits, coding) : DeviceToLab(last, v, judged_at);
    };
    for (int bits : {16, 8}) {
      const int out_type = c.lab ? (bits == 8 ? CMM_TYPE_LAB_8 : CMM_TYPE_LAB_16) : TypeOf(out_channels, bits);
      const Samples ours = MeanOfRuns(run.Convert(Repeat(colours, in_channels, copies), in_channels,
                                                  TypeOf(in_channels, bits), out_channels, out_type, bits),
                                      out_channels, copies);
      const std::vector<cmsCIELab> judged = to_lab(reference(bits, kLcmsFlags), bits);
      const Stats s = Compare(to_lab(ours, bits), judged);
      // Little CMS keeps no table toward floating-point Lab: its yardstick
      // there is its 16-bit Lab.
      const Stats yard = Compare(
          c.lab && bits == 16 ? Lab16Of(first, colours, judged_at, yard_flags) : to_lab(reference(bits, yard_flags), bits),
          judged);
      std::printf("  %-52s %2d bits: mean %.3f max %.3f (Little CMS's table: mean %.3f max %.3f)\n", what.c_str(),
                  bits, s.mean, s.max, yard.mean, yard.max);
      if (bits == 16 && (precision == 2 || precision == 4)) {
        EXPECT_LE(s.mean, c.mean16);
        EXPECT_LE(s.max, yard.max + kMaxMargin16);
      } else {
        EXPECT_LE(s.mean, c.mean_other) << bits << " bits";
      }
    }
  }
}

void CheckAll(const Case& c) {
  for (int32_t precision : {0, 1, 2, 4}) Check(c, precision);
}

}  // namespace

TEST(CmmInterfaceAgainstLcms, RgbToRgbMatrixShaper) {
  LOAD_OR_SKIP(srgb, kColordSrgb, "colord sRGB.icc");
  LOAD_OR_SKIP(wide, kColordWide, "colord WideGamutRGB.icc");
  LOAD_OR_SKIP(gs_rgb, kGsRgb, "libgs-common default_rgb.icc");
  CheckAll({"sRGB to WideGamutRGB", {srgb.get(), wide.get()}});
  CheckAll({"default_rgb to sRGB", {gs_rgb.get(), srgb.get()}});
}

// Matrix-shaper profiles whose tone curves are sampled: 256 and 1024
// entries of a power curve, and an L* curve. Little CMS holds them within
// ΔE76 0.05; the module within 0.1 on the mean.
TEST(CmmInterfaceAgainstLcms, MatrixShaperWithSampledCurves) {
  LOAD_OR_SKIP(srgb, kColordSrgb, "colord sRGB.icc");
  auto power = [](int n) {
    std::vector<uint16_t> v;
    for (int k = 0; k < n; ++k) v.push_back(static_cast<uint16_t>(std::lround(std::pow(k / (n - 1.0), 2.2) * 65535)));
    return v;
  };
  std::vector<uint16_t> lstar;
  for (int k = 0; k < 1024; ++k) {
    const double l = k / 1023.0 * 100, f = (l + 16) / 116;
    lstar.push_back(static_cast<uint16_t>(std::lround((l > 8 ? f * f * f : l * 27 / 24389) * 65535)));
  }
  struct Curve {
    const char* name;
    std::vector<uint16_t> entries;
  };
  for (const Curve& k : {Curve{"256-entry power", power(256)}, Curve{"1024-entry power", power(1024)},
                         Curve{"L*", lstar}}) {
    kolo_test::IccWriter w;
    w.header.device_class = "mntr";
    w.Tag("desc", kolo_test::IccDesc("sampled curves"));
    w.Tag("wtpt", kolo_test::IccXyz({{0.9642, 1.0, 0.82491}}));
    w.Tag("rXYZ", kolo_test::IccXyz({{0.4361, 0.2225, 0.0139}}));
    w.Tag("gXYZ", kolo_test::IccXyz({{0.3851, 0.7169, 0.0971}}));
    w.Tag("bXYZ", kolo_test::IccXyz({{0.1431, 0.0606, 0.7141}}));
    w.Tag("rTRC", kolo_test::IccCurv(k.entries));
    w.SharedTag("gTRC", "rTRC");
    w.SharedTag("bTRC", "rTRC");
    ProfilePtr p = FromBytes(std::string("RGB of ") + k.name + " curves", w.Build());
    ASSERT_TRUE(p);
    CheckAll({p->name + " to sRGB", {p.get(), srgb.get()}, false, {}, 0.1});
    CheckAll({"sRGB to " + p->name, {srgb.get(), p.get()}, false, {}, 0.1});
  }
}

TEST(CmmInterfaceAgainstLcms, RgbToCmyk) {
  LOAD_OR_SKIP(srgb, kColordSrgb, "colord sRGB.icc");
  LOAD_OR_SKIP(gs_rgb, kGsRgb, "libgs-common default_rgb.icc");
  LOAD_OR_SKIP(cmyk, kGsCmyk, "libgs-common default_cmyk.icc");
  LOAD_OR_SKIP(ps_cmyk, kGsPsCmyk, "libgs-common ps_cmyk.icc");
  CheckAll({"sRGB to default_cmyk", {srgb.get(), cmyk.get()}});
  CheckAll({"default_rgb to ps_cmyk", {gs_rgb.get(), ps_cmyk.get()}});
}

// An RGB profile of lut16 tables with a Lab connection space, as the ICC
// writer makes it, both ways.
TEST(CmmInterfaceAgainstLcms, Lut16LabRgb) {
  LOAD_OR_SKIP(srgb, kColordSrgb, "colord sRGB.icc");
  ProfilePtr lut = FromBytes("lut16 Lab RGB", kolo_test::Lut16LabRgb().Build());
  ASSERT_TRUE(lut);
  CheckAll({"lut16 Lab RGB to sRGB", {lut.get(), srgb.get()}});
  CheckAll({"sRGB to lut16 Lab RGB", {srgb.get(), lut.get()}});
}

// A v4 RGB profile whose lutAtoB / lutBtoA matrix, with offsets, makes L*,
// a* and b* from the M curves: both ways and to Lab, at intents 0 and 1
// (the same tables). Its Lab-input table of 17 nodes is interpolated
// multilinearly, hence the wider mean.
TEST(CmmInterfaceAgainstLcms, V4LabMatrixRgb) {
  LOAD_OR_SKIP(srgb, kColordSrgb, "colord sRGB.icc");
  ProfilePtr v4 = FromBytes("v4 Lab matrix RGB", kolo_test::LabMatrixRgbV4().Build());
  ASSERT_TRUE(v4);
  const std::vector<int> intents = {INTENT_PERCEPTUAL, INTENT_RELATIVE_COLORIMETRIC};
  CheckAll({"v4 Lab matrix RGB to sRGB", {v4.get(), srgb.get()}, false, intents, kMean16, true});
  CheckAll({"sRGB to v4 Lab matrix RGB", {srgb.get(), v4.get()}, false, intents, 0.5, true});
  // The nearest-node table of precision 0 to 8-bit Lab: mean 1.04 of 64 runs.
  CheckAll({"v4 Lab matrix RGB to Lab", {v4.get()}, true, intents, kMean16, false, 1.1});
}

TEST(CmmInterfaceAgainstLcms, CmykToRgb) {
  LOAD_OR_SKIP(srgb, kColordSrgb, "colord sRGB.icc");
  LOAD_OR_SKIP(cmyk, kGsCmyk, "libgs-common default_cmyk.icc");
  CheckAll({"default_cmyk to sRGB", {cmyk.get(), srgb.get()}});
}

TEST(CmmInterfaceAgainstLcms, CmykToCmyk) {
  LOAD_OR_SKIP(cmyk, kGsCmyk, "libgs-common default_cmyk.icc");
  LOAD_OR_SKIP(ps_cmyk, kGsPsCmyk, "libgs-common ps_cmyk.icc");
  CheckAll({"default_cmyk to ps_cmyk", {cmyk.get(), ps_cmyk.get()}});
}

TEST(CmmInterfaceAgainstLcms, GrayToRgb) {
  LOAD_OR_SKIP(gray, kFreeGray, "icc-profiles-free Gray.icc");
  LOAD_OR_SKIP(srgb, kColordSrgb, "colord sRGB.icc");
  CheckAll({"Gray to sRGB", {gray.get(), srgb.get()}});
}

TEST(CmmInterfaceAgainstLcms, ThreeProfilesThroughLab) {
  LOAD_OR_SKIP(gs_rgb, kGsRgb, "libgs-common default_rgb.icc");
  LOAD_OR_SKIP(lab, kGsLab, "libgs-common lab.icc");
  LOAD_OR_SKIP(cmyk, kGsCmyk, "libgs-common default_cmyk.icc");
  CheckAll({"default_rgb, lab, default_cmyk", {gs_rgb.get(), lab.get(), cmyk.get()}});
}

TEST(CmmInterfaceAgainstLcms, DeviceToLab) {
  LOAD_OR_SKIP(srgb, kColordSrgb, "colord sRGB.icc");
  LOAD_OR_SKIP(cmyk, kGsCmyk, "libgs-common default_cmyk.icc");
  CheckAll({"sRGB to Lab", {srgb.get()}, true});
  CheckAll({"default_cmyk to Lab", {cmyk.get()}, true});
  LOAD_OR_SKIP(ps_cmyk, kGsPsCmyk, "libgs-common ps_cmyk.icc");
  // Its lut input tables are steep: a table of the whole link on the
  // profile's 9 nodes, the module's as Little CMS's, loses up to ΔE76 18.
  CheckAll({"ps_cmyk to Lab", {ps_cmyk.get()}, true, {}, 0.6});
}

// The colour-table pass: a one-profile chain of a device link, precision 2,
// flag word 2, the table's nodes in one row of pixel types 0, 4, 9 or 11.
TEST(CmmInterfaceAgainstLcms, DeviceLinksAsTheColourTablePassUsesThem) {
  LOAD_OR_SKIP(srgb, kColordSrgb, "colord sRGB.icc");
  LOAD_OR_SKIP(wide, kColordWide, "colord WideGamutRGB.icc");
  LOAD_OR_SKIP(cmyk, kGsCmyk, "libgs-common default_cmyk.icc");
  LOAD_OR_SKIP(ps_cmyk, kGsPsCmyk, "libgs-common ps_cmyk.icc");
  struct Pair {
    const Profile* from;
    const Profile* to;
  };
  for (const Pair& pair : {Pair{srgb.get(), wide.get()}, Pair{cmyk.get(), ps_cmyk.get()}})
    for (double version : {2.1, 4.3}) {
      ProfilePtr link = FromBytes(pair.from->name + " link v" + std::to_string(version),
                                  DeviceLink(*pair.from, *pair.to, version));
      ASSERT_TRUE(link);
      const int channels = pair.from->channels;
      const Samples grid = Grid(channels);
      cmsHTRANSFORM t = cmsCreateTransform(link->lcms, Format16(channels), nullptr, Format16(channels),
                                           INTENT_RELATIVE_COLORIMETRIC, kLcmsFlags);
      ASSERT_TRUE(t);
      Samples reference(grid.size());
      cmsDoTransform(t, grid.data(), reference.data(), static_cast<cmsUInt32Number>(grid.size() / channels));
      cmsDeleteTransform(t);
      CmmRun run({{link->ours, 1}}, 2, CMM_FLAG_PRESERVE_BLACK);
      ASSERT_EQ(run.status(), CMM_OK);
      for (int bits : {16, 8}) {
        const std::string what = link->name + ", " + std::to_string(bits) + " bits";
        SCOPED_TRACE(what);
        const int type = TypeOf(channels, bits);
        const Samples ours = run.Convert(grid, channels, type, channels, type, bits);
        const Samples judged =
            bits == 16 ? reference
                       : RunLcms(cmsCreateTransform(link->lcms, FormatOf(channels, 8), nullptr, FormatOf(channels, 8),
                                                    INTENT_RELATIVE_COLORIMETRIC, kLcmsFlags),
                                 grid, channels, 8, channels, 8);
        const Stats s = Compare(DeviceToLab(*pair.to, ours, 1), DeviceToLab(*pair.to, judged, 1));
        std::printf("  %-52s mean %.3f max %.3f\n", what.c_str(), s.mean, s.max);
        if (bits == 16) {
          EXPECT_LE(s.max, 1.0);
        } else {
          EXPECT_LE(s.mean, 1.0);
        }
      }
    }
}

// 8-bit rows against 16-bit rows of the same colours (x * 257): a byte is
// the 16-bit result rounded to the nearest level, at every precision that
// interpolates. A v4 table profile mapped to itself has its nodes placed on
// 8-bit codes: interpolating between 8-bit and 16-bit node tables may move
// a result across a level boundary, so a few differ by one. sRGB to a CMYK
// printer samples an even grid of 33 nodes, which an 8-bit row can only
// meet at the nearest codes (within half a code): in the steep parts of
// the table a quarter of the samples move, by up to two levels, unbiased.
TEST(CmmInterfaceAgainstLcms, EightBitRowsAreTheSixteenBitResultsRounded) {
  LOAD_OR_SKIP(srgb, kColordSrgb, "colord sRGB.icc");
  LOAD_OR_SKIP(cmyk, kGsCmyk, "libgs-common default_cmyk.icc");
  ProfilePtr v4 = FromBytes("v4 sampled sRGB", V4SampledRgb(*srgb));
  ASSERT_TRUE(v4);
  Samples in = Grid(3);
  for (int x = 0; x < 256; ++x) in.insert(in.end(), 3, static_cast<uint16_t>(x * 257));
  struct Chain {
    const char* name;
    std::vector<CMM_PROFILE_ENTRY> entries;
    int out_channels;
    double share;  // of the samples allowed to move
    int worst;     // levels
  };
  const Chain chains[] = {{"v4 sRGB to itself", {{v4->ours, 1}, {v4->ours, 1}}, 3, 0.05, 1},
                          {"sRGB to default_cmyk", {{srgb->ours, 1}, {cmyk->ours, 1}}, 4, 0.25, 2}};
  for (const Chain& c : chains)
    for (int32_t precision : {1, 2, 4}) {
      CmmRun run(c.entries, precision, 0);
      ASSERT_EQ(run.status(), CMM_OK);
      const int n = c.out_channels;
      const Samples bytes = run.Convert(in, 3, CMM_TYPE_RGB_8, n, TypeOf(n, 8), 8);
      const Samples wide = run.Convert(in, 3, CMM_TYPE_RGB_16, n, TypeOf(n, 16), 16);
      int moved = 0, worst = 0;
      double bias = 0;
      for (size_t i = 0; i < bytes.size(); ++i) {
        const int d = bytes[i] / 257 - (wide[i] * 255 + 32767) / 65535;
        moved += d != 0;
        bias += d;
        worst = std::max(worst, std::abs(d));
      }
      bias /= static_cast<double>(bytes.size());
      std::printf("  %s, precision %d: %d of %zu samples off, by at most %d, mean %+.4f\n", c.name, precision, moved,
                  bytes.size(), worst, bias);
      EXPECT_LE(worst, c.worst) << c.name << ", precision " << precision;
      EXPECT_LE(moved, static_cast<int>(bytes.size() * c.share)) << c.name << ", precision " << precision;
      EXPECT_LT(std::abs(bias), 0.05) << c.name << ", precision " << precision;
    }
}

// The module interpolates the tables of CMYK-input and Lab-input profiles
// multilinearly; a tetrahedral CMS differs from that on a coarse table.
// On ps_cmyk.icc (9 nodes per CMYK axis, 17 per Lab axis), against Little
// CMS interpolating tetrahedrally, unoptimised, at 16 bits: CMYK to Lab on
// random CMYK, and Lab to CMYK on random Lab colours (judged through Little
// CMS's CMYK to Lab).
TEST(CmmInterfaceAgainstLcms, MultilinearTablesAgainstTetrahedral) {
  LOAD_OR_SKIP(ps_cmyk, kGsPsCmyk, "libgs-common ps_cmyk.icc");
  cmsHPROFILE tetra = cmsOpenProfileFromMem(ps_cmyk->bytes.data(), static_cast<cmsUInt32Number>(ps_cmyk->bytes.size()));
  ASSERT_TRUE(tetra);
  cmsHPROFILE lab = LabProfile();
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> level(0, 255);
  Samples cmyk(4 * 4096), lab16;
  for (uint16_t& v : cmyk) v = static_cast<uint16_t>(level(rng) * 257);
  for (int i = 0; i < 4096; ++i) {
    const double l = 20 + level(rng) * 70.0 / 255, a = level(rng) * 80.0 / 255 - 40, b = level(rng) * 80.0 / 255 - 40;
    lab16.insert(lab16.end(), {static_cast<uint16_t>(std::lround(l * 652.8)), static_cast<uint16_t>(std::lround((a + 128) * 256)),
                               static_cast<uint16_t>(std::lround((b + 128) * 256))});
  }
  auto tetra_lab = [&](const Samples& in) {
    cmsHTRANSFORM t = cmsCreateTransform(tetra, TYPE_CMYK_16, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, kLcmsFlags);
    std::vector<cmsCIELab> out(in.size() / 4);
    cmsDoTransform(t, in.data(), out.data(), static_cast<cmsUInt32Number>(out.size()));
    cmsDeleteTransform(t);
    return out;
  };
  // The module: CMYK to 16-bit Lab, and Lab (version 2 codes, as the Lab
  // profile of the chain reads them) through ps_cmyk to CMYK.
  CmmRun forward({{ps_cmyk->ours, 1}}, 2, CMM_FLAG_DEVICE_TO_PCS | CMM_FLAG_PCS_LAB);
  ASSERT_EQ(forward.status(), CMM_OK);
  const LabCoding coding = CodingOf(forward.transform());
  const Stats f = Compare(DecodeLab(forward.Convert(cmyk, 4, CMM_TYPE_CMYK_16, 3, CMM_TYPE_LAB_16, 16), 16, coding),
                          tetra_lab(cmyk));
  LOAD_OR_SKIP(lab_profile, cmm_profiles::kGsLab, "libgs-common lab.icc");
  CmmRun back({{lab_profile->ours, 1}, {ps_cmyk->ours, 1}}, 2, 0);
  ASSERT_EQ(back.status(), CMM_OK);
  const Samples ours_cmyk = back.Convert(lab16, 3, CMM_TYPE_LAB_16, 4, CMM_TYPE_CMYK_16, 16);
  const Samples theirs_cmyk = RunLcms(
      cmsCreateTransform(lab, TYPE_LabV2_16, tetra, TYPE_CMYK_16, INTENT_RELATIVE_COLORIMETRIC, kLcmsFlags), lab16, 3, 16,
      4, 16);
  const Stats b = Compare(tetra_lab(ours_cmyk), tetra_lab(theirs_cmyk));
  std::printf("  CMYK to Lab: mean %.3f max %.3f; Lab to CMYK: mean %.3f max %.3f\n", f.mean, f.max, b.mean, b.max);
  // The figures the README states (mean 4.4, max 38; mean 4.8, max 15).
  EXPECT_LE(f.mean, 4.5);
  EXPECT_LE(f.max, 39.0);
  EXPECT_LE(b.mean, 4.9);
  EXPECT_LE(b.max, 15.5);
  cmsCloseProfile(lab);
  cmsCloseProfile(tetra);
}

// Black preservation between two CMYK printers: methods 0 and 2 keep K-only
// colours K only, method 1 keeps the destination's total ink.
TEST(CmmInterfaceBlack, KOnlyStaysKOnlyAndMethodOneKeepsTheInkLimit) {
  LOAD_OR_SKIP(cmyk, kGsCmyk, "libgs-common default_cmyk.icc");
  LOAD_OR_SKIP(ps_cmyk, kGsPsCmyk, "libgs-common ps_cmyk.icc");
  Samples k_only;
  for (int k = 0; k <= 255; ++k) k_only.insert(k_only.end(), {0, 0, 0, static_cast<uint16_t>(k * 257)});
  for (int32_t method : {0, 2}) {
    SCOPED_TRACE("method " + std::to_string(method));
    CmmRun run({{cmyk->ours, 1}, {ps_cmyk->ours, 1}}, 2, CMM_FLAG_PRESERVE_BLACK, method);
    ASSERT_EQ(run.status(), CMM_OK);
    EXPECT_EQ(run.transform()->precision, 1);
    for (int bits : {8, 16}) {
      const Samples out = run.Convert(k_only, 4, TypeOf(4, bits), 4, TypeOf(4, bits), bits);
      for (size_t p = 0; p < out.size() / 4; ++p) {
        EXPECT_EQ(out[4 * p], 0) << bits << " bits, K " << p;
        EXPECT_EQ(out[4 * p + 1], 0) << bits << " bits, K " << p;
        EXPECT_EQ(out[4 * p + 2], 0) << bits << " bits, K " << p;
      }
      EXPECT_GT(out[4 * 255 + 3], out[4 * 128 + 3]);
    }
  }
  CmmRun run({{cmyk->ours, 1}, {ps_cmyk->ours, 1}}, 2, CMM_FLAG_PRESERVE_BLACK, 1);
  ASSERT_EQ(run.status(), CMM_OK);
  const int64_t total = run.transform()->stages[0].max_ink.total;
  ASSERT_GT(total, 0);
  const Samples grid = Grid(4);
  const Samples out = run.Convert(grid, 4, CMM_TYPE_CMYK_16, 4, CMM_TYPE_CMYK_16, 16);
  int64_t heaviest = 0;
  for (size_t p = 0; p < out.size() / 4; ++p) {
    const int64_t sum = int64_t{out[4 * p]} + out[4 * p + 1] + out[4 * p + 2] + out[4 * p + 3];
    heaviest = sum > heaviest ? sum : heaviest;
  }
  EXPECT_LE(heaviest, total + 2);
}
