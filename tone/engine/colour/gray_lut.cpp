/*
 * Turns a colour resource into a gray lookup table of ink amounts, adjusted by the user's tone,
 * tint and density settings. GrayLut_Create has AbwpTable_Read fill a working ABWP_TABLE, then
 * ToneCurve_ApplyAdjustments edit its rows in place. The tone steps successively reshape one
 * 256-point curve, which is applied to the rows once; tinting follows, and ink limiting comes last
 * so that it sees the amounts tinting produced. The row block comes from the pool and passes to
 * the finished QCE_GRAY_LUT, which GrayLut_Free releases along with it.
 */
#include "tone/engine/colour/gray_lut.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/resources/color_res.h"

namespace {

constexpr int32_t kErrFreeNull = 7401;
constexpr int32_t kFormatWord = 4;
constexpr int32_t kCodeCyan = 1, kCodeMagenta = 2, kCodeYellow = 3, kCodeLightCyan = 4, kCodeLightMagenta = 5;
constexpr double kPi = 3.14159265358979323846;
// Marks values treated as the exact ends of the curve: Contrast holds them at 0 or 1, and Gamma
// avoids taking the log of zero.
constexpr double kTiny = 0.000001;
// Radius of the tint circle; AbwpAdj_Check enforces the same bound as 5625, which is 75 squared.
constexpr double kCircle = 75.0;

double Clamp(double x) { return x < 0.0 ? 0.0 : x > 1.0 ? 1.0 : x; }

// Gives the column of an ink code within a row, or -1 when the ink set lacks it. Codes start at 1,
// hence the shift.
int32_t Index(const ABWP_TABLE* t, int32_t code) { return t->code_index[code - 1]; }

int32_t* Entry(ABWP_TABLE* t, int32_t e) { return t->data + static_cast<int64_t>(e) * t->ink_count; }

// ---- Tone curve steps; each returns whether it ran. -----------------------

double BrighterCurve(double x) {
  // Two cubics that meet at about 0.852 for x = 0.502 and reach 0 and roughly 1 at the ends.
  return x <= 0.502 ? x * (x * (0.3422 - 1.5101 * x) + 1.9059) : x * (x * (1.3267 * x - 3.7487) + 3.6008) - 0.1787;
}
double DarkerCurve(double x) {
  // Equals 2x minus BrighterCurve(x), so it moves a value down as far as the other moves it up.
  // Changing coefficients in one curve alone breaks that symmetry.
  return x <= 0.502 ? x * (x * (1.5101 * x - 0.3422) + 0.0941) : x * (x * (3.7487 - 1.3267 * x) - 1.6008) + 0.1787;
}

// Blends towards the target curve by |b| / 25. At 0.502 the brighter target is about 0.852, so b =
// 10 moves the value 40% of the way, to about 0.642.
bool Brightness(double c[256], int32_t b) {
  if (b == 0) return false;
  for (int32_t i = 0; i < 256; ++i)
    c[i] = b > 0 ? Clamp(c[i] + (BrighterCurve(c[i]) - c[i]) * b / 25.0)
                 : Clamp(c[i] + (DarkerCurve(c[i]) - c[i]) * b / -25.0);
  return true;
}

double SteeperCurve(double x) {
  if (x <= 0.5) return x * (x * (2.9941 * x + 0.3343) + 0.0833);
  const double e = 1.0 - x;
  // This is 1 - f(1 - x), with f the lower branch, so the curve is symmetric about the midpoint;
  // 0.9167 is 1 - 0.0833.
  return (-2.9941 * e - 0.3343) * e * e + 0.0833 * x + 0.9167;
}

bool Contrast(double c[256], int32_t k) {
  if (k == 0) return false;
  for (int32_t i = 0; i < 256; ++i) {
    const double x = c[i];
    if (k > 0) {
      c[i] = Clamp(x + (SteeperCurve(x) - x) * k / 25.0);
      continue;
    }
    // Negative contrast blends towards a flatter line, with the two ends pinned. At k = -25, x =
    // 0.4 becomes 0.451.
    const double d = x < kTiny ? 0.0 : x > 1.0 - kTiny ? 1.0 : 0.5 * x + 0.251;
    double y = x + (d - x) * k / -25.0;
    // The line alone would jump from 0 to 0.251 beside the pinned end. The weight 1 - g * g fades
    // it in: 0 near x = 0, 8/9 at x = 0.1 (where g is 1/3) and 1 at x = 0.2. The branch above 0.8
    // does the same towards 1.
    if (x > kTiny && x < 0.2) {
      const double g = 2.0 * std::asin(1.0 - 5.0 * x) / kPi;
      y = y * (1.0 - g * g);
    } else if (x > 0.8 && x < 1.0 - kTiny) {
      const double g = 2.0 * std::asin(5.0 * x - 4.0) / kPi;
      y = g * g + y * (1.0 - g * g);
    }
    c[i] = Clamp(y);
  }
  return true;
}

bool Shadow(double c[256], int32_t s) {
  if (s == 0) return false;
  constexpr double kTop = 60.0 / 255.0;
  // Only the leading run below 60/255 moves, which is entries 0 to 59 on an untouched curve. The
  // run is stretched to 0..1 for the cubics, which map 1 to about 1, so it still joins the
  // unchanged part at kTop.
  int32_t n = 0;
  while (n < 256 && c[n] < kTop) ++n;
  for (int32_t i = 0; i < n; ++i) {
    const double h = c[i] / kTop;
    const double moved = s > 0 ? h + (h * (h * (0.9631 * h - 1.8606) + 1.8977) - h) * s / 25.0
                               : h + (h * (h * (1.8544 - 0.9551 * h) + 0.1006) - h) * s / -25.0;
    c[i] = Clamp(moved) * kTop;
  }
  return true;
}

double LighterHighlight(double x) {
  return x <= 0.6349 ? x * (x * (0.9372 - 1.0175 * x) + 1.1909) : x * (x * (4.3528 * x - 11.956) + 11.02) - 2.4163;
}
double DarkerHighlight(double x) {
  return x <= 0.6349 ? x * (x * (0.9806 * x - 0.8906) + 0.8059) : x * (x * (16.601 - 6.2314 * x) - 12.807) + 3.4372;
}

bool Highlight(double c[256], int32_t t) {
  if (t == 0) return false;
  constexpr double kBottom = 192.0 / 255.0;
  constexpr double kSpan = 63.0 / 255.0;
  // Works from the first entry above 192/255 to the end, starting at 193 on an untouched curve.
  // kBottom + kSpan is 1, so u runs from 0 to 1 over that range.
  int32_t m = 0;
  while (m < 255 && !(c[m] > kBottom)) ++m;
  if (m == 255) return false;
  for (int32_t i = m; i < 256; ++i) {
    const double u = (c[i] - kBottom) / kSpan;
    const double moved = t > 0 ? Clamp(u + (LighterHighlight(u) - u) * t / 25.0)
                               : Clamp(u + (DarkerHighlight(u) - u) * t / -25.0);
    c[i] = moved * kSpan + kBottom;
  }
  return true;
}

// The target lifts 0 to 0.7232 and leaves 1 almost in place, so the low end moves most. With o =
// -25 half of that applies and 0 becomes about 0.3616.
bool MaxDensity(double c[256], int32_t o) {
  if (o >= 0) return false;
  for (int32_t i = 0; i < 256; ++i) {
    const double x = c[i];
    c[i] = Clamp(x + (x * (x * (0.3291 - 0.0824 * x) + 0.0303) + 0.7232 - x) * o / -50.0);
  }
  return true;
}

bool HighlightPoint(double c[256], int32_t point) {
  if (point != 1) return false;
  // Lowers the top of the range: a curve value of 1 now reads position 245 of the table instead of
  // 255.
  for (int32_t i = 0; i < 256; ++i) c[i] *= 0.9608;
  return true;
}

// Raises each value to the power mono_gamma / table_gamma; a ratio of 2 turns 0.5 into 0.25. A
// mono_gamma of 0 is allowed and sends values above kTiny to 1. AbwpTable_Read guarantees that the
// divisor is positive.
bool Gamma(double c[256], int32_t mono_gamma, int32_t table_gamma) {
  if (mono_gamma == table_gamma) return false;
  for (int32_t i = 0; i < 256; ++i)
    if (c[i] > kTiny) c[i] = std::fmin(1.0, std::exp(std::log(c[i]) * mono_gamma / table_gamma));
  return true;
}

// Each entry j re-read at the curve's position c[j] x 255, linearly between
// the two entries around it; positions past the last entry read the last.
void Resample(ABWP_TABLE* t, const double c[256], int32_t* copy) {
  const int32_t n = t->ink_count;
  const int32_t last = t->entries - 1;
  // Rows are overwritten in order while later ones may still need the old values, so reads go to
  // this snapshot.
  std::memcpy(copy, t->data, static_cast<size_t>(t->entries) * n * sizeof(int32_t));
  for (int32_t j = 0; j < t->entries; ++j) {
    const double d = c[j] * 255.0;
    const int32_t e = static_cast<int32_t>(d);
    // At position 255 the cap makes e1 equal e, and the test below then skips a division by zero.
    // Position 100.25 between amounts 400 and 440 gives 410.
    const int32_t e1 = e + 1 < 255 ? e + 1 : 255;
    const int32_t* v0 = copy + static_cast<int64_t>(e < last ? e : last) * n;
    const int32_t* v1 = copy + static_cast<int64_t>(e1 < last ? e1 : last) * n;
    int32_t* out = Entry(t, j);
    for (int32_t k = 0; k < n; ++k)
      out[k] = e1 != e ? static_cast<int32_t>((d - e) * (v1[k] - v0[k]) / (e1 - e) + v0[k]) : v0[k];
  }
}

bool HasCodes123(const ABWP_TABLE* t) {
  return Index(t, kCodeCyan) >= 0 && Index(t, kCodeMagenta) >= 0 && Index(t, kCodeYellow) >= 0;
}

// The tint curve of one axis at f: the first segment of non-zero width that
// reaches f, or the last one when none does. False without such a segment.
bool TintAt(const int32_t breakpoints[6], const int32_t values[6], double f, double* g) {
  // Sorts local copies, moving each value with its breakpoint, so the table's own arrays stay
  // unchanged.
  int32_t x[6], v[6];
  for (int32_t i = 0; i < 6; ++i) {
    x[i] = breakpoints[i];
    v[i] = values[i];
  }
  for (int32_t pass = 0; pass < 5; ++pass)
    for (int32_t i = 0; i + 1 < 6 - pass; ++i)
      if (x[i] > x[i + 1]) {
        std::swap(x[i], x[i + 1]);
        std::swap(v[i], v[i + 1]);
      }
  int32_t segment = -1;
  for (int32_t i = 0; i < 5; ++i) {
    // Equal breakpoints would make the slope divide by zero.
    if (x[i + 1] == x[i]) continue;
    segment = i;
    if (x[i + 1] >= f) break;
  }
  if (segment < 0) return false;
  // An f outside the breakpoints extends the chosen end segment in a straight line. Within a
  // segment from (0, 0) to (50, 20), f = 25 gives 10.
  const int32_t i = segment;
  *g = (f - x[i]) * (v[i + 1] - v[i]) / static_cast<double>(x[i + 1] - x[i]) + v[i];
  return true;
}

bool Tint(ABWP_TABLE* t, int32_t circle_x, int32_t circle_y) {
  if (!HasCodes123(t)) return false;
  const double x = circle_x, y = circle_y;
  const double s3 = std::sqrt(3.0);
  // Projects the circle point onto three axes 120 degrees apart. The centre gives 0 on all three;
  // (0, 75) gives -37.5, -37.5 and 75.
  double f[3] = {std::fabs(s3 * x + y - 150.0) / 2.0 - kCircle, std::fabs(s3 * x - y + 150.0) / 2.0 - kCircle,
                 std::fabs(y + kCircle) - kCircle};
  // The kind sets the unit of the tint values: 20 means a factor of 1.2 for kind 1 and 1.02 for
  // kind 2. Other kinds fail.
  const double scale = t->tint_scale_kind == 1 ? 0.01 : t->tint_scale_kind == 2 ? 0.001 : 0.0;
  if (scale == 0.0) return false;
  double factor[3];
  for (int32_t a = 0; a < 3; ++a) {
    f[a] = std::fmax(-kCircle, std::fmin(kCircle, f[a]));
    double g = 0.0;
    if (!TintAt(t->tint_breakpoints[a], t->tint_values[a], f[a], &g)) return false;
    factor[a] = 1.0 + g * scale;
    // A negative factor would produce negative ink amounts. All three factors are settled before a
    // row is written, so a failing tint changes no amounts itself.
    if (factor[a] < 0.0) return false;
  }
  // Codes 1 and 4 take the first axis, 2 and 5 the second, 3 the third.
  const int32_t axis_of[kAbwpCodes] = {0, 1, 2, 0, 1};
  for (int32_t e = 0; e < t->entries; ++e) {
    int32_t* v = Entry(t, e);
    for (int32_t code = kCodeCyan; code <= kCodeLightMagenta; ++code) {
      const int32_t k = Index(t, code);
      if (k >= 0) v[k] = static_cast<int32_t>(v[k] * factor[axis_of[code - 1]]);
    }
  }
  return true;
}

// Scales the inks of entry w's reducible codes so its sum comes down to the
// limit, every entry alike, until nothing changes or no entry is above it.
bool Limit(ABWP_TABLE* t, int32_t* copy) {
  if (!HasCodes123(t)) return false;
  const int32_t n = t->ink_count;
  // For example, limit_a 510 and limit_b 1000 allow a sum of 2000.
  const double limit = std::trunc(t->limit_a / 255.0 * t->limit_b);
  // When light inks exist, the cut is measured on them, but the same factor also scales their dark
  // partners. AbwpTable_Read ensures codes 4 and 5 come together.
  const bool light = Index(t, kCodeLightCyan) >= 0;
  const int32_t first = light ? kCodeLightCyan : kCodeCyan;
  const int32_t second = light ? kCodeLightMagenta : kCodeMagenta;
  const size_t bytes = static_cast<size_t>(t->entries) * n * sizeof(int32_t);
  for (;;) {
    int32_t w = 0;
    int64_t largest = INT64_MIN;
    for (int32_t e = 0; e < t->entries; ++e) {
      int32_t sum = 0;
      // Adding as unsigned avoids undefined signed overflow.
      for (int32_t k = 0; k < n; ++k) sum = static_cast<int32_t>(static_cast<uint32_t>(sum) + static_cast<uint32_t>(Entry(t, e)[k]));
      if (sum > largest) {
        largest = sum;
        w = e;
      }
    }
    if (largest <= limit) return true;
    const double d = static_cast<double>(largest) - limit;
    // The excess is shared 3:3:1 between the first, second and yellow inks. An excess of 70 takes
    // 30, 30 and 10, so amounts of 100 get factors 0.7, 0.7 and 0.9.
    const double c = d * 3.0 / 7.0;
    const int32_t* at = Entry(t, w);
    // An ink at 0 in entry w keeps its factor: nothing of it can go.
    auto factor = [](double take, uint32_t amount) { return amount == 0 ? 1.0 : std::fmax(0.0, 1.0 - take / amount); };
    double factors[kAbwpCodes];
    factors[0] = factors[3] = factor(c, static_cast<uint32_t>(at[Index(t, first)]));
    factors[1] = factors[4] = factor(c, static_cast<uint32_t>(at[Index(t, second)]));
    factors[2] = factor(d / 7.0, static_cast<uint32_t>(at[Index(t, kCodeYellow)]));
    std::memcpy(copy, t->data, bytes);
    for (int32_t e = 0; e < t->entries; ++e) {
      int32_t* v = copy + static_cast<int64_t>(e) * n;
      for (int32_t code = kCodeCyan; code <= kCodeLightMagenta; ++code) {
        const int32_t k = Index(t, code);
        if (k >= 0) v[k] = static_cast<int32_t>(v[k] * factors[code - 1]);
      }
    }
    // Stops the loop when scaling has no effect, as when the largest sum comes from inks outside
    // codes 1 to 5. True therefore does not promise that the sums are within the limit.
    if (std::memcmp(copy, t->data, bytes) == 0) return true;
    std::memcpy(t->data, copy, bytes);
  }
}

}  // namespace

