// The RGB and CMYK executors: their refusals, the kernel they call and the
// arguments they hand over.
#include "tone/engine/conversion_run.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/support/kernel_fixture.h"
#include "tone/engine/kernel_tables.h"
#include "tone/engine/line_buf.h"
#include "tone/kernels/cmyk_kernels.h"
#include "tone/kernels/rgb_kernels.h"

namespace {

using kolo_test::LineBufFixture;

// The index of the first cell where two buffers differ, -1 when none does.
long FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // A size mismatch is reported as a difference at index 0, so only -1 means equal.
  if (a.size() != b.size()) return 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return static_cast<long>(i);
  }
  return -1;
}

constexpr int32_t kWidth = 24;

// Each test runs the executor into buffer_ and compares the cells with those of the expected
// kernel called directly on the same record, planes and tags. A match shows both the choice of
// kernel and the arguments. The record holds raw pointers to the fixture's tables, and planes_ and
// tag_rows_ point into rgb_ and tags_, so those vectors must not be resized after construction.
class ConversionRunTest : public ::testing::Test {
 protected:
  ConversionRunTest() : lut_(4, 17), buffer_(4, kWidth * 2, true) {
    levels_.assign(kLevelValueCount, 0);
    w_print_ = {};
    w_print_.output_mode = kWPrintOff;
    image_ = {3, 1, 3, 1, kWidth};
    tag_nodes_.assign(256, 0x01020304u);
    // A fixed seed gives the same samples on every run.
    uint32_t state = 99;
    for (int row = 0; row < 2; ++row) {
      rgb_[row].resize(kWidth * 3);
      tags_[row].resize(kWidth);
      for (uint8_t& v : rgb_[row]) v = static_cast<uint8_t>(kolo_test::NextRandom(state));
      // The mask leaves bits 0 and 2, so a tag is 0, 1, 4 or 5.
      for (uint8_t& t : tags_[row]) t = static_cast<uint8_t>(kolo_test::NextRandom(state) & 0x05);
      // The samples are interleaved: a plane is the same row started at its channel's byte. Pixel
      // 2 of channel 1 is byte 2 * 3 + 1 = 7.
      for (int ch = 0; ch < 3; ++ch) planes_[row * 3 + ch] = rgb_[row].data() + ch;
      tag_rows_[row] = tags_[row].data();
    }
    Make(2);
  }

  // A record for the factor, with the tables set.
  void Make(int32_t factor, bool tag_table = false) {
    // The values point at w_print_ and image_, so a test that changes either does so before it
    // calls Make.
    LUT_CONVERSION_VALUES values = {kLutTypeRgb, 4, 3, levels_.data(), 0, 0, &w_print_, &image_, factor};
    ASSERT_EQ(LutConversion_FillRecord(&record_, &values), 0);
    record_.luts.lut[0] = record_.luts.lut[1] = lut_.get();
    record_.luts.tag_nodes = tag_table ? tag_nodes_.data() : nullptr;
  }
  // Runs into the cleared buffer.
  int32_t RunRows(int32_t v_size, int32_t h_size = kWidth, int32_t h_offset = 0, int32_t v_position = 6) {
    // Clearing first removes the cells of an earlier run, which would otherwise show up in the
    // comparison.
    buffer_.Fill(0);
    return RgbConversion_Run(&record_, buffer_.get(), &noise_, planes_, tag_rows_, h_size, h_offset, v_size,
                             v_position);
  }
  // The kernel called directly the way the executor should call it.
  std::vector<uint8_t> Direct(ConvertKernel kernel, bool shared, const void* table_arg, int32_t v_position = 6) {
    LineBufFixture buffer(4, kWidth * 2, true);
    LineBuf_SetSingleLine(buffer.get(), shared ? 1 : 0);
    const uint8_t* rows[6];
    // With shared set, both rows are row 0: entries 3, 4 and 5 repeat planes 0, 1 and 2. Row 1
    // then cannot influence the expected cells.
    for (int i = 0; i < 6; ++i) rows[i] = planes_[shared ? i % 3 : i];
    const uint8_t* tags[2] = {tag_rows_[0], tag_rows_[shared ? 0 : 1]};
    const uint8_t** array = rows;
    QCE_NOISE noise;
    // Halving the line position gives the seed: the default position 6 seeds with 3, as would 7.
    kernel(&record_.luts, table_arg, buffer.get(), Noise_Seed(&noise, static_cast<uint32_t>(v_position / 2)), 3, 1,
           record_.h_factor, &array, tags, 1, 0, kWidth);
    return buffer.Data();
  }

