/*
 * Turns the thresholds of a dither set into arrays for the kernels and, for tiled matrices, into
 * per-cell lists of sorted thresholds and ranks. DitherMatrices_Load handles one level: for each
 * ink it first looks for the same matrix at an earlier ink or level and takes over those pointers,
 * and builds new records only if there is none. Sets of different levels can therefore point to
 * the same records, so DitherMatrices_Free takes all levels together and tracks what it has
 * released. The matrix origins are a separate block with its own release call.
 */
#include "tone/engine/screens/threshold_matrix.h"

#include <cstddef>
#include <limits>

#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/ink_set.h"

namespace {

constexpr int32_t kErrOddRowPairs = 6951;
constexpr int32_t kErrFreeSetsNull = 6901;
constexpr int32_t kErrFreePairsNull = 7001;

// A pool array of n elements; null when the byte count does not fit.
template <typename T>
T* PoolArray(QCE_POOL* pool, int64_t n) {
  // The size is worked out in 64 bits and checked before it is narrowed to the pool's 32-bit
  // argument.
  const int64_t bytes = n * static_cast<int64_t>(sizeof(T));
  if (n <= 0 || bytes > std::numeric_limits<int32_t>::max()) return nullptr;
  return static_cast<T*>(Pool_Alloc(pool, static_cast<int32_t>(bytes)));
}

// The % operator keeps the sign of the dividend, so a negative remainder is moved into 0 to m - 1:
// for -3 and 8 it gives -3, and the result is 5.
int32_t Mod(int64_t a, int32_t m) {
  const int64_t r = a % m;
  return static_cast<int32_t>(r < 0 ? r + m : r);
}

bool ValidInkCount(const QCE_INK_SET* ink_set) {
  const int32_t n = InkSet_GetCount(ink_set);
  return n >= 1 && n <= kQceInkMax;
}

bool ValidLevel(const QCE_DITHER_SET* set, int32_t level) {
  return set && level >= 0 && level <= kDitherLevelMax && level <= set->level_count;
}

// The rows layout: each row runs on past the width into the tile to its
// right, which the y shift has moved down, so a kernel reading four
// thresholds from any position inside the width never wraps.
bool FillRows(const QCE_DITHER_SET* set, int32_t level, int32_t ink, int32_t offset, QCE_THRESHOLD_MATRIX* m) {
  for (int32_t y = 0; y < m->height; ++y) {
    for (int32_t x = 0; x < m->stride; ++x) {
      int32_t tx = x;
      int32_t ty = y;
      // Each step one tile to the right adds the y shift once. With width 8, height 8 and shift 3,
      // x = 9 in row 6 reads column 1 of row (6 + 3) mod 8 = 1. Padding wider than a tile takes
      // several steps.
      for (; tx >= m->width; tx -= m->width) ty = Mod(static_cast<int64_t>(ty) + m->y_shift, m->height);
      const int32_t t = DitherSet_GetThreshold(set, level, ink, tx, ty);
      if (t < 0) return false;
      m->thresholds[static_cast<size_t>(y) * static_cast<size_t>(m->stride) + static_cast<size_t>(x)] =
          static_cast<uint16_t>(t + offset);
    }
  }
  return true;
}

bool FillRowPairs(const QCE_DITHER_SET* set, int32_t level, int32_t ink, int32_t offset, QCE_THRESHOLD_MATRIX* m) {
  // The entries are written strictly in sequence: both rows of column 0, then both rows of column
  // 1, and so on. Column 1 of the first pair thus lands in entries 2 and 3. There is no padding.
  uint16_t* out = m->thresholds;
  for (int32_t r = 0; r < m->height / 2; ++r) {
    for (int32_t x = 0; x < m->width; ++x) {
      for (int32_t half = 0; half < 2; ++half) {
        const int32_t t = DitherSet_GetThreshold(set, level, ink, x, 2 * r + half);
        if (t < 0) return false;
        *out++ = static_cast<uint16_t>(t + offset);
      }
    }
  }
  return true;
}

// The first ink slot of an earlier level or ink whose dither-set matrix is
// the one of (level, ink), the highest level first.
bool FindShared(const QCE_DITHER_SET* set, QCE_MATRIX_SET* const levels[kDitherLevelMax], const QCE_MATRIX_SET* current,
                int32_t level, int32_t ink, QCE_THRESHOLD_MATRIX** matrix, QCE_SCREEN_CELLS** screen) {
  // Within the current level only the inks before this one are searched, as later slots are still
  // empty. Levels that were not loaded are skipped. The pointers are taken as they are, so a level
  // inherits the layout and offset the earlier load used.
  for (int32_t j = level; j >= 0; --j) {
    const QCE_MATRIX_SET* s = j == level ? current : levels[j];
    if (!s) continue;
    const int32_t inks = j == level ? ink : kQceInkMax;
    for (int32_t k = 0; k < inks; ++k) {
      if (DitherSet_IsSameMatrix(set, j, k, level, ink)) {
        *matrix = s->matrices[k];
        *screen = s->screens[k];
        return true;
      }
    }
  }
  return false;
}

bool ValidInk(int32_t ink) { return ink >= 0 && ink < kQceInkMax; }

}  // namespace

