/*
 * Checks error diffusion halftoning from context creation to finished dots. The fixture builds a
 * pool, a noise generator and a line buffer, and the tests make contexts on them that hold a
 * kernel, a threshold table and two error rows. For a band, the caller gets a row with GetRow,
 * lets Run diffuse into it, then reports the line with SetLastLine. That report lets the next
 * GetRow keep the row's errors instead of refilling it with noise. Small exact cases pin down
 * keys, thresholds, seeds and refusals, and a last test measures the dot share of whole areas.
 */
#include "tone/engine/halftone/error_diffusion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/tone/engine/engine_host.h"
#include "tests/tone/engine/halftone/ed_fixture.h"
#include "tone/engine/base/engine_pool.h"
#include "tone/kernels/kernel_types.h"
#include "tone/kernels/line_buf.h"
#include "tone/kernels/noise.h"

namespace {

using ed_test::Table;

// A plane's level tables before running sums: per dot size (small, medium,
// large) its amount.
Table Amounts(int32_t small, int32_t medium, int32_t large) {
  // Grows linearly from 0 at level 0 to the full amount at level 255. An amount of 4080 is 16 per
  // level, so level 128 gives 4080 x 128 / 255 = 2048.
  return Table(3, [=](int32_t v, int32_t c) { return (c == 0 ? small : c == 1 ? medium : large) * v / 255; });
}

// The noise generator, the line buffer and the contexts are made on one pool, so TearDown releases
// only the pool and tests free nothing themselves.
class EdSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    pool_ = Pool_Create(host_.Services().allocate, host_.Services().free);
    noise_ = Noise_Create(pool_);
    // The width of 512 asked for here becomes a line of 520 cells, the figure that the row length
    // and the longest accepted run depend on.
    buffer_ = LineBuf_Create(1, 512, 1, 0, nullptr, -1, pool_);
    ASSERT_NE(buffer_, nullptr);
  }
  void TearDown() override { Pool_Destroy(pool_); }

  // A context of plane code `plane` whose four tables are `t`, or `first`
  // and then three times `t`.
  QCE_ED_CONTEXT* Create(int32_t h, int32_t v, int32_t bits, const Table& t, const Table* first = nullptr,
                         int32_t plane = 1, int32_t conversion = 1, int32_t ht_type = 5) {
    // Only slot 0 takes `first`, so a test can give one table a smaller dot, or no dot, and see
    // whether a single table decides the outcome.
    const QCE_LEVEL_TABLE* tables[4] = {first ? &first->record : &t.record, &t.record, &t.record, &t.record};
    return ErrorDiffusion_CreateContext(1, h, v, conversion, 1, bits, ht_type, plane, tables, buffer_, noise_, pool_);
  }

  const int32_t* Row(QCE_ED_CONTEXT* c, int32_t line, int32_t entry = 0) {
    return ErrorDiffusion_GetRow(c, noise_, line, entry);
  }

  engine_test::EngineHost host_;
  QCE_POOL* pool_ = nullptr;
  QCE_NOISE* noise_ = nullptr;
  QCE_LINE_BUF* buffer_ = nullptr;
  // Amounts in the large column alone select level class 2, the class with no small or medium
  // dots.
  const Table large_ = Amounts(0, 0, 4080);
};

