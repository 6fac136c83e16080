// Matrix-shaper kernels (input curves, a 3 x 3 matrix, output curves, with
// the PCS conversions of a stage that reads or writes the connection space)
// and the curve kernels (per-channel tables only).
#include "tone/cmm/cmm_kernels.h"

namespace cmm_kernel {
namespace {

enum class Form {
  kTwoPart,  // two-part input curves, fixed point
  kFloat,    // 3 -> 3 in floating point, with the PCS conversions
  kFixed,    // 3 -> 3 in fixed point, with the PCS conversions
  kRow1,     // 3 -> 1: matrix row 1
  kRowSums,  // 1 -> 3: each row's sum
};

// a or b of the Lab written here, 0x8000 + 256 a below neutral and
// 0x8000 + a * 32767 / 127 above, as the byte a + 128: the upper side is
// brought onto the lower side's x * 256 scale first, then shifted with the
// half-level term or the noise offset t.
inline int32_t AbByte(int32_t code, int32_t t) {
  const int64_t u = code <= 0x8000 ? code : 0x8000 + int64_t{code - 0x8000} * 32512 / 32767;
  return Clip8((u + t) >> 8);
}

template <int InBits, int OutBits, Form F>
struct Matrix {
  static constexpr bool kDithers = OutBits == 8;
  // Which members convert: 3 -> 3 outside the two-part form, and the 8-bit
  // input of the 8 -> 16 single-output member.
  static constexpr bool kLabIn = F == Form::kFloat || F == Form::kFixed || (F == Form::kRow1 && InBits == 8 && OutBits == 16);
  static constexpr bool kLabOut = F == Form::kFloat || F == Form::kFixed;
  static constexpr int kIn = F == Form::kRowSums ? 1 : 3;
  static constexpr int kOut = F == Form::kRow1 ? 1 : 3;

