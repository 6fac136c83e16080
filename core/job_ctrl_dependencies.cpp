#include "core/job_ctrl_parts.h"

#include <new>

#include "core/kolotone_controller.h"
#include "core/output_stage_factory.h"

namespace {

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
  parts.make_output_stage = CreateOutputStage;
  parts.make_raster_dump = []() -> std::unique_ptr<RasterDumpWriter> {
    return std::unique_ptr<RasterDumpWriter>(new (std::nothrow) NoRasterDump);
  };
  parts.make_halftone = [make_dump = parts.make_raster_dump]() { return NewKolotoneController(make_dump); };
  return parts;
}

JobCtrlParts CreationJobCtrlParts() {
  const std::unique_ptr<JobCtrlParts>& installed = InstalledParts();
  return installed ? *installed : DefaultJobCtrlParts();
}

void SetCreationJobCtrlParts(const JobCtrlParts* parts) {
  InstalledParts() = parts ? std::make_unique<JobCtrlParts>(*parts) : nullptr;
}
