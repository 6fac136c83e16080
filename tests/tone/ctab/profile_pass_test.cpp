// The profile pass, with the row runner it is given.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/ctab_builder.h"
#include "tone/ctab/byte_buffer.h"
#include "tone/ctab/color_table_file.h"
#include "tone/ctab/ctab.h"
#include "tone/ctab/packed_table.h"
#include "tone/ctab/profile_pass.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Linear on every axis, so tetrahedral interpolation reproduces it exactly.
uint16_t Linear(const std::vector<int>& l, int c) {
  // The weights are 1, 2 and 3 in an order that shifts with the channel, so swapped axes or
  // channels give other values. On three axes they add up to 6: a 255 on the first axis alone
  // gives 255 / 6 = 42 in channel 0 and 510 / 6 = 85 in channel 1.
  int v = 0;
  for (size_t i = 0; i < l.size(); ++i) v += l[i] * static_cast<int>((i + c) % 3 + 1);
  return static_cast<uint16_t>(v / 6);
}

Bytes Table(int axes, bool wide) {
  // Levels 0, 85, 170, 255: 255 - x of a level is a level.
  kolo_test::LutRecipe lut = kolo_test::UniformLut(axes, 4, {1, 2, 3}, Linear, wide);
  return kolo_test::CtabFileBuilder().Tag(wide ? "wlut" : "clut", kolo_test::LutBody(lut)).Tag("rstp", {1}).Image();
}

std::vector<ProfileRowJob> jobs;
Bytes last_profile;

int32_t Record(const ProfileRowJob& job) {
  // The stored job keeps pointers that may not outlive the call, so the profile's bytes are copied
  // here, and the tests read only the plain fields of a stored job.
  jobs.push_back(job);
  last_profile.assign(job.profile, job.profile + job.profile_length);
  return 0;
}

int32_t Identity(const ProfileRowJob& job) {
  Record(job);
  std::memcpy(job.destination, job.source, job.row_bytes);
  return 0;
}

// 255 - x on every 8-bit sample.
int32_t Invert(const ProfileRowJob& job) {
  Record(job);
  // Counts one byte per sample, so it fits 8-bit tables only: 64 nodes of 3 samples are 192 bytes.
  for (uint32_t i = 0; i < job.width * static_cast<uint32_t>(job.samples); ++i) {
    job.destination[i] = static_cast<uint8_t>(255 - job.source[i]);
  }
  return 0;
}

int32_t Refuse(const ProfileRowJob& job) {
  Record(job);
  // A status other than 0 refuses the row, and the pass reports it as CTAB_ERR_PROFILE.
  return 5;
}

class ProfilePass : public ::testing::Test {
 protected:
  void SetUp() override {
    // The records are globals and would carry over from the test before.
    jobs.clear();
    last_profile.clear();
  }
  void TearDown() override { BindProfileRowRunner(nullptr); }

  // Runs the pass on a table with a profile, unpacked result in *lut.
  int32_t Run(const Bytes& table, const Bytes& profile, std::vector<int32_t>* lut) {
    CColorTableObject* object = nullptr;
    EXPECT_EQ(CTAB_Create(&object, static_cast<int32_t>(table.size()), table.data(), nullptr), CTAB_OK);
    const uint8_t one = 1;
    CTAB_SetProperty(object, CTAB_PROP_NO_PACK, 0, 1, &one);
    // An empty profile means none is set, which is how a test reaches CTAB_ERR_MISSING.
    if (!profile.empty()) {
      CTAB_SetProperty(object, CTAB_PROP_PROFILE, 0, static_cast<int32_t>(profile.size()), profile.data());
    }
    const int32_t status = CTAB_Execute(object, CTAB_EXEC_PROFILE);
    int32_t length = 0;
    // The caller's lut is written only on success and keeps its old contents otherwise.
    if (status == CTAB_OK && CTAB_GetProperty(object, CTAB_PROP_RESULT, &length, nullptr) == CTAB_OK) {
      Bytes result(static_cast<size_t>(length));
      CTAB_GetProperty(object, CTAB_PROP_RESULT, &length, result.data());
      *lut = LutOf(result);
    }
    CTAB_Destroy(&object);
    return status;
  }

