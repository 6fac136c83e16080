// Black and primary handling of CMYK-to-CMYK links. A plain colorimetric
// link lets black wander (pure K text gains C, M and Y) and may pass the
// printer's total ink; these routines post-process the sampled link with the
// destination's own CMYK-to-Lab table and the destination's heaviest node.
#include <cmath>
#include <cstring>
#include <utility>

#include "tone/cmm/cmm_black.h"

namespace {

// Subgrid node i stands for i / 8 of full ink, so it falls on node 2 * i of a 17-node axis. The
// index halving in MatchPureBlack relies on that ratio.
constexpr int32_t kSubNodes = 9;   // the subgrid methods 0 and 2 work on
// Sixteen steps of 4096 make 65536, which is 1.0 in 16.16. The literals 4096 and 16 in SliceOf,
// SearchCells and CmmInvertAtBlack assume this node count, so they have to change together with
// it.
constexpr int32_t kSrcNodes = 17;  // nodes per axis of the source table

// Entries of a CMYK table, read and written by its element type.
struct Entries {
  void* table;
  int32_t type;
  int32_t Get(int64_t i) const {
    switch (type) {
      case CMM_ELEMENT_U8: return static_cast<const uint8_t*>(table)[i];
      case CMM_ELEMENT_U16: return static_cast<const uint16_t*>(table)[i];
      default: return static_cast<const int32_t*>(table)[i];
    }
  }
  // Narrows by a plain cast and does not clamp: 256 written to an 8-bit table is stored as 0. The
  // caller has to bring v into the element type's range first. The method is const because it
  // changes the table, not the view.
  void Set(int64_t i, int32_t v) const {
    switch (type) {
      case CMM_ELEMENT_U8: static_cast<uint8_t*>(table)[i] = static_cast<uint8_t>(v); break;
      case CMM_ELEMENT_U16: static_cast<uint16_t*>(table)[i] = static_cast<uint16_t>(v); break;
      default: static_cast<int32_t*>(table)[i] = v; break;
    }
  }
};

bool CmykIn(const CMM_SAMPLED_CLUT* t) {
  return t && t->clut.table && t->clut.grid_points && t->in_space == CMM_SPACE_CMYK && t->clut.in_channels == 4;
}

bool CmykLink(const CMM_SAMPLED_CLUT* link) {
  return CmykIn(link) && link->out_space == CMM_SPACE_CMYK && link->clut.out_channels == 4 &&
         link->clut.data_type >= CMM_ELEMENT_U8 && link->clut.data_type <= CMM_ELEMENT_I32;
}

// src: a CMYK table of 16-bit int32 entries with three PCS outputs.
bool PcsSource(const CMM_SAMPLED_CLUT* src) {
  return CmykIn(src) && (src->out_space == CMM_SPACE_LAB || src->out_space == CMM_SPACE_XYZ) &&
         src->clut.out_channels == 3 && src->clut.data_type == CMM_ELEMENT_I32;
}

bool EvenGrid(const CMM_SAMPLED_CLUT* t, int32_t n) {
  for (int32_t a = 0; a < 4; ++a)
    if (t->clut.grid_points[a] != n) return false;
  return true;
}

// A node of a 4-axis table, K fastest.
int64_t NodeIndex(const int32_t* g, int32_t c, int32_t m, int32_t y, int32_t k) {
  // The first factor is widened to 64 bits so that the whole product is. On a 17-node grid the
  // node (1, 2, 3, 4) has index ((17 + 2) * 17 + 3) * 17 + 4 = 5546; callers multiply by 4 for its
  // first output.
  return ((int64_t{c} * g[1] + m) * g[2] + y) * g[3] + k;
}

// The limit as this module applies it: a destination without a heaviest
// node (total 0) limits nothing.
int64_t InkTotal(const CMM_INK_LIMIT* limit) {
  // Four full inks make at most 4 * 65536. The extra 1 matters because CmmInvertAtBlack compares
  // with a strict less-than: without it the node with all inks full would be refused even when
  // nothing is limited.
  return limit && limit->total > 0 ? limit->total : int64_t{4} * 65536 + 1;
}

// Scales all four inks by the same factor, so their proportions stay. With a total of 200000, four
// inks of 60000 (sum 240000) become 50000 each. The division truncates, so the new sum cannot
// exceed the total. The product 60000 * 200000 needs the 64 bits.
void LimitNode(int32_t v[4], int64_t total, int32_t maximum) {
  const int64_t sum = int64_t{v[0]} + v[1] + v[2] + v[3];
  if (sum <= total) return;
  for (int c = 0; c < 4; ++c) {
    const int64_t s = int64_t{v[c]} * total / sum;
    v[c] = static_cast<int32_t>(s > maximum ? maximum : s);
  }
}

}  // namespace

// ---- The heaviest node -----------------------------------------------------

int32_t CmmFindMaxInkNode(const CMM_PIPELINE* pipeline, CMM_INK_LIMIT* out) {
  // Cleared before any check, so a caller that goes on after a failure holds a total of 0, which
  // InkTotal reads as no limit.
  std::memset(out, 0, sizeof(*out));
  if (!pipeline) return CMM_ERR_1600;
  // Walks from the end of the pipeline, so the last table stage decides. If that stage is not
  // three inputs to four outputs, the result is an error; earlier tables are not tried.
  for (int32_t i = pipeline->count - 1; i >= 0; --i) {
    const CMM_PIPELINE_STAGE& s = pipeline->stages[i];
    if (s.kind != CMM_STAGE_CLUT) continue;
    const CMM_CLUT_STAGE& c = s.clut;
    if (c.in_channels != 3 || c.out_channels != 4 || !c.table || !c.grid_points) return CMM_ERR_1600;
    const Entries e{c.table, c.data_type};
    const int64_t nodes = int64_t{c.grid_points[0]} * c.grid_points[1] * c.grid_points[2];
    int64_t best = 0;
    for (int64_t n = 0; n < nodes; ++n) {
      const int32_t v[4] = {e.Get(4 * n), e.Get(4 * n + 1), e.Get(4 * n + 2), e.Get(4 * n + 3)};
      const int64_t sum = int64_t{v[0]} + v[1] + v[2] + v[3];
      // Strictly greater, so the first of several equally heavy nodes is kept. A table of zeros
      // never gets here and returns CMM_OK with a total of 0.
      if (sum > best) {
        best = sum;
        *out = {v[0], v[1], v[2], v[3], static_cast<int32_t>(sum > INT32_MAX ? INT32_MAX : sum)};
      }
    }
    return CMM_OK;
  }
  return CMM_ERR_1600;
}

