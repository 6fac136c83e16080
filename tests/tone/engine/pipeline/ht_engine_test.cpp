// The halftone engine over stages made from the sample printer's dot sizes
// and blue-noise matrix, with the line buffer filled by the test.
#include "tone/engine/pipeline/ht_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "common/htif_records.h"
#include "tests/tone/engine/halftone_fakes.h"
#include "tests/tone/engine/pipeline/halftone_fixture.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/colour/conversion.h"
#include "tone/engine/halftone/ht_stages.h"
#include "tone/engine/pipeline/plane_stages.h"
#include "tone/engine/resources/resource_set.h"
#include "tone/kernels/line_buf.h"
#include "tone/kernels/noise.h"
#include "tools/resgen/s4_engine_ids.h"

namespace {

using engine_test::HtFakes;

// The matrix is square, and a buffer this wide with kSide band lines covers exactly one tile,
// which the coverage test relies on.
constexpr int32_t kSide = resgen::kS4MatrixSide;
constexpr int32_t kPlanes = 4;

// A test calls Prepare first, then Engine or Bound, then Fill, and hands the buffer to the band
// driver. The objects are made in the fixture's pool, so tests drop their pointers without
// deleting them.
class HtEngineTest : public engine_test::HalftoneFixture {
 protected:
  void SetUp() override {
    // The base goes first, since the resources below are added to the host it sets up.
    HalftoneFixture::SetUp();
    HtFakes() = {};
    for (auto& r : resgen::S4HalftoneResources()) host_.AddResource(r.first, r.second);
  }

  // Stages of the sample printer's resources for `bits` per pixel (the
  // photo or draft dot sizes) and a buffer of `width` cells.
  bool Prepare(int32_t bits, int32_t width = kSide, int32_t cell_size = 1, int32_t intent = 0) {
    // An ink set of its own, because the fixture's is fixed at 2 bits. A second Prepare in the
    // same test simply replaces all these members.
    inks_ = InkSet_Create(1, bits, 0, pool_);
    resources_.plane_count = 1;
    resources_.planes[0].dot = Smb(resgen::S4DotResource(bits));
    resources_.planes[0].dither = Set(resgen::kS4DitherIdsId, resgen::kS4OriginsId, inks_);
    QCE_HALFTONE h{};
    h.output_type = 1;
    h.bit_per_color = bits;
    h.intent_type = intent;
    int32_t error = 0;
    // Plane 0 is the only one with stages; the other inks fall back to it when the levels are
    // bound. The error value is not looked at, since a null stage already makes Prepare return
    // false.
    stages_.first_curve[0] = CurveStage_Create(&resources_, 0, 0, 256, 1, &h, nullptr, nullptr, &host_.Services(),
                                               inks_, pool_, &error);
    stages_.dither[0] = DitherStage_Create(&resources_, 0, &kEngineMatrixBuild, inks_, pool_);
    buffer_ = LineBuf_Create(kPlanes, width, cell_size, 0, nullptr, -1, pool_);
    noise_ = Noise_Create(pool_);
    bits_ = bits;
    width_ = width;
    // The order matters: the range is set only once the buffer is known to exist.
    return stages_.first_curve[0] && stages_.dither[0] && buffer_ && noise_ &&
           LineBuf_SetRange(buffer_, 0, width) == 0;
  }
  QCE_HT_ENGINE* Engine(int32_t ht_type = 3, int32_t conversion_type = kConvRgb, int32_t output_type = 1) {
    // The cell size comes from buffer_, so the engine always matches the lines it will read, and
    // Prepare must have run before.
    return HtEngine_Create(ht_type, output_type, 720, 720, bits_, conversion_type,
                           LineBuf_GetCellSize(buffer_), inks_, pool_);
  }
  QCE_HT_ENGINE* Bound(int32_t ht_type = 3, int32_t conversion_type = kConvRgb) {
    QCE_HT_ENGINE* e = Engine(ht_type, conversion_type);
    // Null both when the engine is refused and when binding fails, so one null check in the test
    // covers the two.
    return e && HtEngine_BindLevels(e, &stages_, pool_, nullptr) == 0 ? e : nullptr;
  }
  // Both lines of every ink at value[ink].
  void Fill(const std::array<int32_t, kPlanes>& value) {
    for (int32_t k = 0; k < kPlanes; ++k)
      for (int32_t l = 0; l < 2; ++l) {
        // Which getter yields a line depends on the cell size; the null one is skipped, so the
        // same call fills 8-bit and 16-bit buffers.
        if (uint8_t* line = LineBuf_GetLine8(buffer_, k, l)) std::memset(line, value[k], buffer_->width);
        if (uint16_t* wide = LineBuf_GetLine16(buffer_, k, l)) std::fill(wide, wide + buffer_->width, value[k]);
      }
  }
  // Output rows for `lines` band lines (and a second entry's), each of the
  // buffer's width.
  struct Rows {
    // 0xEE is neither blank nor full, so a row the driver never wrote fails a comparison with 0 or
    // 0xFF. The pointers aim into data, so a Rows must not be copied and then used through the
    // copy.
    Rows(int32_t count, int32_t bytes) : data(static_cast<size_t>(count) * bytes, 0xEE), bytes(bytes) {
      for (int32_t i = 0; i < count; ++i) pointers.push_back(&data[static_cast<size_t>(i) * bytes]);
    }
    std::vector<uint8_t> Row(int32_t i) const {
      return std::vector<uint8_t>(data.begin() + static_cast<ptrdiff_t>(i) * bytes,
                                  data.begin() + static_cast<ptrdiff_t>(i + 1) * bytes);
    }
    std::vector<uint8_t> data;
    int32_t bytes;
    std::vector<uint8_t*> pointers;
  };
  // Rounds up to whole bytes: 128 cells at 2 bits are (256 + 7) / 8 = 32 bytes, and 5 cells would
  // take 2.
  Rows MakeRows(int32_t count) { return Rows(count, (width_ * bits_ + 7) / 8); }

