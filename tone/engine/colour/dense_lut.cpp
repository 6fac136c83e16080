// The dense LUT of one tag class: the resource's colour (or monochrome)
// table read for the job's inks, adjusted, and re-sampled tetrahedrally in
// tone space at the dense grid positions, with the gray axis of the egry
// table.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <thread>

#include "platform/thread.h"
#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/colour/color_adj.h"
#include "tone/engine/colour/lut_build.h"
#include "tone/engine/resources/color_res.h"
#include "tone/kernels/kernel_services.h"

namespace {

constexpr int32_t kErrFreeNull = 6301;
constexpr int32_t kErrClutInkCount = 6351;
constexpr int32_t kErrClutInkCodes = 6352;
constexpr int32_t kErrClutDimension = 6353;
constexpr int32_t kErrClutGrid = 6354;
constexpr int32_t kErrGamma = 6355;
constexpr int32_t kErrMlutInkCount = 6356;
constexpr int32_t kErrMlutInkCode = 6357;
constexpr int32_t kErrMlutKind = 6358;
constexpr int32_t kErrMlutPoints = 6359;
constexpr int32_t kErrEgryInkCount = 6360;
constexpr int32_t kErrEgryInkCodes = 6361;
constexpr int32_t kErrEgryKind = 6362;
constexpr int32_t kErrEgryPoints = 6363;
constexpr int32_t kErrEgryValueWidth = 6364;
constexpr int32_t kErrEgryGamma = 6365;
constexpr int32_t kErrDimension = 6366;
constexpr int32_t kErrDg0 = 6367;
constexpr int32_t kErrDg255 = 6368;

constexpr int32_t kTableKind = 1;
// Threads a dense table is built on at most, the caller's included.
constexpr int32_t kBuildThreadMax = 8;

// slice(s) for every s in [0, count), on the caller's thread and on up to
// kBuildThreadMax - 1 threads of the build's own: a table of a few hundred
// thousand nodes is the one long step of a job's start. Each slice writes
// only its own nodes, so the table is the same whichever thread built a
// slice; a thread that cannot be started leaves its slices to the others.
template <typename Slice>
void ForEachSlice(int32_t count, const Slice& slice) {
  const unsigned cores = std::thread::hardware_concurrency();
  const int32_t threads = std::clamp(static_cast<int32_t>(std::min<unsigned>(cores, kBuildThreadMax)), 1,
                                     std::max(count, 1));
  struct Work {
    const Slice& slice;
    int32_t count;
    std::atomic<int32_t> next{0};
    void Run() {
      for (int32_t s = next.fetch_add(1, std::memory_order_relaxed); s < count;
           s = next.fetch_add(1, std::memory_order_relaxed))
        slice(s);
    }
  } work{slice, count};
  const platform::ThreadRoutine routine = [](void* argument) -> uint32_t {
    static_cast<Work*>(argument)->Run();
    return 0;
  };
  platform::Thread* helpers[kBuildThreadMax] = {};
  int32_t started = 0;
  uint32_t id = 0;
  while (started < threads - 1 && (helpers[started] = platform::StartThread(routine, &work, &id)) != nullptr)
    ++started;
  work.Run();
  for (int32_t t = 0; t < started; ++t) platform::CloseThread(helpers[t]);
}
constexpr int32_t kEgryFullScale = 255;
constexpr int32_t kUnitScale = 1024;
// Weights of the dense re-sampling are in 1/128.
constexpr uint32_t kWeightOne = 128;

// Newton's iteration from max(s, 1) while it decreases; 0 for 0.
uint32_t IntegerSquareRoot(uint64_t s) {
  if (s == 0) return 0;
  uint64_t x = s;
  for (;;) {
    const uint64_t next = (x + s / x) / 2;
    if (next >= x) break;
    x = next;
  }
  return static_cast<uint32_t>(x);
}

bool Fail(int32_t code) {
  QCE_SetError(code);
  return false;
}

int32_t Refuse(int32_t code) {
  QCE_SetError(code);
  return 1;
}

std::nullptr_t RefuseNull(int32_t code) {
  QCE_SetError(code);
  return nullptr;
}

// The entry mode of the resource accessors for a read mode; a set without a
// white ink reads every ink.
int32_t EntryMode(int32_t mode, int32_t white) {
  if (white < 0) return kEntryAll;
  return mode == kReadClearWhite ? kEntryAllBut : mode == kReadOnlyWhite ? kEntryOnly : kEntryAll;
}

bool GammaInRange(int32_t gamma) { return gamma >= kTableGammaMin && gamma <= kTableGammaMax; }

int64_t Points(int32_t n, int32_t dimension) {
  int64_t points = 1;
  for (int32_t i = 0; i < dimension; ++i) points *= n;
  return points;
}

// The job's buffer-order codes against a table's channel codes.
bool CodesMatch(const QCE_INK_SET* ink_set, int32_t n, int32_t (*code)(const QCE_COLOR_RES*, int32_t),
                const QCE_COLOR_RES* resource) {
  for (int32_t s = 0; s < n; ++s)
    if (code(resource, s) != InkSet_GetBufferCode(ink_set, s)) return false;
  return true;
}

// A table's node positions, -1 beyond its count; false when one is missing.
bool ReadNodes(int32_t* out, int32_t capacity, int32_t n, int32_t (*node)(const QCE_COLOR_RES*, int32_t),
               const QCE_COLOR_RES* resource) {
  for (int32_t i = 0; i < capacity; ++i) {
    out[i] = i < n ? node(resource, i) : -1;
    if (i < n && out[i] < 0) return false;
  }
  return true;
}

// Per dense position: the resource grid node below it and the fraction
// (0..128) towards the next node.
struct AxisStep {
  int32_t node;
  uint32_t fraction;
};

void AxisSteps(const int32_t* positions, int32_t count, const int32_t coordinate_map[256], int32_t grid_count,
               AxisStep* out) {
  for (int32_t q = 0; q < count; ++q) {
    const int32_t m = coordinate_map[positions[q]];
    out[q] = {m >> 7, static_cast<uint32_t>(m & 127)};
    if (out[q].node >= grid_count - 1) out[q] = {grid_count - 2, kWeightOne};
  }
}

// One 3-D dense node: the four tetrahedron vertices of the resource grid,
// weighted in tone space and mapped back to 8-bit ink values.
void InterpolateNode3D(const CLUT_TABLE* t, const AxisStep* const axis[3], const uint32_t* forward,
                       const uint32_t* inverse, uint32_t* values) {
  const int32_t n = t->grid_count;
  const int32_t ink = t->ink_count;
  const size_t stride[3] = {static_cast<size_t>(n) * n * ink, static_cast<size_t>(n) * ink,
                            static_cast<size_t>(ink)};
  const uint32_t f[3] = {axis[0]->fraction, axis[1]->fraction, axis[2]->fraction};
  int32_t order[3];
  Tetrahedral_OrderAxes(f, order);
  const uint32_t weight[4] = {kWeightOne - f[order[0]], f[order[0]] - f[order[1]], f[order[1]] - f[order[2]],
                              f[order[2]]};
  size_t vertex[4];
  vertex[0] = static_cast<size_t>(axis[0]->node) * stride[0] + static_cast<size_t>(axis[1]->node) * stride[1] +
              static_cast<size_t>(axis[2]->node) * stride[2];
  for (int32_t v = 1; v < 4; ++v) vertex[v] = vertex[v - 1] + stride[order[v - 1]];
  for (int32_t c = 0; c < ink; ++c) {
    uint32_t sum = 0;
    for (int32_t v = 0; v < 4; ++v) sum += forward[t->data[vertex[v] + c]] * weight[v];
    values[c] = Curve13_Interpolate(inverse, sum >> 7);
  }
}

// The tetrahedron of the first three axes of a 4-D table: the offsets of
// its four vertices (at node 0 of the fourth axis) and their weights in 1/128.
struct Tetrahedron {
  size_t vertex[4];
  uint64_t weight[4];
};

Tetrahedron TetrahedronOf(const CLUT_TABLE* t, const AxisStep* const axis[3]) {
  const size_t n = static_cast<size_t>(t->grid_count);
  const size_t ink = static_cast<size_t>(t->ink_count);
  const size_t stride[3] = {n * n * n * ink, n * n * ink, n * ink};
  const uint32_t f[3] = {axis[0]->fraction, axis[1]->fraction, axis[2]->fraction};
  int32_t order[3];
  Tetrahedral_OrderAxes(f, order);
  Tetrahedron tet{{}, {kWeightOne - f[order[0]], f[order[0]] - f[order[1]], f[order[1]] - f[order[2]], f[order[2]]}};
  tet.vertex[0] = 0;
  for (int32_t a = 0; a < 3; ++a) tet.vertex[0] += static_cast<size_t>(axis[a]->node) * stride[a];
  for (int32_t v = 1; v < 4; ++v) tet.vertex[v] = tet.vertex[v - 1] + stride[order[v - 1]];
  return tet;
}

// The tetrahedron's tone sums of every ink at node k4 of the fourth axis:
// the vertices' forward tones weighted in 1/128.
void ToneSums(const CLUT_TABLE* t, const Tetrahedron& tet, int32_t k4, const uint32_t* forward, uint64_t* sums) {
  const size_t base = static_cast<size_t>(k4) * static_cast<size_t>(t->ink_count);
  for (int32_t c = 0; c < t->ink_count; ++c) {
    uint64_t sum = 0;
    for (int32_t v = 0; v < 4; ++v) sum += uint64_t{forward[t->data[tet.vertex[v] + base + c]]} * tet.weight[v];
    sums[c] = sum;
  }
}

// One 4-D dense node from the tone sums at the two resource nodes around its
// fourth position (fraction f4 of 128 towards the upper one), mapped back to
// 8-bit ink values. excess: the sum of (p - 255)^2 over the positions beyond
// 255 (duty scales above 1.0), which lifts the node's inks by
// sqrt(excess) / 255.
void MixNode4D(int32_t ink, const uint64_t* low, const uint64_t* high, uint64_t f4, uint64_t excess,
               const uint32_t* inverse, uint32_t* values) {
  for (int32_t c = 0; c < ink; ++c) {
    const uint64_t amount = (low[c] * (kWeightOne - f4) + high[c] * f4) >> 14;
    values[c] = Curve13_Interpolate(inverse, amount > kToneAmountMax ? kToneAmountMax : static_cast<uint32_t>(amount));
  }
  if (excess == 0) return;
  // Every ink of a 4-ink set, else inks 0, 2, 4 and 5 of those the set has.
  const uint32_t lift = IntegerSquareRoot(excess) + 255;
  for (int32_t c = 0; c < ink; ++c) {
    if (ink != 4 && c != 0 && c != 2 && c != 4 && c != 5) continue;
    const uint64_t lifted = uint64_t{values[c]} * lift / 255;
    values[c] = lifted > 255 ? 255 : static_cast<uint32_t>(lifted);
  }
}

// The resource node and fraction of each (clamped) 4-D position, and the
// square of how far the position lay beyond 255.
struct AxisStep4 {
  AxisStep step;
  uint64_t excess;
};

AxisStep4 AxisStep4Of(int32_t position, const int32_t coordinate_map[256], int32_t grid_count) {
  AxisStep4 out{};
  if (position > 255) {
    const uint64_t beyond = static_cast<uint64_t>(position - 255);
    out.excess = beyond * beyond;
    position = 255;
  }
  if (position < 0) position = 0;
  AxisSteps(&position, 1, coordinate_map, grid_count, &out.step);
  return out;
}

// The gray-axis values at dense position v: an egry point's own values, or
// the tone-space interpolation between the two points around v.
bool GrayAxisValues(const EGRY_TABLE* e, int32_t v, const uint32_t* forward, const uint32_t* inverse,
                    uint32_t* values) {
  int32_t i = 0;
  while (i < e->point_count && e->nodes[i] < v) ++i;
  if (i == e->point_count) return false;
  const int32_t* upper = e->data + static_cast<size_t>(i) * e->ink_count;
  if (e->nodes[i] == v) {
    for (int32_t c = 0; c < e->ink_count; ++c) values[c] = static_cast<uint32_t>(upper[c]);
    return true;
  }
  const int32_t* lower = upper - e->ink_count;
  const uint64_t f = static_cast<uint64_t>(e->nodes[i - 1]);
  const uint64_t d = static_cast<uint64_t>(e->nodes[i]);
  const uint64_t x = static_cast<uint64_t>(v);
  for (int32_t c = 0; c < e->ink_count; ++c) {
    // 64 bits: a light tone table passes 0xFFFF, where 32 bits would wrap.
    const uint64_t sum = uint64_t{forward[lower[c]]} * (d - x) + uint64_t{forward[upper[c]]} * (x - f);
    const uint64_t amount = (sum * 128 / (d - f)) >> 7;
    values[c] = Curve13_Interpolate(inverse, amount > kToneAmountMax ? kToneAmountMax : static_cast<uint32_t>(amount));
  }
  return true;
}

bool ValidPair(int32_t g0, int32_t g255) {
  if (g0 == -1) return Fail(kErrDg0);
  // A value at 255 that is not positive leaves the tone function without a
  // divisor; a straight pair (g0 == g255) is fine.
  if (g255 <= 0) return Fail(kErrDg255);
  return true;
}

bool FillToneTables(DENSE_LUT* lut, int32_t g0, int32_t g255) {
  return ValidPair(g0, g255) && ToneTable_Forward(lut->forward_tone, g0, g255) == 0 &&
         ToneTable_Inverse(lut->inverse_tone, g0, g255) == 0;
}

}  // namespace

