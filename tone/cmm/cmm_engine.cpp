/*
 * Prepares a stage of a transform for one pixel format and runs rows of pixels through it.
 * Creation checks the description and the format, builds the tables the stage's kind needs and
 * chooses the kernel once, so a row only calls through a stored pointer. Each row is brought to
 * host byte order, converted by the kernel, given its extra sample and ink limits, and last put
 * into the output's byte order. The steps between the two swaps work on host-order samples, so
 * their order matters. The engine keeps its swap buffer and row counter between calls, so two
 * threads must not run the same engine at once.
 */
#include "tone/cmm/cmm_engine.h"

#include <cstring>

#include "tone/cmm/cmm_kernels.h"

// ---- Layouts --------------------------------------------------------------

namespace {

// The offsets carry the channel order within a pixel: {2, 1, 0} stores channel 0 last of three,
// while {1, 2, 3} with extra 0 leaves the first sample to the extra one.
struct LayoutRow {
  int32_t channels;
  int32_t offsets[4];  // layouts 13..23 place channel c at offset c
  int32_t extra;       // offset of the extra sample, or -1
};

constexpr LayoutRow kLayouts[13] = {
    {3, {0, 1, 2, 0}, -1}, {3, {2, 1, 0, 0}, -1}, {3, {1, 2, 3, 0}, 0},  {3, {3, 2, 1, 0}, 0},
    {3, {0, 1, 2, 0}, 3},  {3, {2, 1, 0, 0}, 3},  {3, {0, 1, 2, 0}, -1}, {4, {0, 1, 2, 3}, -1},
    {3, {0, 1, 2, 0}, -1}, {3, {0, 1, 2, 0}, -1}, {1, {0, 0, 0, 0}, -1}, {3, {0, 0, 0, 0}, -1},
    {4, {0, 1, 2, 3}, -1},
};

bool KnownLayout(int32_t layout) { return layout >= 0 && layout <= CMM_LAYOUT_LAST; }

}  // namespace

int32_t CmmLayoutChannels(int32_t layout) {
  if (!KnownLayout(layout)) return 0;
  // Codes from 13 up have no row in the table. Their count is the code less 8, so 13 gives 5
  // channels and 23 gives 15, which still fits the 16 offsets callers provide.
  return layout < 13 ? kLayouts[layout].channels : layout - 8;
}

void CmmLayoutOffsets(int32_t layout, int32_t offsets[16]) {
  for (int32_t c = 0; c < 16; ++c) offsets[c] = 0;
  if (!KnownLayout(layout)) return;
  if (layout >= 13) {
    for (int32_t c = 0; c < layout - 8; ++c) offsets[c] = c;
    return;
  }
  for (int32_t c = 0; c < kLayouts[layout].channels; ++c) offsets[c] = kLayouts[layout].offsets[c];
}

int32_t CmmLayoutSamples(int32_t layout) {
  if (!KnownLayout(layout)) return 0;
  if (layout >= 13) return layout - 8;
  // Layouts 2 to 5 have three channels but occupy four samples, because the extra one takes up
  // room too.
  if ((layout >= 2 && layout <= 5) || layout == CMM_LAYOUT_CMYK || layout == CMM_LAYOUT_4CLR) return 4;
  return layout == CMM_LAYOUT_GRAY ? 1 : 3;
}

int32_t CmmLayoutExtraSample(int32_t layout) { return layout >= 0 && layout < 13 ? kLayouts[layout].extra : -1; }

void CmmGetPixelSteps(const CMM_STAGE_FORMAT* format, CMM_PIXEL_STEPS* out) {
  out->in_step = format->in.samples_per_pixel;
  out->out_step = format->out.samples_per_pixel;
  CmmLayoutOffsets(format->in.layout, out->in_offsets);
  CmmLayoutOffsets(format->out.layout, out->out_offsets);
}

