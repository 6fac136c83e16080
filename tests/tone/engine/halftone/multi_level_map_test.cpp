// The multi-level maps of the screen stages against a model of their rules,
// on random cells and on tables built to give a chosen number of steps.
#include "tone/engine/halftone/multi_level_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "tests/tone/engine/halftone/dither_fixture.h"
#include "tone/engine/colour/lut_build.h"
#include "tone/engine/halftone/ht_stages.h"
#include "tone/engine/screens/channel_screens.h"
#include "tone/kernels/kernel_types.h"

namespace {

// ---- The model -------------------------------------------------------------

struct Triple {
  // Dots of each size in one cell. The three counts together are at most the number of positions
  // in the cell.
  int32_t large, medium, small;
};

// The combination list in sequence order.
std::vector<Triple> Triples(int32_t n) {
  // The index in this list is the combination number stored in the map. Small varies fastest and
  // large slowest, so index 0 is the empty cell and a change of loop order would renumber the
  // rest.
  std::vector<Triple> list;
  for (int32_t k = 0; k <= n; ++k)
    for (int32_t l = 0; k + l <= n; ++l)
      for (int32_t m = 0; k + l + m <= n; ++m) list.push_back({k, l, m});
  return list;
}

// Writes the dots as base 4 digits, small ones first, so the large dots end up in the lowest bits.
// That agrees with ModelOf, which hands the lowest thresholds to the large dots. Sixteen digits of
// 2 bits just fill the 32 bit result.
uint32_t CodeOf(const Triple& t) {
  std::string digits = std::string(t.small, '1') + std::string(t.medium, '2') + std::string(t.large, '3');
  uint64_t code = 0;
  for (char d : digits) code = code * 4 + static_cast<uint64_t>(d - '0');
  return static_cast<uint32_t>(code);
}

// Returns -1 for a triple with more than n dots. ModelOf cannot produce one, because its counts
// cover separate stretches of the same n thresholds.
int32_t IndexOf(int32_t n, const Triple& t) {
  const std::vector<Triple> list = Triples(n);
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].large == t.large && list[i].medium == t.medium && list[i].small == t.small)
      return static_cast<int32_t>(i);
  return -1;
}

struct ModelCell {
  // Set when the cell has too many steps even after merging. The two vectors then hold zeros and
  // are not compared.
  bool refused = false;
  std::vector<uint8_t> levels;
  std::vector<uint16_t> combos;
};

// Expects `t` in ascending order, as it stops at the first threshold that is not below `value`.
// The comparison is strict, so a threshold equal to the value gets no dot and a value of 0 gives
// none at all.
int32_t Below(const std::vector<uint16_t>& t, size_t from, int32_t value) {
  int32_t count = 0;
  for (size_t i = from; i < t.size() && t[i] < value; ++i) ++count;
  return count;
}

// Averages two levels in the forward table's scale and goes back through the inverse table,
// interpolating between neighbouring entries. Inverse entries count 32 to a level: between 1000
// and 1032, a fraction of 128 gives 1016, and (1016 + 16) >> 5 = 32.
uint8_t MeanLevel(const uint32_t* forward, const uint32_t* inverse, int32_t a, int32_t b) {
  uint32_t m = (forward[a] + forward[b] + 1) >> 1;
  // Keeps m >> 8 at 255 or below, so that i + 1 stays inside the 257 inverse entries.
  if (m > 0xFFFF) m = 0xFFFF;
  const uint32_t i = m >> 8;
  const uint32_t lower = inverse[i];
  const uint32_t upper = inverse[i + 1];
  return static_cast<uint8_t>((lower + (((upper - lower) * (m & 255)) >> 8) + 16) >> 5);
}

