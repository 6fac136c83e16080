/*
 * Turns the bytes of a threshold resource into a QCE_DITHER_MATRIX record and answers threshold
 * reads from that record. DitherMatrix_Parse chooses the plain or the tiled parser by four
 * signature bytes, and each parser checks the extent of the threshold data before it sets the data
 * pointer. The reads check only their coordinates and lean on those parse checks for everything
 * else. The record points into the resource, so the bytes must stay in place as long as the matrix
 * is used. Both read functions branch on kind to decode the right layout.
 */
#include "tone/engine/resources/dither_matrix.h"

#include <algorithm>

#include "common/byte_reader.h"
#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/parse_fail.h"

namespace {

// Returned directly by DitherMatrix_Free; the other codes go through ParseFail while a resource is
// parsed.
constexpr int32_t kErrFreeNull = 4901;
constexpr int32_t kErrMagic = 4951;
constexpr int32_t kErrForm = 4952;
constexpr int32_t kErrPlainScale = 4953;
constexpr int32_t kErrPlainSize = 4954;
constexpr int32_t kErrShiftAxis = 4955;
constexpr int32_t kErrThresholdSize = 4956;
constexpr int32_t kErrByte27 = 4957;
constexpr int32_t kErrDataOffset = 4980;
constexpr int32_t kErrTiledScale = 4981;
constexpr int32_t kErrTiledSize = 4982;
constexpr int32_t kErrTileShape = 4983;
constexpr int32_t kErrTileEntries = 4984;
constexpr int32_t kErrWidthMultiple = 4985;
constexpr int32_t kErrHeightMultiple = 4986;
constexpr int32_t kErrTileCount = 4987;
constexpr int32_t kErrBothShifts = 4988;
constexpr int32_t kErrXShiftMultiple = 4989;
constexpr int32_t kErrYShiftMultiple = 4990;
constexpr int32_t kErrWord60 = 4991;

constexpr char kPlainMagic[] = "\xCF\xF9\x2E\x47";
constexpr char kTiledMagic[] = "\xE7\xCB\x0D\x1E";
constexpr size_t kPlainHeader = 28;
constexpr size_t kTiledHeader = 72;

// Bytes that n thresholds of a plain matrix take.
size_t PlainBytes(size_t n, int32_t bits) { return bits == 16 ? 2 * n : n == 0 ? 0 : (3 * (n - 1) + 4) / 2; }

// Two 12-bit thresholds share three bytes: the even one is the low 12 bits of the word at the
// first byte, the odd one the high 12 bits of the word at the second. Bytes 34 12 AB give 0x234
// and 0xAB1. A last even index still loads a full word, which is why PlainBytes asks 5 bytes for
// three thresholds and not 4.
uint32_t PlainValue(const QCE_DITHER_MATRIX* m, size_t i) {
  if (m->bits == 16) return std::min<uint32_t>(LoadLe16(m->data + 2 * i), kThresholdFullScale);
  const size_t byte = 3 * (i / 2);
  return i % 2 == 0 ? LoadLe16(m->data + byte) & 0xFFF : LoadLe16(m->data + byte + 1) >> 4;
}

bool ParsePlain(const ByteReader& in, QCE_DITHER_MATRIX* m) {
  if (!in.Fits(0, kPlainHeader)) return false;
  if (in.U8At(8) != 3 || in.U8At(9) != 3) return ParseFail(kErrForm);
  const size_t offset = in.Le16At(10);
  m->width = in.Le16At(12);
  m->height = in.Le16At(14);
  m->full_scale = in.SLe32At(16);
  if (m->width == 0 || m->height == 0) return ParseFail(kErrPlainSize);
  if (m->full_scale != kThresholdFullScale) return ParseFail(kErrPlainScale);
  // The threshold width is stored as whole bytes plus extra bits: 2 and 0 make 16 bits, 1 and 4
  // make 12. Other pairs are refused, because PlainValue decodes just these two.
  const int32_t bytes = in.U8At(22);
  const int32_t bits = in.U8At(23);
  if (bytes == 2 && bits == 0) {
    m->bits = 16;
  } else if (bytes == 1 && bits == 4) {
    m->bits = 12;
  } else {
    return ParseFail(kErrThresholdSize);
  }
  const int32_t shift = in.Le16At(24);
  if (in.U8At(26) > 1) return ParseFail(kErrShiftAxis);
  // One shift value is stored, and byte 26 picks its axis, so a plain matrix never has both
  // shifts.
  m->x_shift = in.U8At(26) == 1 ? shift : 0;
  m->y_shift = in.U8At(26) == 0 ? shift : 0;
  if (in.U8At(27) != 0) return ParseFail(kErrByte27);
  const size_t n = static_cast<size_t>(m->width) * static_cast<size_t>(m->height);
  // The offset counts from the start of the resource. This check covers the last word PlainValue
  // can load for any position inside width x height.
  if (!in.Fits(offset, PlainBytes(n, m->bits))) return false;
  m->data = in.data() + offset;
  m->kind = 0;
  m->reserved_byte = in.U8At(27);
  return true;
}

bool ValidTileShape(int32_t entries, int32_t w, int32_t h) {
  if (w < 1 || h < 1 || w > 4 || h > 4) return false;
  // In each accepted shape, width times height equals the entry count, so a position inside a tile
  // is always a valid entry index.
  return entries == 8 ? (w == 4 && h == 2) || (w == 2 && h == 4) : w == 4 && h == 4;
}

bool ParseTiled(const ByteReader& in, QCE_DITHER_MATRIX* m) {
  if (!in.Fits(0, kTiledHeader)) return false;
  if (in.SLe32At(8) != 2) return ParseFail(kErrForm);
  const int64_t offset = in.SLe32At(12);
  // Both sides are 64-bit, so a large word at 68 cannot overflow when the header size is added.
  if (offset != static_cast<int64_t>(in.SLe32At(68)) + static_cast<int64_t>(kTiledHeader))
    return ParseFail(kErrDataOffset);
  m->tile_entries = in.SLe32At(16);
  if (m->tile_entries != 8 && m->tile_entries != 16) return ParseFail(kErrTileEntries);
  m->tile_width = in.SLe32At(20);
  m->tile_height = in.SLe32At(24);
  if (!ValidTileShape(m->tile_entries, m->tile_width, m->tile_height)) return ParseFail(kErrTileShape);
  m->tile_count = in.SLe32At(28);
  m->width = in.SLe32At(32);
  m->height = in.SLe32At(36);
  // The tile shape was checked above, so the divisor is 8 or 16 and never zero. An 8 x 4 matrix of
  // 4 x 2 tiles needs 32 / 8 = 4 tiles. The count alone does not prove a whole grid: 6 x 4 gives 3
  // tiles, and only the width check below refuses it.
  const int64_t tiles = static_cast<int64_t>(m->width) * m->height / (m->tile_width * m->tile_height);
  if (m->tile_count != tiles) return ParseFail(kErrTileCount);
  if (m->width <= 0 || m->height <= 0) return ParseFail(kErrTiledSize);
  if (m->width % m->tile_width != 0) return ParseFail(kErrWidthMultiple);
  if (m->height % m->tile_height != 0) return ParseFail(kErrHeightMultiple);
  m->full_scale = in.SLe32At(40);
  if (m->full_scale != kThresholdFullScale) return ParseFail(kErrTiledScale);
  m->x_shift = in.SLe32At(52);
  m->y_shift = in.SLe32At(56);
  if (m->x_shift % m->tile_width != 0) return ParseFail(kErrXShiftMultiple);
  if (m->y_shift % m->tile_height != 0) return ParseFail(kErrYShiftMultiple);
  if (m->x_shift > 0 && m->y_shift > 0) return ParseFail(kErrBothShifts);
  m->reserved_word = in.SLe32At(60);
  if (m->reserved_word != 0) return ParseFail(kErrWord60);
  const size_t entries = static_cast<size_t>(m->tile_count) * static_cast<size_t>(m->tile_entries);
  // The sign is tested before the cast, which would turn a negative offset into a huge unsigned
  // one. Each entry takes two bytes.
  if (offset < 0 || !in.Fits(static_cast<size_t>(offset), 2 * entries)) return false;
  m->data = in.data() + offset;
  // A rank names the entry of its tile that holds the position's threshold.
  for (size_t i = 0; i < entries; ++i)
    if (static_cast<int32_t>(LoadLe16(m->data + 2 * i) >> 12) >= m->tile_entries) return false;
  m->kind = 1;
  m->bits = 0;
  return true;
}

// An entry packs two unrelated things: the low 12 bits are the threshold stored at index k, the
// top 4 bits the rank of the position k. The caller must keep tile and k in range, as nothing is
// checked here.
uint32_t TileEntry(const QCE_DITHER_MATRIX* m, int64_t tile, int32_t k) {
  return LoadLe16(m->data + 2 * (static_cast<size_t>(tile) * static_cast<size_t>(m->tile_entries) +
                                 static_cast<size_t>(k)));
}

}  // namespace

