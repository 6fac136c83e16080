// Turns a printer command stream back into whole dot planes, the way the
// printer would lay the dots: relative vertical moves, horizontal positions
// (in pixels, back to 0 at every carriage return), raster blocks in both
// header forms, raw or run-length coded, whose colour codes are mapped back
// to the page's ink codes through the band record's code table. Bytes a
// block carries beyond the page width (a coded block's even padding, a
// trimmed edge's unit rounding) are clipped; they must be white. Around the
// raster commands the stream may hold ESC @, ESC ( c with a 16-bit length,
// and FF, which ends a page.
//
//   PrintStreamDecoder d({bits, h_size, lines, record.input_codes, record.output_codes});
//   d.Decode(stream);
//   EXPECT_EQ(d.Plane(0, ink_code), expected_plane);
//
// A stream the printer could not read throws std::runtime_error naming the
// offset and the fault.
//
// With a head geometry (nozzle_pitch > 0) the stream is read as an
// interleaving head prints it: row r of a raster block is the line its
// nozzle prints, line = y + the colour's row offset + pitch x (the block's
// first nozzle + r), the block named by the 14-byte header's byte e (block
// e - 1; block 0 for 9-byte headers; a layer's rows every layers-th
// nozzle from its own); every row is ORed into the planes, so
// a raster line is the OR of the nozzle lines that print it. Horizontal
// positions may then fall inside a byte, and white rows may land off the
// page. Dot bits printed twice are counted. After ESC ( K 1 (the mode
// that prints one ink row alone) and until ESC ( K 2 every row prints
// k_mode_shift lines above that line.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kolo_test {

struct DecodeSetup {
  int32_t bits_per_pixel = 1;
  int32_t width_bytes = 0;  // bytes of one line of one ink
  int32_t lines = 0;        // lines of a page
  std::vector<uint8_t> input_codes;
  std::vector<uint8_t> output_codes;
};

// An interleaving head; nozzle_pitch 0 keeps the rows of a block on
// successive lines.
struct HeadGeometry {
  int32_t nozzle_pitch = 0;
  std::vector<int32_t> block_start = {0};  // first nozzle of each block
  std::map<uint8_t, int32_t> row_offset;  // per colour code, lines
  int32_t first_line = 0;                 // the line the stream starts at
  // Colour codes of layers: row r of such a block is nozzle layer + r x
  // layers.
  std::map<uint8_t, std::pair<int32_t, int32_t>> layer;
  int32_t k_mode_shift = 0;  // lines, in ESC ( K 1 mode
};

class PrintStreamDecoder {
 public:
  explicit PrintStreamDecoder(DecodeSetup setup, HeadGeometry head = HeadGeometry());

  // Decodes a stream; a stream without FF is one page. May be called again
  // with the stream's continuation.
  void Decode(const std::vector<uint8_t>& stream);

  size_t PageCount() const { return pages_.size(); }
  // lines x width_bytes bytes of page p for an input ink code, white when
  // the page has no dots of it.
  std::vector<uint8_t> Plane(size_t page, uint8_t input_code) const;
  // Every command read, one text each: "v 64", "$ 8", "i c=21 k=1 b=2 w=12
  // n=128", "CR", "FF", "@", "( D 4".
  const std::vector<std::string>& Commands() const { return commands_; }
  // Raster blocks read, and how many of them were coded.
  int32_t Blocks() const { return blocks_; }
  int32_t CodedBlocks() const { return coded_blocks_; }
  // Bits of dots that a block ORed onto the same bits already there.
  int64_t DotsSentTwice() const { return dots_twice_; }
  // Rows of every raster block, in order.
  const std::vector<int32_t>& BlockLines() const { return block_lines_; }

 private:
  using Planes = std::map<uint8_t, std::vector<uint8_t>>;

  [[noreturn]] void Fail(const std::string& what) const;
  uint8_t Byte();
  int32_t Le16();
  int32_t Le32();
  void RasterBlock();
  void Place(uint8_t input_code, int32_t block, int32_t row, const std::vector<uint8_t>& bytes);
  std::vector<uint8_t> CodedRow(int32_t width);
  Planes& Page();

  DecodeSetup setup_;
  HeadGeometry head_;
  std::vector<Planes> pages_;
  std::vector<std::string> commands_;
  const std::vector<uint8_t>* stream_ = nullptr;
  size_t at_ = 0;
  bool page_open_ = false;
  int64_t y_ = 0;
  int64_t x_ = 0;
  int32_t blocks_ = 0;
  int32_t coded_blocks_ = 0;
  int64_t dots_twice_ = 0;
  uint8_t colour_ = 0;  // of the block being read
  bool k_mode_ = false;  // between ESC ( K 1 and ESC ( K 2
  std::vector<int32_t> block_lines_;
};

}  // namespace kolo_test
