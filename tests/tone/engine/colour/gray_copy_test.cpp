/*
 * Checks two conversions that fill a line buffer from image rows: RGB to one gray channel, and a
 * channel-by-channel copy for images that already hold ink values. A test describes the image,
 * creates a conversion for an enlargement factor and an ink set, runs it over one or two rows and
 * reads the buffer's lines back. Some tests call the kernels directly to reach pixel layouts and
 * cell ranges that the executors do not show. Ink sets, buffers, conversions and the noise object
 * are created from one pool, which has to outlive them.
 */
#include "tone/engine/executors/gray_copy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/tone/engine/engine_host.h"
#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/base/qce_engine.h"
#include "tone/kernels/line_buf.h"
#include "tone/kernels/noise.h"

namespace {

class GrayCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    pool_ = Pool_Create(host_.Services().allocate, host_.Services().free);
    noise_ = Noise_Create(pool_);
  }
  // Destroying the pool ends the life of what the tests created from it, so they have no cleanup
  // of their own.
  void TearDown() override { Pool_Destroy(pool_); }
  QCE_INK_SET* Inks(int32_t id) { return InkSet_Create(id, 2, 0, pool_); }
  QCE_LINE_BUF* Buffer(int32_t inks, int32_t width, int32_t cell = 1, int32_t tags = 0,
                       const int32_t* map = nullptr) {
    return LineBuf_Create(inks, width, cell, tags, map, -1, pool_);
  }

  engine_test::EngineHost host_;
  QCE_POOL* pool_ = nullptr;
  QCE_NOISE* noise_ = nullptr;
};

// Interleaved pixels of `channels` samples (8 or 16 bits) and the plane
// pointers of each row.
struct Pixels {
  int32_t channels, width, bytes;
  std::vector<uint8_t> data;
  Pixels(int32_t rows, int32_t w, int32_t c, int32_t sample_bytes)
      : channels(c), width(w), bytes(sample_bytes), data(static_cast<size_t>(rows) * w * c * sample_bytes) {}
  // 16-bit samples are stored low byte first; for 8-bit samples the higher bits of the value are
  // dropped.
  void Set(int32_t row, int32_t x, int32_t ch, uint32_t v) {
    uint8_t* p = &data[((static_cast<size_t>(row) * width + x) * channels + ch) * bytes];
    p[0] = static_cast<uint8_t>(v);
    if (bytes == 2) p[1] = static_cast<uint8_t>(v >> 8);
  }
  // Returns one pointer for each channel of each row, row by row, pointing at the channel's first
  // sample. The pointer of row r and channel ch is therefore entry r * channels + ch, counted from
  // the first row asked for.
  std::vector<const uint8_t*> Rows(int32_t first, int32_t count) const {
    std::vector<const uint8_t*> out;
    for (int32_t r = first; r < first + count; ++r)
      for (int32_t ch = 0; ch < channels; ++ch)
        out.push_back(&data[(static_cast<size_t>(r) * width * channels + ch) * bytes]);
    return out;
  }
};

