// The export blob of creation mode 2, walked record by record and compared
// with the objects a mode-3 job builds for halftoning; and the record
// writers on their own where the sample printer does not reach them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/export_blob_reader.h"
#include "tests/tone/engine/export/export_fixture.h"
#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/colour/gray_lut.h"
#include "tone/engine/colour/lut_build.h"
#include "tone/engine/export/table_export.h"
#include "tone/engine/halftone/ht_stages.h"
#include "tone/engine/pipeline/plane_stages.h"
#include "tone/kernels/kernel_services.h"
#include "tools/writers/halftone_res_builder.h"

namespace {

using blob::U16;
using blob::U32;
using blob::U8;

// The row-pair walk visits kSide / 2 pairs, so it covers the whole matrix as long as the side is
// even.
constexpr int32_t kSide = resgen::kS4MatrixSide;

// The tests find records by position. With four inks and one plane, 0 is the LUT, 1 the grid, 2 to
// 5 the levels, 6 and 7 the matrix, 8 to 19 the matrix indexes and 20 to 23 the origins. A second
// LUT record would shift everything after it by one.
class ExportBlobTest : public engine_test::ExportFixture {
 protected:
  // A failed read is reported without ending the test, since a fatal assertion cannot be used in a
  // function that returns a value. Callers therefore check the record count before they index.
  std::vector<blob::Record> Records(const QCE_JOB* job) {
    std::vector<blob::Record> records;
    std::string error;
    EXPECT_TRUE(blob::ReadRecords(job->export_blob.data, static_cast<size_t>(job->export_blob.size), &records,
                                  &error))
        << error;
    return records;
  }
  // Records 6 to 23 of a four-ink job: the one matrix of every ink in row
  // pairs, index 0 at every level (the stage has one level), and the
  // origins at level 0 (y 0 on the table-export rows).
  static void ExpectMatrixAndOriginRecords(const QCE_JOB* job, const std::vector<blob::Record>& r,
                                           bool y_origins_zero) {
    const int32_t inks = 4;
    // The highest index used here is 20 + 3 = 23. A fatal failure leaves this helper but not the
    // test that called it.
    ASSERT_GE(r.size(), 24u);
    EXPECT_EQ(r[6].tag, kExportTagMatrices);
    EXPECT_EQ(U8(r[6].body, 4), 1u);
    const blob::Record& m = r[7];
    EXPECT_EQ(m.tag, kExportTagMatrices + 0x10);
    EXPECT_EQ(U16(m.body, 4), static_cast<uint32_t>(kSide));
    EXPECT_EQ(U16(m.body, 6), static_cast<uint32_t>(kSide));
    EXPECT_EQ(U8(m.body, 8), 1u);
    EXPECT_EQ(U8(m.body, 9), 1u);  // the y shift, 0, follows
    EXPECT_EQ(U16(m.body, 10), 0u);
    const std::vector<uint16_t>& t = resgen::S4BlueNoiseThresholds();
    for (int32_t pair = 0; pair < kSide / 2; ++pair)
      for (int32_t x = 0; x < kSide; ++x) {
        // Two matrix rows are interleaved: after 16 bytes, each 4-byte cell holds the thresholds
        // of rows 2 * pair and 2 * pair + 1 at the same x. Pair 1, x 0 lies at 16 + 4 * kSide and
        // holds column 0 of rows 2 and 3.
        const size_t at = 16 + 4 * (static_cast<size_t>(pair) * kSide + x);
        ASSERT_EQ(U16(m.body, at), t[(2 * pair) * kSide + x]) << pair << " " << x;
        ASSERT_EQ(U16(m.body, at + 2), t[(2 * pair + 1) * kSide + x]) << pair << " " << x;
      }
    for (int32_t i = 0; i < inks; ++i) {
      EXPORT_INK_TAGS tags;
      ASSERT_TRUE(Export_InkTags(InkSet_GetCode(job->ink_set, i), &tags));
      // Ink i's three index records start at 8 + 3 * i, so ink 2, level 1 is record 8 + 6 + 1 =
      // 15. The twelve of them end at 19, which is why the origins start at 20.
      for (int32_t l = 0; l < 3; ++l) {
        EXPECT_EQ(r[8 + 3 * i + l].tag, tags.matrix[l]);
        EXPECT_EQ(U8(r[8 + 3 * i + l].body, 4), 0u);
      }
      const QCE_ORIGIN_PAIR* pair = SmbStage_GetLevelPair(PlaneStages_GetValue(job->stages, 0), 0, i);
      ASSERT_NE(pair, nullptr);
      const blob::Record& o = r[20 + i];
      EXPECT_EQ(o.tag, tags.origin);
      EXPECT_EQ(U16(o.body, 4), static_cast<uint32_t>(pair->x));
      EXPECT_EQ(U16(o.body, 6), static_cast<uint32_t>(pair->y));
      // Reads as an implication: with y_origins_zero false any y passes, with it true y must be 0.
      EXPECT_TRUE(!y_origins_zero || pair->y == 0);
    }
  }
};

TEST_F(ExportBlobTest, EachRecordEqualsTheJobsObjects) {
  const struct Case {
    const char* what;
    bool cmyk;
    int32_t bits;
    // Read by the RGB cases; Cmyk() sets its own intent, so the CMYK cases leave this at 0.
    int32_t intent;
  } cases[] = {
      {"photo", false, 2, resgen::kS4ExportIntents[0]},
      {"draft", false, 1, resgen::kS4ExportIntents[1]},
      {"CMYK photo", true, 2, 0},
      {"CMYK draft", true, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.cmyk)
      Cmyk(c.bits);
    else
      Rgb(c.bits, resgen::kS4ExportMedia, c.intent);
    // Both mode bits are needed: the export bit produces the blob, and the halftone bit keeps
    // job->stages, which a job of the export mode alone leaves null.
    QCE_HANDLE job = Started(QCE_CREATE_MODE_HALFTONE | QCE_CREATE_MODE_EXPORT);
    ASSERT_NE(job, nullptr);
    const std::vector<blob::Record> r = Records(job);
    const int32_t inks = 4;
    // LUT, grid, four levels, two matrix records, twelve matrix indexes and four origins: 24
    // records. The check is fatal because the fixed indexes below rely on it.
    ASSERT_EQ(r.size(), 1u + 1u + inks + 2u + 3u * inks + inks);

    // LUT: the dense table's nodes unpacked, N bytes each.
    const DENSE_LUT* dense = c.cmyk ? PlaneStages_GetCmykLut(job->stages, 0) : PlaneStages_GetRgbLut(job->stages, 0);
    ASSERT_NE(dense, nullptr);
    // Nodes per axis: three axes of 64 give 262144 nodes, four axes of 32 give 1048576. At four
    // bytes a node the bodies are 1048592 and 4194320 bytes with their 16-byte head.
    const int32_t g = c.cmyk ? 32 : 64;
    const size_t nodes = c.cmyk ? size_t{32} * 32 * 32 * 32 : size_t{64} * 64 * 64;
    EXPECT_EQ(r[0].tag, c.cmyk ? 48u : 16u);
    EXPECT_EQ(U32(r[0].body, 0), 1u);
    EXPECT_EQ(U8(r[0].body, 4), 4u);
    EXPECT_EQ(U8(r[0].body, 5), 1u);  // output_type
    EXPECT_EQ(U16(r[0].body, 6), static_cast<uint32_t>(g));
    ASSERT_EQ(r[0].body.size(), 16 + nodes * inks);
    // Mismatches are counted and checked once, so a wrong table gives one failure instead of up to
    // four million.
    size_t differing = 0;
    // Four inks fit one 32-bit word, so node i is nodes[i]. With five inks a node takes two words,
    // as the dense writer test below shows.
    for (size_t i = 0; i < nodes; ++i)
      for (int32_t k = 0; k < inks; ++k)
        differing += r[0].body[16 + i * inks + k] != ((dense->nodes[i] >> NodeInkShift(k)) & 0xFF);
    EXPECT_EQ(differing, 0u);

    // Grid: the dense grid positions.
    EXPECT_EQ(r[1].tag, kExportTagGrid);
    EXPECT_EQ(U16(r[1].body, 4), static_cast<uint32_t>(g));
    // Sized for the larger RGB grid; the CMYK grid fills the first 32 entries.
    int32_t grid[64];
    ASSERT_EQ(DenseLut_GetGridNodes(grid, g, c.cmyk ? 4 : 3), 0);
    for (int32_t i = 0; i < g; ++i) ASSERT_EQ(U8(r[1].body, 6 + i), static_cast<uint32_t>(grid[i])) << i;

    // Levels: per ink its dot table; no keyed table, segments or curve.
    const QCE_LEVEL_TABLE_SET* levels = CurveStage_GetLevelTables(PlaneStages_GetCurveStage(job->stages, 0, 0));
    for (int32_t i = 0; i < inks; ++i) {
      EXPORT_INK_TAGS tags;
      ASSERT_TRUE(Export_InkTags(InkSet_GetCode(job->ink_set, i), &tags));
      const blob::Record& rec = r[2 + i];
      const QCE_LEVEL_TABLE& t = levels->tables[i];
      EXPECT_EQ(rec.tag, tags.level);
      EXPECT_EQ(U32(rec.body, 0), 2u);
      EXPECT_EQ(U8(rec.body, 4), static_cast<uint32_t>(t.columns));
      EXPECT_EQ(U16(rec.body, 8), 4080u);
      EXPECT_EQ(U16(rec.body, 10), 256u);
      // The dot rows follow a 28-byte head and one 16-bit header value per column, so three
      // columns put them at 28 + 6 = 34.
      const uint32_t rows_at = 28 + 2 * t.columns;
      EXPECT_EQ(U32(rec.body, 12), rows_at);
      // These two are the offsets of the keyed table and the segments, with 0 for an absent part.
      // The keyed writer test below finds 46 and 60 in the same places.
      EXPECT_EQ(U32(rec.body, 16), 0u);
      EXPECT_EQ(U32(rec.body, 20), 0u);
      EXPECT_EQ(U32(rec.body, 24), 0u);  // identity calibration curve
      for (int32_t j = 0; j < t.columns; ++j) EXPECT_EQ(U16(rec.body, 28 + 2 * j), 10u * t.header[j]);
      for (int32_t v = 0; v < t.rows * t.columns; ++v)
        ASSERT_EQ(U16(rec.body, rows_at + 2 * v), static_cast<uint32_t>(t.values[v])) << v;
      // The body is padded to a multiple of four. Three columns end at 34 + 2 * 256 * 3 = 1570,
      // which rounds up to 1572.
      EXPECT_EQ(rec.body.size(), (rows_at + 2 * 256 * t.columns + 3) / 4 * 4);
    }

    ExpectMatrixAndOriginRecords(job, r, !c.cmyk);
    // The closing record.
    const uint8_t* end = job->export_blob.data + job->export_blob.size - 8;
    EXPECT_EQ(std::vector<uint8_t>(end, end + 8), std::vector<uint8_t>(8, 0));
  }
}

// A gray job's blob: the gray LUT's entries, the grid 0 to 255, and per ink
// its dot table doubled to 512 rows (even rows the table's own, odd rows
// between their neighbours), which the LUT's amounts address in half rows.
TEST_F(ExportBlobTest, GrayRecordsEqualTheJobsObjects) {
  for (int32_t bits : {2, 1}) {
    SCOPED_TRACE(bits == 2 ? "gray photo" : "gray draft");
    Rgb(bits, resgen::kS4Media, resgen::kS4GrayIntent);
    QCE_HANDLE job = Started(QCE_CREATE_MODE_HALFTONE | QCE_CREATE_MODE_EXPORT);
    ASSERT_NE(job, nullptr);
    const std::vector<blob::Record> r = Records(job);
    const int32_t inks = 4;
    ASSERT_EQ(r.size(), 1u + 1u + inks + 2u + 3u * inks + inks);

    // LUT: 256 entries of N 16-bit amounts.
    const QCE_GRAY_LUT* gray = PlaneStages_GetGrayLut(job->stages, 0);
    ASSERT_NE(gray, nullptr);
    ASSERT_EQ(gray->inks, inks);
    EXPECT_EQ(r[0].tag, 32u);
    EXPECT_EQ(U32(r[0].body, 0), 1u);
    EXPECT_EQ(U8(r[0].body, 4), 4u);
    EXPECT_EQ(U8(r[0].body, 5), 1u);  // output_type
    EXPECT_EQ(U16(r[0].body, 6), 256u);
    ASSERT_EQ(r[0].body.size(), 16u + 256 * inks * 2);
    size_t differing = 0;
    for (int32_t e = 0; e < 256; ++e)
      for (int32_t k = 0; k < inks; ++k) {
        // A LUT with fewer than 256 entries repeats its last one up to the grid's end: with three
        // entries, e = 200 reads entry 2.
        const int32_t from = std::min(e, gray->entries - 1);
        differing += U16(r[0].body, 16 + 2 * (static_cast<size_t>(e) * inks + k)) !=
                     static_cast<uint32_t>(gray->table[static_cast<size_t>(from) * gray->inks + k]);
      }
    EXPECT_EQ(differing, 0u);

    EXPECT_EQ(r[1].tag, kExportTagGrid);
    EXPECT_EQ(U16(r[1].body, 4), 256u);
    for (int32_t i = 0; i < 256; ++i) ASSERT_EQ(U8(r[1].body, 6 + i), static_cast<uint32_t>(i));

    const QCE_LEVEL_TABLE_SET* levels = CurveStage_GetLevelTables(PlaneStages_GetCurveStage(job->stages, 0, 0));
    for (int32_t i = 0; i < inks; ++i) {
      SCOPED_TRACE("ink " + std::to_string(i));
      EXPORT_INK_TAGS tags;
      ASSERT_TRUE(Export_InkTags(InkSet_GetCode(job->ink_set, i), &tags));
      const blob::Record& rec = r[2 + i];
      const QCE_LEVEL_TABLE& t = levels->tables[i];
      // Fatal because the comparison below reads rows 0 to 255 of the table and expects exactly
      // twice as many in the record.
      ASSERT_EQ(t.rows, 256);
      const int32_t c = t.columns;
      EXPECT_EQ(rec.tag, tags.level);
      EXPECT_EQ(U8(rec.body, 4), static_cast<uint32_t>(c));
      EXPECT_EQ(U16(rec.body, 10), 512u);
      const uint32_t rows_at = 28 + 2 * c;
      EXPECT_EQ(U32(rec.body, 12), rows_at);
      EXPECT_EQ(U32(rec.body, 24), 0u);  // identity calibration curve
      for (int32_t j = 0; j < c; ++j) EXPECT_EQ(U16(rec.body, 28 + 2 * j), 10u * t.header[j]);
      // Checked before doubled() reads as far as row 511. Three columns give 34 + 3072 = 3106,
      // padded to 3108.
      ASSERT_EQ(rec.body.size(), (rows_at + 2 * 512 * c + 3) / 4 * 4);
      auto doubled = [&](int32_t row, int32_t j) {
        return static_cast<int32_t>(U16(rec.body, rows_at + 2 * (row * c + j)));
      };
      auto plain = [&](int32_t row, int32_t j) { return t.values[row * c + j]; };
      for (int32_t n = 0; n < 256; ++n)
        for (int32_t j = 0; j < c; ++j) {
          ASSERT_EQ(doubled(2 * n, j), plain(n, j)) << "row " << 2 * n;
          // The last row has no successor, so the clamp makes both bounds row 255 and row 511 must
          // equal it exactly.
          const int32_t next = plain(std::min(n + 1, 255), j);
          // Odd rows are held between their neighbours without fixing the rounding. Row 201 lies
          // between the table's rows 100 and 101; if those hold 7 and 4, any value from 4 to 7
          // passes, so falling columns are covered too.
          ASSERT_GE(doubled(2 * n + 1, j), std::min(plain(n, j), next)) << "row " << 2 * n + 1;
          ASSERT_LE(doubled(2 * n + 1, j), std::max(plain(n, j), next)) << "row " << 2 * n + 1;
        }
      for (int32_t j = 0; j < c; ++j) EXPECT_EQ(doubled(511, j), plain(255, j));
    }

    ExpectMatrixAndOriginRecords(job, r, false);
  }
}

TEST_F(ExportBlobTest, TheSameBytesInModes2And3AndOnEveryRun) {
  for (int32_t intent : {resgen::kS4ExportIntents[0], resgen::kS4GrayIntent}) {
    SCOPED_TRACE(intent);
    // The first pass runs on the RGB export setup that SetUp() made; the gray pass needs other
    // media and its own intent.
    if (intent == resgen::kS4GrayIntent) Rgb(2, resgen::kS4Media, intent);
    // The three jobs stay alive together until TearDown(), so each blob still exists when it is
    // compared.
    QCE_HANDLE a = Started(QCE_CREATE_MODE_EXPORT);
    QCE_HANDLE b = Started(QCE_CREATE_MODE_EXPORT);
    QCE_HANDLE c = Started(QCE_CREATE_MODE_HALFTONE | QCE_CREATE_MODE_EXPORT);
    ASSERT_TRUE(a && b && c);
    // Keeps the comparisons below from passing on empty blobs.
    EXPECT_GT(a->export_blob.size, 0);
    EXPECT_EQ(Blob(a), Blob(b));
    EXPECT_EQ(Blob(a), Blob(c));
    // Mode 2 keeps neither the converter nor a halftone pipeline.
    EXPECT_EQ(a->converter, nullptr);
    EXPECT_EQ(a->stages, nullptr);
  }
}

TEST_F(ExportBlobTest, ACalibratedInkCarriesItsCurveTable) {
  // Ink 0 gets half the value of the others. An entry of 1024 leaves the curve at identity, which
  // shows below as offset 0 for inks 1 to 3.
  std::vector<int32_t> duty(kQceInkMax, 1024);
  duty[0] = 512;
  // Started() would start the job at once, so this test creates it, sets the calibration and then
  // starts it.
  QCE_HANDLE job = Create(QCE_CREATE_MODE_HALFTONE | QCE_CREATE_MODE_EXPORT);
  ASSERT_EQ(QCE_SetValue(job, QCE_CALIB_MDF, duty.data()), 0);
  ASSERT_EQ(QCE_StartJob(job), 0) << QCE_GetLastError(nullptr);
  const std::vector<blob::Record> r = Records(job);
  ASSERT_GE(r.size(), 6u);
  const CURVE_STAGE* stage = PlaneStages_GetCurveStage(job->stages, 0, 0);
  for (int32_t i = 0; i < 4; ++i) {
    const blob::Record& rec = r[2 + i];
    const uint32_t at = U32(rec.body, 24);
    int32_t curve[256];
    ASSERT_EQ(CurveStage_GetCurve(stage, curve, InkSet_GetCode(job->ink_set, i)), 0);
    if (i != 0) {
      EXPECT_EQ(at, 0u) << i;
      continue;
    }
    // The curve follows the dot rows directly: 28 bytes of head, 6 of column headers and 1536 of
    // rows put it at 1570. The literal 3 ties this check to a three-column table.
    ASSERT_EQ(at, 28 + 6 + 2 * 256 * 3);
    EXPECT_EQ(U16(rec.body, at), 256u);
    EXPECT_EQ(U8(rec.body, at + 2), 16u);
    for (int32_t v = 0; v < 256; ++v) ASSERT_EQ(U16(rec.body, at + 4 + 2 * v), static_cast<uint32_t>(curve[v])) << v;
    // Shows that the setting took effect: an identity curve would end at 255 << 8 = 65280, and
    // matching the stage's own curve would not reveal that.
    EXPECT_NE(curve[255], 255 << 8);
  }
}

TEST_F(ExportBlobTest, TwoRgbPlanesWriteTags16And17) {
  // Naming a second intent here gives the job a second RGB plane. Its LUT record comes right after
  // the first with the tag one higher, and both share the single grid record that follows.
  option_.intchg_intent_type = resgen::kS4ExportIntents[1];
  QCE_HANDLE job = Started(QCE_CREATE_MODE_EXPORT);
  ASSERT_NE(job, nullptr);
  const std::vector<blob::Record> r = Records(job);
  ASSERT_GE(r.size(), 3u);
  EXPECT_EQ(r[0].tag, 16u);
  EXPECT_EQ(r[1].tag, 17u);
  EXPECT_EQ(r[2].tag, kExportTagGrid);
}

// ---- Writers on their own ----------------------------------------------------

class ExportWriterTest : public engine_test::ExportFixture {
 protected:
  void SetUp() override {
    ExportFixture::SetUp();
    pool_ = Pool_Create(host_.Services().allocate, host_.Services().free);
  }
  void TearDown() override {
    // The pool was made with the host's free callback, so it is destroyed while host_ still
    // exists.
    Pool_Destroy(pool_);
    ExportFixture::TearDown();
  }
  // Runs a writer twice and checks that sizing and writing agree.
  template <typename W>
  std::vector<uint8_t> Write(W writer) {
    // With a null cursor a writer returns its size and writes nothing. With a cursor it must
    // return the same size and advance the cursor by exactly that much.
    const int32_t size = writer(nullptr);
    std::vector<uint8_t> bytes(static_cast<size_t>(size) + 16, 0xEE);
    uint8_t* cursor = bytes.data();
    EXPECT_EQ(writer(&cursor), size);
    EXPECT_EQ(cursor - bytes.data(), size);
    // The 16 spare bytes must keep their 0xEE fill, which exposes a writer that runs past the size
    // it reported.
    for (size_t i = static_cast<size_t>(size); i < bytes.size(); ++i) EXPECT_EQ(bytes[i], 0xEE) << i;
    bytes.resize(static_cast<size_t>(size));
    return bytes;
  }
  QCE_POOL* pool_ = nullptr;
};

TEST_F(ExportWriterTest, TheGrayRecordRepeatsItsLastEntryToTheGrid) {
  // Three entries of two inks.
  int32_t table[] = {10, 20, 30, 40, 50, 60};
  QCE_GRAY_LUT gray{table, 3, 2};
  QCE_LUT lut{&gray, kLutTypeGray};
  const std::vector<uint8_t> bytes =
      Write([&](uint8_t** c) { return ExportLutRecord(c, &lut, 256, 2, 2, 0, kLutTypeGray, 0); });
  std::vector<blob::Record> r;
  std::string error;
  // The reader expects a closing record, which a single writer does not produce, so eight zero
  // bytes are added.
  std::vector<uint8_t> closed = bytes;
  closed.insert(closed.end(), 8, 0);
  ASSERT_TRUE(blob::ReadRecords(closed.data(), closed.size(), &r, &error)) << error;
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].tag, 32u);
  EXPECT_EQ(U16(r[0].body, 6), 256u);
  ASSERT_EQ(r[0].body.size(), 16u + 256 * 2 * 2);
  for (int32_t e = 0; e < 256; ++e) {
    const int32_t from = e < 3 ? e : 2;
    // Each entry takes four bytes, two for each ink. Entry 3 is past the table's end, so offsets
    // 28 and 30 hold 50 and 60, the last pair.
    EXPECT_EQ(U16(r[0].body, 16 + 4 * e), static_cast<uint32_t>(table[2 * from])) << e;
    EXPECT_EQ(U16(r[0].body, 18 + 4 * e), static_cast<uint32_t>(table[2 * from + 1])) << e;
  }
  // More inks than the LUT holds, and a gray grid that is not 256.
  EXPECT_EQ(ExportLutRecord(nullptr, &lut, 256, 3, 3, 0, kLutTypeGray, 0), 0);
  EXPECT_EQ(ExportGridRecord(nullptr, &lut, 255, kLutTypeGray), 0);
  const std::vector<uint8_t> grid = Write([&](uint8_t** c) { return ExportGridRecord(c, &lut, 256, kLutTypeGray); });
  // Record head 8, then 4 bytes, the 16-bit count, 256 positions and 2 bytes of padding: 272 in
  // all. The positions start at byte 14.
  ASSERT_EQ(grid.size(), 8u + 4 + 2 + 256 + 2);
  for (int32_t i = 0; i < 256; ++i) EXPECT_EQ(grid[14 + i], i);
}

