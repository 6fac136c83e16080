// The converter through the engine's interface: job start builds the real
// conversion, line buffer and LUTs (the halftone front is a fake that copies
// the converted ink lines into the output rows), and the band calls run
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/thread.h"
#include "tests/support/kernel_fixture.h"
#include "tests/tone/engine/colour/lut_fixture.h"
#include "tests/tone/engine/engine_host.h"
#include "tests/tone/engine/front_fakes.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/base/qce_job.h"
#include "tone/engine/base/table_cache.h"
#include "tone/engine/pipeline/converter.h"
#include "tone/engine/pipeline/job_pipeline.h"
#include "tone/kernels/cmyk_kernels.h"
#include "tone/kernels/line_buf.h"
#include "tools/writers/halftone_res_builder.h"

namespace {

using engine_test::EngineHost;
using engine_test::Front;

// A multiple of 8, so the 8-pixel colour blocks of the tests fill a row exactly, and a half-width
// line has 32 whole cells.
constexpr int32_t kWidth = 64;
constexpr int32_t kInks = 4;
// As h_expansion this gives one output cell for two input pixels, where 1 and 2 give that many
// cells per pixel.
constexpr int32_t kHalfWidth = 0x20001;

// Declared ahead because the fixture's UseCmyk stores it, while the body stands with the CMYK
// tests.
uint8_t CmykTableValue(int32_t c, int32_t m, int32_t y, int32_t k4, int32_t k);

// Ink k of the table: the complement of channel k, black the complement of
// the largest channel.
uint8_t TableValue(int32_t r, int32_t g, int32_t b, int32_t k) {
  // Red (255, 0, 0) gives 0, 255, 255 and black 0, since its largest channel is 255. Any k from 3
  // up counts as black, so the same function can fill a table of seven inks.
  const int32_t channel[3] = {r, g, b};
  return static_cast<uint8_t>(255 - (k < 3 ? channel[k] : std::max({r, g, b})));
}

// A band of interleaved RGB (or CMYK) rows and the plane pointers of each
// row.
struct Band {
  Band(int32_t rows, int32_t width, int32_t channels = 3)
      : width(width), channels(channels), rgb(static_cast<size_t>(rows) * width * channels) {}
  // Writes three samples, so it serves three-channel bands; CMYK bands go through SetPixel.
  void Set(int32_t row, int32_t x, uint8_t r, uint8_t g, uint8_t b) { SetPixel(row, x, {r, g, b}); }
  void SetPixel(int32_t row, int32_t x, std::initializer_list<uint8_t> values) {
    // Row 1, pixel 2 of a 64-pixel RGB band starts at (64 + 2) * 3 = 198. The list must hold one
    // value per channel, as its length alone sets how many bytes are written.
    uint8_t* p = &rgb[(static_cast<size_t>(row) * width + x) * channels];
    for (uint8_t v : values) *p++ = v;
  }
  // Plane pointers of rows first .. first + count - 1, row-major.
  std::vector<uint8_t*> Planes(int32_t first, int32_t count) {
    // Each pointer is a row's first sample of one channel, so a reader has to step by the whole
    // pixel to stay in that channel. On a 64-pixel RGB band, Planes(2, 2) gives offsets 384, 385,
    // 386 and then 576, 577, 578. The pointers aim into rgb and hold as long as it is not resized.
    std::vector<uint8_t*> planes;
    for (int32_t r = first; r < first + count; ++r)
      for (int32_t ch = 0; ch < channels; ++ch)
        planes.push_back(&rgb[static_cast<size_t>(r) * width * channels + ch]);
    return planes;
  }
  int32_t width;
  int32_t channels;
  std::vector<uint8_t> rgb;  // the samples, whatever the channels
};

// Output lines of `rows` rows of `inks` inks, each `cells` wide.
struct Lines {
  // The fill marks cells that were not written: tests that check the written range expect to find
  // 0xEE outside it.
  Lines(int32_t rows, int32_t cells, uint8_t fill = 0xEE, int32_t inks = kInks)
      : cells(cells), inks(inks), data(static_cast<size_t>(rows) * inks * cells, fill) {}
  std::vector<uint8_t*> Pointers(int32_t first, int32_t count) {
    std::vector<uint8_t*> out;
    for (int32_t r = first; r < first + count; ++r)
      for (int32_t k = 0; k < inks; ++k) out.push_back(Line(r, k));
    return out;
  }
  // The inks of a row lie one after another: with 4 inks of 64 cells, row 1, ink 2 starts at (4 +
  // 2) * 64 = 384.
  uint8_t* Line(int32_t row, int32_t ink) { return &data[(static_cast<size_t>(row) * inks + ink) * cells]; }
  int32_t cells;
  int32_t inks;
  std::vector<uint8_t> data;
};

// Holds the records a job is created from. A test edits them, adds resources again if the recipe
// changed, and then calls Create or Started. The members are public because captureless lambdas
// and thread functions reach them through a ConverterTest reference or pointer, which protected
// access would not allow.
class ConverterTest : public ::testing::Test {
 public:
  void SetUp() override {
    // Read before the test makes a job, so TearDown can demand the same count once the jobs are
    // gone.
    live_ = EngineHost::LiveBlocks();
    Reset();
  }
  // Fresh records, resources and fakes.
  void Reset() {
    // The last error and the front fake's settings outlive a case, so both are cleared before
    // anything else. Jobs made earlier stay listed in jobs_ and are not deleted here.
    QCE_SetError(0);
    Front() = {};
    image_ = {3, 1, 3, 0, kWidth};
    halftone_ = {1, 0, 0, 0, 1, 720, 720, 2, 0, 1, 1};
    QCE_GetDefaultValue(&option_);
    recipe_ = {};
    recipe_.value = TableValue;
    // Comes last because the colour table's bytes are computed from recipe_.
    AddResources(host_);
  }
  void TearDown() override {
    // The jobs must go before the block count is compared, or their memory would count as leaked.
    for (QCE_HANDLE j : jobs_) QCE_DeleteInstance(j);
    EXPECT_EQ(EngineHost::LiveBlocks(), live_);
    QCE_SetError(0);
  }
  void AddResources(EngineHost& host) {
    host.AddResource(0, engine_test::IndexText());
    // The bytes are fixed here, so a test that changes recipe_ afterwards has to add resource 100
    // again; the tests count on the later one taking the place of the earlier.
    host.AddResource(100, engine_test::ClutResource(recipe_));
    // Dots and matrices for the inks of every ink set the tests use.
    for (auto& r : htres::SmallHalftoneSet({1, 2, 3, 0, 4, 8, 9, 10}, 3, 200, 300, 320, 310))
      host.AddResource(r.first, r.second);
  }
  // Leaves the job to the caller, who must delete it. It does not touch jobs_, so threads can call
  // it side by side with hosts of their own, as long as nobody changes the shared records
  // meanwhile.
  QCE_HANDLE Create(EngineHost& host) {
    QCE_HANDLE job = nullptr;
    EXPECT_EQ(QCE_CreateInstanceEx(&job, &image_, &halftone_, &option_, &host.Services(), QCE_CREATE_MODE_HALFTONE),
              0);
    return job;
  }
  QCE_HANDLE Create() {
    QCE_HANDLE job = Create(host_);
    // Listed before any start is tried, so TearDown also deletes jobs whose start is refused or
    // whose test ends early on an ASSERT.
    if (job) jobs_.push_back(job);
    return job;
  }
  QCE_HANDLE Started() {
    QCE_HANDLE job = Create();
    // EXPECT, because ASSERT needs a function that returns void. A failed start is reported, and
    // the job is returned all the same.
    EXPECT_EQ(QCE_StartJob(job), 0);
    return job;
  }
  // CMYK input (4 bytes a pixel) and the 4-D table of CmykTableValue.
  void UseCmyk() {
    // Call this after Reset, which goes back to RGB, and before Create. The resources are added a
    // second time because the table that Reset put in was built from the RGB recipe.
    image_.input_type = 4;
    image_.pixel_offset = 4;
    recipe_.dims = 4;
    recipe_.value4 = CmykTableValue;
    AddResources(host_);
  }
  const CONVERSION_RECORD* Record(QCE_HANDLE job) {
    return Conversion_GetRecord(Converter_GetConversion(job->converter));
  }

