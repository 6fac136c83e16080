/*
 * Builds one object with the threshold matrices of each level and ink column plus the origin
 * table, and answers queries on it by level and ink. DitherSet_Create works in a fixed order: a
 * grid of matrix ids, then a matrix for each filled slot, then the origins. Slots with equal ids
 * share one matrix object, which DitherSet_Destroy has to allow for. Queries by ink go through
 * Matrix, which asks the ink set for the column, so the ink set must outlive the dither set. The
 * matrices and origin records point into the provider's bytes, which must stay valid as well.
 */
#include "tone/engine/resources/dither_set.h"

#include "common/byte_reader.h"
#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/parse_fail.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/resources/dither_matrix.h"
#include "tone/engine/resources/resource_provider.h"

namespace {

constexpr int32_t kErrDestroyNull = 4801;
constexpr int32_t kErrOriginsFreeNull = 5001;
constexpr int32_t kErrOriginsMagic = 5051;
constexpr int32_t kErrOriginsForm = 5052;
constexpr int32_t kErrOriginsColumn = 5053;
constexpr int32_t kErrOriginsDenominator = 5054;
constexpr int32_t kErrIdsMagic = 5151;
constexpr int32_t kErrIdsForm = 5152;
constexpr int32_t kErrIdsColumn = 5153;
constexpr int32_t kErrIdsInkCount = 5155;
constexpr int32_t kErrIdsLevelCount = 5156;

constexpr char kIdsMagic[] = "\xFC\xF9\x2E\xB8";
constexpr char kOriginsMagic[] = "\xE7\xCB\x0D\xFF";
constexpr size_t kIdsTable = 16;
constexpr size_t kOriginsHeader = 20;
constexpr size_t kOriginBytes = 6;

// A parsed kind-5 table: per level the ink count's matrix ids.
struct DitherIds {
  int32_t ink_count;
  int32_t level_count;
  // Each used pointer leads to ink_count little-endian 16-bit ids inside the resource; entries
  // from level_count on are not set by ParseIds.
  const uint8_t* levels[kDitherLevelMax];
};

bool ParseIds(const ByteReader& in, QCE_STRNCMP_FUNC compare_n, DitherIds* ids) {
  if (!in.Fits(4, 4) || compare_n(reinterpret_cast<const char*>(in.data() + 4), kIdsMagic, 4) != 0)
    return ParseFail(kErrIdsMagic);
  if (!in.Fits(0, kIdsTable)) return false;
  const int32_t form = in.U8At(8);
  if (form != 1 && form != 2) return ParseFail(kErrIdsForm);
  ids->ink_count = in.U8At(9);
  if (ids->ink_count > kQceInkMax) return ParseFail(kErrIdsInkCount);
  // Form 1 has a single level and no count byte to read. The limit that follows keeps the loop
  // inside levels[].
  ids->level_count = form == 1 ? 1 : in.U8At(10);
  if (ids->level_count < 1 || ids->level_count > kDitherLevelMax) return ParseFail(kErrIdsLevelCount);
  const size_t table_bytes = 2 * static_cast<size_t>(ids->ink_count);
  for (int32_t level = 0; level < ids->level_count; ++level) {
    // In form 1 the ids start right at byte 16. In form 2 that place holds one 32-bit offset per
    // level, counted from the start of the resource, so level 2 finds its offset at byte 24. Both
    // the offset word and the ids it leads to are checked before use.
    size_t table = kIdsTable;
    if (form == 2) {
      if (!in.Fits(kIdsTable + 4 * static_cast<size_t>(level), 4)) return false;
      table = in.Le32At(kIdsTable + 4 * static_cast<size_t>(level));
    }
    if (!in.Fits(table, table_bytes)) return false;
    ids->levels[level] = in.data() + table;
  }
  return true;
}

QCE_ORIGIN_TABLE* ParseOrigins(const ByteReader& in, QCE_STRNCMP_FUNC compare_n, QCE_POOL* pool) {
  if (!in.Fits(4, 4) || compare_n(reinterpret_cast<const char*>(in.data() + 4), kOriginsMagic, 4) != 0) {
    ParseFail(kErrOriginsMagic);
    return nullptr;
  }
  if (!in.Fits(0, kOriginsHeader)) return nullptr;
  if (in.Le32At(8) != 1) {
    ParseFail(kErrOriginsForm);
    return nullptr;
  }
  const uint32_t records = in.Le32At(12);
  const uint32_t count = in.Le32At(16);
  // The record range is checked before the table is allocated, so a bad offset or count costs no
  // pool memory.
  if (!in.Fits(records, static_cast<size_t>(count) * kOriginBytes)) return nullptr;
  auto* table = Pool_New<QCE_ORIGIN_TABLE>(pool);
  if (!table) return nullptr;
  table->form = 1;
  table->ink_count = static_cast<int32_t>(count);
  // The resource has one set of records, so each level gets the same pointer, and Origin can index
  // by level without a special case.
  for (const uint8_t*& r : table->records) r = in.data() + records;
  return table;
}

const QCE_DITHER_MATRIX* Matrix(const QCE_DITHER_SET* set, int32_t level, int32_t ink) {
  if (!set || level < 0 || level >= kDitherLevelMax) return nullptr;
  // The matrix grid is indexed by the ink's order, not by the ink index the caller passes. An
  // order outside the grid gives null, which the accessors turn into -1.
  const int32_t column = InkSet_GetOrder(set->ink_set, ink);
  return column >= 0 && column < kQceInkMax ? set->matrix[level][column] : nullptr;
}

// Hides plain matrices from the tile queries. Their tile sizes are zero, so the per-row and
// per-column divisions must not see them.
const QCE_DITHER_MATRIX* Tiled(const QCE_DITHER_SET* set, int32_t level, int32_t ink) {
  const QCE_DITHER_MATRIX* m = Matrix(set, level, ink);
  return m && m->kind == 1 ? m : nullptr;
}

// Taking the member as a pointer lets the plain getters share one null test and one -1 answer.
int32_t Field(const QCE_DITHER_MATRIX* m, int32_t QCE_DITHER_MATRIX::*field) { return m ? m->*field : -1; }

// numerator x size / denominator + addend from bytes 0..2 (x) or 3..5 (y)
// of the ink's origin record.
int32_t Origin(const QCE_DITHER_SET* set, int32_t level, int32_t ink, int32_t axis) {
  const QCE_DITHER_MATRIX* m = Matrix(set, level, ink);
  // The matrix is looked up first because its size enters the formula. A non-null result also
  // proves that the ink's column is not negative, so only the upper end is tested below.
  if (!m || !set->origins) return -1;
  const int32_t column = InkSet_GetOrder(set->ink_set, ink);
  if (column >= set->origins->ink_count) {
    ParseFail(kErrOriginsColumn);
    return -1;
  }
  // The axis moves the pointer on by three bytes, after which r[0], r[1] and r[2] are numerator,
  // denominator and addend for either axis.
  const uint8_t* r = set->origins->records[level] + kOriginBytes * static_cast<size_t>(column) + 3 * axis;
  if (r[1] == 0) {
    ParseFail(kErrOriginsDenominator);
    return -1;
  }
  // Tiled sizes are 32-bit: an origin past the 32-bit range is unavailable.
  const int64_t origin = int64_t{r[0]} * (axis == 0 ? m->width : m->height) / r[1] + r[2];
  // The product is formed in 64 bits and multiplied before dividing, so the fraction is cut only
  // once: 1, 2, 3 with a width of 129 gives 129 / 2 + 3 = 67.
  return origin <= INT32_MAX ? static_cast<int32_t>(origin) : -1;
}

// A resource's bytes; an empty view when it is missing.
ByteReader Fetch(QCE_PROVIDER* provider, int32_t id, int32_t kind) {
  int32_t n = 0;
  const uint8_t* data = Provider_GetResource(provider, id, kind, &n);
  return ByteReader(data, static_cast<size_t>(n));
}

// The matrix id of every level and ink column; -1 where none.
bool FillIds(QCE_DITHER_SET* set, int32_t dither_id, int32_t ink_count, QCE_STRNCMP_FUNC compare_n,
             QCE_PROVIDER* provider, int32_t ids[kDitherLevelMax][kQceInkMax]) {
  // Ids read from a table are 16-bit and lie in 0..65535, so -1 cannot be mistaken for one of
  // them.
  for (int32_t l = 0; l < kDitherLevelMax; ++l)
    for (int32_t c = 0; c < kQceInkMax; ++c) ids[l][c] = -1;
  const ByteReader data = Fetch(provider, dither_id, kResKindDitherIds);
  if (!data.data()) return false;
  // The error word is read before ParseIds can change it, so that the reset below happens only if
  // it was clear and an older error is not wiped.
  const int32_t error_before = QCE_GetLastError(nullptr);
  DitherIds table{};
  if (!ParseIds(data, compare_n, &table)) {
    // Not a table: the id names the one matrix of every ink. The parse's
    // own error is no failure.
    if (error_before == 0) QCE_SetError(0);
    set->level_count = 1;
    for (int32_t c = 0; c < ink_count; ++c) ids[0][c] = dither_id;
    return true;
  }
  // The table may have more columns than the ink set but not fewer, since the loop below reads
  // ink_count ids from each level.
  if (ink_count > table.ink_count) return ParseFail(kErrIdsColumn);
  set->level_count = table.level_count;
  for (int32_t l = 0; l < table.level_count; ++l)
    for (int32_t c = 0; c < ink_count; ++c) ids[l][c] = LoadLe16(table.levels[l] + 2 * c);
  return true;
}

// The matrix object an earlier slot with the same id holds, or null.
QCE_DITHER_MATRIX* Earlier(const QCE_DITHER_SET* set, const int32_t ids[kDitherLevelMax][kQceInkMax], int32_t level,
                           int32_t column) {
  // Walks backwards from the slot just before this one: along its own level first, then through
  // the whole of each lower level. Slot (1, 2) looks at (1, 1) and (1, 0), then at level 0 from
  // its last column down. These slots have already been handled by the loop in DitherSet_Create,
  // which runs in the opposite direction.
  for (int32_t l = level; l >= 0; --l)
    for (int32_t c = (l == level ? column : kQceInkMax) - 1; c >= 0; --c)
      if (ids[l][c] == ids[level][column] && set->matrix[l][c]) return set->matrix[l][c];
  return nullptr;
}

}  // namespace