  kolo_test::DenseLutFixture lut_;
  LineBufFixture buffer_;
  QCE_NOISE noise_{};
  std::vector<int32_t> levels_;
  W_PRINT_PARAMS w_print_;
  QCE_IMAGE image_;
  std::vector<uint32_t> tag_nodes_;
  std::vector<uint8_t> rgb_[2], tags_[2];
  const uint8_t* planes_[6];
  const uint8_t* tag_rows_[2];
  CONVERSION_RECORD record_;
};

TEST_F(ConversionRunTest, RefusesCallsTheKernelsCannotTake) {
  EXPECT_EQ(RunRows(2, kWidth, 0), 0);
  EXPECT_EQ(RunRows(2, kWidth - 4, 4), 0);  // ends at the widest line
  // 21 pixels from offset 4 end at 25, one past the limit of 24.
  EXPECT_EQ(RunRows(2, kWidth - 3, 4), 1);
  EXPECT_EQ(RunRows(2, -1, 0), 1);
  // The range would end at 2, inside the line, so it is the negative offset itself that is
  // refused.
  EXPECT_EQ(RunRows(2, 4, -2), 1);
  // Offset plus size does not fit in 32 bits here, so a wrapped sum must not pass as a short line.
  EXPECT_EQ(RunRows(2, INT32_MAX, 1), 1);
  // Only one or two rows can be asked for.
  EXPECT_EQ(RunRows(0), 1);
  EXPECT_EQ(RunRows(3), 1);
  // Each of these calls has a single null argument and an otherwise acceptable range, so the null
  // alone causes the refusal.
  EXPECT_EQ(RgbConversion_Run(nullptr, buffer_.get(), &noise_, planes_, tag_rows_, 4, 0, 1, 0), 1);
  EXPECT_EQ(RgbConversion_Run(&record_, nullptr, &noise_, planes_, tag_rows_, 4, 0, 1, 0), 1);
  EXPECT_EQ(RgbConversion_Run(&record_, buffer_.get(), nullptr, planes_, tag_rows_, 4, 0, 1, 0), 1);
  EXPECT_EQ(RgbConversion_Run(&record_, buffer_.get(), &noise_, nullptr, tag_rows_, 4, 0, 1, 0), 1);
  EXPECT_EQ(RgbConversion_Run(&record_, buffer_.get(), &noise_, planes_, nullptr, 4, 0, 1, 0), 1);
  // A null plane of row 1 counts only with two rows; so does its tag row.
  planes_[4] = nullptr;
  EXPECT_EQ(RunRows(2), 1);
  EXPECT_EQ(RunRows(1), 0);
  // Row 1's plane is restored so that the next refusal can come only from the missing tag row.
  planes_[4] = rgb_[1].data() + 1;
  tag_rows_[1] = nullptr;
  EXPECT_EQ(RunRows(2), 1);
  EXPECT_EQ(RunRows(1), 0);
  // Without a tag plane the tag rows are not read.
  record_.tag_step = 0;
  // A tag step of 0 stands for no tag plane, and then even a null array of tag rows is accepted
  // with two rows.
  EXPECT_EQ(RgbConversion_Run(&record_, buffer_.get(), &noise_, planes_, nullptr, 4, 0, 2, 0), 0);
  // Tables not set yet.
  record_.luts.lut[0] = nullptr;
  // tag_rows_[1] is still null, but with the tag step at 0 it does not matter, so the missing
  // table is what is refused.
  EXPECT_EQ(RunRows(2), 1);
}

