// The flat tables of the device block: LUT copies re-ordered by the
// caller's node byte order, level entries, calibration curves, threshold
// matrices and the multi-level maps, with the checks that bound what the
// device header can hold.
#include <cstring>

#include "tone/engine/base/parse_fail.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/colour/gray_lut.h"
#include "tone/engine/colour/lut_build.h"
#include "tone/engine/export/table_export.h"
#include "tone/engine/halftone/ht_stages.h"
#include "tone/engine/halftone/multi_level_map.h"
#include "tone/kernels/kernel_services.h"

namespace {

constexpr int32_t kCurveEntries = 256;

// A null cursor, or one that points to null, asks for the size alone: the table functions still
// return their byte count, but write nothing. A caller can therefore measure first, allocate, and
// run the same call again to fill the block.
bool Writing(uint8_t** cursor) { return cursor && *cursor; }

// A LUT without an RGB table records its error here, so callers just return 0. The argument checks
// in those callers return 0 as well, without setting an error of their own.
const DENSE_LUT* Rgb(const QCE_LUT* lut) {
  const DENSE_LUT* dense = Lut_GetRgb(lut);
  if (!dense) QCE_SetError(kErrDevNoRgbLut);
  return dense;
}

// count nodes of `words` packed words each, B bytes per node out.
int32_t PutNodes(uint8_t** cursor, const uint8_t* packed, int64_t count, int32_t node_bytes, int32_t bytes,
                 const uint8_t* order) {
  // count is 64-bit, so the product is formed without 32-bit overflow and compared before it is
  // narrowed to the returned size. A full grid of 64^3 nodes at 8 bytes comes to 2,097,152.
  if (!packed || !order || bytes < 1 || count < 0 || count * bytes > INT32_MAX) return 0;
  // order entries become offsets into a source node, so one at or past node_bytes would read from
  // the next node. The whole order is checked before the first write, which leaves the cursor
  // unmoved on refusal.
  for (int32_t j = 0; j < bytes; ++j)
    if (order[j] >= node_bytes) return 0;
  // With node_bytes 4 and order 2, 1, 0, 3, node 5 is read from source bytes 22, 21, 20, 23. When
  // bytes is less than node_bytes, the source still advances by whole nodes and the bytes not
  // named in order are dropped.
  if (Writing(cursor)) {
    for (int64_t i = 0; i < count; ++i)
      for (int32_t j = 0; j < bytes; ++j) *(*cursor)++ = packed[i * node_bytes + order[j]];
  }
  return static_cast<int32_t>(count * bytes);
}

// Matrices match by content, so separately built copies can share one table. Two null pointers
// also match, through the pointer test, while a matrix without thresholds matches only itself.
bool SameMatrix(const QCE_THRESHOLD_MATRIX* a, const QCE_THRESHOLD_MATRIX* b) {
  if (a == b) return true;
  if (!a || !b || a->width != b->width || a->height != b->height || a->x_shift != b->x_shift ||
      a->y_shift != b->y_shift || a->stride != b->stride || !a->thresholds || !b->thresholds)
    return false;
  return std::memcmp(a->thresholds, b->thresholds, static_cast<size_t>(a->width) * a->height * 2) == 0;
}

// Tables match only if shape, column headers and values agree; the header matters because equal
// numbers under different headers are different tables. Two tables that both lack values count as
// equal once the rest agrees.
bool SameLevels(const QCE_LEVEL_TABLE* a, const QCE_LEVEL_TABLE* b) {
  if (a->columns != b->columns || a->rows != b->rows) return false;
  for (int32_t j = 0; j < a->columns; ++j)
    if (a->header[j] != b->header[j]) return false;
  if (!a->values || !b->values) return a->values == b->values;
  return std::memcmp(a->values, b->values, static_cast<size_t>(a->rows) * a->columns * 4) == 0;
}

// v & (v - 1) clears the lowest set bit, leaving 0 for a power of two: 512 & 511 is 0, but 384 &
// 383 is 256. Zero would pass that test too, so low has to be at least 1.
bool PowerOfTwoIn(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high && (v & (v - 1)) == 0; }

// Only the low 16 bits are kept, so 0x12345 goes out as 0x2345. The size is the same whether or
// not anything is written.
int32_t Put16s(uint8_t** cursor, const uint32_t* values, int32_t count) {
  for (int32_t i = 0; i < count; ++i) Export_PutU16(cursor, values[i] & 0xFFFF);
  return 2 * count;
}

}  // namespace