// ---- XYZ tables to Lab -------------------------------------------------------

void CmmXYZTableToLab(CMM_SAMPLED_CLUT* table, int32_t pcs_version) {
  int32_t f_table[4096];
  // f is tabulated in 15-bit fixed point over 0..1; the shifts in the Lab formulas below are
  // matched to that scale.
  for (int32_t i = 0; i < 4096; ++i) f_table[i] = static_cast<int32_t>(CMM_LabF(i / 4095.0) * 0x7FFF);
  const CMM_INTERP_CURVE curve{4096, f_table};
  // The curve at a 15-bit position; beyond 1.0 the function itself.
  auto f = [&curve](int64_t v) {
    if (v < 0) v = 0;  // negative XYZ has no lightness below black
    if (v > 0x7FFF) return static_cast<int32_t>(CMM_LabF(v / 32767.0) * 0x7FFF);
    const int32_t in = static_cast<int32_t>(v);
    int32_t out = 0;
    CmmInterpCurveFixed(&curve, 1, &in, &out);
    return out;
  };
  const int32_t top = pcs_version == 2 ? 65280 : 65535;
  int64_t nodes = 1;
  for (int32_t a = 0; a < table->clut.in_channels; ++a) nodes *= table->clut.grid_points[a];
  auto* e = static_cast<int32_t*>(table->clut.table);
  for (int64_t n = 0; n < nodes; ++n) {
    int32_t* v = e + 3 * n;
    // The divisors bring X and Z to the scale of Y: XYZ in the proportion 0.9642 : 1 : 0.82491
    // gives about equal f values, so a and b land on the neutral code 0x7FFF.
    const int64_t fx = f(static_cast<int64_t>(v[0] / 0.9642));
    const int64_t fy = f(v[1]);
    const int64_t fz = f(static_cast<int64_t>(v[2] / 0.82491));
    // An fy of 32767 gives (594 * 32767 + 128) >> 8 = 76030, less 10486 is 65544, just over the
    // 16-bit range. The clamp below brings it to 65535.
    int64_t lab[3] = {((594 * fy + 128) >> 8) - 10486, ((500 * (fx - fy)) >> 7) + 0x7FFF,
                      ((200 * (fy - fz)) >> 7) + 0x7FFF};
    for (int64_t& c : lab) {
      // The version 2 encoding has a slightly smaller scale: 65544 becomes 65288 and is then cut
      // to 65280, and the neutral 32767 becomes 32639. Scaling has to come before the clamp, as
      // the clamp's upper bound is in the scaled units.
      if (pcs_version == 2) c = c * 256 / 257;
      c = c < 0 ? 0 : (c > top ? top : c);
    }
    for (int c = 0; c < 3; ++c) v[c] = static_cast<int32_t>(lab[c]);
  }
  table->out_space = CMM_SPACE_LAB;
}

// ---- Method 1: linear black ----------------------------------------------------