// One cell: thresholds in position order, a table of 1 or 3 columns
// (rows[v] the row of level v).
ModelCell ModelOf(std::vector<uint16_t> t, const std::vector<std::vector<int32_t>>& rows, int32_t entries,
                  const uint32_t* forward, const uint32_t* inverse) {
  const int32_t n = static_cast<int32_t>(t.size());
  // The counts depend on the thresholds alone, so the positions can be forgotten here. They are
  // checked separately through the packed ranks.
  std::sort(t.begin(), t.end());
  // step_level[j] is the last level that still uses step_combo[j]. If the dots change at levels 10
  // and 200, the levels are 9, 199 and 255, and the combinations start with 0, the empty cell.
  std::vector<int32_t> step_level;
  std::vector<int32_t> step_combo = {0};
  int32_t previous_key = 0, previous_total = 0;
  // Row 0 is not read, as level 0 belongs to the empty first step whatever the table says.
  for (int32_t v = 1; v <= 255; ++v) {
    const std::vector<int32_t>& row = rows[v];
    Triple c{0, 0, 0};
    if (row.size() == 1) {
      c.small = Below(t, 0, row[0]);
      // A level whose count does not rise above the highest so far opens no step and stays with
      // the step before it, so a dip in the table has no effect.
      if (c.small <= previous_key) continue;
      previous_key = c.small;
    } else {
      // The larger dots take the lowest thresholds and each smaller size starts where the larger
      // one stopped. With thresholds 100, 200, 300, 400 and the row 350, 250, 150, one large, one
      // medium and one small dot result, and the last position stays empty.
      c.large = Below(t, 0, row[2]);
      c.medium = Below(t, c.large, row[1]);
      c.small = Below(t, c.large + c.medium, row[0]);
      // Counts are at most 16 and so fit below 32, which keeps the three fields apart and makes
      // one more large dot outweigh any number of smaller ones.
      const int32_t key = c.large * 1024 + c.medium * 32 + c.small;
      // The key has to rise and the number of dots must not fall. After two small dots, a single
      // large one has the higher key, 1024 against 2, but is skipped because the total would drop
      // from 2 to 1.
      if (key <= previous_key || c.large + c.medium + c.small < previous_total) continue;
      previous_key = key;
      previous_total = c.large + c.medium + c.small;
    }
    step_level.push_back(v - 1);
    step_combo.push_back(IndexOf(n, c));
  }
  step_level.push_back(255);
  // Counts the changes of combination, so there are s + 1 steps to store, numbered 0 to s.
  const int32_t s = static_cast<int32_t>(step_level.size()) - 1;
  ModelCell cell;
  cell.levels.assign(entries, 0);
  cell.combos.assign(entries, 0);
  // All s + 1 steps fit, and the unused entries after them stay 0.
  if (s < entries) {
    for (int32_t j = 0; j <= s; ++j) {
      cell.levels[j] = static_cast<uint8_t>(step_level[j]);
      cell.combos[j] = static_cast<uint16_t>(step_combo[j]);
    }
    return cell;
  }
  // The number of leading steps stored as they are; the later ones are merged in pairs, except the
  // last. For 32 entries and s = 40 this is 22: steps 0 to 21 stay, 22 to 39 make 9 pairs, and
  // step 40 takes the last entry.
  const int32_t kept = 2 * entries - s - 2;
  if (kept < 0) {
    cell.refused = true;
    return cell;
  }
  int32_t out = 0;
  for (int32_t j = 0; j < kept; ++j, ++out) {
    cell.levels[out] = static_cast<uint8_t>(step_level[j]);
    cell.combos[out] = static_cast<uint16_t>(step_combo[j]);
  }
  // A merged pair gets the mean of its two end levels but the combination of its first step, the
  // one with the lower key.
  for (int32_t j = kept; out < entries - 1; j += 2, ++out) {
    cell.levels[out] = MeanLevel(forward, inverse, step_level[j], step_level[j + 1]);
    cell.combos[out] = static_cast<uint16_t>(step_combo[j]);
  }
  // The last step is kept out of the merging, so the table ends at 255 with the fullest
  // combination reached.
  cell.levels[out] = 255;
  cell.combos[out] = static_cast<uint16_t>(step_combo[s]);
  return cell;
}

// ---- Fixtures --------------------------------------------------------------

struct Tone {
  uint32_t forward[256];
  // One entry more than there are high bytes, because interpolation at index 255 also reads entry
  // 256.
  uint32_t inverse[257];
};

Tone ToneOf(int32_t g0, int32_t g255) {
  // EXPECT is used because ASSERT returns without a value, which does not compile in a function
  // that returns a Tone.
  Tone t{};
  EXPECT_EQ(ToneTable_Forward(t.forward, g0, g255), 0);
  EXPECT_EQ(ToneTable_Inverse(t.inverse, g0, g255), 0);
  return t;
}

