// Creation mode 4: the device block. A pipeline of LUT objects (with the
// job's device tables), curve, dither and screen stages is built from the
// job's resources; its tables are written flat, each into a pool block of
// its own, and a typed header points to them; an info record of 72 bytes
// follows. The pipeline is given back afterwards.
//
// The header's fixed arrays bound what it can hold (8 inks, 8 level tables
// and 4 matrices and maps per plane), so the job's ink set is checked
// against them before anything is built, and every count before it is
// stored.
#include "tone/engine/export/device_block.h"

#include "tone/engine/base/parse_fail.h"
#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/base/qce_job.h"
#include "tone/engine/colour/lut_build.h"
#include "tone/engine/export/export_pipeline.h"
#include "tone/engine/halftone/ht_stages.h"
#include "tone/engine/halftone/multi_level_map.h"
#include "tone/engine/pipeline/converter.h"
#include "tone/engine/pipeline/ht_front.h"
#include "tone/engine/pipeline/job_pipeline.h"
#include "tone/engine/resources/color_res.h"
#include "tone/engine/resources/resource_set.h"
#include "tone/kernels/kernel_services.h"

namespace {

constexpr int32_t kErrInks = 7201;
constexpr int32_t kErrInkCount = 7211;
constexpr int32_t kErrPlanes = 7212;
constexpr int32_t kErrMonoInks = 7213;
constexpr int32_t kErrLevels = 7214;
constexpr int32_t kErrPlaneCodes = 7215;
constexpr int32_t kErrNotDutyRecord = 7251;
constexpr int32_t kErrDutyFactor = 7253;
constexpr int32_t kErrMixedSlots = 7254;
constexpr int32_t kErrPlaneCount = 7255;

constexpr int32_t kMonoIntent = 7;
constexpr int32_t kGrid = 64;
constexpr int32_t kGrayGrid = 256;
constexpr int32_t kScreenEntriesKind = 2;
// Ink counts the device layout takes (read-only data).
constexpr int32_t kInkCounts[] = {1, 4, 5, 6, 7, 8};

// The byte of a packed node that holds buffer position k.
uint8_t PackedByte(int32_t k) { return static_cast<uint8_t>(4 * (k / 4) + NodeInkShift(k) / 8); }

// Runs a writer twice into a pool block of its own: false when it writes
// nothing or the passes disagree.
template <typename W>
bool Table(QCE_POOL* pool, uint8_t** out, int32_t* total, W writer) {
  // The first pass gets a null cursor and only measures, so a writer must return its byte count
  // without storing through it. The size then decides the allocation for the second pass.
  const int32_t size = writer(nullptr);
  if (size <= 0) return false;
  auto* block = static_cast<uint8_t*>(Pool_Alloc(pool, size));
  uint8_t* cursor = block;
  // The second pass must return the measured size and also leave the cursor exactly at the end of
  // the block, so a writer whose count and cursor differ is refused. The output pointer and the
  // total change only after both checks.
  if (!block || writer(&cursor) != size || cursor != block + size) return false;
  *out = block;
  *total += size;
  return true;
}

// The limits of the device layout, before anything is built.
bool CheckLimits(const QCE_JOB* job, const QCE_RESOURCE_SET* resources) {
  const QCE_INK_SET* inks = job->ink_set;
  const int32_t count = InkSet_GetCount(inks);
  if (count < 1 || count > kDeviceInksMax) return ParseFail(kErrInks);
  for (int32_t i = 0; i < count; ++i) {
    // Positions must lie below the ink count because Assemble uses them as indexes into ink_at and
    // as the source of the node byte order. With 4 inks, a code found at position 5 is refused
    // even though the buffer has it.
    const int32_t position = InkSet_FindBufferCode(inks, InkSet_GetCode(inks, i));
    if (position < 0 || position >= count) return ParseFail(kErrInks);
  }
  bool listed = false;
  for (int32_t n : kInkCounts) listed = listed || n == count;
  // Counts 2 and 3 pass the range check above and are refused here, under an error of their own.
  if (!listed) return ParseFail(kErrInkCount);
  const int32_t planes = ResSet_GetPlaneCount(resources);
  // Two planes is the limit of the per-plane arrays that BuildStages indexes, such as clear_flags.
  // No plane at all is a separate error.
  if (planes > 2) return ParseFail(kErrPlanes);
  if (planes < 1) return ParseFail(kErrPlaneCount);
  if (job->halftone.intent_type == kMonoIntent && count != 6 && count != 8) return ParseFail(kErrMonoInks);
  const int32_t codes = InkSet_GetPlaneCount(inks);
  // The number of plane codes bounds the loops in WriteLevels and WriteMaps, so it has to fit the
  // level tables of one plane.
  if (codes < 1 || codes > kDevLevelTablesMax) return ParseFail(kErrPlaneCodes);
  // Output type 0 is the single-ink case: PutInfo then takes the mono density values. With more
  // than one ink it is refused without setting an error code here.
  return job->halftone.output_type != 0 || count == 1;
}

// 1 per-ink, 2 duty factor, 0 refused.
int32_t DutyMode(const QCE_JOB* job) {
  // Both calibration slots must agree, either both valid or both invalid. If slot 0 is valid and
  // slot 1 is not, the result is 0 and the job stops before any stage is built.
  const bool first = MultiDuty_IsInvalid(job->params.calib[0], job->ink_set) == 0;
  const bool second = MultiDuty_IsInvalid(job->params.calib[1], job->ink_set) == 0;
  if (first != second) {
    QCE_SetError(kErrMixedSlots);
    return 0;
  }
  return ExportStages_DutyMode(job, kErrNotDutyRecord, kErrDutyFactor);
}

// Stages depend on each other in this order: LUTs first, then curves and dither, then the screens,
// which take all three. On failure the stages made so far stay in s, and DeviceBlock_Create frees
// them.
bool BuildStages(EXPORT_STAGES* s, QCE_JOB* job, const QCE_RESOURCE_SET* resources, int32_t duty_mode) {
  const bool mono = job->halftone.intent_type == kMonoIntent;
  s->planes = ResSet_GetPlaneCount(resources);
  s->lut_type = mono ? kLutTypeGray : kLutTypeRgb;
  s->grid_size = mono ? kGrayGrid : kGrid;
  const int32_t clear_flags[2] = {job->option.clear_flag, job->option.intchg_clear_flag};
  for (int32_t p = 0; p < s->planes; ++p) {
    if (const QCE_COLOR_RES* color = ResSet_GetColorRes(resources, p))
      s->lut[p] = Lut_Create(color, s->lut_type, s->grid_size, &job->halftone, &job->option, clear_flags[p],
                             job->ink_set, job->pool);
    // A device table is applied to the plane's LUT, so a plane that has a table but no colour
    // resource fails instead of losing the table silently.
    const QCE_DEVICE_TABLE_BLOCK& table = job->params.device_table[p];
    if (table.length > 0 && (!s->lut[p] || Lut_SetDeviceTable(s->lut[p], &table, s->grid_size, &job->option,
                                                              job->ink_set, job->pool) != 0))
      return false;
  }
  // Plane 0 must have a LUT; a second plane may go without one and is then skipped by the later
  // loops.
  if (!s->lut[0]) return false;
  // A job may have no converter yet, in which case the level rows are asked for with a null front.
  const HT_FRONT* front = job->converter ? job->converter->front : nullptr;
  if (!ExportStages_BuildCurves(s, job, resources, HtFront_GetLevelRows(front), 1, job->option.printer_id,
                                duty_mode) ||
      !ExportStages_BuildDither(s, job, resources, mono ? kDeviceGrayMatrixBuild : kDeviceMatrixBuild))
    return false;
  for (int32_t p = 0; p < s->planes; ++p) {
    // A plane lacking any of the three inputs gets no screen stage, and that alone is not an error
    // here.
    if (!s->lut[p] || !s->first_curve[p] || !s->dither[p]) continue;
    s->screen[p] = ScreenStage_Create(s->lut[p], s->first_curve[p], s->dither[p], kScreenEntriesKind, 0, 1,
                                      job->ink_set, job->pool);
    if (!s->screen[p] || !ScreenStage_GetSet(s->screen[p], 0)) return false;
  }
  // The gray tables are not written: a gray LUT has no double-gamma curves,
  // so its screen stages have already failed above.
  return s->lut_type == kLutTypeRgb;
}

// State shared by the table writers of all planes. Assemble fills the sizes, the byte order and
// ink_at before the first writer runs; after that only the total changes.
struct Writer {
  QCE_JOB* job;
  int32_t inks;      // ink count
  int32_t buffers;   // the LUT's inks: node width
  // Bytes in one node, four for each packed word.
  int32_t bytes;     // B
  // For each output byte of a node, the packed byte it is taken from.
  uint8_t order[16];
  int32_t ink_at[kQceInkMax];  // ink index at each buffer position below the ink count
  // Bytes of all tables written so far, without the header or the info record.
  int32_t total = 0;
};

// The first six tables are required, and the chain stops at the first that fails. The last two are
// measured beforehand because Table treats an empty result as a failure, while here a size of zero
// just leaves the table out. kGrid can stand for the grid size since BuildStages succeeds only for
// RGB LUTs.
bool WriteLut(Writer& w, DEVICE_LUT_TABLES* out, const QCE_LUT* lut) {
  QCE_POOL* pool = w.job->pool;
  const bool ok =
      Table(pool, &out->nodes, &w.total,
            [&](uint8_t** c) { return ExportLutNodes(c, lut, kGrid, w.buffers, w.bytes, w.order); }) &&
      Table(pool, &out->packed_clut, &w.total,
            [&](uint8_t** c) {
              return ExportLutPackedClut(c, lut, kDeviceClutPoints, w.buffers, w.bytes, w.order);
            }) &&
      Table(pool, &out->input_curve, &w.total, [&](uint8_t** c) { return ExportLutInputCurve(c, 256, lut); }) &&
      Table(pool, &out->inverse_tone, &w.total, [&](uint8_t** c) { return ExportLutInverseTone(c, lut); }) &&
      Table(pool, &out->forward_tone, &w.total, [&](uint8_t** c) { return ExportLutForwardTone(c, lut); }) &&
      Table(pool, &out->coordinates, &w.total, [&](uint8_t** c) { return ExportLutCoordinates(c, lut, kGrid); });
  if (!ok) return false;
  // Tables a LUT may lack.
  if (ExportLutGrayAxis(nullptr, lut, kGrid, w.buffers, w.bytes, w.order) > 0 &&
      !Table(pool, &out->gray_axis, &w.total,
             [&](uint8_t** c) { return ExportLutGrayAxis(c, lut, kGrid, w.buffers, w.bytes, w.order); }))
    return false;
  if (ExportWPrintTable(nullptr, lut) > 0 &&
      !Table(pool, &out->w_print, &w.total, [&](uint8_t** c) { return ExportWPrintTable(c, lut); }))
    return false;
  return true;
}

bool WriteLevels(Writer& w, DEVICE_LEVEL_TABLES* out, const CURVE_STAGE* const stages[2]) {
  QCE_POOL* pool = w.job->pool;
  const QCE_INK_SET* ink_set = w.job->ink_set;
  const int32_t codes = InkSet_GetPlaneCount(ink_set);
  // The second curve stage is optional; the record array has room for both.
  const int32_t stage_count = stages[1] ? 2 : 1;
  QCE_LEVEL_TABLE records[2 * kQceInkMax] = {};
  if (DevLevelTablesFill(stages, records, codes, stage_count, ink_set, pool) != 0) return ParseFail(kErrLevels);
  const QCE_LEVEL_TABLE* distinct[kDevLevelTablesMax] = {};
  if (DevLevelTablesCollect(out->index, &out->count, distinct, records, codes, stage_count) != 0) return false;
  for (int32_t k = 0; k < out->count; ++k) {
    out->rows[k] = distinct[k]->rows;
    // The entries writer runs twice like any other, so it is handed the same flags field on the
    // measuring pass and on the writing pass.
    if (!Table(pool, &out->entries[k], &w.total,
               [&](uint8_t** c) { return DevLevelEntries(c, &out->flags[k], distinct[k]); }))
      return ParseFail(kErrLevels);
  }
  return Table(pool, &out->curves, &w.total,
               [&](uint8_t** c) {
                 int32_t n = 0;
                 for (int32_t i = 0; i < codes; ++i) {
                   const int32_t part =
                       DevCurve(c, stages[0], ink_set, InkSet_FindCode(ink_set, InkSet_GetPlaneCode(ink_set, i)));
                   // All curves share one table, so one missing curve makes the whole writer
                   // return 0. Skipping it would move the later curves into the wrong place. Only
                   // the first stage supplies curves.
                   if (part == 0) return 0;
                   n += part;
                 }
                 return n;
               }) ||
         ParseFail(kErrLevels);
}

bool WriteMatrices(Writer& w, DEVICE_MATRICES* out, const DITHER_STAGE* dither) {
  // The value serves as the number of dot tables per ink, and the array below has room for two
  // sets.
  const int32_t levels = GetObjectType(dither);
  if (levels < 1 || levels > 2) return false;
  const QCE_THRESHOLD_MATRIX* matrices[2 * kQceInkMax] = {};
  // Level s of ink i sits at s * kQceInkMax + i, so the second level starts at kQceInkMax whatever
  // the job's ink count is.
  for (int32_t s = 0; s < levels; ++s)
    for (int32_t i = 0; i < kQceInkMax; ++i) matrices[s * kQceInkMax + i] = SmbStage_GetDotTable(dither, s, i);
  const QCE_THRESHOLD_MATRIX* distinct[kDevMatricesMax] = {};
  if (DevMatrixCollect(distinct, &out->count, out->index, w.ink_at, matrices, levels, w.inks) != 0) return false;
  // The shape call fills widths, heights and shifts; its result is used only to detect failure,
  // with 0 meaning refused.
  const int32_t bytes = DevMatrixShape(out->widths, out->heights, out->x_shifts, distinct, out->count);
  if (bytes == 0) return false;
  for (int32_t k = 0; k < out->count; ++k)
    if (!Table(w.job->pool, &out->data[k], &w.total, [&](uint8_t** c) { return DevMatrixData(c, distinct[k]); }))
      return false;
  const QCE_ORIGIN_PAIR* pairs[kQceInkMax] = {};
  // Origins come from level 0 alone, even when the stage has two levels. The loop below turns
  // buffer positions into inks through ink_at.
  for (int32_t i = 0; i < kQceInkMax; ++i) pairs[i] = SmbStage_GetLevelPair(dither, 0, i);
  for (int32_t j = 0; j < w.inks; ++j)
    if (DevOriginX(out->origin_x, pairs, w.ink_at, j) != 0) return false;
  return true;
}

bool WriteMaps(Writer& w, DEVICE_MAPS* out, const SCREEN_STAGE* screen) {
  const QCE_CHANNEL_SCREENS* set = ScreenStage_GetSet(screen, 0);
  if (!set) return false;
  const QCE_INK_SET* ink_set = w.job->ink_set;
  const int32_t codes = InkSet_GetPlaneCount(ink_set);
  int32_t positions[kQceInkMax] = {};
  for (int32_t j = 0; j < codes; ++j) {
    positions[j] = InkSet_FindBufferCode(ink_set, InkSet_GetPlaneCode(ink_set, j));
    // The map index is built by buffer position, so a plane code without one cannot be stored.
    if (positions[j] < 0) return false;
  }
  const QCE_MULTI_LEVEL_MAP* distinct[kDevMapsMax] = {};
  // The shape step relies on the count set by the collect step, and the short circuit keeps it
  // from running when collecting failed.
  if (DevMapCollect(distinct, &out->count, out->index, positions, set->maps, codes) != 0 ||
      DevMapShape(out->cells_per_row, out->cells_per_column, out->cell_widths, out->cell_heights, out->x_shifts,
                  distinct, out->count) != 0)
    return false;
  QCE_POOL* pool = w.job->pool;
  for (int32_t k = 0; k < out->count; ++k) {
    const QCE_MULTI_LEVEL_MAP* m = distinct[k];
    // The four tables of a map share the index k, so a reader can find them all through one map
    // number.
    if (!Table(pool, &out->step_levels[k], &w.total, [&](uint8_t** c) { return DevMapStepLevels(c, m); }) ||
        !Table(pool, &out->step_combinations[k], &w.total,
               [&](uint8_t** c) { return DevMapStepCombinations(c, m); }) ||
        !Table(pool, &out->codes[k], &w.total, [&](uint8_t** c) { return DevMapCombinationCodes(c, m); }) ||
        !Table(pool, &out->ranks[k], &w.total, [&](uint8_t** c) { return DevMapPackedRanks(c, m); }))
      return false;
  }
  return true;
}

// The 72-byte info record.
int32_t PutInfo(uint8_t** c, const QCE_JOB* job, const QCE_RESOURCE_SET* resources, const EXPORT_STAGES& s) {
  const QCE_INK_SET* inks = job->ink_set;
  const int32_t count = InkSet_GetCount(inks);
  const QCE_COLOR_RES* color = ResSet_GetColorRes(resources, 0);
  const bool colour = job->halftone.output_type != 0;
  // The fields add up to 4 + 8 + 4 x 4 + 8 + 4 + 32 = 72 bytes: a zero word, ink codes, four
  // words, buffer codes, the count with 3 bytes of padding, and eight duty words. Adding or
  // widening a field makes Assemble refuse the record until kDeviceInfoSize matches.
  int32_t n = Export_PutU32(c, 0);
  // Codes go in ink order here and in buffer order further down; both lists fill their spare
  // places with 0xFF.
  for (int32_t i = 0; i < kDeviceInksMax; ++i)
    n += Export_PutU8(c, i < count ? static_cast<uint32_t>(InkSet_GetCode(inks, i)) : 0xFF);
  n += Export_PutU32(c, static_cast<uint32_t>(colour ? ColorRes_GetDg0(color) : ColorRes_GetMonoDg0(color)));
  n += Export_PutU32(c, static_cast<uint32_t>(colour ? ColorRes_GetDg255(color) : ColorRes_GetMonoDg255(color)));
  n += Export_PutU32(c, s.lut_type == kLutTypeRgb ? 3 : 1);
  n += Export_PutU32(c, kGrid);
  const int32_t buffers = InkSet_GetBufferCount(inks);
  for (int32_t j = 0; j < kDeviceInksMax; ++j)
    n += Export_PutU8(c, j < buffers ? static_cast<uint32_t>(InkSet_GetBufferCode(inks, j)) : 0xFF);
  n += Export_PutU8(c, static_cast<uint32_t>(count)) + Export_PutZeros(c, 3);
  for (int32_t i = 0; i < kDeviceInksMax; ++i) n += Export_PutU32(c, static_cast<uint32_t>(job->option.multi_duty[i]));
  return n;
}

// Sizes and orders are settled first, then each plane's tables are written, then the info record.
// The job is touched last.
bool Assemble(QCE_JOB* job, const QCE_RESOURCE_SET* resources, const EXPORT_STAGES& s) {
  QCE_POOL* pool = job->pool;
  const QCE_INK_SET* ink_set = job->ink_set;
  Writer w{job, InkSet_GetCount(ink_set), InkSet_GetBufferCount(ink_set), 0, {}, {}};
  w.bytes = 4 * NodeWordCount(w.buffers);
  // The order array holds 16 bytes, so a node of four words just fits and one of five is refused
  // before anything is indexed.
  if (w.bytes > static_cast<int32_t>(sizeof w.order)) return false;
  auto* header = Pool_New<DEVICE_HEADER>(pool);
  if (!header) return false;
  header->plane_count = s.planes;
  header->lut_type = s.lut_type;
  header->grid_size = s.grid_size;
  header->node_bytes = w.bytes;
  for (int32_t i = 0; i < kDeviceInksMax; ++i) {
    // Places past the ink count get -1. Real positions were checked against the ink count in
    // CheckLimits, so they fit the signed byte.
    const int32_t position = i < w.inks ? InkSet_FindBufferCode(ink_set, InkSet_GetCode(ink_set, i)) : -1;
    header->ink_to_buffer[i] = static_cast<int8_t>(position);
    header->ink_levels[i] = job->halftone.ht_type == 5 || job->halftone.ht_type == 6 ? 255 : 0;
    // The inverse of ink_to_buffer: if ink 0 sits at position 2, ink_to_buffer[0] is 2 and
    // ink_at[2] is 0. WriteMatrices needs it complete.
    if (position >= 0) w.ink_at[position] = i;
  }
  // With 5 inks and 8 bytes, bytes 0 to 4 follow the inks' positions and bytes 5 to 7 keep their
  // own. Ink positions stay below the ink count, so they never land on a padding byte.
  for (int32_t j = 0; j < w.bytes; ++j) {
    // Ink order first, then the padding bytes of the positions past the inks.
    w.order[j] = PackedByte(j < w.inks ? header->ink_to_buffer[j] : j);
  }
  for (int32_t p = 0; p < s.planes; ++p) {
    if (!s.lut[p]) continue;
    DEVICE_PLANE_TABLES& t = header->planes[p];
    const CURVE_STAGE* stages[2] = {s.first_curve[p], s.second_curve[p]};
    if (!WriteLut(w, &t.lut, s.lut[p]) || !WriteLevels(w, &t.levels, stages) ||
        !WriteMatrices(w, &t.matrices, s.dither[p]) || !WriteMaps(w, &t.maps, s.screen[p]))
      return false;
  }
  uint8_t* info = nullptr;
  // Counted apart from the tables, so that the size can be checked and stays out of the total.
  int32_t info_bytes = 0;
  if (!Table(pool, &info, &info_bytes, [&](uint8_t** c) { return PutInfo(c, job, resources, s); }) ||
      info_bytes != kDeviceInfoSize)
    return false;
  // Set only when everything has been written, so a failure leaves the job's earlier value alone.
  // The size covers the header and the tables, not the info record.
  job->device_block = {header, info, static_cast<int32_t>(sizeof(DEVICE_HEADER)) + w.total};
  return true;
}

}  // namespace

// Returns 0 on success and 1 on any refusal. Limits and duty mode are settled before stages exist,
// so those early returns have nothing to free.
int32_t DeviceBlock_Create(QCE_JOB* job, QCE_RESOURCE_SET* resources) {
  if (!job || !resources || !CheckLimits(job, resources)) return 1;
  const int32_t duty_mode = DutyMode(job);
  if (duty_mode == 0) return 1;
  // Zeroed so that stages never built are null when the free call runs, which it does whether or
  // not building or assembling succeeded.
  EXPORT_STAGES stages{};
  const bool ok = BuildStages(&stages, job, resources, duty_mode) && Assemble(job, resources, stages);
  ExportStages_Free(&stages, job->pool);
  return ok ? 0 : 1;
}