int32_t ClutTable_Read(CLUT_TABLE* table, const QCE_COLOR_RES* resource, int32_t mode, int32_t white_point,
                       const QCE_INK_SET* ink_set, QCE_POOL* pool) {
  if (!table || !resource) return 1;
  const int32_t n_ink = InkSet_GetBufferCount(ink_set);
  if (n_ink <= 0) return 1;
  if (ColorRes_GetChannelCount(resource) != n_ink) return Refuse(kErrClutInkCount);
  if (!CodesMatch(ink_set, n_ink, ColorRes_GetChannelCode, resource)) return Refuse(kErrClutInkCodes);
  const int32_t white = InkSet_FindBufferCode(ink_set, kWhiteClearInkCode);
  const int32_t dimension = resource->clut.dims;
  if (dimension != 3 && dimension != 4) return Refuse(kErrClutDimension);
  const int32_t n = ColorRes_GetWord3(resource);
  if (n < 1 || n > kClutGridMax) return Refuse(kErrClutGrid);

  const int64_t points = Points(n, dimension);
  auto* data = static_cast<uint8_t*>(Pool_Alloc(pool, static_cast<int32_t>(points * n_ink)));
  if (!data) return 1;
  const int32_t entry_mode = EntryMode(mode, white);
  uint8_t entry[256];
  for (int64_t p = 0; p < points; ++p) {
    int32_t index[4];
    int64_t rest = p;
    for (int32_t a = dimension - 1; a >= 0; --a) {
      index[a] = static_cast<int32_t>(rest % n);
      rest /= n;
    }
    const int32_t r = dimension == 3
                          ? ColorRes_GetEntry3(resource, index[0], index[1], index[2], entry_mode, white, entry)
                          : ColorRes_GetEntry4(resource, index[0], index[1], index[2], index[3], entry_mode, white,
                                               entry);
    if (r != 0) return 1;
    std::memcpy(data + p * n_ink, entry, static_cast<size_t>(n_ink));
  }
  if (!ReadNodes(table->nodes, kClutGridMax, n, ColorRes_GetNode, resource)) return 1;
  const int32_t gamma = ColorRes_GetGamma(resource);
  if (gamma == -1) return 1;
  if (!GammaInRange(gamma)) return Refuse(kErrGamma);
  table->data = data;
  table->grid_count = n;
  table->ink_count = n_ink;
  table->dimension = dimension;
  table->gamma = gamma;
  table->white_point = white_point;
  table->white_ink = white;
  table->duty_scale = kUnitScale;
  return 0;
}