class MultiLevelMapTest : public engine_test::DitherFixture {
 protected:
  // A screen record of `cells` cells of w x h positions, thresholds per cell
  // in position order.
  QCE_SCREEN_CELLS* Screen(int32_t w, int32_t h, const std::vector<std::vector<uint16_t>>& cells) {
    // The records and arrays made by these helpers come from pool_, so no test frees them one by
    // one.
    const int32_t n = w * h;
    auto* s = Pool_New<QCE_SCREEN_CELLS>(pool_);
    s->cell_width = w;
    s->cell_height = h;
    // The cells lie side by side in a single row, so cell c owns the n entries from c * n in both
    // arrays.
    s->cells_per_row = static_cast<int32_t>(cells.size());
    s->cells_per_column = 1;
    // Any value would do for these tests, as the shift is only compared with the copy in the map.
    s->x_shift = 4;
    s->sorted = static_cast<uint16_t*>(Pool_Alloc(pool_, static_cast<int32_t>(cells.size()) * n * 2));
    s->ranks = static_cast<uint8_t*>(Pool_Alloc(pool_, static_cast<int32_t>(cells.size()) * n));
    for (size_t c = 0; c < cells.size(); ++c) {
      std::vector<int32_t> order(n);
      std::iota(order.begin(), order.end(), 0);
      // Sorts positions rather than thresholds. Stability gives equal thresholds, which random
      // cells may contain, ranks in position order, so the ranks stay a permutation of 0 to n - 1.
      std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return cells[c][a] < cells[c][b]; });
      for (int32_t r = 0; r < n; ++r) {
        // The two arrays are indexed in opposite ways, sorted by rank and ranks by position. A
        // cell 300, 100, 200 gives the sorted values 100, 200, 300 and the ranks 2, 0, 1.
        s->sorted[c * n + r] = cells[c][order[r]];
        s->ranks[c * n + order[r]] = static_cast<uint8_t>(r);
      }
    }
    return s;
  }
  // A level table of rows[v] for 256 (or `count`) rows.
  QCE_LEVEL_TABLE Table(const std::vector<std::vector<int32_t>>& rows) {
    QCE_LEVEL_TABLE t{};
    t.rows = static_cast<int32_t>(rows.size());
    // The first row sets the width for the whole table, so `rows` must not be empty and its rows
    // must be equally long.
    t.columns = static_cast<int32_t>(rows[0].size());
    t.values = static_cast<int32_t*>(Pool_Alloc(pool_, t.rows * t.columns * 4));
    for (int32_t r = 0; r < t.rows; ++r)
      for (int32_t j = 0; j < t.columns; ++j) t.values[r * t.columns + j] = rows[r][j];
    for (int32_t j = 0; j < t.columns; ++j) t.header[j] = 40 * (j + 1);
    return t;
  }
  // The map against the model, cell by cell.
  void ExpectModel(const std::vector<std::vector<uint16_t>>& cells, int32_t w, int32_t h,
                   const std::vector<std::vector<int32_t>>& rows, int32_t kind, const Tone& tone,
                   const std::string& what) {
    const int32_t n = w * h;
    // Kinds 2 and 3 fix the number of entries at 32 and 64. Kind 1 takes it from the cell size, 32
    // for 8 positions and 64 for 16.
    const int32_t entries = kind == 2 ? 32 : kind == 3 ? 64 : n == 8 ? 32 : 64;
    QCE_LEVEL_TABLE table = Table(rows);
    // Cleared first, so that an error left by an earlier call cannot pass for the one expected
    // below.
    QCE_SetError(0);
    QCE_MULTI_LEVEL_MAP* map =
        MultiLevel_BuildTables(Screen(w, h, cells), tone.inverse, tone.forward, &table, kind, pool_);
    bool refused = false;
    std::vector<ModelCell> model;
    for (const auto& c : cells) {
      model.push_back(ModelOf(c, rows, entries, tone.forward, tone.inverse));
      // One cell with too many steps is enough to refuse the map of the whole screen, even if the
      // others would fit.
      refused = refused || model.back().refused;
    }
    if (refused) {
      EXPECT_EQ(map, nullptr) << what;
      EXPECT_EQ(QCE_GetLastError(nullptr), kErrMapSteps) << what;
      return;
    }
    ASSERT_NE(map, nullptr) << what;
    EXPECT_EQ(map->entries, entries) << what;
    // The sizes leave room beyond the 165 and 969 combinations that 8 and 16 positions can have.
    EXPECT_EQ(map->combination_count, n == 8 ? 256 : 1024) << what;
    EXPECT_EQ(map->cell_width, w);
    EXPECT_EQ(map->cells_per_row, static_cast<int32_t>(cells.size()));
    EXPECT_EQ(map->x_shift, 4);
    for (size_t c = 0; c < cells.size(); ++c) {
      const std::vector<uint8_t> levels(map->step_levels + c * entries, map->step_levels + (c + 1) * entries);
      const std::vector<uint16_t> combos(map->step_combinations + c * entries,
                                         map->step_combinations + (c + 1) * entries);
      EXPECT_EQ(levels, model[c].levels) << what << " cell " << c;
      EXPECT_EQ(combos, model[c].combos) << what << " cell " << c;
      // Ranks: position p's rank in its bits.
      uint64_t packed = 0;
      // The ranks form a 64 bit number stored low byte first, so it is put together from the last
      // byte down. Sixteen ranks of 4 bits fill it, and eight of 3 bits use the lower 24.
      for (int32_t b = 7; b >= 0; --b) packed = packed << 8 | map->packed_ranks[c * 8 + b];
      std::vector<uint16_t> sorted = cells[c];
      std::stable_sort(sorted.begin(), sorted.end());
      const int32_t bits = n == 8 ? 3 : 4;
      for (int32_t p = 0; p < n; ++p) {
        const uint32_t rank = static_cast<uint32_t>(packed >> (p * bits)) & ((1u << bits) - 1);
        ASSERT_LT(rank, static_cast<uint32_t>(n));
        // Compares thresholds instead of ranks, so positions with equal thresholds may be ranked
        // in either order.
        EXPECT_EQ(sorted[rank], cells[c][p]) << what << " cell " << c << " position " << p;
      }
    }
  }
};

