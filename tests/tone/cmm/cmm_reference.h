// A plain evaluator of the stage kernels, straight from their definitions:
// node positions are searched instead of looked up, weights and sums are
// formed as written, one pixel at a time. It reads a stage engine's
// description, format, flags and dither state, never the tables the engine
// prepared, so a kernel and its table preparation are judged together.
#pragma once

#include <cstdint>

#include "tone/cmm/cmm_engine.h"

namespace cmm_ref {

// One row as the engine's kernel converts it (kernel only: no extra sample,
// ink limits or byte swaps). Returns the noise state after the row.
uint32_t RunRow(const CMM_STAGE_ENGINE& engine, const void* src, void* dst);

}  // namespace cmm_ref
