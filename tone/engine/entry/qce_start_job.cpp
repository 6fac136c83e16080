// QCE_StartJob: loads the resources of both planes, builds what the creation
// mode selects and keeps it in the job; the resources themselves are given
// back before it returns.
#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/base/qce_job.h"
#include "tone/engine/pipeline/job_pipeline.h"
#include "tone/engine/resources/color_res.h"
#include "tone/engine/resources/dot_resources.h"
#include "tone/engine/resources/resource_provider.h"
#include "tone/engine/resources/resource_set.h"

namespace {

// Values QCE_StartJob returns. LoadResources has one code for all its failures; kLastInkSet goes
// to QCE_SetError and marks the case where the ink set was the cause.
constexpr int32_t kErrNullJob = 20201;
constexpr int32_t kErrNotCreated = 20203;
constexpr int32_t kErrStarted = 20204;
constexpr int32_t kErrResources = 20205;
constexpr int32_t kErrConverter = 20206;
constexpr int32_t kErrPipeline = 20207;
constexpr int32_t kErrExportBlob = 20208;
constexpr int32_t kErrDeviceBlock = 20209;
constexpr int32_t kErrAttach = 20210;
constexpr int32_t kErrErrorDiffusion = 20211;
constexpr int32_t kErrGiveBack = 20212;
constexpr int32_t kErrReleaseSet = 20213;
constexpr int32_t kErrFreePrinterId = 20214;
constexpr int32_t kErrFreeCalibTable = 20215;
constexpr int32_t kErrFreeUserColor = 20216;
constexpr int32_t kErrWPrint = 20217;
constexpr int32_t kErrHalfWidth = 20218;
constexpr int32_t kErrCalibration = 20220;
constexpr int32_t kLastInkSet = 9012;

constexpr int32_t kHalfWidth = 0x20001;

// A calibration slot changed for a plane that has no intent.
bool CalibrationConsistent(const QCE_JOB* job) {
  // A slot equal to option.multi_duty counts as unchanged and passes whatever the intent. A slot
  // that differs needs an intent other than -1 for the plane of the same index.
  for (int32_t s = 0; s < 2; ++s) {
    const bool changed = job->services.compare_memory(job->params.calib[s], job->option.multi_duty,
                                                      static_cast<int32_t>(sizeof(job->option.multi_duty))) != 0;
    if (changed && job->params.plane_intent[s] == -1) return false;
  }
  return true;
}

// The W-print flags against the print-output type; a type 1 drops the
// settings of kind 1025.
bool WPrintConsistent(W_PRINT_PARAMS* w) {
  const int32_t t = w->output_mode;
  // No flags go with off or colour only, and 2 alone goes only with colour only. With flags 3 and
  // colour only, the calculation flag is cleared and the job still passes; with flags 3 and off,
  // it is refused.
  switch (w->flags) {
    case 0:
      return t == kWPrintOff || t == kWPrintColourOnly;
    case 1:
    case 3:
      if (t == kWPrintColourOnly) w->flags &= ~kWPrintCalcWhite;
      return t == kWPrintWhiteOnly || t == kWPrintColourOnly || t == kWPrintWhiteAndColour;
    case 2:
      return t == kWPrintColourOnly;
    default:
      return false;
  }
}

// Reads the converter and the stages, so Build may call it only after creating them and before it
// gives the converter back. LUT types 3 and 4 are the RGB and CMYK dense-table conversions.
bool HalfWidthAllowed(const QCE_JOB* job) {
  const int32_t lut = Conversion_GetLutType(Converter_GetConversion(job->converter));
  return !PlaneStages_GetUserTable(job->stages) && job->params.w_print.output_mode == kWPrintOff &&
         job->params.white_clear == 0 && (lut == 3 || lut == 4) && job->image.input_type <= 100;
}

// Each step feeds the next: the index is loaded first, the ink set takes its ink-zero code from
// the resource set, and the resources are then loaded for that ink set. The set is handed out
// through out even when a later step fails.
int32_t LoadResources(QCE_JOB* job, QCE_RESOURCE_SET** out) {
  QCE_RESOURCE_SET* set = ResSet_Create(&job->services, job->pool);
  *out = set;
  if (set) Provider_ShareUnpacked(set->provider, job->services.allocate, job->services.free, &job->table_holds);
  if (!set || ResSet_LoadIndex(set, &job->halftone, job->params.plane_intent) != 0) return kErrResources;
  // QCE_SetValue makes its temporary ink set with 0 in place of this code; this one is kept in the
  // job.
  job->ink_set = InkSet_Create(job->halftone.output_type, job->halftone.bit_per_color, ResSet_GetInkZeroCode(set),
                               job->pool);
  if (!job->ink_set) {
    QCE_SetError(kLastInkSet);
    return kErrResources;
  }
  return ResSet_LoadResources(set, job->ink_set) == 0 ? 0 : kErrResources;
}

// Creates the parts the mode bits ask for, in order of need: the converter comes first because the
// stages and the export blob are made from it.
int32_t Build(QCE_JOB* job, QCE_RESOURCE_SET* set) {
  const int32_t mode = job->mode;
  if (mode & (QCE_CREATE_MODE_HALFTONE | QCE_CREATE_MODE_EXPORT)) {
    job->converter = Converter_Create(&job->image, &job->halftone, &job->option, &job->params, job->ink_set,
                                      job->pool);
    if (!job->converter) return kErrConverter;
  }
  if (mode & QCE_CREATE_MODE_HALFTONE) {
    job->stages = PlaneStages_Create(job, set, job->converter);
    if (!job->stages) return kErrPipeline;
  }
  if ((mode & QCE_CREATE_MODE_EXPORT) && ExportBlob_Create(job, set, job->converter) != 0) return kErrExportBlob;
  // Checked here because the LUT type and the user table can be asked for only once the converter
  // and stages exist.
  if (job->halftone.h_expansion == kHalfWidth && !HalfWidthAllowed(job)) return kErrHalfWidth;
  if ((mode & QCE_CREATE_MODE_DEVICE) && DeviceBlock_Create(job, set) != 0) return kErrDeviceBlock;
  if (mode & QCE_CREATE_MODE_HALFTONE) {
    // The stages were made from the converter; this now gives the converter the stages. Halftone
    // types 5 and 6 need error diffusion set up on top of that.
    if (Converter_Attach(job->converter, job->stages, job->ink_set, job->pool) != 0) return kErrAttach;
    if ((job->halftone.ht_type == 5 || job->halftone.ht_type == 6) &&
        Converter_SetupErrorDiffusion(job->converter, &job->image, &job->halftone, &job->option, job->ink_set,
                                      job->pool) != 0)
      return kErrErrorDiffusion;
  } else {
    // Without the halftone bit the converter has served its purpose once the export blob is made.
    // The pointer is cleared so that the job does not keep a freed block.
    if (Pool_Free(job->pool, job->converter) != 0) return kErrGiveBack;
    job->converter = nullptr;
  }
  // Must run while the resource set is still loaded, since QCE_StartJob releases it right after
  // Build succeeds.
  DoubleGamma_Collect(job, set, job->ink_set);
  return 0;
}

// Frees a pool copy of an option block and forgets it.
bool FreeBlock(QCE_JOB* job, const uint8_t** block) {
  // The pointer is cleared only when the free succeeds; after a failure the job still holds the
  // block.
  if (Pool_Free(job->pool, const_cast<uint8_t*>(*block)) != 0) return false;
  *block = nullptr;
  return true;
}

}  // namespace

