// Writes the halftone resources of the colour engine: dot-size (SMB), ink and
// keyed-table resources, per-ink matrix-id tables, threshold matrices (plain
// and tiled) and matrix-origin tables. Each writer lays its resource out the
// same way every time and reports where its fields went, so the parsers'
// tests can break one field at a time. The generator writes the sample
// printer's resources with the same writers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace htres {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, size_t offset, uint32_t value);
void Put32(Bytes& b, size_t offset, uint32_t value);

struct SmbInk {
  int32_t code = 0;
  std::vector<int32_t> stored_values;         // ten times each dot size's nominal value
  std::vector<std::vector<uint16_t>> table;   // [dot][row]
  int32_t full_scale = 4080;
  int32_t entry_size = 2;                     // bytes per entry; the value sits in the first two
  int32_t dg0 = 100;
  int32_t dg255 = 100;
};

struct Smb {
  int32_t rows = 0;  // R
  std::vector<SmbInk> inks;
};

// Where each part of an SMB resource lies: the section list, then per ink its
// descriptor, dot-size descriptor, double-gamma descriptor and table header.
struct SmbLayout {
  size_t sections = 0;
  std::vector<size_t> section_rows;  // first row of sections 0, 1, 2, 3
  std::vector<size_t> descriptor;
  std::vector<size_t> dot_sizes;
  std::vector<size_t> gamma;
  std::vector<size_t> table_header;
};

Bytes SmbResource(const Smb& smb, SmbLayout* layout = nullptr);
// R rows of one ink whose dot j has amount amounts(j, r) at row r.
SmbInk SmbInkOf(int32_t code, const std::vector<int32_t>& stored_values, int32_t rows,
                int32_t (*amount)(int32_t dot, int32_t row));

struct InkRow {
  int32_t code;
  std::vector<std::array<int16_t, 4>> segments;  // per column; all zero: no segment
};
Bytes InkResource(const std::vector<InkRow>& rows, int32_t columns, int32_t kept = 0);

struct KeyedName {
  std::vector<uint8_t> name;
  uint8_t value;
};
struct KeyedEntry {
  uint8_t key1, key2, value_a, value_b;
  Bytes block;
};
struct KeyedLayout {
  size_t names_a = 0, names_b = 0, entries = 0;
};
Bytes KeyedTable(int32_t version, const std::vector<KeyedName>& names_a, const std::vector<KeyedName>& names_b,
                 const std::vector<KeyedEntry>& entries, KeyedLayout* layout = nullptr);
KeyedName Name(const char* text, uint8_t value);
// A data block: row count, value count, then rows of values of value_size bytes.
Bytes KeyedBlock(int32_t value_count, int32_t value_size, const std::vector<std::vector<int32_t>>& rows);

// Kind 5: one level table (form 1) or one per level (form 2).
Bytes DitherIds(const std::vector<std::vector<uint16_t>>& levels, int32_t form = 0);

struct PlainMatrix {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint16_t> thresholds;  // row by row
  int32_t bits = 16;                 // 16 or 12
  int32_t shift = 0;
  int32_t axis = 0;                  // 0: the shift moves down, 1: right
};
constexpr size_t kPlainHeader = 28;
Bytes PlainMatrixResource(const PlainMatrix& m);

struct TiledMatrix {
  int32_t entries = 16;
  int32_t tile_width = 4;
  int32_t tile_height = 4;
  int32_t width = 0;
  int32_t height = 0;
  int32_t x_shift = 0;
  int32_t y_shift = 0;
  std::vector<uint16_t> tiles;  // tile count x entries: sorted thresholds | rank << 12
};
constexpr size_t kTiledHeader = 72;
Bytes TiledMatrixResource(const TiledMatrix& m);
// The tile entries of thresholds given in position order.
std::vector<uint16_t> TileEntries(const std::vector<uint16_t>& by_position);

// Kind 7: {x numerator, x denominator, x addend, y numerator, y denominator,
// y addend} per ink column.
Bytes OriginTable(const std::vector<std::array<uint8_t, 6>>& records);

// A small complete dot and dither set for the inks of `codes`: an SMB
// resource (dot_id) of `dots` dot sizes and 256 empty rows, every ink with
// the pair (dg0, dg255), and one 4 x 4 matrix (matrix_id) that every ink
// uses through the kind-5 table dither_id and the origins origin_id.
std::vector<std::pair<int32_t, Bytes>> SmallHalftoneSet(const std::vector<int32_t>& codes, int32_t dots,
                                                        int32_t dot_id, int32_t dither_id, int32_t matrix_id,
                                                        int32_t origin_id, int32_t dg0 = 100, int32_t dg255 = 100);
Smb EmptySmb(const std::vector<int32_t>& codes, int32_t dots, int32_t dg0 = 100, int32_t dg255 = 100);

}  // namespace htres