// inks sets the stride through the source nodes, so it must give the same word count as the one
// the LUT was packed with. bytes is the output node size and may differ from that stride.
int32_t ExportLutNodes(uint8_t** cursor, const QCE_LUT* lut, int32_t g, int32_t inks, int32_t bytes,
                       const uint8_t* order) {
  const DENSE_LUT* dense = Rgb(lut);
  if (!dense || g < 1 || g > 64 || inks < 1) return 0;
  return PutNodes(cursor, reinterpret_cast<const uint8_t*>(dense->nodes), int64_t{g} * g * g,
                  4 * NodeWordCount(inks), bytes, order);
}

// The coordinate map keeps the node number above 7 fraction bits. For 17 points its entry 255 must
// lie in 2048 to 2175, which shifts down to 16, the last node.
int32_t ExportLutPackedClut(uint8_t** cursor, const QCE_LUT* lut, int32_t points, int32_t inks, int32_t bytes,
                            const uint8_t* order) {
  const DENSE_LUT* dense = Rgb(lut);
  // The packed clut holds the resource table's own grid, whose last node
  // the coordinate map reaches at 255: only a table of that many points
  // has the points asked for.
  if (!dense || !dense->packed_clut || points != 17 || (dense->coordinate_map[255] >> 7) + 1 != points ||
      bytes != 4 * NodeWordCount(inks))
    return 0;
  return PutNodes(cursor, dense->packed_clut, int64_t{points} * points * points, bytes, bytes, order);
}

int32_t ExportLutGrayAxis(uint8_t** cursor, const QCE_LUT* lut, int32_t g, int32_t inks, int32_t bytes,
                          const uint8_t* order) {
  const DENSE_LUT* dense = Rgb(lut);
  // The gray axis is optional: a LUT without one yields 0 and no error, unlike a LUT without an
  // RGB table.
  if (!dense || !dense->gray_axis_nodes || inks < 1) return 0;
  return PutNodes(cursor, dense->gray_axis_nodes, g, 4 * NodeWordCount(inks), bytes, order);
}

int32_t ExportLutInputCurve(uint8_t** cursor, int32_t count, const QCE_LUT* lut) {
  const DENSE_LUT* dense = Rgb(lut);
  if (!dense || count < 0 || count > 256) return 0;
  for (int32_t i = 0; i < count; ++i) Export_PutU16(cursor, static_cast<uint32_t>(dense->input_curve[i]) & 0xFFFF);
  return 2 * count;
}

int32_t ExportLutInverseTone(uint8_t** cursor, const QCE_LUT* lut) {
  const DENSE_LUT* dense = Rgb(lut);
  return dense ? Put16s(cursor, dense->inverse_tone, 257) : 0;
}

int32_t ExportLutForwardTone(uint8_t** cursor, const QCE_LUT* lut) {
  const DENSE_LUT* dense = Rgb(lut);
  return dense ? Put16s(cursor, dense->forward_tone, 256) : 0;
}

int32_t ExportLutCoordinates(uint8_t** cursor, const QCE_LUT* lut, int32_t g) {
  const DENSE_LUT* dense = Rgb(lut);
  int32_t grid[64];
  // g is held to 64 before the call because grid has 64 slots for it to fill; the order of these
  // tests matters.
  if (!dense || g > 64 || DenseLut_GetGridNodes(grid, g, 3) != 0) return 0;
  for (int32_t i = 0; i < g; ++i) {
    const int32_t m = dense->coordinate_map[grid[i]];
    // The node number moves up one bit so that it fills the high byte, with the 7-bit fraction
    // left in the low byte. For m = 1000, node 7 and fraction 104, the result is 1792 + 104 =
    // 1896, or 0x0768.
    Export_PutU16(cursor, static_cast<uint32_t>(((m & 0x7F80) * 2) | (m & 0x7F)));
  }
  return 2 * g;
}

