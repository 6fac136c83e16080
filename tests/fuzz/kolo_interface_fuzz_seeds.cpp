// Writes the seeds of kolo_interface_fuzz under CORPUS_ROOT: the sample
// printer's microweave resource, halftone resource and calibration data,
// each behind the byte that chooses it (the last two printed in gray and in
// colour), and the microweave resource with its weave stating the largest
// content size the decompressor accepts and one far above it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/seed_writer.h"
#include "tools/resgen/resgen.h"
#include "tools/writers/even_weave.h"
#include "tools/writers/weave_writer.h"
#include "weave/mw_decompress.h"

#if !defined(KOLO_S4_INI)
#error "the path of the sample printer's INI file comes from the build"
#endif

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Seed(uint8_t kind, const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> seed = {kind};
  seed.insert(seed.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (seed.size() == 1) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(1);
  }
  return seed;
}

// The weave's container bytes 5-8 (in the order 7, 5, 8, 6 from the most
// significant) set to the content size S.
std::vector<uint8_t> WithStatedSize(std::vector<uint8_t> seed, uint32_t size) {
  const std::vector<uint8_t> container = weave_writer::Packed(weave_writer::S4Weave());
  const auto at = std::search(seed.begin(), seed.end(), container.begin(), container.end());
  if (at == seed.end()) {
    std::fprintf(stderr, "the sample weave is not in the microweave resource\n");
    std::exit(1);
  }
  at[7] = static_cast<uint8_t>(size >> 24);
  at[5] = static_cast<uint8_t>(size >> 16);
  at[8] = static_cast<uint8_t>(size >> 8);
  at[6] = static_cast<uint8_t>(size);
  return seed;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = SeedFolder(SeedRoot(argc, argv), "kolo_interface_fuzz");
  const fs::path sample = fs::path(KOLO_S4_INI).parent_path();
  const std::vector<uint8_t> weave = Seed(0, sample / resgen::kS4MicroweaveResourceName);
  WriteSeed(folder + "/weave", weave);
  WriteSeed(folder + "/weave_largest", WithStatedSize(weave, kMwDecompContentMax));
  WriteSeed(folder + "/weave_too_large", WithStatedSize(weave, 0x7FFFFFF0u));
  // In gray, and (first byte 1 + 3 x 3, 2 + 3 x 3) in colour.
  for (uint8_t colour : {0, 9}) {
    const std::string suffix = colour ? "_colour" : "";
    WriteSeed(folder + "/halftone" + suffix, Seed(1 + colour, sample / resgen::kS4HalftoneResourceName));
    WriteSeed(folder + "/calibration" + suffix, Seed(2 + colour, sample / resgen::kS4CalibrationName));
  }
  return 0;
}
