// The tone tables of a double-gamma pair and the fixed tables of the dense
// grid: grid positions, input curve and the coordinate map of a resource
// grid.
#include "tone/engine/colour/lut_build.h"

namespace {

constexpr int32_t kRgb32Nodes[32] = {0,   8,   17,  26,  35,  44,  53,  62,  71,  80,  89,  98,  107, 116, 125, 134,
                                     143, 152, 161, 170, 179, 188, 197, 206, 215, 224, 233, 239, 244, 248, 252, 255};
constexpr int32_t kRgb64Nodes[64] = {0,   5,   10,  15,  20,  24,  28,  32,  37,  41,  45,  49,  54,  58,  62,  66,
                                     71,  75,  79,  83,  88,  92,  96,  100, 105, 109, 113, 117, 122, 126, 130, 134,
                                     139, 143, 147, 151, 156, 160, 164, 168, 173, 177, 181, 185, 190, 194, 198, 202,
                                     207, 211, 215, 219, 223, 227, 231, 234, 237, 240, 243, 246, 249, 251, 253, 255};
constexpr int32_t kCmyk32Nodes[32] = {0,   4,   9,   15,  21,  28,  36,  44,  53,  61,  70,  78,  87,  95,  104, 112,
                                      121, 129, 138, 146, 155, 164, 173, 182, 191, 200, 209, 218, 227, 236, 245, 255};

// The fixed position list of a dense grid, null for an unsupported pair.
const int32_t* GridList(int32_t nodes, int32_t dimension) {
  if (dimension == 3 && nodes == 32) return kRgb32Nodes;
  if (dimension == 3 && nodes == 64) return kRgb64Nodes;
  if (dimension == 4 && nodes == 32) return kCmyk32Nodes;
  return nullptr;
}

}  // namespace

uint32_t DoubleGamma_Value(int32_t g0, int32_t g255, uint32_t c) {
  const uint32_t a = static_cast<uint32_t>(g0);
  const uint32_t b = static_cast<uint32_t>(g255);
  const uint32_t rest = kToneScaleTop - c;
  const uint32_t d = (a - b) * rest / 100 * rest / kToneScaleTop + b * kToneScaleTop / 100;
  return d != 0 ? c * 65280 / d : 0;
}

int32_t ToneTable_Forward(uint32_t out[256], int32_t g0, int32_t g255) {
  // A pair whose value at 255 is not positive has no curve (its divisor
  // reaches 0).
  if (!out || g255 <= 0) return 1;
  for (uint32_t i = 0; i < 256; ++i) out[i] = DoubleGamma_Value(g0, g255, i * 32);
  return 0;
}

int32_t ToneTable_Inverse(uint32_t out[257], int32_t g0, int32_t g255) {
  if (!out || g255 <= 0) return 1;
  const uint32_t top = DoubleGamma_Value(g0, g255, kToneScaleTop);
  uint32_t s = 0;
  uint32_t last = 0;
  for (uint32_t k = 0; k < 256; ++k) {
    const uint32_t target = 256 * k < top ? 256 * k : top;
    while (last < target) {
      if (++s > kToneScaleTop) return 1;
      last = DoubleGamma_Value(g0, g255, s);
    }
    out[k] = s;
  }
  out[256] = out[255];
  return 0;
}

void Tetrahedral_OrderAxes(const uint32_t fractions[3], int32_t order[3]) {
  order[0] = 0;
  order[1] = 1;
  order[2] = 2;
  for (int32_t i = 1; i < 3; ++i)
    for (int32_t j = i; j > 0 && fractions[order[j]] > fractions[order[j - 1]]; --j) {
      const int32_t t = order[j];
      order[j] = order[j - 1];
      order[j - 1] = t;
    }
}

int32_t DenseLut_GetGridNodes(int32_t* out, int32_t nodes, int32_t dimension) {
  if (!out) return 1;
  if (dimension == 1 && nodes == 256) {
    for (int32_t i = 0; i < 256; ++i) out[i] = i;
    return 0;
  }
  const int32_t* list = GridList(nodes, dimension);
  if (!list) return 1;
  for (int32_t i = 0; i < nodes; ++i) out[i] = list[i];
  return 0;
}

int32_t DenseLut_BuildInputCurve(int32_t out[256], int32_t nodes, int32_t dimension) {
  const int32_t* node = GridList(nodes, dimension);
  if (!out || !node) return 1;
  int32_t i = 0;
  int32_t base = 0;
  for (int32_t v = 0; v < 256; ++v) {
    if (v == node[i]) {
      out[v] = i << 8;
      ++i;
      base += 256;
    } else {
      // Counted back from the next node: (v - node) is negative, so it is
      // multiplied rather than shifted, and the division truncates to zero.
      out[v] = (v - node[i]) * 256 / (node[i] - node[i - 1]) + base;
    }
  }
  return 0;
}

int32_t DenseLut_BuildCoordinateMap(int32_t out[256], int32_t grid_count, const int32_t* nodes) {
  if (!out || !nodes || grid_count < 2 || grid_count > kClutGridMax) return 1;
  int32_t i = 0;
  for (int32_t j = 0; j + 1 < grid_count; ++j) {
    const int32_t d = nodes[j + 1] - nodes[j];
    if (d <= 0) continue;
    for (int32_t v = nodes[j]; v < nodes[j + 1] && i < 255; ++v) out[i++] = ((v - nodes[j]) * 128 + d / 2) / d + 128 * j;
  }
  while (i < 256) out[i++] = 128 * (grid_count - 1);
  return 0;
}
