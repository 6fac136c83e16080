// The colour resource of s4. Its table maps RGB to cyan, magenta, yellow
// and black: every node of a 17-per-axis grid (red outermost) goes from sRGB
// through the CMYK output profile with Little CMS at perceptual intent. The
// channel codes are the ink set's buffer order (1, 2, 3, 0). Straight tone:
// gamma 100 (hundredths) and the double-gamma pair 100, 100.
#include <lcms2.h>

#include <stdexcept>

#include "tests/support/color_res_builder.h"
#include "tools/resgen/s4_engine_ids.h"

namespace resgen {

const char kS4DefaultCmykProfile[] = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

std::vector<uint8_t> S4ColorResource(const std::string& cmyk_profile) {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE cmyk = cmsOpenProfileFromFile(cmyk_profile.c_str(), "r");
  if (!srgb || !cmyk) {
    if (srgb) cmsCloseProfile(srgb);
    throw std::runtime_error("colour resource: cannot open the CMYK profile " + cmyk_profile);
  }
  cmsHTRANSFORM t = cmsCreateTransform(srgb, TYPE_RGB_8, cmyk, TYPE_CMYK_8, INTENT_PERCEPTUAL, 0);
  cmsCloseProfile(srgb);
  cmsCloseProfile(cmyk);
  if (!t) throw std::runtime_error("colour resource: no sRGB to CMYK transform");

  colorres::Clut clut;
  clut.dims = 3;
  clut.codes = {1, 2, 3, 0};
  clut.nodes = colorres::EvenNodes(kS4ClutNodes);
  const int32_t n = kS4ClutNodes;
  std::vector<uint8_t> rgb;
  rgb.reserve(static_cast<size_t>(n) * n * n * 3);
  for (int32_t r = 0; r < n; ++r)
    for (int32_t g = 0; g < n; ++g)
      for (int32_t b = 0; b < n; ++b) {
        rgb.push_back(clut.nodes[static_cast<size_t>(r)]);
        rgb.push_back(clut.nodes[static_cast<size_t>(g)]);
        rgb.push_back(clut.nodes[static_cast<size_t>(b)]);
      }
  clut.table.resize(static_cast<size_t>(n) * n * n * 4);
  cmsDoTransform(t, rgb.data(), clut.table.data(), static_cast<cmsUInt32Number>(n) * n * n);
  cmsDeleteTransform(t);

  return colorres::Builder()
      .Add(colorres::ClutChunk(clut))
      .Add(colorres::GamaChunk(kS4Gamma))
      .Add(colorres::PairChunk("cdbg", kS4DoubleGamma, kS4DoubleGamma))
      .Add(colorres::PairChunk("mdbg", kS4DoubleGamma, kS4DoubleGamma))
      .Build();
}

}  // namespace resgen