int32_t CmmLinearizeLinkBlack(CMM_SAMPLED_CLUT* link, const CMM_INK_LIMIT* limit) {
  const int32_t* g = link->clut.grid_points;
  const int32_t nk = g[3];
  const Entries e{link->clut.table, link->clut.data_type};
  const int32_t maximum = e.type == CMM_ELEMENT_U8 ? 255 : 0xFFFF;
  // The spare word: the node arrays of the link's grid, whose fourth is K's.
  const auto* const* nodes = reinterpret_cast<void* const*>(link->clut.node_positions);
  const int32_t* k_curve = nodes ? static_cast<const int32_t*>(nodes[3]) : nullptr;
  const int64_t columns = int64_t{g[0]} * g[1] * g[2];
  auto at = [&](int64_t column, int32_t k, int32_t channel) { return (column * nk + k) * 4 + channel; };

  // 1. The mean slope of C, M and Y against K over the link.
  double slope[3] = {};
  for (int64_t col = 0; col < columns; ++col) {
    double sum[3] = {};
    int32_t count[3] = {};
    for (int32_t k = 1; k < nk; ++k) {
      const int32_t dk = e.Get(at(col, k, 3)) - e.Get(at(col, k - 1, 3));
      // Exactly these differences round to 0 in (dk + 128) >> 8, the divisor below; skipping them
      // prevents a division by zero.
      if (dk >= -128 && dk <= 127) continue;
      for (int c = 0; c < 3; ++c) {
        const int32_t dx = e.Get(at(col, k, c)) - e.Get(at(col, k - 1, c));
        const double s = static_cast<double>((dx + 128) >> 8) / ((dk + 128) >> 8);
        // Steps in which the ink does not move are left out of the column's mean, so a long flat
        // stretch does not pull it to 0. A column without one counted step still adds 0 to the
        // mean over all columns.
        if (s != 0) {
          sum[c] += s;
          ++count[c];
        }
      }
    }
    for (int c = 0; c < 3; ++c) slope[c] += count[c] ? sum[c] / count[c] : 0;
  }
  for (double& s : slope) s /= static_cast<double>(columns);

  // Column 0, where C, M and Y are all 0, keeps its entries through steps 2 to 5. It does count in
  // the slopes above and in the ink limit below.
  for (int64_t col = 1; col < columns; ++col) {
    // 2. Where the column's K leaves its first steps: the ramp it follows.
    int32_t i = nk - 1;
    for (int32_t k = 1; k < nk; ++k)
      if (e.Get(at(col, k, 3)) > 768 * k) {
        i = k;
        break;
      }
    // Read before the loop below overwrites the column. With K = 4000 at i = 3, t is 1333.3, and
    // int32 tables get K 1333 and 2666 at nodes 1 and 2; from node 3 on they keep their own K.
    const double t = static_cast<double>(e.Get(at(col, i, 3))) / i;
    for (int32_t k = 0; k < nk; ++k) {
      int32_t v[4];
      for (int c = 0; c < 4; ++c) v[c] = e.Get(at(col, k, c));
      // 3. The new K of the node.
      int64_t knew;
      if (e.type == CMM_ELEMENT_I32) {
        knew = k < i ? static_cast<int64_t>(t * k) : v[3];
        if (!k_curve && knew > 0xFFFF) knew = 0xFFFF;
      } else if (k_curve) {
        knew = k_curve[k];
      } else {
        const int64_t scale = e.type == CMM_ELEMENT_U8 ? 256 : 65536;
        // An even ramp: of 17 nodes in a 16-bit table, node 8 gets 32768. Node 16 gets 65536,
        // which would wrap to 0 when stored, hence the cap.
        knew = k * scale / (nk - 1);
        if (knew > maximum) knew = maximum;
      }
      // 4. C, M and Y give back what K takes over, or lose their gray part.
      const double d = static_cast<double>(knew - v[3]);
      int64_t out[3];
      // Takes the slope correction only if no ink would fall below 0 by it. Otherwise the smallest
      // ink is subtracted from all three: 300, 200, 500 becomes 100, 0, 300.
      if (v[0] >= static_cast<int64_t>(d * slope[0]) && v[1] >= static_cast<int64_t>(d * slope[1]) &&
          v[2] >= static_cast<int64_t>(d * slope[2])) {
        for (int c = 0; c < 3; ++c) out[c] = v[c] - static_cast<int64_t>(d * slope[c] + 0.5);
      } else {
        const int32_t m = v[0] < v[1] ? (v[0] < v[2] ? v[0] : v[2]) : (v[1] < v[2] ? v[1] : v[2]);
        for (int c = 0; c < 3; ++c) out[c] = v[c] - m;
      }
      // 5. Within the entries' range.
      for (int c = 0; c < 3; ++c) e.Set(at(col, k, c), static_cast<int32_t>(out[c] < 0 ? 0 : (out[c] > maximum ? maximum : out[c])));
      e.Set(at(col, k, 3), static_cast<int32_t>(knew));
    }
  }
  // 6. The total-ink limit over every node.
  const int64_t total = InkTotal(limit);
  for (int64_t n = 0; n < columns * nk; ++n) {
    int32_t v[4];
    for (int c = 0; c < 4; ++c) v[c] = e.Get(4 * n + c);
    LimitNode(v, total, maximum);
    for (int c = 0; c < 4; ++c) e.Set(4 * n + c, v[c]);
  }
  return CMM_OK;
}

// ---- Methods 0 and 2: preserved black --------------------------------------------

