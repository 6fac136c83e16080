// CMM_TransformRows against Little CMS 2's cmsDoTransform on the Debian
// profiles (a v2 CMYK printer profile with Lab tables, a matrix/shaper each
// way) and an RGB profile of lut16 tables with a Lab connection space, one
// core, rows of 4096 pixels (items are pixels): Little CMS at
// its default flags (BM_LcmsTransform/<case>) and without optimisation
// (BM_LcmsTransform/<case>/NoOptimize). Also the time to build a transform
// and its engine against cmsCreateTransform (items are transforms).
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cmm_profile_paths.h"
#include "tests/support/icc_writer.h"
#include "tests/tone/cmm/lcms_bytes.h"
#include "tone/cmm/cmm.h"

namespace {

using cmm_lcms::ReadAll;
using cmm_lcms::Save;

constexpr int32_t kPixels = 4096;

// A case: one or two profiles, a precision and flag word of the module, the
// pixel types of both sides.
struct Case {
  // Becomes the last part of the benchmark names, and the build benchmarks select their cases by
  // this exact text.
  std::string name;
  // Whole ICC files in memory, in source-to-destination order; a single entry is a device link
  // that holds both ends.
  std::vector<std::vector<uint8_t>> profiles;
  int32_t precision;
  uint32_t flags;
  // `bytes` is the size of one sample, 1 or 2, and has to agree with both pixel types, since
  // strides and buffer sizes are computed from it.
  int32_t in_type, in_samples, out_type, out_samples, bytes;
  // These must describe the same channel count and depth as in_type and out_type, or the two sides
  // would read the shared source row differently.
  cmsUInt32Number lcms_in, lcms_out;
};

// Owns the opened profiles for its whole life, and one transform with its engine between Build and
// Release.
struct Ours {
  std::vector<CMM_PROFILE_ENTRY> entries;
  CMM_TRANSFORM* t = nullptr;
  CMM_ENGINE* e = nullptr;
  explicit Ours(const Case& c) {
    for (const auto& bytes : c.profiles) {
      // The source points into the Case's own bytes, so the Case has to outlive this object; the
      // callers hold it by reference for the whole run.
      CMM_PROFILE_SOURCE source{CMM_SOURCE_MEMORY, bytes.data(), static_cast<int32_t>(bytes.size()), 0};
      CMM_PROFILE_ENTRY entry{nullptr, CMM_INTENT_RELATIVE};
      CMM_OpenProfile(&source, &entry);
      entries.push_back(entry);
    }
  }
  // Overwrites t and e, so an earlier result must be released first or it leaks. When only the
  // engine fails, t stays set and Release still deletes it.
  bool Build(const Case& c) {
    CMM_TRANSFORM_FLAGS flags{};
    flags.flags = c.flags;
    if (CMM_CreateTransform(entries.data(), static_cast<int32_t>(entries.size()), c.precision, &flags, &t) != CMM_OK)
      return false;
    // One row per call, with strides in bytes: SrgbToCmyk16 gives 4096 * 3 * 2 = 24576 in and 4096
    // * 4 * 2 = 32768 out.
    const CMM_PIXEL_FORMAT f{kPixels,     1,           kPixels * c.in_samples * c.bytes, kPixels * c.out_samples * c.bytes,
                             c.in_type,   c.in_samples, c.out_type,                       c.out_samples};
    return CMM_CreateTransformEngine(t, &f, 0, &e) == CMM_OK;
  }
  void Release() {
    // The engine was created from the transform, so it goes first. Nulling both pointers
    // afterwards lets Build run again and keeps the destructor from deleting the same transform
    // twice.
    CMM_DeleteTransformEngine(e);
    if (t) CMM_DeleteTransform(t);
    e = nullptr;
    t = nullptr;
  }
  ~Ours() {
    Release();
    for (auto& entry : entries)
      if (entry.profile) CMM_CloseProfile(entry.profile);
  }
};

// Owns only the profile handles; a transform returned by Build belongs to the caller, who deletes
// it.
struct Theirs {
  std::vector<cmsHPROFILE> profiles;
  explicit Theirs(const Case& c) {
    for (const auto& bytes : c.profiles)
      profiles.push_back(cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size())));
  }
  cmsHTRANSFORM Build(const Case& c, cmsUInt32Number flags) const {
    // A device link already contains its output side, so Little CMS takes a null output profile
    // for it.
    if (profiles.size() == 1)
      return cmsCreateTransform(profiles[0], c.lcms_in, nullptr, c.lcms_out, INTENT_RELATIVE_COLORIMETRIC, flags);
    return cmsCreateTransform(profiles[0], c.lcms_in, profiles[1], c.lcms_out, INTENT_RELATIVE_COLORIMETRIC, flags);
  }
  ~Theirs() {
    for (cmsHPROFILE h : profiles) cmsCloseProfile(h);
  }
};