TEST_F(EdSetup, RatioKeysPickTheKernel) {
  struct Case {
    int32_t h, v, key;
    ErrorDiffusionKernel one_bit;
  };
  // Both resolutions must be positive. Keys 2 and 3 stand for a horizontal ratio of 2 and 4, and
  // key 4 for a vertical ratio of 2. A ratio of 3 in either direction has no key, while the uneven
  // 360 x 500 still counts as 1.
  const Case cases[] = {
      {720, 720, 1, EdKernel1BitR1},   {1440, 720, 2, EdKernel1BitR2}, {2880, 720, 3, EdKernel1BitR3},
      {720, 1440, 4, EdKernel1BitR4},  {2160, 720, 0, nullptr},        {360, 500, 1, EdKernel1BitR1},
      {720, 2160, 0, nullptr},         {0, 720, 0, nullptr},           {720, -1, 0, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorDiffusion_RatioKey(c.h, c.v), c.key) << c.h << " x " << c.v;
    // Key 0 has no kernel, so Create returns null for it and the expected kernel in that case is
    // null too.
    const QCE_ED_CONTEXT* context = Create(c.h, c.v, 1, large_);
    EXPECT_EQ(context ? context->kernel : nullptr, c.one_bit) << c.h << " x " << c.v;
  }
  // Halftone type 6 changes only the kernel of equal resolutions.
  EXPECT_EQ(ErrorDiffusion_FindKernel(1, 6, 0, 1), EdKernel1BitR1Ht6);
  EXPECT_EQ(ErrorDiffusion_FindKernel(1, 6, 0, 2), EdKernel1BitR2);
  EXPECT_EQ(ErrorDiffusion_FindKernel(2, 6, 1, 1), EdKernel2BitR1C1Ht6);
  EXPECT_EQ(ErrorDiffusion_FindKernel(2, 6, 2, 4), EdKernel2BitR4C2);
  EXPECT_EQ(ErrorDiffusion_FindKernel(2, 5, 0, 3), EdKernel2BitR3C0);
  EXPECT_EQ(ErrorDiffusion_FindKernel(1, 5, 2, 1), EdKernel1BitR1);  // 1 bit ignores the class
  for (int32_t bits : {0, 3, 0x22}) EXPECT_EQ(ErrorDiffusion_FindKernel(bits, 5, 0, 1), nullptr) << bits;
  // Every kernel is reachable from its key, class and type.
  for (const ed_test::KernelCase& k : ed_test::Kernels())
    EXPECT_EQ(ErrorDiffusion_FindKernel(k.bits, k.ht_type, k.level_class, k.ratio_key), k.kernel) << k.name;
}

TEST_F(EdSetup, TheSmallestDotInUseGivesTheClass) {
  // At level 255 the amounts of this table and the next add up to 4080, like those of large_, so
  // the tables differ in which dots share the ink and not in how much there is.
  const Table medium = Amounts(0, 2000, 2080);
  const Table small = Amounts(1000, 1000, 2080);
  const Table none = Amounts(0, 0, 0);
  EXPECT_EQ(Create(720, 720, 2, large_)->kernel, EdKernel2BitR1C2);
  // One table with medium dots is enough to lower the class from 2 to 1, although the other three
  // use large dots alone. The class is the minimum over the four tables.
  EXPECT_EQ(Create(720, 720, 2, large_, &medium)->kernel, EdKernel2BitR1C1);
  EXPECT_EQ(Create(720, 720, 2, large_, &small)->kernel, EdKernel2BitR1C0);
  // Columns past the third count as the large dot's.
  const Table six(6, [](int32_t, int32_t c) { return c == 4 ? 100 : 0; });
  // The amount sits in column 4 of 0 to 5, past the three dot sizes, and still yields class 2
  // rather than a refusal.
  const QCE_LEVEL_TABLE* tables[4] = {&six.record, &six.record, &six.record, &six.record};
  EXPECT_EQ(ErrorDiffusion_LevelClass(tables), 2);
  // A table that uses no dot size, or none at all, gives no context.
  EXPECT_EQ(Create(720, 720, 2, large_, &none), nullptr);
  // A null pointer in one slot spoils the whole set, even though the other three tables are
  // usable.
  const QCE_LEVEL_TABLE* missing[4] = {&large_.record, nullptr, &large_.record, &large_.record};
  EXPECT_EQ(ErrorDiffusion_LevelClass(missing), -1);
}

