// Multilinear CLUT kernels on tables of 32-bit entries: 3 or 4 inputs
// weigh every corner of the cell in double precision, axis by axis; one
// input reads the entry of its input code. Tables of byte entries go to the
// integer kernels of cmm_kernel_byte.cpp.
//
// The family is compiled once per instruction-set target (the baseline and
// AVX2) and chosen when the engine is made, so the corner sums run on the
// widest vectors the processor has; with the vector code switched off
// (common/vector_code.h) the baseline's scalar members serve. Every target
// and the scalar sums do the same IEEE double operations in the same order,
// so all give the same results.
#define HWY_TARGET_INCLUDE "tone/cmm/cmm_kernel_linear.cpp"
#ifndef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_SSSE3 | HWY_SSE4 | HWY_AVX3 | HWY_AVX3_DL)
#endif
#include "common/vector_targets.h"
#include "tone/cmm/cmm_kernels.h"

HWY_BEFORE_NAMESPACE();
namespace cmm_kernel {
namespace HWY_NAMESPACE {
namespace {

// The sums of a cell's corners for the n consecutive channels at p, axis by
// axis, axis 0 first (pairs of corners that differ in bit 0, then bit 1...),
// brought back to the entries' scale (total weight M per axis) and
// truncated. Every product and every sum is rounded on its own, as in scalar
// double arithmetic, on every target. SumsScalar is the scalar path. Entries
// are int32, or uint16 in a stage's narrow table.
template <int InCh, int InBits, class Entry>
HWY_INLINE void SumsScalar(const Entry* p, const int32_t* corner, const double* g, const double* f, int32_t n,
                           int32_t* out) {
  constexpr int kCorners = 1 << InCh;
  constexpr double kK = 1.0 / (InBits == 8 ? 255.0 : 65535.0);
  constexpr double kH = InBits == 8 ? 128.0 : 32768.0;
  for (int32_t j = 0; j < n; ++j) {
    double level[kCorners];
    for (int k = 0; k < kCorners; ++k) level[k] = static_cast<double>(p[corner[k] + j]);
    int count = kCorners;
    for (int a = 0; a < InCh; ++a) {
      count >>= 1;
      for (int m = 0; m < count; ++m) level[m] = level[2 * m] * g[a] + level[2 * m + 1] * f[a];
    }
    const double s = level[0];
    out[j] = TruncSaturated(InCh == 3 ? (s * kK * kK + kH) * kK : (s * kK * kK * kK + kH) * kK);
  }
}

// Width is the member's channel count (0 for the general members); four
// fill the vectors exactly. out has room for n rounded up to whole vectors.
template <int InCh, int InBits, int Width, class Entry>
HWY_INLINE void Sums(const Entry* p, const int32_t* corner, const double* g, const double* f, int32_t n,
                     const Entry* end, int32_t* out) {
#if HWY_TARGET == HWY_SCALAR
  (void)end;
  SumsScalar<InCh, InBits>(p, corner, g, f, n, out);
#else
  constexpr int kCorners = 1 << InCh;
  constexpr double kK = 1.0 / (InBits == 8 ? 255.0 : 65535.0);
  constexpr double kH = InBits == 8 ? 128.0 : 32768.0;
  namespace hn = hwy::HWY_NAMESPACE;
  const hn::CappedTag<double, 4> d;
  const hn::Rebind<int32_t, decltype(d)> di;
  const hn::Rebind<Entry, decltype(d)> de;
  using V = hn::Vec<decltype(d)>;
  const int32_t lanes = static_cast<int32_t>(hn::Lanes(d));
  auto widen = [&](hn::Vec<decltype(de)> v) {
    if constexpr (sizeof(Entry) == 4)
      return hn::PromoteTo(d, v);
    else
      return hn::PromoteTo(d, hn::PromoteTo(di, v));
  };
  V weight[InCh][2];
  for (int a = 0; a < InCh; ++a) weight[a][0] = hn::Set(d, g[a]), weight[a][1] = hn::Set(d, f[a]);
  const V k = hn::Set(d, kK), h = hn::Set(d, kH);
  for (int32_t j = 0; j < n; j += lanes) {
    const int32_t here = n - j < lanes ? n - j : lanes;
    V level[kCorners];
    // Lanes beyond the channels read the next node's entries, but never past
    // the table's end (a narrow table has room for them); the last corner
    // lies furthest in.
    const bool room = Width == 4 || sizeof(Entry) == 2 || end - (p + corner[kCorners - 1] + j) >= lanes;
    for (int c = 0; c < kCorners; ++c) {
      const Entry* at = p + corner[c] + j;
      if (room || end - at >= lanes) {
        level[c] = widen(hn::LoadU(de, at));
      } else {
        HWY_ALIGN Entry part[4] = {0, 0, 0, 0};
        for (int32_t l = 0; l < here; ++l) part[l] = at[l];
        level[c] = widen(hn::Load(de, part));
      }
    }
    int count = kCorners;
    for (int a = 0; a < InCh; ++a) {
      count >>= 1;
      for (int m = 0; m < count; ++m)
        level[m] = hn::Add(hn::Mul(level[2 * m], weight[a][0]), hn::Mul(level[2 * m + 1], weight[a][1]));
    }
    V s = hn::Mul(hn::Mul(level[0], k), k);
    if (InCh == 4) s = hn::Mul(s, k);
    s = hn::Mul(hn::Add(s, h), k);
    // Every use of a result clips it to 0..65535 first: clipped here, the
    // truncation needs no saturation. The lanes beyond n are written too.
    s = hn::Min(hn::Max(s, hn::Zero(d)), hn::Set(d, 65535.0));
    hn::StoreU(hn::DemoteTo(di, s), di, out + j);
  }
#endif
}

// OutCh 0 is the general member, whose channel count is the output
// layout's (equal to the table's, which the selection checks). kVector false
// is the scalar member.
template <int InBits, int OutBits, int InCh, int OutCh, bool kVector, class Entry>
struct Linear {
  static constexpr bool kGeneral = OutCh == 0;
  static constexpr int kMaxOut = kGeneral ? 15 : OutCh;
  static constexpr bool kDithers = OutBits == 8;
  // Without noise the general 16-bit four-input member truncates to 8 bits.
  static constexpr bool kTruncate = kGeneral && InCh == 4 && InBits == 16 && OutBits == 8;
  static constexpr bool kIndex = OutCh == 1 && OutBits == 8;
  // A repeated input pixel copies the previous result (8-bit input with more
  // than one output, and only where no noise is added).
  static constexpr bool kCache = InBits == 8 && OutCh != 1;
  static constexpr double kM = InBits == 8 ? 255.0 : 65535.0;