int32_t ExportWPrintTable(uint8_t** cursor, const QCE_LUT* lut) {
  const DENSE_LUT* dense = Rgb(lut);
  if (!dense || !dense->w_print_ink_table || !dense->w_print_ink_table->bytes) return 0;
  const int32_t n = dense->w_print_ink_table->length;
  if (Writing(cursor)) {
    std::memcpy(*cursor, dense->w_print_ink_table->bytes, static_cast<size_t>(n));
    *cursor += n;
  }
  return n;
}

// The bytes written are 0 to n - 1 and don't depend on the LUT, yet a missing gray LUT is an error
// even when flag is 0. The limit of 256 keeps each value within a byte.
int32_t ExportIdentityBytes(uint8_t** cursor, const QCE_LUT* lut, int32_t n, int32_t flag) {
  if (!Lut_GetGray(lut)) {
    QCE_SetError(kErrDevNoGrayLut);
    return 0;
  }
  if (!flag || n < 0 || n > 256) return 0;
  for (int32_t i = 0; i < n; ++i) Export_PutU8(cursor, static_cast<uint32_t>(i));
  return n;
}

// pairs is indexed by ink but out by buffer position: if ink_map[3] is 5, out[3] receives the x of
// pairs[5]. Only x can be carried, so y must be 0. The caller must keep position within both out
// and ink_map.
int32_t DevOriginX(int32_t* out, const QCE_ORIGIN_PAIR* const* pairs, const int32_t* ink_map, int32_t position) {
  if (!out || !pairs || !ink_map || position < 0) return 1;
  const int32_t ink = ink_map[position];
  if (ink < 0 || ink >= kQceInkMax || !pairs[ink]) return 1;
  if (pairs[ink]->y != 0) return ParseFail(kErrDevOriginY) ? 0 : 1;
  out[position] = pairs[ink]->x;
  return 0;
}

// Matrices are numbered in the order they are first met. If positions 0 to 3 use A, B, A, C,
// distinct holds A, B, C and the index row reads 0, 1, 0, 2. The pointers are borrowed, so the
// matrices must outlive distinct.
int32_t DevMatrixCollect(const QCE_THRESHOLD_MATRIX* distinct[kDevMatricesMax], int32_t* count, uint8_t* index_table,
                         const int32_t* ink_map, const QCE_THRESHOLD_MATRIX* const* matrices, int32_t stages,
                         int32_t inks) {
  if (!distinct || !count || !index_table || !ink_map || !matrices || stages < 1 || stages > 2 || inks < 0 ||
      inks > kQceInkMax)
    return 1;
  *count = 0;
  for (int32_t s = 0; s < stages; ++s)
    for (int32_t j = 0; j < inks; ++j) {
      if (ink_map[j] < 0 || ink_map[j] >= kQceInkMax) return 1;
      const QCE_THRESHOLD_MATRIX* m = matrices[s * kQceInkMax + ink_map[j]];
      int32_t k = 0;
      while (k < *count && !SameMatrix(distinct[k], m)) ++k;
      if (k == *count) {
        // The limit is tested before the append, so a further distinct matrix can't be written
        // past the end of the array.
        if (*count == kDevMatricesMax) return ParseFail(kErrDevMatrixCount) ? 0 : 1;
        distinct[(*count)++] = m;
      }
      index_table[s * kQceInkMax + j] = static_cast<uint8_t>(k);
    }
  // With a single stage, the second level's row repeats the first, so a lookup at either level
  // finds the same matrix. The copy takes the full row, including entries past inks as the caller
  // left them.
  if (stages == 1) std::memcpy(index_table + kQceInkMax, index_table, kQceInkMax);
  return 0;
}

