// Writes the seed corpora of the TDFF fuzz targets under CORPUS_ROOT: one
// folder per target, named after it: file images for tdff_document_fuzz,
// directories (first byte: byte order) for tdff_tree_fuzz.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/fuzz/seed_writer.h"
#include "tests/support/tdff_fixtures.h"
#include "tools/writers/tdff_builder.h"

namespace {

std::vector<TdffBuilder> Fixtures() {
  std::vector<TdffBuilder> all;
  all.emplace_back();  // empty
  all.push_back(kolo_test::RichTdffDocument());
  all.emplace_back();
  all.back().U32(1, {1}).Group(2).U16(3, {1, 2, 3}).Text(4, "hello").Group(6).End().End().U32(5, {5, 6});
  all.emplace_back();
  all.back().Group(1).Group(2).Group(3).U32(4, {0xCAFE}).End().End().End();
  all.emplace_back();
  all.back().Group(1).Bytes(2, {0x33}).End();
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string root = SeedRoot(argc, argv);
  const std::string document = SeedFolder(root, "tdff_document_fuzz");
  const std::string tree_dir = SeedFolder(root, "tdff_tree_fuzz");
  int n = 0;
  for (TdffBuilder& b : Fixtures()) {
    for (uint16_t order : {kTdffLittleEndian, kTdffBigEndian}) {
      std::vector<uint8_t> image = b.Image(order);
      WriteSeed(document + "/seed" + std::to_string(n) + ".tdf", image);
      // As a file it may end in the bytes of its last short value.
      std::vector<uint8_t> tail(image.begin(), image.end() - (image.size() > 32 ? 3 : 0));
      WriteSeed(document + "/seed" + std::to_string(n) + "t.tdf", tail);
      std::vector<uint8_t> tree(1, order == kTdffBigEndian ? 1 : 0);
      tree.insert(tree.end(), image.begin() + kTdffHeaderSize, image.end());
      WriteSeed(tree_dir + "/seed" + std::to_string(n) + ".dir", tree);
      ++n;
    }
  }
  return 0;
}
