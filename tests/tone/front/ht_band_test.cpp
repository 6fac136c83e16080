// Band processing: the line hold-back, gathering with clip rectangles and
// vertical expansion, the per-pixel ink limit, the colour-conversion step and
// the colour-convert-channel masks, run through the exports on a fake engine.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "tests/tone/front/htif_test_support.h"
#include "tone/front/ht_interface.h"
#include "tone/front/ht_param_ids.h"
#include "tone/front/htif_exports.h"

namespace {

using htif_test::Band;
using htif_test::BindFake;
using htif_test::Engine;
using htif_test::ErrorLog;
using htif_test::Page;
using htif_test::Store;

const std::vector<int32_t> kInks = {200, 201, 202, 203};
constexpr int32_t kWidth = 8;
constexpr int32_t kPixelBytes = 4;
constexpr int32_t kInkLineBytes = 2;  // 8 pixels of 2 bits

// The sample of channel j at band row q, pixel x: it tells where it came from.
uint8_t Sample(int32_t row, int32_t x, int32_t j) { return static_cast<uint8_t>(row * 16 + x * 2 + j + 1); }

class HtBand : public ::testing::Test {
 protected:
  void SetUp() override {
    BindFake(true);
    Engine().input_count = 4;
    Engine().output_count = 4;
    Engine().input_bytes = (kWidth - 1) * kPixelBytes + 1;
    Engine().output_bytes = kInkLineBytes;
    store.SetInts(ht_param::kPrintMode, {1});
    store.SetInts(ht_param::kPrtInkSetAll, kInks);
    store.SetInts(ht_param::kSrcInkSetAll, kInks);
    page = std::make_unique<Page>(&store, KOLO_DATA_TYPE_INK_DIRECT, kInks, kPixelBytes, kWidth, kInks);
  }
  void TearDown() override {
    EXPECT_EQ(HTIF_Terminate(handle, 0), KOLO_OK);
    EXPECT_EQ(Engine().creates, Engine().deletes);
    BindFake(false);
  }

  void Start() {
    page->Init().p_logger = log.Logger();
    ASSERT_EQ(HTIF_Initialize(&handle, &page->Init()), KOLO_OK);
    ASSERT_EQ(HTIF_StartPage(handle, nullptr), KOLO_OK);
  }

  // An RGB page of `width` pixels with the given channel codes, started,
  // and a band of its first two rows of three-byte pixels with `channels`
  // input channels.
  Band StartRgbRows(int32_t width, const std::vector<int32_t>& codes, int32_t channels) {
    page = std::make_unique<Page>(&store, KOLO_DATA_TYPE_RGB, codes, 3, width, kInks);
    Engine().input_count = 3;
    Engine().input_bytes = (width - 1) * 3 + 1;
    out.assign(static_cast<size_t>(4 * 2 * ((width * 2 + 7) / 8)), 0);  // four inks, two lines
    Start();
    Band band(2, width, 3, channels);
    for (int32_t q = 0; q < 2; ++q)
      for (int32_t x = 0; x < width; ++x)
        for (int32_t j = 0; j < 3; ++j) band.data[(q * width + x) * 3 + j] = Sample(q, x, j);
    return band;
  }

  // Band rows first_row .. first_row + rows - 1 of the page, every row
  // within the clip.
  Band MakeBand(int32_t first_row, int32_t rows, int32_t pixels = kWidth, int32_t x_offset = 0) {
    Band band(rows, pixels, kPixelBytes, 4);
    for (int32_t q = 0; q < rows; ++q)
      for (int32_t x = 0; x < pixels; ++x)
        for (int32_t j = 0; j < kPixelBytes; ++j)
          band.data[(q * pixels + x) * kPixelBytes + j] = Sample(first_row + q, x_offset + x, j);
    band.param.yOffset = first_row;
    band.param.xOffset = x_offset;
    band.param.clipRect = {x_offset, first_row, x_offset + pixels, first_row + rows};
    return band;
  }

