// The full microweave engine end to end: pages of random dots go in through
// the MW_ operations, come out interleaved over the passes of the head, and
// decode back through the head's geometry into exactly the page's planes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/print_stream_decoder.h"
#include "tests/weave/full_engine_fixture.h"
#include "tools/writers/even_weave.h"
#include "weave/mw_status.h"

namespace {

using weave_test::FullRig;
using weave_test::Page;
using weave_test::RandomPage;
using weave_writer::WeaveShape;

const std::vector<uint8_t> kS4Inks = {1, 2, 3, 0};

// Decodes the rig's stream and compares every plane; "" when they agree.
std::string Rebuild(FullRig& rig, const Page& page, const std::vector<uint8_t>& inks, int64_t* twice = nullptr) {
  kolo_test::PrintStreamDecoder d = rig.Decoder(page, inks);
  try {
    d.Decode(rig.recorder().stream);
  } catch (const std::exception& e) {
    return e.what();
  }
  if (twice) *twice = d.DotsSentTwice();
  for (size_t i = 0; i < inks.size(); ++i) {
    const std::vector<uint8_t> plane = d.Plane(0, inks[i]);
    for (int32_t l = 0; l < page.lines; ++l)
      for (int32_t x = 0; x < page.h_size; ++x) {
        const size_t at = static_cast<size_t>(l) * page.h_size + x;
        if (plane[at] != page.planes[i][at])
          return "ink " + std::to_string(i) + " line " + std::to_string(l) + " byte " + std::to_string(x) + ": " +
                 std::to_string(plane[at]) + " for " + std::to_string(page.planes[i][at]);
      }
  }
  return "";
}

struct Variant {
  const char* name;
  WeaveShape shape;
  uint16_t command_flags;  // 0x4: 14-byte block headers, which name the block
  int8_t min_run;
};

const std::vector<Variant>& Variants() {
  static const std::vector<Variant> v = {
      {"sample", WeaveShape{}, 0, 2},
      {"sample, raw", WeaveShape{}, 0, 0},
      {"sample, block headers", WeaveShape{}, 0x4, 2},
      {"sample, raw block headers", WeaveShape{}, 0x4, 0},
      {"one pass per line", {1, 4, {32}, {}, {2, 1, 0, 3}, {0, 0, 0, 0}}, 0, -3},
      {"four passes per line", {4, 4, {32}, {}, {2, 1, 0, 3}, {0, 0, 0, 0}}, 0, 2},
      {"two blocks overlapping by 8", {2, 4, {20, 20}, {8}, {2, 1, 0, 3}, {0, 0, 0, 0}}, 0x4, 2},
      {"staggered ink rows", {2, 4, {32}, {}, {2, 1, 0, 3}, {0, 8, 16, 24}}, 0, 2},
      {"four passes, two blocks, staggered rows", {4, 4, {20, 20}, {8}, {2, 1, 0, 3}, {0, 3, 10, 17}}, 0x4, 2},
  };
  return v;
}

weave_writer::Resource ResourceOf(const Variant& v, int16_t bits) {
  weave_writer::Resource r = weave_writer::EvenWeave(v.shape);
  r.logic[0].bits_per_pixel = bits;
  r.commands[0].flags = v.command_flags;
  r.commands[0].min_run = v.min_run;
  return r;
}

const std::vector<uint8_t> kRowInks = {2, 1, 0, 3};

// The weave's promise, worked out from the stream alone: every raster line
// of every ink comes back exactly, a dot is never sent twice, and every
// block has its nozzles' lines.
TEST(FullEngine, RandomPagesDecodeBackExactly) {
  for (const Variant& v : Variants()) {
    for (int16_t bits : {1, 2}) {
      const weave_writer::Resource r = ResourceOf(v, bits);
      const int32_t minimum = r.logic[0].source_value_3[0];
      for (int32_t lines : {minimum, minimum + 1, 200, 255, 256, 257, 300}) {
        const Page page = RandomPage(static_cast<uint32_t>(lines * 7 + bits), 4, 23, lines, bits);
        FullRig rig(r);
        const std::string what = std::string(v.name) + ", " + std::to_string(bits) + " bits, " +
                                 std::to_string(lines) + " lines";
        ASSERT_EQ(rig.Print(page, kRowInks), 0) << what;
        int64_t twice = -1;
        EXPECT_EQ(Rebuild(rig, page, kRowInks, &twice), "") << what;
        EXPECT_EQ(twice, 0) << what;
        kolo_test::PrintStreamDecoder d = rig.Decoder(page, kRowInks);
        d.Decode(rig.recorder().stream);
        for (int32_t n : d.BlockLines()) {
          const auto& nozzles = v.shape.block_nozzles;
          EXPECT_TRUE(std::find(nozzles.begin(), nozzles.end(), n) != nozzles.end()) << what << ": " << n;
        }
        EXPECT_GT(d.Blocks(), 0) << what;
        // Odd spans go out one white byte longer; with several phases a
        // 9-byte header is coded without measuring.
        for (const std::string& c : d.Commands()) {
          const size_t w = c.find(" w=");
          if (w != std::string::npos) {
            EXPECT_EQ(std::stoi(c.substr(w + 3)) % 2, 0) << what << ": " << c;
          }
        }
        if (v.shape.passes_per_line >= 2 && v.min_run != 0) {
          EXPECT_EQ(d.CodedBlocks(), d.Blocks()) << what;
        }
        EXPECT_EQ(rig.server().Outstanding(), 0) << what;
      }
    }
  }
}

TEST(FullEngine, ThePageWithWhiteGapsAndTheSampleInks) {
  const weave_writer::Resource r = weave_writer::S4Weave();
  // Gaps longer than the head's span, and shorter ones.
  for (int32_t gap : {5, 40, 150}) {
    const Page page = RandomPage(3, 4, 40, 600, 2, 0, 200, gap);
    FullRig rig(r);
    ASSERT_EQ(rig.Print(page, kS4Inks), 0) << gap;
    EXPECT_EQ(Rebuild(rig, page, kS4Inks), "") << gap;
  }
}

// The page moved right by `pixels`, one byte wider than it needs.
Page Shifted(const Page& page, int32_t pixels) {
  Page out = page;
  const int32_t shift_bits = pixels * page.bits;
  out.h_size = page.h_size + (shift_bits + 7) / 8 + 1;
  for (size_t i = 0; i < page.planes.size(); ++i) {
    out.planes[i].assign(static_cast<size_t>(out.h_size) * page.lines, 0);
    for (int32_t l = 0; l < page.lines; ++l)
      for (int32_t x = 0; x < page.h_size; ++x) {
        const uint8_t v = page.planes[i][static_cast<size_t>(l) * page.h_size + x];
        const int32_t bit = x * 8 + shift_bits;
        uint8_t* row = out.planes[i].data() + static_cast<size_t>(l) * out.h_size;
        row[bit / 8] |= static_cast<uint8_t>(v >> (bit % 8));
        if (bit % 8) row[bit / 8 + 1] |= static_cast<uint8_t>(v << (8 - bit % 8));
      }
  }
  return out;
}

// A left offset moves the dots right by whole periods through the
// horizontal position and by the rest inside the phase lines.
TEST(FullEngine, LeftOffsetsMoveThePage) {
  for (int16_t bits : {1, 2}) {
    for (const Variant& v : {Variants()[0], Variants()[5]}) {
      const weave_writer::Resource r = ResourceOf(v, bits);
      for (int32_t left : {1, 3, 4, 8, 11, 33}) {
        const Page page = RandomPage(static_cast<uint32_t>(left), 4, 20, 140, bits);
        FullRig rig(r);
        ASSERT_EQ(rig.Print(page, kRowInks, 1, left), 0);
        const Page moved = Shifted(page, left);
        EXPECT_EQ(Rebuild(rig, moved, kRowInks), "") << v.name << ", " << bits << " bits, left offset " << left;
      }
    }
  }
}

// A phase line whose dots run to its end, shifted inside a byte: the
// span, made even, reaches past the stored line; it goes out through the
// masked-line buffer with white bytes, masked or not.
TEST(FullEngine, OddSpansThatReachTheLineEnd) {
  const std::vector<Variant> variants = {
      {"one block", {1, 4, {32}, {}, {2, 1, 0, 3}, {0, 0, 0, 0}}, 0, 2},
      {"two blocks, masked joint", {1, 4, {20, 20}, {8}, {2, 1, 0, 3}, {0, 0, 0, 0}}, 0x4, 2},
      {"two blocks, raw", {1, 4, {20, 20}, {8}, {2, 1, 0, 3}, {0, 0, 0, 0}}, 0x4, 0},
  };
  for (const Variant& v : variants) {
    const weave_writer::Resource r = ResourceOf(v, 1);
    for (int32_t left : {0, 1, 5, 7, 9}) {
      Page page = RandomPage(static_cast<uint32_t>(left + 40), 4, 101, 140, 1, 0);
      for (auto& plane : page.planes)
        for (int32_t l = 0; l < page.lines; ++l) {
          plane[static_cast<size_t>(l) * 101] |= 0x80;
          plane[static_cast<size_t>(l) * 101 + 100] |= 0x01;
        }
      FullRig rig(r);
      ASSERT_EQ(rig.Print(page, kRowInks, 1, left), 0) << v.name << ", left offset " << left;
      EXPECT_EQ(Rebuild(rig, Shifted(page, left), kRowInks), "") << v.name << ", left offset " << left;
    }
  }
}

// Pages of one job start afresh: a shifted page after a plain one and a
// plain one after it come back as they went in.
TEST(FullEngine, SeveralPagesOfOneJob) {
  for (int16_t bits : {1, 2}) {
    const weave_writer::Resource r = ResourceOf(Variants()[6], bits);
    FullRig rig(r);
    ASSERT_EQ(rig.StartJob(20, 200, 4), 0);
    for (int32_t left : {0, 3, 0, 5}) {
      const Page page = RandomPage(static_cast<uint32_t>(left + bits), 4, 20, 200, bits);
      rig.recorder().Clear();
      ASSERT_EQ(rig.StartPage(kRowInks, left), 0);
      ASSERT_EQ(rig.Draw(page), 0);
      ASSERT_EQ(MW_EndPage(rig.engine()), 0);
      int64_t twice = -1;
      EXPECT_EQ(Rebuild(rig, Shifted(page, left), kRowInks, &twice), "") << bits << " bits, left offset " << left;
      EXPECT_EQ(twice, 0);
    }
  }
}

// One line or two per MW_DrawData, and one run or the next: the same bytes.
TEST(FullEngine, TheStreamIsTheSameWhateverTheCalls) {
  for (const Variant& v : Variants()) {
    const weave_writer::Resource r = ResourceOf(v, 2);
    const Page page = RandomPage(11, 4, 31, 301, 2);
    std::vector<uint8_t> first;
    for (int32_t per_call : {1, 2, 1}) {
      FullRig rig(r);
      ASSERT_EQ(rig.Print(page, kRowInks, per_call), 0) << v.name;
      if (first.empty()) first = rig.recorder().stream;
      EXPECT_EQ(rig.recorder().stream, first) << v.name << ", " << per_call << " lines per call";
    }
  }
}

}  // namespace
