// The multi-level maps of the screen stages: per plane one map built from
// the plane's screen record and prepared level table; planes with the same
// screen and the same table share one map.
#include "tone/engine/halftone/multi_level_map.h"

#include <cstring>

#include "tone/engine/base/parse_fail.h"
#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/colour/lut_build.h"
#include "tone/engine/halftone/ht_stages.h"
#include "tone/engine/screens/channel_screens.h"
#include "tone/kernels/kernel_services.h"

namespace {

constexpr int32_t kErrNoDoubleGamma = 7651;
constexpr int32_t kRowsRequired = 256;
constexpr int32_t kLastLevel = 255;

// A result of 0 means an unknown kind, or kind 1 with a cell of neither 8 nor 16 positions;
// MultiLevel_BuildTables rejects it.
int32_t EntriesFor(int32_t kind, int32_t positions) {
  switch (kind) {
    case 1:
      return positions == 8 ? kMapEntries32 : positions == 16 ? kMapEntries64 : 0;
    case 2:
      return kMapEntries32;
    case 3:
      return kMapEntries64;
    default:
      return 0;
  }
}

// The combination list of n positions: codes by sequence number, and the
// sequence number of every triple (large k, medium l, small m) at
// index[(k * (n + 1) + l) * (n + 1) + m].
void BuildCombinations(int32_t n, uint32_t* codes, int32_t* index) {
  // There are 165 triples for n = 8 and 969 for n = 16, which fit the 256 and 1024 codes
  // allocated. The empty triple comes first, and CollectSteps relies on it having sequence number
  // 0.
  int32_t sequence = 0;
  for (int32_t k = 0; k <= n; ++k)
    for (int32_t l = 0; k + l <= n; ++l)
      for (int32_t m = 0; k + l + m <= n; ++m) {
        // One large, one medium and two small dots give the digits 1, 1, 2, 3: 1, 5, 22, then 91.
        // Sixteen dots fill the 32 bits exactly.
        uint32_t code = 0;
        for (int32_t d = 0; d < m; ++d) code = code * 4 + 1;
        for (int32_t d = 0; d < l; ++d) code = code * 4 + 2;
        for (int32_t d = 0; d < k; ++d) code = code * 4 + 3;
        index[(k * (n + 1) + l) * (n + 1) + m] = sequence;
        codes[sequence++] = code;
      }
}

// How many of t[from..n-1], from the start, lie below the value.
int32_t LeadingBelow(const uint16_t* t, int32_t from, int32_t n, int32_t value) {
  // Stops at the first threshold not below the value, so the count is right only for thresholds in
  // ascending order. An equal threshold does not count.
  int32_t count = 0;
  while (from + count < n && t[from + count] < value) ++count;
  return count;
}

// The step list of one cell: levels[0..s] and combination indices[0..s];
// returns s.
int32_t CollectSteps(const uint16_t* t, int32_t n, const QCE_LEVEL_TABLE* table, const int32_t* index,
                     uint8_t* levels, uint16_t* combos) {
  const int32_t side = n + 1;
  int32_t s = 0;
  combos[0] = 0;
  int32_t previous_key = 0;
  int32_t previous_total = 0;
  for (int32_t v = 1; v <= kLastLevel; ++v) {
    const int32_t* row = table->values + static_cast<size_t>(v) * table->columns;
    int32_t large = 0, medium = 0, small = 0;
    if (table->columns == 1) {
      small = LeadingBelow(t, 0, n, row[0]);
      if (small <= previous_key) continue;
      previous_key = small;
    } else {
      // The largest dots claim the lowest thresholds first, and each smaller size counts only from
      // where the last one stopped. With thresholds 10, 20, ... 80 and a row of 65, 35, 15, large
      // takes 1 position, medium the next 2 and small the next 3.
      large = LeadingBelow(t, 0, n, row[2]);
      medium = LeadingBelow(t, large, n, row[1]);
      small = LeadingBelow(t, large + medium, n, row[0]);
      // Counts are at most 16 and so fit 5-bit fields; comparing keys compares large first, then
      // medium, then small. The counts 1, 2, 3 give 1024 + 64 + 3 = 1091.
      const int32_t key = large * 1024 + medium * 32 + small;
      const int32_t total = large + medium + small;
      // A level opens a step only if its key grows and its total does not fall; otherwise it stays
      // in the current step.
      if (key <= previous_key || total < previous_total) continue;
      previous_key = key;
      previous_total = total;
    }
    // The step ends the previous combination at level v - 1.
    levels[s] = static_cast<uint8_t>(v - 1);
    combos[++s] = static_cast<uint16_t>(index[(large * side + medium) * side + small]);
  }
  // The last combination runs to the top level, so each input level falls in some step. Changes at
  // v = 10 and v = 40 give levels 9, 39, 255 and s = 2.
  levels[s] = kLastLevel;
  return s;
}

// The cell's rows from its s + 1 steps; false when they cannot be merged
// into `entries`.
bool WriteCellRows(const uint8_t* levels, const uint16_t* combos, int32_t s, int32_t entries,
                   const uint32_t* forward, const uint32_t* inverse, uint8_t* out_levels, uint16_t* out_combos) {
  if (s < entries) {
    std::memcpy(out_levels, levels, static_cast<size_t>(s) + 1);
    std::memcpy(out_combos, combos, (static_cast<size_t>(s) + 1) * sizeof(uint16_t));
    return true;
  }
  // Past 2E - 2 steps even merging every pair leaves too many entries.
  const int32_t kept = 2 * entries - s - 2;
  if (kept < 0) return ParseFail(kErrMapSteps);
  std::memcpy(out_levels, levels, static_cast<size_t>(kept));
  std::memcpy(out_combos, combos, static_cast<size_t>(kept) * sizeof(uint16_t));
  int32_t o = kept;
  for (int32_t j = kept; j + 1 < s; j += 2, ++o) {
    // The mean is rounded in the forward curve's domain and brought back through the inverse, not
    // taken on the levels themselves. The pair keeps its first combination; the second is dropped.
    const uint32_t m = (forward[levels[j]] + forward[levels[j + 1]] + 1) >> 1;
    out_levels[o] = static_cast<uint8_t>(Curve13_Interpolate(inverse, m));
    out_combos[o] = combos[j];
  }
  out_levels[o] = kLastLevel;
  out_combos[o] = combos[s];
  return true;
}

// Each rank must be below n, or it would spill into its neighbour's bits. Ranks 5 and 2 at
// positions 0 and 1 of an 8-position cell pack to 5 + 2 x 8 = 21. Such a cell uses 24 bits, and
// its last five bytes are 0.
void PackRanks(const uint8_t* ranks, int32_t n, uint8_t out[kMapRankBytes]) {
  const int32_t bits = n == 8 ? 3 : 4;
  uint64_t packed = 0;
  for (int32_t p = 0; p < n; ++p) packed |= uint64_t{ranks[p]} << (p * bits);
  for (int32_t b = 0; b < kMapRankBytes; ++b) out[b] = static_cast<uint8_t>(packed >> (8 * b));
}

// Level table, screen stage input: the plane ink's table, calibrated when
// asked, as running sums reduced to three columns for its plane.
bool PrepareLevels(const CURVE_STAGE* stage, QCE_LEVEL_TABLE* out, int32_t ink, int32_t plane_code,
                   int32_t calibrate, const QCE_INK_SET* ink_set, QCE_POOL* pool) {
  if (CurveStage_CopyLevelRow(stage, out, ink, pool) != 0) return false;
  // Calibration has to come before the running sums, as it works on the copied row. Only the value
  // 1 asks for it.
  if (calibrate == 1 && CurveStage_ApplyCalibration(stage, out->values, InkSet_GetCode(ink_set, ink)) != 0)
    return false;
  return LevelTable_Accumulate(out) == 0 &&
         LevelTable_ReduceToThree(out, InkSet_IsSecondPlane(ink_set, plane_code) ? 1 : 0) == 0;
}

}  // namespace

