// The halftone engine and its band driver: the plane methods chosen at
// creation, the binding of the job's level tables, and per band line and
// plane the ink line, screen and level tables handed to the plane's kernel.
#include "tone/engine/pipeline/ht_engine.h"

#include <cstring>

#include "common/htif_records.h"
#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/colour/conversion.h"
#include "tone/engine/halftone/error_diffusion.h"
#include "tone/engine/halftone/ht_stages.h"
#include "tone/engine/pipeline/plane_stages.h"
#include "tone/kernels/line_buf.h"
#include "tone/kernels/noise.h"

namespace {

constexpr int32_t kHtOrdered = 3;
constexpr int32_t kHtDiffusion = 5;
constexpr int32_t kHtDiffusion6 = 6;

// The planes that error diffusion halftones, by the output ink set's id;
// the rest get no method. Ends with id -1.
struct DiffusionRow {
  int32_t id;
  int32_t planes;
};
constexpr DiffusionRow kDiffusionPlanes[] = {
    {0, 1},   {1, 4},   {2, 3},   {3, 6},   {4, 7},   {5, 4},   {6, 7},   {7, 7},   {8, 6},   {9, 8},
    {10, 8},  {12, 7},  {13, 6},  {14, 8},  {15, 8},  {16, 10}, {17, 7},  {18, 5},  {19, 8},  {20, 9},
    {24, 5},  {25, 5},  {26, 4},  {27, 8},  {28, 5},  {29, 8},  {30, 9},  {31, 10}, {33, 8},  {34, 5},
    {35, 6},  {36, 7},  {37, 8},  {38, 12}, {39, 8},  {40, 9},  {41, 10}, {42, 10}, {43, 6},  {45, 8},
    {46, 6},  {47, 7},  {48, 10}, {49, 7},  {50, 12}, {51, 11}, {52, 6},  {-1, 0},
};

int32_t DiffusionPlanes(int32_t id) {
  for (const DiffusionRow* row = kDiffusionPlanes; row->id != -1; ++row)
    if (row->id == id) return row->planes;
  return 0;
}

int32_t Planes(const QCE_HT_ENGINE* engine) {
  const int32_t planes = engine ? InkSet_GetPlaneCount(engine->ink_set) : 0;
  return planes < kQceInkMax ? planes : kQceInkMax;
}

// The bound curve stage of (k, which): the second of a plane falls back to
// its first, plane 1's first to plane 0's.
CURVE_STAGE* BoundStage(const QCE_PLANE_STAGES* stages, int32_t k, int32_t which) {
  CURVE_STAGE* stage = PlaneStages_GetCurveStage(stages, k, which);
  if (!stage && which == 1) stage = PlaneStages_GetCurveStage(stages, k, 0);
  if (!stage && k == 1) stage = PlaneStages_GetCurveStage(stages, 0, 0);
  return stage;
}

bool SameLevels(const QCE_LEVEL_TABLE* a, const QCE_LEVEL_TABLE* b) {
  if (!a || !b || a->rows != b->rows || a->columns != b->columns || !a->values || !b->values) return false;
  return a->values == b->values ||
         std::memcmp(a->values, b->values, static_cast<size_t>(a->rows) * a->columns * sizeof(int32_t)) == 0;
}

// The tag line the kernel needs: none when both tables agree, since a tag
// then selects the same level, and the kernels run faster without one.
const uint8_t* KernelTags(QCE_HT_ENGINE* engine, int32_t plane, const QCE_LEVEL_TABLE* const tables[2],
                          const uint8_t* tags) {
  if (!tags) return nullptr;
  if (engine->tables_checked[plane] != engine->kernel->builds) {
    engine->tables_same[plane] = SameLevels(tables[0], tables[1]);
    engine->tables_checked[plane] = engine->kernel->builds;
  }
  return engine->tables_same[plane] ? nullptr : tags;
}

// One plane of one band line: every entry of its ink at raster line L
// through the plane's kernel.
bool HalftonePlane(QCE_HT_ENGINE* engine, QCE_LINE_BUF* buffer, QCE_NOISE* noise, uint8_t** output_rows,
                   int32_t line_count, int32_t li, int32_t pi, int32_t line, const int32_t* gray_map) {
  const QCE_INK_SET* inks = engine->ink_set;
  const int32_t planes = Planes(engine);
  const int32_t code = InkSet_GetPlaneCode(inks, pi);
  if (code == -1) return false;
  const int32_t conversion_type = DitherContext_GetConversionType(engine->dither);
  const int32_t index = conversion_type == kConvGray ? 0 : InkSet_FindBufferCode(inks, code);
  const int32_t cell_size = LineBuf_GetCellSize(buffer);
  const uint8_t* line8 = cell_size == 1 ? LineBuf_GetLine8(buffer, index, li) : nullptr;
  const uint16_t* line16 = cell_size == 2 ? LineBuf_GetLine16(buffer, index, li) : nullptr;
  const uint8_t* tags = LineBuf_GetTagLine(buffer, li);
  int32_t start = 0;
  int32_t count = 0;
  if (LineBuf_GetRange(buffer, &start, &count) != 0) return false;
  const int32_t ink = InkSet_FindCode(inks, code);
  if (ink < 0 || ink >= InkSet_GetBufferCount(inks)) return false;
  const QCE_THRESHOLD_MATRIX* matrix = ScreenState_GetMatrix(&engine->screen, line, ink);
  const QCE_ORIGIN_PAIR* origin = ScreenState_GetOrigin(&engine->screen, line, ink);
  if (!matrix || !origin) return false;
  const int32_t entries = LinePositions_GetEntryCount(engine->positions, line, ink);
  if (entries != 1 && entries != 2) return false;
  QCE_ED_CONTEXT* diffusion = engine->diffusion[pi];
  const int32_t method = engine->method[pi];
  for (int32_t e = 0; e < entries; ++e) {
    const int32_t density = LinePositions_GetDensity(engine->positions, line, ink, e);
    const int32_t source = LinePositions_GetSourceLine(engine->positions, line, ink, e);
    const QCE_LEVEL_TABLE* tables[kPipelinePlanes];
    for (int32_t k = 0; k < kPipelinePlanes; ++k) {
      if (CurveStage_Reset(engine->kernel->curve_stages[k][entries - 1]) != 0) return false;
      tables[k] = LevelObject_Build(engine->kernel, code, k, e, density, conversion_type, gray_map, inks);
    }
    uint8_t* out = output_rows[(int64_t{e} * line_count + li) * planes + pi];
    int32_t failed;
    if (method == kHtMethodDither) {
      const uint8_t* t = KernelTags(engine, pi, tables, tags);
      failed = cell_size == 1 ? DitherContext_Run8(engine->dither, out, 0, line8, t, start, count, matrix, origin,
                                                   tables, source)
                              : DitherContext_Run16(engine->dither, out, 0, line16, t, start, count, matrix,
                                                    origin, tables, source);
    } else if (method == kHtMethodDiffusion) {
      if (!diffusion || ErrorDiffusion_SetEntries(diffusion, entries) != 0 || cell_size != 1) return false;
      int32_t* row = ErrorDiffusion_GetRow(diffusion, noise, line, e);
      failed = ErrorDiffusion_Run(diffusion, out, 0, line8, tags, row, start, count, matrix, origin, tables, source);
    } else {
      return false;
    }
    if (failed != 0) return false;
  }
  if (diffusion) ErrorDiffusion_SetLastLine(diffusion, line);
  return true;
}

}  // namespace