int32_t DitherSet_GetSharePolicy(int32_t kind) {
  // Colour and dot resources may differ between the planes; ink resources,
  // matrices and origins must be the first plane's.
  static const int32_t kPolicy[] = {0, 1, 1, 0, 0, 0, 0, 0};
  // The kind is itself the index, so the range test also guards the array: kind 2 answers 1, kind
  // 6 answers 0.
  return kind >= kResKindIndex && kind <= kResKindOrigins ? kPolicy[kind] : -1;
}

QCE_DITHER_SET* DitherSet_Create(int32_t dither_id, int32_t origin_id, const QCE_INK_SET* ink_set,
                                 QCE_STRNCMP_FUNC compare_n, QCE_PROVIDER* provider, QCE_POOL* pool) {
  const int32_t ink_count = InkSet_GetCount(ink_set);
  // The ink count must fit the fixed column arrays, as FillIds writes that many ids per level.
  if (ink_count < 1 || ink_count > kQceInkMax || !compare_n || !provider) return nullptr;
  auto* set = Pool_New<QCE_DITHER_SET>(pool);
  if (!set) return nullptr;
  set->ink_set = ink_set;
  int32_t ids[kDitherLevelMax][kQceInkMax];
  if (!FillIds(set, dither_id, ink_count, compare_n, provider, ids)) return nullptr;

  for (int32_t l = 0; l < kDitherLevelMax; ++l) {
    for (int32_t c = 0; c < kQceInkMax; ++c) {
      // The slot stays as Pool_New left it, and both the accessors and DitherSet_Destroy take null
      // to mean no matrix, so a new set has to start with null slots.
      if (ids[l][c] == -1) continue;
      const ByteReader data = Fetch(provider, ids[l][c], kResKindMatrix);
      if (!data.data()) return nullptr;
      // Reusing the object of an equal id saves a second parse and is what lets
      // DitherSet_IsSameMatrix compare pointers.
      set->matrix[l][c] = Earlier(set, ids, l, c);
      if (!set->matrix[l][c])
        set->matrix[l][c] = DitherMatrix_Parse(data.data(), static_cast<int32_t>(data.size()), compare_n, pool);
      if (!set->matrix[l][c]) return nullptr;
    }
  }

  const ByteReader origins = Fetch(provider, origin_id, kResKindOrigins);
  if (!origins.data()) return nullptr;
  set->origins = ParseOrigins(origins, compare_n, pool);
  // A set is handed out only with an origin table; a missing or refused one fails the whole
  // creation.
  return set->origins ? set : nullptr;
}