  static std::vector<int32_t> LutOf(const Bytes& table) {
    CColorTableFile file;
    EXPECT_TRUE(file.Parse(static_cast<int32_t>(table.size()), table.data()));
    int32_t n = file.GetOutputCount();
    for (int a = 0; a < file.GetInputCount(); ++a) n *= file.GetGridPointCount(a);
    const int32_t* lut = file.GetLutInts();
    return std::vector<int32_t>(lut, lut + n);
  }

  const Bytes profile_ = Bytes(300, 0x33);
};

}  // namespace

TEST_F(ProfilePass, TheDefaultRunnerRefusesEveryRow) {
  std::vector<int32_t> lut;
  EXPECT_EQ(Run(Table(3, false), profile_, &lut), CTAB_ERR_PROFILE);
  EXPECT_EQ(Run(Table(3, false), {}, &lut), CTAB_ERR_MISSING);
  BindProfileRowRunner(Refuse);
  EXPECT_EQ(Run(Table(3, false), profile_, &lut), CTAB_ERR_PROFILE);
  // The pass stops at the first refused row. The default runner records nothing, so the one job is
  // from Refuse.
  EXPECT_EQ(jobs.size(), 1u);
}

TEST_F(ProfilePass, HandsTheRunnerOneRowOfAllNodes) {
  BindProfileRowRunner(Identity);
  struct Case {
    int axes;
    bool wide;
    int32_t type;
    int32_t sample_bytes;
  } cases[] = {{3, false, 0, 1}, {3, true, 4, 2}, {4, false, 9, 1}, {4, true, 11, 2}};
  for (const Case& c : cases) {
    // The pass hands over a single row per run, so the count has to start from 0 for every case.
    jobs.clear();
    const Bytes table = Table(c.axes, c.wide);
    std::vector<int32_t> lut;
    ASSERT_EQ(Run(table, profile_, &lut), CTAB_OK) << c.axes << c.wide;
    EXPECT_EQ(lut, LutOf(table)) << c.axes << c.wide;  // the identity leaves every node
    ASSERT_EQ(jobs.size(), 1u);
    const ProfileRowJob& job = jobs[0];
    const uint32_t nodes = c.axes == 3 ? 64 : 256;
    EXPECT_EQ(job.width, nodes);
    EXPECT_EQ(job.samples, c.axes);
    EXPECT_EQ(job.in_type, c.type);
    EXPECT_EQ(job.out_type, c.type);
    EXPECT_EQ(job.sample_bytes, c.sample_bytes);
    // The row has room for two bytes per sample in all cases: 64 x 3 x 2 = 384, though 8-bit
    // samples fill only 192.
    EXPECT_EQ(job.row_bytes, nodes * c.axes * 2);
    EXPECT_EQ(job.intent, 1);
    EXPECT_EQ(job.precision, 2);
    EXPECT_EQ(job.transform_flags, 2);
    EXPECT_EQ(last_profile, profile_);
  }
}

TEST_F(ProfilePass, NodesTakeTheTableAtTheConvertedPoint) {
  BindProfileRowRunner(Invert);
  const Bytes table = Table(3, false);
  std::vector<int32_t> lut;
  ASSERT_EQ(Run(table, profile_, &lut), CTAB_OK);
  // T(255 - x) at each node: the mirrored node, as the table is linear.
  const std::vector<int32_t> before = LutOf(table);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 3; ++c) {
          const int node = (i * 4 + j) * 4 + k;
          // Node (0, 1, 2) is 6 and its mirror (3, 2, 1) is 57; the two always add up to 63.
          const int mirrored = ((3 - i) * 4 + (3 - j)) * 4 + (3 - k);
          EXPECT_EQ(lut[node * 3 + c], before[mirrored * 3 + c]) << node << " " << c;
        }

  // A packed profile gives the same result.
  CByteBuffer packed;
  ASSERT_EQ(PackTable(profile_.data(), static_cast<uint32_t>(profile_.size()), packed), 0);
  // Shows that the filler did pack, as packing without gain would return it plain and test nothing
  // new.
  ASSERT_EQ(packed.Data()[7], 0xB9);
  std::vector<int32_t> from_packed;
  ASSERT_EQ(Run(table, Bytes(packed.Data(), packed.Data() + packed.Length()), &from_packed), CTAB_OK);
  EXPECT_EQ(from_packed, lut);
  // The runner gets the profile unpacked, whichever form was set.
  EXPECT_EQ(last_profile, profile_);
}
