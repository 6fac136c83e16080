/*
 * Builds ink sets from constant tables and answers queries on them. InkSet_Create picks the
 * current table source, takes a record from the job's pool and lets Fill look up the id in each
 * table; a refusal at any step gives the record back. A finished set copies its levels, order,
 * output codes and plane codes, but points into the tables for its ink list and buffer order, so
 * those tables must outlive it. The source selection is process-wide and is read only while a set
 * is created.
 */
#include "tone/engine/base/ink_set.h"

#include <atomic>
#include <cstddef>

#include "tone/engine/base/engine_pool.h"

namespace {

// Ink lists by id (inks in ink order). Ids 21, 22, 23 and 32 do not exist.
constexpr QCE_INK_ROW kInk0 = {1, {0}};
// Slots past the count are zero-filled, and 0 is itself an ink code, so only the count tells where
// a row ends.
constexpr QCE_INK_ROW kInk1 = {4, {1, 2, 3, 0}};
constexpr QCE_INK_ROW kInk2 = {3, {1, 2, 3}};
constexpr QCE_INK_ROW kInk3 = {6, {1, 2, 3, 0, 4, 5}};
constexpr QCE_INK_ROW kInk4 = {7, {1, 2, 3, 0, 4, 5, 6}};
constexpr QCE_INK_ROW kInk6 = {7, {1, 2, 3, 0, 4, 5, 7}};
constexpr QCE_INK_ROW kInk7 = {7, {1, 2, 3, 0, 8, 9, 10}};
constexpr QCE_INK_ROW kInk8 = {6, {1, 2, 3, 0, 8, 9}};
constexpr QCE_INK_ROW kInk9 = {8, {1, 2, 3, 0, 4, 5, 7, 11}};
// Rows with code 12 in the fourth place hold no code 0, so the ink0 replacement in Fill leaves
// their output codes unchanged.
constexpr QCE_INK_ROW kInk10 = {8, {1, 2, 3, 12, 8, 9, 10, 13}};
constexpr QCE_INK_ROW kInk12 = {7, {1, 2, 3, 0, 8, 14, 10}};
constexpr QCE_INK_ROW kInk13 = {6, {1, 2, 3, 0, 8, 14}};
constexpr QCE_INK_ROW kInk14 = {8, {1, 2, 3, 12, 8, 14, 10, 13}};
constexpr QCE_INK_ROW kInk15 = {8, {1, 2, 3, 0, 4, 5, 14, 15}};
constexpr QCE_INK_ROW kInk16 = {10, {1, 2, 3, 0, 4, 5, 7, 11, 14, 15}};
constexpr QCE_INK_ROW kInk17 = {7, {1, 2, 3, 0, 15, 14, 10}};
constexpr QCE_INK_ROW kInk18 = {5, {1, 2, 3, 12, 13}};
constexpr QCE_INK_ROW kInk19 = {8, {1, 2, 3, 12, 15, 14, 10, 13}};
constexpr QCE_INK_ROW kInk20 = {9, {1, 2, 3, 0, 4, 5, 14, 15, 16}};
constexpr QCE_INK_ROW kInk24 = {5, {1, 2, 3, 0, 17}};
constexpr QCE_INK_ROW kInk25 = {7, {1, 2, 3, 0, 4, 5, 17}};
constexpr QCE_INK_ROW kInk26 = {5, {1, 2, 3, 0, 18}};
constexpr QCE_INK_ROW kInk27 = {8, {1, 2, 3, 0, 8, 14, 9, 10}};
constexpr QCE_INK_ROW kInk28 = {7, {1, 2, 3, 12, 4, 5, 13}};
constexpr QCE_INK_ROW kInk29 = {8, {1, 2, 3, 0, 4, 5, 14, 7}};
constexpr QCE_INK_ROW kInk30 = {9, {1, 2, 3, 0, 4, 5, 14, 7, 19}};
constexpr QCE_INK_ROW kInk31 = {10, {1, 2, 3, 0, 4, 5, 14, 7, 16, 19}};
constexpr QCE_INK_ROW kInk33 = {8, {1, 2, 3, 0, 15, 14, 10, 16}};
constexpr QCE_INK_ROW kInk34 = {5, {1, 2, 3, 0, 16}};
constexpr QCE_INK_ROW kInk35 = {6, {1, 2, 3, 0, 16, 10}};
constexpr QCE_INK_ROW kInk36 = {7, {1, 2, 3, 0, 16, 20, 10}};
constexpr QCE_INK_ROW kInk37 = {8, {1, 2, 3, 12, 4, 5, 7, 13}};
constexpr QCE_INK_ROW kInk38 = {12, {1, 2, 3, 12, 4, 5, 7, 11, 14, 15, 9, 13}};
constexpr QCE_INK_ROW kInk39 = {8, {1, 2, 3, 0, 4, 5, 7, 16}};
constexpr QCE_INK_ROW kInk40 = {9, {1, 2, 3, 12, 4, 5, 7, 11, 13}};
constexpr QCE_INK_ROW kInk41 = {10, {1, 2, 3, 12, 4, 5, 14, 15, 9, 13}};
constexpr QCE_INK_ROW kInk42 = {10, {1, 2, 3, 12, 4, 5, 7, 21, 11, 13}};
constexpr QCE_INK_ROW kInk43 = {6, {1, 2, 3, 0, 8, 7}};
constexpr QCE_INK_ROW kInk45 = {8, {1, 2, 3, 0, 8, 14, 9, 7}};
constexpr QCE_INK_ROW kInk46 = {6, {1, 2, 3, 0, 14, 15}};
constexpr QCE_INK_ROW kInk47 = {7, {1, 2, 3, 0, 8, 15, 16}};
constexpr QCE_INK_ROW kInk48 = {10, {1, 2, 3, 0, 4, 5, 7, 14, 8, 16}};
constexpr QCE_INK_ROW kInk49 = {7, {1, 2, 3, 0, 4, 5, 22}};
constexpr QCE_INK_ROW kInk50 = {12, {1, 2, 3, 0, 4, 5, 7, 11, 14, 15, 9, 23}};
constexpr QCE_INK_ROW kInk51 = {11, {1, 2, 3, 12, 4, 5, 7, 11, 9, 13, 23}};
constexpr QCE_INK_ROW kInk52 = {6, {1, 2, 3, 12, 21, 13}};
constexpr QCE_INK_ROW kInk53 = {6, {1, 2, 3, 0, 24, 25}};

// Buffer orders that differ from the ink list (ink codes by buffer position).
constexpr QCE_INK_ROW kBuf3 = {6, {1, 4, 2, 5, 3, 0}};
// Position 1 holds code 4, which sits at index 4 of kInk4. An ink index is therefore not a buffer
// position; convert by code through InkSet_GetCode and InkSet_FindBufferCode.
constexpr QCE_INK_ROW kBuf4 = {7, {1, 4, 2, 5, 3, 0, 6}};
constexpr QCE_INK_ROW kBuf6 = {7, {1, 4, 2, 5, 3, 0, 7}};
constexpr QCE_INK_ROW kBuf7 = {7, {1, 8, 2, 9, 3, 0, 10}};
constexpr QCE_INK_ROW kBuf8 = {6, {1, 8, 2, 9, 3, 0}};
constexpr QCE_INK_ROW kBuf9 = {8, {1, 4, 2, 5, 3, 0, 7, 11}};
constexpr QCE_INK_ROW kBuf10 = {8, {1, 8, 2, 9, 3, 12, 10, 13}};
constexpr QCE_INK_ROW kBuf12 = {7, {1, 8, 2, 14, 3, 0, 10}};
constexpr QCE_INK_ROW kBuf13 = {6, {1, 8, 2, 14, 3, 0}};
constexpr QCE_INK_ROW kBuf14 = {8, {1, 8, 2, 14, 3, 12, 10, 13}};
constexpr QCE_INK_ROW kBuf15 = {8, {1, 4, 2, 5, 3, 0, 14, 15}};
constexpr QCE_INK_ROW kBuf16 = {10, {1, 4, 2, 5, 3, 0, 7, 11, 14, 15}};
constexpr QCE_INK_ROW kBuf17 = {7, {1, 15, 2, 14, 3, 0, 10}};
constexpr QCE_INK_ROW kBuf19 = {8, {1, 15, 2, 14, 3, 12, 10, 13}};
constexpr QCE_INK_ROW kBuf20 = {9, {1, 4, 2, 5, 3, 0, 14, 15, 16}};
// Shorter than the ink list of the same id, as are the rows for 26 and 28. Set 25 has 7 inks but 5
// buffer positions, and InkSet_FindBufferCode answers -1 for its codes 4 and 5.
constexpr QCE_INK_ROW kBuf25 = {5, {1, 2, 3, 0, 17}};
constexpr QCE_INK_ROW kBuf26 = {4, {1, 2, 3, 0}};
constexpr QCE_INK_ROW kBuf27 = {8, {1, 8, 2, 14, 3, 0, 9, 10}};
constexpr QCE_INK_ROW kBuf28 = {5, {1, 2, 3, 12, 13}};
constexpr QCE_INK_ROW kBuf29 = {8, {1, 4, 2, 5, 3, 0, 14, 7}};
constexpr QCE_INK_ROW kBuf30 = {9, {1, 4, 2, 5, 3, 0, 14, 7, 19}};
constexpr QCE_INK_ROW kBuf31 = {10, {1, 4, 2, 5, 3, 0, 14, 7, 16, 19}};
constexpr QCE_INK_ROW kBuf33 = {8, {1, 15, 2, 14, 3, 0, 10, 16}};
constexpr QCE_INK_ROW kBuf37 = {8, {1, 4, 2, 5, 3, 12, 7, 13}};
constexpr QCE_INK_ROW kBuf38 = {12, {1, 4, 2, 5, 3, 12, 7, 11, 14, 15, 9, 13}};
constexpr QCE_INK_ROW kBuf39 = {8, {1, 4, 2, 5, 3, 0, 7, 16}};
constexpr QCE_INK_ROW kBuf40 = {9, {1, 4, 2, 5, 3, 12, 7, 11, 13}};
constexpr QCE_INK_ROW kBuf41 = {10, {1, 4, 2, 5, 3, 12, 14, 15, 9, 13}};
constexpr QCE_INK_ROW kBuf42 = {10, {1, 4, 2, 5, 3, 12, 7, 21, 11, 13}};
constexpr QCE_INK_ROW kBuf43 = {6, {1, 8, 2, 7, 3, 0}};
constexpr QCE_INK_ROW kBuf45 = {8, {1, 8, 2, 14, 3, 0, 9, 7}};
constexpr QCE_INK_ROW kBuf46 = {6, {1, 14, 2, 15, 3, 0}};
constexpr QCE_INK_ROW kBuf47 = {7, {1, 8, 2, 15, 3, 0, 16}};
constexpr QCE_INK_ROW kBuf48 = {10, {1, 4, 2, 5, 3, 0, 7, 14, 8, 16}};
constexpr QCE_INK_ROW kBuf49 = {7, {1, 4, 2, 5, 3, 0, 22}};
constexpr QCE_INK_ROW kBuf50 = {12, {1, 4, 2, 5, 3, 0, 7, 11, 14, 15, 9, 23}};
constexpr QCE_INK_ROW kBuf51 = {11, {1, 4, 2, 5, 3, 12, 7, 11, 9, 13, 23}};

// Ids have gaps, so rows are found by key and not by position: index 21 holds id 24. Several ids
// may share a row, as 1, 5 and 11 do, and 43 and 44.
constexpr QCE_INK_KEYED_ROW kInkLists[] = {
    {0, &kInk0},   {1, &kInk1},   {2, &kInk2},   {3, &kInk3},   {4, &kInk4},   {5, &kInk1},
    {6, &kInk6},   {7, &kInk7},   {8, &kInk8},   {9, &kInk9},   {10, &kInk10}, {11, &kInk1},
    {12, &kInk12}, {13, &kInk13}, {14, &kInk14}, {15, &kInk15}, {16, &kInk16}, {17, &kInk17},
    {18, &kInk18}, {19, &kInk19}, {20, &kInk20}, {24, &kInk24}, {25, &kInk25}, {26, &kInk26},
    {27, &kInk27}, {28, &kInk28}, {29, &kInk29}, {30, &kInk30}, {31, &kInk31}, {33, &kInk33},
    {34, &kInk34}, {35, &kInk35}, {36, &kInk36}, {37, &kInk37}, {38, &kInk38}, {39, &kInk39},
    {40, &kInk40}, {41, &kInk41}, {42, &kInk42}, {43, &kInk43}, {44, &kInk43}, {45, &kInk45},
    {46, &kInk46}, {47, &kInk47}, {48, &kInk48}, {49, &kInk49}, {50, &kInk50}, {51, &kInk51},
    {52, &kInk52}, {53, &kInk53},
};

// Every id of kInkLists needs an entry here too, because Fill refuses an id without a buffer
// order. Where both orders agree the ink row itself is reused.
constexpr QCE_INK_KEYED_ROW kBufferOrders[] = {
    {0, &kInk0},   {1, &kInk1},   {2, &kInk2},   {3, &kBuf3},   {4, &kBuf4},   {5, &kInk1},
    {6, &kBuf6},   {7, &kBuf7},   {8, &kBuf8},   {9, &kBuf9},   {10, &kBuf10}, {11, &kInk1},
    {12, &kBuf12}, {13, &kBuf13}, {14, &kBuf14}, {15, &kBuf15}, {16, &kBuf16}, {17, &kBuf17},
    {18, &kInk18}, {19, &kBuf19}, {20, &kBuf20}, {24, &kInk24}, {25, &kBuf25}, {26, &kBuf26},
    {27, &kBuf27}, {28, &kBuf28}, {29, &kBuf29}, {30, &kBuf30}, {31, &kBuf31}, {33, &kBuf33},
    {34, &kInk34}, {35, &kInk35}, {36, &kInk36}, {37, &kBuf37}, {38, &kBuf38}, {39, &kBuf39},
    {40, &kBuf40}, {41, &kBuf41}, {42, &kBuf42}, {43, &kBuf43}, {44, &kBuf43}, {45, &kBuf45},
    {46, &kBuf46}, {47, &kBuf47}, {48, &kBuf48}, {49, &kBuf49}, {50, &kBuf50}, {51, &kBuf51},
    {52, &kInk52}, {53, &kInk53},
};

// Sets that report and halftone more planes than they have inks: light
// cyan and light magenta as second planes of cyan and magenta.
constexpr QCE_INK_ROW kOutput11 = {6, {1, 2, 3, 0, 4, 5}};
// 257 is 0x101: the low byte names ink 1 and bit 0x100 marks its second plane. InkSet_GetPlaneInk
// thus maps both plane 0 and plane 4 of this set to ink index 0.
constexpr QCE_INK_ROW kPlanes11 = {6, {1, 2, 3, 0, 257, 258}};
constexpr QCE_INK_ROW kOutput44 = {8, {1, 2, 3, 0, 4, 5, 8, 7}};
constexpr QCE_INK_ROW kPlanes44 = {8, {1, 2, 3, 0, 257, 258, 8, 7}};

// An id listed here is accepted only with high bits in bit_per_color, and so also needs a matching
// row in kLevelRows.
constexpr QCE_INK_KEYED_ROW kOutputLists[] = {{11, &kOutput11}, {44, &kOutput44}};
constexpr QCE_INK_KEYED_ROW kPlaneLists[] = {{11, &kPlanes11}, {44, &kPlanes44}};

// The count must equal that of the id's ink list, not of its plane list: 4 for id 11, although it
// has 6 planes. Levels follow ink list order, so in both rows the 5s belong to codes 1 and 2, the
// inks with a second plane.
constexpr QCE_INK_LEVEL_ROW kLevelRows[] = {
    {11, 0x22, 4, {5, 5, 3, 3}},
    {44, 0x22, 6, {5, 5, 3, 3, 3, 3}},
};

template <size_t N>
constexpr QCE_INK_TABLE Table(const QCE_INK_KEYED_ROW (&rows)[N]) {
  return {static_cast<int32_t>(N), rows};
}

constexpr QCE_INK_TABLES kBuiltIn = {
    Table(kInkLists),  Table(kBufferOrders),
    Table(kOutputLists), Table(kPlaneLists),
    static_cast<int32_t>(sizeof(kLevelRows) / sizeof(kLevelRows[0])), kLevelRows,
};

// All counts are zero, so each lookup fails and InkSet_Create refuses every id.
constexpr QCE_INK_TABLES kNoTables = {};

// Shared by every job on every worker thread.
std::atomic<int32_t> g_source{0};
// Stored apart from g_source, so the two do not change as one step. Setting this pointer before
// selecting source 9 or 31 avoids a moment in which kNoTables is used and sets are refused.
std::atomic<const QCE_INK_TABLES*> g_runtime{nullptr};

// A linear search in which the first row with the key wins; null means the id is absent, which
// Fill treats as a refusal or a fallback depending on the table.
const QCE_INK_ROW* Find(const QCE_INK_TABLE& table, int32_t key) {
  for (int32_t i = 0; i < table.count; ++i)
    if (table.rows[i].key == key) return table.rows[i].row;
  return nullptr;
}

const QCE_INK_LEVEL_ROW* FindLevels(const QCE_INK_TABLES& tables, int32_t id, int32_t bit_per_color) {
  for (int32_t i = 0; i < tables.level_count; ++i)
    if (tables.levels[i].id == id && tables.levels[i].bit_per_color == bit_per_color) return &tables.levels[i];
  return nullptr;
}

// Null stands for an unknown source and stops InkSet_Create before it allocates. Sources 9 and 31
// behave alike here.
const QCE_INK_TABLES* SourceTables() {
  switch (g_source.load()) {
    case 0:
      return &kBuiltIn;
    case 9:
    case 31: {
      const QCE_INK_TABLES* runtime = g_runtime.load();
      return runtime ? runtime : &kNoTables;
    }
    default:
      return nullptr;
  }
}

// A row fit to be read: its count lies within the twelve codes.
bool Valid(const QCE_INK_ROW* row) { return row && row->count >= 0 && row->count <= kQceInkMax; }

// Writes into the set as it goes, so after false the set is only partly filled and must be
// discarded. Every row is checked with Valid before its codes are copied, since run-time tables
// may hold any count.
bool Fill(QCE_INK_SET* set, const QCE_INK_TABLES& tables, int32_t id, int32_t bit_per_color, int32_t ink0) {
  const QCE_INK_ROW* inks = Find(tables.inks, id);
  if (!Valid(inks)) return false;
  set->inks = inks;
  const int32_t count = inks->count;

  for (int32_t i = 0; i < kQceInkMax; ++i) set->levels[i] = 0;
  // High bits mean that levels differ per ink and come from a table row; otherwise all inks share
  // the highest value that the low four bits allow. A bit_per_color of 2 gives 3 for each ink and
  // 4 gives 15, while 0x22 on built-in id 11 gives 5, 5, 3, 3.
  if (bit_per_color & 0xF0) {
    const QCE_INK_LEVEL_ROW* levels = FindLevels(tables, id, bit_per_color);
    if (!levels || levels->count != count) return false;
    for (int32_t i = 0; i < count; ++i) set->levels[i] = levels->levels[i];
  } else {
    for (int32_t i = 0; i < count; ++i) set->levels[i] = (1 << (bit_per_color & 15)) - 1;
  }

  // Black after the three colours when there are four inks or more.
  for (int32_t i = 0; i < kQceInkMax; ++i) set->order[i] = -1;
  for (int32_t i = 0; i < count; ++i) set->order[i] = i;
  // Decided by the count alone, not by the codes. Seven inks give 1, 2, 3, 0, 4, 5, 6; three keep
  // 0, 1, 2.
  if (count >= 4) {
    set->order[0] = 1;
    set->order[1] = 2;
    set->order[2] = 3;
    set->order[3] = 0;
  }

  const QCE_INK_ROW* output = Find(tables.output_lists, id);
  // Id 11 with bit_per_color 2 stops here, while id 1, which shares its ink row, is accepted with
  // the same value.
  if (output && !(bit_per_color & 0xF0)) return false;
  if (!output) output = inks;
  if (!Valid(output)) return false;
  set->output_count = output->count;
  for (int32_t i = 0; i < kQceInkMax; ++i) {
    // Only the output codes get the replacement; the ink list, planes and buffer order keep 0.
    // With ink0 equal to 30, set 1 reports 1, 2, 3, 30.
    int32_t code = i < output->count ? output->codes[i] : -1;
    set->output_codes[i] = code == 0 ? ink0 : code;
  }

  const QCE_INK_ROW* buffer = Find(tables.buffer_orders, id);
  // Unlike the output and plane lists, a missing buffer order has no fallback to the ink list.
  if (!Valid(buffer)) return false;
  set->buffer_order = buffer;

  const QCE_INK_ROW* planes = Find(tables.plane_lists, id);
  // Without a plane list each ink has exactly one plane, at its own index.
  if (!planes) planes = inks;
  if (!Valid(planes)) return false;
  set->plane_count = planes->count;
  for (int32_t i = 0; i < kQceInkMax; ++i) set->plane_codes[i] = i < planes->count ? planes->codes[i] : -1;
  return true;
}

bool InRange(int32_t index, int32_t count) { return index >= 0 && index < count; }

}  // namespace

