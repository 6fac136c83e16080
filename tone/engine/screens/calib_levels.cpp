// Level tables reshaped for the conversions that need other rows than the
// dot-size resource's: the monochrome set they are written into, the gray
// mapping, the 16-bit expansion and the doubling to 512 rows.
#include <cstring>

#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/screens/calib_set.h"

namespace {

constexpr int32_t kMonoRowsLut = 512;
constexpr int32_t kRows16 = 65535;
constexpr int32_t kRowsDoubled = 512;
constexpr int32_t kRowsSingle = 256;
constexpr int32_t kFractionSteps = 256;

// The 64-bit row index keeps the product from overflowing an int in tables of many columns and
// rows.
int32_t* Row(const QCE_LEVEL_TABLE& t, int64_t r) { return t.values + r * t.columns; }

// (diff x f +/- 128) / 256 truncated, added to a: the rounding of every
// interpolation between two rows.
int32_t Between(int32_t a, int32_t b, int32_t f) {
  // The sign of the added 128 makes rising and falling steps round alike, with halves going away
  // from a: from 0 to 1 at f = 128 the result is 1, from 1 to 0 it is 0.
  const int64_t diff = int64_t{b} - a;
  return static_cast<int32_t>((diff * f + (diff < 0 ? -128 : 128)) / kFractionSteps + a);
}

// The target record of an ink, when it can take rows x columns values.
QCE_LEVEL_TABLE* Target(QCE_LEVEL_TABLE_SET* set, int32_t ink, int64_t rows, int32_t columns) {
  // The record must already own a value buffer, as LevelTables_CreateMono gives it. The capacity
  // counts values, not rows.
  if (!set || ink < 0 || ink >= kQceInkMax || !set->tables[ink].values) return nullptr;
  return rows * columns <= set->capacity[ink] ? &set->tables[ink] : nullptr;
}

bool ValidSource(const QCE_LEVEL_TABLE* t) {
  return t && t->values && t->rows > 0 && t->columns > 0 && t->columns <= kLevelColumnsMax;
}

// Leaves the value pointer and the capacity alone. The two filling operations call it last, so a
// refused call does not change the target's shape.
void TakeShape(QCE_LEVEL_TABLE* target, const QCE_LEVEL_TABLE& source, int32_t rows) {
  target->rows = rows;
  target->columns = source.columns;
  std::memcpy(target->header, source.header, sizeof(source.header));
}

}  // namespace

QCE_LEVEL_TABLE_SET* LevelTables_CreateMono(const QCE_LEVEL_TABLE_SET* source, int32_t mode,
                                            const QCE_INK_SET* ink_set, QCE_POOL* pool) {
  const int32_t inks = InkSet_GetCount(ink_set);
  if (!source || inks < 1 || inks > kQceInkMax) return nullptr;
  auto* set = Pool_New<QCE_LEVEL_TABLE_SET>(pool);
  if (!set) return nullptr;
  for (int32_t i = 0; i < inks; ++i) {
    const QCE_LEVEL_TABLE& s = source->tables[i];
    // Room is reserved for the largest row count of the mode, whatever the source has. In mode 1 a
    // 256-row source with 3 columns gets a capacity of 1536 values while its row count stays 256,
    // which leaves space for 512 rows.
    const int32_t room = mode == 1 ? kMonoRowsLut : kRows16;
    if (s.columns <= 0 || s.columns > kLevelColumnsMax || s.rows <= 0 || s.rows > room) return nullptr;
    QCE_LEVEL_TABLE& t = set->tables[i];
    TakeShape(&t, s, mode == 1 ? s.rows : kRows16);
    set->capacity[i] = room * s.columns;
    t.values = static_cast<int32_t*>(
        Pool_Alloc(pool, static_cast<int32_t>(static_cast<size_t>(set->capacity[i]) * sizeof(int32_t))));
    if (!t.values) return nullptr;
  }
  return set;
}

int32_t LevelTable_MapThroughGray(const QCE_LEVEL_TABLE* source, int32_t ink, const int32_t* gray_map,
                                  int32_t buffer_position, int32_t buffer_count, QCE_LEVEL_TABLE_SET* target_set) {
  if (!ValidSource(source) || !gray_map || buffer_count <= 0 || buffer_position < 0 ||
      buffer_position >= buffer_count)
    return 1;
  QCE_LEVEL_TABLE* target = Target(target_set, ink, source->rows, source->columns);
  // Mapping in place is refused because the gray map may name any source row, including one that
  // an earlier output row would have overwritten.
  if (!target || target->values == source->values) return 1;
  const int32_t rows = source->rows;
  const int32_t m = source->columns;
  for (int32_t r = 0; r < rows; ++r) {
    // The map interleaves buffer_count entries per row: with 4 buffers, position 1 and row 3,
    // entry 13 is used. An entry of 0x0280 then means row 2 with fraction 128, halfway to row 3.
    const uint32_t entry = static_cast<uint32_t>(gray_map[static_cast<size_t>(r) * buffer_count + buffer_position]);
    const int32_t c = (entry >> 8) & 0xFF;
    const int32_t f = entry & 0xFF;
    int32_t* out = target->values + static_cast<size_t>(r) * m;
    // From the last source row on there is no neighbour to interpolate with, so the last row is
    // copied and the fraction ignored.
    if (c < rows - 1) {
      for (int32_t j = 0; j < m; ++j) out[j] = Between(Row(*source, c)[j], Row(*source, c + 1)[j], f);
    } else {
      std::memcpy(out, Row(*source, rows - 1), static_cast<size_t>(m) * sizeof(int32_t));
    }
  }
  TakeShape(target, *source, rows);
  return 0;
}

