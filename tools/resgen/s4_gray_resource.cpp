// The colour resource of the gray colour reproduction of s4: the monochrome
// adjustment table ("abwp") that the engine's gray LUT is read from, its ink
// limit ("inkd") and its tint sets ("ctcn").
//
// Amounts. Entry g is the ink of the neutral (g, g, g): that sRGB colour
// goes through the CMYK output profile with Little CMS at perceptual intent
// (the colour table's transform, at 16 bits), and each ink becomes an
// amount row x 256 + fraction, the level-table row of the ink value with
// 8 bits of fraction: full ink is 255 x 256 = 65280, the table's full scale
// (scale index 3). Entry 0 is black, entry 255 paper white.
//
// Limit. The "inkd" value of code 20 counts in 255ths of a full ink; the
// engine limits every entry's total to that value / 255 x the full scale.
// s4 allows 300 % (765); an entry the profile gives more keeps its inks'
// proportions and is scaled down to the limit, so the table stays under it
// and the engine's limit step leaves it as it is.
//
// Tone. The table's own gamma is the engine's default monochrome gamma
// (220), so a job without monochrome settings prints the table unchanged.
// The tint sets move each ink group (cyan, magenta, yellow) linearly with
// the colour-circle position, by up to 10 % at the rim (form 1: values in
// hundredths); the circle's centre changes nothing.
#include <lcms2.h>

#include <stdexcept>

#include "tools/resgen/s4_engine_ids.h"
#include "tools/writers/color_res_builder.h"

namespace resgen {
namespace {

constexpr int32_t kFullScale = 255 * 256;
constexpr int32_t kScaleIndex = 3;  // full scale 65280
constexpr uint8_t kLimitCode = 20;
constexpr int32_t kTableGamma = 220;

// Three tint sets (entry types 1 to 3: cyan, magenta, yellow), alike: the
// breakpoints -75, -30, 0, 30, 60, 75 of the circle axis carry the changes
// -10, -4, 0, 4, 8, 10 %. The engine reads a set's quad as breakpoints
// (value 3, 1, 4, 2) and its sextet as changes (value 5, 3, 6, 4, 2, 1);
// the sextet's third value, the change at the centre, is 0.
colorres::Ctcn TintSets() {
  colorres::Ctcn c;
  c.form = 1;
  for (int32_t type = 1; type <= 3; ++type)
    c.entries.push_back({type, {0, 30, -30, 60}, {10, -10, 0, 4, -4, 8}});
  return c;
}

}  // namespace

std::vector<std::array<uint16_t, 4>> S4GrayAmounts(const std::string& cmyk_profile) {
  cmsHPROFILE cmyk = cmsOpenProfileFromFile(cmyk_profile.c_str(), "r");
  if (!cmyk) throw std::runtime_error("gray colour resource: cannot open the CMYK profile " + cmyk_profile);
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHTRANSFORM t = srgb ? cmsCreateTransform(srgb, TYPE_RGB_8, cmyk, TYPE_CMYK_16, INTENT_PERCEPTUAL, 0) : nullptr;
  if (srgb) cmsCloseProfile(srgb);
  cmsCloseProfile(cmyk);
  if (!t) throw std::runtime_error("gray colour resource: no sRGB to CMYK transform");
  uint8_t ramp[256 * 3];
  for (int32_t g = 0; g < 256; ++g) ramp[3 * g] = ramp[3 * g + 1] = ramp[3 * g + 2] = static_cast<uint8_t>(g);
  uint16_t cmyk16[256 * 4];
  cmsDoTransform(t, ramp, cmyk16, 256);
  cmsDeleteTransform(t);

  const int64_t limit = int64_t{kS4GrayInkLimit} * kFullScale / 255;
  std::vector<std::array<uint16_t, 4>> amounts(256);
  for (int32_t g = 0; g < 256; ++g) {
    int64_t a[4];
    int64_t sum = 0;
    for (int32_t k = 0; k < 4; ++k) {
      a[k] = (int64_t{cmyk16[4 * g + k]} * kFullScale + 32767) / 65535;
      sum += a[k];
    }
    for (int32_t k = 0; k < 4; ++k) {
      if (sum > limit) a[k] = a[k] * limit / sum;
      amounts[g][k] = static_cast<uint16_t>(a[k]);
    }
  }
  return amounts;
}

std::vector<uint8_t> S4GrayColorResource(const std::string& cmyk_profile) {
  colorres::Abwp table;
  table.codes = {1, 2, 3, 0};  // the ink set's buffer order, as the amounts
  table.nodes = colorres::EvenNodes(256);
  table.value = kTableGamma;
  table.scale_index = kScaleIndex;
  for (const auto& entry : S4GrayAmounts(cmyk_profile)) table.rows.insert(table.rows.end(), entry.begin(), entry.end());
  return colorres::Builder()
      .Add(colorres::AbwpChunk(table))
      .Add(colorres::InkdChunk({kLimitCode}, {static_cast<int16_t>(kS4GrayInkLimit)}))
      .Add(colorres::CtcnChunk(TintSets()))
      .Add(colorres::PairChunk("cdbg", kS4DoubleGamma, kS4DoubleGamma))
      .Add(colorres::PairChunk("mdbg", kS4DoubleGamma, kS4DoubleGamma))
      .Build();
}

}  // namespace resgen
