// The calibration set of a curve stage: per ink the nominal volume curve of
// its level table and the calibrated curve that the level rows are rebuilt
// from, with the calibration record and the printer id's per-head gains
// that correct it, and the duty scaling of job start.
#include <cstring>

#include "common/byte_reader.h"
#include "tone/engine/base/engine_pool.h"
#include "tone/engine/base/parse_fail.h"
#include "tone/engine/base/ink_set.h"
#include "tone/engine/resources/dot_resources.h"
#include "tone/engine/screens/calib_set.h"

namespace {

constexpr int32_t kErrVersion = 5251;
constexpr int32_t kErrEntries = 5252;
constexpr int32_t kErrWord12 = 5253;
constexpr int32_t kErrChannels = 5254;
constexpr int32_t kErrLength = 5255;
constexpr int32_t kErrPrinterIdLength = 5351;
constexpr int32_t kErrPosition = 6851;
constexpr int32_t kErrNominal = 6852;
constexpr int32_t kErrPrinterIdLong = 6857;
constexpr int32_t kErrFreeNull = 6801;

constexpr uint32_t kRecordVersion = 400;
constexpr int32_t kRecordEntries = 256;
constexpr int32_t kRecordWord20 = 12;
constexpr int32_t kRecordHeader = 32;   // up to the channel table
// The 96 bytes after the header hold twelve channel entries of 8 bytes, whatever number of them is
// used.
constexpr int32_t kRecordFixed = 128;   // header and channel table
constexpr int32_t kChannelBytes = 512;  // 256 16-bit positions
// Brings a record position to the 16-bit scale of the curve functions. On 256 rows a stored 1000
// becomes 16000, which is entry 62 with fraction 128.
constexpr int32_t kPositionScale = 16;

constexpr uint32_t kNominalLimit = 0x400000;
// Gains are 16.16 fixed point, so this is 1.0; the two limits below are 0.5 and about 1.496.
constexpr int32_t kGainUnit = 0x10000;
constexpr int32_t kGainMin = 0x8000;
constexpr int32_t kGainMax = 98048;
constexpr int32_t kLongestShortId = 254;  // 1-byte positions address no further

// The curve a selector names; null for any other selector value.
uint32_t* Selected(const QCE_CALIB_SET* set, int32_t ink, int32_t selector) {
  if (selector == kCalibCurve1) return set->curves[ink][1];
  if (selector == kCalibCurve2) return set->curves[ink][2];
  return nullptr;
}

// A null set or an ink count out of range gives 0, which callers treat as failure or as nothing to
// loop over.
int32_t InkCount(const QCE_CALIB_SET* set) {
  const int32_t inks = set ? InkSet_GetCount(set->ink_set) : 0;
  return inks >= 1 && inks <= kQceInkMax ? inks : 0;
}

// The ink index of a code whose curves exist; -1 otherwise.
int32_t FindInk(const QCE_CALIB_SET* set, int32_t ink_code) {
  const int32_t ink = set ? InkSet_FindCode(set->ink_set, ink_code) : -1;
  return ink >= 0 && ink < InkCount(set) ? ink : -1;
}

// The volume each level lays with the per-dot-size gains (16.16).
void Volume(const QCE_LEVEL_TABLE& t, const int32_t gains[kLevelColumnsMax], uint32_t* out) {
  for (int32_t r = 0; r < t.rows; ++r) {
    const int32_t* row = t.values + static_cast<size_t>(r) * t.columns;
    int64_t sum = 0;
    // Dividing the gain by 256 leaves 8 fraction bits, which the rounded shift below removes. At
    // unit gain a level value of 100 with a header value of 4 sums to 256 x 100 x 4 = 102400 and
    // gives 400.
    for (int32_t j = 0; j < t.columns; ++j) sum += int64_t{gains[j] / 256} * row[j] * t.header[j];
    out[r] = static_cast<uint32_t>((sum + 128) >> 8);
  }
}

// v scaled by a duty value d (1024 keeps it).
uint32_t Duty(uint32_t v, int32_t d) {
  // Computes v x d / 1024 in two parts, low byte and rest, each scaled by 4 until the final
  // rounded shift. For v = 1000 and d = 1100 the parts are 296 and 4000, which give 1074; d = 1024
  // gives exactly v.
  const uint64_t low = static_cast<uint64_t>(d & 255) * v / 256;
  const uint64_t high = static_cast<uint64_t>(d >> 8) * v;
  return static_cast<uint32_t>((low + high + 2) >> 2);
}

// Works entry by entry, so both pointers may name the same curve; CalibSet_ApplyDuty relies on
// this when its two selectors are equal.
void ScaleCurve(const uint32_t* from, uint32_t* to, int32_t rows, int32_t duty) {
  for (int32_t i = 0; i < rows; ++i) to[i] = Duty(from[i], duty);
}

// Curve 1 of one ink through the record's channel for its code, when the
// record has one.
bool CalibrateFromRecord(QCE_CALIB_SET* set, int32_t ink, const QCE_CALIB_RECORD& record) {
  const int32_t code = InkSet_GetCode(set->ink_set, ink);
  // The record's length is its first word; the check made it cover the
  // channel table.
  const ByteReader in(record.data, LoadLe32(record.data));
  for (int32_t c = 0; c < record.channels; ++c) {
    // A channel entry is the 32-bit offset of its positions followed by the ink code. The first
    // entry with a matching code is used.
    const uint32_t channel = kRecordHeader + 8 * c;
    if (in.SLe32At(channel + 4) != code) continue;
    // The channel's curve must lie inside the record.
    const uint32_t offset = in.Le32At(channel);
    if (!in.Fits(offset, kChannelBytes)) return ParseFail(kErrLength);
    auto position = [&](int32_t k) {
      return int64_t{in.SLe16At(offset + 2 * static_cast<uint64_t>(k))} * kPositionScale;
    };
    const uint32_t* nominal = set->curves[ink][0];
    uint32_t* out = set->curves[ink][1];
    const int32_t n = set->rows;
    if (n == kRecordEntries) {
      // Each stored position says where on the nominal curve the level takes its volume from.
      // Positions past the last entry extrapolate, so a record can ask for more than the nominal
      // maximum; negative ones give 0.
      for (int32_t k = 0; k < n; ++k) out[k] = Curve_Interpolate(nominal, n, position(k));
    } else if (n == 2 * kRecordEntries) {
      // With 512 rows, even entries take a stored position and odd ones the mean of two: entry 3
      // uses positions 1 and 2. Entry 511 would need position 256, which a channel does not have,
      // so the loop stops early and the last entry repeats its neighbour.
      for (int32_t j = 0; j < n - 1; ++j)
        out[j] = Curve_Interpolate(nominal, n, (position(j / 2) + position((j + 1) / 2)) / 2);
      out[n - 1] = out[n - 2];
    } else {
      return false;
    }
    return true;
  }
  return true;  // no channel: the ink stays uncalibrated
}

// The id bytes of a printer id blob: a blank and a one-byte length, or a
// '0' and a 16-bit length; the length counts one byte before the id.
bool PrinterId(const uint8_t* blob, const uint8_t** id, int32_t* length) {
  int32_t n;
  // With a blank and a length byte of 6, the counted extra byte is blob[2] and the id is the 5
  // bytes from blob[3].
  if (blob[0] == ' ') {
    n = blob[1];
    *id = blob + 3;
  } else if (blob[0] == '0') {
    n = LoadLe16(blob + 1);
    *id = blob + 4;
  } else {
    return false;
  }
  if (n <= 1) return ParseFail(kErrPrinterIdLength);
  *length = n - 1;
  return true;
}

// Curve 1 of every ink from the per-head gains that the printer id selects
// through the calibration entry's positions and the ink resource.
bool CalibrateFromPrinterId(QCE_CALIB_SET* set, const uint8_t* blob, const QCE_KEYED_TABLE* keyed,
                            const uint8_t* entry, int32_t entry_size, const QCE_INK_RES* ink_res) {
  const uint8_t* id = nullptr;
  int32_t length = 0;
  if (!PrinterId(blob, &id, &length)) return false;
  const int32_t form = Keyed_GetForm(keyed);
  if (form == 1 && length > kLongestShortId) return ParseFail(kErrPrinterIdLong);
  bool any = false;
  for (int32_t i = 0; i < length && !any; ++i) any = id[i] != 0;
  // An id of zeros only selects no gains; curve 1 stays the nominal copy that CalibSet_Create
  // made.
  if (!any) return true;
  for (int32_t ink = 0; ink < InkCount(set); ++ink) {
    const QCE_LEVEL_TABLE& t = set->level_tables->tables[ink];
    if (t.columns < 1 || t.columns > kLevelColumnsMax) return false;
    const int32_t code = InkSet_GetCode(set->ink_set, ink);
    // Unit gain is the default, kept by each dot size for which the entry lists no positions.
    int32_t gains[kLevelColumnsMax] = {kGainUnit, kGainUnit, kGainUnit, kGainUnit, kGainUnit, kGainUnit};
    for (int32_t j = 0; j < t.columns; ++j) {
      QCE_KEYED_VALUES positions;
      Keyed_GetInkValues(&positions, entry, entry_size, code, j, form, set->ink_set);
      if (positions.count == 0) continue;
      int32_t sum = 0;
      for (int32_t p = 0; p < positions.count; ++p) {
        // Positions index the id bytes, so each is checked against the id's length before use.
        if (positions.values[p] < 0 || positions.values[p] >= length) return ParseFail(kErrPosition);
        sum += id[positions.values[p]];
      }
      // The gain is looked up by the truncated mean of the selected id bytes: 100 and 103 give
      // 101.
      const int32_t gain = InkRes_Interpolate(ink_res, code, j, sum / positions.count);
      // A lookup result of -1 means no correction and must be tested before the clamp, which would
      // otherwise turn it into the minimum gain of 0.5.
      gains[j] = gain == -1 ? kGainUnit : gain < kGainMin ? kGainMin : gain > kGainMax ? kGainMax : gain;
    }
    // Recomputes the volumes from the level table, so curve 1 is replaced instead of being scaled
    // from its earlier content.
    Volume(t, gains, set->curves[ink][1]);
  }
  return true;
}

}  // namespace