// Returns 1 on success and 0 on failure, the reverse of the other int32_t functions here. A
// failure after the allocation leaves t->data set, and the caller must free it.
int32_t AbwpTable_Read(ABWP_TABLE* t, const QCE_COLOR_RES* r, const QCE_INK_SET* ink_set, QCE_POOL* pool) {
  if (!t || !r || !ink_set) return 0;
  std::memset(t, 0, sizeof(*t));
  const int32_t n = InkSet_GetBufferCount(ink_set);
  if (n <= 0 || n > kQceInkMax || n != ColorRes_GetAbwpChannelCount(r)) return 0;
  // Column 0 is valid, so an absent code needs -1.
  for (int32_t& index : t->code_index) index = -1;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t code = ColorRes_GetAbwpChannelCode(r, k);
    if (code != InkSet_GetBufferCode(ink_set, k)) return 0;
    if (code >= kCodeCyan && code <= kCodeLightMagenta) t->code_index[code - 1] = k;
  }
  if ((Index(t, kCodeLightCyan) >= 0) != (Index(t, kCodeLightMagenta) >= 0)) return 0;
  t->ink_count = n;
  t->kind = ColorRes_GetAbwpForm(r);
  t->entries = ColorRes_GetAbwpRowCount(r);
  if (t->kind != kGrayLutKind || t->entries < 1 || t->entries > kGrayLutRows) return 0;
  // Room for kGrayLutRows rows is taken even when fewer are read, because GrayLut_Create pads the
  // block to that length.
  t->data = static_cast<int32_t*>(Pool_Alloc(pool, static_cast<int32_t>(kGrayLutRows * n * sizeof(int32_t))));
  if (!t->data) return 0;
  int32_t row[kQceInkMax];
  for (int32_t e = 0; e < t->entries; ++e) {
    if (ColorRes_GetAbwpRow(r, e, row) != 0) return 0;
    std::memcpy(Entry(t, e), row, static_cast<size_t>(n) * sizeof(int32_t));
  }
  for (int32_t e = 0; e < kGrayLutRows; ++e) {
    t->nodes[e] = e < t->entries ? ColorRes_GetAbwpNode(r, e) : -1;
    if (e < t->entries && t->nodes[e] < 0) return 0;
  }
  t->gamma = ColorRes_GetAbwpValue(r);
  t->limit_a = ColorRes_GetInkdValue(r);
  t->limit_b = ColorRes_GetAbwpFullScale(r);
  t->tint_scale_kind = ColorRes_GetToneForm(r);
  t->format = ColorRes_GetToneValuesPerQuad(r);
  if (t->gamma <= 0 || t->limit_a <= 0 || t->limit_b <= 0 || t->format != kFormatWord) return 0;
  int32_t tone[3][6], shape[3][6];
  if (ColorRes_GetToneSets(r, tone, shape) != 0) return 0;
  std::memcpy(t->tint_breakpoints, tone, sizeof tone);
  std::memcpy(t->tint_values, shape, sizeof shape);
  return 1;
}

