/*
 * Writes colour-table files in memory, little-endian, from parts a test chooses. A LutRecipe,
 * often filled by UniformLut from a function of the node levels, becomes a tag body in LutBody;
 * CtabFileBuilder collects such bodies and Image lays them out behind the header and tag table.
 * OldLayoutTable goes its own way and writes the fixed layout without tags.
 */
#include "tests/support/ctab_builder.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kolo_test {

// Only the low 16 bits are written: 0x1234 gives the bytes 34 12.
void PutLe16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

CtabFileBuilder& CtabFileBuilder::Version(const std::string& four_characters) {
  if (four_characters.size() != 4) throw std::invalid_argument("the version is four characters");
  version_ = four_characters;
  return *this;
}

CtabFileBuilder& CtabFileBuilder::Byte14(char c) {
  byte14_ = c;
  return *this;
}

CtabFileBuilder& CtabFileBuilder::Opaque(const std::array<uint8_t, 12>& bytes) {
  opaque_ = bytes;
  return *this;
}

CtabFileBuilder& CtabFileBuilder::Tag(const std::string& code, const std::vector<uint8_t>& body) {
  if (code.size() != 4) throw std::invalid_argument("a tag code is four letters");
  tags_.emplace_back(code, body);
  return *this;
}

// Builds the file anew from the collected tags and leaves the builder unchanged, so more tags can
// be added and Image called again.
std::vector<uint8_t> CtabFileBuilder::Image() const {
  // Written by index: GCC 12 misreads inserts into a freshly built vector.
  std::vector<uint8_t> image(20);
  image[0] = 'K';
  image[1] = 'R';
  for (int i = 0; i < 12; ++i) image[2 + i] = opaque_[i];
  image[14] = static_cast<uint8_t>(byte14_);
  image[15] = '5';
  for (int i = 0; i < 4; ++i) image[16 + i] = static_cast<uint8_t>(version_[i]);
  PutLe32(image, static_cast<uint32_t>(tags_.size()));
  size_t table = image.size();
  // The table's room is taken first because the offsets are known only as the tags are appended.
  // With two tags the table fills bytes 24 to 39 and the first tag starts at 40; with a 2-byte
  // body it ends at 46, is padded to 48, and the second starts there.
  image.resize(image.size() + 8 * tags_.size());
  for (size_t i = 0; i < tags_.size(); ++i) {
    // The offset points at the tag's code, which is repeated in front of the body.
    const uint32_t offset = static_cast<uint32_t>(image.size());
    for (int b = 0; b < 4; ++b) {
      image[table + 8 * i + b] = static_cast<uint8_t>(tags_[i].first[b]);
      image[table + 8 * i + 4 + b] = static_cast<uint8_t>(offset >> (8 * b));
    }
    image.insert(image.end(), tags_[i].first.begin(), tags_[i].first.end());
    image.insert(image.end(), tags_[i].second.begin(), tags_[i].second.end());
    // The last tag is padded too: the system's size query rounds every tag.
    while (image.size() % 4 != 0) image.push_back(0);
  }
  return image;
}

// Nothing is checked for agreement: the lists go out as given, so the caller has to supply one
// level per grid node and one value per node and channel.
std::vector<uint8_t> LutBody(const LutRecipe& lut) {
  // Element by element: GCC 12 at -O3 misreads ranged inserts behind a
  // three-byte start as out of bounds.
  std::vector<uint8_t> body;
  body.push_back(static_cast<uint8_t>(lut.grid.size()));
  body.push_back(static_cast<uint8_t>(lut.channels.size()));
  body.push_back(lut.byte3);
  for (uint8_t g : lut.grid) body.push_back(g);
  for (uint8_t c : lut.channels) body.push_back(c);
  for (const std::vector<uint16_t>* part : {&lut.levels, &lut.values}) {
    for (uint16_t v : *part) {
      if (lut.wide) {
        PutLe16(body, v);
      } else {
        // The narrow form keeps the low byte only, so levels and values have to be within 0..255.
        body.push_back(static_cast<uint8_t>(v));
      }
    }
  }
  return body;
}

