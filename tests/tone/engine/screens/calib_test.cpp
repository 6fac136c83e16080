#include "tone/engine/screens/calib_set.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/tone/engine/pipeline/halftone_fixture.h"
#include "tone/engine/base/ink_set.h"
#include "tools/resgen/s4_engine_ids.h"

namespace {

using htres::Bytes;
using htres::Put16;
using htres::Put32;

// A calibration record of channels {ink code, position of level k}.
struct Channel {
  int32_t code;
  std::function<int32_t(int32_t k)> position;  // in the 16-bit scale, a multiple of 16
};
Bytes Record(const std::vector<Channel>& channels) {
  Bytes b(128 + 512 * channels.size(), 0);
  Put32(b, 0, static_cast<uint32_t>(b.size()));
  Put16(b, 8, 400);
  Put32(b, 16, 256);
  Put32(b, 20, 12);
  Put32(b, 24, static_cast<uint32_t>(channels.size()));
  for (size_t c = 0; c < channels.size(); ++c) {
    const size_t curve = 128 + 512 * c;
    Put32(b, 32 + 8 * c, static_cast<uint32_t>(curve));
    Put32(b, 36 + 8 * c, static_cast<uint32_t>(channels[c].code));
    for (int32_t k = 0; k < 256; ++k) Put16(b, curve + 2 * k, static_cast<uint16_t>(channels[c].position(k) / 16));
  }
  return b;
}
std::vector<Channel> AllInks(std::function<int32_t(int32_t)> position) {
  return {{1, position}, {2, position}, {3, position}, {0, position}};
}

// Dots x per-dot value of one level row.
int32_t Volume(const QCE_LEVEL_TABLE& t, const int32_t* row) {
  int32_t v = 0;
  for (int32_t j = 0; j < t.columns; ++j) v += row[j] * t.header[j];
  return v;
}

class CalibTest : public engine_test::HalftoneFixture {
 protected:
  void SetUp() override {
    HalftoneFixture::SetUp();
    photo_ = LevelTables_Create(Smb(resgen::S4DotResource(2)), 256, ink_set_, pool_);
    ASSERT_NE(photo_, nullptr);
  }
  // A set of the photo levels with a record, or a printer id and its tables.
  QCE_CALIB_SET* Set(const uint8_t* record, const uint8_t* printer_id = nullptr,
                     const QCE_KEYED_TABLE* keyed = nullptr, const QCE_INK_RES* ink_res = nullptr) {
    return CalibSet_Create(photo_, record, printer_id, keyed, "MICRO", "0", 1, 2,
                           host_.Services().compare_n_characters, ink_res, ink_set_, pool_);
  }
  std::vector<uint32_t> Curve(const QCE_CALIB_SET* s, int32_t ink, int32_t c) {
    return std::vector<uint32_t>(s->curves[ink][c], s->curves[ink][c] + s->rows);
  }
  QCE_LEVEL_TABLE_SET* photo_ = nullptr;
};

TEST_F(CalibTest, CurvesInterpolateInvertAndExtrapolateWithinTheirEntries) {
  EXPECT_EQ(Curve_FractionBits(256), 8);
  EXPECT_EQ(Curve_FractionBits(512), 7);
  EXPECT_EQ(Curve_FractionBits(300), -1);
  std::vector<uint32_t> line(256);
  for (int32_t i = 0; i < 256; ++i) line[i] = 10 * i;
  EXPECT_EQ(Curve_Interpolate(line.data(), 256, 384), 15u);
  EXPECT_EQ(Curve_Interpolate(line.data(), 256, -5), 0u);
  // Past the last entry along eight times the end's slope (80).
  EXPECT_EQ(Curve_Interpolate(line.data(), 256, 65535), 2550u + (255 * 80 >> 11));
  for (int32_t hint : {0, 1, 200, 255, 999})
    EXPECT_EQ(Curve_Invert(15, 256, line.data(), hint), 384) << hint;
  EXPECT_EQ(Curve_Invert(0, 256, line.data(), 7), 0);
  EXPECT_EQ(Curve_Invert(2550, 256, line.data(), 0), 255 << 8);
  EXPECT_EQ(Curve_Invert(2559, 256, line.data(), 0), (72 * 256 / 80) + (255 << 8));

  // A curve shorter than the slope's reach, and curves whose end is flat:
  // nothing is read before the first entry, nothing divided by a zero slope.
  std::vector<uint32_t> two = {0, 100};
  EXPECT_GT(Curve_Interpolate(two.data(), 2, 65535), 100u);
  std::vector<uint32_t> flat = {0, 40, 40, 40};  // the slope of its last rise
  EXPECT_GT(Curve_Invert(50, 4, flat.data(), 0), 3 << 14);
  EXPECT_LT(Curve_Invert(50, 4, flat.data(), 0), 4 << 14);
  std::vector<uint32_t> zero(4, 0);
  EXPECT_EQ(Curve_Invert(5, 4, zero.data(), 2), 3 << 14);
  EXPECT_EQ(Curve_Interpolate(zero.data(), 4, 65535), 0u);
}

TEST_F(CalibTest, NominalCurvesAreTheVolumeOfEachLevel) {
  QCE_INK_SET* one_bit = InkSet_Create(1, 1, 0, pool_);
  QCE_LEVEL_TABLE_SET* single =
      Levels(Uniform({10}, Amounts(1, 256, [](int32_t, int32_t r) { return 16 * r; })), 0, one_bit);
  ASSERT_NE(single, nullptr);
  QCE_CALIB_SET* s = CalibSet_Create(single, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 1,
                                     host_.Services().compare_n_characters, nullptr, one_bit, pool_);
  ASSERT_NE(s, nullptr);
  for (int32_t r = 0; r < 256; ++r) {
    ASSERT_EQ(s->curves[0][0][r], static_cast<uint32_t>(16 * r)) << r;
    ASSERT_EQ(s->curves[0][1][r], s->curves[0][0][r]) << r;
  }
  EXPECT_EQ(s->selector_a[0], kCalibCurve1);
  EXPECT_EQ(s->selector_b[0], kCalibCurve1);
  EXPECT_EQ(CalibSet_Free(s, pool_), 0);
  EXPECT_EQ(CalibSet_Free(nullptr, pool_), 6801);

  // A level that lays less ink than the one below.
  QCE_LEVEL_TABLE_SET* falling =
      Levels(Uniform({10}, Amounts(1, 256, [](int32_t, int32_t r) { return r == 100 ? 0 : 16 * r; })), 0, one_bit);
  ASSERT_NE(falling, nullptr);
  QCE_SetError(0);
  EXPECT_EQ(CalibSet_Create(falling, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 1,
                            host_.Services().compare_n_characters, nullptr, one_bit, pool_),
            nullptr);
  EXPECT_EQ(QCE_GetLastError(nullptr), 6852);
}

TEST_F(CalibTest, BrokenCalibrationRecordsAreRefused) {
  const auto identity = [](int32_t k) { return 256 * k; };
  const struct Case {
    std::string what;
    std::function<void(Bytes&)> edit;
    int32_t code;
  } cases[] = {
      {"version", [](Bytes& b) { Put16(b, 8, 401); }, 5251},
      {"entries per channel", [](Bytes& b) { Put32(b, 16, 255); }, 5252},
      {"the word 12", [](Bytes& b) { Put32(b, 20, 11); }, 5253},
      {"no channel", [](Bytes& b) { Put32(b, 24, 0); }, 5254},
      {"13 channels", [](Bytes& b) { Put32(b, 24, 13); }, 5254},
      {"too short for its channels", [](Bytes& b) { Put32(b, 0, 128 + 4 * 512 - 1); }, 5255},
      {"too short for its header", [](Bytes& b) { Put32(b, 0, 20); }, 5255},
      // A channel whose curve would end past the record.
      {"curve past the end", [](Bytes& b) { Put32(b, 32 + 8 * 3, static_cast<uint32_t>(b.size()) - 511); }, 5255},
  };
  for (const Case& c : cases) {
    Bytes record = Record(AllInks(identity));
    ASSERT_NE(Set(record.data()), nullptr) << c.what;
    c.edit(record);
    QCE_SetError(0);
    EXPECT_EQ(Set(record.data()), nullptr) << c.what;
    EXPECT_EQ(QCE_GetLastError(nullptr), c.code) << c.what;
  }
}

TEST_F(CalibTest, ARecordRebuildsTheLevelsThatLayEachVolume) {
  // Identity: every level keeps its rows.
  Bytes identity = Record(AllInks([](int32_t k) { return 256 * k; }));
  QCE_CALIB_SET* same = Set(identity.data());
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(Curve(same, 2, 1), Curve(same, 2, 0));
  std::vector<int32_t> rows(256 * 3);
  ASSERT_EQ(CalibSet_ApplyToLevels(rows.data(), same, 3), 0);
  EXPECT_EQ(rows, std::vector<int32_t>(photo_->tables[1].values, photo_->tables[1].values + 256 * 3));
  int32_t curve[256];
  ASSERT_EQ(CalibSet_GetCurve(curve, same, 1), 0);
  for (int32_t i = 0; i < 255; ++i) ASSERT_EQ(curve[i], i << 8) << i;
  EXPECT_EQ(curve[255], 255 << 8);

  // Cyan at half its positions lays half the ink of its level; an ink the
  // record does not name stays as it was.
  Bytes half = Record({{1, [](int32_t k) { return 128 * k; }}});
  QCE_CALIB_SET* s = Set(half.data());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Curve(s, 1, 1), Curve(s, 1, 0));
  ASSERT_EQ(CalibSet_ApplyToLevels(rows.data(), s, 1), 0);
  const QCE_LEVEL_TABLE& cyan = photo_->tables[0];
  for (int32_t i = 0; i < 256; ++i)
    ASSERT_NEAR(Volume(cyan, &rows[3 * i]), 128 * i, 2) << "level " << i;
  EXPECT_EQ(CalibSet_ApplyToLevels(rows.data(), s, 7), 1);  // no such ink
}

