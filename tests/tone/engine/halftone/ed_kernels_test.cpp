#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/tone/engine/halftone/ed_fixture.h"

namespace {

using ed_test::KernelCase;
using ed_test::Kernels;
using ed_test::Matrix;
using ed_test::Table;

constexpr int32_t kMargin = kEdRowMargin;

int32_t Floor(int32_t v, int32_t d) { return v >= 0 ? v / d : -((-v + d - 1) / d); }

// n/32 of err as the shifts of n's binary digits: 8/32 is err / 4 rounded
// down, 4/32 err / 8, 2/32 err / 16, 1/32 err / 32.
int32_t ShareOf(int32_t n, int32_t err) {
  int32_t s = 0;
  for (int32_t digit = 3, d = 4; digit >= 0; --digit, d *= 2)
    if (n & (1 << digit)) s += Floor(err, d);
  return s;
}

// The thresholds of pixels first.. of a run on line y: the tile position of
// the byte boundary below the start, then groups of four; a group that
// passes the width reads on into the row the y shift moves the next tile to,
// and the walk follows it there.
std::vector<int32_t> Walked(const Matrix& m, QCE_ORIGIN_PAIR o, int32_t first, int32_t pixels, int32_t y) {
  const int64_t ox = o.x + static_cast<int64_t>(first);
  const int64_t oy = static_cast<int64_t>(o.y) + y;
  int32_t col = static_cast<int32_t>((ox + static_cast<int64_t>(m.x_shift) * (oy / m.h)) % m.w);
  int32_t row = static_cast<int32_t>((oy + static_cast<int64_t>(m.y_shift) * (ox / m.w)) % m.h);
  std::vector<int32_t> t;
  while (static_cast<int32_t>(t.size()) < pixels) {
    for (int32_t j = 0; j < 4; ++j)
      t.push_back(col + j < m.w ? m.At(col + j, row) : m.At(col + j - m.w, (row + m.y_shift) % m.h));
    col += 4;
    if (col >= m.w) {
      col -= m.w;
      row = (row + m.y_shift) % m.h;
    }
  }
  return t;
}

// One run as the kernels are specified, with every error in arrays: `row`
// is the error row (margin included) and receives the next line's error.
void ModelRun(const KernelCase& k, std::vector<uint8_t>& out, const std::vector<uint8_t>& line,
              const uint8_t* tags, std::vector<int32_t>& row, const Table* tables[2], const Matrix& m,
              QCE_ORIGIN_PAIR o, const int32_t* thresholds, int32_t start, int32_t count, int32_t y) {
  const int32_t per_byte = 8 / k.bits;
  const int32_t end = start + count;
  const int32_t first = start / per_byte * per_byte;
  const std::vector<int32_t> walked = Walked(m, o, first, end - first, y);
  for (int32_t b = start / per_byte; b <= (end - 1) / per_byte; ++b) out[b] = 0;
  int32_t* r = row.data() + kMargin;
  std::vector<int32_t> cur_store(row.size()), next_store(row.size());
  int32_t* cur = cur_store.data() + kMargin;
  int32_t* next = next_store.data() + kMargin;
  cur[start] = r[start];
  cur[start + 1] = r[start + 1];
  for (int32_t x = start; x < end; ++x) {
    cur[x + 2] = r[x + 2];
    const int32_t v = line[x];
    const int32_t* levels = tables[tags && (tags[x] & 0x40) ? 1 : 0]->values.data() + (k.bits == 1 ? v : 3 * v);
    const int32_t f = levels[0] >= 8 ? 4 * levels[0] : 0;
    const int32_t g = f + cur[x];
    const int32_t i = (f + 32) / 64;
    const int32_t t = walked[x - first];
    int32_t code;
    if (k.bits == 1) {
      const int32_t table = levels[0] > t ? 1 : 0;
      code = thresholds[table * 256 + i] < g ? 1 : 0;
    } else {
      int32_t above = 0;
      for (int32_t j = 0; j < 3; ++j) above += levels[j] > t ? 1 : 0;
      if (v == 0) above = 0;
      const int32_t c = k.level_class;
      if (above >= c + 2) {
        code = above;
      } else {
        const int32_t table = above == c + 1 ? 1 : 0;
        code = thresholds[table * 256 + i] < g ? c + 1 : 0;
      }
    }
    const bool dot = code != 0;
    const int32_t err = dot ? g - 16320 : g;
    const int32_t tau = f < 8192 ? f : 16320 - f;
    const bool minority = dot == (f < 8192);
    const int32_t tone = tau == 0 ? 0 : tau > 576 ? 1 : !minority ? 2 : tau > 320 ? 3 : tau > 128 ? 4 : 5;
    const ED_PATTERN_ROW& p = kEdPatterns[k.pattern].rows[tone];
    for (int32_t d = -kEdReach; d <= 1; ++d) {
      const int32_t s = ShareOf(p.next[d + kEdReach], err);
      if (d == 1) next[x + 1] = s;
      else if (d >= -2) next[x + d] += s;
      else r[x + d] += s;
    }
    for (int32_t d = 1; d <= kEdReach; ++d) {
      const int32_t s = ShareOf(p.cur[d - 1], err);
      if (d <= 2) cur[x + d] += s;
      else r[x + d] += s;
    }
    r[x - 2] = next[x - 2];
    const int32_t shift = k.bits * (per_byte - 1 - x % per_byte);
    out[x / per_byte] = static_cast<uint8_t>(out[x / per_byte] | code << shift);
  }
  r[end - 2] = next[end - 2];
  r[end - 1] = next[end - 1];
}

class EdKernels : public ::testing::Test {
 protected:
  EdKernels() : matrix_(8, 8, 3, 2, ed_test::Dispersed) { ErrorDiffusion_BuildThresholds(thresholds_); }

