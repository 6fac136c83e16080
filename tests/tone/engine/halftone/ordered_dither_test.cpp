/*
 * Checks the ordered dither kernels for 8- and 16-bit lines and the context that picks one and
 * guards its arguments. A plain per-pixel walk, Reference, gives the expected dots; smaller tests
 * pin single rules with hand-worked bytes. Lay turns a threshold list into the engine's padded
 * matrix and keeps the plain list beside it, so kernel and reference read the same thresholds from
 * two layouts. Levels come from Table, whose raw values go to the kernels and whose record goes to
 * the context. The last two tests check the ink a flat tone lays and that concurrent calls do not
 * disturb each other.
 */
#include "tone/engine/halftone/ordered_dither.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/tone/engine/halftone/dither_fixture.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/resources/dot_resources.h"
#include "tools/resgen/s4_engine_ids.h"
#include "tools/writers/halftone_res_builder.h"

namespace {

using htres::Bytes;

// A matrix as the logical thresholds (w x h, y shift), and the same laid out
// by the engine's configuration.
struct Matrix {
  // Lay sets at most one of the two shifts. x_shift moves the columns for each tile height passed,
  // y_shift moves the rows for each tile width passed.
  int32_t w = 0, h = 0, x_shift = 0, y_shift = 0;
  std::vector<uint16_t> t;  // row by row
  // Built with the fixture's pool and not freed here; copies of a Matrix share it.
  QCE_THRESHOLD_MATRIX* laid_out = nullptr;
  // No range check: x must be below w and y below h, which Reference ensures by its remainders.
  int32_t At(int32_t x, int32_t y) const { return t[static_cast<size_t>(y) * w + x]; }
};

// A level table of 256 (8-bit) or 65535 (16-bit) rows, 1 or 3 columns.
struct Table {
  std::vector<int32_t> values;
  // Points into the vector above. A copied Table would carry a record that still points at the
  // source's values, so hand out records of the original object.
  QCE_LEVEL_TABLE record{};
  // The function is called row by row, columns ascending, so one that draws from a seeded
  // generator gives the same table on each run.
  Table(int32_t rows, int32_t columns, const std::function<int32_t(int32_t row, int32_t column)>& value)
      : values(static_cast<size_t>(rows) * columns) {
    for (int32_t r = 0; r < rows; ++r)
      for (int32_t c = 0; c < columns; ++c) values[static_cast<size_t>(r) * columns + c] = value(r, c);
    record.rows = rows;
    record.columns = columns;
    record.values = values.data();
  }
};

// The dots as the walk over the matrix defines them, pixel by pixel: the
// row of the start pixel's byte is walked in groups of four from the tile
// position of that pixel; a group past the width reads on into the next
// tile, which the y shift moves down.
template <typename Sample>
std::vector<uint8_t> Reference(const std::vector<uint8_t>& before, int32_t bits, bool zero_shortcut,
                               const std::vector<Sample>& line, const uint8_t* tags, const Table& normal,
                               const Table& tagged, const Matrix& m, QCE_ORIGIN_PAIR o, int32_t start,
                               int32_t count, int32_t y) {
  // Starting from the old row keeps the bits before the start pixel, and the bytes outside the
  // run, as they were.
  std::vector<uint8_t> out = before;
  const int32_t per_byte = 8 / bits;
  // The walk begins at the byte boundary, not at the start pixel: start 13 gives 8 for 1 bit a
  // pixel and 12 for 2 bits.
  const int32_t first = start / per_byte * per_byte;
  const int32_t end = start + count;
  // 64-bit sums keep an origin added to a raster line near the int32_t limit from overflowing.
  const int64_t oy = static_cast<int64_t>(o.y) + y;
  const int64_t ox = static_cast<int64_t>(o.x) + first;
  const int64_t x0 = (ox + static_cast<int64_t>(m.x_shift) * (oy / m.h)) % m.w;
  // The same call on the 13 x 7 matrix with y shift 3 starts two tiles to the right, so the row is
  // (103 + 6) % 7 = 4.
  const int64_t r0 = (oy + static_cast<int64_t>(m.y_shift) * (ox / m.w)) % m.h;
  // The end is rounded up to a whole byte so that the pixels after the run are visited and
  // cleared: start 3, count 10 at 1 bit runs to pixel 16.
  for (int32_t p = first; p < (end + per_byte - 1) / per_byte * per_byte; ++p) {
    // Groups count from the byte boundary, not from the tile, so a group may straddle a tile edge.
    const int32_t g = (p - first) / 4;
    const int64_t gx = x0 + 4 * g;
    // The column is reduced at the group's start and then stepped, so it can pass the width by up
    // to three. In a 13-wide tile a group at column 12 gives 12, 13, 14, 15.
    int64_t x = gx % m.w + (p - first) % 4;
    int64_t r = (r0 + (gx / m.w) * m.y_shift) % m.h;
    // One step is not enough for narrow tiles: with width 2, a group that starts in column 1
    // reaches 4 and crosses two tiles, each adding the y shift.
    for (; x >= m.w; x -= m.w) r = (r + m.y_shift) % m.h;
    const int32_t t = m.At(static_cast<int32_t>(x), static_cast<int32_t>(r));
    bool zero_group = true;
    // The whole group is tested, including samples before the start or past the end, so the line
    // must be readable up to the rounded byte.
    for (int32_t j = 0; j < 4; ++j) zero_group = zero_group && line[first + 4 * g + j] == 0;
    const Table& table = tags && (tags[p] & 0x40) ? tagged : normal;
    // A 16-bit table has 65535 rows, so sample 65535 shares the last row, 65534.
    const uint32_t row = line[p] > 65534 ? 65534 : line[p];
    // The code is the number of columns whose level exceeds the threshold, so it needs no order
    // among the columns. The comparison is strict: a level equal to the threshold adds nothing,
    // and level 0 cannot print.
    int32_t code = 0;
    if (!(zero_shortcut && zero_group))
      for (int32_t c = 0; c < (bits == 1 ? 1 : 3); ++c) code += table.values[row * (bits == 1 ? 1 : 3) + c] > t;
    // The leftmost pixel takes the highest bits: at 2 bits, pixel 1 of a byte is shifted by 8 - 2
    // * 2 = 4.
    const int32_t shift = 8 - bits * (p % per_byte + 1);
    uint8_t& byte = out[p / per_byte];
    if (p < start) continue;  // keeps its bits
    // The field is cleared before the code goes in. Past the end nothing is put back, which leaves
    // zeros up to the byte's edge.
    byte = static_cast<uint8_t>((byte & ~((bits == 1 ? 1 : 3) << shift)) | (p < end ? code << shift : 0));
  }
  return out;
}

// Adds builders for matrices and contexts to the shared fixture; both allocate from its pool.
class OrderedDitherTest : public engine_test::DitherFixture {
 protected:
  // The engine's layout of a plain matrix (every ink uses it).
  Matrix Lay(int32_t w, int32_t h, int32_t shift, int32_t axis, const std::vector<uint16_t>& t) {
    htres::PlainMatrix pm;
    pm.width = w;
    pm.height = h;
    pm.shift = shift;
    pm.axis = axis;
    pm.thresholds = t;
    const int32_t id = 320 + static_cast<int32_t>(providers_.size());  // a new id per matrix
    host_.AddResource(id, htres::PlainMatrixResource(pm));
    host_.AddResource(310, htres::OriginTable({{0, 1, 0, 0, 1, 0}}));
    QCE_DITHER_SET* set = Set(id, 310, InkSet_Create(0, 2, 0, pool_));
    Matrix m;
    m.w = w;
    m.h = h;
    // Axis 1 shifts columns and axis 0 shifts rows. The reference needs them apart because they
    // enter different formulas.
    m.x_shift = axis == 1 ? shift : 0;
    m.y_shift = axis == 0 ? shift : 0;
    m.t = t;
    m.laid_out = ThresholdMatrix_Build(set, kMatrixRows, kDitherStateOffset, 4, 0, 0, pool_);
    // EXPECT rather than ASSERT, because a fatal assertion cannot stand in a function that returns
    // a value. After a failed build the test goes on with a null matrix.
    EXPECT_NE(m.laid_out, nullptr);
    return m;
  }
  Matrix Random(int32_t w, int32_t h, int32_t shift, int32_t axis, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint16_t> t(static_cast<size_t>(w) * h);
    // Thresholds run from 0 to 4080. As the comparison is strict, a cell of 4080 stays blank under
    // levels that end at 4080.
    for (uint16_t& v : t) v = static_cast<uint16_t>(rng() % 4081);
    return Lay(w, h, shift, axis, t);
  }
  QCE_DITHER_CONTEXT* Context(int32_t conversion, int32_t cell, int32_t bits) {
    return DitherContext_Create(conversion, cell, bits, pool_);
  }
};

// Every kernel against the reference on random lines, tags, tables and
// matrices, for every start, count and raster line tried.
TEST_F(OrderedDitherTest, KernelsMatchTheReference) {
  // One generator feeds tables, lines, tags and prior row contents in turn, so adding or
  // reordering a draw changes all the data after it.
  std::mt19937 rng(7);
  // These cover a y shift on a width that is no multiple of four, an x shift, a tile narrower than
  // one group, and no shift.
  const Matrix matrices[] = {Random(13, 7, 3, 0, 1), Random(16, 8, 5, 1, 2), Random(2, 3, 1, 0, 3),
                             Random(24, 5, 0, 0, 4)};
  // Levels share the thresholds' range, so both outcomes of the comparison occur.
  auto level = [&rng](int32_t, int32_t) { return static_cast<int32_t>(rng() % 4081); };
  // The b tables hold different draws, so an 8-bit kernel that picks the wrong table for a tag
  // gives different dots.
  const Table t1(256, 1, level), t1b(256, 1, level), t3(256, 3, level), t3b(256, 3, level);
  const Table t1w(65535, 1, level), t3w(65535, 3, level);
  constexpr int32_t kWidth = 96;
  std::vector<uint8_t> line8(kWidth), tags(kWidth);
  std::vector<uint16_t> line16(kWidth);
  for (int32_t i = 0; i < kWidth; ++i) {
    const bool zero = (i / 4) % 3 == 0;  // every third group all zero
    line8[i] = zero ? 0 : static_cast<uint8_t>(rng());
    line16[i] = zero ? 0 : i == 50 ? 65535 : static_cast<uint16_t>(rng());
    // A quarter or so carry 0x40, the tagged bit. 0x80 and 0x3F together hold the other seven
    // bits, which must not select the tagged table.
    tags[i] = static_cast<uint8_t>(rng() % 4 == 0 ? 0x40 : rng() % 2 ? 0x80 : 0x3F);
  }
  // Exactly one of k8 and k16 is set, and that choice also selects the line and the tables.
  struct Kernel {
    const char* name;
    DitherKernel8 k8;
    DitherKernel16 k16;
    int32_t bits;
    // Tells Reference whether this kernel leaves all-zero groups blank without a lookup.
    bool zero;
  } kernels[] = {
      {"1Bit", DitherKernel1Bit, nullptr, 1, true},
      {"2Bit", DitherKernel2Bit, nullptr, 2, true},
      {"1BitType46", DitherKernel1BitType46, nullptr, 1, false},
      {"2BitType46", DitherKernel2BitType46, nullptr, 2, false},
      {"1Bit16", nullptr, DitherKernel1Bit16, 1, true},
      {"2Bit16", nullptr, DitherKernel2Bit16, 2, true},
  };
  // Starts and ends fall on and off byte edges, and one run is a single pixel. No start plus count
  // exceeds the 96 samples; the last call puts the raster line close to the int32_t limit.
  const struct {
    int32_t start, count, y;
    QCE_ORIGIN_PAIR origin;
  } calls[] = {{0, 96, 0, {0, 0}},  {3, 10, 1, {5, 2}},  {7, 1, 9, {1, 0}},   {8, 64, 100, {19, 3}},
               {1, 94, 2, {0, 6}},  {4, 5, 3, {2, 1}},   {0, 93, 7, {0, 0}},  {13, 83, 2147483000, {200, 9}}};
  for (const Kernel& k : kernels) {
    const Table& normal = k.bits == 1 ? (k.k16 ? t1w : t1) : (k.k16 ? t3w : t3);
    const Table& tagged = k.bits == 1 ? (k.k16 ? t1w : t1b) : (k.k16 ? t3w : t3b);
    const int32_t* tables[2] = {normal.values.data(), tagged.values.data()};
    for (const Matrix& m : matrices) {
      for (const auto& c : calls) {
        // The casts give both list entries one type; a bare nullptr would leave the list's type
        // undeducible.
        for (const uint8_t* tag : {static_cast<const uint8_t*>(nullptr), static_cast<const uint8_t*>(tags.data())}) {
          // 96 pixels fill 24 bytes at 2 bits. The extra byte, and the unused half at 1 bit, catch
          // writes past the run, since whole vectors are compared.
          std::vector<uint8_t> out(kWidth / 4 + 1);
          // Random old contents reveal a bit that was wrongly kept or wrongly cleared.
          for (uint8_t& b : out) b = static_cast<uint8_t>(rng());
          std::vector<uint8_t> expected;
          if (k.k8) {
            // The reference must come first, as it needs the old row and the kernel overwrites it
            // in place.
            expected = Reference(out, k.bits, k.zero, line8, tag, normal, tagged, m, c.origin, c.start, c.count, c.y);
            k.k8(out.data(), 0, line8.data(), tag, tables, m.laid_out, &c.origin, c.start, c.count, c.y);
          } else {
            expected =
                Reference(out, k.bits, k.zero, line16, tag, normal, tagged, m, c.origin, c.start, c.count, c.y);
            k.k16(out.data(), 0, line16.data(), tag, tables, m.laid_out, &c.origin, c.start, c.count, c.y);
          }
          ASSERT_EQ(out, expected) << k.name << " w " << m.w << " start "
                                   << c.start << " count " << c.count << (tag ? " tags" : "");
        }
      }
    }
  }
}

TEST_F(OrderedDitherTest, RowEdgesKeepAndClearTheirBits) {
  // With all thresholds at 0, a level above 0 prints in every cell.
  const Matrix m = Lay(8, 1, 0, 0, std::vector<uint16_t>(8, 0));
  const Table full(256, 1, [](int32_t r, int32_t) { return r == 0 ? 0 : 4080; });
  const int32_t* tables[2] = {full.values.data(), full.values.data()};
  const std::vector<uint8_t> line(16, 200);
  const QCE_ORIGIN_PAIR o{0, 0};
  // Start 3, count 10: byte 0 keeps bits 7-5 and takes 4-0; byte 1 has
  // pixels 8-12 in bits 7-3 and bits 2-0 cleared.
  uint8_t out[2] = {0x40, 0xFF};
  DitherKernel1Bit(out, 0, line.data(), nullptr, tables, m.laid_out, &o, 3, 10, 0);
  // The kept bits 010 followed by five printed pixels, 11111.
  EXPECT_EQ(out[0], 0x5F);
  EXPECT_EQ(out[1], 0xF8);
  // 2 bits: start 1, count 2 inside one byte.
  const Table three(256, 3, [](int32_t r, int32_t c) { return r != 0 && c == 0 ? 4080 : 0; });
  // Only column 0 exceeds threshold 0 for a nonzero sample, so each printed pixel gets code 1.
  const int32_t* tables3[2] = {three.values.data(), three.values.data()};
  // 11 00 00 11 in pixel pairs: ones at both edges show that the pair before the run stays and the
  // one after it goes, giving 11 01 01 00.
  uint8_t one = 0xC3;
  DitherKernel2Bit(&one, 0, line.data(), nullptr, tables3, m.laid_out, &o, 1, 2, 0);
  EXPECT_EQ(one, 0xD4);  // pixel 0 kept (11), pixels 1, 2 code 1, pixel 3 cleared
  // A line dithered in two calls at any split is the line dithered at once.
  const Matrix r = Random(13, 7, 3, 0, 9);
  std::vector<uint8_t> samples(64);
  std::mt19937 rng(3);
  for (uint8_t& s : samples) s = static_cast<uint8_t>(rng());
  const Table t(256, 3, [&rng](int32_t, int32_t) { return static_cast<int32_t>(rng() % 4081); });
  const int32_t* tt[2] = {t.values.data(), t.values.data()};
  std::vector<uint8_t> whole(16, 0);
  DitherKernel2Bit(whole.data(), 0, samples.data(), nullptr, tt, r.laid_out, &o, 0, 64, 5);
  for (int32_t split = 1; split < 64; ++split) {
    // The filler differs from the zeros behind the whole line, so a bit that neither call writes
    // shows up.
    std::vector<uint8_t> parts(16, 0xAA);
    // The left part must go first. With split 5 it clears pixels 5 to 7 of the shared byte, which
    // the second call then fills while keeping pixel 4; in reverse order those pixels would be
    // lost.
    DitherKernel2Bit(parts.data(), 0, samples.data(), nullptr, tt, r.laid_out, &o, 0, split, 5);
    DitherKernel2Bit(parts.data(), 0, samples.data(), nullptr, tt, r.laid_out, &o, split, 64 - split, 5);
    EXPECT_EQ(parts, whole) << split;
  }
}

TEST_F(OrderedDitherTest, TheWalkCrossesIntoTheShiftedTile) {
  // Width 8, y shift 1, origin 0: pixels 0-7 use thresholds 0-7 of row 0,
  // pixel 8 starts again at threshold 0 of row 1.
  std::vector<uint16_t> t(16, 4080);
  t[0] = t[5] = 0;    // row 0: pixels 0 and 5 print
  t[8 + 2] = 0;       // row 1, column 2: pixel 10 prints
  const Matrix m = Lay(8, 2, 1, 0, t);
  // Level 1 beats a threshold of 0 and no higher one, so the zeros in the matrix map directly to
  // dots.
  const Table low(256, 1, [](int32_t r, int32_t) { return r == 0 ? 0 : 1; });
  const int32_t* tables[2] = {low.values.data(), low.values.data()};
  const std::vector<uint8_t> line(16, 9);
  const QCE_ORIGIN_PAIR o{0, 0};
  uint8_t out[2] = {};
  DitherKernel1Bit(out, 0, line.data(), nullptr, tables, m.laid_out, &o, 0, 16, 0);
  // 1000 0100: pixels 0 and 5. Without the y shift the second byte would repeat this pattern.
  EXPECT_EQ(out[0], 0x84);
  EXPECT_EQ(out[1], 0x20);
}

TEST_F(OrderedDitherTest, TagsAndTheZeroShortcut) {
  // 100 lies between the two tables' constant levels 0 and 4080, so a dot means the tagged table
  // was read.
  const Matrix m = Lay(4, 1, 0, 0, {100, 100, 100, 100});
  const Table normal(256, 1, [](int32_t, int32_t) { return 0; });
  const Table tagged(256, 1, [](int32_t, int32_t) { return 4080; });
  const int32_t* tables[2] = {normal.values.data(), tagged.values.data()};
  const QCE_ORIGIN_PAIR o{0, 0};
  // Nonzero samples keep the zero shortcut out of the tag check.
  const std::vector<uint8_t> line(8, 1);
  const uint8_t tags[8] = {0x40, 0x80, 0x3F, 0xC0, 0, 0, 0, 0x41};
  uint8_t out = 0;
  DitherKernel1Bit(&out, 0, line.data(), tags, tables, m.laid_out, &o, 0, 8, 0);
  EXPECT_EQ(out, 0x91);  // bit 6 selects the tagged table: pixels 0, 3 and 7

  // A level table that prints at sample 0: the shortcut skips all-zero
  // groups, the kernels of conversion types 4 and 6 do not.
  const std::vector<uint8_t> zeros(8, 0);
  const int32_t* full[2] = {tagged.values.data(), tagged.values.data()};
  // Starting from all ones shows that a skipped group is written as blank, not left alone.
  out = 0xFF;
  DitherKernel1Bit(&out, 0, zeros.data(), nullptr, full, m.laid_out, &o, 0, 8, 0);
  EXPECT_EQ(out, 0x00);
  // The row is now all zero, so these ones must come from this call.
  DitherKernel1BitType46(&out, 0, zeros.data(), nullptr, full, m.laid_out, &o, 0, 8, 0);
  EXPECT_EQ(out, 0xFF);
  std::vector<uint8_t> half = zeros;
  // One nonzero sample makes its whole group go through the table, so the zeros at 4, 5 and 7
  // print as well.
  half[6] = 1;  // only the second group is looked up
  DitherKernel1Bit(&out, 0, half.data(), nullptr, full, m.laid_out, &o, 0, 8, 0);
  EXPECT_EQ(out, 0x0F);
  const Table full3(256, 3, [](int32_t, int32_t) { return 4080; });
  const int32_t* full3s[2] = {full3.values.data(), full3.values.data()};
  uint8_t two[2] = {0xFF, 0xFF};
  DitherKernel2Bit(two, 0, zeros.data(), nullptr, full3s, m.laid_out, &o, 0, 8, 0);
  // The OR is zero only if both bytes are; the AND further down is 0xFF only if both are full.
  EXPECT_EQ(two[0] | two[1], 0);
  DitherKernel2BitType46(two, 0, zeros.data(), nullptr, full3s, m.laid_out, &o, 0, 8, 0);
  EXPECT_EQ(two[0] & two[1], 0xFF);
}

// Creation is checked first, then the run calls: 1 is a refusal, 0 covers both a finished run and
// one with nothing to do.
TEST_F(OrderedDitherTest, ContextChoosesAndGuardsItsKernel) {
  struct Case {
    int32_t conversion, cell, bits;
    DitherKernel8 k8;
    DitherKernel16 k16;
  } cases[] = {
      {1, 1, 1, DitherKernel1Bit, nullptr},         {1, 1, 2, DitherKernel2Bit, nullptr},
      {2, 1, 0x22, DitherKernel2Bit, nullptr},      {4, 1, 1, DitherKernel1BitType46, nullptr},
      {6, 1, 0x22, DitherKernel2BitType46, nullptr}, {6, 2, 2, nullptr, DitherKernel2Bit16},
      {1, 2, 1, nullptr, DitherKernel1Bit16},
  };
  for (const Case& c : cases) {
    const QCE_DITHER_CONTEXT* ctx = Context(c.conversion, c.cell, c.bits);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->kernel8, c.k8);
    EXPECT_EQ(ctx->kernel16, c.k16);
    EXPECT_EQ(DitherContext_GetConversionType(ctx), c.conversion);
    EXPECT_EQ(DitherContext_GetState(ctx), 8192);
  }
  // An unlisted cell or bit value gives no context, and so does 0x12, whose two halves differ.
  EXPECT_EQ(Context(1, 3, 1), nullptr);
  EXPECT_EQ(Context(1, 1, 4), nullptr);
  EXPECT_EQ(Context(1, 1, 0x12), nullptr);
  EXPECT_EQ(DitherContext_GetState(nullptr), 0);
  EXPECT_EQ(DitherContext_GetConversionType(nullptr), -1);

