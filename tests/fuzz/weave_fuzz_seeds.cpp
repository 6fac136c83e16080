// Writes the seed corpora of the microweave fuzz targets under CORPUS_ROOT:
// band records for weave_record_fuzz, compressed containers for
// weave_decompress_fuzz, each in the folder named after its target.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/fuzz/seed_writer.h"
#include "tests/support/mwr_builder.h"

namespace {

std::vector<std::vector<uint8_t>> Records() {
  std::vector<std::vector<uint8_t>> all;
  for (int8_t m : {2, -3, 0, 1}) {
    for (int32_t height : {1, 2, 64, 128}) {
      mwr::BandRecord r;
      r.band_height = height;
      r.min_run = m;
      r.input_codes = {1, 2, 3, 0};
      r.output_codes = {2, 1, 0, 3};
      all.push_back(mwr::BandRecordBytes(r));
    }
  }
  return all;
}

std::vector<std::vector<uint8_t>> Containers() {
  std::vector<std::vector<uint8_t>> all;
  for (size_t n : {1u, 40u, 2000u, 20000u}) {
    std::vector<uint8_t> content = {0xAB, 0xB0, 0xA0};
    for (size_t i = 0; i < n; ++i) content.push_back(static_cast<uint8_t>((i * i / 7) % (n < 100 ? 256 : 9)));
    all.push_back(mwr::Compress(content));
  }
  using mwr::Token;
  all.push_back(mwr::Container(mwr::EncodeTokens({Token::Literal(0xAB), Token::Literal(0xB0), Token::Literal(0xA0),
                                                  Token::Match(1, 40), Token::Match(0, 0), Token::End()}),
                               200));
  return all;
}

void WriteAll(const std::string& folder, const std::vector<std::vector<uint8_t>>& seeds) {
  for (size_t i = 0; i < seeds.size(); ++i) WriteSeed(folder + "/seed" + std::to_string(i), seeds[i]);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string root = SeedRoot(argc, argv);
  WriteAll(SeedFolder(root, "weave_record_fuzz"), Records());
  WriteAll(SeedFolder(root, "weave_decompress_fuzz"), Containers());
  return 0;
}