namespace {

// The subgrid: 9 nodes per axis, four int32 outputs, K fastest.
struct Subgrid {
  int32_t v[kSubNodes][kSubNodes][kSubNodes][kSubNodes][4];
  bool approximate[kSubNodes][kSubNodes][kSubNodes][kSubNodes];
};

// Lightness (0..1) of the source at a CMYK of 0..1.
double Lightness(const CMM_SAMPLED_CLUT* src, const double cmyk[4]) {
  const CMM_INTERP_GRID grid{CMM_ELEMENT_I32, kSrcNodes, 16, src->clut.table};
  double lab[3] = {};
  CmmInterpolate(CMM_INTERP_4_TO_3, &grid, cmyk, lab);
  return lab[0];
}

// The source's Lab at a node's CMYK (16-bit values used as 16.16).
void LabAt(const CMM_BLACK_SEARCH* s, const int32_t cmyk[4], int32_t lab[3]) {
  CmmInterp4To3Fixed(&s->cells, cmyk, lab);
}

// Finds the pair of source K nodes around k. 10000 lies in slice 2 (8192 to 12288) at fraction
// 1808 / 4096, about 0.44. A k on a node goes to the lower slice with fraction 1, so 65536 is
// slice 15, not 16. Values outside 0..65536 give slice 0, fraction 0.
void SliceOf(int64_t k, int32_t* slice, double* fraction) {
  *slice = 0;
  *fraction = 0;
  for (int32_t i = 0; i < 16; ++i)
    if (i * 4096 <= k && k <= (i + 1) * 4096) {
      *slice = i;
      *fraction = static_cast<double>(k - 4096 * i) / 4096;
      return;
    }
}

// 1. The K-only column keeps the source's lightness of its output on the
// pure-K ramp of the destination.
void MatchPureBlack(const CMM_SAMPLED_CLUT* src, Subgrid* sub, CMM_SAMPLED_CLUT* link) {
  constexpr int32_t nk = kSubNodes;
  double lk[nk];
  for (int32_t i = 0; i < nk; ++i) {
    const double in[4] = {0, 0, 0, static_cast<double>(i) / (nk - 1)};
    lk[i] = Lightness(src, in);
  }
  for (int32_t i = 0; i < nk; ++i) {
    int32_t* v = sub->v[0][0][0][i];
    double b = 0;
    if (i > 0) {
      const double out[4] = {v[0] / 65535.0, v[1] / 65535.0, v[2] / 65535.0, v[3] / 65535.0};
      const double l = Lightness(src, out);
      bool found = false;
      for (int32_t j = 0; j + 1 < nk && !found; ++j)
        if (lk[j] > lk[j + 1] && lk[j + 1] < l && l <= lk[j]) {
          // Only falling pairs get here, so the divisor is positive. With 0.8 at node 2, 0.7 at
          // node 3 and l = 0.72, f is 0.2 and b is (0.8 * 3 + 0.2 * 2) / 8 = 0.35.
          const double f = (l - lk[j + 1]) / (lk[j] - lk[j + 1]);
          b = ((1 - f) * (j + 1) + f * j) / (nk - 1);
          found = true;
        }
      if (!found) {
        // Lighter than no ink gives no K, darker than full K gives full K. The last case also
        // catches a lightness equal to that of full K, which the half-open intervals leave out: an
        // output of pure full K gives 0 + 1 and so stays full.
        if (lk[0] < l)
          b = 0;
        else if (lk[nk - 1] > l)
          b = 1;
        else
          b = (out[0] + out[1] + out[2]) / 3 + out[3];
      }
      b = b < 0 ? 0 : (b > 1 ? 1 : b);
    }
    v[0] = v[1] = v[2] = 0;
    v[3] = static_cast<int32_t>(65535 * b);
  }
  for (int32_t k = 0; k <= 16; ++k) {
    int32_t* point = &link->cmyk_corner_data[k * 4];
    point[0] = point[1] = point[2] = 0;
    // The corner points go in 16ths and the subgrid in 8ths. An even k names the same subgrid node
    // twice; k = 5 takes the mean of nodes 2 and 3.
    point[3] = (sub->v[0][0][0][k / 2][3] + sub->v[0][0][0][(k + 1) / 2][3]) / 2;
  }
}

// 2. Every other node blends toward the K-only ramp by a sigmoid of its
// distance from white, and C, M, Y are found again for its colour at the new K.
int32_t BlendLinkBlack(CMM_BLACK_SEARCH* search, Subgrid* sub, int64_t total) {
  for (int32_t o = 0; o < kSubNodes; ++o)
    for (int32_t t = 0; t < kSubNodes; ++t)
      for (int32_t u = 0; u < kSubNodes; ++u) {
        if (o == 0 && t == 0 && u == 0) continue;
        const double r = std::sqrt(static_cast<double>(o * o + t * t + u * u));
        for (int32_t w = 0; w < kSubNodes; ++w) {
          int32_t* v = sub->v[o][t][u][w];
          int32_t target[3];
          LabAt(search, v, target);
          int32_t cmy[3] = {v[0], v[1], v[2]};
          int64_t knew = v[3];
          if (w == 0) {
            knew = 0;
            // Without K there is nothing to blend, so the result is taken whether the solution is
            // exact or only the closest one.
            CmmInvertAtBlack(search, 0, 0, static_cast<int32_t>(total), 0, target, cmy);
          } else {
            const int32_t ramp = sub->v[0][0][0][w][3];
            for (int32_t pos = 0; pos < 20; ++pos) {
              // One node from white (r = 1) the first weight is about 0.05, so K is nearly the
              // ramp's. At r = 8 it is about 0.98 and snaps to 1, which keeps the node. Each
              // further try steepens the curve and moves K back toward the node's own; at r = 1
              // the snap comes at pos 18, so the 20 tries end in an exact solution or in the
              // unchanged node.
              double h = 1 / (1 + std::exp(-((1 + 0.4 * pos) * r - 4)));
              if (h > 0.98) h = 1;
              const double k = (1 - h) * ramp + h * v[3];
              knew = k > 0 ? static_cast<int64_t>(k) : 0;
              if (h == 1) {
                cmy[0] = v[0], cmy[1] = v[1], cmy[2] = v[2];
                knew = v[3];
                sub->approximate[o][t][u][w] = false;
                break;
              }
              int32_t slice;
              double fraction;
              SliceOf(knew, &slice, &fraction);
              const bool exact = CmmInvertAtBlack(search, slice, fraction, static_cast<int32_t>(total),
                                                  static_cast<int32_t>(knew), target, cmy) == 1;
              sub->approximate[o][t][u][w] = !exact;
              if (exact) break;
            }
          }
          v[0] = cmy[0], v[1] = cmy[1], v[2] = cmy[2];
          v[3] = static_cast<int32_t>(knew);
        }
      }
  return CMM_OK;
}

// 3. Nodes whose colour had no exact solution take the mean of the linear
// interpolations between their nearest exact neighbours on each axis.
void SmoothApproximate(Subgrid* sub) {
  int32_t idx[4];
  for (idx[0] = 0; idx[0] < kSubNodes; ++idx[0])
    for (idx[1] = 0; idx[1] < kSubNodes; ++idx[1])
      for (idx[2] = 0; idx[2] < kSubNodes; ++idx[2])
        for (idx[3] = 0; idx[3] < kSubNodes; ++idx[3]) {
          bool& mark = sub->approximate[idx[0]][idx[1]][idx[2]][idx[3]];
          if (!mark) continue;
          auto node = [&](int32_t axis, int32_t at) {
            int32_t p[4] = {idx[0], idx[1], idx[2], idx[3]};
            p[axis] = at;
            return std::make_pair(sub->v[p[0]][p[1]][p[2]][p[3]], sub->approximate[p[0]][p[1]][p[2]][p[3]]);
          };
          int64_t sum[3] = {};
          int32_t count = 0;
          for (int32_t axis = 0; axis < 4; ++axis) {
            const int32_t here = idx[axis];
            if (here < 1 || here > kSubNodes - 2) continue;
            int32_t lo = here - 1, hi = here + 1;
            while (lo > 0 && node(axis, lo).second) --lo;
            while (hi < kSubNodes - 1 && node(axis, hi).second) ++hi;
            const int32_t* a = node(axis, lo).first;
            const int32_t* b = node(axis, hi).first;
            const int64_t span = hi - lo;
            for (int c = 0; c < 3; ++c) sum[c] += (int64_t{a[c]} * (hi - here) + int64_t{b[c]} * (here - lo) + span / 2) / span;
            ++count;
          }
          int32_t* v = sub->v[idx[0]][idx[1]][idx[2]][idx[3]];
          if (count > 0)
            for (int c = 0; c < 3; ++c) v[c] = static_cast<int32_t>((sum[c] + count / 2) / count);
          mark = false;
        }
}

// 4. The corner points near white follow the same blend, with a weight of
// their distance from white in 16ths.
void BlendCorners(CMM_BLACK_SEARCH* search, CMM_SAMPLED_CLUT* link, int64_t total) {
  for (int32_t flags = 1; flags < 8; ++flags) {
    const int32_t o = (flags >> 2) & 1, t = (flags >> 1) & 1, u = flags & 1;
    // One ink on gives about 0.07, all three give 0.125, so K comes for at least seven eighths
    // from the ramp.
    const double g = CmmMin(1.0, 0.125 * std::sqrt((o * o + t * t + u * u) / 3.0));
    for (int32_t w = 1; w <= 16; ++w) {
      int32_t* point = &link->cmyk_corner_data[(flags * 17 + w) * 4];
      if (point[3] <= 0) continue;
      int32_t target[3];
      LabAt(search, point, target);
      const double k = (1 - g) * link->cmyk_corner_data[w * 4 + 3] + g * point[3];
      const int64_t knew = k > 0 ? static_cast<int64_t>(k) : 0;
      int32_t slice;
      double fraction;
      SliceOf(knew, &slice, &fraction);
      int32_t cmy[3] = {point[0], point[1], point[2]};
      CmmInvertAtBlack(search, slice, fraction, static_cast<int32_t>(total), static_cast<int32_t>(knew), target, cmy);
      point[0] = cmy[0], point[1] = cmy[1], point[2] = cmy[2];
      point[3] = static_cast<int32_t>(knew);
    }
  }
}

// 6. The subgrid onto 17 nodes per axis, replacing the link's table.
int32_t ResampleLink17(const Subgrid* sub, CMM_SAMPLED_CLUT* link) {
  constexpr int32_t n = 17;
  constexpr int64_t values = int64_t{n} * n * n * n * 4;
  // Node counts and entries share one block, the four counts in its first 16 bytes, so a single
  // CmmFree of table_block releases both.
  auto* block = static_cast<uint8_t*>(CmmAllocZeroed(16 + values * 4, 1));
  if (!block) return CMM_ERR_SAMPLING_MEMORY;
  auto* counts = reinterpret_cast<int32_t*>(block);
  auto* table = reinterpret_cast<int32_t*>(block + 16);
  for (int32_t a = 0; a < 4; ++a) counts[a] = n;
  const CMM_INTERP_GRID grid{CMM_ELEMENT_I32, kSubNodes, 16, &sub->v[0][0][0][0][0]};
  CMM_INTERP_CELLS cells;
  CmmInterpSetup(CMM_INTERP_4_TO_4, &grid, &cells);
  int64_t at = 0;
  for (int32_t c = 0; c < n; ++c)
    for (int32_t m = 0; m < n; ++m)
      for (int32_t y = 0; y < n; ++y)
        for (int32_t k = 0; k < n; ++k, at += 4) {
          // An even index falls on a subgrid node and reproduces it; an odd one lies halfway
          // between two. Index 16 is 65536, exactly 1.0.
          const int32_t in[4] = {c * 4096, m * 4096, y * 4096, k * 4096};
          CmmInterp4To4Fixed(&cells, in, table + at);
        }
  CmmFree(link->table_block);
  // The grid, the table and the element type have to be replaced along with the block: they
  // describe the new memory, and the old block is already gone.
  link->table_block = block;
  link->clut.grid_points = counts;
  link->clut.table = table;
  link->clut.data_type = CMM_ELEMENT_I32;
  return CMM_OK;
}

}  // namespace