TEST_F(ConversionRunTest, HalfWidthNeedsAnEvenRange) {
  image_.h_size_max = kWidth;
  Make(0x20001);
  EXPECT_EQ(RunRows(2, 8, 2), 0);
  // Size and offset must each be even: this call has an odd size with an even offset, the next an
  // even size with an odd offset.
  EXPECT_EQ(RunRows(2, 7, 2), 1);
  EXPECT_EQ(RunRows(2, 8, 3), 1);
}

TEST_F(ConversionRunTest, SharedRowsRunTheRowKernelInSingleLineMode) {
  // planes_[3] to planes_[5] still point at different samples here, so the match also shows that a
  // one-row run ignores row 1.
  ASSERT_EQ(RunRows(1), 0);
  EXPECT_EQ(buffer_.get()->single_line, 1);
  EXPECT_EQ(FirstDifference(buffer_.Data(), Direct(RgbRowKernel<4>, true, nullptr)), -1);
  // The same pointers given twice are one row as well.
  for (int ch = 0; ch < 3; ++ch) planes_[3 + ch] = planes_[ch];
  // With the tag row repeated too, nothing of row 1 differs from row 0, and a two-row call must
  // give the one-row result.
  tag_rows_[1] = tag_rows_[0];
  ASSERT_EQ(RunRows(2), 0);
  EXPECT_EQ(FirstDifference(buffer_.Data(), Direct(RgbRowKernel<4>, true, nullptr)), -1);
}

TEST_F(ConversionRunTest, TwoRowsRunTheBlockKernel) {
  ASSERT_EQ(RunRows(2), 0);
  // The executor sets the mode itself in both directions; a block run must not be left in
  // single-line mode.
  EXPECT_EQ(buffer_.get()->single_line, 0);
  EXPECT_EQ(FirstDifference(buffer_.Data(), Direct(RgbBlockKernel<4>, false, nullptr)), -1);
  // Odd factors run the block kernel on shared rows too.
  Make(1);
  ASSERT_EQ(RunRows(1), 0);
  // The direct call still repeats row 0 and sets single-line mode; only the kernel differs from
  // the even-factor case.
  EXPECT_EQ(FirstDifference(buffer_.Data(), Direct(RgbBlockKernel<4>, true, nullptr)), -1);
}

TEST_F(ConversionRunTest, TagPlaneWithATagTableRunsTheTagKernel) {
  Make(2, true);
  ASSERT_EQ(RunRows(2), 0);
  EXPECT_EQ(FirstDifference(buffer_.Data(), Direct(RgbTagBlockKernel<4>, false, tag_nodes_.data())), -1);
  // One row still takes the block kernel, with row 0 given twice, and the tag nodes are the table
  // argument in both cases.
  ASSERT_EQ(RunRows(1), 0);
  EXPECT_EQ(FirstDifference(buffer_.Data(), Direct(RgbTagBlockKernel<4>, true, tag_nodes_.data())), -1);
}

TEST_F(ConversionRunTest, NeighbouringLinesOfAPairShareTheSeed) {
  ASSERT_EQ(RunRows(2, kWidth, 0, 2), 0);
  // This is a copy, because the next run clears and refills the buffer.
  const std::vector<uint8_t> at2 = buffer_.Data();
  // Positions 2 and 3 both halve to seed 1, while position 4 gives seed 2 and so other noise.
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
  // The first pair is empty for such a job, so the executor has to take its kernel from the
  // W-print pair.
  ASSERT_EQ(record_.first.slot[0], nullptr);
  ASSERT_EQ(RunRows(2), 0);
  // The table argument is the block inside the record, not the w_print_ that Make was given.
  EXPECT_EQ(FirstDifference(buffer_.Data(), Direct(RgbWPrintBlockKernel<4>, false, &record_.w_print_params)), -1);
  ASSERT_EQ(RunRows(1), 0);
  EXPECT_EQ(FirstDifference(buffer_.Data(), Direct(RgbWPrintRowKernel<4>, true, &record_.w_print_params)), -1);
}