  const Matrix m = Lay(8, 2, 0, 0, std::vector<uint16_t>(16, 0));
  const Table t1(256, 1, [](int32_t r, int32_t) { return r * 16; });
  const Table t3(256, 3, [](int32_t r, int32_t) { return r * 16; });
  // One row short: sample 255 would read past its end.
  const Table short1(255, 1, [](int32_t, int32_t) { return 0; });
  const Table t16(65535, 1, [](int32_t, int32_t) { return 4080; });
  const QCE_ORIGIN_PAIR o{0, 0};
  const std::vector<uint8_t> line(16, 1);
  const std::vector<uint16_t> line16(16, 65535);
  uint8_t out[4] = {};
  const QCE_DITHER_CONTEXT* c1 = Context(1, 1, 1);
  const QCE_LEVEL_TABLE* ok[2] = {&t1.record, &t1.record};
  EXPECT_EQ(DitherContext_Run8(c1, out, 0, line.data(), nullptr, 0, 16, m.laid_out, &o, ok, 0), 0);
  EXPECT_EQ(out[0], 0xFF);
  // Refused: no context, matrix, origin or table; tables the kernel would
  // read past; a matrix without padding.
  const QCE_LEVEL_TABLE* one_missing[2] = {&t1.record, nullptr};
  // The fault sits in the second slot while no tags are passed, so both tables must be checked
  // even when the tagged one would not be used.
  const QCE_LEVEL_TABLE* too_short[2] = {&t1.record, &short1.record};
  const QCE_LEVEL_TABLE* three[2] = {&t3.record, &t3.record};
  // A shallow copy, so changing the stride leaves the laid-out matrix usable for the later calls.
  QCE_THRESHOLD_MATRIX unpadded = *m.laid_out;
  // A group that starts in the last column, 7 of 8, reads columns 7 to 10, three past the width; a
  // stride of width + 2 is one entry too small.
  unpadded.stride = unpadded.width + 2;
  EXPECT_EQ(DitherContext_Run8(nullptr, out, 0, line.data(), nullptr, 0, 16, m.laid_out, &o, ok, 0), 1);
  EXPECT_EQ(DitherContext_Run8(c1, out, 0, line.data(), nullptr, 0, 16, nullptr, &o, ok, 0), 1);
  EXPECT_EQ(DitherContext_Run8(c1, out, 0, line.data(), nullptr, 0, 16, m.laid_out, nullptr, ok, 0), 1);
  EXPECT_EQ(DitherContext_Run8(c1, out, 0, line.data(), nullptr, 0, 16, m.laid_out, &o, one_missing, 0), 1);
  EXPECT_EQ(DitherContext_Run8(c1, out, 0, line.data(), nullptr, 0, 16, m.laid_out, &o, too_short, 0), 1);
  EXPECT_EQ(DitherContext_Run8(c1, out, 0, line.data(), nullptr, 0, 16, m.laid_out, &o, three, 0), 1);
  EXPECT_EQ(DitherContext_Run8(c1, out, 0, line.data(), nullptr, 0, 16, &unpadded, &o, ok, 0), 1);
  EXPECT_EQ(DitherContext_Run8(c1, out, 0, line.data(), nullptr, -1, 16, m.laid_out, &o, ok, 0), 1);
  // The context holds an 8-bit kernel, so a 16-bit line has nothing to run it.
  EXPECT_EQ(DitherContext_Run16(c1, out, 0, line16.data(), nullptr, 0, 16, m.laid_out, &o, ok, 0), 1);
  // Nothing to do: no row, no line, no pixels.
  EXPECT_EQ(DitherContext_Run8(c1, nullptr, 0, line.data(), nullptr, 0, 16, m.laid_out, &o, ok, 0), 0);
  EXPECT_EQ(DitherContext_Run8(c1, out, 0, nullptr, nullptr, 0, 16, m.laid_out, &o, ok, 0), 0);
  // A mark that must survive: with count 0 not even the bits after the start may be cleared.
  out[0] = 0x55;
  EXPECT_EQ(DitherContext_Run8(c1, out, 0, line.data(), nullptr, 3, 0, m.laid_out, &o, ok, 0), 0);
  EXPECT_EQ(out[0], 0x55);
  // 16-bit lines need 65535 rows; the sample 65535 reads the last of them.
  const QCE_DITHER_CONTEXT* c16 = Context(1, 2, 1);
  const QCE_LEVEL_TABLE* wide[2] = {&t16.record, &t16.record};
  // The tables have 256 rows, too few for 16-bit samples.
  EXPECT_EQ(DitherContext_Run16(c16, out, 0, line16.data(), nullptr, 0, 16, m.laid_out, &o, ok, 0), 1);
  EXPECT_EQ(DitherContext_Run16(c16, out, 0, line16.data(), nullptr, 0, 16, m.laid_out, &o, wide, 0), 0);
  EXPECT_EQ(out[0] & out[1], 0xFF);
}