TEST_F(GrayCopy, GrayOfEachFactorAndSampleSize) {
  // Gray is (30 R + 59 G + 11 B) / 100 with the fraction dropped: full red gives 76.5 and so 76,
  // and 10, 20, 30 gives 1810 / 100, which is 18.
  struct Case {
    uint8_t r, g, b, gray;
  } colours[] = {{255, 255, 255, 255}, {0, 0, 255, 28}, {255, 0, 0, 76}, {0, 255, 0, 150}, {10, 20, 30, 18}};
  const QCE_INK_SET* inks = Inks(1);
  for (int32_t bytes : {1, 2})
    for (int32_t factor : {1, 2, 4, 8})
      for (int32_t rows : {1, 2}) {
        SCOPED_TRACE(testing::Message() << bytes << " bytes, factor " << factor << ", " << rows << " rows");
        const QCE_IMAGE image = {3, bytes, 3, 0, 10};
        GRAY_CONVERSION* gray = GrayConversion_Create(&image, factor, inks, pool_);
        ASSERT_NE(gray, nullptr);
        // The buffer is measured in output cells, so ten pixels need ten times the factor.
        QCE_LINE_BUF* buffer = Buffer(4, 10 * factor);
        Pixels px(2, 10, 3, bytes);
        for (int32_t r = 0; r < 2; ++r)
          for (int32_t x = 0; x < 10; ++x) {
            // The colours shift by one pixel from row to row, so a line filled from the wrong row
            // does not match.
            const Case& c = colours[(x + r) % 5];
            // 16-bit samples: the high byte counts, the low byte does not.
            const uint32_t low = bytes == 2 ? 0x7F : 0;
            px.Set(r, x, 0, c.r * (bytes == 2 ? 256u : 1u) + low);
            px.Set(r, x, 1, c.g * (bytes == 2 ? 256u : 1u) + low);
            px.Set(r, x, 2, c.b * (bytes == 2 ? 256u : 1u) + low);
          }
        const std::vector<const uint8_t*> planes = px.Rows(0, rows);
        // Converts 8 pixels from pixel 2 on. The offset applies to source and output alike: at
        // factor 4, pixel 2 fills cells 8 to 11, and the range ends after cell 39.
        ASSERT_EQ(GrayConversion_Run(gray, buffer, noise_, planes.data(), nullptr, 8, 2, rows, 0), 0);
        int32_t start = 0, count = 0;
        LineBuf_GetRange(buffer, &start, &count);
        EXPECT_EQ(start, 2 * factor);
        EXPECT_EQ(count, 8 * factor);
        for (int32_t r = 0; r < rows; ++r) {
          const uint8_t* line = LineBuf_GetLine8(buffer, 0, r);
          // Dividing the cell by the factor gives back the source pixel, which each output cell of
          // that pixel must repeat.
          for (int32_t cell = start; cell < start + count; ++cell)
            ASSERT_EQ(line[cell], colours[(cell / factor + r) % 5].gray) << "row " << r << " cell " << cell;
        }
      }
}

// Long lines take the vector paths of the usual layouts (RGB and RGBx
// pixels, copies at steps the compiler specialises) and the scalar rest;
// odd layouts (planes apart, an odd step) the general loop.
TEST_F(GrayCopy, LongLinesOfEveryLayout) {
  const int32_t width = 301;
  QCE_LINE_BUF* buffer = Buffer(4, width);
  // Large enough for three separate parts of 301 pixels at the widest step, 5 bytes.
  std::vector<uint8_t> bytes(static_cast<size_t>(width) * 5 * 3);
  // i * 37 alone would repeat after 256 bytes; the added shift breaks that period, so a read from
  // a wrong distance is more likely to show.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + (i >> 7));
  for (int32_t step : {3, 4, 5}) {
    SCOPED_TRACE(step);
    const uint8_t* p = bytes.data();
    for (bool apart : {false, true}) {
      // Apart: R, G and B from different parts of the block.
      const uint8_t* rgb[6] = {p, apart ? p + width * 5 : p + 1, apart ? p + 2 * width * 5 + 2 : p + 2};
      // The block kernel takes six plane pointers, three for each of two rows; here both rows read
      // the same source.
      for (int32_t i = 0; i < 3; ++i) rgb[3 + i] = rgb[i];
      const uint8_t** rows = rgb;
      RgbToGrayBlockKernel(buffer, step, 1, 1, &rows, nullptr, 0, width - 1);
      const uint8_t* line = LineBuf_GetLine8(buffer, 0, 0);
      for (int32_t x = 0; x < width - 1; ++x)
        ASSERT_EQ(line[x], (30 * rgb[0][x * step] + 59 * rgb[1][x * step] + 11 * rgb[2][x * step]) / 100)
            << (apart ? "apart " : "") << x;
    }
    // Again two rows with the same source. At step 3 the fourth channel starts on the next pixel's
    // first byte, which is fine because the check follows the same addressing.
    const uint8_t* channels[8] = {p, p + 1, p + 2, p + 3, p, p + 1, p + 2, p + 3};
    const uint8_t** rows = channels;
    ChannelCopyKernel(4, 1, buffer, step, 1, 1, &rows, nullptr, 0, 0, width);
    for (int32_t k = 0; k < 4; ++k)
      for (int32_t x = 0; x < width; ++x) ASSERT_EQ(LineBuf_GetLine8(buffer, k, 0)[x], p[x * step + k]) << k << " " << x;
  }
}

