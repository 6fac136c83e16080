/*
 * Converts colours between D50-based XYZ and L*a*b* in several encodings: normalised doubles,
 * 8-bit and 16-bit codes, and pipeline integers of a stated bit width. The conversions decode to
 * doubles, go through one cube-root function or its inverse, then scale, round and limit for the
 * target encoding. A version argument of 2 selects the smaller Lab full scale, so producer and
 * consumer must agree on it. The stage wrappers fix the widths at 27 bits for XYZ and 28 for Lab,
 * and the gray helpers work in place at the same scales. Nothing here keeps state between calls.
 */
#include "tone/cmm/cmm_pcs.h"

#include "tone/cmm/cmm_platform.h"

namespace {

// Below the threshold the cube root gives way to a straight line. The inverse slope is the
// reciprocal of kLabFSlope and the offset is 16 / 116, so the pairs must change together.
constexpr double kLabFThreshold = 0.008856;
constexpr double kLabFSlope = 7.787037037037037;
constexpr double kLabFOffset = 0.1379310344827586;
// The cube root of kLabFThreshold, where the inverse changes branch.
constexpr double kLabFInverseThreshold = 0.2068930344229638;
constexpr double kLabFInverseSlope = 0.12841854934601665;

constexpr double kXyz16X = 31594.9056;  // 0.9642 x 32768
constexpr double kXyz16Y = 32768.0;
constexpr double kXyz16Z = 27030.65088;  // 0.82491 x 32768

// The 16-bit code of L = 100. L = 50 is therefore 32640 in version 2 and 32768 after rounding
// otherwise.
int32_t LabMax(int32_t version) { return version == 2 ? 65280 : 65535; }

// Two slopes keep neutral on an exact code: 0 decodes to -128, 0x8000 to 0 and 0xFFFF to 127.
double DecodeAb16(int32_t code) {
  return code < 0x8000 ? (code - 32768) / 256.0 : (code - 32768) * 0.0038758507034516434;
}

uint16_t EncodeAb16(double v, int32_t max) {
  if (v < -128) return 0;
  if (v > 127) return static_cast<uint16_t>(max);
  double k = v < 0 ? 256.0 : 258.00787401574803;
  return static_cast<uint16_t>(CmmTrunc(32768 + 0.5 + v * k));
}

uint16_t Scale16(double v, double factor) {
  // The limit is applied before the narrowing cast, so a result above 65535 saturates instead of
  // wrapping round to a dark value.
  int32_t r = CmmTrunc(v * factor);
  return static_cast<uint16_t>(r > 65535 ? 65535 : (r < 0 ? 0 : r));
}

// XYZ relative to D50 from L, a, b.
void LabToXyzUnscaled(double l, double a, double b, double xyz[3]) {
  double fy = (l + 16) / 116;
  double fx = fy + a / 500;
  double fz = fy - b / 200;
  xyz[0] = CmmLabFInverse(fx);
  xyz[1] = CmmLabFInverse(fy);
  xyz[2] = CmmLabFInverse(fz);
}

}  // namespace

double CMM_LabF(double t) {
  // Negative t takes the linear branch too, so CmmPow gets a positive base.
  return t > kLabFThreshold ? CmmPow(t, 1.0 / 3.0) : kLabFSlope * t + kLabFOffset;
}

double CmmLabFInverse(double x) {
  return x > kLabFInverseThreshold ? x * x * x : (x - kLabFOffset) * kLabFInverseSlope;
}

double CmmLabFInverseClamped(double x) {
  // Arguments below 16 / 116 give a negative result, which has no meaning as a tristimulus value.
  double v = CmmLabFInverse(x);
  return v < 0 ? 0 : v;
}

int32_t CMM_XYZToLab(const double xyz[3], double lab[3]) {
  double fy = CMM_LabF(xyz[1]);
  double fx = CMM_LabF(xyz[0] / kCmmD50X);
  double fz = CMM_LabF(xyz[2] / kCmmD50Z);
  lab[0] = 116 * fy - 16;
  lab[1] = 500 * (fx - fy) + 128;
  lab[2] = 200 * (fy - fz) + 128;
  return 0;
}

