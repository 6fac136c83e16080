// One band converted on one thread and split over eight gives the same ink
// lines: the kernels keep no state and every line pair seeds its own noise.
#include <gtest/gtest.h>

#include <vector>

#include "platform/thread.h"
#include "tests/support/kernel_fixture.h"
#include "tone/engine/executors/conversion_run.h"
#include "tone/kernels/line_buf.h"

namespace {

constexpr int32_t kRows = 48;
constexpr int32_t kWidth = 300;
constexpr int32_t kInks = 6;

struct Band {
  const CONVERSION_RECORD* record;
  std::vector<uint8_t> rgb;   // kRows rows of interleaved RGB
  std::vector<uint8_t> tags;  // kRows rows of tags
  int32_t factor;
};

// Converts the line pairs first .. last - 1 with a buffer and noise of its
// own, as one halftone worker does, into out (kRows lines per ink).
struct Share {
  const Band* band;
  int32_t first, last;
  std::vector<uint8_t>* out;
  int32_t status;
};

uint32_t ConvertShare(void* argument) {
  Share& share = *static_cast<Share*>(argument);
  const Band& band = *share.band;
  const int32_t cells = kWidth * band.factor;
  kolo_test::LineBufFixture buffer(kInks, cells, true);
  QCE_NOISE noise{};
  share.status = 0;
  for (int32_t pair = share.first; pair < share.last; ++pair) {
    const uint8_t* planes[6];
    const uint8_t* tags[2];
    for (int32_t r = 0; r < 2; ++r) {
      const uint8_t* row = band.rgb.data() + static_cast<size_t>(2 * pair + r) * kWidth * 3;
      for (int ch = 0; ch < 3; ++ch) planes[r * 3 + ch] = row + ch;
      tags[r] = band.tags.data() + static_cast<size_t>(2 * pair + r) * kWidth;
    }
    share.status |= RgbConversion_Run(band.record, buffer.get(), &noise, planes, tags, kWidth, 0, 2, 2 * pair);
    for (int32_t k = 0; k < kInks; ++k) {
      for (int32_t l = 0; l < 2; ++l) {
        const uint8_t* line = LineBuf_GetLine8(buffer.get(), k, l);
        std::copy(line, line + cells,
                  share.out->begin() + (static_cast<size_t>(k) * kRows + 2 * pair + l) * cells);
      }
    }
  }
  return 0;
}

std::vector<uint8_t> Convert(const Band& band, int32_t workers) {
  std::vector<uint8_t> out(static_cast<size_t>(kInks) * kRows * kWidth * band.factor);
  std::vector<Share> shares(workers);
  const int32_t pairs = kRows / 2;
  for (int32_t w = 0; w < workers; ++w) shares[w] = {&band, pairs * w / workers, pairs * (w + 1) / workers, &out, 0};
  std::vector<platform::Thread*> threads;
  for (Share& share : shares) {
    uint32_t id = 0;
    platform::Thread* thread = platform::StartThread(ConvertShare, &share, &id);
    EXPECT_NE(thread, nullptr);
    if (thread != nullptr) threads.push_back(thread);
  }
  for (platform::Thread* thread : threads) {
    platform::JoinThread(thread);
    platform::CloseThread(thread);
  }
  for (const Share& share : shares) EXPECT_EQ(share.status, 0);
  return out;
}

TEST(ConversionThreadsTest, OneAndEightThreadsGiveTheSameInkLines) {
  kolo_test::DenseLutFixture lut0(kInks, 3), lut1(kInks, 4, 150, 80);
  std::vector<uint32_t> tag_nodes(256 * 2, 0x11223344u);
  std::vector<int32_t> levels(kLevelValueCount, 0);
  levels[0] = 90;  // a limited job, so the limit kernels run too
  W_PRINT_PARAMS w_print{};
  w_print.output_mode = kWPrintOff;
  QCE_IMAGE image = {3, 1, 3, 1, kWidth};
  Band band;
  uint32_t state = 5;
  band.rgb.resize(static_cast<size_t>(kRows) * kWidth * 3);
  band.tags.resize(static_cast<size_t>(kRows) * kWidth);
  for (size_t i = 0; i < band.rgb.size(); ++i) band.rgb[i] = static_cast<uint8_t>((i / 7 * 3) ^ (kolo_test::NextRandom(state) & 7));
  for (uint8_t& tag : band.tags) tag = static_cast<uint8_t>(kolo_test::NextRandom(state) % 16 == 0 ? 0x05 : 0x00);
  for (int32_t factor : {1, 2, 0x20001}) {
    CONVERSION_RECORD record;
    LUT_CONVERSION_VALUES values = {kLutTypeRgb, kInks, -1, levels.data(), 0, 0, &w_print, &image, factor};
    ASSERT_EQ(LutConversion_FillRecord(&record, &values), 0);
    record.luts = {{lut0.get(), lut1.get()}, factor == 0x20001 ? nullptr : tag_nodes.data()};
    band.record = &record;
    band.factor = factor == 0x20001 ? 1 : factor;
    const std::vector<uint8_t> serial = Convert(band, 1);
    EXPECT_EQ(Convert(band, 8), serial) << "factor " << factor;
  }
}

}  // namespace
