/*
 * Prepares, runs and frees a chain of colour stages made of matrices, interpolated tables, curves,
 * scalings and black point mapping. CmmPrepareStageWork fills one work record per stage with
 * buffers and derived tables, and must succeed before CmmRunStages is called; CmmFreeStageWork
 * releases them. A run copies the outputs of one stage into the inputs of the next, converts
 * between XYZ and Lab where neighbours differ, and calls the evaluator for the stage kind. Values
 * travel as 32-bit integers on a 28-bit scale, with XYZ on a 27-bit scale. The evaluators write
 * into the work records, so one set of records serves one run at a time.
 */
#include "tone/cmm/cmm_pipeline.h"

#include <cstring>

namespace {

constexpr double kTwo28 = 268435456.0;

bool IsNegative(int32_t v) { return v < 0; }

// The sign handling of mirrored curves: a negative input gives its result
// negated, or, in index mode, the positive value; never less than 0 there.
int32_t Mirror(int32_t result, bool negative, uint32_t flags) {
  if (!negative) return result;
  // For example, a magnitude that maps to 300 comes back as -300, or as 300 in index mode.
  if (result <= 0) return 0;
  return (flags & CMM_EVAL_INDEX) ? result : -result;
}

// INT32_MIN has no positive counterpart in 32 bits, so it maps to the largest value instead of
// overflowing on negation.
int32_t Magnitude(int32_t v) { return v == INT32_MIN ? INT32_MAX : (v < 0 ? -v : v); }

}  // namespace

int32_t CmmStageChannelCount(int32_t space) {
  switch (space) {
    case CMM_SPACE_GRAY: return 1;
    case CMM_SPACE_RGB:
    case CMM_SPACE_LAB:
    case CMM_SPACE_XYZ:
    case CMM_SPACE_3CH:
    case CMM_SPACE_OTHER3: return 3;
    case CMM_SPACE_CMYK: return 4;
    case CMM_SPACE_2CLR: return 2;
    // Codes 8 to 19 stand for 4 to 15 channels. An unknown code counts as 0 channels, so a run
    // copies nothing for it.
    default: return (space >= 8 && space <= 19) ? space - 4 : 0;
  }
}

void CmmStageChannels(const CMM_PIPELINE* pipeline, int32_t i, int32_t* in, int32_t* out) {
  const CMM_PIPELINE_STAGE& s = pipeline->stages[i];
  if (in) *in = CmmStageChannelCount(s.in_space);
  if (out) *out = CmmStageChannelCount(s.out_space);
}

// ---- Matrix preparation -------------------------------------------------

namespace {

bool ToDoubles(const CMM_RATIONAL m[9], double d[9]) {
  for (int i = 0; i < 9; ++i) {
    // One zero denominator rejects the whole matrix; d may then be partly filled and must not be
    // used.
    if (m[i].den == 0) return false;
    d[i] = static_cast<double>(m[i].num) / m[i].den;
  }
  return true;
}

double Determinant(const double m[9]) {
  return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
         m[2] * (m[3] * m[7] - m[4] * m[6]);
}

// Adjugate divided by the determinant. det must not be 0, and out must not overlap m, whose
// elements are read until the last line.
void Invert(const double m[9], double det, double out[9]) {
  out[0] = (m[4] * m[8] - m[5] * m[7]) / det;
  out[1] = (m[2] * m[7] - m[1] * m[8]) / det;
  out[2] = (m[1] * m[5] - m[2] * m[4]) / det;
  out[3] = (m[5] * m[6] - m[3] * m[8]) / det;
  out[4] = (m[0] * m[8] - m[2] * m[6]) / det;
  out[5] = (m[2] * m[3] - m[0] * m[5]) / det;
  out[6] = (m[3] * m[7] - m[4] * m[6]) / det;
  out[7] = (m[1] * m[6] - m[0] * m[7]) / det;
  out[8] = (m[0] * m[4] - m[1] * m[3]) / det;
}

}  // namespace

// src and dst may be the same array, since the work is done in local doubles. On an error dst is
// left untouched.
int32_t CmmInvertMatrix(const CMM_RATIONAL src[9], CMM_RATIONAL dst[9]) {
  double m[9];
  if (!ToDoubles(src, m)) return CMM_ERR_UNSUPPORTED;
  double det = Determinant(m);
  double inv[9];
  if (det == 0) {
    // An unusable matrix becomes the inverse of the D50 diagonal.
    const double d50[9] = {kCmmD50X, 0, 0, 0, kCmmD50Y, 0, 0, 0, kCmmD50Z};
    Invert(d50, Determinant(d50), inv);
  } else {
    Invert(m, det, inv);
  }
  for (int i = 0; i < 9; ++i) dst[i] = {CmmTrunc(inv[i] * 65536), 0x10000};
  return CMM_OK;
}

// Makes the three coefficients of a row add up to the D50 white, so that equal full device values
// give exactly that white. The shortfall is shared equally: an X row that adds up to 0.9612 gets
// 0.001 on each coefficient. The second pass removes what rounding left.
int32_t CmmBalanceRgbToXYZ(CMM_RATIONAL m[9]) {
  double d[9];
  if (!ToDoubles(m, d)) return CMM_ERR_UNSUPPORTED;
  const double target[3] = {kCmmD50X, kCmmD50Y, kCmmD50Z};
  for (int pass = 0; pass < 2; ++pass)
    for (int j = 0; j < 3; ++j) {
      double s = d[3 * j] + d[3 * j + 1] + d[3 * j + 2];
      for (int k = 0; k < 3; ++k) d[3 * j + k] += (target[j] - s) / 3;
    }
  for (int i = 0; i < 9; ++i) m[i] = {CmmTrunc(d[i] * kTwo28 + 0.5), 1 << 28};
  return CMM_OK;
}

