// The writer primitives and the tagged records of the export blob: the
// dense or gray LUTs, their grid, per ink its level table (with keyed
// values, segments and calibration curve), the threshold matrices and the
// matrix origins.
#include <cstring>
#include <initializer_list>

#include "tone/engine/base/ink_set.h"
#include "tone/engine/colour/gray_lut.h"
#include "tone/engine/colour/lut_build.h"
#include "tone/engine/export/table_export.h"
#include "tone/engine/halftone/ht_stages.h"
#include "tone/engine/resources/dot_resources.h"
#include "tone/engine/resources/resource_set.h"
#include "tone/kernels/kernel_services.h"

namespace {

// Turns prepared LUTs, level tables, matrices and origins into records of an 8-byte header (tag,
// body length) and a body padded to a multiple of four. The record writers check their input, then
// hand a lambda to PutRecord, which runs it, pads the body and fills in the header. The lambda
// makes the same Export_Put calls with or without a cursor, so sizing and writing agree. Writers
// of several records sum them and give up at the first failure, with the cursor left after the
// records already written.
constexpr uint32_t kTagRgb = 16;
constexpr uint32_t kTagCmyk = 48;
constexpr uint32_t kTagGray = 32;
// Also sizes the positions buffer in ExportGridRecord, so it must not drop below kGridMax.
constexpr int32_t kGrayEntries = 256;
constexpr int32_t kGridMax = 64;
constexpr int32_t kCurveEntries = 256;
// Must match the length of EXPORT_INK_TAGS::matrix, which Export_InkTags fills up to this count.
constexpr int32_t kMatrixLevels = 3;

bool Writing(uint8_t** cursor) { return cursor && *cursor; }

// One record around a body writer. body(body cursor, body start) returns the
// body's length before padding, or -1 on failure; the body start is null in
// a size query.
template <typename Body>
int32_t PutRecord(uint8_t** cursor, uint32_t tag, Body body) {
  const bool writing = Writing(cursor);
  uint8_t* start = writing ? *cursor : nullptr;
  uint8_t* at = writing ? start + 8 : nullptr;
  uint8_t** body_cursor = writing ? &at : nullptr;
  // The body goes first, 8 bytes in, because the header needs a length that is known only once the
  // body is done.
  int32_t length = body(body_cursor, writing ? start + 8 : nullptr);
  // The caller's cursor has not moved yet, so it still points to the start of the failed record,
  // though bytes behind it may have been written.
  if (length < 0) return 0;
  // The header's length counts the padding but not the header. A body of 13 bytes gets 3 zeros, a
  // stored length of 16 and a result of 24.
  length += Export_PutZeros(body_cursor, Export_Pad4(length));
  if (writing) {
    uint8_t* header = start;
    // Writes through a copy of the start address, as the body has already moved its own cursor
    // past the header.
    Export_PutHeader(&header, tag, static_cast<uint32_t>(length));
    *cursor = start + 8 + length;
  }
  return 8 + length;
}

// Adds a record to a running total; false once any record failed.
bool Add(int32_t* total, int32_t record) {
  // Zero can stand for failure because even an empty record would count 8 bytes.
  if (record == 0) return false;
  *total += record;
  return true;
}

struct InkTagRow {
  int32_t code;
  uint32_t index;  // n of tags 0x1000n, 0x5000n, 0x40100 + 16 n
};
// Codes 0 and 12 share their tags; searched in this order.
constexpr InkTagRow kInkTags[] = {{1, 1},  {2, 2},   {3, 3},   {12, 4},  {4, 5},  {5, 6},
                                  {7, 7},  {11, 8},  {14, 9},  {15, 10}, {9, 11}, {13, 12},
                                  {0, 4},  {21, 13}, {23, 14}, {24, 15}, {25, 16}};

// The dense table a LUT of type 3 or 4 is taken as, and its dimension.
const DENSE_LUT* DenseOf(const QCE_LUT* lut, int32_t* dimension) {
  // The RGB table wins if there is one. The dimension is set to 4 even when no CMYK table exists
  // either, so callers must test the pointer, not the dimension.
  if (const DENSE_LUT* rgb = Lut_GetRgb(lut)) {
    *dimension = 3;
    return rgb;
  }
  *dimension = 4;
  return Lut_GetCmyk(lut);
}

// Works in 64 bits; the largest grid accepted, 64 in four dimensions, gives 16777216 nodes, which
// the caller still multiplies by the inks.
int64_t Power(int32_t g, int32_t d) {
  int64_t n = 1;
  for (int32_t i = 0; i < d; ++i) n *= g;
  return n;
}

}  // namespace