  template <bool InCurves, bool OutCurves, bool Dither>
  static int32_t Row(CMM_STAGE_ENGINE* e, const void* src, void* dst) {
    using In = Sample<InBits>;
    using Out = Sample<OutBits>;
    constexpr bool kUseCache = kCache && !Dither;
    constexpr int kCorners = 1 << InCh;
    const CMM_STAGE_FORMAT& f = e->format;
    const CMM_CLUT_PARAMS& clut = e->desc.clut_params;
    CMM_PIXEL_STEPS st;
    int64_t stride[9];
    CmmGetClutSteps(&f, &clut, &st, stride);
    const int32_t n = kGeneral ? clut.out_channels : OutCh;
    const auto* table = static_cast<const Entry*>(sizeof(Entry) == 4 ? clut.table : e->node_tables.narrow_table);
    int64_t entries = clut.out_channels;
    for (int a = 0; a < InCh; ++a) entries *= clut.grid_points[a];
    const Entry* end = table + entries;
    int32_t corner[kCorners];
    for (int k = 0; k < kCorners; ++k) corner[k] = e->node_tables.corner_offsets[k];
    // 8-bit samples find their cell in the axis tables, 16-bit ones in the
    // spans.
    const CMM_NODE_ENTRY8* axis[InCh] = {};
    CMM_NODE_SPANS spans[InCh] = {};
    for (int a = 0; a < InCh; ++a) {
      if constexpr (InBits == 8)
        axis[a] = static_cast<const CMM_NODE_ENTRY8*>(e->node_tables.axis[a]);
      else
        spans[a] = e->node_tables.spans[a];
    }
    const Curves<InBits> curves(e, InCh, n);
    int32_t in_off[InCh];
    for (int a = 0; a < InCh; ++a) in_off[a] = st.in_offsets[a];
    int32_t o[kMaxOut];
    for (int j = 0; j < n; ++j) o[j] = st.out_offsets[j];
    const ByteRule rule = ByteRuleOf(e, kTruncate);
    const bool index = kIndex && (e->flags & CMM_STAGE_INDEX) && e->desc.index_value != -1;
    const int32_t threshold = e->desc.index_value;
    Noise noise{e->noise, static_cast<uint32_t>(e->row_counter)};
    uint32_t last_key = 0;
    bool cached = false;
    Out last[kMaxOut] = {};
    const RowWalk w = WalkOf(f);
    const In* s = static_cast<const In*>(src) + w.in_first;
    Out* d = static_cast<Out*>(dst) + w.out_first;
    // The row goes by blocks of pixels in three passes: the cells and
    // fractions of the block's pixels, their sums, their stores. Each pass
    // is a short loop whose pixels do not wait for one another, so the
    // lookups and the sums of several pixels are under way at once. All the
    // block's samples are read before any of its results is written, which
    // keeps a row converted in place right.
    constexpr int32_t kBlock = 32;
    int64_t base[kBlock];
    double fraction[kBlock][InCh];
    bool repeat[kBlock];
    int32_t result[kBlock][kMaxOut + 3];
    for (int32_t first = 0; first < f.width; first += kBlock) {
      const int32_t count = f.width - first < kBlock ? f.width - first : kBlock;
      for (int32_t p = 0; p < count; ++p, s += w.in_step) {
        int32_t v[InCh];
        for (int a = 0; a < InCh; ++a) v[a] = s[in_off[a]];
        repeat[p] = false;
        if constexpr (kUseCache) {
          uint32_t key = 0;
          for (int a = 0; a < InCh; ++a) key = (key << 8) | static_cast<uint32_t>(v[a]);
          repeat[p] = cached && key == last_key;
          last_key = key;
          cached = true;
        }
        if constexpr (InCurves)
          for (int a = 0; a < InCh; ++a) v[a] = curves.in[a][v[a]];
        int64_t at = 0;
        if constexpr (InBits == 8) {
          for (int a = 0; a < InCh; ++a) {
            const CMM_NODE_ENTRY8 node = axis[a][v[a]];
            at += node.cell * stride[a];
            fraction[p][a] = node.fraction;
          }
        } else {
          for (int a = 0; a < InCh; ++a) {
            const CMM_NODE_SPANS& sp = spans[a];
            const uint32_t block = sp.blocks[v[a] >> sp.shift];
            const int32_t cell =
                static_cast<int32_t>(block & 255u) + (v[a] >= static_cast<int32_t>(block >> 8) ? 1 : 0);
            const CMM_NODE_CELL c = sp.cells[cell];
            at += cell * stride[a];
            fraction[p][a] = sp.fractions[c.fractions + v[a] - c.start];
          }
        }
        base[p] = at;
      }
      for (int32_t p = 0; p < count; ++p) {
        if (kUseCache && repeat[p]) continue;
        double g[InCh];
        for (int a = 0; a < InCh; ++a) g[a] = kM - fraction[p][a];
        if constexpr (kVector)
          Sums<InCh, InBits, OutCh, Entry>(table + base[p], corner, g, fraction[p], n, end, result[p]);
        else
          SumsScalar<InCh, InBits, Entry>(table + base[p], corner, g, fraction[p], n, result[p]);
      }
      for (int32_t p = 0; p < count; ++p, d += w.out_step) {
        // A repeated pixel copies the previous pixel's bytes.
        if (kUseCache && repeat[p]) {
          for (int j = 0; j < n; ++j) d[o[j]] = last[j];
          continue;
        }
        int32_t t = 0;
        if constexpr (Dither) t = NoiseUnsigned(noise.Next(static_cast<uint32_t>(first + p)));
        for (int j = 0; j < n; ++j) {
          const Out value = StoreValue<OutBits, OutCurves, Dither>(result[p][j], curves.out[j], rule, t);
          d[o[j]] = value;
          if constexpr (kUseCache) last[j] = value;
        }
        if constexpr (kIndex && !Dither) {
          if (index) d[o[0]] = IndexByte(d[o[0]], threshold);
        }
      }
    }
    if constexpr (Dither) e->noise = noise.x;
    return CMM_OK;
  }
};

// One input: the entry of the input code itself, no interpolation, noise,
// cache, index mode or Lab rule. An entry outside 0..65535 is clipped first.
template <int InBits, int OutBits, int OutCh>
struct Direct {
  static constexpr bool kGeneral = OutCh == 0;
  static constexpr bool kDithers = false;
  // 16-bit input with 1, 3 or 4 outputs truncates to 8 bits; the others round.
  static constexpr bool kTruncate = InBits == 16 && OutBits == 8 && !kGeneral;

