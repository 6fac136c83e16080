// The halftone engine's band infrastructure: the line-position table (how
// many entries each ink has at a raster line, with which source line and
// density), the screen state (which dither level a line falls in, and that
// level's matrix and origin per ink) and the kernel context (per pipeline
// plane and halftone plane the level tables the kernels index, rebuilt only
// when their entry or density changes).
#pragma once

#include <cstdint>

#include "tone/engine/screens/level_tables.h"
#include "tone/engine/screens/threshold_matrix.h"

struct QCE_POOL;
struct QCE_INK_SET;
struct HTIF_SWITCH_POS;
struct CURVE_STAGE;
struct DITHER_STAGE;

constexpr int32_t kPipelinePlanes = 2;
constexpr int32_t kCurveScratch = 256;

// ---- Line-position table -----------------------------------------------------

// A record: source line of entry 0 and 1 (0xFFFF: no entry), then their
// densities (0..255).
constexpr int32_t kLineRecordBytes = 6;
constexpr uint16_t kNoSourceLine = 0xFFFF;

struct QCE_LINE_POSITIONS {
  int32_t record_index[kQceInkMax];  // per ink, its record within a line
  int32_t records_per_line;
  int32_t last_line;
  int32_t record_size;               // 0: every line reads the built-in record
  const uint8_t* records;
  uint8_t builtin[kLineRecordBytes];
};

// The default table: one entry of density 255 from the line itself, for
// every line from 0 to 2147483647.
void LinePositions_SetDefault(QCE_LINE_POSITIONS* table);
// 0 in the default state, 1 otherwise, -1 for no table or a negative last
// line (10105).
int32_t LinePositions_IsDefault(const QCE_LINE_POSITIONS* table);
// True for 0 <= L <= last line.
bool LinePositions_InRange(const QCE_LINE_POSITIONS* table, int32_t line);
// Entries of ink i at L (0, 1 or 2); -1 with 10105 outside the table.
int32_t LinePositions_GetEntryCount(const QCE_LINE_POSITIONS* table, int32_t line, int32_t ink);
// Source line of entry e (-1 for a missing entry or outside the table).
int32_t LinePositions_GetSourceLine(const QCE_LINE_POSITIONS* table, int32_t line, int32_t ink, int32_t entry);
// Density of entry e (0 for a missing entry, -1 outside the table).
int32_t LinePositions_GetDensity(const QCE_LINE_POSITIONS* table, int32_t line, int32_t ink, int32_t entry);

// ---- Screen state ------------------------------------------------------------

struct QCE_SCREEN_STATE {
  const DITHER_STAGE* dither;
  int32_t* switch_positions;  // [0] the count, then the raster lines; null until a page installs some
};

// Installs a pool copy of the page's switch positions (null keeps what is
// installed): 1 on success; 0 with 8301 when there are more than the stage's
// levels minus one (any count on a one-level stage) or the count is
// negative, 0 with 8302 when the first is negative or one decreases.
int32_t ScreenState_SetSwitchPositions(QCE_SCREEN_STATE* state, const HTIF_SWITCH_POS* positions, QCE_POOL* pool);
// The dither level of a raster line: the installed positions at or below it,
// counted from the first; 0 when none are installed.
int32_t ScreenState_Region(const QCE_SCREEN_STATE* state, int32_t line);
// The ink's matrix and origin at the line's level; null when missing.
const QCE_THRESHOLD_MATRIX* ScreenState_GetMatrix(const QCE_SCREEN_STATE* state, int32_t line, int32_t ink);
const QCE_ORIGIN_PAIR* ScreenState_GetOrigin(const QCE_SCREEN_STATE* state, int32_t line, int32_t ink);

// ---- Kernel context ----------------------------------------------------------

// What a level slot was last built for; {-1, -1} before the first build.
struct QCE_LEVEL_CACHE {
  int32_t entry;
  int32_t density;
};

struct QCE_KERNEL_CONTEXT {
  const void* override_table[2];  // always empty
  uint32_t curve_scratch[kCurveScratch];
  CURVE_STAGE* curve_stages[kPipelinePlanes][2];              // [pipeline plane][which]
  QCE_LEVEL_TABLE slots[kPipelinePlanes][kQceInkMax];         // [pipeline plane][halftone plane]
  QCE_LEVEL_TABLE second_slots[kPipelinePlanes][kQceInkMax];  // the companion table of conversion type 6
  QCE_LEVEL_CACHE cache[kPipelinePlanes][kQceInkMax];
  uint32_t builds;  // tables built so far, so a user of them can tell they changed
};

// A context with every cache entry unset; null without memory.
QCE_KERNEL_CONTEXT* KernelContext_Create(QCE_POOL* pool);
// Stores the curve stage at (k, which) and copies, for every plane of the
// ink set, its ink's level table into level slot (k, plane) (conversion
// type 6: the monochrome table, with the first table in the second slot).
// 0 or 1.
int32_t KernelContext_BindStage(QCE_KERNEL_CONTEXT* context, CURVE_STAGE* stage, int32_t k, int32_t which,
                                int32_t conversion_type, const QCE_INK_SET* ink_set, QCE_POOL* pool);
// The kernels' table of a plane code for pipeline plane k at an entry and
// density: calibrated, scaled by the density, mapped for the gray and
// N-colour conversions, summed and reduced to at most three columns. Built
// again only when the entry or density differ from the last build. Null on
// failure.
const QCE_LEVEL_TABLE* LevelObject_Build(QCE_KERNEL_CONTEXT* context, int32_t plane_code, int32_t k, int32_t which,
                                         int32_t density, int32_t conversion_type, const int32_t* gray_map,
                                         const QCE_INK_SET* ink_set);