void CmmGetClutSteps(const CMM_STAGE_FORMAT* format, const CMM_CLUT_PARAMS* clut, CMM_PIXEL_STEPS* steps,
                     int64_t strides[9]) {
  CmmGetPixelSteps(format, steps);
  // The clamp keeps the loop inside strides[9], whatever channel count the parameters hold.
  const int32_t n = clut->in_channels < 1 ? 1 : (clut->in_channels > 9 ? 9 : clut->in_channels);
  int64_t stride = clut->out_channels;
  // Strides count table entries, not bytes, and grow from the last axis to the first. Four axes of
  // 17 nodes with 3 output channels give 14739, 867, 51 and 3.
  for (int32_t d = n - 1; d >= 0; --d) {
    strides[d] = stride;
    stride *= clut->grid_points[d];
  }
}

// ---- Checks ---------------------------------------------------------------

namespace {

int32_t SampleBytes(int32_t bits) { return bits <= 8 ? 1 : bits <= 16 ? 2 : 4; }

// A pixel stride wider than the layout and padding at the end of a row are both accepted. For
// example, 100 CMYK pixels of 16 bits need at least 100 * 4 * 2 = 800 bytes per row.
int32_t CheckSampleFormat(const CMM_SAMPLE_FORMAT& s, int32_t width) {
  if (!KnownLayout(s.layout) || s.byte_order < 0 || s.byte_order > 2 || s.row_bytes <= 0 || s.bits < 1 || s.bits > 32)
    return CMM_ENGINE_BAD_FORMAT;
  // The kernels step by the pixel stride and reach every sample of a pixel's
  // layout: the row must hold width such pixels.
  if (s.samples_per_pixel < 1 || s.samples_per_pixel < CmmLayoutSamples(s.layout) ||
      int64_t{width} * s.samples_per_pixel * SampleBytes(s.bits) > s.row_bytes)
    return CMM_ENGINE_BAD_FORMAT;
  return CMM_OK;
}

}  // namespace

int32_t CmmCheckStageFormat(const CMM_STAGE_FORMAT* format) {
  if (!format || format->rows <= 0 || format->width <= 0) return CMM_ENGINE_BAD_FORMAT;
  int32_t status = CheckSampleFormat(format->in, format->width);
  return status != CMM_OK ? status : CheckSampleFormat(format->out, format->width);
}

// The kind decides which member of the description's union is read, so it must match what was
// filled in; desc itself must not be null. Parameters are checked before the format, so a stage
// wrong in both reports the parameter status.
int32_t CmmCheckStage(const CMM_STAGE_DESC* desc, const CMM_STAGE_FORMAT* format) {
  int32_t status;
  switch (desc->kind) {
    case CMM_ENGINE_CLUT: status = CmmCheckClutParams(&desc->clut_params); break;
    case CMM_ENGINE_MATRIX: status = CmmCheckMatrixParams(&desc->matrix_params); break;
    case CMM_ENGINE_CURVES: status = CmmCheckCurveDesc(&desc->curve_params); break;
    default: return CMM_ENGINE_BAD_ARGUMENT;
  }
  return status != CMM_OK ? status : CmmCheckStageFormat(format);
}