TEST_F(EdSetup, RefusedContexts) {
  // The argument 1 after the plane is the conversion. Values 1 and 5 are accepted here, and 4 and
  // 6 below are refused with otherwise equal arguments.
  EXPECT_NE(Create(720, 720, 2, large_, nullptr, 1, 1), nullptr);
  EXPECT_NE(Create(720, 720, 2, large_, nullptr, 1, 5), nullptr);
  // Gray and the intent-7 copy conversions get no context.
  EXPECT_EQ(Create(720, 720, 2, large_, nullptr, 1, 4), nullptr);
  EXPECT_EQ(Create(720, 720, 2, large_, nullptr, 1, 6), nullptr);
  EXPECT_EQ(Create(720, 720, 0x22, large_), nullptr);
  const QCE_LEVEL_TABLE* tables[4] = {&large_.record, &large_.record, &large_.record, &large_.record};
  EXPECT_EQ(ErrorDiffusion_CreateContext(1, 720, 720, 1, 1, 1, 5, 1, tables, nullptr, noise_, pool_), nullptr);
  EXPECT_EQ(ErrorDiffusion_CreateContext(1, 720, 720, 1, 1, 1, 5, 1, tables, buffer_, nullptr, pool_), nullptr);
  // Two more allocations succeed and later ones fail, so creation breaks off part way and must
  // return null. The setting is static, not tied to host_, so it has to be put back to -1 or later
  // allocations would fail as well.
  engine_test::EngineHost::FailAllocationsAfter(2);
  EXPECT_EQ(Create(720, 720, 1, large_), nullptr);
  engine_test::EngineHost::FailAllocationsAfter(-1);
}

TEST_F(EdSetup, ThresholdTables) {
  int32_t t[512];
  ErrorDiffusion_BuildThresholds(t);
  // The 512 entries are two tables of 256 laid end to end, the first with values from 0 up and the
  // second with values from 0 down. The full scale is 255 x 64 = 16320.
  const int32_t* a = t;
  const int32_t* b = t + 256;
  EXPECT_EQ(a[0], 16320);  // no dot on white
  EXPECT_EQ(a[1], 0);
  EXPECT_EQ(a[2], 64);     // 16 x 1 / 15 rounds to 1
  EXPECT_EQ(a[9], 576);    // 16 x 8 / 15 = 8.53 rounds to 9
  EXPECT_EQ(a[16], 1024);
  EXPECT_EQ(a[200], 255 * 64);
  EXPECT_EQ(a[255], 0);    // always a dot on solid
  // The second table is flat at the negative full scale up to 160, climbs strictly from there to
  // 223, and is flat at 0 from 224. The three loops cover all 256 entries without a gap.
  for (int32_t n = 0; n <= 160; ++n) ASSERT_EQ(b[n], -16320) << n;
  for (int32_t n = 161; n < 224; ++n) ASSERT_LT(b[n - 1], b[n]) << n;
  for (int32_t n = 224; n < 256; ++n) ASSERT_EQ(b[n], 0) << n;
  EXPECT_EQ(b[176], -191 * 64);  // halfway from -255 to -127
  // The context must carry the same 512 values, so kernels and direct callers of BuildThresholds
  // work with one set of thresholds.
  const QCE_ED_CONTEXT* c = Create(720, 720, 1, large_);
  EXPECT_EQ(std::vector<int32_t>(c->thresholds, c->thresholds + 512), std::vector<int32_t>(t, t + 512));
}

TEST_F(EdSetup, NoiseRowsDependOnLineAndPlane) {
  QCE_ED_CONTEXT* p1 = Create(720, 720, 1, large_, nullptr, 1);
  QCE_ED_CONTEXT* p2 = Create(720, 720, 1, large_, nullptr, 2);
  QCE_ED_CONTEXT* p0 = Create(720, 720, 1, large_, nullptr, 0);
  const int32_t length = p1->rows->row_length;
  EXPECT_EQ(length, 520 + 60);  // the buffer's 520 cells and the margins
  // Copies from the start of the stored row, margins included, so a comparison also covers the
  // noise outside the pixels.
  auto row = [&](QCE_ED_CONTEXT* c) { return std::vector<int32_t>(c->rows->rows[0], c->rows->rows[0] + length); };
  const std::vector<int32_t> one = row(p1), two = row(p2);
  EXPECT_NE(one, two);
  for (int32_t v : one) ASSERT_TRUE(v == 16 || v == -16);
  // Seeds 1031 and 2062: plane 0 on those lines has the same noise.
  ASSERT_EQ(ErrorDiffusion_ResetRows(p0, noise_, 1031), 0);
  EXPECT_EQ(row(p0), one);
  ASSERT_EQ(ErrorDiffusion_ResetRows(p0, noise_, 2062), 0);
  EXPECT_EQ(row(p0), two);
  // The first 32 entries are the bits of the seeded generator's first word,
  // lowest first.
  const uint32_t word = Noise_Seed(noise_, 1031);
  // A set bit becomes 16 and a clear bit -16, so a word ending in binary 01 starts the row with
  // 16, -16.
  for (int32_t i = 0; i < 32; ++i) ASSERT_EQ(one[i], (word >> i) & 1 ? 16 : -16) << i;
  EXPECT_EQ(ErrorDiffusion_ResetRows(nullptr, noise_, 0), 1);
  EXPECT_EQ(ErrorDiffusion_ResetRows(p0, nullptr, 0), 1);
}

