// Writes the seed corpora of the engine fuzz targets under CORPUS_ROOT, one
// folder per target: index texts, colour resources, packed blocks and
// halftone resources, from the sample printer's generated resources and
// small builder fixtures.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/fuzz/seed_writer.h"
#include "tools/resgen/packed_encoder.h"
#include "tools/resgen/s4_engine_ids.h"
#include "tools/writers/color_res_builder.h"
#include "tools/writers/halftone_res_builder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The caller chooses the number, so reusing one within a folder names the same seed file again.
void Write(const std::string& folder, int n, const Bytes& bytes) {
  std::filesystem::create_directories(folder);  // one folder per target, made on first use
  WriteSeed(folder + "/seed" + std::to_string(n), bytes);
}

std::vector<Bytes> ColorResources() {
  colorres::Clut clut;
  clut.codes = {1, 2, 3, 0};
  clut.nodes = {0, 128, 255};
  // Three nodes on each of three axes give 27 grid points, with four output values each.
  clut.table.assign(27 * 4, 7);
  colorres::Egry egry;
  egry.codes = {1, 2, 3, 0};
  egry.nodes = {0, 255};
  // Two nodes times four codes make eight values. The abwp rows below follow the same rule with
  // three codes, which makes six.
  egry.rows.assign(8, 100);
  colorres::Abwp abwp;
  abwp.codes = {0, 4, 5};
  abwp.nodes = {0, 255};
  abwp.rows.assign(6, 500);
  colorres::Ctcn ctcn;
  ctcn.entries = {{1, {1, 2, 3, 4}, {1, 2, 0, 4, 5, 6}}, {3, {0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}}};
  colorres::Clut cmyk = clut;  // the 4-D table of CMYK input
  cmyk.dims = 4;
  // A fourth axis raises the grid to 3 x 3 x 3 x 3 = 81 points, so the table copied from clut has
  // to be replaced. The codes and nodes stay as copied.
  cmyk.table.assign(81 * 4, 9);
  return {
      resgen::S4ColorResource(resgen::kS4DefaultCmykProfile),
      colorres::Builder().Build(),
      colorres::Builder().Add(colorres::ClutChunk(cmyk)).Add(colorres::GamaChunk(100)).Build(),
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

// Resources whose gray LUT builds: for the four-ink set, and for the
// six-ink set with its light inks (tone sets of types 4 and 5).
std::vector<Bytes> GrayResources() {
  std::vector<Bytes> out;
  const std::vector<std::vector<uint8_t>> code_lists = {{1, 2, 3, 0}, {1, 4, 2, 5, 3, 0}};
  for (const std::vector<uint8_t>& codes : code_lists) {
    colorres::Abwp abwp;
    abwp.codes = codes;
    abwp.value = 220;
    abwp.scale_index = 3;
    for (int32_t e = 0; e < 16; ++e) {
      // Steps of 17 spread sixteen nodes evenly from 0 to 255.
      abwp.nodes.push_back(static_cast<uint8_t>(e * 17));
      // Each column falls in a straight line to zero at the last node. Column 0 starts at 15 x
      // 1500 = 22500 and column 5 at 15 x 3000 = 45000, which still fits 16 bits.
      for (size_t k = 0; k < codes.size(); ++k) abwp.rows.push_back(static_cast<uint16_t>((15 - e) * (1500 + 300 * k)));
    }
    colorres::Ctcn ctcn;
    // Every type from 1 to 5 gets its own values, so a mix-up between sets would show. Type 5
    // carries {15, -5, 0, 4, -5, 2}.
    for (int32_t type = 1; type <= 5; ++type)
      ctcn.entries.push_back({type, {-20, 20, -40, 40}, {int16_t(3 * type), -5, 0, 4, int16_t(-type), 2}});
    out.push_back(colorres::Builder()
                      .Add(colorres::InkdChunk({3, 20}, {0, 400}))
                      .Add(colorres::AbwpChunk(abwp))
                      .Add(colorres::CtcnChunk(ctcn))
                      .Build());
  }
  return out;
}

// Puts the selector byte in front, which the halftone and calibration targets read modulo 4 and
// modulo 2 to choose their walker.
Bytes Tagged(uint8_t selector, const Bytes& resource) {
  Bytes b = {selector};
  b.insert(b.end(), resource.begin(), resource.end());
  return b;
}

// A dither-set input: the two part lengths, then kinds 5, 6 and 7.
Bytes DitherInput(const Bytes& ids, const Bytes& matrix, const Bytes& origins) {
  // Selector 3 leads, then both lengths with the low byte first, as WalkDither reads them. The
  // origins need no length because they take whatever remains. A part's size must fit 16 bits for
  // the split to land in the right place.
  Bytes b = {3, static_cast<uint8_t>(ids.size()), static_cast<uint8_t>(ids.size() >> 8),
             static_cast<uint8_t>(matrix.size()), static_cast<uint8_t>(matrix.size() >> 8)};
  for (const Bytes* part : {&ids, &matrix, &origins}) b.insert(b.end(), part->begin(), part->end());
  return b;
}

std::vector<Bytes> HalftoneResources() {
  htres::TiledMatrix tiled;
  tiled.width = 8;
  tiled.height = 4;
  tiled.x_shift = 4;
  for (int32_t t = 0; t < 2; ++t) {
    std::vector<uint16_t> by_position;
    // The remainder applies to 7 * p alone. As 7 and 16 share no factor, each tile holds sixteen
    // different values: 0, 7, 14, 5 and so on in the first, and the same plus 200 in the second.
    for (int32_t p = 0; p < 16; ++p) by_position.push_back(static_cast<uint16_t>(200 * t + 7 * p % 16));
    for (uint16_t e : htres::TileEntries(by_position)) tiled.tiles.push_back(e);
  }
  htres::PlainMatrix plain;
  plain.width = 6;
  plain.height = 3;
  plain.bits = 12;
  plain.shift = 1;
  // Eighteen thresholds fill the 6 x 3 matrix, from 0 up to 17 x 227 = 3859, so all fit the 12
  // bits declared above.
  for (int32_t i = 0; i < 18; ++i) plain.thresholds.push_back(static_cast<uint16_t>(i * 227 % 4081));
  const Bytes origins = htres::OriginTable({{0, 1, 0, 0, 1, 0}, {1, 2, 0, 1, 4, 0}, {1, 4, 0, 1, 2, 0}, {3, 4, 0, 3, 4, 0}});
  return {
      Tagged(0, resgen::S4DotResource(2)),
      Tagged(0, resgen::S4DotResource(1)),
      Tagged(1, htres::InkResource({{1, {{0, 0, 255, 255}, {10, 5, 200, 90}}}, {0, {{0, 0, 0, 0}, {0, 9, 255, 1}}}},
                                   2)),
      Tagged(2, htres::KeyedTable(3, {htres::Name("ab", 1), htres::Name("abc", 2)}, {htres::Name("printer", 7)},
                                  {{1, 2, 1, 7, htres::KeyedBlock(2, 1, std::vector<std::vector<int32_t>>(12, {1, 2}))},
                                   {1, 3, 255, 255, htres::KeyedBlock(1, 2, {{500}, {600}})}})),
      DitherInput(htres::DitherIds({{2, 2, 2, 2}}), htres::PlainMatrixResource([] {
                    htres::PlainMatrix m;
                    m.width = m.height = resgen::kS4MatrixSide;
                    m.thresholds = resgen::S4BlueNoiseThresholds();
                    return m;
                  }()),
                  origins),
      DitherInput(htres::DitherIds({{2, 2, 2, 2}, {2, 2, 2, 2}}), htres::TiledMatrixResource(tiled), origins),
      DitherInput(Bytes(8, 0), htres::PlainMatrixResource(plain), origins),
  };
}

}  // namespace

// A calibration-record input: every channel of the four inks at positions
// 16 k x step (step 16: straight).
Bytes CalibrationInput(int32_t step) {
  // 128 bytes of header and directory come first, then four curves of 256 16-bit values, 512 bytes
  // each. The first four bytes stay zero because WalkRecord writes the record's length there.
  Bytes b(128 + 4 * 512, 0);
  htres::Put16(b, 8, 400);
  htres::Put32(b, 16, 256);
  htres::Put32(b, 20, 12);
  htres::Put32(b, 24, 4);
  const int32_t codes[] = {1, 2, 3, 0};
  for (size_t c = 0; c < 4; ++c) {
    // Each directory entry is eight bytes: the curve's offset, then its ink code. For c = 2 the
    // entry at 48 holds offset 1152 and code 3.
    htres::Put32(b, 32 + 8 * c, static_cast<uint32_t>(128 + 512 * c));
    htres::Put32(b, 36 + 8 * c, static_cast<uint32_t>(codes[c]));
    // The last value is 4080 for step 16 and 2040 for step 8, so the second record reaches only
    // half as high.
    for (int32_t k = 0; k < 256; ++k) htres::Put16(b, 128 + 512 * c + 2 * k, static_cast<uint32_t>(step * k));
  }
  return Tagged(1, b);
}

int main(int argc, char** argv) {
  const std::string root = SeedRoot(argc, argv);
  const std::string index = resgen::S4IndexText();
  Write(root + "/engine_index_fuzz", 0, Bytes(index.begin(), index.end()));
  const std::string small = "//\r\n-\r\nCMM-ID media DocType\r\n1 a@ x\r\n//\r\nh\r\n5 a@\r\nb\r\nx\r\ny\r\n";
  Write(root + "/engine_index_fuzz", 1, Bytes(small.begin(), small.end()));
  int n = 0;
  for (const Bytes& r : ColorResources()) {
    Write(root + "/engine_color_res_fuzz", n, r);
    // Packed seeds take even numbers and transposed ones the odd number after, so resource 1
    // becomes seed2 and seed3. A resource of 100 bytes or less leaves its odd number unused.
    Write(root + "/engine_unpack_fuzz", 2 * n, resgen::PackResource(r));
    if (r.size() > 100) Write(root + "/engine_unpack_fuzz", 2 * n + 1, resgen::PackColorResourceTransposed(r));
    ++n;
  }
  // n carries on from the loop above, so the gray seeds do not overwrite the colour resources in
  // the same folder.
  for (const Bytes& r : GrayResources()) Write(root + "/engine_color_res_fuzz", n++, r);
  // The sample printer's gray reproduction: a full 256-entry table.
  Write(root + "/engine_color_res_fuzz", n++, resgen::S4GrayColorResource(resgen::kS4DefaultCmykProfile));
  // Numbering restarts because the next seeds go to another folder.
  n = 0;
  for (const Bytes& r : HalftoneResources()) Write(root + "/engine_halftone_res_fuzz", n++, r);
  const std::string calibration = root + "/engine_calibration_fuzz";
  Write(calibration, 0, Tagged(0, resgen::S4DotResource(2)));
  Write(calibration, 1, Tagged(0, resgen::S4DotResource(1)));
  // The first two calibration seeds carry selector 0 and a dot-size resource; these two carry
  // selector 1 and a bare record.
  Write(calibration, 2, CalibrationInput(16));
  Write(calibration, 3, CalibrationInput(8));
  return 0;
}
