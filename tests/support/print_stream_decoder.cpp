/*
 * Walks a printer stream byte by byte and ORs its dots into one plane per ink and page. Decode
 * dispatches the commands: moves change the position, FF closes the page, and raster blocks go to
 * RasterBlock, which reads each row and hands it to Place to find its plane line. All reads go
 * through Byte, which advances a shared offset and fails at the end of the stream. Position, mode
 * and open page outlive a Decode call, so a continuation picks up where the last stream stopped.
 */
#include "tests/support/print_stream_decoder.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace kolo_test {

PrintStreamDecoder::PrintStreamDecoder(DecodeSetup setup, HeadGeometry head)
    : setup_(std::move(setup)), head_(std::move(head)) {
  // The lists pair up by index. The checks read setup_ because setup has been moved from by now.
  if (setup_.input_codes.size() != setup_.output_codes.size())
    throw std::invalid_argument("the code lists differ in length");
  if (setup_.bits_per_pixel != 1 && setup_.bits_per_pixel != 2) throw std::invalid_argument("1 or 2 bits per pixel");
  y_ = head_.first_line;
}

// at_ has already passed the last byte read, so the offset named is the one after it.
void PrintStreamDecoder::Fail(const std::string& what) const {
  std::ostringstream text;
  text << "printer stream, byte " << at_ << ": " << what;
  throw std::runtime_error(text.str());
}

uint8_t PrintStreamDecoder::Byte() {
  if (at_ >= stream_->size()) Fail("the stream ends inside a command");
  return (*stream_)[at_++];
}

int32_t PrintStreamDecoder::Le16() {
  // The low byte needs its own statement, as the operands of | have no fixed order of evaluation.
  // The bytes 0x34 0x12 give 0x1234.
  const int32_t lo = Byte();
  return lo | Byte() << 8;
}

int32_t PrintStreamDecoder::Le32() {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Byte()) << (8 * i);
  return static_cast<int32_t>(v);
}

PrintStreamDecoder::Planes& PrintStreamDecoder::Page() {
  // A page opens at its first placed row or at FF, so moves alone add none, while FF alone adds a
  // white one.
  if (!page_open_) {
    pages_.emplace_back();
    page_open_ = true;
  }
  return pages_.back();
}

void PrintStreamDecoder::Decode(const std::vector<uint8_t>& stream) {
  stream_ = &stream;
  at_ = 0;
  while (at_ < stream.size()) {
    const uint8_t b = Byte();
    if (b == 0x0D) {
      x_ = 0;
      commands_.push_back("CR");
    } else if (b == 0x0C) {
      Page();
      page_open_ = false;
      x_ = 0;
      y_ = head_.first_line;
      commands_.push_back("FF");
    } else if (b != 0x1B) {
      Fail("a byte outside any command");
    } else {
      const uint8_t c = Byte();
      if (c == '@') {
        commands_.push_back("@");
      } else if (c == 'i') {
        RasterBlock();
      } else if (c == '(') {
        const uint8_t letter = Byte();
        const int32_t length = Le16();
        if ((letter == 'v' || letter == '$') && length == 4) {
          const int32_t v = Le32();
          if (letter == 'v') {
            y_ += v;
          } else {
            if (v < 0) Fail("a negative horizontal position");
            x_ = v;
          }
          commands_.push_back(std::string(1, static_cast<char>(letter)) + " " + std::to_string(v));
        } else if (letter == 'K' && length == 2) {
          // The first byte is skipped; a second byte other than 1 or 2 leaves the mode as it was.
          Byte();
          const uint8_t v = Byte();
          if (v == 1) k_mode_ = true;
          if (v == 2) k_mode_ = false;
          commands_.push_back("( K 2");
        } else {
          // Stepping over the parameters by their length keeps the reading aligned with the next
          // command.
          for (int32_t i = 0; i < length; ++i) Byte();
          commands_.push_back(std::string("( ") + static_cast<char>(letter) + " " + std::to_string(length));
        }
      } else {
        Fail("an unknown ESC command");
      }
    }
  }
  stream_ = nullptr;
}

// One row of a coded block: its code ends exactly at the row's width.
std::vector<uint8_t> PrintStreamDecoder::CodedRow(int32_t width) {
  std::vector<uint8_t> row;
  row.reserve(static_cast<size_t>(width));
  while (static_cast<int32_t>(row.size()) < width) {
    const auto control = static_cast<int8_t>(Byte());
    if (control == -128) Fail("the control byte 128");
    // A control c from 0 to 127 means c + 1 literal bytes; from -1 to -127 it means the next byte
    // 1 - c times, so 0xFE (-2) gives 3 copies.
    if (control >= 0) {
      for (int32_t i = 0; i <= control; ++i) row.push_back(Byte());
    } else {
      const uint8_t v = Byte();
      row.insert(row.end(), static_cast<size_t>(1 - control), v);
    }
  }
  if (static_cast<int32_t>(row.size()) != width) Fail("a coded row runs past its width");
  return row;
}

