/*
 * Looks up tabulated values at arbitrary points of 3-D and 4-D grids. The 3-D class keeps its own
 * copy of the levels and node values, finds the cell around a point through FindCell and mixes
 * corner values fetched through Value. The 4-D class cuts its table into one 3-D interpolator per
 * level of the fourth axis and blends two of their results. Setup has to succeed first; an object
 * never set up has no outputs and writes nothing.
 */
#include "tone/ctab/tetra_interpolator.h"

#include <cmath>
#include <new>

namespace {

constexpr double kEpsilon = 1e-16;

struct Vec {
  double x[3];
};

Vec Minus(const Vec& a, const Vec& b) { return {{a.x[0] - b.x[0], a.x[1] - b.x[1], a.x[2] - b.x[2]}}; }

// The determinant of the matrix whose columns are a, b and c.
double Det(const Vec& a, const Vec& b, const Vec& c) {
  return a.x[0] * (b.x[1] * c.x[2] - c.x[1] * b.x[2]) - b.x[0] * (a.x[1] * c.x[2] - c.x[1] * a.x[2]) +
         c.x[0] * (a.x[1] * b.x[2] - b.x[1] * a.x[2]);
}

// The six tetrahedra of a cell, each from corner 000 to 111; a corner's bits
// are 4 for axis 0, 2 for axis 1 and 1 for axis 2 at the cell's upper index.
constexpr uint8_t kTetrahedra[6][4] = {
    {0b000, 0b100, 0b101, 0b111}, {0b000, 0b110, 0b100, 0b111}, {0b000, 0b010, 0b110, 0b111},
    {0b000, 0b101, 0b001, 0b111}, {0b000, 0b001, 0b011, 0b111}, {0b000, 0b011, 0b010, 0b111},
};

// A dk within kEpsilon of zero opposes nothing, so points on a face, edge or corner count as
// inside despite rounding.
bool Opposes(double dk, double d) { return (dk >= kEpsilon && d <= -kEpsilon) || (dk <= -kEpsilon && d >= kEpsilon); }

}  // namespace

