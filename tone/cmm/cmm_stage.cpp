/*
 * Prepares the stages of a colour transform for the engine that runs them. The format functions
 * check the caller's pixel types and row sizes against the transform's colour spaces and decode
 * them into a stage format. CmmFillStageDesc then turns a stage into an engine description, either
 * a lookup table or curves around a matrix, and leaves any memory it had to build in slot->tables.
 * CmmBuildEngineCurves produces standalone curve tables, and CmmRunDirectStage bypasses the
 * descriptions and runs the stage's pipeline on a row of pixels.
 */
#include "tone/cmm/cmm_stage.h"

#include <cstring>

#include "tone/cmm/cmm_link.h"

// ---- Colour spaces and pixel types ------------------------------------------

int32_t CmmSpaceChannels(int32_t space) {
  switch (space) {
    case CMM_SPACE_GRAY: return 1;
    case CMM_SPACE_RGB:
    case CMM_SPACE_LAB:
    case CMM_SPACE_XYZ:
    case CMM_SPACE_OTHER3: return 3;
    case CMM_SPACE_CMYK:
    case 8: return 4;
    case CMM_SPACE_2CLR: return 2;
    // Spaces 9 to 19 have 5 to 15 channels, hence the offset of 4. An unknown space counts as one
    // channel here, while CmmSpaceLayout reports it as -1.
    default: return space >= 9 && space <= 19 ? space - 4 : 1;
  }
}

int32_t CmmSpaceLayout(int32_t space) {
  switch (space) {
    case CMM_SPACE_GRAY: return CMM_LAYOUT_GRAY;
    case CMM_SPACE_RGB:
    case CMM_SPACE_2CLR:
    case CMM_SPACE_OTHER3: return CMM_LAYOUT_RGB;
    case CMM_SPACE_LAB: return CMM_LAYOUT_LAB;
    case CMM_SPACE_XYZ: return CMM_LAYOUT_XYZ;
    case CMM_SPACE_CMYK: return CMM_LAYOUT_CMYK;
    case 8: return CMM_LAYOUT_4CLR;
    // The layouts 13 to 23 match what CmmDecodePixelType derives for types 37 to 69, so the two
    // formulas must change together.
    default: return space >= 9 && space <= 19 ? space + 4 : -1;
  }
}