  template <bool, bool, bool Dither>
  static int32_t Row(CMM_STAGE_ENGINE* e, const void* src, void* dst) {
    using In = Sample<InBits>;
    using Out = Sample<OutBits>;
    const CMM_STAGE_FORMAT& f = e->format;
    const CMM_SHAPER_TABLES& sh = e->shaper_tables;
    const CMM_MATRIX_PARAMS& mp = e->desc.matrix_params;
    CMM_PIXEL_STEPS st;
    CmmGetPixelSteps(&f, &st);
    const bool lab_in = kLabIn && (e->flags & CMM_STAGE_FROM_PCS) && (e->flags & CMM_STAGE_PCS_LAB);
    const bool lab_out = kLabOut && (e->flags & CMM_STAGE_TO_PCS) && (e->flags & CMM_STAGE_PCS_LAB);
    const int32_t version = e->desc.lab_version;
    const ByteRule rule = ByteRuleOf(e);
    // The output-curve bytes serve 8-bit results that are not Lab.
    const bool bytes = sh.out_bytes[0] && !lab_out;
    const int32_t shift = sh.matrix_shift;
    const int64_t half = int64_t{1} << (shift - 1);
    int32_t m[3][3];
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) m[r][c] = sh.matrix[r][c];
    double q[3][3] = {};
    if constexpr (F == Form::kFloat) {
      // The fixed-point matrix as rationals, rebalanced for the side that is
      // the connection space.
      CMM_RATIONAL rational[9];
      for (int k = 0; k < 9; ++k) rational[k] = {m[k / 3][k % 3], 1 << shift};
      if (e->flags & CMM_STAGE_TO_PCS)
        CmmBalanceRgbToXYZ(rational);
      else if (e->flags & CMM_STAGE_FROM_PCS)
        CmmBalanceXYZToRgb(rational);
      for (int k = 0; k < 9; ++k) q[k / 3][k % 3] = static_cast<double>(rational[k].num) / rational[k].den;
    }
    const uint16_t* const* in_tables = sh.in_tables;
    const uint16_t* const* out_tables = sh.out_tables;
    const auto* const* first = reinterpret_cast<const uint16_t* const*>(mp.in_curve_desc.first.tables);
    const auto* const* second = reinterpret_cast<const uint16_t* const*>(mp.in_curve_desc.second.tables);
    Noise noise{e->noise, static_cast<uint32_t>(e->row_counter)};
    const RowWalk w = WalkOf(f);
    const In* s = static_cast<const In*>(src) + w.in_first;
    Out* d = static_cast<Out*>(dst) + w.out_first;
    // By blocks of pixels in two passes: the inputs through the input
    // curves and the matrix to output-curve positions, then the output
    // curves and the stores. The table lookups of a pass do not wait for one
    // another, so those of several pixels are under way at once; a block's
    // samples are all read before its results are written.
    constexpr int32_t kBlock = 32;
    int32_t at[kBlock][3];
    for (int32_t block = 0; block < f.width; block += kBlock) {
      const int32_t count = f.width - block < kBlock ? f.width - block : kBlock;
      for (int32_t p = 0; p < count; ++p, s += w.in_step) {
        int32_t a[3] = {};
        if (lab_in) {
          uint16_t xyz[3];
          if constexpr (InBits == 8) {
            const uint8_t lab[3] = {s[st.in_offsets[0]], s[st.in_offsets[1]], s[st.in_offsets[2]]};
            CMM_Lab8ToXYZ16(lab, xyz);
            for (int c = 0; c < 3; ++c) a[c] = xyz[c];
          } else {
            const uint16_t lab[3] = {s[st.in_offsets[0]], s[st.in_offsets[1]], s[st.in_offsets[2]]};
            CMM_Lab16ToXYZ16(lab, xyz, version);
            for (int c = 0; c < 3; ++c) a[c] = in_tables[c][xyz[c]];
          }
        } else if constexpr (F == Form::kTwoPart) {
          for (int c = 0; c < 3; ++c) {
            const int32_t v = s[st.in_offsets[c]];
            a[c] = v >= 1 ? first[c][v] : -static_cast<int32_t>(second[c][-v]);
          }
        } else {
          for (int c = 0; c < kIn; ++c) a[c] = in_tables[c][s[st.in_offsets[c]]];
        }
        if constexpr (F == Form::kFloat) {
          for (int r = 0; r < 3; ++r) {
            const double v = a[0] * q[r][0] + a[1] * q[r][1] + a[2] * q[r][2] + 0.5;
            at[p][r] = Clip16(TruncSaturated(v));
          }
        } else if constexpr (F == Form::kRow1) {
          const int64_t v =
              (int64_t{m[1][0]} * a[0] + int64_t{m[1][1]} * a[1] + int64_t{m[1][2]} * a[2] + half) >> shift;
          at[p][0] = Clip16(v);
        } else if constexpr (F == Form::kRowSums) {
          for (int r = 0; r < 3; ++r)
            at[p][r] = Clip16(((int64_t{m[r][0]} + m[r][1] + m[r][2]) * a[0] + half) >> shift);
        } else {
          for (int r = 0; r < 3; ++r)
            at[p][r] = Clip16(
                (int64_t{m[r][0]} * a[0] + int64_t{m[r][1]} * a[1] + int64_t{m[r][2]} * a[2] + half) >> shift);
        }
      }
      if constexpr (OutBits == 8 && !Dither) {
        if (bytes) {
          for (int32_t p = 0; p < count; ++p, d += w.out_step)
            for (int r = 0; r < kOut; ++r) d[st.out_offsets[r]] = sh.out_bytes[r][at[p][r]];
          continue;
        }
      }
      for (int32_t p = 0; p < count; ++p, d += w.out_step) {
        int32_t o[3];
        for (int r = 0; r < kOut; ++r) o[r] = out_tables[r][at[p][r]];
        if (lab_out) {
          const uint16_t xyz[3] = {static_cast<uint16_t>(o[0]), static_cast<uint16_t>(o[1]),
                                   static_cast<uint16_t>(o[2])};
          uint16_t lab[3];
          CMM_XYZ16ToLab16(xyz, lab, version);
          for (int r = 0; r < 3; ++r) o[r] = lab[r];
        }
        if constexpr (OutBits == 16) {
          for (int r = 0; r < kOut; ++r) d[st.out_offsets[r]] = static_cast<uint16_t>(o[r]);
        } else {
          if constexpr (Dither) {
            const int32_t t = NoiseUnsigned(noise.Next(static_cast<uint32_t>(block + p)));
            for (int r = 0; r < kOut; ++r)
              d[st.out_offsets[r]] =
                  static_cast<uint8_t>(lab_out && r > 0 ? AbByte(o[r], t) : rule.Dithered(o[r], t));
          } else {
            for (int r = 0; r < kOut; ++r)
              d[st.out_offsets[r]] =
                  static_cast<uint8_t>(lab_out && r > 0 ? AbByte(o[r], 128) : rule.Undithered(o[r]));
          }
        }
      }
    }
    if constexpr (Dither) e->noise = noise.x;
    return CMM_OK;
  }
};

template <class K>
int32_t RunOwnTables(CMM_STAGE_ENGINE* e, const void* src, void* dst) {
  // The engine's curve sets are not read here: the stage's own tables are.
  return RunDithered<K, false, false>(e, src, dst);
}

template <int InBits, int OutBits>
CmmStageKernel MatrixMember(bool two_part, int32_t inputs, int32_t outputs) {
  if (two_part) {
    if constexpr (InBits == OutBits) {
      if (inputs == 3 && outputs == 3) return RunOwnTables<Matrix<InBits, OutBits, Form::kTwoPart>>;
    }
    return nullptr;
  }
  if (inputs == 3 && outputs == 3) {
    if constexpr (InBits == 8 && OutBits == 8)
      return RunOwnTables<Matrix<8, 8, Form::kFixed>>;
    else
      return RunOwnTables<Matrix<InBits, OutBits, Form::kFloat>>;
  }
  if (inputs == 3 && outputs == 1) return RunOwnTables<Matrix<InBits, OutBits, Form::kRow1>>;
  if (inputs == 1 && outputs == 3) return RunOwnTables<Matrix<InBits, OutBits, Form::kRowSums>>;
  return nullptr;
}

bool TablesFor(const CMM_CURVE_PART& part, int32_t channels) {
  if (!part.tables || part.channels < channels) return false;
  for (int32_t c = 0; c < channels; ++c)
    if (!part.tables[c]) return false;
  return true;
}

// ---- Curve kernels ----------------------------------------------------------

// One curve (16-bit entries) or three (32-bit entries); bits is the number of
// significant bits of the entries.
template <int InBits, int OutBits, bool Three>
struct CurveRow {
  static constexpr bool kDithers = InBits == 8 && OutBits == 8;