namespace {

// Curve sets a stage applies must have a table for every channel it reads,
// of the width its side needs.
bool CurvesFit(const CMM_CURVE_SET* set, int32_t channels, bool wide) {
  if (!set->tables || set->count < channels) return false;
  for (int32_t c = 0; c < channels; ++c)
    if (!set->tables[c]) return false;
  return set->entry_bits == (wide ? 16 : 8);
}

// Only CLUT stages are checked here, and a flag whose curve set is null passes. Input curves need
// 16-bit entries only when the input has more than 8 bits; output curves need them at any output
// width.
int32_t CheckEngineCurves(const CMM_STAGE_ENGINE* e) {
  if (e->desc.kind != CMM_ENGINE_CLUT) return CMM_OK;
  const CMM_CLUT_PARAMS& c = e->desc.clut_params;
  if ((e->flags & CMM_STAGE_IN_CURVES) && e->desc.in_curves &&
      !CurvesFit(e->desc.in_curves, c.in_channels, e->format.in.bits > 8))
    return CMM_ENGINE_BAD_CURVES;
  if ((e->flags & CMM_STAGE_OUT_CURVES) && e->desc.out_curves && !CurvesFit(e->desc.out_curves, c.out_channels, true))
    return CMM_ENGINE_BAD_CURVES;
  return CMM_OK;
}

// The kernel of the stage, or the status its first row will return.
void SelectKernel(CMM_STAGE_ENGINE* e) {
  CmmStageKernel kernel = nullptr;
  int32_t status;
  switch (e->desc.kind) {
    case CMM_ENGINE_CLUT:
      switch (e->desc.clut_params.method) {
        case CMM_CLUT_NEAREST: status = CmmSelectDitherKernel(e, &kernel); break;
        case CMM_CLUT_TETRA: status = CmmSelectTetraKernel(e, &kernel); break;
        case CMM_CLUT_LINEAR: status = CmmSelectLinearKernel(e, &kernel); break;
        default: status = CMM_ENGINE_BAD_CLUT; break;
      }
      break;
    case CMM_ENGINE_MATRIX: status = CmmSelectMatrixKernel(e, &kernel); break;
    case CMM_ENGINE_CURVES: status = CmmSelectCurveKernel(e, &kernel); break;
    default: status = CMM_ENGINE_BAD_ARGUMENT; break;
  }
  e->kernel = status == CMM_OK ? kernel : nullptr;
  e->no_kernel_status = status == CMM_OK ? CMM_OK : status;
}

// CMM_BYTE_ORDER_NONE equals neither order, so samples marked with it are never swapped.
bool OtherByteOrder(int32_t order) {
  return (order == CMM_BYTE_ORDER_LITTLE && CmmHostByteOrder() == CMM_BYTE_ORDER_BIG) ||
         (order == CMM_BYTE_ORDER_BIG && CmmHostByteOrder() == CMM_BYTE_ORDER_LITTLE);
}

}  // namespace

// ---- Creation and destruction ---------------------------------------------

int32_t CmmCreateStageEngine(const CMM_STAGE_DESC* desc, const CMM_STAGE_FORMAT* format, uint32_t flags,
                             CMM_STAGE_ENGINE** out) {
  if (!desc) return CMM_ENGINE_BAD_ARGUMENT;
  if (!format) return CMM_ENGINE_BAD_FORMAT;
  if (!out) return CMM_ENGINE_BAD_ARGUMENT;
  // A refusal up to and including this check leaves *out as it was; a later failure leaves it
  // null.
  int32_t status = CmmCheckStage(desc, format);
  if (status != CMM_OK) return status;
  *out = nullptr;
  // Zeroed memory lets the failure path below destroy an engine of which only some parts were
  // built.
  auto* e = static_cast<CMM_STAGE_ENGINE*>(CmmAllocZeroed(1, sizeof(CMM_STAGE_ENGINE)));
  if (!e) return CMM_ENGINE_NO_MEMORY;
  // This copies the record but not what it points to. Grid sizes, node positions, tables and curve
  // sets stay the caller's and must outlive the engine.
  e->desc = *desc;
  e->format = *format;
  e->flags = flags;
  status = CheckEngineCurves(e);
  if (status == CMM_OK && desc->kind == CMM_ENGINE_CLUT) {
    // One-input stages index their table by the sample itself.
    if (desc->clut_params.in_channels > 1) status = CmmBuildNodeTables(e);
    if (status == CMM_OK) status = CmmBuildCornerOffsets(e, &e->node_tables);
    if (status == CMM_OK) status = CmmBuildNarrowTable(e);
  } else if (status == CMM_OK && desc->kind == CMM_ENGINE_MATRIX) {
    status = CmmBuildShaperTables(e);
  }
  if (status == CMM_OK && OtherByteOrder(format->in.byte_order)) {
    // The source row is const, so it is swapped in a copy. Output rows are swapped in place and
    // need no buffer.
    e->swap_buffer = static_cast<uint8_t*>(CmmAlloc(format->in.row_bytes, 1));
    if (!e->swap_buffer) status = CMM_ENGINE_NO_MEMORY;
  }
  if (status != CMM_OK) {
    CmmDestroyStageEngine(e);
    return status;
  }
  SelectKernel(e);
  *out = e;
  return CMM_OK;
}