// The coverage a flat tone gets from the sample printer's dot sizes and
// blue-noise matrix is the one its level table promises, and the ink amount
// grows in proportion to the ink value.
TEST_F(OrderedDitherTest, FlatTonesGetTheirLevelTablesCoverage) {
  constexpr int32_t kSide = resgen::kS4MatrixSide;
  // With no shift, kSide lines of kSide pixels meet each threshold exactly once whatever the
  // origin, so the counts below can be exact.
  const Matrix m = Lay(kSide, kSide, 0, 0, resgen::S4BlueNoiseThresholds());
  for (int32_t bits : {2, 1}) {
    const Bytes dots = resgen::S4DotResource(bits);
    QCE_SMB_RES* smb = SmbRes_Parse(dots.data(), static_cast<int32_t>(dots.size()),
                                    host_.Services().compare_n_characters, pool_);
    ASSERT_NE(smb, nullptr);
    const int32_t columns = bits == 1 ? 1 : 3;
    // The kernels' form: running sums of the amounts from the largest dot.
    const Table t(256, columns, [&](int32_t r, int32_t c) {
      // Amounts a, b, c become levels a + b + c, b + c and c. The levels fall from column to
      // column, so passing column 2 implies passing the two before it.
      int32_t sum = 0;
      for (int32_t j = c; j < columns; ++j) sum += SmbRes_GetTableValue(smb, 1, j, r);
      return sum;
    });
    const int32_t* tables[2] = {t.values.data(), t.values.data()};
    for (int32_t v : {0, 1, 17, 63, 64, 100, 127, 128, 200, 254, 255}) {
      const std::vector<uint8_t> line(kSide, static_cast<uint8_t>(v));
      // Indexed by pixel code; 1-bit output uses the first two entries.
      int64_t counts[4] = {};
      for (int32_t y = 0; y < kSide; ++y) {
        std::vector<uint8_t> row(kSide * bits / 8);
        const QCE_ORIGIN_PAIR o{32, 64};
        (bits == 1 ? DitherKernel1Bit : DitherKernel2Bit)(row.data(), 0, line.data(), nullptr, tables, m.laid_out,
                                                        &o, 0, kSide, y);
        // Reads the code back from the packed row: at 2 bits, pixel 5 is in byte 1, shifted down
        // by 8 - 2 * 2 = 4.
        for (int32_t x = 0; x < kSide; ++x) ++counts[(row[x * bits / 8] >> (8 - bits * (x % (8 / bits) + 1))) &
                                                    (bits == 1 ? 1 : 3)];
      }
      // Pixels whose code reaches column c: those of threshold below its
      // level, ceil(level x 16384 / 4080) of them over the whole matrix.
      int64_t at_least = 0;
      // Runs from the last column down so that the sum grows by one code at a time: counts[3],
      // then codes 2 and 3, then 1 to 3.
      for (int32_t c = columns - 1; c >= 0; --c) {
        at_least += counts[c + 1];
        const int64_t level = t.values[static_cast<size_t>(v) * columns + c];
        // Adding 4079 rounds the division up: level 1 over 16384 cells gives 20463 / 4080 = 5, and
        // level 2040 gives exactly 8192.
        EXPECT_EQ(at_least, (level * kSide * kSide + 4079) / 4080) << bits << " bits, v " << v << " column " << c;
      }
      // Nominal sizes 4, 8, 16 (photo) or 16 (draft): v / 255 of a large dot
      // per pixel, within the rounding of one dot per size.
      const int64_t amount = bits == 1 ? 16 * counts[1] : 4 * counts[1] + 8 * counts[2] + 16 * counts[3];
      EXPECT_NEAR(static_cast<double>(amount), 16.0 * v / 255 * kSide * kSide, 3 * 16) << bits << " bits, v " << v;
    }
  }
}