  EngineHost host_;
  QCE_IMAGE image_;
  QCE_HALFTONE halftone_;
  QCE_OPTION option_;
  engine_test::ClutRecipe recipe_;
  std::vector<QCE_HANDLE> jobs_;
  int64_t live_ = 0;
};

TEST_F(ConverterTest, JobStartBuildsTheConverter) {
  QCE_HANDLE job = Started();
  ASSERT_NE(job->converter, nullptr);
  const QCE_CONVERSION* conversion = job->converter->conversion;
  EXPECT_EQ(Conversion_GetType(conversion), kConvRgb);
  EXPECT_EQ(Conversion_GetLutType(conversion), kLutTypeRgb);
  EXPECT_EQ(Conversion_GetGridSize(conversion), 64);
  EXPECT_EQ(Front().conversion_type, kConvRgb);
  EXPECT_EQ(Front().width, kWidth);
  EXPECT_EQ(Front().cell_size, 1);
  const QCE_LINE_BUF* buffer = job->converter->line_buf;
  EXPECT_EQ(buffer->ink_count, kInks);
  // The buffer's width comes from LineBuf_Width and can exceed the line: LineBufferSettings sees
  // 504 for 501 cells.
  EXPECT_EQ(buffer->width, LineBuf_Width(kWidth));
  EXPECT_EQ(buffer->tag_lines, nullptr);
  EXPECT_EQ(buffer->average_mode, 0);
  // One plane: both tag classes convert through plane 0's table.
  const CONVERSION_RECORD* record = Record(job);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->luts.lut[0], PlaneStages_GetRgbLut(job->stages, 0));
  EXPECT_EQ(record->luts.lut[1], record->luts.lut[0]);
  // Null because no user colour table was given; PipelineTablesAndTheirRefusals supplies one and
  // expects the pointer here.
  EXPECT_EQ(record->luts.tag_nodes, nullptr);
  EXPECT_EQ(QCE_StartPage(job, nullptr), 0);
}

// Node-exact colours convert to the table's own values whatever the dither.
TEST_F(ConverterTest, ConvertColorCopiesTheInkLinesOfTheWrittenRange) {
  // Channels of 0 and 255 sit on the ends of the grid, so no interpolation takes part and the
  // expected bytes are exact.
  struct Colour {
    uint8_t r, g, b;
  } colours[] = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 255, 255}};
  for (int32_t factor : {1, 2}) {
    halftone_.h_expansion = factor;
    QCE_HANDLE job = Started();
    Band band(2, kWidth);
    for (int32_t r = 0; r < 2; ++r)
      for (int32_t x = 0; x < kWidth; ++x) {
        // Blocks of eight pixels, shifted by one colour per row: at x = 8 row 0 has white and row
        // 1 has red, so swapped rows would show.
        const Colour& c = colours[(x / 8 + r) % 4];
        band.Set(r, x, c.r, c.g, c.b);
      }
    const int32_t h_offset = 8;
    const int32_t h_size = kWidth - 16;
    Lines out(2, kWidth * factor);
    std::vector<uint8_t*> lines = out.Pointers(0, 2);
    lines[1] = nullptr;  // a missing output line is skipped
    std::vector<uint8_t*> planes = band.Planes(0, 2);
    // -1 is neither a valid start nor a valid length, so a call that left them unset would be
    // noticed.
    int32_t start = -1, length = -1;
    ASSERT_EQ(QCE_ConvertColor(job, lines.data(), &start, &length, planes.data(), nullptr, h_size, h_offset, 2, 10),
              0);
    EXPECT_EQ(start, h_offset * factor);
    EXPECT_EQ(length, h_size * factor);
    for (int32_t r = 0; r < 2; ++r)
      for (int32_t k = 0; k < kInks; ++k)
        for (int32_t cell = 0; cell < kWidth * factor; ++cell) {
          const uint8_t got = out.Line(r, k)[cell];
          const int32_t x = cell / factor;
          // Entry 1 of lines is row 0, ink 1, so that line must keep its fill. At factor 2 the
          // start is 16 and the length 96: cells 16 to 111 are written, and cell 17 comes from
          // pixel 8.
          const bool written = cell >= start && cell < start + length && !(r == 0 && k == 1);
          const Colour& c = colours[(x / 8 + r) % 4];
          ASSERT_EQ(got, written ? TableValue(c.r, c.g, c.b, k) : 0xEE)
              << "factor " << factor << " row " << r << " ink " << k << " cell " << cell;
        }
  }
}

// The index with its rows under document type 7.
std::vector<uint8_t> IntentSevenIndex() {
  const std::vector<uint8_t> index = engine_test::IndexText();
  // The index ends in a zero byte, which is taken off for the text edit and put back at the end.
  std::string text(index.begin(), index.end() - 1);
  // Seven words now stand before std, which moves it to position 7 counted from 0. The index has
  // to contain the searched words: without them find returns npos and replace throws.
  text.replace(text.find("std alt"), 7, "a b c d e f g std");
  std::vector<uint8_t> b(text.begin(), text.end());
  b.push_back(0);
  return b;
}