QCE_INK_SET* InkSet_Create(int32_t id, int32_t bit_per_color, int32_t ink0_output_code, QCE_POOL* pool) {
  const QCE_INK_TABLES* tables = SourceTables();
  if (!pool || !tables) return nullptr;
  auto* set = Pool_New<QCE_INK_SET>(pool);
  if (!set) return nullptr;
  if (!Fill(set, *tables, id, bit_per_color, ink0_output_code)) {
    // The pool would hold the rejected record until its own destruction, so it is returned at
    // once.
    Pool_Free(pool, set);
    return nullptr;
  }
  return set;
}

int32_t InkSet_GetCount(const QCE_INK_SET* set) { return set ? set->inks->count : 0; }

int32_t InkSet_GetCode(const QCE_INK_SET* set, int32_t index) {
  return set && InRange(index, set->inks->count) ? set->inks->codes[index] : -1;
}

// Masking to the low byte lets a plane code be passed as it is: 257 finds the ink with code 1.
int32_t InkSet_FindCode(const QCE_INK_SET* set, int32_t code) {
  if (!set) return -1;
  for (int32_t i = 0; i < set->inks->count; ++i)
    if (set->inks->codes[i] == (code & 0xFF)) return i;
  return -1;
}

// The index is tested against the twelve slots and not the ink count; slots past the count hold
// the 0 that Fill stored.
int32_t InkSet_GetLevels(const QCE_INK_SET* set, int32_t index) {
  if (!set) return -1;
  return InRange(index, kQceInkMax) ? set->levels[index] : 0;
}

