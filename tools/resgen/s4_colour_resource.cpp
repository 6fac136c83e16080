// The colour resources of s4, both mapping to cyan, magenta, yellow and
// black with Little CMS at perceptual intent, on a grid of 17 nodes per axis
// (the first axis outermost):
// - RGB input: every node goes from sRGB through the CMYK output profile;
// - CMYK input: every node goes from the CMYK profile to Lab and back into
//   the same profile, so a CMYK colour prints as the profile reproduces it.
// The channel codes are the ink set's buffer order (1, 2, 3, 0). Straight
// tone: gamma 100 (hundredths) and the double-gamma pair 100, 100. An "rstp"
// chunk marks each as a complete colour table for the table adjustment (the
// engine skips it).
#include <lcms2.h>

#include <stdexcept>

#include "tools/resgen/s4_engine_ids.h"
#include "tools/writers/color_res_builder.h"

namespace resgen {

const char kS4DefaultCmykProfile[] = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

namespace {

cmsHPROFILE OpenCmykProfile(const std::string& path) {
  cmsHPROFILE cmyk = cmsOpenProfileFromFile(path.c_str(), "r");
  if (!cmyk) throw std::runtime_error("colour resource: cannot open the CMYK profile " + path);
  return cmyk;
}

// Every grid point of a table of `dims` axes (first axis outermost) as its
// node positions, `dims` bytes a point.
std::vector<uint8_t> GridPoints(int32_t dims, const std::vector<uint8_t>& nodes) {
  const size_t n = nodes.size();
  size_t points = 1;
  for (int32_t a = 0; a < dims; ++a) points *= n;
  std::vector<uint8_t> out;
  out.reserve(points * static_cast<size_t>(dims));
  for (size_t p = 0; p < points; ++p) {
    size_t rest = p;
    uint8_t point[4];
    for (int32_t a = dims - 1; a >= 0; --a) {
      point[a] = nodes[rest % n];
      rest /= n;
    }
    out.insert(out.end(), point, point + dims);
  }
  return out;
}

// The table of `dims` input channels through one or two transforms, into a
// colour resource with its tone chunks.
std::vector<uint8_t> ColorResource(int32_t dims, cmsHTRANSFORM first, cmsHTRANSFORM second) {
  colorres::Clut clut;
  clut.dims = dims;
  clut.codes = {1, 2, 3, 0};
  clut.nodes = colorres::EvenNodes(kS4ClutNodes);
  const std::vector<uint8_t> input = GridPoints(dims, clut.nodes);
  const cmsUInt32Number points = static_cast<cmsUInt32Number>(input.size() / static_cast<size_t>(dims));
  clut.table.resize(static_cast<size_t>(points) * clut.codes.size());
  if (second) {
    std::vector<cmsCIELab> lab(points);
    cmsDoTransform(first, input.data(), lab.data(), points);
    cmsDoTransform(second, lab.data(), clut.table.data(), points);
  } else {
    cmsDoTransform(first, input.data(), clut.table.data(), points);
  }
  return colorres::Builder()
      .Add(colorres::ClutChunk(clut))
      .Add(colorres::GamaChunk(kS4Gamma))
      .Add(colorres::PairChunk("cdbg", kS4DoubleGamma, kS4DoubleGamma))
      .Add(colorres::PairChunk("mdbg", kS4DoubleGamma, kS4DoubleGamma))
      .Add(colorres::RawChunk("rstp", {1}))
      .Build();
}

}  // namespace

std::vector<uint8_t> S4ColorResource(const std::string& cmyk_profile) {
  cmsHPROFILE cmyk = OpenCmykProfile(cmyk_profile);
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHTRANSFORM t = srgb ? cmsCreateTransform(srgb, TYPE_RGB_8, cmyk, TYPE_CMYK_8, INTENT_PERCEPTUAL, 0) : nullptr;
  if (srgb) cmsCloseProfile(srgb);
  cmsCloseProfile(cmyk);
  if (!t) throw std::runtime_error("colour resource: no sRGB to CMYK transform");
  std::vector<uint8_t> resource = ColorResource(3, t, nullptr);
  cmsDeleteTransform(t);
  return resource;
}

std::vector<uint8_t> S4CmykColorResource(const std::string& cmyk_profile) {
  cmsHPROFILE cmyk = OpenCmykProfile(cmyk_profile);
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  cmsHTRANSFORM to_lab =
      lab ? cmsCreateTransform(cmyk, TYPE_CMYK_8, lab, TYPE_Lab_DBL, INTENT_PERCEPTUAL, 0) : nullptr;
  cmsHTRANSFORM from_lab =
      lab ? cmsCreateTransform(lab, TYPE_Lab_DBL, cmyk, TYPE_CMYK_8, INTENT_PERCEPTUAL, 0) : nullptr;
  if (lab) cmsCloseProfile(lab);
  cmsCloseProfile(cmyk);
  if (!to_lab || !from_lab) {
    if (to_lab) cmsDeleteTransform(to_lab);
    if (from_lab) cmsDeleteTransform(from_lab);
    throw std::runtime_error("colour resource: no CMYK to Lab to CMYK transforms");
  }
  std::vector<uint8_t> resource = ColorResource(4, to_lab, from_lab);
  cmsDeleteTransform(to_lab);
  cmsDeleteTransform(from_lab);
  return resource;
}

}  // namespace resgen