int32_t Export_PutU32(uint8_t** cursor, uint32_t value) {
  if (Writing(cursor)) {
    // Shifting byte by byte keeps the output little-endian on any host and needs no alignment:
    // 0x20001 becomes 01 00 02 00.
    for (int32_t i = 0; i < 4; ++i) (*cursor)[i] = static_cast<uint8_t>(value >> (8 * i));
    *cursor += 4;
  }
  return 4;
}

int32_t Export_PutU16(uint8_t** cursor, uint32_t value) {
  if (Writing(cursor)) {
    PutU16At(*cursor, value);
    *cursor += 2;
  }
  return 2;
}

int32_t Export_PutU8(uint8_t** cursor, uint32_t value) {
  if (Writing(cursor)) *(*cursor)++ = static_cast<uint8_t>(value);
  return 1;
}

int32_t Export_PutZeros(uint8_t** cursor, int32_t n) {
  // Lets callers pass a computed padding of 0 straight through.
  if (n <= 0) return 0;
  if (Writing(cursor)) {
    std::memset(*cursor, 0, static_cast<size_t>(n));
    *cursor += n;
  }
  return n;
}

int32_t Export_PutHeader(uint8_t** cursor, uint32_t tag, uint32_t length) {
  return Export_PutU32(cursor, tag) + Export_PutU32(cursor, length);
}

// Keeps the low 16 bits only and advances nothing, so it also suits writes at a fixed address.
void PutU16At(uint8_t* address, uint32_t value) {
  address[0] = static_cast<uint8_t>(value);
  address[1] = static_cast<uint8_t>(value >> 8);
}

// Code 12 has index 4 and so gets level tag 0x10004, origin tag 0x50004 and matrix tags 0x40140 to
// 0x40142. The step of 16 keeps the matrix tags of different indices apart. With a null out it
// only tests whether the code is known.
bool Export_InkTags(int32_t ink_code, EXPORT_INK_TAGS* out) {
  for (const InkTagRow& row : kInkTags) {
    if (row.code != ink_code) continue;
    if (out) {
      out->level = 0x10000 + row.index;
      out->origin = 0x50000 + row.index;
      for (uint32_t l = 0; l < kMatrixLevels; ++l) out->matrix[l] = 0x40100 + 16 * row.index + l;
    }
    return true;
  }
  return false;
}