// Factor 1 fills cells in pairs; an odd range's last pair repeats its pixel
// in the cell after the range, but never past the line: a one-ink buffer
// without tags ends with line 1, so a write there would leave the block.
TEST_F(GrayCopy, OddRangesStopAtTheLine) {
  QCE_LINE_BUF* buffer = Buffer(1, 15);
  const int32_t w = buffer->width;
  // The requested 15 cells are rounded up to 16, and the test relies on that even width.
  ASSERT_EQ(w, 16);
  Pixels px(2, w, 3, 1);
  // The three channels are equal, so the weights add up to 100 and gray is the sample itself. The
  // largest, 10 * 15 + 1 = 151, still fits a byte.
  for (int32_t r = 0; r < 2; ++r)
    for (int32_t x = 0; x < w; ++x)
      for (int32_t ch = 0; ch < 3; ++ch) px.Set(r, x, ch, static_cast<uint32_t>(10 * x + r));
  std::vector<const uint8_t*> planes = px.Rows(0, 2);
  // Marks the lines with a value that tells unwritten cells apart from converted ones.
  for (int32_t k = 0; k < 2; ++k) std::memset(LineBuf_GetLine8(buffer, 0, k), 0xEE, static_cast<size_t>(w));
  const uint8_t** rows = planes.data();
  // The last two arguments are the first cell and the cell after the last. Cells 3, 4 and 5 are
  // asked for; the second pair starts at 5 and also writes cell 6, while cell 7 keeps its mark.
  RgbToGrayBlockKernel(buffer, 3, 1, 1, &rows, nullptr, 3, 6);
  for (int32_t r = 0; r < 2; ++r) {
    const uint8_t* line = LineBuf_GetLine8(buffer, 0, r);
    const std::vector<uint8_t> expected = {0xEE, 0xEE, 0xEE, static_cast<uint8_t>(30 + r), static_cast<uint8_t>(40 + r),
                                           static_cast<uint8_t>(50 + r), static_cast<uint8_t>(50 + r), 0xEE};
    EXPECT_EQ(std::vector<uint8_t>(line, line + 8), expected) << r;
  }
  // Three cells again, 13 to 15, but now the second pair would begin on the line's last cell and
  // has no room for a repeat.
  RgbToGrayBlockKernel(buffer, 3, 1, 1, &rows, nullptr, w - 3, w);
  const uint8_t* line1 = LineBuf_GetLine8(buffer, 0, 1);
  EXPECT_EQ(line1[w - 1], static_cast<uint8_t>(10 * (w - 1) + 1));
}

TEST_F(GrayCopy, KernelLookups) {
  const QCE_IMAGE image = {3, 1, 3, 0, 10};
  const QCE_INK_SET* four = Inks(1);
  EXPECT_EQ(GrayConversion_Create(&image, 0x20001, four, pool_), nullptr);  // no half-width gray kernel
  GRAY_CONVERSION* even = GrayConversion_Create(&image, 2, four, pool_);
  ASSERT_NE(even, nullptr);
  // At factor 2 the two slots hold different kernels, one for a block of rows and one for a single
  // row; at factor 1 the block kernel serves in the second slot too.
  EXPECT_EQ(even->slot[0], RgbToGrayBlockKernel);
  EXPECT_EQ(even->slot[1], RgbToGrayRowKernel);
  GRAY_CONVERSION* odd = GrayConversion_Create(&image, 1, four, pool_);
  EXPECT_EQ(odd->slot[1], RgbToGrayBlockKernel);
  EXPECT_EQ(GrayConversion_Create(nullptr, 1, four, pool_), nullptr);
  EXPECT_EQ(GrayConversion_Create(&image, 1, nullptr, pool_), nullptr);
  // The result depends on the table number, on the ink count of the set and on the factor
  // together, so each refusal changes one of them to a value without a kernel.
  struct Case {
    int32_t which, id, factor;
    bool made;
  } cases[] = {
      {0, 20, 1, true},       // nine inks: type 5 has a row
      {1, 20, 1, false},      // type 6 has none for nine
      {1, 3, 2, true},        // six inks
      {0, 1, 0x20001, false}, // no half-width copy
      {0, 2, 1, false},       // three inks: no row
      {2, 1, 1, false},       // no such table
  };
  for (const Case& c : cases) {
    const QCE_INK_SET* inks = Inks(c.id);
    // The ink set itself must exist, so that a null conversion below can be put down to the kernel
    // lookup.
    ASSERT_NE(inks, nullptr) << c.id;
    const COPY_CONVERSION* copy = CopyConversion_Create(c.which, &image, c.factor, inks, pool_);
    EXPECT_EQ(copy != nullptr, c.made) << c.which << " " << c.id << " " << c.factor;
    if (copy) {
      EXPECT_EQ(CopyConversion_GetChannelCount(copy), InkSet_GetCount(inks));
    }
  }
  EXPECT_EQ(CopyConversion_GetChannelCount(nullptr), 0);
  EXPECT_EQ(CopyConversion_GetSampleType(nullptr), 0);
}