namespace {

bool In(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

bool RgbType(int32_t type) { return In(type, 0, 8) || In(type, 17, 19) || In(type, 22, 27); }

}  // namespace

bool CmmTypeFitsSpace(int32_t type, int32_t space) {
  switch (space) {
    case CMM_SPACE_GRAY: return type == 15 || type == 20 || type == 21;
    case CMM_SPACE_RGB:
    case CMM_SPACE_OTHER3: return RgbType(type);
    case CMM_SPACE_LAB: return In(type, 12, 14);
    case CMM_SPACE_XYZ: return In(type, 28, 30);
    case CMM_SPACE_CMYK: return In(type, 9, 11);
    case 8: return In(type, 9, 11) || In(type, 34, 36);
    default:
      if (!In(space, 9, 19)) return false;
      // Each of these spaces owns three consecutive types, one per sample order: space 9 has 37 to
      // 39 and space 19 has 67 to 69.
      return In(type, 37 + 3 * (space - 9), 39 + 3 * (space - 9));
  }
}

// Fills in layout, bits and byte order; row bytes and samples per pixel remain the caller's
// business. A type outside 0 to 69 changes nothing, so side should hold sensible values
// beforehand.
void CmmDecodePixelType(int32_t type, CMM_SAMPLE_FORMAT* side) {
  // Layout of each type below 37, and its width: 0 for 8-bit samples, 1 for
  // big-endian and 2 for little-endian 16-bit samples.
  static constexpr int8_t kLayout[37] = {0, 1, 2, 0, 0, 1, 1, 2, 2, 7, 7, 7, 6, 6, 6, 10, 8, 3, 4,
                                         5, 10, 10, 3, 3, 4, 4, 5, 5, 9, 9, 9, 11, 11, 11, 12, 12, 12};
  static constexpr int8_t kOrder[37] = {0, 0, 0, 1, 2, 1, 2, 1, 2, 0, 1, 2, 0, 1, 2, 0, 0, 0, 0,
                                        0, 1, 2, 1, 2, 1, 2, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2};
  if (type < 0 || type > 69) return;
  int32_t order;
  if (type < 37) {
    side->layout = kLayout[type];
    order = kOrder[type];
  } else {
    // Types from 37 on come in groups of three, the quotient choosing the layout and the remainder
    // the byte order: type 41 gives layout 14 and order 1, which means 16-bit big-endian samples.
    side->layout = 13 + (type - 37) / 3;
    order = (type - 37) % 3;
  }
  side->bits = order == 0 ? 8 : 16;
  side->byte_order = order;
}

// ---- Format check -------------------------------------------------------------

int32_t CmmCheckFormatSizes(const CMM_PIXEL_FORMAT* pf, int32_t in_channels, int32_t out_channels) {
  CMM_SAMPLE_FORMAT in{}, out{};
  CmmDecodePixelType(pf->in_type, &in);
  CmmDecodePixelType(pf->out_type, &out);
  // A pixel holds every sample of its type's layout (4 for the layouts with
  // an extra sample) as well as every channel of its colour space.
  const int32_t in_need = in_channels > CmmLayoutSamples(in.layout) ? in_channels : CmmLayoutSamples(in.layout);
  const int32_t out_need = out_channels > CmmLayoutSamples(out.layout) ? out_channels : CmmLayoutSamples(out.layout);
  if (pf->in_samples < in_need || pf->out_samples < out_need || pf->in_samples > 16 || pf->out_samples > 16)
    return CMM_ERR_PIXEL_FORMAT;
  // The product is formed in double because rows times width can exceed 32 bits.
  if (static_cast<double>(pf->rows) * static_cast<double>(pf->width) > 9e10) return CMM_ERR_PIXEL_FORMAT;
  // The kernels and the swap buffer read a whole row of width pixels.
  if (int64_t{pf->width} * pf->in_samples * (in.bits / 8) > pf->in_row_bytes ||
      int64_t{pf->width} * pf->out_samples * (out.bits / 8) > pf->out_row_bytes)
    return CMM_ERR_PIXEL_FORMAT;
  return CMM_OK;
}

// Types are matched with the transform's spaces before any size is looked at, so a wrong type is
// reported as CMM_ERR_PIXEL_TYPE even when the rows are too short as well.
int32_t CmmCheckFormat(const CMM_TRANSFORM* t, const CMM_PIXEL_FORMAT* pf) {
  if (!CmmTypeFitsSpace(pf->in_type, t->in_space)) return CMM_ERR_PIXEL_TYPE;
  if (t->flags.flags & CMM_FLAG_INDEX) {
    // An index transform writes one distance per pixel, so the output must be type 15, one of the
    // gray types, whatever the output space is.
    if (pf->out_type != 15) return CMM_ERR_PIXEL_TYPE;
  } else if (!CmmTypeFitsSpace(pf->out_type, t->out_space)) {
    return CMM_ERR_PIXEL_TYPE;
  }
  return CmmCheckFormatSizes(pf, CmmSpaceChannels(t->in_space), CmmSpaceChannels(t->out_space));
}

int32_t CmmStageLayouts(const CMM_TRANSFORM_STAGE* stage, uint32_t engine_flags, int32_t* in_layout,
                        int32_t* out_layout) {
  // This flag overrides the stage's own spaces, so it has to be tested before the kind. In the
  // other cases a space without a layout yields -1.
  if (engine_flags & CMM_FLAG_PCS_LAB) {
    *in_layout = CMM_LAYOUT_LAB;
    *out_layout = CMM_LAYOUT_CMYK;
  } else if (stage->kind == CMM_KIND_SAMPLED) {
    *in_layout = CmmSpaceLayout(stage->sampled.in_space);
    *out_layout = CmmSpaceLayout(stage->sampled.out_space);
  } else {
    const CMM_PIPELINE& p = stage->pipeline;
    *in_layout = CmmSpaceLayout(p.stages[0].in_space);
    *out_layout = CmmSpaceLayout(p.stages[p.count - 1].out_space);
  }
  return CMM_OK;
}

// Layout and sample width come from the pixel types, whereas row bytes and samples per pixel are
// taken as given, since pixels may carry more samples than their layout names.
int32_t CmmStageFormatFromPixels(const CMM_PIXEL_FORMAT* pf, CMM_STAGE_FORMAT* out) {
  out->width = pf->width;
  out->rows = pf->rows;
  CmmDecodePixelType(pf->in_type, &out->in);
  CmmDecodePixelType(pf->out_type, &out->out);
  out->in.row_bytes = pf->in_row_bytes;
  out->in.samples_per_pixel = pf->in_samples;
  out->out.row_bytes = pf->out_row_bytes;
  out->out.samples_per_pixel = pf->out_samples;
  return CMM_OK;
}

// ---- Stage descriptions -------------------------------------------------------

namespace {

// Number of distinct input codes, and so of table entries, for a sample width; any width but 16 is
// treated as 8-bit.
int32_t Nodes(int32_t bits) { return bits == 16 ? 65536 : 256; }

// The description points at the sampled table and node positions held by the stage, without
// copying them. Memory is allocated in two cases, rescaled positions and a finer one-input table,
// and is then handed to slot->tables.
int32_t FillClutStage(const CMM_TRANSFORM* t, const CMM_TRANSFORM_STAGE* stage, CMM_STAGE_DESC* desc,
                      const CMM_STAGE_FORMAT* format, CMM_ENGINE_STAGE* slot) {
  const CMM_SAMPLED_CLUT& sampled = stage->sampled;
  desc->kind = CMM_ENGINE_CLUT;
  CMM_CLUT_PARAMS& c = desc->clut_params;
  c.element_type = CMM_ELEMENT_I32;
  c.in_curve_desc.kind = CMM_CURVES_NONE;
  c.out_curve_desc.kind = CMM_CURVES_NONE;
  c.position_bits = 16;
  c.in_channels = sampled.clut.in_channels;
  c.grid_points = sampled.clut.grid_points;
  c.out_channels = sampled.clut.out_channels;
  c.table = sampled.clut.table;
  // The node set's positions, when it is the grid the table was sampled on.
  const CMM_NODE_SET& set = stage->node_set;
  // Positions are used just when they describe this very table: 4-byte values, the same number of
  // axes and the same count on each axis. Otherwise the description carries no node set and the
  // grid is taken as uniform.
  bool placed = set.block && set.nodes && set.value_type == CMM_ELEMENT_I32 && set.axes == c.in_channels;
  for (int32_t a = 0; placed && a < c.in_channels; ++a) placed = set.counts[a] == c.grid_points[a];
  c.node_positions = placed ? set.nodes : nullptr;

  const bool small_out = c.out_channels == 1 || c.out_channels == 3 || c.out_channels == 4;
  const bool tetra = sampled.in_space == CMM_SPACE_RGB && small_out;
  // Precision trades speed for smoothness. Level 0 takes the nearest node for 3 or 4 inputs, level
  // 1 allows tetrahedral interpolation for RGB input, and levels 2 and 4 allow it just with
  // CMM_FLAG_NO_BALANCE. The remaining cases interpolate linearly.
  switch (t->precision) {
    case 0: c.method = (c.in_channels == 3 || c.in_channels == 4) && small_out ? CMM_CLUT_NEAREST : CMM_CLUT_LINEAR; break;
    case 1: c.method = tetra ? CMM_CLUT_TETRA : CMM_CLUT_LINEAR; break;
    case 2:
    case 4: c.method = tetra && (t->flags.flags & CMM_FLAG_NO_BALANCE) ? CMM_CLUT_TETRA : CMM_CLUT_LINEAR; break;
    default: c.method = CMM_CLUT_LINEAR; break;
  }

  // A byte x is the 16-bit x * 257, so an 8-bit row finds the node sampled
  // at 16-bit P at code P / 257, not P / 256: the positions are handed over
  // as P * 256 / 257, which the node tables read as P / 257 rounded.
  if (format->in.bits == 8 && c.in_channels > 1 && c.in_channels <= 9) {
    int64_t total = 0;
    for (int32_t a = 0; a < c.in_channels; ++a) total += c.grid_points[a];
    // One block holds the per-axis pointers followed by the 4-byte positions, so freeing
    // slot->tables releases both.
    auto* block = static_cast<uint8_t*>(CmmAlloc(8 * int64_t{c.in_channels} + 4 * total, 1));
    if (!block) return CMM_ERR_MEMORY;
    slot->tables = block;
    auto** axes = reinterpret_cast<int32_t**>(block);
    int32_t* next = reinterpret_cast<int32_t*>(block + 8 * int64_t{c.in_channels});
    for (int32_t a = 0; a < c.in_channels; ++a) {
      const int32_t n = c.grid_points[a];
      axes[a] = next;
      next += n;
      for (int32_t j = 0; j < n; ++j) {
        const int64_t p = placed ? static_cast<const int32_t*>(set.nodes[a])[j] : int64_t{65536} * j / (n - 1);
        // Adding 128 before dividing rounds partly upwards. The middle of 17 even nodes, 32768,
        // becomes 32640, which is 127.5 * 256, and 127.5 is also where 32768 / 257 lies.
        axes[a][j] = static_cast<int32_t>((p * 256 + 128) / 257);
      }
      // The formula would put an even grid's last node at 65281 and leave the codes above it
      // outside the grid, so the end is pinned to the top of the range.
      axes[a][n - 1] = 65535;
    }
    c.node_positions = reinterpret_cast<void**>(axes);
  }

  // One input reads one node per input code: a coarser table (a chain that
  // begins with gray) is sampled again onto that many nodes.
  const int32_t codes = Nodes(format->in.bits);
  // Needs exactly one input while the branch above needs more than one, so slot->tables is set at
  // most once and no block is lost.
  if (c.in_channels == 1 && (format->in.bits == 8 || format->in.bits == 16) && c.grid_points[0] != codes) {
    CMM_SAMPLED_CLUT fine;
    if (CmmResampleTable(&sampled, codes, CMM_EVAL_KEEP_NEGATIVE, t->pcs_version, &fine) != CMM_OK)
      return CMM_ERR_MEMORY;
    // The slot takes over the resampled block, which also contains the new grid counts. Old node
    // positions would no longer fit the finer grid, so they are dropped.
    slot->tables = fine.table_block;
    c.grid_points = fine.clut.grid_points;
    c.table = fine.clut.table;
    c.node_positions = nullptr;
  }
  return CMM_OK;
}

// Turns a space without a layout into 0 samples, which FillMatrixStage then rejects.
int32_t LayoutSamplesOf(int32_t space) {
  const int32_t layout = CmmSpaceLayout(space);
  return layout < 0 ? 0 : CmmLayoutSamples(layout);
}

// A curve element's channel c at v, on the given widths, within 0..65535;
// channels it does not have pass v unchanged.
int32_t CurveAt(const CMM_PIPELINE_STAGE& s, int32_t c, int32_t v, int32_t in_bits, int32_t out_bits) {
  int32_t out = v;
  CMM_FIXED_IO io{in_bits, out_bits, &v, &out};
  if (s.kind == CMM_STAGE_CURVES && c < s.curves.channels)
    CmmCurveByClut(&s.curves, c, &io);
  else if (s.kind == CMM_STAGE_PARAMETRIC && c < s.parametric.channels)
    CmmEvalParametricCurve(&s.parametric.curves[c], &io);
  // The results are stored in 16-bit tables, where a value outside the range would wrap around.
  return out < 0 ? 0 : (out > 65535 ? 65535 : out);
}

void FillCurveTables(const CMM_PIPELINE_STAGE& s, uint16_t** tables, int32_t count, int32_t entries, int32_t in_bits,
                     int32_t out_bits) {
  // A byte x is the 16-bit x * 257, so that 255 reaches the curve's end; read
  // as 8-bit fixed point it would stop at 255 / 256.
  const bool bytes = entries == 256 && in_bits == 8;
  for (int32_t c = 0; c < count; ++c)
    for (int32_t v = 0; v < entries; ++v)
      tables[c][v] = static_cast<uint16_t>(bytes ? CurveAt(s, c, v * 257, 16, out_bits) : CurveAt(s, c, v, in_bits, out_bits));
}

bool IsCurve(const CMM_PIPELINE_STAGE& s) { return s.kind == CMM_STAGE_CURVES || s.kind == CMM_STAGE_PARAMETRIC; }

// Reduces the pipeline to input tables, a 3 by 3 matrix and output tables, all in one block owned
// by slot->tables. Everything starts as identity, so a part for which the pipeline has no element
// passes values through.
int32_t FillMatrixStage(const CMM_TRANSFORM* t, const CMM_TRANSFORM_STAGE* stage, CMM_STAGE_DESC* desc,
                        const CMM_STAGE_FORMAT* format, CMM_ENGINE_STAGE* slot) {
  const CMM_PIPELINE& el = stage->pipeline;
  const uint32_t w = t->flags.flags;
  const int32_t n = Nodes(format->in.bits);
  const int32_t n_in = LayoutSamplesOf(el.stages[0].in_space);
  const int32_t n_out = LayoutSamplesOf(el.stages[el.count - 1].out_space);
  if (n_in < 1 || n_out < 1) return CMM_ERR_MEMORY;
  // Block order is three row pointers, the table pointers, nine matrix cells, then the 16-bit
  // entries. Keeping the entries last leaves the pointers and cells aligned. Input tables have one
  // entry per input code, while output tables have 65536 whatever the output width.
  const int64_t heads = 8 * (3 + int64_t{n_in} + n_out) + int64_t{sizeof(CMM_RATIONAL)} * 9;
  const int64_t bytes = heads + 2 * (int64_t{n_in} * n + int64_t{n_out} * 65536);
  auto* block = static_cast<uint8_t*>(CmmAlloc(bytes, 1));
  if (!block) return CMM_ERR_MEMORY;
  slot->tables = block;
  auto** rows = reinterpret_cast<CMM_RATIONAL**>(block);
  auto** in_tables = reinterpret_cast<uint16_t**>(block + 24);
  auto** out_tables = reinterpret_cast<uint16_t**>(block + 24 + 8 * int64_t{n_in});
  auto* cells = reinterpret_cast<CMM_RATIONAL*>(block + 24 + 8 * (int64_t{n_in} + n_out));
  auto* entries = reinterpret_cast<uint16_t*>(block + heads);
  for (int32_t r = 0; r < 3; ++r) rows[r] = cells + 3 * r;
  for (int32_t c = 0; c < n_in; ++c) in_tables[c] = entries + int64_t{c} * n;
  for (int32_t c = 0; c < n_out; ++c) out_tables[c] = entries + int64_t{n_in} * n + int64_t{c} * 65536;

  // Identity until an element says otherwise.
  for (int32_t k = 0; k < 9; ++k) cells[k] = {k % 4 == 0 ? 65536 : 0, 65536};
  for (int32_t c = 0; c < n_in; ++c)
    for (int32_t v = 0; v < n; ++v) in_tables[c][v] = static_cast<uint16_t>(n == 256 ? v * 257 : v);
  for (int32_t c = 0; c < n_out; ++c)
    for (int32_t v = 0; v < 65536; ++v) out_tables[c][v] = static_cast<uint16_t>(v);

  const bool to_pcs = (w & CMM_FLAG_DEVICE_TO_PCS) != 0;
  const bool pcs = (w & (CMM_FLAG_DEVICE_TO_PCS | CMM_FLAG_PCS_TO_DEVICE)) != 0;
  // The widths are fixed-point fraction bits. Connection-space values use 15, so 1.0 is 32768 and
  // a 16-bit entry still has room above it. Input read from that space therefore drops one bit,
  // and both table sides must agree on the width used around the matrix.
  const int32_t in_read = format->in.bits - ((w & CMM_FLAG_PCS_TO_DEVICE) ? 1 : 0);
  const int32_t in_write = pcs ? 15 : 16;
  const int32_t out_read = pcs ? 15 : 16;
  const int32_t out_write = to_pcs ? 15 : 16;

  // White and black scaling have no place in the stage: the elements that
  // remain decide, and a list of two is a curve and a matrix in either order.
  auto scaling = [](const CMM_PIPELINE_STAGE& s) {
    return s.kind == CMM_STAGE_WHITE_SCALE || s.kind == CMM_STAGE_BLACK_POINT;
  };
  int32_t count = 0;
  for (int32_t i = 0; i < el.count; ++i) count += scaling(el.stages[i]) ? 0 : 1;
  const bool two = count == 2;
  bool have_matrix = false;
  int32_t position = 0;
  for (int32_t i = 0; i < el.count; ++i) {
    const CMM_PIPELINE_STAGE& s = el.stages[i];
    // Skipped elements must not advance position, or a curve behind a leading white scale would no
    // longer count as the first element.
    if (scaling(s)) continue;
    if (s.kind == CMM_STAGE_MATRIX) {
      CMM_RATIONAL m[9];
      for (int32_t k = 0; k < 9; ++k)
        m[k] = (k / 3 < s.matrix.rows && k % 3 < s.matrix.cols) ? s.matrix.coefficients[k / 3][k % 3] : cells[k];
      if (!have_matrix) {
        std::memcpy(cells, m, sizeof(m));
      } else {
        CMM_RATIONAL first[9];
        // The combined matrix is written into cells, which also holds the first matrix, so the
        // first one is copied out before the call.
        std::memcpy(first, cells, sizeof(first));
        CmmAdaptMatrix(14, first, m, cells);
      }
      have_matrix = true;
    } else if (IsCurve(s)) {
      // With two elements the transform's direction decides, not their order: towards the
      // connection space the curve feeds the matrix, otherwise it follows it. In other lists the
      // first element goes to the input side, so curve, matrix, curve fills both sides.
      const bool input_side = two ? to_pcs : position == 0;
      if (input_side)
        FillCurveTables(s, in_tables, n_in, n, in_read, in_write);
      else
        FillCurveTables(s, out_tables, n_out, 65536, out_read, out_write);
    }
    ++position;
  }

  desc->kind = CMM_ENGINE_MATRIX;
  CMM_MATRIX_PARAMS& m = desc->matrix_params;
  m.form = 0;
  // These descriptors point into the block, so the description can be used just as long as
  // slot->tables is kept.
  m.in_curve_desc = CMM_CURVE_DESC{CMM_CURVES_TABLES, {1, n_in, in_read, in_write, reinterpret_cast<void**>(in_tables)}, {}};
  m.in_channels = 3;
  m.out_channels = 3;
  m.coefficients = rows;
  m.out_curve_desc =
      CMM_CURVE_DESC{CMM_CURVES_TABLES, {1, n_out, out_read, out_write, reinterpret_cast<void**>(out_tables)}, {}};
  return CMM_OK;
}

// Samples the whole pipeline into a table instead of describing its elements. Whatever goes wrong
// in sampling is reported as CMM_ERR_MEMORY.
int32_t FillOneChannelStage(const CMM_TRANSFORM_STAGE* stage, CMM_STAGE_DESC* desc, const CMM_STAGE_FORMAT* format,
                            CMM_ENGINE_STAGE* slot) {
  const CMM_PIPELINE& el = stage->pipeline;
  // One node per input code for a single input; a stage of more inputs (a
  // gray profile read from the connection space) keeps an ordinary grid.
  const int32_t inputs = CmmStageChannelCount(el.stages[0].in_space);
  int32_t counts[kCmmMaxChannels];
  // One node per code makes a single input an exact lookup. Using that many nodes on three axes
  // would be enormous, since even 256 each makes over 16 million nodes, against 35937 for 33.
  for (int32_t& v : counts) v = inputs == 1 ? Nodes(format->in.bits) : 33;
  const CMM_SAMPLING_SPEC sampling{CMM_GRID_UNIFORM, CMM_ELEMENT_I32, 16, counts, {}};
  const uint32_t options = 0;
  CMM_SAMPLED_CLUT sampled;
  if (CmmSamplePipeline(&sampling, &el, &options, &sampled, 0) != CMM_OK) return CMM_ERR_MEMORY;
  slot->tables = sampled.table_block;
  desc->kind = CMM_ENGINE_CLUT;
  CMM_CLUT_PARAMS& c = desc->clut_params;
  c.element_type = CMM_ELEMENT_I32;
  c.method = CMM_CLUT_LINEAR;
  c.in_curve_desc.kind = CMM_CURVES_NONE;
  c.out_curve_desc.kind = CMM_CURVES_NONE;
  c.in_channels = sampled.clut.in_channels;
  // These counts are the copy inside the sampled block, not the local counts array, so they remain
  // valid after the return.
  c.grid_points = sampled.clut.grid_points;
  c.position_bits = 16;
  c.out_channels = sampled.clut.out_channels;
  c.node_positions = nullptr;
  c.table = sampled.clut.table;
  return CMM_OK;
}

}  // namespace

// A kind without a case leaves desc and slot untouched and still returns CMM_OK, so callers have
// to look at stage->kind before using desc. Where nothing had to be allocated, slot->tables keeps
// the value it came in with.
int32_t CmmFillStageDesc(const CMM_TRANSFORM* transform, const CMM_TRANSFORM_STAGE* stage, CMM_STAGE_DESC* desc,
                         const CMM_STAGE_FORMAT* format, CMM_ENGINE_STAGE* slot) {
  switch (stage->kind) {
    case CMM_KIND_SAMPLED: return FillClutStage(transform, stage, desc, format, slot);
    case CMM_KIND_MATRIX_SHAPER: return FillMatrixStage(transform, stage, desc, format, slot);
    case CMM_KIND_ONE_CHANNEL: return FillOneChannelStage(stage, desc, format, slot);
    default: return CMM_OK;
  }
}

// ---- Engine curve sets ---------------------------------------------------------

int32_t CmmBuildEngineCurves(const CMM_CURVE_STAGE* curves, int32_t bits, CMM_CURVE_SET** out, int32_t lab_first) {
  if (!curves || !out) return CMM_ERR_ARGUMENT;
  *out = nullptr;
  // Any width other than 8 gets 65536 entries of two bytes, while 8 gets 256 entries of one byte.
  const bool wide = bits != 8;
  const int32_t length = wide ? 65536 : 256;
  const int32_t width = wide ? 2 : 1;
  const int32_t count = curves->channels;
  if (count < 1 || count > kCmmMaxChannels) return CMM_ERR_MEMORY;
  // The record takes the first 64 bytes and the table pointers follow. With three channels the
  // tables begin at byte 88, and CmmFreeEngineCurves releases everything with one free.
  const int64_t head = 64 + 8 * int64_t{count};
  auto* block = static_cast<uint8_t*>(CmmAlloc(head + int64_t{count} * length * width, 1));
  if (!block) return CMM_ERR_MEMORY;
  static_assert(sizeof(CMM_CURVE_SET) <= 64, "the record fits in front of its tables");
  auto* set = reinterpret_cast<CMM_CURVE_SET*>(block);
  set->wide = wide ? 1 : 0;
  set->count = count;
  set->entry_bits = wide ? 16 : 8;
  set->in_bits = bits;
  set->tables = reinterpret_cast<void**>(block + 64);
  for (int32_t c = 0; c < count; ++c) {
    uint8_t* table = block + head + int64_t{c} * length * width;
    set->tables[c] = table;
    // Gives the first Lab channel the other scaling of CmmResampleCurve, which reaches the curve's
    // last entry before the last code. The remaining channels map end to end.
    const int32_t mode = lab_first && c == 0 ? 1 : 0;
    for (int32_t j = 0; j < length; ++j) {
      const uint16_t v = CmmResampleCurve(curves->entry_counts[c], curves->tables[c], length, j, mode);
      if (wide)
        reinterpret_cast<uint16_t*>(table)[j] = v;
      else
        table[j] = static_cast<uint8_t>(v >> 8);
    }
  }
  *out = set;
  return CMM_OK;
}

void CmmFreeEngineCurves(CMM_CURVE_SET* set) { CmmFree(set); }

// ---- Direct runs -----------------------------------------------------------------

int32_t CmmRunDirectStage(const CMM_TRANSFORM* transform, int32_t stage, const CMM_STAGE_FORMAT* format,
                          const void* src, void* dst) {
  // Runs a single row: width is passed on but rows is not, so the caller steps through the rows
  // itself. Sample counts come from the layouts rather than from samples_per_pixel.
  const CMM_RUN_FORMAT run{format->in.bits, format->out.bits, CmmLayoutSamples(format->in.layout),
                           CmmLayoutSamples(format->out.layout)};
  return CmmRunPipelinePixels(&transform->stages[stage].pipeline, &run, format->width, src, dst);
}
