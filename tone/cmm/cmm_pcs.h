// The two profile connection spaces, CIE XYZ and CIE L*a*b*, their 8-bit,
// 16-bit and pipeline encodings, and the conversions between them. The
// reference white is D50 = (0.9642, 1.0, 0.82491) everywhere.
#pragma once

#include <cstdint>

constexpr double kCmmD50X = 0.9642;
constexpr double kCmmD50Y = 1.0;
constexpr double kCmmD50Z = 0.82491;

// Pipeline fixed point: full scale of a value of `bits` bits.
constexpr int32_t CmmFullScale(int32_t bits) { return 0xFFFF << (bits - 16); }
constexpr int32_t kCmmDeviceBits = 28;  // device values and Lab
constexpr int32_t kCmmXyzBits = 27;     // XYZ, so that 2.0 fits

// Stage colour-space codes.
enum : int32_t {
  CMM_SPACE_GRAY = 0,
  CMM_SPACE_RGB = 1,
  CMM_SPACE_LAB = 2,
  CMM_SPACE_XYZ = 3,
  CMM_SPACE_CMYK = 4,
  CMM_SPACE_3CH = 5,
  CMM_SPACE_2CLR = 6,
  CMM_SPACE_OTHER3 = 7,
};

double CMM_LabF(double t);
double CmmLabFInverse(double x);
double CmmLabFInverseClamped(double x);

// L in 0..100, a and b offset by 128.
int32_t CMM_XYZToLab(const double xyz[3], double lab[3]);
// Lab scaled to 0..1 (L / 100, (a + 128) / 255, (b + 128) / 255) to XYZ.
int32_t CMM_LabToXYZ(const double lab[3], double xyz[3]);
int32_t CMM_XYZ16ToLab16(const uint16_t in[3], uint16_t out[3], int32_t version);
int32_t CMM_Lab16ToXYZ16(const uint16_t in[3], uint16_t out[3], int32_t version);
int32_t CMM_Lab8ToXYZ16(const uint8_t in[3], uint16_t out[3]);

struct CMM_FIXED_IO {
  int32_t in_bits;
  int32_t out_bits;
  const int32_t* in;
  int32_t* out;
};
int32_t CmmFixedXYZToLab(const CMM_FIXED_IO* io, int32_t version);
int32_t CmmFixedLabToXYZ(const CMM_FIXED_IO* io, int32_t version, int32_t clamp);

// Three pipeline values, XYZ (27 bits) to Lab (28 bits) and back; in place
// when in and out are the same.
void CmmStageXYZToLab(const int32_t* in, int32_t* out, int32_t version);
void CmmStageLabToXYZ(const int32_t* in, int32_t* out, int32_t version, int32_t clamp);

// In place on 28-bit values: a PCS value reduced to gray before a stage that
// writes gray, and a gray value expanded after a stage that reads gray.
// space is the stage colour-space code (Lab or XYZ; others do nothing).
void CmmPcsToGray(int32_t space, int32_t* values, int32_t version);
void CmmGrayToPcs(int32_t space, int32_t* values, int32_t version);
