// The output stage for a spool type.
#pragma once

#include <cstdint>
#include <memory>

#include "core/output/output_stage.h"

// Spool type 5 has no stage; types 6 and 7 get the raster-packet stages,
// every other type the microweave stage. Null also when memory runs out
// (instance creation then fails with 0x09000000).
std::unique_ptr<OutputStage> CreateOutputStage(int32_t spool_func_type);