int32_t InkSet_GetOrder(const QCE_INK_SET* set, int32_t index) {
  return set && InRange(index, kQceInkMax) ? set->order[index] : -1;
}

// The inverse of InkSet_GetOrder: with four inks or more, value 0 is found at index 3. The search
// ends at the ink count, so the -1 filler is never matched.
int32_t InkSet_FindOrder(const QCE_INK_SET* set, int32_t value) {
  if (!set) return -1;
  for (int32_t i = 0; i < set->inks->count; ++i)
    if (set->order[i] == value) return i;
  return -1;
}

int32_t InkSet_GetBufferCount(const QCE_INK_SET* set) { return set ? set->buffer_order->count : 0; }

int32_t InkSet_GetBufferCode(const QCE_INK_SET* set, int32_t position) {
  return set && InRange(position, set->buffer_order->count) ? set->buffer_order->codes[position] : -1;
}

// A second-plane code resolves to the position of its ink, as the 0x100 bit is masked off.
int32_t InkSet_FindBufferCode(const QCE_INK_SET* set, int32_t code) {
  if (!set) return -1;
  for (int32_t i = 0; i < set->buffer_order->count; ++i)
    if (set->buffer_order->codes[i] == (code & 0xFF)) return i;
  return -1;
}

int32_t InkSet_GetOutputCount(const QCE_INK_SET* set) { return set ? set->output_count : 0; }