QCE_HT_ENGINE* HtEngine_Create(int32_t ht_type, int32_t output_type, int32_t, int32_t, int32_t bit_per_color,
                               int32_t conversion_type, int32_t cell_size, const QCE_INK_SET* ink_set,
                               QCE_POOL* pool) {
  if (ht_type != kHtOrdered && ht_type != kHtDiffusion && ht_type != kHtDiffusion6) return nullptr;
  const int32_t planes = InkSet_GetPlaneCount(ink_set);
  if (planes <= 0) return nullptr;
  auto* engine = Pool_New<QCE_HT_ENGINE>(pool);
  if (!engine) return nullptr;
  const int32_t diffused = ht_type == kHtOrdered ? 0 : DiffusionPlanes(output_type);
  for (int32_t p = 0; p < kQceInkMax; ++p) {
    const int32_t method = ht_type == kHtOrdered ? kHtMethodDither : p < diffused ? kHtMethodDiffusion : kHtMethodNone;
    engine->method[p] = p < planes ? method : kHtMethodNone;
  }
  engine->dither = DitherContext_Create(conversion_type, cell_size, bit_per_color, pool);
  engine->kernel = KernelContext_Create(pool);
  engine->positions = Pool_New<QCE_LINE_POSITIONS>(pool);
  if (!engine->dither || !engine->kernel || !engine->positions) return nullptr;
  LinePositions_SetDefault(engine->positions);
  engine->ink_set = ink_set;
  for (uint32_t& checked : engine->tables_checked) checked = UINT32_MAX;
  return engine;
}

int32_t HtEngine_BindLevels(QCE_HT_ENGINE* engine, const QCE_PLANE_STAGES* stages, QCE_POOL* pool, const void*) {
  if (!engine) return 1;
  const DITHER_STAGE* dither = PlaneStages_GetValue(stages, 0);
  if (!dither || !PlaneStages_GetCurveStage(stages, 0, 0)) return 1;
  engine->screen.dither = dither;
  const int32_t conversion_type = DitherContext_GetConversionType(engine->dither);
  for (int32_t k = 0; k < kPipelinePlanes; ++k) {
    const CURVE_STAGE* second = PlaneStages_GetCurveStage(stages, k, 1);
    if (second && CurveStage_SameLevels(second, PlaneStages_GetCurveStage(stages, k, 0)) != 0) return 1;
    for (int32_t which = 0; which < 2; ++which)
      if (KernelContext_BindStage(engine->kernel, BoundStage(stages, k, which), k, which, conversion_type,
                                  engine->ink_set, pool) != 0)
        return 1;
  }
  return 0;
}