TEST_F(ConverterTest, CreationRefusals) {
  const int32_t one = 1;
  struct Case {
    const char* name;
    // Lambdas without captures convert to plain function pointers, so the fixture has to come in
    // as the argument.
    void (*prepare)(ConverterTest&);
    // 0 marks a refusal that leaves the last error unset, so the status of the job start is its
    // only sign.
    int32_t last_error;
  } cases[] = {
      {"16-bit samples are fine, 3 bytes are not", [](ConverterTest& t) { t.image_.element_size = 3; }, 9001},
      {"negative pixel step", [](ConverterTest& t) { t.image_.pixel_offset = -1; }, 9001},
      {"negative tag step", [](ConverterTest& t) { t.image_.intent_offset = -1; }, 9001},
      {"expansion 3", [](ConverterTest& t) { t.halftone_.h_expansion = 3; }, 9011},
      {"expansion one third", [](ConverterTest& t) { t.halftone_.h_expansion = 0x30001; }, 9011},
      {"CMYK under intent 7",
       [](ConverterTest& t) {
         t.image_.input_type = 4;
         t.halftone_.intent_type = 7;
         t.host_.AddResource(0, IntentSevenIndex());
       },
       9002},
      {"unknown input", [](ConverterTest& t) { t.image_.input_type = 5; }, 9002},
      {"five channels into four inks", [](ConverterTest& t) { t.image_.input_type = 105; }, 9003},
      {"gray at half width", [](ConverterTest& t) {
         t.halftone_.intent_type = 7;
         t.halftone_.h_expansion = kHalfWidth;
         t.host_.AddResource(0, IntentSevenIndex());
       },
       0},
      {"channel copy at half width", [](ConverterTest& t) {
         t.image_.input_type = 104;
         t.halftone_.h_expansion = kHalfWidth;
       },
       0},
      {"clear flag 1 with N-channel input",
       [](ConverterTest& t) {
         t.image_.input_type = 104;
         t.option_.clear_flag = 1;
       },
       0},
      {"front refuses", [](ConverterTest&) { Front().create_ok = false; }, 0},
      {"no line width", [](ConverterTest& t) { t.image_.h_size_max = 0; }, 0},
      {"line width beyond 32 bits",
       [](ConverterTest& t) {
         // 0x40000000 pixels fit 32 bits, but eight cells for each make 2^33.
         t.image_.h_size_max = 0x40000000;
         t.halftone_.h_expansion = 8;
       },
       0},
  };
  for (const Case& c : cases) {
    // The changes of one case would otherwise carry over into the next and could decide its
    // refusal.
    Reset();
    c.prepare(*this);
    QCE_HANDLE job = Create();
    ASSERT_NE(job, nullptr) << c.name;
    // Creation has to succeed in every case. Clearing the error here makes sure that the code read
    // below was set by the start.
    QCE_SetError(0);
    EXPECT_EQ(QCE_StartJob(job), 20206) << c.name;
    EXPECT_EQ(QCE_GetLastError(nullptr), c.last_error) << c.name;
  }
  // W-print needs the white ink of code 16, which the 4-ink set lacks.
  Reset();
  QCE_HANDLE job = Create();
  // Setting the value succeeds; the missing ink is found only when the job starts.
  ASSERT_EQ(QCE_SetValue(job, QCE_LUT_ADJUST_W_PRINT_OUTPUT, &one), 0);
  EXPECT_EQ(QCE_StartJob(job), 20206);
}

// Run-time ink tables whose buffer order is shorter than the ink list: the
// tables would hold fewer inks per node than the kernels read.
// Gray input under intent 7: the gray line goes out through the gray LUT as
// 16-bit amounts per ink (the range in bytes), and the halftone front gets
// the LUT's table.
TEST_F(ConverterTest, GrayJobsConvertThroughTheGrayLut) {
  halftone_.intent_type = 7;
  host_.AddResource(0, IntentSevenIndex());
  const engine_test::GrayRecipe gray;
  // The gray chunks go behind the usual colour chunks of the same resource, so resource 100 is
  // built again with them.
  host_.AddResource(100, engine_test::ClutResource(recipe_, engine_test::GrayChunks(gray)));
  QCE_HANDLE job = Started();
  const QCE_CONVERSION* conversion = Converter_GetConversion(job->converter);
  ASSERT_EQ(Conversion_GetType(conversion), kConvGray);
  EXPECT_EQ(Conversion_GetLutType(conversion), 17);
  // One entry for each 8-bit gray level, so the gray value itself is the row number in the table.
  EXPECT_EQ(Conversion_GetGridSize(conversion), 256);
  const int32_t* table = Conversion_GetGrayTable(conversion, 0);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(Conversion_GetGrayTable(conversion, 1), table);  // one plane
  Band band(2, kWidth);
  // Red climbs by 4 a pixel and ends at 4 * 63 + 1 = 253, which still fits a byte. The three
  // channels differ, so wrong weights would change the gray value.
  for (int32_t r = 0; r < 2; ++r)
    for (int32_t x = 0; x < kWidth; ++x) band.Set(r, x, static_cast<uint8_t>(4 * x + r), 200, static_cast<uint8_t>(255 - x));
  // Each amount takes two bytes, so the lines are twice as wide, and the offset 8 and size 40 come
  // back as 16 and 80.
  Lines out(2, 2 * kWidth);
  std::vector<uint8_t*> lines = out.Pointers(0, 2);
  std::vector<uint8_t*> planes = band.Planes(0, 2);
  int32_t start = -1, length = -1;
  ASSERT_EQ(QCE_ConvertColor(job, lines.data(), &start, &length, planes.data(), nullptr, 40, 8, 2, 0), 0);
  EXPECT_EQ(start, 16);
  EXPECT_EQ(length, 80);
  for (int32_t r = 0; r < 2; ++r)
    for (int32_t k = 0; k < kInks; ++k)
      for (int32_t x = 8; x < 48; ++x) {
        // Whole-number weights of 30, 59 and 11 percent, truncated. At x = 8 in row 0 the pixel is
        // (32, 200, 247): 960 + 11800 + 2717 = 15477, so g is 154.
        const int32_t g = (30 * (4 * x + r) + 59 * 200 + 11 * (255 - x)) / 100;
        const uint8_t* v = out.Line(r, k) + 2 * x;
        // The low byte comes first, and the 32-bit table entry is compared by its low 16 bits,
        // which is all the line can hold.
        ASSERT_EQ(v[0] | v[1] << 8, table[g * kInks + k] & 0xFFFF) << r << " " << k << " " << x;
        ASSERT_EQ(table[g * kInks + k], gray.amount(g, k)) << g;
      }
  ASSERT_EQ(QCE_StartPage(job, nullptr), 0);
  ASSERT_EQ(QCE_Halftone(job, lines.data(), nullptr, planes.data(), nullptr, 40, 8, 2, 0), 0);
  // Compared by address: the front must get the very table that the conversion reports, not a
  // copy.
  EXPECT_EQ(Front().gray_table, table);
}

// N-channel input copies the channels into the ink lines; it has no LUT, so
// colour conversion alone is refused.
TEST_F(ConverterTest, ChannelCopyJobs) {
  // Input type 104 brings four channels for the four inks; type 105 is refused in CreationRefusals
  // as one channel too many.
  image_ = {104, 1, 4, 0, kWidth};
  QCE_HANDLE job = Started();
  ASSERT_EQ(Conversion_GetType(Converter_GetConversion(job->converter)), kConvNColor);
  EXPECT_EQ(Front().cell_size, 1);
  std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * 4);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
  std::vector<uint8_t*> planes = {&pixels[0], &pixels[1], &pixels[2], &pixels[3]};
  Lines out(1, kWidth);
  std::vector<uint8_t*> lines = out.Pointers(0, 1);
  ASSERT_EQ(QCE_StartPage(job, nullptr), 0);
  ASSERT_EQ(QCE_Halftone(job, lines.data(), nullptr, planes.data(), nullptr, 32, 4, 1, 0), 0);
  EXPECT_EQ(Front().gray_table, nullptr);
  for (int32_t k = 0; k < kInks; ++k)
    for (int32_t x = 4; x < 36; ++x) ASSERT_EQ(out.Line(0, k)[x], pixels[static_cast<size_t>(x) * 4 + k]) << k << " " << x;
  int32_t start = 0, length = 0;
  EXPECT_EQ(QCE_ConvertColor(job, lines.data(), &start, &length, planes.data(), nullptr, 32, 4, 1, 0), 802);
  // 16-bit samples make a 16-bit line buffer.
  Reset();
  // Reset has cleared the front fake, so the cell size checked below can only come from this
  // second job.
  image_ = {104, 2, 4, 0, kWidth};
  Started();
  EXPECT_EQ(Front().cell_size, 2);
}