int32_t CMM_LabToXYZ(const double lab[3], double xyz[3]) {
  double fy = (100 * lab[0] + 16) / 116;
  double fx = fy + (255 * lab[1] - 128) / 500;
  double fz = fy - (255 * lab[2] - 128) / 200;
  xyz[0] = kCmmD50X * CmmLabFInverseClamped(fx);
  xyz[1] = CmmLabFInverseClamped(fy);
  xyz[2] = kCmmD50Z * CmmLabFInverseClamped(fz);
  return 0;
}

int32_t CMM_XYZ16ToLab16(const uint16_t in[3], uint16_t out[3], int32_t version) {
  // The factors are the reciprocals of kXyz16X and kXyz16Z, so x, y and z are 1.0 at the D50
  // white.
  double x = in[0] * 3.16506721893798e-05;
  double y = in[1] / 32768.0;
  double z = in[2] * 3.6995039610381734e-05;
  double fx = CMM_LabF(x), fy = CMM_LabF(y), fz = CMM_LabF(z);
  double l = 116 * fy - 16, a = 500 * (fx - fy), b = 200 * (fy - fz);
  const int32_t max = LabMax(version);
  uint16_t r[3];
  r[0] = l < 0 ? 0 : l > 100 ? static_cast<uint16_t>(max) : static_cast<uint16_t>(CmmTrunc(l * max / 100 + 0.5));
  r[1] = EncodeAb16(a, max);
  r[2] = EncodeAb16(b, max);
  out[0] = r[0];
  out[1] = r[1];
  out[2] = r[2];
  return 0;
}

int32_t CMM_Lab16ToXYZ16(const uint16_t in[3], uint16_t out[3], int32_t version) {
  double l = in[0] * 100.0 / LabMax(version);
  double xyz[3];
  LabToXyzUnscaled(l, DecodeAb16(in[1]), DecodeAb16(in[2]), xyz);
  // For X and Z this cap bites before Scale16 does: X at 2.0 is code 63189, not 65535.
  for (double& v : xyz) v = v < 0 ? 0 : (v > 2.0 ? 2.0 : v);
  out[0] = Scale16(xyz[0], kXyz16X);
  out[1] = Scale16(xyz[1], kXyz16Y);
  out[2] = Scale16(xyz[2], kXyz16Z);
  return 0;
}

int32_t CMM_Lab8ToXYZ16(const uint8_t in[3], uint16_t out[3]) {
  double xyz[3];
  LabToXyzUnscaled(in[0] * 0.39215686274509803, in[1] - 128.0, in[2] - 128.0, xyz);
  for (double& v : xyz) v = v < 0 ? 0 : v;
  out[0] = Scale16(xyz[0], kXyz16X);
  out[1] = Scale16(xyz[1], kXyz16Y);
  out[2] = Scale16(xyz[2], kXyz16Z);
  return 0;
}

int32_t CmmFixedXYZToLab(const CMM_FIXED_IO* io, int32_t version) {
  const double in_max = CmmFullScale(io->in_bits);
  const double out_max = CmmFullScale(io->out_bits);
  double fx = CMM_LabF(io->in[0] / (kCmmD50X * in_max));
  double fy = CMM_LabF(io->in[1] / in_max);
  double fz = CMM_LabF(io->in[2] / (kCmmD50Z * in_max));
  double l = 116 * fy - 16, a = 500 * (fx - fy), b = 200 * (fy - fz);
  int32_t r[3];
  r[0] = l < 0 ? 0 : l > 100 ? static_cast<int32_t>(out_max) : CmmTrunc(l * out_max / 100);
  double ab[2] = {a, b};
  for (int i = 0; i < 2; ++i) {
    double v = ab[i];
    r[1 + i] = v < -128 ? 0 : v > 127 ? static_cast<int32_t>(out_max) : CmmTrunc((v + 128) * out_max / 255 + 0.5);
  }
  // The values so far are on the 0xFFFF scale. Version 2 shrinks them by 256 / 257, which turns
  // 28-bit full scale 0xFFFF000 into 0xFF00000.
  for (int i = 0; i < 3; ++i) io->out[i] = version == 2 ? CmmTrunc(r[i] * 256.0 / 257.0 + 0.5) : r[i];
  return 0;
}

