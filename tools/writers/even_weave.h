// Interleaving weaves of a head whose nozzles stand at a fixed pitch of
// raster lines: every line of the page under the same number of passes,
// each with its own mask, from the page's first line to its last. The
// sample printer's weave is one of them; the tests make others.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/writers/weave_writer.h"

namespace weave_writer {

struct WeaveShape {
  int32_t passes_per_line = 2;  // 1, 2 or 4
  int16_t pitch = 4;            // raster lines between nozzles
  std::vector<int16_t> block_nozzles = {32};
  std::vector<int16_t> block_overlap;   // per joint
  std::vector<uint8_t> row_codes = {2, 1, 0, 3};
  std::vector<int16_t> row_offsets = {0, 0, 0, 0};
};

Resource EvenWeave(const WeaveShape& shape);

// The sample printer s4: unit 0, paper source 0; per ink one block of 32
// nozzles at a pitch of 4 lines (180 nozzles per inch at 720 dpi), the
// rows side by side; every line under two passes. The page's inks are the
// colour engine's halftone codes 1, 2, 3, 0 (cyan, magenta, yellow, black).
Resource S4Weave();

}  // namespace weave_writer