// Makes each row give 1 for the D50 white. The correction is divided by the plain row sum, not by
// the weighted sum t, so one pass only comes closer and several are needed. A row of 2, 0, 0 has t
// = 1.9284 and becomes 1.0716, then about 1.0384.
int32_t CmmBalanceXYZToRgb(CMM_RATIONAL m[9]) {
  double d[9];
  if (!ToDoubles(m, d)) return CMM_ERR_UNSUPPORTED;
  for (int pass = 0; pass < 5; ++pass)
    for (int j = 0; j < 3; ++j) {
      double* row = d + 3 * j;
      double t = row[0] * kCmmD50X + row[1] + row[2] * kCmmD50Z;
      double s = row[0] + row[1] + row[2];
      // A row that adds up to 0 gives no proportions to share the correction by, so it stays as it
      // is.
      if (s == 0) continue;
      for (int k = 0; k < 3; ++k) row[k] += (1 - t) * row[k] / s;
    }
  for (int i = 0; i < 9; ++i) m[i] = {CmmTrunc(d[i] * kTwo28), 1 << 28};
  return CMM_OK;
}

// Computes b times a, which applies a first, in fixed point with bits fraction bits. bits may be
// at most 30, because the denominator has to fit in an int32_t.
int32_t CmmAdaptMatrix(int32_t bits, const CMM_RATIONAL a[9], const CMM_RATIONAL b[9], CMM_RATIONAL out[9]) {
  double da[9], db[9];
  if (!ToDoubles(a, da) || !ToDoubles(b, db)) return CMM_ERR_UNSUPPORTED;
  const double c = static_cast<double>(int64_t{1} << bits);
  int64_t v[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double sum = 0;
      for (int k = 0; k < 3; ++k) sum += db[3 * i + k] * da[3 * k + j];
      v[3 * i + j] = CmmTrunc(c * sum);
    }
  // Rows are stretched to add up to exactly 1.0, in proportion to their elements. With 16 bits,
  // 30000, 20000, 15000 is 536 short and gains 247, 165 and 124. The second pass picks up a
  // remainder left by rounding.
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < 3; ++i) {
      int64_t* row = v + 3 * i;
      const double s = static_cast<double>(row[0] + row[1] + row[2]);
      const double o = s;
      if (s == 0) continue;
      for (int k = 0; k < 3; ++k) {
        double delta = (c > o ? (c - o) : (o - c)) * row[k] / s;
        int32_t step = CmmTrunc(delta + 0.5);
        row[k] += c > o ? step : -step;
      }
    }
  for (int i = 0; i < 9; ++i) out[i] = {CmmSaturate(v[i]), static_cast<int32_t>(c)};
  return CMM_OK;
}

// ---- Preparation --------------------------------------------------------

