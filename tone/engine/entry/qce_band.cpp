// The page and band calls, the queries of a started job, and the table of
// the fifteen interface functions that kolotone binds.
#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/base/qce_job.h"
#include "tone/engine/base/table_cache.h"
#include "tone/engine/entry/qce_engine_ops.h"
#include "tone/engine/pipeline/job_pipeline.h"

namespace {

constexpr int32_t kErrPageNull = 601;
constexpr int32_t kErrPageFailed = 602;
constexpr int32_t kErrPageNotStarted = 603;
constexpr int32_t kErrHalftoneNull = 701;
constexpr int32_t kErrHalftoneFailed = 702;
constexpr int32_t kErrConvertNull = 801;
constexpr int32_t kErrConvertFailed = 802;
constexpr int32_t kErrEndPageNull = 901;
constexpr int32_t kErrEndJobNull = 20301;
constexpr int32_t kErrDgNull = 1501;
constexpr int32_t kErrDgPointer = 1502;
constexpr int32_t kErrDgInkCount = 1503;
constexpr int32_t kErrDgLutUnknown = 1504;
constexpr int32_t kErrDgInkUnknown = 1505;
constexpr int32_t kErrDgInksDiffer = 1506;
constexpr int32_t kErrDgLutDiffers = 1507;
constexpr int32_t kErrDgNotStarted = 1508;

// A bit test, not a comparison, so a job that carries further state bits still counts as started.
bool Started(const QCE_JOB* job) { return (job->state & kQceStateStarted) != 0; }

}  // namespace

// Any nonzero converter result becomes 602, so the caller can't tell from the return value which
// step went wrong. ht_switch is passed on unchecked, null included.
int32_t QCE_StartPage(QCE_HANDLE job, const HTIF_SWITCH_POS* ht_switch) {
  if (!job) return kErrPageNull;
  if (!Started(job)) return kErrPageNotStarted;
  return Converter_StartPage(job->converter, ht_switch, job->pool) == 0 ? 0 : kErrPageFailed;
}

int32_t QCE_Halftone(QCE_HANDLE job, uint8_t** output_buffer, int32_t* generate_flag, uint8_t** input_buffer,
                     uint8_t** intent_data, int32_t h_size, int32_t h_offset, int32_t v_size, int32_t v_position) {
  if (!job) return kErrHalftoneNull;
  return Converter_Halftone(job->converter, output_buffer, generate_flag, input_buffer, intent_data, h_size,
                            h_offset, v_size, v_position) == 0
             ? 0
             : kErrHalftoneFailed;
}

int32_t QCE_ConvertColor(QCE_HANDLE job, uint8_t** output_buffer, int32_t* start, int32_t* length,
                         uint8_t** input_buffer, uint8_t** intent_data, int32_t h_size, int32_t h_offset,
                         int32_t v_size, int32_t v_position) {
  if (!job) return kErrConvertNull;
  return Converter_ConvertColor(job->converter, output_buffer, start, length, input_buffer, intent_data, h_size,
                                h_offset, v_size, v_position) == 0
             ? 0
             : kErrConvertFailed;
}

// Unlike the calls above, this hands the callee's result straight back instead of mapping it to a
// code of its own.
int32_t QCE_EndPage(QCE_HANDLE job) {
  if (!job) return kErrEndPageNull;
  return ReturnZero(job->converter);
}

// Neither frees anything nor changes the job's state: the started bit reads the same afterwards,
// and the memory stays until QCE_DeleteInstance.
int32_t QCE_EndJob(QCE_HANDLE job) { return job ? 0 : kErrEndJobNull; }

