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
#include <string>
#include <vector>

#include "cmm_profile_paths.h"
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
Samples ReferenceDevice(const std::vector<const Profile*>& chain, const Samples& in, int intent, int bits = 16) {
  const Profile& first = *chain.front();
  const Profile& last = *chain.back();
  if (chain.size() == 3) {
    const Profile& mid = *chain[1];
    const Samples lab = RunLcms(cmsCreateTransform(first.lcms, FormatOf(first.channels, bits), mid.lcms, TYPE_Lab_16,
                                                   intent, kLcmsFlags),
                                in, first.channels, bits, 3, 16);
    return RunLcms(cmsCreateTransform(mid.lcms, TYPE_Lab_16, last.lcms, FormatOf(last.channels, bits), intent,
                                      kLcmsFlags),
                   lab, 3, 16, last.channels, bits);
  }
  return RunLcms(cmsCreateTransform(first.lcms, FormatOf(first.channels, bits), last.lcms,
                                    FormatOf(last.channels, bits), intent, kLcmsFlags),
                 in, first.channels, bits, last.channels, bits);
}

// Little CMS's own 8-bit Lab of device samples.
Samples ReferenceLab8(const Profile& p, const Samples& in, int intent) {
  cmsHPROFILE lab = LabProfile();
  Samples out = RunLcms(cmsCreateTransform(p.lcms, FormatOf(p.channels, 8), lab, TYPE_Lab_8, intent, kLcmsFlags), in,
                        p.channels, 8, 3, 8);
  cmsCloseProfile(lab);
  return out;
}

std::vector<cmsCIELab> ReferenceLab(const Profile& p, const Samples& in, int intent) {
  cmsHPROFILE lab = LabProfile();
  cmsHTRANSFORM t = cmsCreateTransform(p.lcms, Format16(p.channels), lab, TYPE_Lab_DBL, intent, kLcmsFlags);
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
};

void Check(const Case& c, int32_t precision) {
  const Profile& first = *c.chain.front();
  const Profile& last = *c.chain.back();
  const int in_channels = first.channels;
  const int out_channels = c.lab ? 3 : last.channels;
  const int copies = precision == 0 ? 64 : 1;
  const Samples grid = Grid(in_channels);
  // With a v4 profile and a table profile anywhere in the chain, intent 1 only.
  bool v4 = false, table = false;
  for (const Profile* p : c.chain) v4 = v4 || p->v4, table = table || p->table;
  const std::vector<int> intents = v4 && table ? std::vector<int>{INTENT_RELATIVE_COLORIMETRIC} : Intents(first);
  for (int intent : intents) {
    const std::string what = c.name + " precision " + std::to_string(precision) + ", intent " + std::to_string(intent);
    SCOPED_TRACE(what);
    std::vector<CMM_PROFILE_ENTRY> entries;
    for (const Profile* p : c.chain) entries.push_back({p->ours, intent});
    CmmRun run(entries, precision, c.lab ? CMM_FLAG_DEVICE_TO_PCS | CMM_FLAG_PCS_LAB : 0);
    ASSERT_EQ(run.status(), CMM_OK);
    const LabCoding coding = c.lab ? CodingOf(run.transform()) : LabCoding{};
    const Samples reference16 =
        c.lab ? EncodeLab16(ReferenceLab(first, grid, intent), coding) : ReferenceDevice(c.chain, grid, intent);
    auto to_lab = [&](const Samples& v, int bits) {
      return c.lab ? DecodeLab(v, bits, coding) : DeviceToLab(last, v, intent);
    };
    for (int bits : {16, 8}) {
      const int out_type = c.lab ? (bits == 8 ? CMM_TYPE_LAB_8 : CMM_TYPE_LAB_16) : TypeOf(out_channels, bits);
      const Samples ours = MeanOfRuns(run.Convert(Repeat(grid, in_channels, copies), in_channels,
                                                  TypeOf(in_channels, bits), out_channels, out_type, bits),
                                      out_channels, copies);
      // 8-bit results against Little CMS's own 8-bit transform.
      const Samples reference = bits == 16 ? reference16
                                : c.lab    ? ReferenceLab8(first, grid, intent)
                                           : ReferenceDevice(c.chain, grid, intent, 8);
      const Stats s = Compare(to_lab(ours, bits), to_lab(reference, bits));
      std::printf("  %-52s %2d bits: mean %.3f max %.3f\n", what.c_str(), bits, s.mean, s.max);
      if (bits == 16 && (precision == 2 || precision == 4)) {
        EXPECT_LE(s.max, 1.0);
      } else {
        EXPECT_LE(s.mean, 1.0) << bits << " bits";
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

TEST(CmmInterfaceAgainstLcms, RgbToCmyk) {
  LOAD_OR_SKIP(srgb, kColordSrgb, "colord sRGB.icc");
  LOAD_OR_SKIP(gs_rgb, kGsRgb, "libgs-common default_rgb.icc");
  LOAD_OR_SKIP(cmyk, kGsCmyk, "libgs-common default_cmyk.icc");
  LOAD_OR_SKIP(ps_cmyk, kGsPsCmyk, "libgs-common ps_cmyk.icc");
  CheckAll({"sRGB to default_cmyk", {srgb.get(), cmyk.get()}});
  CheckAll({"default_rgb to ps_cmyk", {gs_rgb.get(), ps_cmyk.get()}});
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
// the 16-bit result rounded to the nearest level, on a v4 table profile
// mapped to itself at every precision that interpolates (the node
// placement of precision 2 and 4 included). Interpolating between 8-bit
// and 16-bit node tables may move a result across a level boundary, so
// a few differ by one.
TEST(CmmInterfaceAgainstLcms, EightBitRowsAreTheSixteenBitResultsRounded) {
  LOAD_OR_SKIP(srgb, kColordSrgb, "colord sRGB.icc");
  ProfilePtr v4 = FromBytes("v4 sampled sRGB", V4SampledRgb(*srgb));
  ASSERT_TRUE(v4);
  Samples in = Grid(3);
  for (int x = 0; x < 256; ++x) in.insert(in.end(), 3, static_cast<uint16_t>(x * 257));
  for (int32_t precision : {1, 2, 4}) {
    CmmRun run({{v4->ours, 1}, {v4->ours, 1}}, precision, 0);
    ASSERT_EQ(run.status(), CMM_OK);
    const Samples bytes = run.Convert(in, 3, CMM_TYPE_RGB_8, 3, CMM_TYPE_RGB_8, 8);
    const Samples wide = run.Convert(in, 3, CMM_TYPE_RGB_16, 3, CMM_TYPE_RGB_16, 16);
    int moved = 0, worst = 0;
    double bias = 0;
    for (size_t i = 0; i < in.size(); ++i) {
      const int d = bytes[i] / 257 - (wide[i] * 255 + 32767) / 65535;
      moved += d != 0;
      bias += d;
      worst = std::max(worst, std::abs(d));
    }
    bias /= static_cast<double>(in.size());
    std::printf("  precision %d: %d of %zu samples off by one, mean %+.4f\n", precision, moved, in.size(), bias);
    EXPECT_LE(worst, 1) << "precision " << precision;
    EXPECT_LE(moved, static_cast<int>(in.size() / 20)) << "precision " << precision;
    EXPECT_LT(std::abs(bias), 0.01) << "precision " << precision;
  }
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