// A row of pseudo-random pixels, the same for both.
std::vector<uint8_t> Row(const Case& c) {
  std::vector<uint8_t> row(static_cast<size_t>(kPixels) * c.in_samples * c.bytes);
  // The fixed seed gives both libraries identical input on every run; the first byte comes out as
  // 211.
  uint32_t x = 12345;
  for (uint8_t& v : row) {
    x = x * 1103515245u + 12345u;
    // The top byte is taken because the low bits of a generator modulo 2^32 repeat after short
    // periods. In 16-bit cases two successive bytes make one sample.
    v = static_cast<uint8_t>(x >> 24);
  }
  return row;
}

void CmmTransform(benchmark::State& state, const Case& c) {
  Ours ours(c);
  if (!ours.Build(c)) {
    state.SkipWithError("the module does not build the transform");
    return;
  }
  const std::vector<uint8_t> src = Row(c);
  std::vector<uint8_t> dst(static_cast<size_t>(kPixels) * c.out_samples * c.bytes);
  // Profiles, transform, engine and buffers are ready by now, so the clock covers the row
  // conversion alone.
  for (auto _ : state) {
    CMM_TransformRows(ours.e, 1, src.data(), dst.data());
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}

void LcmsTransform(benchmark::State& state, const Case& c, cmsUInt32Number flags) {
  Theirs theirs(c);
  cmsHTRANSFORM t = theirs.Build(c, flags);
  if (!t) {
    state.SkipWithError("Little CMS does not build the transform");
    return;
  }
  const std::vector<uint8_t> src = Row(c);
  std::vector<uint8_t> dst(static_cast<size_t>(kPixels) * c.out_samples * c.bytes);
  for (auto _ : state) {
    // The size here is a count of pixels, not bytes; the layout comes from the formats given at
    // creation.
    cmsDoTransform(t, src.data(), dst.data(), kPixels);
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
  cmsDeleteTransform(t);
}

// Profiles are opened once outside the loop, so an iteration times transform and engine creation
// plus their release, but no profile opening.
void CmmBuild(benchmark::State& state, const Case& c) {
  Ours ours(c);
  for (auto _ : state) {
    if (!ours.Build(c)) state.SkipWithError("the module does not build the transform");
    ours.Release();
  }
  state.SetItemsProcessed(state.iterations());
}

void LcmsBuild(benchmark::State& state, const Case& c) {
  Theirs theirs(c);
  for (auto _ : state) {
    // Default flags let Little CMS optimise its pipeline during creation, so that work counts
    // towards the build time.
    cmsHTRANSFORM t = theirs.Build(c, 0);
    if (!t) state.SkipWithError("Little CMS does not build the transform");
    cmsDeleteTransform(t);
  }
  state.SetItemsProcessed(state.iterations());
}

// Little CMS writes the device links of the colour-table pass.
std::vector<uint8_t> Link(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, cmsUInt32Number format) {
  cmsHPROFILE pa = cmsOpenProfileFromMem(a.data(), static_cast<cmsUInt32Number>(a.size()));
  cmsHPROFILE pb = cmsOpenProfileFromMem(b.data(), static_cast<cmsUInt32Number>(b.size()));
  std::vector<uint8_t> bytes;
  if (pa && pb) {
    cmsHTRANSFORM t = cmsCreateTransform(pa, format, pb, format, INTENT_RELATIVE_COLORIMETRIC, 0);
    // 4.3 is the ICC profile version written into the link.
    cmsHPROFILE link = cmsTransform2DeviceLink(t, 4.3, 0);
    bytes = Save(link);
    cmsCloseProfile(link);
    cmsDeleteTransform(t);
  }
  if (pa) cmsCloseProfile(pa);
  if (pb) cmsCloseProfile(pb);
  return bytes;
}

int Register() {
  using namespace cmm_profiles;
  const std::vector<uint8_t> srgb = ReadAll(kColordSrgb), wide = ReadAll(kColordWide), cmyk = ReadAll(kGsCmyk),
                             ps_cmyk = ReadAll(kGsPsCmyk), adobe = ReadAll(KOLO_ICC_FREE_ADOBE),
                             lut16 = kolo_test::Lut16LabRgb(17, 2.2).Build();
  // One unreadable file leaves the whole set unregistered, with a message but no error status.
  // lut16 is generated in memory and needs no check.
  if (srgb.empty() || wide.empty() || cmyk.empty() || ps_cmyk.empty() || adobe.empty()) {
    std::fprintf(stderr, "cmm_lcms_bench: the Debian profiles are not installed\n");
    return 0;
  }
  const uint32_t table_pass = CMM_FLAG_PRESERVE_BLACK;
  // The initialiser also builds both device links, so Little CMS runs here at start-up whatever
  // benchmark filter is given.
  static const std::vector<Case> cases = {
      {"SrgbToCmyk8", {srgb, cmyk}, 2, 0, CMM_TYPE_RGB_8, 3, CMM_TYPE_CMYK_8, 4, 1, TYPE_RGB_8, TYPE_CMYK_8},
      {"SrgbToCmyk8Tetrahedral", {srgb, cmyk}, 1, 0, CMM_TYPE_RGB_8, 3, CMM_TYPE_CMYK_8, 4, 1, TYPE_RGB_8, TYPE_CMYK_8},
      {"SrgbToCmyk16", {srgb, cmyk}, 2, 0, CMM_TYPE_RGB_16, 3, CMM_TYPE_CMYK_16, 4, 2, TYPE_RGB_16, TYPE_CMYK_16},
      {"SrgbToCmyk16Tetrahedral", {srgb, cmyk}, 1, 0, CMM_TYPE_RGB_16, 3, CMM_TYPE_CMYK_16, 4, 2, TYPE_RGB_16,
       TYPE_CMYK_16},
      {"CmykToSrgb8", {cmyk, srgb}, 2, 0, CMM_TYPE_CMYK_8, 4, CMM_TYPE_RGB_8, 3, 1, TYPE_CMYK_8, TYPE_RGB_8},
      {"CmykToSrgb16", {cmyk, srgb}, 2, 0, CMM_TYPE_CMYK_16, 4, CMM_TYPE_RGB_16, 3, 2, TYPE_CMYK_16, TYPE_RGB_16},
      {"SrgbToLut16Rgb8", {srgb, lut16}, 2, 0, CMM_TYPE_RGB_8, 3, CMM_TYPE_RGB_8, 3, 1, TYPE_RGB_8, TYPE_RGB_8},
      {"SrgbToLut16Rgb16", {srgb, lut16}, 2, 0, CMM_TYPE_RGB_16, 3, CMM_TYPE_RGB_16, 3, 2, TYPE_RGB_16, TYPE_RGB_16},
      {"Lut16RgbToSrgb8", {lut16, srgb}, 2, 0, CMM_TYPE_RGB_8, 3, CMM_TYPE_RGB_8, 3, 1, TYPE_RGB_8, TYPE_RGB_8},
      {"Lut16RgbToSrgb16", {lut16, srgb}, 2, 0, CMM_TYPE_RGB_16, 3, CMM_TYPE_RGB_16, 3, 2, TYPE_RGB_16, TYPE_RGB_16},
      {"SrgbToAdobe8", {srgb, adobe}, 2, 0, CMM_TYPE_RGB_8, 3, CMM_TYPE_RGB_8, 3, 1, TYPE_RGB_8, TYPE_RGB_8},
      {"SrgbToAdobe16", {srgb, adobe}, 2, 0, CMM_TYPE_RGB_16, 3, CMM_TYPE_RGB_16, 3, 2, TYPE_RGB_16, TYPE_RGB_16},
      {"AdobeToSrgb8", {adobe, srgb}, 2, 0, CMM_TYPE_RGB_8, 3, CMM_TYPE_RGB_8, 3, 1, TYPE_RGB_8, TYPE_RGB_8},
      {"AdobeToSrgb16", {adobe, srgb}, 2, 0, CMM_TYPE_RGB_16, 3, CMM_TYPE_RGB_16, 3, 2, TYPE_RGB_16, TYPE_RGB_16},
      {"SrgbToWideGamut8", {srgb, wide}, 2, 0, CMM_TYPE_RGB_8, 3, CMM_TYPE_RGB_8, 3, 1, TYPE_RGB_8, TYPE_RGB_8},
      {"DeviceLinkRgb16", {Link(srgb, wide, TYPE_RGB_16)}, 2, table_pass, CMM_TYPE_RGB_16, 3, CMM_TYPE_RGB_16, 3, 2,
       TYPE_RGB_16, TYPE_RGB_16},
      {"DeviceLinkCmyk16", {Link(cmyk, ps_cmyk, TYPE_CMYK_16)}, 2, table_pass, CMM_TYPE_CMYK_16, 4, CMM_TYPE_CMYK_16, 4,
       2, TYPE_CMYK_16, TYPE_CMYK_16},
  };
  // Three benchmarks per case: 17 cases make 51, and the build pairs below add 10.
  for (const Case& c : cases) {
    benchmark::RegisterBenchmark(("BM_CmmTransform/" + c.name).c_str(), CmmTransform, c);
    benchmark::RegisterBenchmark(("BM_LcmsTransform/" + c.name).c_str(), LcmsTransform, c, 0u);
    benchmark::RegisterBenchmark(("BM_LcmsTransform/" + c.name + "/NoOptimize").c_str(), LcmsTransform, c,
                                 static_cast<cmsUInt32Number>(cmsFLAGS_NOOPTIMIZE));
  }
  for (const Case& c : cases) {
    const std::string& n = c.name;
    // Names are compared exactly, so renaming one of these cases drops its build benchmarks
    // without a message.
    if (n != "SrgbToCmyk8" && n != "CmykToSrgb8" && n != "Lut16RgbToSrgb8" && n != "SrgbToAdobe8" &&
        n != "SrgbToWideGamut8")
      continue;
    benchmark::RegisterBenchmark(("BM_CmmBuild/" + n).c_str(), CmmBuild, c)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_LcmsBuild/" + n).c_str(), LcmsBuild, c)->Unit(benchmark::kMillisecond);
  }
  return 0;
}

// The initialiser runs Register during static initialisation, because the case list is only known
// at run time and the BENCHMARK macro cannot express it.
const int registered = Register();

}  // namespace