int32_t CmmDestroyStageEngine(CMM_STAGE_ENGINE* engine) {
  if (!engine) return CMM_ENGINE_BAD_ARGUMENT;
  CmmFree(engine->swap_buffer);
  CmmFreeCornerOffsets(&engine->node_tables);
  CmmFreeShaperTables(&engine->shaper_tables);
  CmmFreeNodeTables(&engine->node_tables);
  CmmFree(engine);
  return CMM_OK;
}

// ---- Rows -----------------------------------------------------------------

namespace {

// Swapping goes by storage size, not exact depth: 9 to 16 bits swap as byte pairs, wider samples
// as groups of four. The whole row is covered, padding included, and trailing bytes too few for a
// sample stay as they are.
void SwapSamples(uint8_t* row, int32_t row_bytes, int32_t bits) {
  if (bits <= 8) return;
  if (bits <= 16) {
    for (int64_t i = 0; i + 1 < row_bytes; i += 2) {
      const uint8_t t = row[i];
      row[i] = row[i + 1];
      row[i + 1] = t;
    }
    return;
  }
  for (int64_t i = 0; i + 3 < row_bytes; i += 4) {
    uint8_t t = row[i];
    row[i] = row[i + 3];
    row[i + 3] = t;
    t = row[i + 1];
    row[i + 1] = row[i + 2];
    row[i + 2] = t;
  }
}

int32_t ReadSample(const void* row, int64_t at, int32_t bits) {
  return bits == 8 ? static_cast<const uint8_t*>(row)[at] : static_cast<const uint16_t*>(row)[at];
}

void WriteSample(void* row, int64_t at, int32_t bits, int32_t v) {
  if (bits == 8)
    static_cast<uint8_t*>(row)[at] = static_cast<uint8_t>(v);
  else
    static_cast<uint16_t*>(row)[at] = static_cast<uint16_t>(v);
}

}  // namespace

void CmmCarryExtraSample(const CMM_STAGE_ENGINE* engine, const void* src, void* dst) {
  const CMM_STAGE_FORMAT& f = engine->format;
  const int32_t out_at = CmmLayoutExtraSample(f.out.layout);
  if (out_at < 0 || (f.out.bits != 8 && f.out.bits != 16)) return;
  const int32_t in_at = CmmLayoutExtraSample(f.in.layout);
  const bool carry = in_at >= 0 && (f.in.bits == 8 || f.in.bits == 16);
  for (int64_t p = 0; p < f.width; ++p) {
    // When the input has no extra sample of a usable width, the output's extra sample is written
    // as 0 instead of keeping whatever the buffer held.
    int32_t v = 0;
    if (carry) {
      v = ReadSample(src, p * f.in.samples_per_pixel + in_at, f.in.bits);
      // 257 maps the full range exactly, as 255 * 257 = 65535. The way back rounds to nearest, so
      // a widened 128 (32896) returns as 128.
      if (f.in.bits == 8 && f.out.bits == 16) v *= 257;
      if (f.in.bits == 16 && f.out.bits == 8) v = (v * 255 + 32767) / 65535;
    }
    WriteSample(dst, p * f.out.samples_per_pixel + out_at, f.out.bits, v);
  }
}