TEST_F(GrayCopy, CopyWritesEachChannelBlanksMappedOnesAndSkipsMissingRows) {
  const QCE_INK_SET* inks = Inks(1);
  for (int32_t bytes : {1, 2})
    for (int32_t factor : {1, 4}) {
      SCOPED_TRACE(testing::Message() << bytes << " bytes, factor " << factor);
      const QCE_IMAGE image = {104, bytes, 4, 1, 12};
      COPY_CONVERSION* copy = NColorConversion_Create(&image, factor, inks, pool_);
      ASSERT_NE(copy, nullptr);
      EXPECT_EQ(CopyConversion_GetSampleType(copy), bytes);
      // A nonzero map entry blanks the ink at that index: its cells are written as 0 and not
      // skipped.
      const int32_t map[4] = {0, 0, 1, 0};  // ink 2 is blanked
      QCE_LINE_BUF* buffer = Buffer(4, 12 * factor, bytes, 1, map);
      Pixels px(2, 12, 4, bytes);
      for (int32_t r = 0; r < 2; ++r)
        for (int32_t x = 0; x < 12; ++x)
          for (int32_t ch = 0; ch < 4; ++ch) px.Set(r, x, ch, 1000u * bytes * (ch + 1) + 10u * x + r);
      // There is one tag byte for each pixel of the two rows, also when the samples have 16 bits.
      std::vector<uint8_t> tags(2 * 12);
      for (size_t i = 0; i < tags.size(); ++i) tags[i] = static_cast<uint8_t>(0x40 + i);
      const uint8_t* tag_rows[2] = {tags.data(), tags.data() + 12};
      // Mark the lines so a skipped one shows.
      auto cell = [&](int32_t k, int32_t l, int32_t c) -> uint32_t {
        return bytes == 1 ? LineBuf_GetLine8(buffer, k, l)[c] : LineBuf_GetLine16(buffer, k, l)[c];
      };
      // Covers the ink lines: four inks with two lines each, every line as wide as the buffer. It
      // must come before the run, which overwrites part of it.
      std::memset(buffer->data, 0x11, static_cast<size_t>(4) * 2 * buffer->width * bytes);
      std::vector<const uint8_t*> planes = px.Rows(0, 2);
      // The list has four pointers per row, so entry 7 is row 1, channel 3. A missing row is
      // allowed here, whereas the gray conversion refuses a missing plane.
      planes[4 + 3] = nullptr;  // row 1 of ink 3 is not given
      ASSERT_EQ(CopyConversion_Run(copy, buffer, noise_, planes.data(), tag_rows, 8, 3, 2, 0), 0);
      for (int32_t l = 0; l < 2; ++l)
        for (int32_t k = 0; k < 4; ++k) {
          if (l == 1 && k == 3) {
            // The line getters answer null for a line that is switched off, so its content cannot
            // be read by way of them.
            EXPECT_EQ(LineBuf_GetLine8(buffer, k, l), nullptr);
            EXPECT_EQ(LineBuf_GetLine16(buffer, k, l), nullptr);
            continue;
          }
          for (int32_t c = 3 * factor; c < 11 * factor; ++c) {
            // For the 8-bit case just the low byte remains: pixel 3 of ink 0 in row 0 is 1000 + 30
            // = 1030, which is stored as 6. With 16 bits it is 2030.
            const uint32_t expected = k == 2 ? 0 : (1000u * bytes * (k + 1) + 10u * (c / factor) + l) & (bytes == 1 ? 0xFF : 0xFFFF);
            ASSERT_EQ(cell(k, l, c), expected) << "line " << l << " ink " << k << " cell " << c;
          }
        }
      // The ink's line keeps what it had, and tags fill their cells.
      buffer->enabled[3][1] = 1;
      EXPECT_EQ(cell(3, 1, 3 * factor), bytes == 1 ? 0x11u : 0x1111u);
      for (int32_t l = 0; l < 2; ++l)
        for (int32_t c = 3 * factor; c < 11 * factor; ++c)
          ASSERT_EQ(LineBuf_GetTagLine(buffer, l)[c], 0x40 + 12 * l + c / factor);
      // One row: line 1 of every ink is switched off.
      ASSERT_EQ(CopyConversion_Run(copy, buffer, noise_, planes.data(), tag_rows, 8, 3, 1, 0), 0);
      // This includes the line of ink 3 that was switched on by hand above, so the run itself must
      // have cleared the flag.
      for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(buffer->enabled[k][1], 0);
    }
}

