// What the stage kernel families share: their selection entries, sample
// types, the pixel order of a row, the noise word, the stores of a result,
// and the one place where a row picks the variant of its flags. Each family
// is a template over sample widths and channel counts; a member is chosen
// when the stage engine is made, and its inner loop has no branch on the
// format.
#pragma once

#include <cstdint>
#include <type_traits>

#include "tone/cmm/cmm_engine.h"

// Each answers 0 with the member for the stage's key, or the status of a
// combination without one.
int32_t CmmSelectDitherKernel(const CMM_STAGE_ENGINE* engine, CmmStageKernel* out);
int32_t CmmSelectTetraKernel(const CMM_STAGE_ENGINE* engine, CmmStageKernel* out);
int32_t CmmSelectLinearKernel(const CMM_STAGE_ENGINE* engine, CmmStageKernel* out);
// The multilinear members of tables with byte entries.
int32_t CmmSelectByteKernel(const CMM_STAGE_ENGINE* engine, CmmStageKernel* out);
int32_t CmmSelectMatrixKernel(const CMM_STAGE_ENGINE* engine, CmmStageKernel* out);
int32_t CmmSelectCurveKernel(const CMM_STAGE_ENGINE* engine, CmmStageKernel* out);

namespace cmm_kernel {

template <int Bits>
using Sample = std::conditional_t<Bits == 8, uint8_t, uint16_t>;

inline int32_t Clip16(int64_t v) { return v < 0 ? 0 : (v > 65535 ? 65535 : static_cast<int32_t>(v)); }
inline int32_t Clip8(int64_t v) { return v < 0 ? 0 : (v > 255 ? 255 : static_cast<int32_t>(v)); }

// A double truncated toward zero into an int32, saturated at its ends.
inline int32_t TruncSaturated(double v) {
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Pixels run from the last to the first when the input pixel is the smaller
// one, so a row converted in place is never overwritten before it is read.
struct RowWalk {
  int64_t in_first;   // sample index of the first pixel processed
  int64_t out_first;
  int64_t in_step;    // signed step from one processed pixel to the next
  int64_t out_step;
};

inline RowWalk WalkOf(const CMM_STAGE_FORMAT& f) {
  const int64_t in = f.in.samples_per_pixel, out = f.out.samples_per_pixel;
  if (in < out) return {(f.width - 1) * in, (f.width - 1) * out, -in, -out};
  return {0, 0, in, out};
}

// The noise word of pixel i of the row (i counts pixels in processing
// order): bit 31 the parity of row_counter + i, bits 30..0 the top 31 bits
// of the state.
struct Noise {
  uint32_t x;
  uint32_t row;
  uint32_t Next(uint32_t i) {
    x = x * 13u + 1u;
    return ((row + i) << 31) + (x >> 1);
  }
};
inline int32_t NoiseUnsigned(uint32_t w) { return static_cast<int32_t>(w >> 24); }

// The input and output curve tables of a stage, as its kernels read them.
template <int InBits>
struct Curves {
  const Sample<InBits>* in[16] = {};
  const uint16_t* out[16] = {};
  explicit Curves(const CMM_STAGE_ENGINE* e, int32_t in_count, int32_t out_count) {
    if (e->desc.in_curves)
      for (int32_t c = 0; c < in_count && c < e->desc.in_curves->count && c < 16; ++c)
        in[c] = static_cast<const Sample<InBits>*>(e->desc.in_curves->tables[c]);
    if (e->desc.out_curves)
      for (int32_t c = 0; c < out_count && c < e->desc.out_curves->count && c < 16; ++c)
        out[c] = static_cast<const uint16_t*>(e->desc.out_curves->tables[c]);
  }
};

// A 16-bit result to the nearest byte level, so that x * 257 gives x:
// ((u + 128) - ((u + 128) >> 8)) >> 8 is exactly (u * 255 + 32767) / 65535.
inline int32_t Nearest8(int64_t v) {
  const int32_t u = Clip16(v) + 128;
  return (u - (u >> 8)) >> 8;
}

// A dithered byte: the noise offset t (0..255) is added to u * 256 / 257
// (0..65280), so x * 257 still gives x and the bytes average u / 257.
inline int32_t Dither8(int64_t v, int32_t t) { return (Clip16(v) * 256 / 257 + t) >> 8; }

// How a kernel's 16-bit results become bytes. Version-2 Lab codes are
// x * 256 of their bytes, so they keep the shift with a half-level term.
struct ByteRule {
  enum Kind { kNearest, kLab256, kTruncate } kind = kNearest;
  int32_t Undithered(int64_t v) const {
    if (kind == kNearest) return Nearest8(v);
    return kind == kLab256 ? Clip8((Clip16(v) + 128) >> 8) : Clip16(v) >> 8;
  }
  int32_t Dithered(int64_t v, int32_t t) const { return kind == kLab256 ? Clip8((Clip16(v) + t) >> 8) : Dither8(v, t); }
};

// The rule of the rounding members; truncating members say so themselves.
inline ByteRule ByteRuleOf(const CMM_STAGE_ENGINE* e, bool truncate = false) {
  if (truncate) return {ByteRule::kTruncate};
  const bool lab256 = e->desc.lab_version == 2 && e->format.out.layout == CMM_LAYOUT_LAB;
  return {lab256 ? ByteRule::kLab256 : ByteRule::kNearest};
}

// A result on the 16-bit scale into its output sample: clipped, through the
// output curve, and for 8 bits reduced by the rule, with the noise offset t
// when the row dithers.
template <int OutBits, bool OutCurves, bool Dither = false>
inline Sample<OutBits> StoreValue(int64_t v, const uint16_t* curve, const ByteRule& rule, int32_t t = 0) {
  if constexpr (OutBits == 16) {
    int32_t u = Clip16(v);
    if constexpr (OutCurves) u = curve[u];
    return static_cast<uint16_t>(u);
  } else {
    int64_t u = v;
    if constexpr (OutCurves) u = curve[Clip16(v)];
    return static_cast<uint8_t>(Dither ? rule.Dithered(u, t) : rule.Undithered(u));
  }
}

// Index mode of the single-channel 8-bit members: the byte against the
// threshold.
inline uint8_t IndexByte(uint8_t b, int32_t threshold) { return static_cast<int32_t>(b) > threshold ? 255 : 0; }

// Runs K's row for the curve and dither flags of the stage: the flags are
// read once per row, and each combination is a loop of its own.
template <class K, bool InCurves, bool OutCurves>
int32_t RunDithered(CMM_STAGE_ENGINE* e, const void* src, void* dst) {
  if constexpr (K::kDithers) {
    if (e->flags & CMM_STAGE_DITHER) return K::template Row<InCurves, OutCurves, true>(e, src, dst);
  }
  return K::template Row<InCurves, OutCurves, false>(e, src, dst);
}

// pick(in, out) with the stage's sample widths as compile-time constants
// (std::integral_constant), for 8 or 16 bits on each side; null for others.
template <class Pick>
CmmStageKernel ByWidths(const CMM_STAGE_ENGINE* e, Pick pick) {
  using W8 = std::integral_constant<int, 8>;
  using W16 = std::integral_constant<int, 16>;
  const int32_t in = e->format.in.bits, out = e->format.out.bits;
  if (in == 8 && out == 8) return pick(W8{}, W8{});
  if (in == 8 && out == 16) return pick(W8{}, W16{});
  if (in == 16 && out == 8) return pick(W16{}, W8{});
  if (in == 16 && out == 16) return pick(W16{}, W16{});
  return nullptr;
}

template <class K>
int32_t RunRow(CMM_STAGE_ENGINE* e, const void* src, void* dst) {
  const bool in_curves = (e->flags & CMM_STAGE_IN_CURVES) && e->desc.in_curves;
  const bool out_curves = (e->flags & CMM_STAGE_OUT_CURVES) && e->desc.out_curves;
  if (in_curves) return out_curves ? RunDithered<K, true, true>(e, src, dst) : RunDithered<K, true, false>(e, src, dst);
  return out_curves ? RunDithered<K, false, true>(e, src, dst) : RunDithered<K, false, false>(e, src, dst);
}

}  // namespace cmm_kernel