// Copies the link into a subgrid, reworks that, and replaces the link's table at the very end. If
// the search cannot be set up, the link is left untouched. The steps must keep this order: ramp,
// blend, smoothing, corners, limit, resampling.
int32_t CmmPreserveLinkBlack(const CMM_SAMPLED_CLUT* src, CMM_SAMPLED_CLUT* link, const CMM_INK_LIMIT* limit) {
  const int32_t n = link->clut.grid_points[0];
  // 9, 17 and 33 nodes give steps of 1, 2 and 4, so the subgrid copies existing nodes without
  // interpolation.
  const int32_t step = (n - 1) / (kSubNodes - 1);
  auto* sub = static_cast<Subgrid*>(CmmAllocZeroed(1, sizeof(Subgrid)));
  if (!sub) return CMM_ERR_SAMPLING_MEMORY;
  const Entries e{link->clut.table, link->clut.data_type};
  const int32_t* g = link->clut.grid_points;
  for (int32_t o = 0; o < kSubNodes; ++o)
    for (int32_t t = 0; t < kSubNodes; ++t)
      for (int32_t u = 0; u < kSubNodes; ++u)
        for (int32_t w = 0; w < kSubNodes; ++w)
          for (int c = 0; c < 4; ++c)
            sub->v[o][t][u][w][c] = e.Get(NodeIndex(g, o * step, t * step, u * step, w * step) * 4 + c);
  CMM_BLACK_SEARCH search;
  int32_t status = CmmBeginBlackSearch(src, &search);
  if (status == CMM_OK) {
    const int64_t total = InkTotal(limit);
    MatchPureBlack(src, sub, link);
    BlendLinkBlack(&search, sub, total);
    SmoothApproximate(sub);
    BlendCorners(&search, link, total);
    // 5. The total-ink limit on the subgrid.
    for (int32_t o = 0; o < kSubNodes; ++o)
      for (int32_t t = 0; t < kSubNodes; ++t)
        for (int32_t u = 0; u < kSubNodes; ++u)
          for (int32_t w = 0; w < kSubNodes; ++w) LimitNode(sub->v[o][t][u][w], total, 0xFFFF);
    status = ResampleLink17(sub, link);
    CmmEndBlackSearch(&search);
  }
  CmmFree(sub);
  return status;
}

