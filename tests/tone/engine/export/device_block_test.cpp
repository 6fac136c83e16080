// The device block of creation mode 4 on the sample printer's table-export
// rows: the info record, the tables against the job's objects, the device
// table, and the refusals of the engine interface and of the writers.
#include "tone/engine/export/device_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/tone/engine/export/export_fixture.h"
#include "tests/tone/engine/pipeline/halftone_fixture.h"
#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/colour/gray_lut.h"
#include "tone/engine/colour/lut_build.h"
#include "tone/engine/halftone/ht_stages.h"
#include "tone/engine/halftone/multi_level_map.h"
#include "tone/engine/pipeline/plane_stages.h"
#include "tone/engine/resources/resource_set.h"
#include "tone/kernels/kernel_services.h"
#include "tools/writers/halftone_res_builder.h"

namespace {

// The map checks split the matrix into kSide / kTile tiles per row and per column, so the side has
// to be a multiple of the tile.
constexpr int32_t kSide = resgen::kS4MatrixSide;
constexpr int32_t kTile = resgen::kS4TileSide;

// The index counts 16-bit elements, not bytes: element 3 is read from bytes 6 and 7, low byte
// first.
uint32_t Le16(const uint8_t* p, size_t i) { return p[2 * i] | p[2 * i + 1] << 8; }
// The index counts 32-bit words, so Le32(info, 10) starts at byte 40. Le16 returns an unsigned
// value, which keeps the shift by 16 clear of signed overflow.
uint32_t Le32(const uint8_t* p, size_t i) { return Le16(p, 2 * i) | Le16(p, 2 * i + 1) << 16; }

// Adds job helpers to the export fixture. Started yields a running job, while Create leaves a gap
// before QCE_StartJob in which a test can still set values.
class DeviceBlockTest : public engine_test::ExportFixture {
 protected:
  // A mode-5 job (halftoning and the device block), so the block's tables
  // can be compared with the job's own objects.
  QCE_HANDLE Both() { return Started(QCE_CREATE_MODE_HALFTONE | QCE_CREATE_MODE_DEVICE); }
  // Builds a duty record in place: the 16 marker bytes fill the first four entries, the factor
  // follows in entry 4, and the remaining entries are set to -1. A factor of 512 halves a device
  // table, as the scaling test shows.
  static void DutyFactor(QCE_OPTION* option, int32_t factor) {
    std::memcpy(option->multi_duty, kDutyFactorMarker, 16);
    option->multi_duty[4] = factor;
    for (int32_t i = 5; i < kQceInkMax; ++i) option->multi_duty[i] = -1;
  }
};

// The record mixes bytes and words, so the checks use both kinds of offset: word 0, ink codes at
// bytes 4 to 11, words 3 to 6 at bytes 12 to 27, buffer codes at 28 to 35, the ink count at 36,
// and words 10 to 17 from byte 40.
TEST_F(DeviceBlockTest, TheInfoRecordFieldByField) {
  QCE_HANDLE job = Started(QCE_CREATE_MODE_DEVICE);
  ASSERT_NE(job, nullptr);
  const uint8_t* info = job->device_block.info;
  ASSERT_NE(info, nullptr);
  ASSERT_EQ(Pool_GetSize(job->pool, info), kDeviceInfoSize);
  EXPECT_EQ(Le32(info, 0), 0u);
  // Eight slots are present whatever the ink count; those past the four inks in use hold 0xFF.
  for (int32_t i = 0; i < 8; ++i)
    EXPECT_EQ(info[4 + i], i < 4 ? static_cast<uint32_t>(InkSet_GetCode(job->ink_set, i)) : 0xFFu) << i;
  EXPECT_EQ(Le32(info, 3), static_cast<uint32_t>(resgen::kS4DoubleGamma));
  EXPECT_EQ(Le32(info, 4), static_cast<uint32_t>(resgen::kS4DoubleGamma));
  EXPECT_EQ(Le32(info, 5), 3u);   // dimensions of the lookup table
  EXPECT_EQ(Le32(info, 6), 64u);  // grid
  // The four inks' buffer codes in ink order, then 0xFF for the unused slots. The order differs
  // from 0, 1, 2, 3, so a writer that stored plain indices would fail here.
  const uint8_t buffer_codes[8] = {1, 2, 3, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(std::vector<uint8_t>(info + 28, info + 36), std::vector<uint8_t>(buffer_codes, buffer_codes + 8));
  EXPECT_EQ(info[36], 4);
  // Three zero bytes after the count at byte 36 bring the next word to byte 40, which is word 10.
  EXPECT_EQ(std::vector<uint8_t>(info + 37, info + 40), std::vector<uint8_t>(3, 0));
  // All eight words hold 1024, including those of the four unused ink slots.
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(Le32(info, 10 + i), 1024u) << i;
  // Mode 4 keeps neither the converter nor a halftone pipeline.
  EXPECT_EQ(job->converter, nullptr);
  EXPECT_EQ(job->stages, nullptr);
  EXPECT_GT(job->device_block.size, static_cast<int32_t>(sizeof(DEVICE_HEADER)));
}

// Runs one job that both halftones and writes the block, then rebuilds each expected table from
// the job's live stages. Two bits per colour give three-column level tables and one bit gives
// one-column tables, so the loop covers both layouts.
TEST_F(DeviceBlockTest, TheTablesEqualTheJobsObjectsAndMaps) {
  for (int32_t bits : {2, 1}) {
    SCOPED_TRACE(bits == 2 ? "photo" : "draft");
    Rgb(bits, resgen::kS4ExportMedia, resgen::kS4ExportIntents[0]);
    QCE_HANDLE job = Both();
    ASSERT_NE(job, nullptr);
    const DEVICE_HEADER* h = job->device_block.header;
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->plane_count, 1);
    EXPECT_EQ(h->lut_type, kLutTypeRgb);
    EXPECT_EQ(h->node_bytes, 4);
    const QCE_INK_SET* inks = job->ink_set;
    for (int32_t i = 0; i < 8; ++i) {
      // The header maps an ink index to its buffer position by way of the ink's code; unused slots
      // are -1 here, not the 0xFF of the info record.
      EXPECT_EQ(h->ink_to_buffer[i], i < 4 ? InkSet_FindBufferCode(inks, InkSet_GetCode(inks, i)) : -1) << i;
      EXPECT_EQ(h->ink_levels[i], 0) << i;
    }
    const DEVICE_PLANE_TABLES& t = h->planes[0];
    // This intent gives a single plane, so the second plane's entry has to stay empty.
    EXPECT_EQ(h->planes[1].lut.nodes, nullptr);

    // LUT: node bytes in ink order, the curves' low 16 bits.
    const DENSE_LUT* dense = PlaneStages_GetRgbLut(job->stages, 0);
    ASSERT_NE(dense, nullptr);
    // Mismatches are counted and tested once, because the loop makes 64 * 64 * 64 * 4 = 1,048,576
    // comparisons and a wrong table would otherwise flood the log.
    size_t differing = 0;
    // A dense node packs its inks into one word by buffer position, while the block stores one
    // byte per ink in ink order. Byte j of a node therefore has to be fetched with the shift for
    // ink_to_buffer[j], not for j.
    for (size_t n = 0; n < size_t{64} * 64 * 64; ++n)
      for (int32_t j = 0; j < 4; ++j)
        differing += t.lut.nodes[n * 4 + j] != ((dense->nodes[n] >> NodeInkShift(h->ink_to_buffer[j])) & 0xFF);
    EXPECT_EQ(differing, 0u);
    ASSERT_NE(t.lut.packed_clut, nullptr);
    // 17 points on each of three axes at four bytes a point, 19652 bytes in all.
    EXPECT_EQ(Pool_GetSize(job->pool, t.lut.packed_clut), 17 * 17 * 17 * 4);
    for (int32_t i = 0; i < 256; ++i) {
      ASSERT_EQ(Le16(t.lut.forward_tone, i), dense->forward_tone[i] & 0xFFFF) << i;
      ASSERT_EQ(Le16(t.lut.inverse_tone, i), dense->inverse_tone[i] & 0xFFFF) << i;
      ASSERT_EQ(Le16(t.lut.input_curve, i), static_cast<uint32_t>(dense->input_curve[i]) & 0xFFFF) << i;
    }
    // The block keeps coordinates only for the 64 grid positions, so the full coordinate map is
    // sampled at those positions.
    int32_t grid[64];
    ASSERT_EQ(DenseLut_GetGridNodes(grid, 64, 3), 0);
    for (int32_t i = 0; i < 64; ++i) {
      // The low seven bits stay in place and the part above them moves up one bit, so that it
      // starts at a byte boundary. For example 0x0805, node 16 with remainder 5, becomes 0x1005.
      const int32_t m = dense->coordinate_map[grid[i]];
      ASSERT_EQ(Le16(t.lut.coordinates, i), static_cast<uint32_t>(((m & 0x7F80) * 2) | (m & 0x7F))) << i;
    }
    // No device table was set on this job, so the pointer stays null.
    EXPECT_EQ(t.lut.w_print, nullptr);

    // Levels: every ink lays the same table, so one distinct table of
    // running sums (three values a row, a 1-column table's value thrice).
    const QCE_LEVEL_TABLE& plain = CurveStage_GetLevelTables(PlaneStages_GetCurveStage(job->stages, 0, 0))->tables[0];
    EXPECT_EQ(t.levels.count, 1);
    EXPECT_EQ(std::vector<uint8_t>(t.levels.index, t.levels.index + 16), std::vector<uint8_t>(16, 0));
    for (int32_t r = 0; r < 256; ++r) {
      // The source row's stride is its own column count, one or three, while the exported row
      // always has three entries.
      const int32_t* v = plain.values + r * plain.columns;
      // Sums run from the right: a row of 1, 2, 3 is expected as 6, 5, 3.
      const int32_t want[3] = {bits == 2 ? v[0] + v[1] + v[2] : v[0], bits == 2 ? v[1] + v[2] : v[0],
                               bits == 2 ? v[2] : v[0]};
      for (int32_t j = 0; j < 3; ++j)
        ASSERT_EQ(Le16(t.levels.entries[0], 3 * r + j), static_cast<uint32_t>(want[j])) << r << " " << j;
    }
    // The flag tells the layouts apart: 1 for the three-column table whose first two sums differ
    // somewhere, 0 for a table with one column.
    EXPECT_EQ(t.levels.flags[0], bits == 2 ? 1 : 0);
    // Four ramps of 256 entries follow each other, each starting again at 0 and rising by 16 to
    // 4080.
    for (int32_t i = 0; i < 4 * 256; ++i) ASSERT_EQ(Le16(t.levels.curves, i), 16u * (i % 256)) << i;

    // Matrices: the tiled matrix's thresholds row by row; the x origins.
    ASSERT_EQ(t.matrices.count, 1);
    EXPECT_EQ(t.matrices.widths[0], kSide);
    EXPECT_EQ(t.matrices.heights[0], kSide);
    const std::vector<uint16_t>& bn = resgen::S4BlueNoiseThresholds();
    for (size_t i = 0; i < bn.size(); ++i) ASSERT_EQ(Le16(t.matrices.data[0], i), bn[i]) << i;
    const DITHER_STAGE* dither = PlaneStages_GetValue(job->stages, 0);
    for (int32_t j = 0; j < 4; ++j) {
      EXPECT_EQ(t.matrices.index[j], 0);
      // Origins are stored by buffer position, but the level pair is looked up by ink index. The
      // buffer code links the two, and using j directly would compare another ink's origin.
      const int32_t ink = InkSet_FindCode(inks, InkSet_GetBufferCode(inks, j));
      EXPECT_EQ(t.matrices.origin_x[j], SmbStage_GetLevelPair(dither, 0, ink)->x) << j;
    }

    // Maps: one for all planes, the map of the tiled cells and the prepared
    // table through the LUT's double-gamma curves.
    ASSERT_EQ(t.maps.count, 1);
    EXPECT_EQ(t.maps.cells_per_row[0], kSide / kTile);
    EXPECT_EQ(t.maps.cells_per_column[0], kSide / kTile);
    EXPECT_EQ(t.maps.cell_widths[0], kTile);
    EXPECT_EQ(t.maps.cell_heights[0], kTile);
    const int32_t cells = (kSide / kTile) * (kSide / kTile);
    // The sorted and ranks pointers stay null until the loop below is done, because the vectors
    // they will point into may move while they grow.
    QCE_SCREEN_CELLS screen{kTile, kTile, kSide / kTile, kSide / kTile, 0, 0, nullptr, nullptr};
    std::vector<uint16_t> sorted;
    std::vector<uint8_t> ranks;
    for (int32_t c = 0; c < cells; ++c) {
      std::vector<uint16_t> cell;
      // Cuts tile c out of the row-major matrix. With four tiles per row, tile 6 would be in tile
      // row 1 and tile column 2, so its first pixel is at row kTile, column 2 * kTile.
      for (int32_t y = 0; y < kTile; ++y)
        for (int32_t x = 0; x < kTile; ++x)
          cell.push_back(bn[((c / (kSide / kTile)) * kTile + y) * kSide + (c % (kSide / kTile)) * kTile + x]);
      std::vector<uint16_t> s = cell;
      std::sort(s.begin(), s.end());
      sorted.insert(sorted.end(), s.begin(), s.end());
      // A rank is the number of smaller thresholds in the same tile: 30, 10, 20 get 2, 0, 1. Equal
      // thresholds would share the lowest rank.
      for (uint16_t v : cell) ranks.push_back(static_cast<uint8_t>(std::lower_bound(s.begin(), s.end(), v) - s.begin()));
    }
    screen.sorted = sorted.data();
    screen.ranks = ranks.data();
    QCE_LEVEL_TABLE prepared{};
    // The map is built from running sums, so the copied level row has to be accumulated before it
    // goes to MultiLevel_BuildTables.
    ASSERT_EQ(CurveStage_CopyLevelRow(PlaneStages_GetCurveStage(job->stages, 0, 0), &prepared, 0, job->pool), 0);
    ASSERT_EQ(LevelTable_Accumulate(&prepared), 0);
    const QCE_LUT* lut = job->stages->lut[0];
    // Uses the curves of the job's own LUT; building with others would give a map that has no
    // reason to match the block's.
    const QCE_MULTI_LEVEL_MAP* map =
        MultiLevel_BuildTables(&screen, Lut_GetDgInverse(lut), Lut_GetDgCurve(lut), &prepared, 2, job->pool);
    ASSERT_NE(map, nullptr);
    // Step levels, step combinations and ranks grow with the number of cells (32, 32 and 8 entries
    // each), while the 1024 codes belong to the map as a whole.
    EXPECT_EQ(std::vector<uint8_t>(t.maps.step_levels[0], t.maps.step_levels[0] + cells * 32),
              std::vector<uint8_t>(map->step_levels, map->step_levels + cells * 32));
    for (int32_t i = 0; i < cells * 32; ++i)
      ASSERT_EQ(Le16(t.maps.step_combinations[0], i), map->step_combinations[i]) << i;
    for (int32_t i = 0; i < 1024; ++i) ASSERT_EQ(Le32(t.maps.codes[0], i), map->codes[i]) << i;
    EXPECT_EQ(std::vector<uint8_t>(t.maps.ranks[0], t.maps.ranks[0] + cells * 8),
              std::vector<uint8_t>(map->packed_ranks, map->packed_ranks + cells * 8));
    for (int32_t j = 0; j < 4; ++j) EXPECT_EQ(t.maps.index[j], 0);
  }
}

TEST_F(DeviceBlockTest, ADeviceTableIsScaledByTheDutyFactor) {
  // The factor goes into the options before Create; the table itself is set on the job between
  // Create and QCE_StartJob.
  DutyFactor(&option_, 512);
  std::vector<uint8_t> bytes(256);
  for (int32_t i = 0; i < 256; ++i) bytes[i] = static_cast<uint8_t>(i);
  QCE_HANDLE job = Create(QCE_CREATE_MODE_DEVICE);
  const QCE_DEVICE_TABLE_VALUE value{256, bytes.data()};
  ASSERT_EQ(QCE_SetValue(job, QCE_DEVICE_TABLE, &value), 0);
  ASSERT_EQ(QCE_StartJob(job), 0) << QCE_GetLastError(nullptr);
  const uint8_t* table = job->device_block.header->planes[0].lut.w_print;
  ASSERT_NE(table, nullptr);
  // Half of each value, rounded up: 1 gives 1, 2 gives 1, and 255 gives 128.
  for (int32_t b = 0; b < 256; ++b) EXPECT_EQ(table[b], (b + 1) >> 1) << b;

  // The second plane's table reaches the second plane's LUT only.
  option_.intchg_intent_type = resgen::kS4ExportIntents[1];
  // The duty factor of 512 is still in option_, which is why entry 255 of the second plane's table
  // is expected as 128 as well.
  QCE_HANDLE two = Create(QCE_CREATE_MODE_DEVICE);
  ASSERT_EQ(QCE_SetValue(two, QCE_DEVICE_TABLE_OTHER_1, &value), 0);
  ASSERT_EQ(QCE_StartJob(two), 0) << QCE_GetLastError(nullptr);
  ASSERT_EQ(two->device_block.header->plane_count, 2);
  EXPECT_EQ(two->device_block.header->planes[0].lut.w_print, nullptr);
  ASSERT_NE(two->device_block.header->planes[1].lut.w_print, nullptr);
  EXPECT_EQ(two->device_block.header->planes[1].lut.w_print[255], 128);
  EXPECT_EQ(two->device_block.header->planes[1].maps.count, 1);

  // Clears the last error so that the 20403 read below can only come from this job.
  QCE_SetError(0);
  QCE_HANDLE short_table = Create(QCE_CREATE_MODE_DEVICE);
  const QCE_DEVICE_TABLE_VALUE value255{255, bytes.data()};
  // Setting a table of 255 entries succeeds. The length is refused only when the job starts, so
  // both calls are checked.
  ASSERT_EQ(QCE_SetValue(short_table, QCE_DEVICE_TABLE, &value255), 0);
  EXPECT_EQ(QCE_StartJob(short_table), 20209);
  EXPECT_EQ(QCE_GetLastError(nullptr), 20403);
}

// Bit 1 of the mode selects halftoning. Modes 3, 5 and 7 carry it and have to give the same dots
// as mode 1; modes 2, 4 and 6 lack it and have to refuse pages and rows.
TEST_F(DeviceBlockTest, ModesWithTablesHalftoneAsMode1OrNotAtAll) {
  for (int32_t bits : {1, 2}) {
    Rgb(bits, resgen::kS4ExportMedia, resgen::kS4ExportIntents[1]);
    // Starts at -1 so that a helper that never set the status would fail the first check.
    int32_t status = -1;
    const auto plain = Dots(Started(QCE_CREATE_MODE_HALFTONE), &status);
    ASSERT_EQ(status, 0);
    for (int32_t mode : {3, 5, 7}) {
      const auto dots = Dots(Started(mode), &status);
      ASSERT_EQ(status, 0) << mode;
      EXPECT_EQ(dots, plain) << bits << " mode " << mode;
    }
    for (int32_t mode : {2, 4, 6}) {
      QCE_HANDLE job = Started(mode);
      ASSERT_NE(job, nullptr) << mode;
      EXPECT_EQ(QCE_StartPage(job, nullptr), 602) << mode;
      // All plane pointers are null, so the call has to refuse the job before it touches any row
      // data.
      std::vector<uint8_t*> none(16, nullptr);
      EXPECT_EQ(QCE_Halftone(job, none.data(), nullptr, none.data(), nullptr, kWidth, 0, 1, 0), 702) << mode;
    }
  }
}

// The index text of s4 with a document type at position 7 (the monochrome
// intent) and a glossy row for it.
std::vector<uint8_t> MonoIndex() {
  // Positions in the type list matter: four types stand at 0 to 3, the fillers t4, t5 and t6 take
  // 4 to 6, and gray7 lands on 7.
  std::string text = resgen::S4IndexText();
  const std::string types = "standard photo text cmyk";
  text.replace(text.find(types), types.size(), types + " t4 t5 t6 gray7");
  const std::string row_end = "//\r\n";
  // Finds the first line that consists of // alone and skips the line break before it, so the new
  // row goes in directly ahead of that line. This is computed after the type list has grown, since
  // that edit shifts the offsets.
  const size_t at = text.find("\r\n" + row_end) + 2;
  // A copy of the first glossy row under the new type.
  const size_t glossy = text.find("glossy\t");
  // Steps back from the word to the start of its line; the copy made next includes the closing
  // line break, so it can be inserted as a whole row.
  const size_t start = text.rfind("\r\n", glossy) + 2;
  std::string row = text.substr(start, text.find("\r\n", glossy) + 2 - start);
  // Only the type name changes, eight letters for five. The row has to contain "standard", or
  // replace would throw.
  row.replace(row.find("standard"), 8, "gray7");
  text.insert(at, row);
  std::vector<uint8_t> bytes(text.begin(), text.end());
  // Adds the zero byte that ends the text.
  bytes.push_back(0);
  return bytes;
}

// Each case changes one condition and expects two codes: the result of QCE_StartJob, 20208 for the
// blob and 20209 for the device block, and the more specific last error.
TEST_F(DeviceBlockTest, TheEngineRefusesWhatTheDeviceLayoutCannotHold) {
  const struct Case {
    const char* what;
    int32_t mode;
    int32_t output_type;
    int32_t media;
    int32_t intent;
    int32_t start;  // expected QCE_StartJob result
    int32_t error;  // and last error (0: none)
  } cases[] = {
      {"blob: no duty record", 2, 1, resgen::kS4ExportMedia, 0, 20208, 7151},
      {"blob: duty factor out of range", 2, 1, resgen::kS4ExportMedia, 0, 20208, 7152},
      {"device: ink set 16", 4, 16, resgen::kS4ExportMedia, 0, 20209, 7201},
      {"device: ink set 2", 4, 2, resgen::kS4ExportMedia, 0, 20209, 7211},
      {"device: gray of four inks", 4, 1, resgen::kS4ExportMedia, 7, 20209, 7213},
      {"device: mixed calibration slots", 4, 1, resgen::kS4ExportMedia, 0, 20209, 7254},
      // A plain matrix has no screen record: the screen stage fails.
      {"device: the plain matrix", 4, 1, resgen::kS4Media, 0, 20209, 0},
  };
  // These replacements serve all cases: the index makes intent 7 loadable, and the twelve-ink
  // dither and origin tables let ink sets 16 and 2 get as far as the device checks.
  host_.AddResource(resgen::kS4IndexId, MonoIndex());
  // Dither columns for up to twelve inks, so larger ink sets load.
  host_.AddResource(resgen::kS4TiledDitherIdsId,
                    htres::DitherIds({std::vector<uint16_t>(kQceInkMax, static_cast<uint16_t>(resgen::kS4TiledMatrixId))}));
  host_.AddResource(resgen::kS4TiledOriginsId,
                    htres::OriginTable(std::vector<std::array<uint8_t, 6>>(kQceInkMax, {0, 1, 0, 0, 1, 0})));
  for (const Case& c : cases) {
    // Restores the defaults in each round, so a duty record written for one case does not carry
    // over to the next.
    QCE_GetDefaultValue(&option_);
    Rgb(2, c.media, c.intent);
    halftone_.output_type = c.output_type;
    // The expected error also selects the setup. Here the first duty entry is altered without the
    // marker, so the array is not a duty record.
    if (c.error == 7151) option_.multi_duty[0] = 5000;
    if (c.error == 7152) DutyFactor(&option_, 100);
    // The last case expects 0, which means something only if errors of earlier cases are cleared
    // first.
    QCE_SetError(0);
    QCE_HANDLE job = Create(c.mode);
    ASSERT_NE(job, nullptr) << c.what;
    // Gives a duty record to a single calibration slot and leaves the others as they were, which
    // makes the slots disagree.
    if (c.error == 7254) {
      QCE_OPTION o{};
      DutyFactor(&o, 1024);
      ASSERT_EQ(QCE_SetValue(job, QCE_CALIB_MDF, o.multi_duty), 0);
    }
    EXPECT_EQ(QCE_StartJob(job), c.start) << c.what << " last error " << QCE_GetLastError(nullptr);
    const int32_t error = QCE_GetLastError(nullptr);
    EXPECT_EQ(error, c.error) << c.what;
  }
  // A device table needs creation mode bit 4.
  QCE_GetDefaultValue(&option_);
  Rgb(2, resgen::kS4ExportMedia, 0);
  QCE_SetError(0);
  QCE_HANDLE job = Create(QCE_CREATE_MODE_HALFTONE);
  const uint8_t bytes[256] = {};
  const QCE_DEVICE_TABLE_VALUE value{256, bytes};
  // Here QCE_SetValue itself refuses, unlike the table of wrong length, which is accepted and
  // refused at the start of the job.
  EXPECT_EQ(QCE_SetValue(job, QCE_DEVICE_TABLE, &value), 20119);
  EXPECT_EQ(QCE_GetLastError(nullptr), 20401);
}

// The sample printer's gray jobs (four inks) get no device block: with the
// gray reproduction the device layout takes six or eight inks, which is
// checked before anything is built. (With those, the gray LUT's screen
// stages would fail in turn: a type-17 LUT has no double-gamma curves.)
// Their blob and halftoning are unaffected.
TEST_F(DeviceBlockTest, AGrayJobOfFourInksHasNoDeviceBlock) {
  for (int32_t bits : {2, 1}) {
    Rgb(bits, resgen::kS4Media, resgen::kS4GrayIntent);
    // Modes 4, 5 and 6: adding halftoning or the blob to the device bit does not change the
    // refusal, and the whole start fails.
    for (int32_t mode : {QCE_CREATE_MODE_DEVICE, QCE_CREATE_MODE_DEVICE | QCE_CREATE_MODE_HALFTONE,
                         QCE_CREATE_MODE_DEVICE | QCE_CREATE_MODE_EXPORT}) {
      QCE_SetError(0);
      QCE_HANDLE job = Create(mode);
      ASSERT_NE(job, nullptr);
      EXPECT_EQ(QCE_StartJob(job), 20209) << bits << " mode " << mode;
      EXPECT_EQ(QCE_GetLastError(nullptr), 7213) << bits << " mode " << mode;
      // A refused job must not leave an info record behind.
      EXPECT_EQ(job->device_block.info, nullptr);
    }
    QCE_SetError(0);
    // Mode 3 on the same options shows that it is the device bit alone that makes the start fail.
    QCE_HANDLE both = Started(QCE_CREATE_MODE_HALFTONE | QCE_CREATE_MODE_EXPORT);
    ASSERT_NE(both, nullptr) << bits;
    EXPECT_GT(both->export_blob.size, 0);
  }
}

// ---- Writers on their own ------------------------------------------------------

class DeviceWriterTest : public ::testing::Test {
 protected:
  // The writers report through the shared last error, so it is cleared before and after each test
  // to keep one refusal from showing up in another.
  void SetUp() override { QCE_SetError(0); }
  void TearDown() override { QCE_SetError(0); }
  static QCE_THRESHOLD_MATRIX Matrix(int32_t w, int32_t h, int32_t x_shift, int32_t y_shift, uint16_t* data) {
    return {w, h, x_shift, y_shift, data, w};
  }
};

// Feeds each writer one item or one unit past its limit and checks both the return value and the
// error, then repeats several calls at or below the limit to show that the limit itself is
// allowed.
TEST_F(DeviceWriterTest, RefusalsOfOriginsMatricesLevelsAndMaps) {
  uint16_t data[16 * 2048] = {};
  QCE_ORIGIN_PAIR pair{3, 1};
  // Only slot 0 is filled. The ink map is all zeros, so every lookup leads to this pair.
  const QCE_ORIGIN_PAIR* pairs[kQceInkMax] = {&pair};
  int32_t ink_map[kQceInkMax] = {};
  int32_t origins[kQceInkMax] = {};

  std::vector<QCE_THRESHOLD_MATRIX> five;
  // Heights 1 to 5 make the five matrices differ although they share their data. Their addresses
  // are taken only after the last push_back, as growth would move them.
  for (int32_t k = 0; k < 5; ++k) five.push_back(Matrix(16, 1 + k, 0, 0, data));
  const QCE_THRESHOLD_MATRIX* per_ink[kQceInkMax] = {};
  for (int32_t k = 0; k < 5; ++k) per_ink[k] = &five[k];
  int32_t five_inks[kQceInkMax] = {0, 1, 2, 3, 4};

  QCE_THRESHOLD_MATRIX wide = Matrix(64, 2, 0, 0, data), tall = Matrix(16, 1025, 0, 0, data),
                       shifted = Matrix(16, 2, 0, 4, data), a = Matrix(16, 2, 0, 0, data),
                       b = Matrix(32, 2, 0, 0, data);
  const QCE_THRESHOLD_MATRIX* wide_list[] = {&wide};
  const QCE_THRESHOLD_MATRIX* tall_list[] = {&tall};
  const QCE_THRESHOLD_MATRIX* shifted_list[] = {&shifted};
  const QCE_THRESHOLD_MATRIX* mixed_list[] = {&a, &b};

  int32_t values[9 * 256 * 3];
  std::vector<QCE_LEVEL_TABLE> nine;
  // Each table is filled with its own number, so no two of the nine are equal.
  for (int32_t k = 0; k < 9; ++k) {
    for (int32_t i = 0; i < 256 * 3; ++i) values[k * 768 + i] = k;
    nine.push_back({256, 3, {40, 80, 160}, values + k * 768});
  }
  QCE_LEVEL_TABLE records[2 * kQceInkMax] = {};
  // The second stage's records begin at kQceInkMax. Eight tables fill the first stage and the
  // ninth appears only when two stages are collected.
  for (int32_t k = 0; k < 8; ++k) records[k] = nine[k];
  records[kQceInkMax] = nine[8];  // the second stage brings a ninth

  // All five maps have the same zeroed contents, so the expected refusal relies on their being
  // counted as separate objects.
  QCE_MULTI_LEVEL_MAP maps_store[5] = {};
  const QCE_MULTI_LEVEL_MAP* maps[5];
  for (int32_t k = 0; k < 5; ++k) maps[k] = &maps_store[k];
  // A row's width is cells per row times cell width: 3 * 4 = 12 for the first map. The second is 2
  // * 4 = 8 wide and differs by its cell height of 257.
  QCE_MULTI_LEVEL_MAP narrow{}, high{};
  narrow.cells_per_row = 3;
  narrow.cell_width = 4;
  high.cells_per_row = 2;
  high.cell_width = 4;
  high.cell_height = 257;
  const QCE_MULTI_LEVEL_MAP* narrow_list[] = {&narrow};
  const QCE_MULTI_LEVEL_MAP* high_list[] = {&high};

  const QCE_THRESHOLD_MATRIX* distinct[kDevMatricesMax];
  const QCE_LEVEL_TABLE* distinct_levels[kDevLevelTablesMax];
  const QCE_MULTI_LEVEL_MAP* distinct_maps[kDevMapsMax];
  uint8_t index[2 * kQceInkMax];
  int32_t count = 0;
  int32_t s0[4], s1[4], s2[4], s3[4], s4[4];
  // The calls are wrapped so that they run inside the loop, after the error is cleared. Failure
  // reads differently by function: the collectors, DevOriginX and DevMapShape return nonzero,
  // while DevMatrixShape returns a byte size, with 0 for a refusal.
  const struct Case {
    const char* what;
    std::function<bool()> refused;
    int32_t error;
  } cases[] = {
      {"origin y not 0", [&] { return DevOriginX(origins, pairs, ink_map, 0) != 0; }, 7701},
      {"five matrices",
       [&] { return DevMatrixCollect(distinct, &count, index, five_inks, per_ink, 1, 5) != 0; }, 7702},
      {"width 64", [&] { return DevMatrixShape(s0, s1, s2, wide_list, 1) == 0; }, 7703},
      {"height 1025", [&] { return DevMatrixShape(s0, s1, s2, tall_list, 1) == 0; }, 7704},
      {"y shift", [&] { return DevMatrixShape(s0, s1, s2, shifted_list, 1) == 0; }, 7705},
      {"shapes differ", [&] { return DevMatrixShape(s0, s1, s2, mixed_list, 2) == 0; }, 7706},
      {"nine level tables",
       [&] { return DevLevelTablesCollect(index, &count, distinct_levels, records, 8, 2) != 0; }, 7901},
      {"five maps",
       [&] { return DevMapCollect(distinct_maps, &count, index, five_inks, maps, 5) != 0; }, 8501},
      {"12 cells wide", [&] { return DevMapShape(s0, s1, s2, s3, s4, narrow_list, 1) != 0; }, 8502},
      {"cells 257 high", [&] { return DevMapShape(s0, s1, s2, s3, s4, high_list, 1) != 0; }, 8503},
  };
  for (const Case& c : cases) {
    QCE_SetError(0);
    EXPECT_TRUE(c.refused()) << c.what;
    EXPECT_EQ(QCE_GetLastError(nullptr), c.error) << c.what;
  }
  // What the limits let through.
  pair.y = 0;
  // The same pair passes once y is 0, and its x of 3 becomes the origin.
  EXPECT_EQ(DevOriginX(origins, pairs, ink_map, 0), 0);
  EXPECT_EQ(origins[0], 3);
  // The same lists with a count of 4, which leaves out the fifth matrix.
  EXPECT_EQ(DevMatrixCollect(distinct, &count, index, five_inks, per_ink, 1, 4), 0);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(index[kQceInkMax + 3], 3);  // one stage repeats its indices
  // A count of 1 hides the second shape. The result is the size in bytes: 16 * 2 thresholds of two
  // bytes each, 64.
  EXPECT_EQ(DevMatrixShape(s0, s1, s2, mixed_list, 1), 16 * 2 * 2);
  // An empty list also gives 0, so the return value alone does not tell it from a refusal.
  EXPECT_EQ(DevMatrixShape(s0, s1, s2, mixed_list, 0), 0);
  // 128 cells of width 4 make a row of 512, which is accepted where 12 was not.
  narrow.cells_per_row = 128;
  EXPECT_EQ(DevMapShape(s0, s1, s2, s3, s4, narrow_list, 1), 0);
  // With one stage the ninth table is not looked at, so the eight allowed ones fit.
  EXPECT_EQ(DevLevelTablesCollect(index, &count, distinct_levels, records, 8, 1), 0);
  EXPECT_EQ(count, 8);
}

// The flag follows which running sums differ: 5, 3, 1 gives 1, as the first exceeds the second; 4,
// 4, 1 gives 2, as only the third is lower; 2, 2, 2 gives 3; all zeros give 0. One-column and
// two-column tables also give 0.
TEST_F(DeviceWriterTest, LevelEntriesAndTheirFlag) {
  const struct Case {
    const char* what;
    int32_t columns;
    std::vector<int32_t> values;  // two rows
    std::vector<uint32_t> entries;
    uint8_t flag;
  } cases[] = {
      {"small dots", 3, {5, 3, 1, 0, 0, 0}, {5, 3, 1, 0, 0, 0}, 1},
      {"medium and large", 3, {4, 4, 1, 0, 0, 0}, {4, 4, 1, 0, 0, 0}, 2},
      {"large only", 3, {2, 2, 2, 0, 0, 0}, {2, 2, 2, 0, 0, 0}, 3},
      {"nothing", 3, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 0},
      {"one column", 1, {7, 9}, {7, 7, 7, 9, 9, 9}, 0},
      {"two columns", 2, {1, 2, 3, 4}, {}, 0},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> values = c.values;
    QCE_LEVEL_TABLE t{2, c.columns, {}, values.data()};
    // Starts at 9, a value no case expects, so a flag that was never written would show.
    uint8_t flag = 9;
    // A null cursor asks for the size only: two rows of three 16-bit entries, 12 bytes. The second
    // call writes and has to advance the cursor by the same amount.
    EXPECT_EQ(DevLevelEntries(nullptr, &flag, &t), 12) << c.what;
    std::vector<uint8_t> out(12, 0xEE);
    uint8_t* cursor = out.data();
    EXPECT_EQ(DevLevelEntries(&cursor, &flag, &t), 12) << c.what;
    EXPECT_EQ(cursor, out.data() + 12) << c.what;
    EXPECT_EQ(flag, c.flag) << c.what;
    // The two-column case lists no entries, so only its size and flag are checked, not the bytes
    // written.
    for (size_t i = 0; i < c.entries.size(); ++i) EXPECT_EQ(Le16(out.data(), i), c.entries[i]) << c.what << i;
  }
}

// Refused kinds return size 0 and set an error; the forward curve needs the RGB kind and the
// identity bytes need the gray kind.
TEST_F(DeviceWriterTest, LutWritersNeedTheirKindOfLut) {
  int32_t table[4] = {};
  QCE_GRAY_LUT gray{table, 1, 4};
  QCE_LUT gray_lut{&gray, kLutTypeGray};
  DENSE_LUT dense{};
  QCE_LUT rgb{&dense, kLutTypeRgb};
  const uint8_t order[4] = {0, 1, 2, 3};
  QCE_SetError(0);
  EXPECT_EQ(ExportLutForwardTone(nullptr, &gray_lut), 0);
  EXPECT_EQ(QCE_GetLastError(nullptr), 7801);
  QCE_SetError(0);
  EXPECT_EQ(ExportIdentityBytes(nullptr, &rgb, 4, 1), 0);
  EXPECT_EQ(QCE_GetLastError(nullptr), 7802);
  std::vector<uint8_t> out(4);
  uint8_t* cursor = out.data();
  EXPECT_EQ(ExportIdentityBytes(&cursor, &gray_lut, 4, 1), 4);
  EXPECT_EQ(out, (std::vector<uint8_t>{0, 1, 2, 3}));
  // With the last argument 0 the table is left out, and the size is 0 although the LUT is of the
  // right kind.
  EXPECT_EQ(ExportIdentityBytes(nullptr, &gray_lut, 4, 0), 0);
  // The inverse curve takes 514 bytes, one 16-bit entry more than the 512 of the forward curve.
  EXPECT_EQ(ExportLutInverseTone(nullptr, &rgb), 514);
  EXPECT_EQ(ExportLutForwardTone(nullptr, &rgb), 512);
  // A packed clut of 9 points per axis is not the 17 asked for.
  std::vector<uint8_t> clut(9 * 9 * 9 * 4);
  dense.packed_clut = clut.data();
  // The points per axis follow from the last coordinate, whose node number lies above the low
  // seven bits: 8 means 9 points, 16 means 17.
  dense.coordinate_map[255] = 8 << 7;
  EXPECT_EQ(ExportLutPackedClut(nullptr, &rgb, 17, 4, 4, order), 0);
  dense.coordinate_map[255] = 16 << 7;
  // Only the size is asked for, through the null cursor. The buffer still holds just 9 * 9 * 9 * 4
  // = 2916 bytes, so a writing call would read past its end.
  EXPECT_EQ(ExportLutPackedClut(nullptr, &rgb, 17, 4, 4, order), 17 * 17 * 17 * 4);
}

}  // namespace

