// Dot-size level tables from the dot-size resource, their comparisons and
// copies, and the reshaping into the kernels' form (running sums, three
// columns).
#include "tone/engine/screens/level_tables.h"

#include <cstring>

#include "tone/engine/base/parse_fail.h"
#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/resources/dot_resources.h"

namespace {

constexpr int32_t kErrFreeNull = 6701;
constexpr int32_t kErrNoRows = 6751;
constexpr int32_t kErrRows = 6752;
constexpr int32_t kErrFullScale = 6753;
constexpr int32_t kErrDotCount = 6754;
constexpr int32_t kErrDotValues = 6755;
constexpr int32_t kErrEmptyDot = 6756;
constexpr int32_t kErrDoubleGamma = 6758;

constexpr int32_t kReducedColumns = 3;

// The null test comes first, so callers can pass a set they have not checked; valid indices run
// from 0 to kQceInkMax - 1.
bool ValidInk(const QCE_LEVEL_TABLE_SET* set, int32_t ink) { return set && ink >= 0 && ink < kQceInkMax; }

// Both factors are widened before the product. A negative count would turn into a huge size, which
// is why LevelTable_CopyValues and LevelTable_Compare test the signs before they call this.
size_t Count(const QCE_LEVEL_TABLE& t) { return static_cast<size_t>(t.rows) * static_cast<size_t>(t.columns); }

// Only the header entries of the columns in use are compared, and the loop stops at the end of the
// header array even if the column count is larger.
bool SameShape(const QCE_LEVEL_TABLE& a, const QCE_LEVEL_TABLE& b) {
  if (a.rows != b.rows || a.columns != b.columns) return false;
  for (int32_t j = 0; j < a.columns && j < kLevelColumnsMax; ++j)
    if (a.header[j] != b.header[j]) return false;
  return true;
}

// One ink's record from the resource; false on any refusal.
bool FillInk(const QCE_SMB_RES* smb, int32_t code, int32_t levels, int32_t* required_rows, QCE_LEVEL_TABLE* t,
             QCE_POOL* pool) {
  const int32_t rows = SmbRes_GetRowCount(smb, code);
  if (rows == 0) return ParseFail(kErrNoRows);
  // The first ink fixes the row count when the caller passed 0. The value goes back through the
  // pointer, so every later ink is held to it.
  if (*required_rows == 0) *required_rows = rows;
  if (rows != *required_rows) return ParseFail(kErrRows);
  if (SmbRes_GetMaxValue(smb, code) != kLevelFullScale) return ParseFail(kErrFullScale);
  const int32_t columns = SmbRes_GetDotCount(smb, code);
  // The upper bound protects the fixed-size header that is filled below; the count must also equal
  // the ink's levels.
  if (columns <= 0 || columns > kLevelColumnsMax || columns != levels) return ParseFail(kErrDotCount);
  t->rows = rows;
  t->columns = columns;
  for (int32_t j = 0; j < columns; ++j) t->header[j] = SmbRes_GetDotValue(smb, code, j);
  // Computed in 64 bits because the pool takes a 32-bit size and the product may exceed it.
  const int64_t bytes = int64_t{rows} * columns * static_cast<int64_t>(sizeof(int32_t));
  if (bytes > INT32_MAX) return false;
  t->values = static_cast<int32_t*>(Pool_Alloc(pool, static_cast<int32_t>(bytes)));
  if (!t->values) return false;
  // Each amount must be zero or more and each row may add up to 4080 at most. Amounts of 4000 and
  // 80 pass, 4000 and 81 do not. These refusals return plain false without a code of their own.
  for (int32_t r = 0; r < rows; ++r) {
    int32_t sum = 0;
    for (int32_t j = 0; j < columns; ++j) {
      const int32_t v = SmbRes_GetTableValue(smb, code, j, r);
      if (v < 0) return false;
      sum += v;
      t->values[static_cast<size_t>(r) * columns + j] = v;
    }
    if (sum > kLevelFullScale) return false;
  }
  // Zeros are skipped and every other value is held against the last non-zero one: 3, 0, 7 passes
  // and 7, 0, 3 fails. Starting from 0 also refuses negative values.
  int32_t previous = 0;
  for (int32_t j = 0; j < columns; ++j) {
    if (t->header[j] == 0) continue;
    if (t->header[j] < previous) return ParseFail(kErrDotValues);
    previous = t->header[j];
  }
  // A column whose dot value is 0 stands for no dot, so an amount in any of its rows is refused.
  for (int32_t j = 0; j < columns; ++j) {
    if (t->header[j] != 0) continue;
    for (int32_t r = 0; r < rows; ++r)
      if (t->values[static_cast<size_t>(r) * columns + j] != 0) return ParseFail(kErrEmptyDot);
  }
  return true;
}

}  // namespace

