/*
 * Converts one row of pixels at a time in wide integers and doubles. RunRow builds a Row for
 * sample access, a CurveSets for the optional curves and a NoiseState, then picks one stage
 * function for the engine's kind and runs it on each pixel. A CLUT stage reads its channels,
 * applies the input curves, finds cells with AxisOf and CellOf, blends table entries and ends in
 * the output curves and Byte. The noise state is the only value carried from pixel to pixel, so
 * both the processing order and the number of draws per pixel affect the result.
 */
#include "tests/tone/cmm/cmm_reference.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "tone/cmm/cmm_pcs.h"

namespace cmm_ref {
namespace {

// ---- Pixels -------------------------------------------------------------------

// Channel offsets of each layout, as the layout table gives them.
std::vector<int> Offsets(int layout) {
  // Indexed by layout number. Layout 11 has an empty list, so its channels fall to offset 0;
  // layouts from 13 up hold layout - 8 channels in plain order, so 13 gives offsets 0 to 4.
  static const std::vector<int> kTable[13] = {{0, 1, 2}, {2, 1, 0}, {1, 2, 3}, {3, 2, 1}, {0, 1, 2}, {2, 1, 0}, {0, 1, 2},
                                              {0, 1, 2, 3}, {0, 1, 2}, {0, 1, 2}, {0}, {}, {0, 1, 2, 3}};
  std::vector<int> o;
  if (layout < 13) {
    o = kTable[layout];
  } else {
    for (int c = 0; c < layout - 8; ++c) o.push_back(c);
  }
  o.resize(16, 0);  // channels a layout does not have sit at offset 0
  return o;
}

// Sample access for both buffers. RunRow moves pixel; the offsets are worked out once per row.
// Channel numbers are logical, and in_off and out_off turn them into places within the pixel.
struct Row {
  const void* src;
  void* dst;
  const CMM_STAGE_FORMAT& f;
  int64_t pixel = 0;  // position of the pixel being converted
  std::vector<int> in_off = Offsets(f.in.layout);
  std::vector<int> out_off = Offsets(f.out.layout);

