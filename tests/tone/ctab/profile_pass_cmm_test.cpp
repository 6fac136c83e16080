// The profile pass through the colour-matching module, against Little CMS:
// device links that Little CMS writes, and the sample printer's calibration
// link, placed in front of a smooth RGB-to-CMYK table.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "tests/support/ctab_builder.h"
#include "tone/ctab/cmm_row_runner.h"
#include "tone/ctab/color_table_file.h"
#include "tone/ctab/ctab.h"
#include "tone/ctab/profile_pass.h"
#include "tone/ctab/tetra_interpolator.h"
#include "tools/resgen/s4_calibration.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Takes over the profile and closes it, so the handle must not be used afterwards. The first call,
// with no buffer, only asks for the size.
Bytes Save(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  Bytes bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

// Going from sRGB to sRGB cancels out, so the link changes colours only by rounding.
Bytes IdentityLink(double version) {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHTRANSFORM t =
      cmsCreateTransform(srgb, TYPE_RGB_16, srgb, TYPE_RGB_16, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
  // A transform does not need its profiles once it is made, but the link is built from the
  // transform, which must therefore stay until after the next step.
  cmsCloseProfile(srgb);
  cmsHPROFILE link = cmsTransform2DeviceLink(t, version, 0);
  cmsDeleteTransform(t);
  return Save(link);
}

struct Lut {
  std::vector<int32_t> values;  // per node, C each
  int32_t channels = 0;
};

// Reads only unpacked tables, which is why Adjusted turns packing off.
Lut LutOf(const Bytes& table) {
  CColorTableFile file;
  EXPECT_TRUE(file.Parse(static_cast<int32_t>(table.size()), table.data()));
  Lut lut;
  lut.channels = file.GetOutputCount();
  int32_t n = lut.channels;
  for (int a = 0; a < file.GetInputCount(); ++a) n *= file.GetGridPointCount(a);
  const int32_t* ints = file.GetLutInts();
  lut.values.assign(ints, ints + n);
  return lut;
}

// The table with the pass run through the profile, unpacked.
Lut Adjusted(const Bytes& table, const Bytes& profile) {
  CColorTableObject* object = nullptr;
  EXPECT_EQ(CTAB_Create(&object, static_cast<int32_t>(table.size()), table.data(), nullptr), CTAB_OK);
  const uint8_t one = 1;
  CTAB_SetProperty(object, CTAB_PROP_NO_PACK, 0, 1, &one);
  CTAB_SetProperty(object, CTAB_PROP_PROFILE, 0, static_cast<int32_t>(profile.size()), profile.data());
  Lut lut;
  // EXPECT lets the function go on to destroy the object. After a failure the returned LUT is
  // empty and no longer matches what the callers compare it with.
  EXPECT_EQ(CTAB_Execute(object, CTAB_EXEC_PROFILE), CTAB_OK);
  int32_t length = 0;
  if (CTAB_GetProperty(object, CTAB_PROP_RESULT, &length, nullptr) == CTAB_OK) {
    Bytes result(static_cast<size_t>(length));
    CTAB_GetProperty(object, CTAB_PROP_RESULT, &length, result.data());
    lut = LutOf(result);
  }
  CTAB_Destroy(&object);
  return lut;
}

// T(P(x)) at every node x of the table, with P run by Little CMS on 8-bit
// samples as the pass runs it.
std::vector<int32_t> Reference(const Bytes& table, const Bytes& link) {
  CColorTableFile file;
  EXPECT_TRUE(file.Parse(static_cast<int32_t>(table.size()), table.data()));
  uint32_t counts[3];
  std::vector<double> levels[3];
  for (int a = 0; a < 3; ++a) {
    counts[a] = static_cast<uint32_t>(file.GetGridPointCount(a));
    for (uint32_t k = 0; k < counts[a]; ++k) levels[a].push_back(file.GetGridValue(a, static_cast<int32_t>(k)));
  }
  const Lut lut = LutOf(table);
  const std::vector<double> values(lut.values.begin(), lut.values.end());
  CTetraInterpolator3D t;
  const double* level_ptrs[3] = {levels[0].data(), levels[1].data(), levels[2].data()};
  // The values come node by node, as the table stores them, so kPerNode must be given for the
  // interpolator to read them right.
  EXPECT_TRUE(t.Setup(static_cast<uint32_t>(lut.channels), counts, level_ptrs, values.data(), GridValueOrder::kPerNode));

  Bytes nodes;
  // The last axis runs fastest, the same order as in the LUT, so the results can be compared entry
  // by entry.
  for (uint32_t i = 0; i < counts[0]; ++i)
    for (uint32_t j = 0; j < counts[1]; ++j)
      for (uint32_t k = 0; k < counts[2]; ++k)
        nodes.insert(nodes.end(), {static_cast<uint8_t>(levels[0][i]), static_cast<uint8_t>(levels[1][j]),
                                   static_cast<uint8_t>(levels[2][k])});
  cmsHPROFILE profile = cmsOpenProfileFromMem(link.data(), static_cast<cmsUInt32Number>(link.size()));
  // A device link holds both ends of the conversion, so no output profile is given.
  cmsHTRANSFORM p = cmsCreateTransform(profile, TYPE_RGB_8, nullptr, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC,
                                       cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
  cmsCloseProfile(profile);
  Bytes converted(nodes.size());
  // The size is in pixels of three samples, not in bytes: 4913 for a grid of 17.
  cmsDoTransform(p, nodes.data(), converted.data(), static_cast<cmsUInt32Number>(nodes.size() / 3));
  cmsDeleteTransform(p);

  std::vector<int32_t> out;
  std::vector<double> v(static_cast<size_t>(lut.channels));
  for (size_t n = 0; n < converted.size(); n += 3) {
    const double point[3] = {double(converted[n]), double(converted[n + 1]), double(converted[n + 2])};
    t.Evaluate(point, v.data());
    // Rounds half up for values that are not negative: 12.5 becomes 13.
    for (double x : v) out.push_back(static_cast<int32_t>(std::trunc(x + 0.5)));
  }
  return out;
}

// Compares only as far as both lists go, so the size check is what catches an empty or short
// result; two empty lists would give 0.
int MaxDifference(const std::vector<int32_t>& a, const std::vector<int32_t>& b) {
  EXPECT_EQ(a.size(), b.size());
  int most = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) most = std::max(most, std::abs(a[i] - b[i]));
  return most;
}

class ProfilePassCmm : public ::testing::Test {
 protected:
  // The binding outlives a test, so TearDown puts back the default for tests that expect a
  // refusal.
  void SetUp() override { BindProfileRowRunner(RunProfileRowThroughCmm); }
  void TearDown() override { BindProfileRowRunner(nullptr); }

  const Bytes table_ = kolo_test::SampleRgbToCmykTable(17);
};

}  // namespace

TEST_F(ProfilePassCmm, AnIdentityLinkLeavesEveryNodeWithinOneCode) {
  const Lut before = LutOf(table_);
  for (double version : {2.1, 4.3}) {
    // One code is allowed for the rounding in the link and in the 8-bit samples.
    const Lut after = Adjusted(table_, IdentityLink(version));
    EXPECT_LE(MaxDifference(after.values, before.values), 1) << version;
  }
}

TEST_F(ProfilePassCmm, NodesAreTheTableAtTheLinksConversion) {
  const resgen::S4Calibration calibration = resgen::S4CalibrationSet();
  const Lut before = LutOf(table_);
  const Lut after = Adjusted(table_, calibration.device_link);
  // Two codes are allowed, as the module and Little CMS calculate the same link separately and may
  // round differently before the table is read.
  EXPECT_LE(MaxDifference(after.values, Reference(table_, calibration.device_link)), 2);
  // The link lightens: the table's ink goes down.
  long ink_before = 0;
  long ink_after = 0;
  for (size_t i = 0; i < before.values.size(); ++i) {
    ink_before += before.values[i];
    ink_after += after.values[i];
  }
  // A pass that did nothing would leave both sums equal.
  EXPECT_LT(ink_after, ink_before);

  // The calibration data's payload, the link packed, gives the same table.
  const Bytes payload(calibration.data.begin() + resgen::kS4CalibPayloadOffset, calibration.data.end());
  // 0xB9 marks data packed without a reordered LUT. The next line asks for equality, not nearness,
  // as the unpacked link is the same.
  ASSERT_EQ(payload[7], 0xB9);
  EXPECT_EQ(Adjusted(table_, payload).values, after.values);
}

TEST_F(ProfilePassCmm, AProfileTheModuleRefusesFailsThePass) {
  Bytes broken = IdentityLink(4.3);
  broken.resize(200);  // the tag table points past the end
  CColorTableObject* object = nullptr;
  ASSERT_EQ(CTAB_Create(&object, static_cast<int32_t>(table_.size()), table_.data(), nullptr), CTAB_OK);
  // The status is not tested here: the profile is judged when the pass runs.
  CTAB_SetProperty(object, CTAB_PROP_PROFILE, 0, static_cast<int32_t>(broken.size()), broken.data());
  EXPECT_EQ(CTAB_Execute(object, CTAB_EXEC_PROFILE), CTAB_ERR_PROFILE);
  CTAB_Destroy(&object);
}
