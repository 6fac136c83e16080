// Creation mode 2: the export blob. A pipeline of LUT objects, curve stages
// and dither stages (the dither stages in the row-pair layout) is built
// from the job's resources, serialised into one pool block as tagged
// records, and given back.
#include <initializer_list>

#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/base/qce_job.h"
#include "tone/engine/colour/conversion.h"
#include "tone/engine/colour/gray_lut.h"
#include "tone/engine/colour/lut_build.h"
#include "tone/engine/export/export_pipeline.h"
#include "tone/engine/export/table_export.h"
#include "tone/engine/halftone/ht_stages.h"
#include "tone/engine/pipeline/converter.h"
#include "tone/engine/pipeline/ht_front.h"
#include "tone/engine/pipeline/job_pipeline.h"
#include "tone/engine/resources/resource_set.h"
#include "tone/engine/screens/level_tables.h"

namespace {

constexpr int32_t kErrNotDutyRecord = 7151;
constexpr int32_t kErrDutyFactor = 7152;

// The inks a LUT object was built for.
int32_t LutInks(const QCE_LUT* lut, const QCE_INK_SET* ink_set) {
  if (const QCE_GRAY_LUT* gray = Lut_GetGray(lut)) return gray->inks;
  return InkSet_GetBufferCount(ink_set);
}

// A gray stage's monochrome set is written only when a band maps levels
// through the gray table; the blob carries that table itself, so its level
// records are the dot tables as they stand: the set starts from them before
// its rows are doubled. 0 or 1.
int32_t SeedMonoLevels(CURVE_STAGE* stage, const QCE_INK_SET* ink_set) {
  if (!stage->levels || !stage->mono) return 1;
  const int32_t inks = InkSet_GetCount(ink_set);
  for (int32_t i = 0; i < inks && i < kQceInkMax; ++i)
    if (LevelTable_CopyValues(&stage->levels->tables[i], &stage->mono->tables[i]) != 0) return 1;
  return 0;
}

// Every record of the blob in order; the blob's size, 0 on failure.
int32_t Serialise(uint8_t** cursor, const EXPORT_STAGES& s, const QCE_JOB* job, const QCE_RESOURCE_SET* resources) {
  const QCE_INK_SET* inks = job->ink_set;
  const int32_t count = InkSet_GetCount(inks);
  int32_t total = 0;
  for (int32_t p = 0; p < s.planes; ++p) {
    if (!s.lut[p]) continue;
    const int32_t r = ExportLutRecord(cursor, s.lut[p], s.grid_size, count, LutInks(s.lut[p], inks),
                                      job->halftone.output_type, s.lut_type, p);
    if (r == 0) return 0;
    total += r;
  }
  const int32_t parts[] = {
      ExportGridRecord(cursor, s.lut[0], s.grid_size, s.lut_type),
      ExportLevelRecords(cursor, s.first_curve[0], inks, count, resources, job->halftone.output_type,
                         job->halftone.bit_per_color, s.lut_type, job->services.compare_n_characters),
      ExportMatrixRecords(cursor, s.dither[0], inks, count),
      ExportOriginPairRecords(cursor, s.dither[0], inks, count),
  };
  for (int32_t r : parts) {
    if (r == 0) return 0;
    total += r;
  }
  return total + Export_PutHeader(cursor, kExportTagEnd, 0);
}

bool Build(EXPORT_STAGES* s, QCE_JOB* job, const QCE_RESOURCE_SET* resources, const QCE_CONVERTER* converter) {
  const QCE_CONVERSION* conversion = converter->conversion;
  if (!Conversion_HasLut(conversion)) return false;
  const int32_t duty_mode = ExportStages_DutyMode(job, kErrNotDutyRecord, kErrDutyFactor);
  if (duty_mode == 0) return false;
  s->planes = ResSet_GetPlaneCount(resources);
  s->lut_type = Conversion_GetLutType(conversion);
  s->grid_size = Conversion_GetGridSize(conversion);
  if (s->planes < 1 || s->planes > 2 || (s->planes == 2 && s->lut_type != kLutTypeRgb)) return false;
  const int32_t clear_flags[2] = {job->option.clear_flag, job->option.intchg_clear_flag};
  for (int32_t p = 0; p < s->planes; ++p)
    if (const QCE_COLOR_RES* color = ResSet_GetColorRes(resources, p))
      s->lut[p] = Lut_Create(color, s->lut_type, s->grid_size, &job->halftone, &job->option, clear_flags[p],
                             job->ink_set, job->pool);
  if (!s->lut[0]) return false;
  if (!ExportStages_BuildCurves(s, job, resources, HtFront_GetLevelRows(converter->front), 1, nullptr, duty_mode))
    return false;
  if (s->lut_type == kLutTypeGray)
    for (CURVE_STAGE* stage : {s->first_curve[0], s->first_curve[1], s->second_curve[0], s->second_curve[1]})
      if (stage && (SeedMonoLevels(stage, job->ink_set) != 0 ||
                    CurveStage_MergeLevels(stage, job->ink_set, job->pool) != 0))
        return false;
  return HtFront_IsInDriver(converter->front) == 1 && ExportStages_BuildDither(s, job, resources, kExportMatrixBuild);
}

}  // namespace

int32_t ExportBlob_Create(QCE_JOB* job, QCE_RESOURCE_SET* resources, QCE_CONVERTER* converter) {
  if (!job || !resources || !converter) return 1;
  EXPORT_STAGES stages{};
  bool ok = Build(&stages, job, resources, converter);
  if (ok) {
    const int32_t size = Serialise(nullptr, stages, job, resources);
    auto* blob = size > 0 ? static_cast<uint8_t*>(Pool_Alloc(job->pool, size)) : nullptr;
    uint8_t* cursor = blob;
    ok = blob && Serialise(&cursor, stages, job, resources) == size && cursor == blob + size;
    if (ok) job->export_blob = {blob, size};
  }
  ExportStages_Free(&stages, job->pool);
  return ok ? 0 : 1;
}
