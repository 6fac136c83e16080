// Checks of a stage's parameters and the tables built from them once, when
// the stage engine is made: per-axis node index tables that turn a sample
// straight into a node (or a cell and a fraction), the corner offsets of a
// grid cell, and the fixed-point matrix of a matrix stage.
#include <cstring>

#include "tone/cmm/cmm_engine.h"
#include "tone/cmm/cmm_kernels.h"
#include "tone/cmm/cmm_sampling.h"

namespace {

// A node position of axis d as a 64-bit number.
int64_t PositionAt(const CMM_CLUT_PARAMS* clut, int32_t d, int32_t j) {
  switch (clut->element_type) {
    case CMM_ELEMENT_U8: return static_cast<const uint8_t*>(clut->node_positions[d])[j];
    case CMM_ELEMENT_U16: return static_cast<const uint16_t*>(clut->node_positions[d])[j];
    default: return static_cast<const int32_t*>(clut->node_positions[d])[j];
  }
}

int32_t CheckCurvePart(const CMM_CURVE_PART& p) {
  if (p.element_type < 0 || p.element_type > 2 || !p.tables || p.channels < 1 || p.channels > 15 || p.in_bits < 1 ||
      p.in_bits > 32 || p.out_bits < 1 || p.out_bits > 32)
    return CMM_ENGINE_BAD_CURVES;
  return CMM_OK;
}

}  // namespace

int32_t CmmCheckCurveDesc(const CMM_CURVE_DESC* desc) {
  switch (desc->kind) {
    case CMM_CURVES_NONE:
    case 2: return CMM_OK;
    case CMM_CURVES_TABLES: return CheckCurvePart(desc->first);
    case CMM_CURVES_TWO_PARTS: {
      const int32_t status = CheckCurvePart(desc->second);
      return status != CMM_OK ? status : CheckCurvePart(desc->first);
    }
    default: return CMM_ENGINE_BAD_CURVES;
  }
}

int32_t CmmCheckClutParams(const CMM_CLUT_PARAMS* clut) {
  if (clut->element_type > 2 || clut->method > 2 || clut->in_channels < 1 || clut->in_channels > 9 ||
      clut->position_bits < 1 || clut->position_bits > 32 || clut->out_channels < 1 || clut->out_channels > 15 ||
      !clut->grid_points || !clut->table)
    return CMM_ENGINE_BAD_CLUT;
  int32_t status = CmmCheckCurveDesc(&clut->in_curve_desc);
  if (status == CMM_OK) status = CmmCheckCurveDesc(&clut->out_curve_desc);
  if (status != CMM_OK) return status;
  return CmmCheckNodePositions(clut);
}

int32_t CmmCheckNodePositions(const CMM_CLUT_PARAMS* clut) {
  // Every axis needs a cell, positions given or not.
  for (int32_t d = 0; d < clut->in_channels; ++d)
    if (clut->grid_points[d] < 2) return CMM_ENGINE_BAD_NODES;
  if (!clut->node_positions) return CMM_OK;
  if (clut->element_type > 2) return CMM_ENGINE_BAD_ARGUMENT;
  const int64_t last = (int64_t{1} << clut->position_bits) - 1;
  for (int32_t d = 0; d < clut->in_channels; ++d) {
    if (!clut->node_positions[d]) return CMM_ENGINE_BAD_NODES;
    const int32_t n = clut->grid_points[d];
    int64_t previous = 0;
    for (int32_t j = 0; j < n; ++j) {
      const int64_t p = PositionAt(clut, d, j);
      if (j == 0 ? p != 0 : p <= previous) return CMM_ENGINE_BAD_NODES;
      previous = p;
    }
    if (previous != last) return CMM_ENGINE_BAD_NODES;
  }
  return CMM_OK;
}

// ---- Node index tables ----------------------------------------------------