TEST_F(OrderedDitherTest, TheSameLineOnAnyThreadGivesTheSameDots) {
  const Matrix m = Random(24, 16, 5, 0, 11);
  const Table t(256, 3, [](int32_t r, int32_t c) { return (r * 16 + c * 700) % 4081; });
  const int32_t* tables[2] = {t.values.data(), t.values.data()};
  std::vector<uint8_t> line(4000);
  for (size_t i = 0; i < line.size(); ++i) line[i] = static_cast<uint8_t>(i * 7);
  // Row and origin are local to the call; line, tables and matrix are shared by all threads and
  // only read.
  auto run = [&](int32_t y) {
    std::vector<uint8_t> out(1000);
    const QCE_ORIGIN_PAIR o{3, 4};
    DitherKernel2Bit(out.data(), 0, line.data(), nullptr, tables, m.laid_out, &o, 0, 4000, y);
    return out;
  };
  // Sized before the threads start, so each writes its own element and the vector does not
  // reallocate under them.
  std::vector<std::vector<uint8_t>> on_threads(4);
  std::vector<std::thread> threads;
  // The index is captured by value because the loop changes it while threads run.
  for (int32_t i = 0; i < 4; ++i) threads.emplace_back([&, i] { on_threads[i] = run(i); });
  // Results may be read only after the joins, and a thread still joinable at destruction would end
  // the program.
  for (std::thread& th : threads) th.join();
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(on_threads[i], run(i)) << i;
}

}  // namespace
