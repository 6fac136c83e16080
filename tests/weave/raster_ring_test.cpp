// The full engine's ring of received lines: its sizes, the column phases a
// line is split into at a left offset, the per-line ink masks and the
// white-space queries.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "weave/mw_raster_ring.h"
#include "weave/mw_services.h"
#include "weave/mw_status.h"

namespace {

using namespace mw_status;

// Owns one raster buffer together with the table, resource, print data and services it is created
// from. The constructor creates it and keeps the status, Start sets the page's offset and ink
// choice, Store adds lines, and Pixel reads the result back. The buffer is destroyed while the
// members it was given are still alive; a Ring must not be copied, as both copies would destroy
// the same buffer.
class Ring {
 public:
  Ring(int32_t bits, int32_t G, int32_t P, int32_t h, int32_t inks = 1, int32_t N = 8, int32_t divisor = 1) {
    MwFillServices(&services_);
    // The table gets G multiplied by the divisor, so that dividing the one by the other gives G
    // again whatever divisor a test picks.
    table_ = MwRasterBufferTable{static_cast<int16_t>(G * divisor), static_cast<int16_t>(bits),
                                 static_cast<int16_t>(P), static_cast<int16_t>(divisor)};
    resource_.raster_buffer = &table_;
    info_ = MW_PRINTDATA_INFO{h, 100, static_cast<int16_t>(inks)};
    status_ = MwRasterBufferCreate(&rb_, &info_, N, &resource_, &Lb_, &services_);
  }
  // Also runs for refused shapes, where rb_ is null.
  ~Ring() { MwRasterBufferDestroy(rb_); }

  int32_t status() const { return status_; }
  int32_t Lb() const { return Lb_; }
  MwRasterBuffer* rb() { return rb_; }
  // Has to run before the first Store, because the offset decides how each line is split. It
  // returns the pixel shift; -1 would mean that none was set.
  int32_t Start(int32_t left, int32_t selected = 0, uint32_t mask = 0, uint32_t feature = 0, int32_t run = 0) {
    int32_t shift = -1;
    EXPECT_EQ(MwRasterBufferStartPage(rb_, left, selected, mask, feature, run, &shift), 0);
    return shift;
  }
  // The bytes hold one run of h_size per ink, back to back, and the call passes h_size as the
  // distance between inks. Bit k of the returned mask says that stored ink k has dots.
  uint32_t Store(int32_t line, const std::vector<uint8_t>& bytes) {
    uint32_t mask = 0;
    MwRasterBufferStoreLine(rb_, line, info_.h_size, bytes.data(), &mask);
    return mask;
  }
  // Pixel x of phase j of the line's stored ink k.
  int32_t Pixel(int32_t line, int32_t k, int32_t j, int32_t x) const {
    // A null line means that nothing is stored for this ink, reported as -1 to keep it apart from
    // a white pixel's 0.
    const uint8_t* p = MwRasterBufferSubLine(rb_, line, k, j);
    if (!p) return -1;
    const int32_t B = table_.bits_per_pixel;
    const int32_t bit = x * B;
    // Pixels start at the high bits. With 2 bits, pixel 5 begins at bit 10: byte 1, shifted right
    // by 8 - 2 - 2 = 4 and masked with 3.
    return (p[bit / 8] >> (8 - B - bit % 8)) & ((1 << B) - 1);
  }