namespace {

// The gray writers of the device block on their own (a job with a gray
// LUT cannot build its screen stages, so no job reaches them).
class GrayWriterTest : public engine_test::HalftoneFixture {
 protected:
  // Sets up a two-bit job with intent 7 and one plane, which makes the stage carry its mono part.
  // The error code is not passed on, so callers check the pointer for null.
  CURVE_STAGE* MonoStage() {
    resources_.plane_count = 1;
    resources_.planes[0].dot = Smb(resgen::S4DotResource(2));
    QCE_HALFTONE halftone{};
    halftone.output_type = 1;
    halftone.bit_per_color = 2;
    halftone.intent_type = 7;
    int32_t error = 0;
    return CurveStage_Create(&resources_, 0, 0, 256, 1, &halftone, nullptr, nullptr, &host_.Services(), ink_set_,
                             pool_, &error);
  }
  // The plane's table calibrated, as running sums of three columns.
  std::vector<int32_t> Prepared(const CURVE_STAGE* stage, int32_t plane) {
    // The order of steps matters: calibration works on the separate columns, and only then are
    // they summed and reduced to three.
    const int32_t code = InkSet_GetPlaneCode(ink_set_, plane);
    QCE_LEVEL_TABLE t{};
    EXPECT_EQ(CurveStage_CopyLevelRow(stage, &t, InkSet_FindCode(ink_set_, code), pool_), 0);
    EXPECT_EQ(CurveStage_ApplyCalibration(stage, t.values, code), 0);
    EXPECT_EQ(LevelTable_Accumulate(&t), 0);
    EXPECT_EQ(LevelTable_ReduceToThree(&t, 0), 0);
    return std::vector<int32_t>(t.values, t.values + t.rows * 3);
  }
  // A member and not a local of MonoStage, because the stage is created from its address and used
  // after that function returns.
  QCE_RESOURCE_SET resources_{};
};

TEST_F(GrayWriterTest, GrayLevelTablesMapThroughTheGrayLut) {
  CURVE_STAGE* stage = MonoStage();
  ASSERT_NE(stage, nullptr);
  ASSERT_NE(stage->mono, nullptr);
  // Each luminance row names level row r (byte 1) at every position; the
  // flat map names row 0 everywhere.
  std::vector<int32_t> identity(256 * 4), flat(256 * 4, 0);
  for (int32_t r = 0; r < 256; ++r)
    for (int32_t b = 0; b < 4; ++b) identity[r * 4 + b] = r << 8;
  for (const bool through_identity : {true, false}) {
    QCE_GRAY_LUT gray{through_identity ? identity.data() : flat.data(), 256, 4};
    QCE_LEVEL_TABLE records[kQceInkMax] = {};
    // Runs the writer on a zeroed record set for each map, so nothing from the identity round can
    // satisfy the flat one.
    ASSERT_EQ(DevGrayLevelTablesFill(stage, records, 4, 4, ink_set_, &gray, pool_), 0);
    for (int32_t p = 0; p < 4; ++p) {
      const std::vector<int32_t> want = Prepared(stage, p);
      // Records are found through the plane's code, since a plane's number need not be its slot in
      // the record array.
      const QCE_LEVEL_TABLE& got = records[InkSet_FindPlaneCode(ink_set_, InkSet_GetPlaneCode(ink_set_, p))];
      ASSERT_EQ(got.columns, 3);
      for (int32_t r = 0; r < 256; ++r)
        for (int32_t j = 0; j < 3; ++j)
          ASSERT_EQ(got.values[r * 3 + j], want[(through_identity ? r : 0) * 3 + j]) << p << " " << r << " " << j;
    }
  }
  // A gray LUT of other inks than the buffer count does not map.
  QCE_GRAY_LUT three{identity.data(), 256, 3};
  QCE_LEVEL_TABLE records[kQceInkMax] = {};
  EXPECT_EQ(DevGrayLevelTablesFill(stage, records, 4, 4, ink_set_, &three, pool_), 1);
}

TEST_F(GrayWriterTest, MarksNameFirstOccurrencesAtTheirPositions) {
  int32_t a_values[3] = {1, 2, 3}, b_values[3] = {4, 5, 6};
  const QCE_LEVEL_TABLE a{1, 3, {4, 8, 16}, a_values}, b{1, 3, {4, 8, 16}, b_values};
  // Two different tables, with a used three times. By position, b at position 0 gets index 1 and
  // the a records at 2, 1 and 3 get index 0, which gives 1, 0, 0, 0.
  const QCE_LEVEL_TABLE records[4] = {a, b, a, a};
  const int32_t positions[4] = {2, 0, 1, 3};
  uint8_t index[16] = {}, marks[16] = {};
  int32_t count = 0;
  ASSERT_EQ(DevLevelTablesMark(index, &count, marks, positions, records, 4), 0);
  EXPECT_EQ(count, 2);
  const uint8_t want_index[4] = {1, 0, 0, 0};  // by position
  for (int32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(index[k], want_index[k]) << k;
    EXPECT_EQ(index[k + 8], want_index[k]) << k;
    EXPECT_EQ(marks[k + 8], 255) << k;
  }
  EXPECT_EQ(std::vector<uint8_t>(marks, marks + 4), (std::vector<uint8_t>{1, 1, 255, 255}));

  std::vector<std::vector<int32_t>> values(9, std::vector<int32_t>(3));
  std::vector<QCE_LEVEL_TABLE> nine;
  for (int32_t k = 0; k < 9; ++k) {
    // The row is assigned before its data pointer is taken, so the pointer stored in the table
    // stays valid.
    values[k] = {k, k, k};
    nine.push_back({1, 3, {4, 8, 16}, values[k].data()});
  }
  const int32_t eight[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(DevLevelTablesMark(index, &count, marks, eight, nine.data(), 8), 0);
  EXPECT_EQ(count, 8);
  QCE_SetError(0);
  EXPECT_EQ(DevLevelTablesMark(index, &count, marks, eight, nine.data(), 9), 1);  // nine entries, at most eight
  // Slot 7 now holds table 8 and slot 6 repeats table 0, so the eight records contain seven
  // different tables: 0 to 5 and 8.
  nine[7] = nine[8];
  nine[6] = nine[0];
  EXPECT_EQ(DevLevelTablesMark(index, &count, marks, eight, nine.data(), 8), 0);
  EXPECT_EQ(count, 7);
  QCE_SetError(0);
}

}  // namespace