int32_t LevelTable_ExpandTo16Bit(const QCE_LEVEL_TABLE* source, int32_t ink, QCE_LEVEL_TABLE_SET* target_set) {
  // 256 rows between each pair of source rows must fit 65535.
  if (!ValidSource(source) || source->rows < 2 || source->rows > kRowsSingle) return 1;
  QCE_LEVEL_TABLE* target = Target(target_set, ink, kRows16, source->columns);
  if (!target || target->values == source->values) return 1;
  const int32_t m = source->columns;
  // The number of interpolated rows: 256 source rows have 255 gaps, which makes 65280.
  const int64_t last = int64_t{source->rows - 1} * kFractionSteps;
  for (int32_t i = 0; i + 1 < source->rows; ++i)
    for (int32_t k = 0; k < kFractionSteps; ++k) {
      int32_t* out = target->values + (int64_t{i} * kFractionSteps + k) * m;
      for (int32_t j = 0; j < m; ++j) out[j] = Between(Row(*source, i)[j], Row(*source, i + 1)[j], k);
    }
  // Row `last` repeats the final interpolated row, the one at fraction 255. With 256 source rows
  // that is row 65279 copied to 65280; rows 65281 to 65534 are then cleared, so that no output row
  // is left unset.
  std::memcpy(target->values + last * m, target->values + (last - 1) * m, static_cast<size_t>(m) * sizeof(int32_t));
  std::memset(target->values + (last + 1) * m, 0, static_cast<size_t>((kRows16 - last - 1) * m) * sizeof(int32_t));
  TakeShape(target, *source, kRows16);
  return 0;
}

// Works ink by ink and changes set b as it goes: when a later ink is refused, earlier ones already
// have their 512 rows. Only tables of 256 or 512 rows are accepted.
int32_t LevelTables_DoubleRows(const QCE_LEVEL_TABLE_SET* a, QCE_LEVEL_TABLE_SET* b, const QCE_INK_SET* ink_set,
                               QCE_POOL* pool) {
  const int32_t inks = InkSet_GetCount(ink_set);
  if (!a || !b || inks < 1 || inks > kQceInkMax) return 1;
  for (int32_t i = 0; i < inks; ++i) {
    QCE_LEVEL_TABLE& t = b->tables[i];
    const int32_t m = t.columns;
    if (!t.values || m <= 0 || m > kLevelColumnsMax) return 1;
    if (t.rows == kRowsDoubled) {
      const QCE_LEVEL_TABLE& s = a->tables[i];
      // The columns must match because the rows are copied as one block, without regard to column
      // boundaries.
      if (!s.values || s.rows != kRowsDoubled || s.columns != m || b->capacity[i] < kRowsDoubled * m) return 1;
      std::memcpy(t.values, s.values, static_cast<size_t>(kRowsDoubled) * m * sizeof(int32_t));
      continue;
    }
    if (t.rows != kRowsSingle) return 1;
    auto* doubled = static_cast<int32_t*>(
        Pool_Alloc(pool, static_cast<int32_t>(static_cast<size_t>(kRowsDoubled) * m * sizeof(int32_t))));
    if (!doubled) return 1;
    const QCE_LEVEL_TABLE d = {kRowsDoubled, m, {}, doubled};
    // Source row 255 has no successor to average with, so both of its output rows are plain copies
    // and the loop starts at 254.
    std::memcpy(Row(d, 510), Row(t, 255), static_cast<size_t>(m) * sizeof(int32_t));
    std::memcpy(Row(d, 511), Row(t, 255), static_cast<size_t>(m) * sizeof(int32_t));
    for (int32_t n = 254; n >= 0; --n) {
      int32_t* even = Row(d, 2 * n);
      int32_t* odd = Row(d, 2 * n + 1);
      // The sums show how much the halving below lost over the whole row. For rows {4, 3} and {3,
      // 4} both means round down to 3, the sums are 7 and 6, and the odd row becomes {4, 3} again.
      int64_t even_sum = 0;
      int64_t odd_sum = 0;
      for (int32_t j = 0; j < m; ++j) {
        even[j] = Row(t, n)[j];
        odd[j] = static_cast<int32_t>((int64_t{Row(t, n)[j]} + Row(t, n + 1)[j]) >> 1);
        even_sum += even[j];
        odd_sum += odd[j];
      }
      // A mean that only lost the rounding of one column keeps the row below.
      if (even_sum - odd_sum == 1) std::memcpy(odd, even, static_cast<size_t>(m) * sizeof(int32_t));
    }
    // Values, row count and capacity change together, once the new rows are complete. The header
    // stays, since doubling does not touch the columns.
    t.values = doubled;
    t.rows = kRowsDoubled;
    b->capacity[i] = kRowsDoubled * m;
  }
  return 0;
}