TEST_F(ConverterTest, InkListsOfDifferentLengthsAreRefused) {
  // Five inks against a buffer order of four. The tables refer to each other and are installed by
  // address, so static storage keeps them valid for as long as the engine may hold the pointer.
  static const QCE_INK_ROW inks = {5, {1, 2, 3, 0, 4}};
  static const QCE_INK_ROW buffer = {4, {1, 2, 3, 0}};
  static const QCE_INK_KEYED_ROW ink_rows[] = {{1, &inks}};
  static const QCE_INK_KEYED_ROW buffer_rows[] = {{1, &buffer}};
  static const QCE_INK_TABLES tables = {{1, ink_rows}, {1, buffer_rows}, {0, nullptr}, {0, nullptr}, 0, nullptr};
  // The tables and their source are set before Create, so that the job gets its ink set from them.
  InkSet_SetRuntimeTables(&tables);
  InkSet_SetSource(9);
  QCE_HANDLE job = Create();
  QCE_SetError(0);
  EXPECT_EQ(QCE_StartJob(job), 20206);
  // The reason has a code of its own.
  EXPECT_EQ(QCE_GetLastError(nullptr), 9013);
  // Reset does not undo the source, so it is cleared here for the tests that follow. The checks
  // above are EXPECTs, so this line is reached even when one of them fails.
  InkSet_ClearSource();
}

TEST_F(ConverterTest, LineBufferSettings) {
  // Half width rounds the cells up; kind 16 sets the tone-space mean.
  image_.h_size_max = 1001;
  // A tag step makes the line buffer allocate tag lines, which JobStartBuildsTheConverter finds
  // null without one.
  image_.intent_offset = 1;
  halftone_.h_expansion = kHalfWidth;
  QCE_HANDLE job = Create();
  const int32_t one = 1;
  ASSERT_EQ(QCE_SetValue(job, QCE_HALF_H_AVERAGE, &one), 0);
  ASSERT_EQ(QCE_StartJob(job), 0);
  // (1001 + 1) / 2 = 501 cells reach the front, while the line buffer pads its own width to 504.
  EXPECT_EQ(Front().width, 501);
  EXPECT_EQ(job->converter->line_buf->width, 504);
  EXPECT_EQ(job->converter->line_buf->average_mode, 1);
  EXPECT_NE(job->converter->line_buf->tag_lines, nullptr);

  // Clear flags map the white-clear ink (code 10, position 6 of set 7).
  halftone_.h_expansion = 1;
  image_.h_size_max = kWidth;
  halftone_.output_type = 7;
  // This output type has seven inks, so the table is built again with seven codes. Code 10 stands
  // last, which puts the white-clear ink at position 6.
  recipe_.codes = {1, 8, 2, 9, 3, 0, 10};
  host_.AddResource(100, engine_test::ClutResource(recipe_));
  struct Case {
    int32_t clear_flag;
    std::vector<int32_t> map;
  } cases[] = {{0, {0, 0, 0, 0, 0, 0, 0}}, {1, {0, 0, 0, 0, 0, 0, 0}}, {2, {0, 0, 0, 0, 0, 0, 1}},
               {4, {1, 1, 1, 1, 1, 1, 0}}, {7, {0, 0, 0, 0, 0, 0, 0}}};
  // Flag 2 marks the white-clear ink alone and flag 4 marks the six others; 0, 1 and 7 mark none.
  for (const Case& c : cases) {
    option_.clear_flag = c.clear_flag;
    job = Started();
    const QCE_LINE_BUF* buffer = job->converter->line_buf;
    EXPECT_EQ(buffer->white_clear_ink, 6);
    for (int32_t k = 0; k < 7; ++k) EXPECT_EQ(LineBuf_GetChannelMap(buffer, k), c.map[k]) << c.clear_flag;
  }
}

std::vector<uint8_t> UserBlob(int32_t inks) {
  // Four header bytes, with the ink count first and 2 in the third, then 2 * inks bytes counting
  // up from 0: 12 bytes for four inks.
  std::vector<uint8_t> b = {static_cast<uint8_t>(inks), 0, 2, 0};
  for (int32_t i = 0; i < 2 * inks; ++i) b.push_back(static_cast<uint8_t>(i));
  return b;
}

TEST_F(ConverterTest, PipelineTablesAndTheirRefusals) {
  // option_ holds only a pointer to these bytes, so the vector has to outlive the job start that
  // reads them.
  const std::vector<uint8_t> blob = UserBlob(kInks);
  option_.user_spec_color = blob.data();
  QCE_HANDLE job = Started();
  EXPECT_NE(Record(job)->luts.tag_nodes, nullptr);
  EXPECT_EQ(Record(job)->luts.tag_nodes, PlaneStages_GetUserTable(job->stages));

  // A table for three inks cannot serve a four-ink job. The start answers 20207 here, not the
  // 20206 of CreationRefusals, and the last error names the reason.
  const std::vector<uint8_t> wrong = UserBlob(3);
  option_.user_spec_color = wrong.data();
  job = Create();
  EXPECT_EQ(QCE_StartJob(job), 20207);
  EXPECT_EQ(QCE_GetLastError(nullptr), 6551);

  option_.user_spec_color = nullptr;
  QCE_SetError(0);
  // A tone chunk without any colour table gives 6351; a table of the wrong dimensions gives 6366
  // in the CMYK start test.
  host_.AddResource(100, colorres::Builder().Add(colorres::GamaChunk(100)).Build());
  EXPECT_EQ(QCE_StartJob(Create()), 20207);
  EXPECT_EQ(QCE_GetLastError(nullptr), 6351);
}

TEST_F(ConverterTest, FrontFailuresAtJobAndPageStart) {
  Front().bind_result = 1;
  EXPECT_EQ(QCE_StartJob(Create()), 20210);
  // The fake is cleared between steps, because a failure left on would stop the next start before
  // the stage under test.
  Front() = {};
  halftone_.ht_type = 5;
  Front().prepare_result = 1;
  EXPECT_EQ(QCE_StartJob(Create()), 20211);
  Front() = {};
  // The job starts with a clean fake, and the failures are switched on afterwards, so only the
  // page calls meet them.
  QCE_HANDLE job = Started();
  EXPECT_EQ(Converter_StartPage(nullptr, nullptr, job->pool), 8241);
  Front().page_result = 1;
  EXPECT_EQ(Converter_StartPage(job->converter, nullptr, job->pool), 8242);
  // Through the engine's interface the converter's own 8242 comes out as 602.
  EXPECT_EQ(QCE_StartPage(job, nullptr), 602);
  // page_result has to be cleared before reset_result is set; otherwise the page start would still
  // end with 8242 and never give 8243.
  Front() = {};
  Front().reset_result = 1;
  EXPECT_EQ(Converter_StartPage(job->converter, nullptr, job->pool), 8243);
  EXPECT_EQ(Converter_Attach(nullptr, job->stages, job->ink_set, job->pool), 8221);
  EXPECT_EQ(Converter_Attach(job->converter, nullptr, job->ink_set, job->pool), 8222);
  EXPECT_EQ(Converter_SetupErrorDiffusion(nullptr, &image_, &halftone_, &option_, job->ink_set, job->pool), 8201);
  EXPECT_EQ(Converter_SetupErrorDiffusion(job->converter, nullptr, &halftone_, &option_, job->ink_set, job->pool),
            1);
}

