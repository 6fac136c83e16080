// Dithered nearest-node CLUT kernels: no interpolation; on every axis the
// noise of the pixel decides between the neighbouring nodes, and the result
// is the chosen node's entry.
#include "tone/cmm/cmm_kernels.h"

namespace cmm_kernel {
namespace {

// Row turns each pixel into one table offset, a sum of one chosen node per axis, and copies that
// entry's channels out. Channel counts are template arguments, so the inner loops have fixed
// lengths.
template <int InBits, int OutBits, int InCh, int OutCh>
struct Nearest {
  // The node choice always dithers; the stage's dither flag plays no part.
  static constexpr bool kDithers = false;

  template <bool InCurves, bool OutCurves, bool>
  static int32_t Row(CMM_STAGE_ENGINE* e, const void* src, void* dst) {
    using In = Sample<InBits>;
    using Out = Sample<OutBits>;
    const CMM_STAGE_FORMAT& f = e->format;
    const CMM_CLUT_PARAMS& clut = e->desc.clut_params;
    CMM_PIXEL_STEPS st;
    int64_t stride[9];
    CmmGetClutSteps(&f, &clut, &st, stride);
    const auto* table = static_cast<const int32_t*>(clut.table);
    const int32_t* axis[InCh];
    // The axis tables are read as plain int32 positions here, while the 8-bit linear kernels read
    // the same pointers as CMM_NODE_ENTRY8; the engine's node tables must therefore have been
    // built for this kernel.
    for (int a = 0; a < InCh; ++a) axis[a] = static_cast<const int32_t*>(e->node_tables.axis[a]);
    const Curves<InBits> curves(e, InCh, OutCh);
    int32_t in_off[InCh], o[OutCh];
    for (int a = 0; a < InCh; ++a) in_off[a] = st.in_offsets[a];
    for (int j = 0; j < OutCh; ++j) o[j] = st.out_offsets[j];
    const ByteRule rule = ByteRuleOf(e);
    Noise noise{e->noise, static_cast<uint32_t>(e->row_counter)};
    const RowWalk w = WalkOf(f);
    const In* s = static_cast<const In*>(src) + w.in_first;
    Out* d = static_cast<Out*>(dst) + w.out_first;
    for (int32_t i = 0; i < f.width; ++i, s += w.in_step, d += w.out_step) {
      // One draw serves all axes of the pixel, so their node choices move together.
      const uint32_t n = static_cast<uint32_t>(NoiseUnsigned(noise.Next(static_cast<uint32_t>(i))));
      int64_t at = 0;
      for (int a = 0; a < InCh; ++a) {
        int32_t v = s[in_off[a]];
        if constexpr (InCurves) v = curves.in[a][v];
        // The curve is indexed by the full 16-bit code, so the cut to the high byte comes after
        // it: 0xABCD looks up the axis at 0xAB.
        if constexpr (InBits == 16) v >>= 8;
        // An axis entry is a node position in 1/256 steps. Entry 640 is node 2.5: noise 127 gives
        // 767 >> 8 = 2, noise 128 gives 768 >> 8 = 3. An entry on a whole node, such as 512, stays
        // there for any noise below 256.
        at += static_cast<int64_t>((static_cast<uint32_t>(axis[a][v]) + n) >> 8) * stride[a];
      }
      const int32_t* entry = table + at;
      for (int j = 0; j < OutCh; ++j) {
        const int64_t v = entry[j];
        if constexpr (OutBits == 16) {
          d[o[j]] = StoreValue<16, OutCurves>(v, curves.out[j], rule);
        } else if constexpr (OutCurves) {
          // Table entries are int32, so they are clipped to 0..65535 before they index the output
          // curve.
          d[o[j]] = static_cast<Out>(rule.Undithered(curves.out[j][Clip16(v)]));
        } else {
          d[o[j]] = static_cast<Out>(rule.Undithered(v));
        }
      }
    }
    // Stored back so that the next row carries on the noise sequence instead of repeating it.
    e->noise = noise.x;
    return CMM_OK;
  }
};

template <int InBits, int OutBits, int InCh>
CmmStageKernel ByOutputs(int32_t outputs) {
  switch (outputs) {
    case 1: return RunRow<Nearest<InBits, OutBits, InCh, 1>>;
    case 3: return RunRow<Nearest<InBits, OutBits, InCh, 3>>;
    case 4: return RunRow<Nearest<InBits, OutBits, InCh, 4>>;
    default: return nullptr;
  }
}

template <int InBits, int OutBits>
CmmStageKernel ByInputs(int32_t inputs, int32_t outputs) {
  switch (inputs) {
    case 3: return ByOutputs<InBits, OutBits, 3>(outputs);
    case 4: return ByOutputs<InBits, OutBits, 4>(outputs);
    default: return nullptr;
  }
}

}  // namespace
}  // namespace cmm_kernel

int32_t CmmSelectDitherKernel(const CMM_STAGE_ENGINE* e, CmmStageKernel* out) {
  using namespace cmm_kernel;
  const CMM_CLUT_PARAMS& clut = e->desc.clut_params;
  *out = nullptr;
  // Row casts the table to int32, so other element types are refused, with *out already null.
  if (clut.element_type != CMM_ELEMENT_I32) return CMM_ENGINE_BAD_CLUT;
  *out = ByWidths(e, [&](auto in, auto o) {
    return ByInputs<decltype(in)::value, decltype(o)::value>(clut.in_channels, clut.out_channels);
  });
  // A null member means that no kernel exists for this combination of widths and channels, such as
  // two inputs or five outputs.
  return *out ? CMM_OK : CMM_ENGINE_BAD_CLUT;
}
