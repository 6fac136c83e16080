// The RGB and CMYK executors: their refusals, the kernel they call and the
// arguments they hand over.
#include "tone/engine/executors/conversion_run.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/support/kernel_fixture.h"
#include "tone/engine/executors/kernel_tables.h"
#include "tone/kernels/cmyk_kernels.h"
#include "tone/kernels/kernel_services.h"
#include "tone/kernels/line_buf.h"
#include "tone/kernels/rgb_kernels.h"

namespace {

using kolo_test::LineBufFixture;

// The index of the first cell where two buffers differ, -1 when none does.
long FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return static_cast<long>(i);
  }
  return -1;
}

constexpr int32_t kWidth = 24;

// The executor of one input model: RGB (three planes a row, four inks) or
// CMYK (four planes a row, five inks with the white-clear ink at 4).
class ExecutorTest : public ::testing::Test {
 protected:
  explicit ExecutorTest(int32_t channels)
      : channels_(channels),
        inks_(channels == 3 ? 4 : 5),
        white_ink_(channels == 3 ? -1 : 4),
        lut_(inks_, 17, 100, 100, channels == 3 ? kolo_test::DenseLutFixture::kRgbGrid
                                                : kolo_test::DenseLutFixture::kCmykGrid),
        buffer_(inks_, kWidth * 2, true, 1, white_ink_) {
    levels_.assign(kLevelValueCount, 0);
    w_print_ = {};
    w_print_.output_mode = kWPrintOff;
    image_ = {channels + 1, 1, channels, 1, kWidth};
    tag_nodes_.assign(static_cast<size_t>(256) * NodeWordCount(inks_), 0x01020304u);
    uint32_t state = 99;
    for (int row = 0; row < 2; ++row) {
      samples_[row].resize(static_cast<size_t>(kWidth) * channels);
      tags_[row].resize(kWidth);
      // Many zero samples, so paper white occurs.
      for (uint8_t& v : samples_[row]) {
        const uint32_t r = kolo_test::NextRandom(state);
        v = static_cast<uint8_t>(r % 3 == 0 ? 0 : r >> 8);
      }
      for (uint8_t& t : tags_[row]) t = static_cast<uint8_t>(kolo_test::NextRandom(state) & 0x15);
      for (int ch = 0; ch < channels; ++ch) planes_[row * channels + ch] = samples_[row].data() + ch;
      tag_rows_[row] = tags_[row].data();
    }
  }

  // A record for the factor, with the tables set.
  void Make(int32_t factor, bool tag_table = false, int32_t white_clear = 0) {
    LUT_CONVERSION_VALUES values = {channels_ == 3 ? kLutTypeRgb : kLutTypeCmyk,
                                    inks_,
                                    3,
                                    levels_.data(),
                                    white_clear,
                                    0,
                                    &w_print_,
                                    &image_,
                                    factor};
    ASSERT_EQ(LutConversion_FillRecord(&record_, &values), 0);
    record_.luts.lut[0] = record_.luts.lut[1] = lut_.get();
    record_.luts.tag_nodes = tag_table ? tag_nodes_.data() : nullptr;
  }
  auto Executor() const { return channels_ == 3 ? RgbConversion_Run : CmykConversion_Run; }
  // Runs into the cleared buffer.
  int32_t RunRows(int32_t v_size, int32_t h_size = kWidth, int32_t h_offset = 0, int32_t v_position = 6) {
    buffer_.Fill(0);
    return Executor()(&record_, buffer_.get(), &noise_, planes_, tag_rows_, h_size, h_offset, v_size, v_position);
  }
  // A run of the record leaves every cell and the range set before alone.
  void ExpectARunWritesNothing() {
    buffer_.Fill(0x3C);
    LineBuf_SetRange(buffer_.get(), 2, 5);
    ASSERT_EQ(Executor()(&record_, buffer_.get(), &noise_, planes_, tag_rows_, 8, 0, 2, 0), 0);
    for (uint8_t cell : buffer_.Data()) ASSERT_EQ(cell, 0x3C);
    int32_t start = 0, count = 0;
    LineBuf_GetRange(buffer_.get(), &start, &count);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(count, 3);
  }
  // The kernel called directly the way the executor should call it.
  std::vector<uint8_t> Direct(ConvertKernel kernel, bool shared, const void* table_arg, int32_t v_position = 6) {
    LineBufFixture buffer(inks_, kWidth * 2, true, 1, white_ink_);
    LineBuf_SetSingleLine(buffer.get(), shared ? 1 : 0);
    const uint8_t* rows[8];
    for (int i = 0; i < 2 * channels_; ++i) rows[i] = planes_[shared ? i % channels_ : i];
    const uint8_t* tags[2] = {tag_rows_[0], tag_rows_[shared ? 0 : 1]};
    const uint8_t** array = rows;
    QCE_NOISE noise;
    kernel(&record_.luts, table_arg, buffer.get(), Noise_Seed(&noise, static_cast<uint32_t>(v_position / 2)),
           channels_, 1, record_.h_factor, &array, tags, 1, 0, kWidth);
    return buffer.Data();
  }