TEST_F(ConverterTest, BandStepCodes) {
  QCE_HANDLE job = Started();
  QCE_CONVERTER* c = job->converter;
  // Three rows, so that even the refused three-row calls are given real pointers for every row.
  Band band(3, kWidth);
  std::vector<uint8_t*> planes = band.Planes(0, 3);
  Lines out(3, kWidth);
  std::vector<uint8_t*> lines = out.Pointers(0, 3);
  int32_t start = 0, length = 0;
  EXPECT_EQ(Converter_Halftone(nullptr, lines.data(), nullptr, planes.data(), nullptr, 8, 0, 2, 0), 8251);
  EXPECT_EQ(Converter_Halftone(c, lines.data(), nullptr, planes.data(), nullptr, -1, 0, 2, 0), 8252);
  EXPECT_EQ(Converter_Halftone(c, lines.data(), nullptr, planes.data(), nullptr, 8, 0, 2, -2), 8252);
  // Three rows are refused where two pass, and 64 pixels from offset 1 would end at 65, one past
  // the line.
  EXPECT_EQ(Converter_Halftone(c, lines.data(), nullptr, planes.data(), nullptr, 8, 0, 3, 0), 8253);
  EXPECT_EQ(Converter_Halftone(c, lines.data(), nullptr, planes.data(), nullptr, kWidth, 1, 2, 0), 8253);
  // The same call with arguments in range succeeds, so the codes above come from the one argument
  // changed in each.
  EXPECT_EQ(Converter_Halftone(c, lines.data(), nullptr, planes.data(), nullptr, 8, 0, 2, 0), 0);
  Front().band_result = 1;
  EXPECT_EQ(Converter_Halftone(c, lines.data(), nullptr, planes.data(), nullptr, 8, 0, 2, 0), 8254);
  // The interface replaces the step's code with its own: 8254 becomes 702 here, and a failed
  // colour conversion becomes 802 below.
  EXPECT_EQ(QCE_Halftone(job, lines.data(), nullptr, planes.data(), nullptr, 8, 0, 2, 0), 702);
  EXPECT_EQ(Converter_ConvertColor(nullptr, lines.data(), &start, &length, planes.data(), nullptr, 8, 0, 2, 0), 8261);
  EXPECT_EQ(Converter_ConvertColor(c, lines.data(), &start, &length, planes.data(), nullptr, 8, -1, 2, 0), 8262);
  EXPECT_EQ(Converter_ConvertColor(c, lines.data(), &start, &length, planes.data(), nullptr, 8, 0, 3, 0), 8264);
  EXPECT_EQ(Converter_ConvertColor(c, lines.data(), nullptr, &length, planes.data(), nullptr, 8, 0, 2, 0), 8265);
  EXPECT_EQ(Converter_ConvertColor(c, nullptr, &start, &length, planes.data(), nullptr, 8, 0, 2, 0), 8265);
  EXPECT_EQ(QCE_ConvertColor(job, lines.data(), &start, nullptr, planes.data(), nullptr, 8, 0, 2, 0), 802);
}

// A half-width job with kind-17 value 3: where a black and a white pixel
// share an output pixel, the black plane gets a medium dot there and the
// other planes none; pairs of one colour are left alone.
TEST_F(ConverterTest, EdgePassMarksBlackWhitePairs) {
  halftone_.h_expansion = kHalfWidth;
  QCE_HANDLE job = Create();
  const int32_t three = 3;
  // Set between Create and StartJob, so the value is in place when the converter is built.
  ASSERT_EQ(QCE_SetValue(job, QCE_HALF_H_EDGE, &three), 0);
  ASSERT_EQ(QCE_StartJob(job), 0);
  // The control job: same input and half width but no edge setting, so the pass must leave all its
  // dots alone.
  QCE_HANDLE plain = Started();  // kind 17 stays 0

  struct Pair {
    uint8_t a, b;  // gray levels of the two pixels
    bool edge;
  } pairs[] = {{0, 255, true}, {255, 0, true}, {0, 0, false}, {255, 255, false}, {0, 254, false}, {1, 255, false}};
  // Only exact 0 and 255 count as black and white; the pairs with 254 and 1 check that near values
  // are not taken.
  const int32_t count = static_cast<int32_t>(sizeof(pairs) / sizeof(pairs[0]));
  // Even, so that each pair of input pixels falls into one output pixel.
  const int32_t h_offset = 4;
  Band band(2, kWidth);
  for (int32_t r = 0; r < 2; ++r)
    for (int32_t i = 0; i < count; ++i) {
      // Row 1 starts one pair later than row 0, so the same column expects different results in
      // the two rows.
      const Pair& p = pairs[(i + r) % count];
      band.Set(r, h_offset + 2 * i, p.a, p.a, p.a);
      band.Set(r, h_offset + 2 * i + 1, p.b, p.b, p.b);
    }
  // Green is 0 in this pixel, so it is not white although red and blue are 255. The pair stops
  // being an edge, which is why the check below leaves out row 0, pair 0.
  band.Set(0, h_offset + 1, 255, 0, 255);  // a coloured pixel spoils the first pair of row 0
  std::vector<uint8_t*> planes = band.Planes(0, 2);
  const int32_t black = 3;  // ink code 0 of the 4-ink set
  for (QCE_HANDLE j : {job, plain}) {
    // With every bit set, each 2-bit dot starts as 3, so a dot the pass did not touch still reads
    // 3.
    Lines out(2, kWidth / 4, 0xFF);
    std::vector<uint8_t*> rows = out.Pointers(0, 2);
    ASSERT_EQ(EdgePass(j->converter, planes.data(), rows.data(), 2 * count, h_offset, 2), 0);
    for (int32_t r = 0; r < 2; ++r)
      for (int32_t i = 0; i < count; ++i) {
        const bool edge = j == job && pairs[(i + r) % count].edge && !(r == 0 && i == 0);
        // Two input pixels make one output pixel, so pair 3 lands at 4 / 2 + 3 = 5.
        const int32_t e = h_offset / 2 + i;
        for (int32_t k = 0; k < kInks; ++k) {
          // Four dots to a byte, the first in the top bits: output pixel 5 is in byte 1, shifted
          // right by 6 - 2 * 1 = 4.
          const uint32_t bits = (out.Line(r, k)[e / 4] >> (6 - 2 * (e % 4))) & 3;
          EXPECT_EQ(bits, edge ? (k == black ? 2u : 0u) : 3u) << "row " << r << " pair " << i << " ink " << k;
        }
      }
  }
  EXPECT_EQ(EdgePass(nullptr, planes.data(), planes.data(), 2, 0, 1), 1);
  // The whole band step runs the pass after the front.
  Lines out(2, kWidth);
  std::vector<uint8_t*> rows = out.Pointers(0, 2);
  EXPECT_EQ(QCE_Halftone(job, rows.data(), nullptr, planes.data(), nullptr, 2 * count, h_offset, 2, 0), 0);
}

