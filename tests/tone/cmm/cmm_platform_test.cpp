/*
 * Checks the base layer of the colour module through its plain functions: status codes, memory
 * blocks, saturating conversions, streams and grid interpolation. Streams are used through
 * function pointers in the opened record, which take that record as their first argument, and they
 * end with CmmStreamClose. For the fixed-point grid kernels, CmmInterpSetup must first turn a grid
 * into strides and corner offsets; the floating-point path takes the grid directly.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tone/cmm/cmm_platform.h"

namespace {

// One code with the result of both filters, which are tested independently: -1601 normalizes to
// -3000 yet maps to -2400, so the mapping cannot run on the normalized code.
struct StatusCase {
  int32_t in;
  int32_t normalized;
  int32_t mapped;
};

}  // namespace

TEST(CmmStatus, FiltersMapInnerCodes) {
  const StatusCase cases[] = {
      {0, 0, 0},              {-1000, -1000, -2000}, {-1200, -1200, -2200}, {-1201, -1201, -3000},
      {-1400, -1400, -2400},  {-1600, -1600, -2400}, {-1601, -3000, -2400}, {-1800, -1800, -2400},
      {-2000, -2000, -2400},  {-2200, -2200, -2400}, {-2400, -2400, -2800}, {-2500, -3000, -2900},
      {-2600, -2600, -3000},  {-2800, -2800, -3000}, {-2900, -3000, -3000}, {-3000, -3000, -3000},
      {1, -3000, -3000},
  };
  for (const StatusCase& c : cases) {
    EXPECT_EQ(CMM_NormalizeStatus(c.in), c.normalized) << c.in;
    EXPECT_EQ(CMM_MapEngineStatus(c.in), c.mapped) << c.in;
  }
}

// The header is as long as the strictest alignment, so stepping over it keeps the returned area
// aligned for any standard type.
TEST(CmmMemory, AllocAreaIsAlignedAndRemembersItsBlock) {
  for (int64_t size : {1, 3, 260, 4096}) {
    void* p = CmmAlloc(1, size);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u) << size;
    // The header in front holds the start of the whole block.
    void* start = *reinterpret_cast<void**>(static_cast<char*>(p) - alignof(std::max_align_t));
    EXPECT_EQ(static_cast<char*>(p) - static_cast<char*>(start), static_cast<ptrdiff_t>(alignof(std::max_align_t)));
    // Fills the whole requested size, so the area must really reach its last byte, including for
    // sizes such as 3 that are no multiple of the alignment.
    CmmFill(p, 0xAB, size);
    CmmFree(p);
  }
  CmmFree(nullptr);
}

TEST(CmmMemory, SizesThatOverflowOrAreNegativeGiveNull) {
  constexpr int64_t kBig = std::numeric_limits<int64_t>::max();
  // kBig / 2 is 2^62 - 1; times 4 this is 2^64 - 4, which would wrap to -4 in 64 bits. The product
  // has to be tested before it is used as a size.
  EXPECT_EQ(CmmAlloc(kBig / 2, 4), nullptr);
  EXPECT_EQ(CmmAlloc(2, kBig), nullptr);
  EXPECT_EQ(CmmAlloc(-1, 8), nullptr);
  EXPECT_EQ(CmmAlloc(8, -1), nullptr);
  EXPECT_EQ(CmmAllocBlock(kBig, 2), nullptr);
  EXPECT_EQ(CmmAllocBlock(0, 8), nullptr);  // a plain block of 0 bytes is none
  void* empty = CmmAlloc(0, 8);             // a header alone is a valid area
  EXPECT_NE(empty, nullptr);
  CmmFree(empty);
  // A null from the allocation would go straight into the lock, so the assertion below covers both
  // calls. The locked pointer is also what unlock and free take.
  void* block = CmmLockBlock(CmmAllocBlock(4, 4));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(CmmUnlockBlock(block), 0);
  EXPECT_EQ(CmmFreeBlock(block), 0);
}

TEST(CmmMemory, ConversionsSaturate) {
  EXPECT_EQ(CmmTrunc(1e300), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(CmmTrunc(-1e300), std::numeric_limits<int32_t>::min());
  // Converting NaN or an out-of-range double to int32_t with a plain cast is undefined in C++, so
  // these inputs need their own branches.
  EXPECT_EQ(CmmTrunc(0.0 / 0.0), 0);
  EXPECT_EQ(CmmTrunc(-2.7), -2);
  EXPECT_EQ(CmmSaturate(int64_t{1} << 40), std::numeric_limits<int32_t>::max());
}

namespace {

// The stream works on the vector's own bytes, as the write test below shows, so the vector must
// outlive the stream and must not be resized while it is open.
CMM_STREAM* MemoryStream(std::vector<uint8_t>& data, int32_t writable = 0) {
  CMM_PROFILE_SOURCE source{CMM_SOURCE_MEMORY, data.data(), static_cast<int32_t>(data.size()), 0};
  return CmmStreamOpen(&source, 1, writable);
}

}  // namespace

TEST(CmmStream, MemoryStreamOfNothingReadsNothing) {
  std::vector<uint8_t> none;
  CMM_STREAM* s = MemoryStream(none);
  ASSERT_NE(s, nullptr);
  uint8_t b[4];
  EXPECT_EQ(s->read(s, b, 4), 0);
  // The position may lie past the end, so the read that follows must give 0 and not work with a
  // negative remainder of 0 - 10.
  EXPECT_EQ(s->seek(s, 10, CMM_SEEK_START), 0);  // beyond the end is allowed
  EXPECT_EQ(s->read(s, b, 4), 0);
  EXPECT_EQ(s->length(s), 0);
  EXPECT_EQ(CmmStreamClose(s), 0);
}

TEST(CmmStream, MemorySeekOrigins) {
  std::vector<uint8_t> data = {10, 11, 12, 13, 14};
  CMM_STREAM* s = MemoryStream(data);
  uint8_t b = 0;
  // The steps share one stream, so each starts where the last one stopped, and their order
  // matters. The refused seek to -6 from the end, for example, leaves position 1, and the next
  // byte read is 11.
  struct Step {
    int64_t offset;
    int32_t origin;
    int32_t status;
    int expect;  // the byte then read, -1 for none
  };
  const Step steps[] = {
      {2, CMM_SEEK_START, 0, 12},  {-5, CMM_SEEK_END, 0, 10},   {-6, CMM_SEEK_END, -1, 11},
      {1, CMM_SEEK_CURRENT, 0, 13}, {-9, CMM_SEEK_CURRENT, -1, 14}, {-1, CMM_SEEK_START, -1, -1},
      {0, 7, -1, -1},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(s->seek(s, step.offset, step.origin), step.status) << step.offset << " " << step.origin;
    // Reading after a refused seek proves that the position did not move. The last two steps skip
    // this, because reading 14 has already brought the stream to its end.
    if (step.expect >= 0) {
      ASSERT_EQ(s->read(s, &b, 1), 1);
      EXPECT_EQ(b, step.expect) << step.offset << " " << step.origin;
    }
  }
  // Reads stop at the end; a read-only stream writes nothing.
  s->seek(s, 3, CMM_SEEK_START);
  uint8_t buf[8];
  EXPECT_EQ(s->read(s, buf, 8), 2);
  s->seek(s, 0, CMM_SEEK_START);
  EXPECT_EQ(s->write(s, buf, 1), 0);
  CmmStreamClose(s);

  CMM_STREAM* w = MemoryStream(data, 1);
  w->seek(w, 4, CMM_SEEK_START);
  const uint8_t two[2] = {99, 98};
  // From position 4 of 5 just one byte fits: 99 is stored, 98 is dropped and the count says 1. A
  // memory stream does not grow.
  EXPECT_EQ(w->write(w, two, 2), 1);
  EXPECT_EQ(data[4], 99);
  CmmStreamClose(w);
}

TEST(CmmStream, FileStreamModesAndOrigins) {
  kolo_test::TempDir dir;
  const std::string path = dir.File("p.bin");
  CMM_PROFILE_SOURCE source{CMM_SOURCE_FILE, path.c_str(), 0, 0};
  EXPECT_EQ(CmmStreamOpen(&source, 1, 0), nullptr);  // no file yet
  EXPECT_EQ(CmmStreamOpen(&source, 0, 0), nullptr);  // neither flag
  // Opening for writing creates the file that the read-only open above could not find.
  CMM_STREAM* w = CmmStreamOpen(&source, 0, 1);
  ASSERT_NE(w, nullptr);
  const uint8_t bytes[3] = {1, 2, 3};
  EXPECT_EQ(w->write(w, bytes, 3), 3);
  CmmStreamClose(w);
  CMM_STREAM* r = CmmStreamOpen(&source, 1, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->length(r), 3);
  uint8_t b = 0;
  EXPECT_EQ(r->seek(r, -1, CMM_SEEK_END), 0);
  EXPECT_EQ(r->read(r, &b, 1), 1);
  EXPECT_EQ(b, 3);
  EXPECT_EQ(r->seek(r, 0, CMM_SEEK_START), 0);
  EXPECT_EQ(r->seek(r, 1, CMM_SEEK_CURRENT), 0);
  EXPECT_EQ(r->read(r, &b, 1), 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(r->seek(r, 0, 9), -1);
  CmmStreamClose(r);

  CMM_PROFILE_SOURCE odd{5, path.c_str(), 0, 0};
  EXPECT_EQ(CmmStreamOpen(&odd, 1, 0), nullptr);
  EXPECT_EQ(CmmStreamOpen(nullptr, 1, 0), nullptr);
}

TEST(CmmInterpolation, FloatingPointCornersAndEdges) {
  // n = 2, three inputs and three outputs, 8-bit entries.
  std::vector<uint8_t> table(8 * 3);
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(10 * i);
  // Two points per axis give 8 nodes of 3 entries. Entry i holds 10 * i, so the last node starts
  // at entry 21 with 210.
  CMM_INTERP_GRID grid{CMM_ELEMENT_U8, 2, 8, table.data()};
  double out[4] = {};
  const double zero[3] = {0, 0, 0}, one[3] = {1, 1, 1}, below[3] = {-3, -0.5, 0}, half[3] = {0.5, 0, 0};
  CmmInterpolate(CMM_INTERP_3_TO_3, &grid, zero, out);
  EXPECT_DOUBLE_EQ(out[2], 20 / 255.0);
  CmmInterpolate(CMM_INTERP_3_TO_3, &grid, one, out);
  EXPECT_DOUBLE_EQ(out[0], 210 / 255.0);
  CmmInterpolate(CMM_INTERP_3_TO_3, &grid, below, out);  // below the axis: its first node
  EXPECT_DOUBLE_EQ(out[0], 0);
  // Half way along input 0 lies between node 0 (entry 0, value 0) and node 4 (entry 12, value
  // 120), giving 60. Were input 0 the fastest axis, node 1 would give 15.
  CmmInterpolate(CMM_INTERP_3_TO_3, &grid, half, out);  // input 0 is the slowest axis
  EXPECT_DOUBLE_EQ(out[0], 60 / 255.0);

  // Four outputs from three inputs, 16-bit entries.
  std::vector<uint16_t> wide(8 * 4);
  for (size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<uint16_t>(1000 * i);
  CMM_INTERP_GRID grid16{CMM_ELEMENT_U16, 2, 16, wide.data()};
  CmmInterpolate(CMM_INTERP_3_TO_4, &grid16, one, out);
  EXPECT_DOUBLE_EQ(out[3], 31000 / 65535.0);

  // An unknown element type or kind writes nothing.
  double untouched[4] = {7, 7, 7, 7};
  CMM_INTERP_GRID bad{5, 2, 8, table.data()};
  CmmInterpolate(CMM_INTERP_3_TO_3, &bad, zero, untouched);
  CmmInterpolate(9, &grid, zero, untouched);
  EXPECT_EQ(untouched[0], 7);
}

TEST(CmmInterpolation, SetupStridesAndCorners) {
  // The table can be null here because setup works out offsets from the point count and the kind,
  // without reading entries.
  CMM_INTERP_GRID grid{CMM_ELEMENT_I32, 5, 16, nullptr};
  CMM_INTERP_CELLS cells;
  CmmInterpSetup(CMM_INTERP_4_TO_3, &grid, &cells);
  EXPECT_EQ(cells.stride[0], 3 * 125);
  EXPECT_EQ(cells.stride[3], 3);
  // Corner 15 has all four inputs one node up: 375 + 75 + 15 + 3 = 468.
  EXPECT_EQ(cells.corner[15], 3 * (125 + 25 + 5 + 1));
  CmmInterpSetup(CMM_INTERP_3_TO_4, &grid, &cells);
  EXPECT_EQ(cells.stride[0], 4 * 25);
  EXPECT_EQ(cells.corner[7], 4 * 31);
  // An unknown kind clears the stride of 100 left by the previous setup.
  CmmInterpSetup(42, &grid, &cells);
  EXPECT_EQ(cells.stride[0], 0);
  EXPECT_EQ(cells.grid.points, 5);
}

TEST(CmmInterpolation, FixedPointEndsAndCurve) {
  const int n = 3;
  std::vector<int32_t> table(n * n * n * n * 4);
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<int32_t>(i * 7 - 100);
  CMM_INTERP_GRID grid{CMM_ELEMENT_I32, n, 16, table.data()};
  CMM_INTERP_CELLS c3, c4;
  CmmInterpSetup(CMM_INTERP_4_TO_3, &grid, &c3);
  CmmInterpSetup(CMM_INTERP_4_TO_4, &grid, &c4);
  // 65536 is full scale and lands exactly on node 2 of 3, so the kernel must not read a node
  // beyond it.
  const int32_t top[4] = {65536, 65536, 65536, 65536}, bottom[4] = {0, 0, 0, 0};
  int32_t out[4];
  CmmInterp4To4Fixed(&c4, top, out);
  EXPECT_EQ(out[3], table.back());
  CmmInterp4To4Fixed(&c4, bottom, out);
  EXPECT_EQ(out[0], table[0]);
  // As a 4-to-3 grid the same table has 3 entries per node.
  std::vector<int32_t> t3(n * n * n * n * 3, 0);
  t3.back() = 4242;
  CMM_INTERP_GRID g3{CMM_ELEMENT_I32, n, 16, t3.data()};
  // Setup runs again because the cells carry their grid along: 81 nodes of 3 entries make 243, and
  // the last one must come out as output 2.
  CmmInterpSetup(CMM_INTERP_4_TO_3, &g3, &c3);
  CmmInterp4To3Fixed(&c3, top, out);
  EXPECT_EQ(out[2], 4242);

  const int32_t curve_table[2] = {0, 1000};
  CMM_INTERP_CURVE curve{2, curve_table};
  // On this two-entry curve 32768 already reaches the last entry and 16384 lies half way, unlike
  // the grid kernels above, where 65536 is the last node.
  const int32_t in[3] = {16384, 32768, -500};
  int32_t values[3];
  CmmInterpCurveFixed(&curve, 3, in, values);
  EXPECT_EQ(values[0], 500);
  EXPECT_EQ(values[1], 1000);
  EXPECT_EQ(values[2], 0);  // below the curve: its first entry, never before the table
}
