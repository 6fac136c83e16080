/*
 * Forwards colour-engine calls through a table of function pointers and brackets most of them with
 * trace records. A proxy takes the bound table once, in its constructor, so a later binding
 * reaches only proxies made after it. A traced call opens a record, runs the engine, then usually
 * closes the record through Traced, which hands the result back. With no table, the methods that
 * return a status answer a fixed non-zero code in the engine's place. The trace pointer is
 * optional and not owned, so it is tested before use.
 */
#include "tone/front/qce_proxy.h"

#include <atomic>

#include "tone/front/ht_logger.h"

namespace {

// Answers of the engine for a missing job or record.
constexpr int32_t kNoOption = 101;
constexpr int32_t kNoCreateArgument = 20001;
constexpr int32_t kNoSetValueJob = 20101;
constexpr int32_t kNoStartJob = 20201;
constexpr int32_t kNoEndJob = 20301;
constexpr int32_t kNoStartPageJob = 601;
constexpr int32_t kNoHalftoneJob = 701;
constexpr int32_t kNoConvertJob = 801;
constexpr int32_t kNoEndPageJob = 901;
constexpr int32_t kNoDoubleGammaJob = 1501;

// Atomic, so binding an engine and making proxies may happen on different threads. Only the
// pointer is kept: the table must outlive every proxy that took it.
std::atomic<const QCE_ENGINE_OPS*> g_bound_engine{nullptr};

}  // namespace

const QCE_ENGINE_OPS* BoundQceEngine() { return g_bound_engine.load(); }

void BindQceEngine(const QCE_ENGINE_OPS* ops) { g_bound_engine.store(ops); }

CQceProxy::CQceProxy() : ops_(BoundQceEngine()) {}

int32_t CQceProxy::GetLastError() { return ops_ ? ops_->GetLastError(nullptr) : 0; }

// The engine call is the argument, so it has already run when the closing record is written. The
// last error is fetched only for a failure with the trace on. Without an engine StartJob passes
// 20201 here, and the record gets 20201 with last error 0.
int32_t CQceProxy::Traced(int32_t result) {
  if (trace_ && trace_->IsOn()) {
    if (result != 0)
      trace_->LeaveEngine(result, GetLastError());
    else
      trace_->Leave(KOLO_OK);
  }
  return result;
}

int32_t CQceProxy::GetDefaultValue(QCE_OPTION* option) {
  if (trace_) trace_->Enter("[QCE_GetDefaultValue]\n");
  return Traced(ops_ ? ops_->GetDefaultValue(option) : kNoOption);
}

int32_t CQceProxy::CreateInstanceEx(QCE_HANDLE* out, const QCE_IMAGE* image, const QCE_HALFTONE* halftone,
                                    const QCE_OPTION* option, const QCE_SERVICES* services, int32_t mode,
                                    const HT_OPTION_BLOCKS* blocks) {
  if (trace_) trace_->EnterCreateInstance(image, halftone, option, mode, blocks);
  return Traced(ops_ ? ops_->CreateInstanceEx(out, image, halftone, option, services, mode) : kNoCreateArgument);
}

int32_t CQceProxy::SetValue(QCE_HANDLE job, int32_t kind, const void* value, int32_t reduction_table_bytes) {
  if (trace_) trace_->EnterSetValue(kind, value, reduction_table_bytes);
  return Traced(ops_ ? ops_->SetValue(job, kind, value) : kNoSetValueJob);
}

int32_t CQceProxy::StartJob(QCE_HANDLE job) {
  if (trace_) trace_->Enter("[QCE_StartJob]\n");
  return Traced(ops_ ? ops_->StartJob(job) : kNoStartJob);
}

int32_t CQceProxy::EndJob(QCE_HANDLE job) {
  if (trace_) trace_->Enter("[QCE_EndJob]\n");
  return Traced(ops_ ? ops_->EndJob(job) : kNoEndJob);
}