TEST_F(ExportWriterTest, DenseRecordsReadNoMoreInksThanTheLutHolds) {
  // A 2-node-per-axis table of 5 inks (two words a node), room for the
  // 16 nodes of four axes.
  std::vector<uint32_t> nodes(16 * 2);
  // The multiplier stops at 32, so the largest byte is 4 * 32 = 128 and nothing carries. The four
  // bytes of a word stay distinct, and a swapped ink shows.
  for (size_t i = 0; i < nodes.size(); ++i) nodes[i] = static_cast<uint32_t>(0x01020304u * (i + 1));
  DENSE_LUT dense{};
  dense.nodes = nodes.data();
  QCE_LUT lut{&dense, kLutTypeRgb};
  const std::vector<uint8_t> bytes =
      Write([&](uint8_t** c) { return ExportLutRecord(c, &lut, 2, 5, 5, 1, kLutTypeRgb, 1); });
  EXPECT_EQ(U32(bytes, 0), 17u);  // class 1
  // Three axes of two nodes make 8 nodes, and five bytes for each make 40, after the 8-byte record
  // head and the 16-byte LUT head.
  ASSERT_EQ(bytes.size(), 8u + 16 + 40);
  // Inks 0 to 3 come from a node's first word and ink 4 from its second: node 3, ink 4 is read
  // from nodes[7].
  for (int32_t i = 0; i < 8; ++i)
    for (int32_t k = 0; k < 5; ++k)
      EXPECT_EQ(bytes[24 + 5 * i + k], (nodes[2 * i + k / 4] >> NodeInkShift(k)) & 0xFF) << i << " " << k;
  const struct Case {
    const char* what;
    int32_t inks, lut_inks, tag_class;
  } refused[] = {
      {"six inks from a five-ink LUT", 6, 5, 0},
      {"tag class 2", 5, 5, 2},
  };
  for (const Case& c : refused)
    EXPECT_EQ(ExportLutRecord(nullptr, &lut, 2, c.inks, c.lut_inks, 1, kLutTypeRgb, c.tag_class), 0) << c.what;
  QCE_LUT cmyk{&dense, kLutTypeCmyk};
  // Class 1 leaves the CMYK tag at 48, where it turned the RGB tag into 17. Writing four inks from
  // a five-ink LUT is allowed; each node still spans two words.
  EXPECT_EQ(U32(Write([&](uint8_t** c) { return ExportLutRecord(c, &cmyk, 2, 4, 5, 1, kLutTypeCmyk, 1); }), 0), 48u);
}

