/*
 * Checks how ICC profiles turn into link items and then into the flat pipeline elements that are
 * run, and how black points are read, estimated and limited. The tests write small profiles in
 * memory, open them and pass them to the link code. Link stops after CmmBuildLink and shows the
 * items of one link, while Flatten takes a chain through CmmBuildLink, CmmBuildLinkGraph and
 * CmmFlattenLinks and leaves the elements in an Elements. The tests compare the ordered kinds
 * first and then single fields, since the order of the steps is part of the result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/icc_writer.h"
#include "tests/tone/cmm/cmm_test_support.h"
#include "tone/cmm/cmm_graph.h"
#include "tone/cmm/cmm_link.h"

using kolo_test::Bytes;
using kolo_test::IccCurv;
using kolo_test::IccLut;
using kolo_test::IccLutAb;
using kolo_test::IccWriter;
using kolo_test::IccXyz;

namespace {

// The elements one or two links give.
struct Elements {
  // Zeroed at the start, so that after a Flatten that failed early the destructor finds no stages
  // and frees nothing.
  CMM_PIPELINE pipeline{};
  int32_t status = 0;
  ~Elements() {
    if (pipeline.stages) CmmFreeElements(&pipeline);
  }
  std::vector<int32_t> Kinds() const {
    std::vector<int32_t> k;
    for (int32_t i = 0; i < pipeline.count; ++i) k.push_back(pipeline.stages[i].kind);
    return k;
  }
  // There is no range check, so a test asserts Kinds() before it indexes.
  const CMM_PIPELINE_STAGE& operator[](int i) const { return pipeline.stages[i]; }
};

// One profile of a chain with its intent and the side it is used on; Flatten makes one link from
// each.
struct LinkRecipe {
  CMM_PROFILE* profile;
  int32_t intent;
  int32_t direction;
};

// The result goes through a pointer because Elements frees its stages when destroyed, and a copy
// would free them twice. The status keeps the first failure, and the later steps are then passed
// over.
void Flatten(const std::vector<LinkRecipe>& recipes, uint32_t flags, Elements* out) {
  CMM_TRANSFORM_FLAGS f{};
  f.flags = flags;
  std::vector<CMM_LINK> links(recipes.size());
  std::vector<CMM_NODE_POOL> pools(recipes.size());
  out->status = CMM_OK;
  for (size_t i = 0; i < recipes.size() && out->status == CMM_OK; ++i) {
    // A link is built from its own profile and the one before it. The first has none before it and
    // gets itself: with two recipes, link 0 sees recipe 0 on both sides and link 1 sees recipe 0
    // as the previous one.
    const LinkRecipe& prev = recipes[i == 0 ? 0 : i - 1];
    CMM_LINK_CONTEXT ctx{prev.profile, prev.intent, recipes[i].profile, recipes[i].intent};
    out->status = CmmBuildLink(&ctx, recipes[i].direction, &f, &links[i]);
  }
  if (out->status == CMM_OK) out->status = CmmBuildLinkGraph(links.data(), static_cast<int32_t>(links.size()), pools.data());
  if (out->status == CMM_OK) out->status = CmmFlattenLinks(pools.data(), static_cast<int32_t>(pools.size()), &out->pipeline);
  // The vectors start zeroed, so links that were never built have no items and are passed over.
  // The pools are freed without a test, which relies on CmmFreePool taking a pool that was never
  // filled.
  for (CMM_LINK& l : links)
    if (l.items) CmmFreeLink(&l);
  for (CMM_NODE_POOL& p : pools) CmmFreePool(&p);
}

// A link's items, built and freed.
struct Link {
  // Zeroed so that the destructor can tell from items whether there is something to free when the
  // build was refused.
  CMM_LINK link{};
  int32_t status;
  // A previous_intent below 0 stands for the same intent on both sides; the black point tests pass
  // 0 to have the source side differ from the destination.
  Link(CMM_PROFILE* previous, CMM_PROFILE* profile, int32_t intent, int32_t direction, uint32_t flags = 0,
       int32_t previous_intent = -1) {
    CMM_TRANSFORM_FLAGS f{};
    f.flags = flags;
    CMM_LINK_CONTEXT ctx{previous, previous_intent < 0 ? intent : previous_intent, profile, intent};
    status = CmmBuildLink(&ctx, direction, &f, &link);
  }
  ~Link() {
    if (link.items) CmmFreeLink(&link);
  }
  // These are CMM_ITEM values, the steps before flattening. Elements::Kinds gives CMM_STAGE
  // values, so the two lists are not to be compared with each other.
  std::vector<int32_t> Items() const {
    std::vector<int32_t> k;
    for (int32_t i = 0; i < link.item_count; ++i) k.push_back(link.items[i].kind);
    return k;
  }
};

using Kinds = std::vector<int32_t>;
// Rounds to 16.16 fixed point as the XYZ numbers of a profile are stored: 0.9505 becomes 62292.
int32_t S15(double v) { return static_cast<int32_t>(std::lround(v * 65536)); }
constexpr int32_t M = CMM_STAGE_MATRIX, C = CMM_STAGE_CLUT, T = CMM_STAGE_CURVES, P = CMM_STAGE_PARAMETRIC,
                  W = CMM_STAGE_WHITE_SCALE, B = CMM_STAGE_BLACK_POINT;

}  // namespace

TEST(CmmLink, TableTagsByIntent) {
  // Without A2B0 the profile has no model for the direction (A2B1 and A2B2
  // alone do not make one), so no intent links.
  IccWriter no_zero;
  no_zero.header.connection_space = "Lab ";
  no_zero.Tag("A2B1", LabLut(2, 0));
  no_zero.Tag("A2B2", LabLut(2, 0));
  OpenedProfile none(no_zero);
  Link refused(none.get(), none.get(), 1, CMM_DEVICE_TO_PCS);
  EXPECT_EQ(refused.status, CMM_ERR_PROFILE);

  // Intent 2 without its own tag reads A2B0; intent 1 its own one.
  IccWriter w = RgbTableProfile(LabLut(2, 0));
  // The grid size marks the tag: 2 for A2B0 and 3 for A2B1, so the grid of the CLUT element shows
  // which one was read.
  w.Tag("A2B1", LabLut(3, 0));
  OpenedProfile p(w);
  // Each pair is an intent and the grid expected for it. Intent 3 expects 3: absolute colorimetric
  // has no table of its own here and reads the relative one, A2B1.
  for (auto [intent, grid] : {std::pair<int, int>{2, 2}, {1, 3}, {3, 3}}) {
    Elements e;
    Flatten({{p.get(), intent, CMM_DEVICE_TO_PCS}}, 0, &e);
    ASSERT_EQ(e.status, CMM_OK) << intent;
    ASSERT_EQ(e.Kinds(), (Kinds{T, C, T})) << intent;  // no white point: D50, so no scale
    EXPECT_EQ(e[1].clut.grid_points[0], grid) << intent;
  }
}

TEST(CmmLink, MatrixShaperItemsAndElements) {
  OpenedProfile p(kolo_test::MatrixShaperRgb(2.2));
  Link in(p.get(), p.get(), 3, CMM_DEVICE_TO_PCS);
  ASSERT_EQ(in.status, CMM_OK);
  EXPECT_EQ(in.Items(), (Kinds{CMM_ITEM_CURVES, CMM_ITEM_MATRIX, CMM_ITEM_WHITE}));
  // The way out mirrors the way in: the same three steps in reverse order, with the matrix marked
  // as inverted.
  Link out(p.get(), p.get(), 3, CMM_PCS_TO_DEVICE);
  ASSERT_EQ(out.status, CMM_OK);
  EXPECT_EQ(out.Items(), (Kinds{CMM_ITEM_WHITE, CMM_ITEM_MATRIX, CMM_ITEM_CURVES}));
  EXPECT_EQ(out.link.items[1].inverted, 1);

  Elements forward, back;
  Flatten({{p.get(), 1, CMM_DEVICE_TO_PCS}}, 0, &forward);
  Flatten({{p.get(), 1, CMM_PCS_TO_DEVICE}}, 0, &back);
  // At intent 1 there is no white step, so two elements remain of the three items above.
  ASSERT_EQ(forward.Kinds(), (Kinds{P, M}));
  ASSERT_EQ(back.Kinds(), (Kinds{M, P}));
  // 'curv' of the one entry 0x0233: gamma 2 + 51 x 257 / 65536.
  EXPECT_DOUBLE_EQ(forward[0].parametric.curves[1].g, 2 + 51 * 257 / 65536.0);
  // A gamma curve is inverted by a mark on the element and stays parametric; the sampled curve
  // below has to become a table.
  EXPECT_EQ(back[1].parametric.curves[0].inverse, 1);
  EXPECT_EQ(forward[1].in_space, CMM_SPACE_RGB);
  EXPECT_EQ(forward[1].out_space, CMM_SPACE_XYZ);

  // A sampled curve of 256 entries inverts to 4096 samples.
  std::vector<uint16_t> entries;
  for (int i = 0; i < 256; ++i) entries.push_back(static_cast<uint16_t>(65535 * std::pow(i / 255.0, 2.2)));
  IccWriter s2;
  s2.Tag("rXYZ", IccXyz({{0.4361, 0.2225, 0.0139}}));
  s2.Tag("gXYZ", IccXyz({{0.3851, 0.7169, 0.0971}}));
  s2.Tag("bXYZ", IccXyz({{0.1431, 0.0606, 0.7141}}));
  s2.Tag("rTRC", IccCurv(entries));
  // Green and blue point at the data of the red curve, so the check on channel 2 below also covers
  // shared tags.
  s2.SharedTag("gTRC", "rTRC");
  s2.SharedTag("bTRC", "rTRC");
  OpenedProfile q(s2);
  Elements inverse;
  Flatten({{q.get(), 1, CMM_PCS_TO_DEVICE}}, 0, &inverse);
  ASSERT_EQ(inverse.Kinds(), (Kinds{M, T}));
  EXPECT_EQ(inverse[1].curves.entry_counts[2], 4096);
  EXPECT_EQ(inverse[1].curves.index_scale, 1);
}

TEST(CmmLink, InverseCurveBisectionMatchesTheWalk) {
  // Rising tables with flat runs, ends inside 0..65535 and two entries: the
  // bisection used for rising curves finds the walk's segment for every value.
  std::vector<std::vector<uint16_t>> tables = {{0, 65535}, {1000, 1000, 64000}, {0, 100, 100, 100, 200, 65535}};
  std::vector<uint16_t> power;
  // Entries run from 300 to 60300, so values below and above the table are tried too. The cast
  // drops fractions, which makes the first eleven entries all 300: a flat run at the very start.
  for (int i = 0; i < 1024; ++i) power.push_back(static_cast<uint16_t>(60000 * std::pow(i / 1023.0, 2.4) + 300));
  tables.push_back(power);
  for (const auto& t : tables) {
    const int32_t n = static_cast<int32_t>(t.size());
    // The counter is 32 bits wide because a uint16_t would wrap after 65535 and the loop would not
    // end.
    for (int32_t v = 0; v <= 65535; ++v)
      ASSERT_EQ(CmmInverseLookupAscending(t.data(), n, v), CmmInverseLookup(t.data(), n, v)) << "n " << n << " v " << v;
  }
}

TEST(CmmLink, MixedCurveKindsStillCoverEveryChannel) {
  // rTRC parametric, gTRC sampled, bTRC a gamma: each kind gathers into an
  // element of its own whose other channels pass unchanged.
  IccWriter w;
  w.Tag("rXYZ", IccXyz({{0.4361, 0.2225, 0.0139}}));
  w.Tag("gXYZ", IccXyz({{0.3851, 0.7169, 0.0971}}));
  w.Tag("bXYZ", IccXyz({{0.1431, 0.0606, 0.7141}}));
  w.Tag("rTRC", kolo_test::IccPara(0, {2.0}));
  w.Tag("gTRC", IccCurv({0, 16384, 65535}));
  // A single entry is a gamma with eight fraction bits, so 0x0200 is 2.0.
  w.Tag("bTRC", IccCurv({0x0200}));
  OpenedProfile p(w);
  Elements e;
  Flatten({{p.get(), 1, CMM_DEVICE_TO_PCS}}, 0, &e);
  ASSERT_EQ(e.status, CMM_OK);
  // Red and blue are both parametric in the end, yet they stay in separate elements with the table
  // of green between them. This is harmless to the colours because each element leaves the other
  // two channels as they are.
  ASSERT_EQ(e.Kinds(), (Kinds{P, T, P, M}));
  EXPECT_EQ(e[0].parametric.curves[0].g, 2.0);
  EXPECT_EQ(e[0].parametric.curves[1].g, 1.0);  // identity there
  EXPECT_EQ(e[1].curves.entry_counts[1], 3);
  EXPECT_EQ(e[1].curves.entry_counts[0], 2);  // identity there
  EXPECT_EQ(e[2].parametric.curves[2].g, 2.0);
}

TEST(CmmLink, LookupTableElements) {
  IccLut lut = kolo_test::IdentityLut(3, 3, 2, [](const std::vector<double>& v) { return v; });
  OpenedProfile mft2(RgbTableProfile(kolo_test::IccMft2(lut)));
  Elements e2;
  Flatten({{mft2.get(), 0, CMM_DEVICE_TO_PCS}}, 0, &e2);
  EXPECT_EQ(e2.Kinds(), (Kinds{T, C, T}));  // an identity matrix gives no element
  EXPECT_EQ(e2[0].curves.index_scale, 0);
  EXPECT_EQ(e2[2].curves.index_scale, 1);

  IccLut lut8 = lut;
  lut8.in_tables.clear();
  lut8.out_tables.clear();
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 256; ++k) {
      // An 8-bit table has 256 entries for each channel, so the identity is simply k at place k.
      lut8.in_tables.push_back(static_cast<uint16_t>(k));
      lut8.out_tables.push_back(static_cast<uint16_t>(k));
    }
  // The CLUT goes from 16 to 8 bits by its high byte: 65535 becomes 255.
  for (uint16_t& v : lut8.clut) v = static_cast<uint16_t>(v >> 8);
  OpenedProfile mft1(RgbTableProfile(kolo_test::IccMft1(lut8)));
  Elements e1;
  Flatten({{mft1.get(), 0, CMM_DEVICE_TO_PCS}}, 0, &e1);
  ASSERT_EQ(e1.Kinds(), (Kinds{T, C, T}));
  // Bytes are widened by 257, not by 256, so that 255 reaches the full 65535.
  EXPECT_EQ(e1[0].curves.tables[0][255], 255 * 257);
  // Place 23 is the last value of the table: 2 x 2 x 2 nodes of three outputs are 24 values, and
  // the final node is white.
  EXPECT_EQ(static_cast<const int32_t*>(e1[1].clut.table)[23], 255 * 257);

  // A matrix applies only to XYZ input: not on an RGB or CMYK table.
  IccLut skew = lut;
  // The 2 makes the matrix differ from the identity, which would give no element anyway and prove
  // nothing.
  skew.matrix = {2, 0, 0, 0, 1, 0, 0, 0, 1};
  OpenedProfile skewed(RgbTableProfile(kolo_test::IccMft2(skew)));
  Elements no_matrix;
  Flatten({{skewed.get(), 0, CMM_DEVICE_TO_PCS}}, 0, &no_matrix);
  EXPECT_EQ(no_matrix.Kinds(), (Kinds{T, C, T}));
  IccWriter xyz_out;
  xyz_out.header.connection_space = "XYZ ";
  xyz_out.Tag("A2B0", kolo_test::IccMft2(lut));
  // Toward the device the table's input is the connection space, here XYZ, so the same matrix that
  // was passed over above now comes first.
  xyz_out.Tag("B2A0", kolo_test::IccMft2(skew));
  OpenedProfile pcs(xyz_out);
  Elements with_matrix;
  Flatten({{pcs.get(), 0, CMM_PCS_TO_DEVICE}}, 0, &with_matrix);
  EXPECT_EQ(with_matrix.Kinds(), (Kinds{M, T, C, T}));
}

TEST(CmmLink, MultiStageTableElements) {
  IccLutAb only_b;
  only_b.b = {IccCurv({0, 30000, 65535}), IccCurv({0, 30000, 65535}), IccCurv({0, 30000, 65535})};
  OpenedProfile b(RgbTableProfile(kolo_test::IccMab(only_b)));
  Elements eb;
  Flatten({{b.get(), 0, CMM_DEVICE_TO_PCS}}, 0, &eb);
  EXPECT_EQ(eb.Kinds(), (Kinds{T}));

  IccLutAb with_matrix = only_b;
  with_matrix.m = only_b.b;
  with_matrix.has_matrix = true;
  // Nine factors and then three offsets. The 1.5 keeps the matrix from being an identity.
  with_matrix.matrix = {1.5, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  OpenedProfile lab(RgbTableProfile(kolo_test::IccMab(with_matrix)));
  Elements el;
  Flatten({{lab.get(), 0, CMM_DEVICE_TO_PCS}}, 0, &el);
  // The order is M curves, matrix, B curves, as the type sets it from device to connection space.
  EXPECT_EQ(el.Kinds(), (Kinds{T, M, T}));  // the matrix applies toward Lab too
  IccWriter xyz = RgbTableProfile(kolo_test::IccMab(with_matrix));
  xyz.header.connection_space = "XYZ ";
  OpenedProfile x(xyz);
  Elements ex;
  Flatten({{x.get(), 0, CMM_DEVICE_TO_PCS}}, 0, &ex);
  EXPECT_EQ(ex.Kinds(), (Kinds{T, M, T}));

  // Without a CLUT nothing turns three inputs into four outputs.
  IccLutAb mismatched = only_b;
  mismatched.outputs = 4;
  mismatched.b.push_back(IccCurv({}));
  IccWriter w = RgbTableProfile(kolo_test::IccMab(mismatched));
  // A device link with CMYK on its far side expects four outputs, so the table agrees with both
  // sides of the link. The refusal below therefore comes from the step from three to four channels
  // inside the table.
  w.header.connection_space = "CMYK";
  w.header.device_class = "link";
  OpenedProfile m(w);
  Elements em;
  Flatten({{m.get(), 0, CMM_DEVICE_TO_PCS}}, 0, &em);
  EXPECT_EQ(em.status, CMM_ERR_PROFILE);
}

TEST(CmmLink, TableChannelsMustMatchTheLinkSides) {
  // An RGB profile whose A2B0 reads four channels.
  IccLut four = kolo_test::IdentityLut(4, 3, 2, [](const std::vector<double>&) {
    return std::vector<double>{0.5, 0.5, 0.5};
  });
  OpenedProfile wrong_in(RgbTableProfile(kolo_test::IccMft2(four)));
  Link a(wrong_in.get(), wrong_in.get(), 0, CMM_DEVICE_TO_PCS);
  EXPECT_EQ(a.status, CMM_ERR_PROFILE);
  // A CMYK printer whose B2A0 writes three.
  IccWriter printer;
  printer.header.device_class = "prtr";
  printer.header.color_space = "CMYK";
  printer.header.connection_space = "Lab ";
  printer.Tag("A2B0", kolo_test::IccMft2(kolo_test::IdentityLut(4, 3, 2, [](const std::vector<double>&) {
                return std::vector<double>{0.5, 0.5, 0.5};
              })));
  // The A2B0 above is right for four inks; only this table, with three outputs where CMYK needs
  // four, can cause the refusal.
  printer.Tag("B2A0", LabLut(2, 0));
  OpenedProfile wrong_out(printer);
  Link b(wrong_out.get(), wrong_out.get(), 0, CMM_PCS_TO_DEVICE);
  EXPECT_EQ(b.status, CMM_ERR_PROFILE);
  // A colorant tag of another type.
  IccWriter bad_xyz;
  bad_xyz.Tag("rXYZ", kolo_test::IccText("x"));
  bad_xyz.Tag("gXYZ", IccXyz({{0.3851, 0.7169, 0.0971}}));
  bad_xyz.Tag("bXYZ", IccXyz({{0.1431, 0.0606, 0.7141}}));
  // The curves and the other two colorants are valid, which leaves the text in rXYZ as the cause
  // of the error.
  bad_xyz.Tag("rTRC", IccCurv({}));
  bad_xyz.SharedTag("gTRC", "rTRC");
  bad_xyz.SharedTag("bTRC", "rTRC");
  OpenedProfile c(bad_xyz);
  Link l(c.get(), c.get(), 0, CMM_DEVICE_TO_PCS);
  EXPECT_EQ(l.status, CMM_ERR_PROFILE);
}

TEST(CmmLink, WhiteScaleOncePerPair) {
  // The profiles differ in their white point only, so a difference in the elements comes from the
  // white scale.
  auto with_white = [](std::array<double, 3> white) {
    IccWriter out;
    out.Tag("wtpt", IccXyz({white}));
    out.Tag("rXYZ", IccXyz({{0.4361, 0.2225, 0.0139}}));
    out.Tag("gXYZ", IccXyz({{0.3851, 0.7169, 0.0971}}));
    out.Tag("bXYZ", IccXyz({{0.1431, 0.0606, 0.7141}}));
    out.Tag("rTRC", IccCurv({0x0233}));
    out.SharedTag("gTRC", "rTRC");
    out.SharedTag("bTRC", "rTRC");
    return out;
  };
  OpenedProfile d50(with_white({0.9642, 1.0, 0.82491}));
  OpenedProfile d65(with_white({0.9505, 1.0, 1.089}));
  OpenedProfile zero(with_white({0.0, 1.0, 1.089}));
  Elements differ, same, none;
  // Both links are absolute and each has a white step of its own, yet a single W stands between
  // the two matrices. Equal whites would give factors of 1, and that element is left out.
  Flatten({{d50.get(), 3, CMM_DEVICE_TO_PCS}, {d65.get(), 3, CMM_PCS_TO_DEVICE}}, 0, &differ);
  Flatten({{d50.get(), 3, CMM_DEVICE_TO_PCS}, {d50.get(), 3, CMM_PCS_TO_DEVICE}}, 0, &same);
  Flatten({{d50.get(), 3, CMM_DEVICE_TO_PCS}, {zero.get(), 3, CMM_PCS_TO_DEVICE}}, 0, &none);
  EXPECT_EQ(differ.Kinds(), (Kinds{P, M, W, M, P}));
  // The factor is source white over destination white in 16.16. For Z that is 0.82491 / 1.089,
  // about 0.7575, stored as 49643.
  EXPECT_EQ(differ[2].scale.factors[2].num, CmmTrunc(S15(0.82491) / static_cast<double>(S15(1.089)) * 65536 + 0.5));
  EXPECT_EQ(same.Kinds(), (Kinds{P, M, M, P}));
  EXPECT_EQ(none.Kinds(), (Kinds{P, M, M, P}));  // a white point with a zero makes no scale

  // One link: the absolute white node from D50 to the profile's white.
  Elements single;
  Flatten({{d65.get(), 3, CMM_PCS_TO_DEVICE}}, 0, &single);
  ASSERT_EQ(single.Kinds(), (Kinds{W, M, P}));
  // The long number is the X of D50 as 16.16 holds it, 63190 / 65536. Over the profile's 0.9505
  // this gives about 1.0144, stored as 66481.
  EXPECT_EQ(single[0].scale.factors[0].num, CmmTrunc(0.964202880859375 / (S15(0.9505) / 65536.0) * 65536 + 0.5));
}

TEST(CmmLink, LargeClutIsLeftOut) {
  // 255^3 nodes of three outputs: the table would pass the size limit.
  IccLutAb big;
  big.grid = {255, 255, 255};
  big.precision = 1;
  // These are 49744125 values, one byte each at precision 1.
  big.clut.assign(size_t{255} * 255 * 255 * 3, 128);
  big.a = {IccCurv({}), IccCurv({}), IccCurv({})};
  big.b = {IccCurv({0, 65535}), IccCurv({0, 65535}), IccCurv({0, 65535})};
  OpenedProfile p(RgbTableProfile(kolo_test::IccMab(big)));
  // The profile itself opens, so the table is dropped while the elements are made and not refused
  // on reading.
  ASSERT_EQ(p.status(), CMM_OK);
  Elements e;
  Flatten({{p.get(), 0, CMM_DEVICE_TO_PCS}}, 0, &e);
  ASSERT_EQ(e.status, CMM_OK);
  // The build still succeeds. The B curves remain, and the A curves, which have no entries and so
  // change nothing, leave no element.
  EXPECT_EQ(e.Kinds(), (Kinds{T}));
}

TEST(CmmBlackPoint, FromTheEmbeddedTag) {
  // L* 50 is Y = 0.18419; the source set's second triple is intent 1.
  IccWriter w = CmykPrinter();
  Bytes ebbp;
  kolo_test::PutSig(ebbp, "ebbp");
  kolo_test::PutU32(ebbp, 0);
  for (int i = 0; i < 8; ++i) {
    // Each triple has a Y of its own, so the Y read back tells which triple was taken.
    const double y = i == 1 ? 0.18419 : 0.01 * i;
    // Scaling the D50 white by y keeps the black neutral, so only its lightness varies.
    for (double v : {0.9642 * y, y, 0.82491 * y}) kolo_test::PutS15(ebbp, v);
  }
  w.Tag("ebbp", ebbp);
  OpenedProfile p(w);
  CMM_BLACK_POINT src, dst;
  ASSERT_EQ(CmmSourceBlackPoint(p.get(), 1, CMM_COLOR_LAB, CMM_COLOR_CMYK, &src), CMM_OK);
  // L* 50 is held as 0.5 in 16.16, that is 32768. The tolerance of 2 takes up the rounding of Y in
  // the tag.
  EXPECT_NEAR(src.v[0], 32768, 2);
  EXPECT_EQ(src.v[1], 65536);
  EXPECT_EQ(src.v[4], CmmTrunc(0.18419 * 65536 + 0.5));
  ASSERT_EQ(CmmDestinationBlackPoint(p.get(), 2, CMM_COLOR_LAB, CMM_COLOR_CMYK, &dst), CMM_OK);
  EXPECT_EQ(dst.v[4], CmmTrunc(0.07 * 65536 + 0.5));  // destination set, intent 2: the eighth triple
}

TEST(CmmBlackPoint, EstimatesAndLimits) {
  // A scanner whose black reads L* 70 is taken as L* 50 with neutral a, b.
  OpenedProfile light(RgbTableProfile(LabLut(2, 0.7)));
  CMM_BLACK_POINT b;
  ASSERT_EQ(CmmSourceBlackPoint(light.get(), 0, CMM_COLOR_LAB, CMM_COLOR_RGB, &b), CMM_OK);
  EXPECT_EQ(b.v[0], 32768);
  double lab[3];
  // The plain reading of the table is not limited and gives the 0.7 that was written; the limit of
  // 0.5 shows only in the result of CmmSourceBlackPoint.
  ASSERT_EQ(CmmBlackPointFromTable(light.get(), 0, CMM_COLOR_LAB, CMM_COLOR_RGB, lab), CMM_OK);
  EXPECT_NEAR(lab[0], 0.7, 1e-4);
  // On a scale of 0 to 1 the neutral a is 128 / 255, because a runs from -128 to 127.
  EXPECT_NEAR(lab[1], 128 / 255.0, 1e-9);
  // Without the intent's own table there is nothing to read: black.
  ASSERT_EQ(CmmBlackPointFromTable(light.get(), 1, CMM_COLOR_LAB, CMM_COLOR_RGB, lab), CMM_OK);
  EXPECT_EQ(lab[0], 0);

  // The last node of a CMYK table, found by the tag's own counts.
  OpenedProfile printer(CmykPrinter(5));
  ASSERT_EQ(CmmBlackPointFromTable(printer.get(), 0, CMM_COLOR_LAB, CMM_COLOR_CMYK, lab), CMM_OK);
  EXPECT_NEAR(lab[0], 0.1, 1e-4);

  // A loop-back that does not rise gives lightness 0.
  ASSERT_EQ(CmmEstimateDestinationBlack(printer.get(), 0, CMM_COLOR_LAB, CMM_COLOR_CMYK, lab), CMM_OK);
  EXPECT_GE(lab[0], 0);
  IccWriter f;
  f.header.device_class = "prtr";
  f.header.color_space = "CMYK";
  f.header.connection_space = "Lab ";
  auto constant = [](int in, int out) {
    // Every node holds 0.4, so a colour sent to the device and back has the same lightness
    // whatever went in, and there is no slope to find a black from.
    return kolo_test::IccMft2(kolo_test::IdentityLut(in, out, 2, [out](const std::vector<double>&) {
      return std::vector<double>(out, 0.4);
    }));
  };
  f.Tag("A2B0", constant(4, 3));
  f.Tag("A2B1", constant(4, 3));
  f.Tag("B2A0", constant(3, 4));
  f.Tag("B2A1", constant(3, 4));
  OpenedProfile flat_profile(f);
  ASSERT_EQ(CmmEstimateDestinationBlack(flat_profile.get(), 0, CMM_COLOR_LAB, CMM_COLOR_CMYK, lab), CMM_OK);
  // The answer is 0 and not the 0.4 that the tables would return for any colour.
  EXPECT_EQ(lab[0], 0);
}

TEST(CmmBlackPoint, CompensationItemsOfAnOutputLink) {
  IccWriter src_w = RgbTableProfile(LabLut(2, 0.2));
  OpenedProfile src(src_w);
  OpenedProfile gray(kolo_test::GrayProfile(2.2));
  // The last argument has the source read at intent 0, for which it has a table; its black of L*
  // 20 then gives the Y above zero checked below. The destination side is at intent 1.
  Link relative(src.get(), gray.get(), 1, CMM_PCS_TO_DEVICE, CMM_FLAG_BLACK_POINT_COMP, 0);
  ASSERT_EQ(relative.status, CMM_OK);
  EXPECT_EQ(relative.Items(), (Kinds{CMM_ITEM_BLACK, CMM_ITEM_GRAY}));
  EXPECT_GT(relative.link.items[0].black[0].v[4], 0);  // the source's black has a Y
  Link absolute(src.get(), gray.get(), 3, CMM_PCS_TO_DEVICE, CMM_FLAG_BLACK_POINT_COMP, 0);
  // At the absolute intent the white step comes before the black one; the order matters because
  // the two do not commute.
  EXPECT_EQ(absolute.Items(), (Kinds{CMM_ITEM_WHITE, CMM_ITEM_BLACK, CMM_ITEM_GRAY}));
  Link plain(src.get(), gray.get(), 1, CMM_PCS_TO_DEVICE);
  EXPECT_EQ(plain.Items(), (Kinds{CMM_ITEM_GRAY}));
  Elements e;
  Flatten({{src.get(), 0, CMM_DEVICE_TO_PCS}, {gray.get(), 1, CMM_PCS_TO_DEVICE}}, CMM_FLAG_BLACK_POINT_COMP, &e);
  // The compensation stands between the source's table and the gray curve, where colours are in
  // the connection space.
  EXPECT_EQ(e.Kinds(), (Kinds{T, C, T, B, P}));
}

TEST(CmmBlackPoint, QuadraticRoot) {
  const double x3[3] = {1, 2, 3}, y3[3] = {1, 2, 3};
  EXPECT_EQ(CmmFitQuadraticRoot(3, x3, y3), 0);
  const double x[5] = {10, 12, 14, 16, 18};
  double line[5], parabola[5];
  for (int i = 0; i < 5; ++i) {
    // A straight line has no square term, so the root has to come from the linear part: 10 / 2 =
    // 5. The usual formula for a quadratic would divide by a value close to zero.
    line[i] = 2 * x[i] - 10;                                // root 5
    // Of the two roots the test expects 4, the one that is not negative.
    parabola[i] = 0.01 * (x[i] - 4) * (x[i] + 30) + 0.0;  // roots 4 and -30
  }
  EXPECT_NEAR(CmmFitQuadraticRoot(5, x, line), 5, 1e-6);
  EXPECT_NEAR(CmmFitQuadraticRoot(5, x, parabola), 4, 1e-6);
  double steep[5];
  for (int i = 0; i < 5; ++i) steep[i] = x[i] + 100;  // root -100, limited to 0
  EXPECT_EQ(CmmFitQuadraticRoot(5, x, steep), 0);
}
