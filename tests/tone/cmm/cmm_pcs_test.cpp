#include <gtest/gtest.h>

#include <cstdint>

#include "tone/cmm/cmm_pcs.h"
#include "tone/cmm/cmm_platform.h"

namespace {

struct Lab16Case {
  uint16_t in[3];
  int32_t version;
  uint16_t out[3];
};

struct Xyz16Case {
  double x, y, z;  // relative to D50 scale: 1.0 = 32768 (Y)
  int32_t version;
  uint16_t out[3];
};

}  // namespace

TEST(CmmPcs, Lab16ToXyz16) {
  const Lab16Case cases[] = {
      {{65535, 32768, 32768}, 4, {31594, 32768, 27030}},  // white
      {{0, 32768, 32768}, 4, {0, 0, 0}},
      {{0, 32768, 32768}, 2, {0, 0, 0}},
      // Version 2 decodes L = 100.39 and still clamps only at XYZ 2.0.
      {{65535, 32768, 32768}, 2, {31915, 33100, 27304}},
  };
  for (const Lab16Case& c : cases) {
    uint16_t out[3];
    CMM_Lab16ToXYZ16(c.in, out, c.version);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], c.out[i], 1) << i << " of " << c.in[0] << "/" << c.version;
  }
  // The reddest code stays below the 16-bit ceiling.
  const uint16_t red[3] = {65535, 65535, 32768};
  uint16_t r[3];
  CMM_Lab16ToXYZ16(red, r, 2);
  EXPECT_GT(r[0], 60000);
  EXPECT_LE(r[0], 65535);
  // In place.
  uint16_t v[3] = {65535, 32768, 32768};
  CMM_Lab16ToXYZ16(v, v, 4);
  EXPECT_EQ(v[1], 32768);
}

TEST(CmmPcs, Xyz16ToLab16) {
  uint16_t black[3] = {0, 0, 0}, out[3];
  for (int32_t version : {2, 4}) {
    CMM_XYZ16ToLab16(black, out, version);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 32768);
    EXPECT_EQ(out[2], 32768);
  }
  // a far above 127 saturates at the version's maximum.
  uint16_t reddish[3] = {40000, 8000, 8000};
  CMM_XYZ16ToLab16(reddish, out, 2);
  EXPECT_EQ(out[1], 65280);
  CMM_XYZ16ToLab16(reddish, out, 4);
  EXPECT_EQ(out[1], 65535);
  // White: L = 100 is 0xFF00 for version 2 and 0xFFFF for version 4.
  uint16_t white[3] = {31595, 32768, 27031};
  CMM_XYZ16ToLab16(white, out, 2);
  EXPECT_EQ(out[0], 65280);
  CMM_XYZ16ToLab16(white, out, 4);
  EXPECT_EQ(out[0], 65535);
}

TEST(CmmPcs, Lab8AndFloatingPoint) {
  const uint8_t white8[3] = {255, 128, 128};
  uint16_t out[3];
  CMM_Lab8ToXYZ16(white8, out);
  EXPECT_NEAR(out[1], 32768, 1);
  double lab[3];
  const double d50[3] = {0.9642, 1.0, 0.82491};
  CMM_XYZToLab(d50, lab);
  EXPECT_NEAR(lab[0], 100, 1e-9);
  EXPECT_NEAR(lab[1], 128, 1e-9);
  EXPECT_NEAR(lab[2], 128, 1e-9);
  // The threshold takes the linear branch.
  EXPECT_DOUBLE_EQ(CMM_LabF(0.008856), 0.1379310344827586 + 7.787037037037037 * 0.008856);
  const double normalised[3] = {1.0, 128 / 255.0, 128 / 255.0};
  double xyz[3];
  CMM_LabToXYZ(normalised, xyz);
  EXPECT_NEAR(xyz[0], 0.9642, 1e-9);
  EXPECT_NEAR(xyz[2], 0.82491, 1e-9);
  const double below[3] = {0, 0, 1};  // a far negative: the clamped inverse gives 0
  CMM_LabToXYZ(below, xyz);
  EXPECT_EQ(xyz[0], 0);
}

TEST(CmmPcs, PipelineEncodings) {
  // XYZ white at 27 bits to Lab at 28 bits: L truncated, a and b rounded.
  const int32_t full27 = CmmFullScale(27), full28 = CmmFullScale(28);
  const int32_t white[3] = {static_cast<int32_t>(0.9642 * full27), full27, static_cast<int32_t>(0.82491 * full27)};
  int32_t lab[3];
  CMM_FIXED_IO io{27, 28, white, lab};
  CmmFixedXYZToLab(&io, 4);
  EXPECT_NEAR(lab[0], full28, 4096);
  EXPECT_LE(lab[0], full28);
  EXPECT_NEAR(lab[1], CmmTrunc((0 + 128.0) * full28 / 255 + 0.5), 8);
  int32_t lab2[3];
  CMM_FIXED_IO io2{27, 28, white, lab2};
  CmmFixedXYZToLab(&io2, 2);
  EXPECT_NEAR(lab2[0], lab[0] * 256.0 / 257.0, 2);

  // And back, with and without the clamp to 0..2.0.
  int32_t xyz[3];
  CmmStageLabToXYZ(lab, xyz, 4, 1);
  EXPECT_NEAR(xyz[1], full27, 64);
  const int32_t dark_blue[3] = {0, full28 / 2, 0};
  CmmStageLabToXYZ(dark_blue, xyz, 4, 0);
  EXPECT_LT(xyz[0], 0);
  CmmStageLabToXYZ(dark_blue, xyz, 4, 1);
  EXPECT_EQ(xyz[0], 0);
}

TEST(CmmPcs, GrayAdapters) {
  const int32_t full = 1 << 28;
  int32_t v[3] = {0, full / 4, 0};
  CmmPcsToGray(CMM_SPACE_XYZ, v, 4);
  EXPECT_EQ(v[0], full / 2);
  int32_t g[3] = {full, 0, 0};
  CmmGrayToPcs(CMM_SPACE_XYZ, g, 4);
  EXPECT_EQ(g[1], full / 2);
  EXPECT_EQ(g[0], CmmTrunc(full * 0.9642) >> 1);
  int32_t l[3] = {full / 2, 0, 0};
  CmmGrayToPcs(CMM_SPACE_LAB, l, 4);
  EXPECT_EQ(l[0], full / 2);
  EXPECT_EQ(l[1], CmmTrunc(full / 255.0 * 128 + 0.5));
  int32_t l2[3] = {full, 0, 0};
  CmmPcsToGray(CMM_SPACE_LAB, l2, 4);
  EXPECT_NEAR(l2[0], full, 2);  // L = 100 is full luminance
  int32_t other[3] = {5, 6, 7};
  CmmPcsToGray(CMM_SPACE_RGB, other, 4);
  CmmGrayToPcs(CMM_SPACE_CMYK, other, 4);
  EXPECT_EQ(other[0], 5);
  EXPECT_EQ(other[2], 7);
}