QCE_CALIB_RECORD CalibRecord_Check(const uint8_t* record) {
  if (!record) return {nullptr, 0};
  // The length is the record's own size (its pool copy holds that many
  // bytes), so the header is read only once the length covers it.
  const ByteReader in(record, LoadLe32(record));
  int32_t code = 0;
  int32_t channels = 0;
  // The checks run in this order and the first failure decides the error code. The length comes
  // first because the others read header words.
  if (!in.Fits(0, kRecordHeader)) {
    code = kErrLength;
  } else if (in.Le16At(8) != kRecordVersion) {
    code = kErrVersion;
  } else if (in.Le32At(16) != kRecordEntries) {
    code = kErrEntries;
  } else if (in.Le32At(20) != kRecordWord20) {
    code = kErrWord12;
  } else {
    // Read as signed, so a negative count is refused too. The limit also keeps the size product
    // small: 4 channels require a length of at least 4 x 512 + 128 = 2176 bytes.
    channels = in.SLe32At(24);
    if (channels < 1 || channels > kQceInkMax)
      code = kErrChannels;
    else if (!in.Fits(0, static_cast<uint32_t>(channels * kChannelBytes + kRecordFixed)))
      code = kErrLength;
  }
  if (code != 0) {
    QCE_SetError(code);
    return {nullptr, 0};
  }
  return {record, channels};
}