// The result is the number of codes written, and 0 stands for every failure as well. The buffer
// needs room for one byte per output ink, since its size is not passed in.
int32_t QCE_GetOutputColorOrder(QCE_HANDLE job, uint8_t* buffer) {
  if (!job || !buffer || !Started(job)) return 0;
  const int32_t count = InkSet_GetOutputCount(job->ink_set);
  for (int32_t i = 0; i < count; ++i) {
    buffer[i] = static_cast<uint8_t>(InkSet_GetOutputCode(job->ink_set, i));
    // The test follows the narrowing to a byte, so a code of -1 is caught here too. The entries
    // before it have been written by then, so after a 0 the buffer's contents mean nothing.
    if (buffer[i] == 255) return 0;
  }
  return count;
}

// Results 1504 to 1507 come after all outputs are filled, so the caller can still read the values
// that failed the comparison. Both dg_sml arrays need one entry per ink, at most kQceInkMax.
int32_t QCE_GetDoubleGamma(QCE_HANDLE job, int32_t* dg_lut0, int32_t* dg_lut255, int32_t* dg_sml0,
                           int32_t* dg_sml255) {
  if (!job) return kErrDgNull;
  if (!Started(job)) return kErrDgNotStarted;
  if (!dg_lut0 || !dg_lut255 || !dg_sml0 || !dg_sml255) return kErrDgPointer;
  *dg_lut0 = job->lut_dg[0];
  *dg_lut255 = job->lut_dg[1];
  const int32_t inks = InkSet_GetCount(job->ink_set);
  // The upper bound keeps the loop inside ink_dg, and the lower one guarantees that entry 0 exists
  // for the comparisons below.
  if (inks < 1 || inks > kQceInkMax) return kErrDgInkCount;
  bool ink_unknown = false;
  bool inks_differ = false;
  // Findings are only noted here, not returned, so that every ink's pair reaches the caller.
  for (int32_t i = 0; i < inks; ++i) {
    dg_sml0[i] = job->ink_dg[i][0];
    dg_sml255[i] = job->ink_dg[i][1];
    ink_unknown |= dg_sml0[i] == -1 || dg_sml255[i] == -1;
    inks_differ |= dg_sml0[i] != dg_sml0[0] || dg_sml255[i] != dg_sml255[0];
  }
  // The order sets which cause is reported: with an unknown table value and differing inks the
  // result is 1504, not 1506.
  if (*dg_lut0 == -1 || *dg_lut255 == -1) return kErrDgLutUnknown;
  if (ink_unknown) return kErrDgInkUnknown;
  if (inks_differ) return kErrDgInksDiffer;
  // All inks are equal at this point, so ink 0 speaks for them all.
  if (*dg_lut0 != dg_sml0[0] || *dg_lut255 != dg_sml255[0]) return kErrDgLutDiffers;
  return 0;
}

QCE_TABLES* QCE_HoldTables(QCE_HANDLE job) {
  if (!job) return nullptr;
  // The holder gets the allocate and free services rather than the job's pool, and releasing it
  // takes no job handle. QCE_TABLES is just the outward type of QCE_TABLE_HOLDER, so both
  // functions must cast the same way.
  return reinterpret_cast<QCE_TABLES*>(TableCache_Hold(job->table_holds, job->services.allocate, job->services.free));
}

void QCE_ReleaseTables(QCE_TABLES* tables) { TableCache_FreeHolder(reinterpret_cast<QCE_TABLE_HOLDER*>(tables)); }

const QCE_ENGINE_OPS* QceEngineOps() {
  // Filled by position: the entries must stay in the order of the structure's fields. Being
  // static, the table outlives the call and can be shared by all callers.
  static const QCE_ENGINE_OPS ops = {
      QCE_GetDefaultValue, QCE_CreateInstanceEx, QCE_SetValue,        QCE_StartJob,
      QCE_StartPage,       QCE_Halftone,         QCE_ConvertColor,    QCE_EndPage,
      QCE_EndJob,          QCE_DeleteInstance,   QCE_GetOutputColorOrder, QCE_GetDoubleGamma,
      QCE_GetLastError,    QCE_HoldTables,       QCE_ReleaseTables,
  };
  return &ops;
}