TEST_F(CalibTest, DutyScalesTheSelectedCurve) {
  QCE_CALIB_SET* s = Set(nullptr);
  ASSERT_NE(s, nullptr);
  const std::vector<uint32_t> nominal = Curve(s, 0, 1);
  int32_t duty[kQceInkMax];
  for (int32_t& d : duty) d = kDutyUnchanged;
  duty[2] = 512;
  ASSERT_EQ(CalibSet_ApplyDuty(s, duty), 0);
  EXPECT_EQ(Curve(s, 0, 1), nominal);
  EXPECT_EQ(s->curves[2][1][255], (2 * nominal[255] + 2) >> 2);  // halved, rounded
  EXPECT_EQ(s->curves[2][1][101], (2 * nominal[101] + 2) >> 2);

  // The update writes curve 2 from curve 1 and selects it, once.
  ASSERT_EQ(CalibSet_Reset(s), 0);
  ASSERT_EQ(CalibSet_Update(s, duty, 3), 0);
  EXPECT_EQ(s->selector_a[2], kCalibCurve2);
  EXPECT_EQ(s->curves[2][2][255], (2 * s->curves[2][1][255] + 2) >> 2);
  EXPECT_EQ(CalibSet_Update(s, duty, 3), 1);
  EXPECT_EQ(CalibSet_ApplyDuty(s, nullptr), 1);
  EXPECT_EQ(CalibSet_ApplyDuty(nullptr, duty), 1);
}

