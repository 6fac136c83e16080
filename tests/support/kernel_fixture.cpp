#include "tests/support/kernel_fixture.h"

#include "tone/engine/line_buf.h"

namespace kolo_test {

LineBufFixture::LineBufFixture(int32_t inks, int32_t width, bool tags, int32_t cell_bytes)
    : data_(LineBuf_DataSize(inks, width, cell_bytes, tags ? 1 : 0)) {
  LineBuf_Init(&buffer_, inks, width, cell_bytes, tags ? 1 : 0, nullptr, -1, data_.data());
}

void LineBufFixture::Fill(uint8_t value) {
  for (uint8_t& cell : data_) cell = value;
}

void BuildRgbInputCurve(int32_t curve[256]) {
  static const int32_t kNodes[64] = {0,   5,   10,  15,  20,  24,  28,  32,  37,  41,  45,  49,  54,  58,  62,  66,
                                     71,  75,  79,  83,  88,  92,  96,  100, 105, 109, 113, 117, 122, 126, 130, 134,
                                     139, 143, 147, 151, 156, 160, 164, 168, 173, 177, 181, 185, 190, 194, 198, 202,
                                     207, 211, 215, 219, 223, 227, 231, 234, 237, 240, 243, 246, 249, 251, 253, 255};
  int32_t i = 0;
  int32_t base = 0;
  for (int32_t v = 0; v < 256; ++v) {
    if (v == kNodes[i]) {
      curve[v] = i << 8;
      ++i;
      base += 256;
    } else {
      // (v - node) x 256: the difference is negative, which a shift may not take.
      curve[v] = (v - kNodes[i]) * 256 / (kNodes[i] - kNodes[i - 1]) + base;
    }
  }
}

namespace {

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

DenseLutFixture::DenseLutFixture(int32_t inks, uint32_t seed, int32_t g0, int32_t g255)
    : nodes_(static_cast<size_t>(64 * 64 * 64) * static_cast<size_t>((inks + 3) / 4)), lut_(new DENSE_LUT{}) {
  uint32_t state = seed | 1;
  for (uint32_t& word : nodes_) word = NextRandom(state);
  lut_->nodes = nodes_.data();
  BuildRgbInputCurve(lut_->input_curve);
  BuildToneTables(g0, g255, lut_->forward_tone, lut_->inverse_tone);
}

}  // namespace kolo_test
