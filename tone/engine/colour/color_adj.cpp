#include "tone/engine/colour/color_adj.h"

#include <cstring>

#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/qce_job.h"
#include "tone/engine/colour/lut_build.h"

namespace {

constexpr int32_t kErrRange = 9031;
constexpr int32_t kErrGamma = 9032;
constexpr int32_t kErrMonochrome = 9033;

constexpr int32_t kSettingMax = 50;
constexpr int32_t kUnitScale = 1024;

// round(5000 ln p) for the primes 2 .. 509.
constexpr int32_t kPrimeCount = 97;
constexpr int32_t kPrimes[kPrimeCount] = {
    2,   3,   5,   7,   11,  13,  17,  19,  23,  29,  31,  37,  41,  43,  47,  53,  59,  61,  67,  71,
    73,  79,  83,  89,  97,  101, 103, 107, 109, 113, 127, 131, 137, 139, 149, 151, 157, 163, 167, 173,
    179, 181, 191, 193, 197, 199, 211, 223, 227, 229, 233, 239, 241, 251, 257, 263, 269, 271, 277, 281,
    283, 293, 307, 311, 313, 317, 331, 337, 347, 349, 353, 359, 367, 373, 379, 383, 389, 397, 401, 409,
    419, 421, 431, 433, 439, 443, 449, 457, 461, 463, 467, 479, 487, 491, 499, 503, 509};
constexpr int32_t kPrimeLogs[kPrimeCount] = {
    3466,  5493,  8047,  9730,  11989, 12825, 14166, 14722, 15677, 16836, 17170, 18055, 18568, 18806, 19251,
    19851, 20388, 20554, 21023, 21313, 21452, 21847, 22094, 22443, 22874, 23076, 23174, 23364, 23457, 23637,
    24221, 24376, 24600, 24672, 25020, 25086, 25281, 25469, 25590, 25766, 25937, 25992, 26261, 26313, 26416,
    26467, 26759, 27036, 27125, 27169, 27255, 27382, 27424, 27627, 27745, 27861, 27974, 28011, 28120, 28192,
    28227, 28401, 28634, 28699, 28731, 28795, 29011, 29100, 29247, 29275, 29332, 29417, 29527, 29608, 29688,
    29740, 29818, 29920, 29970, 30069, 30189, 30213, 30331, 30354, 30422, 30468, 30535, 30623, 30667, 30689,
    30732, 30859, 30941, 30982, 31063, 31103, 31162};
constexpr int32_t kLogArgMax = 511;
constexpr int32_t kLog255 = 27706;
constexpr int32_t kGammaOffset = 63855256;

// L(n) for every n up to 511, from the prime factors.
struct LogTable {
  int32_t value[kLogArgMax + 1] = {};
  constexpr LogTable() {
    for (int32_t n = 2; n <= kLogArgMax; ++n) {
      int32_t rest = n;
      int32_t sum = 0;
      for (int32_t p = 0; p < kPrimeCount && rest > 1; ++p) {
        while (rest % kPrimes[p] == 0) {
          rest /= kPrimes[p];
          sum += kPrimeLogs[p];
        }
      }
      value[n] = sum;
    }
  }
};
constexpr LogTable kLogTable;
static_assert(kLogTable.value[255] == kLog255, "L(255) anchors the gamma function");

int32_t Clamp255(int64_t v) { return v < 0 ? 0 : v > 255 ? 255 : static_cast<int32_t>(v); }

bool InSettingRange(int32_t v) { return v >= -kSettingMax && v <= kSettingMax; }

int64_t Cube(int64_t v) { return v * v * v; }

// The cubic terms reach beyond 32 bits for many setting pairs (a brightened
// curve under a strong contrast), so every term is taken in 64 bits.
void ApplyBrightness(int32_t* v, int32_t a) {
  if (a > 0) {
    const int64_t b = 10000 / (100 - a);
    const int64_t c = ((300 - b) * 256) / (2 * b);
    const int64_t d = (b * 65536) / (3 * (c - 256) * (c - 256));
    for (int32_t i = 0; i < 256; ++i)
      v[i] = Clamp255(i < c ? v[i] * b / 100 : Cube(int64_t{v[i]} - 256) * d / 6553600 + 256);
  } else if (a < 0) {
    const int64_t b = 10000 / (a + 100);
    const int64_t c = (b - 100) * 768 / (2 * b);
    const int64_t d = (b * 65536) / (3 * c * c);
    for (int32_t i = 0; i < 256; ++i)
      v[i] = Clamp255(i < c ? Cube(v[i]) * d / 6553600 : ((int64_t{v[i]} - 256) * b + 25600) / 100);
  }
}

void ApplyContrast(int32_t* v, int32_t a) {
  if (a > 0) {
    const int64_t b = 10000 / (100 - a);
    const int64_t c = (b - 100) * 384 / (2 * b);
    const int64_t f = ((b + 300) * 128) / (2 * b);
    const int64_t g = (b * 65536) / (3 * c * c);
    const int64_t h = (b * 65536) / (3 * (f - 256) * (f - 256));
    for (int32_t i = 0; i < 256; ++i) {
      int64_t x;
      if (i < c)
        x = Cube(v[i]) * g / 6553600;
      else if (i < f)
        x = ((int64_t{v[i]} - 128) * b + 12800) / 100;
      else
        x = Cube(int64_t{v[i]} - 256) * h / 6553600 + 256;
      v[i] = Clamp255(x);
    }
  } else if (a < 0) {
    for (int32_t i = 0; i < 256; ++i) v[i] = Clamp255(((int64_t{v[i]} - 128) * (a + 100) + 12800) / 100);
  }
}

// x -> min(255, p + (x - p) k / 100) for each of the two larger channels,
// p the smallest one.
void Spread(int32_t pivot, int32_t k, int32_t* a, int32_t* b) {
  *a = Clamp255(pivot + (*a - pivot) * k / 100);
  *b = Clamp255(pivot + (*b - pivot) * k / 100);
}

// Saturation moves the two larger channels away from the smallest; a blue
// minimum moves them less.
void Saturate(int32_t s, int32_t* r, int32_t* g, int32_t* b) {
  if (s == 0 || (*r == *g && *g == *b)) return;
  const int32_t k = s + 100;
  if (*r <= *g && *r <= *b)
    Spread(*r, k, g, b);
  else if (*b < *r && *b < *g)
    Spread(*b, s * 80 / 100 + 100, r, g);
  else
    Spread(*g, k, r, b);
}

// The first segment [l - 1, l] of positive width whose end reaches p; -1
// when none does. Node lists may repeat a node (even the first), and such a
// segment holds no position.
int32_t Segment(const int32_t* nodes, int32_t n, int32_t p) {
  for (int32_t l = 1; l < n; ++l)
    if (nodes[l] >= p && nodes[l] > nodes[l - 1]) return l;
  return -1;
}

// Tetrahedral interpolation of the old table at (R', G', B') for every grid
// point but the two corners, which keep their own positions.
bool ResampleClut(CLUT_TABLE* t, const COLOR_ADJ_CURVES& curves, int32_t saturation, uint8_t* out) {
  const int32_t n = t->grid_count;
  const int32_t ink = t->ink_count;
  const int32_t* node = t->nodes;
  const size_t stride[3] = {static_cast<size_t>(n) * n * ink, static_cast<size_t>(n) * ink,
                            static_cast<size_t>(ink)};
  uint8_t* write = out;
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j)
      for (int32_t k = 0; k < n; ++k) {
        int32_t p[3] = {node[i], node[j], node[k]};
        const bool corner = (i == 0 && j == 0 && k == 0) || (i == n - 1 && j == n - 1 && k == n - 1);
        if (!corner) {
          Saturate(saturation, &p[0], &p[1], &p[2]);
          for (int32_t a = 0; a < 3; ++a) p[a] = curves.channel[a][p[a]];
        }
        int32_t seg[3];
        for (int32_t a = 0; a < 3; ++a) {
          seg[a] = Segment(node, n, p[a]);
          if (seg[a] < 0) return false;
        }
        const uint32_t w = static_cast<uint32_t>(node[seg[0]] - node[seg[0] - 1]);
        uint32_t f[3];
        for (int32_t a = 0; a < 3; ++a) {
          const uint32_t width = static_cast<uint32_t>(node[seg[a]] - node[seg[a] - 1]);
          f[a] = static_cast<uint32_t>(p[a] - node[seg[a] - 1]) * w / width;
        }
        int32_t order[3];
        Tetrahedral_OrderAxes(f, order);
        const uint32_t weight[4] = {w - f[order[0]], f[order[0]] - f[order[1]], f[order[1]] - f[order[2]],
                                    f[order[2]]};
        size_t vertex[4];
        vertex[0] = (static_cast<size_t>(seg[0] - 1) * n + (seg[1] - 1)) * n * ink + static_cast<size_t>(seg[2] - 1) * ink;
        for (int32_t v = 1; v < 4; ++v) vertex[v] = vertex[v - 1] + stride[order[v - 1]];
        for (int32_t c = 0; c < ink; ++c) {
          uint32_t sum = 0;
          for (int32_t v = 0; v < 4; ++v) sum += weight[v] * t->data[vertex[v] + c];
          *write++ = static_cast<uint8_t>(sum / w);
        }
      }
  return true;
}