// All checks come before the conversion, so a refused call leaves both tables as they were. After
// an accepted one an XYZ source stays converted to Lab.
int32_t CmmAdjustCmykLink(int32_t method, CMM_SAMPLED_CLUT* src, CMM_SAMPLED_CLUT* link, const CMM_INK_LIMIT* limit,
                          int32_t pcs_version) {
  if (!PcsSource(src) || !CmykLink(link) || method < 0 || method > 2) return CMM_ERR_1600;
  if (method != 1) {
    // The subgrid takes every (n - 1) / 8-th node, and the source is read as
    // a 17-node table.
    const int32_t n = link->clut.grid_points[0];
    // Node counts of 9, 17, 25 or 33 pass; 21 does not, as 20 is no multiple of 8. Method 1 works
    // column by column and needs none of this.
    if (n < kSubNodes || (n - 1) % (kSubNodes - 1) != 0 || !EvenGrid(link, n) || !EvenGrid(src, kSrcNodes))
      return CMM_ERR_1600;
  }
  if (src->out_space == CMM_SPACE_XYZ) CmmXYZTableToLab(src, pcs_version);
  return method == 1 ? CmmLinearizeLinkBlack(link, limit) : CmmPreserveLinkBlack(src, link, limit);
}

// ---- Pure primaries -------------------------------------------------------------

void CmmPreservePrimary(int32_t p, CMM_SAMPLED_CLUT* link) {
  const int32_t* g = link->clut.grid_points;
  const Entries e{link->clut.table, link->clut.data_type};
  const int32_t n = g[p];
  // Inputs other than p, in order.
  int32_t others[3];
  for (int32_t a = 0, k = 0; a < 4; ++a)
    if (a != p) others[k++] = a;
  auto index = [&](int32_t j, const int32_t off[3]) {
    int32_t in[4] = {};
    in[p] = j;
    for (int32_t k = 0; k < 3; ++k) in[others[k]] = off[k];
    return NodeIndex(g, in[0], in[1], in[2], in[3]) * 4;
  };
  const int32_t zero[3] = {};
  // Has to be read before the axis is rewritten below.
  const double full = e.Get(index(n - 1, zero) + p) / 65535.0;
  // The test for 0 comes first and prevents the division. A full-ink output of 0.95 is raised by 1
  // / 0.95, about 1.053, to reach full; one of 0.8 would need 1.25 and gets the cap of 1.1.
  const double boost = (full == 0 || 1 / full < 1) ? 1 : CmmMin(1 / full, 1.1);
  const double extra = boost - 1;
  for (int32_t j = 0; j < n; ++j) {
    const int64_t at = index(j, zero);
    const double value = e.Get(at + p) / 65535.0;
    const int32_t primary = j == 0 ? 0 : static_cast<int32_t>(65535 * CmmMin(1.0, boost * value));
    for (int32_t c = 0; c < 4; ++c) e.Set(at + c, c == p ? primary : 0);
  }
  // Starting at 1 leaves alone all nodes whose input p is 0, among them the axes of the other
  // inks, so treating one primary does not undo another.
  for (int32_t j = 1; j < n; ++j) {
    // The radius shrinks toward white. At j = 1 no off-axis node is nearer than 1, so none is
    // changed there.
    const double radius = j < 4 ? j : 4;
    int32_t off[3];
    for (off[0] = 0; off[0] <= 4 && off[0] < g[others[0]]; ++off[0])
      for (off[1] = 0; off[1] <= 4 && off[1] < g[others[1]]; ++off[1])
        for (off[2] = 0; off[2] <= 4 && off[2] < g[others[2]]; ++off[2]) {
          if (off[0] == 0 && off[1] == 0 && off[2] == 0) continue;
          const double d = std::sqrt(static_cast<double>(off[0] * off[0] + off[1] * off[1] + off[2] * off[2]));
          if (d >= radius) continue;
          // Both factors meet their surroundings smoothly: on the axis keep equals the boost and
          // fade is 0, at the radius both are 1. With radius 4 and d = 2, keep adds a quarter of
          // the extra and fade leaves 0.75 of the other inks.
          const double keep = (d * (d - 2 * radius) / (radius * radius) + 1) * extra + 1;
          const double fade = d * (2 * radius - d) / (radius * radius);
          const int64_t at = index(j, off);
          for (int32_t c = 0; c < 4; ++c) {
            const double v = e.Get(at + c) * (c == p ? keep : fade);
            const int64_t r = static_cast<int64_t>(v);
            e.Set(at + c, static_cast<int32_t>(r < 0 ? 0 : (r > 0xFFFF ? 0xFFFF : r)));
          }
        }
  }
}

int32_t CmmPreserveLinkPrimaries(uint32_t options, CMM_SAMPLED_CLUT* src, CMM_SAMPLED_CLUT* link,
                                 int32_t pcs_version) {
  if (!PcsSource(src) || !CmykLink(link)) return CMM_ERR_1600;
  if (src->out_space == CMM_SPACE_XYZ) CmmXYZTableToLab(src, pcs_version);
  const uint32_t bits[3] = {0x10, 0x20, 0x40};
  for (int32_t p = 0; p < 3; ++p)
    if (options & bits[p]) CmmPreservePrimary(p, link);
  return CMM_OK;
}

// ---- Inversion at a given black ---------------------------------------------------