TEST_F(EdSetup, RowsCarryOverConsecutiveLinesAndRestartAfterAGap) {
  QCE_ED_CONTEXT* c = Create(720, 720, 1, large_);
  int32_t* row = ErrorDiffusion_GetRow(c, noise_, 0, 0);
  // GetRow points at pixel 0, which lies kEdRowMargin entries into the stored row. Code that wants
  // the whole row has to step back by that margin.
  ASSERT_EQ(row, c->rows->rows[0] + kEdRowMargin);
  // The noise is copied now because the loop overwrites entry 5 of the live row.
  const std::vector<int32_t> noise(row - kEdRowMargin, row - kEdRowMargin + c->rows->row_length);
  // Band lines 0-1, then 2-3: the row keeps what the kernels left.
  for (int32_t line = 0; line < 4; ++line) {
    int32_t* r = ErrorDiffusion_GetRow(c, noise_, line, 0);
    ASSERT_EQ(r, row);
    EXPECT_EQ(r[5], line == 0 ? noise[kEdRowMargin + 5] : 1000 + line - 1) << line;
    r[5] = 1000 + line;
    // Continuity is judged by the line reported here. Without the report the next line would not
    // count as following this one, and the errors in the row would be lost.
    ASSERT_EQ(ErrorDiffusion_SetLastLine(c, line), 0);
  }
  // Lines 10-11 after line 3: fresh noise for line 10.
  const int32_t* r = ErrorDiffusion_GetRow(c, noise_, 10, 0);
  ErrorDiffusion_FillNoiseRow(c->rows, noise_, 10);
  EXPECT_EQ(std::vector<int32_t>(r - kEdRowMargin, r - kEdRowMargin + c->rows->row_length),
            std::vector<int32_t>(c->rows->rows[0], c->rows->rows[0] + c->rows->row_length));
  EXPECT_NE(r[5], 1003);
  EXPECT_EQ(ErrorDiffusion_GetRow(c, noise_, 11, 2), nullptr);
  EXPECT_EQ(ErrorDiffusion_GetRow(c, noise_, 11, -1), nullptr);
  EXPECT_EQ(ErrorDiffusion_GetRow(nullptr, noise_, 11, 0), nullptr);
  EXPECT_EQ(ErrorDiffusion_SetLastLine(nullptr, 1), 1);
}

