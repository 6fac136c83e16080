/*
 * Builds repeatable inputs for kernel tests: line buffers over owned bytes, and dense tables with
 * nodes drawn from a seed. The DenseLutFixture constructor fills the nodes, then the input curve
 * that suits the grid, then the tone tables. Its table points into a vector the fixture owns, so
 * it must not outlive the fixture.
 */
#include "tests/support/kernel_fixture.h"

#include "tone/kernels/line_buf.h"

namespace kolo_test {

LineBufFixture::LineBufFixture(int32_t inks, int32_t width, bool tags, int32_t cell_bytes, int32_t white_clear_ink)
    : data_(LineBuf_DataSize(inks, width, cell_bytes, tags ? 1 : 0)) {
  LineBuf_Init(&buffer_, inks, width, cell_bytes, tags ? 1 : 0, nullptr, white_clear_ink, data_.data());
}

void LineBufFixture::Fill(uint8_t value) {
  for (uint8_t& cell : data_) cell = value;
}

namespace {

// Node i at its position p(i) is i << 8; between p(i - 1) and p(i) the curve
// counts back from node i.
void BuildInputCurve(const int32_t* positions, int32_t curve[256]) {
  // The first position must be 0, so that i is 1 before positions[i - 1] is read, and the last
  // 255, so that i stays inside the list. With nodes at 0 and 5, v = 3 gives 256 - 512 / 5 = 154.
  int32_t i = 0;
  for (int32_t v = 0; v < 256; ++v) {
    if (v == positions[i]) {
      curve[v] = i++ << 8;
    } else {
      // (v - p) x 256: the difference is negative, which a shift may not take.
      curve[v] = i * 256 + (v - positions[i]) * 256 / (positions[i] - positions[i - 1]);
    }
  }
}

}  // namespace

void BuildRgbInputCurve(int32_t curve[256]) {
  static const int32_t kNodes[64] = {0,   5,   10,  15,  20,  24,  28,  32,  37,  41,  45,  49,  54,  58,  62,  66,
                                     71,  75,  79,  83,  88,  92,  96,  100, 105, 109, 113, 117, 122, 126, 130, 134,
                                     139, 143, 147, 151, 156, 160, 164, 168, 173, 177, 181, 185, 190, 194, 198, 202,
                                     207, 211, 215, 219, 223, 227, 231, 234, 237, 240, 243, 246, 249, 251, 253, 255};
  BuildInputCurve(kNodes, curve);
}

void BuildCmykInputCurve(int32_t curve[256]) {
  static const int32_t kNodes[32] = {0,   4,   9,   15,  21,  28,  36,  44,  53,  61,  70,  78,  87,  95,  104, 112,
                                     121, 129, 138, 146, 155, 164, 173, 182, 191, 200, 209, 218, 227, 236, 245, 255};
  BuildInputCurve(kNodes, curve);
}

namespace {

// g0 must not be below g255, as the difference is unsigned, and g255 must not be 0, or d is 0 at c
// = 8160. With both at 100 the result is 8 x c.
uint32_t DoubleGamma(uint32_t g0, uint32_t g255, uint32_t c) {
  const uint32_t d = (g0 - g255) * (8160 - c) / 100 * (8160 - c) / 8160 + g255 * 8160 / 100;
  return c * 65280 / d;
}

}  // namespace

void BuildToneTables(int32_t g0, int32_t g255, uint32_t forward[256], uint32_t inverse[257]) {
  const uint32_t a = static_cast<uint32_t>(g0);
  const uint32_t b = static_cast<uint32_t>(g255);
  for (uint32_t i = 0; i < 256; ++i) forward[i] = DoubleGamma(a, b, i * 32);
  const uint32_t top = DoubleGamma(a, b, 8160);
  // Targets never fall, so s carries on from one entry to the next; the cap at top keeps each
  // target within reach of s = 8160. For the pair (100, 100) inverse[1] is 32.
  uint32_t s = 0;
  uint32_t last = 0;
  for (uint32_t k = 0; k < 256; ++k) {
    const uint32_t target = 256 * k < top ? 256 * k : top;
    while (last < target && s < 8160) last = DoubleGamma(a, b, ++s);
    inverse[k] = s;
  }
  inverse[256] = inverse[255];
}

uint32_t NextRandom(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

DenseLutFixture::DenseLutFixture(int32_t inks, uint32_t seed, int32_t g0, int32_t g255, Grid grid)
    : nodes_((grid == kRgbGrid ? size_t{64 * 64 * 64} : size_t{32 * 32 * 32 * 32}) * static_cast<size_t>((inks + 3) / 4)),
      lut_(new DENSE_LUT{}) {
  // A state of 0 would stay 0 for ever, hence the set low bit; seeds 6 and 7 give the same nodes.
  uint32_t state = seed | 1;
  for (uint32_t& word : nodes_) word = NextRandom(state);
  lut_->nodes = nodes_.data();
  if (grid == kRgbGrid) {
    BuildRgbInputCurve(lut_->input_curve);
  } else {
    BuildCmykInputCurve(lut_->input_curve);
  }
  BuildToneTables(g0, g255, lut_->forward_tone, lut_->inverse_tone);
}

}  // namespace kolo_test