  void Run(const KernelCase& k, std::vector<uint8_t>& out, const std::vector<uint8_t>& line, const uint8_t* tags,
           std::vector<int32_t>& row, const Table* tables[2], int32_t start, int32_t count, int32_t y) {
    const int32_t* values[2] = {tables[0]->values.data(), tables[1]->values.data()};
    // Every call also runs without the sample cache, which the fixture's
    // kernels share whatever their tables: both must give the same.
    std::vector<uint8_t> plain_out = out;
    std::vector<int32_t> plain_row = row;
    k.kernel(plain_out.data(), 0, line.data(), tags, plain_row.data() + kMargin, values, &matrix_.record, &origin_,
             thresholds_, start, count, y, nullptr);
    k.kernel(out.data(), 0, line.data(), tags, row.data() + kMargin, values, &matrix_.record, &origin_, thresholds_,
             start, count, y, reinterpret_cast<QCE_ED_SAMPLE_CACHE*>(cache_.data() + 1));
    EXPECT_EQ(out, plain_out);
    EXPECT_EQ(row, plain_row);
  }

  Matrix matrix_;
  QCE_ORIGIN_PAIR origin_{5, 3};
  int32_t thresholds_[512];
  // At an odd address: the block may have any alignment.
  std::vector<uint8_t> cache_ = std::vector<uint8_t>(static_cast<size_t>(ErrorDiffusion_SampleCacheSize()) + 1);
};

TEST(EdPatterns, RowsAddUpToTheirShareOfTheError) {
  // No tone keeps 29/32 of the error, the faintest minority pixels 31/32;
  // every other class passes on all of it.
  const int32_t expected[kEdToneClasses] = {29, 32, 32, 32, 32, 31};
  for (int32_t p = 0; p < kEdPatternCount; ++p)
    for (int32_t c = 0; c < kEdToneClasses; ++c) {
      int32_t sum = 0;
      for (int8_t n : kEdPatterns[p].rows[c].next) sum += n;
      for (int8_t n : kEdPatterns[p].rows[c].cur) sum += n;
      EXPECT_EQ(sum, expected[c]) << "pattern " << static_cast<char>('A' + p) << " class " << c;
    }
  // Pattern B shares one row between its mid tones and majority pixels.
  EXPECT_EQ(0, std::memcmp(&kEdPatterns[kEdPatternB].rows[kEdToneMid], &kEdPatterns[kEdPatternB].rows[kEdToneMajority],
                           sizeof(ED_PATTERN_ROW)));
}

// The weight rows as designed, written out column by column: next line
// x - 15 .. x + 1, then current line x + 1 .. x + 15, in 32nds. The
// kernels' table must hold exactly these, row by row.
TEST(EdPatterns, RowsAreTheDesignedWeights) {
  struct Row {
    int8_t next[kEdNextCount];
    int8_t cur[kEdThisCount];
  };
  // clang-format off
  const Row kDesigned[kEdPatternCount][kEdToneClasses] = {
      {  // A
          {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 6, 8, 0}, {8, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},  // no tone
          {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 8, 4}, {8, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},  // tau above 576
          {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 4, 8, 0}, {8, 4, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},  // majority at 576 or below
          {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 4, 6, 4}, {6, 5, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},  // minority 321..576
          {{0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 3, 6, 2}, {6, 2, 2, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},  // minority 129..320
          {{0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 2}, {3, 2, 2, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0}},  // minority 1..128
      },
      {  // B
          {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 6, 8, 0}, {8, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},  // no tone
          {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 6, 2}, {8, 4, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},  // tau above 576
          {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 6, 2}, {8, 4, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},  // majority at 576 or below
          {{0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 4, 4, 4}, {4, 4, 2, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},  // minority 321..576
          {{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 4, 1}, {4, 3, 3, 2, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}},  // minority 129..320
          {{0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 0}, {2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 0, 0, 0, 0, 0}},  // minority 1..128
      },
      {  // C
          {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 3, 4, 4, 3}, {4, 3, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},  // no tone
          {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 3, 3, 4, 3}, {4, 3, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},  // tau above 576
          {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 4, 4, 4, 2}, {4, 4, 4, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},  // majority at 576 or below
          {{0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2}, {2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}},  // minority 321..576
          {{0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2}, {2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0}},  // minority 129..320
          {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},  // minority 1..128
      },
      {  // D
          {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 2}, {8, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},  // no tone
          {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 4, 7, 2}, {6, 4, 4, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},  // tau above 576
          {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 6, 2}, {8, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},  // majority at 576 or below
          {{0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 4, 3}, {4, 2, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}},  // minority 321..576
          {{0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 3, 2}, {3, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0}},  // minority 129..320
          {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},  // minority 1..128
      },
      {  // E
          {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4, 8, 4}, {5, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},  // no tone
          {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 8, 4}, {8, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},  // tau above 576
          {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 8, 8, 2}, {8, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},  // majority at 576 or below
          {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 4, 8, 4}, {8, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},  // minority 321..576
          {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 8, 2}, {8, 4, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},  // minority 129..320
          {{0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 3, 3, 3}, {3, 3, 2, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}},  // minority 1..128
      },
  };
  // clang-format on
  for (int32_t p = 0; p < kEdPatternCount; ++p)
    for (int32_t c = 0; c < kEdToneClasses; ++c) {
      const ED_PATTERN_ROW& got = kEdPatterns[p].rows[c];
      const Row& want = kDesigned[p][c];
      for (int32_t d = -kEdReach; d <= 1; ++d)
        EXPECT_EQ(got.next[d + kEdReach], want.next[d + kEdReach])
            << "pattern " << static_cast<char>('A' + p) << " class " << c << " next line x" << std::showpos << d;
      for (int32_t d = 1; d <= kEdReach; ++d)
        EXPECT_EQ(got.cur[d - 1], want.cur[d - 1])
            << "pattern " << static_cast<char>('A' + p) << " class " << c << " this line x" << std::showpos << d;
    }
}


// Random lines (with zeros, highlights, shadows and solids), tags, level
// tables and error rows; every start within a byte with short and long runs,
// three consecutive lines on one row, against the model.
TEST_F(EdKernels, EveryKernelMatchesTheModel) {
  std::mt19937 rng(7);
  const int32_t width = 96;
  for (const KernelCase& k : Kernels()) {
    SCOPED_TRACE(k.name);
    auto random_table = [&](int32_t columns) {
      std::vector<int32_t> totals(256);
      for (int32_t v = 0; v < 256; ++v) totals[v] = v == 0 ? 0 : static_cast<int32_t>(rng() % 4081);
      return Table(columns, [&](int32_t v, int32_t c) {
        return c == 0 ? totals[v] : std::max(0, totals[v] * (3 - c) / 3 - static_cast<int32_t>(rng() % 2));
      });
    };
    const Table normal = random_table(k.bits == 1 ? 1 : 3);
    const Table tagged = random_table(k.bits == 1 ? 1 : 3);
    const Table* tables[2] = {&normal, &tagged};
    const int32_t per_byte = 8 / k.bits;
    for (int32_t start = 0; start < 2 * per_byte; ++start)
      for (int32_t count : {1, 2, 3, per_byte - 1, per_byte, per_byte + 1, 2 * per_byte + 3, 61}) {
        if (count <= 0 || start + count > width) continue;
        std::vector<int32_t> row(width + 2 * kMargin);
        for (int32_t& e : row) e = static_cast<int32_t>(rng() % 2001) - 1000;
        std::vector<int32_t> model_row = row;
        for (int32_t y = 9; y < 12; ++y) {
          std::vector<uint8_t> line(width), tags(width);
          for (int32_t x = 0; x < width; ++x) {
            const uint32_t kind = rng() % 6;
            line[x] = static_cast<uint8_t>(kind == 0 ? 0 : kind == 1 ? rng() % 6 : kind == 2 ? 250 + rng() % 6 : rng() % 256);
            tags[x] = static_cast<uint8_t>(rng());
          }
          const uint8_t* tag_line = y == 10 ? nullptr : tags.data();
          std::vector<uint8_t> out(width / per_byte + 1, 0xA5), model_out = out;
          Run(k, out, line, tag_line, row, tables, start, count, y);
          ModelRun(k, model_out, line, tag_line, model_row, tables, matrix_, origin_, thresholds_, start, count, y);
          ASSERT_EQ(out, model_out) << "start " << start << " count " << count << " line " << y;
          ASSERT_EQ(row, model_row) << "start " << start << " count " << count << " line " << y;
        }
      }
  }
}

TEST_F(EdKernels, FlatLinesAtTheEndsOfTheScale) {
  const int32_t width = 64;
  for (const KernelCase& k : Kernels()) {
    SCOPED_TRACE(k.name);
    const int32_t columns = k.bits == 1 ? 1 : 3;
    // Level 0 everywhere (and levels 1..7, which count as 0) on a zero row:
    // A at index 0 is full scale, so nothing prints and the error stays 0.
    for (int32_t level : {0, 1, 7}) {
      const Table t(columns, [level](int32_t, int32_t) { return level; });
      const Table* tables[2] = {&t, &t};
      std::vector<int32_t> row(width + 2 * kMargin, 0);
      std::vector<uint8_t> line(width, 128), out(width * k.bits / 8, 0xFF);
      for (int32_t y = 0; y < 4; ++y) {
        Run(k, out, line, nullptr, row, tables, 0, width, y);
        EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0)) << "level " << level;
      }
      EXPECT_EQ(row, std::vector<int32_t>(width + 2 * kMargin, 0)) << "level " << level;
    }
    // Level 4080: both tables are 0 at index 255 and every pixel prints its
    // largest code (2 bits: code 3 from the matrix, or from ED in class 2).
    const Table solid(columns, [](int32_t, int32_t) { return 4080; });
    const Table* tables[2] = {&solid, &solid};
    std::vector<int32_t> row(width + 2 * kMargin, 0);
    std::vector<uint8_t> line(width, 255), out(width * k.bits / 8, 0);
    for (int32_t y = 0; y < 4; ++y) {
      Run(k, out, line, nullptr, row, tables, 0, width, y);
      EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0xFF)) << "line " << y;
    }
  }
}