namespace {

// Allocates at least one element, so a count of 0 still gives a pointer and null can only mean
// that memory ran out. The work record owns the result.
template <class T>
bool Take(T** out, int64_t count) {
  *out = static_cast<T*>(CmmAllocZeroed(count > 0 ? count : 1, sizeof(T)));
  return *out != nullptr;
}

int32_t PrepareMatrix(const CMM_PIPELINE_STAGE& s, CMM_STAGE_WORK* w) {
  const CMM_MATRIX_STAGE& m = s.matrix;
  if (m.rows < 1 || m.rows > 3 || m.cols < 1 || m.cols > 3 || !m.coefficients) return CMM_ERR_1600;
  if (!Take(&w->matrix, m.rows * m.cols)) return CMM_ERR_SAMPLING_MEMORY;
  CMM_RATIONAL r[9];
  for (int i = 0; i < 9; ++i) r[i] = {0, 1};
  for (int i = 0; i < m.rows; ++i)
    for (int j = 0; j < m.cols; ++j) r[3 * i + j] = m.coefficients[i][j];
  const bool square = m.rows == 3 && m.cols == 3;
  // Inversion comes first, because in_space and out_space describe the direction in which the
  // stage is used. Balancing afterwards also makes up for the rounding of the inverse.
  if (square && m.invert == 1) CmmInvertMatrix(r, r);
  if (square && s.in_space == CMM_SPACE_RGB && s.out_space == CMM_SPACE_XYZ) CmmBalanceRgbToXYZ(r);
  if (square && s.in_space == CMM_SPACE_XYZ && s.out_space == CMM_SPACE_RGB) CmmBalanceXYZToRgb(r);
  // A coefficient without a denominator counts as 0.
  for (int i = 0; i < m.rows; ++i)
    for (int j = 0; j < m.cols; ++j) {
      const CMM_RATIONAL& q = r[3 * i + j];
      // The local matrix has a row pitch of 3, while the work copy is packed with a pitch of
      // m.cols, as CmmMatrixMultiply expects.
      w->matrix[i * m.cols + j] = q.den ? static_cast<double>(q.num) / q.den : 0;
    }
  // Without offsets the pointer stays null, and the evaluator tests for that.
  if (m.offsets) {
    if (!Take(&w->offsets, m.rows)) return CMM_ERR_SAMPLING_MEMORY;
    for (int i = 0; i < m.rows; ++i)
      w->offsets[i] = m.offsets[i].den ? static_cast<double>(m.offsets[i].num) / m.offsets[i].den : 0;
  }
  return CMM_OK;
}

int32_t PrepareClut(const CMM_PIPELINE_STAGE& s, CMM_STAGE_WORK* w) {
  const CMM_CLUT_STAGE& c = s.clut;
  const int32_t n = c.in_channels;
  // The limit of 15 inputs bounds the corner arrays at 32768 entries, and the limits on bits keep
  // the shift in EntryAt from going negative.
  if (n < 1 || n > 15 || c.out_channels < 1 || c.out_channels > kCmmMaxChannels || !c.grid_points || !c.table ||
      c.data_type < CMM_ELEMENT_U8 || c.data_type > CMM_ELEMENT_I32 ||
      (c.data_type == CMM_ELEMENT_U8 && (c.bits < 1 || c.bits > 16)))
    return CMM_ERR_1600;
  // Interpolation reads a node and its upper neighbour, so an axis needs at least two nodes.
  for (int32_t j = 0; j < n; ++j)
    if (c.grid_points[j] < 2) return CMM_ERR_1600;
  if (!Take(&w->corners, int64_t{1} << n) || !Take(&w->cells, n) || !Take(&w->fractions, n) ||
      !Take(&w->strides, n) || !Take(&w->corner_offsets, int64_t{1} << n))
    return CMM_ERR_SAMPLING_MEMORY;
  // The last input varies fastest. A table with 17 nodes on 3 inputs and 3 outputs has strides
  // 867, 51 and 3.
  int64_t stride = c.out_channels;
  for (int32_t d = n - 1; d >= 0; --d) {
    w->strides[d] = CmmSaturate(stride);
    stride *= c.grid_points[d];
  }
  // Bit d of k selects the upper node on input d. In a 17-node table with 3 inputs and 3 outputs,
  // corner 5 lies 867 + 3 = 870 entries from the base.
  for (int32_t k = 0; k < (1 << n); ++k) {
    int64_t offset = 0;
    for (int32_t d = 0; d < n; ++d)
      if (k & (1 << d)) offset += w->strides[d];
    w->corner_offsets[k] = CmmSaturate(offset);
  }
  // Uneven grids get a table from byte value to cell. Positions must rise: with nodes at 0, 100
  // and 255, values 0 to 99 give cell 0, 100 to 254 give cell 1 and 255 gives 2, which Position
  // folds back into the last cell.
  if (c.data_type == CMM_ELEMENT_U8 && c.node_positions) {
    if (!Take(&w->lookups, int64_t{256} * n)) return CMM_ERR_SAMPLING_MEMORY;
    for (int32_t d = 0; d < n; ++d) {
      const uint8_t* pos = c.node_positions[d];
      int32_t cell = 0;
      for (int32_t v = 0; v < 256; ++v) {
        while (cell + 1 < c.grid_points[d] && pos[cell + 1] <= v) ++cell;
        w->lookups[256 * d + v] = static_cast<uint8_t>(cell);
      }
    }
  }
  return CMM_OK;
}

// On failure the buffers taken so far stay in the record, and the caller has to free them.
int32_t PrepareStage(const CMM_PIPELINE_STAGE& s, CMM_STAGE_WORK* w) {
  if (!Take(&w->inputs, kCmmMaxChannels) || !Take(&w->outputs, kCmmMaxChannels)) return CMM_ERR_SAMPLING_MEMORY;
  switch (s.kind) {
    case CMM_STAGE_MATRIX: return PrepareMatrix(s, w);
    case CMM_STAGE_CLUT: return PrepareClut(s, w);
    case CMM_STAGE_CURVES:
      if (s.curves.channels < 0 || s.curves.channels > kCmmMaxChannels) return CMM_ERR_1600;
      return CMM_OK;
    case CMM_STAGE_PARAMETRIC:
      if (s.parametric.channels < 0 || s.parametric.channels > kCmmMaxChannels) return CMM_ERR_1600;
      return CMM_OK;
    default: return CMM_OK;
  }
}

}  // namespace

// work must hold pipeline->count records. Their old contents are overwritten without being freed,
// so a prepared set has to be released before it is prepared again.
int32_t CmmPrepareStageWork(const CMM_PIPELINE* pipeline, CMM_STAGE_WORK* work) {
  if (!pipeline || !work) return CMM_ERR_1600;
  for (int32_t i = 0; i < pipeline->count; ++i) {
    // Clearing first means that the cleanup finds either null or an owned pointer, even when the
    // stage stops halfway.
    std::memset(&work[i], 0, sizeof(work[i]));
    int32_t status = PrepareStage(pipeline->stages[i], &work[i]);
    if (status != CMM_OK) {
      // A stage without its buffers must never run: undo the whole set.
      CMM_PIPELINE done{i + 1, pipeline->stages};
      // The count of i + 1 takes in the failed stage with its partial buffers and leaves out later
      // records, which are not yet initialised.
      CmmFreeStageWork(&done, work);
      return status;
    }
    work[i].prepared = 1;
  }
  return CMM_OK;
}

int32_t CmmFreeStageWork(const CMM_PIPELINE* pipeline, CMM_STAGE_WORK* work) {
  if (!pipeline || !work) return CMM_OK;
  for (int32_t i = 0; i < pipeline->count; ++i) {
    CMM_STAGE_WORK& w = work[i];
    CmmFree(w.inputs);
    CmmFree(w.outputs);
    CmmFree(w.matrix);
    CmmFree(w.offsets);
    CmmFree(w.lookups);
    CmmFree(w.corners);
    CmmFree(w.cells);
    CmmFree(w.fractions);
    CmmFree(w.strides);
    CmmFree(w.corner_offsets);
    // Clearing the record drops the stale pointers along with the prepared and interp_ready marks.
    std::memset(&w, 0, sizeof(w));
  }
  return CMM_OK;
}