  template <bool InCurves, bool OutCurves, bool>
  static int32_t Row(CMM_STAGE_ENGINE* e, const void* src, void* dst) {
    using In = Sample<InBits>;
    using Out = Sample<OutBits>;
    const CMM_STAGE_FORMAT& f = e->format;
    const int64_t n = kGeneral ? e->desc.clut_params.out_channels : OutCh;
    CMM_PIXEL_STEPS st;
    CmmGetPixelSteps(&f, &st);
    const auto* table = static_cast<const int32_t*>(e->desc.clut_params.table);
    const Curves<InBits> curves(e, 1, static_cast<int32_t>(n));
    const ByteRule rule = ByteRuleOf(e, kTruncate);
    const RowWalk w = WalkOf(f);
    const In* s = static_cast<const In*>(src) + w.in_first;
    Out* d = static_cast<Out*>(dst) + w.out_first;
    for (int32_t i = 0; i < f.width; ++i, s += w.in_step, d += w.out_step) {
      int32_t v = s[st.in_offsets[0]];
      if constexpr (InCurves) v = curves.in[0][v];
      const int32_t* entry = table + v * n;
      for (int64_t j = 0; j < n; ++j) {
        int32_t u = Clip16(entry[j]);
        if constexpr (OutCurves) u = curves.out[j][u];
        if constexpr (OutBits == 16)
          d[st.out_offsets[j]] = static_cast<Out>(u);
        else
          d[st.out_offsets[j]] = static_cast<Out>(rule.Undithered(u));
      }
    }
    return CMM_OK;
  }
};

template <int InBits, int OutBits, int InCh, bool kVector, class Entry>
CmmStageKernel ByOutputs(int32_t outputs) {
  if constexpr (InCh == 1) {
    switch (outputs) {
      case 1: return RunRow<Direct<InBits, OutBits, 1>>;
      case 3: return RunRow<Direct<InBits, OutBits, 3>>;
      case 4: return RunRow<Direct<InBits, OutBits, 4>>;
      default: return RunRow<Direct<InBits, OutBits, 0>>;
    }
  } else {
    switch (outputs) {
      case 1: return RunRow<Linear<InBits, OutBits, InCh, 1, kVector, Entry>>;
      case 3: return RunRow<Linear<InBits, OutBits, InCh, 3, kVector, Entry>>;
      case 4: return RunRow<Linear<InBits, OutBits, InCh, 4, kVector, Entry>>;
      default: return RunRow<Linear<InBits, OutBits, InCh, 0, kVector, Entry>>;
    }
  }
}

template <int InBits, int OutBits, bool kVector>
CmmStageKernel ByInputs(int32_t inputs, int32_t outputs, bool narrow) {
  switch (inputs) {
    case 1: return ByOutputs<InBits, OutBits, 1, kVector, int32_t>(outputs);
    case 3:
      return narrow ? ByOutputs<InBits, OutBits, 3, kVector, uint16_t>(outputs)
                    : ByOutputs<InBits, OutBits, 3, kVector, int32_t>(outputs);
    case 4:
      return narrow ? ByOutputs<InBits, OutBits, 4, kVector, uint16_t>(outputs)
                    : ByOutputs<InBits, OutBits, 4, kVector, int32_t>(outputs);
    default: return nullptr;
  }
}

// This target's member for the stage (the scalar member with kVector
// false), or the status of a key without one.
template <bool kVector>
int32_t SelectLinearOf(const CMM_STAGE_ENGINE* e, CmmStageKernel* out) {
  const CMM_CLUT_PARAMS& clut = e->desc.clut_params;
  const int32_t in = e->format.in.bits;
  const int32_t outputs = clut.out_channels;
  const bool general = outputs != 1 && outputs != 3 && outputs != 4;
  // The general members write as many channels as the output layout has and
  // step through the table by the table's count: the two must agree.
  if (general && CmmLayoutChannels(e->format.out.layout) != outputs) return CMM_ENGINE_BAD_CLUT;
  // One input reads the entry of its input code: the table needs a node for
  // every code.
  if (clut.in_channels == 1 && (in == 8 || in == 16) && clut.grid_points[0] < (1 << in)) return CMM_ENGINE_BAD_CLUT;
  // Several 16-bit inputs find their cells in the spans.
  if (clut.in_channels > 1 && in == 16 && !e->node_tables.spans) return CMM_ENGINE_BAD_CLUT;
  const bool narrow = e->node_tables.narrow_table != nullptr;
  *out = ByWidths(e, [&](auto i, auto o) {
    return ByInputs<decltype(i)::value, decltype(o)::value, kVector>(clut.in_channels, outputs, narrow);
  });
  return *out ? CMM_OK : CMM_ENGINE_BAD_CLUT;
}

}  // namespace

int32_t SelectLinear(const CMM_STAGE_ENGINE* e, CmmStageKernel* out) { return SelectLinearOf<true>(e, out); }
#if HWY_ONCE
// The scalar members, on the baseline only.
int32_t SelectScalarLinear(const CMM_STAGE_ENGINE* e, CmmStageKernel* out) { return SelectLinearOf<false>(e, out); }
#endif

}  // namespace HWY_NAMESPACE
}  // namespace cmm_kernel
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace cmm_kernel {
HWY_EXPORT(SelectLinear);
int32_t SelectLinearForThisProcessor(const CMM_STAGE_ENGINE* e, CmmStageKernel* out) {
  return VectorCodeEnabled() ? HWY_DYNAMIC_DISPATCH(SelectLinear)(e, out)
                             : HWY_STATIC_DISPATCH(SelectScalarLinear)(e, out);
}
}  // namespace cmm_kernel

int32_t CmmSelectLinearKernel(const CMM_STAGE_ENGINE* e, CmmStageKernel* out) {
  const CMM_CLUT_PARAMS& clut = e->desc.clut_params;
  if (clut.element_type == CMM_ELEMENT_U8) return CmmSelectByteKernel(e, out);
  *out = nullptr;
  if (clut.element_type != CMM_ELEMENT_I32) return CMM_ENGINE_BAD_CLUT;
  return cmm_kernel::SelectLinearForThisProcessor(e, out);
}
#endif  // HWY_ONCE