// The body is 16 fixed bytes, then one byte per ink for dense nodes or two per ink for gray
// entries. An RGB LUT with g 17 and 4 inks gives 16 + 4913 x 4 = 19668 bytes, which needs no
// padding, so the record takes 19676.
int32_t ExportLutRecord(uint8_t** cursor, const QCE_LUT* lut, int32_t g, int32_t inks, int32_t lut_inks,
                        int32_t output_type, int32_t lut_type, int32_t tag_class) {
  // The ink count is stored in one byte, hence the limit of 255.
  if (!lut || inks < 1 || inks > 255 || inks > lut_inks || g < 1) return 0;
  uint32_t tag = 0;
  const DENSE_LUT* dense = nullptr;
  const QCE_GRAY_LUT* gray = nullptr;
  int32_t dimension = 0;
  if (lut_type == kLutTypeRgb || lut_type == kLutTypeCmyk) {
    // Types 3 and 4 are treated alike here: dimension and tag follow the table the LUT holds, not
    // lut_type. tag_class matters for RGB only and picks tag 16 or 17.
    dense = DenseOf(lut, &dimension);
    if (!dense || !dense->nodes) return 0;
    if (dimension == 3 && tag_class != 0 && tag_class != 1) return 0;
    tag = dimension == 3 ? kTagRgb + static_cast<uint32_t>(tag_class) : kTagCmyk;
    if (g > kGridMax) return 0;
  } else if (lut_type == kLutTypeGray) {
    gray = Lut_GetGray(lut);
    // The record's entries are read from a table of the LUT's own inks.
    if (!gray || !gray->table || gray->entries < 1 || inks > gray->inks || g > kGrayEntries) return 0;
    tag = kTagGray;
  } else {
    return 0;
  }
  return PutRecord(cursor, tag, [&](uint8_t** c, uint8_t*) -> int32_t {
    int64_t n = Export_PutU32(c, 1) + Export_PutU8(c, static_cast<uint32_t>(inks)) +
                Export_PutU8(c, static_cast<uint32_t>(output_type)) + Export_PutU16(c, static_cast<uint32_t>(g)) +
                Export_PutZeros(c, 8);
    if (dense) {
      const int64_t nodes = Power(g, dimension);
      // The stride follows lut_inks, not inks: when fewer inks are written than the LUT holds, the
      // loop still has to step over whole nodes.
      const int32_t words = NodeWordCount(lut_inks);
      // Checked before the loop so that the length fits the 32-bit result. The table must hold g
      // to the power of the dimension nodes, as all of them are read.
      if (nodes * inks > INT32_MAX / 2) return -1;
      for (int64_t i = 0; i < nodes; ++i) {
        const uint32_t* node = dense->nodes + i * words;
        // Four inks share a 32-bit word, so ink 5 is read from word 1.
        for (int32_t k = 0; k < inks; ++k) n += Export_PutU8(c, (node[k / 4] >> NodeInkShift(k)) & 0xFF);
      }
    } else {
      for (int32_t i = 0; i < g; ++i) {
        // Past the LUT's entries the last entry repeats.
        const int32_t e = i < gray->entries ? i : gray->entries - 1;
        for (int32_t k = 0; k < inks; ++k)
          n += Export_PutU16(c, static_cast<uint32_t>(gray->table[static_cast<size_t>(e) * gray->inks + k]));
      }
    }
    return static_cast<int32_t>(n);
  });
}

int32_t ExportGridRecord(uint8_t** cursor, const QCE_LUT* lut, int32_t g, int32_t lut_type) {
  int32_t positions[kGrayEntries];
  if (lut_type == kLutTypeRgb || lut_type == kLutTypeCmyk) {
    int32_t dimension = 0;
    // The limit on g is tested before DenseLut_GetGridNodes fills the fixed buffer, so this order
    // must stay.
    if (!DenseOf(lut, &dimension) || g > kGridMax || DenseLut_GetGridNodes(positions, g, dimension) != 0) return 0;
  } else if (lut_type == kLutTypeGray) {
    // A gray grid is the identity over 256 positions, which just fits the one-byte values: 4 + 2 +
    // 256 bytes, padded to 264.
    if (!Lut_GetGray(lut) || g != kGrayEntries) return 0;
    for (int32_t i = 0; i < kGrayEntries; ++i) positions[i] = i;
  } else {
    return 0;
  }
  return PutRecord(cursor, kExportTagGrid, [&](uint8_t** c, uint8_t*) -> int32_t {
    int32_t n = Export_PutU32(c, 1) + Export_PutU16(c, static_cast<uint32_t>(g));
    for (int32_t i = 0; i < g; ++i) n += Export_PutU8(c, static_cast<uint32_t>(positions[i]));
    return n;
  });
}