// ---- Evaluators ---------------------------------------------------------

void CmmMatrixMultiply(int32_t rows, int32_t cols, const double* m, const CMM_FIXED_IO* io) {
  // The ratio of the two scales: 28 bits in and 27 bits out halves the result.
  const double scale = static_cast<double>(int64_t{1} << io->out_bits) / static_cast<double>(int64_t{1} << io->in_bits);
  for (int32_t i = 0; i < rows; ++i) {
    double sum = 0;
    for (int32_t j = 0; j < cols; ++j) sum += static_cast<double>(io->in[j]) * m[i * cols + j];
    io->out[i] = CmmTrunc(scale * sum + 0.5);
  }
}

int32_t CmmEvalMatrixStage(const CMM_PIPELINE_STAGE* stage, CMM_STAGE_WORK* work, const uint32_t* flags) {
  const CMM_MATRIX_STAGE& m = stage->matrix;
  int32_t out_bits = kCmmDeviceBits;
  // XYZ really arrives on the 27-bit scale although the call below states 28. Asking for 29 bits
  // doubles the result, so 1.0 in comes out as 1.0 on the 28-bit scale.
  if (stage->in_space == CMM_SPACE_XYZ && stage->out_space == CMM_SPACE_RGB) out_bits = 29;
  if (stage->in_space == CMM_SPACE_RGB && stage->out_space == CMM_SPACE_XYZ) out_bits = 27;
  int32_t in[kCmmMaxChannels];
  for (int32_t j = 0; j < m.cols; ++j) in[j] = work->inputs[j];
  // A 3CH input has its offsets added before the matrix, in a local copy; other inputs get them
  // after it. Either way an offset of 1.0 equals 1 << 28.
  const bool offsets_first = stage->in_space == CMM_SPACE_3CH && work->offsets;
  if (offsets_first)
    for (int32_t i = 0; i < m.rows && i < m.cols; ++i)
      in[i] = CmmSaturate(int64_t{in[i]} + CmmTrunc(work->offsets[i] * kTwo28));
  CMM_FIXED_IO io{kCmmDeviceBits, out_bits, in, work->outputs};
  CmmMatrixMultiply(m.rows, m.cols, work->matrix, &io);
  const bool keep = flags && (*flags & CMM_EVAL_KEEP_NEGATIVE);
  if (stage->in_space == CMM_SPACE_3CH && stage->out_space == CMM_SPACE_RGB && !keep)
    for (int32_t i = 0; i < m.rows; ++i)
      if (work->outputs[i] < 0) work->outputs[i] = 0;
  if (!offsets_first && work->offsets)
    for (int32_t i = 0; i < m.rows; ++i)
      work->outputs[i] = CmmSaturate(int64_t{work->outputs[i]} + CmmTrunc(work->offsets[i] * kTwo28));
  return CMM_OK;
}