// Per-head gains: the printer id's bytes at the positions the keyed table
// lists for each ink and dot size, looked up in the ink resource.
class CalibGainTest : public CalibTest {
 protected:
  void SetUp() override {
    CalibTest::SetUp();
    // Rows by processing rank (black, cyan, magenta, yellow), one per dot
    // size: cyan's small dots at positions 0 and 1, its medium at 2, its
    // large at 3; the others at 0.
    std::vector<std::vector<int32_t>> rows(12, {0, 0xFF});
    rows[3] = {0, 1};
    rows[4] = {2, 0xFF};
    rows[5] = {3, 0xFF};
    htres::KeyedEntry entry{1, 2, 1, 0xFF, htres::KeyedBlock(2, 1, rows)};
    keyed_bytes_ = htres::KeyedTable(2, {htres::Name("MICRO", 1)}, {htres::Name("0", 2)}, {entry});
    keyed_ = Keyed_Parse(keyed_bytes_.data(), static_cast<int32_t>(keyed_bytes_.size()),
                         host_.Services().compare_n_characters, pool_);
    // Cyan: small 0x7000 (raised to 0x8000), medium 0x20000 (lowered to
    // 98048), large none (0x10000). Other inks: none.
    ink_bytes_ = htres::InkResource({{1, {{0, -16, 255, -16}, {0, 384, 255, 384}, {0, 0, 0, 0}}}}, 3);
    ink_res_ = InkRes_Parse(ink_bytes_.data(), static_cast<int32_t>(ink_bytes_.size()),
                            host_.Services().compare_n_characters, pool_);
    ASSERT_TRUE(keyed_ && ink_res_);
  }
  QCE_CALIB_SET* WithId(const Bytes& id) { return Set(nullptr, id.data(), keyed_, ink_res_); }