// The body has 12 fixed bytes, four section offsets, the column headers and then up to four
// sections: level values, keyed values, segments and curve. Lookups are done before PutRecord so
// that sizing and writing work from the same data.
int32_t ExportLevelRecord(uint8_t** cursor, const QCE_LEVEL_TABLE* table, int32_t ink_code,
                          const uint8_t* keyed_block, int32_t keyed_size, int32_t keyed_form,
                          const QCE_INK_RES* ink_res, const CURVE_STAGE* stage, const QCE_INK_SET* ink_set) {
  EXPORT_INK_TAGS tags;
  if (!table || !table->values || !Export_InkTags(ink_code, &tags)) return 0;
  const int32_t c = table->columns;
  const int32_t r = table->rows;
  // Six columns is the size of the keyed array below, and the row count is stored in 16 bits.
  if (c < 1 || c > 6 || r < 1 || r > 0xFFFF) return 0;
  // The keyed values per dot size, and the longest list.
  QCE_KEYED_VALUES keyed[6] = {};
  int32_t longest = 0;
  if (keyed_block) {
    if (keyed_form != 1 && keyed_form != 2) return 0;
    for (int32_t j = 0; j < c; ++j) {
      Keyed_GetInkValues(&keyed[j], keyed_block, keyed_size, ink_code, j, keyed_form, ink_set);
      if (keyed[j].count > longest) longest = keyed[j].count;
    }
  }
  int32_t curve[kCurveEntries];
  bool has_curve = false;
  // A curve counts only if some entry differs from the identity i x 256 (entry 128 is 32768). If
  // the lookup fails, curve stays unset and is not read again.
  if (CurveStage_GetCurve(stage, curve, ink_code) == 0)
    for (int32_t i = 0; i < kCurveEntries; ++i) has_curve = has_curve || curve[i] != i << 8;

  return PutRecord(cursor, tags.level, [&](uint8_t** w, uint8_t* body) -> int32_t {
    int32_t n = Export_PutU32(w, 2) + Export_PutU8(w, static_cast<uint32_t>(c)) + Export_PutU8(w, 2) +
                Export_PutU8(w, 0) + Export_PutU8(w, 0) + Export_PutU16(w, kLevelFullScale) +
                Export_PutU16(w, static_cast<uint32_t>(r));
    const int32_t offsets = n;  // four offsets follow, filled as their sections are reached
    // The zeros stay where a section is left out, so offset 0 means that it is absent.
    n += Export_PutZeros(w, 16);
    for (int32_t j = 0; j < c; ++j) n += Export_PutU16(w, static_cast<uint32_t>(table->header[j] * 10));
    // Offsets count from the body start, not from the record header. In a size query body is null
    // and nothing is patched.
    auto set_offset = [&](int32_t which, int32_t value) {
      if (body) {
        uint8_t* at = body + offsets + 4 * which;
        Export_PutU32(&at, static_cast<uint32_t>(value));
      }
    };
    // With 3 columns this is 28 + 6 = 34; 256 rows then take 1536 bytes, so the next section
    // starts at 1570.
    set_offset(0, n);
    for (int64_t i = 0; i < int64_t{r} * c; ++i) n += Export_PutU16(w, static_cast<uint32_t>(table->values[i]));
    if (keyed_block) {
      set_offset(1, n);
      n += Export_PutU8(w, static_cast<uint32_t>(longest)) + Export_PutU8(w, static_cast<uint32_t>(keyed_form));
      const uint32_t filler = keyed_form == 1 ? 0xFF : 0xFFFF;
      for (int32_t j = 0; j < c; ++j)
        for (int32_t v = 0; v < longest; ++v) {
          // Every column is filled up to the longest list, giving a rectangular block. With counts
          // of 2 and 3, the first column ends in one filler.
          const uint32_t value = v < keyed[j].count ? static_cast<uint32_t>(keyed[j].values[v]) : filler;
          n += keyed_form == 1 ? Export_PutU8(w, value) : Export_PutU16(w, value);
        }
      // One-byte values can end on an odd offset; the 16-bit segments after them are kept on an
      // even one.
      n += Export_PutZeros(w, Export_Pad2(n));
      set_offset(2, n);
      n += Export_PutU8(w, 1) + Export_PutU8(w, 0);
      for (int32_t j = 0; j < c; ++j) {
        QCE_INK_SEGMENT s = {0, 128, 255, 128};
        // The default is set again on failure, so nothing a failed call left in s reaches the
        // record.
        if (InkRes_GetSegment(ink_res, &s, ink_code, j) != 0) s = {0, 128, 255, 128};
        for (int32_t v : {s.x0, s.y0, s.x1, s.y1}) n += Export_PutU16(w, static_cast<uint32_t>(v));
      }
    }
    if (has_curve) {
      set_offset(3, n);
      n += Export_PutU16(w, kCurveEntries) + Export_PutU8(w, 16) + Export_PutU8(w, 0);
      for (int32_t v : curve) n += Export_PutU16(w, static_cast<uint32_t>(v));
    }
    return n;
  });
}