  template <bool, bool, bool Dither>
  static int32_t Row(CMM_STAGE_ENGINE* e, const void* src, void* dst) {
    using In = Sample<InBits>;
    using Out = Sample<OutBits>;
    const CMM_STAGE_FORMAT& f = e->format;
    const CMM_CURVE_PART& part = e->desc.curve_params.first;
    CMM_PIXEL_STEPS st;
    CmmGetPixelSteps(&f, &st);
    const int32_t bits = part.out_bits;
    const int32_t reduce = bits - 8;
    const int32_t noise_shift = 40 - bits;
    // Dithered, an entry is first scaled from 0..2^bits - 1 onto
    // 0..255 << reduce (v * (full - spare) / full, rounded down), so an exact
    // level comes back whatever the noise.
    const int64_t full = (int64_t{1} << bits) - 1, spare = (int64_t{1} << reduce) - 1;
    const auto scaled = [full, spare](int64_t v) { return v <= 0 ? v : v - (v * spare + full - 1) / full; };
    const int32_t channels = CmmLayoutChannels(f.out.layout);
    Noise noise{e->noise, static_cast<uint32_t>(e->row_counter)};
    const In* s = static_cast<const In*>(src);
    Out* d = static_cast<Out*>(dst);
    for (int32_t i = 0; i < f.width; ++i, s += f.in.samples_per_pixel, d += f.out.samples_per_pixel) {
      int64_t t = 0;
      if constexpr (Dither) t = static_cast<int64_t>(uint64_t{noise.Next(static_cast<uint32_t>(i))} >> noise_shift);
      if constexpr (Three) {
        for (int c = 0; c < 3; ++c) {
          int64_t v = static_cast<const int32_t*>(part.tables[c])[s[st.in_offsets[c]]];
          if constexpr (Dither) v = scaled(v);
          if constexpr (OutBits == 8)
            d[st.out_offsets[c]] = static_cast<Out>(Clip8((v + t) >> reduce));
          else
            d[st.out_offsets[c]] = static_cast<Out>(Clip16(v));
        }
      } else {
        const int64_t v = static_cast<const uint16_t*>(part.tables[0])[s[st.in_offsets[0]]];
        if constexpr (OutBits == 8) {
          const auto b = static_cast<Out>(Clip8(((Dither ? scaled(v) : v) + t) >> reduce));
          // 8 -> 8 fills every channel of the pixel, 16 -> 8 the first.
          for (int c = 0; c < (InBits == 8 ? channels : 1); ++c) d[st.out_offsets[c]] = b;
        } else {
          for (int c = 0; c < (InBits == 16 ? channels : 1); ++c) d[st.out_offsets[c]] = static_cast<Out>(v);
        }
      }
    }
    if constexpr (Dither) e->noise = noise.x;
    return CMM_OK;
  }
};

template <int InBits, int OutBits>
CmmStageKernel CurveMember(bool three) {
  return three ? RunOwnTables<CurveRow<InBits, OutBits, true>> : RunOwnTables<CurveRow<InBits, OutBits, false>>;
}

}  // namespace
}  // namespace cmm_kernel

