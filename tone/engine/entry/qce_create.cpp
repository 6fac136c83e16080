// Job creation and deletion, and the option defaults.
#include <cstring>

#include "common/byte_reader.h"
#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/base/qce_job.h"
#include "tone/engine/base/table_cache.h"

const char kDutyFactorMarker[17] = "DUTY_FACTOR_MODE";

namespace {

constexpr int32_t kErrNoOption = 101;
constexpr int32_t kErrArgument = 20001;
constexpr int32_t kErrServices = 20002;
constexpr int32_t kErrPool = 20003;
constexpr int32_t kErrJobMemory = 20004;
constexpr int32_t kErrOptionBlock = 20005;
constexpr int32_t kLastServices = 9021;
constexpr int32_t kLastPool = 9022;

constexpr int32_t kDefaultMonoGamma = 220;
constexpr int32_t kDutyUnchanged = 1024;
// The accepted range runs from an eighth of kDutyUnchanged to eight times it, both ends included.
constexpr int32_t kDutyFactorMin = 128;
constexpr int32_t kDutyFactorMax = 8192;

// Size of an option block from its first bytes; -1 when refused. A
// calibration block must at least hold its own size field.
int64_t PrinterIdSize(const uint8_t* b) {
  // The length excludes the header: bytes 20 05 give 5 + 2 = 7, and 30 00 01 give 256 + 3 = 259.
  if (b[0] == 0x20) return int64_t{b[1]} + 2;
  if (b[0] == 0x30) return int64_t{LoadLe16(b + 1)} + 3;
  return -1;
}
int64_t CalibTableSize(const uint8_t* b) {
  int64_t size = LoadLe32(b);
  // The stored size counts its own four bytes. The upper limit keeps CopyBlock's cast to int32_t
  // from turning it negative.
  return size >= 4 && size <= INT32_MAX ? size : -1;
}
// Cannot be refused or overflow: the largest result is 255 * 65535 + 4 = 16711429.
int64_t UserColorSize(const uint8_t* b) { return int64_t{b[0]} * LoadLe16(b + 2) + 4; }

// A pool copy of a block; true with *copy null for a null block.
bool CopyBlock(QCE_JOB* job, const uint8_t* block, int64_t (*size_of)(const uint8_t*), const uint8_t** copy) {
  *copy = nullptr;
  if (!block) return true;
  int64_t size = size_of(block);
  if (size < 0) return false;
  // The copy belongs to the pool, so neither a later failure nor deletion has to free it
  // separately.
  auto* p = static_cast<uint8_t*>(Pool_Alloc(job->pool, static_cast<int32_t>(size)));
  if (!p) return false;
  job->services.copy_memory(p, block, static_cast<int32_t>(size));
  *copy = p;
  return true;
}

void InitWPrint(W_PRINT_PARAMS* w) {
  w->output_mode = kWPrintOff;
  w->flags = 0;
  w->white_index = -1;
  // All bits set marks a value as not given in the unsigned fields, as -1 does in the signed ones.
  for (int32_t i = 0; i < kQceInkMax; ++i) w->reduction_rate[i] = w->reduction_w_min[i] = UINT32_MAX;
  w->w_max = w->w_min = UINT32_MAX;
  w->white_hi = w->white_lo = 0;
  w->rate = UINT32_MAX;
  for (int32_t i = 0; i < 4; ++i) w->target_color[i] = w->range_color[i] = -1;
  w->range_max = -1;
  w->color_scale = w->white_scale = nullptr;
}

bool ServicesComplete(const QCE_SERVICES& s) {
  return s.copy_memory && s.fill_memory && s.compare_memory && s.copy_text && s.compare_texts &&
         s.compare_n_characters && s.text_length && s.text_to_integer;
}

}  // namespace