// The inverse curve comes before the forward one; both have the same type, so the compiler will
// not notice swapped arguments.
QCE_MULTI_LEVEL_MAP* MultiLevel_BuildTables(const QCE_SCREEN_CELLS* screen, const uint32_t* inverse,
                                            const uint32_t* forward, const QCE_LEVEL_TABLE* levels,
                                            int32_t entries_kind, QCE_POOL* pool) {
  if (!screen || !inverse || !forward || !levels || !levels->values || !screen->sorted || !screen->ranks)
    return nullptr;
  const int32_t n = screen->cell_width * screen->cell_height;
  const int32_t entries = EntriesFor(entries_kind, n);
  if (entries == 0 || (n != 8 && n != 16)) return nullptr;
  if (levels->columns != 1 && levels->columns != 3) return nullptr;
  // Rows 1 to 255 are read.
  if (levels->rows < kRowsRequired) {
    QCE_SetError(kErrMapRows);
    return nullptr;
  }
  const int32_t cells = screen->cells_per_row * screen->cells_per_column;
  // The cell limit keeps cells x entries x 2, the largest size asked of the pool below, within
  // int32_t.
  if (screen->cells_per_row <= 0 || screen->cells_per_column <= 0 || cells > INT32_MAX / (kMapEntries64 * 2))
    return nullptr;
  const int32_t combinations = n == 8 ? kMapCombinations8 : kMapCombinations16;

  auto* map = Pool_New<QCE_MULTI_LEVEL_MAP>(pool);
  if (!map) return nullptr;
  map->step_levels = static_cast<uint8_t*>(Pool_Alloc(pool, cells * entries));
  map->step_combinations = static_cast<uint16_t*>(Pool_Alloc(pool, cells * entries * 2));
  map->codes = static_cast<uint32_t*>(Pool_Alloc(pool, combinations * 4));
  map->packed_ranks = static_cast<uint8_t*>(Pool_Alloc(pool, cells * kMapRankBytes));
  const int32_t side = n + 1;
  // Scratch table of (n + 1) cubed numbers, 729 or 4913, needed only while the cells are built.
  auto* index = static_cast<int32_t*>(Pool_Alloc(pool, side * side * side * 4));
  if (!map->step_levels || !map->step_combinations || !map->codes || !map->packed_ranks || !index) return nullptr;
  map->cell_width = screen->cell_width;
  map->cell_height = screen->cell_height;
  map->cells_per_row = screen->cells_per_row;
  map->cells_per_column = screen->cells_per_column;
  map->x_shift = screen->x_shift;
  map->y_shift = screen->y_shift;
  map->combination_count = combinations;
  map->entries = entries;

  BuildCombinations(n, map->codes, index);
  bool ok = true;
  for (int32_t c = 0; c < cells && ok; ++c) {
    PackRanks(screen->ranks + static_cast<size_t>(c) * n, n, map->packed_ranks + static_cast<size_t>(c) * kMapRankBytes);
    // Room for the worst case: a new step at each level from 1 to 255, plus the first combination.
    uint8_t step_levels[kLastLevel + 1];
    uint16_t step_combos[kLastLevel + 1];
    const int32_t s = CollectSteps(screen->sorted + static_cast<size_t>(c) * n, n, levels, index, step_levels,
                                   step_combos);
    const size_t row = static_cast<size_t>(c) * entries;
    ok = WriteCellRows(step_levels, step_combos, s, entries, forward, inverse, map->step_levels + row,
                       map->step_combinations + row);
  }
  // The free stands first so that the scratch table is also released when a cell has failed; with
  // the operands swapped it would be skipped.
  if (Pool_Free(pool, index) != 0 || !ok) return nullptr;
  return map;
}