// The result is the byte size of one matrix, not the sum: 128 x 128 gives 32,768. The arrays are
// cleared first, so slots past count read as 0.
int32_t DevMatrixShape(int32_t widths[kDevMatricesMax], int32_t heights[kDevMatricesMax],
                       int32_t x_shifts[kDevMatricesMax], const QCE_THRESHOLD_MATRIX* const* distinct,
                       int32_t count) {
  for (int32_t k = 0; k < kDevMatricesMax; ++k) widths[k] = heights[k] = x_shifts[k] = 0;
  if (count <= 0 || !distinct || !distinct[0]) return 0;
  if (count > kDevMatricesMax) return 0;
  const QCE_THRESHOLD_MATRIX* first = distinct[0];
  const int32_t w = first->width;
  if (w != 16 && w != 32 && w != 128 && w != 256 && w != 512 && w != 1024) return ParseFail(kErrDevMatrixWidth);
  if (first->height < 1 || first->height > 1024) return ParseFail(kErrDevMatrixHeight);
  if (first->y_shift != 0) return ParseFail(kErrDevMatrixYShift);
  // One returned size has to serve each matrix, so width, height and x shift must equal those of
  // the first. Starting at 0 also records the first matrix's own shape.
  for (int32_t k = 0; k < count; ++k) {
    const QCE_THRESHOLD_MATRIX* m = distinct[k];
    if (!m || m->width != w || m->height != first->height || m->x_shift != first->x_shift || m->y_shift != 0)
      return ParseFail(kErrDevMatrixShape);
    widths[k] = m->width;
    heights[k] = m->height;
    x_shifts[k] = m->x_shift;
  }
  return w * first->height * 2;
}

int32_t DevMatrixData(uint8_t** cursor, const QCE_THRESHOLD_MATRIX* matrix) {
  if (!matrix || !matrix->thresholds) return 0;
  const int32_t n = matrix->width * matrix->height;
  for (int32_t i = 0; i < n; ++i) Export_PutU16(cursor, matrix->thresholds[i]);
  return 2 * n;
}

// Output is three 16-bit values per row whatever the column count, so 256 rows take 1,536 bytes. A
// single column is repeated three times; other counts except 3 skip the space, leaving the block's
// bytes as they were.
int32_t DevLevelEntries(uint8_t** cursor, uint8_t* flag, const QCE_LEVEL_TABLE* table) {
  if (!table || !table->values || !flag || table->rows < 0) return 0;
  *flag = 0;
  const int32_t c = table->columns;
  int64_t d01 = 0, d12 = 0, s2 = 0;
  for (int32_t r = 0; r < table->rows; ++r) {
    const int32_t* row = table->values + static_cast<size_t>(r) * c;
    if (c == 3) {
      for (int32_t j = 0; j < 3; ++j) Export_PutU16(cursor, static_cast<uint32_t>(row[j]));
      d01 += row[0] - row[1];
      d12 += row[1] - row[2];
      s2 += row[2];
    } else if (c == 1) {
      for (int32_t j = 0; j < 3; ++j) Export_PutU16(cursor, static_cast<uint32_t>(row[0]));
    } else if (Writing(cursor)) {
      *cursor += 6;  // the size stays rows x 6
    }
  }
  // The flag compares column totals, not single rows: 1 if the first two differ, 2 if only the
  // last two do, 3 if the totals are equal and not zero, 0 if they are zero. Rows of 4, 4, 1 give
  // 2; rows of 4, 4, 4 give 3. Tables without three columns keep 0.
  if (c == 3) *flag = d01 != 0 ? 1 : d12 != 0 ? 2 : s2 != 0 ? 3 : 0;
  return table->rows * 6;
}

int32_t DevCurve(uint8_t** cursor, const CURVE_STAGE* stage, const QCE_INK_SET* ink_set, int32_t ink) {
  const QCE_LEVEL_TABLE_SET* levels = CurveStage_GetLevelTables(stage);
  int32_t curve[kCurveEntries];
  if (!levels || ink < 0 || ink >= kQceInkMax || levels->tables[ink].rows != 256 ||
      CurveStage_GetCurve(stage, curve, InkSet_GetCode(ink_set, ink)) != 0)
    return 0;
  // Adding 8 before the shift rounds the division by 16 to nearest: 1000 becomes 1008 >> 4 = 63,
  // where a plain shift would give 62.
  for (int32_t v : curve) Export_PutU16(cursor, static_cast<uint32_t>((v + 8) >> 4));
  return 2 * kCurveEntries;
}