namespace {

int32_t EntryAt(const CMM_CLUT_STAGE* c, int64_t index) {
  switch (c->data_type) {
    // Short codes are moved to the top of 16 bits, so an 8-bit 0xFF reads as 0xFF00.
    case CMM_ELEMENT_U8: return static_cast<const uint8_t*>(c->table)[index] << (16 - c->bits);
    case CMM_ELEMENT_U16: return static_cast<const uint16_t*>(c->table)[index];
    default: return static_cast<const int32_t*>(c->table)[index];
  }
}

// Brings an input to the 16-bit scale. Full scale is mostly raised from 0xFFFF to 0x10000 so that
// it lands exactly on the last node: 28-bit 0xFFFF000 rounds to 0xFFFF and becomes 0x10000.
// Negative inputs count as 0.
int32_t To16(int32_t e, int32_t in_bits, bool tetrahedral) {
  if (e < 0) e = 0;
  int64_t v;
  if (in_bits > 16) {
    v = (int64_t{e} + (int64_t{1} << (in_bits - 17))) >> (in_bits - 16);
    if (v == 0xFFFF) v = 0x10000;
  } else if (in_bits == 8 && !tetrahedral) {
    v = int64_t{e} * 257;
    if (v == 0xFFFF) v = 0x10000;
  } else {
    v = int64_t{e} << (16 - in_bits);
    if (!tetrahedral && v == 0xFFFF) v = 0x10000;
  }
  return CmmSaturate(v);
}

int32_t From16(int64_t v, int32_t out_bits) {
  if (out_bits < 16) return CmmSaturate((v + (int64_t{1} << (15 - out_bits))) >> (16 - out_bits));
  return CmmSaturate(v * (int64_t{1} << (out_bits - 16)));
}

// Cell and 16-bit fraction of every input; the base node offset.
int64_t Position(const CMM_CLUT_STAGE* c, CMM_STAGE_WORK* w, const CMM_FIXED_IO* io, bool tetrahedral) {
  int64_t base = 0;
  for (int32_t j = 0; j < c->in_channels; ++j) {
    const int32_t e = To16(io->in[j], io->in_bits, tetrahedral);
    const int32_t count = c->grid_points[j];
    int32_t cell;
    int32_t frac;
    if (w->lookups) {
      const uint8_t* pos = c->node_positions[j];
      // The rounded high byte selects the cell, and the fraction then uses the full 16 bits.
      // Between nodes at 0 and 128, an input of 0x4000 gives 16384 * 255 / 128 = 32640, about one
      // half.
      int32_t at = (e + 128) >> 8;
      cell = w->lookups[256 * j + (at > 255 ? 255 : at)];
      if (cell < count - 1) {
        const int32_t span = pos[cell + 1] - pos[cell];
        frac = span ? CmmSaturate((int64_t{e} - 256 * pos[cell]) * 255 / span) : 0;
      } else {
        // At the last node the cell steps back by one with a full fraction, so that the upper
        // corners stay inside the table.
        cell = count - 2;
        frac = 0xFFFF;
      }
    } else {
      // On an even grid the product holds the cell above bit 16 and the fraction below it. Input
      // 0x8000 on 17 nodes gives cell 8, fraction 0; input 0x10000 gives cell 16, which becomes
      // cell 15 with a full fraction.
      const int64_t f = int64_t{e} * (count - 1);
      cell = static_cast<int32_t>(f >> 16);
      frac = static_cast<int32_t>(f & 0xFFFF);
      if (cell >= count - 1) {
        cell = count - 2;
        frac = 0xFFFF;
      }
    }
    w->cells[j] = cell;
    w->fractions[j] = frac;
    base += int64_t{cell} * w->strides[j];
  }
  return base;
}

void Multilinear(const CMM_CLUT_STAGE* c, CMM_STAGE_WORK* w, const CMM_FIXED_IO* io) {
  const int64_t base = Position(c, w, io, false);
  const int32_t n = c->in_channels;
  const int32_t corners = 1 << n;
  int64_t* v = w->corners;
  for (int32_t k = 0; k < c->out_channels; ++k) {
    for (int32_t q = 0; q < corners; ++q) v[q] = EntryAt(c, base + k + w->corner_offsets[q]);
    // Each round blends pairs of corners that differ in one input, halving the number of live
    // values until v[0] holds the result. The two weights add up to exactly 0x8000, and a fraction
    // of 0xFFFF gives the upper corner all of it.
    for (int32_t l = 0; l < n; ++l) {
      const int64_t g = w->fractions[l];
      const int32_t half = 1 << l;
      for (int32_t q = 0; q < corners; q += 2 * half)
        v[q] = (((0x10000 - g) >> 1) * v[q] + ((g + 1) >> 1) * v[q + half] + 0x4000) >> 15;
    }
    io->out[k] = From16(v[0], io->out_bits);
  }
}

// Needs exactly three inputs. It walks from corner 0 to corner 7 along the axes in order of
// falling fraction, so four entries are read instead of eight.
void Tetrahedral(const CMM_CLUT_STAGE* c, CMM_STAGE_WORK* w, const CMM_FIXED_IO* io) {
  const int64_t base = Position(c, w, io, true);
  const int32_t x = w->fractions[0], y = w->fractions[1], z = w->fractions[2];
  const int32_t f = c->data_type == CMM_ELEMENT_U16 ? 65535 : 65536;
  // The three comparisons form a case number for the order of x, y and z. With x = 0x8000, y =
  // 0x4000 and z = 0 the case is 0, and corners 0, 1 and 3 get a half, a quarter and a quarter.
  // Cases 2 and 5 would need contradictory comparisons and cannot occur.
  const int32_t s = 4 * (x < y) + 2 * (x < z) + (y < z);
  int32_t corner[4];
  int32_t weight[4];
  switch (s) {
    case 0: corner[1] = 1, corner[2] = 3, weight[0] = f - x, weight[1] = x - y, weight[2] = y - z, weight[3] = z; break;
    case 1: corner[1] = 1, corner[2] = 5, weight[0] = f - x, weight[1] = x - z, weight[2] = z - y, weight[3] = y; break;
    case 4:
    case 5: corner[1] = 2, corner[2] = 3, weight[0] = f - y, weight[1] = y - x, weight[2] = x - z, weight[3] = z; break;
    case 6: corner[1] = 2, corner[2] = 6, weight[0] = f - y, weight[1] = y - z, weight[2] = z - x, weight[3] = x; break;
    case 7: corner[1] = 4, corner[2] = 6, weight[0] = f - z, weight[1] = z - y, weight[2] = y - x, weight[3] = x; break;
    default: corner[1] = 4, corner[2] = 5, weight[0] = f - z, weight[1] = z - x, weight[2] = x - y, weight[3] = y; break;
  }
  corner[0] = 0;
  corner[3] = 7;
  weight[0] >>= 1;
  // Weights are halved to 15 bits to match the shift below. For 32-bit tables rounding up lets a
  // fraction of 0xFFFF reach the full 0x8000, so a node returns its own entry.
  for (int i = 1; i < 4; ++i) weight[i] = c->data_type == CMM_ELEMENT_I32 ? (weight[i] + 1) >> 1 : weight[i] >> 1;
  for (int32_t k = 0; k < c->out_channels; ++k) {
    int64_t sum = 0x4000;
    for (int i = 0; i < 4; ++i) sum += int64_t{weight[i]} * EntryAt(c, base + k + w->corner_offsets[corner[i]]);
    io->out[k] = From16(sum >> 15, io->out_bits);
  }
}

}  // namespace

void CmmClutInterpolate(const CMM_CLUT_STAGE* clut, CMM_STAGE_WORK* work, int32_t method, const CMM_FIXED_IO* io) {
  // A table with other than three inputs falls back to the multilinear method, whatever was asked
  // for.
  if (method == CMM_CLUT_TETRAHEDRAL && clut->in_channels == 3)
    Tetrahedral(clut, work, io);
  else
    Multilinear(clut, work, io);
}