  Bytes keyed_bytes_;
  Bytes ink_bytes_;
  QCE_KEYED_TABLE* keyed_ = nullptr;
  QCE_INK_RES* ink_res_ = nullptr;
};

TEST_F(CalibGainTest, GainsAreClampedAndMissingOnesKeepTheCurve) {
  QCE_CALIB_SET* s = WithId({' ', 5, 0, 10, 20, 30, 40});
  ASSERT_NE(s, nullptr);
  const QCE_LEVEL_TABLE& cyan = photo_->tables[0];
  for (int32_t r = 0; r < 256; ++r) {
    const int32_t* a = cyan.values + 3 * r;
    const uint32_t expected = static_cast<uint32_t>((128 * a[0] * 4 + 383 * a[1] * 8 + 256 * a[2] * 16 + 128) >> 8);
    ASSERT_EQ(s->curves[0][1][r], expected) << r;
  }
  for (int32_t ink = 1; ink < 4; ++ink) EXPECT_EQ(Curve(s, ink, 1), Curve(s, ink, 0)) << ink;

  // An id of zero bytes changes nothing.
  QCE_CALIB_SET* zero = WithId({'0', 5, 0, 0, 0, 0, 0, 0});
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(Curve(zero, 0, 1), Curve(zero, 0, 0));
}

TEST_F(CalibGainTest, BrokenPrinterIdsAreRefused) {
  Bytes long_id(3 + 300, 7);
  long_id[0] = '0';
  Put16(long_id, 1, 300);
  const struct Case {
    std::string what;
    Bytes id;
    int32_t code;
  } cases[] = {
      {"a length field of 1", {' ', 1, 0}, 5351},
      {"longer than 254 bytes for one-byte positions", long_id, 6857},
      {"a position past the id", {' ', 3, 0, 10, 20}, 6851},
      {"an unknown form", {'x', 3, 0, 10, 20}, 0},
  };
  for (const Case& c : cases) {
    QCE_SetError(0);
    EXPECT_EQ(WithId(c.id), nullptr) << c.what;
    EXPECT_EQ(QCE_GetLastError(nullptr), c.code) << c.what;
  }
}

}  // namespace
