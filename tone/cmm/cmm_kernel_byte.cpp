// Trilinear kernels for CLUTs of byte entries, three inputs and three
// outputs, entirely in integer arithmetic: the 8-bit member weighs the eight
// corners with products of 8-bit fractions, the 16-bit member blends seven
// times in 16-bit fixed point.
#include "tone/cmm/cmm_kernels.h"

namespace cmm_kernel {
namespace {

// The total of the eight corner weights, since on each axis the fraction and its complement add up
// to 255.
constexpr uint64_t kCube = 255u * 255u * 255u;

struct Byte8 {
  static constexpr bool kDithers = true;

  // Neighbouring pixels of equal colour reuse the last result, so table lookup and interpolation
  // run only when the input changes.
  template <bool InCurves, bool OutCurves, bool Dither>
  static int32_t Row(CMM_STAGE_ENGINE* e, const void* src, void* dst) {
    const CMM_STAGE_FORMAT& f = e->format;
    const CMM_CLUT_PARAMS& clut = e->desc.clut_params;
    CMM_PIXEL_STEPS st;
    int64_t stride[9];
    CmmGetClutSteps(&f, &clut, &st, stride);
    const auto* table = static_cast<const uint8_t*>(clut.table);
    int32_t corner[8];
    for (int k = 0; k < 8; ++k) corner[k] = e->node_tables.corner_offsets[k];
    const CMM_NODE_ENTRY8* axis[3];
    for (int a = 0; a < 3; ++a) axis[a] = static_cast<const CMM_NODE_ENTRY8*>(e->node_tables.axis[a]);
    const Curves<8> curves(e, 3, 3);
    const ByteRule rule = ByteRuleOf(e);
    Noise noise{e->noise, static_cast<uint32_t>(e->row_counter)};
    uint32_t last_key = 0;
    // Needed beside last_key because 0 is a valid key, that of a pixel whose three samples are all
    // 0.
    bool cached = false;
    uint32_t u[3] = {};
    uint8_t bytes[3] = {};
    const RowWalk w = WalkOf(f);
    const uint8_t* s = static_cast<const uint8_t*>(src) + w.in_first;
    uint8_t* d = static_cast<uint8_t*>(dst) + w.out_first;
    for (int32_t i = 0; i < f.width; ++i, s += w.in_step, d += w.out_step) {
      int32_t v[3] = {s[st.in_offsets[0]], s[st.in_offsets[1]], s[st.in_offsets[2]]};
      const uint32_t key = (static_cast<uint32_t>(v[0]) << 16) | (static_cast<uint32_t>(v[1]) << 8) | v[2];
      int32_t t = 0;
      // Drawn for each pixel, even when the cache hits, so that the noise keeps step with the
      // pixel position.
      if constexpr (Dither) t = NoiseUnsigned(noise.Next(static_cast<uint32_t>(i)));
      if (!(cached && key == last_key)) {
        if constexpr (InCurves)
          for (int a = 0; a < 3; ++a) v[a] = curves.in[a][v[a]];
        uint32_t fr[3], g[3];
        int64_t base = 0;
        for (int a = 0; a < 3; ++a) {
          const CMM_NODE_ENTRY8 node = axis[a][v[a]];
          base += node.cell * stride[a];
          fr[a] = node.fraction;
          g[a] = 255u - node.fraction;
        }
        uint32_t weight[8];
        // Bit a of k selects the upper node on axis a, so corner_offsets must list the corners in
        // the same order: k = 5 is upper on axes 0 and 2.
        for (int k = 0; k < 8; ++k)
          weight[k] = ((k & 1) ? fr[0] : g[0]) * ((k & 2) ? fr[1] : g[1]) * ((k & 4) ? fr[2] : g[2]);
        const uint8_t* p = table + base;
        for (int j = 0; j < 3; ++j) {
          // The largest sum is 255^4, or 4228250625, which still fits in 32 bits; the scaling by
          // 257 needs 64. Eight corners of 128 come out as 128 x 257 = 32896.
          uint32_t sum = 0;
          for (int k = 0; k < 8; ++k) sum += weight[k] * p[corner[k] + j];
          // The sum has total weight 255^3: brought to the full 16-bit scale.
          uint32_t value = static_cast<uint32_t>((uint64_t{sum} * 257 + kCube / 2) / kCube);
          if constexpr (OutCurves) value = curves.out[j][value > 65535 ? 65535 : value];
          // Kept at 16 bits, before rounding, so that a cache hit with dithering can round the
          // same colour again with fresh noise.
          u[j] = value;
        }
        last_key = key;
        cached = true;
      } else if constexpr (!Dither) {
        // Without dithering equal input gives equal bytes, so the stored ones are copied and the
        // rounding below is skipped.
        for (int j = 0; j < 3; ++j) d[st.out_offsets[j]] = bytes[j];
        continue;
      }
      for (int j = 0; j < 3; ++j) {
        bytes[j] = static_cast<uint8_t>(Dither ? rule.Dithered(u[j], t) : rule.Undithered(u[j]));
        d[st.out_offsets[j]] = bytes[j];
      }
    }
    // Hands the noise state on to the next row of this engine.
    if constexpr (Dither) e->noise = noise.x;
    return CMM_OK;
  }
};

// Expects f from 0 to 65536 and values up to 65535. The largest intermediate, 65535 x 65536 +
// 32768, stays just below 2^32. At f = 65536 the result is exactly hi.
inline uint32_t Blend(uint32_t lo, uint32_t hi, uint32_t f) { return (hi * f + lo * (65536u - f) + 32768u) >> 16; }

// Has no cache and no dithering, so the third template argument of Row is left unnamed.
struct Byte16 {
  static constexpr bool kDithers = false;