 private:
  MW_SERVICES services_;
  MwRasterBufferTable table_;
  MwResource resource_ = {};
  MW_PRINTDATA_INFO info_;
  MwRasterBuffer* rb_ = nullptr;
  int32_t Lb_ = 0;
  int32_t status_ = 0;
};

// A 1-bit line whose pixels `on` are set.
std::vector<uint8_t> Dots(int32_t h, const std::vector<int32_t>& on) {
  std::vector<uint8_t> line(h, 0);
  // Pixel 5 sets 0x80 >> 5 = 0x04 in byte 0.
  for (int32_t x : on) line[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  return line;
}

TEST(RasterRing, SizesAndRefusedShapes) {
  Ring ring(1, 1, 1, 100);
  ASSERT_EQ(ring.status(), 0);
  EXPECT_EQ(ring.Lb(), 102);
  EXPECT_EQ(Ring(2, 2, 4, 100).Lb(), (100 + 8 + 2 - 2) / 2 + 2);
  struct Case {
    const char* name;
    int32_t G, P, N, divisor;
  };
  // One bad input at a time: two unsupported pairs, a zero divisor and two ring sizes below one.
  // All give the same status and no buffer.
  for (const Case& c : {Case{"(4, 2)", 4, 2, 8, 1}, Case{"(1, 8)", 1, 8, 8, 1}, Case{"raster divisor 0", 1, 1, 8, 0},
                        Case{"no ring lines", 1, 1, 0, 1}, Case{"negative ring", 1, 1, -3, 1}}) {
    Ring bad(1, c.G, c.P, 10, 1, c.N, c.divisor);
    EXPECT_EQ(bad.status(), kRbUnsupportedPair) << c.name;
    EXPECT_EQ(bad.rb(), nullptr) << c.name;
  }
}

TEST(RasterRing, SlotsAndInkMasks) {
  Ring ring(1, 1, 1, 4, 3, 40);
  ring.Start(0);
  const std::vector<uint8_t> line = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 2};  // inks 1 and 2 have dots
  EXPECT_EQ(ring.Store(39, line), 0b110u);
  EXPECT_EQ(ring.Store(0, line), 0b110u);
  // Line 40 is slot 0 again: its entry starts afresh.
  EXPECT_EQ(ring.Store(40, std::vector<uint8_t>(12, 0)), 0u);
  EXPECT_EQ(MwRasterBufferSubLine(ring.rb(), 40, 1, 0), nullptr);
  EXPECT_NE(MwRasterBufferSubLine(ring.rb(), 39, 1, 0), nullptr);
  EXPECT_EQ(MwRasterBufferSubLine(ring.rb(), 39, 0, 0), nullptr);
  int32_t left = -1, right = -1;
  ASSERT_TRUE(MwRasterBufferSubLineExtent(ring.rb(), 39, 2, 0, &left, &right));
  // The extent counts blank bytes at both ends. Ink 2's dot is in its byte 3, so three are blank
  // on the left; the line is 6 bytes long, which leaves two on the right.
  EXPECT_EQ(left, 3);
  EXPECT_EQ(right, ring.Lb() - 4);
  MwRasterBufferStoreBlank(ring.rb(), 39);
  EXPECT_EQ(MwRasterBufferSubLine(ring.rb(), 39, 1, 0), nullptr);

  // Only the selected inks are stored, numbered in order.
  ring.Start(0, 1, 0b101);
  // Mask 0b101 picks inks 0 and 2, which become stored inks 0 and 1. Ink 1's byte 7 is passed
  // over, so the result has two bits, not three.
  EXPECT_EQ(ring.Store(5, {9, 0, 0, 0, 7, 0, 0, 0, 3, 0, 0, 0}), 0b11u);
  EXPECT_EQ(ring.Pixel(5, 1, 0, 6), 1);  // ink 2's 3 = pixels 6 and 7
  EXPECT_EQ(ring.Pixel(5, 0, 0, 4), 1);  // ink 0's 9 = pixels 4 and 7
}

TEST(RasterRing, LeftOffsetsAndColumnPhases) {
  struct Case {
    const char* name;
    int32_t G, P, left;
    int32_t base, shift;
    std::vector<int32_t> in;  // input pixels
    std::vector<std::vector<int32_t>> at;  // per phase, the pixels of its line that are set
  };
  // With p the input pixel plus the shift, the phase j is p % P and the place in its line is (p -
  // j) / G. For "unpacked halves, offset 1", pixels 0, 1 and 2 become 1, 2 and 3: phase 1 holds 0
  // and 2, phase 0 holds 2.
  const std::vector<Case> cases = {
      {"shift only, 3", 1, 1, 3, 0, 3, {0, 5}, {{3, 8}}},
      {"whole period, 8", 1, 1, 8, 8, 0, {0, 5}, {{0, 5}}},
      {"period and shift, 11", 1, 1, 11, 8, 3, {0, 5}, {{3, 8}}},
      {"packed by 4", 4, 4, 0, 0, 0, {1, 5, 9, 2}, {{}, {0, 1, 2}, {0}, {}}},
      {"packed by 4, offset 1", 4, 4, 1, 0, 1, {0, 3}, {{1}, {0}, {}, {}}},
      {"packed by 2 of 4", 2, 4, 0, 0, 0, {0, 4, 8}, {{0, 2, 4}, {}, {}, {}}},
      {"unpacked halves, offset 1", 1, 2, 1, 0, 1, {0, 1, 2}, {{2}, {0, 2}}},
  };
  for (const Case& c : cases) {
    Ring ring(1, c.G, c.P, 8);
    ASSERT_EQ(ring.status(), 0) << c.name;
    EXPECT_EQ(ring.Start(c.left), c.shift) << c.name;
    EXPECT_EQ(MwRasterBufferGetBaseOffset(ring.rb()), c.base) << c.name;
    ring.Store(0, Dots(8, c.in));
    for (int32_t j = 0; j < c.P; ++j) {
      std::vector<int32_t> set;
      // Scans the full stored length, padding included, so a stray dot beyond the data fails too.
      // A phase without dots gives an empty set.
      for (int32_t x = 0; x < 8 * ring.Lb(); ++x)
        if (ring.Pixel(0, 0, j, x) == 1) set.push_back(x);
      EXPECT_EQ(set, c.at[j]) << c.name << ", phase " << j;
    }
  }
  // A 32-pixel period: 9 pixels are one byte and one pixel of shift.
  Ring ring(1, 4, 4, 8);
  EXPECT_EQ(ring.Start(9), 1);
  EXPECT_EQ(ring.rb()->remainder_byte_offset, 1);
  EXPECT_EQ(ring.rb()->group_offset, 0);
  EXPECT_EQ(ring.rb()->phase_offset, 1);
  EXPECT_EQ(ring.rb()->sub_byte, 1);
}

// The ring has 64 slots for 30 lines, so nothing is overwritten and the results depend on the line
// contents alone.
TEST(RasterRing, InkQueries) {
  Ring ring(1, 1, 1, 1, 2, 64);
  // Feature ink (ink 0) on line 10 only; ink 1 on lines 11 to 13 and 20.
  ring.Start(0, 0, 0, 0b01, 3);
  for (int32_t line = 0; line < 30; ++line) {
    const bool a = line == 10, b = (line >= 11 && line <= 13) || line == 20;
    ring.Store(line, {static_cast<uint8_t>(a ? 1 : 0), static_cast<uint8_t>(b ? 1 : 0)});
  }
  const MwRasterBuffer* rb = ring.rb();
  EXPECT_EQ(MwRasterBufferFindMaskFreeRun(rb, 10, 10), 11);
  EXPECT_EQ(MwRasterBufferFindMaskFreeRun(rb, 10, 3), -1);
  EXPECT_EQ(MwRasterBufferFindMaskedInk(rb, -5, 20), 10);
  EXPECT_EQ(MwRasterBufferFindAnyInk(rb, -5, 20), 10);
  EXPECT_EQ(MwRasterBufferFindAnyInk(rb, 14, 6), -1);
  EXPECT_EQ(MwRasterBufferFindAnyInk(rb, 14, 0), -1);
  EXPECT_EQ(MwRasterBufferCountInkFree(rb, 14, 10, 1), 6);
  EXPECT_EQ(MwRasterBufferCountInkFree(rb, -3, 20, 0), 13);
  int32_t first = 0, length = 0;
  EXPECT_EQ(MwRasterBufferDataSpan(rb, 0, 0, &first, &length), 0);
  EXPECT_EQ(length, ring.Lb());
  // Taking 2 bytes and then the full length from the line would leave -2 bytes.
  EXPECT_EQ(MwRasterBufferDataSpan(rb, 2, ring.Lb(), &first, &length), kRbNegativeSpan);
}

// The masks-and-shifts split of one-byte groups gives the table's bytes at
// every shift.
TEST(RasterRing, TheMaskedSplitAgreesWithTheTable) {
  std::vector<uint8_t> line(37);
  // 73 is odd, so the 37 bytes are all different and a byte put in the wrong place shows.
  for (size_t i = 0; i < line.size(); ++i) line[i] = static_cast<uint8_t>(i * 73 + 19);
  for (int32_t bits : {1, 2}) {
    for (int32_t P : {1, 2, 4}) {
      for (int32_t left = 0; left < 8 * bits * 2; ++left) {
        Ring ring(bits, 1, P, 37);
        ASSERT_EQ(ring.status(), 0);
        ring.Start(left);
        EXPECT_TRUE(ring.rb()->plain) << bits << " bits, " << P << " phases, left " << left;
        ring.Store(0, line);
        ring.rb()->plain = 0;
        ring.Store(1, line);
        for (int32_t j = 0; j < P; ++j) {
          const uint8_t* a = MwRasterBufferSubLine(ring.rb(), 0, 0, j);
          const uint8_t* b = MwRasterBufferSubLine(ring.rb(), 1, 0, j);
          ASSERT_TRUE(a && b);
          // Compares the whole stored length, so the bytes around the data must agree as well.
          EXPECT_EQ(std::vector<uint8_t>(a, a + ring.Lb()), std::vector<uint8_t>(b, b + ring.Lb()))
              << bits << " bits, " << P << " phases, left " << left << ", phase " << j;
        }
      }
    }
  }
}

}  // namespace