// Linear re-sampling of the gray axis at the red curve's positions.
bool ResampleEgry(EGRY_TABLE* e, const COLOR_ADJ_CURVES& curves, int32_t* out) {
  const int32_t n = e->point_count;
  const int32_t ink = e->ink_count;
  const int32_t* node = e->nodes;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t b = i == 0 || i == n - 1 ? node[i] : curves.channel[0][node[i]];
    const int32_t j = Segment(node, n, b);
    if (j < 0) return false;
    const uint32_t low = static_cast<uint32_t>(node[j] - b);
    const uint32_t high = static_cast<uint32_t>(b - node[j - 1]);
    const uint32_t width = static_cast<uint32_t>(node[j] - node[j - 1]);
    for (int32_t c = 0; c < ink; ++c) {
      const uint32_t lower = static_cast<uint32_t>(e->data[(j - 1) * ink + c]);
      const uint32_t upper = static_cast<uint32_t>(e->data[j * ink + c]);
      out[i * ink + c] = static_cast<int32_t>((lower * low + high * upper) / width);
    }
  }
  return true;
}

// The effective gamma of a setting against a table's own.
int32_t EffectiveGamma(const QCE_COLOR_ADJ* adj, int32_t table_gamma) {
  return adj->gamma == -1 ? table_gamma : adj->gamma;
}

}  // namespace