QCE_THRESHOLD_MATRIX* ThresholdMatrix_Build(const QCE_DITHER_SET* set, int32_t layout, int32_t offset, int32_t extra,
                                            int32_t level, int32_t ink, QCE_POOL* pool) {
  QCE_THRESHOLD_MATRIX m{DitherSet_GetWidth(set, level, ink), DitherSet_GetHeight(set, level, ink),
                         DitherSet_GetXShift(set, level, ink), DitherSet_GetYShift(set, level, ink), nullptr, 0};
  // -1 marks a shift that is unavailable.
  if (m.width <= 0 || m.height <= 0 || m.x_shift == -1 || m.y_shift == -1) return nullptr;
  int64_t entries = 0;
  if (layout == kMatrixRows) {
    // Rounded down to an even number: width 16 with 4 extra gives 20, and width 5 gives 8, just
    // enough for four entries read from column 4. Fewer than 2 extra columns means no padding at
    // all.
    m.stride = extra >= 2 ? static_cast<int32_t>((static_cast<int64_t>(m.width) + extra) & ~int64_t{1}) : m.width;
    entries = static_cast<int64_t>(m.height) * m.stride;
  } else if (layout == kMatrixRowPairs) {
    // FillRowPairs takes rows two at a time, so an odd height would lose its last row.
    if (m.width % 2 != 0 || m.height % 2 != 0) {
      QCE_SetError(kErrOddRowPairs);
      return nullptr;
    }
    m.stride = m.width;
    entries = static_cast<int64_t>(m.height) * m.width;
  } else {
    return nullptr;
  }
  // Odd strides still fill whole 32-bit words.
  m.thresholds = PoolArray<uint16_t>(pool, entries + 1);
  if (!m.thresholds) return nullptr;
  const bool filled = layout == kMatrixRows ? FillRows(set, level, ink, offset, &m)
                                            : FillRowPairs(set, level, ink, offset, &m);
  // The record is allocated last, so a failure in filling or here leaves only the threshold array
  // to release.
  auto* record = filled ? Pool_New<QCE_THRESHOLD_MATRIX>(pool) : nullptr;
  if (!record) {
    Pool_Free(pool, m.thresholds);
    return nullptr;
  }
  *record = m;
  return record;
}