int32_t CmmSelectMatrixKernel(const CMM_STAGE_ENGINE* e, CmmStageKernel* out) {
  using namespace cmm_kernel;
  const CMM_MATRIX_PARAMS& mp = e->desc.matrix_params;
  const bool two_part = mp.in_curve_desc.kind == CMM_CURVES_TWO_PARTS;
  CmmStageKernel k = ByWidths(e, [&](auto in, auto o) {
    return MatrixMember<decltype(in)::value, decltype(o)::value>(two_part, mp.in_channels, mp.out_channels);
  });
  // Every member reads its tables for all the channels it serves.
  const CMM_SHAPER_TABLES& sh = e->shaper_tables;
  const int32_t ins = mp.in_channels, outs = mp.out_channels;
  const bool tables = two_part ? TablesFor(mp.in_curve_desc.first, 3) && TablesFor(mp.in_curve_desc.second, 3)
                               : sh.in_tables && TablesFor(mp.in_curve_desc.first, ins);
  if (!tables || !sh.out_tables || !TablesFor(mp.out_curve_desc.first, outs) ||
      mp.out_curve_desc.kind != CMM_CURVES_TABLES)
    k = nullptr;
  *out = k;
  return k ? CMM_OK : CMM_ENGINE_BAD_MATRIX;
}

int32_t CmmSelectCurveKernel(const CMM_STAGE_ENGINE* e, CmmStageKernel* out) {
  using namespace cmm_kernel;
  const CMM_CURVE_DESC& c = e->desc.curve_params;
  *out = nullptr;
  const int32_t channels = c.first.channels;
  if (c.kind != CMM_CURVES_TABLES || (channels != 1 && channels != 3) || !TablesFor(c.first, channels))
    return CMM_ENGINE_BAD_CURVES;
  // An 8-bit result is the entry shifted down by its bits beyond 8.
  if (e->format.out.bits == 8 && (c.first.out_bits < 8 || c.first.out_bits > 32)) return CMM_ENGINE_BAD_CURVES;
  const bool three = channels == 3;
  *out = ByWidths(e, [&](auto in, auto o) { return CurveMember<decltype(in)::value, decltype(o)::value>(three); });
  return *out ? CMM_OK : CMM_ENGINE_BAD_CURVES;
}