QCE_CALIB_SET* CalibSet_Create(const QCE_LEVEL_TABLE_SET* level_tables, const uint8_t* calib_record,
                               const uint8_t* printer_id, const QCE_KEYED_TABLE* keyed, const char* micro_text,
                               const char* ink_set_text, int32_t output_type, int32_t bit_per_color,
                               QCE_STRNCMP_FUNC compare_n, const QCE_INK_RES* ink_res, const QCE_INK_SET* ink_set,
                               QCE_POOL* pool) {
  const int32_t inks = InkSet_GetCount(ink_set);
  if (!level_tables || inks < 1 || inks > kQceInkMax) return nullptr;
  // The first ink fixes N for the whole set, and tables of other lengths are refused because all
  // curves share one row count. N must be a power of two from 2 to 65536, so a table of 65535 rows
  // is not accepted.
  const int32_t rows = level_tables->tables[0].rows;
  if (Curve_FractionBits(rows) < 0) return nullptr;
  for (int32_t i = 0; i < inks; ++i)
    if (level_tables->tables[i].rows != rows || !level_tables->tables[i].values) return nullptr;
  auto* set = Pool_New<QCE_CALIB_SET>(pool);
  // Computed in 64 bits and compared with INT32_MAX because the pool takes a 32-bit size. For 256
  // rows and 4 inks it is 12288 bytes.
  const int64_t bytes = int64_t{rows} * inks * 3 * static_cast<int64_t>(sizeof(uint32_t));
  auto* block = set && bytes <= INT32_MAX ? static_cast<uint32_t*>(Pool_Alloc(pool, static_cast<int32_t>(bytes)))
                                          : nullptr;
  if (!block) return nullptr;
  set->rows = rows;
  set->level_tables = level_tables;
  set->ink_set = ink_set;
  const int32_t unit[kLevelColumnsMax] = {kGainUnit, kGainUnit, kGainUnit, kGainUnit, kGainUnit, kGainUnit};
  for (int32_t i = 0; i < inks; ++i) {
    // All curves lie in one block, three per ink: with 256 rows, curve 2 of ink 1 starts at entry
    // 1280. CalibSet_Free counts on curves[0][0] being the start of that block.
    for (int32_t c = 0; c < 3; ++c) set->curves[i][c] = block + (static_cast<size_t>(i) * 3 + c) * rows;
    Volume(level_tables->tables[i], unit, set->curves[i][0]);
    // Curve 1 starts as the nominal curve, so an ink that no calibration touches is still valid.
    // Curve 2 is filled only by CalibSet_ApplyDuty or CalibSet_Update.
    std::memcpy(set->curves[i][1], set->curves[i][0], static_cast<size_t>(rows) * sizeof(uint32_t));
    const uint32_t* nominal = set->curves[i][0];
    // Curve_Invert searches the nominal curve by walking along it, which works only when the
    // entries never decrease.
    for (int32_t r = 0; r < rows; ++r)
      if (nominal[r] >= kNominalLimit || (r > 0 && nominal[r] < nominal[r - 1])) set->flags = 1;
  }
  if (set->flags != 0) {
    QCE_SetError(kErrNominal);
    return nullptr;
  }

  // A calibration record takes precedence; the printer id is then not looked at, even if the
  // record has no channel for some ink.
  if (calib_record) {
    const QCE_CALIB_RECORD record = CalibRecord_Check(calib_record);
    if (!record.data) return nullptr;
    for (int32_t i = 0; i < inks; ++i)
      if (!CalibrateFromRecord(set, i, record)) return nullptr;
  } else if (printer_id && keyed && ink_res) {
    int32_t entry_size = 0;
    const uint8_t* entry = Keyed_Find(keyed, output_type, bit_per_color, micro_text, ink_set_text, compare_n,
                                      &entry_size);
    if (entry && !CalibrateFromPrinterId(set, printer_id, keyed, entry, entry_size, ink_res)) return nullptr;
  }
  // Both selectors name curve 1, so a duty applied before CalibSet_Reset scales curve 1 in place.
  for (int32_t i = 0; i < kQceInkMax; ++i) set->selector_a[i] = set->selector_b[i] = kCalibCurve1;
  return set;
}