int32_t MlutTable_Read(CLUT_TABLE* table, const QCE_COLOR_RES* resource, const QCE_INK_SET* ink_set,
                       QCE_POOL* pool) {
  if (!table || !resource) return 1;
  if (InkSet_GetBufferCount(ink_set) != 1) return Refuse(kErrMlutInkCount);
  if (InkSet_GetBufferCode(ink_set, 0) != 0) return Refuse(kErrMlutInkCode);
  if (ColorRes_GetMonoByte4(resource) != kTableKind) return Refuse(kErrMlutKind);
  const int32_t n = ColorRes_GetMonoNodeCount(resource);
  if (n < 1 || n > kClutGridMax) return Refuse(kErrMlutPoints);
  if (ColorRes_CheckMonoChannel(resource, 0) != 0) return 1;

  // The one ink lives on the diagonal of a cube of zeros.
  auto* data = static_cast<uint8_t*>(Pool_Alloc(pool, static_cast<int32_t>(Points(n, 3))));
  if (!data) return 1;
  uint8_t entry[256];
  for (int32_t j = 0; j < n; ++j) {
    if (ColorRes_GetMonoEntry(resource, j, entry) != 0) return 1;
    data[(static_cast<size_t>(j) * n + j) * n + j] = entry[0];
  }
  if (!ReadNodes(table->nodes, kClutGridMax, n, ColorRes_GetMonoNode, resource)) return 1;
  const int32_t gamma = ColorRes_GetGamma(resource);
  if (!GammaInRange(gamma)) return Refuse(kErrGamma);
  table->data = data;
  table->grid_count = n;
  table->ink_count = 1;
  table->dimension = 3;
  table->gamma = gamma;
  table->white_point = 0;
  table->white_ink = -1;
  table->duty_scale = kUnitScale;
  return 0;
}