int32_t DitherSet_Destroy(QCE_DITHER_SET* set, QCE_POOL* pool) {
  if (!set) return kErrDestroyNull;
  int32_t result = 0;
  // Keeps the first non-zero result while the remaining releases still go ahead.
  auto keep = [&result](int32_t r) {
    if (result == 0) result = r;
  };
  // Has room for the case in which no two slots share a matrix. The pointers in it are only
  // compared after release, never followed.
  QCE_DITHER_MATRIX* freed[kDitherLevelMax * kQceInkMax];
  int32_t freed_count = 0;
  for (auto& level : set->matrix) {
    for (QCE_DITHER_MATRIX* m : level) {
      if (!m) continue;
      bool seen = false;
      for (int32_t i = 0; i < freed_count && !seen; ++i) seen = freed[i] == m;
      if (seen) continue;
      freed[freed_count++] = m;
      keep(DitherMatrix_Free(m, pool));
    }
  }
  keep(set->origins ? Pool_Free(pool, set->origins) : kErrOriginsFreeNull);
  // The set goes last, because the matrix and origin pointers are read from it until here.
  keep(Pool_Free(pool, set));
  return result;
}

int32_t DitherSet_GetWidth(const QCE_DITHER_SET* set, int32_t level, int32_t ink) {
  return Field(Matrix(set, level, ink), &QCE_DITHER_MATRIX::width);
}

