// The sample printer's generated engine resources, read by the engine.
#include "tools/resgen/s4_engine_resources.h"

#include <gtest/gtest.h>

#include "tests/tone/engine/engine_fakes.h"
#include "tests/tone/engine/engine_host.h"
#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/colour/gray_lut.h"
#include "tone/engine/resources/color_res.h"
#include "tone/engine/resources/dither_set.h"
#include "tone/engine/resources/dot_resources.h"
#include "tone/engine/resources/resource_provider.h"
#include "tone/engine/resources/resource_set.h"
#include "tone/engine/resources/resource_unpack.h"
#include "tools/resgen/s4_engine_ids.h"

namespace {

using engine_test::EngineHost;

// Registers the generated resources with the host under their own ids, so the tests reach them as
// a job would, by index row and then by id. Ink sets and gray LUTs made in the tests come from
// pool_ and are left to its destruction.
class S4EngineResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_test::Fakes() = {};
    resources_ = S4EngineResources();
    for (const auto& r : resources_) host_.AddResource(r.first, r.second);
    pool_ = Pool_Create(host_.Services().allocate, host_.Services().free);
  }
  void TearDown() override { Pool_Destroy(pool_); }

  // Builds a key for the sample printer; bits, intent and halftone type are what tell its index
  // rows apart. Callers pass the same intent again in the intents array, where -1 stands for no
  // second plane.
  static QCE_HALFTONE Halftone(int32_t bits, int32_t intent = resgen::kS4Intent,
                               int32_t ht_type = resgen::kS4HalftoneType) {
    QCE_HALFTONE h{};
    h.output_type = 1;
    h.media_type = resgen::kS4Media;
    h.intent_type = intent;
    h.ht_type = ht_type;
    h.h_resolution = h.v_resolution = resgen::kS4Resolution;
    h.bit_per_color = bits;
    h.h_expansion = h.v_expansion = 1;
    return h;
  }

  // An unknown id gives an empty vector, so callers check the size before they look at bytes.
  const std::vector<uint8_t>& Resource(int32_t id) const {
    for (const auto& r : resources_) {
      if (r.first == id) return r.second;
    }
    // Static, because the function returns a reference that must stay valid after the call.
    static const std::vector<uint8_t> none;
    return none;
  }

  std::vector<std::pair<int32_t, std::vector<uint8_t>>> resources_;
  EngineHost host_;
  QCE_POOL* pool_ = nullptr;
};

// The index must have id 0, where the engine looks for it. Id 991 must stay free, since a resource
// set fetches it as a keyed table and fails if the bytes there don't parse as one.
TEST_F(S4EngineResourcesTest, IdsAreUniqueAndAvoidTheEngineOwn) {
  ASSERT_EQ(resources_.size(), 12u);
  EXPECT_EQ(resources_[0].first, 0);
  for (size_t i = 0; i < resources_.size(); ++i) {
    EXPECT_NE(resources_[i].first, 991);
    for (size_t j = i + 1; j < resources_.size(); ++j) EXPECT_NE(resources_[i].first, resources_[j].first);
  }
  // The colour resources are stored packed, their tables channel by channel.
  for (int32_t id : {resgen::kS4ColorResourceId, resgen::kS4CmykColorResourceId}) {
    const std::vector<uint8_t>& color = Resource(id);
    ASSERT_GT(color.size(), 8u) << id;
    // The first seven signature bytes are common to the packed forms. The eighth tells whether the
    // table was stored channel by channel and has to be put back in point order after unpacking.
    EXPECT_EQ(std::vector<uint8_t>(color.begin(), color.begin() + 7),
              std::vector<uint8_t>(kPackSignature, kPackSignature + 7));
    EXPECT_EQ(color[7], kPackTransposedByte7) << id;
  }
}