// Class 0 with all three levels above the threshold prints code 3 from the
// matrix, and the error passed on is that of a full dot.
TEST_F(EdKernels, MatrixDotsCountAsFullDots) {
  const KernelCase& k = Kernels()[5];  // 2BitR1C0
  ASSERT_EQ(k.kernel, EdKernel2BitR1C0);
  const Table t(3, [](int32_t, int32_t) { return 4070; });  // above every threshold of the matrix
  const Table* tables[2] = {&t, &t};
  std::vector<int32_t> row(16 + 2 * kMargin, 0);
  std::vector<uint8_t> line(16, 200), out(4, 0);
  Run(k, out, line, nullptr, row, tables, 0, 1, 0);
  EXPECT_EQ(out[0], 0xC0);
  // F = 16280 with a dot is a majority pixel near solid, so g - 16320 = -40
  // spreads as pattern A's row for those: 3/32, 4/32, 8/32 to the next
  // line's x - 2, x - 1, x and 4/32, 1/32 to this line's x + 3, x + 4 (its
  // x + 1 and x + 2 drop with the run). Negative shares round down: 3/32 is
  // (-40 >> 4) + (-40 >> 5) = -3 - 2.
  const std::vector<int32_t> expected = {-5, -5, -10, 0, 0, -5, -2};
  EXPECT_EQ(std::vector<int32_t>(row.begin() + kMargin - 2, row.begin() + kMargin + 5), expected);
}

// A second run on the next line at the same start reads, at column x, the
// error the first left for x.
TEST_F(EdKernels, ConsecutiveLinesCarryTheError) {
  const KernelCase& k = Kernels()[0];
  const Table t(1, [](int32_t v, int32_t) { return v * 16; });
  const Table* tables[2] = {&t, &t};
  std::vector<int32_t> row(40 + 2 * kMargin, 0);
  std::vector<uint8_t> line(40, 64), out(5, 0);
  Run(k, out, line, nullptr, row, tables, 4, 30, 0);
  const std::vector<int32_t> left = row;
  // A line of level 0 now prints nothing unless its carried error exceeds
  // A[0]; its g is exactly the carried error, which the model of the second
  // line confirms column by column.
  std::vector<int32_t> model_row = left;
  std::vector<uint8_t> zero(40, 0), model_out = out;
  Run(k, out, zero, nullptr, row, tables, 4, 30, 1);
  ModelRun(k, model_out, zero, nullptr, model_row, tables, matrix_, origin_, thresholds_, 4, 30, 1);
  EXPECT_EQ(out, model_out);
  EXPECT_EQ(row, model_row);
  EXPECT_NE(left, std::vector<int32_t>(left.size(), 0));
}

}  // namespace