// Each worker runs a job of its own over its share of the band, as the
// halftone workers do; the ink lines do not depend on the split.
struct Worker {
  // The pointers are borrowed and shared by all workers. The test and band are only read, and each
  // worker writes just the rows of its own pairs, so no lock is needed.
  ConverterTest* test;
  Band* band;
  // Counted in pairs of rows, with last_pair left out: pair 3 is rows 6 and 7.
  int32_t first_pair, last_pair;
  Lines* converted;
  Lines* halftoned;
  // 0 when every call succeeded. It is preset to 1, so a worker that never ran counts as failed.
  int32_t status;
};

uint32_t RunWorker(void* argument) {
  Worker& w = *static_cast<Worker*>(argument);
  // A host for each worker, because a host counts the resources it serves. It is declared before
  // the job and so lives until the job has been deleted.
  EngineHost host;
  w.test->AddResources(host);
  QCE_HANDLE job = w.test->Create(host);
  w.status = job && QCE_StartJob(job) == 0 && QCE_StartPage(job, nullptr) == 0 ? 0 : 1;
  for (int32_t pair = w.first_pair; pair < w.last_pair && w.status == 0; ++pair) {
    std::vector<uint8_t*> planes = w.band->Planes(2 * pair, 2);
    std::vector<uint8_t*> converted = w.converted->Pointers(2 * pair, 2);
    std::vector<uint8_t*> halftoned = w.halftoned->Pointers(2 * pair, 2);
    int32_t start = 0, length = 0;
    // The last argument is the row's place in the whole band, not in the worker's share; results
    // that depend on the raster line therefore stay the same however the rows are split.
    w.status |= QCE_ConvertColor(job, converted.data(), &start, &length, planes.data(), nullptr, kWidth, 0, 2,
                                 2 * pair);
    w.status |= QCE_Halftone(job, halftoned.data(), nullptr, planes.data(), nullptr, kWidth, 0, 2, 2 * pair);
  }
  QCE_DeleteInstance(job);
  return 0;
}

// RGB and CMYK bands alike.
TEST_F(ConverterTest, OneAndEightThreadsGiveTheSameInkLines) {
  constexpr int32_t kRows = 32;
  for (const bool cmyk : {false, true}) {
    Reset();
    recipe_.nodes = colorres::EvenNodes(9);
    recipe_.value = [](int32_t r, int32_t g, int32_t b, int32_t k) {
      // The weights k + 1, 3 and 5 - k add up to 9 for every ink, so the result stays within
      // 0..255. Ink 0 is (r + 3g + 5b) / 9 and ink 3 is (4r + 3g + 2b) / 9.
      return static_cast<uint8_t>((r * (k + 1) + g * 3 + b * (5 - k)) / 9);
    };
    if (cmyk) UseCmyk();
    Band band(kRows, kWidth, cmyk ? 4 : 3);
    // A fixed seed gives the same band on every run. Random samples mostly fall between grid
    // nodes, so interpolation is tested too.
    uint32_t state = 11;
    for (uint8_t& v : band.rgb) v = static_cast<uint8_t>(kolo_test::NextRandom(state));
    auto run = [&](int32_t workers, Lines& converted, Lines& halftoned) {
      // Sized before the first thread starts, because the threads hold pointers to its elements
      // and a growing vector would move them.
      std::vector<Worker> shares(static_cast<size_t>(workers));
      std::vector<platform::Thread*> threads;
      const int32_t pairs = kRows / 2;
      for (int32_t i = 0; i < workers; ++i) {
        // Whole-number shares without gaps or overlap: with 16 pairs and 8 workers, worker 3 gets
        // pairs 6 and 7.
        shares[i] = {this, &band, pairs * i / workers, pairs * (i + 1) / workers, &converted, &halftoned, 1};
        uint32_t id = 0;
        platform::Thread* t = platform::StartThread(RunWorker, &shares[i], &id);
        ASSERT_NE(t, nullptr);
        threads.push_back(t);
      }
      // All threads are joined before a status is read and before shares goes out of scope.
      for (platform::Thread* t : threads) {
        platform::JoinThread(t);
        platform::CloseThread(t);
      }
      for (const Worker& w : shares) EXPECT_EQ(w.status, 0) << cmyk;
    };
    Lines converted1(kRows, kWidth), halftoned1(kRows, kWidth), converted8(kRows, kWidth), halftoned8(kRows, kWidth);
    run(1, converted1, halftoned1);
    run(8, converted8, halftoned8);
    EXPECT_EQ(converted8.data, converted1.data) << cmyk;
    EXPECT_EQ(halftoned8.data, halftoned1.data) << cmyk;
    // The front fake copies the converted lines, so the band step has to give the same bytes as
    // colour conversion alone.
    EXPECT_EQ(halftoned1.data, converted1.data) << cmyk;
  }
}

// ---- CMYK input -------------------------------------------------------------

// Ink k of the CMYK table: the channel itself for the four process inks;
// 200 for any further ink (the white-clear ink among them).
uint8_t CmykTableValue(int32_t c, int32_t m, int32_t y, int32_t k4, int32_t k) {
  // Magenta with full black, (0, 255, 0, 255), gives 0, 255, 0, 255 for the first four inks, so a
  // swapped channel shows at once.
  const int32_t channel[4] = {c, m, y, k4};
  return static_cast<uint8_t>(k < 4 ? channel[k] : 200);
}

TEST_F(ConverterTest, CmykJobStartBuildsTheCmykConversion) {
  UseCmyk();
  QCE_HANDLE job = Started();
  const QCE_CONVERSION* conversion = job->converter->conversion;
  EXPECT_EQ(Conversion_GetType(conversion), kConvCmyk);
  EXPECT_EQ(Conversion_GetLutType(conversion), kLutTypeCmyk);
  EXPECT_EQ(Conversion_GetGridSize(conversion), 32);
  EXPECT_EQ(Front().conversion_type, kConvCmyk);
  const CONVERSION_RECORD* record = Record(job);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->luts.lut[0], PlaneStages_GetCmykLut(job->stages, 0));
  EXPECT_EQ(record->luts.lut[1], record->luts.lut[0]);
  EXPECT_EQ(record->first.slot[0], CmykBlockKernel<kInks>);
  EXPECT_EQ(record->input_step, 4);
  // Full input falls on node 31, the last of the 32, with nothing in the eight bits below it.
  EXPECT_EQ(record->luts.lut[0]->input_curve[255], 31 << 8);

  // The RGB reproduction's 3-D table cannot serve CMYK input.
  Reset();
  // After Reset only the input type and pixel step are changed, without UseCmyk, so the 3-D table
  // stays in place and the building of the tables fails.
  image_.input_type = 4;
  image_.pixel_offset = 4;
  job = Create();
  QCE_SetError(0);
  EXPECT_EQ(QCE_StartJob(job), 20207);
  EXPECT_EQ(QCE_GetLastError(nullptr), 6366);
}