// The two print modes differ in bits per colour alone. They share the colour resource and lead to
// different dot resources.
TEST_F(S4EngineResourcesTest, EachPrintModeFindsItsRowAndResources) {
  const struct {
    int32_t bits;
    int32_t dot_id;
  } modes[] = {{2, resgen::kS4DotPhotoId}, {1, resgen::kS4DotDraftId}};
  for (const auto& m : modes) {
    QCE_RESOURCE_SET* set = ResSet_Create(&host_.Services(), pool_);
    const QCE_HALFTONE h = Halftone(m.bits);
    const int32_t intents[2] = {resgen::kS4Intent, -1};
    ASSERT_EQ(ResSet_LoadIndex(set, &h, intents), 0) << m.bits;
    ASSERT_EQ(ResSet_GetPlaneCount(set), 1);
    EXPECT_EQ(set->entries[0]->color_id, resgen::kS4ColorResourceId);
    EXPECT_EQ(set->entries[0]->dot_id, m.dot_id);
    EXPECT_EQ(ResSet_GetEntryDg0(set, 0), resgen::kS4DoubleGamma);
    // The ink set can't be made before the index is loaded, because the code for ink zero comes
    // from the row that was found. It must exist before ResSet_LoadResources, which takes it as an
    // argument.
    QCE_INK_SET* inks = InkSet_Create(h.output_type, h.bit_per_color, ResSet_GetInkZeroCode(set), pool_);
    ASSERT_NE(inks, nullptr);
    EXPECT_EQ(InkSet_GetOutputCount(inks), 4);
    EXPECT_EQ(InkSet_GetOutputCode(inks, 3), 0);
    ASSERT_EQ(ResSet_LoadResources(set, inks), 0);

    const QCE_COLOR_RES* color = ResSet_GetColorRes(set, 0);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->clut.dims, 3);
    EXPECT_EQ(ColorRes_GetWord3(color), resgen::kS4ClutNodes);
    // Channel codes in the ink set's buffer order.
    ASSERT_EQ(ColorRes_GetChannelCount(color), InkSet_GetBufferCount(inks));
    // Ink amounts are read by position, so a table in another channel order would put cyan's
    // amounts into another ink's buffer without an error.
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(ColorRes_GetChannelCode(color, i), InkSet_GetBufferCode(inks, i));
    EXPECT_EQ(ColorRes_GetGamma(color), resgen::kS4Gamma);
    EXPECT_EQ(ColorRes_GetDg0(color), resgen::kS4DoubleGamma);
    EXPECT_EQ(ColorRes_GetDg255(color), resgen::kS4DoubleGamma);
    // White paper takes no ink, black takes much, red no cyan.
    uint8_t e[4];
    // Nodes count from 0, so the last one is the full input value. With RGB input, three last
    // nodes are white and three zeros are black, the reverse of the CMYK table further down.
    const int32_t last = resgen::kS4ClutNodes - 1;
    ASSERT_EQ(ColorRes_GetEntry3(color, last, last, last, kEntryAll, 0, e), 0);
    // The limit of 8 is for the four inks together, on a scale to 255, and leaves room for small
    // rounding remains of the profile.
    EXPECT_LE(e[0] + e[1] + e[2] + e[3], 8);
    ASSERT_EQ(ColorRes_GetEntry3(color, 0, 0, 0, kEntryAll, 0, e), 0);
    EXPECT_GT(e[3], 150);
    ASSERT_EQ(ColorRes_GetEntry3(color, last, 0, 0, kEntryAll, 0, e), 0);
    // In buffer order, e[0] is cyan, e[1] magenta and e[3] black.
    EXPECT_LT(e[0], 30);
    EXPECT_GT(e[1], 150);
    EXPECT_EQ(ResSet_Release(set), 0);
  }
}