int32_t CalibSet_Free(QCE_CALIB_SET* set, QCE_POOL* pool) {
  if (!set) return kErrFreeNull;
  // The block goes first because its address is stored in the set. The level tables and the ink
  // set are only referenced and stay with their owner.
  const int32_t r = Pool_Free(pool, set->curves[0][0]);
  const int32_t s = Pool_Free(pool, set);
  return r != 0 ? r : s;
}

int32_t CalibSet_ApplyDuty(QCE_CALIB_SET* set, const int32_t duty[kQceInkMax]) {
  const int32_t inks = InkCount(set);
  if (inks == 0 || !duty) return 1;
  for (int32_t i = 0; i < inks; ++i) {
    const uint32_t* from = Selected(set, i, set->selector_a[i]);
    uint32_t* to = Selected(set, i, set->selector_b[i]);
    if (!from || !to) return 1;
    ScaleCurve(from, to, set->rows, duty[i]);
    // From here on A and B are equal, so another call scales the already scaled curve again. After
    // a reset, two calls with a duty of 512 leave curve 2 at about a quarter of curve 1.
    set->selector_a[i] = set->selector_b[i];
  }
  return 0;
}

// Only the selectors change, not the curve contents. CalibSet_Update needs this call first, since
// CalibSet_Create leaves B at curve 1.
int32_t CalibSet_Reset(QCE_CALIB_SET* set) {
  const int32_t inks = InkCount(set);
  if (inks == 0) return 1;
  for (int32_t i = 0; i < inks; ++i) {
    set->selector_a[i] = kCalibCurve1;
    set->selector_b[i] = kCalibCurve2;
  }
  return 0;
}

