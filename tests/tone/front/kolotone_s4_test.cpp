// kolotone end to end on the sample printer: HTIF_Initialize on the
// generated resources (through kolocore's halftone controller), then
// HTIF_DoHalftone on RGB bands gives the dot rows of the four inks, the same
// on any instance, on any thread and however the band is cut into bands of
// even rows.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "tests/support/s4_kolotone.h"
#include "tools/resgen/s4_print_modes.h"

namespace {

using kolo_s4::S4Kolotone;
using Rows = std::vector<std::vector<uint8_t>>;

constexpr int32_t kWidth = 603;  // not a multiple of 8 (the last byte is partial), a multiple of 3
constexpr int32_t kRows = 12;

// Interleaved RGB rows of one colour.
std::vector<uint8_t> Flat(int32_t rows, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> rgb;
  for (int32_t i = 0; i < rows * kWidth; ++i) rgb.insert(rgb.end(), {r, g, b});
  return rgb;
}

// A photo-like band: every channel changes along the row and down the band.
std::vector<uint8_t> Picture(int32_t rows) {
  std::vector<uint8_t> rgb;
  for (int32_t y = 0; y < rows; ++y)
    for (int32_t x = 0; x < kWidth; ++x)
      rgb.insert(rgb.end(), {static_cast<uint8_t>(x * 255 / kWidth), static_cast<uint8_t>(255 - y * 20),
                             static_cast<uint8_t>((x * 7 + y * 31) % 256)});
  return rgb;
}

int64_t Dots(const std::vector<uint8_t>& rows) {
  int64_t n = 0;
  for (uint8_t b : rows) n += b != 0;
  return n;
}

// The dot sizes of one row, summed.
int64_t RowInk(const std::vector<uint8_t>& rows, int32_t row, int32_t line_bytes, int32_t bits) {
  int64_t n = 0;
  for (int32_t i = 0; i < line_bytes; ++i)
    for (int32_t p = 0; p < 8 / bits; ++p) n += rows[static_cast<size_t>(row) * line_bytes + i] >> (p * bits) & ((1 << bits) - 1);
  return n;
}

class KolotoneS4Test : public ::testing::TestWithParam<int32_t> {};

TEST_P(KolotoneS4Test, AnRgbBandGivesDotRowsOfTheFourInksAndWhiteGivesNone) {
  S4Kolotone tone(kWidth, GetParam());
  ASSERT_EQ(tone.Error(), "");
  const int32_t bits = GetParam() == kS4PrintModePhoto ? 2 : 1;
  EXPECT_EQ(tone.InkLineBytes(), (kWidth * bits + 7) / 8);

  Rows color;
  ASSERT_EQ(tone.Band(Flat(kRows, 80, 110, 150).data(), 0, kRows, &color), KOLO_OK);
  for (int32_t ink = 0; ink < S4Kolotone::kInks; ++ink) {
    ASSERT_EQ(color[ink].size(), static_cast<size_t>(kRows * tone.InkLineBytes())) << ink;
    EXPECT_GT(Dots(color[ink]), 0) << "ink " << ink;
    // A flat colour lays alike on the first and the second line of the
    // line pairs the engine converts.
    int64_t lines[2] = {0, 0};
    for (int32_t r = 0; r < kRows; ++r) lines[r % 2] += RowInk(color[ink], r, tone.InkLineBytes(), bits);
    EXPECT_NEAR(lines[0], lines[1], (lines[0] + lines[1]) / 8 + 32) << "ink " << ink;
    // Nothing is printed past the last pixel.
    const int32_t pad = tone.InkLineBytes() * 8 / bits - kWidth;
    for (int32_t r = 0; r < kRows; ++r)
      EXPECT_EQ(color[ink][(r + 1) * tone.InkLineBytes() - 1] & ((1 << pad * bits) - 1), 0) << ink << " " << r;
  }

  Rows white;
  ASSERT_EQ(tone.Band(Flat(kRows, 255, 255, 255).data(), kRows, kRows, &white), KOLO_OK);
  for (int32_t ink = 0; ink < S4Kolotone::kInks; ++ink) {
    ASSERT_EQ(white[ink].size(), color[ink].size());
    EXPECT_EQ(Dots(white[ink]), 0) << "ink " << ink;
  }
}

TEST_P(KolotoneS4Test, TheSameBandGivesTheSameDotsOnAnyInstanceThreadOrSplit) {
  S4Kolotone tone(kWidth, GetParam(), 2);
  ASSERT_EQ(tone.Error(), "");
  const std::vector<uint8_t> rgb = Picture(kRows);
  Rows whole;
  ASSERT_EQ(tone.Band(rgb.data(), 0, kRows, &whole), KOLO_OK);
  ASSERT_GT(Dots(whole[0]), 0);

  // The second instance, on a thread of its own.
  Rows threaded;
  KOLO_RESULT result = KOLO_ERR_INTERNAL;
  std::thread worker([&] { result = tone.Band(rgb.data(), 0, kRows, &threaded, 1); });
  worker.join();
  ASSERT_EQ(result, KOLO_OK);
  EXPECT_EQ(threaded, whole);

  // The band cut at every even row, the pieces on the first instance again
  // from the page's top.
  const size_t line = static_cast<size_t>(tone.InkLineBytes());
  for (int32_t cut = 2; cut < kRows; cut += 2) {
    ASSERT_EQ(tone.Functions().SetVPosition(tone.Instance(), 0), KOLO_OK);
    Rows top, bottom;
    ASSERT_EQ(tone.Band(rgb.data(), 0, cut, &top), KOLO_OK);
    ASSERT_EQ(tone.Band(rgb.data() + static_cast<size_t>(cut) * kWidth * 3, cut, kRows - cut, &bottom), KOLO_OK);
    for (int32_t ink = 0; ink < S4Kolotone::kInks; ++ink) {
      ASSERT_EQ(top[ink].size(), cut * line);
      top[ink].insert(top[ink].end(), bottom[ink].begin(), bottom[ink].end());
      EXPECT_EQ(top[ink], whole[ink]) << "cut " << cut << " ink " << ink;
    }
  }
}

// Eight instances of photo-edit are set up side by side: they share the
// edit layer's adjusted table (and the colour tables built from it), and
// every one halftones a band alike (one after another: the fixture has one
// output buffer).
TEST(KolotoneS4SideBySide, EightPhotoEditInstancesHalftoneAlike) {
  S4Kolotone tone(kWidth, kS4PrintModePhotoEdit, 8, true);
  ASSERT_EQ(tone.Error(), "");
  const std::vector<uint8_t> rgb = Picture(kRows);
  Rows first;
  ASSERT_EQ(tone.Band(rgb.data(), 0, kRows, &first, 0), KOLO_OK);
  ASSERT_GT(Dots(first[0]), 0);
  for (int32_t slot = 1; slot < 8; ++slot) {
    Rows rows;
    ASSERT_EQ(tone.Band(rgb.data(), 0, kRows, &rows, slot), KOLO_OK) << slot;
    EXPECT_EQ(rows, first) << slot;
  }
}

INSTANTIATE_TEST_SUITE_P(PrintModes, KolotoneS4Test, ::testing::Values(kS4PrintModePhoto, kS4PrintModeDraft),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                           return info.param == kS4PrintModePhoto ? std::string("Photo") : std::string("Draft");
                         });

}  // namespace