int32_t EgryTable_Read(EGRY_TABLE* table, const QCE_COLOR_RES* resource, int32_t mode, int32_t white_point,
                       const QCE_INK_SET* ink_set, QCE_POOL* pool) {
  if (!table || !resource) return 1;
  if (ColorRes_GetGrayNodeCount(resource) == -1) return 2;
  const int32_t n_ink = InkSet_GetBufferCount(ink_set);
  if (n_ink <= 0) return 1;
  if (ColorRes_GetGrayChannelCount(resource) != n_ink) return Refuse(kErrEgryInkCount);
  if (!CodesMatch(ink_set, n_ink, ColorRes_GetGrayChannelCode, resource)) return Refuse(kErrEgryInkCodes);
  if (ColorRes_GetGrayByte4(resource) != kTableKind) return Refuse(kErrEgryKind);
  const int32_t n = ColorRes_GetGrayNodeCount(resource);
  if (n < 1 || n > kEgryPointMax) return Refuse(kErrEgryPoints);
  if (ColorRes_GetGrayFullScale(resource) != kEgryFullScale) return Refuse(kErrEgryValueWidth);

  const int32_t white = InkSet_FindBufferCode(ink_set, kWhiteClearInkCode);
  auto* data = static_cast<int32_t*>(Pool_Alloc(pool, static_cast<int32_t>(sizeof(int32_t)) * n * n_ink));
  if (!data) return 1;
  int32_t row[256];
  for (int32_t a = 0; a < n; ++a) {
    if (ColorRes_GetGrayRow(resource, a, EntryMode(mode, white), white, row) != 0) return 1;
    for (int32_t c = 0; c < n_ink; ++c) {
      // The values index the 256-entry tone table: one outside the declared
      // width of 255 is refused rather than read past the table.
      if (row[c] < 0 || row[c] > kEgryFullScale) return Refuse(kErrEgryValueWidth);
      data[a * n_ink + c] = row[c];
    }
  }
  if (!ReadNodes(table->nodes, kEgryPointMax, n, ColorRes_GetGrayNode, resource)) return 1;
  const int32_t gamma = ColorRes_GetGrayGamma(resource);
  if (!GammaInRange(gamma)) return Refuse(kErrEgryGamma);
  table->data = data;
  table->point_count = n;
  table->ink_count = n_ink;
  table->gamma = gamma;
  table->white_point = white_point;
  table->white_ink = white;
  return 0;
}