  HTIF_DO_OUTPUT Output() {
    HTIF_DO_OUTPUT output = {};
    output.outputData = out.data();
    output.bufferHeight = 2;
    return output;
  }

  // Feeds a band until a call reports no line, as kolocore does; returns the
  // line counts of the calls that reported lines and appends their vPos.
  std::vector<int32_t> Feed(Band& band, std::vector<int32_t>* positions = nullptr) {
    std::vector<int32_t> counts;
    for (int32_t guard = 0; guard < 100; ++guard) {
      HTIF_DO_OUTPUT output = Output();
      EXPECT_EQ(HTIF_DoHalftone(handle, &band.param, &output), KOLO_OK);
      if (output.outputLineNum == 0) break;
      counts.push_back(output.outputLineNum);
      if (positions) positions->push_back(output.vPos);
    }
    return counts;
  }

  int32_t Held() {
    int32_t held = -1;
    EXPECT_EQ(HTIF_GetUnprocessedLineNum(handle, &held), KOLO_OK);
    return held;
  }

  // Pixel x of input line `line`, ink position k, as the engine last saw it.
  int32_t Seen(int32_t line, int32_t k, int32_t x) {
    const auto& bytes = Engine().input_lines.at(static_cast<size_t>(line * 4 + k));
    return bytes.empty() ? -1 : bytes.at(static_cast<size_t>(x * kPixelBytes));
  }