int32_t ColorAdj_Log(int32_t n) { return n >= 1 && n <= kLogArgMax ? kLogTable.value[n] : -1; }

int32_t ColorAdj_Gamma(int32_t x, int32_t g) {
  if (x <= 0) return 0;
  if (x >= 255) return 255;
  const int32_t s = g * 2048 / 100;
  const int32_t k = s * kLog255 - kGammaOffset;
  const int32_t target = kLogTable.value[x] * s;
  if (target < k) return 0;
  for (int32_t c = 3; c <= kLogArgMax; c += 2)
    if (2048 * kLogTable.value[c] + k > target) return c / 2;
  return 255;
}

int32_t ColorAdj_Validate(const QCE_COLOR_ADJ* adj, int32_t monochrome) {
  const int32_t ranged[] = {adj->brightness, adj->contrast,   adj->saturation,
                            adj->r_strength, adj->g_strength, adj->b_strength};
  for (int32_t v : ranged) {
    if (!InSettingRange(v)) {
      QCE_SetError(kErrRange);
      return 1;
    }
  }
  if (adj->gamma != -1 && (adj->gamma < kTableGammaMin || adj->gamma > kTableGammaMax)) {
    QCE_SetError(kErrGamma);
    return 1;
  }
  if (monochrome == 1 && (adj->saturation != 0 || adj->r_strength != 0 || adj->g_strength != 0 || adj->b_strength != 0)) {
    QCE_SetError(kErrMonochrome);
    return 1;
  }
  return 0;
}