// W-print has no half-width kernel: the pair is the kernel that does nothing
// (the job start refuses that combination before a band runs).
TEST_F(ConversionRunTest, NullKernelLeavesTheBufferAlone) {
  w_print_.output_mode = kWPrintWhiteAndColour;
  Make(0x20001);
  // A nonzero pattern makes any write visible, even a write of zero. RunRows would clear it, so
  // the executor is called directly below.
  buffer_.Fill(0x3C);
  LineBuf_SetRange(buffer_.get(), 2, 5);
  // The call still reports success: size 8 at offset 0 meets the even-range rule, and a kernel
  // that does nothing is not an error.
  ASSERT_EQ(RgbConversion_Run(&record_, buffer_.get(), &noise_, planes_, tag_rows_, 8, 0, 2, 0), 0);
  for (uint8_t cell : buffer_.Data()) ASSERT_EQ(cell, 0x3C);
  int32_t start = 0, count = 0;
  LineBuf_GetRange(buffer_.get(), &start, &count);
  EXPECT_EQ(start, 2);
  // The range was set as start 2 and end 5 with the end excluded, so it reads back as a count of
  // 3.
  EXPECT_EQ(count, 3);
}

// The CMYK executor: four planes a row, the first pair chosen by white
// clearing, the tag pair by a tag plane with a tag table.
class CmykConversionRunTest : public ::testing::Test {
 protected:
  CmykConversionRunTest()
      : lut_(5, 23, 100, 100, kolo_test::DenseLutFixture::kCmykGrid), buffer_(5, kWidth * 2, true, 1, 4) {
    levels_.assign(kLevelValueCount, 0);
    w_print_ = {};
    w_print_.output_mode = kWPrintOff;
    image_ = {4, 1, 4, 1, kWidth};
    // Twice as many nodes as in the RGB fixture.
    tag_nodes_.assign(2 * 256, 0x01020304u);
    uint32_t state = 7;
    for (int row = 0; row < 2; ++row) {
      cmyk_[row].resize(kWidth * 4);
      tags_[row].resize(kWidth);
      // Many zero samples, so paper white occurs.
      for (uint8_t& v : cmyk_[row]) {
        const uint32_t r = kolo_test::NextRandom(state);
        // About a third of the samples become 0; the others take bits 8 to 15 of the random
        // number, so 0x1234 gives 0x12.
        v = static_cast<uint8_t>(r % 3 == 0 ? 0 : r >> 8);
      }
      for (uint8_t& t : tags_[row]) t = static_cast<uint8_t>(kolo_test::NextRandom(state) & 0x15);
      for (int ch = 0; ch < 4; ++ch) planes_[row * 4 + ch] = cmyk_[row].data() + ch;
      tag_rows_[row] = tags_[row].data();
    }
  }
  // Unlike the RGB fixture, the constructor does not call this, so every test must do so before it
  // runs the executor or uses the record.
  void Make(int32_t factor, int32_t white_clear, bool tag_table) {
    LUT_CONVERSION_VALUES values = {kLutTypeCmyk, 5, -1, levels_.data(), white_clear, 0, &w_print_, &image_, factor};
    ASSERT_EQ(LutConversion_FillRecord(&record_, &values), 0);
    record_.luts.lut[0] = record_.luts.lut[1] = lut_.get();
    record_.luts.tag_nodes = tag_table ? tag_nodes_.data() : nullptr;
  }
  int32_t RunRows(int32_t v_size) {
    // Cells the kernel leaves alone keep 0x3C. Direct fills its buffer with the same value, so
    // untouched cells compare equal and a cleared one stands out.
    buffer_.Fill(0x3C);
    return CmykConversion_Run(&record_, buffer_.get(), &noise_, planes_, tag_rows_, kWidth, 0, v_size, 6);
  }
  std::vector<uint8_t> Direct(ConvertKernel kernel, bool shared, const void* table_arg) {
    LineBufFixture buffer(5, kWidth * 2, true, 1, 4);
    buffer.Fill(0x3C);
    LineBuf_SetSingleLine(buffer.get(), shared ? 1 : 0);
    const uint8_t* rows[8];
    // A shared row repeats four planes here, so entry 7 is plane 3 again.
    for (int i = 0; i < 8; ++i) rows[i] = planes_[shared ? i % 4 : i];
    const uint8_t* tags[2] = {tag_rows_[0], tag_rows_[shared ? 0 : 1]};
    const uint8_t** array = rows;
    QCE_NOISE noise;
    // Seed 3 is half of the line position 6 that RunRows passes, so the two must change together.
    kernel(&record_.luts, table_arg, buffer.get(), Noise_Seed(&noise, 3), 4, 1, record_.h_factor, &array, tags, 1, 0,
           kWidth);
    return buffer.Data();
  }