int32_t CmmFixedLabToXYZ(const CMM_FIXED_IO* io, int32_t version, int32_t clamp) {
  // in_bits must be at least 16, or the shift count turns negative.
  const double d = static_cast<double>(1 << (io->in_bits - 16)) * LabMax(version);
  const double r = CmmFullScale(io->out_bits);
  double l = io->in[0] * 100.0 / d;
  if (l > 100) l = 100;
  double a = io->in[1] * 255.0 / d - 128;
  double b = io->in[2] * 255.0 / d - 128;
  double xyz[3];
  LabToXyzUnscaled(l, a, b, xyz);
  int32_t out[3] = {CmmTrunc(xyz[0] * r * kCmmD50X + 0.5), CmmTrunc(xyz[1] * r + 0.5),
                    CmmTrunc(xyz[2] * r * kCmmD50Z + 0.5)};
  // The ceiling is XYZ 2.0. With clamp other than 1, negative and larger values pass through to
  // the next step.
  const int32_t top = CmmTrunc(2 * r);
  for (int i = 0; i < 3; ++i) {
    if (clamp == 1) out[i] = out[i] < 0 ? 0 : (out[i] > top ? top : out[i]);
    io->out[i] = out[i];
  }
  return 0;
}

void CmmStageXYZToLab(const int32_t* in, int32_t* out, int32_t version) {
  int32_t copy[3] = {in[0], in[1], in[2]};
  CMM_FIXED_IO io{kCmmXyzBits, kCmmDeviceBits, copy, out};
  CmmFixedXYZToLab(&io, version);
}

void CmmStageLabToXYZ(const int32_t* in, int32_t* out, int32_t version, int32_t clamp) {
  int32_t copy[3] = {in[0], in[1], in[2]};
  CMM_FIXED_IO io{kCmmDeviceBits, kCmmXyzBits, copy, out};
  CmmFixedLabToXYZ(&io, version, clamp);
}

namespace {
constexpr double kGrayFull = 268435456.0;  // 1 << 28
double GrayScale(int32_t version) { return version == 2 ? kGrayFull * 256 / 257 : kGrayFull; }
}  // namespace

void CmmPcsToGray(int32_t space, int32_t* values, int32_t version) {
  if (space == CMM_SPACE_XYZ) {
    // Y arrives on the 27-bit scale and gray is on the 28-bit one, hence the doubling.
    values[0] = CmmSaturate(int64_t{2} * values[1]);
  } else if (space == CMM_SPACE_LAB) {
    double l = 100 / GrayScale(version) * values[0];
    values[0] = CmmTrunc(kGrayFull * CmmLabFInverse((l + 16) / 116));
  }
}

void CmmGrayToPcs(int32_t space, int32_t* values, int32_t version) {
  if (space == CMM_SPACE_XYZ) {
    // Y is saved first because values[0], which holds the gray input, is overwritten by X. The
    // halving moves 28-bit gray to 27-bit XYZ.
    const int32_t y = values[0];
    values[0] = CmmTrunc(y * kCmmD50X) >> 1;
    values[1] = y >> 1;
    values[2] = CmmTrunc(y * kCmmD50Z) >> 1;
  } else if (space == CMM_SPACE_LAB) {
    // This is the code for a = b = 0, 128 / 255 of full scale; L stays in values[0].
    const int32_t neutral = CmmTrunc(GrayScale(version) / 255 * 128 + 0.5);
    values[1] = neutral;
    values[2] = neutral;
  }
}