// The entries run from 0 to 4080 in steps of 16. The size equals that of DevCurve, so either fits
// the same slot.
int32_t DevIdentityCurve(uint8_t** cursor) {
  for (int32_t i = 0; i < kCurveEntries; ++i) Export_PutU16(cursor, static_cast<uint32_t>(16 * i));
  return 2 * kCurveEntries;
}

int32_t DevLevelTablesCollect(uint8_t* index, int32_t* count, const QCE_LEVEL_TABLE* distinct[kDevLevelTablesMax],
                              const QCE_LEVEL_TABLE* records, int32_t entries, int32_t stages) {
  if (!index || !count || !distinct || !records || stages < 1 || stages > 2 || entries < 0 ||
      entries > kDevLevelTablesMax)
    return 1;
  *count = 0;
  for (int32_t s = 0; s < stages; ++s)
    for (int32_t j = 0; j < entries; ++j) {
      // Source and index use different row lengths: records hold kQceInkMax per stage, the index
      // kDevLevelTablesMax. With 12 and 8, stage 1 entry 2 is read from records[14] and noted in
      // index[10]. distinct points into records, which must stay in place while it is used.
      const QCE_LEVEL_TABLE* t = &records[s * kQceInkMax + j];
      int32_t k = 0;
      while (k < *count && !SameLevels(distinct[k], t)) ++k;
      if (k == *count) {
        // Two full stages can bring twice as many tables as distinct holds, so sharing equal ones
        // is what lets them fit.
        if (*count == kDevLevelTablesMax) return ParseFail(kErrDevLevelCount) ? 0 : 1;
        distinct[(*count)++] = t;
      }
      index[s * kDevLevelTablesMax + j] = static_cast<uint8_t>(k);
    }
  if (stages == 1) std::memcpy(index + kDevLevelTablesMax, index, kDevLevelTablesMax);
  return 0;
}

// Maps are shared only when the pointers are equal; contents aren't compared, unlike matrices.
// maps is read by j but the index is stored by buffer position: with ink_map[0] = 3, the number
// for maps[0] goes to index_table[3].
int32_t DevMapCollect(const QCE_MULTI_LEVEL_MAP* distinct[kDevMapsMax], int32_t* count, uint8_t* index_table,
                      const int32_t* ink_map, const QCE_MULTI_LEVEL_MAP* const* maps, int32_t inks) {
  if (!distinct || !count || !index_table || !ink_map || !maps || inks < 0 || inks > kQceInkMax) return 1;
  *count = 0;
  for (int32_t j = 0; j < inks; ++j) {
    const QCE_MULTI_LEVEL_MAP* m = maps[j];
    int32_t k = 0;
    while (k < *count && distinct[k] != m) ++k;
    if (k == *count) {
      if (*count == kDevMapsMax) return ParseFail(kErrDevMapCount) ? 0 : 1;
      distinct[(*count)++] = m;
    }
    if (ink_map[j] < 0 || ink_map[j] >= kQceInkMax) return 1;
    index_table[ink_map[j]] = static_cast<uint8_t>(k);
  }
  return 0;
}

