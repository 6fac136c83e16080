// What a job controller is built from: its halftone controller, the
// output stage for a spool type, and the raster dump writers. Instance
// creation takes them from CreationJobCtrlDependencies, which tests may replace
// with doubles to drive a job controller, or a whole instance, without the
// libraries it would load.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/halftone/halftone_controller.h"
#include "core/output/output_stage.h"
#include "core/trace/raster_dump.h"

struct JobCtrlDependencies {
  std::function<std::unique_ptr<HalftoneController>()> make_halftone;
  // Null when the spool type has no output stage (or memory is short).
  std::function<std::unique_ptr<OutputStage>(int32_t spool_func_type)> make_output_stage;
  std::function<std::unique_ptr<RasterDumpWriter>()> make_raster_dump;
};

// The dependencies of the libraries as built so far.
JobCtrlDependencies DefaultJobCtrlDependencies();

// What instance creation uses: the defaults, or those installed last.
// Installing is meant for tests; it is not synchronised.
JobCtrlDependencies CreationJobCtrlDependencies();
// The dependencies are copied; null restores the defaults.
void SetCreationJobCtrlDependencies(const JobCtrlDependencies* deps);