int32_t AbwpAdj_Check(const QCE_ABWP_ADJ* a) {
  if (!a) return 1;
  const auto within = [](int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; };
  // Computed before the range checks, so it needs 64 bits to hold arbitrary inputs. The point (60,
  // 45) is just accepted, as 3600 + 2025 is 5625.
  const int64_t radius = static_cast<int64_t>(a->circle_x) * a->circle_x + static_cast<int64_t>(a->circle_y) * a->circle_y;
  const bool valid = within(a->circle_x, -75, 75) && within(a->circle_y, -75, 75) && radius <= 5625 &&
                     (a->highlight_point == 0 || a->highlight_point == 1) && within(a->highlight_tonality, -25, 25) &&
                     within(a->max_od, -50, 0) && within(a->mono_brightness, -25, 25) &&
                     within(a->mono_contrast, -25, 25) && a->mono_gamma >= 0 && within(a->shadow_tonality, -25, 25);
  return valid ? 0 : 1;
}

// Returns 0 on success. The table is edited in place, so after a failure its rows may already be
// changed and should be discarded.
int32_t ToneCurve_ApplyAdjustments(ABWP_TABLE* t, const QCE_ABWP_ADJ* a, QCE_POOL* pool) {
  if (!t || !t->data || AbwpAdj_Check(a) != 0) return 1;
  const int32_t copy_bytes = static_cast<int32_t>(kGrayLutRows * kQceInkMax * sizeof(int32_t));
  auto* curve = static_cast<double*>(Pool_Alloc(pool, static_cast<int32_t>(259 * sizeof(double))));
  auto* copy = curve ? static_cast<int32_t*>(Pool_Alloc(pool, copy_bytes)) : nullptr;
  if (!copy) {
    Pool_Free(pool, curve);
    return 1;
  }
  for (int32_t i = 0; i < 256; ++i) curve[i] = i / 255.0;
  bool changed = Brightness(curve, a->mono_brightness);
  // The step stands left of || so that it runs even when `changed` is already true; swapping the
  // operands would skip it.
  changed = Contrast(curve, a->mono_contrast) || changed;
  changed = Shadow(curve, a->shadow_tonality) || changed;
  changed = Highlight(curve, a->highlight_tonality) || changed;
  changed = MaxDensity(curve, a->max_od) || changed;
  changed = HighlightPoint(curve, a->highlight_point) || changed;
  changed = Gamma(curve, a->mono_gamma, t->gamma) || changed;
  if (changed) Resample(t, curve, copy);
  bool ok = true;
  if (a->circle_x != 0 || a->circle_y != 0) ok = Tint(t, a->circle_x, a->circle_y);
  // The limit applies even with neutral settings, and `copy` is free for reuse once resampling is
  // done.
  ok = ok && Limit(t, copy);
  Pool_Free(pool, copy);
  Pool_Free(pool, curve);
  return ok ? 0 : 1;
}