std::vector<std::vector<uint16_t>> RandomCells(std::mt19937& rng, int32_t n, int32_t count) {
  // The top threshold of 4079 is one below the highest table value of 4080, so a full row can
  // reach every position of a cell.
  std::uniform_int_distribution<int32_t> threshold(0, 4079);
  std::vector<std::vector<uint16_t>> cells(count);
  for (auto& c : cells)
    for (int32_t p = 0; p < n; ++p) c.push_back(static_cast<uint16_t>(threshold(rng)));
  return cells;
}

// 256 rows of 1 or 3 columns; rising tables are running sums that grow with
// the level, the others random.
std::vector<std::vector<int32_t>> RandomRows(std::mt19937& rng, int32_t columns, bool rising) {
  std::vector<std::vector<int32_t>> rows(256, std::vector<int32_t>(columns, 0));
  std::uniform_int_distribution<int32_t> any(0, 4080);
  for (int32_t v = 0; v < 256; ++v) {
    if (!rising) {
      for (auto& x : rows[v]) x = any(rng);
      // Sorted downwards so that small >= medium >= large, as in running sums. From level to level
      // the rows still jump about, which exercises the rules that skip a level.
      if (columns == 3) std::sort(rows[v].rbegin(), rows[v].rend());
      continue;
    }
    const int32_t total = v * 4080 / 255;
    if (columns == 1) {
      rows[v][0] = total;
    } else {
      // Small, then medium, then large take over, as running sums.
      rows[v][0] = total;
      // Medium begins once the total passes 1020 and large once it passes 2720. At level 128 the
      // total is 2048, medium comes to 2056 and is cut to 2048 below, and large is still 0.
      rows[v][1] = std::max(0, total * 2 - 4080 / 2);
      rows[v][2] = std::max(0, total * 3 - 4080 * 2);
      rows[v][1] = std::min(rows[v][1], rows[v][0]);
      rows[v][2] = std::min(rows[v][2], rows[v][1]);
    }
  }
  return rows;
}

