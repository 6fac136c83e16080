// Writes seed corpora for the fuzz targets: a "document" folder of file
// images and a "tree" folder of directories (first byte: byte order).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/tdff_builder.h"

namespace {

void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::vector<TdffBuilder> Fixtures() {
  std::vector<TdffBuilder> all;
  all.emplace_back();  // empty
  all.emplace_back();
  all.back()
      .U32(1, {0xDEADBEEF, 2, 3})
      .I32(2, {-5})
      .Text(3, "print mode information")
      .Group(0x40000007)
      .Group(0x40001001)
      .U16(0x100, {7, 8, 9}, TDFF_TYPE_16BIT_B)
      .U64(0x101, {0x1122334455667788ull, 42}, TDFF_TYPE_64BIT_B)
      .Record(0x102, {1, 2, 3, 4, 5, 6})
      .End()
      .Group(0x40001002)
      .End()
      .Bytes(0x103, {9, 8, 7, 6, 5}, TDFF_TYPE_8BIT_B)
      .Undefined(0x104, {1})
      .End()
      .Text(4, "");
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
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DOCUMENT_DIR TREE_DIR\n", argv[0]);
    return 2;
  }
  int n = 0;
  for (TdffBuilder& b : Fixtures()) {
    for (uint16_t order : {kTdffLittleEndian, kTdffBigEndian}) {
      std::vector<uint8_t> image = b.Image(order);
      Write(std::string(argv[1]) + "/seed" + std::to_string(n) + ".tdf", image);
      // As a file it may end in the bytes of its last short value.
      std::vector<uint8_t> tail(image.begin(), image.end() - (image.size() > 32 ? 3 : 0));
      Write(std::string(argv[1]) + "/seed" + std::to_string(n) + "t.tdf", tail);
      std::vector<uint8_t> tree(1, order == kTdffBigEndian ? 1 : 0);
      tree.insert(tree.end(), image.begin() + kTdffHeaderSize, image.end());
      Write(std::string(argv[2]) + "/seed" + std::to_string(n) + ".dir", tree);
      ++n;
    }
  }
  return 0;
}