QCE_GRAY_LUT* GrayLut_Create(const QCE_COLOR_RES* resource, int32_t kind, const QCE_ABWP_ADJ* adjustment,
                             const QCE_INK_SET* ink_set, QCE_POOL* pool) {
  ABWP_TABLE table{};
  if (AbwpTable_Read(&table, resource, ink_set, pool) != 1) {
    Pool_Free(pool, table.data);
    return nullptr;
  }
  auto* lut = table.kind == kind && ToneCurve_ApplyAdjustments(&table, adjustment, pool) == 0
                  ? Pool_New<QCE_GRAY_LUT>(pool)
                  : nullptr;
  if (!lut) {
    Pool_Free(pool, table.data);
    return nullptr;
  }
  // Readers take each amount as 16 bits (the copy-out's output, the level
  // row and fraction of the halftone map): a tint may have raised one past
  // them, which would wrap to a light value.
  for (int32_t e = 0; e < table.entries; ++e)
    for (int32_t k = 0; k < table.ink_count; ++k) {
      int32_t& v = Entry(&table, e)[k];
      v = v < 0 ? 0 : v > kGrayLutMaxAmount ? kGrayLutMaxAmount : v;
    }
  // Repeats the last real row up to kGrayLutRows, so readers can index the full length.
  for (int32_t e = table.entries; e < kGrayLutRows; ++e)
    std::memcpy(Entry(&table, e), Entry(&table, table.entries - 1), static_cast<size_t>(table.ink_count) * sizeof(int32_t));
  *lut = {table.data, table.entries, table.ink_count};
  // The LUT now owns table.data, so this path does not free it.
  return lut;
}

int32_t GrayLut_Free(QCE_GRAY_LUT* lut, QCE_POOL* pool) {
  if (!lut) return kErrFreeNull;
  // The row block goes first because its pointer lives in the object. Both frees run regardless,
  // and an error from the first takes precedence.
  const int32_t table = Pool_Free(pool, lut->table);
  const int32_t object = Pool_Free(pool, lut);
  return table != 0 ? table : object;
}