TEST_F(MultiLevelMapTest, CombinationListsCountAndCodeTheirTriples) {
  EXPECT_EQ(Triples(8).size(), 165u);
  EXPECT_EQ(Triples(16).size(), 969u);
  const Tone tone = ToneOf(100, 100);
  // A table of zeros leaves every cell empty, so no steps can be refused and the test sees just
  // the code list, which does not depend on the levels.
  const std::vector<std::vector<int32_t>> none(256, std::vector<int32_t>{0});
  std::mt19937 rng(1);
  for (int32_t n : {8, 16}) {
    QCE_LEVEL_TABLE table = Table(none);
    QCE_MULTI_LEVEL_MAP* map =
        MultiLevel_BuildTables(Screen(4, n / 4, RandomCells(rng, n, 1)), tone.inverse, tone.forward, &table, 1, pool_);
    ASSERT_NE(map, nullptr) << n;
    const std::vector<Triple> triples = Triples(n);
    for (size_t i = 0; i < triples.size(); ++i) ASSERT_EQ(map->codes[i], CodeOf(triples[i])) << n << " " << i;
    for (int32_t i = static_cast<int32_t>(triples.size()); i < map->combination_count; ++i)
      ASSERT_EQ(map->codes[i], 0u) << n << " " << i;
    // 1 large and 2 small: digits 1, 1, 3; 16 large: 16 digits 3.
    const uint32_t code = n == 8 ? map->codes[IndexOf(8, {1, 0, 2})] : map->codes[IndexOf(16, {16, 0, 0})];
    // The digits 1, 1, 3 give 16 + 4 + 3 = 23, and sixteen digits of 3 set all 32 bits.
    EXPECT_EQ(code, n == 8 ? 23u : 4294967295u);
  }
}

TEST_F(MultiLevelMapTest, ACellAboveEveryLevelHasTheOneRow255) {
  const Tone tone = ToneOf(100, 100);
  // No value in the table comes near the thresholds of 4000, so no level opens a step and the
  // single step runs from 0 to 255.
  QCE_LEVEL_TABLE table = Table(std::vector<std::vector<int32_t>>(256, std::vector<int32_t>{100, 50, 10}));
  QCE_MULTI_LEVEL_MAP* map = MultiLevel_BuildTables(Screen(4, 2, {std::vector<uint16_t>(8, 4000)}), tone.inverse,
                                                    tone.forward, &table, 1, pool_);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->step_levels[0], 255);
  EXPECT_EQ(map->step_combinations[0], 0);
  for (int32_t e = 1; e < map->entries; ++e) {
    EXPECT_EQ(map->step_levels[e], 0) << e;
    EXPECT_EQ(map->step_combinations[e], 0) << e;
  }
}

TEST_F(MultiLevelMapTest, RandomCellsAndTablesMatchTheModel) {
  // The fixed seed keeps the cells and tables repeatable from run to run.
  std::mt19937 rng(20261229);
  for (const Tone& tone : {ToneOf(100, 100), ToneOf(100, 60)})  // 60: merged means above 0xFFFF
    for (int32_t n : {8, 16})
      for (int32_t columns : {1, 3})
        for (bool rising : {true, false})
          for (int32_t kind : {1, 2, 3}) {
            const std::string what = "n " + std::to_string(n) + " columns " + std::to_string(columns) +
                                      (rising ? " rising" : " random") + " kind " + std::to_string(kind) +
                                      " g255 " + std::to_string(tone.forward[255]);
            // Cells of 8 positions are 2 x 4 here and 4 x 2 in other tests, so both shapes occur.
            // Where a table gives too many steps, ExpectModel expects a refusal instead of a map.
            ExpectModel(RandomCells(rng, n, 6), n == 8 ? 2 : 4, 4, RandomRows(rng, columns, rising), kind, tone,
                        what);
          }
}

// Rows that give a 16-position cell with thresholds 100, 200, ..., 1600 the
// steps of `count` triples of 16 dots in rising key order, one per level.
std::vector<std::vector<int32_t>> StepRows(int32_t count) {
  // With a constant total of 16, the rule on falling totals never drops a step, and large before
  // medium in the loops gives rising keys. There are 153 such triples, so `count` must lie between
  // 1 and 153.
  std::vector<Triple> order;
  for (int32_t a = 0; a <= 16; ++a)
    for (int32_t b = 0; a + b <= 16; ++b) order.push_back({a, b, 16 - a - b});
  // Lies just above the threshold of the last wanted dot: 3 dots give 301, which has 100, 200 and
  // 300 below it and nothing more.
  auto edge = [](int32_t dots) { return dots == 0 ? 0 : 100 * dots + 1; };
  std::vector<std::vector<int32_t>> rows(256, std::vector<int32_t>{0, 0, 0});
  for (int32_t v = 1; v < 256; ++v) {
    // Level v takes triple v - 1 until `count` is reached, and the levels after that repeat the
    // last one. The cell therefore changes exactly `count` times, which is s in ModelOf.
    const Triple& t = order[std::min(v, count) - 1];
    rows[v] = {edge(t.large + t.medium + t.small), edge(t.large + t.medium), edge(t.large)};
  }
  return rows;
}