int32_t CmmEvalClutStage(const CMM_PIPELINE_STAGE* stage, CMM_STAGE_WORK* work) {
  const CMM_CLUT_STAGE& c = stage->clut;
  const bool even_grid = c.in_channels == 4 && c.grid_points[0] == c.grid_points[1] &&
                         c.grid_points[0] == c.grid_points[2] && c.grid_points[0] == c.grid_points[3];
  if (stage->in_space == CMM_SPACE_CMYK && (stage->out_space == CMM_SPACE_LAB || stage->out_space == CMM_SPACE_XYZ) &&
      c.data_type == CMM_ELEMENT_I32 && c.out_channels == 3 && even_grid && !c.node_positions) {
    // The interpolator is set up by the first colour that comes through and kept in the work
    // record, so the table must stay in place while the record is in use.
    if (!work->interp_ready) {
      CMM_INTERP_GRID grid{CMM_ELEMENT_I32, c.grid_points[0], 16, c.table};
      CmmInterpSetup(CMM_INTERP_4_TO_3, &grid, &work->interp);
      work->interp_ready = 1;
    }
    int32_t in[4];
    // The fast path works on a 16-bit scale: 12 bits are dropped here and restored by the factor
    // 4096 below.
    for (int j = 0; j < 4; ++j) in[j] = work->inputs[j] >> 12;
    int32_t out[3];
    CmmInterp4To3Fixed(&work->interp, in, out);
    for (int k = 0; k < 3; ++k) work->outputs[k] = CmmSaturate(int64_t{out[k]} * 4096);
    return CMM_OK;
  }
  CMM_FIXED_IO io{kCmmDeviceBits, kCmmDeviceBits, work->inputs, work->outputs};
  CmmClutInterpolate(&c, work, stage->in_space == CMM_SPACE_RGB ? CMM_CLUT_TETRAHEDRAL : CMM_CLUT_MULTILINEAR, &io);
  return CMM_OK;
}

namespace {

// One channel of a curve table at a 28-bit magnitude s, on the 28-bit scale.
int32_t CurveValue(const int32_t* t, int32_t n, int32_t m, int32_t s) {
  // An empty table is the identity, and a single entry is a constant moved from 16 to 28 bits.
  if (n < 1) return s;
  if (n == 1) return CmmSaturate(int64_t{t[0]} * 4096);
  if (n == 2) return CmmTrunc(s / 65535.0 * t[1]);
  // m is the index reached at full scale. With 256 entries, m = 255 and s = 0x8000000, the
  // position is 32768 * 255 / 65535: index 127 and a 15-bit fraction of 16447, just over one half.
  const int64_t p = int64_t{s >> 12} * m;
  int64_t idx = p / 65535;
  int64_t frac = (p % 65535) / 2;
  // Positions at or past the end use the last pair with the full weight on its upper entry, which
  // returns the last entry.
  if (idx > n - 2) {
    idx = n - 2;
    frac = 0x8000;
  }
  // 16-bit entries times 15-bit weights give a 31-bit scale; the shift by 3 brings it to 28 bits,
  // and the 4 rounds.
  return CmmSaturate(((0x8000 - frac) * t[idx] + frac * t[idx + 1] + 4) >> 3);
}

// Gives the index that full scale stands for. For version 2 Lab with 256 entries, neutral code
// 0x8000 then hits entry 128, where a span of 255 would fall between 127 and 128.
int32_t CurveSpan(const CMM_PIPELINE_STAGE* stage, int32_t channel) {
  const CMM_CURVE_STAGE& c = stage->curves;
  const int32_t n = c.entry_counts[channel];
  if (c.index_scale == 2) return n;
  // Version 2 Lab codes are 8-bit Lab x 256 on all three channels, so a
  // table of 256 or more entries is indexed by code / 256.
  if (c.index_scale == 0 && stage->in_space == CMM_SPACE_LAB && stage->pcs_version == 2 && n >= 256) return n;
  return n - 1;
}

}  // namespace

int32_t CmmEvalCurveStage(const CMM_PIPELINE_STAGE* stage, CMM_STAGE_WORK* work, const uint32_t* flags) {
  const CMM_CURVE_STAGE& c = stage->curves;
  const uint32_t f = flags ? *flags : 0;
  for (int32_t i = 0; i < c.channels; ++i) {
    const int32_t in = work->inputs[i];
    const bool negative = IsNegative(in);
    const int32_t r = CurveValue(c.tables[i], c.entry_counts[i], CurveSpan(stage, i), Magnitude(in));
    work->outputs[i] = Mirror(r, negative, f);
  }
  return CMM_OK;
}

// Stands in for CmmEvalCurveStage when a curve is skipped. The sign rules still apply, so in index
// mode a negative input comes out positive.
int32_t CmmPassCurveStage(const CMM_PIPELINE_STAGE* stage, CMM_STAGE_WORK* work, const uint32_t* flags) {
  const uint32_t f = flags ? *flags : 0;
  for (int32_t i = 0; i < stage->curves.channels; ++i) {
    const int32_t in = work->inputs[i];
    work->outputs[i] = Mirror(Magnitude(in), IsNegative(in), f);
  }
  return CMM_OK;
}