QCE_SCREEN_CELLS* ScreenCells_Build(const QCE_DITHER_SET* set, int32_t level, int32_t ink, QCE_POOL* pool) {
  const int32_t cells = DitherSet_GetTileCount(set, level, ink);
  // A matrix without tiles has no cells; DitherMatrices_Load relies on this null when it asks for
  // both kinds.
  if (cells <= 0) return nullptr;
  QCE_SCREEN_CELLS s{DitherSet_GetTileWidth(set, level, ink),    DitherSet_GetTileHeight(set, level, ink),
                     DitherSet_GetTilesPerRow(set, level, ink),  DitherSet_GetTilesPerColumn(set, level, ink),
                     DitherSet_GetXShift(set, level, ink),       DitherSet_GetYShift(set, level, ink),
                     nullptr,
                     nullptr};
  // Positions per cell. Cell c starts at c x n in both arrays, so with 4 x 4 cells position 5 of
  // cell 2 is entry 37.
  const int32_t n = s.cell_width * s.cell_height;
  s.sorted = PoolArray<uint16_t>(pool, static_cast<int64_t>(cells) * n);
  s.ranks = PoolArray<uint8_t>(pool, static_cast<int64_t>(cells) * n);
  bool ok = s.sorted && s.ranks;
  for (int32_t c = 0; c < cells && ok; ++c) {
    for (int32_t p = 0; p < n && ok; ++p) {
      // Starts at -1 so that a call that does not set the rank is caught by the test below.
      int32_t rank = -1;
      // One call yields two separate facts: the p-th smallest threshold of the cell, and the rank
      // of position p.
      const int32_t t = DitherSet_GetRankedThreshold(set, level, ink, c, p, s.cell_width, s.cell_height, &rank);
      ok = t >= 0 && rank >= 0;
      if (!ok) break;
      s.sorted[static_cast<size_t>(c) * n + p] = static_cast<uint16_t>(t);
      s.ranks[static_cast<size_t>(c) * n + p] = static_cast<uint8_t>(rank);
    }
  }
  auto* record = ok ? Pool_New<QCE_SCREEN_CELLS>(pool) : nullptr;
  if (!record) {
    Pool_Free(pool, s.sorted);
    Pool_Free(pool, s.ranks);
    return nullptr;
  }
  *record = s;
  return record;
}

QCE_MATRIX_SET* DitherMatrices_Load(const QCE_DITHER_SET* set, QCE_MATRIX_SET* const levels[kDitherLevelMax],
                                    int32_t level, const QCE_MATRIX_BUILD* build, int32_t* counter,
                                    const QCE_INK_SET* ink_set, QCE_POOL* pool) {
  // ValidLevel lets kDitherLevelMax itself through, but the per-level arrays end one slot before
  // it.
  if (!build || !ValidInkCount(ink_set) || !ValidLevel(set, level) || level >= kDitherLevelMax) return nullptr;
  if (build->what < kBuildMatrices || build->what > kBuildBoth) return nullptr;
  auto* out = Pool_New<QCE_MATRIX_SET>(pool);
  if (!out) return nullptr;
  // The request is a bit mask: 1 and 2 select one kind each, and 3 has both bits set.
  const bool matrices = build->what & kBuildMatrices;
  const bool screens = build->what & kBuildScreens;
  for (int32_t i = 0; i < InkSet_GetCount(ink_set); ++i) {
    // A shared record is not counted, so the counter shows the records built and not the inks
    // served.
    if (FindShared(set, levels, out, level, i, &out->matrices[i], &out->screens[i])) continue;
    if (matrices)
      out->matrices[i] = ThresholdMatrix_Build(set, build->layout, build->offset, build->extra, level, i, pool);
    if (screens) out->screens[i] = ScreenCells_Build(set, level, i, pool);
    // With both kinds requested one record is enough, because a plain matrix has no cells. With a
    // single kind requested, that one must exist.
    const bool built = build->what == kBuildBoth ? out->matrices[i] || out->screens[i]
                                                 : (!matrices || out->matrices[i]) && (!screens || out->screens[i]);
    if (!built) return nullptr;
    if (counter) ++*counter;
  }
  return out;
}