int32_t DevMapShape(int32_t cells_per_row[kDevMapsMax], int32_t cells_per_column[kDevMapsMax],
                    int32_t cell_widths[kDevMapsMax], int32_t cell_heights[kDevMapsMax],
                    int32_t x_shifts[kDevMapsMax], const QCE_MULTI_LEVEL_MAP* const* maps, int32_t count) {
  for (int32_t k = 0; k < kDevMapsMax; ++k)
    cells_per_row[k] = cells_per_column[k] = cell_widths[k] = cell_heights[k] = x_shifts[k] = 0;
  if (count < 0 || count > kDevMapsMax || (count > 0 && !maps)) return 1;
  for (int32_t k = 0; k < count; ++k) {
    const QCE_MULTI_LEVEL_MAP* m = maps[k];
    if (!m) return 1;
    // The limit applies to the full row, cells times cell width: 16 cells of 8 make 128 and pass,
    // 12 cells of 8 make 96 and are refused. Shapes of earlier maps stay filled in on refusal, so
    // the arrays count only when 0 is returned.
    if (!PowerOfTwoIn(m->cells_per_row * m->cell_width, 8, 512)) return ParseFail(kErrDevMapWidth) ? 0 : 1;
    if (m->cell_height > 256) return ParseFail(kErrDevMapHeight) ? 0 : 1;
    cells_per_row[k] = m->cells_per_row;
    cells_per_column[k] = m->cells_per_column;
    cell_widths[k] = m->cell_width;
    cell_heights[k] = m->cell_height;
    x_shifts[k] = m->x_shift;
  }
  return 0;
}

int32_t DevMapStepLevels(uint8_t** cursor, const QCE_MULTI_LEVEL_MAP* map) {
  // The size below assumes kMapEntries32 entries per cell, so a map with another entry count
  // yields 0 rather than a misread table.
  if (!map || map->entries != kMapEntries32) return 0;
  const int32_t n = map->cells_per_row * map->cells_per_column * kMapEntries32;
  if (Writing(cursor)) {
    std::memcpy(*cursor, map->step_levels, static_cast<size_t>(n));
    *cursor += n;
  }
  return n;
}

int32_t DevMapStepCombinations(uint8_t** cursor, const QCE_MULTI_LEVEL_MAP* map) {
  if (!map || map->entries != kMapEntries32) return 0;
  const int32_t n = map->cells_per_row * map->cells_per_column * kMapEntries32;
  for (int32_t i = 0; i < n; ++i) Export_PutU16(cursor, map->step_combinations[i]);
  return 2 * n;
}

int32_t DevMapCombinationCodes(uint8_t** cursor, const QCE_MULTI_LEVEL_MAP* map) {
  if (!map) return 0;
  const int32_t n = map->cell_width * map->cell_height;
  // The cell area and the number of combinations must belong together; a cell of 4 x 2, for
  // instance, is accepted only with kMapCombinations8 codes.
  if (!((n == 8 && map->combination_count == kMapCombinations8) ||
        (n == 16 && map->combination_count == kMapCombinations16)))
    return 0;
  for (int32_t i = 0; i < map->combination_count; ++i) Export_PutU32(cursor, map->codes[i]);
  return 4 * map->combination_count;
}

int32_t DevMapPackedRanks(uint8_t** cursor, const QCE_MULTI_LEVEL_MAP* map) {
  if (!map) return 0;
  const int32_t n = map->cells_per_row * map->cells_per_column * kMapRankBytes;
  if (Writing(cursor)) {
    std::memcpy(*cursor, map->packed_ranks, static_cast<size_t>(n));
    *cursor += n;
  }
  return n;
}

int32_t DevLevelTablesFill(const CURVE_STAGE* const* stages, QCE_LEVEL_TABLE* records, int32_t planes,
                           int32_t stage_count, const QCE_INK_SET* ink_set, QCE_POOL* pool) {
  if (!stages || !records || planes < 0 || planes > kQceInkMax || stage_count < 1 || stage_count > 2) return 1;
  for (int32_t s = 0; s < stage_count; ++s)
    for (int32_t p = 0; p < planes; ++p) {
      // Three numberings meet here: p yields the plane code, ink selects the source row in the
      // curve stage, and index selects the record to fill. The record layout is the one
      // DevLevelTablesCollect reads.
      const int32_t code = InkSet_GetPlaneCode(ink_set, p);
      const int32_t ink = InkSet_FindCode(ink_set, code);
      const int32_t index = InkSet_FindPlaneCode(ink_set, code);
      if (ink < 0 || index < 0 || index >= kQceInkMax) return 1;
      QCE_LEVEL_TABLE* r = &records[index + kQceInkMax * s];
      if (CurveStage_CopyLevelRow(stages[s], r, ink, pool) != 0) return 1;
      // Running sums come before the reduction, while a five-column table still has its own
      // columns to sum.
      if ((r->columns == 3 || r->columns == 5) && LevelTable_Accumulate(r) != 0) return 1;
      if (LevelTable_ReduceToThree(r, InkSet_IsSecondPlane(ink_set, code) ? 1 : 0) != 0) return 1;
    }
  return 0;
}