QCE_DITHER_MATRIX* DitherMatrix_Parse(const uint8_t* data, int32_t size, QCE_STRNCMP_FUNC compare_n,
                                      QCE_POOL* pool) {
  if (!data || size < 0 || !compare_n) return nullptr;
  const ByteReader in(data, static_cast<uint64_t>(size));
  const char* magic = reinterpret_cast<const char*>(data + 4);
  bool plain = false;
  // The signature is compared only once bytes 4 to 7 are known to exist, so compare_n is never
  // handed a pointer past a short resource.
  if (in.Fits(4, 4) && compare_n(magic, kPlainMagic, 4) == 0) {
    plain = true;
  } else if (!in.Fits(4, 4) || compare_n(magic, kTiledMagic, 4) != 0) {
    ParseFail(kErrMagic);
    return nullptr;
  }
  // Parsing fills a local record, so a refused resource takes nothing from the pool.
  QCE_DITHER_MATRIX m{};
  if (!(plain ? ParsePlain(in, &m) : ParseTiled(in, &m))) return nullptr;
  auto* matrix = Pool_New<QCE_DITHER_MATRIX>(pool);
  if (matrix) *matrix = m;
  return matrix;
}

int32_t DitherMatrix_Free(QCE_DITHER_MATRIX* matrix, QCE_POOL* pool) {
  // Releases the record alone; the thresholds belong to the resource.
  return matrix ? Pool_Free(pool, matrix) : kErrFreeNull;
}