namespace {

constexpr int32_t kGrid = kSrcNodes * kSrcNodes * kSrcNodes;

// The squared Lab distance on halved differences. It serves for comparison only, so its scale does
// not matter.
int64_t Measure(const int32_t* a, const int32_t* b) {
  int64_t sum = 0;
  for (int c = 0; c < 3; ++c) {
    const int64_t d = (int64_t{a[c]} - b[c]) >> 1;
    sum += d * d;
  }
  return sum;
}

// The six tetrahedra of a cell along its diagonal from corner 0 to corner 7
// (bit 0: C, bit 1: M, bit 2: Y).
constexpr int32_t kTetrahedra[6][4] = {{0, 1, 3, 7}, {0, 1, 5, 7}, {0, 4, 5, 7},
                                       {0, 2, 3, 7}, {0, 2, 6, 7}, {0, 4, 6, 7}};

// Volume of a tetrahedron of 16-bit Lab vertices, in units of 65536.
double Volume(const int32_t* a, const int32_t* b, const int32_t* c, const int32_t* d) {
  double u[3], v[3], w[3];
  for (int i = 0; i < 3; ++i) {
    u[i] = static_cast<double>(b[i]) - a[i];
    v[i] = static_cast<double>(c[i]) - a[i];
    w[i] = static_cast<double>(d[i]) - a[i];
  }
  const double det = u[0] * (v[1] * w[2] - v[2] * w[1]) - u[1] * (v[0] * w[2] - v[2] * w[0]) +
                     u[2] * (v[0] * w[1] - v[1] * w[0]);
  return CmmFabs(det) / 6 / 65536;
}

bool Same(const int32_t* a, const int32_t* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// The measure starts at the largest value so that the first candidate is accepted. It is not
// updated when an exact solution is found, so test exact first.
struct Best {
  int64_t measure = INT64_MAX;
  int32_t cmy[3] = {};
  bool exact = false;
};

// Tests the cells of a grid with `stride` nodes between its nodes, whose
// bases lie in [lo, hi] per axis: the first tetrahedron holding the target
// wins; otherwise the candidate mix closest to it is kept.
void SearchCells(const CMM_BLACK_SEARCH* s, int32_t stride, const int32_t lo[3], const int32_t hi[3], int32_t k,
                 const int32_t target[3], Best* best, bool* degenerate) {
  for (int32_t c = lo[0]; c <= hi[0]; c += stride)
    for (int32_t m = lo[1]; m <= hi[1]; m += stride)
      for (int32_t y = lo[2]; y <= hi[2]; y += stride) {
        const int32_t* corner[8];
        int32_t coord[8][3];
        for (int32_t q = 0; q < 8; ++q) {
          const int32_t at[3] = {c + ((q & 1) ? stride : 0), m + ((q & 2) ? stride : 0), y + ((q & 4) ? stride : 0)};
          // The corners are read from the search's Lab grid, which must already hold the slice
          // that belongs to k.
          corner[q] = s->grid + 3 * ((at[0] * kSrcNodes + at[1]) * kSrcNodes + at[2]);
          for (int i = 0; i < 3; ++i) coord[q][i] = at[i] * 4096;
        }
        for (int32_t a = 0; a < 8; ++a)
          for (int32_t b = a + 1; b < 8; ++b)
            if (Same(corner[a], corner[b])) *degenerate = true;
        for (const auto& tet : kTetrahedra) {
          const int32_t vertices[4][3] = {{corner[tet[0]][0], corner[tet[0]][1], corner[tet[0]][2]},
                                          {corner[tet[1]][0], corner[tet[1]][1], corner[tet[1]][2]},
                                          {corner[tet[2]][0], corner[tet[2]][1], corner[tet[2]][2]},
                                          {corner[tet[3]][0], corner[tet[3]][1], corner[tet[3]][2]}};
          double weights[4];
          const bool inside = CmmTetraContains(vertices, target, weights);
          int32_t cmy[3];
          for (int i = 0; i < 3; ++i) {
            double v = 0;
            for (int q = 0; q < 4; ++q) v += weights[q] * coord[tet[q]][i];
            const int64_t r = static_cast<int64_t>(v);
            // The last node lies at 65536, one above the 16-bit range.
            cmy[i] = static_cast<int32_t>(r < 0 ? 0 : (r > 0xFFFF ? 0xFFFF : r));
          }
          if (inside) {
            best->exact = true;
            for (int i = 0; i < 3; ++i) best->cmy[i] = cmy[i];
            return;
          }
          // A mix from outside its tetrahedron does not have the target's colour. It is therefore
          // looked up again in the full table at the given K, and that real colour is compared.
          const int32_t probe[4] = {cmy[0], cmy[1], cmy[2], k};
          int32_t lab[3];
          LabAt(s, probe, lab);
          const int64_t d = Measure(lab, target);
          if (d < best->measure) {
            best->measure = d;
            for (int i = 0; i < 3; ++i) best->cmy[i] = cmy[i];
          }
        }
      }
}

}  // namespace

// Replaces each vertex in turn by the target and adds up the four volumes. Inside, they make up
// the whole; outside, they exceed it. Weight q is the share of the volume in which the target
// stands for vertex q. The weights add up to 1 outside too, so the mix remains a usable candidate.
bool CmmTetraContains(const int32_t vertices[4][3], const int32_t target[3], double weights[4]) {
  for (int32_t a = 0; a < 4; ++a)
    for (int32_t b = a + 1; b < 4; ++b)
      if (Same(vertices[a], vertices[b])) {
        for (int32_t q = 0; q < 4; ++q) weights[q] = q == 0 ? 1 : 0;
        return false;
      }
  // The added 1 is a tolerance, so that rounding does not push a target on a face outside.
  const double whole = Volume(vertices[0], vertices[1], vertices[2], vertices[3]) + 1;
  double part[4];
  double sum = 0;
  for (int32_t q = 0; q < 4; ++q) {
    const int32_t* v[4] = {vertices[0], vertices[1], vertices[2], vertices[3]};
    v[q] = target;
    part[q] = Volume(v[0], v[1], v[2], v[3]);
    sum += part[q];
  }
  for (int32_t q = 0; q < 4; ++q) weights[q] = sum > 0 ? part[q] / sum : (q == 0 ? 1 : 0);
  return whole >= sum;
}

// Borrows the source's table, which must stay in place until CmmEndBlackSearch; the grid is the
// search's own.
int32_t CmmBeginBlackSearch(const CMM_SAMPLED_CLUT* src, CMM_BLACK_SEARCH* out) {
  std::memset(out, 0, sizeof(*out));
  const CMM_INTERP_GRID grid{CMM_ELEMENT_I32, kSrcNodes, 16, src->clut.table};
  CmmInterpSetup(CMM_INTERP_4_TO_3, &grid, &out->cells);
  out->table = static_cast<const int32_t*>(src->clut.table);
  out->grid = static_cast<int32_t*>(CmmAlloc(kGrid * 3, sizeof(int32_t)));
  // The grid starts uninitialised. After the memset, slice 0 with weight 0 would look like a grid
  // already built, and a first request for K = 0 would read garbage; -1 matches no clamped slice.
  out->slice = -1;
  return out->grid ? CMM_OK : CMM_ERR_SAMPLING_MEMORY;
}

void CmmEndBlackSearch(CMM_BLACK_SEARCH* search) {
  CmmFree(search->grid);
  search->grid = nullptr;
}

// Finds the C, M and Y that give the target colour together with k. Returns 1 for a solution
// inside a tetrahedron and 0 for the closest mix; cmy is written in both cases. The slice and
// fraction have to describe the same black as k.
int32_t CmmInvertAtBlack(CMM_BLACK_SEARCH* s, int32_t slice, double fraction, int32_t ink_total, int32_t k,
                         const int32_t target[3], int32_t cmy[3]) {
  // 1. The Lab grid over C, M and Y between the two K slices.
  if (slice < 0) slice = 0;
  // The blend below also reads slice + 1, so 15 is the highest usable slice.
  if (slice > kSrcNodes - 2) slice = kSrcNodes - 2;
  const int32_t t = static_cast<int32_t>(fraction * 32768);
  // Rebuilding takes 4913 nodes, so a grid for the same slice and weight is used again.
  if (slice != s->slice || t != s->weight) {
    for (int32_t n = 0; n < kGrid; ++n)
      for (int32_t c = 0; c < 3; ++c) {
        const int64_t lo = s->table[(int64_t{n} * kSrcNodes + slice) * 3 + c];
        const int64_t hi = s->table[(int64_t{n} * kSrcNodes + slice + 1) * 3 + c];
        // A 15-bit blend with rounding: 1000 and 2000 at fraction 0.25 give t = 8192 and 1250. At
        // fraction 1 the lower slice drops out entirely.
        s->grid[3 * n + c] = static_cast<int32_t>((lo * (0x8000 - t) + hi * t + 0x4000) >> 15);
      }
    s->slice = slice;
    s->weight = t;
  }
  auto node = [&](int32_t c, int32_t m, int32_t y) { return s->grid + 3 * ((c * kSrcNodes + m) * kSrcNodes + y); };
  auto allowed = [&](int32_t c, int32_t m, int32_t y) {
    return int64_t{c + m + y} * 4096 + k < ink_total;
  };
  // 2. Coarse search on every second node, 3. fine search around the best.
  int32_t best[3] = {0, 0, 0};
  int64_t measure = INT64_MAX;
  for (int32_t c = 0; c < kSrcNodes; c += 2)
    for (int32_t m = 0; m < kSrcNodes; m += 2)
      for (int32_t y = 0; y < kSrcNodes; y += 2) {
        if (!allowed(c, m, y)) continue;
        const int64_t d = Measure(node(c, m, y), target);
        if (d < measure) {
          measure = d;
          best[0] = c, best[1] = m, best[2] = y;
        }
      }
  // The fine loops take their bounds from this copy because best changes while they run. Together
  // the two passes test at most 729 + 27 nodes in place of 4913.
  const int32_t coarse[3] = {best[0], best[1], best[2]};
  for (int32_t c = coarse[0] - 1; c <= coarse[0] + 1; ++c)
    for (int32_t m = coarse[1] - 1; m <= coarse[1] + 1; ++m)
      for (int32_t y = coarse[2] - 1; y <= coarse[2] + 1; ++y) {
        if (c < 0 || m < 0 || y < 0 || c >= kSrcNodes || m >= kSrcNodes || y >= kSrcNodes || !allowed(c, m, y))
          continue;
        const int64_t d = Measure(node(c, m, y), target);
        if (d < measure) {
          measure = d;
          best[0] = c, best[1] = m, best[2] = y;
        }
      }
  // 4. The cells around the best node, tetrahedron by tetrahedron.
  int32_t lo[3], hi[3];
  for (int i = 0; i < 3; ++i) {
    // A node touches up to two cells per axis, with bases best - 1 and best. At the ends one
    // remains: node 0 has base 0, node 16 has base 15.
    lo[i] = best[i] - 1 < 0 ? 0 : best[i] - 1;
    hi[i] = best[i] > kSrcNodes - 2 ? kSrcNodes - 2 : best[i];
  }
  Best found;
  bool degenerate = false;
  SearchCells(s, 1, lo, hi, k, target, &found, &degenerate);
  if (!found.exact && degenerate) {
    // 5. Flat cells hide the target: the cells of every fourth node that
    // cover the same box.
    int32_t clo[3], chi[3];
    for (int i = 0; i < 3; ++i) {
      // Rounds down to a multiple of 4: bases 7 and 8 become 4 and 8, whose cells span nodes 4 to
      // 12.
      clo[i] = lo[i] / 4 * 4;
      chi[i] = hi[i] / 4 * 4;
      if (chi[i] > kSrcNodes - 5) chi[i] = kSrcNodes - 5;
    }
    Best coarser;
    bool ignored = false;
    SearchCells(s, 4, clo, chi, k, target, &coarser, &ignored);
    // The wide cells are cruder, so their result replaces the fine one only if it is exact or
    // measurably closer.
    if (coarser.exact || coarser.measure < found.measure) found = coarser;
  }
  for (int i = 0; i < 3; ++i) cmy[i] = found.cmy[i];
  return found.exact ? 1 : 0;
}