// Writes one record per ink, in ink-set order; table i belongs to ink i. Without both the keyed
// table and the ink resource, block stays null and the records carry no keyed values or segments.
int32_t ExportLevelRecords(uint8_t** cursor, const CURVE_STAGE* stage, const QCE_INK_SET* ink_set, int32_t inks,
                           const QCE_RESOURCE_SET* resources, int32_t output_type, int32_t bit_per_color,
                           int32_t lut_type, QCE_STRNCMP_FUNC compare_n) {
  const QCE_KEYED_TABLE* keyed = ResSet_GetKeyedTable(resources, 0);
  const QCE_INK_RES* ink_res = ResSet_GetInkRes(resources, 0);
  const uint8_t* block = nullptr;
  int32_t block_size = 0;
  int32_t form = 0;
  if (keyed && ink_res) {
    block = Keyed_Find(keyed, output_type, bit_per_color, ResSet_GetMicroText(resources, 0),
                       ResSet_GetInkSetText(resources, 0), compare_n, &block_size);
    form = Keyed_GetForm(keyed);
    // An unknown form fails the whole call, even if no block was found for the job.
    if (form != 1 && form != 2) return 0;
  }
  const QCE_LEVEL_TABLE_SET* tables = lut_type == kLutTypeGray ? (stage ? stage->mono : nullptr)
                                                               : CurveStage_GetLevelTables(stage);
  if (!tables || inks < 1 || inks > kQceInkMax) return 0;
  int32_t total = 0;
  for (int32_t i = 0; i < inks; ++i) {
    const int32_t code = InkSet_GetCode(ink_set, i);
    // An ink without a code ends the call, as its record could not be tagged.
    if (code == -1 || !Add(&total, ExportLevelRecord(cursor, &tables->tables[i], code, block, block_size, form,
                                                     ink_res, stage, ink_set)))
      return 0;
  }
  return total;
}

