// Resource ids of the sample printer's engine resources. The engine's cache
// keys on the id alone, so ids are unique across kinds; 0 (the index) and
// 991 (the keyed table) are the engine's own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace resgen {

constexpr int32_t kS4IndexId = 0;
constexpr int32_t kS4ColorResourceId = 100;   // kind 1, both print modes
constexpr int32_t kS4CmykColorResourceId = 102;  // kind 1, CMYK input in both print modes
constexpr int32_t kS4GrayColorResourceId = 103;  // kind 1, the gray reproduction in every print mode
constexpr int32_t kS4DotPhotoId = 200;        // kind 2: three dot sizes
constexpr int32_t kS4DotDraftId = 201;        // kind 2: one dot size
constexpr int32_t kS4DitherIdsId = 300;       // kind 5
constexpr int32_t kS4OriginsId = 310;         // kind 7
constexpr int32_t kS4MatrixId = 320;          // kind 6: the blue-noise matrix of every ink
constexpr int32_t kS4MatrixSide = 128;
// The table-export rows' dither resources: the same matrix in the tiled
// form (4 x 4 tiles) and origins whose y is 0 for every ink.
constexpr int32_t kS4TiledDitherIdsId = 301;  // kind 5
constexpr int32_t kS4TiledOriginsId = 311;    // kind 7
constexpr int32_t kS4TiledMatrixId = 321;     // kind 6
constexpr int32_t kS4TileSide = 4;

// What the index rows key on: the halftone record the front end fills from
// the print-mode information of s4.
constexpr int32_t kS4HalftoneType = 3;        // ordered dither
constexpr int32_t kS4Media = 0;
constexpr int32_t kS4Intent = 0;
// The media and document types of the table-export rows.
constexpr int32_t kS4ExportMedia = 1;         // glossy
constexpr int32_t kS4ExportIntents[2] = {0, 1};  // standard, photo
// The colour reproduction of CMYK input: its own position among the colour
// document types, so its rows lead to the 4-D table.
constexpr int32_t kS4CmykIntent = 3;
// The gray reproduction (RGB input printed through the gray LUT): the
// eighth colour document type, so the engine converts to gray.
constexpr int32_t kS4GrayIntent = 7;
// The halftone type of the print mode diffuse: error diffusion.
constexpr int32_t kS4DiffusionHalftoneType = 5;
// The gray table's total-ink limit, in 255ths of a full ink: 300 %.
constexpr int32_t kS4GrayInkLimit = 765;
constexpr int32_t kS4Resolution = 720;
constexpr int32_t kS4DoubleGamma = 100;
constexpr int32_t kS4Gamma = 100;             // hundredths: the table's own tone
constexpr int32_t kS4ClutNodes = 17;

// The resource index text.
std::string S4IndexText();
// The colour resource, plain: RGB to the four inks through Little CMS from
// sRGB to the CMYK output profile at `cmyk_profile` (perceptual intent).
std::vector<uint8_t> S4ColorResource(const std::string& cmyk_profile);
// The colour resource of CMYK input: the CMYK profile to Lab and back into
// itself through Little CMS (perceptual intent), a 4-D table.
std::vector<uint8_t> S4CmykColorResource(const std::string& cmyk_profile);
// The colour resource of the gray reproduction: its "abwp" table of
// S4GrayAmounts(), "inkd" and "ctcn".
std::vector<uint8_t> S4GrayColorResource(const std::string& cmyk_profile);
// Per luminance 0..255 the amounts of the inks in buffer order (cyan,
// magenta, yellow, black) as row x 256 + fraction of the level tables.
std::vector<std::array<uint16_t, 4>> S4GrayAmounts(const std::string& cmyk_profile);
// The packed form (signature, length, codec stream) the colour-table packer
// makes of a resource, a colour table's LUT made planar first; throws when
// the packer refuses it.
std::vector<uint8_t> PackS4Resource(const std::vector<uint8_t>& plain);
// The CMYK printer profile Debian's libgs-common ships.
extern const char kS4DefaultCmykProfile[];
// The dot-size resource of 2 bits (photo: three dot sizes) or 1 bit (draft).
std::vector<uint8_t> S4DotResource(int32_t bits);
// The blue-noise thresholds, 0..4079, row by row.
const std::vector<uint16_t>& S4BlueNoiseThresholds();
// The dot-size resources and the dither resources (kinds 5, 6 and 7).
std::vector<std::pair<int32_t, std::vector<uint8_t>>> S4HalftoneResources();
// S4EngineResources() with the colour table made through another profile.
std::vector<std::pair<int32_t, std::vector<uint8_t>>> S4EngineResources(const std::string& cmyk_profile);

}  // namespace resgen