// Tells whether the duty array carries a factor instead of per-ink duties: 0 for a valid factor in
// slot 4, 2 for one out of range, 1 when the layout doesn't match. The default array, 1024 in
// every slot, gives 1 at the first word.
int32_t DutyFactor_Check(const int32_t values[kQceInkMax]) {
  // The marker's 16 characters are compared as four little-endian words, so "DUTY" must appear as
  // 0x59545544 in slot 0. The terminating zero takes no part.
  for (int32_t i = 0; i < 4; ++i)
    if (static_cast<uint32_t>(values[i]) != LoadLe32(reinterpret_cast<const uint8_t*>(kDutyFactorMarker) + 4 * i))
      return 1;
  if (values[4] < kDutyFactorMin || values[4] > kDutyFactorMax) return 2;
  // The unused slots must all be -1. They are looked at after the range, so a bad factor gives 2
  // whatever follows it.
  for (int32_t i = 5; i < kQceInkMax; ++i)
    if (values[i] != -1) return 1;
  return 0;
}

int32_t QCE_GetDefaultValue(QCE_OPTION* option) {
  if (!option) return kErrNoOption;
  *option = QCE_OPTION{};
  option->color_adj.gamma = -1;
  option->abwp_adj.mono_gamma = kDefaultMonoGamma;
  for (int32_t& d : option->multi_duty) d = kDutyUnchanged;
  option->intchg_intent_type = -1;
  option->intchg_clear_flag = -1;
  return 0;
}

// On success the caller owns the job and ends it with QCE_DeleteInstance. An argument error leaves
// *out untouched, while every later failure leaves it null.
int32_t QCE_CreateInstanceEx(QCE_HANDLE* out, const QCE_IMAGE* image, const QCE_HALFTONE* halftone,
                             const QCE_OPTION* option, const QCE_SERVICES* services, int32_t mode) {
  if (!out || !image || !halftone || !services) return kErrArgument;
  *out = nullptr;
  if (!ServicesComplete(*services)) {
    QCE_SetError(kLastServices);
    return kErrServices;
  }
  QCE_POOL* pool = Pool_Create(services->allocate, services->free);
  if (!pool) {
    QCE_SetError(kLastPool);
    return kErrPool;
  }
  auto* job = Pool_New<QCE_JOB>(pool);
  if (!job) {
    // The job lives in its own pool, so destroying the pool is the whole cleanup, here and below.
    Pool_Destroy(pool);
    return kErrJobMemory;
  }
  job->pool = pool;
  job->image = *image;
  job->halftone = *halftone;
  QCE_OPTION defaults;
  QCE_GetDefaultValue(&defaults);
  const QCE_OPTION& source = option ? *option : defaults;
  // This copies the option's pointers as well. The three blocks are then replaced by pool copies,
  // so the job doesn't depend on the caller keeping them.
  job->option = source;
  job->services = *services;
  if (!CopyBlock(job, source.printer_id, PrinterIdSize, &job->option.printer_id) ||
      !CopyBlock(job, source.calib_table, CalibTableSize, &job->option.calib_table) ||
      !CopyBlock(job, source.user_spec_color, UserColorSize, &job->option.user_spec_color)) {
    Pool_Destroy(pool);
    return kErrOptionBlock;
  }

  job->mode = mode;
  QCE_JOB_PARAMS& p = job->params;
  // Both calibration sets start out equal, from the option's duties.
  for (int32_t s = 0; s < 2; ++s)
    for (int32_t i = 0; i < kQceInkMax; ++i) p.calib[s][i] = job->option.multi_duty[i];
  InitWPrint(&p.w_print);
  p.plane_intent[0] = halftone->intent_type;
  p.plane_intent[1] = job->option.intchg_intent_type;
  p.half_h_average = -1;
  // -1 means unknown: until real values are stored, QCE_GetDoubleGamma on a started job answers
  // 1504.
  job->lut_dg[0] = job->lut_dg[1] = -1;
  for (auto& pair : job->ink_dg) pair[0] = pair[1] = -1;
  job->state = kQceStateCreated;
  *out = job;
  return 0;
}

void QCE_DeleteInstance(QCE_HANDLE job) {
  if (!job) return;
  InkSet_ClearSource();
  // Must precede Pool_Destroy, because table_holds is part of the job and the job's memory goes
  // with the pool. The handle is dead afterwards.
  TableCache_ReleaseAll(&job->table_holds);
  Pool_Destroy(job->pool);
}