  const int32_t channels_, inks_, white_ink_;
  kolo_test::DenseLutFixture lut_;
  LineBufFixture buffer_;
  QCE_NOISE noise_{};
  std::vector<int32_t> levels_;
  W_PRINT_PARAMS w_print_;
  QCE_IMAGE image_;
  std::vector<uint32_t> tag_nodes_;
  std::vector<uint8_t> samples_[2], tags_[2];
  const uint8_t* planes_[8];
  const uint8_t* tag_rows_[2];
  CONVERSION_RECORD record_;
};

class ConversionRunTest : public ExecutorTest {
 protected:
  ConversionRunTest() : ExecutorTest(3) { Make(2); }
};

TEST_F(ConversionRunTest, RefusesCallsTheKernelsCannotTake) {
  EXPECT_EQ(RunRows(2, kWidth, 0), 0);
  EXPECT_EQ(RunRows(2, kWidth - 4, 4), 0);  // ends at the widest line
  EXPECT_EQ(RunRows(2, kWidth - 3, 4), 1);
  EXPECT_EQ(RunRows(2, -1, 0), 1);
  EXPECT_EQ(RunRows(2, 4, -2), 1);
  EXPECT_EQ(RunRows(2, INT32_MAX, 1), 1);
  EXPECT_EQ(RunRows(0), 1);
  EXPECT_EQ(RunRows(3), 1);
  EXPECT_EQ(RgbConversion_Run(nullptr, buffer_.get(), &noise_, planes_, tag_rows_, 4, 0, 1, 0), 1);
  EXPECT_EQ(RgbConversion_Run(&record_, nullptr, &noise_, planes_, tag_rows_, 4, 0, 1, 0), 1);
  EXPECT_EQ(RgbConversion_Run(&record_, buffer_.get(), nullptr, planes_, tag_rows_, 4, 0, 1, 0), 1);
  EXPECT_EQ(RgbConversion_Run(&record_, buffer_.get(), &noise_, nullptr, tag_rows_, 4, 0, 1, 0), 1);
  EXPECT_EQ(RgbConversion_Run(&record_, buffer_.get(), &noise_, planes_, nullptr, 4, 0, 1, 0), 1);
  // A null plane of row 1 counts only with two rows; so does its tag row.
  planes_[4] = nullptr;
  EXPECT_EQ(RunRows(2), 1);
  EXPECT_EQ(RunRows(1), 0);
  planes_[4] = samples_[1].data() + 1;
  tag_rows_[1] = nullptr;
  EXPECT_EQ(RunRows(2), 1);
  EXPECT_EQ(RunRows(1), 0);
  // Without a tag plane the tag rows are not read.
  record_.tag_step = 0;
  EXPECT_EQ(RgbConversion_Run(&record_, buffer_.get(), &noise_, planes_, nullptr, 4, 0, 2, 0), 0);
  // Tables not set yet.
  record_.luts.lut[0] = nullptr;
  EXPECT_EQ(RunRows(2), 1);
}

TEST_F(ConversionRunTest, HalfWidthNeedsAnEvenRange) {
  image_.h_size_max = kWidth;
  Make(0x20001);
  EXPECT_EQ(RunRows(2, 8, 2), 0);
  EXPECT_EQ(RunRows(2, 7, 2), 1);
  EXPECT_EQ(RunRows(2, 8, 3), 1);
}

TEST_F(ConversionRunTest, SharedRowsRunTheRowKernelInSingleLineMode) {
  ASSERT_EQ(RunRows(1), 0);
  EXPECT_EQ(buffer_.get()->single_line, 1);
  EXPECT_EQ(FirstDifference(buffer_.Data(), Direct(RgbRowKernel<4>, true, nullptr)), -1);
  // The same pointers given twice are one row as well.
  for (int ch = 0; ch < 3; ++ch) planes_[3 + ch] = planes_[ch];
  tag_rows_[1] = tag_rows_[0];
  ASSERT_EQ(RunRows(2), 0);
  EXPECT_EQ(FirstDifference(buffer_.Data(), Direct(RgbRowKernel<4>, true, nullptr)), -1);
}