// Writes the matrix count, then each distinct matrix once, then three index records per ink that
// point into that list. The order of list therefore fixes both the matrix tags and the stored
// indices.
int32_t ExportMatrixRecords(uint8_t** cursor, const DITHER_STAGE* stage, const QCE_INK_SET* ink_set, int32_t inks) {
  const int32_t m = GetObjectWord1(stage);
  const int32_t levels = GetObjectType(stage);
  if (m < 0 || m > kDevMatricesMax || levels < 1 || levels > kMatrixLevels || inks < 1 || inks > kQceInkMax)
    return 0;
  const QCE_THRESHOLD_MATRIX* list[kDitherLevelMax * kQceInkMax] = {};
  // The collected number must equal the stage's own count, since m drives every loop over list.
  if (DitherStage_CollectMatrices(stage, list) != m) return 0;
  int32_t index[kQceInkMax][kMatrixLevels];
  for (int32_t i = 0; i < inks; ++i) {
    for (int32_t l = 0; l < kMatrixLevels; ++l) {
      // Levels the stage does not have repeat level 0's index.
      index[i][l] = l < levels ? DitherStage_FindMatrix(stage, list, m, l, i) : index[i][0];
      // All indices are resolved before the first record, so a missing matrix fails with nothing
      // written.
      if (index[i][l] < 0) return 0;
    }
  }
  int32_t total = PutRecord(cursor, kExportTagMatrices, [&](uint8_t** c, uint8_t*) -> int32_t {
    return Export_PutU32(c, 1) + Export_PutU8(c, static_cast<uint32_t>(m)) + Export_PutZeros(c, 3);
  });
  for (int32_t k = 0; k < m; ++k) {
    const QCE_THRESHOLD_MATRIX* x = list[k];
    if (!x || !x->thresholds || x->width < 1 || x->height < 1 || x->width > 0xFFFF || x->height > 0xFFFF) return 0;
    // Matrix k gets tag 0x40010 + k, the number the index records refer to.
    const int32_t record = PutRecord(cursor, kExportTagMatrices + 0x10 + static_cast<uint32_t>(k),
                                     [&](uint8_t** c, uint8_t*) -> int32_t {
      int64_t n = Export_PutU32(c, 1) + Export_PutU16(c, static_cast<uint32_t>(x->width)) +
                  Export_PutU16(c, static_cast<uint32_t>(x->height)) + Export_PutU8(c, 1);
      if (x->x_shift != 0 && x->y_shift == 0)
        n += Export_PutU8(c, 2) + Export_PutU16(c, static_cast<uint32_t>(x->x_shift));
      else if (x->x_shift == 0)
        n += Export_PutU8(c, 1) + Export_PutU16(c, static_cast<uint32_t>(x->y_shift));
      n += Export_PutZeros(c, 4);
      // Multiplied in 64 bits because two sides of up to 65535 can overflow 32. The limit below
      // leaves room for two bytes per threshold plus the fixed part.
      const int64_t count = int64_t{x->width} * x->height;
      if (count > INT32_MAX / 4) return -1;
      for (int64_t i = 0; i < count; ++i) n += Export_PutU16(c, x->thresholds[i]);
      return static_cast<int32_t>(n);
    });
    if (!Add(&total, record)) return 0;
  }
  for (int32_t i = 0; i < inks; ++i) {
    EXPORT_INK_TAGS tags;
    if (!Export_InkTags(InkSet_GetCode(ink_set, i), &tags)) return 0;
    for (int32_t l = 0; l < kMatrixLevels; ++l) {
      const int32_t record = PutRecord(cursor, tags.matrix[l], [&](uint8_t** c, uint8_t*) -> int32_t {
        return Export_PutU32(c, 1) + Export_PutU8(c, static_cast<uint32_t>(index[i][l])) + Export_PutZeros(c, 3);
      });
      if (!Add(&total, record)) return 0;
    }
  }
  return total;
}

// Only the pair of level 0 is written for each ink. The body is 4 + 2 + 2 bytes, so each record
// takes 16, and the coordinates keep their low 16 bits.
int32_t ExportOriginPairRecords(uint8_t** cursor, const DITHER_STAGE* stage, const QCE_INK_SET* ink_set,
                                int32_t inks) {
  if (inks < 1 || inks > kQceInkMax) return 0;
  int32_t total = 0;
  for (int32_t i = 0; i < inks; ++i) {
    EXPORT_INK_TAGS tags;
    const QCE_ORIGIN_PAIR* pair = SmbStage_GetLevelPair(stage, 0, i);
    // A missing pair or an ink code without tags fails the whole call; no ink is skipped.
    if (!pair || !Export_InkTags(InkSet_GetCode(ink_set, i), &tags)) return 0;
    const int32_t record = PutRecord(cursor, tags.origin, [&](uint8_t** c, uint8_t*) -> int32_t {
      return Export_PutU32(c, 1) + Export_PutU16(c, static_cast<uint32_t>(pair->x)) +
             Export_PutU16(c, static_cast<uint32_t>(pair->y));
    });
    if (!Add(&total, record)) return 0;
  }
  return total;
}