LutRecipe UniformLut(int axes, int nodes, const std::vector<uint8_t>& channels, const NodeValue& value, bool wide) {
  LutRecipe lut;
  lut.wide = wide;
  lut.channels = channels;
  std::vector<int> levels(nodes);
  // The division truncates: 17 nodes give 0, 15, 31 and so on to 255. A single node gets level 0,
  // which also avoids dividing by zero.
  for (int k = 0; k < nodes; ++k) levels[k] = nodes == 1 ? 0 : k * 255 / (nodes - 1);
  for (int a = 0; a < axes; ++a) {
    lut.grid.push_back(static_cast<uint8_t>(nodes));
    lut.levels.insert(lut.levels.end(), levels.begin(), levels.end());
  }
  int total = 1;
  for (int a = 0; a < axes; ++a) total *= nodes;
  std::vector<int> index(axes, 0);
  std::vector<int> at(axes);
  for (int node = 0; node < total; ++node) {
    for (int a = 0; a < axes; ++a) at[a] = levels[index[a]];
    for (int c = 0; c < static_cast<int>(channels.size()); ++c) lut.values.push_back(value(at, c));
    // Counts like an odometer: the last index steps, and a carry moves left only when an index
    // reaches nodes and returns to 0. Three axes of two nodes run 000, 001, 010, 011, 100.
    for (int a = axes - 1; a >= 0 && ++index[a] == nodes; --a) index[a] = 0;
  }
  return lut;
}

LutRecipe SampleRgbToCmykLut(int nodes) {
  return UniformLut(3, nodes, {1, 2, 3, 0}, [](const std::vector<int>& rgb, int channel) {
    double cmy[3];
    for (int i = 0; i < 3; ++i) cmy[i] = (255 - rgb[i]) / 255.0;
    // The channel argument is a position in the list, not a code, so 3 is black, whose code is 0.
    // For RGB 0, 0, 0 black is 0.8 and each colour 0.2, which the curve turns into 195 and 37.
    const double k = 0.8 * std::min({cmy[0], cmy[1], cmy[2]});
    const double v = channel == 3 ? k : cmy[channel] - k;
    return static_cast<uint16_t>(std::lround(255.0 * std::pow(std::clamp(v, 0.0, 1.0), 1.2)));
  });
}

std::vector<uint8_t> SampleRgbToCmykTable(int nodes) {
  std::vector<uint8_t> gama;
  PutLe16(gama, 100);
  std::vector<uint8_t> cdbg;
  PutLe16(cdbg, 100);
  PutLe16(cdbg, 100);
  return CtabFileBuilder()
      .Tag("clut", LutBody(SampleRgbToCmykLut(nodes)))
      .Tag("gama", gama)
      .Tag("cdbg", cdbg)
      .Tag("rstp", {1})
      .Image();
}

std::vector<uint8_t> OldLayoutTable(const std::array<uint8_t, 3>& grid, uint8_t channels,
                                    const std::vector<uint8_t>& values) {
  // The levels start at byte 76, behind the fixed part. A 2 x 2 x 2 grid has six of them, so the
  // values start at byte 82.
  std::vector<uint8_t> table(76, 0);
  table[0] = 'K';
  table[1] = 'R';
  table[14] = ' ';
  table[15] = '1';
  for (int a = 0; a < 3; ++a) table[72 + a] = grid[a];
  table[75] = channels;
  for (int a = 0; a < 3; ++a) {
    for (int k = 0; k < grid[a]; ++k) table.push_back(static_cast<uint8_t>(grid[a] < 2 ? 0 : k * 255 / (grid[a] - 1)));
  }
  table.insert(table.end(), values.begin(), values.end());
  return table;
}

}  // namespace kolo_test