// The CMYK colour reproduction: each print mode's row names the 4-D table,
// whose paper white takes no ink.
TEST_F(S4EngineResourcesTest, TheCmykReproductionLeadsToTheFourDimensionalTable) {
  for (int32_t bits : {2, 1}) {
    QCE_RESOURCE_SET* set = ResSet_Create(&host_.Services(), pool_);
    const QCE_HALFTONE h = Halftone(bits, resgen::kS4CmykIntent);
    const int32_t intents[2] = {resgen::kS4CmykIntent, -1};
    ASSERT_EQ(ResSet_LoadIndex(set, &h, intents), 0) << bits;
    ASSERT_EQ(ResSet_GetPlaneCount(set), 1);
    EXPECT_EQ(set->entries[0]->color_id, resgen::kS4CmykColorResourceId);
    QCE_INK_SET* inks = InkSet_Create(h.output_type, h.bit_per_color, ResSet_GetInkZeroCode(set), pool_);
    ASSERT_NE(inks, nullptr);
    ASSERT_EQ(ResSet_LoadResources(set, inks), 0);

    const QCE_COLOR_RES* color = ResSet_GetColorRes(set, 0);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->clut.dims, 4);
    EXPECT_EQ(ColorRes_GetWord3(color), resgen::kS4ClutNodes);
    ASSERT_EQ(ColorRes_GetChannelCount(color), 4);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(ColorRes_GetChannelCode(color, i), InkSet_GetBufferCode(inks, i));
    EXPECT_EQ(ColorRes_GetGamma(color), resgen::kS4Gamma);
    EXPECT_EQ(ColorRes_GetDg0(color), resgen::kS4DoubleGamma);
    uint8_t e[4];
    const int32_t last = resgen::kS4ClutNodes - 1;
    // CMYK input is an ink amount, so four zeros are bare paper here.
    ASSERT_EQ(ColorRes_GetEntry4(color, 0, 0, 0, 0, kEntryAll, 0, e), 0);
    EXPECT_LE(e[0] + e[1] + e[2] + e[3], 8);
    // Black input takes much black ink (the profile prints its black rich);
    // the chromatic primaries reproduce as their own ink.
    ASSERT_EQ(ColorRes_GetEntry4(color, 0, 0, 0, last, kEntryAll, 0, e), 0);
    EXPECT_GT(e[3], 200);
    for (int32_t primary = 0; primary < 3; ++primary) {
      // Puts one axis at its last node and leaves the others at 0: primary 1 gives {0, last, 0},
      // pure magenta.
      const int32_t at[3] = {primary == 0 ? last : 0, primary == 1 ? last : 0, primary == 2 ? last : 0};
      ASSERT_EQ(ColorRes_GetEntry4(color, at[0], at[1], at[2], 0, kEntryAll, 0, e), 0);
      // Comparing two truth values checks both sides at once: the primary's own ink must exceed
      // 200, and each of the other three must not.
      for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(e[k] > 200, k == primary) << primary << " ink " << k;
    }
    EXPECT_EQ(ResSet_Release(set), 0);
  }
  // The RGB reproduction keeps its 3-D table.
  QCE_RESOURCE_SET* set = ResSet_Create(&host_.Services(), pool_);
  const QCE_HALFTONE h = Halftone(2);
  const int32_t intents[2] = {resgen::kS4Intent, -1};
  ASSERT_EQ(ResSet_LoadIndex(set, &h, intents), 0);
  EXPECT_EQ(set->entries[0]->color_id, resgen::kS4ColorResourceId);
  EXPECT_EQ(ResSet_Release(set), 0);
}

