// The microweave resource of the sample printer s4: the band record of the
// band transform engine and, under key 256, the interleaving weave of the
// sample head (tools/writers/even_weave.h). The host's page leaves in bands
// of 128 raster lines, run-length coded with a minimum run of 2 (variant
// A), and each halftoned ink prints on its own nozzle row of the sample
// head.
#include <string>
#include <vector>

#include "tools/resgen/resgen.h"
#include "tools/writers/even_weave.h"
#include "tools/writers/mwr_builder.h"

namespace resgen {

namespace {

// The halftone ink codes of the colour engine's 4-ink set (cyan, magenta,
// yellow, black), and the colour code of the nozzle row that prints each:
// the sample head's rows are, from left to right, yellow, magenta, cyan and
// black.
const std::vector<uint8_t> kInkCodes = {1, 2, 3, 0};
const std::vector<uint8_t> kRowCodes = {2, 1, 0, 3};

}  // namespace

void WriteS4MicroweaveResource(const std::string& folder) {
  mwr::BandRecord record;
  record.band_height = 128;
  record.min_run = 2;
  record.input_codes = kInkCodes;
  record.output_codes = kRowCodes;
  mwr::FileBuilder()
      .Value(768, mwr::BandRecordBytes(record))
      .Value(256, weave_writer::Packed(weave_writer::S4Weave()))
      .Save(folder + "/" + kS4MicroweaveResourceName);
}

}  // namespace resgen