TEST_F(EdSetup, TwoEntriesSeedTheOtherRowAtMinusTwentyPercent) {
  QCE_ED_CONTEXT* c = Create(720, 720, 1, large_);
  int32_t* current = c->rows->rows[0];
  current[0] = 16;
  current[1] = -16;
  current[2] = 7;  // 7 x -20 / 100 truncates to -1
  current[3] = 0;
  ASSERT_EQ(ErrorDiffusion_SetEntries(c, 2), 0);
  const int32_t* other = c->rows->rows[1];
  // 16 x -20 / 100 = -3.2 truncates to -3, and 0 stays 0. The negative -16 is expected unchanged
  // and not as 3, so the scaling applies to positive entries.
  EXPECT_EQ(std::vector<int32_t>(other, other + 4), (std::vector<int32_t>{-3, -16, -1, 0}));
  // Entry 1 is the other row while the current index is 0.
  ErrorDiffusion_SetLastLine(c, 0);
  EXPECT_EQ(Row(c, 1, 1), other + kEdRowMargin);
  // Shrinking flips the current row; entry 0 is then row 1.
  ASSERT_EQ(ErrorDiffusion_SetEntries(c, 1), 0);
  // Entries are counted from the current row and wrap around the two rows. With current at 1,
  // entry 0 is row 1 and entry 1 is row 0, which the two Row checks below confirm.
  EXPECT_EQ(c->rows->current, 1);
  ErrorDiffusion_SetLastLine(c, 1);
  EXPECT_EQ(Row(c, 2, 0), other + kEdRowMargin);
  EXPECT_EQ(Row(c, 2, 1), current + kEdRowMargin);
  // Staying at one entry changes nothing.
  ASSERT_EQ(ErrorDiffusion_SetEntries(c, 1), 0);
  EXPECT_EQ(c->rows->current, 1);
  for (int32_t bad : {0, 3, -1}) EXPECT_EQ(ErrorDiffusion_SetEntries(c, bad), 1) << bad;
  EXPECT_EQ(ErrorDiffusion_SetEntries(nullptr, 1), 1);
}

TEST_F(EdSetup, RunRefusesWhatTheKernelCannotRead) {
  QCE_ED_CONTEXT* c = Create(720, 720, 1, large_);
  const ed_test::Matrix m(8, 8, 0, 0, ed_test::Dispersed);
  const QCE_ORIGIN_PAIR origin{0, 0};
  const Table one(1, [](int32_t v, int32_t) { return v * 16; });
  const Table three(3, [](int32_t v, int32_t) { return v * 16; });
  const QCE_LEVEL_TABLE* tables[2] = {&one.record, &one.record};
  // 520 pixels at 1 bit fill exactly 65 bytes, so the full-width run below uses the output to its
  // last byte.
  std::vector<uint8_t> out(65), line(520, 128);
  int32_t* row = ErrorDiffusion_GetRow(c, noise_, 0, 0);
  // The return value 0 covers both a finished run and one with nothing to do, and 1 means the
  // arguments were refused. Each call below changes one argument of a working set.
  auto run = [&](const QCE_ED_CONTEXT* context, uint8_t* o, const uint8_t* l, int32_t* r, int32_t start,
                 int32_t count, const QCE_THRESHOLD_MATRIX* matrix, const QCE_LEVEL_TABLE* const* t) {
    return ErrorDiffusion_Run(context, o, 0, l, nullptr, r, start, count, matrix, &origin, t, 0);
  };
  EXPECT_EQ(run(c, out.data(), line.data(), row, 0, 520, &m.record, tables), 0);
  EXPECT_EQ(run(nullptr, out.data(), line.data(), row, 0, 8, &m.record, tables), 1);
  // Nothing to write to or read from: no work.
  EXPECT_EQ(run(c, nullptr, line.data(), row, 0, 8, &m.record, tables), 0);
  EXPECT_EQ(run(c, out.data(), nullptr, row, 0, 8, &m.record, tables), 0);
  EXPECT_EQ(run(c, out.data(), line.data(), nullptr, 0, 8, &m.record, tables), 0);
  EXPECT_EQ(run(c, out.data(), line.data(), row, 4, 0, &m.record, tables), 0);
  EXPECT_EQ(run(c, out.data(), line.data(), row, 0, 8, nullptr, tables), 1);
  // The matrix is 8 wide, so a stride of 8 leaves no padding after a row. Run insists on that
  // padding and refuses the record otherwise.
  QCE_THRESHOLD_MATRIX unpadded = m.record;
  unpadded.stride = 8;
  EXPECT_EQ(run(c, out.data(), line.data(), row, 0, 8, &unpadded, tables), 1);
  EXPECT_EQ(run(c, out.data(), line.data(), row, 0, 8, &m.record, nullptr), 1);
  // The table with three columns sits in the second slot, so checking only the first table of the
  // pair would miss it.
  const QCE_LEVEL_TABLE* wrong[2] = {&one.record, &three.record};
  EXPECT_EQ(run(c, out.data(), line.data(), row, 0, 8, &m.record, wrong), 1);
  QCE_LEVEL_TABLE short_table = one.record;
  // Samples are 8 bits wide, so a table needs 256 rows. With 255, sample 255 would index past its
  // end.
  short_table.rows = 255;
  const QCE_LEVEL_TABLE* short_tables[2] = {&short_table, &one.record};
  EXPECT_EQ(run(c, out.data(), line.data(), row, 0, 8, &m.record, short_tables), 1);
  // The run must lie in the line the rows were made for, and the row must
  // be one of the context's.
  EXPECT_EQ(run(c, out.data(), line.data(), row, 1, 520, &m.record, tables), 1);
  // The run before this one ends at 1 + 520 = 521, one pixel past the line, and this one starts
  // one pixel before it.
  EXPECT_EQ(run(c, out.data(), line.data(), row, -1, 8, &m.record, tables), 1);
  EXPECT_EQ(run(c, out.data(), line.data(), row + 1, 0, 8, &m.record, tables), 1);
}