  QCE_INK_SET* inks_ = nullptr;
  QCE_RESOURCE_SET resources_{};
  QCE_PLANE_STAGES stages_{};
  QCE_LINE_BUF* buffer_ = nullptr;
  QCE_NOISE* noise_ = nullptr;
  int32_t bits_ = 2;
  int32_t width_ = kSide;
};

TEST_F(HtEngineTest, TheHalftoneTypeChoosesEachPlanesMethod) {
  ASSERT_TRUE(Prepare(2));
  const struct Case {
    int32_t ht_type;
    int32_t output_type;
    bool made;
    int32_t method;  // of the four planes
  } cases[] = {
      {3, 1, true, kHtMethodDither},  {5, 1, true, kHtMethodDiffusion}, {6, 1, true, kHtMethodDiffusion},
      {5, 53, true, kHtMethodNone},   {4, 1, false, 0},                 {7, 1, false, 0},
  };
  for (const Case& c : cases) {
    QCE_HT_ENGINE* e = Engine(c.ht_type, kConvRgb, c.output_type);
    ASSERT_EQ(e != nullptr, c.made) << c.ht_type << " " << c.output_type;
    if (!e) continue;
    // Runs over all possible planes and not only the four in use, since those beyond the ink set
    // must stay without a method.
    for (int32_t p = 0; p < kQceInkMax; ++p)
      EXPECT_EQ(e->method[p], p < kPlanes ? c.method : kHtMethodNone) << c.ht_type << " plane " << p;
  }
  QCE_HT_ENGINE* e = Engine();
  EXPECT_EQ(HtEngine_GetDitherState(e), 8192);
  EXPECT_EQ(HtEngine_GetMode(e), 1);
  EXPECT_EQ(HtEngine_IsUniformMethod4(e), 0);
  // The inks stand in the order 1, 2, 3, 0, so code 0 is found at position 3.
  EXPECT_EQ(HtEngine_FindInk(e, 0), 3);
  EXPECT_EQ(HtEngine_GetPlaneCount(e), kPlanes);
  // The screen method is written in by hand, which shows that the mode is worked out from the
  // methods at the time of the call.
  for (int32_t& m : e->method) m = kHtMethodScreen;
  EXPECT_EQ(HtEngine_GetMode(e), 2);
  EXPECT_EQ(HtEngine_IsUniformMethod4(e), 1);
  EXPECT_EQ(HtEngine_GetMode(nullptr), 0);
  // No dither kernel for 3 bits.
  EXPECT_EQ(HtEngine_Create(3, 1, 720, 720, 3, kConvRgb, 1, inks_, pool_), nullptr);
}

TEST_F(HtEngineTest, BindingNeedsTheScreenAndAFirstCurveStage) {
  ASSERT_TRUE(Prepare(2));
  QCE_HT_ENGINE* e = Engine();
  // Each refusal is tried on a copy with one piece taken out, so stages_ stays whole for the next.
  QCE_PLANE_STAGES partial = stages_;
  partial.dither[0] = nullptr;
  EXPECT_EQ(HtEngine_BindLevels(e, &partial, pool_, nullptr), 1);
  partial = stages_;
  partial.first_curve[0] = nullptr;
  EXPECT_EQ(HtEngine_BindLevels(e, &partial, pool_, nullptr), 1);

  // A second stage of other dot sizes is refused; of the same shape it is
  // bound, and plane 1 falls back to plane 0's stages.
  QCE_HALFTONE h{};
  h.output_type = 1;
  h.bit_per_color = 2;
  QCE_RESOURCE_SET other{};
  other.plane_count = 1;
  // As many dot sizes as a 2-bit table needs, but with other values and no amounts, so the stage
  // itself can be made and only the comparison with the first one fails.
  other.planes[0].dot = Smb(Uniform({40, 80, 120}, Amounts(3, 256, [](int32_t, int32_t) { return 0; })));
  int32_t error = 0;
  partial = stages_;
  partial.second_curve[0] =
      CurveStage_Create(&other, 0, 0, 256, 1, &h, nullptr, nullptr, &host_.Services(), inks_, pool_, &error);
  ASSERT_NE(partial.second_curve[0], nullptr);
  EXPECT_EQ(HtEngine_BindLevels(e, &partial, pool_, nullptr), 1);
  EXPECT_EQ(PlaneStages_LevelsDiffer(&partial, 0), 1);
  // The same stage in both slots is the simplest pair of equal shape.
  partial.second_curve[0] = stages_.first_curve[0];
  EXPECT_EQ(PlaneStages_LevelsDiffer(&partial, 0), 0);
  EXPECT_EQ(PlaneStages_LevelsDiffer(&partial, 1), 0);
  ASSERT_EQ(HtEngine_BindLevels(e, &partial, pool_, nullptr), 0);
  // k runs over planes 0 and 1. Plane 1 has no stages in `partial`, so finding plane 0's pointers
  // there proves the fallback.
  for (int32_t k = 0; k < 2; ++k)
    for (int32_t which = 0; which < 2; ++which)
      EXPECT_EQ(e->kernel->curve_stages[k][which], stages_.first_curve[0]) << k << which;
  EXPECT_EQ(e->screen.dither, stages_.dither[0]);
}

TEST_F(HtEngineTest, TheBandDriverRefusesWhatItCannotHalftone) {
  ASSERT_TRUE(Prepare(2));
  QCE_HT_ENGINE* e = Bound();
  ASSERT_NE(e, nullptr);
  Rows rows = MakeRows(2 * kPlanes);
  int32_t flag = 0;
  // A valid call comes first, so the refusals below are due to the one argument each changes. A
  // finished band sets the flag to -1; later calls pass null, as the flag is optional.
  ASSERT_EQ(HtEngine_HalftoneBand(e, buffer_, noise_, rows.pointers.data(), &flag, 2, 0, nullptr), 0);
  EXPECT_EQ(flag, -1);
  // A band has one or two lines; 0 and 3 are the nearest counts outside.
  for (int32_t lines : {0, 3}) EXPECT_EQ(HtEngine_HalftoneBand(e, buffer_, noise_, rows.pointers.data(), nullptr, lines, 0, nullptr), 1);
  EXPECT_EQ(HtEngine_HalftoneBand(e, buffer_, noise_, nullptr, nullptr, 1, 0, nullptr), 1);
  EXPECT_EQ(HtEngine_HalftoneBand(e, nullptr, noise_, rows.pointers.data(), nullptr, 1, 0, nullptr), 1);
  EXPECT_EQ(HtEngine_HalftoneBand(e, buffer_, nullptr, rows.pointers.data(), nullptr, 1, 0, nullptr), 1);
  EXPECT_EQ(HtEngine_HalftoneBand(e, buffer_, noise_, rows.pointers.data(), nullptr, 2, -1, nullptr), 1);
  // The second line would be INT32_MAX + 1, which overflows, so the last position is checked as
  // well as the first.
  EXPECT_EQ(HtEngine_HalftoneBand(e, buffer_, noise_, rows.pointers.data(), nullptr, 2, INT32_MAX, nullptr), 1);

  // Planes without a method: the band fails on the first.
  QCE_HT_ENGINE* none = HtEngine_Create(5, 53, 720, 720, 2, kConvRgb, 1, inks_, pool_);
  ASSERT_NE(none, nullptr);
  // Binding succeeds even though no plane has a method; the refusal comes only when a band is
  // halftoned.
  ASSERT_EQ(HtEngine_BindLevels(none, &stages_, pool_, nullptr), 0);
  EXPECT_EQ(HtEngine_HalftoneBand(none, buffer_, noise_, rows.pointers.data(), nullptr, 1, 0, nullptr), 1);
}

// A flat tone over one whole tile of the matrix lays the dots its level
// table promises: per dot size the pixels whose threshold lies below that
// size's running level, within the rounding of the thresholds (16384
// positions on 4080 levels).
TEST_F(HtEngineTest, AFlatToneGivesTheCoverageOfItsLevels) {
  for (int32_t bits : {1, 2}) {
    ASSERT_TRUE(Prepare(bits));
    QCE_HT_ENGINE* e = Bound();
    ASSERT_NE(e, nullptr) << bits;
    const QCE_LEVEL_TABLE& levels = stages_.first_curve[0]->levels->tables[0];
    for (int32_t v : {0, 1, 40, 64, 100, 128, 200, 254, 255}) {
      Fill({v, v, v, v});
      std::array<std::array<int64_t, 4>, kPlanes> codes{};  // per plane, pixels per code
      Rows rows = MakeRows(2 * kPlanes);
      // The matrix row follows from y, so stepping through kSide lines two at a time meets each
      // threshold exactly once per plane.
      for (int32_t y = 0; y < kSide; y += 2) {
        ASSERT_EQ(HtEngine_HalftoneBand(e, buffer_, noise_, rows.pointers.data(), nullptr, 2, y, nullptr), 0);
        for (int32_t r = 0; r < 2 * kPlanes; ++r)
          for (int32_t x = 0; x < kSide; ++x) {
            // Pixels are packed from the high bits down. At 2 bits pixel 0 is shifted by 6, pixel
            // 1 by 4 and pixel 3 by 0, then masked with 3.
            const int32_t per_byte = 8 / bits;
            const int32_t code = rows.data[static_cast<size_t>(r) * rows.bytes + x / per_byte] >>
                                     (8 - bits * (x % per_byte + 1)) & ((1 << bits) - 1);
            // The remainder drops the band line: rows 1 and 5 both count for plane 1.
            ++codes[r % kPlanes][code];
          }
      }
      // Pixels at code k or above: those below the running sum of sizes k..
      const int32_t* row = levels.values + static_cast<size_t>(v) * levels.columns;
      // Code k belongs to column k - 1. At 2 bits, code 2 or above sums columns 1 and 2, and code
      // 1 or above sums all three.
      for (int32_t k = 1; k < (1 << bits); ++k) {
        int32_t level = 0;
        for (int32_t j = k - 1; j < levels.columns; ++j) level += row[j];
        // One level is worth 16384 / 4080, about 4.02 pixels, so the tolerance of 4.5 allows an
        // error of little more than one level. Level 4080 expects the whole tile.
        const double expected = level * (kSide * kSide) / 4080.0;
        for (int32_t p = 0; p < kPlanes; ++p) {
          int64_t at_least = 0;
          for (int32_t c = k; c < (1 << bits); ++c) at_least += codes[p][c];
          EXPECT_NEAR(static_cast<double>(at_least), expected, 4.5)
              << bits << " bits, value " << v << ", plane " << p << ", code " << k;
        }
      }
    }
  }
}

TEST_F(HtEngineTest, TwoBandLinesFillTwoRowsPerPlane) {
  ASSERT_TRUE(Prepare(2));
  QCE_HT_ENGINE* e = Bound();
  Fill({0, 0, 0, 0});
  std::memset(LineBuf_GetLine8(buffer_, 2, 1), 255, buffer_->width);  // yellow, band line 1
  Rows rows = MakeRows(2 * kPlanes);
  ASSERT_EQ(HtEngine_HalftoneBand(e, buffer_, noise_, rows.pointers.data(), nullptr, 2, 10, nullptr), 0);
  const std::vector<uint8_t> blank(static_cast<size_t>(rows.bytes), 0);
  for (int32_t r = 0; r < 2 * kPlanes; ++r)
    EXPECT_EQ(rows.Row(r), r == kPlanes + 2 ? std::vector<uint8_t>(rows.bytes, 0xFF) : blank) << r;
}

TEST_F(HtEngineTest, GrayJobsReadBufferLineZeroForEveryPlane) {
  ASSERT_TRUE(Prepare(2, kSide, 1, 7));
  QCE_HT_ENGINE* e = Bound(3, kConvGray);
  ASSERT_NE(e, nullptr);
  Fill({255, 0, 0, 0});
  // The identity gray map, four buffer positions a row.
  std::vector<int32_t> map(256 * kPlanes);
  // Row 255 holds 255 << 8 = 65280 in each of its four positions, so the gray value passes to the
  // planes unchanged.
  for (int32_t r = 0; r < 256; ++r)
    for (int32_t p = 0; p < kPlanes; ++p) map[static_cast<size_t>(r) * kPlanes + p] = r << 8;
  Rows rows = MakeRows(kPlanes);
  ASSERT_EQ(HtEngine_HalftoneBand(e, buffer_, noise_, rows.pointers.data(), nullptr, 1, 0, map.data()), 0);
  for (int32_t p = 0; p < kPlanes; ++p) EXPECT_EQ(rows.Row(p), std::vector<uint8_t>(rows.bytes, 0xFF)) << p;
  // Without the map the levels cannot be made.
  EXPECT_EQ(HtEngine_HalftoneBand(Bound(3, kConvGray), buffer_, noise_, rows.pointers.data(), nullptr, 1, 0, nullptr),
            1);
}

TEST_F(HtEngineTest, ErrorDiffusionPlanesRunTheirContexts) {
  ASSERT_TRUE(Prepare(2));
  QCE_HT_ENGINE* e = Bound(5);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(HtEngine_CreateErrorDiffusion(e, 1, 720, 720, kConvRgb, 1, 2, 5, buffer_, noise_, pool_), 0);
  // One context per ink, made in the order of the ink set.
  EXPECT_EQ(HtFakes().diffusion_codes, (std::vector<int32_t>{1, 2, 3, 0}));
  EXPECT_EQ(HtFakes().diffusion_tables, (std::vector<int32_t>(4, 4)));  // four curve stages each
  EXPECT_EQ(HtEngine_ResetErrorDiffusion(e, noise_), 0);
  EXPECT_EQ(HtFakes().resets, kPlanes);

  Fill({10, 10, 10, 10});
  Rows rows = MakeRows(2 * kPlanes);
  ASSERT_EQ(HtEngine_HalftoneBand(e, buffer_, noise_, rows.pointers.data(), nullptr, 2, 6, nullptr), 0);
  EXPECT_EQ(rows.Row(5), std::vector<uint8_t>(rows.bytes, engine_test::kDiffusionMark));
  // The driver finishes a band line across all planes before the next: four runs at y = 6, then
  // four at 7.
  EXPECT_EQ(HtFakes().runs, (std::vector<int32_t>{6, 6, 6, 6, 7, 7, 7, 7}));
  EXPECT_EQ(HtFakes().last_lines, HtFakes().runs);

  // A plane left without a context fails its band and its reset.
  e->diffusion[2] = nullptr;
  EXPECT_EQ(HtEngine_ResetErrorDiffusion(e, noise_), 1);
  EXPECT_EQ(HtEngine_HalftoneBand(e, buffer_, noise_, rows.pointers.data(), nullptr, 1, 8, nullptr), 1);
  // No context at all.
  HtFakes().diffusion_ok = false;
  // A fresh engine is used, since the first already holds contexts. With the fake refusing them,
  // creation itself fails.
  EXPECT_EQ(HtEngine_CreateErrorDiffusion(Bound(5), 1, 720, 720, kConvRgb, 1, 2, 5, buffer_, noise_, pool_), 1);
}

TEST_F(HtEngineTest, ErrorDiffusionNeedsEightBitLines) {
  ASSERT_TRUE(Prepare(2, kSide, 2));
  QCE_HT_ENGINE* e = Bound(5);
  ASSERT_NE(e, nullptr);
  // Creation accepts the 2-byte cells; the band call is what refuses them, before any context has
  // run.
  ASSERT_EQ(HtEngine_CreateErrorDiffusion(e, 1, 720, 720, kConvRgb, 2, 2, 5, buffer_, noise_, pool_), 0);
  Fill({10, 10, 10, 10});
  Rows rows = MakeRows(kPlanes);
  EXPECT_EQ(HtEngine_HalftoneBand(e, buffer_, noise_, rows.pointers.data(), nullptr, 1, 0, nullptr), 1);
  EXPECT_TRUE(HtFakes().runs.empty());
}

TEST_F(HtEngineTest, PagesInstallSwitchPositions) {
  ASSERT_TRUE(Prepare(2));
  QCE_HT_ENGINE* e = Bound();
  // The first number is the count and the positions follow, so `two` holds positions 5 and 9, and
  // entry 2 of the installed array is the last of them.
  const int32_t none[] = {0};
  const int32_t two[] = {2, 5, 9};
  EXPECT_EQ(HtEngine_StartPage(e, nullptr, pool_), 0);
  EXPECT_EQ(HtEngine_StartPage(e, reinterpret_cast<const HTIF_SWITCH_POS*>(two), pool_), 0);  // one level: any
  ASSERT_NE(e->screen.switch_positions, nullptr);
  EXPECT_EQ(e->screen.switch_positions[2], 9);
  // With line positions of its own, only a page without switches starts.
  e->positions->record_size = kLineRecordBytes;
  EXPECT_EQ(HtEngine_StartPage(e, reinterpret_cast<const HTIF_SWITCH_POS*>(two), pool_), 1);
  // A count of 0 is treated like a page without switches, so it starts where two positions were
  // refused.
  EXPECT_EQ(HtEngine_StartPage(e, reinterpret_cast<const HTIF_SWITCH_POS*>(none), pool_), 0);
}

}  // namespace