bool CTetraInterpolator3D::Setup(uint32_t outputs, const uint32_t counts[3], const double* const levels[3],
                                 const double* values, GridValueOrder order) {
  if (outputs == 0 || counts == nullptr || levels == nullptr || values == nullptr) return false;
  uint64_t nodes = 1;
  for (int32_t a = 0; a < 3; ++a) {
    if (counts[a] < 2 || levels[a] == nullptr) return false;
    nodes *= counts[a];
  }
  try {
    outputs_ = outputs;
    for (int32_t a = 0; a < 3; ++a) {
      counts_[a] = counts[a];
      levels_[a].assign(levels[a], levels[a] + counts[a]);
    }
    values_.resize(static_cast<size_t>(nodes * outputs));
    for (uint64_t n = 0; n < nodes; ++n) {
      for (uint32_t c = 0; c < outputs; ++c) {
        // Storage is per channel whatever the input order: with 3 outputs and 10 nodes, channel 2
        // of node 4 goes to 24 and is read from 14 in per-node input.
        values_[c * nodes + n] = order == GridValueOrder::kPerChannel ? values[c * nodes + n] : values[n * outputs + c];
      }
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Neither argument is range-checked. With counts 2, 3 and 4, index (1, 2, 3) gives (1 x 3 + 2) x 4
// + 3 = 23, the last of the 24 nodes.
double CTetraInterpolator3D::Value(uint32_t channel, const uint32_t index[3]) const {
  const uint64_t nodes = static_cast<uint64_t>(counts_[0]) * counts_[1] * counts_[2];
  const uint64_t node = (static_cast<uint64_t>(index[0]) * counts_[1] + index[1]) * counts_[2] + index[2];
  return values_[channel * nodes + node];
}

// The scan stops at the first level not below the point, so a point on an inner level belongs to
// the cell beneath it. With levels 0, 10 and 30, 10 gives upper 1, 20 gives 2, and 40 gives 2 with
// the point moved to 30.
void CTetraInterpolator3D::FindCell(const double p[3], uint32_t upper[3], double point[3]) const {
  for (int32_t a = 0; a < 3; ++a) {
    const std::vector<double>& g = levels_[a];
    uint32_t k = 1;
    while (k < counts_[a] && g[k] < p[a]) ++k;
    point[a] = p[a];
    if (k == counts_[a]) {
      // Beyond the last level: the last cell, at its upper face.
      k = counts_[a] - 1;
      point[a] = g[k];
    }
    upper[a] = k;
  }
}

void CTetraInterpolator3D::Evaluate(const double p[3], double* out) const {
  for (uint32_t c = 0; c < outputs_; ++c) out[c] = 0.0;
  if (outputs_ == 0) return;

  uint32_t upper[3];
  Vec point{};
  FindCell(p, upper, point.x);

  auto corner_index = [&](uint8_t bits, uint32_t index[3]) {
    for (int32_t a = 0; a < 3; ++a) index[a] = (bits >> (2 - a)) & 1 ? upper[a] : upper[a] - 1;
  };
  // The first tetrahedron that holds the point decides. On a shared face the corner off that face
  // has weight zero, so either neighbour gives the same value.
  for (const uint8_t(&tetra)[4] : kTetrahedra) {
    uint32_t index[4][3];
    Vec k[4];
    for (int32_t v = 0; v < 4; ++v) {
      corner_index(tetra[v], index[v]);
      for (int32_t a = 0; a < 3; ++a) k[v].x[a] = levels_[a][index[v][a]];
    }
    const double d = Det(Minus(k[1], k[0]), Minus(k[2], k[0]), Minus(k[3], k[0]));
    if (std::fabs(d) < kEpsilon) continue;
    const Vec q[4] = {Minus(k[0], point), Minus(k[1], point), Minus(k[2], point), Minus(k[3], point)};
    // Entry v is d with corner v replaced by the point; the column order keeps its sign equal to
    // d's while the point is inside. In a unit cell, (0.5, 0.25, 0.125) falls to the second
    // tetrahedron with weights 0.5 for 000, 0.125 for 110, 0.25 for 100 and 0.125 for 111.
    const double dk[4] = {Det(q[1], q[2], q[3]), Det(q[0], q[3], q[2]), Det(q[0], q[1], q[3]), Det(q[0], q[2], q[1])};
    if (Opposes(dk[0], d) || Opposes(dk[1], d) || Opposes(dk[2], d) || Opposes(dk[3], d)) continue;
    double w[4];
    double s = 0.0;
    // Dividing by this sum makes the weights add up to 1 even when a tolerated entry has the
    // opposite sign.
    for (int32_t v = 0; v < 4; ++v) s += w[v] = std::fabs(dk[v]);
    if (!(s > 0.0)) continue;
    for (uint32_t c = 0; c < outputs_; ++c) {
      double sum = 0.0;
      for (int32_t v = 0; v < 4; ++v) sum += w[v] / s * Value(c, index[v]);
      out[c] = sum;
    }
    return;
  }
}

void CTetraInterpolator3D::EvaluateTrilinear(const double p[3], double* out) const {
  for (uint32_t c = 0; c < outputs_; ++c) out[c] = 0.0;
  if (outputs_ == 0) return;

  uint32_t upper[3];
  double point[3];
  FindCell(p, upper, point);
  double fraction[3];
  for (int32_t a = 0; a < 3; ++a) {
    const double lo = levels_[a][upper[a] - 1];
    // Needs strictly increasing levels, or the divisor is zero. With levels 0 and 10, a point at
    // -5 gives -0.5, hence weights 1.5 and -0.5.
    fraction[a] = (point[a] - lo) / (levels_[a][upper[a]] - lo);
  }
  for (uint8_t bits = 0; bits < 8; ++bits) {
    uint32_t index[3];
    double w = 1.0;
    for (int32_t a = 0; a < 3; ++a) {
      const bool high = (bits >> (2 - a)) & 1;
      index[a] = high ? upper[a] : upper[a] - 1;
      w *= high ? fraction[a] : 1.0 - fraction[a];
    }
    for (uint32_t c = 0; c < outputs_; ++c) out[c] += w * Value(c, index);
  }
}

bool CTetraInterpolator4D::Setup(uint32_t outputs, const uint32_t counts[4], const double* const levels[4],
                                 const double* values, GridValueOrder order, SliceInterpolation slices) {
  if (outputs == 0 || counts == nullptr || levels == nullptr || values == nullptr) return false;
  for (int32_t a = 0; a < 4; ++a) {
    if (counts[a] < 2 || levels[a] == nullptr) return false;
  }
  try {
    const uint64_t cube = static_cast<uint64_t>(counts[0]) * counts[1] * counts[2];
    const uint32_t depth = counts[3];
    const uint64_t nodes = cube * depth;
    outputs_ = outputs;
    slice_mode_ = slices;
    levels3_.assign(levels[3], levels[3] + depth);
    upper_.assign(outputs, 0.0);
    lower_.assign(outputs, 0.0);
    slices_.assign(depth, CTetraInterpolator3D());
    std::vector<double> slice(static_cast<size_t>(cube * outputs));
    for (uint32_t l = 0; l < depth; ++l) {
      for (uint32_t c = 0; c < outputs; ++c) {
        for (uint64_t n = 0; n < cube; ++n) {
          const uint64_t node = n * depth + l;
          slice[c * cube + n] = order == GridValueOrder::kPerChannel ? values[c * nodes + node] : values[node * outputs + c];
        }
      }
      if (!slices_[l].Setup(outputs, counts, levels, slice.data(), GridValueOrder::kPerChannel)) return false;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Uses the member buffers as scratch, so concurrent calls need separate objects.
void CTetraInterpolator4D::Evaluate(const double p[4], double* out) {
  if (slices_.empty()) {
    for (uint32_t c = 0; c < outputs_; ++c) out[c] = 0.0;
    return;
  }
  const uint32_t depth = static_cast<uint32_t>(levels3_.size());
  uint32_t k = 1;
  while (k < depth && levels3_[k] < p[3]) ++k;
  if (k == depth) k = 1;  // beyond the last level: slices 0 and 1
  const uint32_t lo = k - 1;
  if (slice_mode_ == SliceInterpolation::kTrilinear) {
    slices_[lo].EvaluateTrilinear(p, lower_.data());
    slices_[k].EvaluateTrilinear(p, upper_.data());
  } else {
    slices_[lo].Evaluate(p, lower_.data());
    slices_[k].Evaluate(p, upper_.data());
  }
  const double a = levels3_[lo];
  const double b = levels3_[k];
  for (uint32_t c = 0; c < outputs_; ++c) {
    // The test returns the lower slice unblended when the point sits on it, and keeps equal levels
    // from dividing by zero. With levels 0, 10 and 20, a point at 30 gives lower + 3 x (upper -
    // lower).
    out[c] = a == b || a == p[3] ? lower_[c] : lower_[c] + (upper_[c] - lower_[c]) / (b - a) * (p[3] - a);
  }
}