int32_t DitherMatrices_Free(QCE_MATRIX_SET* levels[kDitherLevelMax], QCE_POOL* pool) {
  if (!levels) return kErrFreeSetsNull;
  int32_t result = 0;
  // Keeps the first pool error while the release goes on.
  auto keep = [&result](int32_t r) {
    if (result == 0) result = r;
  };
  // Records are shared between inks and levels: free each once.
  const void* freed[2 * kDitherLevelMax * kQceInkMax];
  // Cannot outgrow the array, which has room for one matrix and one screen record per ink and
  // level.
  int32_t freed_count = 0;
  // Only addresses are compared, so a record already released through another slot is recognised
  // without being read. Null slots count as nothing to free.
  auto first_time = [&](const void* p) {
    if (!p) return false;
    for (int32_t i = 0; i < freed_count; ++i)
      if (freed[i] == p) return false;
    freed[freed_count++] = p;
    return true;
  };
  for (int32_t l = 0; l < kDitherLevelMax; ++l) {
    QCE_MATRIX_SET* s = levels[l];
    if (!s) continue;
    for (int32_t i = 0; i < kQceInkMax; ++i) {
      if (first_time(s->matrices[i])) {
        // The array goes before its record, since the pointer to it is read from the record.
        keep(Pool_Free(pool, s->matrices[i]->thresholds));
        keep(Pool_Free(pool, s->matrices[i]));
      }
      if (first_time(s->screens[i])) {
        keep(Pool_Free(pool, s->screens[i]->sorted));
        keep(Pool_Free(pool, s->screens[i]->ranks));
        keep(Pool_Free(pool, s->screens[i]));
      }
    }
    keep(Pool_Free(pool, s));
    // Clearing the slot makes a second call on the same array pass over this level.
    levels[l] = nullptr;
  }
  return result;
}

// The record still belongs to the set and may serve several inks and levels, so a change made
// through the pointer shows in all of them.
QCE_THRESHOLD_MATRIX* ScreenSet_GetEntry(const QCE_MATRIX_SET* set, int32_t ink) {
  return set && ValidInk(ink) ? set->matrices[ink] : nullptr;
}

// Also null for an ink whose matrix is plain or whose screens were not requested.
QCE_SCREEN_CELLS* ScreenSet_GetSecond(const QCE_MATRIX_SET* set, int32_t ink) {
  return set && ValidInk(ink) ? set->screens[ink] : nullptr;
}

QCE_LEVEL_PAIRS* DitherSet_GetLevelPairs(const QCE_DITHER_SET* set, int32_t level, const QCE_INK_SET* ink_set,
                                         QCE_POOL* pool) {
  if (!ValidInkCount(ink_set) || !ValidLevel(set, level)) return nullptr;
  auto* pairs = Pool_New<QCE_LEVEL_PAIRS>(pool);
  if (!pairs) return nullptr;
  for (int32_t i = 0; i < InkSet_GetCount(ink_set); ++i) {
    pairs->pairs[i] = {DitherSet_GetOriginX(set, level, i), DitherSet_GetOriginY(set, level, i)};
    // A single unavailable origin, marked by -1, discards the whole block, so callers never get a
    // partly filled one.
    if (pairs->pairs[i].x == -1 || pairs->pairs[i].y == -1) {
      Pool_Free(pool, pairs);
      return nullptr;
    }
  }
  return pairs;
}

// The result points into the block and is valid only until LevelPairs_Free.
const QCE_ORIGIN_PAIR* LevelPairs_Get(const QCE_LEVEL_PAIRS* pairs, int32_t ink) {
  return pairs && ValidInk(ink) ? &pairs->pairs[ink] : nullptr;
}

int32_t LevelPairs_Free(QCE_LEVEL_PAIRS* pairs, QCE_POOL* pool) {
  return pairs ? Pool_Free(pool, pairs) : kErrFreePairsNull;
}
