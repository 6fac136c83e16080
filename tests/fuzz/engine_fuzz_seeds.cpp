// Writes the seed corpora of the engine fuzz targets under CORPUS_ROOT, one
// folder per target: index texts, colour resources and packed blocks, from
// the sample printer's generated resources and small builder fixtures.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/fuzz/seed_writer.h"
#include "tests/support/color_res_builder.h"
#include "tools/resgen/packed_encoder.h"
#include "tools/resgen/s4_engine_ids.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Write(const std::string& folder, int n, const Bytes& bytes) {
  std::filesystem::create_directories(folder);  // one folder per target, made on first use
  WriteSeed(folder + "/seed" + std::to_string(n), bytes);
}

std::vector<Bytes> ColorResources() {
  colorres::Clut clut;
  clut.codes = {1, 2, 3, 0};
  clut.nodes = {0, 128, 255};
  clut.table.assign(27 * 4, 7);
  colorres::Egry egry;
  egry.codes = {1, 2, 3, 0};
  egry.nodes = {0, 255};
  egry.rows.assign(8, 100);
  colorres::Abwp abwp;
  abwp.codes = {0, 4, 5};
  abwp.nodes = {0, 255};
  abwp.rows.assign(6, 500);
  colorres::Ctcn ctcn;
  ctcn.entries = {{1, {1, 2, 3, 4}, {1, 2, 0, 4, 5, 6}}, {3, {0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}}};
  return {
      resgen::S4ColorResource(resgen::kS4DefaultCmykProfile),
      colorres::Builder().Build(),
      colorres::Builder()
          .Add(colorres::ClutChunk(clut))
          .Add(colorres::MlutChunk(1, {0, 255}, {0, 255}))
          .Add(colorres::EgryChunk(egry))
          .Add(colorres::PairChunk("cdbg", 100, 100))
          .Add(colorres::PairChunk("mdbg", 100, 100))
          .Add(colorres::GamaChunk(100))
          .Add(colorres::InkdChunk({20}, {300}))
          .Add(colorres::AbwpChunk(abwp))
          .Add(colorres::CtcnChunk(ctcn))
          .Build(),
  };
}

}  // namespace

int main(int argc, char** argv) {
  const std::string root = SeedRoot(argc, argv);
  const std::string index = resgen::S4IndexText();
  Write(root + "/engine_index_fuzz", 0, Bytes(index.begin(), index.end()));
  const std::string small = "//\r\n-\r\nCMM-ID media DocType\r\n1 a@ x\r\n//\r\nh\r\n5 a@\r\nb\r\nx\r\ny\r\n";
  Write(root + "/engine_index_fuzz", 1, Bytes(small.begin(), small.end()));
  int n = 0;
  for (const Bytes& r : ColorResources()) {
    Write(root + "/engine_color_res_fuzz", n, r);
    Write(root + "/engine_unpack_fuzz", 2 * n, resgen::PackResource(r));
    if (r.size() > 100) Write(root + "/engine_unpack_fuzz", 2 * n + 1, resgen::PackColorResourceTransposed(r));
    ++n;
  }
  return 0;
}