int32_t CmmCurveByClut(const CMM_CURVE_STAGE* curves, int32_t channel, const CMM_FIXED_IO* io) {
  if (curves->data_type > 2) return CMM_ERR_1600;
  const int32_t n = curves->entry_counts[channel];
  const int32_t m = curves->index_scale == 2 ? n : n - 1;
  // The same lookup as a curve stage, between the caller's widths.
  const bool negative = io->in[0] < 0;
  // Widening before the negation keeps INT32_MIN from overflowing.
  const int64_t magnitude = negative ? -int64_t{io->in[0]} : io->in[0];
  const int64_t s28 = io->in_bits <= 28 ? magnitude * (int64_t{1} << (28 - io->in_bits)) : magnitude >> (io->in_bits - 28);
  const int32_t r = CurveValue(curves->tables[channel], n, m, CmmSaturate(s28));
  // Half an output step is added before narrowing. At 28 bits that half is 0 and the value passes
  // unchanged.
  const int64_t out = io->out_bits <= 28 ? (int64_t{r} + ((int64_t{1} << (28 - io->out_bits)) >> 1)) >> (28 - io->out_bits)
                                         : int64_t{r} * (int64_t{1} << (io->out_bits - 28));
  io->out[0] = CmmSaturate(negative ? -out : out);
  return CMM_OK;
}

int32_t CmmEvalParametricCurve(const CMM_PARAMETRIC_CURVE* curve, const CMM_FIXED_IO* io) {
  const double in_max = static_cast<double>((int64_t{1} << io->in_bits) - 1);
  const double out_max = static_cast<double>((int64_t{1} << io->out_bits) - 1);
  double x = io->in[0] / in_max;
  const bool mirrored = x < 0;
  x = x < 0 ? 0 : (x > 1 ? 1 : x);
  // Keeps the base of a power within 0 to 1, since a negative base with a fractional exponent has
  // no real result.
  auto clamp01 = [](double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); };
  double g = curve->g, a = curve->a, b = curve->b, c = curve->c, d = curve->d, e = curve->e, f = curve->f;
  double y = 0;
  if (!curve->inverse) {
    switch (curve->type) {
      case 0: y = CmmPow(x, g); break;
      case 1: y = CmmPow(clamp01(a * x + b), g); break;
      case 2: y = x >= -b / a ? CmmPow(clamp01(a * x + b), g) + c : c; break;
      case 3: y = x >= d ? CmmPow(clamp01(a * x + b), g) : c * x; break;
      case 4: y = x >= d ? CmmPow(clamp01(a * x + b), g) + e : c * x + f; break;
      case 5: y = mirrored ? CmmPow(x, curve->p) : CmmPow(x, g); break;
      default: y = x; break;
    }
  } else {
    // A zero exponent or factor is replaced by 1 so that the divisions in common are defined.
    if (g == 0) g = 1;
    if (a == 0 && curve->type != 0) a = 1;
    // Undoes (a * x + b) to the power g, the part that types 1 to 4 share.
    auto common = [&](double v) { return (CmmPow(v, 1 / g) - b) / a; };
    switch (curve->type) {
      case 0: y = CmmPow(x, 1 / g); break;
      case 1: y = common(x); break;
      case 2: y = common(clamp01(x - c)); break;
      case 3: {
        // The breakpoint d lies on the input side of the forward curve, so the inverse compares
        // against the curve's value there. With g = 2, a = 1, b = 0 and d = 0.5 the edge is 0.25,
        // and 0.36 goes back to 0.6.
        const double edge = CmmPow(a * d + b, g);
        y = x >= edge ? common(x) : x / c;
        break;
      }
      case 4: {
        const double edge = CmmPow(a * d + b, g) + e;
        y = x >= edge ? common(clamp01(x - e)) : (x - f) / c;
        break;
      }
      case 5: y = mirrored ? CmmPow(x, 1 / curve->p) : CmmPow(x, 1 / g); break;
      default: y = x; break;
    }
  }
  io->out[0] = CmmTrunc(out_max * (y < 1 ? y : 1) + 0.5);
  return CMM_OK;
}

int32_t CmmEvalParametricStage(const CMM_PIPELINE_STAGE* stage, CMM_STAGE_WORK* work, uint32_t flags) {
  const CMM_PARAMETRIC_STAGE& p = stage->parametric;
  for (int32_t i = 0; i < p.channels; ++i) {
    const int32_t in = work->inputs[i];
    // The curve sees the magnitude, and Mirror puts the sign back afterwards.
    int32_t magnitude = Magnitude(in);
    int32_t out = 0;
    CMM_FIXED_IO io{kCmmDeviceBits, kCmmDeviceBits, &magnitude, &out};
    CmmEvalParametricCurve(&p.curves[i], &io);
    work->outputs[i] = Mirror(out, IsNegative(in), flags);
  }
  return CMM_OK;
}

int32_t CmmEvalScaleStage(const CMM_PIPELINE_STAGE* stage, CMM_STAGE_WORK* work) {
  for (int i = 0; i < 3; ++i) {
    const CMM_RATIONAL& r = stage->scale.factors[i];
    // A factor without a denominator leaves its channel unchanged.
    work->outputs[i] = r.den ? CmmTrunc(static_cast<double>(r.num) / r.den * work->inputs[i]) : work->inputs[i];
  }
  return CMM_OK;
}

