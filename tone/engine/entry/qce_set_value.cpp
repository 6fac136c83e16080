// QCE_SetValue: the extra values a job takes between creation and start.
// Checks run value by value and each value is stored once it passes, so a
// refused call can leave its earlier values stored.
#include <cstring>

#include "common/byte_reader.h"
#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/base/qce_job.h"

namespace {

// QCE_SetValue returns one of these, or 0. Kinds that exist for two slots have a code for each, so
// the caller can tell which was refused: 20107 is for calib[0], 20108 for calib[1].
constexpr int32_t kErrNullJob = 20101;
constexpr int32_t kErrNullValue = 20102;
constexpr int32_t kErrNotCreated = 20104;
constexpr int32_t kErrStarted = 20105;
constexpr int32_t kErrUnknownKind = 20106;
constexpr int32_t kErrCalib0 = 20107;
constexpr int32_t kErrCalib1 = 20108;
constexpr int32_t kErrWPrintOutput = 20109;
constexpr int32_t kErrWPrintCalcW = 20110;
constexpr int32_t kErrWPrintReduction = 20111;
constexpr int32_t kErrLevelRange0 = 20112;
constexpr int32_t kErrLevelRange1 = 20113;
constexpr int32_t kErrWhiteClearValue = 20114;
constexpr int32_t kErrWhiteClearInput = 20115;
constexpr int32_t kErrInkSet = 20116;
constexpr int32_t kErrLevelInk0 = 20117;
constexpr int32_t kErrLevelInk1 = 20118;
constexpr int32_t kErrDeviceTable0 = 20119;
constexpr int32_t kErrDeviceTable1 = 20120;
constexpr int32_t kErrEdgeValue = 20121;
constexpr int32_t kErrEdgeConditions = 20122;
constexpr int32_t kErrAverageValue = 20123;
constexpr int32_t kErrAverageExpansion = 20124;
// These two go to QCE_SetError as detail and are not returned; the return value still tells the
// plane.
constexpr int32_t kLastDeviceMode = 20401;
constexpr int32_t kLastDeviceDuty = 20402;

constexpr int32_t kHalfWidth = 0x20001;
constexpr uint32_t kReductionRateMax = 0x8000;
constexpr uint32_t kWMax = 0xFF000;
constexpr uint32_t kRateMax = 16;
// Equal to kWMax << 8, so a rate above 1 cannot lift white_hi or white_lo past the largest value a
// shifted w_max can have.
constexpr uint64_t kWRateCap = 0xFF00000;
constexpr int32_t kReductionEntries = 256;
constexpr size_t kReductionHeader = 5;

// Copies the bytes rather than casting the pointer, so the value needs no int32_t alignment.
int32_t Int(const void* value) {
  int32_t v;
  std::memcpy(&v, value, sizeof v);
  return v;
}

// The value is judged before the width, so a 2 gives 20123 at any expansion. Storing 0 needs
// kHalfWidth just as 1 does; at another expansion both give 20124.
int32_t SetHalfAverage(QCE_JOB* job, int32_t v) {
  if (v != 0 && v != 1) return kErrAverageValue;
  if (job->halftone.h_expansion != kHalfWidth) return kErrAverageExpansion;
  job->params.half_h_average = v;
  return 0;
}

// Only 3 has conditions on width, bit depth and ink count. A 0 is stored at any expansion, unlike
// in SetHalfAverage.
int32_t SetHalfEdge(QCE_JOB* job, int32_t v, const QCE_INK_SET* ink) {
  if (v != 0 && v != 3) return kErrEdgeValue;
  if (v == 3) {
    const int32_t bits = job->halftone.bit_per_color;
    const int32_t inks = InkSet_GetCount(ink);
    if (job->halftone.h_expansion != kHalfWidth || (bits != 2 && bits != 34 && bits != 66) ||
        (inks != 1 && inks != 4 && inks != 5))
      return kErrEdgeConditions;
  }
  job->params.half_h_edge = v;
  return 0;
}

// Only the inks of codes 1 and 2 may have a level; each 0 to 255.
int32_t SetPlaneLevels(int32_t* stored, const int32_t* values, const QCE_INK_SET* ink, int32_t err_ink,
                       int32_t err_range) {
  // Index i is the ink's place in the ink set, not its code. The ink test comes first, so -5 for
  // an ink of code 4 gives err_ink, not err_range. If the first two inks have codes 1 and 2, the
  // levels 10, 300 store the 10 and then return err_range.
  for (int32_t i = 0; i < kQceInkMax; ++i) {
    const int32_t code = InkSet_GetCode(ink, i);
    if (code != 1 && code != 2 && values[i] != 0) return err_ink;
    if (values[i] < 0 || values[i] > 255) return err_range;
    stored[i] = values[i];
  }
  return 0;
}

int32_t SetWhiteClear(QCE_JOB* job, int32_t v) {
  if (v != 0 && v != 1) return kErrWhiteClearValue;
  job->params.white_clear = v;
  if (v == 1 && job->image.input_type != 4) return kErrWhiteClearInput;
  return 0;
}

int32_t SetCalibration(int32_t* slot, const int32_t* values, int32_t err) {
  if (DutyFactor_Check(slot) == 0) return err;
  std::memcpy(slot, values, sizeof(int32_t) * kQceInkMax);
  return 0;
}

// Fills the white calculation part of the W-print block. The limits apply to the caller's values;
// the minima, w_max and w_min are then stored shifted left by 8, while the reduction rates and the
// rate are stored as they come.
int32_t SetCalcW(W_PRINT_PARAMS* w, const QCE_W_PRINT_CALC_W& v) {
  for (int32_t i = 0; i < kQceInkMax; ++i) {
    // The cast turns a negative number into a very large one, so a single comparison refuses both
    // ends of the range. The tests below rely on the same effect.
    if (static_cast<uint32_t>(v.reduction_rate[i]) > kReductionRateMax) return kErrWPrintCalcW;
    w->reduction_rate[i] = static_cast<uint32_t>(v.reduction_rate[i]);
  }
  for (int32_t i = 0; i < kQceInkMax; ++i) {
    if (static_cast<uint32_t>(v.reduction_w_min[i]) > kWMax) return kErrWPrintCalcW;
    w->reduction_w_min[i] = static_cast<uint32_t>(v.reduction_w_min[i]) << 8;
  }
  if (static_cast<uint32_t>(v.w_max) > kWMax || static_cast<uint32_t>(v.w_min) > kWMax ||
      static_cast<uint32_t>(v.rate) > kRateMax || v.w_min > v.w_max)
    return kErrWPrintCalcW;
  w->w_max = static_cast<uint32_t>(v.w_max) << 8;
  w->w_min = static_cast<uint32_t>(v.w_min) << 8;
  // The products use the shifted values and are then capped. With w_max 0x80000, w_min 0x10000 and
  // rate 3, the products are 0x18000000 and 0x3000000, so white_hi becomes 0xFF00000 and white_lo
  // stays 0x3000000.
  const uint64_t max_rate = uint64_t{w->w_max} * static_cast<uint32_t>(v.rate);
  const uint64_t min_rate = uint64_t{w->w_min} * static_cast<uint32_t>(v.rate);
  w->white_hi = static_cast<uint32_t>(max_rate < kWRateCap ? max_rate : kWRateCap);
  w->white_lo = static_cast<uint32_t>(min_rate < kWRateCap ? min_rate : kWRateCap);
  w->rate = static_cast<uint32_t>(v.rate);
  // Set only after every check has passed. QCE_StartJob compares this flag with the output mode,
  // so a refused call does not switch the calculation on.
  w->flags |= kWPrintCalcWhite;
  return 0;
}

// Reads one 256-entry column of the reduction table into a pool array.
int32_t* ReadReductionColumn(QCE_POOL* pool, const uint8_t* table, int32_t column) {
  // The array belongs to the pool and passes to the caller, who must free it when it is replaced
  // or not used.
  auto* out = static_cast<int32_t*>(Pool_Alloc(pool, kReductionEntries * static_cast<int32_t>(sizeof(int32_t))));
  if (!out) return nullptr;
  // Columns lie one after another behind the header, 512 bytes each, so column 2 starts at byte 5
  // + 2 * 512 = 1029.
  const uint8_t* p = table + kReductionHeader + static_cast<size_t>(column) * kReductionEntries * 2;
  for (int32_t i = 0; i < kReductionEntries; ++i) out[i] = static_cast<int32_t>(LoadLe16(p + 2 * i));
  return out;
}

// Stores the colours first, then checks the table and swaps in its two columns. A refusal for the
// table therefore leaves the new target and range colours in place but the old columns and flags
// untouched.
int32_t SetReductionInk(QCE_JOB* job, const QCE_W_PRINT_REDUCTION_INK& v) {
  W_PRINT_PARAMS* w = &job->params.w_print;
  if (v.dimension != 3) return kErrWPrintReduction;
  int32_t range_max = 0;
  for (int32_t c = 0; c < 3; ++c) {
    if (static_cast<uint32_t>(v.target_color[c]) > 255 || static_cast<uint32_t>(v.range_color[c]) > 255)
      return kErrWPrintReduction;
    w->target_color[c] = v.target_color[c];
    w->range_color[c] = v.range_color[c];
    if (v.range_color[c] > range_max) range_max = v.range_color[c];
  }
  w->target_color[3] = 0;
  w->range_color[3] = 0;
  // The widest of the three ranges: 10, 40 and 25 give 40.
  w->range_max = range_max;
  const uint8_t* t = v.reduction_table;
  if (!t) return kErrWPrintReduction;
  const int32_t columns = t[0];
  // Byte 0 holds the column count, bytes 1 and 2 the entries per column in little-endian order.
  // The entry count must be 256 because ReadReductionColumn reads exactly that many. The table
  // must be readable to the end of the higher of the two chosen columns.
  if (columns < 1 || LoadLe16(t + 1) != kReductionEntries || t[3] != 2 || t[4] != 12) return kErrWPrintReduction;
  if (v.reduction_color_idx < 0 || v.reduction_color_idx >= columns || v.reduction_white_idx < 0 ||
      v.reduction_white_idx >= columns)
    return kErrWPrintReduction;
  // Both columns are read before the earlier ones are freed, so running out of memory costs the
  // job nothing it already had. If only the second allocation fails, the first array is given
  // back.
  int32_t* color = ReadReductionColumn(job->pool, t, v.reduction_color_idx);
  int32_t* white = color ? ReadReductionColumn(job->pool, t, v.reduction_white_idx) : nullptr;
  if (!white) {
    Pool_Free(job->pool, color);
    return kErrWPrintReduction;
  }
  // A later call replaces the columns of an earlier one.
  Pool_Free(job->pool, const_cast<int32_t*>(w->color_scale));
  Pool_Free(job->pool, const_cast<int32_t*>(w->white_scale));
  w->color_scale = color;
  w->white_scale = white;
  w->flags |= kWPrintBrightnessScale;
  return 0;
}

// Keeps a private copy of the caller's bytes for one plane. The job must have been created with
// the device mode bit, and the length must be positive.
int32_t SetDeviceTable(QCE_JOB* job, int32_t plane, const QCE_DEVICE_TABLE_VALUE& v) {
  const int32_t err = plane == 0 ? kErrDeviceTable0 : kErrDeviceTable1;
  if (!(job->mode & QCE_CREATE_MODE_DEVICE)) {
    QCE_SetError(kLastDeviceMode);
    return err;
  }
  if (DutyFactor_Check(job->params.calib[1]) != 0) {
    QCE_SetError(kLastDeviceDuty);
    return err;
  }
  if (v.length <= 0 || !v.data) return err;
  // The copy is made before the previous block is freed, so a failed allocation keeps the earlier
  // table and its length.
  auto* copy = static_cast<uint8_t*>(Pool_Alloc(job->pool, v.length));
  if (!copy) return err;
  job->services.copy_memory(copy, v.data, v.length);
  QCE_DEVICE_TABLE_BLOCK& table = job->params.device_table[plane];
  Pool_Free(job->pool, table.data);
  table.length = v.length;
  table.data = copy;
  return 0;
}

// The kind alone decides how value is read: one int32_t, an array of kQceInkMax of them, or one of
// the structures. A caller that pairs a kind with the wrong type is not detected here.
int32_t SetKind(QCE_JOB* job, int32_t kind, const void* value, const QCE_INK_SET* ink) {
  QCE_JOB_PARAMS& p = job->params;
  switch (kind) {
    case QCE_HALF_H_AVERAGE:
      return SetHalfAverage(job, Int(value));
    case QCE_HALF_H_EDGE:
      return SetHalfEdge(job, Int(value), ink);
    case QCE_PLANE_LEVEL:
      return SetPlaneLevels(p.plane_level[0], static_cast<const int32_t*>(value), ink, kErrLevelInk0,
                            kErrLevelRange0);
    case QCE_PLANE_LEVEL_OTHER_1:
      return SetPlaneLevels(p.plane_level[1], static_cast<const int32_t*>(value), ink, kErrLevelInk1,
                            kErrLevelRange1);
    case QCE_CMYK_WHITE_CLEAR:
      return SetWhiteClear(job, Int(value));
    case QCE_CALIB_MDF:
      return SetCalibration(p.calib[0], static_cast<const int32_t*>(value), kErrCalib0);
    case QCE_CALIB_OTHER_MDF_1:
      return SetCalibration(p.calib[1], static_cast<const int32_t*>(value), kErrCalib1);
    case QCE_LUT_ADJUST_W_PRINT_OUTPUT: {
      const int32_t type = Int(value);
      if (static_cast<uint32_t>(type) > kWPrintWhiteAndColour) return kErrWPrintOutput;
      p.w_print.output_mode = type;
      return 0;
    }
    case QCE_LUT_ADJUST_W_PRINT_CALC_W:
      return SetCalcW(&p.w_print, *static_cast<const QCE_W_PRINT_CALC_W*>(value));
    case QCE_LUT_ADJUST_W_PRINT_REDUCTION_INK:
      return SetReductionInk(job, *static_cast<const QCE_W_PRINT_REDUCTION_INK*>(value));
    case QCE_DEVICE_TABLE:
      return SetDeviceTable(job, 0, *static_cast<const QCE_DEVICE_TABLE_VALUE*>(value));
    case QCE_DEVICE_TABLE_OTHER_1:
      return SetDeviceTable(job, 1, *static_cast<const QCE_DEVICE_TABLE_VALUE*>(value));
    default:
      return kErrUnknownKind;
  }
}

}  // namespace

// Values are accepted only between creation and start, and a kind may be set again, the later
// value replacing the earlier one.
int32_t QCE_SetValue(QCE_HANDLE job, int32_t kind, const void* value) {
  if (!job) return kErrNullJob;
  if (!value) return kErrNullValue;
  // The ink set is made for the checks only and given back afterwards.
  QCE_INK_SET* ink = InkSet_Create(job->halftone.output_type, job->halftone.bit_per_color, 0, job->pool);
  // This comes before the state checks, so a job whose ink set cannot be made gives 20116 even if
  // it has already started.
  if (!ink) return kErrInkSet;
  int32_t result;
  // The outcomes are gathered in result rather than returned at once, so that each of them reaches
  // the Pool_Free below.
  if (!(job->state & kQceStateCreated))
    result = kErrNotCreated;
  else if (job->state & kQceStateStarted)
    result = kErrStarted;
  else
    result = SetKind(job, kind, value, ink);
  Pool_Free(job->pool, ink);
  if (result == 0) job->state |= kQceStateValueSet;
  return result;
}