void CQceProxy::DeleteInstance(QCE_HANDLE job) {
  if (trace_) trace_->Enter("[QCE_DeleteInstance]\n");
  if (ops_) ops_->DeleteInstance(job);
  // There is no result to pass to Traced, so the record opened above is closed here.
  if (trace_) trace_->LeavePlain();
}

QCE_TABLES* CQceProxy::HoldTables(QCE_HANDLE job) {
  // The two entries for shared tables may be null in a bound table, so they are tested; the other
  // entries are called untested and must be filled.
  return ops_ && ops_->HoldTables ? ops_->HoldTables(job) : nullptr;
}

void CQceProxy::ReleaseTables(QCE_TABLES* tables) {
  // The holder must go back to the engine that made it; using the same proxy ensures that, since
  // ops_ stays as constructed.
  if (tables && ops_ && ops_->ReleaseTables) ops_->ReleaseTables(tables);
}

int32_t CQceProxy::StartPage(QCE_HANDLE job, const HTIF_SWITCH_POS* ht_switch) {
  if (trace_) trace_->EnterStartPage("[QCE_StartPage]\n", "ht_switch", ht_switch);
  return Traced(ops_ ? ops_->StartPage(job, ht_switch) : kNoStartPageJob);
}

int32_t CQceProxy::Halftone(QCE_HANDLE job, uint8_t** output_buffer, int32_t* generate_flag,
                            uint8_t** input_buffer, uint8_t** intent_data, int32_t h_size, int32_t h_offset,
                            int32_t v_size, int32_t v_position) {
  if (trace_)
    trace_->EnterHalftone(output_buffer, generate_flag, input_buffer, intent_data, h_size, h_offset, v_size,
                          v_position);
  return Traced(ops_ ? ops_->Halftone(job, output_buffer, generate_flag, input_buffer, intent_data, h_size,
                                      h_offset, v_size, v_position)
                     : kNoHalftoneJob);
}

int32_t CQceProxy::ConvertColor(QCE_HANDLE job, uint8_t** output_buffer, int32_t* start, int32_t* length,
                                uint8_t** input_buffer, uint8_t** intent_data, int32_t h_size, int32_t h_offset,
                                int32_t v_size, int32_t v_position) {
  if (trace_) trace_->Enter("[QCE_ConvertColor]\n");
  return Traced(ops_ ? ops_->ConvertColor(job, output_buffer, start, length, input_buffer, intent_data, h_size,
                                          h_offset, v_size, v_position)
                     : kNoConvertJob);
}

int32_t CQceProxy::EndPage(QCE_HANDLE job) {
  if (trace_) trace_->Enter("[QCE_EndPage]\n");
  return Traced(ops_ ? ops_->EndPage(job) : kNoEndPageJob);
}

int32_t CQceProxy::GetOutputColorOrder(QCE_HANDLE job, uint8_t* buffer) {
  if (trace_) trace_->Enter("[QCE_GetOutputColorOrder]\n");
  // This is a count, not a status: Traced would record a count of 4 as a failure, so the record is
  // closed by hand below.
  const int32_t count = ops_ ? ops_->GetOutputColorOrder(job, buffer) : 0;
  if (trace_) {
    trace_->OutputColorOrder(buffer, count);
    trace_->Leave(static_cast<KOLO_RESULT>(count));
  }
  return count;
}

int32_t CQceProxy::GetDoubleGamma(QCE_HANDLE job, int32_t* dg_lut0, int32_t* dg_lut255, int32_t* dg_sml0,
                                  int32_t* dg_sml255) {
  if (trace_) trace_->Enter("[QCE_GetDoubleGamma]\n");
  // Kept in a local so the four values can be traced after the engine has run and before Traced
  // closes the record.
  const int32_t result = ops_ ? ops_->GetDoubleGamma(job, dg_lut0, dg_lut255, dg_sml0, dg_sml255) : kNoDoubleGammaJob;
  if (trace_) trace_->OutputDoubleGamma(dg_lut0, dg_lut255, dg_sml0, dg_sml255);
  return Traced(result);
}