// Flat tones through the set-up and every kernel: over 512 x 512 pixels the
// share of pixels with a dot stays within 1 % of F / 16320.
TEST_F(EdSetup, FlatTonesCoverTheirShare) {
  const ed_test::Matrix m(8, 8, 3, 2, ed_test::Dispersed);
  const QCE_ORIGIN_PAIR origin{1, 2};
  const int32_t size = 512;
  for (const ed_test::KernelCase& k : ed_test::Kernels()) {
    SCOPED_TRACE(k.name);
    const int32_t h = k.ratio_key == 2 ? 1440 : k.ratio_key == 3 ? 2880 : 720;
    const int32_t v = k.ratio_key == 4 ? 1440 : 720;
    // The amounts total 4080 in each class (3 x 1360, 2 x 2040 or 1 x 4080), which makes Create
    // choose the kernel class that the case names.
    const Table amounts = k.level_class == 0 ? Amounts(1360, 1360, 1360)
                          : k.level_class == 1 ? Amounts(0, 2040, 2040)
                                               : large_;
    QCE_ED_CONTEXT* c = Create(h, v, k.bits, amounts, nullptr, 1, 1, k.ht_type);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->kernel, k.kernel);
    const Table sums(k.bits == 1 ? 1 : 3, ed_test::Sums(k.level_class, [](int32_t s) { return s * 16; }));
    const QCE_LEVEL_TABLE* tables[2] = {&sums.record, &sums.record};
    for (int32_t percent = 5; percent <= 95; percent += 10) {
      // Rounds to the nearest level: 5 % gives (1275 + 50) / 100 = 13 and 95 % gives 242.
      const int32_t sample = (percent * 255 + 50) / 100;
      // As 4 x 16 x 255 = 16320, the share is simply sample / 255. Sample 13 gives about 0.051, so
      // the rounding of the sample does not count as an error.
      const double share = 4.0 * sample * 16 / 16320;
      std::vector<uint8_t> line(size, static_cast<uint8_t>(sample));
      std::vector<uint8_t> out(size * k.bits / 8);
      int64_t dots = 0;
      // The same context serves all tones, so the rows start again from noise and carry no error
      // over from the tone before.
      ErrorDiffusion_ResetRows(c, noise_, 0);
      for (int32_t y = 0; y < size; ++y) {
        int32_t* row = ErrorDiffusion_GetRow(c, noise_, y, 0);
        ASSERT_EQ(ErrorDiffusion_Run(c, out.data(), 0, line.data(), nullptr, row, 0, size, &m.record, &origin,
                                     tables, y),
                  0);
        ErrorDiffusion_SetLastLine(c, y);
        // Unpacks the pixels of a byte, eight of 1 bit or four of 2 bits, and counts any nonzero
        // code as one dot whatever its size.
        for (uint8_t byte : out)
          for (int32_t p = 0; p < 8 / k.bits; ++p) dots += ((byte >> (p * k.bits)) & ((1 << k.bits) - 1)) != 0;
      }
      EXPECT_NEAR(static_cast<double>(dots) / (size * size), share, 0.01) << percent << " %";
    }
  }
}

}  // namespace