  int64_t In(int c) const {
    const int64_t at = pixel * f.in.samples_per_pixel + in_off[c];
    return f.in.bits == 8 ? static_cast<const uint8_t*>(src)[at] : static_cast<const uint16_t*>(src)[at];
  }
  // Narrows without clamping, so v must already fit the output depth: 256 written to a byte would
  // wrap to 0.
  void Out(int c, int64_t v) const {
    const int64_t at = pixel * f.out.samples_per_pixel + out_off[c];
    if (f.out.bits == 8)
      static_cast<uint8_t*>(dst)[at] = static_cast<uint8_t>(v);
    else
      static_cast<uint16_t*>(dst)[at] = static_cast<uint16_t>(v);
  }
  // Reads back a sample already written, which lets StoreResults compare the final byte with the
  // index value.
  int64_t OutValue(int c) const {
    const int64_t at = pixel * f.out.samples_per_pixel + out_off[c];
    return f.out.bits == 8 ? static_cast<const uint8_t*>(dst)[at] : static_cast<const uint16_t*>(dst)[at];
  }
};

int64_t Clip(int64_t v, int64_t top) { return v < 0 ? 0 : (v > top ? top : v); }

// A 16-bit result as a byte: the nearest level of the x * 257 scale, or with
// noise t the floor of (u * 256 / 257 + t) / 256; version-2 Lab output is
// on the x * 256 scale and only shifts. Truncating members take u / 256.
bool Lab256(const CMM_STAGE_ENGINE& e) { return e.desc.lab_version == 2 && e.format.out.layout == 6; }
// Without noise, 128 gives 0 and 129 gives 1, the step lying at 128.5. With noise on the 257
// scale, 65535 becomes 65280, and adding at most 255 still gives 255, so no clip is needed. On the
// 256 scale 65535 + 255 would reach 256, hence the clip there.
int64_t Byte(const CMM_STAGE_ENGINE& e, int64_t v, bool dither, int64_t t, bool truncate = false) {
  const int64_t u = Clip(v, 65535);
  const bool lab256 = Lab256(e);
  if (dither) return lab256 ? Clip((u + t) / 256, 255) : (u * 256 / 257 + t) / 256;
  if (truncate) return u / 256;
  return lab256 ? Clip((u + 128) / 256, 255) : (u * 255 + 32767) / 65535;
}

// ---- Curves and noise -----------------------------------------------------------

struct CurveSets {
  // A curve set counts as on only when its flag is set and its tables are present. Input tables
  // have entries as wide as the input samples, so a curved value stays in input units.
  const CMM_STAGE_ENGINE& e;
  bool in_on = (e.flags & 0x200) && e.desc.in_curves;
  bool out_on = (e.flags & 0x400) && e.desc.out_curves;
  int64_t In(int c, int64_t v) const {
    if (!in_on) return v;
    const void* t = e.desc.in_curves->tables[c];
    return e.format.in.bits == 8 ? static_cast<const uint8_t*>(t)[v] : static_cast<const uint16_t*>(t)[v];
  }
  // Does not look at out_on, so callers test it first. The entries are 16-bit and v is the index,
  // so it has to be clipped to 0..65535 beforehand.
  int64_t Out(int c, int64_t v) const { return static_cast<const uint16_t*>(e.desc.out_curves->tables[c])[v]; }
};

// Starts from the engine's noise value and row counter. Each call of Next advances x, so a member
// must draw exactly when its kernel does or every later pixel shifts.
struct NoiseState {
  uint32_t x;
  uint32_t row;
  // The word of the i-th pixel processed.
  uint32_t Next(uint32_t i) {
    // The step wraps modulo 2^32. In the word below only the lowest bit of row + i survives, as
    // bit 31, above the upper 31 bits of x. Neighbouring pixels, and the same pixel in
    // neighbouring rows, thus alternate between the lower and upper half of the range.
    x = x * 13u + 1u;
    return static_cast<uint32_t>((static_cast<uint64_t>(row + i) << 31) + (x >> 1));
  }
};
// The top byte of the word, as noise of 0..255.
int64_t Unsigned(uint32_t w) { return w >> 24; }

// ---- Node positions ----------------------------------------------------------------

struct Axis {
  std::vector<int64_t> pos;
  // The highest position: 65535 for 16-bit input that is interpolated, otherwise 255. The
  // nearest-node family works on the high byte of 16-bit input, so its axis ends at 255 too.
  int64_t top;
};

// Brings the nodes of axis a into input units. With 17 even nodes, 8-bit input and 16 position
// bits, node 1 is 65536 / 16 = 4096, times 256 / 65536, which gives 16. An axis needs at least two
// nodes.
Axis AxisOf(const CMM_STAGE_ENGINE& e, int a) {
  const CMM_CLUT_PARAMS& c = e.desc.clut_params;
  const int s = e.format.in.bits;
  const bool nearest = c.method == 0;
  const double scale = nearest ? 1.0 / 256 : std::pow(2.0, s) / std::pow(2.0, c.position_bits);
  Axis axis;
  axis.top = s > 8 && !nearest ? 65535 : 255;
  const int n = c.grid_points[a];
  for (int j = 0; j < n; ++j) {
    double p;
    if (c.node_positions) {
      const void* v = c.node_positions[a];
      p = c.element_type == 0 ? static_cast<const uint8_t*>(v)[j]
                              : c.element_type == 1 ? static_cast<const uint16_t*>(v)[j] : static_cast<const int32_t*>(v)[j];
    } else {
      // Even spacing is truncated before it is scaled: with 4 nodes on the 65536 span, node 1 is
      // 21845, not 21845.33.
      p = std::trunc((c.element_type == 0 ? 256.0 : 65536.0) / (n - 1) * j);
    }
    axis.pos.push_back(static_cast<int64_t>(std::trunc(p * scale + 0.5)));
  }
  // Even nodes span 256 or 65536, one more than the largest input, so the last node is pinned to
  // the top value. CellOf relies on both ends being exact.
  axis.pos.front() = 0;
  axis.pos.back() = axis.top;
  return axis;
}

// The cell of v and its fraction of m: the cell whose lower node is the last
// node at or below v, the top value in the last cell.
void CellOf(const Axis& axis, int64_t v, int64_t m, int64_t* cell, int64_t* frac) {
  const int64_t n = static_cast<int64_t>(axis.pos.size());
  // The top value takes the whole fraction m of the last cell, so it lands exactly on the last
  // node while the cell's upper corner stays inside the table.
  if (v >= axis.top) {
    *cell = n - 2;
    *frac = m;
    return;
  }
  // The last node is above v here, so the search stops in time. It also steps over cells of zero
  // width, so the division below never has a zero divisor.
  int64_t j = 0;
  while (axis.pos[j + 1] <= v) ++j;
  *cell = j;
  // For nodes at 16 and 32, v = 20 and m = 255, r is 0.25 and the fraction is 63.75 + 0.5, cut to
  // 64.
  const double r = static_cast<double>(v - axis.pos[j]) / static_cast<double>(axis.pos[j + 1] - axis.pos[j]);
  *frac = static_cast<int64_t>(r * m + 0.5);
}

// The nearest-node family's value: 255 per node plus the fraction of 255.
int64_t DitherValue(const Axis& axis, int64_t v) {
  // For nodes every 16 steps, v = 20 gives 255 + 4 * 255 / 16 = 318. Nearest adds noise of 0..255
  // and shifts by 8, so noise from 194 up picks node 2 and less picks node 1.
  int64_t j = 0;
  while (j + 1 < static_cast<int64_t>(axis.pos.size()) && axis.pos[j + 1] <= v) ++j;
  // A value on a node needs no fraction. For the top value this return also keeps the next line
  // from reading a node past the end.
  if (axis.pos[j] == v) return 255 * j;
  return 255 * j + (v - axis.pos[j]) * 255 / (axis.pos[j + 1] - axis.pos[j]);
}

// Distance in entries between neighbouring nodes of each axis; the last input channel varies
// fastest. Three inputs, 17 nodes each and 3 outputs give 867, 51 and 3.
std::vector<int64_t> Strides(const CMM_CLUT_PARAMS& c) {
  std::vector<int64_t> s(c.in_channels);
  int64_t stride = c.out_channels;
  for (int d = c.in_channels - 1; d >= 0; --d) {
    s[d] = stride;
    stride *= c.grid_points[d];
  }
  return s;
}

// Wide entries are signed, so sums may be negative or above 65535 and are clipped later.
int64_t Entry(const CMM_CLUT_PARAMS& c, int64_t at) {
  return c.element_type == 0 ? static_cast<const uint8_t*>(c.table)[at] : static_cast<const int32_t*>(c.table)[at];
}

// ---- The CLUT families ------------------------------------------------------------

// How a member of the tetrahedral or multilinear families ends its results.
struct Ending {
  bool truncate;  // without noise
  // The one-channel result becomes 0 or 255 by comparison with index_value.
  bool index;
};

// Truncation applies to a single combination: method 2, four 16-bit inputs and an output count
// other than 1, 3 or 4. The index step needs one output, its flag and an index value other than
// -1.
Ending EndingOf(const CMM_STAGE_ENGINE& e) {
  const CMM_CLUT_PARAMS& c = e.desc.clut_params;
  const int outs = c.out_channels;
  const bool general = outs != 1 && outs != 3 && outs != 4;
  Ending end;
  end.truncate = c.method == 2 && general && c.in_channels == 4 && e.format.in.bits == 16;
  end.index = outs == 1 && (e.flags & 0x100) && e.desc.index_value != -1;
  return end;
}

void StoreResults(const CMM_STAGE_ENGINE& e, const Row& row, const CurveSets& curves, const std::vector<int64_t>& v,
                  NoiseState* noise, uint32_t i) {
  const Ending end = EndingOf(e);
  const bool dither = e.format.out.bits == 8 && (e.flags & 1);
  // One draw per pixel, shared by all its channels. With no dithering nothing is drawn and the
  // state stays as it was.
  const int64_t t = dither ? Unsigned(noise->Next(i)) : 0;
  for (size_t j = 0; j < v.size(); ++j) {
    if (e.format.out.bits == 16) {
      int64_t u = Clip(v[j], 65535);
      if (curves.out_on) u = curves.Out(static_cast<int>(j), u);
      row.Out(static_cast<int>(j), u);
    } else {
      // The output curve is indexed by the value, so it must be clipped first; without a curve
      // Byte does the clipping itself.
      const int64_t u = curves.out_on ? curves.Out(static_cast<int>(j), Clip(v[j], 65535)) : v[j];
      row.Out(static_cast<int>(j), Byte(e, u, dither, t, end.truncate));
    }
  }
  // The comparison uses the finished byte, after curve and rounding, and is strict: with an index
  // value of 10, a byte of 10 gives 0 and 11 gives 255.
  if (e.format.out.bits == 8 && !dither && end.index)
    row.Out(0, row.OutValue(0) > e.desc.index_value ? 255 : 0);
}

// Blends four corners of the cell for three inputs. Fractions run from 0 to m, the weights add up
// to m, and h is about half of m, so the division rounds to nearest.
void Tetrahedral(const CMM_STAGE_ENGINE& e, const Row& row, const CurveSets& curves, NoiseState* noise, uint32_t i) {
  const CMM_CLUT_PARAMS& c = e.desc.clut_params;
  const int64_t m = e.format.in.bits == 8 ? 255 : 65535;
  const int64_t h = e.format.in.bits == 8 ? 128 : 32768;
  const std::vector<int64_t> strides = Strides(c);
  int64_t cell[3], f[3];
  for (int a = 0; a < 3; ++a) CellOf(AxisOf(e, a), curves.In(a, row.In(a)), m, &cell[a], &f[a]);
  const int64_t base = cell[0] * strides[0] + cell[1] * strides[1] + cell[2] * strides[2];
  // The corners from the node, one step along the axes in falling order of
  // their fractions; the comparisons that choose the tetrahedron are strict,
  // so among equal fractions the lower axis comes first.
  int order[3] = {0, 1, 2};
  for (int p = 0; p < 3; ++p)
    for (int q = p + 1; q < 3; ++q)
      if (f[order[q]] > f[order[p]] || (f[order[q]] == f[order[p]] && order[q] < order[p]))
        std::swap(order[p], order[q]);
  // For fractions 100, 200 and 50 with m = 255, the axis order is 1, 0, 2 and the weights are 55,
  // 100, 50 and 50, together 255.
  const int64_t weights[4] = {m - f[order[0]], f[order[0]] - f[order[1]], f[order[1]] - f[order[2]], f[order[2]]};
  int64_t corner[4] = {0, 0, 0, 0};
  // Each corner adds one more axis step to the one before it, so the last is the corner opposite
  // the base node.
  for (int k = 1; k < 4; ++k) corner[k] = corner[k - 1] + strides[order[k - 1]];
  std::vector<int64_t> v(c.out_channels);
  for (int j = 0; j < c.out_channels; ++j) {
    int64_t sum = 0;
    for (int k = 0; k < 4; ++k) sum += weights[k] * Entry(c, base + corner[k] + j);
    v[j] = (sum + h) / m;
  }
  StoreResults(e, row, curves, v, noise, i);
}

// Works in doubles, where the order of operations can change the last bit. Keep the products, sums
// and reciprocal as they are written, since a result near a whole number could otherwise move by
// one.
void Multilinear(const CMM_STAGE_ENGINE& e, const Row& row, const CurveSets& curves, NoiseState* noise, uint32_t i) {
  const CMM_CLUT_PARAMS& c = e.desc.clut_params;
  const int n = c.in_channels;
  const double m = e.format.in.bits == 8 ? 255.0 : 65535.0;
  const double h = e.format.in.bits == 8 ? 128.0 : 32768.0;
  const double k = 1.0 / m;
  const std::vector<int64_t> strides = Strides(c);
  int64_t base = 0;
  std::vector<double> g(n), f(n);
  for (int a = 0; a < n; ++a) {
    int64_t cell, frac;
    CellOf(AxisOf(e, a), curves.In(a, row.In(a)), static_cast<int64_t>(m), &cell, &frac);
    base += cell * strides[a];
    f[a] = static_cast<double>(frac);
    g[a] = m - static_cast<double>(frac);
  }
  std::vector<int64_t> v(c.out_channels);
  for (int j = 0; j < c.out_channels; ++j) {
    // One value per corner of the cell: bit a of q is set when the corner lies on the upper node
    // of axis a.
    std::vector<double> level(size_t{1} << n);
    for (size_t q = 0; q < level.size(); ++q) {
      int64_t at = base + j;
      for (int a = 0; a < n; ++a)
        if (q & (size_t{1} << a)) at += strides[a];
      level[q] = static_cast<double>(Entry(c, at));
    }
    // Each pass blends pairs that differ only in the lowest remaining bit, which is axis a, and
    // halves the list. After n passes a single value is left, scaled by m to the power n.
    for (int a = 0; a < n; ++a) {
      std::vector<double> next(level.size() / 2);
      for (size_t q = 0; q < next.size(); ++q) {
        const double lo = level[2 * q] * g[a];
        const double hi = level[2 * q + 1] * f[a];
        next[q] = lo + hi;
      }
      level = next;
    }
    // Removes all but one factor m, adds the rounding term and removes the last. For n = 3, m =
    // 255 and equal entries of 1000 this is (255000 + 128) / 255 = 1000.5, cut to 1000. The other
    // form removes four factors, which fits four inputs.
    const double r = n == 3 ? (level[0] * k * k + h) * k : (level[0] * k * k * k + h) * k;
    // Saturates to the 32-bit range before the cast, which then drops the fraction toward zero.
    v[j] = r >= 2147483647.0 ? 2147483647 : (r <= -2147483648.0 ? -2147483648LL : static_cast<int64_t>(r));
  }
  StoreResults(e, row, curves, v, noise, i);
}

// The curved input value is itself the entry number, with no nodes or blending, so the table needs
// outs entries for every possible input value. No noise is drawn.
void OneInput(const CMM_STAGE_ENGINE& e, const Row& row, const CurveSets& curves) {
  const CMM_CLUT_PARAMS& c = e.desc.clut_params;
  const int outs = c.out_channels;
  const bool general = outs != 1 && outs != 3 && outs != 4;
  const bool truncate = e.format.in.bits == 16 && e.format.out.bits == 8 && !general;
  const int64_t v = curves.In(0, row.In(0));
  for (int j = 0; j < outs; ++j) {
    int64_t u = Clip(Entry(c, v * outs + j), 65535);
    if (curves.out_on) u = curves.Out(j, u);
    if (e.format.out.bits == 16)
      row.Out(j, u);
    else
      row.Out(j, Byte(e, u, false, 0, truncate));
  }
}

// Three inputs and three outputs from byte entries. 8-bit input uses one exact eight-corner sum;
// 16-bit input uses successive blends that each round, so the two branches are not
// interchangeable. Only the first can draw noise.
void Bytes(const CMM_STAGE_ENGINE& e, const Row& row, const CurveSets& curves, NoiseState* noise, uint32_t i) {
  const CMM_CLUT_PARAMS& c = e.desc.clut_params;
  const std::vector<int64_t> strides = Strides(c);
  int64_t base = 0;
  if (e.format.in.bits == 8) {
    int64_t f[3], g[3];
    for (int a = 0; a < 3; ++a) {
      int64_t cell;
      CellOf(AxisOf(e, a), curves.In(a, row.In(a)), 255, &cell, &f[a]);
      g[a] = 255 - f[a];
      base += cell * strides[a];
    }
    const bool dither = e.flags & 1;
    const int64_t t = dither ? Unsigned(noise->Next(i)) : 0;
    const int64_t cube = 255LL * 255 * 255;
    for (int j = 0; j < 3; ++j) {
      int64_t sum = 0;
      for (int q = 0; q < 8; ++q) {
        int64_t w = 1, at = base + j;
        for (int a = 0; a < 3; ++a) {
          w *= (q >> a) & 1 ? f[a] : g[a];
          if ((q >> a) & 1) at += strides[a];
        }
        sum += w * Entry(c, at);
      }
      // The eight weights add up to cube, and the factor 257 takes a byte entry to 16 bits: an
      // entry of 255 in every corner gives 65535.
      int64_t u = (sum * 257 + cube / 2) / cube;
      if (curves.out_on) u = curves.Out(j, Clip(u, 65535));
      row.Out(j, Byte(e, u, dither, t));
    }
    return;
  }
  int64_t f[3];
  for (int a = 0; a < 3; ++a) {
    const int64_t v = curves.In(a, row.In(a));
    int64_t cell;
    CellOf(AxisOf(e, a), v, 65535, &cell, &f[a]);
    // The blend weight runs to 65536, but CellOf returns at most 65535. Without the extra 1, full
    // input between entries 0 and 255 would give 65534 instead of 65535.
    if (v == 65535) f[a] += 1;
    base += cell * strides[a];
  }
  auto blend = [](int64_t lo, int64_t hi, int64_t w) { return (hi * w + lo * (65536 - w) + 32768) >> 16; };
  for (int j = 0; j < 3; ++j) {
    auto p = [&](int q) {
      int64_t at = base + j;
      for (int a = 0; a < 3; ++a)
        if ((q >> a) & 1) at += strides[a];
      return Entry(c, at) * 257;
    };
    // Blends along axis 0, then 1, then 2. Each blend rounds to a whole number, so another order
    // could give other results.
    const int64_t c0 = blend(blend(p(0), p(1), f[0]), blend(p(2), p(3), f[0]), f[1]);
    const int64_t c1 = blend(blend(p(4), p(5), f[0]), blend(p(6), p(7), f[0]), f[1]);
    int64_t v = Clip(blend(c0, c1, f[2]), 65535);
    if (curves.out_on) v = curves.Out(j, v);
    row.Out(j, v);
  }
}

// Chooses one node per pixel and copies its entries, with no blending. The noise goes into the
// choice of node, so the output is rounded without any.
void Nearest(const CMM_STAGE_ENGINE& e, const Row& row, const CurveSets& curves, NoiseState* noise, uint32_t i) {
  const CMM_CLUT_PARAMS& c = e.desc.clut_params;
  const std::vector<int64_t> strides = Strides(c);
  // Drawn for every pixel whatever the dither flag says, and the same value serves all axes.
  const int64_t n = Unsigned(noise->Next(i));
  int64_t at = 0;
  for (int a = 0; a < c.in_channels; ++a) {
    int64_t v = curves.In(a, row.In(a));
    if (e.format.in.bits == 16) v >>= 8;
    // The sum is at most 255 * (nodes - 1) + 255, so the shift never gives a node past the last
    // one.
    at += ((DitherValue(AxisOf(e, a), v) + n) >> 8) * strides[a];
  }
  for (int j = 0; j < c.out_channels; ++j) {
    const int64_t v = Entry(c, at + j);
    if (e.format.out.bits == 16) {
      int64_t u = Clip(v, 65535);
      if (curves.out_on) u = curves.Out(j, u);
      row.Out(j, u);
    } else if (curves.out_on) {
      row.Out(j, Byte(e, curves.Out(j, Clip(v, 65535)), false, 0));
    } else {
      row.Out(j, Byte(e, v, false, 0));
    }
  }
}

// ---- Matrix and curve stages ---------------------------------------------------------

void MatrixStage(const CMM_STAGE_ENGINE& e, const Row& row, NoiseState* noise, uint32_t i) {
  const CMM_MATRIX_PARAMS& mp = e.desc.matrix_params;
  const int in_bits = e.format.in.bits, out_bits = e.format.out.bits;
  const int ins = mp.in_channels, outs = mp.out_channels;
  const bool two_part = mp.in_curve_desc.kind == 3;
  // The matrix in the engine's fixed point: the largest coefficient sets the
  // fraction bits.
  double largest = 0;
  for (int r = 0; r < ins; ++r)
    for (int col = 0; col < outs; ++col)
      largest = std::max(largest, std::fabs(static_cast<double>(mp.coefficients[r][col].num) / mp.coefficients[r][col].den));
  // Larger coefficients give up fraction bits: below 2 there are 14, below 4 there are 13,
  // otherwise 12.
  const int k = largest < 2 ? 0 : (largest < 4 ? 1 : 2);
  const int shift = 14 - k;
  int64_t m[3][3] = {};
  for (int r = 0; r < ins && r < 3; ++r)
    for (int col = 0; col < outs && col < 3; ++col) {
      const double v = static_cast<double>(mp.coefficients[r][col].num) / mp.coefficients[r][col].den;
      // Rounds at 14 fraction bits, then drops k of them. With k = 2 the added 2 is half of the
      // step being dropped: 5.0 becomes 81922, and shifted by 2 that is 20480, or 5 * 4096.
      const double t = std::trunc(v * 16384 + (v >= 0 ? 0.5 : -0.5) + (k == 2 ? 2 : 0));
      m[r][col] = static_cast<int64_t>(t) >> k;
    }
  auto in_table = [&](int c, int64_t v) { return static_cast<const uint16_t*>(mp.in_curve_desc.first.tables[c])[v]; };
  auto out_table = [&](int c, int64_t v) { return static_cast<const uint16_t*>(mp.out_curve_desc.first.tables[c])[v]; };
  const bool float_member = !two_part && ins == 3 && outs == 3 && !(in_bits == 8 && out_bits == 8);
  const bool three = ins == 3 && outs == 3;
  const bool lab_in = (e.flags & 0x2000000) && (e.flags & 0x4000000) &&
                      (three ? !two_part : (ins == 3 && outs == 1 && in_bits == 8 && out_bits == 16));
  const bool lab_out = (e.flags & 0x1000000) && (e.flags & 0x4000000) && three && !two_part;
  int64_t a[3] = {};
  // 8-bit Lab goes to XYZ and straight on to the matrix, while 16-bit Lab is converted by its Lab
  // version and then passes through the input tables.
  if (lab_in) {
    uint16_t xyz[3];
    if (in_bits == 8) {
      const uint8_t lab[3] = {static_cast<uint8_t>(row.In(0)), static_cast<uint8_t>(row.In(1)),
                              static_cast<uint8_t>(row.In(2))};
      CMM_Lab8ToXYZ16(lab, xyz);
      for (int c = 0; c < 3; ++c) a[c] = xyz[c];
    } else {
      const uint16_t lab[3] = {static_cast<uint16_t>(row.In(0)), static_cast<uint16_t>(row.In(1)),
                               static_cast<uint16_t>(row.In(2))};
      CMM_Lab16ToXYZ16(lab, xyz, e.desc.lab_version);
      for (int c = 0; c < 3; ++c) a[c] = in_table(c, xyz[c]);
    }
  } else if (two_part) {
    for (int c = 0; c < 3; ++c) {
      const int64_t v = row.In(c);
      a[c] = v >= 1 ? static_cast<const uint16_t*>(mp.in_curve_desc.first.tables[c])[v]
                    : -static_cast<int64_t>(static_cast<const uint16_t*>(mp.in_curve_desc.second.tables[c])[-v]);
    }
  } else {
    for (int c = 0; c < ins; ++c) a[c] = in_table(c, row.In(c));
  }
  int64_t o[3];
  const int64_t half = int64_t{1} << (shift - 1);
  // This member reuses the rounded fixed-point coefficients as fractions, lets the balance call
  // for its direction adjust them in place, and sums in doubles. The integer branches below use
  // the matrix unadjusted.
  if (float_member) {
    CMM_RATIONAL q[9];
    for (int x = 0; x < 9; ++x) q[x] = {static_cast<int32_t>(m[x / 3][x % 3]), 1 << shift};
    if (e.flags & 0x1000000)
      CmmBalanceRgbToXYZ(q);
    else if (e.flags & 0x2000000)
      CmmBalanceXYZToRgb(q);
    for (int r = 0; r < 3; ++r) {
      double v = 0;
      for (int c = 0; c < 3; ++c) v += static_cast<double>(a[c]) * q[3 * r + c].num / q[3 * r + c].den;
      v += 0.5;
      o[r] = out_table(r, Clip(static_cast<int64_t>(v), 65535));
    }
  } else if (ins == 3 && outs == 1) {
    o[0] = out_table(0, Clip((m[1][0] * a[0] + m[1][1] * a[1] + m[1][2] * a[2] + half) >> shift, 65535));
  } else if (ins == 1) {
    for (int r = 0; r < 3; ++r) o[r] = out_table(r, Clip(((m[r][0] + m[r][1] + m[r][2]) * a[0] + half) >> shift, 65535));
  } else {
    for (int r = 0; r < 3; ++r)
      o[r] = out_table(r, Clip((m[r][0] * a[0] + m[r][1] * a[1] + m[r][2] * a[2] + half) >> shift, 65535));
  }
  // The conversion to Lab comes after the output tables, and the byte step below then works on Lab
  // values.
  if (lab_out) {
    const uint16_t xyz[3] = {static_cast<uint16_t>(o[0]), static_cast<uint16_t>(o[1]), static_cast<uint16_t>(o[2])};
    uint16_t lab[3];
    CMM_XYZ16ToLab16(xyz, lab, e.desc.lab_version);
    for (int r = 0; r < 3; ++r) o[r] = lab[r];
  }
  const int results = outs == 1 ? 1 : 3;
  if (out_bits == 16) {
    for (int r = 0; r < results; ++r) row.Out(r, o[r]);
    return;
  }
  const bool dither = e.flags & 1;
  const int64_t d = dither ? Unsigned(noise->Next(i)) : 0;
  for (int r = 0; r < results; ++r) {
    if (!lab_out || r == 0) {
      row.Out(r, Byte(e, o[r], dither, d));
      continue;
    }
    // a and b: 0x8000 + 256 a below neutral, 0x8000 + a * 32767 / 127 above;
    // the byte is a + 128, rounded or, with noise, on the lower side's scale.
    const int64_t c = o[r] - 32768;
    // For a = 127, c is 32767: without noise 127 + 128.5 is floored to 255; with noise c becomes
    // 32512, the sum 65280 and the byte 255. Neutral, c = 0, gives 128 on both paths.
    if (dither)
      row.Out(r, Clip((32768 + (c <= 0 ? c : c * 32512 / 32767) + d) / 256, 255));
    else
      row.Out(r, static_cast<int64_t>(std::floor((c <= 0 ? c / 256.0 : c * 127.0 / 32767) + 128.5)));
  }
}

void CurveStage(const CMM_STAGE_ENGINE& e, const Row& row, NoiseState* noise, uint32_t i) {
  const CMM_CURVE_PART& part = e.desc.curve_params.first;
  const int in_bits = e.format.in.bits, out_bits = e.format.out.bits;
  const bool three = part.channels == 3;
  const bool dither = in_bits == 8 && out_bits == 8 && (e.flags & 1);
  // Keeps the top out_bits - 8 bits of the word: 0..255 for 16 bits, 0..3 for 10. The word is
  // widened to 64 bits because at 8 bits the shift is 32, which is undefined on a 32-bit type.
  const int64_t d = dither ? static_cast<int64_t>(uint64_t{noise->Next(i)} >> (40 - part.out_bits)) : 0;
  // Dithered, an entry of 0..2^bits - 1 is first brought onto 0..255 << (bits - 8).
  const int64_t full = (int64_t{1} << part.out_bits) - 1;
  const int64_t spare = (int64_t{1} << (part.out_bits - 8)) - 1;
  // Rounds down, so the largest entry plus the largest noise cannot pass 255. At 16 bits 65535
  // becomes 65280, which is 255 * 256, and an entry of 1 becomes 0.
  const auto scaled = [&](int64_t v) {
    if (!dither || v <= 0) return v;
    const int64_t q = v * spare;
    return v - q / full - (q % full != 0);
  };
  static const int kChannels[13] = {3, 3, 3, 3, 3, 3, 3, 4, 3, 3, 1, 3, 4};
  const int layout = e.format.out.layout;
  const int channels = layout < 13 ? kChannels[layout] : layout - 8;
  if (three) {
    for (int c = 0; c < 3; ++c) {
      const int64_t v = static_cast<const int32_t*>(part.tables[c])[row.In(c)];
      // Without noise the byte is a plain shift, not rounded. These entries are signed 32-bit, so
      // both depths clip.
      row.Out(c, out_bits == 8 ? Clip((scaled(v) + d) >> (part.out_bits - 8), 255) : Clip(v, 65535));
    }
    return;
  }
  const int64_t v = static_cast<const uint16_t*>(part.tables[0])[row.In(0)];
  // A single curve fills every output channel when input and output are both 8-bit or both wider;
  // otherwise only channel 0 is written.
  const int written = (in_bits == 8) == (out_bits == 8) ? channels : 1;
  for (int c = 0; c < written; ++c)
    row.Out(c, out_bits == 8 ? Clip((scaled(v) + d) >> (part.out_bits - 8), 255) : v);
}

}  // namespace

uint32_t RunRow(const CMM_STAGE_ENGINE& e, const void* src, void* dst) {
  const CMM_STAGE_FORMAT& f = e.format;
  Row row{src, dst, f};
  const CurveSets curves{e};
  NoiseState noise{e.noise, static_cast<uint32_t>(e.row_counter)};
  // When output pixels have more samples than input pixels, the row runs from its end, so a
  // conversion within one buffer does not overwrite input still to be read. Curve stages always
  // run forward.
  const bool backward = e.desc.kind != 2 && f.in.samples_per_pixel < f.out.samples_per_pixel;
  for (int32_t i = 0; i < f.width; ++i) {
    // Noise is numbered by processing order, not by position: in a backward row the last pixel
    // gets number 0.
    row.pixel = backward ? f.width - 1 - i : i;
    const uint32_t n = static_cast<uint32_t>(i);
    if (e.desc.kind == 1) {
      MatrixStage(e, row, &noise, n);
    } else if (e.desc.kind == 2) {
      CurveStage(e, row, &noise, n);
    } else {
      // The order of these tests matters: method 0 wins over byte entries, byte entries over the
      // input count, and a single input over the interpolation method.
      const CMM_CLUT_PARAMS& c = e.desc.clut_params;
      if (c.method == 0)
        Nearest(e, row, curves, &noise, n);
      else if (c.element_type == 0)
        Bytes(e, row, curves, &noise, n);
      else if (c.in_channels == 1)
        OneInput(e, row, curves);
      else if (c.method == 1)
        Tetrahedral(e, row, curves, &noise, n);
      else
        Multilinear(e, row, curves, &noise, n);
    }
  }
  // The engine itself is not changed, so the caller has to carry this value and the row counter to
  // the next row. An empty row returns the starting value.
  return noise.x;
}

}  // namespace cmm_ref
