// Colour-table file images for tests, fuzz seeds and benchmarks, written
// byte by byte (not through the code they test):
//
//   std::vector<uint8_t> image = kolo_test::CtabFileBuilder()
//       .Tag("clut", kolo_test::LutBody(kolo_test::UniformLut(3, 2, {1, 2}, Sum)))
//       .Tag("rstp", {0})
//       .Image();
//
// Tags are laid out as the system writes them: in table order behind the
// tag table, each on a 4-byte boundary with zero bytes in the gaps.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kolo_test {

class CtabFileBuilder {
 public:
  CtabFileBuilder& Version(const std::string& four_characters);
  CtabFileBuilder& Byte14(char c);
  CtabFileBuilder& Opaque(const std::array<uint8_t, 12>& bytes);
  // A tag: its code and the bytes after the code.
  CtabFileBuilder& Tag(const std::string& code, const std::vector<uint8_t>& body);
  std::vector<uint8_t> Image() const;

 private:
  std::string version_ = "5100";
  char byte14_ = '3';
  std::array<uint8_t, 12> opaque_{};
  std::vector<std::pair<std::string, std::vector<uint8_t>>> tags_;
};

// The LUT layout (clut, cgry with 1-byte levels and values; wlut, wgry with
// 2-byte ones): D, C, one byte, the grid counts, the channel codes, the
// levels (axis 0's first) and C values per node, last axis fastest.
struct LutRecipe {
  uint8_t byte3 = 0;
  std::vector<uint8_t> grid;
  std::vector<uint8_t> channels;
  std::vector<uint16_t> levels;
  std::vector<uint16_t> values;
  bool wide = false;
};
std::vector<uint8_t> LutBody(const LutRecipe& lut);

// The value of one channel at the node whose levels are given (D of them).
using NodeValue = std::function<uint16_t(const std::vector<int>& levels, int channel)>;

// D axes of n levels each, spread evenly over 0..255 (the last is 255).
LutRecipe UniformLut(int axes, int nodes, const std::vector<uint8_t>& channels, const NodeValue& value,
                   bool wide = false);

// A table of the sample printer's kind: RGB to CMYK (channel codes 1, 2, 3,
// 0) on nodes per axis, with "rstp", "gama" and "cdbg". The model: c', m',
// y' = 255 minus r, g, b; black takes 80 % of their minimum and is removed
// from each, through a mild tone curve (gamma 1.2), so the table is smooth
// like a profile-made one.
std::vector<uint8_t> SampleRgbToCmykTable(int nodes = 17);
LutRecipe SampleRgbToCmykLut(int nodes);

// The older fixed layout the packer also knows: "KR", byte 14 " ", byte 15
// "1", the grid counts at 72-74, C at 75, one-byte levels from 76, then the
// LUT.
std::vector<uint8_t> OldLayoutTable(const std::array<uint8_t, 3>& grid, uint8_t channels,
                                    const std::vector<uint8_t>& values);

void PutLe16(std::vector<uint8_t>& out, uint32_t v);
void PutLe32(std::vector<uint8_t>& out, uint32_t v);

}  // namespace kolo_test