int32_t CmmEvalBlackPointStage(const CMM_PIPELINE_STAGE* stage, CMM_STAGE_WORK* work, int32_t pcs_version) {
  const int32_t* p = stage->black.p;
  const bool lab = stage->in_space == CMM_SPACE_LAB;
  const int32_t bits = stage->in_space == CMM_SPACE_XYZ ? kCmmXyzBits : kCmmDeviceBits;
  int32_t v[3] = {work->inputs[0], work->inputs[1], work->inputs[2]};
  if (lab) {
    int32_t copy[3] = {v[0], v[1], v[2]};
    CMM_FIXED_IO io{kCmmDeviceBits, kCmmDeviceBits, copy, v};
    CmmFixedLabToXYZ(&io, pcs_version, 1);
  }
  // The denominator is reduced by one, so 65535 over 65536 reads as exactly 1.0. A denominator of
  // 1 would divide by zero and yields 0 instead.
  auto level = [](int32_t num, int32_t den) { return den == 1 ? 0.0 : static_cast<double>(num) / (den - 1.0); };
  const double s = level(p[4], p[5]);
  const double d = level(p[12], p[13]);
  // A straight line in XYZ that keeps white fixed and moves level s to level d. For s = 0.02 and d
  // = 0.01 the slope is 0.99 / 0.98, and 0.02 comes out as 0.01. A source level of 1 leaves no
  // range to stretch, so the slope stays 1.
  const double a = (1 - s) == 0 ? 1 : (1 - d) / (1 - s);
  const double full = CmmFullScale(bits);
  const double white[3] = {kCmmD50X, 1.0, kCmmD50Z};
  for (int i = 0; i < 3; ++i) {
    int32_t r = CmmTrunc(full * ((1 - a) * white[i] + a * v[i] / full) + 0.5);
    v[i] = r < 0 ? 0 : r;
  }
  if (lab) {
    // Both Lab conversions hold XYZ at 28 bits, because full was taken at that width for a Lab
    // stage.
    int32_t copy[3] = {v[0], v[1], v[2]};
    CMM_FIXED_IO io{kCmmDeviceBits, kCmmDeviceBits, copy, v};
    CmmFixedXYZToLab(&io, pcs_version);
  }
  for (int i = 0; i < 3; ++i) work->outputs[i] = v[i];
  return CMM_OK;
}

// ---- Stepping -----------------------------------------------------------

namespace {

void Adapt(const CMM_PIPELINE_STAGE& prev, const CMM_PIPELINE_STAGE& s, int32_t* in) {
  if (prev.out_space == CMM_SPACE_XYZ && s.in_space == CMM_SPACE_LAB) {
    // Lab is written in the encoding of the stage that reads it, and below it is read in the
    // encoding of the stage that wrote it.
    CmmStageXYZToLab(in, in, s.pcs_version);
  } else if (prev.out_space == CMM_SPACE_LAB && s.in_space == CMM_SPACE_XYZ) {
    // White scaling receives unclamped XYZ, so values outside 0 to 2.0 survive until they are
    // scaled.
    CmmStageLabToXYZ(in, in, prev.pcs_version, s.kind == CMM_STAGE_WHITE_SCALE ? 0 : 1);
  } else if (prev.out_space == CMM_SPACE_LAB && s.in_space == CMM_SPACE_LAB && prev.pcs_version != s.pcs_version) {
    // Moves between the two Lab full scales: 0xFFFF000 becomes 0xFF00000 for version 2, and the
    // reverse on the way back. The product needs 64 bits.
    for (int i = 0; i < 3; ++i)
      in[i] = prev.pcs_version != 2 ? CmmSaturate(int64_t{in[i]} * 256 / 257) : CmmSaturate(int64_t{in[i]} * 257 / 256);
  }
}

void Evaluate(const CMM_PIPELINE_STAGE& s, CMM_STAGE_WORK* w, uint32_t flags, bool pass) {
  switch (s.kind) {
    case CMM_STAGE_MATRIX: CmmEvalMatrixStage(&s, w, &flags); break;
    case CMM_STAGE_CLUT: CmmEvalClutStage(&s, w); break;
    case CMM_STAGE_CURVES:
      if (pass)
        CmmPassCurveStage(&s, w, &flags);
      else
        CmmEvalCurveStage(&s, w, &flags);
      break;
    case CMM_STAGE_PARAMETRIC: CmmEvalParametricStage(&s, w, flags); break;
    case CMM_STAGE_WHITE_SCALE: CmmEvalScaleStage(&s, w); break;
    case CMM_STAGE_BLACK_POINT: CmmEvalBlackPointStage(&s, w, s.pcs_version); break;
    default: break;
  }
}

}  // namespace

// The caller puts the colour into work[0].inputs and reads the result from the outputs of the last
// record. The records must have been prepared for this same pipeline.
void CmmRunStages(const CMM_PIPELINE* pipeline, CMM_STAGE_WORK* work, const CMM_RUN_OPTIONS* options) {
  const int32_t last = pipeline->count - 1;
  for (int32_t i = 0; i <= last; ++i) {
    const CMM_PIPELINE_STAGE& s = pipeline->stages[i];
    CMM_STAGE_WORK* w = &work[i];
    if (i > 0) {
      const CMM_PIPELINE_STAGE& prev = pipeline->stages[i - 1];
      int32_t have = CmmStageChannelCount(prev.out_space);
      int32_t want = CmmStageChannelCount(s.in_space);
      // A stage never reads a channel the one before did not write.
      for (int32_t k = 0; k < want; ++k) w->inputs[k] = k < have ? work[i - 1].outputs[k] : 0;
      // Runs after the copy, since it converts the new inputs in place and leaves the previous
      // outputs as they were.
      Adapt(prev, s, w->inputs);
    }
    // Comes after Adapt, because the reduction to gray expects values already in the input space
    // and version of this stage.
    if (options->gray_adapters && s.out_space == CMM_SPACE_GRAY) CmmPcsToGray(s.in_space, w->inputs, s.pcs_version);
    // With a single curve stage, i is both first and last, and either option skips it.
    const bool pass = s.kind == CMM_STAGE_CURVES && ((i == 0 && options->pass_first_curve) ||
                                                      (i == last && options->pass_last_curve));
    Evaluate(s, w, options->flags, pass);
    if (options->gray_adapters && s.in_space == CMM_SPACE_GRAY) CmmGrayToPcs(s.out_space, w->outputs, s.pcs_version);
  }
}