// Colours on the corners of the grid convert to the table's own values,
// whatever the dither.
TEST_F(ConverterTest, CmykConvertColorGivesTheTableAtTheCorners) {
  const uint8_t corners[][4] = {{0, 0, 0, 0}, {255, 255, 255, 255}, {255, 0, 0, 0}, {0, 255, 0, 255}, {0, 0, 255, 0}};
  for (int32_t factor : {1, 2, kHalfWidth}) {
    Reset();
    UseCmyk();
    halftone_.h_expansion = factor;
    QCE_HANDLE job = Started();
    Band band(2, kWidth, 4);
    for (int32_t r = 0; r < 2; ++r)
      for (int32_t x = 0; x < kWidth; ++x) {
        const uint8_t* c = corners[(x / 8 + r) % 5];
        band.SetPixel(r, x, {c[0], c[1], c[2], c[3]});
      }
    // 64, 128 or 32 cells for the three factors.
    const int32_t cells = factor == kHalfWidth ? kWidth / 2 : kWidth * factor;
    Lines out(2, cells);
    std::vector<uint8_t*> lines = out.Pointers(0, 2);
    std::vector<uint8_t*> planes = band.Planes(0, 2);
    int32_t start = -1, length = -1;
    ASSERT_EQ(QCE_ConvertColor(job, lines.data(), &start, &length, planes.data(), nullptr, kWidth - 16, 8, 2, 4), 0);
    EXPECT_EQ(start, factor == kHalfWidth ? 4 : 8 * factor) << factor;
    for (int32_t r = 0; r < 2; ++r)
      for (int32_t k = 0; k < kInks; ++k)
        for (int32_t cell = start; cell < start + length; ++cell) {
          // At half width cell 4 covers pixels 8 and 9. Both lie in one 8-pixel block, so joining
          // them gives the block's own colour and the table value stays exact.
          const int32_t x = factor == kHalfWidth ? 2 * cell : cell / factor;
          const uint8_t* c = corners[(x / 8 + r) % 5];
          ASSERT_EQ(out.Line(r, k)[cell], CmykTableValue(c[0], c[1], c[2], c[3], k))
              << "factor " << factor << " row " << r << " ink " << k << " cell " << cell;
        }
  }
}

// Kind 258 switches white clearing on: the white-clear ink (code 10, buffer
// position 6 of the 7-ink set) is 0 on paper white and as the table gives
// it elsewhere; the other inks do not change.
TEST_F(ConverterTest, CmykWhiteClearingThroughSetValue) {
  for (const int32_t clear : {0, 1}) {
    Reset();
    UseCmyk();
    halftone_.output_type = 7;
    recipe_.codes = {1, 8, 2, 9, 3, 0, 10};
    // Black (code 0, position 5) follows the black channel, the other inks
    // are 200 throughout.
    recipe_.value4 = [](int32_t, int32_t, int32_t, int32_t k4, int32_t k) {
      return static_cast<uint8_t>(k == 5 ? k4 : 200);
    };
    host_.AddResource(100, engine_test::ClutResource(recipe_));
    QCE_HANDLE job = Create();
    // Set before the start, because the job start chooses the kernel; the record shows the choice
    // right after it.
    ASSERT_EQ(QCE_SetValue(job, QCE_CMYK_WHITE_CLEAR, &clear), 0);
    ASSERT_EQ(QCE_StartJob(job), 0);
    EXPECT_EQ(Record(job)->first.slot[0], clear ? CmykWhiteClearBlockKernel<7> : CmykBlockKernel<7>);
    EXPECT_EQ(job->converter->line_buf->white_clear_ink, 6);
    Band band(2, kWidth, 4);
    for (int32_t r = 0; r < 2; ++r)
      for (int32_t x = 0; x < kWidth; ++x) {
        // Stripes four pixels wide: bare paper, then full black with the other channels at 0. Only
        // the first kind may lose its white-clear ink.
        const uint8_t v = (x / 4) % 2 == 0 ? 0 : 255;
        band.SetPixel(r, x, {0, 0, 0, v});
      }
    Lines out(2, kWidth, 0xEE, 7);
    std::vector<uint8_t*> lines = out.Pointers(0, 2);
    std::vector<uint8_t*> planes = band.Planes(0, 2);
    int32_t start = -1, length = -1;
    ASSERT_EQ(QCE_ConvertColor(job, lines.data(), &start, &length, planes.data(), nullptr, kWidth, 0, 2, 0), 0);
    for (int32_t r = 0; r < 2; ++r)
      for (int32_t x = 0; x < kWidth; ++x) {
        const bool white = (x / 4) % 2 == 0;
        // The table gives this ink 200 everywhere, so a 0 can only come from the clearing.
        EXPECT_EQ(out.Line(r, 6)[x], white && clear ? 0 : 200) << clear << " row " << r << " cell " << x;
        EXPECT_EQ(out.Line(r, 5)[x], white ? 0 : 255) << clear << " row " << r << " cell " << x;
        EXPECT_EQ(out.Line(r, 4)[x], 200) << clear << " row " << r << " cell " << x;
      }
  }
}

// Kinds 256 and 257 with a value in 1..255 choose the limit tables, with and
// without white clearing; values of 0 keep the plain ones.
TEST_F(ConverterTest, CmykLimitValuesThroughSetValueChooseTheLimitKernels) {
  struct Case {
    int32_t kind;
    int32_t cyan_level;
    int32_t white_clear;
    // The kernels expected in the record's first and tag slots; both have to follow the same
    // choice.
    ConvertKernel first, tag;
  };
  const Case kCases[] = {
      {QCE_PLANE_LEVEL, 60, 0, CmykLimitBlockKernel<kInks>, CmykLimitTagBlockKernel<kInks>},
      {QCE_PLANE_LEVEL_OTHER_1, 255, 0, CmykLimitBlockKernel<kInks>, CmykLimitTagBlockKernel<kInks>},
      {QCE_PLANE_LEVEL, 1, 1, CmykWhiteClearLimitBlockKernel<kInks>, CmykWhiteClearLimitTagBlockKernel<kInks>},
      {QCE_PLANE_LEVEL, 0, 0, CmykBlockKernel<kInks>, CmykTagBlockKernel<kInks>},
      {QCE_PLANE_LEVEL, 0, 1, CmykWhiteClearBlockKernel<kInks>, CmykWhiteClearTagBlockKernel<kInks>},
  };
  for (const Case& c : kCases) {
    Reset();
    UseCmyk();
    QCE_HANDLE job = Create();
    // Room for the largest number of inks, all 0 except the one under test, so a single nonzero
    // level has to be enough to choose the limit kernels.
    int32_t levels[kQceInkMax] = {};
    levels[0] = c.cyan_level;  // ink code 1
    ASSERT_EQ(QCE_SetValue(job, c.kind, levels), 0);
    ASSERT_EQ(QCE_SetValue(job, QCE_CMYK_WHITE_CLEAR, &c.white_clear), 0);
    ASSERT_EQ(QCE_StartJob(job), 0);
    EXPECT_EQ(Record(job)->first.slot[0], c.first) << c.kind << " " << c.cyan_level << " " << c.white_clear;
    EXPECT_EQ(Record(job)->tag.slot[0], c.tag) << c.kind << " " << c.cyan_level << " " << c.white_clear;
  }
}

// ---- Shared tables ---------------------------------------------------------

