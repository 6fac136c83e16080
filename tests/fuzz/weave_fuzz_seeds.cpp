// Writes the seed corpora of the microweave fuzz targets under CORPUS_ROOT:
// band records for weave_record_fuzz, compressed containers for
// weave_decompress_fuzz, the key-256 writer's resources for
// weave_resource_fuzz, each in the folder named after its target.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/fuzz/seed_writer.h"
#include "tests/fuzz/weave_resource_bundle.h"
#include "tools/writers/even_weave.h"
#include "tools/writers/mwr_builder.h"
#include "tools/writers/weave_writer.h"
#include "weave/mw_decompress.h"

namespace {

// Sixteen records, one for each pairing of the four minimum runs with the four band heights. Their
// first input code, 1, is the ink that weave_record_fuzz prints with.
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
    // Short contents may use the full byte range, long ones only the values 0 to 8, which repeat
    // more: i = 8 gives 64 / 7 = 9, stored as 9 when n is 40 and as 0 when n is 2000.
    for (size_t i = 0; i < n; ++i) content.push_back(static_cast<uint8_t>((i * i / 7) % (n < 100 ? 256 : 9)));
    all.push_back(mwr::Compress(content));
  }
  using mwr::Token;
  // The stated size, 200, is passed on its own and is not worked out from these tokens.
  all.push_back(mwr::Container(mwr::EncodeTokens({Token::Literal(0xAB), Token::Literal(0xB0), Token::Literal(0xA0),
                                                  Token::Match(1, 40), Token::Match(0, 0), Token::End()}),
                               200));
  // A short stream that states the largest size accepted, and one just above.
  std::vector<uint8_t> content = {0xAB, 0xB0, 0xA0};
  for (int32_t i = 0; i < 200; ++i) content.push_back(static_cast<uint8_t>(i % 7));
  const std::vector<uint8_t> coded = mwr::EncodeTokens(mwr::TokensFor(content));
  // Both containers are made from the same coded 203 bytes; only the size passed for them to state
  // differs.
  for (uint32_t size : {kMwDecompContentMax, kMwDecompContentMax + 1}) all.push_back(mwr::Container(coded, size));
  return all;
}

// The sample weave and its kin in one piece, and one in the split layout.
std::vector<std::vector<uint8_t>> Weaves() {
  using weave_writer::WeaveShape;
  std::vector<weave_writer::Resource> resources;
  for (const WeaveShape& shape :
       {WeaveShape{}, WeaveShape{1, 4, {32}, {}, {2, 1, 0, 3}, {0, 0, 0, 0}},
        WeaveShape{4, 4, {20, 20}, {8}, {2, 1, 0, 3}, {0, 3, 10, 17}}})
    resources.push_back(weave_writer::EvenWeave(shape));
  // Only the first logic entry and its fields are overwritten; the rest stays as S4Weave made it,
  // so S4Weave must supply at least one entry.
  weave_writer::Resource layout = weave_writer::S4Weave();
  layout.logic[0].logic_flags = {0x3960};
  layout.logic[0].layout_codes = {2, 1, 0, 3};
  layout.logic[0].layout_inks = {2, 1, 0, 3};
  layout.logic[0].layout_offsets = {0, 1, 0, 1};
  layout.logic[0].order_variant = 3;
  layout.logic[0].flags_800 = {1};
  layout.logic[0].table_100_values = {7};
  layout.logic[0].table_2000_values = {1};
  layout.logic[0].table_2000_phase_values = {1, 2};
  resources.push_back(layout);
  std::vector<std::vector<uint8_t>> all;
  for (const weave_writer::Resource& r : resources) {
    weave_fuzz::Bundle b;
    // A one-piece resource goes under key 256. With the default job the encoding begins 00 00 E8
    // 03 (page length 1000), then 00 01 00 00 for the key; the size after it has 16 bits, so a
    // resource must stay under 64 KiB.
    b.resources[256] = weave_writer::OnePiece(r).bytes;
    all.push_back(weave_fuzz::Encode(b));
  }
  weave_writer::Resource split = weave_writer::S4Weave();
  split.version = 1;
  split.revision = 2;
  weave_fuzz::Bundle b;
  // Split gives the whole map of keys to bytes, so here the keys come from the writer instead of
  // being set to 256.
  b.resources = weave_writer::Split(split);
  all.push_back(weave_fuzz::Encode(b));
  return all;
}

// Seeds are named by position, so inserting one shifts the names of those after it.
void WriteAll(const std::string& folder, const std::vector<std::vector<uint8_t>>& seeds) {
  for (size_t i = 0; i < seeds.size(); ++i) WriteSeed(folder + "/seed" + std::to_string(i), seeds[i]);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string root = SeedRoot(argc, argv);
  WriteAll(SeedFolder(root, "weave_record_fuzz"), Records());
  WriteAll(SeedFolder(root, "weave_decompress_fuzz"), Containers());
  WriteAll(SeedFolder(root, "weave_resource_fuzz"), Weaves());
  return 0;
}