int32_t HtEngine_CreateErrorDiffusion(QCE_HT_ENGINE* engine, int32_t output_type, int32_t h_resolution,
                                      int32_t v_resolution, int32_t conversion_type, int32_t cell_size,
                                      int32_t bit_per_color, int32_t ht_type, QCE_LINE_BUF* buffer,
                                      QCE_NOISE* noise, QCE_POOL* pool) {
  if (!engine) return 1;
  int32_t made = 0;
  for (int32_t p = 0; p < Planes(engine); ++p) {
    const int32_t code = InkSet_GetPlaneCode(engine->ink_set, p);
    const int32_t ink = InkSet_FindCode(engine->ink_set, code);
    if (engine->method[p] != kHtMethodDiffusion || code == -1 || ink < 0) continue;
    const QCE_LEVEL_TABLE* tables[4] = {};
    for (int32_t k = 0; k < kPipelinePlanes; ++k)
      for (int32_t which = 0; which < 2; ++which) {
        const QCE_LEVEL_TABLE_SET* set = CurveStage_GetLevelTables(engine->kernel->curve_stages[k][which]);
        tables[k * 2 + which] = set ? &set->tables[ink] : nullptr;
      }
    engine->diffusion[p] = ErrorDiffusion_CreateContext(output_type, h_resolution, v_resolution, conversion_type,
                                                        cell_size, bit_per_color, ht_type, code, tables, buffer,
                                                        noise, pool);
    if (engine->diffusion[p]) ++made;
  }
  return made > 0 ? 0 : 1;
}

int32_t HtEngine_StartPage(QCE_HT_ENGINE* engine, const HTIF_SWITCH_POS* positions, QCE_POOL* pool) {
  if (!engine) return 1;
  if (positions && positions->count > 0 && LinePositions_IsDefault(engine->positions) != 0) return 1;
  return ScreenState_SetSwitchPositions(&engine->screen, positions, pool) == 1 ? 0 : 1;
}

int32_t HtEngine_ResetErrorDiffusion(QCE_HT_ENGINE* engine, QCE_NOISE* noise) {
  if (!engine) return 1;
  int32_t result = 0;
  for (int32_t p = 0; p < Planes(engine); ++p) {
    if (engine->method[p] != kHtMethodDiffusion) continue;
    if (!engine->diffusion[p]) {
      result = 1;
      continue;
    }
    ErrorDiffusion_ResetRows(engine->diffusion[p], noise, 0);
  }
  return result;
}

int32_t HtEngine_HalftoneBand(QCE_HT_ENGINE* engine, QCE_LINE_BUF* buffer, QCE_NOISE* noise, uint8_t** output_rows,
                              int32_t* generate_flag, int32_t line_count, int32_t v_position,
                              const int32_t* gray_map) {
  if (!engine || !buffer || !noise || !output_rows || (line_count != 1 && line_count != 2)) return 1;
  const int32_t planes = Planes(engine);
  const int32_t buffered = InkSet_GetBufferCount(engine->ink_set);
  if (planes == 0 || buffered <= 0) return 1;
  for (int32_t li = 0; li < line_count; ++li) {
    const int64_t line = int64_t{v_position} + li;
    if (line > INT32_MAX || !LinePositions_InRange(engine->positions, static_cast<int32_t>(line))) return 1;
    const auto l = static_cast<int32_t>(line);
    for (int32_t ink = 0; ink < buffered && ink < kQceInkMax; ++ink) {
      const int32_t entries = LinePositions_GetEntryCount(engine->positions, l, ink);
      if (entries != 1 && entries != 2) return 1;
    }
    Noise_Seed(noise, static_cast<uint32_t>(l));
    for (int32_t pi = 0; pi < planes; ++pi)
      if (!HalftonePlane(engine, buffer, noise, output_rows, line_count, li, pi, l, gray_map)) return 1;
  }
  if (generate_flag) *generate_flag = -1;
  return 0;
}

int32_t HtEngine_GetDitherState(const QCE_HT_ENGINE* engine) {
  return engine ? DitherContext_GetState(engine->dither) : 0;
}

int32_t HtEngine_GetMode(const QCE_HT_ENGINE* engine) {
  const int32_t planes = Planes(engine);
  if (planes == 0) return 0;
  for (int32_t p = 0; p < planes; ++p)
    if (engine->method[p] != kHtMethodScreen) return 1;
  return 2;
}

int32_t HtEngine_IsUniformMethod4(const QCE_HT_ENGINE* engine) { return HtEngine_GetMode(engine) == 2 ? 1 : 0; }

int32_t HtEngine_FindInk(const QCE_HT_ENGINE* engine, int32_t ink_code) {
  return engine ? InkSet_FindCode(engine->ink_set, ink_code) : -1;
}

int32_t HtEngine_GetPlaneCount(const QCE_HT_ENGINE* engine) { return Planes(engine); }