void ColorAdj_BuildCurves(const QCE_COLOR_ADJ* adj, int32_t table_gamma, int32_t balance, COLOR_ADJ_CURVES* curves) {
  for (int32_t i = 0; i < 256; ++i) curves->master[i] = i;
  ApplyBrightness(curves->master, adj->brightness);
  ApplyContrast(curves->master, adj->contrast);
  const int32_t effective = EffectiveGamma(adj, table_gamma);
  const int32_t strength[3] = {balance ? adj->r_strength : 0, balance ? adj->g_strength : 0,
                               balance ? adj->b_strength : 0};
  for (int32_t i = 0; i < 256; ++i) {
    const int32_t delta = effective != table_gamma ? ColorAdj_Gamma(i, effective * 100 / table_gamma) - i : 0;
    for (int32_t a = 0; a < 3; ++a) curves->channel[a][i] = Clamp255(curves->master[i] + strength[a] + delta);
  }
  // Smoothed in place: each entry sees its already smoothed predecessor.
  for (auto& c : curves->channel)
    for (int32_t i = 1; i < 255; ++i) c[i] = (c[i - 1] + c[i] + c[i + 1]) / 3;
}

int32_t ColorAdj_AdjustRgbTable(CLUT_TABLE* clut, EGRY_TABLE* egry, const QCE_OPTION* option, int32_t monochrome,
                                QCE_POOL* pool) {
  if (!clut || !option) return 1;
  if (clut->dimension != 3) return 0;
  const QCE_COLOR_ADJ* adj = &option->color_adj;
  if (ColorAdj_Validate(adj, monochrome) != 0) return 1;

  COLOR_ADJ_CURVES curves;
  ColorAdj_BuildCurves(adj, clut->gamma, 1, &curves);
  const int64_t bytes = int64_t{clut->grid_count} * clut->grid_count * clut->grid_count * clut->ink_count;
  auto* data = static_cast<uint8_t*>(Pool_Alloc(pool, static_cast<int32_t>(bytes)));
  if (!data || !ResampleClut(clut, curves, adj->saturation, data)) return 1;
  Pool_Free(pool, clut->data);
  clut->data = data;

  if (!egry) return 0;
  ColorAdj_BuildCurves(adj, egry->gamma, 0, &curves);
  const int64_t values = int64_t{egry->point_count} * egry->ink_count;
  auto* rows = static_cast<int32_t*>(Pool_Alloc(pool, static_cast<int32_t>(values * sizeof(int32_t))));
  if (!rows || !ResampleEgry(egry, curves, rows)) return 1;
  Pool_Free(pool, egry->data);
  egry->data = rows;
  return 0;
}

int32_t ColorAdj_DutyScale(const int32_t* duty) {
  if (!duty) return kUnitScale;
  switch (DutyFactor_Check(duty)) {
    case 0:
      return duty[4];
    case 2:
      return -1;
    default:
      return kUnitScale;
  }
}

namespace {

uint32_t ScaleValue(uint32_t v, int32_t scale) {
  const uint32_t scaled = (static_cast<uint32_t>(scale) * v + 512) >> 10;
  return scaled < 255 ? scaled : 255;
}

}  // namespace

int32_t ColorAdj_ScaleValues(CLUT_TABLE* clut, EGRY_TABLE* egry, const int32_t* duty) {
  if (!clut) return 1;
  const int32_t scale = ColorAdj_DutyScale(duty);
  if (scale == -1) {
    clut->duty_scale = kUnitScale;
    return 1;
  }
  if (scale != kUnitScale && clut->dimension == 3) {
    const int64_t bytes = int64_t{clut->grid_count} * clut->grid_count * clut->grid_count * clut->ink_count;
    ColorAdj_ScaleBytes(clut->data, static_cast<int32_t>(bytes), scale);
    if (egry) {
      for (int32_t i = 0; i < egry->point_count * egry->ink_count; ++i)
        egry->data[i] = static_cast<int32_t>(ScaleValue(static_cast<uint32_t>(egry->data[i]), scale));
    }
    return 0;
  }
  clut->duty_scale = scale;
  return 0;
}

int32_t ColorAdj_ScaleBytes(uint8_t* bytes, int32_t length, int32_t scale) {
  if (!bytes) return 1;
  for (int32_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(ScaleValue(bytes[i], scale));
  return 0;
}

int32_t ColorAdj_ScaleWPrintTable(W_PRINT_INK_TABLE* table, const int32_t* duty) {
  if (!table) return 1;
  const int32_t scale = ColorAdj_DutyScale(duty);
  if (scale == -1) return 1;
  if (scale == kUnitScale) return 0;
  return ColorAdj_ScaleBytes(table->bytes, table->length, scale);
}