namespace {

// The scans meet the nodes in order: v equals pos[j] at node j, and between
// nodes j - 1 and j otherwise. Positions are strictly increasing from 0 to
// the top value, so every v belongs to exactly one of the two.
void BuildDitherTable(int32_t* table, const int32_t* pos, int32_t top) {
  int32_t j = 0;
  for (int32_t v = 0; v <= top; ++v) {
    if (v == pos[j]) {
      table[v] = 255 * j;
      ++j;
    } else {
      table[v] = 255 * (j - 1) + (v - pos[j - 1]) * 255 / (pos[j] - pos[j - 1]);
    }
  }
}

template <class Entry, int32_t M>
void BuildCellTable(Entry* table, const int32_t* pos, int32_t top) {
  int32_t j = 0;
  for (int32_t v = 0; v <= top; ++v) {
    Entry& e = table[v];
    std::memset(&e, 0, sizeof(e));
    if (v == pos[j]) {
      if (j == 0) {
        e.cell = 0;
        e.fraction = 0;
      } else if (v == top) {
        e.cell = static_cast<uint8_t>(j - 1);
        e.fraction = M;
      } else {
        e.cell = static_cast<uint8_t>(j);
        e.fraction = 0;
      }
      ++j;
    } else {
      const double r = static_cast<double>(v - pos[j - 1]) / static_cast<double>(pos[j] - pos[j - 1]);
      int32_t f = static_cast<int32_t>(r * M + 0.5);
      if (f < 0) f = 0;
      e.cell = static_cast<uint8_t>(j - 1);
      e.fraction = static_cast<decltype(e.fraction)>(f);
    }
  }
}

// The block shift of an axis: blocks as large as the gap between its
// closest nodes allows, up to 256 values.
int32_t SpanShift(const int32_t* pos, int32_t n) {
  int32_t gap = 65536;
  for (int32_t j = 1; j < n; ++j) gap = pos[j] - pos[j - 1] < gap ? pos[j] - pos[j - 1] : gap;
  int32_t shift = 0;
  while (shift < 8 && (2 << shift) <= gap) ++shift;
  return shift;
}

// The first cell of the same width as cell c, or c itself.
int32_t SameWidth(const int32_t* pos, int32_t c) {
  for (int32_t k = 0; k < c; ++k)
    if (pos[k + 1] - pos[k] == pos[c + 1] - pos[c]) return k;
  return c;
}

// Bytes of the spans of one axis of n nodes, kept 8-byte aligned.
int64_t SpanBytes(const int32_t* pos, int32_t n, int32_t shift) {
  int64_t fractions = 0;
  for (int32_t c = 0; c + 1 < n; ++c)
    if (SameWidth(pos, c) == c) fractions += pos[c + 1] - pos[c] + 1;
  const int64_t bytes = (int64_t{65536} >> shift) * 4 + int64_t{n - 1} * int64_t{sizeof(CMM_NODE_CELL)} + fractions * 2;
  return (bytes + 7) & ~int64_t{7};
}

// Lays the spans of one axis out at `at`: a block's first cell is the
// number of nodes up to its first value, less one, and never past the last
// cell; its interior node (nodes are at least 2^shift apart, so there is at
// most one) moves the cell on from its position. The fractions are those of
// BuildCellTable: offset over width, scaled to 65535, rounded half up.
void BuildSpans(CMM_NODE_SPANS* spans, uint8_t* at, const int32_t* pos, int32_t n, int32_t shift) {
  const int32_t count = 65536 >> shift;
  auto* blocks = reinterpret_cast<uint32_t*>(at);
  auto* cells = reinterpret_cast<CMM_NODE_CELL*>(blocks + count);
  auto* fractions = reinterpret_cast<uint16_t*>(cells + (n - 1));
  int32_t used = 0;
  for (int32_t c = 0; c + 1 < n; ++c) {
    const int32_t same = SameWidth(pos, c);
    cells[c].start = pos[c];
    if (same != c) {
      cells[c].fractions = cells[same].fractions;
      continue;
    }
    cells[c].fractions = used;
    const int32_t width = pos[c + 1] - pos[c];
    for (int32_t x = 0; x <= width; ++x) {
      const double r = static_cast<double>(x) / static_cast<double>(width);
      fractions[used + x] = static_cast<uint16_t>(static_cast<int32_t>(r * 65535 + 0.5));
    }
    used += width + 1;
  }
  int32_t c = 0;
  for (int32_t b = 0; b < count; ++b) {
    const int32_t first = b << shift, last = first + (1 << shift) - 1;
    while (c + 1 < n - 1 && pos[c + 1] <= first) ++c;
    const uint32_t node = c + 1 < n - 1 && pos[c + 1] <= last ? static_cast<uint32_t>(pos[c + 1]) : 65536u;
    blocks[b] = node << 8 | static_cast<uint32_t>(c);
  }
  spans->shift = shift;
  spans->blocks = blocks;
  spans->cells = cells;
  spans->fractions = fractions;
}

}  // namespace