uint8_t* ClutTable_Pack(const CLUT_TABLE* table, const QCE_COLOR_RES* resource, const QCE_INK_SET* ink_set,
                        QCE_POOL* pool) {
  if (!table || !resource) return nullptr;
  const int32_t n_ink = InkSet_GetBufferCount(ink_set);
  if (n_ink <= 0 || n_ink != table->ink_count) return nullptr;
  if (resource->clut.dims != 3 && resource->clut.dims != 4) return RefuseNull(kErrClutDimension);
  const int32_t n = ColorRes_GetWord3(resource);
  if (n < 1 || n > kClutGridMax) return RefuseNull(kErrClutGrid);
  const int64_t points = Points(table->grid_count, table->dimension);
  const int32_t width = NodeWordCount(n_ink) * 4;
  auto* packed = static_cast<uint8_t*>(Pool_Alloc(pool, static_cast<int32_t>(points * width)));
  if (!packed) return nullptr;
  for (int64_t p = 0; p < points; ++p) std::memcpy(packed + p * width, table->data + p * n_ink, static_cast<size_t>(n_ink));
  return packed;
}

uint32_t* DenseLut_Build(const CLUT_TABLE* table, const EGRY_TABLE* egry, const uint32_t forward[256],
                         const uint32_t inverse[257], const int32_t coordinate_map[256], int32_t nodes_per_axis,
                         QCE_POOL* pool, uint8_t* gray_axis) {
  if (!table || !forward || !inverse || !coordinate_map || table->grid_count < 2) return nullptr;
  const int32_t g = nodes_per_axis;
  int32_t positions[64];
  if (g > 64 || DenseLut_GetGridNodes(positions, g, table->dimension) != 0) return nullptr;
  const int32_t n_ink = table->ink_count;
  const int32_t words = NodeWordCount(n_ink);
  const int64_t count = Points(g, table->dimension);
  auto* nodes = static_cast<uint32_t*>(Pool_Alloc(pool, static_cast<int32_t>(count * words * 4)));
  if (!nodes) return nullptr;
  const bool clear_white = table->white_point == 1 && table->white_ink >= 0;
  uint32_t values[kConvertInkMax];

  if (table->dimension == 4) {
    // A duty scale moves the positions, beyond 255 for a scale above 1.0.
    AxisStep4 steps[64];
    for (int32_t q = 0; q < g; ++q) {
      const int64_t scaled = (int64_t{table->duty_scale} * positions[q] + 512) >> 10;
      const int32_t position = table->duty_scale == kUnitScale ? positions[q] : static_cast<int32_t>(scaled);
      steps[q] = AxisStep4Of(position, coordinate_map, table->grid_count);
    }
    // Per tetrahedron of the first three axes, the tone sums at every node
    // of the fourth serve all its dense nodes. A slice of the first two
    // axes writes only its own nodes.
    ForEachSlice(g * g, [&](int32_t slice) {
      const int32_t i = slice / g;
      const int32_t j = slice % g;
      uint64_t sums[kClutGridMax][kConvertInkMax];
      uint32_t node_values[kConvertInkMax];
      uint32_t* at = nodes + static_cast<int64_t>(slice) * g * g * words;
      for (int32_t k = 0; k < g; ++k) {
        const AxisStep* axis[3] = {&steps[i].step, &steps[j].step, &steps[k].step};
        const Tetrahedron tet = TetrahedronOf(table, axis);
        for (int32_t k4 = 0; k4 < table->grid_count; ++k4) ToneSums(table, tet, k4, forward, sums[k4]);
        for (int32_t l = 0; l < g; ++l) {
          const uint64_t excess = steps[i].excess + steps[j].excess + steps[k].excess + steps[l].excess;
          const AxisStep& fourth = steps[l].step;
          MixNode4D(n_ink, sums[fourth.node], sums[fourth.node + 1], fourth.fraction, excess, inverse, node_values);
          // Paper white is the first node of CMYK input.
          if (clear_white && (i | j | k | l) == 0) node_values[table->white_ink] = 0;
          at += PackNodeBytes(at, node_values, n_ink);
        }
      }
    });
    return nodes;
  }

  AxisStep steps[64];
  AxisSteps(positions, g, coordinate_map, table->grid_count, steps);
  ForEachSlice(g * g, [&](int32_t slice) {
    const int32_t i = slice / g;
    const int32_t j = slice % g;
    uint32_t node_values[kConvertInkMax];
    uint32_t* at = nodes + static_cast<int64_t>(slice) * g * words;
    for (int32_t k = 0; k < g; ++k) {
      const AxisStep* axis[3] = {&steps[i], &steps[j], &steps[k]};
      InterpolateNode3D(table, axis, forward, inverse, node_values);
      if (clear_white && i == g - 1 && j == g - 1 && k == g - 1) node_values[table->white_ink] = 0;
      at += PackNodeBytes(at, node_values, n_ink);
    }
  });

  if (egry && gray_axis) {
    if (egry->ink_count != n_ink) return nullptr;
    const bool clear_gray_white = egry->white_point == 1 && egry->white_ink >= 0;
    const size_t width = static_cast<size_t>(words) * 4;
    for (int32_t q = 0; q < g; ++q) {
      if (!GrayAxisValues(egry, positions[q], forward, inverse, values)) return nullptr;
      if (clear_gray_white && q == g - 1) values[egry->white_ink] = 0;
      for (int32_t c = 0; c < n_ink; ++c) gray_axis[q * width + static_cast<size_t>(c)] = static_cast<uint8_t>(values[c]);
      const size_t diagonal = (static_cast<size_t>(q) * g + q) * g + q;
      PackNodeBytes(nodes + diagonal * words, values, n_ink);
    }
  }
  return nodes;
}