  template <bool InCurves, bool OutCurves, bool>
  static int32_t Row(CMM_STAGE_ENGINE* e, const void* src, void* dst) {
    const CMM_STAGE_FORMAT& f = e->format;
    const CMM_CLUT_PARAMS& clut = e->desc.clut_params;
    CMM_PIXEL_STEPS st;
    int64_t stride[9];
    CmmGetClutSteps(&f, &clut, &st, stride);
    const auto* table = static_cast<const uint8_t*>(clut.table);
    const int32_t* corner = e->node_tables.corner_offsets;
    const CMM_NODE_ENTRY16* axis[3];
    for (int a = 0; a < 3; ++a) axis[a] = static_cast<const CMM_NODE_ENTRY16*>(e->node_tables.axis[a]);
    const Curves<16> curves(e, 3, 3);
    // Only the first four corner offsets are used; the four on the upper side of axis 2 are
    // reached by adding this stride.
    const int64_t up = stride[2];
    const RowWalk w = WalkOf(f);
    const uint16_t* s = static_cast<const uint16_t*>(src) + w.in_first;
    uint16_t* d = static_cast<uint16_t*>(dst) + w.out_first;
    for (int32_t i = 0; i < f.width; ++i, s += w.in_step, d += w.out_step) {
      uint32_t fr[3];
      int64_t base = 0;
      for (int a = 0; a < 3; ++a) {
        int32_t v = s[st.in_offsets[a]];
        if constexpr (InCurves) v = curves.in[a][v];
        const CMM_NODE_ENTRY16 node = axis[a][v];
        base += node.cell * stride[a];
        // The blend reaches the upper node exactly at the top input value.
        fr[a] = node.fraction + (v == 65535 ? 1u : 0u);
      }
      const uint8_t* p = table + base;
      for (int j = 0; j < 3; ++j) {
        uint32_t lo[4], hi[4];
        for (int k = 0; k < 4; ++k) {
          // Multiplying by 257 spreads a byte over the full 16-bit range: 255 becomes 65535 and
          // 128 becomes 32896.
          lo[k] = p[corner[k] + j] * 257u;
          hi[k] = p[corner[k] + up + j] * 257u;
        }
        // Blends along axis 0 first, then axis 1; the two results are joined along axis 2 below.
        // This relies on corner bit 0 standing for axis 0 and bit 1 for axis 1.
        const uint32_t c0 = Blend(Blend(lo[0], lo[1], fr[0]), Blend(lo[2], lo[3], fr[0]), fr[1]);
        const uint32_t c1 = Blend(Blend(hi[0], hi[1], fr[0]), Blend(hi[2], hi[3], fr[0]), fr[1]);
        uint32_t v = Blend(c0, c1, fr[2]);
        if (v > 65535) v = 65535;
        if constexpr (OutCurves) v = curves.out[j][v];
        d[st.out_offsets[j]] = static_cast<uint16_t>(v);
      }
    }
    return CMM_OK;
  }
};

}  // namespace
}  // namespace cmm_kernel

// Accepts only three channels in and out with equal depths of 8 or 16 bits. On failure the kernel
// pointer is left null.
int32_t CmmSelectByteKernel(const CMM_STAGE_ENGINE* e, CmmStageKernel* out) {
  using namespace cmm_kernel;
  const CMM_CLUT_PARAMS& clut = e->desc.clut_params;
  const int32_t in = e->format.in.bits, o = e->format.out.bits;
  *out = nullptr;
  if (clut.in_channels != 3 || clut.out_channels != 3 || in != o) return CMM_ENGINE_BAD_CLUT;
  if (in == 8) *out = RunRow<Byte8>;
  if (in == 16) *out = RunRow<Byte16>;
  return *out ? CMM_OK : CMM_ENGINE_BAD_CLUT;
}