int32_t CmmBuildNodeTables(CMM_STAGE_ENGINE* engine) {
  const CMM_CLUT_PARAMS& clut = engine->desc.clut_params;
  const int32_t s = engine->format.in.bits;
  const uint32_t m = clut.method;
  const int32_t axes = clut.in_channels;
  const double scale = m == CMM_CLUT_NEAREST ? 1.0 / 256 : std::ldexp(1.0, s - clut.position_bits);
  const int32_t top = (s > 8 && m != CMM_CLUT_NEAREST) ? 65535 : 255;
  for (int32_t d = 0; d < axes; ++d)
    if (clut.grid_points[d] > kCmmMaxNodes) return CMM_ENGINE_BAD_NODES;

  // Positions of every axis on the input scale; the cell is one byte, and
  // every node must keep a value of its own, or the scans above cannot be
  // made.
  int32_t pos[9][kCmmMaxNodes];
  for (int32_t d = 0; d < axes; ++d) {
    const int32_t n = clut.grid_points[d];
    const double step = (clut.element_type == CMM_ELEMENT_U8 ? 256.0 : 65536.0) / (n - 1);
    for (int32_t j = 0; j < n; ++j) {
      const double p = clut.node_positions ? static_cast<double>(PositionAt(&clut, d, j))
                                           : static_cast<double>(static_cast<int64_t>(step * j));
      pos[d][j] = CmmTrunc(p * scale + 0.5);
    }
    pos[d][0] = 0;
    pos[d][n - 1] = top;
    for (int32_t j = 1; j < n; ++j)
      if (pos[d][j] <= pos[d][j - 1]) return CMM_ENGINE_BAD_NODES;
  }
  // Axes of the same positions share one table, which keeps the tables of a
  // 16-bit stage in cache.
  int32_t same[9];
  int32_t tables = 0;
  for (int32_t d = 0; d < axes; ++d) {
    same[d] = d;
    for (int32_t e = 0; e < d && same[d] == d; ++e)
      if (clut.grid_points[e] == clut.grid_points[d] &&
          std::memcmp(pos[e], pos[d], sizeof(int32_t) * clut.grid_points[d]) == 0)
        same[d] = e;
    tables += same[d] == d ? 1 : 0;
  }
  int64_t entry_bytes = 0;
  if (m == CMM_CLUT_NEAREST)
    entry_bytes = 256 * 4;
  else if (s <= 8)
    entry_bytes = 256 * int64_t{sizeof(CMM_NODE_ENTRY8)};
  else
    entry_bytes = 65536 * int64_t{sizeof(CMM_NODE_ENTRY16)};
  const int64_t head = 8 * int64_t{axes};
  auto* block = static_cast<uint8_t*>(CmmAlloc(head + entry_bytes * tables, 1));
  if (!block) return CMM_ENGINE_NO_MEMORY;
  void** axis = reinterpret_cast<void**>(block);
  uint8_t* next = block + head;
  for (int32_t d = 0; d < axes; ++d) {
    if (same[d] != d) {
      axis[d] = axis[same[d]];
      continue;
    }
    axis[d] = next;
    next += entry_bytes;
    const int32_t* p = pos[d];
    if (m == CMM_CLUT_NEAREST)
      BuildDitherTable(static_cast<int32_t*>(axis[d]), p, top);
    else if (s <= 8)
      BuildCellTable<CMM_NODE_ENTRY8, 255>(static_cast<CMM_NODE_ENTRY8*>(axis[d]), p, top);
    else
      BuildCellTable<CMM_NODE_ENTRY16, 65535>(static_cast<CMM_NODE_ENTRY16*>(axis[d]), p, top);
  }
  engine->node_tables.axis = axis;
  engine->node_tables.axis_block = block;
  if (s <= 8 || m != CMM_CLUT_LINEAR) return CMM_OK;

  // The spans of the 16-bit multilinear members, shared where the tables are.
  int32_t shift[9];
  int64_t bytes = (int64_t{sizeof(CMM_NODE_SPANS)} * axes + 7) & ~int64_t{7};
  for (int32_t d = 0; d < axes; ++d) {
    shift[d] = SpanShift(pos[d], clut.grid_points[d]);
    if (same[d] == d) bytes += SpanBytes(pos[d], clut.grid_points[d], shift[d]);
  }
  auto* spans_block = static_cast<uint8_t*>(CmmAlloc(bytes, 1));
  if (!spans_block) return CMM_ENGINE_NO_MEMORY;
  auto* spans = reinterpret_cast<CMM_NODE_SPANS*>(spans_block);
  next = spans_block + ((int64_t{sizeof(CMM_NODE_SPANS)} * axes + 7) & ~int64_t{7});
  for (int32_t d = 0; d < axes; ++d) {
    if (same[d] != d) {
      spans[d] = spans[same[d]];
      continue;
    }
    BuildSpans(&spans[d], next, pos[d], clut.grid_points[d], shift[d]);
    next += SpanBytes(pos[d], clut.grid_points[d], shift[d]);
  }
  engine->node_tables.spans = spans;
  engine->node_tables.spans_block = spans_block;
  return CMM_OK;
}

