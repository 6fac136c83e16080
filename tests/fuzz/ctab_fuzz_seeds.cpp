// Writes the seed corpus of ctab_fuzz under CORPUS_ROOT/ctab_fuzz: colour
// tables of each kind, plain and packed, the older layout, and packed data
// that is no table.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/fuzz/seed_writer.h"
#include "tests/support/ctab_builder.h"
#include "tone/ctab/byte_buffer.h"
#include "tone/ctab/packed_table.h"

namespace {

// Weights each index by its position plus two and the channel by 31, then keeps the low eight
// bits. Indices {1, 2, 0} with channel 1 give 31 + 2 + 6 + 0 = 39.
uint16_t Mix(const std::vector<int>& l, int c) {
  int v = c * 31;
  for (size_t i = 0; i < l.size(); ++i) v += l[i] * static_cast<int>(i + 2);
  return static_cast<uint16_t>(v & 255);
}

std::vector<std::vector<uint8_t>> Tables() {
  using kolo_test::CtabFileBuilder;
  using kolo_test::LutBody;
  using kolo_test::UniformLut;
  std::vector<std::vector<uint8_t>> all;
  all.push_back(kolo_test::SampleRgbToCmykTable(5));
  all.push_back(CtabFileBuilder().Tag("clut", LutBody(UniformLut(4, 3, {1, 2, 3, 0}, Mix))).Tag("rstp", {1}).Image());
  all.push_back(CtabFileBuilder().Tag("wlut", LutBody(UniformLut(3, 3, {1, 2}, Mix, true))).Tag("rstp", {1}).Image());
  std::vector<uint8_t> gmcn = {1, 1};
  // Two leading bytes of 1 stay in place and 256 bytes of 7 follow them.
  gmcn.resize(258, 7);
  all.push_back(CtabFileBuilder()
                    .Version("5099")
                    .Tag("clut", LutBody(UniformLut(3, 2, {1}, Mix)))
                    .Tag("cgry", LutBody(UniformLut(1, 4, {1}, Mix)))
                    .Tag("mlut", {1, 1, 0, 2, 0, 255, 3, 250})
                    .Tag("gmcn", gmcn)
                    .Tag("inkd", std::vector<uint8_t>(38, 2))
                    .Tag("cspc", std::vector<uint8_t>(18, 1))
                    .Tag("rstp", {0})
                    .Image());
  // Sixteen values fill a 2 x 2 x 2 grid with two channels.
  all.push_back(kolo_test::OldLayoutTable({2, 2, 2}, 2, std::vector<uint8_t>(16, 40)));
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = SeedFolder(SeedRoot(argc, argv), "ctab_fuzz");
  int n = 0;
  std::vector<std::vector<uint8_t>> seeds = Tables();
  seeds.push_back(std::vector<uint8_t>(300, 0x5A));
  // The loop runs over a copy, because appending to seeds may move its storage and because the
  // packed entries it adds must not be packed again.
  for (const std::vector<uint8_t>& seed : std::vector<std::vector<uint8_t>>(seeds)) {
    CByteBuffer packed;
    if (PackTable(seed.data(), static_cast<uint32_t>(seed.size()), packed) == 0) {
      seeds.emplace_back(packed.Data(), packed.Data() + packed.Length());
    }
  }
  // Plain seeds come first, seed0 to seed5, and the packed ones follow. A table that PackTable
  // refuses adds no file, so later numbers move down.
  for (const std::vector<uint8_t>& seed : seeds) WriteSeed(folder + "/seed" + std::to_string(n++) + ".ctb", seed);
  return 0;
}