QCE_CHANNEL_SCREENS* ChannelScreens_Create(const QCE_LUT* lut, const CURVE_STAGE* curve_stage,
                                           const DITHER_STAGE* dither_stage, int32_t dither_level,
                                           int32_t entries_kind, int32_t calibrate, int32_t mode, int32_t* count,
                                           const QCE_INK_SET* ink_set, QCE_POOL* pool) {
  const int32_t planes = InkSet_GetPlaneCount(ink_set);
  if (planes < 1 || planes > kQceInkMax || dither_level < 0 || dither_level > 1 || mode != 1 || !count)
    return nullptr;
  const uint32_t* forward = Lut_GetDgCurve(lut);
  const uint32_t* inverse = Lut_GetDgInverse(lut);
  if (!forward || !inverse) {
    QCE_SetError(kErrNoDoubleGamma);
    return nullptr;
  }
  auto* set = Pool_New<QCE_CHANNEL_SCREENS>(pool);
  if (!set) return nullptr;
  QCE_LEVEL_TABLE prepared[kQceInkMax] = {};
  const QCE_SCREEN_CELLS* screens[kQceInkMax] = {};
  int32_t built = 0;
  for (int32_t i = 0; i < planes; ++i) {
    const int32_t code = InkSet_GetPlaneCode(ink_set, i);
    const int32_t ink = InkSet_FindCode(ink_set, code);
    if (ink < 0 || !PrepareLevels(curve_stage, &prepared[i], ink, code, calibrate, ink_set, pool)) return nullptr;
    screens[i] = SmbStage_GetScreen(dither_stage, dither_level, ink);
    if (!screens[i]) return nullptr;
    // Screens are matched by pointer, not by content, and the table comparison runs only when they
    // match. A shared map is the same object in several places of the set, so changing it for one
    // plane changes it for the others.
    for (int32_t j = 0; j < i && !set->maps[i]; ++j)
      if (screens[j] == screens[i] && LevelTable_Compare(prepared, i, j) == 0) set->maps[i] = set->maps[j];
    if (set->maps[i]) continue;
    set->maps[i] = MultiLevel_BuildTables(screens[i], inverse, forward, &prepared[i], entries_kind, pool);
    if (!set->maps[i]) return nullptr;
    ++built;
  }
  *count = built;
  return set;
}