void CmmApplyInkLimits(const CMM_STAGE_ENGINE* engine, void* dst) {
  const CMM_STAGE_FORMAT& f = engine->format;
  if (f.out.bits != 8 && f.out.bits != 16) return;
  // The cast turns a negative percentage into a huge unsigned one, which the clamp then makes 400,
  // so it acts as no total limit. The channel limits below treat negatives the same way, ending at
  // 100.
  uint32_t t = static_cast<uint32_t>(engine->desc.total_ink_limit);
  if (t > 400) t = 400;
  const int64_t full = f.out.bits == 8 ? 255 : 65535;
  const int64_t tt = int64_t{t} * full;
  int64_t limit[4];
  for (int c = 0; c < 4; ++c) {
    uint32_t l = static_cast<uint32_t>(engine->desc.ink_limit[c]);
    if (l > 100) l = 100;
    // The limit is rounded down: 50 percent of 255 gives 127.
    limit[c] = int64_t{l} * full / 100;
  }
  int32_t offsets[16];
  CmmLayoutOffsets(f.out.layout, offsets);
  for (int64_t p = 0; p < f.width; ++p) {
    const int64_t base = p * f.out.samples_per_pixel;
    int64_t v[4];
    for (int c = 0; c < 4; ++c) v[c] = ReadSample(dst, base + offsets[c], f.out.bits);
    // The sum is scaled by 100 so that it compares directly with tt, which is percent times full
    // scale.
    const int64_t s = (v[0] + v[1] + v[2] + v[3]) * 100;
    for (int c = 0; c < 4; ++c) {
      // All four channels shrink by one ratio, which keeps their proportions. With a total of 300
      // percent, four 8-bit values of 255 give s = 102000 against tt = 76500, so each becomes 191.
      // Truncation keeps the sum, 764, within the allowed 765. A pixel with no ink never gets
      // here, so s is not zero in the division.
      if (s > tt) v[c] = v[c] * tt / s;
      // The channel limit comes after the scaling and can only lower a value, so it cannot push
      // the total back over its limit.
      if (v[c] > limit[c]) v[c] = limit[c];
      WriteSample(dst, base + offsets[c], f.out.bits, static_cast<int32_t>(v[c]));
    }
  }
}

int32_t CmmRunStageKernel(CMM_STAGE_ENGINE* engine, const void* src, void* dst) {
  if (!engine->kernel) return engine->no_kernel_status;
  return engine->kernel(engine, src, dst);
}

int32_t CmmRunStageRows(CMM_STAGE_ENGINE* engine, int32_t rows, const void* src, void* dst) {
  if (!engine || rows <= 0) return CMM_ENGINE_BAD_ARGUMENT;
  const CMM_STAGE_FORMAT& f = engine->format;
  if (rows > f.rows) return CMM_ENGINE_TOO_MANY_ROWS;
  if (!src || !dst) return CMM_ENGINE_BAD_ARGUMENT;
  // Any version other than 2 or 4 becomes 4, and the change stays in the engine for later calls.
  if (engine->desc.lab_version != 2 && engine->desc.lab_version != 4) engine->desc.lab_version = 4;
  // A combination without a kernel fails before anything is written.
  if (!engine->kernel) return engine->no_kernel_status;
  // When pixels gain samples, rows run from last to first. If src and dst share a buffer with
  // tightly packed 8-bit rows, going from 3 to 4 samples makes row 0's result reach into row 1's
  // input, so row 1 must already have been converted.
  const bool backward = f.in.samples_per_pixel < f.out.samples_per_pixel;
  const bool swap_out = OtherByteOrder(f.out.byte_order);
  for (int32_t i = 0; i < rows; ++i) {
    const int32_t r = backward ? rows - 1 - i : i;
    const auto* s = static_cast<const uint8_t*>(src) + int64_t{r} * f.in.row_bytes;
    auto* d = static_cast<uint8_t*>(dst) + int64_t{r} * f.out.row_bytes;
    if (engine->swap_buffer) {
      std::memcpy(engine->swap_buffer, s, static_cast<size_t>(f.in.row_bytes));
      SwapSamples(engine->swap_buffer, f.in.row_bytes, f.in.bits);
      // From here on s is the host-order copy, so the kernel and the extra-sample step read the
      // same swapped data.
      s = engine->swap_buffer;
    }
    const int32_t status = CmmRunStageKernel(engine, s, d);
    // A failing row ends the call. Rows converted before it stay in dst, and the counter does not
    // include the failed one.
    if (status != CMM_OK) return status;
    // Counting in unsigned arithmetic lets the counter wrap, where a signed increment at the top
    // would be undefined.
    engine->row_counter = static_cast<int32_t>(static_cast<uint32_t>(engine->row_counter) + 1u);
    CmmCarryExtraSample(engine, s, d);
    if (f.out.layout == CMM_LAYOUT_CMYK && (engine->flags & CMM_STAGE_INK_LIMITS)) CmmApplyInkLimits(engine, d);
    if (swap_out) SwapSamples(d, f.out.row_bytes, f.out.bits);
  }
  return CMM_OK;
}