int32_t InkSet_GetOutputCode(const QCE_INK_SET* set, int32_t index) {
  return set && InRange(index, set->output_count) ? set->output_codes[index] : -1;
}

int32_t InkSet_GetPlaneCount(const QCE_INK_SET* set) { return set ? set->plane_count : 0; }

int32_t InkSet_GetPlaneCode(const QCE_INK_SET* set, int32_t index) {
  return set && InRange(index, set->plane_count) ? set->plane_codes[index] : -1;
}

// Compares the whole code, unlike InkSet_FindCode, so the two planes of an ink stay distinct: in
// set 11, code 1 is plane 0 and 257 is plane 4.
int32_t InkSet_FindPlaneCode(const QCE_INK_SET* set, int32_t plane_code) {
  if (!set) return -1;
  for (int32_t i = 0; i < set->plane_count; ++i)
    if (set->plane_codes[i] == plane_code) return i;
  return -1;
}

// The lookup comes first, so a null set or a code that the set lacks answers -1 whatever its 0x100
// bit says. In set 11, 1 gives 0, 258 gives 1 and 259 gives -1.
int32_t InkSet_IsSecondPlane(const QCE_INK_SET* set, int32_t plane_code) {
  if (InkSet_FindPlaneCode(set, plane_code) < 0) return -1;
  return (plane_code & 0x100) ? 1 : 0;
}

// Goes from plane index to ink index through the code. In set 44, plane 5 holds 258 and belongs to
// ink index 1, while plane 6 holds 8 and belongs to ink index 4.
int32_t InkSet_GetPlaneInk(const QCE_INK_SET* set, int32_t plane_index) {
  if (!set || !InRange(plane_index, set->plane_count)) return -1;
  return InkSet_FindCode(set, set->plane_codes[plane_index]);
}

void InkSet_SetSource(int32_t source) { g_source.store(source); }
// Keeps the pointer without copying, so the caller retains ownership, and the tables must stay
// valid while selected or used by a set.
void InkSet_SetRuntimeTables(const QCE_INK_TABLES* tables) { g_runtime.store(tables); }

// Sets made earlier keep their row pointers; only later calls of InkSet_Create see the change.
void InkSet_ClearSource() {
  g_source.store(0);
  g_runtime.store(nullptr);
}