QCE_LEVEL_TABLE_SET* LevelTables_Create(const QCE_SMB_RES* smb, int32_t required_rows, const QCE_INK_SET* ink_set,
                                        QCE_POOL* pool) {
  const int32_t inks = InkSet_GetCount(ink_set);
  if (!smb || inks < 1 || inks > kQceInkMax || required_rows < 0) return nullptr;
  auto* set = Pool_New<QCE_LEVEL_TABLE_SET>(pool);
  if (!set) return nullptr;
  // Shared by all FillInk calls: it carries the row count from one ink to the next.
  int32_t rows = required_rows;
  for (int32_t i = 0; i < inks; ++i) {
    if (!FillInk(smb, InkSet_GetCode(ink_set, i), InkSet_GetLevels(ink_set, i), &rows, &set->tables[i], pool))
      return nullptr;
    // Cannot overflow, since FillInk has already limited the same product times four bytes to
    // INT32_MAX.
    set->capacity[i] = set->tables[i].rows * set->tables[i].columns;
  }
  const int32_t code0 = InkSet_GetCode(ink_set, 0);
  const int32_t dg0 = SmbRes_GetDg0(smb, code0);
  const int32_t dg255 = SmbRes_GetDg255(smb, code0);
  // A -1 in the first ink's pair fails at once. A later ink with -1 fails too, because it then
  // differs from the first.
  bool agree = dg0 != -1 && dg255 != -1;
  for (int32_t i = 1; i < inks && agree; ++i) {
    const int32_t code = InkSet_GetCode(ink_set, i);
    agree = SmbRes_GetDg0(smb, code) == dg0 && SmbRes_GetDg255(smb, code) == dg255;
  }
  if (!agree) {
    QCE_SetError(kErrDoubleGamma);
    return nullptr;
  }
  return set;
}

// A pool error does not stop the loop: the remaining arrays and the set are still released, and
// the first non-zero result is returned. The set goes last because it holds the array pointers.
int32_t LevelTables_Free(QCE_LEVEL_TABLE_SET* set, QCE_POOL* pool) {
  if (!set) return kErrFreeNull;
  int32_t result = 0;
  for (QCE_LEVEL_TABLE& t : set->tables) {
    const int32_t r = Pool_Free(pool, t.values);
    if (result == 0) result = r;
  }
  const int32_t r = Pool_Free(pool, set);
  return result != 0 ? result : r;
}

// The whole header array is compared, entries beyond the columns included, so stale values there
// make two sets differ. LevelTable_Compare is the one that looks at the amounts.
int32_t LevelTables_Equal(const QCE_LEVEL_TABLE_SET* a, const QCE_LEVEL_TABLE_SET* b) {
  if (!a || !b) return 1;
  for (int32_t i = 0; i < kQceInkMax; ++i) {
    const QCE_LEVEL_TABLE& x = a->tables[i];
    const QCE_LEVEL_TABLE& y = b->tables[i];
    if (x.rows != y.rows || x.columns != y.columns ||
        std::memcmp(x.header, y.header, sizeof(x.header)) != 0)
      return 1;
  }
  return 0;
}

// Nothing is written to the output record until the allocation has succeeded, so a failure leaves
// it as it was. The caller owns the new array.
int32_t LevelTables_CopyRow(const QCE_LEVEL_TABLE_SET* set, QCE_LEVEL_TABLE* out, int32_t ink, QCE_POOL* pool) {
  if (!ValidInk(set, ink) || !out) return 1;
  const QCE_LEVEL_TABLE& t = set->tables[ink];
  if (!t.values || t.rows <= 0 || t.columns <= 0 || t.columns > kLevelColumnsMax) return 1;
  const int64_t bytes = static_cast<int64_t>(Count(t) * sizeof(int32_t));
  if (bytes > INT32_MAX) return 1;
  auto* values = static_cast<int32_t*>(Pool_Alloc(pool, static_cast<int32_t>(bytes)));
  if (!values) return 1;
  std::memcpy(values, t.values, static_cast<size_t>(bytes));
  *out = t;
  // The record copy above also copied the set's own pointer; without this line both records would
  // share one array.
  out->values = values;
  return 0;
}