int32_t DenseLut_InterpolateNode4D(const CLUT_TABLE* table, const int32_t position[4], const uint32_t forward[256],
                                   const uint32_t inverse[257], const int32_t coordinate_map[256], uint32_t* values) {
  if (!table || !position || !forward || !inverse || !coordinate_map || !values || table->dimension != 4 ||
      table->grid_count < 2) {
    return 1;
  }
  AxisStep4 steps[4];
  uint64_t excess = 0;
  for (int32_t a = 0; a < 4; ++a) {
    steps[a] = AxisStep4Of(position[a], coordinate_map, table->grid_count);
    excess += steps[a].excess;
  }
  const AxisStep* axis[3] = {&steps[0].step, &steps[1].step, &steps[2].step};
  const Tetrahedron tet = TetrahedronOf(table, axis);
  uint64_t low[kConvertInkMax], high[kConvertInkMax];
  ToneSums(table, tet, steps[3].step.node, forward, low);
  ToneSums(table, tet, steps[3].step.node + 1, forward, high);
  MixNode4D(table->ink_count, low, high, steps[3].step.fraction, excess, inverse, values);
  return 0;
}

DENSE_LUT* DenseLut_Create(const QCE_COLOR_RES* resource, int32_t dimension, int32_t nodes_per_axis,
                           int32_t output_type, int32_t intent_type, const QCE_OPTION* option,
                           const int32_t* duty, int32_t clear_flag, const QCE_INK_SET* ink_set, QCE_POOL* pool) {
  if (!resource || !option) return nullptr;
  const bool monochrome = output_type == 0;
  CLUT_TABLE table{};
  EGRY_TABLE egry{};
  EGRY_TABLE* gray = nullptr;
  uint8_t* gray_axis = nullptr;
  if (monochrome) {
    if (MlutTable_Read(&table, resource, ink_set, pool) != 0) return nullptr;
  } else {
    int32_t mode = kReadAllInks;
    int32_t white_point = 0;
    switch (clear_flag) {
      case 1:
      case 2: mode = kReadClearWhite; break;
      case 3: white_point = 1; break;
      case 4: mode = kReadOnlyWhite; break;
      case 5: mode = kReadOnlyWhite; white_point = 1; break;
      default: break;
    }
    if (ClutTable_Read(&table, resource, mode, white_point, ink_set, pool) != 0) return nullptr;
    const QCE_COLOR_ADJ& adj = option->color_adj;
    if (intent_type != 4 && adj.r_strength == 0 && adj.g_strength == 0 && adj.b_strength == 0) {
      const int32_t r = EgryTable_Read(&egry, resource, mode, white_point, ink_set, pool);
      if (r == 1) return nullptr;
      if (r == 0) {
        gray = &egry;
        // Only a 3-D table has a gray axis to fill; a 4-D one keeps word 1027 at 0.
        if (table.dimension == 3) {
          gray_axis = static_cast<uint8_t*>(Pool_Alloc(pool, nodes_per_axis * NodeWordCount(table.ink_count) * 4));
          if (!gray_axis) return nullptr;
        }
      }
    }
  }
  if (table.dimension != dimension) return RefuseNull(kErrDimension);
  if (ColorAdj_AdjustRgbTable(&table, gray, option, monochrome ? 1 : 0, pool) != 0) return nullptr;
  if (ColorAdj_ScaleValues(&table, gray, duty) != 0) return nullptr;

  auto* lut = Pool_New<DENSE_LUT>(pool);
  if (!lut) return nullptr;
  const int32_t g0 = monochrome ? ColorRes_GetMonoDg0(resource) : ColorRes_GetDg0(resource);
  const int32_t g255 = monochrome ? ColorRes_GetMonoDg255(resource) : ColorRes_GetDg255(resource);
  if (!FillToneTables(lut, g0, g255)) return nullptr;
  lut->packed_clut = ClutTable_Pack(&table, resource, ink_set, pool);
  if (!lut->packed_clut || DenseLut_BuildCoordinateMap(lut->coordinate_map, table.grid_count, table.nodes) != 0)
    return nullptr;
  lut->nodes = DenseLut_Build(&table, gray, lut->forward_tone, lut->inverse_tone, lut->coordinate_map,
                              nodes_per_axis, pool, gray_axis);
  if (!lut->nodes || DenseLut_BuildInputCurve(lut->input_curve, nodes_per_axis, dimension) != 0) return nullptr;
  lut->gray_axis_nodes = gray_axis;
  Pool_Free(pool, table.data);
  Pool_Free(pool, egry.data);
  return lut;
}

DENSE_LUT* DenseLut_CreateToneOnly(const QCE_COLOR_RES* resource, int32_t use_clut_pair, QCE_POOL* pool) {
  if (!resource) return nullptr;
  auto* lut = Pool_New<DENSE_LUT>(pool);
  if (!lut) return nullptr;
  const int32_t g0 = use_clut_pair ? ColorRes_GetDg0(resource) : ColorRes_GetMonoDg0(resource);
  const int32_t g255 = use_clut_pair ? ColorRes_GetDg255(resource) : ColorRes_GetMonoDg255(resource);
  return FillToneTables(lut, g0, g255) ? lut : nullptr;
}

int32_t DenseLut_Free(DENSE_LUT* lut, QCE_POOL* pool) {
  if (!lut) return kErrFreeNull;
  const int32_t nodes = Pool_Free(pool, lut->nodes);
  const int32_t block = Pool_Free(pool, lut);
  return nodes != 0 ? nodes : block;
}