TEST_F(ConversionRunTest, TwoRowsRunTheBlockKernel) {
  ASSERT_EQ(RunRows(2), 0);
  EXPECT_EQ(buffer_.get()->single_line, 0);
  EXPECT_EQ(FirstDifference(buffer_.Data(), Direct(RgbBlockKernel<4>, false, nullptr)), -1);
  // Odd factors run the block kernel on shared rows too.
  Make(1);
  ASSERT_EQ(RunRows(1), 0);
  EXPECT_EQ(FirstDifference(buffer_.Data(), Direct(RgbBlockKernel<4>, true, nullptr)), -1);
}

TEST_F(ConversionRunTest, TagPlaneWithATagTableRunsTheTagKernel) {
  Make(2, true);
  ASSERT_EQ(RunRows(2), 0);
  EXPECT_EQ(FirstDifference(buffer_.Data(), Direct(RgbTagBlockKernel<4>, false, tag_nodes_.data())), -1);
  ASSERT_EQ(RunRows(1), 0);
  EXPECT_EQ(FirstDifference(buffer_.Data(), Direct(RgbTagBlockKernel<4>, true, tag_nodes_.data())), -1);
}

TEST_F(ConversionRunTest, NeighbouringLinesOfAPairShareTheSeed) {
  ASSERT_EQ(RunRows(2, kWidth, 0, 2), 0);
  const std::vector<uint8_t> at2 = buffer_.Data();
  ASSERT_EQ(RunRows(2, kWidth, 0, 3), 0);
  EXPECT_EQ(buffer_.Data(), at2);
  ASSERT_EQ(RunRows(2, kWidth, 0, 4), 0);
  EXPECT_NE(buffer_.Data(), at2);
}

TEST_F(ConversionRunTest, WPrintJobsRunTheWPrintPairWithTheRecordsBlock) {
  w_print_.output_mode = kWPrintWhiteOnly;
  w_print_.flags = kWPrintCalcWhite;
  w_print_.w_max = 0x80000 << 8;
  w_print_.rate = 2;
  w_print_.white_hi = 0xFF00000;
  Make(2);
  ASSERT_EQ(record_.first.slot[0], nullptr);
  ASSERT_EQ(RunRows(2), 0);
  EXPECT_EQ(FirstDifference(buffer_.Data(), Direct(RgbWPrintBlockKernel<4>, false, &record_.w_print_params)), -1);
  ASSERT_EQ(RunRows(1), 0);
  EXPECT_EQ(FirstDifference(buffer_.Data(), Direct(RgbWPrintRowKernel<4>, true, &record_.w_print_params)), -1);
}

// W-print has no half-width kernel: the pair is the kernel that does nothing
// (the job start refuses that combination before a band runs).
TEST_F(ConversionRunTest, NullKernelLeavesTheBufferAlone) {
  w_print_.output_mode = kWPrintWhiteAndColour;
  Make(0x20001);
  ExpectARunWritesNothing();
}

// The CMYK executor: four planes a row, the first pair chosen by white
// clearing, the tag pair by a tag plane with a tag table.
class CmykConversionRunTest : public ExecutorTest {
 protected:
  CmykConversionRunTest() : ExecutorTest(4) {}
};

TEST_F(CmykConversionRunTest, TheSlotsByRowsWhiteClearingAndTagTable) {
  struct Case {
    int32_t white_clear;
    bool tag_table;
    int32_t v_size;
    ConvertKernel kernel;
  };
  const Case kCases[] = {
      {0, false, 2, CmykBlockKernel<5>},
      {0, false, 1, CmykRowKernel<5>},
      {1, false, 2, CmykWhiteClearBlockKernel<5>},
      {1, false, 1, CmykWhiteClearRowKernel<5>},
      {0, true, 2, CmykTagBlockKernel<5>},
      {1, true, 1, CmykWhiteClearTagBlockKernel<5>},
  };
  for (const Case& c : kCases) {
    Make(2, c.tag_table, c.white_clear);
    ASSERT_EQ(RunRows(c.v_size), 0);
    EXPECT_EQ(FirstDifference(buffer_.Data(), Direct(c.kernel, c.v_size == 1, tag_nodes_.data())), -1)
        << c.white_clear << " " << c.tag_table << " " << c.v_size;
  }
  // A null plane of row 1, the fourth plane included.
  Make(2);
  planes_[7] = nullptr;
  EXPECT_EQ(RunRows(2), 1);
  EXPECT_EQ(RunRows(1), 0);
}

// White clearing has no half-width kernel: both slots hold NullKernel, which
// writes no cell and sets no range (the job start refuses the combination
// before a band runs).
TEST_F(CmykConversionRunTest, HalfWidthWithWhiteClearingWritesNothing) {
  Make(0x20001, false, 1);
  ASSERT_EQ(record_.first.slot[0], NullKernel);
  ExpectARunWritesNothing();
}

}  // namespace