// The print mode diffuse: photo's rows with the halftone type of error
// diffusion, for every colour reproduction.
TEST_F(S4EngineResourcesTest, TheDiffusionRowsArePhotosByHalftoneType) {
  // The dot id is the same for the three intents, so just the colour id is listed. Bits stay at 2
  // for these rows.
  const struct {
    int32_t intent;
    int32_t color_id;
  } rows[] = {{resgen::kS4Intent, resgen::kS4ColorResourceId},
              {resgen::kS4CmykIntent, resgen::kS4CmykColorResourceId},
              {resgen::kS4GrayIntent, resgen::kS4GrayColorResourceId}};
  for (const auto& row : rows) {
    QCE_RESOURCE_SET* set = ResSet_Create(&host_.Services(), pool_);
    const QCE_HALFTONE h = Halftone(2, row.intent, resgen::kS4DiffusionHalftoneType);
    const int32_t intents[2] = {row.intent, -1};
    ASSERT_EQ(ResSet_LoadIndex(set, &h, intents), 0) << row.intent;
    EXPECT_EQ(set->entries[0]->color_id, row.color_id);
    EXPECT_EQ(set->entries[0]->dot_id, resgen::kS4DotPhotoId);
    EXPECT_EQ(ResSet_Release(set), 0);
  }
  // Draft has no diffusion row.
  QCE_RESOURCE_SET* set = ResSet_Create(&host_.Services(), pool_);
  const QCE_HALFTONE h = Halftone(1, resgen::kS4Intent, resgen::kS4DiffusionHalftoneType);
  const int32_t intents[2] = {resgen::kS4Intent, -1};
  // 4131 is the result for a key that no row matches. The set can still be released after the
  // failed load.
  EXPECT_EQ(ResSet_LoadIndex(set, &h, intents), 4131);
  EXPECT_EQ(ResSet_Release(set), 0);
}

// The gray reproduction: every print mode's row names the gray resource,
// whose table is the profile's neutral ramp, in the buffer order of the ink
// set, under its ink limit, so the engine's gray LUT keeps it as it is; the
// tint sets move cyan and magenta apart towards the circle's rim.
TEST_F(S4EngineResourcesTest, TheGrayReproductionLeadsToTheNeutralRamp) {
  const std::vector<std::array<uint16_t, 4>> amounts = resgen::S4GrayAmounts(resgen::kS4DefaultCmykProfile);
  ASSERT_EQ(amounts.size(), 256u);
  // Amounts run to 255 x 256 = 65280, so factors of 256 turn 8-bit ink values into this scale. Row
  // 0 is black and row 255 paper white.
  EXPECT_GT(amounts[0][3], 200 * 256);  // black takes much black ink
  for (int32_t k = 0; k < 4; ++k) EXPECT_LT(amounts[255][k], 4 * 256) << k;  // paper white next to none
  // Pairs of bits and halftone type: photo, draft and diffusion. Draft with diffusion is left out
  // because the index has no such row.
  for (const auto& mode : {std::pair<int32_t, int32_t>{2, resgen::kS4HalftoneType},
                           {1, resgen::kS4HalftoneType},
                           {2, resgen::kS4DiffusionHalftoneType}}) {
    SCOPED_TRACE(std::to_string(mode.first) + " bits, halftone type " + std::to_string(mode.second));
    QCE_RESOURCE_SET* set = ResSet_Create(&host_.Services(), pool_);
    const QCE_HALFTONE h = Halftone(mode.first, resgen::kS4GrayIntent, mode.second);
    const int32_t intents[2] = {resgen::kS4GrayIntent, -1};
    ASSERT_EQ(ResSet_LoadIndex(set, &h, intents), 0);
    EXPECT_EQ(set->entries[0]->color_id, resgen::kS4GrayColorResourceId);
    QCE_INK_SET* inks = InkSet_Create(h.output_type, h.bit_per_color, ResSet_GetInkZeroCode(set), pool_);
    ASSERT_NE(inks, nullptr);
    ASSERT_EQ(ResSet_LoadResources(set, inks), 0);
    const QCE_COLOR_RES* color = ResSet_GetColorRes(set, 0);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(ColorRes_GetAbwpRowCount(color), 256);
    EXPECT_EQ(ColorRes_GetAbwpFullScale(color), 65280);
    // The LUT takes this limit from the resource. If it were lower than a row's ink sum, the exact
    // comparison below could no longer hold.
    EXPECT_EQ(ColorRes_GetInkdValue(color), resgen::kS4GrayInkLimit);
    EXPECT_EQ(ColorRes_GetDg0(color), resgen::kS4DoubleGamma);

    QCE_ABWP_ADJ plain{};
    // The remaining adjustments stay 0, which means no tint. With this gamma the LUT has to return
    // the resource's amounts unchanged.
    plain.mono_gamma = 220;
    QCE_GRAY_LUT* lut = GrayLut_Create(color, kGrayLutKind, &plain, inks, pool_);
    ASSERT_NE(lut, nullptr);
    ASSERT_EQ(lut->inks, 4);
    for (int32_t g = 0; g < 256; ++g) {
      int64_t sum = 0;
      for (int32_t k = 0; k < 4; ++k) {
        // The table is flat with four inks per gray level, so gray 128 starts at entry 512.
        EXPECT_EQ(lut->table[g * 4 + k], amounts[g][k]) << "gray " << g << " ink " << k;
        sum += amounts[g][k];
      }
      // The ink limit is on the 255 scale and the sum on the 65280 scale, which makes a factor of
      // 256. A limit of 300, for example, would allow a sum of 76800.
      EXPECT_LE(sum, int64_t{resgen::kS4GrayInkLimit} * 65280 / 255) << g;
    }
    QCE_ABWP_ADJ rim = plain;
    // Moves along one axis only, so cyan and magenta change while yellow and black must come out
    // exactly as before.
    rim.circle_x = 75;
    QCE_GRAY_LUT* tinted = GrayLut_Create(color, kGrayLutKind, &rim, inks, pool_);
    ASSERT_NE(tinted, nullptr);
    const int32_t* mid = tinted->table + 128 * 4;
    // Both bounds ask for a change of at least 5 %, which proves the direction of the shift
    // without tying the test to its exact size.
    EXPECT_LT(mid[0], amounts[128][0] * 95 / 100);   // cyan down by about 9 %
    EXPECT_GT(mid[1], amounts[128][1] * 105 / 100);  // magenta up by about 9 %
    EXPECT_EQ(mid[2], amounts[128][2]);               // yellow's axis at its centre
    EXPECT_EQ(mid[3], amounts[128][3]);
    EXPECT_EQ(ResSet_Release(set), 0);
  }
}