TEST_F(GrayCopy, ExecutorRefusals) {
  const QCE_INK_SET* inks = Inks(1);
  // The fourth field says that the image has tags, which makes tag rows required, and the last is
  // the widest line in pixels, 12 here.
  const QCE_IMAGE tagged = {104, 1, 4, 1, 12};
  COPY_CONVERSION* copy = NColorConversion_Create(&tagged, 1, inks, pool_);
  const QCE_IMAGE rgb = {3, 1, 3, 1, 12};
  GRAY_CONVERSION* gray = GrayConversion_Create(&rgb, 1, inks, pool_);
  QCE_LINE_BUF* buffer = Buffer(4, 12, 1, 1);
  Pixels px(2, 12, 4, 1);
  std::vector<uint8_t> tags(24);
  const std::vector<const uint8_t*> planes = px.Rows(0, 2);
  const uint8_t* tag_rows[2] = {tags.data(), tags.data() + 12};
  const uint8_t* one_tag_row[2] = {tags.data(), nullptr};
  // Takes R, G and B from the four-channel rows and leaves out each row's fourth pointer. This
  // test looks at return codes and not at the gray values.
  std::vector<const uint8_t*> gray_planes = {planes[0], planes[1], planes[2], planes[4], planes[5], planes[6]};
  std::vector<const uint8_t*> gray_null = gray_planes;
  // Entry 4 is the second row's G plane, so the first row is complete and the refusal comes from
  // the second.
  gray_null[4] = nullptr;
  struct Case {
    const char* name;
    const uint8_t* const* rows;
    const uint8_t* const* tag_rows;
    int32_t h_size, h_offset, v_size;
  };
  const Case copy_cases[] = {
      {"no rows", nullptr, tag_rows, 8, 0, 2},       {"no tag rows", planes.data(), nullptr, 8, 0, 2},
      {"a null tag row", planes.data(), one_tag_row, 8, 0, 2}, {"three rows", planes.data(), tag_rows, 8, 0, 3},
      {"past the widest line", planes.data(), tag_rows, 8, 5, 2}, {"negative size", planes.data(), tag_rows, -1, 0, 2},
  };
  // Offset and size are checked as a sum: 5 + 8 = 13 goes past 12 pixels although either value
  // alone would fit.
  for (const Case& c : copy_cases)
    EXPECT_EQ(CopyConversion_Run(copy, buffer, noise_, c.rows, c.tag_rows, c.h_size, c.h_offset, c.v_size, 0), 1)
        << c.name;
  const Case gray_cases[] = {
      {"a null plane", gray_null.data(), tag_rows, 8, 0, 2},      {"no tag rows", gray_planes.data(), nullptr, 8, 0, 2},
      {"past the widest line", gray_planes.data(), tag_rows, 12, 1, 2}, {"no rows", nullptr, tag_rows, 8, 0, 1},
  };
  for (const Case& c : gray_cases)
    EXPECT_EQ(GrayConversion_Run(gray, buffer, noise_, c.rows, c.tag_rows, c.h_size, c.h_offset, c.v_size, 0), 1)
        << c.name;
  // An exact fit, offset 0 and 12 pixels, is accepted. It also shows that the shared arguments are
  // valid, so each refusal above comes from the value its case changes.
  EXPECT_EQ(CopyConversion_Run(copy, buffer, noise_, planes.data(), tag_rows, 12, 0, 2, 0), 0);
  EXPECT_EQ(GrayConversion_Run(gray, buffer, noise_, gray_planes.data(), tag_rows, 12, 0, 2, 0), 0);
  EXPECT_EQ(CopyConversion_Run(nullptr, buffer, noise_, planes.data(), tag_rows, 8, 0, 2, 0), 1);
  EXPECT_EQ(GrayConversion_Run(gray, nullptr, noise_, gray_planes.data(), tag_rows, 8, 0, 2, 0), 1);
  // The noise object is required even though the gray values checked above follow from the pixels
  // alone.
  EXPECT_EQ(GrayConversion_Run(gray, buffer, nullptr, gray_planes.data(), tag_rows, 8, 0, 2, 0), 1);
}

}  // namespace