const DENSE_LUT* DenseLut(QCE_HANDLE job) {
  // An RGB job answers from the first call; for a CMYK job that is null and the CMYK table is
  // taken. Null from both means that the job has no dense table.
  const DENSE_LUT* rgb = PlaneStages_GetRgbLut(job->stages, 0);
  return rgb ? rgb : PlaneStages_GetCmykLut(job->stages, 0);
}

// Jobs of the same inputs convert through one dense table; each has its own
// LUT object (limit words of its own), and the table goes with the last job.
TEST_F(ConverterTest, JobsOfTheSameInputsShareOneDenseTableUntilTheLastIsDeleted) {
  for (const bool cmyk : {false, true}) {
    Reset();
    if (cmyk) UseCmyk();
    // The cache is shared between jobs, so the counts are compared with these starting values
    // instead of fixed numbers.
    const int32_t entries = TableCache_EntryCount();
    const int64_t builds = TableCache_BuildCount();
    QCE_HANDLE first = Create();
    QCE_HANDLE second = Create();
    ASSERT_EQ(QCE_StartJob(first), 0);
    ASSERT_EQ(QCE_StartJob(second), 0);
    const DENSE_LUT* a = DenseLut(first);
    const DENSE_LUT* b = DenseLut(second);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b) << cmyk;
    EXPECT_EQ(a->nodes, b->nodes) << cmyk;
    EXPECT_EQ(a->packed_clut, b->packed_clut) << cmyk;
    EXPECT_EQ(TableCache_BuildCount(), builds + 1) << cmyk;
    EXPECT_EQ(TableCache_EntryCount(), entries + 1) << cmyk;

    // The test deletes both jobs itself to watch the cache. The list is emptied first, or TearDown
    // would delete them a second time.
    jobs_.clear();
    QCE_DeleteInstance(first);
    EXPECT_EQ(TableCache_EntryCount(), entries + 1) << cmyk;
    QCE_DeleteInstance(second);
    EXPECT_EQ(TableCache_EntryCount(), entries) << cmyk;
  }
}

// Whatever the table is built from, changed, gives a table of its own; the
// unchanged job's table stays as it was.
TEST_F(ConverterTest, AChangedSettingOrResourceBuildsAnotherDenseTable) {
  struct Case {
    const char* what;
    void (*change)(ConverterTest&);
  };
  const Case cases[] = {
      {"brightness", [](ConverterTest& t) { t.option_.color_adj.brightness = 20; }},
      {"duty", [](ConverterTest& t) { t.option_.multi_duty[1] = 700; }},
      {"clear flag", [](ConverterTest& t) { t.option_.clear_flag = 3; }},
      {"table bytes",
       [](ConverterTest& t) {
         t.recipe_.value = [](int32_t r, int32_t g, int32_t b, int32_t k) {
           return static_cast<uint8_t>(TableValue(r, g, b, k) / 2);
         };
         // The changed recipe takes effect only when the resource bytes are built again.
         t.AddResources(t.host_);
       }},
  };
  for (const Case& c : cases) {
    Reset();
    QCE_HANDLE before = Started();
    // Read after the first job has started, so that only builds caused by the change are counted.
    const int64_t builds = TableCache_BuildCount();
    c.change(*this);
    QCE_HANDLE after = Started();
    ASSERT_NE(DenseLut(after), nullptr) << c.what;
    EXPECT_EQ(TableCache_BuildCount(), builds + 1) << c.what;
    // The unchanged job is still alive, so its table cannot have been freed and its address used
    // again for the new one.
    EXPECT_NE(DenseLut(after)->nodes, DenseLut(before)->nodes) << c.what;
    // The change again shares the changed table.
    QCE_HANDLE again = Started();
    EXPECT_EQ(DenseLut(again)->nodes, DenseLut(after)->nodes) << c.what;
    EXPECT_EQ(TableCache_BuildCount(), builds + 1) << c.what;
  }
}

// Jobs starting side by side build the table once and all use it.
TEST_F(ConverterTest, JobsStartingOnEightThreadsBuildTheDenseTableOnce) {
  // A host each: a host counts the resources it serves.
  struct Start {
    ConverterTest* test;
    EngineHost host;
    QCE_HANDLE job = nullptr;
    int32_t status = 1;
  };
  const int64_t builds = TableCache_BuildCount();
  // Held by pointer, so each Start stays at its address while the vector grows; the threads are
  // given that address.
  std::vector<std::unique_ptr<Start>> starts;
  std::vector<platform::Thread*> threads;
  for (int32_t i = 0; i < 8; ++i) {
    starts.push_back(std::make_unique<Start>());
    starts.back()->test = this;
    // Done on the main thread before any worker runs, so the shared recipe is read by one thread
    // at a time.
    AddResources(starts.back()->host);
  }
  for (auto& s : starts) {
    uint32_t id = 0;
    platform::Thread* t = platform::StartThread(
        [](void* argument) -> uint32_t {
          Start& s = *static_cast<Start*>(argument);
          // The overload that takes a host leaves jobs_ alone, which eight threads could not
          // extend together.
          s.job = s.test->Create(s.host);
          s.status = s.job ? QCE_StartJob(s.job) : 1;
          return 0;
        },
        s.get(), &id);
    ASSERT_NE(t, nullptr);
    threads.push_back(t);
  }
  for (platform::Thread* t : threads) {
    platform::JoinThread(t);
    platform::CloseThread(t);
  }
  for (auto& s : starts) {
    ASSERT_EQ(s->status, 0);
    EXPECT_EQ(DenseLut(s->job)->nodes, DenseLut(starts[0]->job)->nodes);
  }
  // Exactly one build for eight starts: two threads that miss the table together must not both
  // build it.
  EXPECT_EQ(TableCache_BuildCount(), builds + 1);
  // These jobs are in no list, so they are deleted here, while their hosts still exist and before
  // TearDown counts the live blocks.
  for (auto& s : starts) QCE_DeleteInstance(s->job);
}

// A holder keeps a deleted job's tables for the next job of the same inputs.
TEST_F(ConverterTest, AHolderKeepsTheTablesOfADeletedJob) {
  const int32_t entries = TableCache_EntryCount();
  QCE_HANDLE job = Create();
  ASSERT_EQ(QCE_StartJob(job), 0);
  const uint32_t* nodes = DenseLut(job)->nodes;
  // Taken while the job still lives; from here on the holder alone can keep the table once the job
  // is deleted.
  QCE_TABLES* held = QCE_HoldTables(job);
  ASSERT_NE(held, nullptr);
  jobs_.clear();
  QCE_DeleteInstance(job);
  EXPECT_EQ(TableCache_EntryCount(), entries + 1);
  const int64_t builds = TableCache_BuildCount();
  QCE_HANDLE next = Started();
  // The same address and, below, an unchanged build count: the new job took the held table and did
  // not build an equal one.
  EXPECT_EQ(DenseLut(next)->nodes, nodes);
  EXPECT_EQ(TableCache_BuildCount(), builds);
  QCE_ReleaseTables(held);
  EXPECT_EQ(TableCache_EntryCount(), entries + 1);  // the next job holds them still
  // Null is accepted by both calls: holding gives null back, and releasing it does nothing that
  // the test would notice.
  EXPECT_EQ(QCE_HoldTables(nullptr), nullptr);
  QCE_ReleaseTables(nullptr);
}

}  // namespace