  kolo_test::DenseLutFixture lut_;
  LineBufFixture buffer_;  // the white-clear ink at 4
  QCE_NOISE noise_{};
  std::vector<int32_t> levels_;
  W_PRINT_PARAMS w_print_;
  QCE_IMAGE image_;
  std::vector<uint32_t> tag_nodes_;
  std::vector<uint8_t> cmyk_[2], tags_[2];
  const uint8_t* planes_[8];
  const uint8_t* tag_rows_[2];
  CONVERSION_RECORD record_;
};

// Each case fills a new record and compares one run with the kernel named in its row. With a tag
// table the block kernel is expected for one row as well as for two.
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
    Make(2, c.white_clear, c.tag_table);
    ASSERT_EQ(RunRows(c.v_size), 0);
    // The tag nodes go to every direct call, although the record holds none in the cases without a
    // tag table; a match there needs a kernel whose output does not depend on that argument.
    EXPECT_EQ(FirstDifference(buffer_.Data(), Direct(c.kernel, c.v_size == 1, tag_nodes_.data())), -1)
        << c.white_clear << " " << c.tag_table << " " << c.v_size;
  }
  // A null plane of row 1, the fourth plane included.
  Make(2, 0, false);
  // Plane 7 is row 1 (4 + 3), so it matters for two rows and is ignored for one.
  planes_[7] = nullptr;
  EXPECT_EQ(RunRows(2), 1);
  EXPECT_EQ(RunRows(1), 0);
}

// White clearing has no half-width kernel: both slots hold NullKernel, which
// writes no cell and sets no range (the job start refuses the combination
// before a band runs).
TEST_F(CmykConversionRunTest, HalfWidthWithWhiteClearingWritesNothing) {
  Make(0x20001, 1, false);
  // The slot holds a callable kernel rather than null, so the executor can call it without a
  // special case.
  ASSERT_EQ(record_.first.slot[0], NullKernel);
  buffer_.Fill(0x3C);
  LineBuf_SetRange(buffer_.get(), 2, 5);
  // Success is expected although no cell changes, and the range set above must survive the call.
  ASSERT_EQ(CmykConversion_Run(&record_, buffer_.get(), &noise_, planes_, tag_rows_, 8, 0, 2, 0), 0);
  for (uint8_t cell : buffer_.Data()) ASSERT_EQ(cell, 0x3C);
  int32_t start = 0, count = 0;
  LineBuf_GetRange(buffer_.get(), &start, &count);
  EXPECT_EQ(start, 2);
  EXPECT_EQ(count, 3);
}

}  // namespace