int32_t DitherSet_GetHeight(const QCE_DITHER_SET* set, int32_t level, int32_t ink) {
  return Field(Matrix(set, level, ink), &QCE_DITHER_MATRIX::height);
}

int32_t DitherSet_GetXShift(const QCE_DITHER_SET* set, int32_t level, int32_t ink) {
  return Field(Matrix(set, level, ink), &QCE_DITHER_MATRIX::x_shift);
}

int32_t DitherSet_GetYShift(const QCE_DITHER_SET* set, int32_t level, int32_t ink) {
  return Field(Matrix(set, level, ink), &QCE_DITHER_MATRIX::y_shift);
}

int32_t DitherSet_GetTileCount(const QCE_DITHER_SET* set, int32_t level, int32_t ink) {
  return Field(Tiled(set, level, ink), &QCE_DITHER_MATRIX::tile_count);
}

int32_t DitherSet_GetTilesPerRow(const QCE_DITHER_SET* set, int32_t level, int32_t ink) {
  const QCE_DITHER_MATRIX* m = Tiled(set, level, ink);
  // The division leaves no remainder, since the tiled parser refuses a width that is not a
  // multiple of the tile width.
  return m ? m->width / m->tile_width : -1;
}

int32_t DitherSet_GetTilesPerColumn(const QCE_DITHER_SET* set, int32_t level, int32_t ink) {
  const QCE_DITHER_MATRIX* m = Tiled(set, level, ink);
  // Exact for the same reason as the row count: the parser checks the height against the tile
  // height.
  return m ? m->height / m->tile_height : -1;
}

int32_t DitherSet_GetTileWidth(const QCE_DITHER_SET* set, int32_t level, int32_t ink) {
  return Field(Tiled(set, level, ink), &QCE_DITHER_MATRIX::tile_width);
}

int32_t DitherSet_GetTileHeight(const QCE_DITHER_SET* set, int32_t level, int32_t ink) {
  return Field(Tiled(set, level, ink), &QCE_DITHER_MATRIX::tile_height);
}

int32_t DitherSet_GetOriginX(const QCE_DITHER_SET* set, int32_t level, int32_t ink) {
  return Origin(set, level, ink, 0);
}

int32_t DitherSet_GetOriginY(const QCE_DITHER_SET* set, int32_t level, int32_t ink) {
  return Origin(set, level, ink, 1);
}

int32_t DitherSet_IsSameMatrix(const QCE_DITHER_SET* set, int32_t level_a, int32_t ink_a, int32_t level_b,
                               int32_t ink_b) {
  const QCE_DITHER_MATRIX* a = Matrix(set, level_a, ink_a);
  // Two empty slots do not count as the same matrix, because the first pointer must be non-null.
  return a && a == Matrix(set, level_b, ink_b) ? 1 : 0;
}

int32_t DitherSet_GetThreshold(const QCE_DITHER_SET* set, int32_t level, int32_t ink, int32_t x, int32_t y) {
  // A null matrix is passed on as it is; the callee answers -1 for it.
  return DitherMatrix_GetThreshold(Matrix(set, level, ink), x, y);
}

int32_t DitherSet_GetRankedThreshold(const QCE_DITHER_SET* set, int32_t level, int32_t ink, int32_t cell, int32_t k,
                                     int32_t cell_width, int32_t cell_height, int32_t* rank) {
  // Here too a missing matrix yields -1 from the callee, and *rank is then not written.
  return DitherMatrix_GetRankedThreshold(Matrix(set, level, ink), cell, k, cell_width, cell_height, rank);
}