int32_t CmmBuildNarrowTable(CMM_STAGE_ENGINE* engine) {
  const CMM_CLUT_PARAMS& clut = engine->desc.clut_params;
  if (clut.method != CMM_CLUT_LINEAR || clut.element_type != CMM_ELEMENT_I32 ||
      (clut.in_channels != 3 && clut.in_channels != 4))
    return CMM_OK;
  int64_t entries = clut.out_channels;
  for (int32_t d = 0; d < clut.in_channels; ++d) entries *= clut.grid_points[d];
  const auto* table = static_cast<const int32_t*>(clut.table);
  for (int64_t k = 0; k < entries; ++k)
    if (table[k] < 0 || table[k] > 65535) return CMM_OK;
  // Three entries more, so a vector of four read at the last node's entries
  // stays inside the copy.
  auto* narrow = static_cast<uint16_t*>(CmmAllocZeroed(entries + 3, sizeof(uint16_t)));
  if (!narrow) return CMM_ENGINE_NO_MEMORY;
  for (int64_t k = 0; k < entries; ++k) narrow[k] = static_cast<uint16_t>(table[k]);
  engine->node_tables.narrow_table = narrow;
  return CMM_OK;
}

int32_t CmmBuildCornerOffsets(CMM_STAGE_ENGINE* engine, CMM_NODE_TABLES* tables) {
  const CMM_CLUT_PARAMS& clut = engine->desc.clut_params;
  const int32_t n = clut.in_channels;
  int64_t strides[9];
  CMM_PIXEL_STEPS steps;
  CmmGetClutSteps(&engine->format, &clut, &steps, strides);
  auto* offsets = static_cast<int32_t*>(CmmAlloc(int64_t{1} << n, sizeof(int32_t)));
  if (!offsets) return CMM_ENGINE_NO_MEMORY;
  for (int32_t k = 0; k < (1 << n); ++k) {
    int64_t sum = 0;
    for (int32_t d = 0; d < n; ++d)
      if (k & (1 << d)) sum += strides[d];
    if (sum > INT32_MAX) {
      CmmFree(offsets);
      return CMM_ENGINE_BAD_CLUT;
    }
    offsets[k] = static_cast<int32_t>(sum);
  }
  tables->corner_offsets = offsets;
  tables->corner_block = offsets;
  return CMM_OK;
}

void CmmFreeNodeTables(CMM_NODE_TABLES* tables) {
  CmmFree(tables->axis_block);
  tables->axis_block = nullptr;
  tables->axis = nullptr;
  CmmFree(tables->spans_block);
  tables->spans_block = nullptr;
  tables->spans = nullptr;
  CmmFree(tables->narrow_table);
  tables->narrow_table = nullptr;
}

void CmmFreeCornerOffsets(CMM_NODE_TABLES* tables) {
  CmmFree(tables->corner_block);
  tables->corner_block = nullptr;
  tables->corner_offsets = nullptr;
}

// ---- Matrix stages --------------------------------------------------------

int32_t CmmCheckMatrixParams(const CMM_MATRIX_PARAMS* matrix) {
  if (matrix->in_channels < 1 || matrix->in_channels > 9 || matrix->out_channels < 1 || matrix->out_channels > 9)
    return CMM_ENGINE_BAD_MATRIX;
  int32_t status = CmmCheckCurveDesc(&matrix->in_curve_desc);
  if (status == CMM_OK) status = CmmCheckCurveDesc(&matrix->out_curve_desc);
  if (status != CMM_OK) return status;
  // Every form is read through its coefficients.
  if (!matrix->coefficients) return CMM_ENGINE_BAD_MATRIX;
  for (int32_t r = 0; r < matrix->in_channels; ++r) {
    if (!matrix->coefficients[r]) return CMM_ENGINE_BAD_MATRIX;
    for (int32_t c = 0; c < matrix->out_channels; ++c)
      if (matrix->coefficients[r][c].den == 0) return CMM_ENGINE_BAD_MATRIX;
  }
  return CMM_OK;
}