TEST_F(MultiLevelMapTest, StepsUpToTwiceTheEntriesLessTwoMergeAndOneMoreIsRefused) {
  const Tone tone = ToneOf(100, 60);
  std::vector<uint16_t> cell;
  // The thresholds fall from 1600 at position 0 to 100 at position 15, so ranks run against
  // positions and packing the positions by mistake would show.
  for (int32_t p = 0; p < 16; ++p) cell.push_back(static_cast<uint16_t>(100 * (15 - p) + 100));
  for (int32_t kind : {2, 3}) {
    const int32_t e = kind == 2 ? 32 : 64;
    // The four edges for 32 entries: s = 31 fills the table exactly, 32 merges one pair, 62 merges
    // all but the last step, and 63 leaves -1 steps to keep and is refused.
    for (int32_t s : {e - 1, e, 2 * e - 2, 2 * e - 1})
      ExpectModel({cell}, 4, 4, StepRows(s), kind, tone, "kind " + std::to_string(kind) + " s " + std::to_string(s));
  }
  // The refused case really is refused (not merely agreed on by the model).
  QCE_LEVEL_TABLE table = Table(StepRows(63));
  EXPECT_EQ(MultiLevel_BuildTables(Screen(4, 4, {cell}), tone.inverse, tone.forward, &table, 2, pool_), nullptr);
}

TEST_F(MultiLevelMapTest, RefusesWhatItCannotMap) {
  const Tone tone = ToneOf(100, 100);
  QCE_SCREEN_CELLS* cells8 = Screen(4, 2, {std::vector<uint16_t>(8, 100)});
  QCE_LEVEL_TABLE ok = Table(std::vector<std::vector<int32_t>>(256, std::vector<int32_t>{200}));
  QCE_LEVEL_TABLE short_rows = Table(std::vector<std::vector<int32_t>>(255, std::vector<int32_t>{200}));
  QCE_LEVEL_TABLE two_columns = Table(std::vector<std::vector<int32_t>>(256, std::vector<int32_t>{200, 100}));
  // A table with too few rows reports its own error code. The other refusals return null and leave
  // the error at 0, so a caller has to test the pointer and not the error.
  const struct Case {
    const char* what;
    const QCE_SCREEN_CELLS* screen;
    const QCE_LEVEL_TABLE* table;
    int32_t kind;
    int32_t error;
  } cases[] = {
      {"fewer than 256 rows", cells8, &short_rows, 1, kErrMapRows},
      {"two columns", cells8, &two_columns, 1, 0},
      {"kind 0", cells8, &ok, 0, 0},
      {"kind 4", cells8, &ok, 4, 0},
      {"cells of 4 positions", Screen(2, 2, {std::vector<uint16_t>(4, 100)}), &ok, 2, 0},
  };
  for (const Case& c : cases) {
    QCE_SetError(0);
    EXPECT_EQ(MultiLevel_BuildTables(c.screen, tone.inverse, tone.forward, c.table, c.kind, pool_), nullptr)
        << c.what;
    EXPECT_EQ(QCE_GetLastError(nullptr), c.error) << c.what;
  }
  // The same cells and table succeed with a valid kind, so the refusals above come from the one
  // argument that was changed.
  EXPECT_NE(MultiLevel_BuildTables(cells8, tone.inverse, tone.forward, &ok, 1, pool_), nullptr);
}

// ---- Channel screens -------------------------------------------------------