int32_t DitherMatrix_GetThreshold(const QCE_DITHER_MATRIX* m, int32_t x, int32_t y) {
  if (!m || x < 0 || y < 0) return -1;
  if (m->kind == 0) {
    if (x >= m->width || y >= m->height) return -1;
    return static_cast<int32_t>(PlainValue(m, static_cast<size_t>(x) + static_cast<size_t>(y) * m->width));
  }
  const int32_t per_row = m->width / m->tile_width;
  // Tiles repeat to the right but not downwards: x wraps at the end of a tile row, while y runs on
  // until the tile count is passed. In an 8 x 4 matrix of 4 x 2 tiles, (9, 3) falls in tile (2 %
  // 2) + 1 * 2 = 2 at position 1 * 4 + 1 = 5.
  const int64_t tile = (x / m->tile_width) % per_row + static_cast<int64_t>(y / m->tile_height) * per_row;
  if (tile >= m->tile_count) return -1;
  const int32_t position = (y % m->tile_height) * m->tile_width + x % m->tile_width;
  // Two reads are needed: the position's entry yields a rank, and the entry at that rank yields
  // the threshold. The parser has checked that ranks stay inside the tile.
  const int32_t rank = static_cast<int32_t>(TileEntry(m, tile, position) >> 12);
  return static_cast<int32_t>(TileEntry(m, tile, rank) & 0xFFF);
}

int32_t DitherMatrix_GetRankedThreshold(const QCE_DITHER_MATRIX* m, int32_t cell, int32_t k, int32_t cell_width,
                                        int32_t cell_height, int32_t* rank) {
  // On each -1 return, *rank is left unwritten.
  if (!m || !rank || cell < 0 || k < 0 || cell_width <= 0 || cell_height <= 0) return -1;
  if (m->kind == 1) {
    if (cell_width != m->tile_width || cell_height != m->tile_height || cell >= m->tile_count ||
        k >= m->tile_entries)
      return -1;
    // No search is done here: entry k answers as the k-th smallest, which relies on the resource
    // storing each tile's thresholds in ascending order.
    const uint32_t entry = TileEntry(m, cell, k);
    *rank = static_cast<int32_t>(entry >> 12);
    return static_cast<int32_t>(entry & 0xFFF);
  }
  if (m->width < cell_width || m->height < cell_height) return -1;
  // Columns left over at the right edge belong to no cell: width 10 with cells 4 wide gives 2 per
  // row, and cell 3 starts at x 4 in the second row of cells.
  const int32_t per_row = m->width / cell_width;
  const int64_t cy = cell / per_row;
  const int32_t x0 = (cell % per_row) * cell_width;
  const int64_t n = static_cast<int64_t>(cell_width) * cell_height;
  // Rejects a cell that would reach below the matrix, so value() below never meets the -1 of an
  // outside position.
  if ((cy + 1) * cell_height > m->height || k >= n) return -1;
  const int32_t y0 = static_cast<int32_t>(cy) * cell_height;
  auto value = [&](int64_t i) {
    return DitherMatrix_GetThreshold(m, x0 + static_cast<int32_t>(i % cell_width),
                                     y0 + static_cast<int32_t>(i / cell_width));
  };
  // The sorted position of a value is the count of smaller ones; counting
  // instead of sorting needs no memory for a cell of any size.
  auto smaller = [&](int32_t v, bool or_equal) {
    int64_t count = 0;
    for (int64_t j = 0; j < n; ++j) {
      const int32_t w = value(j);
      count += or_equal ? w <= v : w < v;
    }
    return count;
  };
  int32_t kth = -1;
  for (int64_t i = 0; i < n && kth < 0; ++i) {
    const int32_t v = value(i);
    // A value fills all sorted positions from its count of smaller values up to its count of
    // smaller or equal ones, which handles duplicates. For 5, 5, 9 the value 5 covers k 0 and 1,
    // and 9 covers k 2. Each candidate scans the whole cell twice, so time grows with the square
    // of the cell size.
    if (smaller(v, false) <= k && k < smaller(v, true)) kth = v;
  }
  *rank = static_cast<int32_t>(smaller(value(k), false));
  // Equal thresholds share the lowest rank: in 5, 5, 9 both fives get rank 0.
  return kth;
}
