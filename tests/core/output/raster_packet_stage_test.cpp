// The raster-packet output stages of spool types 6 and 7 over the s4
// parameter table: the packets and aligned rows of a band byte by byte, the
// lines a band skips and the page's end, a later page whose lines start
// again, the aligned row width, the job text, and their refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/output/output_stage_raster_packet.h"
#include "core/params/param_ids.h"
#include "core/trace/api_trace_log.h"
#include "tests/core/s4_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/writers/comres_builder.h"

namespace {

using namespace param_id;

std::string Int(int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  return std::string{static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
                     static_cast<char>(u >> 24)};
}
std::string Header(int32_t id) { return Int(257) + Int(4) + Int(id); }
std::string Block(int32_t kind, const std::vector<uint32_t>& words) {
  std::string s = Int(kind) + Int(static_cast<int32_t>(words.size()));
  for (uint32_t w : words) s += Int(static_cast<int32_t>(w));
  return s;
}
// The headers of `lines` empty lines for the four inks of s4 (ids 1 to 4).
std::string EmptyLines(int32_t lines) {
  std::string s;
  for (int32_t y = 0; y < lines; ++y)
    for (int32_t id = 1; id <= 4; ++id) s += Header(id);
  return s;
}

int32_t Take(void* user, const unsigned char* data, int32_t size) {
  static_cast<std::string*>(user)->append(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
  return 1;
}

class PacketStageTest : public kolo_test::TempDirTest {
 protected:
  void SetUp() override {
    auto folder = Dir().PathBuffer();
    ASSERT_EQ(log_.SetTraceFolder(folder.data()), 1);
    const std::string path = File("marks.comres");
    ASSERT_TRUE(comres::WriteMarkCommandResource(path));
    ASSERT_EQ(s4_.table.SetValue(kIniPathCR, path.c_str(), static_cast<int32_t>(path.size() + 1), 0), KOLO_OK);
    page_ = kolo_test::TestPage::Rgb(40, 16);
  }

  template <typename Stage>
  void Make(int32_t spool_type) {
    s4_.Wire(&info_, spool_type);
    ASSERT_EQ(page_.SetInto(info_), KOLO_OK) << info_.Message();
    stage_ = std::make_unique<Stage>();
    stage_->SetParamTable(&s4_.table, &s4_.store);
    stage_->SetLogger(&log_);
    stage_->SetJobInfo(&info_);
    ASSERT_EQ(stage_->Initialize(spool_type, reinterpret_cast<KOLO_SPOOL_PROC>(&Take), &stream_), KOLO_OK);
  }
  KOLO_RESULT StartPage(int32_t banner = 0) { return stage_->StartPage(&info_, 4, codes_, order_, 0, banner); }

  // A band of `rows.size()` lines from `start`: rows[j][p] is ink p's row
  // of line j (inks 200 to 203), all of `row_bytes` bytes.
  KOLO_RESULT Band(int32_t start, const std::vector<std::vector<std::vector<uint8_t>>>& rows, int32_t row_bytes,
                   int32_t ink_num = 4) {
    const int32_t lines = static_cast<int32_t>(rows.size());
    raster_.assign(static_cast<size_t>(4 * lines * row_bytes), 0);
    for (int32_t j = 0; j < lines; ++j)
      for (int32_t p = 0; p < 4; ++p)
        std::copy(rows[j][p].begin(), rows[j][p].end(), raster_.begin() + (p * lines + j) * row_bytes);
    RECT_INFO rects[2] = {{0, start, 40, start + lines}, {0, 0, 40, lines}};
    INK_RASTER_INFO ink = {};
    for (int32_t p = 0; p < 4; ++p) ink.planes[p] = raster_.data() + p * lines * row_bytes;
    ink.bytes_per_line = row_bytes;
    HEAD_RASTER_INFO head = {};
    head.bytes_per_line = row_bytes;
    head.ink_num = ink_num;
    std::copy(codes_, codes_ + 4, head.ink_code);
    return stage_->WriteBand(2, rects, 1, &ink, 1, &head, 0);
  }
  std::vector<std::vector<uint8_t>> Line(std::vector<uint8_t> first, int32_t row_bytes) {
    std::vector<std::vector<uint8_t>> inks(4, std::vector<uint8_t>(static_cast<size_t>(row_bytes), 0));
    inks[0] = std::move(first);
    return inks;
  }

  kolo_test::S4Params s4_;
  CPRTInfoSet info_;
  kolo_test::TestPage page_;
  CApiTraceLog log_;
  std::string stream_;
  std::unique_ptr<RasterPacketStage> stage_;
  int32_t codes_[4] = {200, 201, 202, 203};
  uint8_t order_[4] = {1, 2, 3, 0};
  std::vector<uint8_t> raster_;
};

// Rows of the first ink with the other inks empty: the words of their bits,
// the first pixel in the lowest bit, and no block for an empty row.
TEST_F(PacketStageTest, RowsPackIntoWords) {
  const struct Case {
    const char* name;
    int32_t bits;
    std::vector<uint8_t> row;
    std::string body;
  } cases[] = {
      {"1 bit", 1, {0x80, 0, 0, 0, 0x01}, Block(513, {0x00000001, 0x00000080})},
      {"2 bits", 2, {0xC0}, Block(1025, {1}) + Block(1026, {1})},
      {"2 bits, high bits only", 2, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08},
       Block(1025, {1, 4})},
      {"empty row", 2, {0, 0, 0}, ""},
  };
  for (const Case& c : cases) {
    s4_.Set(IDS32_H_PRT_BIT_P_COLOR, {c.bits});
    Make<RasterPacketOutputStage>(KOLO_SPOOL_RASTER_PACKET);
    ASSERT_EQ(stage_->StartJob(), KOLO_OK);
    ASSERT_EQ(StartPage(), KOLO_OK);
    stream_.clear();
    const int32_t bytes = static_cast<int32_t>(c.row.size());
    ASSERT_EQ(Band(0, {Line(c.row, bytes)}, bytes), KOLO_OK) << c.name;
    EXPECT_EQ(stream_, Header(1) + c.body + Header(2) + Header(3) + Header(4)) << c.name;
  }
}

// A band below the last line written: the lines between get empty rows
// first; type 6 writes them up to the page's last line at page end.
TEST_F(PacketStageTest, SkippedLinesAndThePageEnd) {
  s4_.Set(IDS32_H_PRT_BIT_P_COLOR, {1});
  Make<RasterPacketOutputStage>(KOLO_SPOOL_RASTER_PACKET);
  ASSERT_EQ(stage_->StartJob(), KOLO_OK);
  ASSERT_EQ(StartPage(), KOLO_OK);
  stream_.clear();
  ASSERT_EQ(Band(10, {Line({0xFF}, 1)}, 1), KOLO_OK);
  EXPECT_EQ(stream_, EmptyLines(10) + Header(1) + Block(513, {0xFF}) + Header(2) + Header(3) + Header(4));
  EXPECT_EQ(stage_->LinesWritten(), 11);
  stream_.clear();
  ASSERT_EQ(stage_->EndPage(0, 0), KOLO_OK);
  EXPECT_EQ(stream_, EmptyLines(5) + "G06G07G08");  // to line 15 of 16

  // Type 7: zero rows of the aligned width (40 pixels: 5 bytes, 8 aligned).
  stream_.clear();
  Make<AlignedRasterPacketOutputStage>(KOLO_SPOOL_ALIGNED_RASTER);
  ASSERT_EQ(stage_->StartJob(), KOLO_OK);
  ASSERT_EQ(StartPage(), KOLO_OK);
  stream_.clear();
  ASSERT_EQ(Band(2, {Line({1, 2, 3, 4, 5}, 5)}, 5), KOLO_OK);
  const std::string zero(8, '\0');
  EXPECT_EQ(stream_, std::string(2 * 4 * 8, '\0') + std::string("\x01\x02\x03\x04\x05\0\0\0", 8) + zero + zero + zero);
  stream_.clear();
  ASSERT_EQ(stage_->EndPage(0, 0), KOLO_OK);
  EXPECT_EQ(stream_, "G06G07G08");  // no padding
}

// A later page numbers its lines from 0 again: the gap before its first
// band is written in full, whatever the page before left.
TEST_F(PacketStageTest, ALaterPageWritesTheGapBeforeItsFirstBand) {
  s4_.Set(IDS32_H_PRT_BIT_P_COLOR, {1});
  Make<RasterPacketOutputStage>(KOLO_SPOOL_RASTER_PACKET);
  ASSERT_EQ(stage_->StartJob(), KOLO_OK);
  for (int32_t page = 0; page < 2; ++page) {
    ASSERT_EQ(StartPage(), KOLO_OK);
    stream_.clear();
    ASSERT_EQ(Band(10, {Line({0x01}, 1)}, 1), KOLO_OK);
    EXPECT_EQ(stream_, EmptyLines(10) + Header(1) + Block(513, {0x80}) + Header(2) + Header(3) + Header(4))
        << "page " << page;
    ASSERT_EQ(stage_->EndPage(0, 0), KOLO_OK);
  }
}

TEST_F(PacketStageTest, AlignedRowWidthOfThePage) {
  const struct Case {
    int32_t width, bits, row;
  } cases[] = {{1001, 1, 128}, {1001, 2, 252}, {32, 1, 4}, {33, 1, 8}};
  for (const Case& c : cases) {
    page_ = kolo_test::TestPage::Rgb(c.width, 16);
    s4_.Set(IDS32_H_PRT_BIT_P_COLOR, {c.bits});
    Make<AlignedRasterPacketOutputStage>(KOLO_SPOOL_ALIGNED_RASTER);
    ASSERT_EQ(StartPage(), KOLO_OK);
    int32_t row = 0;
    ASSERT_TRUE(s4_.table.ReadFirstInt(kPacketRowBytes, &row));
    EXPECT_EQ(row, c.row) << c.width << " pixels, " << c.bits << " bits";
  }
}

// The job text reaches 2343 as UTF-16LE and 2344 as its unit count, and the
// type-6 command resource of s4 sends both at job start.
TEST_F(PacketStageTest, JobTextInUtf16) {
  const std::string path = File("packet.comres");
  ASSERT_TRUE(comres::WriteSamplePacketCommandResource(path, KOLO_SPOOL_RASTER_PACKET));
  ASSERT_EQ(s4_.table.SetValue(kIniPathCR, path.c_str(), static_cast<int32_t>(path.size() + 1), 0), KOLO_OK);
  const char text[] = "Ab\xE2\x82\xAC";  // A, b and the euro sign
  ASSERT_EQ(s4_.table.SetValue(kJobText, text, sizeof(text), 1), KOLO_OK);
  Make<RasterPacketOutputStage>(KOLO_SPOOL_RASTER_PACKET);
  stream_.clear();
  ASSERT_EQ(stage_->StartJob(), KOLO_OK);
  const std::string units("A\0b\0\xAC\x20", 6);
  uint8_t stored[8] = {};
  int32_t count = 8;
  ASSERT_EQ(s4_.table.GetValue(kJobTextUtf16, stored, &count, 0), KOLO_OK);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(stored), static_cast<size_t>(count)), units);
  int32_t unit_count = 0;
  ASSERT_TRUE(s4_.table.ReadFirstInt(kJobTextUnits, &unit_count));
  EXPECT_EQ(unit_count, 3);
  EXPECT_EQ(stream_, std::string("\x1B@\x1B(N\x08\x00\x03\x00", 9) + units);
}