int32_t CalibSet_Update(QCE_CALIB_SET* set, const int32_t* values, int32_t ink_code) {
  const int32_t ink = FindInk(set, ink_code);
  // The selector test allows one update per ink between resets: A moves to curve 2 below, so a
  // second call returns 1 instead of scaling twice.
  if (ink < 0 || !values || set->selector_a[ink] != kCalibCurve1 || set->selector_b[ink] != kCalibCurve2) return 1;
  ScaleCurve(set->curves[ink][1], set->curves[ink][2], set->rows, values[ink]);
  set->selector_a[ink] = kCalibCurve2;
  return 0;
}

// For each level, the wanted volume is located on the nominal curve and the level rows are
// interpolated at that position. The destination needs room for N rows of the ink's columns and
// must not be the ink's own table, whose rows are still being read.
int32_t CalibSet_ApplyToLevels(int32_t* destination, const QCE_CALIB_SET* set, int32_t ink_code) {
  const int32_t ink = FindInk(set, ink_code);
  if (ink < 0 || !destination) return 1;
  const uint32_t* target = Selected(set, ink, set->selector_a[ink]);
  if (!target) return 1;
  const QCE_LEVEL_TABLE& t = set->level_tables->tables[ink];
  const int32_t n = set->rows;
  const int32_t s = Curve_FractionBits(n);
  // With 65536 rows there are no fraction bits, and a shift by s - 1 would be negative.
  const int64_t half = s > 0 ? int64_t{1} << (s - 1) : 0;
  const int64_t mask = (int64_t{1} << s) - 1;
  const uint32_t* nominal = set->curves[ink][0];
  const int32_t m = t.columns;
  int32_t hint = 0;
  for (int32_t i = 0; i < n; ++i) {
    int64_t p = Curve_Invert(target[i], n, nominal, hint);
    // Volumes above the nominal maximum invert to positions past the end; they are held at the
    // last level row, as no row lies beyond it.
    if ((p >> s) >= n - 1) p = int64_t{n - 1} << s;
    // Neighbouring levels usually land close together, so starting the next search here keeps it
    // short. The hint affects the search time on a rising curve, not its result.
    hint = static_cast<int32_t>(p >> s);
    const int64_t e = p >> s;
    const int64_t f = p & mask;
    int32_t* out = destination + static_cast<size_t>(i) * m;
    const int32_t* a = t.values + static_cast<size_t>(e) * m;
    if (e == n - 1) {
      std::memcpy(out, a, static_cast<size_t>(m) * sizeof(int32_t));
      continue;
    }
    const int32_t* b = a + m;
    // The weights add up to 1 << s. With 8 fraction bits, f = 64 and the values 10 and 20, this is
    // (128 + 1920 + 1280) >> 8 = 13.
    for (int32_t j = 0; j < m; ++j) out[j] = static_cast<int32_t>((half + ((mask + 1) - f) * a[j] + f * b[j]) >> s);
  }
  return 0;
}

int32_t CalibSet_GetCurve(int32_t out[256], const QCE_CALIB_SET* set, int32_t ink_code) {
  const int32_t ink = FindInk(set, ink_code);
  if (ink < 0 || !out) return 1;
  const uint32_t* selected = Selected(set, ink, set->selector_a[ink]);
  if (!selected) return 1;
  const int32_t n = set->rows;
  const int32_t s = Curve_FractionBits(n);
  int32_t hint = 0;
  for (int32_t i = 0; i < 256; ++i) {
    // Samples the curve evenly at 256 places: with 512 rows, every second entry. Where the
    // selected curve equals a strictly rising nominal curve of 256 rows, place 10 gives position
    // 2560.
    int64_t p = Curve_Invert(selected[static_cast<int64_t>(i) * n / 256], n, set->curves[ink][0], hint);
    // Anything at or past the last entry is reported as that entry's own position, 65280 for both
    // 256 rows and, with its smaller fraction, 65408 for 512.
    if ((p >> s) > n - 2) p = int64_t{n - 1} << s;
    hint = static_cast<int32_t>(p >> s);
    out[i] = static_cast<int32_t>(p);
  }
  return 0;
}