TEST_F(ExportWriterTest, KeyedValuesArePaddedToTheLongestListAndSegmentsDefault) {
  const QCE_INK_SET* inks = InkSet_Create(1, 2, 0, pool_);
  ASSERT_NE(inks, nullptr);
  // Every ink: dot size 0 has four values, 1 has two, 2 has one.
  std::vector<std::vector<int32_t>> rows;
  for (int32_t i = 0; i < 4; ++i) {
    rows.push_back({1, 2, 3, 4});
    rows.push_back({5, 6, 0xFF, 0xFF});
    rows.push_back({7, 0xFF, 0xFF, 0xFF});
  }
  const htres::Bytes block = htres::KeyedBlock(4, 1, rows);
  int32_t values[6] = {10, 20, 30, 40, 50, 60};
  // Two rows of three columns, stored row by row: 10, 20, 30 and then 40, 50, 60.
  QCE_LEVEL_TABLE t{2, 3, {4, 8, 16}, values};
  const std::vector<uint8_t> bytes = Write([&](uint8_t** c) {
    return ExportLevelRecord(c, &t, 1, block.data(), static_cast<int32_t>(block.size()), 1, nullptr, nullptr, inks);
  });
  // The parts lie end to end: dot rows at 34 take 12 bytes, keyed values at 46 take 14, segments
  // at 60 take 2 + 3 * 8 = 26. That ends at 86, padded to 88.
  ASSERT_EQ(bytes.size(), 8u + 88);
  EXPECT_EQ(U32(bytes, 0), 0x10001u);
  const std::vector<uint8_t> body(bytes.begin() + 8, bytes.end());
  EXPECT_EQ(U16(body, 28), 40u);  // header values times 10
  EXPECT_EQ(U16(body, 32), 160u);
  EXPECT_EQ(U32(body, 12), 34u);
  for (int32_t v = 0; v < 6; ++v) EXPECT_EQ(U16(body, 34 + 2 * v), static_cast<uint32_t>(values[v]));
  EXPECT_EQ(U32(body, 16), 46u);
  // A two-byte head and three lists of four bytes each; the shorter lists are filled up with 0xFF.
  const std::vector<uint8_t> keyed(body.begin() + 46, body.begin() + 60);
  EXPECT_EQ(keyed, (std::vector<uint8_t>{4, 1, 1, 2, 3, 4, 5, 6, 0xFF, 0xFF, 7, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(U32(body, 20), 60u);
  EXPECT_EQ(U16(body, 60), 1u);
  // With both pointer arguments null, every column gets the same default of four 16-bit values, 8
  // bytes apart, and the curve offset below stays 0.
  for (int32_t j = 0; j < 3; ++j) {
    EXPECT_EQ(U16(body, 62 + 8 * j), 0u);
    EXPECT_EQ(U16(body, 64 + 8 * j), 128u);
    EXPECT_EQ(U16(body, 66 + 8 * j), 255u);
    EXPECT_EQ(U16(body, 68 + 8 * j), 128u);
  }
  EXPECT_EQ(U32(body, 24), 0u);
  // A keyed form other than 1 or 2 fails the record.
  EXPECT_EQ(ExportLevelRecord(nullptr, &t, 1, block.data(), static_cast<int32_t>(block.size()), 3, nullptr, nullptr,
                              inks),
            0);
}

TEST_F(ExportWriterTest, ARecordOfAnUnknownInkCodeFails) {
  int32_t values[256] = {};
  QCE_LEVEL_TABLE t{256, 1, {16}, values};
  // The control case: code 1 succeeds with the same null arguments, so the zeros in the loop come
  // from the ink code.
  EXPECT_GT(ExportLevelRecord(nullptr, &t, 1, nullptr, 0, 0, nullptr, nullptr, nullptr), 0);
  for (int32_t code : {6, 8, 10, 26, -1}) {
    // A null result pointer is passed on purpose: an unknown code must be refused before any tag
    // is stored.
    EXPECT_FALSE(Export_InkTags(code, nullptr)) << code;
    EXPECT_EQ(ExportLevelRecord(nullptr, &t, code, nullptr, 0, 0, nullptr, nullptr, nullptr), 0) << code;
  }
  // Codes 0 and 12 share their tags.
  EXPORT_INK_TAGS a, b;
  ASSERT_TRUE(Export_InkTags(0, &a) && Export_InkTags(12, &b));
  EXPECT_EQ(a.level, 0x10004u);
  EXPECT_EQ(b.matrix[2], 0x40142u);
  EXPECT_EQ(a.origin, b.origin);
}

}  // namespace

namespace {

class ExportModesTest : public engine_test::ExportFixture {};

TEST_F(ExportModesTest, AnExportJobHalftonesAsMode1OrNotAtAll) {
  for (int32_t bits : {1, 2}) {
    Rgb(bits, resgen::kS4Media, resgen::kS4Intent);
    int32_t status = -1;
    const auto plain = Dots(Started(QCE_CREATE_MODE_HALFTONE), &status);
    ASSERT_EQ(status, 0);
    // Dots() feeds both jobs the same ramp, so the mode bit is the one difference between the two
    // results.
    const auto with_blob = Dots(Started(QCE_CREATE_MODE_HALFTONE | QCE_CREATE_MODE_EXPORT), &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(with_blob, plain) << bits;
    // Without mode bit 1 there is nothing to halftone with.
    QCE_HANDLE blob_only = Started(QCE_CREATE_MODE_EXPORT);
    ASSERT_NE(blob_only, nullptr);
    EXPECT_EQ(QCE_StartPage(blob_only, nullptr), 602);
    // Null rows are enough here, because the call is expected to return its error without touching
    // any row.
    std::vector<uint8_t*> none(16, nullptr);
    EXPECT_EQ(QCE_Halftone(blob_only, none.data(), nullptr, none.data(), nullptr, kWidth, 0, 1, 0), 702);
  }
}

}  // namespace