void PrintStreamDecoder::RasterBlock() {
  const uint8_t colour = Byte();
  const uint8_t k = Byte();
  const uint8_t bits = Byte();
  const int32_t width = Le16();
  const int32_t lines = Le16();
  const bool long_form = k == 4 || k == 5;
  const bool coded = k == 1 || k == 5;
  if (k != 0 && k != 1 && !long_form) Fail("an unknown compression " + std::to_string(k));
  int32_t data_length = -1;
  int32_t block = 0;
  if (long_form) {
    block = Byte() - 1;  // the caller's byte e
    data_length = Le32();
  }
  if (head_.nozzle_pitch > 0 && (block < 0 || block >= static_cast<int32_t>(head_.block_start.size())))
    Fail("a block number " + std::to_string(block + 1) + " the head has not");
  if (bits != setup_.bits_per_pixel) Fail("a block of " + std::to_string(bits) + " bits per pixel");
  colour_ = colour;
  // The list's size stands for not found; the first match wins if a code is listed twice.
  size_t code = setup_.output_codes.size();
  for (size_t i = 0; i < setup_.output_codes.size() && code == setup_.output_codes.size(); ++i)
    if (setup_.output_codes[i] == colour) code = i;
  if (code == setup_.output_codes.size()) Fail("an unknown colour code " + std::to_string(colour));
  std::ostringstream text;
  text << "i c=" << int{colour} << " k=" << int{k} << " b=" << int{bits} << " w=" << width << " n=" << lines;
  commands_.push_back(text.str());
  ++blocks_;
  if (coded) ++coded_blocks_;
  block_lines_.push_back(lines);

  // Coded rows vary in length, so the announced length can only be checked against the bytes
  // consumed from here on.
  const size_t start = at_;
  for (int32_t r = 0; r < lines; ++r) {
    std::vector<uint8_t> row;
    if (coded) {
      row = CodedRow(width);
    } else {
      for (int32_t i = 0; i < width; ++i) row.push_back(Byte());
    }
    Place(setup_.input_codes[code], block, r, row);
  }
  if (long_form && static_cast<int64_t>(at_ - start) != data_length)
    Fail("the header announces " + std::to_string(data_length) + " data bytes, the block has " +
         std::to_string(at_ - start));
}

void PrintStreamDecoder::Place(uint8_t input_code, int32_t block, int32_t row, const std::vector<uint8_t>& bytes) {
  const bool head = head_.nozzle_pitch > 0;
  // x_ counts pixels: x = 3 at 2 bits is bit 6 of byte 0, so a row byte 0xF0 puts 0x03 there and
  // 0xC0 in the next column.
  const int64_t bit_x = x_ * setup_.bits_per_pixel;
  if (bit_x % 8 != 0 && !head) Fail("a horizontal position inside a byte");
  const int64_t first = bit_x / 8;
  const int32_t shift = static_cast<int32_t>(bit_x % 8);
  int64_t line = y_ + row;
  if (head) {
    const auto offset = head_.row_offset.find(colour_);
    const auto layer = head_.layer.find(colour_);
    const int64_t nozzle =
        layer != head_.layer.end() ? layer->second.first + static_cast<int64_t>(row) * layer->second.second : row;
    line = y_ + (offset != head_.row_offset.end() ? offset->second : 0) +
           static_cast<int64_t>(head_.nozzle_pitch) * (head_.block_start[static_cast<size_t>(block)] + nozzle) -
           (k_mode_ ? head_.k_mode_shift : 0);
  }
  const bool white = std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
  if (line < 0 || line >= setup_.lines) {
    // Returning before Page() means such a row neither opens a page nor allocates a plane.
    if (head && white) return;
    Fail("a raster line outside the page: " + std::to_string(line));
  }
  std::vector<uint8_t>& plane = Page()[input_code];
  if (plane.empty()) plane.assign(static_cast<size_t>(setup_.lines) * setup_.width_bytes, 0);
  auto put = [&](int64_t column, uint8_t v) {
    // White is dropped before the width check, which is what lets padding run past the edge.
    if (v == 0) return;
    if (column >= setup_.width_bytes) Fail("dots beyond the page width");
    uint8_t& at = plane[static_cast<size_t>(line * setup_.width_bytes + column)];
    // Each pass clears the lowest set bit of the overlap: 0x0F already there and 0x3C arriving
    // share 0x0C and add 2. This must come before the OR, which would make every arriving bit look
    // like a repeat.
    for (uint8_t both = at & v; both != 0; both &= static_cast<uint8_t>(both - 1)) ++dots_twice_;
    at |= v;
  };
  for (size_t i = 0; i < bytes.size(); ++i) {
    const int64_t column = first + static_cast<int64_t>(i);
    put(column, static_cast<uint8_t>(bytes[i] >> shift));
    if (shift != 0) put(column + 1, static_cast<uint8_t>(bytes[i] << (8 - shift)));
  }
}

std::vector<uint8_t> PrintStreamDecoder::Plane(size_t page, uint8_t input_code) const {
  std::vector<uint8_t> white(static_cast<size_t>(setup_.lines) * setup_.width_bytes, 0);
  // A page past the last one reads as white, not as an error.
  if (page >= pages_.size()) return white;
  const auto found = pages_[page].find(input_code);
  return found != pages_[page].end() ? found->second : white;
}

}  // namespace kolo_test