// The state and consistency checks come before any loading, so a job refused by them has allocated
// nothing. WPrintConsistent may still have cleared a flag.
int32_t QCE_StartJob(QCE_HANDLE job) {
  if (!job) return kErrNullJob;
  if (!(job->state & kQceStateCreated)) return kErrNotCreated;
  if (job->state & kQceStateStarted) return kErrStarted;
  if (!CalibrationConsistent(job)) return kErrCalibration;
  if (!WPrintConsistent(&job->params.w_print)) return kErrWPrint;

  QCE_RESOURCE_SET* set = nullptr;
  int32_t r = LoadResources(job, &set);
  if (r == 0) r = Build(job, set);
  if (r != 0) return r;

  if (ResSet_Release(set) != 0) return kErrReleaseSet;
  // The option blocks can go only now, because the converter and the error diffusion setup in
  // Build are given job->option.
  if (!FreeBlock(job, &job->option.printer_id)) return kErrFreePrinterId;
  if (!FreeBlock(job, &job->option.calib_table)) return kErrFreeCalibTable;
  if (!FreeBlock(job, &job->option.user_spec_color)) return kErrFreeUserColor;
  // Set last, so a start that fails at any step leaves the job unstarted. From here on
  // QCE_SetValue answers 20105 and a second start 20204.
  job->state |= kQceStateStarted;
  return 0;
}

// Records the values for levels 0 and 255, with -1 where there is none. lut_dg comes from the
// colour resource of plane 0, ink_dg from its first dot resource.
void DoubleGamma_Collect(QCE_JOB* job, const QCE_RESOURCE_SET* resources, const QCE_INK_SET* ink_set) {
  const bool color = job->halftone.output_type != 0;
  const QCE_COLOR_RES* res = ResSet_GetColorRes(resources, 0);
  job->lut_dg[0] = job->lut_dg[1] = -1;
  if (res) {
    const int32_t dg0 = color ? ColorRes_GetDg0(res) : ColorRes_GetMonoDg0(res);
    const int32_t dg255 = color ? ColorRes_GetDg255(res) : ColorRes_GetMonoDg255(res);
    // Kept only where the resource index agrees.
    job->lut_dg[0] = dg0 == ResSet_GetEntryDg0(resources, 0) ? dg0 : -1;
    // The two ends are judged separately: a 255 value of 240 against 238 in the index gives -1
    // here, while a matching lut_dg[0] stays.
    job->lut_dg[1] = dg255 == ResSet_GetEntryDg255(resources, 0) ? dg255 : -1;
  }
  // Cleared before the early return, so pairs past the ink count, or all of them without a dot
  // resource, read -1.
  for (auto& pair : job->ink_dg) pair[0] = pair[1] = -1;
  const QCE_SMB_RES* dot = ResSet_GetDotRes(resources, 0, 0);
  const int32_t inks = InkSet_GetCount(ink_set);
  if (!dot || inks < 1 || inks > kQceInkMax) return;
  for (int32_t i = 0; i < inks; ++i) {
    // The pair is filed under the ink's place in the set, but the resource is asked by ink code.
    job->ink_dg[i][0] = SmbRes_GetDg0(dot, InkSet_GetCode(ink_set, i));
    job->ink_dg[i][1] = SmbRes_GetDg255(dot, InkSet_GetCode(ink_set, i));
  }
}