// This is the one-stage gray counterpart of DevLevelTablesFill. It also changes the stage, since
// the mapped levels pass through its monochrome set; buffer_count must match the inks the gray
// table was built for.
int32_t DevGrayLevelTablesFill(CURVE_STAGE* stage, QCE_LEVEL_TABLE* records, int32_t planes, int32_t buffer_count,
                               const QCE_INK_SET* ink_set, const QCE_GRAY_LUT* gray, QCE_POOL* pool) {
  if (!stage || !stage->mono || !records || !gray || !gray->table || planes < 0 || planes > kQceInkMax ||
      buffer_count != gray->inks)
    return 1;
  for (int32_t p = 0; p < planes; ++p) {
    const int32_t code = InkSet_GetPlaneCode(ink_set, p);
    const int32_t index = InkSet_FindPlaneCode(ink_set, code);
    const int32_t ink = InkSet_FindCode(ink_set, code);
    const int32_t position = InkSet_FindBufferCode(ink_set, code);
    if (code < 0 || index < 0 || index >= kQceInkMax || ink < 0 || position < 0) return 1;
    QCE_LEVEL_TABLE* r = &records[index];
    if (CurveStage_CopyLevelRow(stage, r, ink, pool) != 0) return 1;
    // The gray map has one row per luminance level, so it can map at most
    // that many level rows.
    if (r->rows > kGrayLutRows || CurveStage_ApplyCalibration(stage, r->values, code) != 0 ||
        CurveStage_MapLevels(stage, r, gray->table, ink_set, ink, buffer_count, position) != 0 ||
        LevelTable_CopyValues(&stage->mono->tables[ink], r) != 0)
      return 1;
    // By now the record holds the mapped levels, copied back from the monochrome set. Summing any
    // earlier would calibrate and map running sums instead of levels.
    if ((r->columns == 3 || r->columns == 5) && LevelTable_Accumulate(r) != 0) return 1;
    if (LevelTable_ReduceToThree(r, InkSet_IsSecondPlane(ink_set, code) ? 1 : 0) != 0) return 1;
  }
  return 0;
}

int32_t DevLevelTablesMark(uint8_t index[2 * kDevLevelTablesMax], int32_t* count, uint8_t marks[2 * kDevLevelTablesMax],
                           const int32_t* positions, const QCE_LEVEL_TABLE* records, int32_t entries) {
  if (!index || !count || !marks || !positions || !records || entries < 0 || entries > kDevLevelTablesMax) return 1;
  const QCE_LEVEL_TABLE* distinct[kDevLevelTablesMax] = {};
  *count = 0;
  for (int32_t j = 0; j < entries; ++j) {
    if (positions[j] < 0 || positions[j] >= kDevLevelTablesMax) return 1;
    int32_t k = 0;
    while (k < *count && !SameLevels(distinct[k], &records[j])) ++k;
    // The mark is 1 where a table first appears and 255 for repeats. It must be set before the
    // append below, which raises *count and would make k == *count false. Tables A, B, A get marks
    // 1, 1, 255.
    marks[j] = k == *count ? 1 : 255;
    marks[j + kDevLevelTablesMax] = 255;
    if (k == *count) {
      if (*count == kDevLevelTablesMax) return ParseFail(kErrDevLevelCount) ? 0 : 1;
      distinct[(*count)++] = &records[j];
    }
    // marks follow the entry order but index follows positions, and both stages get the same
    // number. If entry 0 has position 2, table 0 is noted at index[2] and again in the second
    // half.
    index[positions[j]] = index[positions[j] + kDevLevelTablesMax] = static_cast<uint8_t>(k);
  }
  return 0;
}