class ChannelScreensTest : public MultiLevelMapTest {
 protected:
  void SetUp() override {
    // The base class has to go first, as the pool used in the following lines comes from it.
    MultiLevelMapTest::SetUp();
    dense_ = Pool_New<DENSE_LUT>(pool_);
    ToneTable_Forward(dense_->forward_tone, 100, 100);
    ToneTable_Inverse(dense_->inverse_tone, 100, 100);
    lut_ = {dense_, kLutTypeRgb};
    // Inks 0 and 1 share screen a and their table; ink 2 has screen a and a
    // table of its own; ink 3 has screen b and ink 0's table.
    auto* levels = Pool_New<QCE_LEVEL_TABLE_SET>(pool_);
    for (int32_t i = 0; i < 4; ++i) {
      std::vector<std::vector<int32_t>> rows(256, std::vector<int32_t>(3, 0));
      for (int32_t v = 0; v < 256; ++v) rows[v] = {v * 4, v * 2, i == 2 ? v * 3 : v};  // small, medium, large
      // Inks 0 and 1 get separate tables with equal contents, so planes can share a map only if
      // the tables are compared by value and not by address.
      levels->tables[i] = Table(rows);
      levels->capacity[i] = 256 * 3;
    }
    curve_.levels = levels;
    // Both screens draw from one generator in turn, which gives b other thresholds than a.
    std::mt19937 rng(7);
    QCE_SCREEN_CELLS* a = Screen(4, 4, RandomCells(rng, 16, 2));
    QCE_SCREEN_CELLS* b = Screen(4, 4, RandomCells(rng, 16, 2));
    auto* set = Pool_New<QCE_MATRIX_SET>(pool_);
    set->screens[0] = set->screens[1] = set->screens[2] = a;
    set->screens[3] = b;
    // Only dither level 0 has a matrix set, so the tests build from level 0 and use level 2 as a
    // refused one.
    dither_.level_count = 1;
    dither_.matrices[0] = set;
  }
  QCE_CHANNEL_SCREENS* Create(const QCE_LUT* lut, int32_t level, int32_t mode, int32_t* count) {
    return ChannelScreens_Create(lut, &curve_, &dither_, level, 2, 0, mode, count, ink_set_, pool_);
  }

  DENSE_LUT* dense_ = nullptr;
  QCE_LUT lut_{};
  CURVE_STAGE curve_{};
  DITHER_STAGE dither_{};
};

TEST_F(ChannelScreensTest, PlanesWithTheSameScreenAndLevelsShareOneMap) {
  // Starts at a value that is no valid count, so the check below proves that the call wrote it.
  int32_t count = -1;
  QCE_CHANNEL_SCREENS* screens = Create(&lut_, 0, 1, &count);
  ASSERT_NE(screens, nullptr);
  // Four planes need three maps: one for inks 0 and 1, one for the different table of ink 2 and
  // one for the different screen of ink 3.
  EXPECT_EQ(count, 3);
  // Plane order of ink set 1 is its ink order.
  EXPECT_EQ(screens->maps[1], screens->maps[0]);
  EXPECT_NE(screens->maps[2], screens->maps[0]);
  EXPECT_NE(screens->maps[3], screens->maps[0]);
  for (int32_t i = 4; i < kQceInkMax; ++i) EXPECT_EQ(screens->maps[i], nullptr);
  // The shared map is the map of the prepared (running-sum) table.
  EXPECT_EQ(screens->maps[0]->entries, 32);
}

TEST_F(ChannelScreensTest, RefusesLevelsModesAndLutsWithoutDoubleGammaCurves) {
  int32_t count = 0;
  // Wraps the same dense tables as lut_, so the type alone causes the refusal.
  QCE_LUT gray{dense_, kLutTypeGray};  // a type-17 LUT has no double-gamma curves
  const struct Case {
    const char* what;
    const QCE_LUT* lut;
    int32_t level;
    int32_t mode;
    int32_t error;
  } cases[] = {
      {"type-17 LUT", &gray, 0, 1, 7651},
      {"no LUT", nullptr, 0, 1, 7651},
      {"dither level 2", &lut_, 2, 1, 0},
      {"mode 2", &lut_, 0, 2, 0},
  };
  for (const Case& c : cases) {
    QCE_SetError(0);
    EXPECT_EQ(Create(c.lut, c.level, c.mode, &count), nullptr) << c.what;
    EXPECT_EQ(QCE_GetLastError(nullptr), c.error) << c.what;
  }
  // A screen stage over the type-17 LUT fails the same way.
  QCE_SetError(0);
  EXPECT_EQ(ScreenStage_Create(&gray, &curve_, &dither_, 2, 0, 1, ink_set_, pool_), nullptr);
  EXPECT_EQ(QCE_GetLastError(nullptr), 7651);
  // With the usable LUT the stage succeeds on the same inputs and reports the same three distinct
  // maps as ChannelScreens_Create.
  SCREEN_STAGE* stage = ScreenStage_Create(&lut_, &curve_, &dither_, 2, 0, 1, ink_set_, pool_);
  ASSERT_NE(stage, nullptr);
  EXPECT_EQ(stage->count, 3);
}

}  // namespace