TEST_F(PacketStageTest, Refusals) {
  Make<RasterPacketOutputStage>(KOLO_SPOOL_RASTER_PACKET);
  ASSERT_EQ(stage_->StartJob(), KOLO_OK);
  ASSERT_EQ(StartPage(), KOLO_OK);
  EXPECT_EQ(stage_->StartPage(nullptr, 4, codes_, order_, 0, 0), KOLO_ERR_PARAM);
  // A raster without inks has no row size.
  EXPECT_EQ(Band(0, {Line({1}, 1)}, 1, 0), KOLO_ERR_PARAM);
  HTIF_DO_OUTPUT raster = {};
  raster_.assign(8, 0);
  raster.outputData = raster_.data();
  raster.outputLineSize = 4;
  const int32_t inks[] = {200};
  EXPECT_EQ(stage_->WriteRaster(&raster, 1, 0, 0, 1, 1, inks, 0), KOLO_ERR_INTERNAL);
  // An ink without a packet id.
  s4_.Set(kPacketInkIds, {1, 2, 3});
  EXPECT_EQ(Band(0, {Line({1}, 1)}, 1), KOLO_ERR_INTERNAL);
  // No ink list.
  s4_.Set(kPacketInks, {});
  EXPECT_EQ(Band(0, {Line({1}, 1)}, 1), KOLO_ERR_INTERNAL);
}

}  // namespace