// The dot sizes mix so that the ink amount grows in proportion to the ink
// value; every ink dithers through the one blue-noise matrix from an origin
// of its own; all double-gamma pairs are the index's.
TEST_F(S4EngineResourcesTest, DotSizesAndMatricesOfBothModes) {
  for (int32_t bits : {2, 1}) {
    QCE_RESOURCE_SET* set = ResSet_Create(&host_.Services(), pool_);
    const QCE_HALFTONE h = Halftone(bits);
    const int32_t intents[2] = {resgen::kS4Intent, -1};
    ASSERT_EQ(ResSet_LoadIndex(set, &h, intents), 0);
    QCE_INK_SET* inks = InkSet_Create(h.output_type, h.bit_per_color, ResSet_GetInkZeroCode(set), pool_);
    ASSERT_EQ(ResSet_LoadResources(set, inks), 0);
    const QCE_SMB_RES* dots = ResSet_GetDotRes(set, 0, 0);
    ASSERT_NE(dots, nullptr);
    // Dot values by mode, indexed with bits - 1. The row for 1 bit has a single size; its other
    // two places are never read, as the loop stops at the dot count.
    const int32_t nominal[2][3] = {{16}, {4, 8, 16}};
    for (int32_t i = 0; i < InkSet_GetCount(inks); ++i) {
      const int32_t code = InkSet_GetCode(inks, i);
      ASSERT_EQ(SmbRes_GetDotCount(dots, code), bits == 2 ? 3 : 1) << code;
      EXPECT_EQ(SmbRes_GetRowCount(dots, code), 256);
      EXPECT_EQ(SmbRes_GetMaxValue(dots, code), 4080);
      EXPECT_EQ(SmbRes_GetDg0(dots, code), resgen::kS4DoubleGamma);
      EXPECT_EQ(SmbRes_GetDg255(dots, code), resgen::kS4DoubleGamma);
      // Each table value is the share of pixels that get one dot size, out of 4080. Weighted with
      // the dot values, the shares must add up to 256 x v. At v = 255 this is 65280 = 4080 x 16, a
      // large dot on each pixel; at v = 128 it is 32768, half of the pixels' worth.
      for (int32_t v = 0; v < 256; ++v) {
        int32_t amount = 0, coverage = 0;
        for (int32_t j = 0; j < SmbRes_GetDotCount(dots, code); ++j) {
          EXPECT_EQ(SmbRes_GetDotValue(dots, code, j), nominal[bits - 1][j]);
          amount += SmbRes_GetTableValue(dots, code, j, v) * SmbRes_GetDotValue(dots, code, j);
          coverage += SmbRes_GetTableValue(dots, code, j, v);
        }
        // v / 255 of a large dot per pixel, in 1/4080 of full coverage.
        EXPECT_EQ(amount, 256 * v) << bits << " bits, v " << v;
        // A pixel takes one dot at most, so the shares of the sizes together can't exceed the
        // whole. The amount alone would not show this, since many small dots weigh as much as a
        // few large ones.
        EXPECT_LE(coverage, 4080);
      }
    }
    const QCE_DITHER_SET* dither = ResSet_GetDitherSet(set, 0);
    ASSERT_NE(dither, nullptr);
    EXPECT_EQ(dither->level_count, 1);
    for (int32_t i = 0; i < InkSet_GetCount(inks); ++i) {
      EXPECT_EQ(DitherSet_GetWidth(dither, 0, i), resgen::kS4MatrixSide);
      EXPECT_EQ(DitherSet_GetHeight(dither, 0, i), resgen::kS4MatrixSide);
      // Compares each ink's matrix with that of ink 0, which is enough to show that they are all
      // one.
      EXPECT_EQ(DitherSet_IsSameMatrix(dither, 0, 0, 0, i), 1);
      // Two inks may agree in one coordinate of the origin but not in both. With equal origins
      // their dots would fall on the same pixels.
      for (int32_t j = 0; j < i; ++j)
        EXPECT_FALSE(DitherSet_GetOriginX(dither, 0, i) == DitherSet_GetOriginX(dither, 0, j) &&
                     DitherSet_GetOriginY(dither, 0, i) == DitherSet_GetOriginY(dither, 0, j))
            << i << " " << j;
    }
    // Thresholds r x 4080 / 16384 for the ranks r, each rank once.
    std::vector<int32_t> per_value(4081, 0);
    for (int32_t y = 0; y < resgen::kS4MatrixSide; ++y)
      for (int32_t x = 0; x < resgen::kS4MatrixSide; ++x) ++per_value[DitherSet_GetThreshold(dither, 0, 0, x, y)];
    for (int32_t t = 0; t < 4080; ++t) {
      // Counts the ranks r whose r x 4080 / 16384 rounds down to t, as the difference of two
      // quotients rounded up. For t = 0 that is 5 - 0 = 5, the ranks 0 to 4; for t = 1 it is 9 - 5
      // = 4, the ranks 5 to 8.
      const int32_t ranks = (16384 * (t + 1) + 4079) / 4080 - (16384 * t + 4079) / 4080;
      EXPECT_EQ(per_value[t], ranks) << t;
    }
    // The highest rank, 16383, gives 4079, so the full value 4080 lies above every threshold in
    // the matrix.
    EXPECT_EQ(per_value[4080], 0);
    EXPECT_EQ(ResSet_Release(set), 0);
  }
}

}  // namespace