  Store store;
  std::unique_ptr<Page> page;
  ErrorLog log;
  std::vector<uint8_t> out = std::vector<uint8_t>(4 * 2 * kInkLineBytes);
  void* handle = nullptr;
};

TEST_F(HtBand, EvenAndOddClipsWithHeldLine) {
  Start();
  Band even = MakeBand(0, 10);
  EXPECT_EQ(Feed(even), (std::vector<int32_t>{2, 2, 2, 2, 2}));
  EXPECT_EQ(Held(), 0);

  ASSERT_EQ(HTIF_SetVPosition(handle, 0), KOLO_OK);
  Band odd = MakeBand(0, 9);
  EXPECT_EQ(Feed(odd), (std::vector<int32_t>{2, 2, 2, 2}));
  EXPECT_EQ(Held(), 1);
  HTIF_DO_OUTPUT output = Output();
  ASSERT_EQ(HTIF_Remaind(handle, &output), KOLO_OK);
  EXPECT_EQ(output.outputLineNum, 1);
  EXPECT_EQ(output.vPos, 8);
  EXPECT_EQ(Held(), 0);
  EXPECT_EQ(Seen(0, 0, 3), Sample(8, 3, 0));

  // Nothing held: nothing to report.
  output = Output();
  ASSERT_EQ(HTIF_Remaind(handle, &output), KOLO_OK);
  EXPECT_EQ(output.outputLineNum, 0);
}

// However the rows are cut into bands, every row comes out once, in order,
// and a band that leaves an odd count behind holds exactly one line.
TEST_F(HtBand, LinesOutEqualLinesIn) {
  const std::vector<std::vector<int32_t>> sequences = {{3, 5, 7, 1}, {1, 1, 1}, {9}, {2, 3, 4}};
  for (const auto& heights : sequences) {
    SCOPED_TRACE(::testing::PrintToString(heights));
    Start();
    ASSERT_EQ(HTIF_SetVPosition(handle, 0), KOLO_OK);
    std::vector<int32_t> positions;
    int32_t out_lines = 0;
    int32_t row = 0;
    for (int32_t height : heights) {
      Band band = MakeBand(row, height);
      for (int32_t n : Feed(band, &positions)) out_lines += n;
      row += height;
      EXPECT_EQ(Held(), row % 2);
    }
    HTIF_DO_OUTPUT output = Output();
    ASSERT_EQ(HTIF_Remaind(handle, &output), KOLO_OK);
    if (output.outputLineNum > 0) positions.push_back(output.vPos);
    out_lines += output.outputLineNum;
    EXPECT_EQ(out_lines, row);
    for (size_t i = 0; i < positions.size(); ++i) EXPECT_EQ(positions[i], static_cast<int32_t>(2 * i));
  }
}

TEST_F(HtBand, HeldLineMeetsTheNextBand) {
  const struct {
    int32_t next_top;
    std::vector<int32_t> first_call;  // lines, vPos
    int32_t second_row;               // source of slot 1 (-1: blank)
  } cases[] = {
      {9, {2, 8}, 9},
      {10, {2, 8}, -1},
      {11, {1, 8}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.next_top);
    Start();
    ASSERT_EQ(HTIF_SetVPosition(handle, 0), KOLO_OK);
    Band first = MakeBand(0, 9);
    Feed(first);
    ASSERT_EQ(Held(), 1);

    Band next = MakeBand(c.next_top, 4);
    HTIF_DO_OUTPUT output = Output();
    ASSERT_EQ(HTIF_DoHalftone(handle, &next.param, &output), KOLO_OK);
    EXPECT_EQ((std::vector<int32_t>{output.outputLineNum, output.vPos}), c.first_call);
    EXPECT_EQ(Seen(0, 0, 1), Sample(8, 1, 0));
    if (c.first_call[0] == 2) {
      EXPECT_EQ(Seen(1, 2, 1), c.second_row < 0 ? 0 : Sample(c.second_row, 1, 2));
    }

    // The held line was flushed alone: the next call starts at the clip top.
    if (c.first_call[0] == 1) {
      output = Output();
      ASSERT_EQ(HTIF_DoHalftone(handle, &next.param, &output), KOLO_OK);
      EXPECT_EQ(output.outputLineNum, 2);
      EXPECT_EQ(output.vPos, 11);
      EXPECT_EQ(Seen(0, 0, 0), Sample(11, 0, 0));
    }
  }
}

TEST_F(HtBand, VerticalExpansionRepeatsRows) {
  Start();
  Band band = MakeBand(0, 3);
  band.param.yExpand = 2;
  std::vector<int32_t> seen;
  for (int32_t call = 0; call < 3; ++call) {
    HTIF_DO_OUTPUT output = Output();
    ASSERT_EQ(HTIF_DoHalftone(handle, &band.param, &output), KOLO_OK);
    ASSERT_EQ(output.outputLineNum, 2);
    EXPECT_EQ(output.vPos, 2 * call);
    seen.push_back(Seen(0, 1, 4));
    seen.push_back(Seen(1, 1, 4));
  }
  const std::vector<int32_t> expected = {Sample(0, 4, 1), Sample(0, 4, 1), Sample(1, 4, 1),
                                         Sample(1, 4, 1), Sample(2, 4, 1), Sample(2, 4, 1)};
  EXPECT_EQ(seen, expected);

  band.param.yExpand = 0;
  HTIF_DO_OUTPUT output = Output();
  EXPECT_EQ(HTIF_DoHalftone(handle, &band.param, &output), KOLO_ERR_PARAM);
}

// Pixels outside the clip get the fill value; the clip is cut to the band's
// own columns, so nothing is read outside the band nor written outside the line.
TEST_F(HtBand, ClipRectanglesFillAndStayInsideTheLine) {
  const struct {
    const char* name;
    bool rgb;
    int32_t band_pixels, x_offset;
    RECT_INFO clip;
    int32_t data_from, data_to;  // page columns that carry band data
  } cases[] = {
      {"inside", false, 8, 0, {2, 0, 6, 2}, 2, 6},
      {"inside, RGB fill", true, 8, 0, {2, 0, 6, 2}, 2, 6},
      {"wider than the band", false, 4, 2, {-5, 0, 100, 2}, 2, 6},
      {"band beyond the line", false, 5, 5, {0, 0, 50, 2}, 5, 8},
      {"empty", false, 8, 0, {6, 0, 2, 2}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t b = c.rgb ? 3 : kPixelBytes;
    if (c.rgb) {
      store.SetInts(ht_param::kRgbSetAll, {0, 1, 2, 3});
      page = std::make_unique<Page>(&store, KOLO_DATA_TYPE_RGB, std::vector<int32_t>{0, 1, 2}, 3, kWidth, kInks);
      Engine().input_count = 3;
      Engine().input_bytes = (kWidth - 1) * 3 + 1;
    } else {
      page = std::make_unique<Page>(&store, KOLO_DATA_TYPE_INK_DIRECT, kInks, kPixelBytes, kWidth, kInks);
      Engine().input_count = 4;
      Engine().input_bytes = (kWidth - 1) * kPixelBytes + 1;
    }
    Start();
    ASSERT_EQ(HTIF_SetVPosition(handle, 0), KOLO_OK);
    Band band(2, c.band_pixels, b, b);
    for (int32_t q = 0; q < 2; ++q)
      for (int32_t x = 0; x < c.band_pixels; ++x)
        for (int32_t j = 0; j < b; ++j) band.data[(q * c.band_pixels + x) * b + j] = Sample(q, c.x_offset + x, j);
    band.param.xOffset = c.x_offset;
    band.param.clipRect = c.clip;
    HTIF_DO_OUTPUT output = Output();
    ASSERT_EQ(HTIF_DoHalftone(handle, &band.param, &output), KOLO_OK);
    ASSERT_EQ(output.outputLineNum, 2);
    EXPECT_EQ(Engine().h_offset, c.x_offset);
    EXPECT_EQ(Engine().h_size, c.band_pixels);
    const int32_t fill = c.rgb ? 255 : 0;
    for (int32_t x = 0; x < kWidth; ++x) {
      const bool data = x >= c.data_from && x < c.data_to;
      const auto& line = Engine().input_lines.at(static_cast<size_t>(1 * Engine().input_count + 1));
      EXPECT_EQ(line.at(static_cast<size_t>(x * b)), data ? Sample(1, x, 1) : fill) << "pixel " << x;
    }
    EXPECT_EQ(HTIF_Terminate(handle, 0), KOLO_OK);
    handle = nullptr;
  }
}

// kolocore hands an RGB image of three bytes a pixel with the channel codes
// R, G, B and the tag channel: its pixels stay interleaved in the engine's
// input lines, whatever the width.
TEST_F(HtBand, RgbPixelsWithATagChannelStayInterleaved) {
  store.SetInts(ht_param::kRgbSetAll, {0, 1, 2, 3});
  for (int32_t width : {8, 9, 12}) {
    SCOPED_TRACE(width);
    Band band = StartRgbRows(width, {0, 1, 2, 3}, 4);
    HTIF_DO_OUTPUT output = Output();
    ASSERT_EQ(HTIF_DoHalftone(handle, &band.param, &output), KOLO_OK);
    ASSERT_EQ(output.outputLineNum, 2);
    for (int32_t q = 0; q < 2; ++q)
      for (int32_t j = 0; j < 3; ++j) {
        const auto& line = Engine().input_lines.at(static_cast<size_t>(q * 3 + j));
        for (int32_t x = 0; x < width; ++x)
          ASSERT_EQ(line.at(static_cast<size_t>(x * 3)), Sample(q, x, j)) << "row " << q << " channel " << j << " pixel " << x;
      }
    EXPECT_EQ(HTIF_Terminate(handle, 0), KOLO_OK);
    handle = nullptr;
  }
}

// Whole pixels are copied at once only where channel j is byte j of the
// pixel; channels in another byte order, or a channel without data, are
// placed one by one.
TEST_F(HtBand, RgbChannelsOutOfByteOrderOrMissingArePlacedOneByOne) {
  store.SetInts(ht_param::kRgbSetAll, {0, 1, 2, 3});
  const struct {
    const char* name;
    int32_t byte_of[3];  // the pixel byte of each channel; -1: no data
  } cases[] = {
      {"reversed", {2, 1, 0}},
      {"green missing", {0, -1, 2}},
  };
  constexpr int32_t width = 9;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Band band = StartRgbRows(width, {0, 1, 2}, 3);
    for (int32_t j = 0; j < 3; ++j)
      band.param.inputData[j] = c.byte_of[j] < 0 ? nullptr : band.data.data() + c.byte_of[j];
    HTIF_DO_OUTPUT output = Output();
    ASSERT_EQ(HTIF_DoHalftone(handle, &band.param, &output), KOLO_OK);
    ASSERT_EQ(output.outputLineNum, 2);
    for (int32_t q = 0; q < 2; ++q)
      for (int32_t j = 0; j < 3; ++j) {
        if (c.byte_of[j] < 0) continue;
        const auto& line = Engine().input_lines.at(static_cast<size_t>(q * 3 + j));
        for (int32_t x = 0; x < width; ++x)
          ASSERT_EQ(line.at(static_cast<size_t>(x * 3)), Sample(q, x, c.byte_of[j]))
              << "row " << q << " channel " << j << " pixel " << x;
      }
    EXPECT_EQ(HTIF_Terminate(handle, 0), KOLO_OK);
    handle = nullptr;
  }
}

TEST_F(HtBand, EmptyBandAndBufferHeight) {
  Start();
  Band band = MakeBand(0, 4);
  band.param.bpl = 0;
  HTIF_DO_OUTPUT output = Output();
  output.bufferHeight = 0;
  output.outputLineNum = 5;
  output.outputLineSize = 5;
  ASSERT_EQ(HTIF_DoHalftone(handle, &band.param, &output), KOLO_OK);
  EXPECT_EQ(output.outputLineNum, 0);
  EXPECT_EQ(output.outputLineSize, 0);
  EXPECT_EQ(output.bufferHeight, 2);
  EXPECT_EQ(Held(), 0);

  band = MakeBand(0, 4);
  output = Output();
  ASSERT_EQ(HTIF_DoHalftone(handle, &band.param, &output), KOLO_OK);
  EXPECT_EQ(output.outputLineNum, 2);
  EXPECT_EQ(output.outputHeadNum, 1);
  EXPECT_EQ(output.outputLineSize, 4 * kInkLineBytes);
  EXPECT_EQ(output.inkNum, 4);
  EXPECT_EQ(output.inkOffset, 2 * kInkLineBytes);
  EXPECT_EQ(std::vector<int32_t>(output.inkCode, output.inkCode + 4), kInks);
}

TEST_F(HtBand, WrongCallsAreRefused) {
  Start();
  Band band = MakeBand(0, 4);
  HTIF_DO_OUTPUT output = Output();
  EXPECT_EQ(HTIF_DoHalftone(handle, &band.param, nullptr), KOLO_ERR_PARAM);
  EXPECT_EQ(HTIF_DoHalftone(handle, nullptr, &output), KOLO_ERR_PARAM);
  EXPECT_EQ(HTIF_Remaind(handle, nullptr), KOLO_ERR_PARAM);
  // Too few lines per ink block for a step of two.
  output.bufferHeight = 1;
  EXPECT_EQ(HTIF_DoHalftone(handle, &band.param, &output), KOLO_ERR_PARAM);
  // A halftoning instance does not hand out converted lines.
  output = Output();
  EXPECT_EQ(HTIF_DoConvertColor(handle, &band.param, &output), KOLO_ERR_SEQUENCE);
  // After the page the lines are gone.
  ASSERT_EQ(HTIF_EndPage(handle), KOLO_OK);
  EXPECT_EQ(Engine().end_pages, 1);
  EXPECT_EQ(HTIF_DoHalftone(handle, &band.param, &output), KOLO_ERR_SEQUENCE);
  const std::string text = log.Text();
  EXPECT_NE(text.find("HT: halftone parameter error\n"), std::string::npos);
  EXPECT_EQ(text.rfind("HT: ", 0), 0u);
}

TEST_F(HtBand, EngineFailureGivesTheLinesBack) {
  Start();
  Engine().halftone_result = 702;
  Band band = MakeBand(0, 4);
  HTIF_DO_OUTPUT output = Output();
  EXPECT_EQ(HTIF_DoHalftone(handle, &band.param, &output), KOLO_ERR_INTERNAL | KOLO_CAT_HALFTONE | 702u);
  EXPECT_EQ(Held(), 0);
  EXPECT_EQ(log.Text(), "HT: halftone error(702:8201)\n");
}

TEST_F(HtBand, ConvertStepOutputsAtOnce) {
  page->Init().ht_mode = kHtModeConvertOnly;
  Engine().output_bytes = kWidth;
  out.assign(4 * 2 * kWidth, 0xEE);
  Start();
  Band band = MakeBand(0, 1);
  HTIF_DO_OUTPUT output = Output();
  ASSERT_EQ(HTIF_DoConvertColor(handle, &band.param, &output), KOLO_OK);
  EXPECT_EQ(output.outputLineNum, 1);
  EXPECT_EQ(output.vPos, 0);
  EXPECT_EQ(output.outputLineSize, 4 * kWidth);
  EXPECT_EQ(Held(), 0);
  // Ink-direct input bypasses the engine: each ink line is the channel's samples.
  EXPECT_EQ(Engine().converts, 0);
  for (int32_t j = 0; j < 4; ++j)
    for (int32_t x = 0; x < kWidth; ++x) EXPECT_EQ(out[static_cast<size_t>(j * 2 * kWidth + x)], Sample(0, x, j));
  // The second line of every ink block is untouched.
  EXPECT_EQ(out[static_cast<size_t>(kWidth)], 0xEE);

  // Other input goes through the engine.
  page->images[0].data_type = KOLO_DATA_TYPE_CMYK;
  store.SetInts(ht_param::kCmykSetAll, kInks);
  ASSERT_EQ(HTIF_Initialize(&handle, &page->Init()), KOLO_OK);
  ASSERT_EQ(HTIF_StartPage(handle, nullptr), KOLO_OK);
  band = MakeBand(0, 3);
  output = Output();
  ASSERT_EQ(HTIF_DoConvertColor(handle, &band.param, &output), KOLO_OK);
  EXPECT_EQ(output.outputLineNum, 2);
  EXPECT_EQ(Engine().converts, 1);
  EXPECT_EQ(Engine().v_size, 2);
}

TEST_F(HtBand, InkLimitOnNChannelInput) {
  Engine().input_type = 104;
  store.SetInts(ht_param::kTotalInkLimit, {100});
  Start();
  ASSERT_TRUE(static_cast<CHtInterface*>(handle)->HasInkLimiter());
  Band band = MakeBand(0, 2);
  for (int32_t x = 0; x < kWidth; ++x)
    for (int32_t j = 0; j < 4; ++j) band.data[static_cast<size_t>(x * 4 + j)] = x < 4 ? 255 : 10;
  band.param.clipRect.left = 1;
  HTIF_DO_OUTPUT output = Output();
  ASSERT_EQ(HTIF_DoHalftone(handle, &band.param, &output), KOLO_OK);
  const int32_t limited = Seen(0, 0, 1);
  EXPECT_LT(limited, 255);
  for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(Seen(0, k, 2), limited) << k;
  EXPECT_EQ(Seen(0, 0, 0), 0) << "outside the clip";
  EXPECT_EQ(Seen(0, 3, 6), 10) << "below the limit";

  // The limiter has curves for four inks; an input set of five is refused.
  store.SetInts(ht_param::kInputSet, {200, 201, 202, 203, 204});
  ASSERT_EQ(HTIF_Initialize(&handle, &page->Init()), KOLO_OK);
  ASSERT_EQ(HTIF_StartPage(handle, nullptr), KOLO_OK);
  ASSERT_EQ(HTIF_SetVPosition(handle, 0), KOLO_OK);
  output = Output();
  EXPECT_EQ(HTIF_DoHalftone(handle, &band.param, &output), KOLO_ERR_PARAM);
  EXPECT_NE(log.Text().find("HT: ink limit channel count error(5:4)\n"), std::string::npos);
}

// A colour-convert channel of value 7 where pixels 1, 2 and 6 lie assigns
// them to this conversion; its dots survive only there.
TEST_F(HtBand, ColorConvertChannelMasks) {
  store.SetInts(ht_param::kPrtResX, {720});
  const struct {
    const char* name;
    std::vector<int32_t> conv_indexes, values;
    std::vector<uint8_t> expected;  // both bytes of every output line
  } cases[] = {
      {"listed", {1, 0}, {3, 7}, {0x3C, 0x0C}},
      {"not listed", {1, 2}, {7, 7}, {0xFF, 0xFF}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    page = std::make_unique<Page>(&store, KOLO_DATA_TYPE_INK_DIRECT, kInks, kPixelBytes, kWidth, kInks);
    page->AddColorConvertChannel(c.conv_indexes, c.values);
    Start();
    EXPECT_EQ(static_cast<CHtInterface*>(handle)->IsColorConvertActive(), c.expected[0] != 0xFF);
    std::vector<uint8_t> channel = {0, 7, 7, 0, 0, 0, 7, 0, 0, 7, 7, 0, 0, 0, 7, 0};
    uint8_t* bits = channel.data();
    BANDBMP_INFO2 descriptor = {&bits, kWidth, 0};
    Band band = MakeBand(0, 2);
    band.param.p_ccc_bandbmp = &descriptor;
    HTIF_DO_OUTPUT output = Output();
    ASSERT_EQ(HTIF_DoHalftone(handle, &band.param, &output), KOLO_OK);
    ASSERT_EQ(output.outputLineNum, 2);
    for (size_t line = 0; line < out.size() / 2; ++line)
      EXPECT_EQ(std::vector<uint8_t>(out.begin() + 2 * line, out.begin() + 2 * line + 2), c.expected) << line;
    EXPECT_EQ(HTIF_Terminate(handle, 0), KOLO_OK);
    handle = nullptr;
  }
}

// Converted lines of 16-bit amounts (gray): a pixel outside the channel's
// value loses both its bytes.
TEST_F(HtBand, ColorConvertChannelMasksOfSixteenBitAmounts) {
  store.SetInts(ht_param::kCmykSetAll, kInks);
  Engine().convert_bits = 16;
  Engine().output_bytes = 2 * kWidth;
  page = std::make_unique<Page>(&store, KOLO_DATA_TYPE_CMYK, kInks, kPixelBytes, kWidth, kInks);
  page->Init().ht_mode = kHtModeConvertOnly;
  page->AddColorConvertChannel({1, 0}, {3, 7});
  out.assign(4 * 2 * 2 * kWidth, 0);
  Start();
  std::vector<uint8_t> channel = {0, 7, 7, 0, 0, 0, 7, 0, 7, 0, 0, 7, 7, 7, 0, 0};
  uint8_t* bits = channel.data();
  BANDBMP_INFO2 descriptor = {&bits, kWidth, 0};
  Band band = MakeBand(0, 2);
  band.param.p_ccc_bandbmp = &descriptor;
  HTIF_DO_OUTPUT output = Output();
  ASSERT_EQ(HTIF_DoConvertColor(handle, &band.param, &output), KOLO_OK);
  ASSERT_EQ(output.outputLineNum, 2);
  EXPECT_EQ(output.outputLineSize, 4 * 2 * kWidth);
  for (int32_t line = 0; line < 2; ++line)
    for (int32_t j = 0; j < 4; ++j)
      for (int32_t x = 0; x < kWidth; ++x)
        for (int32_t b = 0; b < 2; ++b)
          EXPECT_EQ(out[static_cast<size_t>(((line + j * 2) * kWidth + x) * 2 + b)],
                    channel[static_cast<size_t>(line * kWidth + x)] == 7 ? 0xFF : 0)
              << line << " " << j << " " << x;
}

}  // namespace
