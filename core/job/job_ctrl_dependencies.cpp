/*
 * Supplies the factories for a job controller, taking an installed set over the defaults and
 * returning a copy that later installs don't change.
 */
#include "core/job/job_ctrl_dependencies.h"

#include <new>

#include "core/halftone/kolotone_controller.h"
#include "core/output/output_stage_factory.h"

namespace {

std::unique_ptr<JobCtrlDependencies>& InstalledDependencies() {
  static std::unique_ptr<JobCtrlDependencies> deps;
  return deps;
}

}  // namespace

JobCtrlDependencies DefaultJobCtrlDependencies() {
  JobCtrlDependencies deps;
  deps.make_output_stage = CreateOutputStage;
  // Yields null when the allocation fails instead of throwing.
  deps.make_raster_dump = []() -> std::unique_ptr<RasterDumpWriter> {
    return std::unique_ptr<RasterDumpWriter>(new (std::nothrow) RasterDumpWriter);
  };
  // Captures the dump factory by value, so replacing make_raster_dump afterwards doesn't reach
  // this one.
  deps.make_halftone = [make_dump = deps.make_raster_dump]() { return NewKolotoneController(make_dump); };
  return deps;
}

JobCtrlDependencies CreationJobCtrlDependencies() {
  const std::unique_ptr<JobCtrlDependencies>& installed = InstalledDependencies();
  return installed ? *installed : DefaultJobCtrlDependencies();
}

// Copies *deps; null restores the defaults.
void SetCreationJobCtrlDependencies(const JobCtrlDependencies* deps) {
  InstalledDependencies() = deps ? std::make_unique<JobCtrlDependencies>(*deps) : nullptr;
}
