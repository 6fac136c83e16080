// Writes the seed corpora of cmm_profile_fuzz and cmm_interface_fuzz under
// CORPUS_ROOT: the Debian profiles that are installed, the fixtures the
// colour-matching tests build (broken ones included), and one small profile
// per tag type the module reads, holding one tag of that type.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/cmm_tag_fixtures.h"
#include "tests/fuzz/seed_writer.h"
#include "cmm_profile_paths.h"
#include "tests/support/icc_writer.h"
#include "tests/tone/cmm/cmm_test_support.h"

namespace {

// Larger profiles are left out: a seed's size bounds what the mutations
// make, and every input of hundreds of kilobytes slows both targets to a
// few hundred inputs a second (their reading is what the tests cover).
constexpr size_t kLargestSeed = 65536;

std::vector<uint8_t> ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::vector<uint8_t>> Fixtures() {
  using namespace kolo_test;
  std::vector<std::vector<uint8_t>> all;
  all.push_back(MatrixShaperRgb(2.2).Build());
  all.push_back(GrayProfile(1.8).Build());
  all.push_back(CmykPrinter(3).Build());
  all.push_back(RgbTableProfile(LabLut(5, 0.1)).Build());
  IccLutAb ab;
  ab.a = {IccCurv({0, 30000, 65535}), IccPara(3, {2.4, 0.9, 0.1, 0.08, 0.04}), IccCurv({0x0233})};
  ab.m = {IccCurv({}), IccCurv({}), IccCurv({})};
  ab.b = ab.m;
  ab.has_matrix = true;
  ab.matrix = {1, 0.1, 0, 0, 1, 0, 0, 0.2, 1, 0, 0, 0};
  ab.grid = {3, 3, 3};
  for (int i = 0; i < 27 * 3; ++i) ab.clut.push_back(static_cast<uint16_t>(i * 800));
  IccWriter v4 = RgbTableProfile(IccMab(ab));
  v4.header.connection_space = "XYZ ";
  v4.Tag("B2A0", IccMba(ab));
  v4.Tag("wtpt", IccXyz({{0.9505, 1.0, 1.089}}));
  all.push_back(v4.Build());
  // Broken: a directory that claims too much, and a tag past the end.
  IccWriter counted = MatrixShaperRgb(2.2);
  counted.Count(1000);
  all.push_back(counted.Build());
  IccWriter beyond = GrayProfile(2.2);
  beyond.Entries({{"kTRC", 200000, 14}, {"wtpt", 156, 20}});
  all.push_back(beyond.Build());
  for (const cmm_tag_fixtures::Fixture& tag : cmm_tag_fixtures::AllTypes()) {
    IccWriter one;
    one.Tag(tag.name, tag.bytes);
    all.push_back(one.Build());
  }
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  for (const char* target : {"cmm_profile_fuzz", "cmm_interface_fuzz"}) {
    const std::string dir = SeedFolder(SeedRoot(argc, argv), target);
    int n = 0;
    for (const auto& bytes : Fixtures()) WriteSeed(dir + "/fixture" + std::to_string(n++) + ".icc", bytes);
    using namespace cmm_profiles;
    for (const char* path :
         {kColordSrgb, kColordRec709, kColordWide, kFreeSrgb, kFreeGray, kGsRgb, kGsCmyk, kGsPsCmyk, kGsLab}) {
      std::vector<uint8_t> bytes = path[0] ? ReadAll(path) : std::vector<uint8_t>{};
      if (!bytes.empty() && bytes.size() <= kLargestSeed) WriteSeed(dir + "/debian" + std::to_string(n++) + ".icc", bytes);
    }
  }
  return 0;
}