namespace {

void** CurveTables(const CMM_CURVE_DESC& desc) {
  return desc.kind == CMM_CURVES_TABLES && desc.first.element_type >= 0 && desc.first.element_type <= 2
             ? desc.first.tables
             : nullptr;
}

}  // namespace

int32_t CmmBuildShaperTables(CMM_STAGE_ENGINE* engine) {
  const CMM_MATRIX_PARAMS& m = engine->desc.matrix_params;
  CMM_SHAPER_TABLES& t = engine->shaper_tables;
  t.in_tables = reinterpret_cast<uint16_t**>(CurveTables(m.in_curve_desc));
  t.matrix_rows = m.in_channels;
  t.matrix_cols = m.out_channels;
  // The kernels read three rows of three: a smaller matrix is padded with 0.
  const int32_t rows = t.matrix_rows > 3 ? t.matrix_rows : 3;
  const int32_t cols = t.matrix_cols > 3 ? t.matrix_cols : 3;
  auto* block = static_cast<uint8_t*>(CmmAllocZeroed(8 * int64_t{rows} + 4 * int64_t{rows} * cols, 1));
  if (!block) return CMM_ENGINE_NO_MEMORY;
  auto** row = reinterpret_cast<int32_t**>(block);
  auto* cells = reinterpret_cast<int32_t*>(block + 8 * int64_t{rows});
  double largest = 0;
  for (int32_t r = 0; r < t.matrix_rows; ++r)
    for (int32_t c = 0; c < t.matrix_cols; ++c) {
      const CMM_RATIONAL q = m.coefficients[r][c];
      const double v = static_cast<double>(q.num) / q.den;
      if (CmmFabs(v) > largest) largest = CmmFabs(v);
    }
  const int32_t k = largest < 2 ? 0 : (largest < 4 ? 1 : 2);
  t.matrix_shift = 14 - k;
  for (int32_t r = 0; r < rows; ++r) {
    row[r] = cells + int64_t{r} * cols;
    if (r >= t.matrix_rows) continue;
    for (int32_t c = 0; c < t.matrix_cols; ++c) {
      const CMM_RATIONAL q = m.coefficients[r][c];
      const double v = static_cast<double>(q.num) / q.den;
      const int32_t fixed = CmmTrunc(v * 16384 + (v >= 0 ? 0.5 : -0.5) + (k == 2 ? 2 : 0));
      row[r][c] = fixed >> k;
    }
  }
  t.matrix = row;
  t.matrix_block = block;
  t.out_tables = reinterpret_cast<uint16_t**>(CurveTables(m.out_curve_desc));
  // Bytes of the output curves: half the cache of the 16-bit entries, and
  // no reduction per pixel.
  const int32_t outs = m.out_channels;
  bool bytes = engine->format.out.bits == 8 && engine->format.out.layout != CMM_LAYOUT_LAB && t.out_tables &&
               outs <= 3 && m.out_curve_desc.first.channels >= outs;
  for (int32_t c = 0; bytes && c < outs; ++c) bytes = t.out_tables[c] != nullptr;
  if (!bytes) return CMM_OK;
  auto* out = static_cast<uint8_t*>(CmmAlloc(int64_t{65536} * outs, 1));
  if (!out) return CMM_ENGINE_NO_MEMORY;
  for (int32_t c = 0; c < outs; ++c) {
    t.out_bytes[c] = out + int64_t{65536} * c;
    for (int32_t u = 0; u < 65536; ++u)
      t.out_bytes[c][u] = static_cast<uint8_t>(cmm_kernel::Nearest8(t.out_tables[c][u]));
  }
  t.bytes_block = out;
  return CMM_OK;
}

void CmmFreeShaperTables(CMM_SHAPER_TABLES* tables) {
  CmmFree(tables->matrix_block);
  tables->matrix_block = nullptr;
  tables->matrix = nullptr;
  CmmFree(tables->bytes_block);
  tables->bytes_block = nullptr;
  for (uint8_t*& b : tables->out_bytes) b = nullptr;
}
