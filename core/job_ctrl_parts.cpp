#include "core/job_ctrl_parts.h"

#include <cstdarg>
#include <new>

#include "common/strings.h"
#include "core/api_trace_log.h"
#include "core/param_ids.h"
#include "core/param_store.h"

namespace {

// The halftone controller until kolotone can be bound: it names the library
// it would load and reports that it cannot bind it, so instance creation
// fails with the binding's codes and messages.
class UnboundHalftoneController final : public HalftoneController {
 public:
  void SetParamTable(CParamTable*, CParamStore* store) override { store_ = store; }
  void SetLogger(CApiTraceLog* log) override { log_ = log; }
  void SetJobInfo(CPRTInfoSet*) override {}

  KOLO_RESULT LoadModule() override {
    const char* path = nullptr;
    int32_t count = 0;
    void* value = nullptr;
    if (store_ && store_->GetCount(param_id::kIniPathHT, &count, 0) == KOLO_OK && count > 0 &&
        store_->GetValuePointer(param_id::kIniPathHT, &value, 0) == KOLO_OK && value)
      path = static_cast<const char*>(value);
    if (!path) {
      Report("HalftoneModule path = KR_NULL\n");
      return KOLO_ERR_FILE_OPEN | KOLO_CAT_HALFTONE;
    }
    Report("Halftone module path wrong [%s] (no library loader in this build)\n", path);
    return KOLO_ERR_FILE_OPEN | KOLO_CAT_HALFTONE;
  }
  KOLO_RESULT StartJob() override { return KOLO_ERR_INTERNAL; }
  KOLO_RESULT SetupPage(CPRTInfoSet*, int32_t) override { return KOLO_ERR_INTERNAL; }
  KOLO_RESULT GetInkOrder(int32_t*, int32_t*, uint8_t*) override { return KOLO_ERR_INTERNAL; }
  bool HasFirstInstance() const override { return false; }
  KOLO_RESULT EndPage() override { return KOLO_ERR_INTERNAL; }
  KOLO_RESULT TerminateInstances() override { return KOLO_OK; }
  KOLO_RESULT Teardown() override { return KOLO_OK; }
  KOLO_RESULT StartRepeatMode() override { return KOLO_ERR_INTERNAL; }
  void EndRepeatMode() override {}
  KOLO_RESULT SubmitBand(const BAND_AREA*, int32_t, BANDBMP_INFO2*, int32_t, const IMAGE_INFO*,
                         int32_t, int32_t) override {
    return KOLO_ERR_INTERNAL;
  }
  KOLO_RESULT RunThreads() override { return KOLO_ERR_INTERNAL; }
  KOLO_RESULT GetOutput(BAND_OUTPUT_COUNTS*, RECT_INFO*, HEAD_RASTER_INFO*,
                        INK_RASTER_INFO*) override {
    return KOLO_OK;
  }
  KOLO_RESULT Remaind() override { return KOLO_OK; }

 private:
  void Report(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char message[kMessageSize];
    va_list args;
    va_start(args, format);
    const int32_t written = FormatV(message, kMessageSize, format, args);
    va_end(args);
    if (written > 0 && log_) log_->WriteError(message);
  }

  CParamStore* store_ = nullptr;
  CApiTraceLog* log_ = nullptr;
};

// Raster dumps are not written by this build: every call succeeds.
class NoRasterDump final : public RasterDumpWriter {
 public:
  void Enable(int32_t) override {}
  KOLO_RESULT OpenHalftonePage(const char*, const char*, int32_t, int32_t, int32_t, int32_t,
                               int32_t, const int32_t*, int32_t, int32_t) override {
    return KOLO_OK;
  }
  KOLO_RESULT OpenInkPage(const char*, const char*, int32_t, int32_t, int32_t, int32_t, int32_t,
                          const int32_t*, int32_t) override {
    return KOLO_OK;
  }
  KOLO_RESULT WriteInkLines(const uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t) override {
    return KOLO_OK;
  }
  KOLO_RESULT ClosePage() override { return KOLO_OK; }
};

std::unique_ptr<JobCtrlParts>& InstalledParts() {
  static std::unique_ptr<JobCtrlParts> parts;
  return parts;
}

}  // namespace

JobCtrlParts DefaultJobCtrlParts() {
  JobCtrlParts parts;
  parts.make_halftone = []() -> std::unique_ptr<HalftoneController> {
    return std::unique_ptr<HalftoneController>(new (std::nothrow) UnboundHalftoneController);
  };
  // No output stage is built yet for any spool type.
  parts.make_output_stage = [](int32_t) -> std::unique_ptr<OutputStage> { return nullptr; };
  parts.make_raster_dump = []() -> std::unique_ptr<RasterDumpWriter> {
    return std::unique_ptr<RasterDumpWriter>(new (std::nothrow) NoRasterDump);
  };
  return parts;
}

JobCtrlParts CreationJobCtrlParts() {
  const std::unique_ptr<JobCtrlParts>& installed = InstalledParts();
  return installed ? *installed : DefaultJobCtrlParts();
}

void SetCreationJobCtrlParts(const JobCtrlParts* parts) {
  InstalledParts() = parts ? std::make_unique<JobCtrlParts>(*parts) : nullptr;
}