// The output's rows, its values pointer and its header entries beyond the columns keep what they
// held before.
int32_t LevelTables_GetRowHeader(const QCE_LEVEL_TABLE_SET* set, QCE_LEVEL_TABLE* out, int32_t ink) {
  if (!ValidInk(set, ink) || !out) return 1;
  const QCE_LEVEL_TABLE& t = set->tables[ink];
  if (t.columns < 0 || t.columns > kLevelColumnsMax) return 1;
  for (int32_t j = 0; j < t.columns; ++j) out->header[j] = t.header[j];
  out->columns = t.columns;
  return 0;
}

int32_t LevelTable_CopyValues(const QCE_LEVEL_TABLE* source, QCE_LEVEL_TABLE* destination) {
  if (!source || !destination || !source->values || !destination->values || !SameShape(*source, *destination))
    return 1;
  if (source->rows < 0 || source->columns < 0) return 1;
  // memmove allows both records to point at the same array.
  std::memmove(destination->values, source->values, Count(*source) * sizeof(int32_t));
  return 0;
}

int32_t LevelTable_Compare(const QCE_LEVEL_TABLE* records, int32_t i, int32_t j) {
  if (!records || i < 0 || j < 0 || i >= kQceInkMax || j >= kQceInkMax) return 1;
  const QCE_LEVEL_TABLE& a = records[i];
  const QCE_LEVEL_TABLE& b = records[j];
  if (!SameShape(a, b)) return 1;
  // One shared array needs no comparison, and two records without values also count as equal here.
  if (a.values == b.values) return 0;
  if (!a.values || !b.values || a.rows < 0 || a.columns < 0) return 1;
  return std::memcmp(a.values, b.values, Count(a) * sizeof(int32_t)) == 0 ? 0 : 1;
}

int32_t LevelTable_Accumulate(QCE_LEVEL_TABLE* record) {
  if (!record || !record->values) return 1;
  const int32_t columns = record->columns;
  for (int32_t r = 0; r < record->rows; ++r) {
    int32_t* row = record->values + static_cast<size_t>(r) * columns;
    // Runs from right to left so that row[j + 1] is already a sum: 10, 20, 30 becomes 60, 50, 30.
    // A second call would sum the sums, so a record goes through this once.
    for (int32_t j = columns - 2; j >= 0; --j) row[j] += row[j + 1];
  }
  return 0;
}

int32_t LevelTable_ReduceToThree(QCE_LEVEL_TABLE* record, int32_t mode) {
  if (!record || !record->values || (mode != 0 && mode != 1)) return 1;
  const int32_t columns = record->columns;
  if (columns <= kReducedColumns) return 0;
  if (columns > kLevelColumnsMax) return 1;
  // Mode 0 starts at column 3 and mode 1 at column 0.
  const int32_t first = mode == 0 ? kReducedColumns : 0;
  // Row r's three values go to r x 3, never past row r's old start, so the
  // rows can be rewritten in place front to back.
  for (int32_t r = 0; r < record->rows; ++r) {
    const int32_t* row = record->values + static_cast<size_t>(r) * columns;
    int32_t kept[kReducedColumns] = {0, 0, 0};
    // Columns past the end stay 0: four columns in mode 0 give row[3], 0, 0. The local copy keeps
    // source and target apart where they overlap, as in row 0.
    for (int32_t j = 0; j < kReducedColumns && first + j < columns; ++j) kept[j] = row[first + j];
    std::memcpy(record->values + static_cast<size_t>(r) * kReducedColumns, kept, sizeof(kept));
  }
  const size_t kept_values = static_cast<size_t>(record->rows) * kReducedColumns;
  // Count must still see the old column number here, so the record's columns change only
  // afterwards. With 256 rows of 6, the first 768 values are kept and the other 768 cleared.
  std::memset(record->values + kept_values, 0, (Count(*record) - kept_values) * sizeof(int32_t));
  if (mode == 1)
    for (int32_t j = 0; j < kReducedColumns; ++j) record->header[j] = record->header[kReducedColumns + j];
  for (int32_t j = kReducedColumns; j < kLevelColumnsMax; ++j) record->header[j] = 0;
  record->columns = kReducedColumns;
  return 0;
}
