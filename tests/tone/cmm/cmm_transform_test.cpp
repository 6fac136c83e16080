/*
 * Builds colour transforms from ICC profiles written in memory and checks the plan the builder
 * chose: spaces, stage kind, pipeline elements, node counts and curve sets. Each test opens its
 * profiles first, chains them through Build, and reads the result from the first stage of the
 * transform. Precision and flags steer the outcome: precision 3 gives a direct pipeline in these
 * chains, while lower values mostly give a sampled table or a shortcut kind. The last two tests
 * also call the pixel runner and the curve and transform release functions directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "tests/support/icc_writer.h"
#include "tests/tone/cmm/cmm_test_support.h"
#include "tone/cmm/cmm_link.h"
#include "tone/cmm/cmm_transform.h"

using kolo_test::IccWriter;

namespace {

// Owns the transform and destroys it at scope end, also when an ASSERT leaves the test early. It
// is filled through a pointer, since two copies would each destroy the same transform.
struct Built {
  CMM_TRANSFORM* t = nullptr;
  int32_t status = 0;
  ~Built() {
    if (t) CmmDestroyTransform(t);
  }
  // Valid only after a successful build: with t still null this dereferences a null pointer, so
  // tests assert the status first.
  const CMM_TRANSFORM_STAGE& stage() const { return t->stages[0]; }
};

// Takes the entries by value because CmmBuildTransform may rewrite an intent in the array it is
// given; here that change stays in the local copy. Pass a fresh Built, as the old pointer is
// overwritten without being destroyed.
void Build(std::vector<CMM_PROFILE_ENTRY> entries, int32_t precision, uint32_t flags, Built* out) {
  CMM_TRANSFORM_FLAGS f{};
  f.flags = flags;
  out->status = CmmBuildTransform(entries.data(), static_cast<int32_t>(entries.size()), precision, &f, &out->t);
}

// A device link of RGB to CMYK.
IccWriter RgbToCmykLink() {
  // The connection space of a link is its output space, hence CMYK here. Each ink is the
  // complement of one channel and black stays 0: RGB (1, 0.5, 0) gives CMYK (0, 0.5, 1, 0).
  IccWriter w;
  w.header.device_class = "link";
  w.header.color_space = "RGB ";
  w.header.connection_space = "CMYK";
  w.Tag("A2B0", kolo_test::IccMft2(kolo_test::IdentityLut(3, 4, 2, [](const std::vector<double>& in) {
          return std::vector<double>{1 - in[0], 1 - in[1], 1 - in[2], 0};
        })));
  return w;
}

// An abstract Lab profile that darkens.
IccWriter Abstract() {
  // Lab on both sides with a single A2B0 table. Only the first channel changes, 0.5 becoming 0.45,
  // and two nodes per axis are enough for such a linear map.
  IccWriter w;
  w.header.device_class = "abst";
  w.header.color_space = "Lab ";
  w.header.connection_space = "Lab ";
  w.Tag("A2B0", kolo_test::IccMft2(kolo_test::IdentityLut(3, 3, 2, [](const std::vector<double>& in) {
          return std::vector<double>{in[0] * 0.9, in[1], in[2]};
        })));
  return w;
}

// An RGB display profile whose tables have `grid` nodes.
IccWriter RgbTables(int grid) {
  // Starts from the matrix profile, then moves the connection to Lab and adds a table for each
  // direction. RGB (1, 0.5, 0) averages to a lightness of 0.5 with a and b in the middle, and the
  // way back puts that lightness in all three channels.
  IccWriter w = kolo_test::MatrixShaperRgb(2.2);
  w.header.connection_space = "Lab ";
  auto lut = kolo_test::IdentityLut(3, 3, grid, [](const std::vector<double>& in) {
    return std::vector<double>{(in[0] + in[1] + in[2]) / 3, 0.5, 0.5};
  });
  w.Tag("A2B0", kolo_test::IccMft2(lut));
  w.Tag("B2A0", kolo_test::IccMft2(kolo_test::IdentityLut(3, 3, grid, [](const std::vector<double>& in) {
          return std::vector<double>{in[0], in[0], in[0]};
        })));
  return w;
}

// Cast to size_t so that counts compare with unsigned literals without a signedness mismatch.
size_t Elements(const Built& b) { return static_cast<size_t>(b.stage().pipeline.count); }

}  // namespace

TEST(CmmTransform, SidesAndDirectionsOfOneProfile) {
  OpenedProfile link(RgbToCmykLink());
  OpenedProfile rgb(kolo_test::MatrixShaperRgb(2.2));
  struct Case {
    CMM_PROFILE* profile;
    uint32_t flags;
    int32_t in_space, out_space;
  };
  // With no direction flag the profile runs from device to connection space. The Lab flag replaces
  // XYZ on the connection side, whichever end of the transform that is.
  const Case cases[] = {
      {link.get(), 0, CMM_SPACE_RGB, CMM_SPACE_CMYK},
      {rgb.get(), 0, CMM_SPACE_RGB, CMM_SPACE_XYZ},
      {rgb.get(), CMM_FLAG_DEVICE_TO_PCS | CMM_FLAG_PCS_LAB, CMM_SPACE_RGB, CMM_SPACE_LAB},
      {rgb.get(), CMM_FLAG_PCS_TO_DEVICE, CMM_SPACE_XYZ, CMM_SPACE_RGB},
      {rgb.get(), CMM_FLAG_PCS_TO_DEVICE | CMM_FLAG_PCS_LAB, CMM_SPACE_LAB, CMM_SPACE_RGB},
  };
  for (const Case& c : cases) {
    Built b;
    Build({{c.profile, 0}}, 3, c.flags, &b);
    ASSERT_EQ(b.status, CMM_OK) << c.flags;
    EXPECT_EQ(b.t->in_space, c.in_space) << c.flags;
    EXPECT_EQ(b.t->out_space, c.out_space) << c.flags;
    EXPECT_EQ(b.stage().kind, CMM_KIND_DIRECT);
  }
  // A lone absolute entry becomes relative unless a direction is asked for.
  std::vector<CMM_PROFILE_ENTRY> entry = {{rgb.get(), 3}};
  // Calls the builder directly instead of through Build, because the check is on the intent
  // written back into the caller's own entry.
  CMM_TRANSFORM_FLAGS f{};
  CMM_TRANSFORM* t = nullptr;
  ASSERT_EQ(CmmBuildTransform(entry.data(), 1, 3, &f, &t), CMM_OK);
  EXPECT_EQ(entry[0].intent, 1);
  CmmDestroyTransform(t);
  // The first call left 1 here, so the absolute intent has to be set again before the second case.
  entry[0].intent = 3;
  f.flags = CMM_FLAG_DEVICE_TO_PCS;
  ASSERT_EQ(CmmBuildTransform(entry.data(), 1, 3, &f, &t), CMM_OK);
  EXPECT_EQ(entry[0].intent, 3);
  CmmDestroyTransform(t);
}

TEST(CmmTransform, LinkPlans) {
  OpenedProfile monitor(kolo_test::MatrixShaperRgb(2.2));
  OpenedProfile printer(CmykPrinter());
  OpenedProfile abstract(Abstract());
  OpenedProfile link(RgbToCmykLink());
  OpenedProfile gray(kolo_test::GrayProfile(2.2));

  // Monitor, printer, printer: monitor in, the middle printer out and in,
  // the last printer out; precision 0 becomes 1 beyond two profiles.
  Built three;
  Build({{monitor.get(), 0}, {printer.get(), 0}, {printer.get(), 0}}, 0, 0, &three);
  ASSERT_EQ(three.status, CMM_OK);
  EXPECT_EQ(three.t->precision, 1);
  EXPECT_EQ(three.stage().kind, CMM_KIND_SAMPLED);
  EXPECT_EQ(three.t->out_space, CMM_SPACE_CMYK);
  Built three_direct;
  Build({{monitor.get(), 0}, {printer.get(), 0}, {printer.get(), 0}}, 3, 0, &three_direct);
  // [curve, matrix] + [curves, CLUT, curves] x 3.
  EXPECT_EQ(Elements(three_direct), 2u + 3 * 3);

  // An abstract profile between two others gives two links from its table.
  Built middle;
  Build({{monitor.get(), 0}, {abstract.get(), 0}, {monitor.get(), 0}}, 3, 0, &middle);
  ASSERT_EQ(middle.status, CMM_OK);
  // Two elements for the monitor in, three for each of the two links of the abstract table, and
  // two for the monitor out: 10 in all.
  EXPECT_EQ(Elements(middle), 2u + 2 * 3 + 2);
  Built first;
  Build({{abstract.get(), 0}, {monitor.get(), 0}}, 3, 0, &first);
  ASSERT_EQ(first.status, CMM_OK);
  // In first place the abstract profile gives one link only: its three elements and the two of the
  // monitor make 5.
  EXPECT_EQ(Elements(first), 3u + 2);

  // Index mode with one printer: out to the device and back.
  Built index;
  Build({{printer.get(), 1}}, 1, CMM_FLAG_INDEX, &index);
  ASSERT_EQ(index.status, CMM_OK);
  EXPECT_EQ(index.t->in_space, CMM_SPACE_LAB);
  // The output is a single distance for each colour, not a device colour, so the space is reported
  // as gray with one channel.
  EXPECT_EQ(index.t->out_space, CMM_SPACE_GRAY);
  EXPECT_EQ(index.stage().sampled.clut.grid_points[0], 33);
  EXPECT_EQ(index.stage().sampled.clut.out_channels, 1);

  // Index mode from a monitor: the distance is taken from the colour that
  // enters the printer's links.
  Built from_monitor;
  Build({{monitor.get(), 1}, {printer.get(), 1}}, 1, CMM_FLAG_INDEX, &from_monitor);
  ASSERT_EQ(from_monitor.status, CMM_OK);
  EXPECT_EQ(from_monitor.t->in_space, CMM_SPACE_RGB);
  const CMM_SAMPLED_CLUT& d = from_monitor.stage().sampled;
  ASSERT_EQ(d.clut.out_channels, 1);
  const auto* distances = static_cast<const int32_t*>(d.clut.table);
  int32_t largest = 0;
  // One channel means one value per node, so the table holds 33 * 33 * 33 = 35937 distances. The
  // largest must be above 0, or the table would carry no difference at all, and must fit in 16
  // bits.
  for (int i = 0; i < 33 * 33 * 33; ++i) largest = distances[i] > largest ? distances[i] : largest;
  EXPECT_GT(largest, 0);
  EXPECT_LE(largest, 65535);

  // Flags come before precision in these rows, while Build takes precision first. The row ending
  // in 0, 5 therefore means no flags and precision 5.
  struct Refused {
    std::vector<CMM_PROFILE_ENTRY> entries;
    uint32_t flags;
    int32_t precision;
    int32_t status;
  };
  const Refused refused[] = {
      {{{monitor.get(), 0}, {link.get(), 0}}, 0, 1, CMM_ERR_UNSUPPORTED},       // a link after the first
      {{{link.get(), 0}}, CMM_FLAG_INDEX, 1, CMM_ERR_UNSUPPORTED},              // a link in index mode
      {{{abstract.get(), 0}}, CMM_FLAG_INDEX, 1, CMM_ERR_UNSUPPORTED},          // abstract in index mode
      {{{printer.get(), 0}}, CMM_FLAG_INDEX, 3, CMM_ERR_ARGUMENT},              // index needs a table
      {{{gray.get(), 0}, {printer.get(), 0}}, 0, 5, CMM_ERR_ARGUMENT},          // no such precision
      {{{gray.get(), 0}, {nullptr, 0}}, 0, 1, CMM_ERR_ARGUMENT},
  };
  for (const Refused& r : refused) {
    Built b;
    Build(r.entries, r.precision, r.flags, &b);
    EXPECT_EQ(b.status, r.status) << r.flags << " " << r.precision;
    // A refused build must leave the pointer null, so the destructor of Built has nothing to
    // destroy.
    EXPECT_EQ(b.t, nullptr);
  }
}

TEST(CmmTransform, NamedColourProfilesAreRefusedAnywhere) {
  // The class is read again while the chain is planned: rewrite it under the
  // opened profile.
  kolo_test::Bytes bytes = kolo_test::MatrixShaperRgb(2.2).Build();
  // Opened by hand because OpenedProfile keeps a private copy that the test could not rewrite. The
  // source points into bytes, which must stay alive and unmoved until the profile is closed.
  CMM_PROFILE_SOURCE source{CMM_SOURCE_MEMORY, bytes.data(), static_cast<int32_t>(bytes.size()), 0};
  CMM_PROFILE* named = nullptr;
  ASSERT_EQ(CmmProfileOpen(&source, &named), CMM_OK);
  // Bytes 12 to 15 of an ICC header hold the device class.
  std::memcpy(&bytes[12], "nmcl", 4);
  OpenedProfile monitor(kolo_test::MatrixShaperRgb(2.2));
  // The class must be refused both as the only entry and behind an ordinary profile.
  for (auto entries : {std::vector<CMM_PROFILE_ENTRY>{{named, 0}},
                       std::vector<CMM_PROFILE_ENTRY>{{monitor.get(), 0}, {named, 0}}}) {
    Built b;
    Build(entries, 1, 0, &b);
    EXPECT_EQ(b.status, CMM_ERR_UNSUPPORTED);
  }
  // A class that is not known at all is reported as a profile error, distinct from the unsupported
  // status of a known class.
  std::memcpy(&bytes[12], "what", 4);
  Built unknown;
  Build({{named, 0}}, 1, 0, &unknown);
  EXPECT_EQ(unknown.status, CMM_ERR_PROFILE);
  CmmProfileClose(named);
}

TEST(CmmTransform, StageKinds) {
  OpenedProfile a(kolo_test::MatrixShaperRgb(2.2));
  // A second matrix profile with a different white point. With intent 1 the pair stays a matrix
  // shaper; with intent 3 the two whites matter and the kind changes.
  IccWriter warm;
  warm.Tag("wtpt", kolo_test::IccXyz({{0.9505, 1.0, 1.089}}));
  warm.Tag("rXYZ", kolo_test::IccXyz({{0.4361, 0.2225, 0.0139}}));
  warm.Tag("gXYZ", kolo_test::IccXyz({{0.3851, 0.7169, 0.0971}}));
  warm.Tag("bXYZ", kolo_test::IccXyz({{0.1431, 0.0606, 0.7141}}));
  // A curve of one entry is a gamma in 8.8 fixed point: 0x01CD is 461, and 461 / 256 is about 1.8.
  warm.Tag("rTRC", kolo_test::IccCurv({0x01CD}));
  warm.SharedTag("gTRC", "rTRC");
  warm.SharedTag("bTRC", "rTRC");
  OpenedProfile b(warm);
  OpenedProfile gray(kolo_test::GrayProfile(2.2));
  OpenedProfile printer(CmykPrinter());
  struct Case {
    std::vector<CMM_PROFILE_ENTRY> entries;
    int32_t kind;
  };
  const Case cases[] = {
      {{{a.get(), 1}, {b.get(), 1}}, CMM_KIND_MATRIX_SHAPER},
      {{{a.get(), 3}, {b.get(), 3}}, CMM_KIND_SAMPLED},  // a white scale needs the table
      {{{gray.get(), 1}, {printer.get(), 1}}, CMM_KIND_ONE_CHANNEL},
      {{{a.get(), 1}, {gray.get(), 1}}, CMM_KIND_SAMPLED},
      {{{printer.get(), 1}, {a.get(), 1}}, CMM_KIND_SAMPLED},
  };
  for (const Case& c : cases) {
    Built t;
    Build(c.entries, 1, CMM_FLAG_INPUT_CURVES | CMM_FLAG_OUTPUT_CURVES, &t);
    ASSERT_EQ(t.status, CMM_OK);
    EXPECT_EQ(t.stage().kind, c.kind);
    ASSERT_NE(t.t->input_curves, nullptr);
    ASSERT_NE(t.t->output_curves, nullptr);
    const CMM_PROFILE* first = c.entries[0].profile;
    // The input curves follow the device channels of the first profile: 1 for gray, 4 for the CMYK
    // printer, 3 for the RGB ones.
    EXPECT_EQ(t.t->input_curves->channels, first == gray.get() ? 1 : first == printer.get() ? 4 : 3);
  }
  // The chooser is called without profiles here. At precision 1 a matrix model followed by gray
  // needs a table, while gray after a profile with no model takes the one-channel path. Precision
  // 3 gives a direct run, unless the last argument is 1.
  const int32_t models[2] = {CMM_MODEL_MATRIX, CMM_MODEL_GRAY};
  EXPECT_EQ(CmmChooseStageKind(models, 2, 1, 0), CMM_KIND_SAMPLED);
  const int32_t gray_later[2] = {CMM_MODEL_NONE, CMM_MODEL_GRAY};
  EXPECT_EQ(CmmChooseStageKind(gray_later, 2, 1, 0), CMM_KIND_ONE_CHANNEL);
  EXPECT_EQ(CmmChooseStageKind(models, 2, 3, 0), CMM_KIND_DIRECT);
  EXPECT_EQ(CmmChooseStageKind(models, 2, 3, 1), CMM_KIND_SAMPLED);
}

TEST(CmmTransform, NodeCountsFollowThePrecision) {
  OpenedProfile coarse(RgbTables(33));
  OpenedProfile fine(RgbTables(65));
  struct Case {
    CMM_PROFILE* profile;
    int32_t precision;
    int32_t nodes;
  };
  // For two profiles, precision 1 gives 17 nodes, 2 gives 33 and 4 gives 65. Precision 0 ends at
  // 33, and at precision 2 the count is 33 whether the profile's own tables have 33 or 65 nodes.
  const Case cases[] = {
      {coarse.get(), 2, 33}, {fine.get(), 2, 33}, {fine.get(), 4, 65}, {fine.get(), 1, 17}, {fine.get(), 0, 33},
  };
  for (const Case& c : cases) {
    Built t;
    Build({{c.profile, 0}, {c.profile, 0}}, c.precision, 0, &t);
    ASSERT_EQ(t.status, CMM_OK);
    ASSERT_EQ(t.stage().kind, CMM_KIND_SAMPLED);
    EXPECT_EQ(t.stage().sampled.clut.grid_points[0], c.nodes) << c.precision;
    // RGB to RGB beyond precision 0 samples on a placed node set.
    EXPECT_EQ(t.stage().node_set.block != nullptr, c.precision != 0) << c.precision;
  }
  // CMYK input, and one-sided chains, sample coarser.
  OpenedProfile printer(CmykPrinter());
  Built cmyk;
  Build({{printer.get(), 0}, {printer.get(), 0}}, 1, 0, &cmyk);
  ASSERT_EQ(cmyk.status, CMM_OK);
  // Four axes multiply quickly: 9 nodes each make 6561, where the 17 used for RGB at this
  // precision would make 83521.
  EXPECT_EQ(cmyk.stage().sampled.clut.grid_points[0], 9);
  Built cmyk0;
  Build({{printer.get(), 0}, {printer.get(), 0}}, 0, 0, &cmyk0);
  EXPECT_EQ(cmyk0.stage().sampled.clut.grid_points[0], 33);
  Built one_side;
  Build({{fine.get(), 0}}, 2, CMM_FLAG_DEVICE_TO_PCS, &one_side);
  ASSERT_EQ(one_side.status, CMM_OK);
  // One side alone at precision 2 takes 65 nodes, where the chain of two over the same profile
  // takes 33.
  EXPECT_EQ(one_side.stage().sampled.clut.grid_points[0], 65);
}

TEST(CmmTransform, PrecisionZeroOnlyResamples) {
  // The second pass only resamples the finished distances.
  OpenedProfile printer(CmykPrinter());
  Built index;
  Build({{printer.get(), 1}}, 0, CMM_FLAG_INDEX, &index);
  ASSERT_EQ(index.status, CMM_OK);
  const CMM_SAMPLED_CLUT& s = index.stage().sampled;
  EXPECT_EQ(s.clut.grid_points[0], 33);
  EXPECT_EQ(s.clut.out_channels, 1);
  EXPECT_EQ(s.out_space, CMM_SPACE_GRAY);
  Built coarse;
  Build({{printer.get(), 1}}, 1, CMM_FLAG_INDEX, &coarse);
  ASSERT_EQ(coarse.status, CMM_OK);
  // Both hold the same distance at the shared node (L 50, a 0, b 0).
  const auto* fine_table = static_cast<const int32_t*>(s.clut.table);
  const auto* coarse_table = static_cast<const int32_t*>(coarse.stage().sampled.clut.table);
  // Node 16 of 33 lies at 16 / 32 = 0.5 on each axis, which makes index 17968, the middle of the
  // table. Agreement within 64 shows that the second pass did not compute distances of distances.
  EXPECT_NEAR(fine_table[(16 * 33 + 16) * 33 + 16], coarse_table[(16 * 33 + 16) * 33 + 16], 64);

  // From the connection space (a Lab grid) to gray: the grid conversion and
  // the gray adapter act in the first pass only.
  IccWriter w;
  w.header.device_class = "prtr";
  w.header.color_space = "GRAY";
  w.header.connection_space = "XYZ ";
  w.Tag("A2B0", kolo_test::IccMft2(kolo_test::IdentityLut(1, 3, 9, [](const std::vector<double>& in) {
          return std::vector<double>{0.48 * in[0], 0.5 * in[0], 0.41 * in[0]};
        })));
  // Undoes the table above through the second channel: gray 0.8 gives 0.4 there, and 2 * 0.4 is
  // 0.8 again.
  w.Tag("B2A0", kolo_test::IccMft2(kolo_test::IdentityLut(3, 1, 9, [](const std::vector<double>& in) {
          return std::vector<double>{2 * in[1]};
        })));
  OpenedProfile gray(w);
  Built two_pass, one_pass;
  Build({{gray.get(), 1}}, 0, CMM_FLAG_PCS_TO_DEVICE, &two_pass);
  Build({{gray.get(), 1}}, 1, CMM_FLAG_PCS_TO_DEVICE, &one_pass);
  ASSERT_EQ(two_pass.status, CMM_OK);
  ASSERT_EQ(one_pass.status, CMM_OK);
  ASSERT_EQ(two_pass.stage().sampled.clut.grid_points[0], 33);
  ASSERT_EQ(one_pass.stage().sampled.clut.grid_points[0], 17);
  const auto* a = static_cast<const int32_t*>(two_pass.stage().sampled.clut.table);
  const auto* b = static_cast<const int32_t*>(one_pass.stage().sampled.clut.table);
  // Coarse node k and fine node 2k mark the same place: 4 / 16 and 8 / 32 are both 0.25. The other
  // two axes stay at their middle, 8 of 17 nodes and 16 of 33.
  for (int k : {4, 8, 12}) EXPECT_NEAR(a[(2 * k * 33 + 16) * 33 + 16], b[(k * 17 + 8) * 17 + 8], 64) << k;
  // The grid is laid out in Lab, yet both the transform and its table must still report the XYZ
  // input that callers supply.
  EXPECT_EQ(two_pass.t->in_space, CMM_SPACE_XYZ);
  EXPECT_EQ(two_pass.stage().sampled.in_space, CMM_SPACE_XYZ);
}

TEST(CmmTransform, DirectRuns) {
  // With a gamma of 1.0 in and out the chain returns its input, so the expected pixels can be read
  // straight from the source values.
  OpenedProfile gray(kolo_test::GrayProfile(1.0));
  Built t;
  Build({{gray.get(), 1}, {gray.get(), 1}}, 3, 0, &t);
  ASSERT_EQ(t.status, CMM_OK);
  const CMM_PIPELINE& p = t.stage().pipeline;
  // 8 bits in, 8 and 16 bits out, with strides that skip samples.
  const uint8_t in8[6] = {0, 99, 128, 99, 255, 99};
  uint8_t out8[3] = {};
  // The fields are input bits, output bits, input step and output step, with steps counted in
  // samples. An input step of 2 passes over the 99s.
  CMM_RUN_FORMAT f8{8, 8, 2, 1};
  ASSERT_EQ(CmmRunPipelinePixels(&p, &f8, 3, in8, out8), CMM_OK);
  EXPECT_EQ(out8[0], 0);
  EXPECT_NEAR(out8[1], 128, 1);
  EXPECT_EQ(out8[2], 255);
  uint16_t out16[6] = {7, 7, 7, 7, 7, 7};
  CMM_RUN_FORMAT f16{8, 16, 2, 2};
  ASSERT_EQ(CmmRunPipelinePixels(&p, &f16, 3, in8, out16), CMM_OK);
  // Pixel 1 lands at index 2 because of the output step. Full 16-bit scaling gives 128 * 257 =
  // 32896, which the tolerance around 32768 covers.
  EXPECT_NEAR(out16[2], 128 * 256, 300);
  EXPECT_EQ(out16[1], 7);  // between pixels nothing is written
  // Depths other than the 8 and 16 used above must be refused on the input side and on the output
  // side alike.
  for (int32_t bits : {0, 12, 17}) {
    CMM_RUN_FORMAT bad{bits, 8, 1, 1};
    EXPECT_EQ(CmmRunPipelinePixels(&p, &bad, 3, in8, out8), CMM_ERR_2200) << bits;
    CMM_RUN_FORMAT bad_out{8, bits, 1, 1};
    EXPECT_EQ(CmmRunPipelinePixels(&p, &bad_out, 3, in8, out8), CMM_ERR_2200) << bits;
  }

  // Negative results of the last stage are written as 0.
  std::vector<int32_t> grid = {2};
  // Both nodes hold the same value, so interpolation gives -30000 for any input and the check does
  // not depend on the pixel.
  std::vector<int32_t> table = {-30000, -30000};
  CMM_PIPELINE_STAGE s{};
  s.kind = CMM_STAGE_CLUT;
  s.in_space = s.out_space = CMM_SPACE_GRAY;
  s.clut = {CMM_ELEMENT_I32, 1, grid.data(), 16, 1, nullptr, table.data()};
  // The stage, grid and table all belong to this test, so the pipeline is only run and never
  // handed to a release function.
  CMM_PIPELINE negative{1, &s};
  ASSERT_EQ(CmmRunPipelinePixels(&negative, &f16, 1, in8, out16), CMM_OK);
  // A plain cast to 16 bits would wrap -30000 to 35536, a mid gray, instead of 0.
  EXPECT_EQ(out16[0], 0);

  CMM_RUN_CONTEXT context;
  ASSERT_EQ(CmmPrepareRunContext(&p, &context), CMM_OK);
  EXPECT_NE(context.work, nullptr);
  EXPECT_EQ(context.in_counts[0], 1);
  // The context is released with the same pipeline it was prepared for.
  EXPECT_EQ(CmmFreeRunContext(&p, &context), CMM_OK);
  EXPECT_EQ(CmmFreeRunContext(nullptr, nullptr), CMM_OK);
}

TEST(CmmTransform, CurveSetsAndFreeing) {
  CMM_CURVE_STAGE* identity = CmmIdentityCurves(4);
  ASSERT_NE(identity, nullptr);
  EXPECT_EQ(identity->entry_counts[3], 256);
  EXPECT_EQ(identity->tables[2][255], 65535);
  EXPECT_EQ(identity->index_scale, 2);
  CMM_CURVE_STAGE* copy = CmmCopyCurves(identity);
  ASSERT_NE(copy, nullptr);
  // The copy must have tables of its own, as both sets are freed separately below. Entry i of an
  // identity table is i * 257, which takes 255 to exactly 65535.
  EXPECT_NE(copy->tables[1], identity->tables[1]);
  EXPECT_EQ(copy->tables[1][100], 100 * 257);
  EXPECT_EQ(CmmFreeCurveSet(copy), CMM_OK);
  EXPECT_EQ(CmmFreeCurveSet(identity), CMM_OK);
  EXPECT_EQ(CmmFreeCurveSet(nullptr), CMM_OK);
  EXPECT_EQ(CmmIdentityCurves(0), nullptr);
  EXPECT_EQ(CmmFreeTransform(nullptr), CMM_ERR_ARGUMENT);
  // A zeroed transform has no stages, which is reported as an argument error. It comes from the
  // library's allocator because CmmFreeTransform releases the block itself, so it must not be
  // freed again here.
  auto* bare = static_cast<CMM_TRANSFORM*>(CmmAllocZeroed(1, sizeof(CMM_TRANSFORM)));
  EXPECT_EQ(CmmFreeTransform(bare), CMM_ERR_ARGUMENT);  // freed all the same

  // The input curves of a sampled table leave its first curve element out.
  OpenedProfile printer(CmykPrinter());
  Built t;
  Build({{printer.get(), 0}, {printer.get(), 0}}, 1, CMM_FLAG_INPUT_CURVES, &t);
  ASSERT_EQ(t.status, CMM_OK);
  ASSERT_NE(t.t->input_curves, nullptr);
  EXPECT_EQ(t.t->input_curves->channels, 4);
  // Two entries tell the printer's tables apart from an identity set, which would have 256.
  EXPECT_EQ(t.t->input_curves->entry_counts[0], 2);  // the printer's own input tables
}
