// Tetrahedral CLUT kernels: three inputs, four corners of one of the six
// tetrahedra of a cell, integer weights that add up to exactly 255 (8-bit
// input) or 65535 (16-bit input), one rounding division per output.
#include "tone/cmm/cmm_kernels.h"

namespace cmm_kernel {
namespace {

template <int InBits>
using NodeEntry = std::conditional_t<InBits == 8, CMM_NODE_ENTRY8, CMM_NODE_ENTRY16>;

template <int InBits, int OutBits, int OutCh>
struct Tetra {
  // RunDithered reads this and builds a dithered row only for byte output, so a 16-bit stage
  // ignores its dither flag.
  static constexpr bool kDithers = OutBits == 8;
  static constexpr int32_t kM = InBits == 8 ? 255 : 65535;
  // Half of kM rounded up, added before the division: with 8-bit input a weighted sum of 1000
  // gives (1000 + 128) / 255 = 4.
  static constexpr int64_t kH = InBits == 8 ? 128 : 32768;

  template <bool InCurves, bool OutCurves, bool Dither>
  static int32_t Row(CMM_STAGE_ENGINE* e, const void* src, void* dst) {
    using In = Sample<InBits>;
    using Out = Sample<OutBits>;
    const CMM_STAGE_FORMAT& f = e->format;
    const CMM_CLUT_PARAMS& clut = e->desc.clut_params;
    CMM_PIXEL_STEPS st;
    int64_t stride[9];
    CmmGetClutSteps(&f, &clut, &st, stride);
    const auto* table = static_cast<const int32_t*>(clut.table);
    const int32_t* corner = e->node_tables.corner_offsets;
    const auto* ax0 = static_cast<const NodeEntry<InBits>*>(e->node_tables.axis[0]);
    const auto* ax1 = static_cast<const NodeEntry<InBits>*>(e->node_tables.axis[1]);
    const auto* ax2 = static_cast<const NodeEntry<InBits>*>(e->node_tables.axis[2]);
    const Curves<InBits> curves(e, 3, OutCh);
    const int32_t i0 = st.in_offsets[0], i1 = st.in_offsets[1], i2 = st.in_offsets[2];
    int32_t o[OutCh];
    for (int j = 0; j < OutCh; ++j) o[j] = st.out_offsets[j];
    const ByteRule rule = ByteRuleOf(e);
    const bool index = OutCh == 1 && OutBits == 8 && (e->flags & CMM_STAGE_INDEX) && e->desc.index_value != -1;
    const int32_t threshold = e->desc.index_value;
    // Works on a copy of the noise state; the write-back after the loop lets the next row go on
    // from there.
    Noise noise{e->noise, static_cast<uint32_t>(e->row_counter)};
    const RowWalk w = WalkOf(f);
    const In* s = static_cast<const In*>(src) + w.in_first;
    Out* d = static_cast<Out*>(dst) + w.out_first;
    for (int32_t i = 0; i < f.width; ++i, s += w.in_step, d += w.out_step) {
      int32_t v0 = s[i0], v1 = s[i1], v2 = s[i2];
      if constexpr (InCurves) {
        v0 = curves.in[0][v0];
        v1 = curves.in[1][v1];
        v2 = curves.in[2][v2];
      }
      const auto n0 = ax0[v0], n1 = ax1[v1], n2 = ax2[v2];
      const int32_t f0 = n0.fraction, f1 = n1.fraction, f2 = n2.fraction;
      const int32_t* p0 = table + n0.cell * stride[0] + n1.cell * stride[1] + n2.cell * stride[2];
      int32_t k1, k2, w0, w1, w2, w3;
      // Corner numbers are bit masks: 1, 2 and 4 step along axes 0, 1 and 2. The path runs from
      // corner 0 to corner 7, along the axis with the largest fraction first. With 8-bit fractions
      // 200, 100, 50 it passes corners 1 and 3 with weights 55, 100, 50, 50, which add up to 255.
      // On a tie the corner in doubt gets weight 0, so either branch gives the same result.
      if (f0 < f1) {
        if (f0 < f2) {
          if (f1 < f2) {
            k1 = 4, k2 = 6, w0 = kM - f2, w1 = f2 - f1, w2 = f1 - f0, w3 = f0;
          } else {
            k1 = 2, k2 = 6, w0 = kM - f1, w1 = f1 - f2, w2 = f2 - f0, w3 = f0;
          }
        } else {
          k1 = 2, k2 = 3, w0 = kM - f1, w1 = f1 - f0, w2 = f0 - f2, w3 = f2;
        }
      } else if (f0 < f2) {
        k1 = 4, k2 = 5, w0 = kM - f2, w1 = f2 - f0, w2 = f0 - f1, w3 = f1;
      } else if (f1 < f2) {
        k1 = 1, k2 = 5, w0 = kM - f0, w1 = f0 - f2, w2 = f2 - f1, w3 = f1;
      } else {
        k1 = 1, k2 = 3, w0 = kM - f0, w1 = f0 - f1, w2 = f1 - f2, w3 = f2;
      }
      const int32_t* p1 = p0 + corner[k1];
      const int32_t* p2 = p0 + corner[k2];
      // Corner 7 is read even at weight 0, so the axis tables must not name a cell whose far
      // corner lies beyond the CLUT.
      const int32_t* p3 = p0 + corner[7];
      int32_t t = 0;
      // One offset serves all channels of the pixel. Its top bit is the parity of row and pixel,
      // so neighbours alternate between 0..127 and 128..255.
      if constexpr (Dither) t = NoiseUnsigned(noise.Next(static_cast<uint32_t>(i)));
      for (int j = 0; j < OutCh; ++j) {
        // The products need 64 bits: 65535 * 65535 alone overflows an int32.
        const int64_t sum = int64_t{w0} * p0[j] + int64_t{w1} * p1[j] + int64_t{w2} * p2[j] + int64_t{w3} * p3[j];
        d[o[j]] = StoreValue<OutBits, OutCurves, Dither>((sum + kH) / kM, curves.out[j], rule, t);
      }
      // Thresholding works on the stored byte, after curve and rounding; dithered rows skip it.
      if constexpr (OutCh == 1 && OutBits == 8 && !Dither) {
        if (index) d[o[0]] = IndexByte(d[o[0]], threshold);
      }
    }
    if constexpr (Dither) e->noise = noise.x;
    return CMM_OK;
  }
};

template <int InBits, int OutBits>
CmmStageKernel ByOutputs(int32_t outputs) {
  switch (outputs) {
    case 1: return RunRow<Tetra<InBits, OutBits, 1>>;
    case 3: return RunRow<Tetra<InBits, OutBits, 3>>;
    case 4: return RunRow<Tetra<InBits, OutBits, 4>>;
    default: return nullptr;
  }
}

}  // namespace
}  // namespace cmm_kernel

int32_t CmmSelectTetraKernel(const CMM_STAGE_ENGINE* e, CmmStageKernel* out) {
  using namespace cmm_kernel;
  const CMM_CLUT_PARAMS& clut = e->desc.clut_params;
  *out = nullptr;
  if (clut.in_channels != 3 || clut.element_type != CMM_ELEMENT_I32) return CMM_ENGINE_BAD_CLUT;
  *out = ByWidths(e, [&](auto in, auto o) {
    return ByOutputs<decltype(in)::value, decltype(o)::value>(clut.out_channels);
  });
  // Null here means a sample width other than 8 or 16 bits, or an output count other than 1, 3 or
  // 4.
  return *out ? CMM_OK : CMM_ENGINE_BAD_CLUT;
}
